// An SSH server, OpenSSH's unless another module is named, and a transfer that logs in to it.
#pragma once

#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>

#include "support/files.h"
#include "support/real_server.h"
#include "support/transfer.h"

namespace test {

class ssh_server : public real_server {
public:
  explicit ssh_server(const std::vector<std::string>& options = {},
                      const std::string& module = "sshd")
      : real_server(module, options) {
    unsetenv("SSH_AUTH_SOCK");
    client.set(WEXAOPT_SSH_PRIVATE_KEYFILE, file("key"));
  }

  std::string file(const std::string& name) const { return (*this)["files"] + "/" + name; }
  /// These take a name in the account's home directory.
  std::string path(const std::string& name) const { return (*this)["root"] + "/" + name; }
  std::string url(const std::string& name, const std::string& scheme = "sftp") const {
    return scheme + "://" + (*this)["authority"] + "/~/" + name;
  }
  std::string get(const std::string& name) const { return read_file(path(name)); }
  /// Gives the file's URL.
  std::string put(const std::string& name, std::string_view bytes) const {
    write_file(path(name), bytes);
    std::filesystem::permissions(path(name), std::filesystem::perms(0666));
    return url(name);
  }

  transfer client;
};

} // namespace test
