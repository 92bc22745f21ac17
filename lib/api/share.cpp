#include <cstdarg>

#include <wexa/share.h>

#include "engine/share_handle.h"

namespace {

using wexa::share_handle;

WEXASHcode configure(share_handle& share, WEXASHoption option, std::va_list arguments) {
  const auto kind = [&] { return static_cast<WEXAsharekind>(va_arg(arguments, int)); };
  switch (option) {
  case WEXASHOPT_SHARE:
    return share.share(kind());
  case WEXASHOPT_UNSHARE:
    return share.unshare(kind());
  case WEXASHOPT_LOCKFUNCTION:
    share.lock_function = va_arg(arguments, wexa_lock_callback);
    return WEXASHE_OK;
  case WEXASHOPT_UNLOCKFUNCTION:
    share.unlock_function = va_arg(arguments, wexa_unlock_callback);
    return WEXASHE_OK;
  case WEXASHOPT_USERDATA:
    share.lock_data = va_arg(arguments, void*);
    return WEXASHE_OK;
  default:
    return WEXASHE_UNKNOWN_OPTION;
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
  if (self->in_use())
    return WEXASHE_IN_USE;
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
