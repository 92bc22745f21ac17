// What a MIME part holds, and how that is read: a buffer at a time, of any size.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include <wexa/mime.h>

#include "base/random.h"
#include "base/text.h"
#include "wexax/number.h"

namespace wexa {

inline constexpr wexa_off_t mime_unknown_size = -1;

/// Unknown when either is, or when the sum is too large to announce.
constexpr wexa_off_t mime_add_sizes(wexa_off_t a, wexa_off_t b) {
  return a < 0 || b < 0 || a > max_offset - b ? mime_unknown_size : a + b;
}

/// Why a read stopped. Whatever it put into the buffer before that is good.
enum class mime_status {
  more, ///< The buffer is full, or what it holds should be sent before reading on.
  end,
  pause,
  abort,
  error,
  overrun, ///< A callback claimed more bytes than it had room for.
  taken    ///< Another handle has rewound the program's data since, to send it itself.
};

/// One buffer while it is being filled.
struct mime_fill {
  /// Copies what fits of `text`, from `offset` on, and tells whether that was all of it.
  bool put(std::string_view text, std::size_t& offset);

  std::span<char> room;
  /// A source that may block has been read. No second one is, so that its bytes are not held up.
  bool slow_source_read = false;
};

class mime_content : public allocated {
public:
  mime_content() = default;
  mime_content(const mime_content&) = delete;
  mime_content& operator=(const mime_content&) = delete;
  virtual ~mime_content() = default;

  virtual wexa_off_t size() const = 0;
  virtual mime_status read(mime_fill& fill) = 0;
  /// Goes back to the first byte, and tells whether that was possible.
  [[nodiscard]] virtual bool restart() = 0;
  /// Ends a pause.
  virtual void resume() {}
  /// Makes the same, unread, the content of `part`.
  virtual WEXAcode copy_to(wexa_mimepart& part, random_source random) const = 0;

  /// Each is null for the other kinds of content.
  virtual const string* path() const { return nullptr; }
  virtual wexa_mime* subparts() const { return nullptr; }
};

using mime_content_ptr = std::unique_ptr<mime_content>;

/// A program's content callbacks. They own their data, which `release` is given to once, when
/// they are destroyed; moving them hands that over.
struct mime_callbacks {
  mime_callbacks(wexa_read_callback read_function, wexa_seek_callback seek_function,
                 void (*release_function)(void* data), void* callback_data) noexcept
      : read(read_function), seek(seek_function), release(release_function), data(callback_data) {}
  mime_callbacks(mime_callbacks&& other) noexcept
      : read(other.read), seek(other.seek), release(std::exchange(other.release, nullptr)),
        data(other.data) {}
  mime_callbacks& operator=(mime_callbacks&&) = delete;
  ~mime_callbacks() {
    if (release)
      release(data);
  }

  wexa_read_callback read;
  wexa_seek_callback seek;
  void (*release)(void* data);
  void* data;
};

mime_content_ptr mime_data_content(std::string_view bytes);
/// Null when there is no such file. It is open only while it is being read.
mime_content_ptr mime_file_content(const char* path);
/// Copies share the callbacks' data, which is released with the last of them. Should memory run
/// out, `callbacks` keeps it.
mime_content_ptr mime_callback_content(wexa_off_t size, mime_callbacks&& callbacks);

} // namespace wexa
