/*
 * Gives tests scratch directories, whole-file reads and writes, and data to send. File errors are
 * thrown, so a test does not go on with missing data. The generated bytes depend on the size
 * alone, which makes a failure repeatable.
 */
#include "support/files.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <zlib.h>

namespace test {

temp_dir::temp_dir() {
  // mkdtemp writes the chosen name over the X's, so the string must be writable and is kept only
  // afterwards.
  std::string name = std::filesystem::temp_directory_path() / "wexa-test-XXXXXX";
  if (!mkdtemp(name.data()))
    throw std::runtime_error("cannot make " + name);
  path_ = name;
}

temp_dir::~temp_dir() {
  // With an error code, remove_all reports a failed removal without throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  if (!(std::ofstream(path, std::ios::binary) << bytes))
    throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string random_bytes(std::size_t size) {
  std::minstd_rand generator(size);
  std::string bytes(size, '\0');
  for (char& byte : bytes)
    byte = static_cast<char>(generator() >> 8);
  return bytes;
}

std::string gzip(std::string plain) {
  constexpr int gzip_framing = 16;
  // Added to the window bits, this makes zlib write a gzip header and trailer.
  constexpr int memory_level = 8;
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, MAX_WBITS + gzip_framing, memory_level,
               Z_DEFAULT_STRATEGY);
  // Room for the worst case, so that one call with Z_FINISH does it all.
  std::string packed(deflateBound(&stream, plain.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(plain.data());
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

} // namespace test
