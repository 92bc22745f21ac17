// The server's replies: cutting them into lines, and reading the values in their texts.
#pragma once

#include <ctime>
#include <optional>
#include <string_view>

#include "base/address.h"
#include "base/text.h"

namespace wexa::ftp {

/// The codes that the library tells apart, as RFC 959, 2228 and 2428 mean them.
namespace reply_code {
inline constexpr int none = 0;
inline constexpr int data_already_open = 125;
inline constexpr int opening_data = 150;
inline constexpr int ok = 200;
inline constexpr int file_status = 213;
inline constexpr int system_type = 215;
inline constexpr int service_ready = 220;
inline constexpr int transfer_complete = 226;
inline constexpr int passive_mode = 227;
inline constexpr int extended_passive_mode = 229;
inline constexpr int logged_in = 230;
inline constexpr int security_accepted = 234;
inline constexpr int action_complete = 250;
inline constexpr int path_name = 257;
inline constexpr int need_password = 331;
inline constexpr int need_account = 332;
inline constexpr int need_security_data = 334;
inline constexpr int action_pending = 350;
inline constexpr int service_closing = 421;
inline constexpr int file_busy = 450;
inline constexpr int file_unavailable = 550;
inline constexpr int storage_exceeded = 552;
} // namespace reply_code

/// The line that ends a reply.
struct reply {
  /// Gives the empty reply for a line that does not start with three digits and a blank.
  static reply from_line(std::string_view line);

  explicit operator bool() const { return code != reply_code::none; }
  bool completed() const { return code / 100 == 2; }
  bool refused() const { return code / 100 >= 4; }
  bool refused_for_good() const { return code / 100 >= 5; }

  int code = reply_code::none;
  std::string_view text; ///< After the blank, without the line end.
};

/// For a command or a reply line.
inline constexpr std::size_t max_line_length = 65536;

/// Received bytes that have not been taken as lines yet.
class reply_buffer {
public:
  /// Ends the life of the lines that were taken. Fails for a line that is too long.
  WEXAcode append(std::string_view bytes);
  /// The next line with its line end, once it is whole.
  std::optional<std::string_view> take_line();

  std::string_view unread() const { return bytes_.view().substr(taken_); }
  bool has_line() const { return contains(unread(), '\n'); }

private:
  growbuf bytes_{max_line_length};
  std::size_t taken_ = 0;
};

// Each of these reads the text of one kind of reply.

/// PWD: the quoted directory. Nothing if it is empty, or could not be sent back in a command.
optional_text parse_directory(std::string_view text);

/// SYST: the first word.
std::string_view parse_system_name(std::string_view text);

/// SIZE: the number that ends the text, since some servers put words before it. Nothing unless that
/// last word is a plain decimal number that fits.
std::optional<wexa_off_t> parse_size(std::string_view text);

/// RETR: the size in "... (1234 bytes)".
std::optional<wexa_off_t> parse_announced_size(std::string_view text);

/// MDTM: "YYYYMMDDhhmmss", in UTC.
std::optional<std::time_t> parse_modification_time(std::string_view text);

struct epsv_port {
  enum { ok, malformed, too_large } status;
  int port = 0;
};

/// EPSV: "(|||port|)".
epsv_port parse_epsv(std::string_view text);

/// PASV: the first six numbers "h,h,h,h,p,p". Servers differ in what stands around them.
std::optional<endpoint> parse_pasv(std::string_view text);

} // namespace wexa::ftp
