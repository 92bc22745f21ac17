// What a transfer does when the process has no descriptor left for a socket or a file.
#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "support/files.h"
#include "support/real_server.h"
#include "support/transfer.h"

namespace test {
namespace {

using testing::HasSubstr;
using testing::Not;

/// Takes every free descriptor but `spare`, under a soft limit lowered for its lifetime so that
/// there are few to take.
class descriptors_taken {
public:
  explicit descriptors_taken(int spare) {
    getrlimit(RLIMIT_NOFILE, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = std::min<rlim_t>(old_.rlim_cur, 256);
    setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd = 0; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
      taken_.push_back(fd);
    for (; spare > 0; --spare) {
      close(taken_.back());
      taken_.pop_back();
    }
  }
  descriptors_taken(const descriptors_taken&) = delete;
  descriptors_taken& operator=(const descriptors_taken&) = delete;
  ~descriptors_taken() {
    for (const int fd : taken_)
      close(fd);
    setrlimit(RLIMIT_NOFILE, &old_);
  }

private:
  rlimit old_{};
  std::vector<int> taken_;
};

/// The undefined-behaviour sanitizer opens a pipe to check an object's type, and would find no
/// descriptor for it either.
bool sanitizer_needs_descriptors() {
  return std::string_view(WEXA_TEST_SANITIZE).find("undefined") != std::string_view::npos;
}

constexpr std::string_view sanitizer_reason =
    "the undefined-behaviour sanitizer needs descriptors of its own";

const real_server& web() {
  static const real_server server("nginx", {"https=yes"});
  return server;
}

std::string name_url(const std::string& host) {
  return "http://" + host + ":" + web()["port"] + "/";
}

struct shortage {
  std::string what;
  std::function<void(transfer&)> prepare; ///< Sets the URL, and what it needs.
  int spare;                              ///< Descriptors left free, for the steps before.
  WEXAcode code;
  std::string error;
};

TEST(descriptors, that_run_out_are_named_as_the_reason) {
  if (sanitizer_needs_descriptors())
    GTEST_SKIP() << sanitizer_reason;
  const real_server dns("dnsmasq");
  const real_server ssh("sshd");
  const std::string key = ssh["files"] + "/key";
  // The server's own key, under the name and port that it is reached by.
  const std::string authority = ssh["authority"];
  const std::string known = ssh["files"] + "/known";
  const std::string host_key = read_file(ssh["files"] + "/host_ed25519.pub");
  write_file(known, "[127.0.0.1]:" + authority.substr(authority.rfind(':') + 1) + " " +
                        host_key.substr(0, host_key.rfind(' ')) + "\n");
  const std::vector<shortage> shortages{
      {"socket", [](transfer& client) { client.set(WEXAOPT_URL, web()["url"]); }, 0,
       WEXAE_CONNECT_FAILED, ": Too many open files"},
      {"name lookup",
       [&](transfer& client) {
         client.set(WEXAOPT_URL, name_url("site.test")).set(WEXAOPT_DNS_SERVERS, dns["address"]);
       },
       0, WEXAE_HOST_UNRESOLVED, "Could not look up site.test: Too many open files"},
      {"CA file",
       [](transfer& client) {
         client.set(WEXAOPT_URL, web()["https_url"]).set(WEXAOPT_CAINFO, web()["ca"]);
       },
       1, WEXAE_TLS_BAD_CA, "Could not read CAfile " + web()["ca"] + ": Too many open files"},
      {"SSH key file",
       [&](transfer& client) {
         client.set(WEXAOPT_URL, "sftp://" + ssh["authority"] + "/~/")
             .set(WEXAOPT_SSH_PRIVATE_KEYFILE, key)
             .set(WEXAOPT_SSH_AUTH_TYPES, long{WEXASSH_AUTH_PUBLICKEY});
       },
       1, WEXAE_LOGIN_DENIED, "Could not read SSH key file " + key + ": Too many open files"},
      {"known-hosts file",
       [&](transfer& client) {
         client.set(WEXAOPT_URL, "sftp://" + authority + "/~/").set(WEXAOPT_SSH_KNOWNHOSTS, known);
       },
       1, WEXAE_PEER_NOT_VERIFIED,
       "Could not read known hosts file " + known + ": Too many open files"},
  };
  for (const shortage& each : shortages) {
    transfer client;
    each.prepare(client);
    WEXAcode code = WEXAE_OK;
    {
      const descriptors_taken taken(each.spare);
      code = client.perform();
    }
    EXPECT_EQ(code, each.code) << each.what;
    EXPECT_THAT(client.error(), HasSubstr(each.error)) << each.what;
  }
}

/// The first transfer leaves its connection idle; the second needs its descriptor.
TEST(descriptors, of_idle_connections_are_given_to_new_sockets_and_files) {
  if (sanitizer_needs_descriptors())
    GTEST_SKIP() << sanitizer_reason;
  const std::vector<std::function<void(transfer&)>> second_transfers{
      [](transfer& client) { client.set(WEXAOPT_URL, name_url("localhost")); },
      [](transfer& client) {
        client.set(WEXAOPT_URL, web()["https_url"]).set(WEXAOPT_CAINFO, web()["ca"]);
      },
  };
  for (std::size_t spare = 0; spare < second_transfers.size(); ++spare) {
    transfer client(web()["url"]);
    ASSERT_EQ(client.perform(), WEXAE_OK);
    second_transfers[spare](client);
    const descriptors_taken taken(static_cast<int>(spare));
    EXPECT_EQ(client.perform(), WEXAE_OK) << client.error();
    EXPECT_THAT(client.log, HasSubstr("closing connection #0"));
    EXPECT_THAT(client.log, Not(HasSubstr("Too many open files")));
  }
}

} // namespace
} // namespace test
