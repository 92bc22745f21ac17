// One layer of a connection. Filters are stacked, and each owns the one below it:
//
//   HTTPS-CONNECT > SETUP > SSL > HAPPY-EYEBALLS > TCP
//
// The defaults pass a call down or do nothing, so a filter overrides only what it changes.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/address.h"
#include "base/codes.h"
#include "base/pollset.h"
#include "transfer/trace.h"

namespace wexa {

/// Which of a connection's two chains. Only FTP has the second, for its data.
enum class socket_index { primary, secondary };

struct filter_type {
  trace_topic topic; ///< Gives it its name too.
  bool speaks_tls = false;
};

/// What every filter of a chain is told, from the top down.
enum class filter_event {
  attach,
  detach,
  setup, ///< A transfer is about to use the connection, new or reused.
  idle,
  unpause,
  transfer_done,
  done_sending,
  info_update ///< A chain has just connected.
};

class filter;
using filter_ptr = std::unique_ptr<filter>;

/// A connection outlives transfers, so each call says for which one it runs.
class filter : public allocated {
public:
  filter(const filter_type& type, connection& conn, socket_index index)
      : type_(type), conn_(conn), index_(index) {}
  filter(const filter&) = delete;
  filter& operator=(const filter&) = delete;
  /// Releases whatever destroy() has not, without traces or callbacks.
  virtual ~filter() = default;

  /// Advances the connect as far as it can go, and sets `connected_` along with `done`.
  virtual WEXAcode connect(WEXA& transfer, bool blocking, bool& done) = 0;
  /// Closes this filter and those below, without a farewell.
  virtual void close(WEXA& transfer) noexcept = 0;
  /// The last call before the filter is deleted; see filter_chain_destroy().
  virtual void destroy(WEXA&) noexcept {}
  /// One step of this filter's own orderly farewell.
  virtual WEXAcode shutdown(WEXA& transfer, bool& done);
  /// Adds or changes what this filter alone waits for.
  virtual void adjust_pollset(WEXA&, pollset&) {}
  virtual WEXAcode control_event(WEXA&, filter_event) { return WEXAE_OK; }

  /// Reads up to buffer.size() bytes; a count of 0 with success is the end of the stream.
  virtual io_result recv(WEXA& transfer, std::span<char> buffer);
  /// May take fewer bytes than it is offered.
  virtual io_result send(WEXA& transfer, std::string_view bytes, bool end_of_stream);

  struct liveness {
    bool alive = false;
    bool input_pending = false;
  };
  virtual liveness is_alive(WEXA& transfer);
  virtual WEXAcode keep_alive(WEXA& transfer);

  // Queries. The first filter from the top that knows the answer gives it.
  virtual wexa_socket_t socket() const;
  virtual std::optional<ip_quadruple> ends() const;
  /// From the start of the connect to the peer's first byte.
  virtual std::optional<milliseconds> reply_time(WEXA& transfer) const;
  virtual time_stamp connect_time() const;
  virtual time_stamp handshake_time() const;

  const filter_type& type() const { return type_; }
  connection& conn() const { return conn_; }
  socket_index index() const { return index_; }
  filter* next() const { return next_.get(); }
  bool connected() const { return connected_; }
  bool shut_down() const { return shut_down_; }

  /// Puts a single filter directly below this one.
  void splice_after(filter_ptr below) noexcept;

  // On this filter and all below it:
  void chain_pollset(WEXA& transfer, pollset& sockets);
  /// Stops at the first failure.
  WEXAcode chain_event(WEXA& transfer, filter_event event);

  template <class... Args>
  void trace(WEXA& transfer, format_string<Args...> format, const Args&... args) const {
    if (tracing(transfer, type_.topic))
      detail::put_trace(transfer, type_.topic, static_cast<int>(index_), format.text,
                        detail::pack(args...));
  }

protected:
  /// For a filter that builds what lies below it: closes all that, and destroys it.
  static void discard(filter_ptr& chain, WEXA& transfer) noexcept;

  filter_ptr next_;
  bool connected_ = false;
  bool shut_down_ = false;

private:
  friend struct connection;
  friend void filter_chain_destroy(filter_ptr& chain, WEXA& transfer) noexcept;

  const filter_type& type_;
  connection& conn_;
  socket_index index_;
};

/// Destroys the filters from the top down, and leaves `chain` null.
void filter_chain_destroy(filter_ptr& chain, WEXA& transfer) noexcept;

} // namespace wexa
