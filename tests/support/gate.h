// A gate at which a server's script waits until the test opens it.
#pragma once

#include <atomic>

namespace test {

class gate {
public:
  void wait() const { open_.wait(false); }
  void open() {
    open_ = true;
    open_.notify_all();
  }

  /// Opens the gate as it goes. Declared after the server, it goes first, so that the script of a
  /// test that stops early does not wait for ever.
  class opener {
  public:
    explicit opener(gate& opened) : gate_(opened) {}
    opener(const opener&) = delete;
    opener& operator=(const opener&) = delete;
    ~opener() { gate_.open(); }

  private:
    gate& gate_;
  };

private:
  std::atomic<bool> open_ = false;
};

} // namespace test
