// A connection that the command has the library close for a file, from inside a transfer's
// callback.
#include <map>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "support/scripted_ftp.h"
#include "support/transfer.h"
#include "wexax/engine_calls.h"

namespace {

/// A program's own event loop: what the socket callback was told to watch, and the timer.
struct event_loop {
  explicit event_loop(WEXAM* multi) : multi(multi) {
    const wexa_socket_callback on_socket = [](WEXA*, wexa_socket_t socket, int watch, void* data,
                                              void*) {
      auto& watched = static_cast<event_loop*>(data)->watched;
      if (watch == WEXA_WATCH_REMOVE)
        watched.erase(socket);
      else
        watched[socket] = watch;
      return 0;
    };
    const wexa_timer_callback on_timer = [](WEXAM*, long timeout_ms, void* data) {
      static_cast<event_loop*>(data)->timer_ms = timeout_ms;
      return 0;
    };
    wexa_multi_option_set(multi, WEXAMOPT_SOCKETFUNCTION, on_socket);
    wexa_multi_option_set(multi, WEXAMOPT_SOCKETDATA, this);
    wexa_multi_option_set(multi, WEXAMOPT_TIMERFUNCTION, on_timer);
    wexa_multi_option_set(multi, WEXAMOPT_TIMERDATA, this);
  }

  /// Until the transfer has ended, with its result.
  WEXAcode run(WEXA* transfer) {
    for (;;) {
      std::vector<pollfd> entries;
      for (const auto& [socket, watch] : watched)
        entries.push_back({socket,
                           static_cast<short>((watch & WEXA_WATCH_IN ? POLLIN : 0) |
                                              (watch & WEXA_WATCH_OUT ? POLLOUT : 0)),
                           0});
      const int wait_ms = timer_ms >= 0 && timer_ms < 20000 ? static_cast<int>(timer_ms) : 20000;
      if (poll(entries.data(), entries.size(), wait_ms) == 0) {
        EXPECT_EQ(wexa_multi_socket_event(multi, WEXA_NO_SOCKET, 0, nullptr), WEXAME_OK);
      }
      for (const pollfd& entry : entries) {
        EXPECT_FALSE(entry.revents & POLLNVAL) << "a closed socket is still watched";
        if (entry.revents) {
          EXPECT_EQ(wexa_multi_socket_event(multi, entry.fd, 0, nullptr), WEXAME_OK);
        }
      }
      while (const wexa_message* message = wexa_multi_next_message(multi, nullptr))
        if (message->transfer == transfer)
          return message->result;
      if (testing::Test::HasFailure())
        return WEXAE_ABORTED;
    }
  }

  WEXAM* multi;
  std::map<wexa_socket_t, int> watched;
  long timer_ms = -1;
};

/// Asks for a descriptor twice as the body comes, and notes what the program then watches.
struct asking_writer {
  WEXA* transfer = nullptr;
  wexa_socket_t closing = WEXA_NO_SOCKET;
  const event_loop* loop = nullptr;
  std::vector<bool> freed;
  bool closing_watched = true;

  static std::size_t write(char*, std::size_t size, std::size_t count, void* data) {
    auto& self = *static_cast<asking_writer*>(data);
    if (self.freed.empty()) {
      self.freed = {wexax::free_descriptor(*self.transfer), wexax::free_descriptor(*self.transfer)};
      self.closing_watched = self.loop->watched.contains(self.closing);
    }
    return size * count;
  }
};

// A connection that awaits the peer's answer to its farewell is watched by the program's loop; the
// one that the write callback has closed must be watched no more, and it was the only one to close.
TEST(freeing_a_descriptor, closes_a_watched_farewell_from_inside_a_callback) {
  const test::scripted_ftp silent(test::ftp_replies{{"QUIT", ""}});
  const test::scripted_ftp other;
  WEXAM* multi = wexa_multi_create();
  event_loop loop(multi);

  test::transfer leaving(silent.url());
  leaving.set(WEXAOPT_CLOSE_CONNECTION, 1L);
  std::vector<wexa_socket_t> closed;
  const wexa_closesocket_callback on_close = [](void* data, wexa_socket_t socket) {
    static_cast<std::vector<wexa_socket_t>*>(data)->push_back(socket);
    return close(socket);
  };
  leaving.set(WEXAOPT_CLOSESOCKETFUNCTION, on_close).set(WEXAOPT_CLOSESOCKETDATA, &closed);
  ASSERT_EQ(wexa_multi_attach(multi, leaving.get()), WEXAME_OK);
  ASSERT_EQ(loop.run(leaving.get()), WEXAE_OK);
  ASSERT_EQ(wexa_multi_detach(multi, leaving.get()), WEXAME_OK);
  ASSERT_EQ(loop.watched.size(), 1U) << "the control connection awaits the reply to QUIT";
  const wexa_socket_t closing = loop.watched.begin()->first;
  closed.clear(); // that of the data connection

  test::transfer asking(other.url());
  asking_writer writer{.transfer = asking.get(), .closing = closing, .loop = &loop};
  asking.set(WEXAOPT_WRITEFUNCTION, &asking_writer::write).set(WEXAOPT_WRITEDATA, &writer);
  ASSERT_EQ(wexa_multi_attach(multi, asking.get()), WEXAME_OK);
  EXPECT_EQ(loop.run(asking.get()), WEXAE_OK);
  EXPECT_EQ(writer.freed, (std::vector{true, false})) << "its own connection stays";
  EXPECT_FALSE(writer.closing_watched);
  EXPECT_EQ(closed, std::vector{closing});
  EXPECT_EQ(wexa_multi_detach(multi, asking.get()), WEXAME_OK);
  EXPECT_EQ(wexa_multi_destroy(multi), WEXAME_OK);
}

} // namespace
