// Directory listings in the styles of Unix ("ls -l") and Windows NT.
#pragma once

#include <optional>
#include <string_view>

#include <wexa/callbacks.h>

#include "base/text.h"
#include "wexax/function_ref.h"

namespace wexa::ftp {

struct listing_entry {
  /// The public record, whose texts point into this one.
  wexa_fileinfo view() const;
  /// The memory that keeping it takes.
  std::size_t footprint() const;

  string name;
  WEXAfiletype type = WEXAFILE_REGULAR;
  std::optional<wexa_off_t> size;
  std::optional<unsigned> permissions;
  std::optional<long> hardlinks;

  // As listed
  string time;
  optional_text permission_text;
  optional_text user;
  optional_text group;
  optional_text target;
};

inline constexpr std::size_t max_listing_line = 10000;

/// Takes a listing in pieces of any size. After a line that it cannot read, or one longer than
/// max_listing_line (WEXAE_TOO_LARGE), it ignores the rest.
class listing_parser {
public:
  using entry_sink = function_ref<void(listing_entry&)>;

  void feed(std::string_view bytes, entry_sink sink);
  /// Takes a last line that lacks its line end, and gives the outcome of the whole listing.
  WEXAcode finish(entry_sink sink);
  /// Counts from 1: the line that failed, once one has.
  std::size_t line_number() const { return lines_ + 1; }

private:
  enum class style { unknown, unix_ls, windows_nt };

  void take_line(entry_sink sink);

  growbuf line_{max_listing_line};
  style style_ = style::unknown;
  std::size_t lines_ = 0; ///< Those read whole.
  WEXAcode error_ = WEXAE_OK;
};

} // namespace wexa::ftp
