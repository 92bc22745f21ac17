#include "transfers/spare_descriptors.h"

#include <fcntl.h>

namespace tool {
namespace {

wexax::unique_fd take_descriptor() {
  return wexax::unique_fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

} // namespace

void spare_descriptors::replenish() {
  if (spare_)
    return;
  // Never the last one free, which the transfer about to start needs for its connection.
  wexax::unique_fd spare = take_descriptor();
  if (spare && take_descriptor())
    spare_ = std::move(spare);
}

bool spare_descriptors::hold_for_start() {
  wexax::unique_fd held = take_descriptor();
  if (!held)
    return false;
  starts_.push_back(std::move(held));
  return true;
}

spare_descriptors& run_descriptors() {
  static spare_descriptors descriptors;
  return descriptors;
}

std::FILE* open_stream(const std::string& name, const char* mode) {
  return run_descriptors().open([&] { return std::fopen(name.c_str(), mode); });
}

} // namespace tool
