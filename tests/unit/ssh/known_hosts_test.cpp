/*
 * Looks up, matches, removes and adds entries in the text of a known hosts file. The tests share
 * one sample text with comments, damaged lines, markers and hashed names, and tell its entries
 * apart by their keys. Hash checking is passed in as a function, and a plain suffix comparison
 * takes its place here.
 */
#include <gmock/gmock.h>

#include "ssh/known_hosts.h"

namespace wexa {
namespace {

// The order matters, because results come in file order. One line ends in CR LF and the last has
// no line end, which the removal and addition tests rely on.
constexpr std::string_view file = "#host ssh-rsa COMMENT\n"
                                  "damaged\n"
                                  "\n"
                                  "@cert-authority host ssh-rsa AUTHORITY\n"
                                  "[ho]:2222 ssh-rsa PREFIX\n"
                                  "[host ssh-rsa OPEN\n"
                                  "  db,host,other\tssh-rsa SHARED a comment\n"
                                  "[host]:2222 ssh-ed25519 PORT\r\n"
                                  "|1|salt|host ssh-ed25519 HASHED";

// "|1|salt|host" counts as the hash of "host" because it ends with that name.
vector<known_host> entries_for(std::string_view name) {
  return find_known_hosts(file, name, [](std::string_view hashed, std::string_view plain) {
    return hashed.ends_with(plain);
  });
}

string keys_for(std::string_view name) {
  string keys;
  for (const auto& entry : entries_for(name))
    keys += entry.key + ";";
  return keys;
}

TEST(known_hosts, finds_a_host_by_its_whole_name) {
  EXPECT_EQ(keys_for(known_host_name("host", 22)), "SHARED;HASHED;");
  // Port 22 gives the bare name, while another port gives "[host]:2222". The key comes back as
  // "PORT", without the CR of its line.
  EXPECT_EQ(keys_for(known_host_name("host", 2222)), "PORT;");
  EXPECT_EQ(keys_for(known_host_name("host", 222)), "");
  EXPECT_EQ(keys_for("db"), "SHARED;");
  EXPECT_EQ(keys_for("hos"), "");
  EXPECT_THAT(invalid_host_patterns(file), testing::ElementsAre("[host"));
}

TEST(known_hosts, a_revoked_key_is_found_by_any_pattern_of_its_line) {
  const std::string_view host[] = {"host.example.test"};
  // A negated pattern that matches overrules the others, but "!other" does nothing to another
  // name. "?" takes exactly one character, so "?host" does not match "host".
  const struct {
    std::string_view names;
    bool revoked;
  } rows[] = {
      {"*", true},
      {"other,HOST.example.test", true},
      {"host.*.test", true},
      {"h?st.example.test", true},
      {"*.example.*,!host.example.test", false},
      {"!other,*", true},
      {"host.example", false},
      {"?host.example.test", false},
      {"|1|salt|host.example.test", true},
  };
  const auto hash_matches = [](std::string_view hashed, std::string_view plain) {
    return hashed.ends_with(plain);
  };
  for (const auto& row : rows) {
    const auto text = "host.example.test ssh-rsa KEY\n@revoked " + string(row.names) +
                      " ssh-rsa KEY\n@cert-authority * ssh-rsa OTHER\n";
    const auto revoked = find_revoked_keys(text, host, hash_matches);
    EXPECT_EQ(revoked.size(), row.revoked ? 1u : 0u) << row.names;
    // The @revoked and @cert-authority lines never count as ordinary entries, even where their
    // patterns match.
    EXPECT_EQ(find_known_hosts(text, host[0], hash_matches).size(), 1u) << row.names;
    // Just the first line goes. The @revoked line stays, even when it holds the same host and key.
    EXPECT_EQ(without_known_host(text, {string(host[0]), "ssh-rsa", "KEY"}),
              text.substr(text.find('@')))
        << row.names;
  }
}

TEST(known_hosts, any_other_key_of_a_known_host_is_a_mismatch) {
  const auto entries = entries_for("host");
  EXPECT_EQ(match_known_host(entries, "ssh-ed25519", "HASHED").match, WEXAKEYMATCH_OK);
  // The key is on file but under ssh-rsa, so its type has to match as well.
  EXPECT_EQ(match_known_host(entries, "ssh-ed25519", "SHARED").match, WEXAKEYMATCH_MISMATCH);
  // Among several entries, the one with the same key type is reported: `entries[1]` is the
  // ssh-ed25519 one.
  EXPECT_EQ(match_known_host(entries, "ssh-ed25519", "NEW").entry, &entries[1]);
  EXPECT_EQ(match_known_host(entries, "ssh-dss", "NEW").match, WEXAKEYMATCH_MISMATCH);
  EXPECT_EQ(match_known_host({}, "ssh-dss", "NEW").match, WEXAKEYMATCH_NOT_FOUND);
}

TEST(known_hosts, changes_nothing_but_the_one_entry) {
  const auto without = [](std::string_view piece) {
    return string(file).erase(file.find(piece), piece.size());
  };
  const auto entries = entries_for("host");
  EXPECT_EQ(without_known_host(file, entries[1]), without("|1|salt|host ssh-ed25519 HASHED"));
  auto shared = without("host,");
  // The line is shared, so only the name goes, along with the two leading spaces. The tab, the
  // other names and the comment stay.
  EXPECT_EQ(without_known_host(file, entries[0]), shared.erase(shared.find("  db"), 2));

  const struct {
    std::string_view line;
    std::string_view kept;
  } shared_lines[] = {
      {"host,#odd,db ssh-rsa KEY\n", "db,#odd ssh-rsa KEY\n"},
      {"host,@odd,db ssh-rsa KEY\n", "db,@odd ssh-rsa KEY\n"},
      {"[host]:2222,db,host ssh-rsa KEY\n", "[host]:2222,db ssh-rsa KEY\n"},
      {"host,#odd,#other ssh-rsa KEY\n", ""},
      {"#odd,host ssh-rsa KEY\n", "#odd,host ssh-rsa KEY\n"},
  };
  for (const auto& each : shared_lines)
    EXPECT_EQ(without_known_host(each.line, {"host", "ssh-rsa", "KEY"}), each.kept) << each.line;

  const known_host added{"new", "ssh-rsa", "KEY"};
  // The sample lacks a final line end, so the addition begins with one; an empty file needs none.
  EXPECT_EQ(known_host_addition(file, added), "\nnew ssh-rsa KEY\n");
  EXPECT_EQ(known_host_addition("", added), "new ssh-rsa KEY\n");
}

} // namespace
} // namespace wexa
