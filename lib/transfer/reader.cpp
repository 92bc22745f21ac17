/*
 * Builds the chain that supplies a request's upload and passes reads to it. Every way of choosing
 * a source ends in reader_use(), which adds a line-end converter when wanted; client_read() then
 * asks the head, and a converter pulls from the reader behind it. Between requests the
 * rewind_scheduled flag decides: client_reset() keeps the chain while it is set and clears it
 * otherwise. client_begin() rewinds a kept chain and drops it, so that client_readers() or a new
 * reader_use() has to supply the next one.
 */
#include "transfer/reader.h"

#include "transfer/callback_reader.h"
#include "transfer/trace.h"

namespace wexa {
namespace {

// Ends at the first read. Its length of 0 also keeps reader_use() from adding a converter.
class null_reader final : public reader {
public:
  null_reader() : reader("cr-null", chain_phase::client) {}

  read_result read(WEXA&, std::span<char>) override { return read_result::ended(); }
  wexa_off_t total_length() const override { return 0; }
};

// Holds only a view, so the bytes must outlive the chain.
class buffer_reader final : public reader {
public:
  explicit buffer_reader(std::string_view bytes)
      : reader("cr-buf", chain_phase::client), bytes_(bytes) {}

  read_result read(WEXA& transfer, std::span<char> buffer) override {
    const auto count = bytes_.copy(buffer.data(), buffer.size(), taken_);
    taken_ += count;
    // The end comes along with the last bytes, and for an empty body at the first read.
    const bool ended = taken_ == bytes_.size();
    trace(transfer, trace_topic::read, "cr_buf_read(len=%zu) -> 0, nread=%zu, eos=%d",
          buffer.size(), count, ended);
    return {count, ended};
  }

  wexa_off_t total_length() const override { return std::ssize(bytes_); }
  // The inherited rewind() leaves taken_ as it is, which is enough because client_begin() drops
  // the reader afterwards.
  bool needs_rewind() const override { return taken_ != 0; }

  // Cutting off the front shortens total_length() too: 100 bytes resumed at 30 report 70. A
  // negative offset skips nothing, and one equal to the length leaves an empty body.
  WEXAcode resume_from(WEXA&, wexa_off_t offset) override {
    if (taken_ != 0 || offset > total_length())
      return WEXAE_READ_FAILED;
    bytes_.remove_prefix(std::max<wexa_off_t>(offset, 0));
    return WEXAE_OK;
  }

private:
  std::string_view bytes_;
  std::size_t taken_ = 0;
};

/// Turns every LF that does not follow a CR into CR LF.
class line_end_reader final : public reader {
public:
  line_end_reader() : reader("cr-lineconv", chain_phase::content_coding) {}

  read_result read(WEXA& transfer, std::span<char> buffer) override {
    const auto result = read_converted(transfer, buffer);
    trace(transfer, trace_topic::read, "cr_lc_read(len=%zu) -> %d, nread=%zu, eos=%d",
          buffer.size(), result.code, result.count, result.end_of_stream);
    return result;
  }

  // The number of CRs to add shows only as the bytes are read.
  wexa_off_t total_length() const override { return unknown_size; }

private:
  static constexpr std::size_t chunk_size = 16384;

  // The caller's buffer first takes the raw bytes and then the converted ones. Conversion can
  // double them: four LFs pulled into a buffer of 4 become 8 bytes, of which 4 wait in converted_
  // for the next call. The end is held back until that queue is empty too.
  read_result read_converted(WEXA& transfer, std::span<char> buffer) {
    if (converted_.empty() && !source_ended_) {
      const auto pulled = pull(transfer, buffer);
      if (pulled.code)
        return pulled;
      source_ended_ = pulled.end_of_stream;
      convert(transfer, {buffer.data(), pulled.count});
    }
    const auto count = converted_.read(buffer);
    return {count, source_ended_ && converted_.empty()};
  }

  void convert(WEXA& transfer, std::string_view bytes) {
    while (!bytes.empty()) {
      const auto line = take_until(bytes, "\n");
      converted_.write(line);
      // An empty line keeps the flag from the chunk before, so a CR at the end of one chunk and an
      // LF at the start of the next still count as a pair.
      if (!line.empty())
        after_cr_ = line.back() == '\r';
      if (!consume(bytes, '\n'))
        return;
      converted_.write(after_cr_ ? "\n" : "\r\n");
      // An ASCII upload is checked against its size in the end.
      if (!after_cr_ && !transfer.set.crlf && transfer.state.upload_size != unknown_size)
        ++transfer.state.upload_size;
      after_cr_ = false;
    }
  }

