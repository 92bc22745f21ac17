// The link between a transfer and the connection that it is using.
#pragma once

#include <memory>

#include "net/connection.h"

namespace wexa {

using connection_ptr = std::unique_ptr<connection>;

inline bool is_idle(const connection& conn) {
  return conn.transfers.empty();
}

/// The transfer must have no connection. For a pooled connection, hold the pool's lock.
inline void attach_connection(WEXA& transfer, connection& conn) noexcept {
  transfer.conn = &conn;
  conn.transfers.append(transfer.conn_node);
  conn.notify(transfer, filter_event::attach);
}

inline void detach_connection(WEXA& transfer) noexcept {
  transfer.conn->notify(transfer, filter_event::detach);
  transfer.conn_node.remove();
  transfer.conn = nullptr;
}

/// Lends a transfer to a connection for one piece of work.
class [[nodiscard]] attachment {
public:
  attachment(WEXA& transfer, connection& conn) : transfer_(transfer) {
    attach_connection(transfer, conn);
  }
  attachment(const attachment&) = delete;
  attachment& operator=(const attachment&) = delete;
  ~attachment() { detach_connection(transfer_); }

private:
  WEXA& transfer_;
};

} // namespace wexa
