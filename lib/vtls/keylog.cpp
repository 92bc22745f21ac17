/*
 * Appends TLS secrets as text lines to a file that stays open between keylog_open() and
 * keylog_close(). The descriptor is the one piece of shared state and has no lock, so opening and
 * closing must not overlap with writing.
 */
#include "vtls/keylog.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text.h"
#include "wexax/handles.h"

namespace wexa {
namespace {

constexpr std::size_t max_label_length = 31;
constexpr std::size_t client_random_digits = 2 * 32;
constexpr std::size_t max_secret_digits = 2 * 48;
// 31 + 1 + 64 + 1 + 96 + 1 = 194 characters, counting two spaces and the newline. The length
// checks in keylog_write_secret() keep a line within this.
constexpr std::size_t max_line_length =
    max_label_length + 1 + client_random_digits + 1 + max_secret_digits + 1;

unique_fd keylog_file;

} // namespace

void keylog_open() noexcept {
  const char* name = std::getenv("SSLKEYLOGFILE");
  // An open log is kept, and an empty variable counts as unset.
  if (!keylog_file && name && *name)
    keylog_file.reset(::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, S_IRUSR | S_IWUSR));
}

void keylog_close() noexcept {
  keylog_file.reset();
}

bool keylog_enabled() {
  return static_cast<bool>(keylog_file);
}

bool keylog_write_secret(std::string_view label, std::string_view client_random_hex,
                         std::string_view secret_hex) noexcept {
  if (!keylog_file || label.size() > max_label_length ||
      client_random_hex.size() != client_random_digits || secret_hex.empty() ||
      secret_hex.size() > max_secret_digits)
    return false;

  std::array<char, max_line_length + 1> line{};
  const auto length =
      format_to(buffer_sink(line), "%s %s %s\n", label, client_random_hex, secret_hex);
  // Starts behind the label, which thus keeps its case.
  const auto values = std::span(line).subspan(label.size());
  std::ranges::transform(values, values.begin(), ascii_upper);
  // One write, so that the lines of several threads or processes do not mix.
  return ::write(keylog_file.get(), line.data(), length) == static_cast<ssize_t>(length);
}

} // namespace wexa
