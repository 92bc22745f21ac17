#include <gmock/gmock.h>

#include <wexa/wexa.h>

#include "http/mime_reader.h"
#include "support/files.h"
#include "unit/http/offline.h"
#include "unit/mime/reading.h"

namespace {

using test::offline_transfer;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using wexa::request_method;

const std::string get = "GET / HTTP/1.1\r\n";
const std::string host = "Host: example.test\r\n";

class http_request : public testing::Test, protected offline_transfer {
protected:
  void upload(request_method method, std::string bytes, wexa_off_t size) {
    source.bytes = std::move(bytes);
    source.offset = 0;
    transfer.state.method = method;
    transfer.state.upload_size = size;
    transfer.state.error_buffer_written = false;
    transfer.set.read_function = test::source::read;
    transfer.set.read_data = &source;
  }

  /// A form whose one part is read from `source`.
  void post_form(wexa_off_t part_size) {
    upload(request_method::post_mime, "content", 0);
    auto* form = wexa_mime_init(nullptr);
    source.attach(wexa_mime_addpart(form), part_size, false);
    transfer.mime_post = wexa::make_owned<wexa_mimepart>();
    ASSERT_EQ(wexa_mime_subparts(transfer.mime_post.get(), form), WEXAE_OK);
    boundary = form->boundary();
  }

  void TearDown() override { transfer.mime_post.reset(); }

