#include "http/fields.h"
#include "unit/http/offline.h"

namespace {

using namespace std::literals;
using namespace test;

const std::string five_bytes = "Content-Length: 5\r\n\r\nhello";
const std::string cut_short = "transfer closed with outstanding read data remaining";

TEST(http_response, status_lines) {
  const auto subversion = "Unsupported HTTP/1 subversion in response";
  expect_responses({
      {ok + five_bytes, "hello"},
      {"HTTP/1.0\t404\n\nto the end", "to the end"},
      {"HTTP/1.2 200 OK\r\n", "", WEXAE_UNSUPPORTED_PROTOCOL, subversion},
      {"HTTP/1.1 2000\r\n", "", WEXAE_UNSUPPORTED_PROTOCOL, subversion},
      {"HTTP/2 200\r\n", "", WEXAE_UNSUPPORTED_PROTOCOL,
       "Unsupported HTTP version (2.0) in response"},
      {"HTTP/4 200\r\n", "", WEXAE_UNSUPPORTED_PROTOCOL, "Unsupported HTTP version in response"},
      {"HTTP/1.1 099 \r\n\r\n", "", WEXAE_UNSUPPORTED_PROTOCOL,
       "Unsupported response code in HTTP response"},
      {"HTTPS\r\n", "", WEXAE_UNSUPPORTED_PROTOCOL, "Received HTTP/0.9 when not allowed"},
      {"HTTP/1.1 100 Continue\r\n\r\nhello", "", WEXAE_BAD_REPLY, "Invalid status line"},
      {"HTTP/1.1 101 Switching\r\n\r\nother", "other"},
      {"HTTP/1.0 101 Switching\r\n\r\n", "", WEXAE_BAD_REPLY, "unexpected 101 response code"},
  });
}

TEST(http_response, an_odd_status_line_passes_for_200_unless_it_names_an_error) {
  wexa_slist alias{const_cast<char*>("ICY 404"), nullptr};
  const auto setup = [&](WEXA& transfer) {
    transfer.set.status_aliases = &alias;
    transfer.set.fail_on_error = true;
  };
  expect_responses(
      {{"icy 404 but fine\r\n\r\nradio", "radio"},
       {"HTTP/2.0 200 OK\r\n\r\nodd", "odd"},
       {"http/1.1 503 Busy\r\n\r\n", "", WEXAE_HTTP_ERROR_STATUS,
        "The requested URL returned error: 503"},
       {"ICY 200\r\n", "", WEXAE_UNSUPPORTED_PROTOCOL, "Received HTTP/0.9 when not allowed"}},
      setup);
}

TEST(http_response, without_a_head_is_all_body_if_allowed) {
  const auto allow = [](WEXA& transfer) { transfer.set.http09_allowed = true; };
  expect_responses({{"HTML\r\n\r\nmore", "HTML\r\n\r\nmore"}}, allow);
  const std::string endless_line(200000, 'x');
  EXPECT_EQ(receive(endless_line, allow).body, endless_line);
}

TEST(http_response, header_lines) {
  const auto invalid_length = "Invalid Content-Length: value";
  expect_responses({
      {ok + "A: b\r\n folded\r\n" + five_bytes, "hello"},
      {ok + " folded\r\n", "", WEXAE_BAD_REPLY, "Header without colon"},
      {ok + "A: b\r\nnone\r\n", "", WEXAE_BAD_REPLY, "Header without colon"},
      {ok + "A: \0\r\n"s, "", WEXAE_BAD_REPLY, "Nul byte in header"},
      {ok + "content-length:5 , 5\r\n" + five_bytes, "hello"},
      {ok + "Content-Length: 3\r\n" + five_bytes, "", WEXAE_BAD_REPLY, invalid_length},
      {ok + "Content-Length: 3, 5\r\n", "", WEXAE_BAD_REPLY, invalid_length},
      {ok + "Content-Length: 0x10\r\n", "", WEXAE_BAD_REPLY, invalid_length},
      {ok + "Content-Length: -1\r\n", "", WEXAE_BAD_REPLY, invalid_length},
      {ok + "Content-Length: 99999999999999999999\r\n\r\nall", "all"},
      {"HTTP/1.1 204 None\r\nContent-Length: junk\r\n\r\n", ""},
  });
}

TEST(http_response, cut_short_is_a_failure) {
  expect_responses({
      {"", "", WEXAE_EMPTY_REPLY, "Empty reply from server"},
      {"HTTP/1.1 2", "", WEXAE_EMPTY_REPLY, "Empty reply from server"},
      {"HTTP/1.1 100 Continue\r\n\r\n", "", WEXAE_EMPTY_REPLY, "Empty reply from server"},
      {ok + "Server: x\r\n", "", WEXAE_PARTIAL_FILE, cut_short},
      {ok + "Content-Length: 5\r\n", "", WEXAE_PARTIAL_FILE,
       "transfer closed with 5 bytes remaining to read"},
      {ok + "Content-Length: 5\r\n\r\nhe", "he", WEXAE_PARTIAL_FILE,
       "end of response with 3 bytes missing"},
  });
}

TEST(http_response, the_head_has_limits) {
  const auto head_of = [](std::size_t size) {
    std::string head = ok;
    while (size - head.size() > 2000)
      head += "A: " + std::string(995, 'a') + "\r\n";
    return head + "A: " + std::string(size - head.size() - 7, 'a') + "\r\n\r\n";
  };
  EXPECT_EQ(receive(head_of(307200)).code, WEXAE_OK);
  const auto outcome = receive(head_of(307201));
  EXPECT_EQ(outcome.code, WEXAE_RECV_FAILED);
  EXPECT_EQ(outcome.message, "Too large response headers: 307201 > 307200");
  EXPECT_EQ(receive(ok, [](WEXA& transfer) { transfer.info.header_size = 6144000; }).message,
            "Too large response headers: 6144017 > 6144000");
  EXPECT_EQ(receive(ok + std::string(102400, 'a')).code, WEXAE_TOO_LARGE);
}

TEST(http_response, says_whether_the_connection_can_be_used_again) {
  const std::pair<std::string, bool> cases[] = {
      {ok + five_bytes, true},
      {"HTTP/1.1 304 Same\r\n\r\n", true},
      {"HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\n" + five_bytes, true},
      {"HTTP/1.0 200 OK\r\n" + five_bytes, false},
      {ok + "Connection: TE, CLOSE\r\n" + five_bytes, false},
      {ok + "\r\nunbounded", false},
      {ok + five_bytes + " and more", false},
      {ok + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\nand more", false},
  };
  for (const auto& [response, reusable] : cases)
    EXPECT_EQ(receive(response).reusable, reusable) << response;
}

TEST(http_response, an_interim_response_decides_nothing) {
  const std::string head =
      "HTTP/1.1 103 Hints\r\nLink: x\r\n\r\n" + ok + "Content-Length: 5\r\n\r\n";
  const auto outcome = receive_split(head, [](WEXA& transfer) {
    transfer.set.no_body = true;
    transfer.state.method = wexa::request_method::head;
  });
  EXPECT_EQ(outcome, (response_outcome{.head = head, .reusable = true}));
}

TEST(http_response, every_error_status_fails_when_asked_to) {
  for (const auto& status : {"400"s, "401"s, "407"s, "416"s, "500"s}) {
    const auto head = "HTTP/1.1 " + status + " No\r\nContent-Length: 2\r\n\r\n";
    const auto outcome = receive(head + "no", [](WEXA& transfer) {
      transfer.set.fail_on_error = true;
      transfer.state.user = "someone";
    });
    EXPECT_EQ(outcome, (response_outcome{WEXAE_HTTP_ERROR_STATUS,
                                         "The requested URL returned error: " + status, "", head}));
  }
}

TEST(http_response, a_resumed_download_takes_only_what_continues_it) {
  const auto partial = "HTTP/1.1 206 Partial\r\nContent-Range: bytes "s;
  const auto no_ranges = "HTTP server does not seem to support byte ranges. Cannot resume.";
  const auto setup = [](WEXA& transfer) {
    transfer.state.resume_from = 7;
    transfer.set.fail_on_error = transfer.set.http09_allowed = true;
  };
  expect_responses({{"HTTP/1.1 103 Hints\r\n\r\n" + partial + "7-11/12\r\n" + five_bytes, "hello"},
                    {partial + "*/5\r\n" + five_bytes, "hello"},
                    {partial + "6-10/11\r\n" + five_bytes, "", WEXAE_RANGE_FAILED, no_ranges},
                    {ok + five_bytes, "", WEXAE_RANGE_FAILED, no_ranges},
                    {"no head", "", WEXAE_RANGE_FAILED, no_ranges},
                    {ok + "Content-Length: 7\r\n\r\nhave it", ""},
                    {"HTTP/1.1 416 Beyond\r\n" + five_bytes, ""},
                    {"HTTP/1.1 416 Beyond\r\nContent-Range: bytes */7\r\n" + five_bytes, ""},
                    {"HTTP/1.1 416 Beyond\r\nContent-Range: bytes */*\r\n" + five_bytes, ""},
                    {"HTTP/1.1 416 Beyond\r\nContent-Range: bytes */6\r\n" + five_bytes, "",
                     WEXAE_RESUME_FAILED, "Offset (7) was beyond file size (6)"}},
                   setup);
}

TEST(http_response, the_size_limit_spares_the_body_of_a_redirect) {
  const auto redirect = "HTTP/1.1 302 Found\r\nLocation: /next\r\n"s;
  const auto too_large = "Maximum file size exceeded";
  const auto setup = [](WEXA& transfer) {
    transfer.set.max_file_size = 4;
    transfer.set.follow_location = true;
  };
  expect_responses(
      {{ok + five_bytes, "", WEXAE_FILE_TOO_LARGE, too_large},
       {ok + "Content-Length: 99999999999999999999\r\n", "", WEXAE_FILE_TOO_LARGE, too_large},
       {redirect + "Connection: close\r\n" + five_bytes, ""}},
      setup);
}

TEST(http_response, a_time_condition_is_checked_if_the_server_ignores_it) {
  const auto setup = [](WEXA& transfer) {
    transfer.set.condition = wexa::time_condition::if_modified_since;
    transfer.set.condition_time = 784111777;
  };
  const auto modified = ok + "Last-Modified: ";
  expect_responses({{modified + "Sun, 06 Nov 1994 08:49:38 GMT\r\n" + five_bytes, "hello"},
                    {modified + "some day\r\n" + five_bytes, "hello"}},
                   setup);
  offline_transfer old(setup);
  EXPECT_EQ(old.receive({modified + "Sun, 06 Nov 1994 08:49:37 GMT\r\n" + five_bytes}).body, "");
  EXPECT_EQ(old.transfer.info.response_code, 304);
  EXPECT_TRUE(old.transfer.info.condition_unmet);
}

TEST(http_response, the_first_location_counts_and_holds_no_line_break) {
  offline_transfer moved([](WEXA& transfer) { transfer.set.follow_location = true; });
  const auto outcome = moved.receive({"HTTP/1.1 301 Moved\r\nLocation:\r\nLocation:  /a \rX: y\r\n"
                                      "Location: /b\r\nContent-Type: a/b \r\n",
                                      five_bytes});
  EXPECT_EQ(moved.transfer.req.next_url, "/a");
  EXPECT_EQ(moved.transfer.info.content_type, "a/b");
  EXPECT_EQ(outcome.body, "");
  EXPECT_TRUE(outcome.reusable);
}

TEST(http_response, retry_after_is_a_wait_from_now) {
  constexpr std::time_t now = 784111777;
  EXPECT_EQ(wexa::parse_retry_after("120", now), 120s);
  EXPECT_EQ(wexa::parse_retry_after("Sun, 06 Nov 1994 08:50:37 GMT", now), 60s);
  EXPECT_EQ(wexa::parse_retry_after("Sun, 06 Nov 1994 08:00:00 GMT", now), 0s);
  EXPECT_EQ(wexa::parse_retry_after("soon", now), 0s);
}

} // namespace
