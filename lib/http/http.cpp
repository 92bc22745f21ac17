/*
 * Runs one HTTP request and its response on a connection: the connect phase brings the filters up,
 * the do phase composes and sends the head, arriving bytes go on to the response code, and done()
 * settles the result and whether the connection can be used again. The handlers keep nothing per
 * transfer, so one constant object per scheme serves them all.
 */
#include "http/http.h"

#include "exchange/send.h"
#include "exchange/setup.h"
#include "http/expect.h"
#include "http/request.h"
#include "http/response.h"

namespace wexa {
namespace {

class handler final : public protocol_handler {
public:
  using protocol_handler::protocol_handler;

  WEXAcode setup_connection(WEXA&, connection& wanted) const override {
    wanted.close_after_use = false;
    return WEXAE_OK;
  }

  WEXAcode connect_phase(WEXA& transfer, bool& done) const override {
    transfer.conn->close_after_use = false;
    return transfer.conn->filters_connect(transfer, socket_index::primary, false, done);
  }

  WEXAcode do_phase(WEXA& transfer, bool& done) const override {
    done = true;
    transfer.state.header_buffer.clear();
    string head;
    if (const auto code = http_build_request(transfer, head))
      return code;
    xfer_set_main_socket(transfer, io_direction::both, unknown_size, true);
    return request_send_headers(transfer, head);
  }

  WEXAcode write_resp(WEXA& transfer, std::string_view bytes, bool end_of_stream) const override {
    return http_write_resp(transfer, bytes, end_of_stream);
  }

  WEXAcode done(WEXA& transfer, WEXAcode status, bool premature) const override {
    auto& conn = *transfer.conn;
    transfer.state.header_buffer.clear();
    // The server may still wait for the announced body, and would take the next request for it.
    if (exp100_is_waiting(transfer))
      conn.close_after_use = true;
    // These cases keep their status and skip the check for an empty reply, which would otherwise
    // replace it.
    if (status || premature || conn.retrying || transfer.set.connect_only != connect_mode::off)
      return status;

    const auto& req = transfer.req;
    // Interim heads alone are no reply: with no body and 25 header bytes, all of them interim, the
    // transfer fails as empty.
    if (req.bytecount > 0 || req.header_bytes > req.interim_header_bytes)
      return WEXAE_OK;
    conn.close_after_use = true;
    return fail(transfer, WEXAE_EMPTY_REPLY, "Empty reply from server");
  }
};

constexpr handler plain_handler(schemes::http);
constexpr handler tls_handler(schemes::https);

} // namespace

const protocol_handler& http_handler() {
  return plain_handler;
}

const protocol_handler& https_handler() {
  return tls_handler;
}

} // namespace wexa
