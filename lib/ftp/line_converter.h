// The writer of ASCII downloads, which turns CR LF into LF.
#pragma once

#include "transfer/writer.h"

namespace wexa::ftp {

class line_converter final : public writer {
public:
  line_converter() : writer(chain_phase::content_coding) {}

  WEXAcode write(WEXA& transfer, write_kind kind, std::string_view bytes) override;

private:
  bool holding_cr_ = false; ///< The next byte decides what becomes of it.
};

} // namespace wexa::ftp
