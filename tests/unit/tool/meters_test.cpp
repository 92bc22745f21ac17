/*
 * Drives the progress bar and the parallel meter with a clock that the tests advance by hand, so
 * pacing, speed and time estimates are exact. Each show call moves the clock, draws once and
 * returns only the new output; an empty string means that nothing was redrawn.
 */
#include <span>

#include <gmock/gmock.h>

#include "captured_stream.h"
#include "report/parallel_meter.h"
#include "report/progress_bar.h"

namespace tool {
namespace {

using namespace std::literals;
using testing::StartsWith;

struct Meter : testing::Test {
  // Of 27 columns the percentage takes seven, which leaves 20 for the bar: 50% is ten marks.
  Meter() { setenv("COLUMNS", "27", 1); }
  ~Meter() override { unsetenv("COLUMNS"); }

  std::string show(progress_bar& bar, std::chrono::milliseconds later, progress_figures figures) {
    bar.update(figures, now += later);
    return out.take();
  }

  std::string show(const run_snapshot& run, bool final = false) {
    meter.draw(run, final, now += 1s);
    return out.take();
  }

  captured_stream out;
  meter_clock::time_point now = meter_clock::now();
  // Must stay below out and now, because its initializer reads both.
  parallel_meter meter{out.get(), now};
};

TEST_F(Meter, BarIsPacedButAlwaysShowsTheEnd) {
  progress_bar bar(out.get());
  EXPECT_EQ(show(bar, 0ms, {}), "");
  EXPECT_EQ(show(bar, 100ms, {1000, 500}), "\r##########            50.0%");
  EXPECT_EQ(show(bar, 99ms, {1000, 999}), "");
  // Completion is drawn even with no time passed, and 1001 of 1000 bytes is held at 100%. The
  // finished bar is not drawn again.
  EXPECT_EQ(show(bar, 0ms, {1000, 1001}), "\r#################### 100.0%");
  EXPECT_EQ(show(bar, 1s, {1000, 1001}), "");
}

TEST_F(Meter, BarStartsAtTheResumeOffset) {
  progress_bar bar(out.get(), 1000);
  EXPECT_EQ(show(bar, 0ms, {}), "");
  // The offset counts on both sides: (1000 + 2) / (1000 + 2000) is 33.4%, or six full marks of 20.
  EXPECT_EQ(show(bar, 1s, {2000, 2}), "\r######                33.4%");
  // Adding the offset to the largest total must not overflow.
  EXPECT_EQ(show(bar, 1s, {wexax::max_offset, 3, 1}), "\r                       0.0%");
}

TEST_F(Meter, AnimationBouncesAndFitsAShrinkingWindow) {
  progress_bar bar(out.get());
  show(bar, 0ms, {});
  EXPECT_EQ(show(bar, 100ms, {0, 0}), "\r##O=-                      ");
  std::vector<std::size_t> centres;
  // The byte count changes each time so that every call draws a new frame.
  for (int bytes = 1; bytes < 24; ++bytes)
    centres.push_back(show(bar, 100ms, {0, bytes}).find('O'));
  // Positions include the leading carriage return. The centre turns at 24, leaving room for the
  // two characters on its right.
  EXPECT_THAT(std::span(centres).last(3), testing::ElementsAre(23, 24, 23));

  setenv("COLUMNS", "21", 1);
  for (int bytes = 0; bytes < 200; ++bytes)
    ASSERT_EQ(show(bar, 100ms, {0, bytes}).size(), 22);
}

TEST_F(Meter, ParallelLineSumsUpTheRun) {
  EXPECT_TRUE(meter.due(now));
  // The second transfer has no known total, so no percentage or remaining time can be given for
  // the run.
  EXPECT_EQ(show({{{4000, 100}, {0, 100}}, 2, 2}),
            "DL% UL%  Dled  Uled  Xfers  Live Total     Current  Left    Speed\n"
            "\r--  --    200     0     2     2  --:--:--  0:00:01 --:--:--   200      ");
  EXPECT_FALSE(meter.due(now + 500ms));
  EXPECT_TRUE(meter.due(now + 501ms));

  // A finished transfer without a total adds its 1000 bytes to both sides: 2000 of 5000 is 40%. At
  // 1000 bytes a second, 3 seconds are left.
  progress_figures unannounced{0, 1000};
  meter.finish(unannounced);
  EXPECT_EQ(show({{{4000, 1000}}, 2, 1}, true),
            "\r 40 --   2000     0     2     1   0:00:05  0:00:02  0:00:03  1000     \n");
}

TEST_F(Meter, ParallelLineFollowsChangingTotalsAndSpeed) {
  show({{{10, 10}}, 1, 1}); // the body of a redirect
  EXPECT_THAT(show({{{1000, 500}}, 1, 1}), StartsWith("\r 50 "));
  for (int i = 0; i < 8; ++i)
    show({{{1000, 500}}, 1, 1});
  // The speed covers the nine seconds since the second draw: 90 / 9 is 10 bytes a second, and the
  // 410 bytes left take 41 seconds.
  EXPECT_THAT(show({{{1000, 590}}, 1, 1}), testing::EndsWith(" 0:00:41    10      "));
}

} // namespace
} // namespace tool
