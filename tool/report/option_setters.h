// The way in which the command sets a transfer's options, so that --libwexa can record them.
#pragma once

#include <optional>
#include <string>

#include "config/form_node.h"
#include "config/handles.h"
#include "report/option_recorder.h"

namespace tool {

/// One for each transfer, and as long-lived as its handle. Every setter answers the library's
/// result; what the library refuses is not recorded.
class option_setter {
public:
  /// `generator` is null when no source is wanted.
  option_setter(WEXA* handle, source_generator* generator);

  /// A flag, a number, an offset or a set of bits: the option tells which.
  WEXAcode set(WEXAoption option, long long value);

  /// A text, which the library copies. Null unsets it.
  WEXAcode set(WEXAoption option, const char* text);
  WEXAcode set(WEXAoption option, const std::string& text) { return set(option, text.c_str()); }
  WEXAcode set(WEXAoption option, const optional_text& text) { return set(option, c_str(text)); }

  /// The library borrows the list.
  WEXAcode set(WEXAoption option, const string_list& list);

  /// A callback's data, a buffer or a stream.
  WEXAcode set_pointer(WEXAoption option, const void* pointer);

  template <class Result, class... Args>
  WEXAcode set_callback(WEXAoption option, Result (*callback)(Args...)) {
    return remark_on(option, wexa_easy_setopt(handle_, option, callback));
  }

  /// The body of a POST and its size. The library borrows the bytes.
  WEXAcode set_post_fields(const std::string& bytes);

  /// Builds a MIME body from the form, sets it and keeps it. The form must outlive the setter.
  WEXAcode set_form(const global_config& global, const form_tree& form);

  /// To be called when the transfer starts, in either driver. Only then do its settings enter the
  /// source; further calls, for retries, add nothing.
  void record_perform_line();

private:
  WEXAcode remark_on(WEXAoption option, WEXAcode result);
  bool records(WEXAcode result) const { return recorder_ && result == WEXAE_OK; }

  WEXA* handle_;
  std::optional<option_recorder> recorder_;
  mime_handle mime_post_;
};

} // namespace tool
