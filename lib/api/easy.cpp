#include "engine/easy.h"

#include <cstdarg>

#include <wexa/easy.h>

#include "engine/conn_pool.h"
#include "engine/info.h"
#include "engine/library.h"
#include "engine/options.h"

namespace {

/// Runs `work` unless there is no transfer.
template <class Work>
WEXAcode on_transfer(const WEXA* transfer, Work work) noexcept {
  if (!WEXA::is_live(transfer))
    return WEXAE_BAD_ARGUMENT;
  return wexa::catch_out_of_memory(WEXAE_OUT_OF_MEMORY, work);
}

/// The same for the calls that a callback must not make.
template <class Work>
WEXAcode outside_callback(const WEXA* transfer, Work work) noexcept {
  return on_transfer(transfer,
                     [&] { return transfer->in_callback() ? WEXAE_IN_CALLBACK : work(); });
}

template <class Work>
WEXAcode raw_io(const WEXA* transfer, std::size_t* count, Work work) noexcept {
  if (!count)
    return WEXAE_BAD_ARGUMENT;
  *count = 0;
  return outside_callback(transfer, [&] {
    const wexa::io_result result = work();
    *count = result.count;
    return result.code;
  });
}

} // namespace

WEXA* wexa_easy_init() {
  return wexa::catch_out_of_memory(nullptr, []() -> WEXA* {
    if (!wexa::library_started() && wexa::library_init())
      return nullptr;
    return wexa::make_owned<WEXA>().release();
  });
}

void wexa_easy_cleanup(WEXA* transfer) {
  // From a callback it could not be detached, and its multi handle would go on using it.
  if (WEXA::is_live(transfer) && !transfer->in_callback())
    wexa::close(transfer);
}

WEXA* wexa_easy_clone(WEXA* transfer) {
  if (!WEXA::is_live(transfer))
    return nullptr;
  return wexa::catch_out_of_memory(nullptr, [&] { return wexa::easy_clone(*transfer).release(); });
}

WEXAcode wexa_easy_clear(WEXA* transfer) {
  return outside_callback(transfer, [&] {
    // A running request cannot lose its state.
    if (transfer->conn)
      return WEXAE_BAD_ARGUMENT;
    wexa::reset_to_defaults(*transfer);
    return WEXAE_OK;
  });
}

WEXAcode wexa_easy_setopt(WEXA* transfer, WEXAoption option, ...) {
  std::va_list arguments;
  va_start(arguments, option);
  const WEXAcode code =
      on_transfer(transfer, [&] { return wexa::setopt(*transfer, option, arguments); });
  va_end(arguments);
  return code;
}

WEXAcode wexa_easy_perform(WEXA* transfer) {
  return on_transfer(transfer, [&] { return wexa::easy_perform(*transfer); });
}

WEXAcode wexa_easy_info(WEXA* transfer, WEXAinfo info, ...) {
  std::va_list arguments;
  va_start(arguments, info);
  void* out = va_arg(arguments, void*);
  va_end(arguments);
  return on_transfer(transfer, [&] { return wexa::info_get(*transfer, info, out); });
}

WEXAcode wexa_easy_pause_set(WEXA* transfer, int directions) {
  const auto paused = wexa::directions(directions & WEXAPAUSE_RECV, directions & WEXAPAUSE_SEND);
  return on_transfer(transfer, [&] { return wexa::easy_pause(*transfer, paused); });
}

WEXAcode wexa_easy_raw_recv(WEXA* transfer, void* buffer, size_t size, size_t* received) {
  return raw_io(transfer, received, [&] {
    return wexa::raw_recv(*transfer, {static_cast<char*>(buffer), size});
  });
}

WEXAcode wexa_easy_raw_send(WEXA* transfer, const void* bytes, size_t size, size_t* sent) {
  return raw_io(transfer, sent, [&] {
    return wexa::raw_send(*transfer, {static_cast<const char*>(bytes), size});
  });
}

WEXAcode wexa_easy_conn_upkeep(WEXA* transfer) {
  return outside_callback(transfer, [&] {
    if (wexa::conn_pool* pool = wexa::pool_of(*transfer))
      pool->upkeep(*transfer);
    return WEXAE_OK;
  });
}

WEXAHcode wexa_header_find(WEXA*, const char*, size_t, unsigned int, int, wexa_header**) {
  return WEXAHE_NOT_BUILT_IN;
}

wexa_header* wexa_header_next(WEXA*, unsigned int, int, wexa_header*) {
  return nullptr;
}
