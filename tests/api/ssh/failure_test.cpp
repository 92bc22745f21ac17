#include <sys/socket.h>

#include "ssh_server.h"
#include "support/scripted_server.h"

namespace test {
namespace {

/// Calls `action` with the socket once some bytes have moved, and passes its answer on.
struct interruption {
  interruption(transfer& client, int (*what)(wexa_socket_t)) : action(what) {
    const wexa_sockopt_callback note = [](void* self, wexa_socket_t fd, WEXAsocketpurpose) {
      static_cast<interruption*>(self)->socket = fd;
      return WEXA_SOCKOPT_OK;
    };
    const wexa_xferinfo_callback watch = [](void* data, wexa_off_t, wexa_off_t down, wexa_off_t,
                                            wexa_off_t up) {
      const auto& self = *static_cast<interruption*>(data);
      return down + up > 0 ? self.action(self.socket) : 0;
    };
    client.set(WEXAOPT_SOCKOPTFUNCTION, note).set(WEXAOPT_SOCKOPTDATA, this);
    client.set(WEXAOPT_XFERINFOFUNCTION, watch).set(WEXAOPT_XFERINFODATA, this);
    client.set(WEXAOPT_NOPROGRESS, 0L);
  }

  int (*action)(wexa_socket_t);
  wexa_socket_t socket = WEXA_NO_SOCKET;
};

TEST(ssh_failure, dropped_connection_is_never_a_whole_file) {
  ssh_server server;
  const auto bytes = random_bytes(16 << 20);
  server.put("big", bytes);
  // Input that ends, as when the server has gone. Cutting output too would let the outcome depend
  // on whether libssh2 next reads or sends (a window adjustment, the rest of a packet), so what
  // it sends still leaves, and each of its reads runs on until the socket is empty: the first
  // read after the cut fails, whatever came before it.
  interruption drop(server.client,
                    [](wexa_socket_t socket) { return shutdown(socket, SHUT_RD) * 0; });
  for (const std::string scheme : {"sftp", "scp"}) {
    SCOPED_TRACE(scheme);
    EXPECT_EQ(server.client.set(WEXAOPT_UPLOAD, 0L).perform(server.url("big", scheme)),
              WEXAE_SSH_FAILED);
    EXPECT_EQ(server.client.upload(bytes).perform(server.url("copy", scheme)), WEXAE_SSH_FAILED);
    EXPECT_NE(server.get("copy").size(), bytes.size());
  }
}

TEST(ssh_failure, sftp_server_that_dies_in_a_reply_is_not_waited_for) {
  ssh_server server({"sftp_bytes=5000"});
  EXPECT_EQ(server.client.perform(server.put("file", random_bytes(1 << 20))), WEXAE_SSH_FAILED);
}

TEST(ssh_failure, upload_that_the_server_cannot_store_fails) {
  ssh_server server({"file_blocks=8"});
  auto& client = server.client;
  EXPECT_EQ(client.upload("fits").perform(server.url("small", "scp")), WEXAE_OK);
  EXPECT_EQ(client.upload(random_bytes(100000)).perform(), WEXAE_UPLOAD_FAILED);
  // Whole buffers of an unknown number: the refusal comes when all have counted as sent.
  client.read_from(random_bytes(2 << 16)).set(WEXAOPT_INFILESIZE_LARGE, wexa_off_t{-1});
  EXPECT_EQ(client.perform(server.url("large")), WEXAE_SSH_FAILED);
}

TEST(ssh_failure, set_up_that_the_server_never_answers_ends_with_the_connect_timeout) {
  // Silent from the start, or from the key exchange on.
  const std::pair<std::string, std::string> rows[] = {{"scp", ""}, {"sftp", "SSH-2.0-Silent\r\n"}};
  for (const auto& [scheme, greeting] : rows) {
    scripted_server silent([&](peer& client) {
      if (client.write(greeting))
        client.read_to_end();
    });
    transfer client;
    client.set(WEXAOPT_CONNECTTIMEOUT, 2L);
    EXPECT_EQ(client.perform(silent.url("/file", scheme)), WEXAE_TIMED_OUT) << scheme;
    EXPECT_THAT(client.error(), testing::StartsWith("SSH handshake timed out after ")) << scheme;
  }
}

TEST(ssh_failure, scp_refusals_and_empty_files) {
  ssh_server server;
  auto& client = server.client;
  EXPECT_EQ(client.perform(server.url("missing", "scp")), WEXAE_REMOTE_FILE_NOT_FOUND);
  EXPECT_EQ(client.upload("x").perform(server.url("no/directory", "scp")), WEXAE_UPLOAD_FAILED);
  EXPECT_EQ(client.upload("").perform(server.url("-r", "scp")), WEXAE_OK);
  EXPECT_EQ(client.set(WEXAOPT_INFILESIZE_LARGE, wexa_off_t{-1}).perform(), WEXAE_UPLOAD_FAILED);
  EXPECT_EQ(client.error(), "SCP requires a known file size for upload");
  EXPECT_EQ(client.set(WEXAOPT_UPLOAD, 0L).perform(), WEXAE_OK);
}

TEST(ssh_failure, transfer_can_be_given_up_at_any_step) {
  ssh_server server;
  server.put("file", "bytes");
  for (const std::string scheme : {"sftp", "scp"}) {
    for (int steps = 1, running = 1; running; ++steps) {
      auto* multi = wexa_multi_create();
      server.client.set(WEXAOPT_URL, server.url("file", scheme));
      ASSERT_EQ(wexa_multi_attach(multi, server.client.get()), WEXAME_OK);
      for (int step = 0; step < steps && running; ++step) {
        ASSERT_EQ(wexa_multi_wait_io(multi, nullptr, 0, 1000, nullptr), WEXAME_OK);
        ASSERT_EQ(wexa_multi_perform(multi, &running), WEXAME_OK);
      }
      EXPECT_EQ(wexa_multi_detach(multi, server.client.get()), WEXAME_OK);
      EXPECT_EQ(wexa_multi_destroy(multi), WEXAME_OK);
    }
  }
}

} // namespace
} // namespace test
