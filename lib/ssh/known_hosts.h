// The text of a known-hosts file in OpenSSH's format.
//
// It is read and changed line by line, so that a line which is not understood neither hides those
// after it nor gets lost. libssh2's own reader and writer do both.
#pragma once

#include <span>
#include <string_view>

#include <wexa/callbacks.h>

#include "base/text.h"
#include "wexax/function_ref.h"

namespace wexa {

/// One key that the file has for a host.
struct known_host {
  string name;      ///< As the file spells it, which may be hashed.
  string algorithm; ///< Such as "ssh-ed25519". In the obsolete RSA1 form, a number.
  string key;       ///< In base64.

  bool is_rsa1() const { return is_digit(algorithm.front()); }
};

/// "host" for the default port, else "[host]:port".
string known_host_name(std::string_view host, int port);

/// Tells whether a hashed name, "|1|salt|hash", stands for a plain one.
using hashed_name_test = function_ref<bool(std::string_view hashed, std::string_view plain)>;

/// The entries with exactly that name, in the file's order. Lines with a marker, such as
/// "@cert-authority", have none.
vector<known_host> find_known_hosts(std::string_view text, std::string_view name,
                                    hashed_name_test hash_matches);

/// The keys that lines marked "@revoked" revoke for any of the names. The names of such a line
/// are patterns, as OpenSSH reads them, so that one line can revoke a key for many hosts.
vector<known_host> find_revoked_keys(std::string_view text, std::span<const std::string_view> names,
                                     hashed_name_test hash_matches);

/// The names that open a bracket and give no port.
vector<std::string_view> invalid_host_patterns(std::string_view text);

struct known_host_match {
  WEXAkeymatch match;
  const known_host* entry; ///< The one that matches, or else the one that should have.
};

/// A key of a kind that a known host has no entry for is a mismatch, or an attacker could pass for
/// a new host by offering such a key.
known_host_match match_known_host(std::span<const known_host> entries, std::string_view algorithm,
                                  std::string_view key);

/// The text without that entry. Other hosts that share its line keep the key.
string without_known_host(std::string_view text, const known_host& unwanted);

/// What to append to `text` to add the entry.
string known_host_addition(std::string_view text, const known_host& added);

} // namespace wexa
