// A stdio stream that is either a standard one, which stays open, or a file that we must close.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

namespace tool {

class stream {
public:
  stream() = default;
  static stream borrow(std::FILE* file) { return {file, false}; }
  /// A null file gives a stream that tests false.
  static stream own(std::FILE* file) { return {file, true}; }
  /// Creates or empties a file for writing that only its owner may read, whatever mode it had:
  /// it is to hold passwords. A device or a pipe keeps its mode. Tests false on failure, with
  /// errno set.
  static stream create_private(const char* name);

  std::FILE* get() const { return file_.get(); }
  explicit operator bool() const { return file_ != nullptr; }
  bool is_owned() const { return file_ && file_.get_deleter().owned; }

  /// Each of these tells whether all went well.
  bool write(std::string_view bytes) const {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), get()) == bytes.size();
  }
  bool flush() const { return std::fflush(get()) == 0; }
  bool close() {
    const bool owned = is_owned();
    std::FILE* file = file_.release();
    return !owned || std::fclose(file) == 0;
  }

private:
  struct closer {
    void operator()(std::FILE* file) const {
      if (owned)
        std::fclose(file);
    }
    bool owned;
  };

  stream(std::FILE* file, bool owned) : file_(file, closer{owned}) {}

  std::unique_ptr<std::FILE, closer> file_;
};

/// Lets only the owner read and write a regular file that is open as `fd`; leaves a device or a
/// pipe alone. Tells whether the file is so now, with errno set when not.
bool make_private(int fd);

} // namespace tool
