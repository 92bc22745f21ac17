// The reader chain, up which every byte to upload comes. The last reader is the source; those
// before it convert, hold back or frame what they pull from the next.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include <wexa/codes.h>

#include "transfer/phase_chain.h"
#include "wexax/function_ref.h"

namespace wexa {

/// No bytes without the end means "none right now".
struct [[nodiscard]] read_result {
  std::size_t count = 0;
  bool end_of_stream = false; ///< No byte follows these.
  WEXAcode code = WEXAE_OK;

  static constexpr read_result ended() { return {.end_of_stream = true}; }
  static constexpr read_result failed(WEXAcode code) { return {.code = code}; }
};

class reader : public chain_link<reader> {
public:
  reader(std::string_view name, chain_phase phase) : chain_link(phase), name_(name) {}

  std::string_view name() const { return name_; }

  virtual read_result read(WEXA& transfer, std::span<char> buffer) = 0;
  /// The bytes that it will give in all; negative when that is not known.
  virtual wexa_off_t total_length() const { return next() ? next()->total_length() : -1; }
  /// Skips the first bytes. Only before the first read.
  virtual WEXAcode resume_from(WEXA&, wexa_off_t /*offset*/) { return WEXAE_READ_FAILED; }
  /// Whether the body cannot be sent again without rewind().
  virtual bool needs_rewind() const { return false; }
  virtual WEXAcode rewind(WEXA&) { return WEXAE_OK; }
  /// Sending goes on after a pause.
  virtual WEXAcode unpause() { return WEXAE_OK; }
  /// The upload has ended.
  virtual void done(WEXA&, bool /*premature*/) {}

protected:
  read_result pull(WEXA& transfer, std::span<char> buffer) {
    return next() ? next()->read(transfer, buffer) : read_result::failed(WEXAE_READ_FAILED);
  }

private:
  std::string_view name_;
};

using reader_chain = phase_chain<reader>;

/// Each of these replaces the whole chain with a source, and with line-end conversion if wanted.
void reader_use(WEXA& transfer, std::unique_ptr<reader> source);
void reader_use_callback(WEXA& transfer, wexa_off_t length);
void reader_use_buffer(WEXA& transfer, std::string_view borrowed_bytes);
void reader_use_null(WEXA& transfer);

/// The chain of the current request. Without a source so far, it gets the read callback.
reader_chain& client_readers(WEXA& transfer);

read_result client_read(WEXA& transfer, std::span<char> buffer);

/// The length of what will be sent, and of what the source gives; negative when not known.
wexa_off_t reader_body_length(const WEXA& transfer);
wexa_off_t reader_source_length(const WEXA& transfer);

WEXAcode reader_resume_at(WEXA& transfer, wexa_off_t offset);
bool reader_any_needs_rewind(WEXA& transfer);
/// Stops at the first reader that fails.
[[nodiscard]] WEXAcode reader_unpause_all(WEXA& transfer);
void reader_done_all(WEXA& transfer, bool premature);

/// Drops the writers, and the readers unless their rewind is scheduled.
void client_reset(WEXA& transfer) noexcept;
/// Carries out a scheduled rewind, and then drops the readers.
WEXAcode client_begin(WEXA& transfer);

/// Reads and drops `count` bytes through `read`, which answers as a read callback does. Gives the
/// number dropped, which is less when the input ends or fails first.
wexa_off_t discard_input(wexa_off_t count, wexax::function_ref<std::size_t(std::span<char>)> read);

struct input_skip {
  enum { done, seek_failed, read_failed } outcome;
  wexa_off_t discarded = 0;
};

/// Moves the program's input to `offset`: with its seek callback if it can, else by reading.
input_skip skip_input(WEXA& transfer, wexa_off_t offset);

} // namespace wexa
