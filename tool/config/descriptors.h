// How the command opens its own files where descriptors run short. The library's idle connections
// give way to its own sockets and files, but only the library can close them, so each file of the
// command that finds no descriptor free asks it to, on behalf of the transfer whose file it is.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>

#include <wexa/types.h>

#include "wexax/engine_calls.h"
#include "wexax/handles.h"

namespace tool {

inline bool is_out_of_descriptors(int error) {
  return error == EMFILE || error == ENFILE;
}

/// Gives what `open` gives: a descriptor, a stream or anything else that tests false with errno
/// set on failure. One refused for want of descriptors is tried again after each connection that
/// the library closes for it, and only then.
template <class Open>
auto open_for(WEXA& transfer, Open open) -> decltype(open()) {
  auto opened = open();
  while (!opened && is_out_of_descriptors(errno)) {
    const int error = errno;
    if (!wexax::free_descriptor(transfer)) {
      errno = error;
      break;
    }
    opened = open();
  }
  return opened;
}

/// fopen(), for a file of the transfer.
std::FILE* open_stream(WEXA& transfer, const std::string& name, const char* mode);

/// A descriptor that a transfer about to start holds while those that start with it open their
/// files, so that no more start than can connect. Invalid, with errno set, when there is none.
wexax::unique_fd hold_descriptor(WEXA& transfer);

} // namespace tool
