#include "transfers/shared_output.h"

namespace tool {

shared_output::writer::~writer() {
  if (output_.waiting_ == this)
    output_.waiting_ = nullptr;
}

bool shared_output::writer::write(std::string_view bytes) {
  output_.make_way(this);
  output_.waiting_ = this;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), output_.file_) != bytes.size())
    output_.settle(false);
  return !lost_;
}

bool shared_output::writer::flush() {
  output_.make_way(this);
  output_.settle(std::fflush(output_.file_) == 0);
  return !lost_;
}

void shared_output::flush() {
  make_way(nullptr);
  static_cast<void>(std::fflush(file_));
  std::clearerr(file_);
}

/// Settles what waits in the buffer before `next` writes. A writer that does not take part, such
/// as the write-out report, may have met a failure that dropped it.
void shared_output::make_way(const writer* next) {
  if (std::ferror(file_))
    settle(false);
  else if (waiting_ && waiting_ != next)
    settle(std::fflush(file_) == 0);
}

void shared_output::settle(bool written) {
  if (waiting_ && !written)
    waiting_->lost_ = true;
  waiting_ = nullptr;
  std::clearerr(file_);
}

shared_output& standard_output() {
  static shared_output output(stdout);
  return output;
}

} // namespace tool
