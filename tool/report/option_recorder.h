// Writes down the settings of one transfer as lines of C.
#pragma once

#include <string_view>

#include "config/form_node.h"
#include "config/handles.h"
#include "report/source_generator.h"

namespace tool {

class option_recorder {
public:
  explicit option_recorder(source_generator& generator) : generator_(generator) {}

  /// These two leave out a value that a new handle has anyway.
  void record_long(WEXAoption option, long value);
  void record_offset(WEXAoption option, wexa_off_t value);

  void record_text(WEXAoption option, std::string_view bytes);
  /// A pointer cannot be written as source, and only gets a remark.
  void record_pointer(WEXAoption option);
  void record_setopt_list(WEXAoption option, const string_list& list);
  void record_setopt_mime(WEXAoption option, const form_node& root);

  /// Hands the lines to the generator. Nothing is to be recorded after this.
  void record_perform_line() { generator_.record_perform_line(std::move(lines_)); }

private:
  void record_setopt(WEXAoption option, const std::vector<std::string>& value);
  /// These two return the name of the variable that they declare.
  template <class Texts>
  std::string record_list(const Texts& texts);
  std::string record_mime(const form_node& group);
  void record_content(const std::string& part, const form_node& node);
  void record_attributes(const std::string& part, const form_node& node);

  source_generator& generator_;
  source_lines lines_;
};

} // namespace tool
