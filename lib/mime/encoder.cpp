#include "mime/encoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "wexax/base64.h"

namespace wexa {
namespace {

constexpr std::size_t max_line_length = 76;
constexpr std::string_view line_break = "\r\n";

void put_on_line(encoder_state& state, std::string_view piece) {
  state.output.append(piece);
  state.line_length += piece.size();
}

void end_line(encoder_state& state) {
  state.output.append(line_break);
  state.line_length = 0;
}

wexa_off_t same_size(wexa_off_t content_size) {
  return content_size;
}

bool encode_7bit(std::string_view& input, bool /*at_end*/, encoder_state& state) {
  state.output.append(take_while(input, is_ascii));
  return input.empty();
}

constexpr int base64_group_bytes = 3;
constexpr int base64_group_characters = 4;

bool encode_base64(std::string_view& input, bool at_end, encoder_state& state) {
  while (input.size() >= base64_group_bytes || (at_end && !input.empty())) {
    if (state.line_length == max_line_length)
      end_line(state);
    const auto group = b64_encode_group(take(input, base64_group_bytes));
    put_on_line(state, {group.data(), group.size()});
  }
  return true;
}

wexa_off_t base64_size(wexa_off_t content_size) {
  if (content_size <= 0)
    return content_size;
  if (content_size > max_offset / 2)
    return mime_unknown_size;
  const auto groups = (content_size + base64_group_bytes - 1) / base64_group_bytes;
  const auto characters = groups * base64_group_characters;
  return characters + (characters - 1) / wexa_off_t{max_line_length} * std::ssize(line_break);
}

/// Encodes one byte that is no part of a line break.
void put_quoted(encoder_state& state, char byte, std::string_view following) {
  constexpr std::string_view hex_digits = "0123456789ABCDEF";
  const auto value = static_cast<unsigned char>(byte);
  const std::array escaped{'=', hex_digits[value / 16], hex_digits[value % 16]};

  const bool before_break = following.starts_with(line_break);
  // Blanks at the end of a line would not survive transport.
  const bool literal = is_blank(byte) ? !before_break && !following.empty()
                                      : byte >= '!' && byte <= '~' && byte != '=';
  const auto piece =
      literal ? std::string_view(&byte, 1) : std::string_view(escaped.data(), escaped.size());

  // A line that goes on needs its last column for the "=".
  if (state.line_length + piece.size() > max_line_length - (before_break ? 0 : 1)) {
    put_on_line(state, "=");
    end_line(state);
  }
  put_on_line(state, piece);
}

bool encode_quoted_printable(std::string_view& input, bool at_end, encoder_state& state) {
  while (!input.empty()) {
    if (consume(input, line_break)) {
      end_line(state);
      continue;
    }
    const auto following = input.substr(1);
    if (!at_end && (following.empty() || following == "\r"))
      break;
    put_quoted(state, input.front(), following);
    input = following;
  }
  return true;
}

wexa_off_t quoted_printable_size(wexa_off_t content_size) {
  return content_size == 0 ? 0 : mime_unknown_size;
}

constexpr std::array encoders{
    mime_encoder{"binary", nullptr, same_size},
    mime_encoder{"8bit", nullptr, same_size},
    mime_encoder{"7bit", encode_7bit, same_size},
    mime_encoder{"base64", encode_base64, base64_size},
    mime_encoder{"quoted-printable", encode_quoted_printable, quoted_printable_size},
};

} // namespace

const mime_encoder* mime_encoder_find(std::string_view name) {
  for (const auto& encoder : encoders)
    if (equal_ignoring_case(encoder.name, name))
      return &encoder;
  return nullptr;
}

mime_status encoded_stream::read(mime_content& content, mime_fill& fill) {
  while (fill.put(state_.output, output_offset_)) {
    if (outcome_ != mime_status::more)
      return outcome_;
    const auto status = encode_more(content, fill);
    if (status == mime_status::pause) {
      fill.put(state_.output, output_offset_);
      return status;
    }
    outcome_ = status;
    if (status == mime_status::more && state_.output.empty())
      break;
  }
  return mime_status::more;
}

mime_status encoded_stream::encode_more(mime_content& content, mime_fill& fill) {
  const auto buffer = input_.span();
  mime_fill raw{buffer.subspan(input_held_), fill.slow_source_read};
  const auto status = content.read(raw);
  fill.slow_source_read = raw.slow_source_read;

  state_.output.clear();
  output_offset_ = 0;
  std::string_view input(buffer.data(), buffer.size() - raw.room.size());
  if (!encoder_.encode(input, status == mime_status::end, state_))
    return mime_status::error;
  std::memmove(buffer.data(), input.data(), input.size());
  input_held_ = input.size();
  return status;
}

} // namespace wexa
