// The writer that takes a response body out of its chunks.
#pragma once

#include "http/chunk_decoder.h"
#include "transfer/writer.h"

namespace wexa {

/// With transfer decoding switched off it only finds the end, and passes the chunks on as they are.
class chunked_writer final : public writer {
public:
  using writer::writer;

  WEXAcode write(WEXA& transfer, write_kind kind, std::string_view bytes) override;

private:
  WEXAcode decode(WEXA& transfer, std::string_view& input);
  WEXAcode handle(WEXA& transfer, const chunk_decoder::event& found);
  WEXAcode deliver(WEXA& transfer, write_kind kind, std::string_view bytes);

  chunk_decoder decoder_;
};

} // namespace wexa
