// "cr-in", the source that reads from the program's read callback.
#pragma once

#include <wexa/callbacks.h>

#include "transfer/reader.h"

namespace wexa {

class callback_reader final : public reader {
public:
  /// `total_size` is negative when unknown.
  callback_reader(const WEXA& transfer, wexa_off_t total_size);

  read_result read(WEXA& transfer, std::span<char> buffer) override;
  wexa_off_t total_length() const override { return total_size_; }
  WEXAcode resume_from(WEXA& transfer, wexa_off_t offset) override;
  bool needs_rewind() const override { return called_; }
  WEXAcode rewind(WEXA& transfer) override;

private:
  read_result interpret(WEXA& transfer, std::size_t answer, std::size_t asked);

  wexa_read_callback source_cb_;
  void* source_arg_;
  wexa_off_t total_size_;
  wexa_off_t delivered_ = 0;
  WEXAcode sticky_error_ = WEXAE_OK;
  bool ended_ = false;
  bool called_ = false;
};

} // namespace wexa
