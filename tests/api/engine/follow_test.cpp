// Redirects, and retries after a reused connection has died.
#include "engine_test.h"

namespace test {
namespace {

/// Redirects "/STATUS/LOCATION" as it says, and answers any other request with that request.
std::string redirect_or_echo(const std::string& request) {
  const auto start = request.find(' ') + 1;
  const std::string target = request.substr(start, request.find(' ', start) - start);
  if (!target.starts_with("/30"))
    return http_reply(request);
  return http_reply("moved", target.substr(1, 3) + " Moved",
                    "Location: " + target.substr(5) + "\r\n");
}

class Redirect : public testing::Test {
protected:
  Redirect() { get.set(WEXAOPT_FOLLOWLOCATION, 1L); }

  scripted_server server{answering(redirect_or_echo)};
  transfer get;
};

TEST_F(Redirect, TheStatusDecidesWhetherTheMethodAndBodyAreKept) {
  const struct {
    const char* status;
    bool put;
    long keep_post;
    std::string method;
  } cases[] = {
      {"301", false, 0, "GET"},
      {"301", false, WEXA_KEEP_POST_301, "POST"},
      {"302", false, WEXA_KEEP_POST_301, "GET"},
      {"302", true, 0, "PUT"},
      {"303", false, WEXA_KEEP_POST_303, "POST"},
      {"303", true, WEXA_KEEP_POST_ALL, "GET"},
      {"307", false, 0, "POST"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.status + each.method);
    get.upload("body").set(WEXAOPT_POSTREDIR, each.keep_post);
    if (!each.put)
      get.set(WEXAOPT_POST, 1L).set(WEXAOPT_POSTFIELDSIZE, 4L);
    // A body that is not sent again need not be seekable.
    if (each.method == "GET")
      get.set(WEXAOPT_SEEKFUNCTION, nullptr);
    ASSERT_EQ(get.perform(server.url(std::string("/") + each.status + "//end")), WEXAE_OK);
    EXPECT_THAT(get.body, testing::StartsWith(each.method + " /end "));
    EXPECT_EQ(get.body.ends_with("body"), each.method != "GET");
  }
  EXPECT_EQ(server.connections(), 1);
}

TEST_F(Redirect, OneThatIsNotFollowedIsRecorded) {
  get.set(WEXAOPT_MAXREDIRS, 1L);
  EXPECT_EQ(get.perform(server.url("/302//302//end")), WEXAE_TOO_MANY_REDIRECTS);
  EXPECT_EQ(get.error(), "Maximum (1) redirects followed");
  EXPECT_EQ(get.text(WEXAINFO_REDIRECT_URL), server.url("/end"));
  EXPECT_EQ(get.number(WEXAINFO_NUM_REDIRECTS), 1);

  EXPECT_EQ(get.perform(server.url("/302/scp://host/file")), WEXAE_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(get.error(), "Protocol \"scp\" disabled (in redirect)");

  get.set(WEXAOPT_FOLLOWLOCATION, 0L);
  EXPECT_EQ(get.perform(server.url("/302//end")), WEXAE_OK);
  EXPECT_EQ(get.body, "moved");
  EXPECT_EQ(get.text(WEXAINFO_REDIRECT_URL), server.url("/end"));
}

TEST_F(Redirect, NothingOfItOutlivesTheTransfer) {
  get.set(WEXAOPT_AUTOREFERER, 1L);
  const std::string address = "127.0.0.1:" + std::to_string(server.port());
  ASSERT_EQ(get.perform("http://user:secret@" + address + "/302//end#part"), WEXAE_OK);
  EXPECT_THAT(get.body, HasSubstr("Referer: " + server.url("/302//end") + "\r\n"));

  get.upload("body").set(WEXAOPT_SEEKFUNCTION, nullptr).set(WEXAOPT_MAXREDIRS, 0L);
  EXPECT_EQ(get.perform(server.url("/307//end")), WEXAE_TOO_MANY_REDIRECTS);
  ASSERT_EQ(get.set(WEXAOPT_GET, 1L).perform(server.url("/next")), WEXAE_OK);
  EXPECT_THAT(get.body, Not(HasSubstr("Referer")));
}

TEST_F(Redirect, TheTraceHidesThePasswordOfTheUrl) {
  const std::string login = "anna:secret@127.0.0.1:" + std::to_string(server.port());
  ASSERT_EQ(get.perform("http://" + login + "/302//end"), WEXAE_OK);
  EXPECT_THAT(get.log,
              HasSubstr("Issue another request to this URL: 'http://anna:****@127.0.0.1:"));
  EXPECT_THAT(get.log, Not(HasSubstr("secret")));
  EXPECT_EQ(get.text(WEXAINFO_EFFECTIVE_URL), "http://" + login + "/end");
}

TEST_F(Redirect, TheLoginStaysWithItsServerAndOutOfTheUrl) {
  scripted_server other(answering(redirect_or_echo));
  get.set(WEXAOPT_USERPWD, "user:secret").set(WEXAOPT_PORT, long{server.port()});
  ASSERT_EQ(get.perform("http://127.0.0.1/302//end"), WEXAE_OK);
  EXPECT_EQ(get.text(WEXAINFO_EFFECTIVE_URL), server.url("/end"));
  EXPECT_THAT(get.log, Not(testing::AnyOf(HasSubstr("Clear auth"), HasSubstr("secret"))));

  ASSERT_EQ(get.perform(server.url("/302/" + other.url())), WEXAE_OK);
  EXPECT_THAT(get.log, HasSubstr("Clear auth, redirects to port"));
  EXPECT_EQ(other.connections(), 1);
  ASSERT_EQ(get.perform(server.url("/302/http://localhost:" + std::to_string(server.port()))),
            WEXAE_OK);
  EXPECT_THAT(get.log, HasSubstr("Clear auth, redirects to host"));
}

TEST_F(Redirect, ALoginThatMayFollowArrivesWhole) {
  scripted_server ftp([](peer& client) {
    for (const char* reply : {"220 Hello\r\n", "331 Password\r\n", "530 No\r\n"}) {
      client.write(reply);
      client.read_line();
    }
  });
  get.set(WEXAOPT_UNRESTRICTED_AUTH, 1L);
  const std::string site = "http://user:secret@127.0.0.1:" + std::to_string(server.port());
  EXPECT_EQ(get.perform(site + "/302/" + ftp.url("/file", "ftp")), WEXAE_LOGIN_DENIED);
  EXPECT_THAT(get.log, HasSubstr("> USER user\r\n"));
}

/// Answers one request, and hangs up on the next.
void die_when_reused(peer& client) {
  client.write(http_reply(client.read_request()));
  client.read_request();
}

TEST(Retry, EveryTransferOfAHandleMayMeetADeadConnection) {
  scripted_server server(die_when_reused);
  transfer put(server.url());
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(put.upload("body").perform(), WEXAE_OK);
    EXPECT_THAT(put.body, testing::EndsWith("\r\n\r\nbody"));
  }
  EXPECT_THAT(put.log, HasSubstr("retrying a fresh connect (retry count: 1)"));
  EXPECT_EQ(server.connections(), 8);
}

TEST(Retry, GivesUpAtTheSixthDeadConnection) {
  scripted_server server(die_when_reused);
  multi group;
  for (int i = 0; i < 6; ++i)
    group.add(server.url()).set(WEXAOPT_NEW_CONNECTION, 1L);
  group.run();
  transfer& unlucky = group.add(server.url());
  group.run();
  EXPECT_EQ(group.result(unlucky), WEXAE_SEND_FAILED);
  EXPECT_EQ(unlucky.error(), "Connection died, tried 5 times before giving up");
}

TEST(Retry, NotOnceAnyOfTheResponseHasCome) {
  scripted_server server([](peer& client) {
    die_when_reused(client);
    client.write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n");
  });
  transfer get(server.url());
  EXPECT_EQ(get.perform(), WEXAE_OK);
  EXPECT_EQ(get.perform(), WEXAE_PARTIAL_FILE);
  EXPECT_EQ(server.connections(), 1);
}

} // namespace
} // namespace test
