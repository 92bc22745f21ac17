/*
 * Decides whether an SSH server's host key is acceptable, by fingerprint, by callback or by a
 * known-hosts file. Constructing a host_key_check reads the file once and keeps the host's entries
 * and the revoked keys. prefer_known_methods() then has to run before the handshake, so that the
 * server is asked for a key the file can confirm, and accepts_server() after it, when there is a
 * key to judge. Problems with reading are only noted at construction, and become failures later if
 * the file is what decides. A newly accepted key may be written back to the file.
 */
#include "ssh/host_key.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "net/connection.h"
#include "ssh/errors.h"
#include "ssh/known_hosts_file.h"
#include "vtls/tls.h"
#include "wexax/base64.h"
#include "wexax/handles.h"

namespace wexa {
namespace {

// libssh2 returns the digest as a bare pointer without a length, so the size has to be known here.
constexpr std::size_t md5_size = 16;

// Ties together the names one kind of key goes by: libssh2's number, the code for the program's
// callbacks and the name in a known-hosts file. `methods` differs from `algorithm` only for RSA,
// where one kind of key can sign in several ways.
struct key_kind {
  int libssh2_type;
  WEXAkeytype type;
  std::string_view algorithm;
  std::string_view methods = algorithm; ///< The ways of signing with it, best first.
};

// The order counts: prefer_known_methods() appends the kinds that the file does not name in this
// order, so earlier rows are preferred. The three ECDSA rows share one type, so a search by type
// alone could not tell them apart.
constexpr auto key_kinds = std::to_array<key_kind>({
    {LIBSSH2_HOSTKEY_TYPE_ED25519, WEXAKEY_ED25519, "ssh-ed25519"},
    {LIBSSH2_HOSTKEY_TYPE_ECDSA_256, WEXAKEY_ECDSA, "ecdsa-sha2-nistp256"},
    {LIBSSH2_HOSTKEY_TYPE_ECDSA_384, WEXAKEY_ECDSA, "ecdsa-sha2-nistp384"},
    {LIBSSH2_HOSTKEY_TYPE_ECDSA_521, WEXAKEY_ECDSA, "ecdsa-sha2-nistp521"},
    {LIBSSH2_HOSTKEY_TYPE_RSA, WEXAKEY_RSA, "ssh-rsa", "rsa-sha2-256,rsa-sha2-512,ssh-rsa"},
    {LIBSSH2_HOSTKEY_TYPE_DSS, WEXAKEY_DSS, "ssh-dss"},
});

// Null for an algorithm without a row, which callers take as a key that cannot be asked for.
const key_kind* kind_of(const known_host& entry) {
  const auto kind = std::ranges::find(key_kinds, entry.algorithm, &key_kind::algorithm);
  return kind == key_kinds.end() ? nullptr : &*kind;
}

WEXAkeytype type_of(const key_kind* kind) {
  return kind ? kind->type : WEXAKEY_UNKNOWN;
}

// `bytes` points into memory of the session and must not outlive it. A key of a type without a row
// still has its bytes, but a null `kind`.
struct server_key {
  explicit server_key(const ssh_session& session) {
    std::size_t length = 0;
    int type = LIBSSH2_HOSTKEY_TYPE_UNKNOWN;
    if (const char* key = libssh2_session_hostkey(session.get(), &length, &type))
      bytes = {key, length};
    if (const auto row = std::ranges::find(key_kinds, type, &key_kind::libssh2_type);
        row != key_kinds.end())
      kind = &*row;
  }

