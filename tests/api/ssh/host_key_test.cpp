/*
 * Connects to a real SSH server and checks which host keys the client accepts, as judged by a
 * known-hosts file, a pinned digest or a callback. Most tests build the text of a known-hosts file
 * with entry() and pass it to connect_knowing(), which writes it and connects anew. They then
 * compare the result code, the error or log text, and in some cases the file as the client left
 * it. Options stay set on the server's client from one call to the next, so a step often depends
 * on those before it.
 */
#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ssh_server.h"

namespace test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Brackets and a port are how a known-hosts file names a host on a port other than 22.
std::string host_name(const ssh_server& server) {
  return "[127.0.0.1]:" + server["port"];
}

/// A line of a known-hosts file.
std::string entry(const ssh_server& server, const std::string& key, std::string name = "") {
  // A public key file reads "type key comment", so the cut at the last space drops the comment and
  // the newline with it. Without a comment, the cut would take away the key itself.
  const auto line = read_file(server.file(key + ".pub"));
  return (name.empty() ? host_name(server) : name) + " " + line.substr(0, line.rfind(' ')) + "\n";
}

// The path is the same each time and only the contents change. The new connection matters: one
// pooled by an earlier call could otherwise serve, and the new contents would go untested.
WEXAcode connect_knowing(ssh_server& server, const std::string& known_hosts) {
  write_file(server.file("known"), known_hosts);
  return server.client.set(WEXAOPT_SSH_KNOWNHOSTS, server.file("known"))
      .set(WEXAOPT_NEW_CONNECTION, 1L)
      .perform(server.url(""));
}

TEST(ssh_host_key, every_kind_of_known_key_is_asked_for_and_accepted) {
  ssh_server server({"host_keys=rsa,ecdsa,ed25519"});
  // The server has all three keys but the file lists one at a time, so the client must ask for the
  // type it knows. The damaged line in front must be passed over.
  for (const std::string key : {"host_rsa", "host_ecdsa", "host_ed25519"})
    EXPECT_EQ(connect_knowing(server, "damaged line\n" + entry(server, key)), WEXAE_OK) << key;
  // A bare address without a port also vouches for a server on another port.
  EXPECT_EQ(connect_knowing(server, entry(server, "host_ed25519", "127.0.0.1")), WEXAE_OK);

  write_file(server.file("known"), entry(server, "host_ed25519"));
  ASSERT_EQ(std::system(("ssh-keygen -qH -f " + server.file("known") + " >/dev/null 2>&1").c_str()),
            0);
  // Must be read before connect_knowing() writes to the same path.
  const auto hashed = read_file(server.file("known"));
  ASSERT_TRUE(hashed.starts_with("|1|"));
  // Neither a name that only begins like the host's, listed with another key, nor a malformed
  // hashed line may keep the client from the good entry after them.
  const auto prefix = entry(server, "locked_key", "[127]:" + server["port"]);
  EXPECT_EQ(connect_knowing(server, prefix + "|1|x|y ssh-rsa z\n" + hashed), WEXAE_OK);
}

TEST(ssh_host_key, changed_or_unknown_key_is_refused_before_any_login) {
  ssh_server server({"host_keys=ed25519"});
  const auto denied = "Denied establishing ssh session: ";
  const auto changed = denied + std::string("the host key differs from the one in ");
  const auto unknown = denied + std::string("the host is not in ");
  // Another key under the host's own name and port counts as changed. The right key listed for
  // port 1 belongs to a different host, so this one is unknown, just as with an empty file.
  const std::pair<std::string, std::string> rows[] = {
      {entry(server, "stranger"), changed},
      {entry(server, "locked_key"), changed},
      {entry(server, "host_ed25519", "[127.0.0.1]:1"), unknown},
      {"", unknown},
  };
  for (const auto& [known, reason] : rows) {
    EXPECT_EQ(connect_knowing(server, known), WEXAE_PEER_NOT_VERIFIED) << known;
    EXPECT_EQ(server.client.error(), reason + server.file("known")) << known;
  }
  EXPECT_THAT(read_file(server["log"]), Not(HasSubstr("tester")));
}

