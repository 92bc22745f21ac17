// The process entry of the wexa command.
#include <array>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <wexa/library.h>

#include "config/global_config.h"
#include "config/messages.h"
#include "run.h"

namespace tool {
namespace {

bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

/// Fills a closed standard descriptor with the end of a pipe that works the other way, and closes
/// the pipe's other end. Using the descriptor then fails, as it did while it was closed, where a
/// kept writing end would make a read of standard input wait for ever on this process.
bool fill_descriptor(int fd) {
  std::array<int, 2> ends{};
  if (::pipe(ends.data()) != 0) // takes `fd` first, the lowest free descriptor
    return false;
  const int kept = fd == STDIN_FILENO ? ends[1] : ends[0];
  const bool filled = kept == fd || ::dup2(kept, fd) == fd;
  for (const int end : ends)
    if (end != fd)
      ::close(end);
  return filled;
}

/// Fills any gap in descriptors 0 to 2, or a socket or an output file would take it and receive
/// what is meant for the user.
bool ensure_std_descriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    if (!is_open(fd) && !fill_descriptor(fd))
      return false;
  return true;
}

WEXAcode global_init(global_config& global) {
  if (const WEXAcode code = wexa_library_init(WEXA_INIT_DEFAULT)) {
    tool_error(global, "error initializing wexa library");
    return code;
  }
  const wexa_version_record* record = wexa_version_details();
  if (!record) {
    tool_error(global, "error retrieving wexa library information");
    wexa_library_cleanup();
    return WEXAE_INIT_FAILED;
  }
  global.library = library_info(*record);
  return WEXAE_OK;
}

} // namespace
} // namespace tool

int main(int argc, char** argv) try {
  tool::global_config global;
  if (!tool::ensure_std_descriptors()) {
    tool_error(global, "out of file descriptors");
    return WEXAE_INIT_FAILED;
  }
  std::signal(SIGPIPE, SIG_IGN);
  if (const WEXAcode code = tool::global_init(global))
    return code;
  const wexax::scope_exit stop_library(wexa_library_cleanup);

  const std::span<char* const> words(argv, argc);
  return tool::tool_run(global, words.subspan(words.empty() ? 0 : 1));
} catch (const std::bad_alloc&) {
  std::fputs("wexa: error initializing wexa\n", stderr);
  return WEXAE_INIT_FAILED;
}
