// A pause that a callback asks for with wexa_easy_pause_set() holds from that call on, however the
// body is framed and coded: what the decoders still give waits for the end of the pause.
#include <set>
#include <sstream>
#include <vector>

#include "engine_test.h"
#include "support/scripted_ftp.h"

namespace test {
namespace {

struct body {
  const char* name;
  std::string reply;
  std::string content; ///< What the write callback must be given, once.
  std::string trailer; ///< Its line; the empty one after it is not passed on.

  /// What the header callback must be given, once.
  std::string head() const { return reply.substr(0, reply.find("\r\n\r\n") + 4) + trailer; }
};

void PrintTo(const body& row, std::ostream* out) {
  *out << row.name;
}

const std::string ok_line = "HTTP/1.1 200 OK\r\n";
const std::string gzip_field = "Content-Encoding: gzip\r\n";

const std::string trailer = "X-Check: last\r\n";

/// Chunks of `size` bytes, and the trailer.
std::string chunked_reply(const std::string& fields, std::string_view bytes, std::size_t size) {
  std::ostringstream reply;
  reply << ok_line << fields << "Transfer-Encoding: chunked\r\n\r\n" << std::hex;
  for (; !bytes.empty(); bytes.remove_prefix(std::min(size, bytes.size())))
    reply << std::min(size, bytes.size()) << "\r\n" << bytes.substr(0, size) << "\r\n";
  return reply.str() + "0\r\n" + trailer + "\r\n";
}

body plain() {
  auto content = random_bytes(300000);
  return {"plain", http_reply(content), content};
}

body many_chunks() {
  auto content = random_bytes(200000);
  return {"many_chunks", chunked_reply("", content, 100), content, trailer};
}

// Each read inflates to many pieces for the write callback.
std::string compressible() {
  return random_bytes(100000) + std::string(900000, 'z');
}

body gzipped() {
  auto content = compressible();
  return {"gzip", http_reply(gzip(content), "200 OK", gzip_field), content};
}

body gzipped_chunks() {
  auto content = compressible();
  return {"gzip_in_chunks", chunked_reply(gzip_field, gzip(content), 300), content, trailer};
}

/// Pauses the transfer from every call of the write and the header callbacks, and takes it all.
struct pausing_sink {
  WEXA* handle = nullptr;
  bool paused = false;
  int calls_while_paused = 0;
  std::string head;
  std::string taken;

  static std::size_t write(char* bytes, std::size_t, std::size_t count, void* data) {
    auto& self = *static_cast<pausing_sink*>(data);
    return self.take_and_pause(self.taken, bytes, count);
  }
  static std::size_t header(char* bytes, std::size_t, std::size_t count, void* data) {
    auto& self = *static_cast<pausing_sink*>(data);
    return self.take_and_pause(self.head, bytes, count);
  }

  std::size_t take_and_pause(std::string& into, const char* bytes, std::size_t count) {
    calls_while_paused += paused;
    into.append(bytes, count);
    paused = true;
    return wexa_easy_pause_set(handle, WEXAPAUSE_RECV) == WEXAE_OK ? count : WEXA_WRITEFUNC_ERROR;
  }
};

class pausing_download : public testing::Test {
protected:
  /// Runs a download to its end, and resumes it from the loop whenever a callback has paused it.
  WEXAcode run(const std::string& url) {
    transfer& download = group.add(url);
    out.handle = download.get();
    download.set(WEXAOPT_ACCEPT_ENCODING, "").set(WEXAOPT_VERBOSE, 0L);
    download.set(WEXAOPT_WRITEFUNCTION, &pausing_sink::write).set(WEXAOPT_WRITEDATA, &out);
    download.set(WEXAOPT_HEADERFUNCTION, &pausing_sink::header).set(WEXAOPT_HEADERDATA, &out);
    while (!group.finished(download) && !HasFailure()) {
      group.run_until([&] { return out.paused || group.finished(download); });
      // Once the transfer has ended it has no connection to resume.
      if (std::exchange(out.paused, false) && !group.finished(download)) {
        EXPECT_EQ(wexa_easy_pause_set(download.get(), WEXAPAUSE_NONE), WEXAE_OK);
      }
    }
    return group.finished(download) ? group.result(download) : WEXAE_ABORTED;
  }

