#include <algorithm>
#include <cstdarg>

#include <wexa/multi.h>

#include "engine/multi_handle.h"
#include "wexax/number.h"

namespace {

using wexa::multi_handle;

/// Runs `work` on a live handle, unless one of its callbacks is running.
template <class Work>
WEXAMcode on_multi(WEXAM* handle, Work work) noexcept {
  multi_handle* multi = multi_handle::from(handle);
  if (!multi)
    return WEXAME_BAD_HANDLE;
  if (multi->in_callback)
    return WEXAME_IN_CALLBACK;
  return wexa::catch_out_of_memory(WEXAME_OUT_OF_MEMORY, [&] { return work(*multi); });
}

template <class Target, class Value>
void store(Target* out, Value value) {
  if (out)
    *out = wexax::saturate<Target>(value);
}

/// The frame of the calls that advance transfers.
template <class Work>
WEXAMcode drive(WEXAM* handle, int* running, Work work) noexcept {
  return on_multi(handle, [&](multi_handle& multi) {
    const WEXAMcode code = work(multi);
    store(running, multi.running());
    const WEXAMcode timer_code = multi.update_timer();
    return code ? code : timer_code;
  });
}

WEXAMcode wait_io(WEXAM* handle, wexa_waitfd* extra, unsigned extra_count, int timeout_ms,
                  int* ready, multi_handle::wait_mode mode) noexcept {
  return on_multi(handle, [&](multi_handle& multi) {
    if (timeout_ms < 0 || (!extra && extra_count != 0))
      return WEXAME_BAD_ARGUMENT;
    int count = 0;
    const WEXAMcode code =
        multi.wait({extra, extra_count}, wexa::milliseconds(timeout_ms), mode, count);
    store(ready, count);
    return code;
  });
}

WEXAMcode set_option(multi_handle& multi, WEXAMoption option, std::va_list arguments) {
  const auto limit = [&] { return wexax::saturate<std::size_t>(va_arg(arguments, long)); };
  switch (option) {
  case WEXAMOPT_MAX_CACHED_CONNECTIONS:
    multi.limits.cached = limit();
    break;
  case WEXAMOPT_MAX_HOST_CONNECTIONS:
    multi.limits.per_host = limit();
    break;
  case WEXAMOPT_MAX_TOTAL_CONNECTIONS:
    multi.limits.total = limit();
    break;
  case WEXAMOPT_SOCKETFUNCTION:
    multi.sockets.callback = va_arg(arguments, wexa_socket_callback);
    break;
  case WEXAMOPT_SOCKETDATA:
    multi.sockets.callback_data = va_arg(arguments, void*);
    break;
  case WEXAMOPT_TIMERFUNCTION:
    multi.timer_function = va_arg(arguments, wexa_timer_callback);
    break;
  case WEXAMOPT_TIMERDATA:
    multi.timer_data = va_arg(arguments, void*);
    break;
  case WEXAMOPT_MULTIPLEX:
  case WEXAMOPT_MAX_STREAMS:
  case WEXAMOPT_PUSHFUNCTION:
  case WEXAMOPT_PUSHDATA:
  case WEXAMOPT_RESERVED_8:
  case WEXAMOPT_RESERVED_10011:
  case WEXAMOPT_RESERVED_10012:
  case WEXAMOPT_RESERVED_30009:
  case WEXAMOPT_RESERVED_30010:
    break;
  default:
    return WEXAME_UNKNOWN_OPTION;
  }
  return WEXAME_OK;
}

} // namespace

WEXAM* wexa_multi_create() {
  return wexa::catch_out_of_memory(nullptr, []() -> WEXAM* {
    return wexa::make_owned<multi_handle>(multi_handle::purpose::public_handle).release();
  });
}

WEXAMcode wexa_multi_destroy(WEXAM* multi) {
  return on_multi(multi, [](multi_handle& doomed) {
    delete &doomed;
    return WEXAME_OK;
  });
}

WEXAMcode wexa_multi_option_set(WEXAM* multi, WEXAMoption option, ...) {
  std::va_list arguments;
  va_start(arguments, option);
  const WEXAMcode code =
      on_multi(multi, [&](multi_handle& self) { return set_option(self, option, arguments); });
  va_end(arguments);
  return code;
}

WEXAMcode wexa_multi_attach(WEXAM* multi, WEXA* transfer) {
  if (!multi_handle::from(multi))
    return WEXAME_BAD_HANDLE;
  if (!WEXA::is_live(transfer))
    return WEXAME_BAD_TRANSFER;
  if (transfer->host)
    return WEXAME_ALREADY_ATTACHED;
  return on_multi(multi, [&](multi_handle& self) { return self.attach(*transfer); });
}

