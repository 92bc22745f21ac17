// Standard output, which the transfers of a parallel run write to at the same time.
#pragma once

#include <cstdio>
#include <string_view>

namespace tool {

/// Tells each writer whether its own bytes reached the file. When the C library fails to write
/// out the stream's buffer, it drops all of it, yet only the caller that hit the failure hears of
/// it. So the buffer holds the bytes of one writer at a time, and another who comes to write
/// flushes them first: a failure is always that of the writer whose bytes wait, whoever meets it.
class shared_output {
public:
  explicit shared_output(std::FILE* file) : file_(file) {}
  shared_output(const shared_output&) = delete;
  shared_output& operator=(const shared_output&) = delete;

  /// One writer's share.
  class writer {
  public:
    explicit writer(shared_output& output) : output_(output) {}
    writer(const writer&) = delete;
    writer& operator=(const writer&) = delete;
    ~writer();

    /// Each of these tells whether all of this writer's bytes are well so far: a loss is
    /// reported by the next call.
    bool write(std::string_view bytes);
    bool flush();
    /// Starts again, when the bytes so far were taken back from the file.
    void forget_losses() { lost_ = false; }

  private:
    friend shared_output;

    shared_output& output_;
    bool lost_ = false;
  };

  /// Writes out the buffer for one who does not take part, such as the write-out report, whose
  /// own failures do not count.
  void flush();

private:
  void make_way(const writer* next);
  void settle(bool written);

  std::FILE* file_;
  writer* waiting_ = nullptr; ///< Whose bytes are in the buffer.
};

/// The run's standard output.
shared_output& standard_output();

} // namespace tool
