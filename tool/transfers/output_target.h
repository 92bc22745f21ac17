// Where the body of a transfer goes. A file is created late, when there is something to put in it,
// so that a transfer which fails early leaves an existing file as it was.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/operation_config.h"
#include "config/stream.h"
#include "transfers/shared_output.h"

namespace tool {

class output_target {
public:
  /// Starts as standard output.
  explicit output_target(const operation_config& config) : config_(config) {}

  /// The transfer whose body it takes, for which the library's idle connections give way to the
  /// file.
  void belongs_to(WEXA& transfer) { transfer_ = &transfer; }
  /// Makes it a file in --output-dir that is not open yet.
  void set_name(std::string_view name);
  /// The same for a name that the server chose, which must not replace a file unasked.
  void set_name_from_header(std::string_view name);

  /// Absent for standard output.
  const optional_text& name() const { return name_; }
  bool is_open() const { return static_cast<bool>(stream_); }
  bool is_terminal() const;
  /// The bytes of body that this attempt has written, or holds back.
  wexa_off_t bytes() const { return bytes_; }
  /// Whether this transfer made the file or wrote into it, so that it is the server's copy.
  bool was_written() const { return written_; }
  /// Whether hold_back() would take effect: the attempt has not written to standard output yet,
  /// or has not made the file yet.
  bool may_hold_back() const { return !holding_ && (name_ ? !stream_ : sent_ == 0); }

  // Each of these tells whether it succeeded.

  /// Creates the file unless it is open, or once the attempt proves the last while held back.
  /// Reports a failure.
  bool create_output_file();
  /// Opens the file to add to its first `offset` bytes. Reports a failure.
  bool open_to_resume(wexa_off_t offset);
  /// Keeps what the attempt writes from here on, within a bound, until it is known whether the
  /// attempt is made again: an error page must not reach a pipe before the page that is wanted,
  /// nor replace a file that the next attempt may leave as it is.
  void hold_back();
  /// Whether what this attempt wrote can be taken back before another. Standard output can
  /// be cut back when it is a regular file that nobody else wrote to since; otherwise it must
  /// not have been given anything. Warns when it cannot.
  bool can_start_over();
  /// Takes back what this attempt wrote, once can_start_over() agreed, which fails for a named
  /// pipe. Reports that.
  bool discard_attempt();
  /// Writes what was held back, since no attempt follows.
  bool deliver_held_back();
  bool write_body(std::string_view bytes);
  bool write_header(std::string_view bytes) { return put(bytes); }
  /// Whether this attempt's bytes all reached the file so far; a file not made yet has none.
  bool flush() { return name_ ? !stream_ || stream_.flush() : shared_.flush(); }
  /// Writes out what the buffer holds, as the transfer goes back to wait for more: what has come
  /// must be in the output if the command is stopped there. A failure fails the next write, and
  /// the close.
  void pass_on();
  bool close() {
    const bool closed = stream_.close();
    return closed && !lost_;
  }

  /// Deletes the file, if it is a regular one.
  void remove() const;
  /// Gives the closed file a time in seconds since 1970; a negative one is ignored.
  void file_time_set(wexa_off_t time) const;

private:
  template <class Open>
  auto open_file(Open open) -> decltype(open());
  std::FILE* create_new_file();
  void adopt(std::FILE* file);
  bool put(std::string_view bytes);
  bool release_held_back();
  bool deliver(std::string_view bytes);
  bool send(std::string_view bytes);
  std::optional<wexa_off_t> standard_output_position();
  bool standard_output_is_cut_back();

  const operation_config& config_;
  WEXA* transfer_ = nullptr;
  optional_text name_;
  bool name_from_header_ = false;
  std::unique_ptr<char[]> buffer_; ///< Must outlive the stream.
  stream stream_ = stream::borrow(stdout);
  bool lost_ = false; ///< Some of what the stream held could not be written.
  wexa_off_t bytes_ = 0;
  wexa_off_t initial_size_ = 0;
  bool written_ = false;

  // Standard output
  shared_output::writer shared_{standard_output()};
  std::string held_;
  bool holding_ = false;
  bool creation_held_ = false; ///< The file is to be made when what is held back is released.
  wexa_off_t sent_ = 0;        ///< By this attempt, headers included.
  std::optional<wexa_off_t> first_byte_at_; ///< In a regular file, when a retry may come.
};

/// Lets standard output gather large writes, unless a person watches it. A program that reads a
/// pipe still gets each byte before the command waits for more (output_target::pass_on).
void buffer_standard_output();

/// Whether the stream can be cut to a length, as devices and pipes cannot.
bool is_regular_file(std::FILE* file);

/// Makes the missing directories of a file's path. Reports a failure.
bool create_parent_dirs(const global_config& global, const std::string& path);

} // namespace tool
