// The moments of a transfer come in the order of its phases, whatever the protocol.
#include "api/ssh/ssh_server.h"
#include "engine_test.h"

namespace test {
namespace {

using set_up = void (*)(transfer&);

void as_is(transfer&) {}
void information_only(transfer& client) {
  client.set(WEXAOPT_NOBODY, 1L);
}
void posting(transfer& client) {
  client.set(WEXAOPT_POSTFIELDS, "a=b");
}

/// Each moment, from the start, is no earlier than the one of the phase before it.
void expect_phases_in_order(const transfer& done) {
  const WEXAinfo order[] = {WEXAINFO_TIME_NAMELOOKUP, WEXAINFO_TIME_CONNECT,
                            WEXAINFO_TIME_PRETRANSFER, WEXAINFO_TIME_STARTTRANSFER,
                            WEXAINFO_TIME_TOTAL};
  wexa_off_t earlier = 0;
  for (const WEXAinfo moment : order) {
    const wexa_off_t time = done.number(moment);
    EXPECT_GE(time, earlier) << "information " << moment;
    earlier = time;
  }
  // Only what sends a request of its own stamps the end of its sending.
  if (const wexa_off_t sent = done.number(WEXAINFO_TIME_POSTTRANSFER); sent != 0) {
    EXPECT_GE(sent, done.number(WEXAINFO_TIME_PRETRANSFER));
    EXPECT_LE(sent, done.number(WEXAINFO_TIME_TOTAL));
  }
}

TEST(Moments, ComeInTheOrderOfThePhasesForEveryProtocol) {
  const real_server nginx("nginx");
  const real_server ftp("vsftpd");
  const ssh_server ssh;
  write_file(nginx["root"] + "/file", "bytes");
  write_file(ftp["root"] + "/file", "bytes");
  write_file(ftp["root"] + "/empty", "");
  const scripted_server to_ftp(
      http_reply("", "302 Found", "Location: " + ftp["url"] + "/file\r\n"));
  const scripted_server answering_posts(http_reply("done"));
  const std::string site = "http://localhost:" + nginx["port"];
  ssh.put("file", "bytes");

  const struct {
    std::string url;
    set_up prepare = as_is;
  } cases[] = {
      {site + "/file"},
      {site + "/file", information_only},
      {answering_posts.url(), posting},
      {to_ftp.url(), [](transfer& client) { client.set(WEXAOPT_FOLLOWLOCATION, 1L); }},
      {ftp["url"] + "/file"},
      {ftp["url"] + "/file", information_only},
      {ftp["url"] + "/empty"},
      {ftp["url"] + "/"},
      {ssh.url("file")},
      {ssh.url("file", "scp")},
      {ssh.url("")},
  };
  transfer client; // one handle, so that the second use of each server reuses its connection
  client.set(WEXAOPT_SSH_PRIVATE_KEYFILE, ssh.file("key"));
  for (int round = 0; round < 2; ++round)
    for (const auto& each : cases) {
      SCOPED_TRACE(each.url);
      client.set(WEXAOPT_NOBODY, 0L).set(WEXAOPT_POST, 0L).set(WEXAOPT_FOLLOWLOCATION, 0L);
      each.prepare(client);
      ASSERT_EQ(client.perform(each.url), WEXAE_OK);
      expect_phases_in_order(client);
    }
}

} // namespace
} // namespace test
