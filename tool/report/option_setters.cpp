#include "report/option_setters.h"

#include "expand/form.h"
#include "report/c_text.h"
#include "wexax/number.h"

namespace tool {

option_setter::option_setter(WEXA* handle, source_generator* generator) : handle_(handle) {
  if (generator)
    recorder_.emplace(*generator);
}

WEXAcode option_setter::set(WEXAoption option, long long value) {
  if (option >= WEXAOPTCLASS_OFFSET) {
    const WEXAcode result = wexa_easy_setopt(handle_, option, value);
    if (records(result))
      recorder_->record_offset(option, value);
    return result;
  }
  const auto number = wexax::narrow<long>(value);
  const WEXAcode result = number ? wexa_easy_setopt(handle_, option, *number) : WEXAE_BAD_ARGUMENT;
  if (records(result))
    recorder_->record_long(option, *number);
  return result;
}

WEXAcode option_setter::set(WEXAoption option, const char* text) {
  const WEXAcode result = wexa_easy_setopt(handle_, option, text);
  if (records(result) && text)
    recorder_->record_text(option, text);
  return result;
}

WEXAcode option_setter::set(WEXAoption option, const string_list& list) {
  const WEXAcode result = wexa_easy_setopt(handle_, option, list.get());
  if (records(result) && !list.empty())
    recorder_->record_setopt_list(option, list);
  return result;
}

WEXAcode option_setter::set_pointer(WEXAoption option, const void* pointer) {
  const WEXAcode result = wexa_easy_setopt(handle_, option, pointer);
  return pointer ? remark_on(option, result) : result;
}

WEXAcode option_setter::set_post_fields(const std::string& bytes) {
  WEXAcode result = wexa_easy_setopt(handle_, WEXAOPT_POSTFIELDS, bytes.c_str());
  if (!result)
    result = wexa_easy_setopt(handle_, WEXAOPT_POSTFIELDSIZE_LARGE, wexa_off_t{std::ssize(bytes)});
  if (records(result)) {
    recorder_->record_text(WEXAOPT_POSTFIELDS, bytes);
    // With the size of a text that was cut, the program would send the memory behind the literal.
    recorder_->record_offset(WEXAOPT_POSTFIELDSIZE_LARGE,
                             static_cast<wexa_off_t>(c_escaped_size(bytes.size())));
  }
  return result;
}

WEXAcode option_setter::set_form(const global_config& global, const form_tree& form) {
  WEXAcode result = form_to_mime(global, handle_, form.root, mime_post_);
  if (!result)
    result = wexa_easy_setopt(handle_, WEXAOPT_MIMEPOST, mime_post_.get());
  if (records(result))
    recorder_->record_setopt_mime(WEXAOPT_MIMEPOST, form.root);
  return result;
}

void option_setter::record_perform_line() {
  if (recorder_)
    recorder_->record_perform_line();
  recorder_.reset();
}

WEXAcode option_setter::remark_on(WEXAoption option, WEXAcode result) {
  if (records(result))
    recorder_->record_pointer(option);
  return result;
}

} // namespace tool
