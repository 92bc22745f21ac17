// The close-notify exchange, over a wire that the test can block.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include "base/poll.h"
#include "http/http.h"
#include "vtls/tls.h"

namespace wexa {
namespace {

constexpr const char* anonymous_ciphers = "aNULL:@SECLEVEL=0";
constexpr filter_type wire_type{.topic = trace_topic::tcp};

/// The bottom of a chain, with a TLS server at its other end.
class wire final : public filter {
public:
  explicit wire(connection& conn) : filter(wire_type, conn, socket_index::primary) {
    connected_ = true;
    SSL_set_cipher_list(server(), anonymous_ciphers);
    SSL_set_max_proto_version(server(), TLS1_2_VERSION);
    SSL_set_bio(server(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    SSL_set_accept_state(server());
  }

  SSL* server() const { return server_.get(); }
  bool got_close_notify() const { return SSL_get_shutdown(server()) & SSL_RECEIVED_SHUTDOWN; }

  WEXAcode connect(WEXA&, bool, bool&) override { return WEXAE_OK; }
  void close(WEXA&) noexcept override {}
  liveness is_alive(WEXA&) override { return {.alive = true}; }

  io_result send(WEXA&, std::string_view bytes, bool) override {
    if (full)
      return io_result::failed(WEXAE_WOULD_BLOCK);
    BIO_write(SSL_get_rbio(server()), bytes.data(), static_cast<int>(bytes.size()));
    char ignored;
    SSL_read(server(), &ignored, 1);
    return io_result::moved(bytes.size());
  }

  io_result recv(WEXA&, std::span<char> buffer) override {
    const int count =
        BIO_read(SSL_get_wbio(server()), buffer.data(), static_cast<int>(buffer.size()));
    return count > 0 ? io_result::moved(count) : io_result::failed(WEXAE_WOULD_BLOCK);
  }

  wexa_socket_t socket() const override { return never_ready_.read_end(); }

  bool full = false;

private:
  c_ptr<SSL_CTX, SSL_CTX_free> context_{SSL_CTX_new(TLS_server_method())};
  c_ptr<SSL, SSL_free> server_{SSL_new(context_.get())};
  wakeup_pair never_ready_;
};

class ssl_filter : public testing::Test {
protected:
  ssl_filter() {
    conn.handler = &https_handler();
    conn.host = "host";
    conn.tls = {.cipher_list = anonymous_ciphers, .verify_peer = false, .verify_host = false};
    transfer.conn = &conn;
    transfer.progress.request_start = clock_now();
    conn.filter_push(transfer, make_owned<wire>(conn));
    below = static_cast<wire*>(&top());
    conn.filter_push(transfer, tls_filter_create(conn, socket_index::primary));
    bool done = false;
    for (int step = 0; step < 5 && !done; ++step)
      EXPECT_EQ(top().connect(transfer, false, done), WEXAE_OK);
    EXPECT_TRUE(done);
  }

  filter& top() { return *conn[socket_index::primary].filters; }

  /// What it then waits for; none when it is done.
  io_direction shutdown_step() {
    bool done = false;
    EXPECT_EQ(top().shutdown(transfer, done), WEXAE_OK);
    pollset sockets;
    top().adjust_pollset(transfer, sockets);
    EXPECT_EQ(done, sockets.empty());
    return sockets.wanted(below->socket());
  }

  WEXA transfer;
  connection conn{transfer.set};
  wire* below;
};

TEST_F(ssl_filter, shutdown_waits_for_room_and_then_for_the_peers_answer) {
  below->full = true;
  EXPECT_EQ(shutdown_step(), io_direction::out);
  EXPECT_EQ(shutdown_step(), io_direction::out);
  below->full = false;
  EXPECT_EQ(shutdown_step(), io_direction::in);
  EXPECT_TRUE(below->got_close_notify());

  SSL_write(below->server(), "late", 4);
  EXPECT_EQ(shutdown_step(), io_direction::in);
  SSL_shutdown(below->server());
  EXPECT_EQ(shutdown_step(), io_direction::none);
}

TEST_F(ssl_filter, a_passive_removal_answers_the_peers_notice) {
  SSL_shutdown(below->server());
  EXPECT_EQ(tls_filter_shutdown_remove(transfer, socket_index::primary, false), WEXAE_OK);
  EXPECT_TRUE(below->got_close_notify());
  EXPECT_EQ(&top(), below);
}

TEST_F(ssl_filter, a_passive_removal_goes_first_to_a_peer_that_waits) {
  EXPECT_EQ(tls_filter_shutdown_remove(transfer, socket_index::primary, false), WEXAE_TIMED_OUT);
  EXPECT_TRUE(below->got_close_notify());
  EXPECT_EQ(&top(), below);
}

TEST_F(ssl_filter, is_removed_even_when_the_peer_never_answers) {
  EXPECT_EQ(tls_filter_shutdown_remove(transfer, socket_index::primary, true), WEXAE_TIMED_OUT);
  EXPECT_TRUE(below->got_close_notify());
  EXPECT_EQ(&top(), below);
}

TEST_F(ssl_filter, half_a_record_is_not_pending_data) {
  SSL_write(below->server(), "one", 3);
  SSL_write(below->server(), "two", 3);
  BIO_write(SSL_get_wbio(below->server()), "\x17\x03", 2);
  char buffer[16];
  EXPECT_EQ(top().recv(transfer, buffer).count, 3u);
  EXPECT_TRUE(top().is_alive(transfer).input_pending);
  EXPECT_EQ(top().recv(transfer, buffer).count, 3u);
  EXPECT_TRUE(top().recv(transfer, buffer).would_block());
  EXPECT_FALSE(top().is_alive(transfer).input_pending);
}

} // namespace
} // namespace wexa
