// The setters of one transfer, for a long list of options most of whose results do not matter:
// the library refuses those of the features that it lacks, and the transfer goes on without them.
#pragma once

#include <new>
#include <string_view>
#include <type_traits>

#include "config/messages.h"
#include "transfers/transfer_item.h"

namespace tool {

class option_writer {
public:
  explicit option_writer(transfer_item& transfer)
      : item(transfer), config(transfer.config), global(transfer.global) {}

  template <class Value>
  void set(WEXAoption option, const Value& value) {
    if constexpr (std::is_function_v<Value>)
      remember(item.options.set_callback(option, value));
    else if constexpr (std::is_pointer_v<Value> && !std::is_same_v<Value, const char*>)
      remember(item.options.set_pointer(option, value));
    else
      remember(item.options.set(option, value));
  }

  /// Leaves the option alone for false, 0 and an absent text.
  template <class Value>
  void set_given(WEXAoption option, const Value& value) {
    if (value)
      set(option, value);
  }

  /// Turns off an option that is on by default.
  void clear_if(bool condition, WEXAoption option) {
    if (condition)
      set(option, false);
  }

  /// Sets a given text, and warns when the TLS library cannot act on it.
  void set_or_warn(WEXAoption option, const optional_text& text, std::string_view subject) {
    last_result_ = WEXAE_OK;
    set_given(option, text);
    if (last_result_ == WEXAE_NOT_BUILT_IN)
      warn_ignored(subject);
  }

  void warn_ignored(std::string_view subject) {
    tool_warning(global, "ignoring %s, not supported by libwexa with %s", subject,
                 global.library.tls_name());
    last_result_ = WEXAE_OK;
  }

  WEXAcode last_result() const { return last_result_; }

  transfer_item& item;
  operation_config& config;
  const global_config& global;

private:
  /// An option lost for lack of memory may be the one that protects the transfer.
  void remember(WEXAcode result) {
    if (result == WEXAE_OUT_OF_MEMORY)
      throw std::bad_alloc();
    last_result_ = result;
  }

  WEXAcode last_result_ = WEXAE_OK;
};

} // namespace tool
