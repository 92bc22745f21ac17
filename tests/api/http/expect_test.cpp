// Uploads that wait for "100 Continue", and servers that answer before the body has come.
#include <future>

#include <gmock/gmock.h>

#include "support/scripted_server.h"
#include "support/transfer.h"

namespace {

using test::http_reply;
using test::peer;
using testing::HasSubstr;
using testing::Not;

// Fixture for an upload that asks before it sends its body. The wait is ten minutes, so in tests
// that keep it a body that goes out was released by an answer and not by the timer.
class expect_100 : public testing::Test {
protected:
  expect_100() {
    client.upload(content).set(WEXAOPT_EXPECT_100_TIMEOUT_MS, 600000L);
    client.set_list(WEXAOPT_HTTPHEADER, {"Expect: 100-continue"});
  }

  // Reads exactly as many bytes as the body has and returns them as the reply, so the client's
  // received body shows what the server got.
  void echo_body(peer& from) const { from.write(http_reply(from.read(content.size()))); }

  const std::string content = "the body";
  test::transfer client;
};

TEST_F(expect_100, the_body_follows_the_go_ahead) {
  test::scripted_server server([&](peer& from) {
    from.read_head();
    from.trickle("HTTP/1.1 100 Continue\r\n\r\n");
    echo_body(from);
  });
  ASSERT_EQ(client.perform(server.url()), WEXAE_OK);
  EXPECT_EQ(client.body, content);
  // Without this check a body released by the timer would pass as well.
  EXPECT_THAT(client.log, Not(HasSubstr("Done waiting")));
}

TEST_F(expect_100, the_body_follows_a_silence) {
  test::scripted_server server([&](peer& from) {
    from.read_head();
    echo_body(from);
  });
  // The server never sends a 100 here, so only the timer can release the body, at once or after 20
  // ms. Each round closes its connection because the script serves a single request.
  for (const long wait : {0L, 20L}) {
    client.upload(content)
        .set(WEXAOPT_EXPECT_100_TIMEOUT_MS, wait)
        .set(WEXAOPT_CLOSE_CONNECTION, 1L);
    ASSERT_EQ(client.perform(server.url()), WEXAE_OK);
    EXPECT_EQ(client.body, content);
    EXPECT_THAT(client.log, HasSubstr("Done waiting for 100-continue"));
  }
}

TEST_F(expect_100, a_417_makes_the_request_go_again_without_asking) {
  test::scripted_server server([&](peer& from) {
    // Refuses as long as the request still carries the header. The repeated request without it
    // leaves the loop, on the same connection, and gets its body echoed.
    while (from.read_head().find("Expect") != std::string::npos)
      from.write(http_reply("no", "417 Expectation Failed"));
    echo_body(from);
  });
  ASSERT_EQ(client.perform(server.url()), WEXAE_OK);
  EXPECT_EQ(client.body, content);
  EXPECT_THAT(client.log, HasSubstr("Got HTTP failure 417 while waiting for a 100"));
}

TEST_F(expect_100, a_417_during_the_body_makes_it_start_over) {
  const std::string large(32000000, 'x'); // More than the sockets' buffers hold.
  std::promise<void> repeated;
  test::scripted_server server([&](peer& from) {
    // The script serves two connections: the first request has the header and ends in a 417, the
    // repeated one lacks it and must bring the whole body from its first byte.
    if (from.read_head().find("Expect") == std::string::npos) {
      repeated.set_value();
      from.write(http_reply(from.read(large.size()) == large ? "whole" : "damaged"));
      return;
    }
    // Waiting for one byte makes sure that the body is under way before the 417 goes out.
    from.read(1);
    from.write(http_reply("no", "417 Expectation Failed"));
    repeated.get_future().wait_for(std::chrono::seconds(30)); // Reads nothing, stays open.
  });
  // No wait at all, so the body starts before any answer.
  client.upload(large).set_list(WEXAOPT_HTTPHEADER, {}).set(WEXAOPT_EXPECT_100_TIMEOUT_MS, 0L);
  ASSERT_EQ(client.perform(server.url()), WEXAE_OK);
  EXPECT_EQ(client.body, "whole");
  EXPECT_THAT(client.log, HasSubstr("Got HTTP failure 417 while sending data"));
}

TEST_F(expect_100, a_final_answer_keeps_the_body_back_and_ends_the_connection) {
  for (const auto* status : {"200 OK", "403 Forbidden"}) {
    std::promise<std::string> until_closed;
    auto received = until_closed.get_future();
    test::scripted_server server([&](peer& from) {
      from.read_head();
      from.write(http_reply("answer", status));
      // Returns only once the client has closed, so the bounded wait below fails if the connection
      // is kept open. An empty result proves that no byte of the body was sent.
      until_closed.set_value(from.read_to_end());
    });
    ASSERT_EQ(client.perform(server.url()), WEXAE_OK);
    EXPECT_EQ(client.body, "answer");
    ASSERT_EQ(received.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(received.get(), "");
  }
}

TEST_F(expect_100, the_body_can_be_sent_in_spite_of_an_error) {
  test::scripted_server server([&](peer& from) {
    from.read_head();
    // The head goes out before the body is read, and the echoed body then completes the answer.
    // Its length of 8 must match the size of "the body".
    from.write("HTTP/1.1 403 Forbidden\r\nContent-Length: 8\r\n\r\n");
    from.write(from.read(content.size()));
  });
  ASSERT_EQ(client.set(WEXAOPT_KEEP_SENDING, 1L).perform(server.url()), WEXAE_OK);
  EXPECT_EQ(client.body, content);
}

} // namespace
