// Peers that grow what they send without end. Each must end in its own result code, and however
// much a peer sends, the library's memory must stay flat.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include <malloc.h>

#include <gmock/gmock.h>
#include <zlib.h>

#include "support/files.h"
#include "support/own_heap.h"
#include "support/real_server.h"
#include "support/scripted_ftp.h"

namespace test {
namespace {

/// What a peer sends at most before it hangs up, where no limit stops it first.
constexpr std::size_t flood_bytes = 16 << 20;
/// The most that the library may hold at once for one transfer. A flood that it kept would pass it
/// many times over.
constexpr std::size_t ceiling_bytes = 1 << 20;
/// Past this the heap refuses, so that what slips past every limit fails its test and not the
/// machine.
constexpr std::size_t refusal_bytes = std::size_t{1} << 30;

/// The library's live bytes, and the most there were since the last reset.
struct heap_use {
  std::atomic<std::size_t> live = 0;
  std::atomic<std::size_t> peak = 0;

  void* added(void* block) {
    if (block) {
      const auto now = live += malloc_usable_size(block);
      for (auto most = peak.load(); now > most && !peak.compare_exchange_weak(most, now);) {
      }
    }
    return block;
  }
  void removed(void* block) { live -= malloc_usable_size(block); }
  void restart() { peak = live.load(); }
  bool refuses(std::size_t size) const {
    return size > refusal_bytes - std::min(live.load(), refusal_bytes);
  }
} heap;

void* heap_malloc(std::size_t size) {
  return heap.refuses(size) ? nullptr : heap.added(std::malloc(size));
}

void* heap_calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > refusal_bytes / size)
    return nullptr;
  return heap.refuses(count * size) ? nullptr : heap.added(std::calloc(count, size));
}

void* heap_realloc(void* block, std::size_t size) {
  if (heap.refuses(size))
    return nullptr;
  const auto before = block ? malloc_usable_size(block) : 0;
  void* moved = std::realloc(block, size);
  if (moved)
    heap.live -= before;
  return moved ? heap.added(moved) : nullptr;
}

char* heap_strdup(const char* text) {
  return static_cast<char*>(heap.added(strdup(text)));
}

void heap_free(void* block) {
  if (block)
    heap.removed(block);
  std::free(block);
}

const library_on_own_heap started(heap_malloc, heap_free, heap_realloc, heap_strdup, heap_calloc);

std::string repeated(std::string_view piece, std::size_t count) {
  std::string bytes;
  for (std::size_t copy = 0; copy < count; ++copy)
    bytes += piece;
  return bytes;
}

/// Sends `piece` again and again, until the client hangs up or about `most` bytes have gone.
void flood(peer& client, std::string_view piece, std::size_t most = flood_bytes) {
  constexpr std::size_t batch_bytes = 1 << 16;
  const auto batch = repeated(piece, std::max<std::size_t>(1, batch_bytes / piece.size()));
  for (std::size_t sent = 0; sent < most && client.write(batch); sent += batch.size()) {
  }
}

const std::string letters(4096, 'x');

/// Answers the request with `head`, and then floods the connection with `piece`.
scripted_server::script answering(std::string head, std::string piece) {
  return [head = std::move(head), piece = std::move(piece)](peer& client) {
    client.read_request();
    if (client.write(head))
      flood(client, piece);
  };
}

/// Sends `head` unasked, and then floods the connection with `piece`.
scripted_server::script sending(std::string head, std::string piece) {
  return [head = std::move(head), piece = std::move(piece)](peer& client) {
    if (client.write(head))
      flood(client, piece);
  };
}

/// Sends each request on to the same place again, with `field_bytes` of fields in the answer.
scripted_server::script redirecting(std::size_t field_bytes) {
  const std::string field = "X-Field: " + std::string(91, 'v') + "\r\n";
  return [reply = "HTTP/1.1 302 Found\r\nLocation: /again\r\n" +
                  repeated(field, field_bytes / field.size()) +
                  "Content-Length: 0\r\n\r\n"](peer& client) {
    while (!client.read_request().empty() && client.write(reply)) {
    }
  };
}

