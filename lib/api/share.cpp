#include <cstdarg>

#include <wexa/share.h>

#include "engine/share_handle.h"

namespace {

using wexa::share_handle;

/// The lock cannot guard a change of its own callbacks, which are set before threads share it.
template <class Value>
WEXASHcode set_callback_field(const share_handle& share, Value& field, Value value) {
  if (share.in_use())
    return WEXASHE_IN_USE;
  field = value;
  return WEXASHE_OK;
}

WEXASHcode configure(share_handle& share, WEXASHoption option, std::va_list arguments) {
  const auto kind = [&] { return static_cast<WEXAsharekind>(va_arg(arguments, int)); };
  switch (option) {
  case WEXASHOPT_SHARE:
    return share.unless_in_use([&] { return share.share(kind()); });
  case WEXASHOPT_UNSHARE:
    return share.unless_in_use([&] { return share.unshare(kind()); });
  case WEXASHOPT_LOCKFUNCTION:
    return set_callback_field(share, share.lock_function, va_arg(arguments, wexa_lock_callback));
  case WEXASHOPT_UNLOCKFUNCTION:
    return set_callback_field(share, share.unlock_function,
                              va_arg(arguments, wexa_unlock_callback));
  case WEXASHOPT_USERDATA:
    return set_callback_field(share, share.lock_data, va_arg(arguments, void*));
  default:
    return share.unless_in_use([] { return WEXASHE_UNKNOWN_OPTION; });
  }
}

} // namespace

WEXASH* wexa_share_create() {
  return wexa::catch_out_of_memory(
      nullptr, []() -> WEXASH* { return wexa::make_owned<share_handle>().release(); });
}

WEXASHcode wexa_share_configure(WEXASH* share, WEXASHoption option, ...) {
  share_handle* self = share_handle::from(share);
  if (!self)
    return WEXASHE_BAD_HANDLE;
  std::va_list arguments;
  va_start(arguments, option);
  const WEXASHcode code = wexa::catch_out_of_memory(
      WEXASHE_OUT_OF_MEMORY, [&] { return configure(*self, option, arguments); });
  va_end(arguments);
  return code;
}

WEXASHcode wexa_share_destroy(WEXASH* share) {
  share_handle* self = share_handle::from(share);
  if (!self)
    return WEXASHE_BAD_HANDLE;
  if (const auto code = self->close())
    return code;
  delete self;
  return WEXASHE_OK;
}
