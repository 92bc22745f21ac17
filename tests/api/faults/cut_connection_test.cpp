// The server's side ends at every byte: what is cut is never a success, a hang or wrong bytes.
#include <sstream>

#include <sys/socket.h>

#include <gmock/gmock.h>

#include "support/files.h"
#include "support/scripted_ftp.h"

namespace test {
namespace {

using testing::StartsWith;

const std::string content = "A body that is long enough to compress, compress and compress.\n";

// The body must be longer than 20 bytes: a shorter one makes `substr` throw, and one of just 20
// gives an empty second chunk, which would end the body early.
std::string chunked_reply(const std::string& body, const std::string& headers = "") {
  std::ostringstream reply;
  // Chunk sizes are hexadecimal. The 63 bytes of `content` split into 20 and 43, sent as 14 and
  // 2b.
  reply << "HTTP/1.1 200 OK\r\n" << headers << "Transfer-Encoding: chunked\r\n\r\n" << std::hex;
  for (const auto& chunk : {body.substr(0, 20), body.substr(20)})
    reply << chunk.size() << ";name=value\r\n" << chunk << "\r\n";
  return reply.str() + "0\r\nTrailer: field\r\n\r\n";
}

// Bytes that came before the cut may have been delivered, but they must be the start of the
// content. A timeout counts as a hang, even though it is an error.
void expect_clean_failure(WEXAcode code, const transfer& client) {
  EXPECT_NE(code, WEXAE_OK);
  EXPECT_NE(code, WEXAE_TIMED_OUT);
  EXPECT_THAT(content, StartsWith(client.body));
}

struct response {
  const char* name;
  std::string bytes;
};

class cut_response : public testing::TestWithParam<response> {
protected:
  cut_response() { client.set(WEXAOPT_ACCEPT_ENCODING, ""); }

