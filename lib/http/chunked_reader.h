// The reader that puts a request body into chunks, and the program's trailers after it.
#pragma once

#include <wexa/types.h>

namespace wexa {

void chunked_reader_add(WEXA& transfer);

} // namespace wexa
