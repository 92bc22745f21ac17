/*
 * Frames a request body as chunks while it is being read. read() first hands out what is queued,
 * and only with an empty queue pulls more data from the source. A roomy buffer gets its chunk
 * built in place, while a small one gets pieces of a chunk built in scratch memory and queued.
 * When the source ends, the last chunk and the program's trailers are queued once, and the end of
 * the stream is reported only after the queue has run dry.
 */
#include "http/chunked_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "transfer/trace.h"

namespace wexa {
namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::size_t max_chunk = 65536; ///< With its framing.
// Covers the size line and the closing line end. The largest chunk needs 8 of it: "fff4\r\n" and
// "\r\n".
constexpr std::size_t framing_room = 12;
/// Less room than this is not worth a chunk; a larger one is made, and handed out in pieces.
constexpr std::size_t min_chunk = 1024;

fixed_text<framing_room> size_line(std::size_t size) {
  return fixed_text<framing_room>("%zx\r\n", size);
}

// The colon must be followed directly by a space: "X-Sum: 1" passes, "X-Sum:1" does not.
bool is_header_line(std::string_view line) {
  const auto value = split_at_first(line, ':').after;
  return value && value->starts_with(' ');
}

class chunked_reader final : public reader {
public:
  chunked_reader() : reader("chunked", chain_phase::transfer_coding) {}

  wexa_off_t total_length() const override { return unknown_size; }

  read_result read(WEXA& transfer, std::span<char> buffer) override {
    read_result chunk;
    if (queue_.empty() && !source_ended_) {
      chunk = buffer.size() < min_chunk
                  ? queue_chunk(transfer)
                  : make_chunk(transfer, buffer.first(std::min(buffer.size(), max_chunk)));
      if (chunk.code)
        return chunk;
      source_ended_ = chunk.end_of_stream;
      if (const auto code = source_ended_ ? queue_last_chunk(transfer) : WEXAE_OK)
        return read_result::failed(code);
    }
    // What make_chunk() wrote comes first and the queue fills the room behind it, so the last
    // chunk can go out in the same read as the final data.
    const auto count = chunk.count + queue_.read(buffer.subspan(chunk.count));
    return {count, source_ended_ && queue_.empty()};
  }

private:
  /// Reads the data to where a full chunk has it, so that such a chunk is framed without a copy.
  read_result make_chunk(WEXA& transfer, std::span<char> buffer) {
    const auto wanted = buffer.size() - framing_room;
    // The offset assumes that the source fills the buffer. Of 4096 bytes, 4084 are wanted, so the
    // data starts after the 5 bytes of "ff4\r\n".
    const auto data = buffer.subspan(size_line(wanted).view().size(), wanted);
    auto result = pull(transfer, data);
    // An empty read must not be framed, because a chunk of size 0 would end the body.
    if (result.code || result.count == 0)
      return result;

    const auto size = result.count;
    char* const place = buffer.data() + size_line(size).view().copy(buffer.data(), framing_room);
    if (place != data.data())
      std::memmove(place, data.data(), size);
    result.count = std::ranges::copy(line_end, place + size).out - buffer.data();
    trace(transfer, trace_topic::read, "http_chunk, made chunk of %zu bytes -> %d", size, WEXAE_OK);
    return result;
  }

  read_result queue_chunk(WEXA& transfer) {
    std::array<char, min_chunk + framing_room> scratch;
    auto result = make_chunk(transfer, scratch);
    // The count is set to 0 because these bytes went to the queue and not to the caller's buffer.
    // The end of stream and the error code are kept for read().
    queue_.write({scratch.data(), std::exchange(result.count, 0)});
    return result;
  }

  WEXAcode queue_last_chunk(WEXA& transfer) {
    // Only the size line of the last chunk. The empty line that ends the body follows after any
    // trailers.
    queue_.write("0\r\n");
    if (!transfer.set.trailer_function) {
      queue_.write(line_end);
      trace(transfer, trace_topic::read, "http_chunk, added last, empty chunk");
      return WEXAE_OK;
    }
    const auto code = queue_trailers(transfer);
    trace(transfer, trace_topic::read,
          "http_chunk, added last chunk with trailers from client -> %d", code);
    return code;
  }

  WEXAcode queue_trailers(WEXA& transfer) {
    wexa_slist* given = nullptr;
    // The lambda ends the callback scope as soon as the program's function returns.
    const int answer = [&] {
      const callback_scope scope(transfer);
      return transfer.set.trailer_function(&given, transfer.set.trailer_data);
    }();
    // Takes over the list before the answer is looked at, so that it is freed on an abort too.
    const slist_ptr trailers(given);
    if (answer != 0)
      return fail(transfer, WEXAE_ABORTED, "operation aborted by trailing headers callback");

    for (const auto line : slist_view(given)) {
      if (!is_header_line(line)) {
        info_message(transfer, "Malformatted trailing header, skipping trailer");
        continue;
      }
      queue_.write(line);
      queue_.write(line_end);
    }
    queue_.write(line_end);
    return WEXAE_OK;
  }

  chunk_queue queue_{min_chunk + framing_room, 1};
  bool source_ended_ = false;
};

} // namespace

void chunked_reader_add(WEXA& transfer) {
  client_readers(transfer).insert(make_owned<chunked_reader>());
}

} // namespace wexa