  test::source source;
  std::string boundary;
};

TEST_F(http_request, generated_lines_come_in_a_fixed_order) {
  upload(request_method::post, "", -1);
  conn.host = "::1";
  conn.ipv6_literal = true;
  conn.remote_port = 8080;
  transfer.state.query = "q=1";
  transfer.state.range = "0-9";
  transfer.state.referer = "from";
  transfer.set.user_agent = "agent";
  transfer.set.accept_encoding = "gzip";
  transfer.set.transfer_encoding = true;
  add_header("X-Own:  kept as written");
  add_header("connection: keep-alive ");
  EXPECT_EQ(head(), "POST /?q=1 HTTP/1.1\r\n"
                    "Host: [::1]:8080\r\n"
                    "Content-Range: bytes 0-9/*\r\n"
                    "User-Agent: agent\r\n"
                    "Accept: */*\r\n"
                    "Connection: keep-alive, TE\r\n"
                    "TE: gzip\r\n"
                    "Accept-Encoding: gzip\r\n"
                    "Referer: from\r\n"
                    "Transfer-Encoding: chunked\r\n"
                    "X-Own:  kept as written\r\n"
                    "Content-Type: application/x-www-form-urlencoded\r\n"
                    "Expect: 100-continue\r\n\r\n");
}

TEST_F(http_request, custom_headers_replace_suppress_or_are_skipped) {
  const std::string accept = "Accept: */*\r\n";
  const std::pair<const char*, std::string> cases[] = {
      {"host:\tother", "Host:\tother\r\n" + accept},
      {"Host:", accept},
      {"Host;", "Host:\r\n" + accept},
      {"Accept: ", host},
      {"accept: a/b", host + "accept: a/b\r\n"},
      {"Empty;", host + accept + "Empty:\r\n"},
      {"Odd; one", host + accept},
      {": nameless", host + accept},
      {"nothing", host + accept},
  };
  for (const auto& [line, lines] : cases) {
    offline_transfer request;
    request.add_header(line);
    EXPECT_EQ(request.head(), get + lines + "\r\n") << line;
  }
}

TEST_F(http_request, credentials_and_a_custom_host_stay_with_the_first_host) {
  for (const auto* line : {"Accept:", "Host: alias", "authorization: secret", "Cookie: secret"})
    add_header(line);
  const std::string secrets = "authorization: secret\r\nCookie: secret\r\n\r\n";
  const auto alias = get + "Host: alias\r\n";
  EXPECT_EQ(head(), alias + secrets);

  transfer.state.following_redirect = true;
  conn.host = "EXAMPLE.test";
  EXPECT_EQ(head(), alias + secrets);
  conn.handler = &wexa::https_handler();
  EXPECT_EQ(head(), alias + "\r\n");
  conn.handler = &wexa::http_handler();
  conn.remote_port = 81;
  EXPECT_EQ(head(), alias + "\r\n");
  conn.remote_port = 80;
  conn.host = "other.test";
  EXPECT_EQ(head(), get + "Host: other.test\r\n\r\n");
  transfer.set.unrestricted_auth = true;
  EXPECT_EQ(head(), get + "Host: other.test\r\n" + secrets);
}

TEST_F(http_request, asks_before_it_sends_a_large_body) {
  upload(request_method::put, "", 1048576);
  EXPECT_THAT(head(), EndsWith("Content-Length: 1048576\r\n\r\n"));
  upload(request_method::put, "", 1048577);
  EXPECT_THAT(head(), EndsWith("Content-Length: 1048577\r\nExpect: 100-continue\r\n\r\n"));
  add_header("Expect:");
  EXPECT_THAT(head(), Not(HasSubstr("Expect")));
}

TEST_F(http_request, a_server_that_spoke_1_0_gets_no_chunks) {
  conn.http_version = 10;
  upload(request_method::put, "", 2000000);
  EXPECT_EQ(head(), "PUT / HTTP/1.0\r\n" + host + "Accept: */*\r\nContent-Length: 2000000\r\n\r\n");
  upload(request_method::put, "", -1);
  EXPECT_EQ(head(), "25 Chunky upload is not supported by HTTP 1.0");
}

TEST_F(http_request, a_resumed_upload_names_its_range) {
  transfer.state.resume_from = transfer.set.resume_from = 4;
  transfer.state.range = "4-";
  upload(request_method::put, "0123456789", 10);
  EXPECT_THAT(head(), HasSubstr("Content-Range: bytes 4-9/10\r\nAccept: */*\r\nContent-Length: 6"));
  EXPECT_EQ(body(100), "456789");

  upload(request_method::put, "0123456789", -1);
  EXPECT_EQ(head(), "25 Unable to resume from offset 4");

  transfer.state.resume_from = transfer.set.resume_from = -1;
  upload(request_method::put, "0123456789", 10);
  EXPECT_THAT(head(), HasSubstr("Content-Range: bytes 0-9/10\r\n"));
}

TEST_F(http_request, a_url_cannot_add_lines) {
  transfer.state.query = "a HTTP/1.1\r\nInjected: yes";
  EXPECT_THAT(head(), testing::StartsWith("3 URL rejected"));
}

TEST_F(http_request, the_head_has_a_limit) {
  add_header(("X: " + std::string(1048576, 'x')).c_str());
  EXPECT_EQ(head(), "100 HTTP request too large");
}

TEST_F(http_request, chunks_hold_the_body_whatever_the_buffer) {
  add_header("Transfer-Encoding: chunked");
  add_header("Expect:");
  const auto bytes = test::random_bytes(70000);
  for (const std::size_t buffer_size : {1, 1023, 1024, 4107, 4108, 65536, 200000})
    for (const std::size_t step : {15, 16, 100000}) {
      upload(request_method::post, bytes, std::ssize(bytes));
      source.step = step;
      EXPECT_THAT(head(), Not(HasSubstr("Content-Length")));
      const auto echo =
          test::receive(test::ok + "Transfer-Encoding: chunked\r\n\r\n" + body(buffer_size));
      EXPECT_TRUE(echo.reusable && echo.body == bytes) << buffer_size << ' ' << step;
    }
}

TEST_F(http_request, trailers_follow_the_last_chunk) {
  int answer = 0;
  transfer.set.trailer_data = &answer;
  transfer.set.trailer_function = [](wexa_slist** trailers, void* data) {
    for (const auto* line : {"Sum: 1", "Tight:2", "None"})
      *trailers = wexa_slist_append(*trailers, line);
    return *static_cast<int*>(data);
  };
  add_header("Expect:");
  for (const auto* ending :
       {"0\r\nSum: 1\r\n\r\n", "[42 operation aborted by trailing headers callback]"}) {
    upload(request_method::put, "hello", -1);
    head();
    EXPECT_EQ(body(4096), std::string("5\r\nhello\r\n") + ending);
    ++answer;
  }
}

TEST_F(http_request, a_form_is_sent_to_its_last_byte) {
  add_header("Content-Type: multipart/related");
  for (const std::size_t buffer_size : {1, 4, 109, 4096}) {
    post_form(7);
    EXPECT_THAT(head(), EndsWith("*/*\r\nContent-Length: 113\r\n"
                                 "Content-Type: multipart/related; boundary=" +
                                 boundary + "\r\n\r\n"));
    EXPECT_EQ(body(buffer_size), "--" + boundary + "\r\n\r\ncontent\r\n--" + boundary + "--\r\n");
  }
  EXPECT_EQ(head(), "65 Cannot rewind mime/post data");
}

TEST_F(http_request, a_form_fails_after_the_bytes_that_it_had) {
  add_header("Content-Type: a/b");
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "--\r\n[26 client mime read EOF fail, only 113/116 of needed bytes read]"},
      {WEXA_READFUNC_ABORT, "content[42 operation aborted by callback]"},
      {WEXA_READFUNC_ERROR, "content[26 read error getting mime data]"},
      {4, "content[26 read function returned funny value]"},
  };
  for (const auto& [answer, ending] : cases) {
    post_form(10);
    source.last_answer = answer;
    head();
    EXPECT_THAT(body(4096), EndsWith(ending));
  }
}

TEST_F(http_request, a_form_can_skip_its_start) {
  const std::pair<wexa_off_t, WEXAcode> cases[] = {
      {109, WEXAE_OK}, {111, WEXAE_PARTIAL_FILE}, {112, WEXAE_READ_FAILED}};
  for (const auto& [offset, code] : cases) {
    post_form(7);
    ASSERT_EQ(wexa::reader_use_mime(transfer, *transfer.mime_post), WEXAE_OK);
    EXPECT_EQ(wexa::reader_resume_at(transfer, offset), code);
    if (!code) {
      EXPECT_EQ(body(4096), "\r\n");
    }
  }
}

} // namespace
