// What the engine calls to speak one scheme. Handlers are constants: their state is in the
// request's and the connection's protocol records. The transfer passed in has a connection.
#pragma once

#include <span>
#include <string_view>

#include "net/filter.h"
#include "url/scheme.h"

namespace wexa {

enum class do_more_step { waiting, done, back_to_do_phase };

class protocol_handler {
public:
  constexpr explicit protocol_handler(const wexa::scheme& spoken) : scheme(spoken) {}

  /// Makes the request's record, and what can_reuse() compares in `wanted`: the connection that
  /// the transfer will get unless a pooled one serves. The transfer has no connection yet.
  virtual WEXAcode setup_connection(WEXA& transfer, connection& wanted) const = 0;
  /// The protocol's own conditions for letting `candidate`, of the same family, serve for `wanted`.
  virtual bool can_reuse(const connection& /*candidate*/, const connection& /*wanted*/) const {
    return true;
  }

  /// The greeting and login of a new connection, once its filters have connected.
  virtual WEXAcode connect_phase(WEXA& transfer, bool& done) const = 0;
  virtual WEXAcode connect_phase_continue(WEXA& transfer, bool& done) const;
  /// Makes the request, and says with xfer_setup() what is to be moved.
  virtual WEXAcode do_phase(WEXA& transfer, bool& done) const = 0;
  virtual WEXAcode do_phase_continue(WEXA& transfer, bool& done) const;
  /// The second half of the request, when the first has set connection::do_more.
  virtual WEXAcode do_more(WEXA& transfer, do_more_step& step) const;
  /// Ends the request, and gives its final result.
  virtual WEXAcode done(WEXA& transfer, WEXAcode status, bool premature) const = 0;
  /// The farewell before the connection is closed; none is sent when it is `dead`. Runs for any
  /// connection that was set up, connected or not.
  virtual void disconnect(WEXA&, connection&, bool /*dead*/) const {}
  /// After disconnect(), reads the peer's answer to the farewell without waiting: `done` once it
  /// has come or can no longer come. The primary chain's shutdown clock bounds the wait.
  virtual WEXAcode disconnect_continue(WEXA&, connection&, bool& done) const {
    done = true;
    return WEXAE_OK;
  }
  /// What the farewell waits for.
  virtual void disconnect_getsock(WEXA&, connection&, pollset&) const {}

  // What to wait for in each phase, before the filters have their say.
  /// By default, input on the primary socket.
  virtual void connect_phase_getsock(WEXA& transfer, pollset& sockets) const;
  /// By default, output on the primary socket.
  virtual void do_phase_getsock(WEXA& transfer, pollset& sockets) const;
  virtual void domore_getsock(WEXA&, pollset&) const {}
  /// By default, and then it answers false, the request's directions decide.
  virtual bool perform_getsock(WEXA&, pollset&) const { return false; }

  /// The body's way in and out. By default, the filter chain.
  virtual io_result recv(WEXA& transfer, socket_index index, std::span<char> buffer) const;
  virtual io_result send(WEXA& transfer, socket_index index, std::string_view bytes,
                         bool end_of_stream) const;
  /// Takes what was received. By default it is all body.
  virtual WEXAcode write_resp(WEXA& transfer, std::string_view bytes, bool end_of_stream) const;

  const wexa::scheme& scheme;

protected:
  ~protocol_handler() = default;
};

} // namespace wexa
