// Handshakes, data in both directions, the end of a stream, and what a connection tells of itself.
#include <poll.h>

#include <openssl/ssl.h>

#include "support/gate.h"
#include "support/scripted_server.h"
#include "tls_test.h"

namespace {

using testing::ContainsRegex;
using tls_connection = tls;

using context_ptr = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;
using ssl_ptr = std::unique_ptr<SSL, decltype(&SSL_free)>;

/// For a server of the test's own, as "good".
context_ptr server_context(const std::string& certificate, const std::string& key) {
  context_ptr context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  SSL_CTX_use_certificate_chain_file(context.get(), certificate.c_str());
  SSL_CTX_use_PrivateKey_file(context.get(), key.c_str(), SSL_FILETYPE_PEM);
  return context;
}

TEST_F(tls_connection, moves_data_both_ways_over_one_connection) {
  // Not a multiple of the largest TLS record: 366 records of 16384 bytes leave 3457 over, so the
  // data cannot end on a full one.
  const auto data = test::random_bytes(6'000'001);
  for (const auto& version : modern_versions) {
    client transfer(with(WEXAOPT_SSLVERSION, version.option));
    // Each version writes a file of its own, so the comparison below cannot pass on what the
    // earlier version left.
    ASSERT_EQ(transfer.upload(data).perform(url("good", "localhost", "/" + version.name)),
              WEXAE_OK);
    EXPECT_TRUE(test::read_file(sites()["root"] + "/" + version.name) == data);

    // With the small buffer, most of each record waits inside OpenSSL where poll() cannot see it.
    for (const long buffer_size : {1024L, 102400L}) {
      // perform() goes to the same address again, now to fetch what was just stored. No new
      // connection may be counted, so the upload and both downloads share one.
      transfer.set(WEXAOPT_UPLOAD, 0L).set(WEXAOPT_BUFFERSIZE, buffer_size);
      ASSERT_EQ(transfer.perform(), WEXAE_OK);
      EXPECT_TRUE(transfer.body == data);
      EXPECT_EQ(transfer.number(WEXAINFO_NUM_CONNECTS), 0);
    }
  }
}

TEST_F(tls_connection, keeps_to_the_versions_that_were_asked_for) {
  const std::string any = "-cert chained.crt -key chained.key -cert_chain intermediate.crt "
                          "-cipher ALL:@SECLEVEL=0 -min_protocol TLSv1";
  const auto all = s_server(any);
  const auto old = s_server(any + " -max_protocol TLSv1.1");
  // An option is a floor, a ceiling or both, and an empty agreed means that no handshake may
  // succeed. TLSv1_0 as a floor lets the old server settle on 1.1, while a ceiling of 1.1 under a
  // floor of 1.2 leaves nothing. The default floor lies above 1.1, as the old server shows, yet a
  // bare ceiling of 1.0 or 1.1 brings it down.
  const struct {
    const test::real_server& server;
    long option;
    std::string agreed;
  } cases[]{{all, WEXA_SSLVERSION_DEFAULT, "TLSv1.3"},
            {all, WEXA_SSLVERSION_TLSv1_1 | WEXA_SSLVERSION_MAX_DEFAULT, "TLSv1.3"},
            {all, WEXA_SSLVERSION_MAX_TLSv1_3, "TLSv1.3"},
            {all, WEXA_SSLVERSION_MAX_TLSv1_2, "TLSv1.2"},
            {all, WEXA_SSLVERSION_MAX_TLSv1_1, "TLSv1.1"},
            {all, WEXA_SSLVERSION_MAX_TLSv1_0, "TLSv1"},
            {all, WEXA_SSLVERSION_TLSv1_2 | WEXA_SSLVERSION_MAX_TLSv1_1, ""},
            {old, WEXA_SSLVERSION_TLSv1_0, "TLSv1.1"},
            {old, WEXA_SSLVERSION_DEFAULT, ""},
            {old, WEXA_SSLVERSION_TLSv1_2, ""},
            {old, WEXA_SSLVERSION_TLSv1_3, ""}};
  for (const auto& each : cases) {
    SCOPED_TRACE(&each - cases);
    client transfer(with(WEXAOPT_SSLVERSION, each.option));
    // The blank and slash after the version keep TLSv1 from matching a log line that says TLSv1.1.
    if (each.agreed.empty())
      expect_outcome(transfer, each.server["url"], WEXAE_TLS_CONNECT_FAILED);
    else
      expect_outcome(transfer, each.server["url"], WEXAE_OK, "using " + each.agreed + " /");
  }
}

TEST_F(tls_connection, offers_what_the_options_say) {
  const auto tls12 = with(WEXAOPT_SSLVERSION, WEXA_SSLVERSION_MAX_TLSv1_2);
  const wexa_ssl_context_callback veto = [](WEXA*, void*, void*) { return WEXAE_ABORTED; };
  // The cipher list governs TLS 1.2 and below, so its row caps the version; at TLS 1.3 the named
  // suite could not be chosen. An empty text matches any log, which leaves the code and the
  // request to check.
  const std::tuple<tweak, WEXAcode, std::string> cases[]{
      {as_is, WEXAE_OK, "ALPN: server accepted http/1.1"},
      {as_is, WEXAE_OK, "* TLSv1.3 (IN), TLS handshake, Server hello (2):\n"},
      {tls12 + with(WEXAOPT_SSL_CIPHER_LIST, "ECDHE-ECDSA-AES128-GCM-SHA256"), WEXAE_OK,
       "SSL connection using TLSv1.2 / ECDHE-ECDSA-AES128-GCM-SHA256 / [blank] / UNDEF"},
      {with(WEXAOPT_SSL_EC_CURVES, "P-384"), WEXAE_OK, ""},
      {with(WEXAOPT_SSL_CIPHER_LIST, "x"), WEXAE_TLS_BAD_CIPHER, "failed setting cipher list: x"},
      {with(WEXAOPT_SSL_EC_CURVES, "x"), WEXAE_TLS_BAD_CIPHER, "failed setting curves list: 'x'"},
      {with(WEXAOPT_SSLCONTEXTFUNCTION, veto), WEXAE_ABORTED,
       "error signaled by ssl ctx callback"}};
  for (const auto& [options, code, logged] : cases) {
    client transfer(options);
    expect_outcome(transfer, url("good"), code, logged);
  }

  client transfer(insecure + with(WEXAOPT_SSL_ENABLE_ALPN, 0L));
  EXPECT_EQ(wexa_easy_setopt(transfer.get(), WEXAOPT_TLS13_CIPHERS, "TLS_AES_128_GCM_SHA256"),
            WEXAE_NOT_BUILT_IN);
  EXPECT_EQ(transfer.perform(url("good", "WWW.Example.test.")), WEXAE_OK);
  // The third field is the server name sent in the handshake, in lower case and without the final
  // dot. For the address below it is empty, since TLS sends no server name for an IP address,
  // which leaves two blanks at the end.
  EXPECT_EQ(transfer.body, "TLSv1.3 . www.example.test ");
  EXPECT_THAT(transfer.log, Not(HasSubstr("ALPN")));
  EXPECT_EQ(transfer.perform(url("good", "127.0.0.1")), WEXAE_OK);
  EXPECT_EQ(transfer.body, "TLSv1.3 .  ");
}

TEST_F(tls_connection, fails_cleanly_with_a_peer_that_makes_no_handshake) {
  // The behaviour goes by the order of connections: the first is closed, the second gets plain
  // HTTP, the third gets silence. Each call below must therefore make exactly one connection, in
  // this order.
  const test::scripted_server server([](test::peer& peer) {
    const auto header = peer.read(5);
    // The last two of the five header bytes are the record's length, high byte first: 2 and 0 give
    // 512. The casts keep bytes from 0x80 up from turning negative. The whole record is read
    // because closing a socket with unread data can reset the connection, which is another error
    // than a plain end.
    peer.read(static_cast<unsigned char>(header[3]) << 8 | static_cast<unsigned char>(header[4]));
    if (peer.number() == 1)
      peer.write("HTTP/1.1 400 Bad Request\r\n\r\n");
    if (peer.number() != 0)
      peer.read_to_end();
  });
  const auto address = server.url("/", "https");
  client transfer;
  expect_outcome(transfer, address, WEXAE_TLS_CONNECT_FAILED,
                 "OpenSSL SSL_connect: SSL_ERROR_SYSCALL in connection to 127.0.0.1:");
  expect_outcome(transfer, address, WEXAE_TLS_CONNECT_FAILED, "wrong version number");
  expect_outcome(transfer.set(WEXAOPT_CONNECTTIMEOUT_MS, 100L), address, WEXAE_TIMED_OUT);
}

TEST_F(tls_connection, an_end_without_close_notify_is_an_end_but_a_forged_record_an_error) {
  const auto context = server_context(file("good.crt"), file("good.key"));
  // The first two replies end without close_notify. Where no length was promised, that end
  // completes the body; where 9 bytes were promised and 4 came, it is a partial file. The forged
  // record announces 0x0101 bytes, the 257 that follow it, so it is complete in form and fails
  // only when it is decrypted.
  const struct {
    std::string reply;
    std::string unprotected;
    WEXAcode code;
  } cases[]{{"HTTP/1.1 200 OK\r\n\r\nbody", "", WEXAE_OK},
            {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nbody", "", WEXAE_PARTIAL_FILE},
            {"HTTP/1.1 200 OK\r\n\r\nbody", "\x17\x03\x03\x01\x01" + std::string(257, 'x'),
             WEXAE_RECV_FAILED}};
  const test::scripted_server server([&](test::peer& peer) {
    // Freed without SSL_shutdown, so no close_notify is sent. SSL_set_fd leaves closing the socket
    // to the peer.
    const ssl_ptr ssl(SSL_new(context.get()), SSL_free);
    const auto& script = cases[peer.number()];
    char request[1024];
    SSL_set_fd(ssl.get(), peer.socket());
    if (SSL_accept(ssl.get()) == 1 && SSL_read(ssl.get(), request, sizeof request) > 0)
      SSL_write(ssl.get(), script.reply.data(), static_cast<int>(script.reply.size()));
    peer.write(script.unprotected);
  });
  for (const auto& each : cases) {
    client transfer;
    EXPECT_EQ(transfer.perform(server.url("/", "https")), each.code) << transfer.error();
    EXPECT_EQ(transfer.body, "body");
  }
}

/// The count is what went, so that the program may go on from there as over TCP, with a retry of
/// any length, here shorter than a record and then longer.
TEST_F(tls_connection, a_raw_send_counts_what_went_and_takes_any_retry) {
  const auto context = server_context(file("good.crt"), file("good.key"));
  const auto data = test::random_bytes(6'000'000);
  // Holds the server back after the handshake, so that the socket buffers fill and a send has to
  // stop part of the way.
  test::gate reading;
  std::string received;
  test::scripted_server slow_reader([&](test::peer& peer) {
    const ssl_ptr ssl(SSL_new(context.get()), SSL_free);
    SSL_set_fd(ssl.get(), peer.socket());
    if (SSL_accept(ssl.get()) != 1)
      return;
    reading.wait();
    std::string buffer(65536, '\0');
    while (received.size() < data.size()) {
      const int count = SSL_read(ssl.get(), buffer.data(), static_cast<int>(buffer.size()));
      if (count <= 0)
        return;
      received.append(buffer, 0, count);
    }
    SSL_write(ssl.get(), "read", 4);
  });
  // Declared after the server and so destroyed before it: when an assertion leaves the test early,
  // the gate opens first and the server's thread is not left waiting.
  const test::gate::opener reading_by_the_end(reading);
  client raw(with(WEXAOPT_CONNECT_ONLY, 1L));
  ASSERT_EQ(raw.perform(slow_reader.url("/", "https")), WEXAE_OK);
  std::size_t taken = 0;
  std::size_t count = 1;
  ASSERT_EQ(wexa_easy_raw_send(raw.get(), data.data(), data.size(), &count), WEXAE_OK);
  ASSERT_GT(count, 0U);
  ASSERT_LT(count, data.size());
  taken = count;
  EXPECT_EQ(wexa_easy_raw_send(raw.get(), &data[taken], data.size() - taken, &count),
            WEXAE_WOULD_BLOCK);
  EXPECT_EQ(count, 0U);

  reading.open();
  wexa_socket_t socket = WEXA_NO_SOCKET;
  ASSERT_EQ(wexa_easy_info(raw.get(), WEXAINFO_SOCKET, &socket), WEXAE_OK);
  // The round also advances after a refusal, so if an offer of 1000 bytes would block, the next
  // call offers all that is left, and the other way round.
  for (int round = 0; taken < data.size(); ++round) {
    const std::size_t size =
        round % 2 == 0 ? std::min<std::size_t>(1000, data.size() - taken) : data.size() - taken;
    const WEXAcode code = wexa_easy_raw_send(raw.get(), &data[taken], size, &count);
    if (code == WEXAE_WOULD_BLOCK) {
      pollfd writable{.fd = socket, .events = POLLOUT};
      ASSERT_EQ(poll(&writable, 1, 20000), 1);
      continue;
    }
    ASSERT_EQ(code, WEXAE_OK) << raw.error();
    // A record begun by an earlier, longer call may be completed here, and still no more than this
    // call's own size may be reported.
    ASSERT_LE(count, size);
    taken += count;
  }
  char answer[8];
  WEXAcode code = WEXAE_WOULD_BLOCK;
  for (pollfd readable{socket, POLLIN, 0}; code == WEXAE_WOULD_BLOCK;) { // after session tickets
    ASSERT_EQ(poll(&readable, 1, 20000), 1);
    code = wexa_easy_raw_recv(raw.get(), answer, sizeof answer, &count);
  }
  ASSERT_EQ(code, WEXAE_OK);
  EXPECT_EQ(std::string_view(answer, count), "read");
  // The server's thread writes to received, so it is stopped before the test reads it.
  slow_reader.stop();
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data);
}

TEST_F(tls_connection, describes_the_chain) {
  client transfer(with(WEXAOPT_CERTINFO, 1L));
  ASSERT_EQ(transfer.perform(url("chained")), WEXAE_OK);
  wexa_certinfo* info = nullptr;
  ASSERT_EQ(wexa_easy_info(transfer.get(), WEXAINFO_CERTINFO, &info), WEXAE_OK);
  ASSERT_EQ(info->count, 2);
  EXPECT_STREQ(info->certificates[1]->data, "Subject:CN = intermediate");

  std::vector<std::string> own;
  for (const wexa_slist* node = info->certificates[0]; node; node = node->next)
    own.emplace_back(node->data);
  const auto chain = content("chained.crt");
  // The order and number of the lines are fixed. A modulus of 2048 bits makes 512 hexadecimal
  // digits, the exponent 10001 is hexadecimal for 65537, and the certificate is what stands in
  // chained.crt before its last PEM block.
  EXPECT_THAT(own, testing::ElementsAre(
                       "Subject:CN = chained", "Issuer:CN = intermediate", "Version:2",
                       "Serial Number:1000", "Signature Algorithm:ecdsa-with-SHA256",
                       "Public Key Algorithm:rsaEncryption",
                       "X509v3 Subject Alternative Name:DNS:localhost, IP Address:127.0.0.1",
                       StartsWith("X509v3 Subject Key Identifier:"),
                       StartsWith("X509v3 Authority Key Identifier:"), StartsWith("Start date:"),
                       StartsWith("Expire date:"), "RSA Public Key:2048",
                       ContainsRegex("^rsa\\(n\\):[0-9A-F]{512}$"), "rsa(e):10001",
                       ContainsRegex("^Signature:([0-9a-f]{2}:)+$"),
                       "Cert:" + chain.substr(0, chain.rfind("-----BEGIN"))));
}

} // namespace
