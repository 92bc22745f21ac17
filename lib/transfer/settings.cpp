#include "transfer/settings.h"

namespace wexa {

std::size_t write_to_stream(char* bytes, std::size_t size, std::size_t count, void* stream) {
  return std::fwrite(bytes, size, count, static_cast<std::FILE*>(stream));
}

std::size_t read_from_stream(char* buffer, std::size_t size, std::size_t count, void* stream) {
  auto* file = static_cast<std::FILE*>(stream);
  const auto got = std::fread(buffer, size, count, file);
  // A plain 0 would end the upload as if it were whole.
  return got == 0 && std::ferror(file) ? WEXA_READFUNC_ERROR : got;
}

} // namespace wexa
