/*
 * Feeds an upload from a file or standard input and counts how far it has come. open() begins each
 * attempt and finds the size and starting position; reads and seeks then update the count.
 * Standard input gets no size, so only a read that gives nothing shows its end.
 */
#include "transfers/upload_source.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/descriptors.h"
#include "config/messages.h"
#include "wexax/number.h"

namespace tool {

int upload_source::fd() const {
  return is_stdin() ? STDIN_FILENO : file_.get();
}

int upload_source::open(WEXA& transfer) {
  // Standard input cannot be opened anew, so a retry goes back to where it first stood.
  if (is_stdin() && was_read_)
    return seek(0, SEEK_SET) ? 0 : origin_ < 0 ? ESPIPE : errno;
  if (!is_stdin())
    file_ = open_for(
        transfer, [this] { return wexax::unique_fd(::open(name_.c_str(), O_RDONLY | O_CLOEXEC)); });
  struct stat status {};
  // A directory opens but cannot be read, and standard input may be one as well, or be open only
  // for writing. Found only at the first read, it would leave an emptied file at the other end,
  // where the upload has begun.
  int error = 0;
  if (fd() < 0 || ::fstat(fd(), &status) != 0)
    error = errno;
  else if (S_ISDIR(status.st_mode))
    error = EISDIR;
  else if ((::fcntl(fd(), F_GETFL) & O_ACCMODE) == O_WRONLY)
    error = EBADF;
  if (error) {
    file_.reset();
    return error;
  }
  if (!is_stdin())
    size_ = S_ISREG(status.st_mode) ? std::optional(status.st_size) : std::nullopt;
  origin_ = ::lseek(fd(), 0, SEEK_CUR);
  uploaded_ = 0;
  return 0;
}

void upload_source::report_unopened(int error) const {
  tool_usage_hint(global_.tool_stderr, "cannot open '%s': %s", name_, std::strerror(error));
}

bool upload_source::wait_until(run_clock::time_point deadline) const {
  for (pollfd input{.fd = fd(), .events = POLLIN}; !at_end();) {
    // Rounded up, so that 0.4 ms left still polls for 1 ms instead of giving up early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - run_clock::now());
    if (left.count() <= 0)
      return false;
    const int ready = ::poll(&input, 1, wexax::saturate<int>(left.count()));
    // An error other than an interruption also ends the wait, and the next read can report it.
    if (ready > 0 || (ready < 0 && errno != EINTR))
      break;
  }
  return true;
}

ssize_t upload_source::read(std::span<char> buffer) {
  if (at_end())
    return 0;
  ssize_t count = 0;
  do
    count = ::read(fd(), buffer.data(), buffer.size());
  while (count < 0 && errno == EINTR);
  if (count <= 0)
    return count;

  // With a size of 100 and 90 uploaded, a read of 20 is cut to 10. at_end() was false, so at least
  // one byte remains and the result cannot pass for the end.
  if (const wexa_off_t excess = size_ ? uploaded_ + count - *size_ : 0; excess > 0) {
    tool_warning(global_,
                 "File size larger in the end than when started. Dropping at least %lld bytes",
                 excess);
    count -= excess;
  }
  uploaded_ += count;
  was_read_ = true;
  return count;
}

bool upload_source::seek(wexa_off_t offset, int origin) {
  if (origin_ < 0 || offset > wexax::max_offset - origin_)
    return false;
  // With an origin of 100, offset 50 from the start moves to 150 and counts as 50 uploaded.
  const off_t position = ::lseek(fd(), origin == SEEK_SET ? origin_ + offset : offset, origin);
  if (position >= 0)
    uploaded_ = position - origin_;
  return position >= 0;
}

} // namespace tool
