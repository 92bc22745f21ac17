// A multi handle that can be driven in each of the three ways, and scripts that many tests share.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <utility>

#include <gmock/gmock.h>

#include "support/files.h"
#include "support/real_server.h"
#include "support/scripted_server.h"
#include "support/transfer.h"

namespace test {

using testing::HasSubstr;
using testing::Not;

enum class driver { poll_io, select, event_loop };

class multi {
public:
  explicit multi(driver how = driver::poll_io);
  multi(const multi&) = delete;
  multi& operator=(const multi&) = delete;
  ~multi() { wexa_multi_destroy(std::exchange(handle_, nullptr)); }

  WEXAM* get() const { return handle_; }
  void set(WEXAMoption option, long value);
  /// Attaches a new transfer, which lives as long as this does.
  transfer& add(const std::string& url);

  /// Waits for whatever the library asks for, and nothing else: a lost wake-up is a failure.
  void run_until(const std::function<bool()>& reached);
  void run();
  void collect_results();
  /// The result of a transfer that has finished.
  WEXAcode result(const transfer& finished) const { return results_.at(finished.get()); }
  bool finished(const transfer& which) const { return results_.contains(which.get()); }

  std::deque<transfer> transfers;
  std::map<wexa_socket_t, int> watched; ///< What the socket callback has asked for.

private:
  void poll_once();
  void select_once();
  void event_loop_once();

  WEXAM* handle_ = wexa_multi_create();
  driver driver_;
  long timer_ms_ = -1;
  std::map<WEXA*, WEXAcode> results_;
};

/// Answers every request of a connection with what `reply` makes of it.
scripted_server::script answering(std::function<std::string(const std::string&)> reply);

/// Answers every request with the number of its connection.
void tell_connection_number(peer& client);

/// Sends `start` in reply to a request, and then nothing.
scripted_server::script stalling_after(std::string start);

} // namespace test
