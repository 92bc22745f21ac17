// The command line, with its configuration files, variables, globs and forms. The input is one word
// on each line and, after a form feed, what standard input and every file hold.
#include <cerrno>
#include <string>

#include "expand/form.h"
#include "expand/url_glob.h"
#include "fuzz/fuzz.h"
#include "options/command_line.h"
#include "wexax/scan.h"

namespace {

using namespace tool;
using fuzz::require;

std::string file_content;

/// Nothing can be written, and a file whose name starts with "no" does not exist.
std::FILE* open_in_memory(const char* path, const char* mode) {
  if (*mode == 'r' && !std::string_view(path).starts_with("no"))
    return fmemopen(file_content.data(), file_content.size(), "r");
  errno = ENOENT;
  return nullptr;
}

void expand_glob(const optional_text& pattern, const optional_text& output, std::FILE* errors) {
  constexpr long long max_texts = 20;
  auto glob = pattern ? glob_expand(*pattern, errors) : std::nullopt;
  if (!glob)
    return;
  long long given = 0;
  for (; given < max_texts && glob->next(); ++given)
    if (output)
      glob->output_name(*output);
  require(given > 0 && given == std::min(glob->count(), max_texts), "a glob gives its count");
}

void build_form(const global_config& global, const form_tree& form) {
  if (form.root.children.empty())
    return;
  mime_handle mime;
  const WEXAcode code = form_to_mime(global, nullptr, form.root, mime);
  require((code == WEXAE_OK) == (mime != nullptr), "a form is built or refused");
}

std::vector<std::string> words_of(std::string_view lines) {
  std::vector<std::string> words;
  while (!lines.empty())
    words.emplace_back(fuzz::take_line(lines));
  return words;
}

} // namespace

void fuzz::run(std::string_view input) {
  static const wexax::unique_file messages(std::fopen("/dev/null", "w"));
  const auto [lines, content] = wexax::split_at_first(input, '\f');
  file_content = content.value_or("");
  const wexax::unique_file standard_input(open_in_memory("-", "r"));

  global_config global;
  global.library = library_info(*wexa_version_details());
  global.tool_stderr = messages.get();
  global.standard_input = standard_input.get();
  global.open_file = open_in_memory;

  auto words = words_of(lines);
  std::vector<char*> arguments;
  for (auto& word : words)
    arguments.push_back(word.data());
  // What was taken before a bad word must be sound too.
  std::ignore = parse_args(global, arguments);

  for (const operation_config& operation : global.operations) {
    for (const url_node& node : operation.urls.nodes) {
      expand_glob(node.url, node.outfile, messages.get());
      expand_glob(node.infile, std::nullopt, messages.get());
    }
    build_form(global, operation.form);
  }
}
