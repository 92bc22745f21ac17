// A transfer handle that collects all that it receives and says, for tests of the public interface.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <wexa/wexa.h>

namespace test {

class transfer {
public:
  /// It is verbose, and gives up after half a minute rather than hang.
  explicit transfer(const std::string& url = "");
  transfer(const transfer&) = delete;
  transfer& operator=(const transfer&) = delete;
  /// Prints the log if the test has failed.
  ~transfer();

  WEXA* get() const { return handle_; }

  /// Sets an option that must be accepted.
  template <class Value>
  transfer& set(WEXAoption option, const Value& value) {
    static_assert(!std::is_same_v<Value, int> && !std::is_same_v<Value, bool>, "pass a long");
    if constexpr (std::is_same_v<Value, std::string>)
      EXPECT_EQ(wexa_easy_setopt(handle_, option, value.c_str()), WEXAE_OK) << "option " << option;
    else
      EXPECT_EQ(wexa_easy_setopt(handle_, option, value), WEXAE_OK) << "option " << option;
    return *this;
  }

  /// Sets a list option, and keeps the list.
  transfer& set_list(WEXAoption option, const std::vector<std::string>& texts);

  /// Makes `bytes` what the read and seek callbacks give. Sets neither the method nor the size.
  transfer& read_from(std::string bytes);
  /// The same as an upload of a known size.
  transfer& upload(std::string bytes);

  /// Forgets what was collected, and performs.
  WEXAcode perform();
  WEXAcode perform(const std::string& url) { return set(WEXAOPT_URL, url).perform(); }

  /// For the long and the 64-bit ids.
  wexa_off_t number(WEXAinfo info) const;
  /// "(null)" for none.
  std::string text(WEXAinfo info) const;
  std::string error() const { return error_; }

  std::string body;
  std::string headers;
  std::string log; ///< As the error stream would have it: "* text", "< received", "> sent".

private:
  WEXA* handle_;
  char error_[WEXA_ERROR_SIZE] = "";
  std::vector<wexa_slist*> lists_;
  std::string input_;
  std::size_t input_position_ = 0;
};

} // namespace test
