#include "engine_test.h"

#include <poll.h>

namespace test {
namespace {

/// Longer than any test waits for a timer or a reply.
constexpr int stall_ms = 20000;

} // namespace

multi::multi(driver how) : driver_(how) {
  if (how != driver::event_loop)
    return;
  const wexa_socket_callback on_socket = [](WEXA*, wexa_socket_t socket, int watch, void* data,
                                            void* socket_data) {
    auto& self = *static_cast<multi*>(data);
    if (!self.handle_)
      return 0; // being destroyed, and already refusing calls
    EXPECT_EQ(socket_data, self.watched.contains(socket) ? data : nullptr);
    EXPECT_NE(self.watched[socket], watch);
    EXPECT_EQ(wexa_multi_assign(self.handle_, socket, data), WEXAME_OK);
    self.watched[socket] = watch;
    if (watch == WEXA_WATCH_REMOVE)
      self.watched.erase(socket);
    return 0;
  };
  const wexa_timer_callback on_timer = [](WEXAM*, long timeout_ms, void* data) {
    *static_cast<long*>(data) = timeout_ms;
    return 0;
  };
  wexa_multi_option_set(handle_, WEXAMOPT_SOCKETFUNCTION, on_socket);
  wexa_multi_option_set(handle_, WEXAMOPT_SOCKETDATA, this);
  wexa_multi_option_set(handle_, WEXAMOPT_TIMERFUNCTION, on_timer);
  wexa_multi_option_set(handle_, WEXAMOPT_TIMERDATA, &timer_ms_);
}

void multi::set(WEXAMoption option, long value) {
  EXPECT_EQ(wexa_multi_option_set(handle_, option, value), WEXAME_OK);
}

transfer& multi::add(const std::string& url) {
  transfer& added = transfers.emplace_back(url);
  EXPECT_EQ(wexa_multi_attach(handle_, added.get()), WEXAME_OK);
  return added;
}

void multi::run_until(const std::function<bool()>& reached) {
  while (!reached() && !testing::Test::HasFailure()) {
    if (driver_ == driver::poll_io)
      poll_once();
    else if (driver_ == driver::select)
      select_once();
    else
      event_loop_once();
    collect_results();
  }
}

void multi::collect_results() {
  while (const wexa_message* message = wexa_multi_next_message(handle_, nullptr))
    results_[message->transfer] = message->result;
}

void multi::run() {
  run_until([&] { return results_.size() == transfers.size(); });
}

void multi::poll_once() {
  long timeout_ms = 0;
  int ready = 0;
  ASSERT_EQ(wexa_multi_poll_io(handle_, nullptr, 0, stall_ms, &ready), WEXAME_OK);
  ASSERT_EQ(wexa_multi_next_timeout(handle_, &timeout_ms), WEXAME_OK);
  ASSERT_TRUE(ready > 0 || (timeout_ms >= 0 && timeout_ms < 1000)) << "stalled";
  ASSERT_EQ(wexa_multi_perform(handle_, nullptr), WEXAME_OK);
}

void multi::select_once() {
  fd_set readable{};
  fd_set writable{};
  int highest = 0;
  long timeout_ms = 0;
  ASSERT_EQ(wexa_multi_fill_fdsets(handle_, &readable, &writable, nullptr, &highest), WEXAME_OK);
  ASSERT_EQ(wexa_multi_next_timeout(handle_, &timeout_ms), WEXAME_OK);
  const bool timer_soon = timeout_ms >= 0 && timeout_ms < stall_ms;
  const long wait_ms = timer_soon ? timeout_ms : stall_ms;
  timeval wait{wait_ms / 1000, wait_ms % 1000 * 1000};
  ASSERT_TRUE(select(highest + 1, &readable, &writable, nullptr, &wait) > 0 || timer_soon)
      << "stalled";
  ASSERT_EQ(wexa_multi_perform(handle_, nullptr), WEXAME_OK);
}

void multi::event_loop_once() {
  std::vector<pollfd> entries;
  for (const auto& [socket, watch] : watched) {
    const int events =
        (watch & WEXA_WATCH_IN ? POLLIN : 0) | (watch & WEXA_WATCH_OUT ? POLLOUT : 0);
    entries.push_back({socket, static_cast<short>(events), 0});
  }
  const bool timer_soon = timer_ms_ >= 0 && timer_ms_ < stall_ms;
  if (poll(entries.data(), entries.size(), timer_soon ? static_cast<int>(timer_ms_) : stall_ms) ==
      0) {
    ASSERT_TRUE(timer_soon) << "stalled";
    timer_ms_ = -1;
    ASSERT_EQ(wexa_multi_socket_event(handle_, WEXA_NO_SOCKET, 0, nullptr), WEXAME_OK);
  }
  for (const pollfd& entry : entries) {
    ASSERT_FALSE(entry.revents & POLLNVAL) << "a closed socket is still watched";
    if (entry.revents) {
      ASSERT_EQ(wexa_multi_socket_event(handle_, entry.fd, 0, nullptr), WEXAME_OK);
    }
  }
}

scripted_server::script answering(std::function<std::string(const std::string&)> reply) {
  return [reply = std::move(reply)](peer& client) {
    for (std::string request; !(request = client.read_request()).empty();)
      client.write(reply(request));
  };
}

void tell_connection_number(peer& client) {
  answering([&](const std::string&) { return http_reply(std::to_string(client.number())); })(
      client);
}

scripted_server::script stalling_after(std::string start) {
  return [start = std::move(start)](peer& client) {
    client.read_head();
    client.write(start);
    client.read_to_end();
  };
}

} // namespace test
