#include "ftp/line_converter.h"

#include "transfer/transfer.h"

namespace wexa::ftp {

WEXAcode line_converter::write(WEXA& transfer, write_kind kind, std::string_view bytes) {
  if (!has(kind, write_kind::body))
    return forward(transfer, kind, bytes);

  // A range ends with its last byte: no end of the stream follows.
  const bool last = has(kind, write_kind::end_of_stream) || transfer.req.download_complete;
  const auto midway = without(kind, write_kind::end_of_stream);

  if (bytes.empty() && !last)
    return WEXAE_OK;
  if (std::exchange(holding_cr_, false) && !bytes.starts_with('\n')) {
    if (const auto code = forward(transfer, midway, "\r"))
      return code;
  }

  constexpr std::string_view line_end = "\r\n";
  for (auto end = bytes.find(line_end); end != bytes.npos; end = bytes.find(line_end)) {
    if (const auto code = forward(transfer, midway, take(bytes, end)))
      return code;
    consume(bytes, '\r');
  }

  holding_cr_ = !last && bytes.ends_with('\r');
  if (holding_cr_)
    bytes.remove_suffix(1);
  return forward(transfer, kind, bytes);
}

} // namespace wexa::ftp
