// Which transfers wait on which sockets, and what the program's socket callback has been told.
#pragma once

#include "base/hash_table.h"
#include "transfer/transfer.h"

namespace wexa {

class socket_hash {
public:
  socket_hash(transfer_host& host, std::size_t slot_count) : host_(host), entries_(slot_count) {}

  /// Makes `wanted` what the transfer waits on, in place of `registered`. Even after a failure,
  /// `registered` names every socket under which the transfer is listed.
  WEXAMcode update(WEXA& transfer, pollset& registered, const pollset& wanted) noexcept;
  /// Forgets a socket, whoever waits on it.
  WEXAMcode closed(WEXA& transfer, wexa_socket_t socket) noexcept;
  /// Makes the socket's transfers due at `now`, and tells whether it has any.
  bool make_due(wexa_socket_t socket, time_stamp now) noexcept;
  bool assign(wexa_socket_t socket, void* socket_data) noexcept;

  wexa_socket_callback callback = nullptr;
  void* callback_data = nullptr;

private:
  struct user {
    WEXA* transfer;
    io_direction wanted;
  };
  struct entry {
    /// More than one only while a connection changes hands.
    vector<user> users;
    io_direction reported = io_direction::none;
    void* socket_data = nullptr;
  };

  WEXAMcode watch(WEXA& transfer, wexa_socket_t socket, io_direction wanted);
  WEXAMcode unwatch(WEXA& transfer, wexa_socket_t socket) noexcept;
  WEXAMcode report_change(WEXA& transfer, wexa_socket_t socket, entry& changed) noexcept;

  transfer_host& host_;
  hash_table<wexa_socket_t, entry> entries_;
};

} // namespace wexa
