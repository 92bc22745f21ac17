#include "transfers/attempt.h"

#include "build_settings.h"
#include "config/descriptors.h"
#include "config/messages.h"
#include "report/write_out.h"

namespace tool {
namespace {

using std::chrono::milliseconds;

constexpr long first_http_error_status = 400;

void print_error_line(const transfer_item& item, WEXAcode result) {
  std::FILE* out = item.global.tool_stderr;
  const char* text = item.error_buffer[0] ? item.error_buffer.data() : wexa_easy_error_text(result);
  // The library's text may quote what the server answered.
  wexax::print(out, "%s", wexax::format("wexa: (%d) %s\n", result, shown_text(text)));
  if (result == WEXAE_PEER_NOT_VERIFIED)
    wexax::print(out,
                 "More details here: %s\n\n"
                 "wexa failed to verify the legitimacy of the server and therefore could not\n"
                 "establish a secure connection to it. To learn more about this situation and\n"
                 "how to fix it, please visit the webpage mentioned above.\n",
                 wexax::build::certificates_doc);
}

WEXAcode report_failure(const transfer_item& item, WEXAcode result) {
  if (result && !item.config.error_already_shown && item.global.shows_errors()) {
    print_error_line(item, result);
    return result;
  }
  if (!item.config.fail_with_body || item.response_code() < first_http_error_status)
    return result;
  if (item.global.shows_errors())
    wexax::print(item.global.tool_stderr, "wexa: (%d) The requested URL returned error: %ld\n",
                 WEXAE_HTTP_ERROR_STATUS, item.response_code());
  return WEXAE_HTTP_ERROR_STATUS;
}

/// An empty document makes an empty file; one that a condition kept back makes none.
WEXAcode settle_output(transfer_item& item, WEXAcode result) {
  output_target& output = item.output;
  if (!output.name()) {
    if (output.flush() || result)
      return result;
    tool_error(item.global, "Failed writing body");
    return WEXAE_WRITE_FAILED;
  }
  if (result || transfer_info<long>(item.handle.get(), WEXAINFO_CONDITION_UNMET).value_or(0))
    return result;
  return output.create_output_file() ? WEXAE_OK : WEXAE_WRITE_FAILED;
}

attempt_outcome outcome_of(const transfer_item& item, WEXAcode result) {
  WEXA* handle = item.handle.get();
  return {
      .result = result,
      .scheme = item.scheme(),
      .response_code = item.response_code(),
      .os_error = transfer_info<long>(handle, WEXAINFO_OS_ERROR).value_or(0),
      .retry_after = transfer_info<wexa_off_t>(handle, WEXAINFO_RETRY_AFTER).value_or(0),
      .time_spent = std::chrono::floor<milliseconds>(run_clock::now() - item.retry_started),
  };
}

bool may_retry(const transfer_item& item) {
  return !item.settled && !item.abort && item.config.retry != 0;
}

std::optional<milliseconds> plan_retry(transfer_item& item, WEXAcode result) {
  if (!may_retry(item))
    return std::nullopt;
  const attempt_outcome outcome = outcome_of(item, result);
  if (!item.retries.calls_for_retry(outcome))
    return std::nullopt;
  if (item.upload && !item.upload->can_start_over()) {
    tool_warning(item.global, "Cannot retry: the upload cannot be read again.");
    return std::nullopt;
  }
  if (!item.output.can_start_over())
    return std::nullopt;
  return item.retries.plan_retry(outcome);
}

/// What was held back for a retry that is not made.
WEXAcode deliver_held_back(transfer_item& item, WEXAcode result) {
  if (item.output.deliver_held_back() || result)
    return result;
  tool_error(item.global, "Failed writing body");
  return WEXAE_WRITE_FAILED;
}

WEXAcode close_output(transfer_item& item, WEXAcode result) {
  output_target& output = item.output;
  if (!output.name())
    return result;
  if (output.is_open()) {
    if (!output.close() && !result) {
      result = WEXAE_WRITE_FAILED;
      tool_error(item.global, "(%d) Failed writing body", result);
    }
    if (result && item.config.remove_on_error)
      output.remove();
  }
  // A file that the transfer left alone keeps its own time, or the next -z would be misled.
  if (!result && item.config.remote_time && output.was_written())
    output.file_time_set(
        transfer_info<wexa_off_t>(item.handle.get(), WEXAINFO_FILE_TIME).value_or(-1));
  return result;
}

void write_out(const transfer_item& item, WEXAcode result) {
  if (!item.config.write_out)
    return;
  const transfer_facts facts{
      .handle = item.handle.get(),
      .result = result,
      .url = item.url,
      .output_name = item.output.name(),
      .error_text = item.error_buffer.data(),
      .header_count = item.header_count,
      .retry_count = item.retries.retry_count(),
      .url_number = item.url_number,
  };
  write_out_report(*item.config.write_out, facts, item.global.tool_stderr);
}

/// A finished transfer's report must not wait in a buffer while another transfer waits for its
/// server.
void pass_on_reports(const global_config& global) {
  standard_output().flush();
  static_cast<void>(std::fflush(global.tool_stderr));
}

} // namespace

void hold_back_error_page(transfer_item& item) {
  if (item.output.may_hold_back() && may_retry(item) &&
      item.retries.calls_for_retry(outcome_of(item, WEXAE_OK)))
    item.output.hold_back();
}

WEXAcode prepare_transfer_start(transfer_item& item, bool may_wait) {
  if (item.upload) {
    if (const int error = item.upload->open(*item.handle)) {
      if (may_wait && is_out_of_descriptors(error))
        return WEXAE_WOULD_BLOCK;
      item.upload->report_unopened(error);
      return WEXAE_READ_FAILED;
    }
    if (const auto size = item.upload->size())
      if (const WEXAcode code = item.options.set(WEXAOPT_INFILESIZE_LARGE, *size))
        return code;
  }
  item.options.record_perform_line();
  item.read_busy = false;
  item.started = run_clock::now();
  return WEXAE_OK;
}

attempt_end finish_transfer(transfer_item& item, WEXAcode result) {
  if (const bool skipped = item.settled == WEXAE_OK; !skipped) {
    result = settle_output(item, report_failure(item, result));
    if (const auto wait = plan_retry(item, result)) {
      if (item.output.discard_attempt())
        return {WEXAE_OK, wait};
      result = WEXAE_WRITE_FAILED;
    }
    result = deliver_held_back(item, result);
    if (item.bar)
      item.bar->finish();
    result = close_output(item, result);
  }
  write_out(item, result);
  pass_on_reports(item.global);
  return {result};
}

WEXAcode finish_unstarted(transfer_item& item, WEXAcode result) {
  item.settled = item.settled.value_or(result);
  return finish_transfer(item, *item.settled).result;
}

} // namespace tool
