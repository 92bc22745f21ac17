// Files and test data.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test {

/// A new directory, removed with all that is in it.
class temp_dir {
public:
  temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  ~temp_dir();

  std::string operator/(std::string_view name) const { return path_ / name; }
  std::string path() const { return path_; }

private:
  std::filesystem::path path_;
};

/// Makes the missing directories too.
void write_file(const std::string& path, std::string_view bytes);
std::string read_file(const std::string& path);

/// Bytes of every value that do not repeat or compress, the same for the same size.
std::string random_bytes(std::size_t size);

/// `plain` in gzip's framing, as a server sends it with "Content-Encoding: gzip".
std::string gzip(std::string plain);

} // namespace test
