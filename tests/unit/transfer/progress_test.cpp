#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "transfer/transfer.h"

using namespace wexa;

TEST(speed_limit, holds_from_the_first_byte_of_a_repeated_request) {
  constexpr wexa_off_t limit = 1000;
  WEXA transfer;
  transfer.set.max_send_speed = limit;
  direction_progress& upload = transfer.progress.upload;

  const time_stamp start{100, 0};
  progress_start_request(transfer, start);
  upload.bytes = 5000;
  EXPECT_EQ(upload.limit_wait(limit, start + 2s), 3s);
  ratelimit(transfer, start + 5s);
  EXPECT_EQ(upload.limit_wait(limit, start + 5s), 0s);

  progress_start_request(transfer, start + 9s);
  upload.bytes = 2000;
  EXPECT_EQ(upload.limit_wait(limit, start + 9s), 2s);
}

namespace {

int answer_meter(void*, wexa_off_t, wexa_off_t, wexa_off_t, wexa_off_t) {
  return WEXA_PROGRESSFUNC_METER;
}

int answer_go_on(void*, wexa_off_t, wexa_off_t, wexa_off_t, wexa_off_t) {
  return 0;
}

} // namespace

TEST(meter, ends_its_line_whenever_the_library_drew_it) {
  const struct {
    wexa_xferinfo_callback callback;
    bool drawn;
  } cases[] = {{nullptr, true}, {answer_meter, true}, {answer_go_on, false}};
  for (const auto& [callback, drawn] : cases) {
    WEXA transfer;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> errors(std::tmpfile(), std::fclose);
    transfer.set.error_stream = errors.get();
    transfer.set.no_progress = false;
    transfer.set.xferinfo_function = callback;
    progress_start(transfer);
    ASSERT_EQ(progress_finish(transfer), WEXAE_OK);

    std::rewind(errors.get());
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), errors.get()));
    EXPECT_EQ(text.find("% Total") != text.npos, drawn);
    EXPECT_EQ(text.ends_with('\n'), drawn);
  }
}
