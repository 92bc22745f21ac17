/*
 * Connects through one attempt, a chain of its own that begins with a SETUP filter and uses TLS.
 * The first connect() creates the attempt, and this and later calls advance it until it connects
 * or fails. The attempt is held in attempt_ between calls and sits in next_ just while it is being
 * advanced. Success leaves it in next_ for good, as the chain below this filter.
 */
#include "chain/https_connect.h"

#include "chain/setup_filter.h"
#include "net/attempt_filter.h"
#include "wexax/handles.h"

namespace wexa {
namespace {

constexpr filter_type https_connect_type{.topic = trace_topic::https_connect};

constexpr const char* attempt_name = "h21";

class https_connect_filter final : public attempt_filter {
public:
  https_connect_filter(connection& conn, socket_index index, dns_entry_ptr remote)
      : attempt_filter(https_connect_type, conn, index, std::move(remote)) {}

  WEXAcode connect(WEXA& transfer, bool blocking, bool& done) override;
  WEXAcode control_event(WEXA& transfer, filter_event event) override;

  // Between calls the attempt is outside the chain, so it is asked directly. Once it has become
  // the chain, attempt_ is empty and the base class answers.
  time_stamp connect_time() const override {
    return attempt_ ? attempt_->connect_time() : filter::connect_time();
  }
  time_stamp handshake_time() const override {
    return attempt_ ? attempt_->handshake_time() : filter::handshake_time();
  }

private:
  void start_attempt(WEXA& transfer);
  void advance_attempt(WEXA& transfer);
};

WEXAcode https_connect_filter::connect(WEXA& transfer, bool /*blocking*/, bool& done) {
  if (!connected_) {
    if (!attempt_)
      start_attempt(transfer);
    if (attempt_is_active())
      advance_attempt(transfer);
    trace(transfer, "connect -> %d, done=%d", result_, connected_);
  }
  done = connected_;
  return result_;
}

void https_connect_filter::start_attempt(WEXA& transfer) {
  trace(transfer, "connect, init");
  attempt_start_ = clock_now();
  attempt_ = setup_filter_create(conn(), index(), remote_, true);
}

void https_connect_filter::advance_attempt(WEXA& transfer) {
  trace(transfer, "connect, check %s", attempt_name);
  // While it runs, the attempt is part of the chain, where its filters look for each other.
  next_ = std::move(attempt_);
  // The guard reads connected_ when the function returns, after the result is known: a pending or
  // failed attempt goes back to attempt_, a connected one stays in next_.
  const scope_exit take_back([&] {
    if (!connected_)
      attempt_ = std::move(next_);
  });
  bool done = false;
  result_ = next_->connect(transfer, false, done);
  connected_ = !result_ && done;
  if (result_)
    trace(transfer, "connect, all failed");
  else if (done)
    trace(transfer, "connect+handshake %s: %dms, 1st data: %dms", attempt_name,
          elapsed_ms(attempt_start_), reply_time(transfer).value_or(-1ms));
}

// An event sent down the chain would miss an attempt that is held outside it, so it is handed on
// here. An attempt that would block does not make the event fail.
WEXAcode https_connect_filter::control_event(WEXA& transfer, filter_event event) {
  const WEXAcode code = attempt_is_active() ? attempt_->chain_event(transfer, event) : WEXAE_OK;
  return code == WEXAE_WOULD_BLOCK ? WEXAE_OK : code;
}

} // namespace

filter_ptr https_connect_create(connection& conn, socket_index index, dns_entry_ptr remote) {
  return make_owned<https_connect_filter>(conn, index, std::move(remote));
}

} // namespace wexa
