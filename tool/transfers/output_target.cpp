#include "transfers/output_target.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "config/descriptors.h"
#include "config/messages.h"

namespace tool {
namespace {

/// Several pieces of body make one write, yet the buffer stays in the processor's cache. It is
/// flushed whenever the transfer waits, so it must exceed what a fast stream brings at each
/// wake-up (at least 128 KiB), or each would cost a full write and a short one.
constexpr std::size_t buffer_size = 16 * WEXA_MAX_WRITE_SIZE;
constexpr int max_name_number = 99;
constexpr mode_t file_mode = 0666;
constexpr mode_t directory_mode = 0750;
/// Enough for the error page of any server that asks to be tried again later.
constexpr std::size_t held_back_limit = 64 * 1024;

wexax::unique_fd create_exclusively(const std::string& name) {
  int fd = -1;
  do
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, file_mode);
  while (fd < 0 && errno == EINTR);
  return wexax::unique_fd(fd);
}

/// Why a file could not be made: an exclusive creation finds a directory as it finds a file.
int creation_error(const std::string& name, int error) {
  struct stat status {};
  return error == EEXIST && ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? EISDIR
                                                                                          : error;
}

/// A terminal or the null device, where a failed attempt leaves nothing that could pass for data.
bool is_device(std::FILE* file) {
  struct stat status {};
  return ::fstat(::fileno(file), &status) == 0 && S_ISCHR(status.st_mode);
}

bool is_null_device(std::FILE* file) {
  struct stat status {};
  struct stat null_device {};
  return ::fstat(::fileno(file), &status) == 0 && S_ISCHR(status.st_mode) &&
         ::stat("/dev/null", &null_device) == 0 && status.st_rdev == null_device.st_rdev;
}

void report_mkdir_failure(const global_config& global, const std::string& directory, int error) {
  if (error == ENOSPC)
    tool_error(global, "No space left on the file system that will contain the directory %s",
               directory);
  else if (error == EROFS)
    tool_error(global, "%s resides on a read-only file system", directory);
  else if (error == ENAMETOOLONG)
    tool_error(global, "The directory name %s is too long", directory);
  else
    tool_error(global, "Error creating directory %s", directory);
}

} // namespace

void output_target::set_name(std::string_view name) {
  name_ =
      config_.output_dir ? wexax::format("%s/%s", *config_.output_dir, name) : std::string(name);
  stream_ = {};
}

void output_target::set_name_from_header(std::string_view name) {
  set_name(name);
  name_from_header_ = true;
}

bool output_target::is_terminal() const {
  return stream_ && ::isatty(::fileno(stream_.get()));
}

template <class Open>
auto output_target::open_file(Open open) -> decltype(open()) {
  return transfer_ ? open_for(*transfer_, open) : open();
}

bool output_target::create_output_file() {
  if (stream_)
    return true;
  if (holding_) {
    creation_held_ = true;
    return true;
  }
  const std::string wanted_name = *name_;
  const clobber_policy policy = config_.clobber_mode;
  const bool may_overwrite =
      policy == clobber_policy::always ||
      (policy == clobber_policy::unless_named_by_server && !name_from_header_);
  std::FILE* file = may_overwrite ? open_file([&] { return std::fopen(wanted_name.c_str(), "wb"); })
                                  : create_new_file();
  if (!file) {
    tool_warning_for_error(config_.global, "Failed to open the file %s: %s", wanted_name,
                           std::strerror(creation_error(wanted_name, errno)));
    return false;
  }
  adopt(file);
  written_ = true;
  return true;
}

/// With --no-clobber, a name that is taken gets the first free number.
std::FILE* output_target::create_new_file() {
  const std::string wanted_name = *name_;
  const int last_number = config_.clobber_mode == clobber_policy::never ? max_name_number : 0;
  wexax::unique_fd fd = open_file([&] { return create_exclusively(wanted_name); });
  for (int number = 1; !fd && (errno == EEXIST || errno == EISDIR) && number <= last_number;
       ++number) {
    name_ = wexax::format("%s.%d", wanted_name, number);
    fd = open_file([this] { return create_exclusively(*name_); });
  }
  std::FILE* file = fd ? ::fdopen(fd.get(), "wb") : nullptr;
  if (file)
    fd.release();
  return file;
}

bool output_target::open_to_resume(wexa_off_t offset) {
  std::FILE* file = open_file([this] { return std::fopen(name_->c_str(), "ab"); });
  if (!file) {
    tool_error(config_.global, "cannot open '%s'", *name_);
    return false;
  }
  adopt(file);
  initial_size_ = offset;
  return true;
}

void output_target::adopt(std::FILE* file) {
  stream_ = stream::own(file);
  lost_ = false;
  if (::isatty(::fileno(file)))
    return;
  buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size);
  std::setvbuf(file, buffer_.get(), _IOFBF, buffer_size);
}

bool output_target::write_body(std::string_view bytes) {
  if (lost_ || !put(bytes))
    return false;
  bytes_ += std::ssize(bytes);
  return true;
}