  chunk_queue converted_{chunk_size, 1};
  bool source_ended_ = false;
  bool after_cr_ = false;
};

reader* find_source(const WEXA& transfer) {
  for (auto& link : transfer.req.readers)
    if (link.phase() == chain_phase::client)
      return &link;
  return nullptr;
}

} // namespace

void reader_use(WEXA& transfer, std::unique_ptr<reader> source) {
  reader_chain chain;
  // A length of -1 is unknown, not empty, and so still gets the converter.
  if (source->total_length() != 0 && (transfer.set.crlf || transfer.state.ascii))
    chain.insert(make_owned<line_end_reader>());
  chain.insert(std::move(source));
  transfer.req.readers = std::move(chain);
}

void reader_use_callback(WEXA& transfer, wexa_off_t length) {
  reader_use(transfer, make_owned<callback_reader>(transfer, length));
  trace(transfer, trace_topic::read, "add fread reader, len=%lld -> %d", length, WEXAE_OK);
}

void reader_use_buffer(WEXA& transfer, std::string_view borrowed_bytes) {
  reader_use(transfer, make_owned<buffer_reader>(borrowed_bytes));
  trace(transfer, trace_topic::read, "add buf reader, len=%zu -> %d", borrowed_bytes.size(),
        WEXAE_OK);
}

void reader_use_null(WEXA& transfer) {
  reader_use(transfer, make_owned<null_reader>());
}

reader_chain& client_readers(WEXA& transfer) {
  if (transfer.req.readers.empty())
    reader_use_callback(transfer, transfer.state.upload_size);
  return transfer.req.readers;
}

read_result client_read(WEXA& transfer, std::span<char> buffer) {
  // There is always a head to ask, as client_readers() fills an empty chain.
  const auto result = client_readers(transfer).head()->read(transfer, buffer);
  trace(transfer, trace_topic::read, "client_read(len=%zu) -> %d, nread=%zu, eos=%d", buffer.size(),
        result.code, result.count, result.end_of_stream);
  return result;
}

// Asks the head, so a converter hides a length that reader_source_length() still knows: a 10-byte
// buffer with conversion gives -1 here and 10 there. An empty chain stays empty.
wexa_off_t reader_body_length(const WEXA& transfer) {
  const auto* head = transfer.req.readers.head();
  return head ? head->total_length() : unknown_size;
}

wexa_off_t reader_source_length(const WEXA& transfer) {
  const auto* source = find_source(transfer);
  return source ? source->total_length() : unknown_size;
}

// Goes past any converter, so the offset counts bytes as the source holds them.
WEXAcode reader_resume_at(WEXA& transfer, wexa_off_t offset) {
  auto* source = find_source(transfer);
  return source ? source->resume_from(transfer, offset) : WEXAE_READ_FAILED;
}

bool reader_any_needs_rewind(WEXA& transfer) {
  const bool needed = std::ranges::any_of(transfer.req.readers, &reader::needs_rewind);
  if (needed)
    trace(transfer, trace_topic::read, "client reader needs rewind before next request");
  return needed;
}

WEXAcode reader_unpause_all(WEXA& transfer) {
  for (auto& link : transfer.req.readers)
    if (const auto code = link.unpause())
      return code;
  return WEXAE_OK;
}

void reader_done_all(WEXA& transfer, bool premature) {
  for (auto& link : transfer.req.readers)
    link.done(transfer, premature);
}

void client_reset(WEXA& transfer) noexcept {
  auto& req = transfer.req;
  if (req.rewind_scheduled) {
    trace(transfer, trace_topic::read, "client_reset, will rewind reader");
  } else {
    trace(transfer, trace_topic::read, "client_reset, clear readers");
    req.readers.clear();
  }
  req.writers.clear();
  req.bytecount = 0;
  req.header_lines = 0;
}

WEXAcode client_begin(WEXA& transfer) {
  auto& req = transfer.req;
  // Clearing the flag first keeps a failed rewind from being tried again by the next call.
  if (!std::exchange(req.rewind_scheduled, false))
    return WEXAE_OK;
  trace(transfer, trace_topic::read, "client start, rewind readers");
  // Held in a local, the readers are destroyed on every way out, also after a failure. Only what a
  // rewind does outside its reader lasts.
  const auto readers = std::exchange(req.readers, {});
  for (auto& link : readers)
    if (const auto code = link.rewind(transfer))
      return fail(transfer, code, "rewind of client reader '%s' failed: %d", link.name(), code);
  return WEXAE_OK;
}

} // namespace wexa
