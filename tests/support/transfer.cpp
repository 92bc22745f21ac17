#include "support/transfer.h"

#include <iostream>

namespace test {
namespace {

std::size_t append_to_string(char* bytes, std::size_t, std::size_t count, void* text) {
  static_cast<std::string*>(text)->append(bytes, count);
  return count;
}

int append_to_log(WEXA*, WEXAdebugtype type, char* bytes, std::size_t length, void* log) {
  constexpr const char* prefixes[] = {"* ", "< ", "> "};
  if (type <= WEXADEBUG_HEADER_OUT)
    static_cast<std::string*>(log)->append(prefixes[type]).append(bytes, length);
  return 0;
}

/// Keeps the library started for the life of the process, so that it ends with nothing held.
struct library {
  library() { wexa_library_init(WEXA_INIT_DEFAULT); }
  ~library() { wexa_library_cleanup(); }
};

WEXA* new_handle() {
  static const library started;
  return wexa_easy_init();
}

} // namespace

transfer::transfer(const std::string& url) : handle_(new_handle()) {
  set(WEXAOPT_WRITEFUNCTION, &append_to_string).set(WEXAOPT_WRITEDATA, &body);
  set(WEXAOPT_HEADERFUNCTION, &append_to_string).set(WEXAOPT_HEADERDATA, &headers);
  set(WEXAOPT_DEBUGFUNCTION, &append_to_log).set(WEXAOPT_DEBUGDATA, &log).set(WEXAOPT_VERBOSE, 1L);
  set(WEXAOPT_ERRORBUFFER, &error_[0]).set(WEXAOPT_TIMEOUT, 30L);
  if (!url.empty())
    set(WEXAOPT_URL, url);
}

transfer::~transfer() {
  wexa_easy_cleanup(handle_);
  for (auto* list : lists_)
    wexa_slist_free_all(list);
  if (testing::Test::HasFailure())
    std::cout << log.substr(0, 8000);
}

transfer& transfer::set_list(WEXAoption option, const std::vector<std::string>& texts) {
  auto*& list = lists_.emplace_back();
  for (const auto& text : texts)
    list = wexa_slist_append(list, text.c_str());
  return set(option, list);
}

transfer& transfer::read_from(std::string bytes) {
  input_ = std::move(bytes);
  input_position_ = 0;
  const wexa_read_callback read = [](char* buffer, std::size_t, std::size_t count, void* data) {
    auto& self = *static_cast<transfer*>(data);
    count = self.input_.copy(buffer, count, std::min(self.input_position_, self.input_.size()));
    self.input_position_ += count;
    return count;
  };
  const wexa_seek_callback seek = [](void* data, wexa_off_t offset, int) {
    static_cast<transfer*>(data)->input_position_ = offset;
    return WEXA_SEEKFUNC_OK;
  };
  set(WEXAOPT_READFUNCTION, read).set(WEXAOPT_READDATA, this);
  return set(WEXAOPT_SEEKFUNCTION, seek).set(WEXAOPT_SEEKDATA, this);
}

transfer& transfer::upload(std::string bytes) {
  set(WEXAOPT_UPLOAD, 1L).set(WEXAOPT_INFILESIZE_LARGE, static_cast<wexa_off_t>(bytes.size()));
  return read_from(std::move(bytes));
}

WEXAcode transfer::perform() {
  body.clear();
  headers.clear();
  log.clear();
  return wexa_easy_perform(handle_);
}

wexa_off_t transfer::number(WEXAinfo info) const {
  long narrow = 0;
  wexa_off_t wide = 0;
  const bool is_long = (info & WEXAINFOCLASS_MASK) == WEXAINFOCLASS_LONG;
  EXPECT_EQ(wexa_easy_info(handle_, info, is_long ? static_cast<void*>(&narrow) : &wide), WEXAE_OK);
  return is_long ? narrow : wide;
}

std::string transfer::text(WEXAinfo info) const {
  const char* text = nullptr;
  EXPECT_EQ(wexa_easy_info(handle_, info, &text), WEXAE_OK);
  return text ? text : "(null)";
}

} // namespace test
