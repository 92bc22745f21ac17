// The data connection: getting one in passive mode, and starting the body on it in either mode.
#include "chain/setup_filter.h"
#include "dns/resolve.h"
#include "exchange/setup.h"
#include "ftp/line_converter.h"
#include "ftp/machine.h"
#include "vtls/tls.h"

namespace wexa::ftp {

WEXAcode machine::prepare_transfer() {
  if (request_.transfer != transfer_kind::body) {
    ftp_.set_state(transfer_, ftp_state::retr_prequote);
    return start_quotes(ftp_state::retr_prequote, set_.prequote);
  }
  if (active_mode())
    return use_port();
  return set_.ftp_use_pret ? send_pret() : use_pasv();
}

WEXAcode machine::send_pret() {
  if (!has_file())
    return send(ftp_state::pret, "PRET %s", list_command());
  return send(ftp_state::pret, "PRET %s %s", transfer_.state.upload ? "STOR" : "RETR", file());
}

WEXAcode machine::on_pret(const reply& answer) {
  if (answer.code != reply_code::ok)
    return fail(transfer_, WEXAE_FTP_PRET_FAILED, "PRET command not accepted: %03d", answer.code);
  return use_pasv();
}

WEXAcode machine::use_pasv() {
  request_.extended = set_.ftp_use_epsv && !ftp_.epsv_failed;
  const auto code = send_line(ftp_state::pasv, request_.extended ? "EPSV" : "PASV");
  if (!code)
    info_message(transfer_, "Connect data stream passively");
  return code;
}

WEXAcode machine::on_pasv(const reply& answer) {
  if (request_.extended)
    return answer.code == reply_code::extended_passive_mode ? on_epsv_accepted(answer.text)
                                                            : disable_epsv();
  if (answer.code != reply_code::passive_mode)
    return fail(transfer_, WEXAE_FTP_BAD_PASV_REPLY, "Bad PASV/EPSV response: %03d", answer.code);
  return on_pasv_accepted(answer.text);
}

WEXAcode machine::on_epsv_accepted(std::string_view text) {
  const auto parsed = parse_epsv(text);
  if (parsed.status == epsv_port::malformed)
    return fail(transfer_, WEXAE_FTP_BAD_PASV_REPLY, "Weirdly formatted EPSV reply");
  if (parsed.status == epsv_port::too_large)
    return fail(transfer_, WEXAE_FTP_BAD_PASV_REPLY, "Illegal port number in EPSV reply");
  return connect_to({conn_[socket_index::primary].ends.remote.ip, parsed.port});
}

WEXAcode machine::on_pasv_accepted(std::string_view text) {
  auto remote = parse_pasv(text);
  if (!remote)
    return fail(transfer_, WEXAE_FTP_BAD_227_REPLY, "Couldn't interpret the 227-response");
  if (set_.ftp_skip_pasv_ip) {
    info_message(transfer_, "Skip %s for data connection, reuse %s instead", remote->ip,
                 conn_.host);
    remote->ip = conn_[socket_index::primary].ends.remote.ip;
  }
  return connect_to(*remote);
}

/// Only sets the chain up: do_more() connects it.
WEXAcode machine::connect_to(const endpoint& remote) {
  const auto entry = resolve_and_wait(transfer_, remote.ip, remote.port, conn_.ip_resolve);
  if (!entry)
    return fail(transfer_, WEXAE_FTP_BAD_PASV_HOST, "cannot resolve new host %s:%hu", remote.ip,
                remote.port);
  conn_filters_setup(transfer_, conn_, socket_index::secondary, entry, ftp_.data_tls);
  if (set_.verbose)
    info_message(transfer_, "Connecting to %s (%s) port %d", remote.ip,
                 addr_to_ip_port(entry->addresses.front()).value_or(remote).ip, remote.port);
  return stop();
}

WEXAcode machine::disable_epsv() {
  info_message(transfer_, "Failed EPSV attempt. Disabling EPSV");
  ftp_.epsv_failed = true;
  request_.extended = false;
  conn_.filters_close(transfer_, socket_index::secondary);
  conn_.filters_destroy(transfer_, socket_index::secondary);
  transfer_.state.error_buffer_written = false;
  return send_line(ftp_state::pasv, "PASV");
}

WEXAcode machine::initiate_transfer() {
  constexpr auto index = socket_index::secondary;
  trace(transfer_, trace_topic::ftp, "InitiateTransfer()");
  request_.stage = data_stage::moving;
  if (ftp_.data_tls && active_mode())
    conn_.filter_push(transfer_, tls_filter_create(conn_, index));
  bool connected = false;
  if (const auto code = conn_.filters_connect(transfer_, index, true, connected))
    return code;

  if (transfer_.state.upload) {
    transfer_.progress.upload.expect(transfer_.state.upload_size);
    xfer_set_data_socket(transfer_, io_direction::out, unknown_size, true);
  } else {
    if (ftp_.transfer_type == data_type::ascii)
      client_writers(transfer_).insert(make_owned<line_converter>());
    xfer_set_data_socket(transfer_, io_direction::in, request_.download_size, true);
  }
  return stop();
}

void machine::close_data() {
  info_message(transfer_, "[%s] closing DATA connection", ftp_.state_name());
  conn_.filters_close(transfer_, socket_index::secondary);
  conn_.filters_destroy(transfer_, socket_index::secondary);
}

} // namespace wexa::ftp
