// Making sure of the server before anything is entrusted to it: by fingerprint, by the program's
// callback or by the known-hosts file.
#pragma once

#include "ssh/known_hosts.h"
#include "ssh/session.h"
#include "transfer/transfer.h"

namespace wexa {

/// The settings that decide which servers are accepted.
struct host_key_policy {
  explicit host_key_policy(const settings& set);
  bool operator==(const host_key_policy&) const = default;

  /// Whether the file decides, since nothing that goes before it does.
  bool uses_known_hosts() const {
    return known_hosts_file && !md5 && !sha256 && !host_key_function;
  }

  optional_text md5;
  optional_text sha256;
  wexa_host_key_callback host_key_function;
  void* host_key_data;
  optional_text known_hosts_file;
  wexa_known_host_callback known_host_function;
  void* known_host_data;
};

/// Lives from before the handshake of one connection until the server's key has been judged.
class host_key_check {
public:
  /// Reads what the known-hosts file has for the host.
  host_key_check(WEXA& transfer, const host_key_policy& policy, ssh_session& session);

  /// Asks for the kinds of key that the file has for the host, ahead of the others.
  WEXAcode prefer_known_methods(WEXA& transfer) const;
  /// Once the handshake is done.
  bool accepts_server(WEXA& transfer) const;

private:
  bool known_hosts_accept(WEXA& transfer) const;
  void remember(WEXA& transfer, const known_host& added, const known_host* replaced) const;

  const host_key_policy& policy_;
  ssh_session& session_;
  string name_; ///< Of the host and its port, in the file.
  vector<known_host> entries_;
  vector<known_host> revoked_; ///< Never to be accepted, whatever the key callback says.
  bool too_large_ = false;     ///< The file was given up on, and so is the server.
  int unread_error_ = 0;       ///< No descriptor was free to read the file with.
};

} // namespace wexa