WEXAMcode wexa_multi_detach(WEXAM* multi, WEXA* transfer) {
  const multi_handle* holder = multi_handle::from(multi);
  if (!holder)
    return WEXAME_BAD_HANDLE;
  if (!WEXA::is_live(transfer) || transfer->internal || holder->size() == 0)
    return WEXAME_BAD_TRANSFER;
  if (transfer->host != holder)
    return transfer->host ? WEXAME_BAD_TRANSFER : WEXAME_OK;
  return on_multi(multi, [&](multi_handle& self) { return self.detach(*transfer); });
}

WEXA** wexa_multi_get_handles(WEXAM* multi) {
  const multi_handle* self = multi_handle::from(multi);
  if (!self)
    return nullptr;
  const auto& transfers = self->process_list();
  auto** handles = static_cast<WEXA**>(wexa::wexa_calloc(transfers.size() + 1, sizeof(void*)));
  if (handles)
    std::ranges::transform(transfers, handles, [](WEXA& transfer) { return &transfer; });
  return handles;
}

WEXAMcode wexa_multi_perform(WEXAM* multi, int* running) {
  return drive(multi, running, [](multi_handle& self) {
    wexa::sigpipe_guard guard;
    return self.perform(guard);
  });
}

wexa_message* wexa_multi_next_message(WEXAM* multi, int* remaining) {
  multi_handle* self = multi_handle::from(multi);
  wexa_message* message = self && !self->in_callback ? self->next_message() : nullptr;
  store(remaining, message ? self->message_count() : 0);
  return message;
}

WEXAMcode wexa_multi_wait_io(WEXAM* multi, wexa_waitfd* extra, unsigned int extra_count,
                             int timeout_ms, int* ready) {
  return wait_io(multi, extra, extra_count, timeout_ms, ready,
                 multi_handle::wait_mode::sockets_only);
}

WEXAMcode wexa_multi_poll_io(WEXAM* multi, wexa_waitfd* extra, unsigned int extra_count,
                             int timeout_ms, int* ready) {
  return wait_io(multi, extra, extra_count, timeout_ms, ready, multi_handle::wait_mode::wakeable);
}

WEXAMcode wexa_multi_wake(WEXAM* multi) {
  const multi_handle* self = multi_handle::from(multi);
  if (!self)
    return WEXAME_BAD_HANDLE;
  return self->wake() ? WEXAME_OK : WEXAME_WAKE_FAILED;
}

WEXAMcode wexa_multi_next_timeout(WEXAM* multi, long* timeout_ms) {
  return on_multi(multi, [&](multi_handle& self) {
    store(timeout_ms, self.next_timeout().value_or(wexa::milliseconds(-1)).count());
    return WEXAME_OK;
  });
}

WEXAMcode wexa_multi_fill_fdsets(WEXAM* multi, fd_set* read_set, fd_set* write_set, fd_set*,
                                 int* highest) {
  return on_multi(multi, [&](multi_handle& self) {
    int highest_added = -1;
    for (const pollfd& entry : self.collect_sockets()) {
      if (entry.fd >= FD_SETSIZE)
        continue;
      if (read_set && (entry.events & POLLIN))
        FD_SET(entry.fd, read_set);
      if (write_set && (entry.events & POLLOUT))
        FD_SET(entry.fd, write_set);
      highest_added = std::max(highest_added, entry.fd);
    }
    store(highest, highest_added);
    return WEXAME_OK;
  });
}

WEXAMcode wexa_multi_collect_waitfds(WEXAM* multi, wexa_waitfd* fds, unsigned int capacity,
                                     unsigned int* needed) {
  if (!fds)
    return WEXAME_BAD_ARGUMENT;
  return on_multi(multi, [&](multi_handle& self) {
    const auto sockets = self.collect_sockets();
    const auto fitting = sockets.first(std::min<std::size_t>(sockets.size(), capacity));
    std::ranges::transform(fitting, fds, [](const pollfd& entry) {
      return wexa_waitfd{entry.fd, wexa::to_wait_events(entry.events), 0};
    });
    store(needed, sockets.size());
    return sockets.size() > capacity ? WEXAME_OUT_OF_MEMORY : WEXAME_OK;
  });
}

// The events pick nothing more than the socket does: a transfer, or the shutdown of the connection
// that owns the socket, tries whatever it is waiting for.
WEXAMcode wexa_multi_socket_event(WEXAM* multi, wexa_socket_t socket, int, int* running) {
  return wexa_multi_socket(multi, socket, running);
}

WEXAMcode wexa_multi_socket(WEXAM* multi, wexa_socket_t socket, int* running) {
  return drive(multi, running, [&](multi_handle& self) { return self.socket_event(socket); });
}

WEXAMcode wexa_multi_socket_all(WEXAM* multi, int* running) {
  return drive(multi, running, [](multi_handle& self) { return self.socket_all(); });
}

WEXAMcode wexa_multi_assign(WEXAM* multi, wexa_socket_t socket, void* socket_data) {
  multi_handle* self = multi_handle::from(multi);
  if (!self)
    return WEXAME_BAD_HANDLE;
  return self->sockets.assign(socket, socket_data) ? WEXAME_OK : WEXAME_BAD_SOCKET;
}
