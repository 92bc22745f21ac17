// Which bytes of a remote file a range or a resume offset asks for.
#pragma once

#include <string_view>

#include <wexa/codes.h>

namespace wexa {

struct [[nodiscard]] file_part {
  wexa_off_t start = 0; ///< With WEXAE_RESUME_FAILED, the offset that is not in the file.
  wexa_off_t length = 0;
  WEXAcode code = WEXAE_OK;
};

/// Reads "A-B", "A-" or "-N", the last N bytes. An end beyond the file means the file's end.
file_part part_for_range(std::string_view range, wexa_off_t file_size);

/// A negative offset counts from the end.
file_part part_for_resume(wexa_off_t offset, wexa_off_t file_size);

} // namespace wexa
