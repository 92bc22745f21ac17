// Builds and reads MIME parts for the tests.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "mime/headers.h"

namespace test {

struct read_outcome {
  std::string bytes;
  wexa::mime_status status = wexa::mime_status::more;
};

/// Reads through a buffer of that size until something other than a full buffer stops it.
inline read_outcome read_part(wexa_mimepart& part, std::size_t buffer_size = 4096) {
  read_outcome outcome;
  std::string buffer(buffer_size, '\0');
  while (outcome.status == wexa::mime_status::more) {
    wexa::mime_fill fill{buffer};
    outcome.status = part.read(fill);
    outcome.bytes.append(buffer, 0, buffer.size() - fill.room.size());
  }
  return outcome;
}

/// A program's content, which it gives `step` bytes at a time.
struct source {
  void attach(wexa_mimepart* part, wexa_off_t size, bool can_seek = true) {
    ASSERT_EQ(wexa_mime_data_cb(part, size, read, can_seek ? seek : nullptr, release, this),
              WEXAE_OK);
  }

  static std::size_t read(char* buffer, std::size_t, std::size_t count, void* data) {
    auto& self = *static_cast<source*>(data);
    if (self.offset == self.bytes.size())
      return self.last_answer;
    const auto given = self.bytes.copy(buffer, std::min(count, self.step), self.offset);
    self.offset += given;
    return given;
  }
  static int seek(void* data, wexa_off_t offset, int) {
    static_cast<source*>(data)->offset = offset;
    return WEXA_SEEKFUNC_OK;
  }
  static void release(void* data) { ++static_cast<source*>(data)->releases; }

  std::string bytes;
  std::size_t step = std::string::npos;
  std::size_t last_answer = 0; ///< What it says once the bytes are used up.
  std::size_t offset = 0;
  int releases = 0;
};

} // namespace test
