/*
 * Supplies the defaults for protocols that need no special treatment: phases that finish in one
 * call, waiting on the primary socket, and body data that passes unchanged between the client and
 * the connection's filter chains.
 */
#include "net/protocol_handler.h"

#include "net/connection.h"

namespace wexa {

WEXAcode protocol_handler::connect_phase_continue(WEXA&, bool& done) const {
  done = true;
  return WEXAE_OK;
}

WEXAcode protocol_handler::do_phase_continue(WEXA&, bool& done) const {
  done = true;
  return WEXAE_OK;
}

// Reports `done` rather than `waiting`, so a handler without a second half is not called for it
// again.
WEXAcode protocol_handler::do_more(WEXA&, do_more_step& step) const {
  step = do_more_step::done;
  return WEXAE_OK;
}

void protocol_handler::connect_phase_getsock(WEXA& transfer, pollset& sockets) const {
  sockets.add(transfer.conn->index_socket(socket_index::primary), io_direction::in);
}

void protocol_handler::do_phase_getsock(WEXA& transfer, pollset& sockets) const {
  sockets.add(transfer.conn->index_socket(socket_index::primary), io_direction::out);
}

io_result protocol_handler::recv(WEXA& transfer, socket_index index, std::span<char> buffer) const {
  return transfer.conn->read(transfer, index, buffer);
}

io_result protocol_handler::send(WEXA& transfer, socket_index index, std::string_view bytes,
                                 bool end_of_stream) const {
  return transfer.conn->write(transfer, index, bytes, end_of_stream);
}

WEXAcode protocol_handler::write_resp(WEXA& transfer, std::string_view bytes,
                                      bool end_of_stream) const {
  // An empty piece carries no news unless it ends the stream; then it is still passed on, so that
  // the writer learns of the end.
  if (bytes.empty() && !end_of_stream)
    return WEXAE_OK;
  return client_write(transfer, body_kind(end_of_stream), bytes);
}

} // namespace wexa
