// An HTTP transfer with a connection but no socket: requests are read from it, responses fed to it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange/setup.h"
#include "http/http.h"
#include "http/request.h"
#include "support/hosted_transfer.h"

namespace test {

using offline_setup = std::function<void(WEXA&)>;

struct response_outcome {
  WEXAcode code = WEXAE_OK;
  std::string message;
  std::string body;
  std::string head; ///< With any trailers.
  bool reusable = false;

  bool operator==(const response_outcome&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const response_outcome& outcome) {
    return out << outcome.code << " '" << outcome.message << "' body "
               << testing::PrintToString(outcome.body.substr(0, 100)) << " reusable "
               << outcome.reusable;
  }
};

class offline_transfer : public hosted_transfer {
public:
  explicit offline_transfer(const offline_setup& setup = nullptr) {
    transfer.set.verbose = false;
    conn.handler = &wexa::http_handler();
    conn.host = "example.test";
    conn.remote_port = 80;
    transfer.conn = &conn;
    transfer.state.path = "/";
    transfer.set.write_function = transfer.set.header_function = append;
    transfer.set.write_data = &outcome_.body;
    transfer.set.header_data = &outcome_.head;
    transfer.set.error_buffer = error_;
    EXPECT_EQ(conn.handler->setup_connection(transfer, conn), WEXAE_OK);
    if (setup)
      setup(transfer);
    wexa::req_reset(transfer);
    EXPECT_EQ(wexa::req_start(transfer), WEXAE_OK);
  }

  void add_header(const char* line) {
    wexa::slist_append(headers_, line);
    transfer.set.headers = headers_.get();
  }

  /// The request's head, or the failure's code and message.
  std::string head() {
    wexa::string text;
    const auto code = wexa::http_build_request(transfer, text);
    return code ? std::to_string(code) + ' ' + error_ : text.c_str();
  }

  /// The request's body, read through a buffer of that size.
  std::string body(std::size_t buffer_size) {
    std::string bytes, buffer(buffer_size, '\0');
    for (wexa::read_result result; !result.end_of_stream;) {
      result = wexa::client_read(transfer, buffer);
      if (result.code)
        return bytes + '[' + std::to_string(result.code) + ' ' + error_ + ']';
      bytes.append(buffer, 0, result.count);
    }
    return bytes;
  }

  /// Feeds the pieces, and then the end of the stream, for as long as the transfer wants more.
  response_outcome receive(std::vector<std::string_view> pieces) {
    wexa::reader_use_null(transfer);
    std::erase(pieces, "");
    pieces.emplace_back();
    auto& code = outcome_.code;
    for (const auto piece : pieces)
      if (!code && !transfer.req.download_complete && !transfer.req.request_complete)
        code = conn.handler->write_resp(transfer, piece, piece.empty());
    code = conn.handler->done(transfer, code, false);
    outcome_.message = error_;
    outcome_.reusable = !code && !conn.close_after_use;
    return outcome_;
  }

  void close_after_use(WEXA&) noexcept override { conn.close_after_use = true; }

  wexa::connection conn{transfer.set};

private:
  static std::size_t append(char* bytes, std::size_t, std::size_t count, void* text) {
    static_cast<std::string*>(text)->append(bytes, count);
    return count;
  }

  response_outcome outcome_;
  wexa::slist_ptr headers_;
  char error_[WEXA_ERROR_SIZE] = "";
};

inline response_outcome receive(std::string_view response, const offline_setup& setup = nullptr) {
  return offline_transfer(setup).receive({response});
}

/// Also checks that the outcome is the same in two pieces, wherever they meet, and byte by byte.
inline response_outcome receive_split(std::string_view response,
                                      const offline_setup& setup = nullptr) {
  const auto whole = receive(response, setup);
  std::vector<std::string_view> bytes;
  for (std::size_t at = 0; at < response.size() && !testing::Test::HasFailure(); ++at) {
    bytes.push_back(response.substr(at, 1));
    EXPECT_EQ(offline_transfer(setup).receive({response.substr(0, at), response.substr(at)}), whole)
        << "split at " << at;
  }
  EXPECT_EQ(offline_transfer(setup).receive(bytes), whole) << "byte by byte";
  return whole;
}

struct response_case {
  std::string response;
  std::string body;
  WEXAcode code = WEXAE_OK;
  std::string message;
};

inline void expect_responses(const std::vector<response_case>& cases,
                             const offline_setup& setup = nullptr) {
  for (const auto& expected : cases) {
    SCOPED_TRACE(testing::PrintToString(expected.response));
    const auto outcome = receive_split(expected.response, setup);
    EXPECT_EQ(outcome.code, expected.code);
    EXPECT_EQ(outcome.message, expected.message);
    EXPECT_EQ(outcome.body, expected.body);
  }
}

inline const std::string ok = "HTTP/1.1 200 OK\r\n";

} // namespace test
