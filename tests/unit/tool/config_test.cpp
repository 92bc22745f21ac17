/*
 * Checks the text that reaches the user: how messages wrap, how control bytes in their arguments
 * are made visible, and which feature names are derived from feature bits. The message functions
 * write to a captured stream set as the tool's error output, so one comparison covers them all in
 * call order.
 */
#include <gmock/gmock.h>

#include "captured_stream.h"
#include "config/global_config.h"
#include "config/library_info.h"
#include "config/messages.h"

namespace tool {
namespace {

TEST(messages, wrap_after_a_blank_or_else_at_the_width) {
  EXPECT_EQ(wrap_message("> ", "abcde", 7), "> abcde\n");
  // The prefix takes two of the seven columns, leaving five, and the blank stays at the end of its
  // row. A leading blank is no place to break, as the next case shows.
  EXPECT_EQ(wrap_message("> ", "abcd efg hi", 7), "> abcd \n> efg \n> hi\n");
  EXPECT_EQ(wrap_message("> ", " bcdefgh", 7), ">  bcde\n> fgh\n");
  EXPECT_EQ(wrap_message("Warning: ", "no room", 9), "Warning: no room\n");
}

TEST(messages, show_the_control_bytes_of_their_arguments_as_escapes) {
  // A very wide terminal keeps wrapping out of the expected text.
  setenv("COLUMNS", "9999", 1);
  captured_stream errors;
  global_config global;
  global.tool_stderr = errors.get();
  const std::string name = "a\x1b]0;b\x07\r\n\x7f\tc d/\xc3\xa9";
  const std::string shown = R"(a\x1b]0;b\x07\x0d\x0a\x7f\x09c d/)"
                            "\xc3\xa9";
  tool_warning(global, "%s: %d%c", name, 7, 'x');
  tool_error(global, "%s", std::string_view(name));
  tool_note(global, "%s", name.c_str());
  global.trace_type = trace_format::plain;
  tool_note(global, "%s %s\n", name.c_str(), static_cast<const char*>(nullptr));
  tool_usage_hint(global.tool_stderr, "'%s'", name);
  EXPECT_EQ(errors.take(), "Warning: " + shown + ": 7x\n" + "wexa: " + shown + "\n" +
                               "Note: " + shown + " (nil)\n\n" + "wexa: '" + shown + "'\n" +
                               "wexa: try 'wexa --help' for more information\n");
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
