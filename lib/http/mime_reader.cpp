/*
 * Feeds a MIME form into the upload's reader chain. Each read() is capped to what the form still
 * owes, goes through fill() to the form, and has its outcome turned by read_form() into bytes, a
 * pause, an end or an error. An end or an error is remembered, and later reads repeat it without
 * asking the form. The total is fixed when the reader is made, so the form's headers must have
 * been built by then; a negative total means that the length is unknown.
 */
#include "http/mime_reader.h"

#include <algorithm>

#include "mime/mime.h"
#include "transfer/trace.h"

namespace wexa {
namespace {

WEXAcode restart_form(WEXA& transfer, wexa_mimepart& form) {
  const bool restarted = [&] {
    // The scope covers just the restart and has closed before fail() runs.
    const callback_scope scope(transfer);
    return form.restart();
  }();
  return restarted ? WEXAE_OK : fail(transfer, WEXAE_REWIND_FAILED, "Cannot rewind mime/post data");
}

class mime_reader final : public reader {
public:
  explicit mime_reader(wexa_mimepart& form)
      : reader("cr-mime", chain_phase::client), form_(form), total_size_(form.total_bytes()) {}

  wexa_off_t total_length() const override { return total_size_; }
  bool needs_rewind() const override { return delivered_ > 0; }
  WEXAcode rewind(WEXA& transfer) override { return restart_form(transfer, form_); }
  WEXAcode unpause() override {
    form_.resume();
    return WEXAE_OK;
  }

  read_result read(WEXA& transfer, std::span<char> buffer) override {
    if (sticky_error_) {
      trace(transfer, trace_topic::read, "cr_mime_read(len=%zu) is errored -> %d, eos=0",
            buffer.size(), sticky_error_);
      return read_result::failed(sticky_error_);
    }
    if (end_seen_) {
      trace(transfer, trace_topic::read, "cr_mime_read(len=%zu) seen eos -> 0, eos=1",
            buffer.size());
      return read_result::ended();
    }
    // With a total of 100 and 90 delivered, a buffer of 64 shrinks to 10, so no more than the
    // announced length is sent.
    if (total_size_ >= 0)
      buffer =
          buffer.first(std::min(buffer.size(), saturate<std::size_t>(total_size_ - delivered_)));

    const auto result = read_form(transfer, buffer);
    sticky_error_ = result.code;
    end_seen_ = result.end_of_stream;
    trace(transfer, trace_topic::read,
          "cr_mime_read(len=%zu, total=%lld, read=%lld) -> %d, %zu, %d", buffer.size(), total_size_,
          delivered_, result.code, result.count, result.end_of_stream);
    return result;
  }

  WEXAcode resume_from(WEXA& transfer, wexa_off_t offset) override {
    if (offset <= 0)
      return WEXAE_OK;
    // Skipping reads the form and drops the bytes. It goes through fill(), so delivered_ does not
    // count them.
    const auto skipped =
        discard_input(offset, [&](std::span<char> buffer) { return fill(transfer, buffer).count; });
    if (skipped < offset)
      return fail(transfer, WEXAE_READ_FAILED, "Could only read %lld bytes from the mime post",
                  skipped);
    // The total becomes what is left to send: 100 with an offset of 40 leaves 60, while an offset
    // of 100 leaves nothing and fails. An unknown total stays unknown.
    if (total_size_ > 0 && (total_size_ -= offset) <= 0)
      return fail(transfer, WEXAE_PARTIAL_FILE, "Mime post already completely uploaded");
    return WEXAE_OK;
  }

private:
  struct piece {
    std::size_t count = 0;
    mime_status status = mime_status::more;
  };

  /// Reads until there is a byte or a reason why there is none.
  piece fill(WEXA& transfer, std::span<char> buffer) {
    const callback_scope scope(transfer);
    piece got;
    // The form may ask for another call without having given a byte. An empty buffer ends the
    // loop, which could otherwise never make progress.
    do {
      mime_fill target{buffer};
      got.status = form_.read(target);
      got.count = buffer.size() - target.room.size();
    } while (got.count == 0 && got.status == mime_status::more && !buffer.empty());
    return got;
  }

  read_result read_form(WEXA& transfer, std::span<char> buffer) {
    const auto [count, status] = fill(transfer, buffer);
    trace(transfer, trace_topic::read, "cr_mime_read(len=%zu), mime_read() -> %zd", buffer.size(),
          count);
    delivered_ += static_cast<wexa_off_t>(count);

    // Bytes read before the pause are still handed on.
    if (status == mime_status::pause) {
      trace(transfer, trace_topic::read, "cr_mime_read(len=%zu), paused by callback",
            buffer.size());
      transfer.req.send_paused = true;
      return {count};
    }
    // With a known total the count decides, without waiting for the form to say that it has ended.
    // With an unknown one the form's own end is the sole sign.
    if (total_size_ < 0 ? status == mime_status::end : delivered_ == total_size_)
      return {count, true};
    // What came before a failure is sent first; the form then gives the failure again.
    if (count > 0 || status == mime_status::more)
      return {count};
    return read_result::failed(report(transfer, status));
  }

  WEXAcode report(WEXA& transfer, mime_status status) const {
    switch (status) {
    // Reached when the form ends short of a known total; with an unknown total read_form() has
    // already taken this status as the normal end.
    case mime_status::end:
      return fail(transfer, WEXAE_READ_FAILED,
                  "client mime read EOF fail, only %lld/%lld of needed bytes read", delivered_,
                  total_size_);
    case mime_status::abort:
      return fail(transfer, WEXAE_ABORTED, "operation aborted by callback");
    case mime_status::overrun:
      return fail(transfer, WEXAE_READ_FAILED, "read function returned funny value");
    case mime_status::taken:
      return fail(transfer, WEXAE_READ_FAILED,
                  "Another transfer has rewound the form's data to send it");
    default:
      return fail(transfer, WEXAE_READ_FAILED, "read error getting mime data");
    }
  }

  // Not owned: the form must outlive this reader.
  wexa_mimepart& form_;
  wexa_off_t total_size_;
  wexa_off_t delivered_ = 0;
  WEXAcode sticky_error_ = WEXAE_OK;
  bool end_seen_ = false;
};

} // namespace

WEXAcode reader_use_mime(WEXA& transfer, wexa_mimepart& form) {
  if (const auto code = restart_form(transfer, form))
    return code;
  reader_use(transfer, make_owned<mime_reader>(form));
  return WEXAE_OK;
}

} // namespace wexa
