/*
 * Holds back a request body with a reader that yields nothing until it is let go. The first read
 * after the send buffer has drained starts a timer and turns sending off. Later reads still give
 * nothing until the timeout has passed or exp100_go() has been called, after which they pull
 * straight from the next reader. The free functions look the reader up in the transfer's chain, so
 * without one exp100_go() does nothing and the queries answer false.
 */
#include "http/expect.h"

#include "transfer/trace.h"

namespace wexa {
namespace {

class exp100_reader final : public reader {
public:
  exp100_reader() : reader("cr-exp100", chain_phase::protocol) {}

  /// A quick server answers before the first read after the head has noticed that it left.
  bool waiting(const request_state& req) const {
    return state_ == state::waiting || (state_ == state::head_pending && req.send_buffer.empty());
  }

  read_result read(WEXA& transfer, std::span<char> buffer) override {
    switch (state_) {
    case state::head_pending:
      // The clock starts once the head has left the send buffer, so a slow send of the head does
      // not eat into the wait.
      if (transfer.req.send_buffer.empty())
        start_waiting(transfer);
      return {};
    case state::waiting:
      // With a timeout of 1000, a read after 999 ms waits again and one after 1000 ms sends the
      // body.
      if (elapsed_ms(start_) < transfer.set.expect_100_timeout) {
        wait_for_timer(transfer.req);
        return {};
      }
      go(transfer);
      info_message(transfer, "Done waiting for 100-continue");
      break;
    case state::failed:
      return read_result::failed(WEXAE_READ_FAILED);
    case state::sending:
      break;
    }
    return pull(transfer, buffer);
  }

  void done(WEXA& transfer, bool premature) override {
    stop_waiting(transfer, premature ? state::failed : state::sending);
  }

  void go(WEXA& transfer) {
    // A repeated call leaves req.sending as it is.
    if (state_ == state::sending)
      return;
    transfer.req.sending = true;
    stop_waiting(transfer, state::sending);
  }

private:
  enum class state { head_pending, waiting, sending, failed };

  static void wait_for_timer(request_state& req) {
    req.sending = false;
    req.send_timed = true;
  }

  void start_waiting(WEXA& transfer) {
    state_ = state::waiting;
    start_ = clock_now();
    timer_start_at(transfer, start_, transfer.set.expect_100_timeout, timer_id::expect_100);
    wait_for_timer(transfer.req);
  }

  void stop_waiting(WEXA& transfer, state next_state) {
    state_ = next_state;
    transfer.req.send_timed = false;
    timer_stop(transfer, timer_id::expect_100);
  }

  state state_ = state::head_pending;
  time_stamp start_;
};

exp100_reader* find_reader(const WEXA& transfer) {
  return transfer.req.readers.find<exp100_reader>();
}

} // namespace

void exp100_reader_add(WEXA& transfer) {
  client_readers(transfer).insert(make_owned<exp100_reader>());
}

void exp100_go(WEXA& transfer) {
  if (auto* found = find_reader(transfer))
    found->go(transfer);
}

bool exp100_present(const WEXA& transfer) {
  return find_reader(transfer) != nullptr;
}

bool exp100_is_waiting(const WEXA& transfer) {
  const auto* found = find_reader(transfer);
  return found && found->waiting(transfer.req);
}

} // namespace wexa
