// The parser of the chunked transfer coding. It takes its input in pieces of any size.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "base/text.h"

namespace wexa {

class chunk_decoder {
public:
  struct event {
    enum { need_input, chunk_start, data, trailer, done, failed } kind;
    std::string_view bytes; ///< Data lies in the input; a trailer line lasts until the next call.
  };

  struct failure {
    WEXAcode code = WEXAE_OK;
    std::string_view name;
    fixed_text<64> detail; ///< May be empty.
  };

  /// Takes input up to the next event. The end and a failure are given again, and take nothing.
  event next(std::string_view& input);

  wexa_off_t chunk_left() const { return chunk_left_; }
  bool done() const { return state_ == state::done; }
  const failure& error() const { return error_; }

private:
  enum class state {
    hex_size,
    size_eol,
    data,
    data_eol,
    trailer_line_start,
    trailer,
    trailer_cr,
    final_lf,
    done,
    failed
  };

  static constexpr std::size_t max_hex_digits = 16;
  static constexpr std::size_t max_trailer_line = 4096;

  // One for each state. The input is not empty.
  using step = std::optional<event>;
  step advance(std::string_view& input);
  step read_hex_size(std::string_view& input);
  step read_size_eol(std::string_view& input);
  step read_data(std::string_view& input);
  step read_data_eol(std::string_view& input);
  step read_trailer_line_start(std::string_view& input);
  step read_trailer(std::string_view& input);
  step read_trailer_cr(std::string_view& input);
  step read_final_lf(std::string_view& input);

  step enter(state next_state);
  step fail(std::string_view name, const fixed_text<64>& detail = {},
            WEXAcode code = WEXAE_RECV_FAILED);

  state state_ = state::hex_size;
  std::array<char, max_hex_digits> hex_digits_{};
  std::size_t hex_count_ = 0;
  wexa_off_t chunk_left_ = 0;
  growbuf trailer_buf_{max_trailer_line};
  failure error_;
};

} // namespace wexa
