/*
 * Works out the start and length of the wanted part of a file. A range with a first byte is
 * resolved like a resume offset and then cut at its last byte.
 */
#include "ssh/range.h"

#include <algorithm>

#include "wexax/number.h"
#include "wexax/scan.h"

namespace wexa {

using namespace wexax;

file_part part_for_range(std::string_view range, wexa_off_t file_size) {
  const auto first = wexax_parse_offset(range);
  const auto last =
      wexax_parse_offset(trim_front(first.rest, [](char c) { return is_blank(c) || c == '-'; }));
  if (first.status == parse_status::out_of_range || last.status == parse_status::out_of_range)
    return {.code = WEXAE_RANGE_FAILED};

  if (!first) {
    // "-500" of 2000 bytes gives start 1500 and length 500; "-5000" gives the whole file.
    const auto length = last ? std::min(last.value, file_size) : file_size;
    return {file_size - length, length};
  }
  auto part = part_for_resume(first.value, file_size);
  // The last byte is included: "100-199" has length 100. A reversed "5-3" gives 0, not -1.
  if (!part.code && last && last.value < file_size)
    part.length = std::max<wexa_off_t>(last.value + 1 - part.start, 0);
  return part;
}

file_part part_for_resume(wexa_off_t offset, wexa_off_t file_size) {
  if (offset > file_size || offset < -file_size)
    return {.start = offset, .code = WEXAE_RESUME_FAILED};
  const auto start = offset < 0 ? file_size + offset : offset;
  return {start, file_size - start};
}

} // namespace wexa
