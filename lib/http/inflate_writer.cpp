#include "http/inflate_writer.h"

#include <optional>

#define ZLIB_CONST
#include <zlib.h>

#include "transfer/trace.h"
#include "wexax/number.h"

namespace wexa {
namespace {

constexpr std::size_t output_size = 256 * 1024;

// The window argument of inflateInit2() also says which header to expect.
constexpr int zlib_header = MAX_WBITS;
constexpr int no_header = -MAX_WBITS;
constexpr int gzip_or_zlib_header = MAX_WBITS + 32;

/// What `data_type` holds when inflate() has stopped at the end (128) of the last block (64).
constexpr int end_of_last_block = 128 | 64;

/// Some servers that leave out zlib's header still send its checksum.
constexpr std::size_t zlib_checksum_size = 4;
constexpr uInt gzip_trailer_size = 8;

/// See RFC 1950.
bool is_zlib_header(unsigned char method, unsigned char flags) {
  return method % 16 == Z_DEFLATED && method / 16 + 8 <= MAX_WBITS &&
         (method * 256 + flags) % 31 == 0;
}

WEXAcode fail_decoding(WEXA& transfer, const char* reason) {
  return fail(transfer, WEXAE_BAD_ENCODING, "Error while processing content unencoding: %s",
              reason ? reason : "Unknown failure within decompression software.");
}

class inflate_writer final : public writer {
public:
  inflate_writer(compression format, chain_phase phase) : writer(phase), format_(format) {
    stream_.zalloc = [](void*, uInt count, uInt size) { return wexa_calloc(count, size); };
    stream_.zfree = [](void*, void* block) { wexa_free(block); };
  }
  ~inflate_writer() override { close(); }

  WEXAcode write(WEXA& transfer, write_kind kind, std::string_view bytes) override {
    if (!has(kind, write_kind::body) || bytes.empty())
      return forward(transfer, kind, bytes);
    if (state_ == state::start) {
      if (format_ == compression::deflate && !first_byte_ && bytes.size() == 1) {
        first_byte_ = bytes.front();
        return WEXAE_OK;
      }
      if (const auto code = start(transfer, bytes))
        return code;
    }
    while (state_ == state::inflating && !bytes.empty())
      if (const auto code = inflate_some(transfer, bytes))
        return code;
    skip_left_ -= take(bytes, skip_left_).size();
    return bytes.empty() ? WEXAE_OK : WEXAE_WRITE_FAILED;
  }

  bool cut_short() const {
    return state_ == state::start ? first_byte_.has_value() : !data_complete_;
  }

private:
  enum class state { start, inflating, closed };

  /// "deflate" should have zlib's header, but some servers send none. Two bytes tell.
  int window_bits(std::string_view bytes) const {
    if (format_ == compression::gzip)
      return gzip_or_zlib_header;
    const bool has_header =
        first_byte_ ? is_zlib_header(*first_byte_, bytes[0]) : is_zlib_header(bytes[0], bytes[1]);
    return has_header ? zlib_header : no_header;
  }

  WEXAcode start(WEXA& transfer, std::string_view bytes) {
    output_ = byte_buffer(output_size);
    const int bits = window_bits(bytes);
    if (const int status = inflateInit2(&stream_, bits); status != Z_OK)
      return report(transfer, status);
    state_ = state::inflating;
    skip_left_ = bits == no_header ? zlib_checksum_size : 0;
    if (!first_byte_)
      return WEXAE_OK;
    std::string_view held(&*first_byte_, 1);
    return inflate_some(transfer, held);
  }

  /// Takes all of `input`, as far as zlib can count it, or what is left of the compressed data.
  WEXAcode inflate_some(WEXA& transfer, std::string_view& input) {
    const auto offered = saturate<uInt>(input.size());
    stream_.next_in = reinterpret_cast<const Bytef*>(input.data());
    stream_.avail_in = offered;

    int status = Z_OK;
    WEXAcode code = WEXAE_OK;
    while (status == Z_OK && !code) {
      status = fill_output();
      if (const auto count = output_size - stream_.avail_out)
        code = forward(transfer, write_kind::body, {output_.span().data(), count});
    }
    input.remove_prefix(offered - stream_.avail_in);

    if (!code && status == Z_BUF_ERROR)
      return WEXAE_OK; // It needs more input.
    if (!code && status != Z_STREAM_END)
      code = report(transfer, status);
    close();
    return code;
  }

  /// Z_OK means that the output is full.
  int fill_output() {
    stream_.next_out = reinterpret_cast<Bytef*>(output_.span().data());
    stream_.avail_out = output_size;
    int status = Z_OK;
    while (status == Z_OK && stream_.avail_out > 0)
      status = inflate_once();
    return status;
  }

  /// Going block by block is the only way to learn that the data has ended before the checksum has
  /// come. It is slower, so it is kept for the input's last bytes: an earlier end has its checksum.
  int inflate_once() {
    const uInt held_back = stream_.avail_in > gzip_trailer_size ? gzip_trailer_size : 0;
    stream_.avail_in -= held_back;
    const int status = inflate(&stream_, held_back ? Z_NO_FLUSH : Z_BLOCK);
    stream_.avail_in += held_back;
    data_complete_ |=
        status == Z_STREAM_END || (stream_.data_type & end_of_last_block) == end_of_last_block;
    return status;
  }

  WEXAcode report(WEXA& transfer, int status) const {
    return status == Z_MEM_ERROR ? WEXAE_OUT_OF_MEMORY : fail_decoding(transfer, stream_.msg);
  }

  void close() noexcept {
    if (std::exchange(state_, state::closed) == state::inflating)
      inflateEnd(&stream_);
  }

  compression format_;
  state state_ = state::start;
  z_stream stream_{};
  byte_buffer output_;
  std::optional<char> first_byte_; ///< Held until the second has come.
  std::size_t skip_left_ = 0;      ///< Bytes to tolerate after the compressed data.
  bool data_complete_ = false;
};

} // namespace

std::unique_ptr<writer> make_inflate_writer(compression format, chain_phase phase) {
  return make_owned<inflate_writer>(format, phase);
}

WEXAcode inflate_writers_finish(WEXA& transfer) {
  for (const auto& link : transfer.req.writers) {
    const auto* inflater = dynamic_cast<const inflate_writer*>(&link);
    if (inflater && inflater->cut_short())
      return fail_decoding(transfer, "the compressed data ends too early");
  }
  return WEXAE_OK;
}

} // namespace wexa
