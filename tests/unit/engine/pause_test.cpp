// Resuming an upload wakes every reader of the chain, including those that the library adds.
#include <gmock/gmock.h>

#include "support/scripted_server.h"
#include "support/transfer.h"
#include "transfer/reader.h"
#include "transfer/transfer.h"

namespace {

/// Passes the body on, and cannot go on once it has been paused.
class stuck_reader final : public wexa::reader {
public:
  // The count lives in the test, since the reader itself is handed over to the chain.
  explicit stuck_reader(int& unpauses)
      : reader("stuck", wexa::chain_phase::protocol), unpauses_(unpauses) {}

  wexa::read_result read(WEXA& transfer, std::span<char> buffer) override {
    return pull(transfer, buffer);
  }
  // Counts the call before failing, so the test can tell that the error came from here and that it
  // was asked just once.
  WEXAcode unpause() override {
    ++unpauses_;
    return WEXAE_READ_FAILED;
  }

private:
  int& unpauses_;
};

TEST(resuming, fails_with_the_reader_that_cannot_go_on) {
  test::scripted_server server([](test::peer& client) { client.read_to_end(); });
  test::transfer upload(server.url());
  int reads = 0;
  const wexa_read_callback pause = [](char*, std::size_t, std::size_t, void* count) {
    ++*static_cast<int*>(count);
    return std::size_t{WEXA_READFUNC_PAUSE};
  };
  // A body of one byte is announced, so the library has to call the read callback, which pauses
  // instead of delivering it.
  upload.set(WEXAOPT_UPLOAD, 1L).set(WEXAOPT_INFILESIZE_LARGE, wexa_off_t{1});
  upload.set(WEXAOPT_READFUNCTION, pause).set(WEXAOPT_READDATA, &reads);
  WEXAM* multi = wexa_multi_create();
  ASSERT_EQ(wexa_multi_attach(multi, upload.get()), WEXAME_OK);
  // Runs the transfer until the callback has been called once, and so has paused the upload.
  while (reads == 0 && !testing::Test::HasFailure()) {
    ASSERT_EQ(wexa_multi_poll_io(multi, nullptr, 0, 1000, nullptr), WEXAME_OK);
    ASSERT_EQ(wexa_multi_perform(multi, nullptr), WEXAME_OK);
  }

  WEXA& paused = *upload.get();
  ASSERT_EQ(paused.multi.state, wexa::multi_state::transfer);
  int unpauses = 0;
  // Added only now, when the upload is already paused, so that resuming is the first thing the
  // reader is asked to do.
  wexa::client_readers(paused).insert(wexa::make_owned<stuck_reader>(unpauses));
  // The reader's own error must come out of the resuming call.
  EXPECT_EQ(wexa_easy_pause_set(upload.get(), WEXAPAUSE_NONE), WEXAE_READ_FAILED);
  EXPECT_EQ(unpauses, 1);
  // Still one: after the failure the callback was not asked for data again.
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(wexa_multi_destroy(multi), WEXAME_OK);
}

} // namespace
