#include "ftp/ftp.h"

#include "ftp/machine.h"

namespace wexa {
namespace {

using ftp::ftp_conn;
using ftp::ftp_state;
using ftp::machine;

class handler final : public protocol_handler {
public:
  using protocol_handler::protocol_handler;

  WEXAcode setup_connection(WEXA& transfer, connection& wanted) const override {
    auto path = std::string_view(transfer.state.path);
    consume(path, '/');
    if (const auto type = ftp::take_type_suffix(path); type == ftp::url_type::directory)
      transfer.state.list_only = true;
    else if (type)
      transfer.state.ascii = type == ftp::url_type::ascii;

    auto request = make_owned<ftp::ftp_request>();
    request->path = path;
    auto record = make_owned<ftp_conn>(wanted, transfer.set);
    trace(transfer, trace_topic::ftp, "[%s] setup connection -> %d", record->state_name(),
          WEXAE_OK);
    transfer.req.protocol = std::move(request);
    wanted.protocol = std::move(record);
    return WEXAE_OK;
  }

  bool can_reuse(const connection& candidate, const connection& wanted) const override {
    return candidate.protocol_as<ftp_conn>()->login == wanted.protocol_as<ftp_conn>()->login;
  }

  WEXAcode connect_phase(WEXA& transfer, bool& done) const override {
    return machine(transfer).connect_phase(done);
  }
  WEXAcode connect_phase_continue(WEXA& transfer, bool& done) const override {
    return machine(transfer).advance(done);
  }
  WEXAcode do_phase(WEXA& transfer, bool& done) const override {
    return machine(transfer).do_phase(done);
  }
  WEXAcode do_phase_continue(WEXA& transfer, bool& done) const override {
    return machine(transfer).do_phase_continue(done);
  }
  WEXAcode do_more(WEXA& transfer, do_more_step& step) const override {
    return machine(transfer).do_more(step);
  }
  WEXAcode done(WEXA& transfer, WEXAcode status, bool premature) const override {
    return transfer.req.protocol ? machine(transfer).done(status, premature) : status;
  }

  void disconnect(WEXA& transfer, connection& conn, bool dead) const override {
    if (auto* record = conn.protocol_as<ftp_conn>(); record && !dead)
      ftp::send_quit(transfer, conn, *record);
  }
  WEXAcode disconnect_continue(WEXA& transfer, connection& conn, bool& done) const override {
    auto* record = conn.protocol_as<ftp_conn>();
    done = !record;
    return record ? ftp::read_quit_reply(transfer, conn, *record, done) : WEXAE_OK;
  }
  void disconnect_getsock(WEXA&, connection& conn, pollset& sockets) const override {
    if (const auto* record = conn.protocol_as<ftp_conn>();
        record && record->state == ftp_state::quit)
      record->control.getsock(sockets);
  }

  void connect_phase_getsock(WEXA& transfer, pollset& sockets) const override {
    transfer.conn->protocol_as<ftp_conn>()->control.getsock(sockets);
  }
  void do_phase_getsock(WEXA& transfer, pollset& sockets) const override {
    connect_phase_getsock(transfer, sockets);
  }
  void domore_getsock(WEXA& transfer, pollset& sockets) const override {
    machine(transfer).domore_getsock(sockets);
  }
};

constexpr handler plain(schemes::ftp);
constexpr handler secure(schemes::ftps);

} // namespace

const protocol_handler& ftp_handler() {
  return plain;
}

const protocol_handler& ftps_handler() {
  return secure;
}

} // namespace wexa
