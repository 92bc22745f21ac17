#include "config/descriptors.h"

#include <fcntl.h>

namespace tool {

std::FILE* open_stream(WEXA& transfer, const std::string& name, const char* mode) {
  return open_for(transfer, [&] { return std::fopen(name.c_str(), mode); });
}

wexax::unique_fd hold_descriptor(WEXA& transfer) {
  return open_for(transfer,
                  [] { return wexax::unique_fd(::open("/dev/null", O_RDONLY | O_CLOEXEC)); });
}

} // namespace tool