/// A gzip body that inflates to `megabytes` of zeros, packed as it is sent.
scripted_server::script inflating(std::size_t megabytes) {
  return [=](peer& client) {
    constexpr int gzip_framing = 16;
    constexpr int memory_level = 8;
    client.read_request();
    client.write("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n");
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, MAX_WBITS + gzip_framing, memory_level,
                 Z_DEFAULT_STRATEGY);
    std::string zeros(1 << 20, '\0');
    std::string packed(1 << 16, '\0');
    bool sent = true;
    for (std::size_t left = megabytes; left != 0 && sent; --left) {
      stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
      stream.avail_in = static_cast<uInt>(zeros.size());
      do {
        stream.next_out = reinterpret_cast<Bytef*>(packed.data());
        stream.avail_out = static_cast<uInt>(packed.size());
        deflate(&stream, left == 1 ? Z_FINISH : Z_NO_FLUSH);
        sent = client.write(std::string_view(packed).substr(0, packed.size() - stream.avail_out));
      } while (sent && stream.avail_out == 0);
    }
    deflateEnd(&stream);
  };
}

const std::string chunked_head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
const std::string listing_start = "-rw-r--r--   1 user group 5 Jan  1  2020 ";

struct overgrown {
  const char* name;
  WEXAcode expected;
  std::string message; ///< How the error text starts, if there is one to check.
  /// Talks on its own on each connection, with a client of this scheme.
  scripted_server::script alone;
  std::string scheme;
  /// Or else a usual FTP server, with these replies, and this script on its data connections.
  ftp_replies replies;
  scripted_server::script data;
  std::string path = "/";
  /// What the library may hold, where a limit lets it keep much.
  std::size_t ceiling = ceiling_bytes;
};

overgrown http(const char* name, WEXAcode expected, std::string message,
               scripted_server::script talk) {
  return {name, expected, std::move(message), std::move(talk), "http"};
}

overgrown ftp_control(const char* name, WEXAcode expected, std::string message,
                      scripted_server::script talk) {
  return {name, expected, std::move(message), std::move(talk), "ftp"};
}

overgrown ftp_server(const char* name, WEXAcode expected, ftp_replies replies,
                     scripted_server::script data = {}, std::string path = "/") {
  return {name, expected, "", {}, "ftp", std::move(replies), std::move(data), std::move(path)};
}

/// A wildcard download whose listing names matching files without end: its limits on how many it
/// keeps and on their bytes let it hold up to 64 MiB, and no more.
overgrown wildcard(const char* name, std::string message, std::string line) {
  constexpr std::size_t listing_bytes = std::size_t{256} << 20;
  auto listing = [line = std::move(line)](peer& client) { flood(client, line, listing_bytes); };
  auto row = ftp_server(name, WEXAE_TOO_LARGE, {}, std::move(listing), "/*");
  row.message = std::move(message);
  row.ceiling = std::size_t{72} << 20;
  return row;
}

class limits : public testing::TestWithParam<overgrown> {
protected:
  limits() {
    const wexa_write_callback discard = [](char*, std::size_t, std::size_t count, void*) {
      return count;
    };
    client.set(WEXAOPT_WRITEFUNCTION, discard).set(WEXAOPT_HEADERFUNCTION, discard);
    // Only a path with a pattern in it makes a wildcard download.
    client.set(WEXAOPT_VERBOSE, 0L).set(WEXAOPT_FOLLOWLOCATION, 1L).set(WEXAOPT_WILDCARD, 1L);
    client.set(WEXAOPT_ACCEPT_ENCODING, "");
  }

  transfer client;
};

TEST_P(limits, end_in_their_code_with_flat_memory) {
  const auto& row = GetParam();
  std::optional<scripted_server> alone;
  std::optional<scripted_ftp> ftp;
  const auto url = row.alone ? alone.emplace(row.alone).url(row.path, row.scheme)
                             : ftp.emplace(row.replies, std::string::npos, row.data).url(row.path);
  heap.restart();
  const auto before = heap.live.load();
  EXPECT_EQ(client.perform(url), row.expected) << client.error();
  EXPECT_THAT(client.error(), testing::StartsWith(row.message));
  EXPECT_LT(heap.peak - before, row.ceiling);
}

const std::string too_large_head = "Too large response headers: ";

