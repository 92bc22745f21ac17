// The descriptors that the command keeps in hand, so that running out of them stops no more than
// it must. The library's idle connections give way to a new socket, but only the library can close
// them, so a file that the command opens would find them holding every descriptor.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "wexax/handles.h"

namespace tool {

inline bool is_out_of_descriptors(int error) {
  return error == EMFILE || error == ENFILE;
}

/// One spare, kept for the whole run, lets a file of the command open where idle connections hold
/// the rest; the next socket then finds none free and makes the oldest idle connection close. The
/// transfers that start together each hold one more until all have opened their files, so that no
/// more start than can connect.
class spare_descriptors {
public:
  /// Takes the spare again where it was given up, if another descriptor is free besides.
  void replenish();
  /// Holds a descriptor for a transfer that is starting, until release_starts(). Tells whether
  /// there was one, with errno set when not.
  [[nodiscard]] bool hold_for_start();
  /// For a transfer that did not start after all.
  void release_last_start() { starts_.pop_back(); }
  void release_starts() { starts_.clear(); }

  /// Gives what `open` gives: a descriptor, a stream or anything else that tests false with errno
  /// set on failure. One refused for want of descriptors is tried once more without the spare.
  template <class Open>
  auto open(Open open) -> decltype(open()) {
    auto opened = open();
    if (!opened && is_out_of_descriptors(errno) && spare_) {
      spare_.reset();
      opened = open();
    }
    return opened;
  }

private:
  wexax::unique_fd spare_;
  std::vector<wexax::unique_fd> starts_;
};

/// The run's.
spare_descriptors& run_descriptors();

/// fopen(), with the run's spare to fall back on.
std::FILE* open_stream(const std::string& name, const char* mode);

} // namespace tool