  multi group;
  pausing_sink out;
};

class pausing : public pausing_download, public testing::WithParamInterface<body> {};

TEST_P(pausing, from_a_callback_holds_until_resumed_and_loses_nothing) {
  const body& row = GetParam();
  scripted_server server(row.reply);
  EXPECT_EQ(run(server.url()), WEXAE_OK);
  EXPECT_EQ(out.calls_while_paused, 0);
  EXPECT_EQ(out.head, row.head());
  EXPECT_EQ(out.taken.size(), row.content.size());
  EXPECT_TRUE(out.taken == row.content);
}

INSTANTIATE_TEST_SUITE_P(bodies, pausing,
                         testing::Values(plain(), many_chunks(), gzipped(), gzipped_chunks()),
                         [](const auto& row) { return row.param.name; });

// FTP's dialogue goes on while the transfer is paused, and its final reply comes as the request
// ends, after which no pause can be lifted: those lines are delivered rather than held for ever.
TEST_F(pausing_download, from_the_header_callback_loses_no_line_of_a_dialogue) {
  const ftp_replies replies{
      {"SIZE", "213 10"}, {"<file>", "file bytes"}, {"<final>", "226-one\r\n226-two\r\n226 done"}};
  const scripted_ftp server(replies);
  EXPECT_EQ(run(server.url()), WEXAE_OK);
  EXPECT_THAT(out.head, testing::StartsWith("220-Welcome\r\n220 Ready\r\n"));
  EXPECT_THAT(out.head, testing::EndsWith("150 Here\r\n226-one\r\n226-two\r\n226 done\r\n"));
  EXPECT_EQ(out.taken, "file bytes");
}

/// Refuses each header line that starts with `refused` once, with a pause by its answer, and takes
/// it when it is offered again after the pause.
struct refusing_sink {
  std::string refused;
  WEXA* handle = nullptr;
  bool paused = false;
  int resumes = 0;
  int calls_since_pause = 0;
  int calls_while_paused = 0;
  std::string head;
  std::string taken;
  std::set<std::string> seen;
  bool fails_after_pause = false;

  static std::size_t write(char* bytes, std::size_t, std::size_t count, void* data) {
    auto& self = *static_cast<refusing_sink*>(data);
    self.calls_while_paused += self.paused;
    self.taken.append(bytes, count);
    return count;
  }
  static std::size_t header(char* bytes, std::size_t, std::size_t count, void* data) {
    auto& self = *static_cast<refusing_sink*>(data);
    const std::string_view line(bytes, count);
    self.calls_while_paused += self.paused;
    if (line.starts_with(self.refused) && self.seen.emplace(line).second) {
      self.paused = true;
      return WEXA_WRITEFUNC_PAUSE;
    }
    if (line.starts_with(self.refused) && self.fails_after_pause)
      return WEXA_WRITEFUNC_ERROR;
    self.head += line;
    return count;
  }
  /// How a program that performs with wexa_easy_perform() may lift a pause: here not at the first
  /// call after it, which comes before the request ends.
  static int progress(void* data, wexa_off_t, wexa_off_t, wexa_off_t, wexa_off_t) {
    auto& self = *static_cast<refusing_sink*>(data);
    self.calls_since_pause = self.paused ? self.calls_since_pause + 1 : 0;
    if (self.calls_since_pause == 2)
      self.resume();
    return 0;
  }

  void resume() {
    paused = false;
    ++resumes;
    EXPECT_EQ(wexa_easy_pause_set(handle, WEXAPAUSE_NONE), WEXAE_OK);
  }

