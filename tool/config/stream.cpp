#include "config/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "wexax/handles.h"

namespace tool {

stream stream::create_private(const char* name) {
  constexpr mode_t owner_only = S_IRUSR | S_IWUSR;
  // Emptied only once it is the owner's alone, so that one that cannot be made so keeps its text.
  wexax::unique_fd fd(::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, owner_only));
  struct stat status {};
  if (!fd || ::fstat(fd.get(), &status) != 0)
    return {};
  if (S_ISREG(status.st_mode) &&
      (((status.st_mode & ~S_IFMT) != owner_only && ::fchmod(fd.get(), owner_only) != 0) ||
       ::ftruncate(fd.get(), 0) != 0))
    return {};
  std::FILE* file = ::fdopen(fd.get(), "w");
  if (file)
    fd.release();
  return own(file);
}

} // namespace tool
