// The C program of --libwexa, which does with the library's calls what the command line did.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace tool {

struct global_config;

/// Lines of the program, by the place where they go.
struct source_lines {
  using list = std::vector<std::string>;

  list declarations;
  list initialisations;
  list code;
  list remarks; ///< On options that cannot be written as source.
  list cleanup;
};

/// One for the run. It gets its lines from each transfer's option_setter.
class source_generator {
public:
  /// The numbers in the names of the program's variables.
  int next_list_number() { return ++lists_; }
  int next_mime_number() { return ++mimes_; }

  /// Adds a transfer's settings and the call that performs it.
  void record_perform_line(source_lines transfer);

  std::string program_text() const;

  /// Writes the program to the file that --libwexa names. Reports a failure.
  [[nodiscard]] bool write_generated_source(const global_config& global) const;

private:
  void record_remarks(source_lines::list remarks);

  source_lines program_;
  std::set<std::string> remarks_made_;
  int lists_ = 0;
  int mimes_ = 0;
};

} // namespace tool