  void hook_into(transfer& download) {
    handle = download.get();
    download.set(WEXAOPT_WRITEFUNCTION, &write).set(WEXAOPT_WRITEDATA, this);
    download.set(WEXAOPT_HEADERFUNCTION, &header).set(WEXAOPT_HEADERDATA, this);
  }
};

struct refused_line {
  const char* name;
  std::string refused;
  std::vector<std::string> postquote;
};

void PrintTo(const refused_line& row, std::ostream* out) {
  *out << row.name;
}

class pausing_at_the_end : public testing::TestWithParam<refused_line> {
protected:
  void SetUp() override { out.refused = GetParam().refused; }

  /// The request's last lines are held and then delivered, once, in order.
  void expect_all_delivered(WEXAcode result) {
    EXPECT_EQ(result, WEXAE_OK);
    EXPECT_EQ(out.resumes, 1);
    EXPECT_EQ(out.calls_while_paused, 0);
    EXPECT_EQ(out.taken, "file bytes");
    std::string end = "150 Here\r\n226-one\r\n226 done\r\n";
    for (const auto& command : GetParam().postquote)
      end += command == "NOOP" ? "200 noop\r\n" : "250 site\r\n";
    EXPECT_THAT(out.head, testing::EndsWith(end));
  }

  const scripted_ftp server{{{"SIZE", "213 10"},
                             {"<file>", "file bytes"},
                             {"<final>", "226-one\r\n226 done"},
                             {"NOOP", "200 noop"},
                             {"SITE x", "250 site"}}};
  refusing_sink out;
};

// The final reply and the replies to the commands after the transfer come as the request ends: a
// pause there holds them until it is lifted, and the transfer is not over before they are taken.
TEST_P(pausing_at_the_end, of_an_ftp_request_by_the_answer_loses_no_line) {
  multi group;
  transfer& download = group.add(server.url());
  out.hook_into(download);
  download.set_list(WEXAOPT_POSTQUOTE, GetParam().postquote);
  while (!group.finished(download) && !HasFailure()) {
    group.run_until([&] { return out.paused || group.finished(download); });
    if (out.paused) {
      EXPECT_FALSE(group.finished(download)) << "over while it held a line";
      out.resume();
    }
  }
  expect_all_delivered(group.finished(download) ? group.result(download) : WEXAE_ABORTED);
}

// The same with no multi handle of the program's own, where only another callback can lift it.
TEST_P(pausing_at_the_end, of_an_ftp_request_by_wexa_easy_perform_loses_no_line) {
  transfer download(server.url());
  out.hook_into(download);
  download.set_list(WEXAOPT_POSTQUOTE, GetParam().postquote);
  download.set(WEXAOPT_NOPROGRESS, 0L);
  download.set(WEXAOPT_XFERINFOFUNCTION, &refusing_sink::progress);
  download.set(WEXAOPT_XFERINFODATA, &out);
  expect_all_delivered(wexa_easy_perform(download.get()));
}

// A held line that the callback fails on as it goes out fails the transfer.
TEST_P(pausing_at_the_end, of_an_ftp_request_fails_it_if_the_held_line_fails) {
  multi group;
  transfer& download = group.add(server.url());
  out.hook_into(download);
  out.fails_after_pause = true;
  download.set_list(WEXAOPT_POSTQUOTE, GetParam().postquote);
  group.run_until([&] { return out.paused || group.finished(download); });
  ASSERT_FALSE(group.finished(download));
  EXPECT_EQ(wexa_easy_pause_set(download.get(), WEXAPAUSE_NONE), WEXAE_WRITE_FAILED);
  group.run_until([&] { return group.finished(download); });
  EXPECT_EQ(group.result(download), WEXAE_WRITE_FAILED);
}

INSTANTIATE_TEST_SUITE_P(
    lines, pausing_at_the_end,
    testing::Values(refused_line{"final_reply", "226-one"}, refused_line{"its_last_line", "226 "},
                    refused_line{"postquote_reply", "200 noop", {"NOOP", "SITE x"}},
                    refused_line{"last_postquote_reply", "250 site", {"NOOP", "SITE x"}}),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace test
