/*
 * Drives one transfer through its states, from the first checks over connecting, requesting and
 * moving data to the final report. Each run() repeats pass(), which checks the time-outs and calls
 * the function of the current state, until a state has to wait, the transfer completes or
 * something fails. The machine itself lives for a single call: the position is kept in the
 * transfer, through a reference, and the next call resumes there. Redirects and retries lead back
 * to the prepare state, while the next file of a wildcard transfer begins again at start.
 */
#include "engine/state_machine.h"

#include "dns/resolve.h"
#include "engine/conn_setup.h"
#include "engine/done.h"
#include "engine/follow.h"
#include "engine/multi_handle.h"
#include "engine/pretransfer.h"
#include "exchange/exchange.h"

namespace wexa {
namespace {

/// One run of the machine. Each state's function moves on with go(), or waits by not doing so. A
/// failure ends the transfer, and closes its connection unless the state has disposed of that.
class state_machine {
public:
  explicit state_machine(WEXA& transfer)
      : transfer_(transfer), multi_(multi_of(transfer)), state_(transfer.multi.state) {}

  WEXAMcode run() noexcept;

private:
  WEXAcode pass();
  WEXAcode dispatch();
  WEXAcode check_timeout(time_stamp now);
  void abandon(WEXAcode failure) noexcept;

  WEXAcode on_start();
  WEXAcode on_prepare();
  WEXAcode on_connect();
  WEXAcode on_resolve_wait();
  WEXAcode on_connect_wait();
  WEXAcode on_protocol_connect();
  WEXAcode on_protocol_connect_wait();
  WEXAcode on_do_start();
  WEXAcode on_do_wait();
  WEXAcode on_do_more();
  WEXAcode on_do_done();
  WEXAcode on_transfer();
  WEXAcode on_rate_wait();
  WEXAcode on_done();

  WEXAcode ask_before_request();
  WEXAcode request_made() {
    return go(conn().do_more ? multi_state::do_more : multi_state::do_done);
  }
  WEXAcode refuse(WEXAcode failure);
  WEXAcode retry(WEXAcode status);
  WEXAcode response_complete();
  bool held_by_rate_limit();

  WEXAcode go(multi_state next) {
    state_ = next;
    again_ = true;
    return WEXAE_OK;
  }
  connection& conn() const { return *transfer_.conn; }
  const protocol_handler& handler() const { return *conn().handler; }

