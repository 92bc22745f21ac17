// Where the bytes of an upload come from: a file, or standard input.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>

#include "config/global_config.h"
#include "wexax/handles.h"

namespace tool {

using run_clock = std::chrono::steady_clock;

class upload_source {
public:
  /// "-" is standard input, and "." the same without ever waiting for it.
  upload_source(const global_config& global, std::string name)
      : global_(global), name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  bool is_stdin() const { return name_ == "-" || never_waits(); }
  bool never_waits() const { return name_ == "."; }

  /// Starts an attempt of `transfer` from the first byte. Gives 0, or the error number that says
  /// why the file cannot be read, for report_unopened().
  [[nodiscard]] int open(WEXA& transfer);
  void report_unopened(int error) const;
  /// Whether open() would give the same bytes again, which a pipe that was read from cannot.
  bool can_start_over() const { return origin_ >= 0 || !was_read_; }
  /// Known for a regular file.
  std::optional<wexa_off_t> size() const { return size_; }

  /// Tells whether there is something to read, or the end, before the deadline.
  bool wait_until(run_clock::time_point deadline) const;
  /// Like read(2), but never beyond the size that the file had when it was opened.
  ssize_t read(std::span<char> buffer);
  bool seek(wexa_off_t offset, int origin);

private:
  int fd() const;
  bool at_end() const { return size_ && uploaded_ >= *size_; }

  const global_config& global_;
  std::string name_;
  wexax::unique_fd file_;
  std::optional<wexa_off_t> size_;
  wexa_off_t origin_ = -1; ///< Where the input stood at first; -1 when it cannot seek.
  wexa_off_t uploaded_ = 0;
  bool was_read_ = false;
};

} // namespace tool
