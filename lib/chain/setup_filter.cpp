/*
 * Builds a filter chain from the top down while connecting. Each time the filter below has
 * connected, connect() asks next_stage() for another and puts it directly below itself, until none
 * is left. A pending or failed stage ends the call, and the next call resumes with that same
 * stage.
 */
#include "chain/setup_filter.h"

#include "chain/https_connect.h"
#include "net/eyeballs.h"
#include "vtls/tls.h"

namespace wexa {
namespace {

constexpr filter_type setup_type{.topic = trace_topic::setup};

class setup_filter final : public filter {
public:
  setup_filter(connection& conn, socket_index index, dns_entry_ptr remote, bool use_tls)
      : filter(setup_type, conn, index), remote_(std::move(remote)), use_tls_(use_tls) {}

  WEXAcode connect(WEXA& transfer, bool blocking, bool& done) override {
    // With TLS wanted, the rounds go: add the socket stage, connect it and add TLS above it,
    // connect TLS, then find no further stage and finish.
    while (!connected_) {
      if (next_ && !next_->connected()) {
        const WEXAcode code = next_->connect(transfer, blocking, done);
        if (code || !done)
          return code;
      }
      if (filter_ptr stage = next_stage())
        splice_after(std::move(stage));
      else
        connected_ = true;
    }
    done = true;
    return WEXAE_OK;
  }

  // Dropping the chain and connected_ together lets a later connect() build again from the socket
  // stage.
  void close(WEXA& transfer) noexcept override {
    trace(transfer, "close");
    connected_ = false;
    discard(next_, transfer);
  }

  void destroy(WEXA& transfer) noexcept override { trace(transfer, "destroy"); }

private:
  /// Null when the chain is complete.
  filter_ptr next_stage() const {
    // The choice rests on what the chain holds now, not on a counter, so it needs no reset after
    // close().
    if (!next_)
      return eyeballs_create(conn(), index(), remote_);
    if (use_tls_ && !conn().index_has_tls(index()))
      return tls_filter_create(conn(), index());
    return nullptr;
  }

  dns_entry_ptr remote_;
  bool use_tls_;
};

} // namespace

filter_ptr setup_filter_create(connection& conn, socket_index index, dns_entry_ptr remote,
                               bool use_tls) {
  return make_owned<setup_filter>(conn, index, std::move(remote), use_tls);
}

void conn_filters_setup(WEXA& transfer, connection& conn, socket_index index, dns_entry_ptr remote,
                        bool use_tls) {
  if (conn[index].filters)
    return;
  if (conn.wants_alpn)
    conn.filter_push(transfer, https_connect_create(conn, index, std::move(remote)));
  else
    conn.filter_push(transfer, setup_filter_create(conn, index, std::move(remote), use_tls));
}

} // namespace wexa
