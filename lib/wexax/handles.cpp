#include "wexax/handles.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

void wexax::unique_fd::reset(int fd) noexcept {
  if (fd_ >= 0) {
    const int saved_errno = errno;
    close(fd_);
    errno = saved_errno;
  }
  fd_ = fd;
}

bool wexax_fd_set_nonblocking(int fd, bool on) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0)
    return false;
  const int wanted = on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
  return wanted == flags || fcntl(fd, F_SETFL, wanted) == 0;
}
