/*
 * Builds the SSL_CTX for a connection from its TLS settings. make_context() applies options,
 * protocol bounds, key logging, ALPN, the client certificate and the ciphers in turn, and returns
 * at the first failure. Two callbacks stay in the context for later handshakes:
 * allow_old_versions() relaxes the security level for old protocols, and keylog_cb() passes
 * secrets on to the key log.
 */
#include "vtls/openssl/context.h"

#include "vtls/alpn.h"
#include "vtls/keylog.h"
#include "vtls/openssl/client_cert.h"

namespace wexa::ossl {
namespace {

constexpr const char* default_cipher_list =
    "ALL:!EXPORT:!EXPORT40:!EXPORT56:!aNULL:!LOW:!RC4:@STRENGTH";

/// OpenSSL's number for a WEXA_SSLVERSION_ value, or 0 for one that sets no bound.
int protocol_version(long option) {
  // Plain TLSv1 means the same as 1.0, so as a minimum it admits every later version too.
  switch (option) {
  case WEXA_SSLVERSION_TLSv1:
  case WEXA_SSLVERSION_TLSv1_0:
    return TLS1_VERSION;
  case WEXA_SSLVERSION_TLSv1_1:
    return TLS1_1_VERSION;
  case WEXA_SSLVERSION_TLSv1_2:
    return TLS1_2_VERSION;
  case WEXA_SSLVERSION_TLSv1_3:
    return TLS1_3_VERSION;
  default:
    return 0;
  }
}

using security_callback = decltype(SSL_CTX_get_security_callback(nullptr));

/// OpenSSL's security level rules out TLS 1.0 and 1.1, through the hashes that their handshakes are
/// signed with. This lets those pass, and leaves the level in force for keys, certificates and
/// ciphers, as lowering it would not.
int allow_old_versions(const SSL* ssl, const SSL_CTX* context, int operation, int bits, int id,
                       void* subject, void* usual) {
  // These are the three points at which OpenSSL asks about a signature algorithm. Without an SSL
  // object the version is unknown, and the usual callback decides.
  const bool signature = operation == SSL_SECOP_SIGALG_SUPPORTED ||
                         operation == SSL_SECOP_SIGALG_SHARED ||
                         operation == SSL_SECOP_SIGALG_CHECK;
  if (operation == SSL_SECOP_VERSION || (signature && ssl && SSL_version(ssl) < TLS1_2_VERSION))
    return 1;
  // `usual` is the callback that was in force before; set_version_bounds() stored it in the
  // context.
  return reinterpret_cast<security_callback>(usual)(ssl, context, operation, bits, id, subject,
                                                    nullptr);
}

/// A bound that the program does not set is left to the system's configuration.
bool set_version_bounds(SSL_CTX* context, const tls_config& config) {
  // The maximum is kept shifted left, so it is shifted back before it is looked up. The default is
  // sorted out first and sets no bound.
  const int highest = config.max_version == WEXA_SSLVERSION_MAX_DEFAULT
                          ? 0
                          : protocol_version(config.max_version >> WEXA_SSLVERSION_MAX_SHIFT);
  int lowest = protocol_version(config.min_version);
  // With a maximum of TLS 1.1 and no minimum, the system's configured minimum could lie above the
  // maximum and leave no version. The minimum then becomes TLS 1.0, which also installs the
  // callback below.
  if (!lowest && highest && highest < TLS1_2_VERSION)
    lowest = TLS1_VERSION;
  if (lowest && lowest < TLS1_2_VERSION) {
    // The old callback has to be saved before it is replaced. Fetched afterwards, it would be
    // allow_old_versions() itself, which would call itself without end.
    SSL_CTX_set0_security_ex_data(context,
                                  reinterpret_cast<void*>(SSL_CTX_get_security_callback(context)));
    SSL_CTX_set_security_callback(context, allow_old_versions);
  }
  // A bound of 0 skips its call, because OpenSSL would take 0 as no limit and override the
  // system's configuration.
  return (!lowest || SSL_CTX_set_min_proto_version(context, lowest)) &&
         (!highest || SSL_CTX_set_max_proto_version(context, highest));
}

void set_options(SSL_CTX* context, const tls_config& config) {
  auto options = SSL_OP_ALL | SSL_OP_NO_TICKET | SSL_OP_NO_COMPRESSION | SSL_OP_NO_SSLv3;
  // SSL_OP_ALL includes this flag, which turns off the empty fragments that protect CBC ciphers in
  // TLS 1.0. It stays set just for programs that ask for it.
  if (!(config.options & WEXASSLOPT_ALLOW_BEAST))
    options &= ~SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS;
  SSL_CTX_set_options(context, options);
  // Lets a write be repeated from a buffer at another address, as long as the contents are the
  // same.
  SSL_CTX_set_mode(context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_CTX_set_verify(context, config.verify_peer ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
}

WEXAcode set_ciphers(WEXA& transfer, SSL_CTX* context, const tls_config& config) {
  const char* ciphers = config.cipher_list ? config.cipher_list->c_str() : default_cipher_list;
  // This list governs TLS 1.2 and below; OpenSSL keeps the TLS 1.3 suites in a separate setting.
  if (!SSL_CTX_set_cipher_list(context, ciphers))
    return fail(transfer, WEXAE_TLS_BAD_CIPHER, "failed setting cipher list: %s", ciphers);
  info_message(transfer, "Cipher selection: %s", ciphers);

  char* curves = const_cast<char*>(c_str_or_null(config.curves));
  if (curves && !SSL_CTX_ctrl(context, SSL_CTRL_SET_GROUPS_LIST, 0, curves))
    return fail(transfer, WEXAE_TLS_BAD_CIPHER, "failed setting curves list: '%s'", curves);
  return WEXAE_OK;
}

void keylog_cb(const SSL*, const char* line) {
  // The line consists of a label, the client random and the secret, parted by spaces. A missing
  // part becomes empty, which keylog_write_secret() refuses.
  const auto [label, values] = split_at_first(line, ' ');
  const auto [client_random, secret] = split_at_first(values.value_or(""), ' ');
  keylog_write_secret(label, client_random, secret.value_or(""));
}

} // namespace

// After a failure `context` may hold a partly configured object, so it is fit for use only when
// the result is WEXAE_OK.
WEXAcode make_context(WEXA& transfer, const connection& conn, context_ptr& context) {
  context.reset(SSL_CTX_new(TLS_client_method()));
  if (!context)
    return fail(transfer, WEXAE_OUT_OF_MEMORY, "SSL: could not create a context: %s",
                next_error_text());
  set_options(context.get(), conn.tls);
  if (!set_version_bounds(context.get(), conn.tls))
    return WEXAE_NOT_BUILT_IN;
  // Decided once for each context: one made while the log is closed does not report its secrets
  // later.
  if (keylog_enabled())
    SSL_CTX_set_keylog_callback(context.get(), keylog_cb);
  // Unlike the other setters here, this one returns 0 for success.
  if (conn.wants_alpn && SSL_CTX_set_alpn_protos(context.get(), bytes_of(alpn_wire_offer),
                                                 alpn_wire_offer.size()) != 0)
    return fail(transfer, WEXAE_TLS_CONNECT_FAILED, "Error setting ALPN");
  if (const auto code = use_client_certificate(transfer, conn.tls, context.get()))
    return code;
  return set_ciphers(transfer, context.get(), conn.tls);
}

} // namespace wexa::ossl
