#include "ssh/known_hosts_file.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "wexax/handles.h"

namespace wexa {
namespace {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const auto written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

} // namespace

file_read read_known_hosts(const string& path, string& text) {
  text.clear();
  const unique_file file(std::fopen(path.c_str(), "rb"));
  if (!file)
    return file_read::failed;
  // A device or a pipe tells no size, and is read until it passes the limit.
  struct stat status {};
  if (fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode)) {
    if (static_cast<std::uintmax_t>(status.st_size) > max_known_hosts_bytes)
      return file_read::too_large;
    text.reserve(static_cast<std::size_t>(status.st_size));
  }
  std::array<char, BUFSIZ> buffer;
  while (const auto count = std::fread(buffer.data(), 1, buffer.size(), file.get())) {
    if (count > max_known_hosts_bytes - text.size())
      return file_read::too_large;
    text.append(buffer.data(), count);
  }
  return std::ferror(file.get()) ? file_read::failed : file_read::done;
}

bool append_known_hosts(const string& path, std::string_view text) {
  const unique_file file(std::fopen(path.c_str(), "ab"));
  return file && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() &&
         std::fflush(file.get()) == 0;
}

bool replace_known_hosts(const string& path, std::string_view text) {
  std::array<char, PATH_MAX> target;
  struct stat old {};
  // Only a plain file can be put in the place of another: never a device such as /dev/null.
  if (!realpath(path.c_str(), target.data()) || stat(target.data(), &old) != 0 ||
      !S_ISREG(old.st_mode))
    return false;
  auto temporary = format("%s.XXXXXX", target.data());
  unique_fd file(mkstemp(temporary.data()));
  if (!file)
    return false;
  // The owner too, when it may be given away: else a file that root rewrites is no longer its
  // user's to change.
  static_cast<void>(fchown(file.get(), old.st_uid, old.st_gid));
  const bool replaced = fchmod(file.get(), old.st_mode & 07777) == 0 &&
                        write_all(file.get(), text) && fsync(file.get()) == 0 &&
                        ::close(file.release()) == 0 &&
                        std::rename(temporary.c_str(), target.data()) == 0;
  if (!replaced)
    unlink(temporary.c_str());
  return replaced;
}

} // namespace wexa