TEST(ssh_host_key, a_host_known_only_by_an_rsa_key_that_cannot_be_used_is_told_so) {
  ssh_server server({"host_keys=rsa,ed25519", "rsa_sha1=no"});
  // The listed key is the server's own, yet the connection is refused, and the log has to give the
  // reason.
  EXPECT_EQ(connect_knowing(server, entry(server, "host_rsa")), WEXAE_PEER_NOT_VERIFIED);
  EXPECT_THAT(server.client.log, HasSubstr(server.file("known") +
                                           " knows the host only by an ssh-rsa key, a type that "
                                           "this libssh2 cannot use for the host"));
  EXPECT_EQ(connect_knowing(server, entry(server, "stranger")), WEXAE_PEER_NOT_VERIFIED);
  // This time the host's entry is of another type, so the hint about ssh-rsa would be misleading.
  EXPECT_THAT(server.client.log, Not(HasSubstr("ssh-rsa")));
}

TEST(ssh_host_key, a_file_of_many_hosts_is_read_and_dev_null_knows_none) {
  ssh_server server({"host_keys=ed25519"});
  const auto other = entry(server, "stranger", "[127.0.0.1]:1");
  std::string many;
  // The longest prefix, "h299999,", has 8 characters, so this is enough for every line and the
  // text is never moved while it grows.
  many.reserve(300000 * (other.size() + 8));
  for (int host = 0; host < 300000; ++host)
    many += "h" + std::to_string(host) + "," + other;
  ASSERT_GT(many.size(), 30000000U);
  // Under the sanitizers, reading it takes a while.
  server.client.set(WEXAOPT_TIMEOUT, 100L);
  // The only entry for this server comes last, so all the lines before it have to be read.
  EXPECT_EQ(connect_knowing(server, many + entry(server, "host_ed25519")), WEXAE_OK);

  const wexa_known_host_callback accept_new = [](WEXA*, const wexa_host_key* known,
                                                 const wexa_host_key*, WEXAkeymatch match, void*) {
    EXPECT_EQ(match, WEXAKEYMATCH_NOT_FOUND);
    EXPECT_EQ(known, nullptr);
    // Asks for the key to be added to /dev/null, which keeps nothing. The transfer must succeed
    // all the same.
    return static_cast<int>(WEXA_KEY_ACCEPT_AND_ADD);
  };
  server.client.set(WEXAOPT_SSH_KNOWNHOSTS, "/dev/null")
      .set(WEXAOPT_SSH_KNOWNHOSTFUNCTION, accept_new);
  EXPECT_EQ(server.client.perform(), WEXAE_OK);
  EXPECT_THAT(server.client.log, HasSubstr("Did not find host 127.0.0.1 in /dev/null"));
}

/// Files of more than `bytes` cannot be written while it lives, as on a disk that is full.
class file_size_limit {
public:
  explicit file_size_limit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Only the soft limit is lowered. With the hard limit left alone, the destructor can raise the
    // soft one again without privileges.
    const rlimit lower{bytes, saved_.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lower), 0);
    // By default this signal ends the process. When it is ignored, the write that crosses the
    // limit fails with an error instead.
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  // The limit holds for the whole process, so a copy would lift it as soon as either object was
  // destroyed.
  file_size_limit(const file_size_limit&) = delete;
  file_size_limit& operator=(const file_size_limit&) = delete;
  ~file_size_limit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, saved_handler_);
  }

private:
  rlimit saved_{};
  void (*saved_handler_)(int) = nullptr;
};

