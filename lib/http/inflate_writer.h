// The writer that undoes the "gzip" and "deflate" codings, through zlib.
#pragma once

#include <memory>

#include "transfer/writer.h"

namespace wexa {

enum class compression { gzip, deflate };

std::unique_ptr<writer> make_inflate_writer(compression format, chain_phase phase);

/// For when the body has ended: fails if that was in the middle of a writer's compressed data.
/// A body that is empty, or that lacks only its checksum, is complete.
WEXAcode inflate_writers_finish(WEXA& transfer);

} // namespace wexa
