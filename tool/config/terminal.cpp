#include "config/terminal.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "wexax/format.h"
#include "wexax/handles.h"
#include "wexax/number.h"
#include "wexax/scan.h"

namespace tool {
namespace {

constexpr std::size_t default_columns = 79;
constexpr std::size_t min_columns_variable = 21;
constexpr std::size_t max_columns = 9999;
constexpr std::size_t max_password_length = 2047;

/// Keeps a terminal from echoing while it lives. A signal that ends the process meanwhile turns
/// the echo back on first, so that the user is not left typing blind.
class echo_off {
public:
  explicit echo_off(int fd) : active_(::tcgetattr(fd, &saved_) == 0) {
    if (!active_)
      return;
    fd_ = fd;
    for (std::size_t i = 0; i < signals.size(); ++i) {
      handlers_[i] = std::signal(signals[i], restore_and_die);
      if (handlers_[i] == SIG_IGN)
        std::signal(signals[i], SIG_IGN);
    }
    termios quiet = saved_;
    quiet.c_lflag &= ~ECHO;
    ::tcsetattr(fd, TCSANOW, &quiet);
  }
  echo_off(const echo_off&) = delete;
  echo_off& operator=(const echo_off&) = delete;
  ~echo_off() {
    if (!active_)
      return;
    ::tcsetattr(fd_, TCSANOW, &saved_);
    for (std::size_t i = 0; i < signals.size(); ++i)
      std::signal(signals[i], handlers_[i]);
  }

  explicit operator bool() const { return active_; }

private:
  static void restore_and_die(int signal) {
    ::tcsetattr(fd_, TCSANOW, &saved_);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }

  static constexpr std::array signals{SIGHUP, SIGINT, SIGQUIT, SIGTERM};
  static inline int fd_;
  static inline termios saved_;

  bool active_;
  std::array<void (*)(int), signals.size()> handlers_{};
};

/// Reads byte by byte, since what follows the line may be an upload.
std::string read_line(int fd) {
  std::string line;
  for (char c = 0;;) {
    const ssize_t count = ::read(fd, &c, 1);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0 || c == '\n')
      return line;
    if (line.size() < max_password_length)
      line += c;
  }
}

} // namespace

std::size_t terminal_columns() {
  if (const char* variable = std::getenv("COLUMNS")) {
    std::string_view text = wexax::trim_front(variable);
    wexax::consume(text, '+');
    const auto columns = wexax::parse_number<std::size_t>(text).value_or(0);
    if (columns >= min_columns_variable && columns <= max_columns)
      return columns;
  }
  winsize size{};
  if (::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
      size.ws_col <= max_columns)
    return size.ws_col;
  return default_columns;
}

std::string read_password(std::string_view prompt) {
  const wexax::unique_fd terminal(::open("/dev/tty", O_RDONLY | O_CLOEXEC));
  const int fd = terminal ? terminal.get() : STDIN_FILENO;
  const echo_off quiet(fd);
  wexax::print(stderr, "%s", prompt);
  std::fflush(stderr);
  std::string password = read_line(fd);
  if (quiet)
    std::fputc('\n', stderr);
  return password;
}

} // namespace tool
