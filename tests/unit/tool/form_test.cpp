/*
 * Feeds form arguments to the parser and compares the resulting tree, flattened to one line by
 * describe, together with the warnings printed on the way. The form persists between parse calls,
 * because an open group receives the parts that follow until it is closed. Tests that need
 * independent cases must reset it. Captured messages are also consumed by each take, so every
 * check sees only what was printed since the one before.
 */
#include <gmock/gmock.h>

#include "captured_stream.h"
#include "config/global_config.h"
#include "expand/form.h"

namespace tool {
namespace {

/// A node in one line: `name=@data|type=...`, and a group's children in parentheses.
std::string describe(const form_node& node) {
  // Indexed by the numeric value of form_kind, so the marks must stay in the order of its
  // enumerators.
  constexpr const char* marks[] = {"(", "", "@", "<", "stdin@", "stdin<"};
  std::string text = node.name.value_or("") + '=' + marks[static_cast<int>(node.kind)];
  for (const auto& child : node.children)
    text += describe(child) + ' ';
  text += node.kind == form_kind::group ? ")" : node.data;
  // An absent value adds nothing, while one that is present but empty still prints its label, so
  // the two can be told apart.
  for (const auto& [label, value] : {std::pair{"|type=", node.content_type},
                                     {"|filename=", node.file_name},
                                     {"|encoder=", node.encoder}})
    text += value ? label + *value : "";
  for (const auto& header : node.headers)
    text += '|' + header;
  return text;
}

struct Form : testing::Test {
  Form() {
    // Keeps long warnings on one line whatever terminal runs the tests.
    setenv("COLUMNS", "9999", 1);
    global.tool_stderr = messages.get();
  }

  bool parse(std::string_view argument) { return form_parse(global, argument, form, false); }

  captured_stream messages;
  global_config global;
  form_tree form;
};

TEST_F(Form, ReadsValuesAndParameters) {
  const std::tuple<const char*, const char*, std::string> cases[] = {
      {"a= b,c=d ", "a=b,c=d", ""},
      {"a=)", "a=)", ""},
      {R"(a=" b;\"\\\n" ;encoder= 7bit)", R"(a= b;"\\n|encoder=7bit)", ""},
      {"a=\"b;FileName=c", "a=\"b|filename=c", ""},
      {"a=b; type= text/html; charset=UTF-8 ;filename=\"c;\"",
       "a=b|type=text/html; charset=UTF-8|filename=c;", ""},
      {"a=b;headers=X: 1;headers=\"Y: 2;3\"", "a=b|X: 1|Y: 2;3", ""},
      {"a=@f", "a=@f", ""},
      {"a=@f;type=x/y,\"g,h\";filename=i", "a=(=@f|type=x/y =@g,h|filename=i )", ""},
      {"a=<f,g;filename=h", "a=<f,g", "Field filename not allowed here: h"},
      {"a=\"b\"c", "a=b", "Trailing data after quoted form parameter"},
      {"a=b;;c=d", "a=b", "skip unknown form field: c=d"},
      {"a=b;headers=@/no/file", "a=b", "Cannot read from /no/file: No such file or directory"},
      {"a=(;encoder=base64", "a=()", "Field encoder not allowed here: base64"},
  };
  for (const auto& [argument, expected, warning] : cases) {
    // Without this reset children.at(0) would still be the part from the first case, and the group
    // opened by the last case would not start at the root.
    form = {};
    ASSERT_TRUE(parse(argument)) << argument;
    EXPECT_EQ(describe(form.root.children.at(0)), expected);
    EXPECT_EQ(messages.take(), warning.empty() ? "" : "Warning: " + warning + '\n');
  }
}

TEST_F(Form, RefusesBadArguments) {
  const std::pair<const char*, const char*> cases[] = {
      {"a", "Warning: Illegally formatted input field\n"},
      {"a=b;type=text", "Warning: Illegally formatted content-type field\n"},
      {"a=@f,g;type=text/", "Warning: Illegally formatted content-type field\n"},
      {"=)", "Warning: no multipart to terminate\n"},
      {"a=b;headers=</", "wexa: Header file / read error: Is a directory\n"},
  };
  for (const auto& [argument, message] : cases) {
    EXPECT_FALSE(parse(argument)) << argument;
    EXPECT_EQ(messages.take(), message);
  }
}

TEST_F(Form, NestsGroupsButNotLiterals) {
  // The second group has no name and sits inside the first. Each closing argument ends the
  // innermost open group, so c lands in the outer one.
  for (const char* argument : {"a=(;type=multipart/alternative", "=(", "b=1", "=)", "c=2", "=)"})
    ASSERT_TRUE(parse(argument));
  // With the last argument true, brackets, file marks and parameters are plain data. The trailing
  // blank of the last value is kept too, hence the two blanks before the final parenthesis.
  for (const char* argument : {"d=(", "=)", "e=@f;type=g "})
    ASSERT_TRUE(form_parse(global, argument, form, true));
  EXPECT_EQ(describe(form.root),
            "=(a=(=(b=1 ) c=2 )|type=multipart/alternative d=( =) e=@f;type=g  )");
}

TEST_F(Form, UnfoldsAHeaderFile) {
  // Static storage lets the lambda below use the text without a capture. The fold before 3 loses
  // its line end but keeps its tab, and comment and empty lines yield no header.
  static std::string content =
      "# note\r\nA: 1 \r\n\r\nB: 2\r\n\t3\r\n#\nC: " + std::string(999, 'c') + "\n more\nD: 4";
  global.open_file = [](const char*, const char* mode) {
    return fmemopen(content.data(), content.size(), mode);
  };
  ASSERT_TRUE(parse("a=b;headers=@ h.txt"));
  EXPECT_THAT(form.root.children[0].headers,
              testing::ElementsAre("A: 1", "B: 2\t3", "C: " + std::string(995, 'c'), "D: 4"));
  EXPECT_EQ(messages.take(), "Warning: File h.txt line 7: header too long (truncated)\n");
}

TEST_F(Form, NoLengthOrDepthExhaustsTheStack) {
  // One hundred thousand siblings test the length; the loop after them opens groups until the
  // parser refuses, which is what ends it. Converting and destroying the tree must then cope with
  // both.
  for (int i = 0; i < 100000; ++i)
    ASSERT_TRUE(parse("a=b"));
  while (parse("=(")) {
  }
  EXPECT_EQ(messages.take(), "Warning: multiparts nested more than 100 deep\n");
  mime_handle mime;
  EXPECT_EQ(form_to_mime(global, nullptr, form.root, mime), WEXAE_OK);
}

} // namespace
} // namespace tool
