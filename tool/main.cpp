// The process entry of the wexa command.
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

/// Fills any gap in descriptors 0 to 2, or a socket or an output file would take it and receive
/// what is meant for the user.
bool ensure_std_descriptors() {
  while (!is_open(STDIN_FILENO) || !is_open(STDOUT_FILENO) || !is_open(STDERR_FILENO)) {
    int ends[2];
    if (::pipe(ends) != 0)
      return false;
  }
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
