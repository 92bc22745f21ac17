#include <deque>

#include <gmock/gmock.h>

#include "transfer/trace.h"

using namespace wexa;
using testing::ElementsAre;

namespace {

/// A transfer whose callbacks follow a script and keep a record.
struct chains : testing::Test {
  chains() {
    auto& set = transfer.set;
    set.write_data = set.header_data = set.read_data = set.debug_data = this;
    set.error_buffer = error;
    set.write_function = [](char* bytes, std::size_t, std::size_t count,
                            void* data) -> std::size_t {
      auto& self = *static_cast<chains*>(data);
      if (--self.calls_until_pause == 0 && !self.pause_takes)
        return WEXA_WRITEFUNC_PAUSE;
      // As wexa_easy_pause_set() does from inside the callback.
      self.transfer.req.recv_paused |= self.calls_until_pause == 0;
      return self.written.emplace_back(bytes, count).size();
    };
    set.read_function = [](char* buffer, std::size_t, std::size_t count, void* data) {
      auto& input = static_cast<chains*>(data)->input;
      if (input.empty())
        return std::size_t{0};
      count = input.front().copy(buffer, count);
      if (input.front().erase(0, count).empty())
        input.pop_front();
      return count;
    };
    set.debug_function = [](WEXA*, WEXAdebugtype, char* bytes, std::size_t length, void* data) {
      static_cast<chains*>(data)->written.emplace_back(bytes, length);
      return 0;
    };
  }

  WEXAcode read_all(std::string& bytes, std::size_t piece) {
    for (std::string buffer(piece, '\0');;) {
      const auto result = client_read(transfer, buffer);
      bytes.append(buffer, 0, result.count);
      if (result.code || result.end_of_stream)
        return result.code;
    }
  }

  WEXA transfer;
  char error[WEXA_ERROR_SIZE] = "";
  std::vector<std::string> written;
  int calls_until_pause = 0;
  bool pause_takes = false; ///< The pausing call takes its bytes, and pauses by the flag.
  std::deque<std::string> input;
};

} // namespace

TEST_F(chains, a_pause_holds_everything_in_order) {
  const std::string full(WEXA_MAX_WRITE_SIZE, 'a');
  calls_until_pause = 2;
  EXPECT_EQ(client_write(transfer, write_kind::body, full + "b"), WEXAE_OK);
  EXPECT_TRUE(output_paused(transfer) && transfer.req.recv_paused);
  for (const auto& [kind, bytes] : {std::pair{write_kind::body, "c"},
                                    {write_kind::header, "H1"},
                                    {write_kind::header, "H2"},
                                    {write_kind::body, "d"}})
    EXPECT_EQ(client_write(transfer, kind, bytes), WEXAE_OK);

  calls_until_pause = 3;
  EXPECT_EQ(output_resume(transfer), WEXAE_OK);
  EXPECT_THAT(written, ElementsAre(full, "bc", "H1"));
  EXPECT_EQ(output_resume(transfer), WEXAE_OK);
  EXPECT_THAT(written, ElementsAre(full, "bc", "H1", "H2", "d"));
}

TEST_F(chains, a_pause_holds_no_more_than_its_limit) {
  for (const bool takes : {false, true}) {
    req_reset(transfer);
    transfer.req.receiving = true;
    pause_takes = takes;
    calls_until_pause = 1;
    const std::size_t taken = takes ? WEXA_MAX_WRITE_SIZE : 0;
    EXPECT_EQ(client_write(transfer, write_kind::body, std::string((64 << 20) + taken, 'a')),
              WEXAE_OK);
    EXPECT_TRUE(output_paused(transfer) && transfer.req.recv_paused);
    EXPECT_EQ(client_write(transfer, write_kind::body, "b"), WEXAE_TOO_LARGE);
    EXPECT_EQ(output_resume(transfer), WEXAE_WRITE_FAILED);
  }
}

TEST_F(chains, a_body_is_delivered_up_to_its_limits) {
  transfer.req.maxdownload = 5;
  EXPECT_EQ(client_write(transfer, write_kind::body, "123"), WEXAE_OK);
  EXPECT_EQ(client_write(transfer, body_kind(true), ""), WEXAE_PARTIAL_FILE);
  EXPECT_STREQ(error, "end of response with 2 bytes missing");
  EXPECT_EQ(client_write(transfer, write_kind::body, "4567"), WEXAE_OK);
  EXPECT_TRUE(transfer.req.download_complete);

  req_reset(transfer);
  transfer.set.max_file_size = 2;
  EXPECT_EQ(client_write(transfer, write_kind::body, "abc"), WEXAE_FILE_TOO_LARGE);
  EXPECT_THAT(written, ElementsAre("123", "45", "ab"));
}

TEST_F(chains, line_ends_convert_alike_in_any_pieces) {
  transfer.state.ascii = true;
  for (const std::size_t piece : {1, 2, 3, 100}) {
    input = {"\na\n", "b\r", "\n\n"};
    transfer.state.upload_size = 7;
    reader_use_callback(transfer, 7);
    std::string bytes;
    EXPECT_EQ(read_all(bytes, piece), WEXAE_OK);
    EXPECT_EQ(bytes, "\r\na\r\nb\r\n\r\n");
    EXPECT_EQ(transfer.state.upload_size, std::ssize(bytes));
  }
}

TEST_F(chains, resuming_without_seeking_discards_and_short_input_fails) {
  input = {std::string(10000, 'x') + "tail"};
  reader_use_callback(transfer, 10010);
  EXPECT_EQ(reader_resume_at(transfer, 10000), WEXAE_OK);
  std::string bytes;
  EXPECT_EQ(read_all(bytes, 64), WEXAE_READ_FAILED);
  EXPECT_EQ(bytes, "tail");
  EXPECT_STREQ(error, "client read function EOF fail, only 4/10 of needed bytes read");
  transfer.req.rewind_scheduled = true;
  EXPECT_EQ(client_begin(transfer), WEXAE_REWIND_FAILED);
}

TEST_F(chains, an_unreadable_stream_is_no_empty_upload) {
  const std::unique_ptr<FILE, int (*)(FILE*)> directory(std::fopen("/", "r"), std::fclose);
  transfer.set.read_function = read_from_stream;
  transfer.set.read_data = directory.get();
  std::string bytes;
  EXPECT_EQ(read_all(bytes, 64), WEXAE_READ_FAILED);
}

TEST_F(chains, lines_are_cut_and_topics_chosen) {
  transfer.set.verbose = true;
  trace_configure("all, -Read");
  trace(transfer, trace_topic::read, "hidden");
  trace(transfer, trace_topic::ftp, "shown");
  trace_configure("-all");
  info_message(transfer, "%3000s", "");
  fail_message(transfer, "first");
  fail_message(transfer, "second");
  EXPECT_THAT(written, ElementsAre("[FTP] shown\n", std::string(2047, ' ') + "...\n", "first\n",
                                   "second\n"));
  EXPECT_STREQ(error, "first");
}
