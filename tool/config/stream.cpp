#include "config/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "wexax/handles.h"

namespace tool {

namespace {

constexpr mode_t owner_only = S_IRUSR | S_IWUSR;

} // namespace

bool make_private(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0)
    return false;
  return !S_ISREG(status.st_mode) || (status.st_mode & ~S_IFMT) == owner_only ||
         ::fchmod(fd, owner_only) == 0;
}

stream stream::create_private(const char* name) {
  // Emptied only once it is the owner's alone, so that one that cannot be made so keeps its text.
  wexax::unique_fd fd(::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, owner_only));
  if (!fd || !make_private(fd.get()))
    return {};
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || (S_ISREG(status.st_mode) && ::ftruncate(fd.get(), 0) != 0))
    return {};
  std::FILE* file = ::fdopen(fd.get(), "w");
  if (file)
    fd.release();
  return own(file);
}

} // namespace tool
