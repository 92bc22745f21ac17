/*
 * Hands the TLS and SSH settings of one transfer to the library through option_writer, with
 * separate options for the server and the proxy. Many results are dropped, so that a feature the
 * library lacks does not stop the transfer; for some texts a warning is given instead. Failure
 * codes come back from the CA directories and the known_hosts file alone. last_result() holds just
 * the latest outcome, so it has to be read straight after the call that matters.
 */
#include "transfers/security_options.h"

#include "options/config_file.h"
#include "options/parameters.h"
#include "wexax/scan.h"

namespace tool {
namespace {

bool is_ssh(std::string_view scheme) {
  return scheme == "scp" || scheme == "sftp";
}

// A transfer of another scheme needs SSH options too when redirects are followed and their
// protocol list names an SSH one. Without such a list the answer is no.
bool may_be_redirected_to_ssh(const operation_config& config) {
  return config.location && config.proto_redir &&
         (wexax::contains(*config.proto_redir, "scp") ||
          wexax::contains(*config.proto_redir, "sftp"));
}

/// A PKCS #11 name needs an engine.
const char* key_type(const optional_text& name, const optional_text& type) {
  // An explicit type wins, even for a PKCS #11 name.
  return !type && name && is_pkcs11_uri(*name) ? "ENG" : c_str(type);
}

WEXAcode set_ca_options(option_writer& out, bool ca_dir_from_env) {
  const tls_settings& server = out.config.tls;
  const tls_settings& proxy = out.config.proxy_tls;
  out.set_given(WEXAOPT_CAINFO, server.cacert);
  out.set_given(WEXAOPT_PROXY_CAINFO, proxy.cacert);
  out.set_or_warn(WEXAOPT_CAPATH, server.capath,
                  ca_dir_from_env ? "SSL_CERT_DIR environment variable" : "--capath");
  // set_or_warn() starts from WEXAE_OK and turns WEXAE_NOT_BUILT_IN into a warning, so this sees
  // what is left of the CAPATH result and nothing from the CAINFO calls.
  if (out.last_result())
    return out.last_result();

  // The proxy falls back on the server's directory, though its CA file above has no such fallback.
  // With neither directory given, last_result() is still WEXAE_OK and the next test returns it.
  out.set_given(WEXAOPT_PROXY_CAPATH, proxy.capath ? proxy.capath : server.capath);
  if (out.last_result() != WEXAE_NOT_BUILT_IN && out.last_result() != WEXAE_UNKNOWN_OPTION)
    return out.last_result();
  // When the library refuses the server's directory for the proxy, nothing is said, since no proxy
  // directory was asked for.
  if (proxy.capath)
    out.warn_ignored("--proxy-capath");
  return WEXAE_OK;
}

void set_client_certificate(option_writer& out) {
  const tls_settings& server = out.config.tls;
  const tls_settings& proxy = out.config.proxy_tls;
  // set() passes absent texts on as well, where set_given() would leave the option alone.
  out.set(WEXAOPT_SSLCERT, server.cert);
  out.set(WEXAOPT_PROXY_SSLCERT, proxy.cert);
  out.set(WEXAOPT_SSLCERTTYPE, key_type(server.cert, server.cert_type));
  out.set(WEXAOPT_PROXY_SSLCERTTYPE, key_type(proxy.cert, proxy.cert_type));
  out.set(WEXAOPT_SSLKEY, server.key);
  out.set(WEXAOPT_PROXY_SSLKEY, proxy.key);
  out.set(WEXAOPT_SSLKEYTYPE, key_type(server.key, server.key_type));
  out.set(WEXAOPT_PROXY_SSLKEYTYPE, key_type(proxy.key, proxy.key_type));
}

void set_handshake_options(option_writer& out) {
  const operation_config& config = out.config;
  for (const WEXAoption check : {WEXAOPT_SSL_VERIFYPEER, WEXAOPT_SSL_VERIFYHOST})
    out.clear_if(config.tls.insecure, check);
  for (const WEXAoption check : {WEXAOPT_DOH_SSL_VERIFYPEER, WEXAOPT_DOH_SSL_VERIFYHOST})
    out.clear_if(config.doh_insecure, check);
  for (const WEXAoption check : {WEXAOPT_PROXY_SSL_VERIFYPEER, WEXAOPT_PROXY_SSL_VERIFYHOST})
    out.clear_if(config.proxy_tls.insecure, check);
  out.set_given(WEXAOPT_SSL_VERIFYSTATUS, config.cert_status);
  out.set_given(WEXAOPT_DOH_SSL_VERIFYSTATUS, config.doh_cert_status);
  out.set_given(WEXAOPT_SSL_FALSESTART, config.false_start);
  // The version and its maximum travel in one value, combined bit by bit; the proxy gets no
  // maximum.
  out.set(WEXAOPT_SSLVERSION, config.tls.ssl_version | config.tls_max);
  if (config.proxy)
    out.set(WEXAOPT_PROXY_SSLVERSION, config.proxy_tls.ssl_version);
  out.set_given(WEXAOPT_SSL_OPTIONS, config.tls.ssl_options);
  out.set_given(WEXAOPT_PROXY_SSL_OPTIONS, config.proxy_tls.ssl_options);
}

} // namespace

void set_key_options(option_writer& out, std::string_view scheme) {
  const operation_config& config = out.config;
  // Set before the scheme test, because config.tls.key is both the TLS key and the SSH private key
  // below.
  out.set(WEXAOPT_KEYPASSWD, config.tls.key_password);
  out.set(WEXAOPT_PROXY_KEYPASSWD, config.proxy_tls.key_password);
  if (!is_ssh(scheme) && !may_be_redirected_to_ssh(config))
    return;
  out.set(WEXAOPT_SSH_PRIVATE_KEYFILE, config.tls.key);
  out.set(WEXAOPT_SSH_PUBLIC_KEYFILE, config.pubkey);
  out.set(WEXAOPT_SSH_HOST_PUBLIC_KEY_MD5, config.hostpubmd5);
  out.set(WEXAOPT_SSH_HOST_PUBLIC_KEY_SHA256, config.hostpubsha256);
  out.set_given(WEXAOPT_SSH_COMPRESSION, config.compressed_ssh);
}

WEXAcode set_tls_options(option_writer& out, bool ca_dir_from_env) {
  if (const WEXAcode code = set_ca_options(out, ca_dir_from_env))
    return code;
  const tls_settings& server = out.config.tls;
  const tls_settings& proxy = out.config.proxy_tls;
  out.set_given(WEXAOPT_CRLFILE, server.crlfile);
  // Falls back on the server's list as the CA directory does; the pinned keys below are not
  // shared.
  out.set_given(WEXAOPT_PROXY_CRLFILE, proxy.crlfile ? proxy.crlfile : server.crlfile);
  out.set_or_warn(WEXAOPT_PINNEDPUBLICKEY, server.pinnedpubkey, "--pinnedpubkey");
  out.set_or_warn(WEXAOPT_PROXY_PINNEDPUBLICKEY, proxy.pinnedpubkey, "--proxy-pinnedpubkey");
  out.set_given(WEXAOPT_SSL_EC_CURVES, out.config.curves);
  out.set_given(WEXAOPT_CERTINFO, out.config.write_out.has_value());
  if (out.global.library.has(feature::ssl)) {
    set_client_certificate(out);
    set_handshake_options(out);
  }
  return WEXAE_OK;
}

void set_cipher_options(option_writer& out) {
  const operation_config& config = out.config;
  // An absent list gives no warning, since set_or_warn() then never calls the library.
  out.set_or_warn(WEXAOPT_SSL_CIPHER_LIST, config.tls.ciphers, "--ciphers");
  out.set_or_warn(WEXAOPT_PROXY_SSL_CIPHER_LIST, config.proxy_tls.ciphers, "--proxy-ciphers");
  out.set_or_warn(WEXAOPT_TLS13_CIPHERS, config.tls.tls13_ciphers, "--tls13-ciphers");
  out.set_or_warn(WEXAOPT_PROXY_TLS13_CIPHERS, config.proxy_tls.tls13_ciphers,
                  "--proxy-tls13-ciphers");
}

void set_tls_login_options(option_writer& out) {
  const operation_config& config = out.config;
  // Unlike with the ciphers, a refusal by the library gives no warning here.
  out.set_given(WEXAOPT_TLSAUTH_USERNAME, config.tls.tlsuser);
  out.set_given(WEXAOPT_TLSAUTH_PASSWORD, config.tls.tlspassword);
  out.set_given(WEXAOPT_TLSAUTH_TYPE, config.tls.tlsauthtype);
  out.set_given(WEXAOPT_PROXY_TLSAUTH_USERNAME, config.proxy_tls.tlsuser);
  out.set_given(WEXAOPT_PROXY_TLSAUTH_PASSWORD, config.proxy_tls.tlspassword);
  out.set_given(WEXAOPT_PROXY_TLSAUTH_TYPE, config.proxy_tls.tlsauthtype);
}

WEXAcode set_known_hosts(option_writer& out, std::string_view scheme) {
  constexpr const char* missing = "Couldn't find a known_hosts file";
  constexpr const char* no_known_hosts = "/dev/null";
  const operation_config& config = out.config;
  if (config.tls.insecure || (!is_ssh(scheme) && !may_be_redirected_to_ssh(config)))
    return WEXAE_OK;

  if (const optional_text file = config_find(".ssh/known_hosts", search_scope::home_only)) {
    out.set(WEXAOPT_SSH_KNOWNHOSTS, file);
    // A library that does not know the option is no obstacle; other failures go back to the
    // caller, WEXAE_NOT_BUILT_IN included.
    return out.last_result() == WEXAE_UNKNOWN_OPTION ? WEXAE_OK : out.last_result();
  }
  // A given host key hash lets the transfer go on without the file; the warning is kept for URLs
  // that are SSH themselves.
  if (config.hostpubmd5 || config.hostpubsha256) {
    if (is_ssh(scheme))
      tool_warning(out.global, missing);
  } else if (!is_ssh(scheme)) {
    // Reads as an empty file, so a redirect to SSH finds no known host in it.
    out.set(WEXAOPT_SSH_KNOWNHOSTS, no_known_hosts);
  } else if (!out.item.settled) {
    tool_error(out.global, missing);
    // The function still returns WEXAE_OK: the failure is left on the item, which a parallel run
    // then finishes without starting it. A result settled earlier is kept.
    out.item.settled = WEXAE_PEER_NOT_VERIFIED;
  }
  return WEXAE_OK;
}

} // namespace tool