INSTANTIATE_TEST_SUITE_P(
    peers, limits,
    testing::Values(
        http("http_status_line", WEXAE_TOO_LARGE, "", answering("HTTP/1.1 200 ", letters)),
        http("http_header_line", WEXAE_TOO_LARGE, "",
             answering("HTTP/1.1 200 OK\r\nX-Field: ", letters)),
        http("http_location", WEXAE_TOO_LARGE, "",
             answering("HTTP/1.1 302 Found\r\nLocation: /", letters)),
        http("http_header_lines", WEXAE_RECV_FAILED, too_large_head + "307201 > 307200",
             answering("HTTP/1.1 200 OK\r\n", "X-Field: value\r\n")),
        http("http_interim_responses", WEXAE_RECV_FAILED, too_large_head + "307226 > 307200",
             answering("", "HTTP/1.1 103 Early Hints\r\nLink: </style.css>\r\n\r\n")),
        http("http_headers_of_redirects", WEXAE_RECV_FAILED, too_large_head + "6144023 > 6144000",
             redirecting(290000)),
        http("http_redirects", WEXAE_TOO_MANY_REDIRECTS, "Maximum (30) redirects followed",
             redirecting(0)),
        http("http_content_encodings", WEXAE_BAD_ENCODING,
             "Reject response due to more than 5 content encodings",
             answering("HTTP/1.1 200 OK\r\n", "Content-Encoding: gzip\r\n")),
        http("http_inflated_body", WEXAE_OK, "", inflating(64)),
        http("http_chunk_size_digits", WEXAE_RECV_FAILED, "chunk hex-length longer than 16",
             answering(chunked_head, std::string(4096, '0'))),
        http("http_chunk_extension", WEXAE_PARTIAL_FILE,
             "transfer closed with outstanding read data remaining",
             answering(chunked_head + "1;name=", letters)),
        http("http_trailer_line", WEXAE_TOO_LARGE, "",
             answering(chunked_head + "0\r\nX-Trailer: ", letters)),
        http("http_trailer_lines", WEXAE_PARTIAL_FILE,
             "transfer closed with outstanding read data remaining",
             answering(chunked_head + "0\r\n", "X-Trailer: value\r\n")),
        ftp_control("ftp_reply_line", WEXAE_TOO_LARGE, "", sending("220 ", letters)),
        ftp_control("ftp_reply_lines", WEXAE_RECV_FAILED, "response reading failed",
                    sending("", "220-Welcome\r\n")),
        ftp_server("ftp_entry_path", WEXAE_TOO_LARGE,
                   {{"PWD", "257 \"/" + std::string(1000, 'd') + "\""}}),
        ftp_server("ftp_listing_line", WEXAE_TOO_LARGE, {}, sending(listing_start, letters), "/*"),
        wildcard("ftp_wildcard_entries", "Wildcard - more than 100000 matching files listed",
                 listing_start + "f\r\n"),
        wildcard("ftp_wildcard_bytes",
                 "Wildcard - the matching files take more than 67108864 bytes to list",
                 listing_start + std::string(9000, 'f') + "\r\n")),
    [](const auto& row) { return row.param.name; });

// Not a peer but a file, which can be as endless as a flood: a link to /dev/zero.
TEST(limits_of_files, known_hosts_file) {
  const temp_dir directory;
  const auto path = directory / "known_hosts";
  std::filesystem::create_symlink("/dev/zero", path);
  scripted_server silent([](peer& client) { client.read_to_end(); });
  transfer client;
  client.set(WEXAOPT_SSH_KNOWNHOSTS, path);
  heap.restart();
  const auto before = heap.live.load();
  const auto reason =
      "Failed to read known hosts from " + path + ": it holds more than 67108864 bytes";
  EXPECT_EQ(client.perform(silent.url("/", "sftp")), WEXAE_PEER_NOT_VERIFIED);
  EXPECT_EQ(client.error(), reason);
  EXPECT_THAT(client.log, testing::HasSubstr(reason));
  // Twice the limit, for the last growth of the text
  EXPECT_LT(heap.peak - before, std::size_t{128} << 20);
}

// A real server, whose long entries name an owner of 66,000 bytes.
TEST(limits_of_ssh, sftp_directory_entry) {
  real_server server("asyncssh_server", {"owner=" + std::string(66000, 'o')});
  write_file(server["root"] + "/dir/file", "");
  transfer client;
  client.set(WEXAOPT_SSH_PRIVATE_KEYFILE, server["files"] + "/key");
  heap.restart();
  const auto before = heap.live.load();
  EXPECT_EQ(client.perform("sftp://" + server["authority"] + "/dir/"), WEXAE_TOO_LARGE);
  EXPECT_EQ(client.error(), "A directory entry takes more than 65536 bytes");
  EXPECT_LT(heap.peak - before, ceiling_bytes);
}

} // namespace
} // namespace test
