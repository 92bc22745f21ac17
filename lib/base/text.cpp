/*
 * Copies text for C callers, and compares secrets without stopping at the first difference.
 */
#include "base/text.h"

namespace wexa {

char* dup_text(std::string_view text) noexcept {
  auto* copy = static_cast<char*>(wexa_malloc(text.size() + 1));
  if (copy)
    copy[text.copy(copy, text.size())] = '\0';
  return copy;
}

bool equal_timing_safe(std::string_view a, std::string_view b) {
  // Starting from the lengths makes a text differ from its own prefix, though every byte compared
  // matches.
  std::size_t difference = a.size() ^ b.size();
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

} // namespace wexa
