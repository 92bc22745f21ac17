#include "options/help.h"

#include <algorithm>
#include <vector>

#include "build_settings.h"
#include "config/terminal.h"
#include "options/option_table.h"
#include "wexax/format.h"

namespace tool {
namespace {

using wexax::equal_ignoring_case;
using wexax::print;

struct category_row {
  std::string_view name;
  std::string_view description;
  unsigned bit;
};

constexpr category_row categories[] = {
    {"auth", "Authentication methods", category::auth},
    {"connection", "Manage connections", category::connection},
    {"wexa", "The command line tool itself", category::command},
    {"deprecated", "Legacy", category::deprecated},
    {"dns", "Names and resolving", category::dns},
    {"file", "FILE protocol", category::file},
    {"ftp", "FTP protocol", category::ftp},
    {"global", "Global options", category::global},
    {"http", "HTTP and HTTPS protocol", category::http},
    {"imap", "IMAP protocol", category::imap},
    {"ldap", "LDAP protocol", category::ldap},
    {"output", "Filesystem output", category::output},
    {"pop3", "POP3 protocol", category::pop3},
    {"post", "HTTP POST specific", category::post},
    {"proxy", "Options for proxies", category::proxy},
    {"scp", "SCP protocol", category::scp},
    {"sftp", "SFTP protocol", category::sftp},
    {"smtp", "SMTP protocol", category::smtp},
    {"ssh", "SSH protocol", category::ssh},
    {"telnet", "TELNET protocol", category::telnet},
    {"tftp", "TFTP protocol", category::tftp},
    {"timeout", "Timeouts and delays", category::timeout},
    {"tls", "TLS/SSL related", category::tls},
    {"upload", "Upload, sending data", category::upload},
    {"verbose", "Tracing, logging etc", category::verbose},
};

struct help_row {
  std::string name;
  std::string option_text;
  std::string description;
};

help_row help_for(const option_row& row) {
  help_row help;
  help.name = wexax::format("%s%s", row.action.shown_negated ? "no-" : "", row.long_name);
  help.option_text = row.letter == ' ' ? "   " : wexax::format("-%c,", row.letter);
  help.option_text += " --" + help.name;
  if (!row.action.argument_name.empty())
    wexax::append_format(help.option_text, " <%s>", row.action.argument_name);
  help.description = row.description;
  if (row.categories & category::unsupported)
    help.description += " (unsupported)";
  return help;
}

void list_options(unsigned wanted) {
  constexpr long min_column_width = 5;
  constexpr long margins = 3;
  std::vector<help_row> rows;
  long option_width = min_column_width;
  long description_width = min_column_width;
  for (const option_row& option : option_table()) {
    if (!(option.categories & wanted))
      continue;
    const help_row& row = rows.emplace_back(help_for(option));
    option_width = std::max<long>(option_width, std::ssize(row.option_text));
    description_width = std::max<long>(description_width, std::ssize(row.description));
  }
  std::ranges::sort(rows, {}, &help_row::name);

  const auto columns = static_cast<long>(terminal_columns());
  option_width = std::min(option_width, columns - description_width);
  for (const help_row& row : rows) {
    const long room = columns - margins - std::ssize(row.description);
    print(stdout, " %-*s  %s\n", std::max(std::min(option_width, room), 0L), row.option_text,
          row.description);
  }
}

void list_categories() {
  for (const category_row& row : categories)
    print(stdout, " %-11s %s\n", row.name, row.description);
}

void list_category_names() {
  const std::size_t columns = terminal_columns();
  std::size_t column = 0;
  for (const category_row& row : categories) {
    const bool last = &row == std::end(categories) - 1;
    const std::string word = std::string(row.name) + (last ? "." : ", ");
    const bool wrap = column + word.size() >= columns;
    print(stdout, "%s%s", wrap ? "\n" : "", word);
    column = (wrap ? 0 : column) + word.size();
  }
  std::putchar('\n');
}

void show_short_help() {
  std::puts("Usage: wexa [options...] <url>");
  list_options(category::important);
  std::puts("\nThis is not the full help; this menu is split into categories.\n"
            "Use \"--help category\" to get an overview of all categories, which are:");
  list_category_names();
  std::puts("Use \"--help all\" to list all options");
}

void show_category(std::string_view name) {
  for (const category_row& row : categories) {
    if (equal_ignoring_case(row.name, name)) {
      print(stdout, "%s: %s\n", row.name, row.description);
      list_options(row.bit);
      return;
    }
  }
  std::puts("Unknown category provided, here is a list of all categories:\n");
  list_categories();
}

void print_names(std::string_view title, const std::vector<std::string_view>& names) {
  if (names.empty())
    return;
  print(stdout, "%s:", title);
  for (const std::string_view name : names)
    print(stdout, " %s", name);
  std::putchar('\n');
}

/// The library's protocols, and those that the command adds on top of HTTP.
std::vector<std::string_view> shown_protocols(const library_info& library) {
  std::vector<std::string_view> names = library.protocols();
  std::erase_if(names, [](auto name) { return name.starts_with("rtmp") && name != "rtmp"; });
  if (const auto http = std::ranges::find(names, "http"); http != names.end())
    names.insert(std::find_if(http, names.end(), [](auto name) { return name >= "ipfs"; }),
                 {"ipfs", "ipns"});
  return names;
}

} // namespace

void help_show(const global_config& global) {
  const optional_text& subject = global.help_category;
  if (!subject)
    show_short_help();
  else if (equal_ignoring_case(*subject, "all"))
    list_options(category::all);
  else if (equal_ignoring_case(*subject, "category"))
    list_categories();
  else if (subject->starts_with('-'))
    print(global.tool_stderr, "Cannot comply. This wexa was built without built-in manual\n");
  else
    show_category(*subject);
}

void version_show(const global_config& global) {
  const library_info& library = global.library;
  if (library.has(feature::debug))
    print(global.tool_stderr,
          "WARNING: this libwexa is Debug-enabled, do not use in production\n\n");
  print(stdout, "wexa %s (%s) %s\n", WEXA_VERSION, wexax::build::host_triple, wexa_version_text());
  print(stdout, "Release-Date: %s\n", wexax::build::release_date);
  print_names("Protocols", shown_protocols(library));

  std::vector<std::string_view> features = library.features();
  std::ranges::sort(features, {}, wexax::ascii_lower_copy<std::string>);
  print_names("Features", features);
  if (library.record().version_text != std::string_view(WEXA_VERSION))
    std::puts("WARNING: wexa and libwexa versions do not match. Functionality may be affected.");
}

void engines_show() {
  const easy_handle handle(allocated(wexa_easy_init()));
  const string_list engines(
      transfer_info<wexa_slist*>(handle.get(), WEXAINFO_SSL_ENGINES).value_or(nullptr));
  std::puts("Build-time engines:");
  for (const char* name : engines)
    print(stdout, "  %s\n", name);
  if (engines.empty())
    std::puts("  <none>");
}

} // namespace tool
