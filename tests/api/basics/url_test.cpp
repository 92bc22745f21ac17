#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <wexa/wexa.h>

namespace {

std::string take(char* text) {
  const std::unique_ptr<char, void (*)(void*)> owner(text, wexa_memory_free);
  return text ? text : "(null)";
}

struct url : testing::Test {
  ~url() override { wexa_url_destroy(handle); }

  WEXAUcode set(WEXAUpart part, const char* text, unsigned flags = 0) {
    return wexa_url_part_set(handle, part, text, flags);
  }

  /// The part, or "!" and the code.
  std::string get(WEXAUpart part = WEXAUP_URL, unsigned flags = 0) {
    char* text = nullptr;
    const auto code = wexa_url_part_get(handle, part, &text, flags);
    return code ? "!" + std::to_string(code) : take(text);
  }

  WEXAU* handle = wexa_url_create();
};

} // namespace

TEST_F(url, parsing_normalises) {
  const struct {
    const char* text;
    const char* rebuilt;
    unsigned flags = 0;
  } cases[] = {
      {"HTTP://H", "http://H/"},
      {"http:/x", "http://x/"},
      {"ftp:///u:p:q@x:021?a#b", "ftp://u:p:q@x:21/?a#b"},
      {"http://host:/", "http://host/"},
      {"http://127.1/", "http://127.0.0.1/"},
      {"http://0x7f.010.258/", "http://127.8.1.2/"},
      {"http://4294967295/", "http://255.255.255.255/"},
      {"http://4294967296/", "http://4294967296/"},
      {"http://256.1.1.1/", "http://256.1.1.1/"},
      {"http://1.2.3.4./", "http://1.2.3.4./"},
      {"http://ex%61mple/", "http://example/"},
      {"http://[0:0::1]:8080/", "http://[::1]:8080/"},
      {"http://[fe80::1%eth0]/", "http://[fe80::1%25eth0]/"},
      {"http://[fe80::1%25eth0]/", "http://[fe80::1%25eth0]/"},
      {"http://h/a/b/../c/./d/..", "http://h/a/c/"},
      {"http://h/../../a//../b?/../", "http://h/a/b?/../"},
      {"http://h/a/../b", "http://h/a/../b", WEXAUF_KEEP_DOTS},
      {"http://h/a b\xe4?c d", "http://h/a%20b%e4?c+d", WEXAUF_ALLOW_SPACE | WEXAUF_ENCODE},
      {"file://localhost/tmp/x?q#f", "file:///tmp/x#f"},
      {"host:80/x", "http://host:80/x", WEXAUF_GUESS_SCHEME},
      {"FTP.host", "ftp://FTP.host/", WEXAUF_GUESS_SCHEME},
      {"ftp.host", "https://ftp.host/", WEXAUF_DEFAULT_SCHEME},
      {"other://x", "other://x/", WEXAUF_ANY_SCHEME},
  };
  for (const auto& c : cases) {
    set(WEXAUP_URL, nullptr);
    EXPECT_EQ(set(WEXAUP_URL, c.text, c.flags), WEXAUE_OK) << c.text;
    EXPECT_EQ(get(), c.rebuilt);
  }
}

TEST_F(url, bad_input_gets_its_code_and_changes_nothing) {
  const std::string too_long = "http://h/" + std::string(8000000, 'a');
  const struct {
    const char* text;
    WEXAUcode code;
    WEXAUpart part = WEXAUP_URL;
    unsigned flags = 0;
  } cases[] = {
      {"", WEXAUE_MALFORMED},
      {"http://h/a b", WEXAUE_MALFORMED},
      {"/a\r\nb", WEXAUE_MALFORMED},
      {too_long.c_str(), WEXAUE_MALFORMED},
      {"gopher://h/", WEXAUE_UNSUPPORTED_SCHEME},
      {"http:x", WEXAUE_BAD_SLASHES},
      {"http:////x", WEXAUE_BAD_SLASHES},
      {"http://u@:80/", WEXAUE_NO_HOST},
      {"http://h:65536/", WEXAUE_BAD_PORT},
      {"http://h:+1/", WEXAUE_BAD_PORT},
      {"http://[::1]x/", WEXAUE_BAD_PORT},
      {"http://[::1/", WEXAUE_BAD_IPV6},
      {"http://[::g]/", WEXAUE_BAD_IPV6},
      {"http://[::1%250123456789abcdef]/", WEXAUE_BAD_IPV6},
      {"http://a@b@c/", WEXAUE_BAD_HOST},
      {"http://a%0db/", WEXAUE_BAD_HOST},
      {"http://a%2fb/", WEXAUE_BAD_HOST},
      {"file://server/x", WEXAUE_BAD_FILE_URL},
      {"file:///c:/x", WEXAUE_BAD_FILE_URL},
      {"http://u@h/", WEXAUE_USER_NOT_ALLOWED, WEXAUP_URL, WEXAUF_NO_USER},
      {"12a", WEXAUE_BAD_PORT, WEXAUP_PORT},
      {"1x", WEXAUE_BAD_SCHEME, WEXAUP_SCHEME, WEXAUF_ANY_SCHEME},
      {"a/b", WEXAUE_BAD_HOST, WEXAUP_HOST},
      {"", WEXAUE_BAD_HOST, WEXAUP_HOST},
      {"x", WEXAUE_UNKNOWN_PART, WEXAUpart(11)},
  };
  constexpr auto original = "https://u:p@[::1%25lo]:1/p?q#f";
  ASSERT_EQ(set(WEXAUP_URL, original), WEXAUE_OK);
  for (const auto& c : cases) {
    EXPECT_EQ(set(c.part, c.text, c.flags), c.code) << std::string(c.text).substr(0, 50);
    EXPECT_EQ(get(), original);
  }
}