TEST(ssh_host_key, a_replaced_key_takes_the_files_place_whole_or_not_at_all) {
  ssh_server server({"host_keys=ed25519"});
  namespace fs = std::filesystem;
  std::string others;
  // A thousand entries take the file well past the 4096 bytes allowed below, so writing it anew
  // must fail.
  for (int host = 0; host < 1000; ++host)
    others += entry(server, "stranger", "h" + std::to_string(host));
  const auto old_key = entry(server, "stranger"), new_key = entry(server, "host_ed25519");
  const auto known = server.file("known"), link = server.file("link");
  write_file(known, old_key + others);
  fs::permissions(known, fs::perms(0640));
  // The target is relative and so is looked up in the link's own directory.
  fs::create_symlink("known", link);
  const wexa_known_host_callback replace = [](WEXA*, const wexa_host_key*, const wexa_host_key*,
                                              WEXAkeymatch, void*) {
    return static_cast<int>(WEXA_KEY_ACCEPT_AND_REPLACE);
  };
  auto& client = server.client;
  client.set(WEXAOPT_SSH_KNOWNHOSTS, link).set(WEXAOPT_SSH_KNOWNHOSTFUNCTION, replace);
  // Counts directory entries, so that a temporary file left behind by either attempt would show.
  const auto file_count = [&] {
    return std::distance(fs::directory_iterator(server["files"]), fs::directory_iterator());
  };
  const auto files = file_count();
  {
    // Lives only for this block, because the second attempt has to be able to write the whole
    // file.
    const file_size_limit full_disk(4096);
    // The verdict accepts the key, so failing to save it costs a warning and not the transfer.
    EXPECT_EQ(client.perform(server.url("")), WEXAE_OK);
  }
  EXPECT_THAT(client.log, HasSubstr("WARNING: writing " + link + " failed"));
  EXPECT_TRUE(read_file(known) == old_key + others);
  EXPECT_EQ(file_count(), files);

  // Only root may give the file away, and so see that the new one keeps the old one's owner.
  constexpr uid_t nobody = 65534;
  const bool given_away = geteuid() == 0 && chown(known.c_str(), nobody, nobody) == 0;
  // Needs a new connection, since a reused one would bring no host key to judge and the file would
  // stay as it was.
  EXPECT_EQ(client.set(WEXAOPT_NEW_CONNECTION, 1L).perform(), WEXAE_OK);
  EXPECT_THAT(client.log, Not(HasSubstr("WARNING")));
  EXPECT_TRUE(read_file(known) == others + new_key);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::status(known).permissions(), fs::perms(0640));
  EXPECT_EQ(file_count(), files);
  struct stat status {};
  ASSERT_EQ(stat(known.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, given_away ? nobody : geteuid());
  EXPECT_EQ(status.st_gid, given_away ? nobody : getegid());
}

TEST(ssh_host_key, a_revoked_key_is_refused_whoever_lists_it) {
  ssh_server server({"host_keys=ed25519"});
  // Each row starts with a valid entry for the host's key, so the line added to it alone decides
  // the outcome.
  const auto listed = entry(server, "host_ed25519");
  const auto revoked = [&](const std::string& names, const std::string& key = "host_ed25519") {
    return "@revoked " + entry(server, key, names);
  };
  const std::pair<std::string, WEXAcode> rows[] = {
      {revoked("*"), WEXAE_PEER_NOT_VERIFIED},
      {revoked("other,127.0.0.?"), WEXAE_PEER_NOT_VERIFIED},
      {revoked(host_name(server)), WEXAE_PEER_NOT_VERIFIED},
      {revoked("other.host"), WEXAE_OK},
      {revoked("*", "stranger"), WEXAE_OK},
      {"@cert-authority " + entry(server, "host_ed25519", "*"), WEXAE_OK},
  };
  const wexa_known_host_callback accept_any = [](WEXA*, const wexa_host_key*, const wexa_host_key*,
                                                 WEXAkeymatch, void*) {
    return static_cast<int>(WEXA_KEY_ACCEPT);
  };
  // The callback accepts whatever it is asked about, yet the expected codes are the same: it
  // cannot overrule a revocation.
  for (const bool with_callback : {false, true}) {
    server.client.set(WEXAOPT_SSH_KNOWNHOSTFUNCTION, with_callback ? accept_any : nullptr);
    for (const auto& [line, code] : rows) {
      EXPECT_EQ(connect_knowing(server, listed + line), code) << line;
      EXPECT_EQ(read_file(server.file("known")), listed + line);
    }
  }
}

