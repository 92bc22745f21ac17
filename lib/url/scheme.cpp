/*
 * Walks schemes::all and hands out pointers to its constants, which nobody has to free.
 */
#include "url/scheme.h"

#include "wexax/ascii.h"

namespace wexa {

const scheme* find_scheme(std::string_view name) {
  for (const auto* known : schemes::all)
    if (wexax::equal_ignoring_case(name, known->name))
      return known;
  return nullptr;
}

} // namespace wexa
