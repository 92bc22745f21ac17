#include <gtest/gtest.h>

#include "url/url.h"

namespace {

TEST(url_hiding_password, hides_only_the_password_of_the_authority) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"http://anna:secret@host/a", "http://anna:****@host/a"},
      {"ftp://anna:se:cr:et@host:21", "ftp://anna:****@host:21"},
      {"sftp://anna:s%40c@host/", "sftp://anna:****@host/"},
      {"http://anna:a@b@host/", "http://anna:****@b@host/"},
      {"anna:secret@host/a", "anna:****@host/a"},
      {"http://anna@host/a:b@c", "http://anna@host/a:b@c"},
      {"http://host/?a:b@c#d:e@f", "http://host/?a:b@c#d:e@f"},
      {"http://host:80", "http://host:80"},
      {"http://anna:@host/", "http://anna:@host/"},
      {"", ""},
  };
  for (const auto& each : cases)
    EXPECT_EQ(wexa::url_hiding_password(each.url), each.shown) << each.url;
}

} // namespace
