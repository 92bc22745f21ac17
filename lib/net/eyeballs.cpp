/*
 * Connects to a host by trying its addresses one after another, giving each a share of the time
 * that remains. A call of connect() moves the current attempt one step on; when that attempt fails
 * or outstays its share, the next address replaces it, and a later call goes on from there. A
 * non-zero result_ means that the attempt has failed. start_attempt() clears it, so if it is still
 * set after start_next(), nothing more will be tried. The socket filter that connects moves from
 * attempt_ to next_.
 */
#include "net/eyeballs.h"

#include <algorithm>
#include <cerrno>

#include "net/attempt_filter.h"
#include "net/socket_connect.h"

namespace wexa {
namespace {

constexpr filter_type eyeballs_type{.topic = trace_topic::happy_eyeballs};

constexpr milliseconds longest_unshared_time = 600ms;

class eyeballs_filter final : public attempt_filter {
public:
  eyeballs_filter(connection& conn, socket_index index, dns_entry_ptr remote)
      : attempt_filter(eyeballs_type, conn, index, std::move(remote)) {}

  WEXAcode connect(WEXA& transfer, bool blocking, bool& done) override;

private:
  /// The addresses of one host are all of one family.
  bool is_ipv4() const { return remote_->addresses.front().family() == AF_INET; }
  // Needs at least one address, since is_ipv4() reads the first; start() checks that before the
  // first trace.
  const char* line_name() const { return is_ipv4() ? "ipv4" : "ip"; }
  bool has_usable_address() const;
  bool has_next_address() const { return position_ + 1 < remote_->addresses.size(); }

  WEXAcode start(WEXA& transfer);
  void start_attempt(WEXA& transfer);
  void check_attempt(WEXA& transfer);
  void start_next(WEXA& transfer);
  void declare_winner(WEXA& transfer);
  WEXAcode report_failure(WEXA& transfer) const;