  const std::string& whole = GetParam().bytes;
  transfer client;
};

TEST_P(cut_response, fails_whether_the_connection_is_closed_or_reset) {
  for (const bool reset : {false, true}) {
    const scripted_server server([&](peer& peer) {
      peer.read_request();
      // The connection's number is the length of the cut. Each cut ends its connection, so every
      // transfer makes a new one and the number keeps step with `cut` below. A new server for each
      // mode starts again at 0.
      peer.write(whole.substr(0, peer.number()));
      // Lingering for 0 seconds makes the close send a reset. With `l_onoff` at 0 it is an
      // ordinary close.
      const linger at_once{.l_onoff = reset, .l_linger = 0};
      setsockopt(peer.socket(), SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
    });
    for (std::size_t cut = 0; cut < whole.size() && !HasFailure(); ++cut) {
      SCOPED_TRACE((reset ? "reset after " : "closed after ") + whole.substr(0, cut));
      expect_clean_failure(client.perform(server.url()), client);
    }
  }
  // The complete reply must succeed, or the failures above could have come from the reply itself.
  const scripted_server server(whole);
  EXPECT_EQ(client.perform(server.url()), WEXAE_OK);
  EXPECT_EQ(client.body, content);
  RecordProperty("cut_points", static_cast<int>(whole.size()));
}

TEST_P(cut_response, on_a_reused_connection_fails_or_is_fetched_again_whole) {
  for (std::size_t cut = 0; cut < whole.size() && !HasFailure(); ++cut) {
    SCOPED_TRACE("closed after " + whole.substr(0, cut));
    const scripted_server server([&](peer& peer) {
      // Connection 0 serves one whole reply and then the cut one. If the client tries again on a
      // new connection, it gets everything.
      if (peer.number() == 0) {
        peer.read_request();
        peer.write(http_reply("first"));
      }
      peer.read_request();
      peer.write(whole.substr(0, peer.number() == 0 ? cut : whole.size()));
    });
    ASSERT_EQ(client.perform(server.url()), WEXAE_OK);
    if (const auto code = client.perform()) {
      // With nothing of the reply received, the request on the reused connection has to be
      // repeated on a new one, so a cut of 0 may not fail.
      EXPECT_NE(cut, 0U);
      expect_clean_failure(code, client);
    } else {
      EXPECT_EQ(client.body, content);
      EXPECT_EQ(server.connections(), 2);
    }
  }
}

const std::string gzip_field = "Content-Encoding: gzip\r\n";

INSTANTIATE_TEST_SUITE_P(
    http, cut_response,
    testing::Values(response{"sized", http_reply(content)},
                    response{"sized_after_interim",
                             "HTTP/1.1 103 Early Hints\r\n\r\n" + http_reply(content)},
                    response{"chunked", chunked_reply(content)},
                    response{"gzip_sized", http_reply(gzip(content), "200 OK", gzip_field)},
                    response{"gzip_chunked", chunked_reply(gzip(content), gzip_field)}),
    [](const auto& row) { return row.param.name; });

/// An empty body is no fault, and neither is a missing checksum, which some servers never send.
TEST(cut_gzip, fails_even_where_only_the_close_ends_the_body) {
  // The checksum and the length, four bytes each, which follow the compressed data.
  constexpr std::size_t gzip_trailer_size = 8;
  const auto packed = gzip(content);
  transfer client;
  client.set(WEXAOPT_ACCEPT_ENCODING, "");
  for (std::size_t cut = 1; cut <= packed.size() && !HasFailure(); ++cut) {
    SCOPED_TRACE("closed after " + std::to_string(cut) + " bytes");
    // Without a length or chunks the close is a regular end of the body, so only the gzip data can
    // tell that something is missing.
    const scripted_server server("HTTP/1.1 200 OK\r\n" + gzip_field + "\r\n" +
                                 packed.substr(0, cut));
    const auto code = client.perform(server.url());
    // For 70 packed bytes, cuts of 1 to 61 must fail. From 62 on the compressed data is complete,
    // and the content must come out whole.
    if (cut < packed.size() - gzip_trailer_size) {
      expect_clean_failure(code, client);
    } else {
      EXPECT_EQ(code, WEXAE_OK);
      EXPECT_EQ(client.body, content);
    }
  }
}

// Built from `content` during static initialisation, so it must stay below it in this file.
const std::string size_reply = "213 " + std::to_string(content.size());

/// Cuts ever later, until the transfer succeeds. That takes the last byte of the final reply.
void cut_control_connection(transfer& client, std::string_view path) {
  // The loop has no upper bound: it ends at the first success or the first failed check.
  for (int cut = 0; !testing::Test::HasFailure(); ++cut) {
    SCOPED_TRACE("closed after " + std::to_string(cut) + " bytes");
    const scripted_ftp server({{"SIZE", size_reply}, {"<file>", content}, {"<listing>", content}},
                              cut);
    const auto code = client.perform(server.url(path));
    // The line counts only with its line end, so the whole final reply must have arrived. Until
    // then even a complete file has to be reported as a failure.
    if (client.log.find("< 226 Done\r\n") != std::string::npos) {
      EXPECT_EQ(code, WEXAE_OK);
      return testing::Test::RecordProperty("cut_points", cut);
    }
    expect_clean_failure(code, client);
  }
}

TEST(cut_ftp_control, fails_a_download) {
  transfer client;
  cut_control_connection(client, "/directory/file");
  EXPECT_EQ(client.body, content);
}

TEST(cut_ftp_control, fails_a_listing) {
  transfer client;
  // Without EPSV the client asks for the data port with PASV, so the cuts fall into that exchange
  // as well.
  cut_control_connection(client.set(WEXAOPT_FTP_USE_EPSV, 0L), "/");
  EXPECT_EQ(client.body, content);
}

TEST(cut_ftp_control, fails_an_upload) {
  transfer client;
  cut_control_connection(client.read_from(content).set(WEXAOPT_UPLOAD, 1L), "/file");
}

TEST(cut_ftp_data, is_a_partial_file_if_any_reply_tells) {
  const auto opening = "150 Here (" + std::to_string(content.size()) + " bytes)";
  // In turn, the size comes from the SIZE reply, from the text of the opening reply, here "150
  // Here (63 bytes)", or not at all, with the final reply reporting the abort.
  const ftp_replies ways_to_tell[]{{{"SIZE", size_reply}},
                                   {{"SIZE", "502 No"}, {"RETR", opening}},
                                   {{"SIZE", "502 No"}, {"<final>", "426 Aborted"}}};
  // Copied, since each cut puts its own file into the replies.
  for (auto replies : ways_to_tell) {
    // Stops short of the full length, at which the file would be complete.
    for (std::size_t cut = 0; cut < content.size() && !HasFailure(); ++cut) {
      replies["<file>"] = content.substr(0, cut);
      const scripted_ftp server(replies);
      transfer client(server.url());
      EXPECT_EQ(client.perform(), WEXAE_PARTIAL_FILE) << "closed after " << cut << " bytes";
      EXPECT_THAT(content, StartsWith(client.body));
    }
  }
}

} // namespace
} // namespace test
