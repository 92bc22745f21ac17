/*
 * Checks the decisions made around a transfer: whether and when to try again, how URLs give output
 * and upload names, and what file name is accepted from a server header. The retry and URL tests
 * share a fixture whose config refers to the last operation in global. A schedule is asked first
 * whether an outcome calls for a retry, then for the wait, and planning uses up one of the allowed
 * retries.
 */
#include <gmock/gmock.h>

#include "captured_stream.h"
#include "config/global_config.h"
#include "transfers/header_values.h"
#include "transfers/retry.h"
#include "transfers/url_edits.h"

namespace tool {
namespace {

using namespace std::chrono_literals;

struct operation_test : testing::Test {
  operation_test() { global.tool_stderr = errors.get(); }

  captured_stream errors;
  global_config global;
  // Refers into global, which therefore has to be declared first.
  operation_config& config = global.last();
};

using retries = operation_test;
using url_edits = operation_test;

TEST_F(retries, are_for_passing_trouble_only) {
  config.retry = 1;
  config.retry_connrefused = true;
  const std::pair<attempt_outcome, bool> cases[] = {
      {{WEXAE_TIMED_OUT}, true},
      {{WEXAE_HOST_UNRESOLVED}, true},
      {{.result = WEXAE_CONNECT_FAILED, .os_error = ECONNREFUSED}, true},
      {{.result = WEXAE_CONNECT_FAILED, .os_error = ENETUNREACH}, false},
      {{WEXAE_OK, "https", 503}, true},
      {{WEXAE_HTTP_ERROR_STATUS, "http", 429}, true},
      {{WEXAE_HTTP_ERROR_STATUS, "http", 404}, false},
      {{WEXAE_PARTIAL_FILE, "http", 503}, false},
      {{WEXAE_OK, "ftp", 500}, false},
      {{WEXAE_LOGIN_DENIED, "ftp", 421}, true},
      {{WEXAE_LOGIN_DENIED, "ftp", 530}, false},
  };
  for (const auto& [outcome, retried] : cases) {
    config.retry_all_errors = false;
    EXPECT_EQ(retry_schedule(config).calls_for_retry(outcome), retried) << outcome.result;
    config.retry_all_errors = true;
    // With this setting every failed result is retried, but a transfer that ended with WEXAE_OK
    // still depends on its status, so the ftp 500 case stays refused.
    EXPECT_EQ(retry_schedule(config).calls_for_retry(outcome), retried || outcome.result);
  }
}

TEST_F(retries, back_off_up_to_ten_minutes_and_run_out) {
  config.retry = 12;
  retry_schedule schedule(config);
  std::vector<long> waits;
  // Ends only because each plan uses up a retry. The wait doubles from 1 to 512 seconds and is
  // then held at 600, not 1024.
  while (schedule.calls_for_retry({WEXAE_TIMED_OUT}))
    waits.push_back(*schedule.plan_retry({WEXAE_TIMED_OUT}) / 1s);
  EXPECT_THAT(waits, testing::ElementsAre(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 600, 600));
}

TEST_F(retries, wait_as_long_as_the_server_asks_within_the_limit) {
  config.retry = 9;
  config.retry_delay = 3;
  retry_schedule schedule(config);
  const auto plan = [&](wexa_off_t retry_after) {
    return schedule.plan_retry({WEXAE_OK, "http", 503, 0, retry_after, 2500ms});
  };
  // The longer of the configured delay and the server's request wins: 10 over 3, then 3 over 1. A
  // huge request is held at 2147483647 ms.
  EXPECT_EQ(plan(10), 10s);
  EXPECT_EQ(plan(1), 3s);
  EXPECT_EQ(plan(LLONG_MAX), 2147483647ms);

  // After 2.5 seconds spent, a wait of 10 is still accepted under the limit of 12, but 11 is not.
  // An outcome that has already used all 12 seconds is not retried.
  config.retry_max_time = 12;
  EXPECT_EQ(plan(10), 10s);
  EXPECT_EQ(plan(11), std::nullopt);
  EXPECT_EQ(plan(LLONG_MAX), std::nullopt);
  EXPECT_FALSE(schedule.calls_for_retry({.result = WEXAE_TIMED_OUT, .time_spent = 12s}));
}

TEST_F(url_edits, name_the_output_after_the_path) {
  // Slashes in the query do not count, one trailing slash is ignored, and a backslash separates
  // too. Encoded slashes are not decoded, so they cannot form a path. With no name left, a fixed
  // one is used.
  const std::pair<std::string, std::string> cases[] = {
      {"http://h/a/b.txt?q=/x#f", "b.txt"}, {"h/dir/", "dir"},      {"h/a\\b", "b"},
      {"h/..%2f..%2fx", "..%2f..%2fx"},     {"h", "wexa_response"}, {"h/a//", "wexa_response"},
  };
  for (const auto& [url, expected] : cases) {
    std::string name;
    EXPECT_EQ(file_name_from_url(config, url, name), WEXAE_OK);
    EXPECT_EQ(name, expected);
  }
}

TEST_F(url_edits, add_the_upload_name_to_a_directory_only) {
  const auto upload_to = [&](std::string url) {
    EXPECT_EQ(append_upload_name(config, url, "local/a b"), WEXAE_OK);
    return url;
  };
  // Only the last part of the local path is added, with its blank encoded. A path that does not
  // end in a slash, or a URL with a query, is left as it was.
  EXPECT_EQ(upload_to("h/up/"), "http://h/up/a%20b");
  EXPECT_EQ(upload_to("ftp://h"), "ftp://h/a%20b");
  EXPECT_EQ(upload_to("h/up"), "h/up");
  EXPECT_EQ(upload_to("h/up/?q"), "h/up/?q");

  config.proto_default = "sftp";
  config.path_as_is = true;
  EXPECT_EQ(upload_to("h/../up/"), "h/../up/a%20b");
}

TEST(header_values, a_file_name_from_the_server_has_no_directory) {
  // Everything up to the last slash or backslash is dropped, even when the closing quote is
  // missing. A semicolon inside quotes belongs to the name. Neither filename* nor a parameter that
  // merely ends in filename matches. Control bytes become underscores, while UTF-8 bytes are kept.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" attachment; filename=a.txt; size=1\r\n", "a.txt"},
      {" attachment; filename=a.txt\r\n", "a.txt"},
      {" inline;filename='a;b'\r\n", "a;b"},
      {" filename=\"../../etc/passwd\"\r\n", "passwd"},
      {" filename=\"..\\x\r\n", "x"},
      {" filename=\"dir/\"\r\n", ""},
      {" attachment; filename*=UTF-8''a; myfilename=b\r\n", ""},
      {" filename=\"x\x1b]0;T\x07\x7f\t\xc3\xa9\"\r\n", "x_]0;T___\xc3\xa9"},
  };
  for (const auto& [value, name] : cases)
    EXPECT_EQ(disposition_file_name(value), name) << value;
}

} // namespace
} // namespace tool
