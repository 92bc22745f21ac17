// The transfer encodings of MIME parts (RFC 2045).
#pragma once

#include <string_view>

#include "mime/content.h"

namespace wexa {

struct encoder_state {
  string output;
  std::size_t line_length = 0;
};

struct mime_encoder {
  std::string_view name;
  /// Moves input to the output, all but the few bytes that it cannot judge before more has come.
  /// Answers false at a byte that it cannot encode. Null when the bytes go as they are.
  bool (*encode)(std::string_view& input, bool at_end, encoder_state& state);
  wexa_off_t (*size)(wexa_off_t content_size);
};

/// Ignores case. Null for an unknown name.
const mime_encoder* mime_encoder_find(std::string_view name);

/// One pass of an encoder over a content.
class encoded_stream : public allocated {
public:
  explicit encoded_stream(const mime_encoder& encoder) : encoder_(encoder) {}

  mime_status read(mime_content& content, mime_fill& fill);

private:
  static constexpr std::size_t input_size = 16384;

  mime_status encode_more(mime_content& content, mime_fill& fill);

  const mime_encoder& encoder_;
  byte_buffer input_{input_size};
  std::size_t input_held_ = 0; ///< At its front, what the encoder left last time.
  encoder_state state_;
  std::size_t output_offset_ = 0;
  mime_status outcome_ = mime_status::more; ///< Given once the output has been read.
};

} // namespace wexa
