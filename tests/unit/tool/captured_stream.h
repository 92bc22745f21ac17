// A stream whose output a test can read.
#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

#include "wexax/handles.h"

namespace tool {

class captured_stream {
public:
  std::FILE* get() const { return file_.get(); }

  /// What was written since the last call.
  std::string take() {
    std::fflush(get());
    std::string text(std::ftell(get()), '\0');
    text.resize(pread(fileno(get()), text.data(), text.size(), 0));
    std::rewind(get());
    return text;
  }

private:
  wexax::unique_file file_{std::tmpfile()};
};

} // namespace tool
