/*
 * Turns one quote command line into a quote_command, and later its first argument into a number.
 * parse_quote_command() takes the words off the line in order and uses the table to find the
 * operation and how many arguments it needs. For a command such as "chmod 644 /file" the value
 * lands in path1 and the file in path2. parse_attribute_value() then reads path1 in the way that
 * the operation calls for.
 */
#include "ssh/quote_parser.h"

#include <algorithm>
#include <array>

#include "base/date.h"
#include "ssh/paths.h"
#include "wexax/number.h"

namespace wexa {
namespace {

struct command_row {
  std::string_view name;
  quote_operation operation;
  int arguments;
  std::string_view label = {}; ///< Stands in for the line when its second argument is bad.
};

// "pwd" is missing here because it takes no argument and is recognised before the lookup. Names
// are compared whole, so the order of "rmdir" and "rm" does not matter.
constexpr auto commands = std::to_array<command_row>({
    {"chgrp", quote_operation::chgrp, 2},
    {"chmod", quote_operation::chmod, 2},
    {"chown", quote_operation::chown, 2},
    {"atime", quote_operation::atime, 2},
    {"mtime", quote_operation::mtime, 2},
    {"ln", quote_operation::symlink, 2, "ln/symlink"},
    {"symlink", quote_operation::symlink, 2, "ln/symlink"},
    {"mkdir", quote_operation::mkdir, 1},
    {"rename", quote_operation::rename, 2, "rename"},
    {"rmdir", quote_operation::rmdir, 1},
    {"rm", quote_operation::rm, 1},
    {"statvfs", quote_operation::statvfs, 1},
});

// In base 8, "755" gives 493, while "648" is refused: reading stops behind "64" with a digit left
// over.
std::optional<std::uint32_t> parse_id_or_mode(std::string_view text, int base) {
  const auto number = wexax_parse_offset(text, base);
  // An 8 or a 9 must not just cut a mode short.
  if (!number || (!number.rest.empty() && is_digit(number.rest.front())))
    return std::nullopt;
  return narrow<std::uint32_t>(number.value);
}

std::optional<std::uint32_t> parse_time(std::string_view text) {
  const auto time = date_parse(text);
  // A time too large for 32 bits gives nothing, just like an unreadable date, so both get the same
  // message.
  return time ? narrow<std::uint32_t>(*time) : std::nullopt;
}

} // namespace

WEXAcode parse_quote_command(std::string_view line, std::string_view home, quote_command& command,
                             string& complaint) {
  const auto refuse = [&](WEXAcode code, std::string_view message) {
    // A word that is too long is the one cause of this code here, and the syntax message would
    // mislead, so it is replaced.
    complaint = code == WEXAE_OUT_OF_MEMORY ? "Out of memory" : message;
    return code;
  };
  // Assigning the whole struct also clears the paths and the operation of the command before. The
  // star is taken off the line, so it is neither part of the name nor shown in messages.
  command = {.accept_failure = consume(line, '*')};
  // Must come before the test for a parameter, which "pwd" would fail. The operation is already
  // pwd by default.
  if (equal_ignoring_case(line, "pwd"))
    return WEXAE_OK;

  auto rest = line;
  const auto name = take_until(rest, " ");
  if (rest.empty())
    return refuse(WEXAE_QUOTE_FAILED,
                  wexa::format("Syntax error command '%s', missing parameter", line));
  if (const auto code = ssh_get_pathname(rest, home, command.path1))
    return refuse(code, wexa::format("Syntax error: Bad first parameter to '%s'", line));

  // The first parameter has been parsed by now, so an unknown command without a usable parameter
  // is reported for the parameter, not for its name.
  const auto row = std::ranges::find_if(
      commands, [&](const command_row& known) { return equal_ignoring_case(known.name, name); });
  if (row == commands.end())
    return refuse(WEXAE_QUOTE_FAILED, "Unknown SFTP command");
  command.operation = row->operation;
  if (row->arguments == 1)
    return WEXAE_OK;
  if (const auto code = ssh_get_pathname(rest, home, command.path2))
    return refuse(code, wexa::format("Syntax error in %s: Bad second parameter",
                                     row->label.empty() ? line : row->label));
  return WEXAE_OK;
}

std::optional<std::uint32_t> parse_attribute_value(const quote_command& command,
                                                   string& complaint) {
  const auto checked = [&](std::optional<std::uint32_t> value, std::string_view message) {
    // Tests for a missing value, not for zero: "chgrp 0 /file" is valid.
    if (!value)
      complaint = message;
    return value;
  };
  const std::string_view text = command.path1;
  switch (command.operation) {
  case quote_operation::chgrp:
    return checked(parse_id_or_mode(text, 10), "Syntax error: chgrp gid not a number");
  case quote_operation::chown:
    return checked(parse_id_or_mode(text, 10), "Syntax error: chown uid not a number");
  case quote_operation::chmod:
    return checked(parse_id_or_mode(text, 8), "Syntax error: chmod permissions not a number");
  case quote_operation::atime:
    return checked(parse_time(text), "incorrect date format for atime");
  // Meant for mtime alone. An operation that sets no attribute must not get here, as its path
  // would be read as a date.
  default:
    return checked(parse_time(text), "incorrect date format for mtime");
  }
}

} // namespace wexa
