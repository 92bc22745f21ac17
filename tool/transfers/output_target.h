// Where the body of a transfer goes. A file is created late, when there is something to put in it,
// so that a transfer which fails early leaves an existing file as it was.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "config/operation_config.h"
#include "config/stream.h"

namespace tool {

class output_target {
public:
  /// Starts as standard output.
  explicit output_target(const operation_config& config) : config_(config) {}

  /// Makes it a file in --output-dir that is not open yet.
  void set_name(std::string_view name);
  /// The same for a name that the server chose, which must not replace a file unasked.
  void set_name_from_header(std::string_view name);

  /// Absent for standard output.
  const optional_text& name() const { return name_; }
  bool is_open() const { return static_cast<bool>(stream_); }
  bool is_terminal() const;
  /// The bytes of body that this attempt has written.
  wexa_off_t bytes() const { return bytes_; }

  // Each of these tells whether it succeeded.

  /// Creates the file unless it is open. Reports a failure.
  bool create_output_file();
  /// Opens the file to add to its first `offset` bytes. Reports a failure.
  bool open_to_resume(wexa_off_t offset);
  /// Takes back what this attempt wrote to a named output, which fails for a pipe. Reports that.
  bool discard_attempt();
  bool write_body(std::string_view bytes);
  bool write_header(std::string_view bytes) const { return stream_.write(bytes); }
  bool flush() const { return stream_.flush(); }
  bool close() { return stream_.close(); }

  /// Deletes the file, if it is a regular one.
  void remove() const;
  /// Gives the closed file a time in seconds since 1970; a negative one is ignored.
  void file_time_set(wexa_off_t time) const;

private:
  std::FILE* create_new_file();
  void adopt(std::FILE* file);

  const operation_config& config_;
  optional_text name_;
  bool name_from_header_ = false;
  std::unique_ptr<char[]> buffer_; ///< Must outlive the stream.
  stream stream_ = stream::borrow(stdout);
  wexa_off_t bytes_ = 0;
  wexa_off_t initial_size_ = 0;
};

/// Lets standard output gather large writes, unless a person or a program is waiting for them.
void buffer_standard_output();

/// Whether the stream can be cut to a length, as devices and pipes cannot.
bool is_regular_file(std::FILE* file);

/// Makes the missing directories of a file's path. Reports a failure.
bool create_parent_dirs(const global_config& global, const std::string& path);

} // namespace tool
