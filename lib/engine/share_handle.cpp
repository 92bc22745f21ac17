#include "engine/share_handle.h"

#include "vtls/tls.h"
#include "wexax/handles.h"

namespace wexa {
namespace {

constexpr std::size_t pool_slots = 103;
constexpr std::size_t shared_sessions = 8;

} // namespace

WEXASHcode share_handle::share(WEXAsharekind kind) {
  switch (kind) {
  case WEXASHARE_DNS:
    shares_dns_ = true;
    return WEXASHE_OK;
  case WEXASHARE_TLS_SESSIONS:
    if (!sessions_)
      sessions_ = make_session_cache(shared_sessions);
    return WEXASHE_OK;
  case WEXASHARE_CONNECTIONS:
    if (!pool_)
      pool_ = make_owned<conn_pool>(nullptr, pool_slots);
    shares_connections_ = true;
    return WEXASHE_OK;
  case WEXASHARE_RESERVED_2:
  case WEXASHARE_RESERVED_6:
  case WEXASHARE_RESERVED_7:
    return WEXASHE_NOT_BUILT_IN;
  default:
    return WEXASHE_UNKNOWN_OPTION;
  }
}

WEXASHcode share_handle::unshare(WEXAsharekind kind) {
  switch (kind) {
  case WEXASHARE_DNS:
    shares_dns_ = false;
    return WEXASHE_OK;
  case WEXASHARE_TLS_SESSIONS:
    sessions_.reset();
    return WEXASHE_OK;
  case WEXASHARE_CONNECTIONS:
    shares_connections_ = false;
    return WEXASHE_OK;
  case WEXASHARE_RESERVED_2:
  case WEXASHARE_RESERVED_7:
    return WEXASHE_NOT_BUILT_IN;
  default:
    return WEXASHE_UNKNOWN_OPTION;
  }
}

WEXASHcode share_handle::close() noexcept {
  return unless_in_use([this] {
    pool_.reset();
    dns_.clear();
    sessions_.reset();
    tag = 0;
    return WEXASHE_OK;
  });
}

void share_handle::join(WEXA& transfer) noexcept {
  acquire(&transfer, WEXASHARE_HANDLE);
  ++users_;
  release(&transfer, WEXASHARE_HANDLE);
}

void share_handle::leave(WEXA& transfer) noexcept {
  acquire(&transfer, WEXASHARE_HANDLE);
  --users_;
  release(&transfer, WEXASHARE_HANDLE);
  transfer.share = nullptr;
}

void share_handle::acquire(WEXA* transfer, WEXAsharekind kind) noexcept {
  if (lock_function && shares(kind)) {
    const callback_scope scope(transfer ? transfer->host : nullptr);
    lock_function(transfer, kind, WEXASHARE_EXCLUSIVE, lock_data);
  }
}

void share_handle::release(WEXA* transfer, WEXAsharekind kind) noexcept {
  if (unlock_function && shares(kind)) {
    const callback_scope scope(transfer ? transfer->host : nullptr);
    unlock_function(transfer, kind, lock_data);
  }
}

bool share_handle::shares(WEXAsharekind kind) const {
  return kind == WEXASHARE_HANDLE || (kind == WEXASHARE_DNS && shares_dns_) ||
         (kind == WEXASHARE_TLS_SESSIONS && sessions_) ||
         (kind == WEXASHARE_CONNECTIONS && shares_connections_);
}

void share_set(WEXA& transfer, WEXASH* handle) {
  share_handle* next = share_handle::from(handle);
  if (next == transfer.share)
    return;
  // Counted in before anything of it is read: until then, another thread may change it.
  if (next)
    next->join(transfer);
  conn_pool* pool = pool_of(transfer);
  if (pool && ((transfer.share && share_of(transfer).pool()) || (next && next->pool()))) {
    // The transfer changes pools, and in the next its connection's id would name another.
    pool->close_connect_only(transfer);
    transfer.state.last_connection_id = no_id;
  }
  if (transfer.share) {
    if (conn_pool* shared = share_of(transfer).pool())
      shared->forget(transfer);
    share_of(transfer).leave(transfer);
  }
  transfer.share = next;
}

} // namespace wexa
