/*
 * Decodes a chunked body with a state machine that can stop at any byte and go on with the next
 * piece. next() runs the reader of the current state until one returns an event; a reader that
 * returns nothing has either changed the state or used up the input. Chunk data is handed out as
 * views into the input, while size digits and trailer lines are gathered in members because they
 * may be split between pieces. Bytes that are not taken stay in the caller's view, which shows
 * where the body ended or broke.
 */
#include "http/chunk_decoder.h"

#include "wexax/number.h"

namespace wexa {
namespace {

constexpr std::string_view too_long_hex = "Too long hexadecimal number";
constexpr std::string_view illegal_hex = "Illegal or missing hexadecimal sequence";
constexpr std::string_view malformed = "Malformed encoding found";
constexpr std::string_view no_room = "Out of memory";

using detail_text = decltype(chunk_decoder::failure::detail);

unsigned first_byte(std::string_view input) {
  // Going through unsigned char keeps a byte such as 0xff from being sign-extended to 0xffffffff
  // in the message.
  return static_cast<unsigned char>(input.front());
}

} // namespace

chunk_decoder::event chunk_decoder::next(std::string_view& input) {
  while (state_ != state::done && state_ != state::failed) {
    // Tested before each reader, since most of them look at input.front(). Done and failed leave
    // the loop first, so they are reported even without input.
    if (input.empty())
      return {event::need_input};
    if (const auto found = advance(input))
      return *found;
  }
  return {done() ? event::done : event::failed};
}

chunk_decoder::step chunk_decoder::advance(std::string_view& input) {
  // clang-format off
  switch (state_) {
  case state::hex_size: return read_hex_size(input);
  case state::size_eol: return read_size_eol(input);
  case state::data: return read_data(input);
  case state::data_eol: return read_data_eol(input);
  case state::trailer_line_start: return read_trailer_line_start(input);
  case state::trailer: return read_trailer(input);
  case state::trailer_cr: return read_trailer_cr(input);
  case state::final_lf: return read_final_lf(input);
  default: return std::nullopt;
  }
  // clang-format on
}

chunk_decoder::step chunk_decoder::read_hex_size(std::string_view& input) {
  for (; !input.empty() && is_hex_digit(input.front()); input.remove_prefix(1)) {
    // The count lasts across calls, so "1" and then "a\r\n" make 0x1a, or 26. Leading zeros count
    // too, and a 17th digit fails before it could be written past the array.
    if (hex_count_ == max_hex_digits)
      return fail(too_long_hex, detail_text("chunk hex-length longer than %d", max_hex_digits));
    hex_digits_[hex_count_++] = input.front();
  }
  if (input.empty())
    return std::nullopt;
  // A letter starts no extension: "0x10" must not pass for the last chunk.
  if (hex_count_ == 0 || is_alpha(input.front()))
    return fail(illegal_hex,
                detail_text("chunk hex-length char not a hex digit: 0x%x", first_byte(input)));

  // The count goes back to 0 for the next chunk, while the digits stay in the array for the view
  // to use.
  const std::string_view digits(hex_digits_.data(), std::exchange(hex_count_, 0));
  const auto size = parse_number<wexa_off_t>(digits, 16);
  if (!size)
    return fail(illegal_hex, detail_text("chunk hex-length not valid: '%s'", digits));
  chunk_left_ = *size;
  return enter(state::size_eol);
}

chunk_decoder::step chunk_decoder::read_size_eol(std::string_view& input) {
  // Skips a chunk extension: after "1a;name=value\r\n" only the size 26 is kept. Without a newline
  // in this piece the whole piece is dropped and the state stays.
  take(input, input.find('\n'));
  if (!consume(input, '\n'))
    return std::nullopt;
  if (chunk_left_ == 0)
    return enter(state::trailer_line_start);
  state_ = state::data;
  return event{event::chunk_start};
}

chunk_decoder::step chunk_decoder::read_data(std::string_view& input) {
  // A chunk may span pieces: 10 bytes arriving as 4 and 6 give two data events, with 6 and then 0
  // left. The saturation matters where size_t is narrower than the chunk size.
  const auto bytes = take(input, saturate<std::size_t>(chunk_left_));
  chunk_left_ -= std::ssize(bytes);
  if (chunk_left_ == 0)
    state_ = state::data_eol;
  return event{event::data, bytes};
}

chunk_decoder::step chunk_decoder::read_data_eol(std::string_view& input) {
  // The state stays the same after '\r', so the '\n' may come in the next piece.
  if (consume(input, '\r'))
    return std::nullopt;
  return consume(input, '\n') ? enter(state::hex_size) : fail(malformed);
}

chunk_decoder::step chunk_decoder::read_trailer_line_start(std::string_view& input) {
  // Cleared only now, because the view given out with the last trailer event had to last until
  // this call.
  trailer_buf_.clear();
  // A '\r' is taken and a '\n' is left for read_final_lf(). The order matters: taking the '\r' may
  // empty the input, and then front() must not be called.
  const bool empty_line = consume(input, '\r') || input.front() == '\n';
  return enter(empty_line ? state::final_lf : state::trailer);
}

chunk_decoder::step chunk_decoder::read_trailer(std::string_view& input) {
  if (const auto code = trailer_buf_.append(take_until(input, "\r\n")))
    return fail(no_room, {}, code);
  if (input.empty())
    return std::nullopt;
  // The line handed out ends in "\r\n" even if the server sent a bare '\n'.
  if (const auto code = trailer_buf_.append("\r\n"))
    return fail(no_room, {}, code);
  consume(input, '\r');
  state_ = state::trailer_cr;
  return event{event::trailer, trailer_buf_.view()};
}

chunk_decoder::step chunk_decoder::read_trailer_cr(std::string_view& input) {
  return consume(input, '\n') ? enter(state::trailer_line_start) : fail(malformed);
}

chunk_decoder::step chunk_decoder::read_final_lf(std::string_view& input) {
  if (consume(input, '\n'))
    return enter(state::done);
  return fail(malformed,
              detail_text("http_chunk error, expected 0x0a, seeing 0x%ux", first_byte(input)));
}

// Returns no event, so a reader can change state and let next() carry on in a single return
// statement.
chunk_decoder::step chunk_decoder::enter(state next_state) {
  state_ = next_state;
  return std::nullopt;
}

chunk_decoder::step chunk_decoder::fail(std::string_view name, const detail_text& detail,
                                        WEXAcode code) {
  error_ = {code, name, detail};
  return enter(state::failed);
}

} // namespace wexa
