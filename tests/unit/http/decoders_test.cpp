#include <zlib.h>

#include "support/files.h"
#include "unit/http/offline.h"

namespace {

using namespace test;

const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
const std::string text = "Squeeze me, squeeze me, squeeze me until I am small.";
const std::string unencoding = "Error while processing content unencoding: ";

enum wrapping { raw = -MAX_WBITS, zlib = MAX_WBITS, gzip = MAX_WBITS + 16 };

std::string pack(std::string bytes, wrapping window_bits) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  std::string packed(deflateBound(&stream, bytes.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

std::string in_chunks(const std::string& bytes) {
  return wexax::format("%zx\r\n%s\r\n0\r\n\r\n", bytes.size(), bytes);
}

std::string coded(const std::string& codings, const std::string& body) {
  return wexax::format("%sContent-Encoding: %s\r\nContent-Length: %zu\r\n\r\n%s", ok, codings,
                       body.size(), body);
}

void accept_codings(WEXA& transfer) {
  transfer.set.accept_encoding = "gzip";
  transfer.set.transfer_encoding = true;
}

TEST(chunked_body, is_decoded_or_refused) {
  const auto malformed = "Malformed encoding found in chunked-encoding";
  const auto not_hex = "chunk hex-length char not a hex digit: 0x";
  const auto cut_short = "transfer closed with outstanding read data remaining";
  using namespace std::literals;
  expect_responses({
      {chunked + "2;name=\"x\"\r\nab\r\n00A \nabcdefghij\n0\n\n", "ababcdefghij"},
      {ok + "Content-Length: 0\r\n" + chunked.substr(ok.size()) + in_chunks("wins"), "wins"},
      {ok + "Transfer-Encoding: chunked, chunked\r\n\r\n" + in_chunks("once"), "once"},
      {ok + "Transfer-Encoding: gzip, chunked\r\n\r\n" + in_chunks("unasked"), "unasked"},
      {chunked + "1\r\na\r\ng\r\n", "a", WEXAE_RECV_FAILED, not_hex + "67"s},
      {chunked + "0x1\r\na\r\n0\r\n\r\n", "", WEXAE_RECV_FAILED, not_hex + "78"s},
      {chunked + "00000000000000001\r\n", "", WEXAE_RECV_FAILED, "chunk hex-length longer than 16"},
      {chunked + "8000000000000000\r\n", "", WEXAE_RECV_FAILED,
       "chunk hex-length not valid: '8000000000000000'"},
      {chunked + "1\r\nab\r\n", "a", WEXAE_RECV_FAILED, malformed},
      {chunked + "0\r\nA: b\rc", "", WEXAE_RECV_FAILED, malformed},
      {chunked + "0\r\n\rA", "", WEXAE_RECV_FAILED,
       "http_chunk error, expected 0x0a, seeing 0x65x"},
      {chunked + "5\r\nab", "ab", WEXAE_PARTIAL_FILE, cut_short},
      {chunked + "1\r\na\r\n0\r\n", "a", WEXAE_PARTIAL_FILE, cut_short},
  });
}

TEST(chunked_body, trailers_go_to_the_header_callback) {
  const auto outcome = receive_split(chunked + "1\r\na\r\n0\r\nA: b\r\nC: d\n\r\n");
  EXPECT_EQ(outcome, (response_outcome{
                         .body = "a", .head = chunked + "A: b\r\nC: d\r\n", .reusable = true}));
  EXPECT_EQ(receive(chunked + "0\r\n" + std::string(4096, 'a')).code, WEXAE_TOO_LARGE);
}

TEST(chunked_body, can_be_had_as_it_came) {
  const std::string chunks = "1\r\na\r\n0\r\nA: b\r\n\r\n";
  const auto as_it_came = [](WEXA& transfer) { transfer.set.transfer_decoding = false; };
  EXPECT_EQ(receive_split(chunked + chunks, as_it_came),
            (response_outcome{.body = chunks, .head = chunked, .reusable = true}));
  EXPECT_EQ(receive(chunked + chunks + "leftovers", as_it_came).body, chunks);
}

TEST(compressed_body, is_decoded_or_refused) {
  auto bad_checksum = pack(text, gzip);
  bad_checksum[bad_checksum.size() - 8] ^= 1;
  const auto transfer_coded = ok + "Transfer-Encoding: ";
  expect_responses(
      {
          {coded("GZIP", pack(text, gzip)), text},
          {coded("x-gzip", pack(text, zlib)), text},
          {coded("deflate", pack(text, zlib)), text},
          {coded("deflate", pack(text, raw)), text},
          {coded("deflate", pack(text, raw) + "csum"), text},
          {coded("deflate ,, none,gzip, identity", pack(pack(text, raw), gzip)), text},
          {transfer_coded + "gzip, chunked\r\n\r\n" + in_chunks(pack(text, gzip)), text},
          {transfer_coded + "gzip\r\nContent-Length: 1\r\n\r\n" + pack(text, gzip), text},
          {coded("gzip", ""), ""},
          {coded("br", ""), ""},
          {coded("deflate", pack(text, raw) + "csum!"), text, WEXAE_WRITE_FAILED},
          {coded("gzip", pack(text, gzip) + "!"), text, WEXAE_WRITE_FAILED},
          {coded("gzip", text), "", WEXAE_BAD_ENCODING, unencoding + "incorrect header check"},
          {coded("gzip", bad_checksum), text, WEXAE_BAD_ENCODING,
           unencoding + "incorrect data check"},
          {coded("br", "x"), "", WEXAE_BAD_ENCODING,
           "Unrecognized content encoding type. libwexa understands deflate, gzip content "
           "encodings."},
          {coded("gzip,gzip,gzip,gzip,gzip", ""), "", WEXAE_BAD_ENCODING,
           "Reject response due to more than 5 content encodings"},
          {transfer_coded + "chunked, gzip\r\n\r\n", "", WEXAE_BAD_ENCODING,
           "Reject response due to 'chunked' not being the last Transfer-Encoding"},
      },
      accept_codings);
}

TEST(compressed_body, cut_short_fails_unless_only_its_checksum_is_missing) {
  const struct {
    const char* coding;
    std::string packed;
    std::size_t checksum_size;
  } cases[] = {{"gzip", pack(text, gzip), 8},
               {"deflate", pack(text, zlib), 4},
               {"deflate", pack(text, raw), 0}};
  for (const auto& [coding, packed, checksum_size] : cases)
    for (std::size_t size = 1; size <= packed.size(); ++size) {
      const auto body = packed.substr(0, size);
      const auto head = ok + "Content-Encoding: " + coding + "\r\n";
      const bool complete = size >= packed.size() - checksum_size;
      for (const auto& response : {coded(coding, body), head + "\r\n" + body,
                                   head + chunked.substr(ok.size()) + in_chunks(body)}) {
        const auto outcome = receive(response, accept_codings);
        EXPECT_EQ(outcome.code, complete ? WEXAE_OK : WEXAE_BAD_ENCODING) << coding << ' ' << size;
        EXPECT_TRUE(complete ? outcome.body == text : text.starts_with(outcome.body));
      }
    }

  const auto inner = pack(text, gzip);
  const auto stacked = coded("gzip, gzip", pack(inner.substr(0, inner.size() - 12), gzip));
  const auto outcome = receive(stacked, accept_codings);
  EXPECT_EQ(outcome.code, WEXAE_BAD_ENCODING);
  EXPECT_TRUE(outcome.body.starts_with("Squeeze me"));
}

TEST(compressed_body, may_be_much_larger_than_the_buffer) {
  const auto large = random_bytes(200000) + std::string(3000000, 'z');
  EXPECT_TRUE(receive(coded("gzip", pack(large, gzip)), accept_codings).body == large);
}

TEST(compressed_body, is_left_alone_unless_decoding_was_asked_for) {
  const auto packed = pack(text, gzip);
  EXPECT_EQ(receive(coded("gzip", packed)).body, packed);
  const auto undecoded = [](WEXA& transfer) {
    accept_codings(transfer);
    transfer.set.content_decoding = false;
  };
  EXPECT_EQ(receive(coded("gzip", packed), undecoded).body, packed);
}

} // namespace
