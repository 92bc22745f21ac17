// The phases, and the dispatcher of replies.
#include "ftp/machine.h"

#include "exchange/setup.h"
#include "ftp/wildcard.h"

namespace wexa::ftp {
namespace {

/// A server that never stops talking must not keep the other transfers waiting.
constexpr int max_reads_per_step = 64;

} // namespace

machine::machine(WEXA& transfer)
    : transfer_(transfer), set_(transfer.set), conn_(*transfer.conn),
      ftp_(*conn_.protocol_as<ftp_conn>()), request_(*transfer.req.protocol_as<ftp_request>()) {}

WEXAcode machine::send_line(ftp_state next, std::string_view command) {
  const auto code = ftp_.control.send(transfer_, command);
  if (!code)
    ftp_.set_state(transfer_, next);
  return code;
}

WEXAcode machine::stop() {
  ftp_.set_state(transfer_, ftp_state::stop);
  return WEXAE_OK;
}

WEXAcode machine::advance(bool& done) {
  done = false;
  for (int reads = 0; ftp_.state != ftp_state::stop; ++reads) {
    const auto left = ftp_.control.reply_time_left(transfer_);
    if (left < 0ms)
      return fail(transfer_, WEXAE_TIMED_OUT, "server response timeout");
    if (reads == max_reads_per_step) {
      timer_start(transfer_, 0ms, timer_id::run_now);
      return WEXAE_OK;
    }

    reply answer;
    auto code = ftp_.control.read(transfer_, answer);
    if (code == WEXAE_WOULD_BLOCK) {
      timer_start(transfer_, left, timer_id::ftp_response);
      return WEXAE_OK;
    }
    if (!code && answer)
      code = on_reply(answer);
    if (code)
      return code;
  }
  timer_stop(transfer_, timer_id::ftp_response);
  done = true;
  return WEXAE_OK;
}

WEXAcode machine::on_reply(const reply& answer) {
  // clang-format off
  switch (ftp_.state) {
  case ftp_state::wait220:       return on_greeting(answer);
  case ftp_state::auth:          return on_auth(answer);
  case ftp_state::user:
  case ftp_state::pass:          return on_user_or_pass(answer);
  case ftp_state::acct:          return on_acct(answer);
  case ftp_state::pbsz:          return on_pbsz();
  case ftp_state::prot:          return on_prot(answer);
  case ftp_state::ccc:           return on_ccc(answer);
  case ftp_state::pwd:           return on_pwd(answer);
  case ftp_state::syst:          return on_syst(answer);
  case ftp_state::namefmt:       return on_namefmt(answer);
  case ftp_state::quote:
  case ftp_state::retr_prequote:
  case ftp_state::stor_prequote: return on_quote(answer);
  case ftp_state::cwd:           return on_cwd(answer);
  case ftp_state::mkd:           return on_mkd(answer);
  case ftp_state::mdtm:          return on_mdtm(answer);
  case ftp_state::type:
  case ftp_state::list_type:
  case ftp_state::retr_type:
  case ftp_state::stor_type:     return on_type(answer);
  case ftp_state::size:
  case ftp_state::retr_size:
  case ftp_state::stor_size:     return on_size(answer);
  case ftp_state::rest:          return on_rest(answer);
  case ftp_state::retr_rest:     return on_retr_rest(answer);
  case ftp_state::port:          return on_port(answer);
  case ftp_state::pret:          return on_pret(answer);
  case ftp_state::pasv:          return on_pasv(answer);
  case ftp_state::list:
  case ftp_state::retr:          return on_retr_or_list(answer);
  case ftp_state::stor:          return on_stor(answer);
  case ftp_state::postquote:     // Those two wait for their replies themselves.
  case ftp_state::quit:
  case ftp_state::stop:          break;
  }
  // clang-format on
  return stop();
}

WEXAcode machine::connect_phase(bool& done) {
  conn_.close_after_use = false;
  ftp_.control_tls = conn_.index_has_tls(socket_index::primary);
  ftp_.control.restart_clock();
  ftp_.set_state(transfer_, ftp_state::wait220);
  return advance(done);
}

WEXAcode machine::choose_target() {
  if (transfer_.state.wildcard_active)
    return wildcard_step(transfer_, request_);
  return parse_url_path(transfer_, request_.path, set_.file_method, request_.target);
}

WEXAcode machine::do_phase(bool& done) {
  done = false;
  transfer_.state.entry_path = ftp_.entry_path;
  if (const auto code = choose_target())
    return code;
  if (transfer_.state.wildcard_active && transfer_.state.wildcard_step == wildcard_state::done)
    return WEXAE_OK;
  if (transfer_.state.upload && !has_file())
    return fail(transfer_, WEXAE_BAD_URL, "Uploading to a URL without a filename");

  request_.cwd_done = is_in_directory();
  if (set_.no_body)
    request_.transfer = transfer_kind::info_only;
  progress_reset(transfer_);
  ftp_.ctl_valid = true;

  trace_state("[%s] DO phase starts");
  auto code = start_quotes(ftp_state::quote, set_.quote);
  if (!code)
    code = advance(done);
  if (conn_.index_connected(socket_index::secondary))
    info_message(transfer_, "[FTP] [%s] perform, DATA connection established", ftp_.state_name());
  else
    trace_state("[%s] perform, awaiting DATA connect");
  if (done) {
    trace_state("[%s] DO phase is complete1");
    finish_do_phase();
  }
  return code;
}

WEXAcode machine::do_phase_continue(bool& done) {
  const auto code = advance(done);
  if (code) {
    trace_state("[%s] DO phase failed");
  } else if (done) {
    finish_do_phase();
    trace_state("[%s] DO phase is complete2");
  }
  return code;
}

void machine::finish_do_phase() {
  conn_.do_more = request_.transfer == transfer_kind::body;
  if (!conn_.do_more)
    xfer_set_no_data(transfer_);
}

WEXAcode machine::do_more(do_more_step& step) {
  step = do_more_step::waiting;

  // Servers take part in the TLS handshake only after the transfer command, so that goes on beside
  // the commands.
  bool connected = false;
  if (const auto code =
          conn_.filters_connect(transfer_, socket_index::secondary, false, connected)) {
    if (request_.stage != data_stage::connecting || !request_.extended)
      return code;
    step = do_more_step::back_to_do_phase;
    return disable_epsv();
  }
  if (!connected && !conn_.index_ip_connected(socket_index::secondary)) {
    timer_start(transfer_, std::max(connect_remaining_ms(transfer_), 0ms), timer_id::ftp_response);
    return WEXAE_OK;
  }

  WEXAcode code = WEXAE_OK;
  if (request_.stage == data_stage::connecting)
    code = start_transfer_commands();
  else if (request_.stage == data_stage::accepting)
    code = try_accept();

  bool stopped = false;
  if (!code)
    code = advance(stopped);
  if (stopped && request_.stage != data_stage::accepting) {
    step = do_more_step::done;
    trace_state("[%s] DO-MORE phase ends with %d", code);
  }
  return code;
}

void machine::domore_getsock(pollset& sockets) {
  trace_state("[%s] ftp_domore_getsock()");
  if (!completion_came_early())
    ftp_.control.getsock(sockets);
}

} // namespace wexa::ftp
