// "cw-out", the last writer: it calls the program's write and header callbacks, and holds what
// arrives while they have asked for a pause.
#pragma once

#include <list>

#include "base/text.h"
#include "transfer/writer.h"

namespace wexa {

class output_writer final : public writer {
public:
  output_writer() : writer(chain_phase::client) {}

  WEXAcode write(WEXA& transfer, write_kind kind, std::string_view bytes) override;

  bool paused() const { return paused_; }
  /// Delivers what is held until a callback pauses again; with `unpause`, ends a pause first.
  WEXAcode flush(WEXA& transfer, bool unpause);

private:
  enum class destination { body, header };

  struct chunk {
    destination to;
    string bytes;
    std::size_t delivered = 0;
  };

  WEXAcode deliver(WEXA& transfer, destination to, std::string_view bytes);
  /// Moves `bytes` past what the callback took, which is all unless it paused.
  WEXAcode call_back(WEXA& transfer, destination to, std::string_view& bytes);
  /// A callback may take its bytes and pause with wexa_easy_pause_set(): what follows them, and
  /// what the decoders still make of the bytes read, must wait as after a pause by its answer.
  /// That holds while the response comes in, or what was held goes out, for then the transfer
  /// waits for the pause to end; a reply line of a dialogue that goes on regardless, or of a
  /// request's last step, is delivered.
  bool holds_for_pause_set(const WEXA& transfer) const;
  WEXAcode hold(destination to, std::string_view bytes);

  std::list<chunk, allocator<chunk>> held_;
  std::size_t held_bytes_ = 0;
  bool paused_ = false;
  bool errored_ = false;
};

} // namespace wexa
