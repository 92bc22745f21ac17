#include "ssh_server.h"

namespace test {
namespace {

using testing::HasSubstr;
using testing::Not;

void expect_round_trips(ssh_server& server, const std::string& success) {
  const auto bytes = random_bytes(3'000'001);
  auto& client = server.client;
  for (const std::string scheme : {"sftp", "scp"}) {
    ASSERT_EQ(client.upload(bytes).perform(server.url(scheme, scheme)), WEXAE_OK) << scheme;
    EXPECT_THAT(client.log, HasSubstr(success));
    EXPECT_THAT(client.log, Not(HasSubstr(server["password"])));
    EXPECT_TRUE(server.get(scheme) == bytes) << scheme;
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

  EXPECT_EQ(server.client.set(WEXAOPT_PASSWORD, "wrong").perform(), WEXAE_LOGIN_DENIED);
  EXPECT_EQ(server.client.error(), "Authentication failure");
}

TEST(ssh_login, by_the_agents_second_key) {
  ssh_server server;
  server.client.set(WEXAOPT_SSH_AUTH_TYPES, WEXASSH_AUTH_AGENT);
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

} // namespace
} // namespace test
