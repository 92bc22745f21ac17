// The base of the filters that connect a chain of their own, which then becomes the chain below.
#pragma once

#include "net/connection.h"

namespace wexa {

class attempt_filter : public filter {
public:
  attempt_filter(const filter_type& type, connection& conn, socket_index index,
                 dns_entry_ptr remote)
      : filter(type, conn, index), remote_(std::move(remote)) {}

  void close(WEXA& transfer) noexcept override;
  void destroy(WEXA& transfer) noexcept override;
  void adjust_pollset(WEXA& transfer, pollset& sockets) override;

protected:
  bool attempt_is_active() const { return attempt_ && !result_; }

  dns_entry_ptr remote_;
  filter_ptr attempt_; ///< Null before the start, and once it has won.
  time_stamp attempt_start_;
  WEXAcode result_ = WEXAE_OK; ///< The failure of the last attempt stands until close().
};

} // namespace wexa