  std::size_t position_ = 0;
  // The current attempt's share, counted from attempt_start_ and not from the start of the whole
  // connect.
  milliseconds attempt_timeout_{0};
};

milliseconds since_request_start(const WEXA& transfer) {
  return elapsed_ms(transfer.progress.request_start);
}

WEXAcode eyeballs_filter::connect(WEXA& transfer, bool /*blocking*/, bool& done) {
  done = connected_;
  if (done)
    return WEXAE_OK;
  // The first call has no attempt yet. If start() refuses, attempt_ is still null, so the steps
  // below must not run.
  if (const WEXAcode code = attempt_ ? WEXAE_OK : start(transfer))
    return code;

  if (attempt_is_active()) {
    check_attempt(transfer);
    if (result_)
      start_next(transfer);
  }
  if (result_)
    return report_failure(transfer);
  // A replacement started just above has not connected yet, so it falls to the check of the
  // overall time, which can end the connect before the attempt's own share is used up.
  if (attempt_->connected()) {
    declare_winner(transfer);
    done = true;
  } else if (connect_remaining_ms(transfer) < 0ms) {
    return fail(transfer, WEXAE_TIMED_OUT, "Connection timeout after %lld ms",
                since_request_start(transfer));
  }
  return WEXAE_OK;
}

// The empty list is ruled out first, as is_ipv4() reads its front. A wish for v4 needs an IPv4
// list, and any wish other than that or `any` is refused.
bool eyeballs_filter::has_usable_address() const {
  const ip_version wanted = conn().ip_resolve;
  return !remote_->addresses.empty() &&
         (wanted == ip_version::any || (wanted == ip_version::v4 && is_ipv4()));
}

WEXAcode eyeballs_filter::start(WEXA& transfer) {
  const milliseconds left = connect_remaining_ms(transfer);
  if (left < 0ms)
    return fail(transfer, WEXAE_TIMED_OUT, "Connection time-out");
  if (!has_usable_address())
    return WEXAE_CONNECT_FAILED;
  position_ = 0;
  trace(transfer, "created %s (timeout %lldms)", line_name(),
        attempt_timeout(left, has_next_address()));
  start_attempt(transfer);
  trace(transfer, "%s starting (timeout=%lldms)", line_name(), attempt_timeout_);
  return WEXAE_OK;
}

void eyeballs_filter::start_attempt(WEXA& transfer) {
  // The new filter is in attempt_ before the old one is destroyed. On the first call there is no
  // old one, and destroying a null chain does nothing.
  filter_ptr previous =
      std::exchange(attempt_, socket_filter_create(conn(), index(), remote_->addresses[position_]));
  filter_chain_destroy(previous, transfer);
  result_ = WEXAE_OK;
  attempt_start_ = clock_now();
  // Worked out afresh for each attempt, so the shares shrink: with 2000 ms left and three
  // addresses that all run out of time, they get about 1000, 500 and 500 ms.
  attempt_timeout_ =
      attempt_timeout(connect_remaining_ms(transfer, attempt_start_), has_next_address());
  // The last address needs no such timer, as there is nothing to switch to. The time left may
  // already be negative, hence the floor of 0.
  if (has_next_address())
    timer_start_at(transfer, attempt_start_, std::max(attempt_timeout_, 0ms),
                   timer_id::connect_attempt);
}

void eyeballs_filter::check_attempt(WEXA& transfer) {
  bool connected = false;
  result_ = attempt_->connect(transfer, false, connected);
  // An attempt that has just connected is kept, even if its share ran out in the meantime.
  if (!result_ && !connected && elapsed_ms(attempt_start_) >= attempt_timeout_) {
    info_message(transfer, "%s connect timeout after %lldms, move on!", line_name(),
                 attempt_timeout_);
    transfer.state.os_error = ETIMEDOUT;
    result_ = WEXAE_TIMED_OUT;
  }
  trace(transfer, "%s connect -> %d, connected=%d", line_name(), result_, connected);
}

void eyeballs_filter::start_next(WEXA& transfer) {
  // On the secondary chain the first failure is final. A timeout becomes WEXAE_CONNECT_FAILED
  // here, but os_error is still ETIMEDOUT, from which report_failure() makes it a timeout again.
  if (index() != socket_index::primary) {
    result_ = WEXAE_CONNECT_FAILED; // FTP has a fall-back of its own.
  } else if (has_next_address()) {
    ++position_;
    start_attempt(transfer);
    // The new attempt has not been advanced yet, so a timer of 0 ms asks for another run at once.
    timer_start(transfer, 0ms, timer_id::run_now);
  }
  trace(transfer, "%s %s", line_name(), result_ ? "done" : "trying next");
}

void eyeballs_filter::declare_winner(WEXA& transfer) {
  next_ = std::move(attempt_);
  connected_ = true;
  timer_stop(transfer, timer_id::connect_attempt);
  if (tracing(transfer, type().topic)) {
    const endpoint peer = ends().value_or(ip_quadruple{}).remote;
    trace(transfer, "Connected to %s (%s) port %u", conn().host, peer.ip, peer.port);
  }
  ++transfer.info.connections_made;
}

WEXAcode eyeballs_filter::report_failure(WEXA& transfer) const {
  trace(transfer, "all eyeballers failed");
  trace(transfer, "%s assess started=1, result=%d", line_name(), result_);
  // Nothing was wrong with the peer when there was no descriptor for a socket.
  const int error = transfer.state.os_error;
  fail_message(transfer, "Failed to connect to %s port %u after %lld ms: %s", conn().target_host(),
               conn().target_port(), since_request_start(transfer),
               lacks_descriptors(error) ? errno_text(error).c_str() : code_text(result_));
  // After any other failure, the system error may be that of an earlier attempt.
  const bool timed_out = result_ == WEXAE_CONNECT_FAILED && transfer.state.os_error == ETIMEDOUT;
  return timed_out ? WEXAE_TIMED_OUT : result_;
}

} // namespace

filter_ptr eyeballs_create(connection& conn, socket_index index, dns_entry_ptr remote) {
  return make_owned<eyeballs_filter>(conn, index, std::move(remote));
}

// With 1000 ms left and another address waiting, the answer is 500 ms; with exactly 600 ms it is
// all 600, since only more than that is split.
milliseconds attempt_timeout(milliseconds left, bool more_addresses) {
  return more_addresses && left > longest_unshared_time ? left / 2 : left;
}

} // namespace wexa
