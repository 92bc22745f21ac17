// Active mode: telling the server where to connect, and waiting until it has.
#include "base/poll.h"
#include "ftp/listener.h"
#include "ftp/machine.h"
#include "net/tcp_accept.h"

namespace wexa::ftp {
namespace {

constexpr milliseconds default_accept_timeout = 60s;
constexpr int eprt_ipv4 = 1;
constexpr int byte_values = 256;

string eprt_command(const endpoint& local) {
  return wexa::format("EPRT |%d|%s|%hu|", eprt_ipv4, local.ip, local.port);
}

string port_command(const endpoint& local) {
  auto command =
      wexa::format("PORT %s,%d,%d", local.ip, local.port / byte_values, local.port % byte_values);
  std::ranges::replace(command, '.', ',');
  return command;
}

} // namespace

WEXAcode machine::use_port() {
  if (const auto code = open_listener(transfer_, ftp_, request_.listening_at))
    return code;
  return send_port();
}

WEXAcode machine::send_port() {
  request_.extended = set_.ftp_use_eprt && !ftp_.eprt_failed;
  const auto command = (request_.extended ? eprt_command : port_command)(request_.listening_at);
  if (const auto code = send_line(ftp_state::port, command))
    return fail(transfer_, code, "Failure sending %s command: %s",
                request_.extended ? "EPRT" : "PORT", code_text(code));
  return WEXAE_OK;
}

WEXAcode machine::on_port(const reply& answer) {
  if (answer.completed()) {
    info_message(transfer_, "Connect data stream actively");
    return stop();
  }
  if (!request_.extended)
    return fail(transfer_, WEXAE_FTP_PORT_FAILED, "Failed to do PORT");
  info_message(transfer_, "disabling EPRT usage");
  ftp_.eprt_failed = true;
  return send_port();
}

WEXAcode machine::allow_server_connect() {
  info_message(transfer_, "Preparing for accepting server on data port");
  request_.stage = data_stage::accepting;
  progress_stamp(transfer_, progress_timer::accept_start);
  const auto code = try_accept();
  trace(transfer_, trace_topic::ftp, "AllowServerConnect() -> %d", code);
  if (!code && request_.stage == data_stage::accepting)
    info_message(transfer_, "Data conn was not available immediately");
  return code;
}

milliseconds machine::accept_time_left() const {
  const auto limit = set_.accept_timeout > 0ms ? set_.accept_timeout : default_accept_timeout;
  const auto own = time_left(limit, transfer_.progress.accept_start, clock_now());
  const auto overall = xfer_remaining_ms(transfer_);
  return overall == 0ms ? own : std::min(own, overall);
}

/// A server may report a short transfer complete before its connection has reached us. That reply
/// stays where it is until the transfer has ended.
bool machine::completion_came_early() const {
  return request_.stage == data_stage::accepting &&
         reply::from_line(ftp_.control.overflow()).code == reply_code::transfer_complete;
}

WEXAcode machine::try_accept() {
  info_message(transfer_, "Checking for server connect");
  const auto left = accept_time_left();
  if (left < 0ms)
    return fail(transfer_, WEXAE_FTP_ACCEPT_TIMEOUT,
                "Accept timeout occurred while waiting server connect");

  bool received = false;
  if (const auto code = check_server_connect(received))
    return code;
  if (!received) {
    timer_start(transfer_, left, timer_id::ftp_accept);
    return WEXAE_OK;
  }
  bool taken = false;
  if (const auto code = accept_server_connect(taken))
    return code;
  if (!taken) {
    timer_start(transfer_, left, timer_id::ftp_accept);
    return WEXAE_OK;
  }
  timer_stop(transfer_, timer_id::ftp_accept);
  return initiate_transfer();
}

WEXAcode machine::check_server_connect(bool& received) {
  const auto overflow = ftp_.control.overflow();
  if (overflow.starts_with('4') || overflow.starts_with('5')) {
    info_message(transfer_, "There is negative response in cache while serv connect");
    return fail_on_unexpected_reply();
  }

  const auto ready = poll_check_sockets(ftp_.control.socket(),
                                        conn_[socket_index::secondary].socket, WEXA_NO_SOCKET, 0ms);
  if (!ready)
    return fail(transfer_, WEXAE_FTP_ACCEPT_FAILED, "Error while waiting for server connect");
  received = ready->second_readable;
  if (received) {
    info_message(transfer_, "Ready to accept data connection from server");
    return WEXAE_OK;
  }
  if (!ready->readable && overflow.empty())
    return WEXAE_OK;

  info_message(transfer_, "Ctrl conn has data while waiting for data conn");
  if (!completion_came_early())
    return fail_on_unexpected_reply();
  info_message(transfer_, "Got 226 before data activity");
  return WEXAE_OK;
}

WEXAcode machine::fail_on_unexpected_reply() {
  reply answer;
  if (const auto code = ftp_.control.await_reply(transfer_, answer))
    return code;
  request_.final_reply_due = false;
  info_message(transfer_, "FTP code: %03d", answer.code);
  return answer.refused() ? WEXAE_FTP_ACCEPT_FAILED : WEXAE_BAD_REPLY;
}

/// Only the server may connect: anyone else who got there first could feed us a file, or take the
/// one we upload.
WEXAcode machine::accept_server_connect(bool& taken) {
  constexpr auto index = socket_index::secondary;
  address_entry from;
  unique_fd accepted;
  int error = 0; // kept at once: looking for a connection to give way runs the lock callbacks
  do {
    accepted = unique_fd(::accept(conn_[index].socket, from.get(), &from.length));
    error = accepted ? 0 : errno;
  } while (error != 0 && free_descriptor_for(transfer_, error));
  // The server did nothing wrong when there was no descriptor to take its connection with.
  if (lacks_descriptors(error))
    return fail(transfer_, WEXAE_FTP_PORT_FAILED, "Error accept()ing server connect: %s",
                errno_text(error));
  if (!accepted || !wexax_fd_set_nonblocking(accepted.get(), true))
    return fail(transfer_, WEXAE_FTP_PORT_FAILED, "Error accept()ing server connect");
  const auto remote = addr_to_ip_port(from).value_or(endpoint{});
  taken = remote.ip.view() == conn_[socket_index::primary].ends.remote.ip.view();
  if (!taken) {
    info_message(transfer_, "Closing data connection from %s, which is not the server", remote.ip);
    return WEXAE_OK;
  }
  info_message(transfer_, "Connection accepted from server");
  if (const auto code = accepted_set(transfer_, conn_, index, std::move(accepted)))
    return code;

  if (call_sockopt_function(transfer_, conn_[index].socket, WEXASOCKET_ACCEPTED) == WEXA_SOCKOPT_OK)
    return WEXAE_OK;
  close_data();
  return WEXAE_ABORTED;
}

} // namespace wexa::ftp
