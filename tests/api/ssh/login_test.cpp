/*
 * Logs in to an SSH server by key file, password, agent and keyboard-interactive, and checks that
 * each way carries whole files in both directions. Each of these tests sets its credentials on the
 * server's client and leaves the transfers to expect_round_trips(). Wrong credentials are tried as
 * well, some of them while a pooled connection is there to be misused. The last test follows a
 * redirect to the server and looks in its log for offered keys.
 */
#include "ssh_server.h"
#include "support/scripted_server.h"

namespace test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Uploads and then downloads over each scheme, with `success` as the log text that proves which
// login was used. The scheme also serves as the file's name.
void expect_round_trips(ssh_server& server, const std::string& success) {
  const auto bytes = random_bytes(3'000'001);
  auto& client = server.client;
  for (const std::string scheme : {"sftp", "scp"}) {
    ASSERT_EQ(client.upload(bytes).perform(server.url(scheme, scheme)), WEXAE_OK) << scheme;
    EXPECT_THAT(client.log, HasSubstr(success));
    EXPECT_THAT(client.log, Not(HasSubstr(server["password"])));
    EXPECT_TRUE(server.get(scheme) == bytes) << scheme;
    // The URL is still set, so turning upload off fetches the same file back. No new connection
    // may be needed for it.
    ASSERT_EQ(client.set(WEXAOPT_UPLOAD, 0L).perform(), WEXAE_OK) << scheme;
    EXPECT_TRUE(client.body == bytes) << scheme;
    EXPECT_EQ(client.number(WEXAINFO_NUM_CONNECTS), 0) << scheme;
  }
}

TEST(ssh_login, by_key_file) {
  ssh_server server;
  server.client.set(WEXAOPT_SSH_PRIVATE_KEYFILE, server.file("locked_key"))
      .set(WEXAOPT_KEYPASSWD, server["password"])
      .set(WEXAOPT_SSH_COMPRESSION, 1L);
  expect_round_trips(server, "Initialized SSH public key authentication");

  // The pooled connection is not for somebody who cannot open the key.
  EXPECT_EQ(server.client.set(WEXAOPT_KEYPASSWD, "wrong").perform(), WEXAE_LOGIN_DENIED);
}

TEST(ssh_login, by_password_after_a_refused_key) {
  ssh_server server;
  server.client.set(WEXAOPT_SSH_PRIVATE_KEYFILE, server.file("stranger"))
      .set(WEXAOPT_PASSWORD, server["password"]);
  expect_round_trips(server, "Initialized password authentication");

  // The pool holds a connection made with the right password, which must not serve a wrong one.
  EXPECT_EQ(server.client.set(WEXAOPT_PASSWORD, "wrong").perform(), WEXAE_LOGIN_DENIED);
  EXPECT_EQ(server.client.error(), "Authentication failure");
}

TEST(ssh_login, by_the_agents_second_key) {
  ssh_server server;
  server.client.set(WEXAOPT_SSH_AUTH_TYPES, WEXASSH_AUTH_AGENT);
  // Points to a socket that does not exist, so the agent cannot be reached.
  setenv("SSH_AUTH_SOCK", server.file("gone").c_str(), 1);
  EXPECT_EQ(server.client.perform(server.url("")), WEXAE_LOGIN_DENIED);
  EXPECT_THAT(server.client.log, HasSubstr("Failure connecting to agent"));

  setenv("SSH_AUTH_SOCK", server["agent"].c_str(), 1);
  expect_round_trips(server, "Agent based authentication successful");
}

TEST(ssh_login, by_keyboard_interactive) {
  ssh_server server({"pam=yes"});
  server.client.set(WEXAOPT_SSH_AUTH_TYPES, WEXASSH_AUTH_KEYBOARD)
      .set(WEXAOPT_PASSWORD, server["password"]);
  expect_round_trips(server, "Initialized keyboard interactive authentication");
}

TEST(ssh_login, offers_no_key_to_a_host_that_a_redirect_chose) {
  ssh_server server;
  auto& client = server.client;
  const scripted_server redirect(
      http_reply("", "302 Found", "Location: " + server.put("file", "bytes") + "\r\n"));
  // The redirect must be allowed to lead to sftp, so that the refusal comes from the login and not
  // from the scheme.
  client.set(WEXAOPT_FOLLOWLOCATION, 1L).set(WEXAOPT_REDIR_PROTOCOLS_STR, "sftp");
  const auto offers_no_key = [&] {
    // The log also holds earlier logins, so only what is added after this point is searched.
    const auto before = read_file(server["log"]).size();
    // Set on each call because the end of the loop's first pass leaves it at 1.
    EXPECT_EQ(client.set(WEXAOPT_UNRESTRICTED_AUTH, 0L).perform(redirect.url()),
              WEXAE_LOGIN_DENIED);
    EXPECT_THAT(read_file(server["log"]).substr(before), Not(HasSubstr("publickey")));
  };
  for (const bool agent : {false, true}) {
    if (agent) {
      setenv("SSH_AUTH_SOCK", server["agent"].c_str(), 1);
      client.set(WEXAOPT_SSH_AUTH_TYPES, WEXASSH_AUTH_AGENT);
    }
    offers_no_key();
    // Nor does it get a connection that logged in with one.
    ASSERT_EQ(client.perform(server.url("file")), WEXAE_OK) << agent;
    offers_no_key();
    EXPECT_EQ(client.set(WEXAOPT_UNRESTRICTED_AUTH, 1L).perform(redirect.url()), WEXAE_OK) << agent;
    EXPECT_EQ(client.body, "bytes");
  }
}

} // namespace
} // namespace test
