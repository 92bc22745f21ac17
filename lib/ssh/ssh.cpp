/*
 * Connects the transfer's protocol hooks to ssh_machine for the two SSH schemes. setup_connection
 * puts the request's and the connection's state in place; later hooks build a short-lived
 * ssh_machine over that state, choose its starting step and run it. Connecting and requesting can
 * take several calls, which come back through the hooks ending in _continue, while the getsock
 * hooks name the socket direction being waited for. The scheme classes differ just in which
 * machine functions move the body.
 */
#include "ssh/ssh.h"

#include "ssh/machine.h"

namespace wexa {
namespace {

// The connection must already hold an ssh_conn, which setup_connection puts there.
const ssh_conn& ssh_of(const connection& conn) {
  return *conn.protocol_as<ssh_conn>();
}

/// Adds the socket if libssh2 is waiting for it, and tells whether it is.
bool ssh_getsock(const WEXA& transfer, pollset& sockets) {
  const auto& ssh = ssh_of(*transfer.conn);
  if (ssh.blocked)
    sockets.add(ssh.session->socket(), ssh.session->blocked_direction());
  return ssh.blocked;
}

/// All but the way of the body is the same for both schemes.
class ssh_handler : public protocol_handler {
public:
  using protocol_handler::protocol_handler;

  WEXAcode setup_connection(WEXA& transfer, connection& wanted) const override {
    transfer.req.protocol = make_owned<ssh_request>();
    wanted.protocol = make_owned<ssh_conn>(transfer);
    return WEXAE_OK;
  }

  // An open session is bound to the login it was authenticated with and the policy its host was
  // checked under, so both must match. One that is not idle is still partway through a step.
  bool can_reuse(const connection& candidate, const connection& wanted) const override {
    const auto& open = ssh_of(candidate);
    return open.idle() && open.login == ssh_of(wanted).login &&
           open.host_policy == ssh_of(wanted).host_policy;
  }

  WEXAcode connect_phase(WEXA& transfer, bool& done) const override {
    ssh_machine(transfer).start_connect();
    return connect_phase_continue(transfer, done);
  }

  WEXAcode connect_phase_continue(WEXA& transfer, bool& done) const override {
    return ssh_machine(transfer).run_multi(done);
  }

  WEXAcode do_phase(WEXA& transfer, bool& done) const override {
    ssh_machine(transfer).start_request();
    return do_phase_continue(transfer, done);
  }

  WEXAcode do_phase_continue(WEXA& transfer, bool& done) const override {
    return ssh_machine(transfer).run_multi(done);
  }

  WEXAcode done(WEXA& transfer, WEXAcode status, bool premature) const override {
    auto& conn = *transfer.conn;
    // Runs on both ways out, after run_blocking where that is called. A request cut short leaves
    // the session partway, so it is not idle and the connection gets closed.
    const scope_exit leave([&] {
      transfer.req.stop_all();
      if (!ssh_of(conn).idle())
        conn.close_after_use = true;
    });
    // A premature end takes the connection with it, and must not wait for the server.
    if (status || premature)
      return status;
    ssh_machine machine(transfer);
    machine.start_done();
    return machine.run_blocking();
  }

  void disconnect(WEXA& transfer, connection& conn, bool dead) const override {
    // The protocol state is tested before ssh_of, which dereferences it.
    if (dead || !conn.protocol || !ssh_of(conn).idle())
      return;
    // The connection is named explicitly, since the one being closed need not be transfer.conn.
    ssh_machine machine(transfer, conn);
    machine.start_disconnect();
    ignore_out_of_memory([&] { machine.run_disconnect(); });
  }

  void connect_phase_getsock(WEXA& transfer, pollset& sockets) const override {
    ssh_getsock(transfer, sockets);
  }

  void do_phase_getsock(WEXA& transfer, pollset& sockets) const override {
    ssh_getsock(transfer, sockets);
  }

  // While receiving is paused, no socket is added even if libssh2 is blocked, so arriving data
  // does not wake the transfer.
  bool perform_getsock(WEXA& transfer, pollset& sockets) const override {
    return !transfer.req.recv_paused && ssh_getsock(transfer, sockets);
  }

protected:
  ~ssh_handler() = default;
};

class scp_protocol final : public ssh_handler {
public:
  using ssh_handler::ssh_handler;

  io_result recv(WEXA& transfer, socket_index, std::span<char> buffer) const override {
    return ssh_machine(transfer).scp_recv(buffer);
  }

  io_result send(WEXA& transfer, socket_index, std::string_view bytes, bool) const override {
    return ssh_machine(transfer).scp_send(bytes);
  }
};

class sftp_protocol final : public ssh_handler {
public:
  using ssh_handler::ssh_handler;

  io_result recv(WEXA& transfer, socket_index, std::span<char> buffer) const override {
    return ssh_machine(transfer).sftp_recv(buffer);
  }

  io_result send(WEXA& transfer, socket_index, std::string_view bytes,
                 bool end_of_stream) const override {
    return ssh_machine(transfer).sftp_send(bytes, end_of_stream);
  }
};

constexpr scp_protocol scp{schemes::scp};
constexpr sftp_protocol sftp{schemes::sftp};

} // namespace

const protocol_handler& scp_handler() {
  return scp;
}

const protocol_handler& sftp_handler() {
  return sftp;
}

void ssh_global_cleanup() noexcept {
  ssh_library_stop();
}

// Asking for version 0 or later makes libssh2_version return its text, not null.
fixed_text<80> ssh_version_text() {
  return fixed_text<80>("libssh2/%s", libssh2_version(0));
}

} // namespace wexa
