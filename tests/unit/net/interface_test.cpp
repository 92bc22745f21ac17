/*
 * Checks how one text is split into a device, an interface and a host. Accepted text replaces all
 * three fields and malformed text changes none, so the tests reuse one choice and compare it as a
 * whole.
 */
#include <string>

#include <gtest/gtest.h>

#include "net/interface.h"

namespace wexa {
namespace {

// Prints "-" for an unset field, which keeps it apart from one that is set but empty, as in
// "-//a.test".
std::string spell(const interface_choice& choice) {
  return wexax::format("%s/%s/%s", choice.device.value_or("-"), choice.interface.value_or("-"),
                       choice.host.value_or("-"));
}

TEST(parse_interface, replaces_the_whole_choice) {
  const std::string longest(512, 'x');
  // Prefixes are case-sensitive, so "IF!eth0" is a plain device name. After "ifhost!" the first
  // "!" ends the interface and later ones belong to the host. 512 characters still fit.
  const std::pair<std::string, std::string> cases[] = {{"eth0", "eth0/-/-"},
                                                       {"if!eth0", "-/eth0/-"},
                                                       {"host!a.test", "-/-/a.test"},
                                                       {"ifhost!eth0!a!b", "-/eth0/a!b"},
                                                       {"ifhost!!a.test", "-//a.test"},
                                                       {"IF!eth0", "IF!eth0/-/-"},
                                                       {longest, longest + "/-/-"}};
  interface_choice choice;
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parse_interface(text, choice), WEXAE_OK) << text;
    EXPECT_EQ(spell(choice), expected);
  }
}

TEST(parse_interface, keeps_the_choice_when_the_text_is_malformed) {
  const std::string too_long(513, 'x');
  interface_choice choice{.device = "kept"};
  // A prefix needs a value after it, and "ifhost!" needs a second "!" with a host behind it. 513
  // characters are one too many.
  for (const char* text :
       {"", "if!", "host!", "ifhost!", "ifhost!eth0", "ifhost!eth0!", too_long.c_str()})
    EXPECT_EQ(parse_interface(text, choice), WEXAE_BAD_ARGUMENT) << text;
  EXPECT_EQ(spell(choice), "kept/-/-");
}

} // namespace
} // namespace wexa
