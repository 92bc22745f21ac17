#include "transfer/writer.h"

#include "transfer/output_writer.h"
#include "transfer/trace.h"
#include "wexax/number.h"

namespace wexa {
namespace {

/// "raw": shows the body to the debug callback as it was received.
class raw_writer final : public writer {
public:
  raw_writer() : writer(chain_phase::raw) {}

  WEXAcode write(WEXA& transfer, write_kind kind, std::string_view bytes) override {
    if (has(kind, write_kind::body) && !transfer.req.discard_body)
      debug_output(transfer, WEXADEBUG_DATA_IN, bytes);
    return forward(transfer, kind, bytes);
  }
};

/// "protocol": counts the body and holds it to its limits. What is within them is delivered before
/// the rest is judged, so the outcome does not depend on how the body was cut into pieces.
class download_writer final : public writer {
public:
  download_writer() : writer(chain_phase::protocol) {}

  WEXAcode write(WEXA& transfer, write_kind kind, std::string_view bytes) override {
    // A reply line of FTP or SSH is no byte of the answer; HTTP's head is.
    if (!started_ && !has(kind, write_kind::info) && transfer.progress.request_made) {
      started_ = true;
      progress_stamp(transfer, progress_timer::start_transfer);
    }
    if (!has(kind, write_kind::body)) {
      const auto code = forward(transfer, kind, bytes);
      trace(transfer, trace_topic::write, "download_write header(type=%x, blen=%zu) -> %d", kind,
            bytes.size(), code);
      return code;
    }
    if (transfer.req.body_unwanted && !bytes.empty())
      return refuse_body(transfer, kind, bytes);
    return write_body(transfer, kind, bytes);
  }

private:
  static void close_connection_after_use(WEXA& transfer) {
    if (transfer.host)
      transfer.host->close_after_use(transfer);
  }

  static std::size_t room_below(wexa_off_t limit, const request_state& req) {
    return saturate<std::size_t>(limit - req.bytecount);
  }

  static WEXAcode refuse_body(WEXA& transfer, write_kind kind, std::string_view bytes) {
    close_connection_after_use(transfer);
    trace(transfer, trace_topic::write,
          "download_write body(type=%x, blen=%zu), did not want a BODY", kind, bytes.size());
    transfer.req.download_complete = true;
    return transfer.info.header_size > 0 ? WEXAE_OK : WEXAE_BAD_REPLY;
  }

  WEXAcode write_body(WEXA& transfer, write_kind kind, std::string_view bytes) {
    auto& req = transfer.req;
    const bool last = has(kind, write_kind::end_of_stream);
    auto expected = bytes;
    if (req.maxdownload != unknown_size) {
      const auto room = room_below(req.maxdownload, req);
      expected = bytes.substr(0, room);
      req.download_complete |= expected.size() == room;
      if (last && !req.body_unwanted && expected.size() < room)
        return fail(transfer, WEXAE_PARTIAL_FILE, "end of response with %lld bytes missing",
                    req.maxdownload - req.bytecount);
    }
    const auto max_size = transfer.set.max_file_size;
    const bool limited = max_size > 0 && !req.discard_body;
    const auto allowed = limited ? expected.substr(0, room_below(max_size, req)) : expected;

    if (!req.discard_body && (!allowed.empty() || last)) {
      const auto code = forward(transfer, kind, allowed);
      trace(transfer, trace_topic::write, "download_write body(type=%x, blen=%zu) -> %d", kind,
            bytes.size(), code);
      if (code)
        return code;
    }
    req.bytecount += std::ssize(allowed);
    transfer.progress.download.bytes = req.bytecount;

    if (allowed.size() < expected.size())
      return fail(transfer, WEXAE_FILE_TOO_LARGE,
                  "Exceeded the maximum allowed file size (%lld) with %lld bytes", max_size,
                  req.bytecount);
    if (expected.size() < bytes.size())
      report_excess(transfer, bytes.size() - expected.size());
    return WEXAE_OK;
  }

  static void report_excess(WEXA& transfer, std::size_t excess) {
    const auto& req = transfer.req;
    if (req.discard_body)
      return;
    info_message(transfer,
                 "Excess found writing body: excess = %zu, size = %lld, maxdownload = %lld, "
                 "bytecount = %lld",
                 excess, req.expected_size, req.maxdownload, req.bytecount);
    close_connection_after_use(transfer);
  }

  bool started_ = false;
};

output_writer* find_output(const WEXA& transfer) {
  for (auto& link : transfer.req.writers)
    if (!link.next())
      return static_cast<output_writer*>(&link);
  return nullptr;
}

} // namespace

writer_chain& client_writers(WEXA& transfer) {
  auto& chain = transfer.req.writers;
  if (chain.empty()) {
    writer_chain standard;
    standard.insert(make_owned<output_writer>());
    standard.insert(make_owned<download_writer>());
    standard.insert(make_owned<raw_writer>());
    chain = std::move(standard);
  }
  return chain;
}

WEXAcode client_write(WEXA& transfer, write_kind kind, std::string_view bytes) {
  const auto code = client_writers(transfer).head()->write(transfer, kind, bytes);
  trace(transfer, trace_topic::write, "client_write(type=%x, len=%zu) -> %d", kind, bytes.size(),
        code);
  return code;
}

bool output_paused(WEXA& transfer) {
  const auto* output = find_output(transfer);
  if (!output)
    return false;
  trace(transfer, trace_topic::write, "cw-out is%spaused", output->paused() ? "" : " not");
  return output->paused();
}

WEXAcode output_resume(WEXA& transfer) {
  trace(transfer, trace_topic::write, "cw-out unpause");
  auto* output = find_output(transfer);
  return output ? output->flush(transfer, true) : WEXAE_OK;
}

WEXAcode output_finish(WEXA& transfer) {
  trace(transfer, trace_topic::write, "cw-out done");
  auto* output = find_output(transfer);
  return output ? output->flush(transfer, false) : WEXAE_OK;
}

} // namespace wexa
