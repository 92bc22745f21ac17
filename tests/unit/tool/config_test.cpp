#include <gmock/gmock.h>

#include "config/library_info.h"
#include "config/messages.h"

namespace tool {
namespace {

TEST(messages, wrap_after_a_blank_or_else_at_the_width) {
  EXPECT_EQ(wrap_message("> ", "abcde", 7), "> abcde\n");
  EXPECT_EQ(wrap_message("> ", "abcd efg hi", 7), "> abcd \n> efg \n> hi\n");
  EXPECT_EQ(wrap_message("> ", " bcdefgh", 7), ">  bcde\n> fgh\n");
  EXPECT_EQ(wrap_message("Warning: ", "no room", 9), "Warning: no room\n");
}

TEST(library_info, names_the_features_of_a_record_that_has_bits_only) {
  const library_info library(
      {.record_age = 9, .feature_bits = WEXA_FEATURE_SSL | WEXA_FEATURE_LIBZ});
  EXPECT_THAT(library.features(), testing::ElementsAre("libz", "SSL"));
  EXPECT_TRUE(library.has(feature::ssl));
  EXPECT_FALSE(library.has(feature::http2));
}

} // namespace
} // namespace tool