void output_target::pass_on() {
  if (!name_)
    static_cast<void>(shared_.flush());
  else if (stream_ && !stream_.flush())
    lost_ = true;
}

bool output_target::put(std::string_view bytes) {
  if (holding_ && held_.size() + bytes.size() <= held_back_limit) {
    held_.append(bytes);
    return true;
  }
  return release_held_back() && deliver(bytes);
}

/// Makes the file that was held back, and writes what was kept.
bool output_target::release_held_back() {
  holding_ = false;
  if (std::exchange(creation_held_, false) && !create_output_file())
    return false;
  return deliver(std::exchange(held_, {}));
}

bool output_target::deliver(std::string_view bytes) {
  if (!name_)
    return send(bytes);
  written_ = written_ || !bytes.empty();
  return stream_.write(bytes);
}

bool output_target::send(std::string_view bytes) {
  if (bytes.empty())
    return true;
  if (sent_ == 0 && config_.retry > 0)
    first_byte_at_ = standard_output_position();
  sent_ += std::ssize(bytes);
  return shared_.write(bytes);
}

/// Where the next byte goes, in a regular file. A file that the shell opened to append to gets
/// its bytes at the end, wherever the descriptor pointed before.
std::optional<wexa_off_t> output_target::standard_output_position() {
  if (!is_regular_file(stdout) || !shared_.flush())
    return std::nullopt;
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  const off_t end = ::lseek(STDOUT_FILENO, 0, flags >= 0 && flags & O_APPEND ? SEEK_END : SEEK_CUR);
  return end >= 0 ? std::optional<wexa_off_t>(end) : std::nullopt;
}

void output_target::hold_back() {
  if (may_hold_back())
    holding_ = true;
}

bool output_target::deliver_held_back() {
  const bool any = !held_.empty();
  return release_held_back() && (!any || flush());
}

/// Whether this attempt's bytes are the end of the file, where they can be cut off. Bytes that
/// another transfer wrote after them, or that the file held beyond them, must stay.
bool output_target::standard_output_is_cut_back() {
  const auto end = standard_output_position();
  struct stat status {};
  return first_byte_at_ && end == *first_byte_at_ + sent_ && ::fstat(STDOUT_FILENO, &status) == 0 &&
         status.st_size == *end;
}

bool output_target::can_start_over() {
  if (name_ || sent_ == 0 || is_null_device(stdout) || standard_output_is_cut_back())
    return true;
  tool_warning(config_.global, "Cannot retry: %lld bytes have already gone to standard output",
               sent_);
  return false;
}

bool output_target::discard_attempt() {
  held_.clear();
  holding_ = false;
  creation_held_ = false;
  const wexa_off_t written = std::exchange(name_ ? bytes_ : sent_, 0);
  const std::optional<wexa_off_t> end = name_ ? initial_size_ : first_byte_at_;
  bytes_ = 0;
  first_byte_at_.reset();
  // What went to standard output can only be the null device's, or cut off.
  const bool harmless = name_ ? !stream_.is_owned() || is_device(stream_.get()) : !end;
  if (written == 0 || harmless)
    return true;
  tool_note(config_.global, "Throwing away %lld bytes", written);
  static_cast<void>(flush());
  if (::ftruncate(::fileno(stream_.get()), *end) != 0) {
    tool_error(config_.global, "Failed to truncate file");
    return false;
  }
  if (::fseeko(stream_.get(), *end, SEEK_SET) != 0) {
    tool_error(config_.global, "Failed seeking to end of file");
    return false;
  }
  shared_.forget_losses();
  return true;
}

void output_target::remove() const {
  struct stat status {};
  if (::stat(name_->c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    tool_warning(config_.global, "Skipping removal; not a regular file: %s", *name_);
  else if (::unlink(name_->c_str()) == 0)
    tool_note(config_.global, "Removed output file: %s", *name_);
  else
    tool_warning(config_.global, "Failed removing: %s", *name_);
}

void output_target::file_time_set(wexa_off_t time) const {
  const timeval access_and_change[] = {{.tv_sec = time}, {.tv_sec = time}};
  if (time >= 0 && ::utimes(name_->c_str(), access_and_change) != 0)
    tool_warning(config_.global, "Failed to set filetime %lld on '%s': %s", time, *name_,
                 std::strerror(errno));
}

void buffer_standard_output() {
  static char buffer[buffer_size];
  if (!::isatty(STDOUT_FILENO))
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

bool is_regular_file(std::FILE* file) {
  struct stat status {};
  return ::fstat(::fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

bool create_parent_dirs(const global_config& global, const std::string& path) {
  const std::size_t last = path.find_last_not_of('/');
  for (std::size_t end = 1; last != path.npos && end < last; ++end) {
    if (path[end] != '/' || path[end - 1] == '/')
      continue;
    // A parent that we may not write to, or even read, can still be passed through.
    const std::string directory = path.substr(0, end);
    if (::mkdir(directory.c_str(), directory_mode) != 0 && errno != EACCES && errno != EEXIST) {
      report_mkdir_failure(global, directory, errno);
      return false;
    }
  }
  return true;
}

} // namespace tool