  WEXA& transfer_;
  multi_handle& multi_;
  // Refers to the transfer's own field, so an assignment here is what the next run starts from.
  multi_state& state_;
  time_stamp now_ = clock_now();
  // Set by go() and cleared before each pass. A function that assigns state_ directly leaves it
  // false, which ends the run in the new state.
  bool again_ = false;
  // Kept apart from the transfer's result: a failing socket callback is the caller's concern and
  // does not by itself end this transfer.
  WEXAMcode callback_result_ = WEXAME_OK;
};

WEXAMcode state_machine::run() noexcept {
  // A parked transfer and a finished one have nothing to step. The comparison depends on the order
  // in which multi_state lists its values.
  if (state_ == multi_state::pending || state_ >= multi_state::complete)
    return WEXAME_OK;
  WEXAcode result = WEXAE_OK;
  do {
    again_ = false;
    result = multi_.dead() ? WEXAE_ABORTED
                           : catch_out_of_memory(WEXAE_OUT_OF_MEMORY, [&] { return pass(); });
  } while (!result && again_ && state_ != multi_state::complete);

  // The result is stored before the clean-up, and the report comes last, once abandon() has dealt
  // with the connection of a failed transfer.
  transfer_.multi.result = result;
  if (result)
    abandon(result);
  if (result || state_ == multi_state::complete)
    multi_.report(transfer_, result);
  return callback_result_;
}

WEXAcode state_machine::pass() {
  // The two states before connect go unchecked, because on_start() is what stamps the
  // operation_start that check_timeout() measures from.
  if (const auto code = state_ >= multi_state::connect ? check_timeout(now_) : WEXAE_OK)
    return code;
  if (const auto code = dispatch())
    return code;
  // Connecting may have blocked for a while.
  const bool connecting = state_ >= multi_state::connect && state_ < multi_state::do_start;
  // Needs a fresh reading, since now_ may date from before the blocking step. With again_ set, the
  // next pass does its own check.
  if (const auto code = connecting && !again_ ? check_timeout(clock_now()) : WEXAE_OK)
    return code;
  return transfer_.conn ? progress_update(transfer_) : WEXAE_OK;
}

WEXAcode state_machine::dispatch() {
  switch (state_) {
  case multi_state::start:
    return on_start();
  case multi_state::prepare:
    return on_prepare();
  case multi_state::connect:
    return on_connect();
  case multi_state::resolve_wait:
    return on_resolve_wait();
  case multi_state::connect_wait:
    return on_connect_wait();
  case multi_state::protocol_connect:
    return on_protocol_connect();
  case multi_state::protocol_connect_wait:
    return on_protocol_connect_wait();
  case multi_state::do_start:
    return on_do_start();
  case multi_state::do_wait:
    return on_do_wait();
  case multi_state::do_more:
    return on_do_more();
  case multi_state::do_done:
    return on_do_done();
  case multi_state::transfer:
    return on_transfer();
  case multi_state::rate_wait:
    return on_rate_wait();
  case multi_state::done:
    return on_done();
  case multi_state::pending:
  case multi_state::complete:
  case multi_state::reported:
    break;
  }
  return WEXAE_OK;
}

WEXAcode state_machine::check_timeout(time_stamp now) {
  // Once there is a socket, the filters and the protocols watch the connect time-out themselves.
  const bool resolving = state_ == multi_state::resolve_wait;
  // Exactly 0 ms left still counts as in time; -1 ms is a time-out. The connect limit is looked at
  // while resolving, and the limit of the whole transfer in the other states.
  if ((resolving ? connect_remaining_ms(transfer_, now) : xfer_remaining_ms(transfer_, now)) >= 0ms)
    return WEXAE_OK;
  const milliseconds elapsed = clock_diff_ms(now, transfer_.progress.operation_start);
  if (resolving)
    return fail(transfer_, WEXAE_TIMED_OUT, "Resolving timed out after %lld milliseconds", elapsed);
  if (state_ == multi_state::connect_wait)
    return fail(transfer_, WEXAE_TIMED_OUT, "Connection timed out after %lld milliseconds",
                elapsed);
  return fail_timed_out(transfer_, elapsed);
}

// What multi_done() answers is dropped, because the failure that led here is the one to report.
// Pending transfers get their turn whether or not there was a connection to close.
void state_machine::abandon(WEXAcode failure) noexcept {
  if (transfer_.conn)
    static_cast<void>(multi_done(transfer_, failure, true));
  else if (state_ == multi_state::connect)
    progress_update_nometer(transfer_);
  multi_.process_pending();
}

WEXAcode state_machine::on_start() {
  if (const auto code = pretransfer(transfer_))
    return code;
  now_ = progress_stamp(transfer_, progress_timer::operation_start);
  return go(multi_state::prepare);
}

// Retries and redirects come back here and not to on_start(), so the overall limit spans all of
// them while the connect limit begins anew. With limits of 30 s and 10 s and a redirect 12 s into
// the operation, the overall timer still ends at 30 s and the connect timer at 22 s.
WEXAcode state_machine::on_prepare() {
  const settings& set = transfer_.set;
  now_ = progress_stamp(transfer_, progress_timer::request_start);
  if (set.timeout > 0ms)
    timer_start_at(transfer_, transfer_.progress.operation_start, set.timeout, timer_id::overall);
  if (set.connect_timeout > 0ms)
    timer_start_at(transfer_, now_, set.connect_timeout, timer_id::connect);
  transfer_.state.upload = transfer_.state.method == request_method::put;
  return go(multi_state::connect);
}

WEXAcode state_machine::on_connect() {
  bool resolving = false;
  const WEXAcode code = connect(transfer_, resolving);
  // Reaching the connection limit is no failure: the transfer is parked, and WEXAE_OK without go()
  // ends the run.
  if (code == WEXAE_CONNECTION_LIMIT) {
    multi_.park(transfer_);
    return WEXAE_OK;
  }
  multi_.process_pending();
  if (code)
    return code;
  now_ = progress_stamp(transfer_, progress_timer::queue);
  if (!resolving)
    return go(multi_state::connect_wait);
  // Assigned without go(), so that the run stops here until there is an answer to look for.
  state_ = multi_state::resolve_wait;
  return WEXAE_OK;
}

WEXAcode state_machine::on_resolve_wait() {
  // Another transfer may have had its answer first.
  auto addresses =
      dns_cache_lookup(transfer_, conn().target_host(), conn().target_port(), conn().ip_resolve);
  if (addresses) {
    info_message(transfer_, "Hostname '%s' was found in DNS cache", conn().target_host());
    // The cache has the answer, so this transfer's own lookup has become pointless.
    resolver_kill(transfer_);
  } else if (const auto code = resolve_check(transfer_, addresses)) {
    pool_of(transfer_)->disconnect(transfer_, false);
    return code;
  }
  // Comes before the early return, so that the program's view of the sockets is brought up to date
  // even while the answer is still outstanding.
  callback_result_ = multi_.update_sockets(transfer_);
  if (!addresses)
    return WEXAE_OK;
  once_resolved(transfer_, std::move(addresses));
  return go(multi_state::connect_wait);
}

WEXAcode state_machine::on_connect_wait() {
  bool connected = false;
  if (const auto code = conn().filters_connect(transfer_, socket_index::primary, false, connected))
    return code;
  return connected ? go(multi_state::protocol_connect) : WEXAE_OK;
}

WEXAcode state_machine::on_protocol_connect() {
  // A reused connection has its protocol set up already, so the connect phase is skipped and the
  // request starts at once.
  bool done = conn().reused;
  if (const auto code = done ? WEXAE_OK : handler().connect_phase(transfer_, done))
    return code;
  return go(done ? multi_state::do_start : multi_state::protocol_connect_wait);
}

WEXAcode state_machine::on_protocol_connect_wait() {
  bool done = false;
  if (const auto code = handler().connect_phase_continue(transfer_, done))
    return code;
  return done ? go(multi_state::do_start) : WEXAE_OK;
}

WEXAcode state_machine::on_do_start() {
  // Asked before the connect-only check, so the program can also refuse a transfer that merely
  // connects.
  if (const auto code = ask_before_request())
    return code;
  if (transfer_.set.connect_only == connect_mode::stop_after_connect) {
    // The connection is to outlive this transfer, so it must not be marked for closing. Clearing
    // wildcard_active keeps on_done() from going back to start for another file.
    conn().close_after_use = false;
    transfer_.state.wildcard_active = false;
    return go(multi_state::done);
  }
  bool done = false;
  const WEXAcode code = handler().do_phase(transfer_, done);
  // WEXAE_OK from retry_request() means that a retry has been arranged. Otherwise the send failure
  // falls through to refuse().
  if (code == WEXAE_SEND_FAILED && may_retry(transfer_) && !retry_request(transfer_))
    return retry(code);
  if (code)
    return refuse(code);
  if (done)
    return request_made();
  const transfer_state& state = transfer_.state;
  // An exhausted wildcard list leaves no request to wait for, so the transfer goes straight to its
  // end.
  const bool no_file_left = state.wildcard_active && state.wildcard_step == wildcard_state::done;
  return go(no_file_left ? multi_state::done : multi_state::do_wait);
}

WEXAcode state_machine::on_do_wait() {
  bool done = false;
  if (const auto code = handler().do_phase_continue(transfer_, done))
    return refuse(code);
  return done ? request_made() : WEXAE_OK;
}

WEXAcode state_machine::on_do_more() {
  auto step = do_more_step::waiting;
  if (const auto code = handler().do_more(transfer_, step))
    return refuse(code);
  if (step == do_more_step::waiting)
    return WEXAE_OK;
  // A step that neither waits nor finishes the phase returns to do_wait, so the two states can
  // alternate.
  return go(step == do_more_step::done ? multi_state::do_done : multi_state::do_wait);
}

WEXAcode state_machine::on_do_done() {
  transfer_.req.chunked_body = false;
  progress_stamp(transfer_, progress_timer::pre_transfer);
  // Without a socket index for either direction there is nothing to move, and the transfer state
  // is passed over.
  return go(conn().recv_index || conn().send_index ? multi_state::transfer : multi_state::done);
}

WEXAcode state_machine::on_transfer() {
  // The check has already set the timer that ends the wait, so the state can be changed without
  // go().
  if (held_by_rate_limit()) {
    ratelimit(transfer_, now_);
    state_ = multi_state::rate_wait;
    return WEXAE_OK;
  }
  const WEXAcode code = sendrecv(transfer_, now_);
  const bool complete = !code && transfer_.req.request_complete;
  // A response that looks complete can call for a retry just as a failed read can. If no retry can
  // be arranged, the read's own error wins, and the error of retry_request() is returned when
  // there was none.
  if ((complete || code == WEXAE_RECV_FAILED) && may_retry(transfer_)) {
    const WEXAcode gave_up = retry_request(transfer_);
    if (!gave_up)
      return retry(WEXAE_OK);
    return code ? code : gave_up;
  }
  if (code)
    return code;
  // While output is paused, the finished response stays in this state, and a later step completes
  // it.
  if (complete)
    return output_paused(transfer_) ? WEXAE_OK : response_complete();
  // By a timer and not at once, so that one busy transfer cannot starve the others.
  if (transfer_.state.forced != io_direction::none && !xfer_is_blocked(transfer_))
    timer_start(transfer_, 0ms, timer_id::run_now);
  return WEXAE_OK;
}

WEXAcode state_machine::on_rate_wait() {
  // Progress and the low-speed limit are still looked at during the wait, so the program can abort
  // and a stalled transfer can fail.
  if (const auto code = progress_update(transfer_))
    return code;
  if (const auto code = low_speed_check(transfer_, now_))
    return code;
  // Checked anew on each wake-up; if more waiting is due, this sets the timer again.
  if (held_by_rate_limit())
    return WEXAE_OK;
  ratelimit(transfer_, now_);
  return go(multi_state::transfer);
}

WEXAcode state_machine::on_done() {
  // A listing can be written, and so be held by a pause, without passing through TRANSFER; and
  // so can what the protocol writes as it finishes.
  if (output_paused(transfer_))
    return WEXAE_OK;
  bool waiting = false;
  if (const auto code = multi_done_once_delivered(transfer_, waiting))
    return code;
  if (waiting)
    return WEXAE_OK;
  const transfer_state& state = transfer_.state;
  // The next file starts from the very beginning, with its own pretransfer() and its own
  // operation_start.
  const bool more_files = state.wildcard_active && state.wildcard_step != wildcard_state::done;
  return go(more_files ? multi_state::start : multi_state::complete);
}

WEXAcode state_machine::ask_before_request() {
  const settings& set = transfer_.set;
  if (!set.prerequest_function)
    return WEXAE_OK;
  const ip_quadruple& ends = transfer_.info.ends;
  // Marks the transfer as being inside a callback until the function returns.
  const callback_scope scope(transfer_);
  if (set.prerequest_function(set.prerequest_data, ends.remote.ip.c_str(), ends.local.ip.c_str(),
                              ends.remote.port, ends.local.port) != 0)
    return fail(transfer_, WEXAE_ABORTED, "operation aborted by pre-request callback");
  return WEXAE_OK;
}

/// Fails a request that could not be made. The protocol decides whether the connection survives.
WEXAcode state_machine::refuse(WEXAcode failure) {
  // Ended here because abandon() would pass true for every failure. Here that is done for a failed
  // send alone.
  static_cast<void>(multi_done(transfer_, failure, failure == WEXAE_SEND_FAILED));
  return failure;
}

WEXAcode state_machine::retry(WEXAcode status) {
  // What the protocol makes of the dead connection does not count, but the program's word does.
  const WEXAcode code = multi_done(transfer_, status, false);
  // Any other code, such as another send failure on the dead connection, is ignored and the retry
  // goes ahead.
  if (code == WEXAE_ABORTED || code == WEXAE_OUT_OF_MEMORY)
    return code;
  if (const auto failure = follow_retry(transfer_))
    return failure;
  return go(multi_state::prepare);
}

WEXAcode state_machine::response_complete() {
  request_state& req = transfer_.req;
  // With no URL to follow, a redirect that the response named is merely recorded, and the transfer
  // finishes.
  if (!req.next_url) {
    if (req.redirect_location)
      record_redirect(transfer_, *req.redirect_location);
    return go(multi_state::done);
  }
  // Moved out first, since it belongs to the request that multi_done() is about to end.
  const string location = std::move(*req.next_url);
  if (const auto code = multi_done(transfer_, WEXAE_OK, false))
    return code;
  if (const auto code = follow_redirect(transfer_, location))
    return code;
  return go(multi_state::prepare);
}

/// If a speed limit calls for a wait, sets the timer for its end.
bool state_machine::held_by_rate_limit() {
  const progress_state& progress = transfer_.progress;
  // The slower direction decides: with 40 ms due for the upload and 250 ms for the download, the
  // timer is set 250 ms after now_.
  const milliseconds wait =
      std::max(progress.upload.limit_wait(transfer_.set.max_send_speed, now_),
               progress.download.limit_wait(transfer_.set.max_recv_speed, now_));
  if (wait > 0ms)
    timer_start_at(transfer_, now_, wait, timer_id::rate_limit);
  return wait > 0ms;
}

} // namespace

WEXAMcode multi_step_transfer(WEXA& transfer) noexcept {
  return state_machine(transfer).run();
}

} // namespace wexa
