// What happens to each received header line: it is dumped, searched, counted and shown.
#include <cstdlib>

#include <unistd.h>

#include "config/messages.h"
#include "transfers/attempt.h"
#include "transfers/callbacks.h"
#include "transfers/header_values.h"
#include "transfers/transfer_item.h"
#include "wexax/number.h"
#include "wexax/scan.h"

namespace tool::callback {
namespace {

constexpr long success_class = 2;
constexpr long redirect_class = 3;

bool dump_header(const transfer_item& item, std::string_view line) {
  if (!item.headers_out.write(line))
    return false;
  if (item.headers_out.flush())
    return true;
  tool_error(item.global, "Failed writing headers to %s", *item.config.dump_header);
  return false;
}

bool save_etag(const stream& out, std::string_view etag) {
  if (out.is_owned() && is_regular_file(out.get()) && ::ftruncate(::fileno(out.get()), 0) != 0)
    return false;
  return out.write(etag) && out.write("\n") && out.flush();
}

bool name_output(transfer_item& item, std::string_view disposition) {
  if (const std::string name = disposition_file_name(disposition); !name.empty()) {
    // An output that is already open can't take a new name, so false goes back up and write_header
    // fails the transfer.
    if (item.output.is_open())
      return false;
    item.output.set_name_from_header(name);
    // The first usable name wins: with this cleared, use_header passes over a later
    // Content-Disposition line.
    item.honor_header_name = false;
  }
  return item.output.create_output_file();
}

/// Takes the ETag and the file name from a response that is about the resource.
bool use_header(transfer_item& item, std::string_view line) {
  const long status_class = item.response_code() / 100;
  // True means carry on: 404 / 100 is 4, so an error page's tag and file name are ignored, while
  // 304 / 100 is 3 and its tag is used.
  if (status_class != success_class && status_class != redirect_class)
    return true;
  if (const std::string_view etag = etag_value(line); item.etag_out && !etag.empty())
    return save_etag(item.etag_out, etag);
  if (const auto disposition = disposition_value(line); item.honor_header_name && disposition)
    return name_output(item, *disposition);
  return true;
}

void count_header(transfer_item& item, std::string_view line) {
  // The count restarts at the first header after a blank line, so it covers the latest block
  // alone: five headers, a blank line and three more give 3, not 8. A line without a colon, such
  // as a plain status line, leaves the count as it is.
  if (wexax::contains(line, ':'))
    item.header_count = std::exchange(item.last_header_empty, false) ? 1 : item.header_count + 1;
  else if (line.starts_with('\r') || line.starts_with('\n'))
    item.last_header_empty = true;
}

/// Old versions of the VTE terminal print the hyperlink sequence as garbage.
bool terminal_knows_links() {
  constexpr long last_version_without_links = 4801;
  const std::string variable = environment("VTE_VERSION").value_or("");
  const long version = wexax::parse_number<long>(variable).value_or(0);
  // An unset or unreadable variable gives 0 and counts as able; 4801 itself counts as unable, 4802
  // as able.
  return version == 0 || version > last_version_without_links;
}

/// The absolute address that a Location value leads to, if a browser should be offered it.
optional_text link_target(WEXA* handle, std::string_view location) {
  const char* base = transfer_info<const char*>(handle, WEXAINFO_EFFECTIVE_URL).value_or(nullptr);
  const std::string reference(
      wexax::trim_back(location, [](char c) { return c == '\r' || c == '\n'; }));
  url_handle url;
  // The base goes in first because a relative reference is resolved against the address that the
  // handle already holds.
  if (!base || url.set(WEXAUP_URL, base) || url.set(WEXAUP_URL, reference.c_str()))
    return std::nullopt;
  const optional_text scheme = url.part(WEXAUP_SCHEME);
  if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "ftps")
    return std::nullopt;
  return url.part(WEXAUP_URL, WEXAUF_NO_DEFAULT_PORT);
}

std::string linked_location(WEXA* handle, std::string_view value) {
  std::string_view location = value;
  // Cuts the blanks off the front of location, so that they land before the link and not inside
  // it.
  const std::string_view blanks = wexax::take_while(location, wexax::is_blank);
  const optional_text target =
      terminal_knows_links() ? link_target(handle, location) : std::nullopt;
  if (!target)
    return std::string(value);
  return wexax::format("%s\033]8;;%s\033\\%s\033]8;;\033\\", blanks, *target, location);
}

bool show_header(transfer_item& item, std::string_view line) {
  hold_back_error_page(item);
  if (!item.output.create_output_file())
    return false;
  const auto [name, value] = wexax::split_at_first(line, ':');
  // A status line or the closing blank line has no colon, hence no value, and is written as
  // received, as is every line when the output is not a styled terminal.
  if (!item.to_terminal || !item.global.styled_output || !value)
    return item.output.write_header(line);
  const bool is_location = wexax::equal_ignoring_case(name, "Location");
  return item.output.write_header(wexax::format(
      "\033[1m%s\033[0m:%s", name,
      is_location ? linked_location(item.handle.get(), *value) : std::string(*value)));
}

bool take_header(transfer_item& item, std::string_view line) {
  // Counting and dumping come before the early returns because they don't depend on the scheme or
  // on the other options.
  count_header(item, line);
  if (item.headers_out && !dump_header(item, line))
    return false;
  if (!item.etag_out && !item.honor_header_name && !item.config.show_headers)
    return true;
  if (const std::string_view scheme = item.scheme(); scheme != "http" && scheme != "https")
    return true;
  // The order matters: a file name in this very line has to be taken before show_header creates
  // the output file.
  return use_header(item, line) && (!item.config.show_headers || show_header(item, line));
}

} // namespace

size_t write_header(char* bytes, size_t size, size_t count, void* data) {
  auto& item = *static_cast<transfer_item*>(data);
  const std::string_view line(bytes, size * count);
  // Running out of memory ends up as the same false as a failed write. On success the full size
  // has to be returned, since the library takes a different count as a failure.
  return guarded(false, [&] { return take_header(item, line); }) ? line.size()
                                                                 : WEXA_WRITEFUNC_ERROR;
}

} // namespace tool::callback
