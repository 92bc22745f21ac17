#include <gmock/gmock.h>

#include "captured_stream.h"
#include "config/global_config.h"
#include "expand/variables.h"

namespace tool {
namespace {

using namespace std::literals;
using enum param_result;

struct Variables : testing::Test {
  Variables() {
    setenv("COLUMNS", "9999", 1);
    global.tool_stderr = messages.get();
  }

  captured_stream messages;
  global_config global;
};

TEST_F(Variables, AreDefined) {
  setenv("SET", "inherited", 1);
  setenv("EMPTY", "", 1);
  global.trace_type = trace_format::plain;
  const std::tuple<std::string, param_result, const char*> cases[] = {
      {"a=1", ok, ""},
      {"a=2=@", ok, "Note: Overwriting variable 'a'\n"},
      {"%SET=default", ok, ""},
      {"%EMPTY", ok, ""},
      {"%UNSET_1=default", ok, ""},
      {"%UNSET_2", expand_error, "wexa: Variable 'UNSET_2' import fail, not set\n"},
      {"b@/no/such/file", read_error, "wexa: Failed to open /no/such/file\n"},
      {"b-c=1", ok, "Warning: Bad --variable syntax, skipping: b-c=1\n"},
      {"=1", ok, "Warning: Bad variable name length (0), skipping\n"},
      {std::string(128, 'n') + "=1", ok, "Warning: Bad variable name length (128), skipping\n"},
  };
  for (const auto& [definition, result, message] : cases) {
    EXPECT_EQ(variable_set(global, definition), result) << definition;
    EXPECT_EQ(messages.take(), message);
  }
  EXPECT_EQ(global.variables,
            (decltype(global.variables){
                {"a", "2=@"}, {"SET", "inherited"}, {"EMPTY", ""}, {"UNSET_1", "default"}}));
}

TEST_F(Variables, AreExpanded) {
  global.variables = {{"a", " a \"b\"\n"}, {"n", "1"}, {"nul", "\0\xff"s}, {"ref", "{{n}}"}};
  const std::tuple<std::string, const char*, const char*> cases[] = {
      {"<{{n}}{{none}}{{n}}>", "<11>", ""},
      {"{{ref}}", "{{n}}", ""},
      {"{{a:trim:url}}", "a%20%22b%22", ""},
      {"{{a:json}}", R"( a \"b\"\n)", ""},
      {"{{nul:b64}} {{nul:url}}{{none:b64}}", "AP8= %00%FF", ""},
      {"\\{{n}} {{n}}", "{{n}} 1", ""},
      {"\\{{n}}", "\\{{n}}", ""},
      {"{{n}} {{n", "1 {{n", "Warning: missing close '}}' in '{{n}} {{n'\n"},
      {"{{ n }}{{n}}", "{{ n }}1", "Warning: bad variable name:  n \n"},
      {"{{:url}}", "{{:url}}", "Warning: bad variable name length '{{:url}}'\n"},
  };
  for (auto [text, expected, message] : cases) {
    EXPECT_EQ(variable_expand(global, text), ok);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(messages.take(), message);
  }
}

TEST_F(Variables, FailToExpand) {
  global.variables = {{"nul", "\0"s}, {"slash", "\\"}, {"big", std::string(5000000, 'x')}};
  std::string doubling = "{{slash";
  for (int i = 0; i < 100; ++i)
    doubling += ":json";
  const std::tuple<std::string, param_result, const char*> cases[] = {
      {"{{a:trim:upper}}", expand_error, "wexa: unknown variable function in ':trim:upper'\n"},
      {"{{nul}}", expand_error, "wexa: variable contains null byte\n"},
      {"{{big}}{{big}}", no_memory, ""},
      {doubling + "}}", no_memory, ""},
  };
  for (auto [text, result, message] : cases) {
    EXPECT_EQ(variable_expand(global, text), result);
    EXPECT_EQ(messages.take(), message);
  }
}

} // namespace
} // namespace tool