TEST_F(url, references_resolve_as_in_rfc_3986) {
  const std::pair<const char*, const char*> cases[] = {{"g", "a/b/c/g"},
                                                       {"./g", "a/b/c/g"},
                                                       {"g/", "a/b/c/g/"},
                                                       {"/g", "a/g"},
                                                       {"//g", "g/"},
                                                       {"?y", "a/b/c/d;p?y"},
                                                       {"g?y#s", "a/b/c/g?y#s"},
                                                       {"#s", "a/b/c/d;p?q/r#s"},
                                                       {";x", "a/b/c/;x"},
                                                       {".", "a/b/c/"},
                                                       {"./", "a/b/c/"},
                                                       {"..", "a/b/"},
                                                       {"../g", "a/b/g"},
                                                       {"../..", "a/"},
                                                       {"../../../../g", "a/g"},
                                                       {"/../g", "a/g"},
                                                       {"..g", "a/b/c/..g"},
                                                       {"./../g", "a/b/g"},
                                                       {"g;x=1/../y", "a/b/c/y"},
                                                       {"g?y/../x", "a/b/c/g?y/../x"},
                                                       {"g#s/../x", "a/b/c/g#s/../x"},
                                                       {"a b?c d", "a/b/c/a%20b?c+d"}};
  for (const auto& [reference, expected] : cases) {
    set(WEXAUP_URL, "http://a/b/c/d;p?q/r#old/fragment?x");
    EXPECT_EQ(set(WEXAUP_URL, reference), WEXAUE_OK) << reference;
    EXPECT_EQ(get(), std::string("http://") + expected) << reference;
  }
}

TEST_F(url, flags_decide_how_parts_read) {
  set(WEXAUP_URL, "xn--a.example/%0a?#", WEXAUF_GUESS_SCHEME);
  EXPECT_EQ(get(WEXAUP_URL, WEXAUF_GET_EMPTY | WEXAUF_DEFAULT_PORT | WEXAUF_NO_GUESSED_SCHEME),
            "xn--a.example:80/%0a?#");
  EXPECT_EQ(get(WEXAUP_QUERY) + get(WEXAUP_FRAGMENT) + get(WEXAUP_PORT), "!16!17!15");
  EXPECT_EQ(get(WEXAUP_QUERY, WEXAUF_GET_EMPTY) + get(WEXAUP_FRAGMENT, WEXAUF_GET_EMPTY), "");
  EXPECT_EQ(get(WEXAUP_PATH, WEXAUF_DECODE), "!6");
  EXPECT_EQ(get(WEXAUP_HOST, WEXAUF_ASCII_TO_IDN), "!30");
  set(WEXAUP_PORT, "080");
  EXPECT_EQ(get(WEXAUP_PORT) + get(WEXAUP_PORT, WEXAUF_NO_DEFAULT_PORT), "080!15");
}

TEST_F(url, is_built_from_parts) {
  set(WEXAUP_PATH, "a b/c?", WEXAUF_ENCODE);
  EXPECT_EQ(get(), "!14");
  set(WEXAUP_HOST, "h");
  EXPECT_EQ(get(), "!10");
  set(WEXAUP_SCHEME, "sftp");
  set(WEXAUP_USER, "me%2F%ZZ");
  set(WEXAUP_QUERY, "x=1");
  set(WEXAUP_QUERY, "c=d e=", WEXAUF_ENCODE | WEXAUF_APPEND_QUERY);
  wexa_url_destroy(std::exchange(handle, wexa_url_clone(handle)));
  EXPECT_EQ(get(), "sftp://me%2f%ZZ@h/a%20b/c%3f?x=1&c=d+e%3d");
  EXPECT_EQ(get(WEXAUP_QUERY, WEXAUF_DECODE), "x=1&c=d e=");
}

TEST_F(url, a_whole_url_is_no_longer_than_any_part_may_be) {
  const std::string half(3999990, 'a');
  ASSERT_EQ(set(WEXAUP_URL, "http://h/"), WEXAUE_OK);
  ASSERT_EQ(set(WEXAUP_PATH, half.c_str()), WEXAUE_OK);
  ASSERT_EQ(set(WEXAUP_QUERY, half.c_str()), WEXAUE_OK);
  EXPECT_EQ(get().size(), 7999990u);
  ASSERT_EQ(set(WEXAUP_FRAGMENT, "0123456789"), WEXAUE_OK);
  EXPECT_EQ(get().substr(0, 20), "!31"); // not the whole text, if it fails
  EXPECT_EQ(get(WEXAUP_FRAGMENT), "0123456789");
}

TEST(escaping, encodes_and_decodes_any_byte) {
  EXPECT_EQ(take(wexa_urlencode("a b/~\0\xff", 7)), "a%20b%2F~%00%FF");
  EXPECT_EQ(take(wexa_urlencode("", 0)), "");
  EXPECT_EQ(take(wexa_urlencode("a", -1)), "(null)");
  int length = 0;
  EXPECT_EQ(take(wexa_easy_urldecode(nullptr, "%41%zz%00%2f", 11, &length)), "A%zz");
  EXPECT_EQ(length, 7);
}