  std::string_view bytes; ///< Empty when there is none.
  const key_kind* kind = nullptr;
};

void add_methods(string& list, const key_kind* kind) {
  // A kind already in the list is not added again, so two ECDSA entries of the same size give one
  // name. An Ed25519 entry followed by an RSA one gives
  // "ssh-ed25519,rsa-sha2-256,rsa-sha2-512,ssh-rsa".
  if (kind && !contains(list, kind->methods))
    list.append(list.empty() ? "" : ",").append(kind->methods);
}

/// libssh2 would drop the others itself, but does so with a copy between overlapping bytes.
string supported_methods(ssh_session& session, std::string_view list) {
  const char** names = nullptr;
  const int count = libssh2_session_supported_algs(session.get(), LIBSSH2_METHOD_HOSTKEY, &names);
  session.end_call();
  // A negative count is an error from libssh2; it is taken as 0, so the result is then empty.
  const std::span known(names, std::max(count, 0));
  string supported;
  // Walks the wanted list rather than libssh2's, which keeps the caller's order of preference.
  // With "rsa-sha2-256,ssh-rsa" and a library that knows only the second, "ssh-rsa" is left
  // without a stray comma.
  for (; !list.empty(); consume(list, ','))
    if (const auto method = take_until(list, ","); std::ranges::count(known, method) > 0)
      supported.append(supported.empty() ? "" : ",").append(method);
  // The array was allocated by libssh2 for this session, so it has to go back through
  // libssh2_free().
  libssh2_free(session.get(), names);
  return supported;
}

/// Has libssh2 look the name up in a collection of this one hashed name.
bool hashed_name_matches(ssh_session& session, std::string_view hashed, std::string_view plain) {
  // The same key is stored and looked up, so it cannot decide the outcome: a match depends on the
  // name alone.
  constexpr std::string_view any_key = "AAAAAAAAAAAAAAAAAAAAAAAA";
  const auto line = wexa::format("%s ssh-rsa %s", hashed, any_key);
  const c_ptr<LIBSSH2_KNOWNHOSTS, libssh2_knownhost_free> hosts(
      libssh2_knownhost_init(session.get()));
  const bool matches =
      hosts &&
      libssh2_knownhost_readline(hosts.get(), line.c_str(), line.size(),
                                 LIBSSH2_KNOWNHOST_FILE_OPENSSH) == LIBSSH2_ERROR_NONE &&
      libssh2_knownhost_check(hosts.get(), string(plain).c_str(), any_key.data(), any_key.size(),
                              LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_BASE64,
                              nullptr) == LIBSSH2_KNOWNHOST_CHECK_MATCH;
  session.end_call();
  return matches;
}

/// libssh2 before 1.11 knows no RSA signature but SHA-1's, which current servers no longer make.
/// Such a server shows a key of another kind, and a host known only by its RSA key seems to have
/// changed.
bool known_only_by_unusable_rsa(ssh_session& session, std::span<const known_host> entries) {
  constexpr std::string_view rsa = "ssh-rsa";
  // all_of() is true for an empty range, so a host with no entries has to be ruled out first.
  return !entries.empty() && std::ranges::all_of(entries, [&](const known_host& entry) {
    return entry.algorithm == rsa;
  }) && supported_methods(session, "rsa-sha2-256,rsa-sha2-512").empty();
}

bool sha256_matches(WEXA& transfer, std::string_view key, std::string_view wanted) {
  sha256_digest digest;
  if (key.empty() || sha256(digest, key) != WEXAE_OK) {
    fail_message(transfer, "Denied establishing ssh session: sha256 fingerprint not available");
    return false;
  }
  const auto found = b64_from_bytes<string>({digest.data(), digest.size()});
  info_message(transfer, "SSH SHA256 fingerprint: %s", found);
  // Padding is left out of the comparison, so a fingerprint may be given with or without it: 32
  // bytes make 44 characters ending in one "=", and the 43 before it are compared.
  if (split_at_first(found, '=').before != split_at_first(wanted, '=').before) {
    fail_message(transfer,
                 "Denied establishing ssh session: mismatch sha256 fingerprint. "
                 "Remote %s is not equal to %s",
                 found, wanted);
    return false;
  }
  info_message(transfer, "SHA256 checksum match");
  return true;
}

bool md5_matches(WEXA& transfer, const ssh_session& session, std::string_view wanted) {
  const char* digest = libssh2_hostkey_hash(session.get(), LIBSSH2_HOSTKEY_HASH_MD5);
  if (!digest) {
    fail_message(transfer, "Denied establishing ssh session: md5 fingerprint not available");
    return false;
  }
  string found;
  // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, so each gives
  // two digits. The 16 bytes make 32 digits, compared without regard to case.
  for (const char byte : std::string_view(digest, md5_size))
    append_format(found, "%02x", static_cast<unsigned char>(byte));
  info_message(transfer, "SSH MD5 fingerprint: %s", found);
  if (!equal_ignoring_case(found, wanted)) {
    fail_message(transfer,
                 "Denied establishing ssh session: mismatch md5 fingerprint. "
                 "Remote %s is not equal to %s",
                 found, wanted);
    return false;
  }
  info_message(transfer, "MD5 checksum match");
  return true;
}

int knownhost_verdict(WEXA& transfer, const host_key_policy& policy, const server_key& key,
                      known_host_match lookup) {
  // Without a callback only an exact match is accepted. With one, the program's answer stands
  // whatever the lookup found, and it can accept a host that is missing or whose key differs.
  if (!policy.known_host_function)
    return lookup.match == WEXAKEYMATCH_OK ? WEXA_KEY_ACCEPT : WEXA_KEY_REJECT;
  const wexa_host_key found{key.bytes.data(), key.bytes.size(), type_of(key.kind)};
  wexa_host_key known{};
  // The two keys take different forms: the known one is the file's text, with length 0 and ended
  // by its null, while the found one is raw bytes with their length.
  if (lookup.entry)
    known = {lookup.entry->key.c_str(), 0, type_of(kind_of(*lookup.entry))};
  const callback_scope scope(transfer);
  return policy.known_host_function(&transfer, lookup.entry ? &known : nullptr, &found,
                                    lookup.match, policy.known_host_data);
}

/// Says why the file refused the server, where it does.
void report_refusal(WEXA& transfer, WEXAkeymatch match, const string& file) {
  // Other outcomes get no message here, such as a matching key that the callback turned down.
  if (match == WEXAKEYMATCH_MISMATCH)
    fail_message(transfer,
                 "Denied establishing ssh session: the host key differs from the one in %s", file);
  else if (match == WEXAKEYMATCH_NOT_FOUND)
    fail_message(transfer, "Denied establishing ssh session: the host is not in %s", file);
}

/// Reads the file, while idle connections give way for as long as no descriptor is free to read
/// it with. `error` is then why it could not be read, if the system said.
file_read read_giving_way(WEXA& transfer, const string& path, string& text, int& error) {
  for (;;) {
    const file_read outcome = read_known_hosts(path, text);
    // errno means something only after a failed read. Otherwise it is set to 0, so that a stale
    // value is not mistaken for a lack of descriptors.
    error = outcome == file_read::failed ? errno : 0;
    if (!free_descriptor_for(transfer, error))
      return outcome;
  }
}

} // namespace

host_key_policy::host_key_policy(const settings& set)
    : md5(set.ssh_host_key_md5), sha256(set.ssh_host_key_sha256),
      host_key_function(set.host_key_function), host_key_data(set.host_key_data),
      known_hosts_file(set.ssh_known_hosts), known_host_function(set.known_host_function),
      known_host_data(set.known_host_data) {}

// Never fails itself: what went wrong is kept in too_large_ and unread_error_ for
// prefer_known_methods() to act on. Without a file there is nothing to do, and the lists stay
// empty.
host_key_check::host_key_check(WEXA& transfer, const host_key_policy& policy, ssh_session& session)
    : policy_(policy), session_(session) {
  if (!policy.known_hosts_file)
    return;
  const auto& host = transfer.conn->host;
  name_ = known_host_name(host, transfer.conn->remote_port);
  string text;
  int error = 0;
  const auto outcome = read_giving_way(transfer, *policy.known_hosts_file, text, error);
  if (outcome == file_read::too_large) {
    constexpr format_string<string, std::size_t> too_large =
        "Failed to read known hosts from %s: it holds more than %zu bytes";
    // Where the file decides, this is why the server is refused.
    if (policy.uses_known_hosts())
      fail_message(transfer, too_large, *policy.known_hosts_file, max_known_hosts_bytes);
    else
      info_message(transfer, too_large, *policy.known_hosts_file, max_known_hosts_bytes);
    too_large_ = true;
  } else if (outcome == file_read::failed) {
    info_message(transfer, "Failed to read known hosts from %s", *policy.known_hosts_file);
    // Only a lack of descriptors is remembered. Any other failure to read, such as a file that
    // does not exist, leaves the host simply unknown.
    if (lacks_descriptors(error))
      unread_error_ = error;
  }
  if (outcome != file_read::done)
    return;
  for (const auto pattern : invalid_host_patterns(text))
    info_message(transfer, "Invalid host pattern %s in %s", pattern, *policy.known_hosts_file);

  const auto hash_matches = [&](std::string_view hashed, std::string_view plain) {
    return hashed_name_matches(session, hashed, plain);
  };
  // Revocation is looked up under both names, so a key revoked for the plain host is also refused
  // on a particular port.
  const std::array<std::string_view, 2> names{name_, host};
  revoked_ = find_revoked_keys(text, names, hash_matches);
  // Entries under name_ go to the front, and since the methods are built in this order, the kind
  // of key known for this very port is asked for first.
  entries_ = find_known_hosts(text, name_, hash_matches);
  // An entry without a port holds for every port, after that port's own.
  if (name_ != host)
    std::ranges::move(find_known_hosts(text, host, hash_matches), std::back_inserter(entries_));
}

// A server may own keys of several kinds and present one that the file does not list, which would
// look like a changed key. Asking first for the kinds on file avoids that. libssh2 takes the
// preference only before the handshake.
WEXAcode host_key_check::prefer_known_methods(WEXA& transfer) const {
  // Part of a file is no list of the hosts that are known, nor of the keys that are revoked.
  if (too_large_ && policy_.uses_known_hosts())
    return WEXAE_PEER_NOT_VERIFIED;
  // The file may well know the host: there was nothing to open it with.
  if (unread_error_ && policy_.uses_known_hosts())
    return fail(transfer, WEXAE_PEER_NOT_VERIFIED, "Could not read known hosts file %s: %s",
                *policy_.known_hosts_file, errno_text(unread_error_));
  // In these cases libssh2's own order of methods stands.
  if (!policy_.known_hosts_file || policy_.md5)
    return WEXAE_OK;
  // An unknown host is no error yet; accepts_server() decides about it once the key is there.
  if (entries_.empty()) {
    info_message(transfer, "Did not find host %s in %s", transfer.conn->host,
                 *policy_.known_hosts_file);
    return WEXAE_OK;
  }
  info_message(transfer, "Found host %s in %s", transfer.conn->host, *policy_.known_hosts_file);

  string methods;
  for (const auto& entry : entries_)
    add_methods(methods, kind_of(entry));
  // The list is empty when no entry's algorithm has a row in key_kinds. The first entry then picks
  // which of the two messages is given.
  if (methods.empty() && entries_.front().is_rsa1())
    return fail(transfer, WEXAE_SSH_FAILED, "Found host key type RSA1 which is not supported");
  if (methods.empty())
    return fail(transfer, WEXAE_SSH_FAILED, "Unknown host key type: %i",
                LIBSSH2_KNOWNHOST_KEY_UNKNOWN);
  info_message(transfer, "Set \"%s\" as SSH hostkey type", methods);

  // A server that has none of those keys has changed, which is for the check to report.
  for (const auto& kind : key_kinds)
    add_methods(methods, &kind);
  // Names that this libssh2 does not know are dropped, with the order kept. For a host known only
  // by an RSA key the list before this step starts with the three RSA methods, followed by the
  // Ed25519, ECDSA and DSS ones.
  methods = supported_methods(session_, methods);
  if (const int error =
          libssh2_session_method_pref(session_.get(), LIBSSH2_METHOD_HOSTKEY, methods.c_str()))
    return fail(transfer, ssh_error_to_result(error), "libssh2: %s", session_.error_text());
  return WEXAE_OK;
}

// The first kind of check that is configured decides alone: fingerprints, then the host key
// callback, then the known-hosts file. With none of them configured the result is true.
bool host_key_check::accepts_server(WEXA& transfer) const {
  const auto& md5 = policy_.md5;
  const auto& sha256 = policy_.sha256;
  info_message(transfer, "SSH MD5 public key: %s", md5 ? md5->c_str() : "NULL");
  info_message(transfer, "SSH SHA256 public key: %s", sha256 ? sha256->c_str() : "NULL");
  const server_key key(session_);
  // When both fingerprints are given, both have to match. SHA256 goes first, and if it fails MD5
  // is not looked at.
  if (md5 || sha256)
    return (!sha256 || sha256_matches(transfer, key.bytes, *sha256)) &&
           (!md5 || md5_matches(transfer, session_, *md5));
  if (policy_.host_key_function) {
    const callback_scope scope(transfer);
    // A missing key is refused without asking the program; otherwise 0 from the callback means
    // yes.
    return !key.bytes.empty() && policy_.host_key_function(policy_.host_key_data, type_of(key.kind),
                                                           key.bytes.data(), key.bytes.size()) == 0;
  }
  return !policy_.known_hosts_file || known_hosts_accept(transfer);
}

// Expects a policy with a known-hosts file, whose name it uses in messages and for writing.
bool host_key_check::known_hosts_accept(WEXA& transfer) const {
  const server_key key(session_);
  // Without an algorithm name the key cannot be compared with any entry, so it is refused before
  // the program's callback is asked.
  if (!key.kind) {
    info_message(transfer, "unsupported key type, cannot check knownhosts");
    return false;
  }
  // The key is put into base64, the form that the file's entries have, so both can be compared as
  // text.
  const known_host found{name_, string(key.kind->algorithm), b64_from_bytes<string>(key.bytes)};
  // Comes before the lookup and the callback, so neither a matching entry nor the program's
  // verdict can let a revoked key through.
  if (std::ranges::any_of(revoked_, [&](const known_host& entry) {
        return entry.algorithm == found.algorithm && entry.key == found.key;
      })) {
    fail_message(transfer, "Denied establishing ssh session: the host key is revoked in %s",
                 *policy_.known_hosts_file);
    return false;
  }
  const auto lookup = match_known_host(entries_, found.algorithm, found.key);
  info_message(transfer, "SSH host check: %d, key: %s", lookup.match,
               lookup.entry ? lookup.entry->key.c_str() : "<none>");
  // This only explains a likely cause; the mismatch goes on to the verdict unchanged.
  if (lookup.match == WEXAKEYMATCH_MISMATCH && known_only_by_unusable_rsa(session_, entries_))
    info_message(
        transfer,
        "%s knows the host only by an ssh-rsa key, a type that this libssh2 cannot use "
        "for the host: it knows no RSA signature but SHA-1's, which the server does not make",
        *policy_.known_hosts_file);

  const int verdict = knownhost_verdict(transfer, policy_, key, lookup);
  if (verdict == WEXA_KEY_ACCEPT)
    return true;
  // Besides plain acceptance only the two verdicts that also write to the file get past here, and
  // any other value refuses the server.
  if (verdict != WEXA_KEY_ACCEPT_AND_ADD && verdict != WEXA_KEY_ACCEPT_AND_REPLACE) {
    report_refusal(transfer, lookup.match, *policy_.known_hosts_file);
    return false;
  }
  // A key that matched is in the file already, so there is nothing to write. Replacing without an
  // entry to replace comes down to adding.
  if (lookup.match != WEXAKEYMATCH_OK)
    remember(transfer, found, verdict == WEXA_KEY_ACCEPT_AND_REPLACE ? lookup.entry : nullptr);
  return true;
}

// Failure to write costs a message and nothing more: the caller has already accepted the server
// for this transfer.
void host_key_check::remember(WEXA& transfer, const known_host& added,
                              const known_host* replaced) const {
  const auto& path = *policy_.known_hosts_file;
  // Read anew, since other transfers may have added to it in the meantime.
  string text;
  const auto outcome = read_known_hosts(path, text);
  bool written = false;
  // Replacing rewrites the whole file, so it needs a complete read. When that read fails, the new
  // key is appended and the old entry stays where it is.
  if (replaced && outcome == file_read::done) {
    const auto kept = without_known_host(text, *replaced);
    written = replace_known_hosts(path, kept + known_host_addition(kept, added));
  } else if (outcome != file_read::too_large) {
    written = append_known_hosts(path, known_host_addition(text, added));
  }
  if (!written)
    info_message(transfer, "WARNING: writing %s failed", path);
}

} // namespace wexa