TEST(ssh_host_key, pooled_connection_serves_only_the_same_check) {
  ssh_server server({"host_keys=ed25519"});
  auto& client = server.client;
  // Leaves a connection in the pool that was made before any of the checks below was set.
  ASSERT_EQ(client.perform(server.url("")), WEXAE_OK);
  write_file(server.file("known"), entry(server, "host_ed25519"));
  auto md5 = server["ed25519_md5"];
  // Upper case shows that the digest is compared without regard to case.
  std::ranges::transform(md5, md5.begin(), toupper);
  const auto sha256 = server["ed25519_sha256"];
  const std::pair<WEXAoption, std::string> checks[] = {
      {WEXAOPT_SSH_KNOWNHOSTS, server.file("known")},
      {WEXAOPT_SSH_HOST_PUBLIC_KEY_MD5, md5},
      {WEXAOPT_SSH_HOST_PUBLIC_KEY_SHA256, sha256.substr(0, sha256.find('='))}};
  for (const auto& [option, right] : checks) {
    // One character short, each value is wrong: "known" becomes "know", a file that is not there,
    // and the digests are incomplete. Reusing the pooled connection would hide that.
    EXPECT_EQ(client.set(option, right.substr(0, right.size() - 1)).perform(),
              WEXAE_PEER_NOT_VERIFIED);
    EXPECT_EQ(client.set(option, right).perform(), WEXAE_OK);
    // Cleared so that the next check is tested alone.
    client.set(option, nullptr);
  }
  const wexa_host_key_callback refuse = [](void*, WEXAkeytype type, const char*, size_t) {
    EXPECT_EQ(type, WEXAKEY_ED25519);
    return 1;
  };
  EXPECT_EQ(client.set(WEXAOPT_SSH_HOSTKEYFUNCTION, refuse).perform(), WEXAE_PEER_NOT_VERIFIED);
}

TEST(ssh_host_key, verdicts_change_only_the_hosts_own_entry) {
  ssh_server server({"host_keys=ed25519"});
  const std::string others = "# comment\nnot understood\n";
  const auto old_key = entry(server, "stranger"), new_key = entry(server, "host_ed25519");
  // The file before and after a verdict. Replacing removes both old entries and puts one new entry
  // at the end, while the comment and the unreadable line stay. Deferring refuses even a key that
  // matches.
  struct row {
    int verdict;
    std::string before;
    WEXAkeymatch match;
    WEXAcode code;
    std::string after;
  } rows[] = {
      {WEXA_KEY_ACCEPT_AND_ADD, others, WEXAKEYMATCH_NOT_FOUND, WEXAE_OK, others + new_key},
      {WEXA_KEY_ACCEPT_AND_REPLACE, old_key + old_key + others, WEXAKEYMATCH_MISMATCH, WEXAE_OK,
       others + new_key},
      {WEXA_KEY_ACCEPT, others, WEXAKEYMATCH_NOT_FOUND, WEXAE_OK, others},
      {WEXA_KEY_DEFER, new_key, WEXAKEYMATCH_OK, WEXAE_PEER_NOT_VERIFIED, new_key},
  };
  const wexa_known_host_callback judge = [](WEXA*, const wexa_host_key* known, const wexa_host_key*,
                                            WEXAkeymatch match, void* data) {
    EXPECT_EQ(match, static_cast<row*>(data)->match);
    // There is a known key to show exactly when some entry names the host.
    EXPECT_EQ(known == nullptr, match == WEXAKEYMATCH_NOT_FOUND);
    return static_cast<row*>(data)->verdict;
  };
  for (auto& r : rows) {
    server.client.set(WEXAOPT_SSH_KNOWNHOSTFUNCTION, judge).set(WEXAOPT_SSH_KNOWNHOSTDATA, &r);
    EXPECT_EQ(connect_knowing(server, r.before), r.code);
    EXPECT_EQ(read_file(server.file("known")), r.after);
  }
}

} // namespace
} // namespace test
