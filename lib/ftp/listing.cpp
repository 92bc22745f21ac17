#include "ftp/listing.h"

#include <array>

#include "wexax/handles.h"
#include "wexax/number.h"

namespace wexa::ftp {
namespace {

constexpr bool is_gap(char c) {
  return c == ' ';
}

/// Takes a word and the blank that must end it. Gives an empty one when there is none.
std::string_view take_field(std::string_view& line) {
  take_while(line, is_gap);
  const auto field = take_until(line, " ");
  return consume(line, ' ') ? field : "";
}

bool consists_of(std::string_view field, std::string_view allowed) {
  return !field.empty() && field.find_first_not_of(allowed) == field.npos;
}

bool is_number(std::string_view field) {
  return consists_of(field, "0123456789");
}

/// Whatever is left of the line, of which a CR may only be the end.
bool read_name(std::string_view line, listing_entry& entry) {
  if (line.ends_with('\r'))
    line.remove_suffix(1);
  entry.name = trim_front(line, is_gap);
  return !entry.name.empty() && !contains(line, '\r');
}

// -rw-r--r--   1 user  group   1234 Jan  2 10:30 name

bool is_total_line(std::string_view line) {
  string text(line);
  std::erase(text, '\r');
  line = text;
  return consume(line, "total ") && std::ranges::all_of(trim_front(line, is_blank), is_digit);
}

bool read_file_type(std::string_view& line, listing_entry& entry) {
  constexpr std::string_view letters = "-dlbcpsD"; // in the order of WEXAfiletype
  const auto type = letters.find_first_of(take(line, 1));
  if (type == letters.npos)
    return false;
  entry.type = static_cast<WEXAfiletype>(type);
  return true;
}

bool read_permissions(std::string_view& line, listing_entry& entry) {
  struct position {
    char letter;
    unsigned bit;
    char special = '\0'; ///< Stands for both bits; in upper case, for the special one alone.
    unsigned special_bit = 0;
  };
  static constexpr std::array<position, 9> positions{{{'r', 0400},
                                                      {'w', 0200},
                                                      {'x', 0100, 's', 04000},
                                                      {'r', 040},
                                                      {'w', 020},
                                                      {'x', 010, 's', 02000},
                                                      {'r', 04},
                                                      {'w', 02},
                                                      {'x', 01, 't', 01000}}};
  entry.permission_text.emplace(line.substr(0, positions.size()));
  unsigned bits = 0;
  for (const auto& place : positions) {
    if (consume(line, place.letter))
      bits |= place.bit;
    else if (place.special && consume(line, place.special))
      bits |= place.special_bit | place.bit;
    else if (place.special && consume(line, ascii_upper(place.special)))
      bits |= place.special_bit;
    else if (!consume(line, '-'))
      return false;
  }
  entry.permissions = bits;
  return consume(line, ' ');
}

bool read_hardlinks(std::string_view& line, listing_entry& entry) {
  const auto field = take_field(line);
  if (const auto count = parse_number<long>(field); count != LONG_MAX)
    entry.hardlinks = count;
  return is_number(field);
}

bool read_owner(std::string_view& line, listing_entry& entry) {
  entry.user.emplace(take_field(line));
  return !entry.group.emplace(take_field(line)).empty();
}

bool read_unix_size(std::string_view& line, listing_entry& entry) {
  const auto size = parse_number<wexa_off_t>(take_field(line));
  if (size != max_offset)
    entry.size = size;
  return size.has_value();
}

bool read_unix_time(std::string_view& line, listing_entry& entry) {
  const auto start = trim_front(line, is_gap);
  for (const std::string_view punctuation : {".", ".", ".:"}) {
    const auto field = take_field(line);
    const auto allowed = [&](char c) { return is_alnum(c) || contains(punctuation, c); };
    if (field.empty() || !is_alnum(field.front()) || !std::ranges::all_of(field, allowed))
      return false;
  }
  entry.time = trim_back(start.substr(0, start.size() - line.size()), is_gap);
  return true;
}

bool split_link_name(listing_entry& entry) {
  constexpr std::string_view arrow = " -> ";
  const auto end = entry.name.find(arrow);
  if (end == string::npos)
    return false;
  entry.target = entry.name.substr(end + arrow.size());
  entry.name.resize(end);
  return !entry.target->empty();
}

bool read_unix_line(std::string_view line, listing_entry& entry) {
  return read_file_type(line, entry) && read_permissions(line, entry) &&
         read_hardlinks(line, entry) && read_owner(line, entry) && read_unix_size(line, entry) &&
         read_unix_time(line, entry) && read_name(line, entry) &&
         (entry.type != WEXAFILE_SYMLINK || split_link_name(entry));
}

// 01-02-23  10:30AM       <DIR>          name

bool read_windows_time(std::string_view& line, listing_entry& entry) {
  constexpr std::string_view date_form = "MM-DD-YY";
  const auto start = line;
  if (!consists_of(take(line, date_form.size()), "0123456789-") || !consume(line, ' '))
    return false;
  take_while(line, is_blank);
  if (!consists_of(take_field(line), "APM0123456789:"))
    return false;
  entry.time = trim_back(start.substr(0, start.size() - line.size()), is_gap);
  return true;
}

bool read_windows_size(std::string_view& line, listing_entry& entry) {
  const auto field = take_field(line);
  if (field == "<DIR>") {
    entry.type = WEXAFILE_DIRECTORY;
    entry.size = 0;
    return true;
  }
  // Taking the 1 of "1,234" for the size would cut the download short.
  const auto size = wexax_parse_offset(field);
  if (size.rest.empty())
    entry.size = size.value;
  return bool(size);
}

bool read_windows_line(std::string_view line, listing_entry& entry) {
  return read_windows_time(line, entry) && read_windows_size(line, entry) && read_name(line, entry);
}

} // namespace

wexa_fileinfo listing_entry::view() const {
  wexa_fileinfo info{};
  info.filename = name.c_str();
  info.filetype = type;
  info.perm = permissions.value_or(0);
  info.size = size.value_or(0);
  info.hardlinks = hardlinks.value_or(0);
  info.strings = {time.c_str(), c_str_or_null(permission_text), c_str_or_null(user),
                  c_str_or_null(group), c_str_or_null(target)};
  info.flags = (permissions ? WEXAFILEINFO_PERM_KNOWN : 0) | (size ? WEXAFILEINFO_SIZE_KNOWN : 0) |
               (hardlinks ? WEXAFILEINFO_HARDLINKS_KNOWN : 0);
  return info;
}

std::size_t listing_entry::footprint() const {
  return sizeof *this + name.size() + time.size() + view_or_empty(permission_text).size() +
         view_or_empty(user).size() + view_or_empty(group).size() + view_or_empty(target).size();
}

void listing_parser::feed(std::string_view bytes, entry_sink sink) {
  while (!bytes.empty() && !error_) {
    const auto piece = take_until(bytes, "\n");
    const bool whole = consume(bytes, '\n');
    // Running out of memory throws, so a failed append is a line beyond its limit.
    if (line_.append(piece) || (whole && line_.append('\n')))
      error_ = WEXAE_TOO_LARGE;
    else if (whole)
      take_line(sink);
  }
}

WEXAcode listing_parser::finish(entry_sink sink) {
  if (!line_.empty())
    feed("\n", sink);
  return error_;
}

void listing_parser::take_line(entry_sink sink) {
  const scope_exit next_line([this] { line_.clear(); });
  const auto line = line_.view().substr(0, line_.size() - 1);
  if (style_ == style::unknown) {
    style_ = is_digit(line_.view().front()) ? style::windows_nt : style::unix_ls;
    if (line.starts_with('t') && is_total_line(line))
      return;
  }

  listing_entry entry;
  if (style_ == style::unix_ls ? read_unix_line(line, entry) : read_windows_line(line, entry))
    sink(entry);
  else
    error_ = WEXAE_FTP_BAD_LISTING;
  if (!error_)
    ++lines_;
}

} // namespace wexa::ftp
