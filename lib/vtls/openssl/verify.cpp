/*
 * Decides, once a handshake is done, whether to accept the peer. verify_peer starts with the
 * checks on the certificate, or with check_anonymous if there is none, then goes on to the stapled
 * status and finally the pinned key, and the first failure ends the sequence. The configuration
 * also decides how much a finding weighs: some problems are fatal under strict settings and
 * otherwise merely logged. The chain's verdict is left in the transfer's state.
 */
#include "vtls/openssl/verify.h"

#include "transfer/trace.h"
#include "vtls/openssl/ocsp.h"
#include "vtls/openssl/subject_name.h"
#include "vtls/pinning.h"

namespace wexa::ossl {
namespace {

// Either switch alone makes a missing certificate, an unreadable issuer name or a wrong issuer
// fatal. The chain's verdict is different: check_chain looks at `verify_peer` only.
bool is_strict(const tls_config& config) {
  return config.verify_peer || config.verify_host;
}

// Parts are joined by a semicolon and a space, as in "C=SE; O=Example". Empty if OpenSSL cannot
// print the name, and each caller decides what that means.
optional_text name_text(const X509_NAME* name) {
  printer out;
  if (X509_NAME_print_ex(out.bio(), name, 0, XN_FLAG_SEP_SPLUS_SPC) < 0)
    return std::nullopt;
  return out.take();
}

void describe(WEXA& transfer, const X509* certificate) {
  // Spares the formatting of names and dates when nobody would see them. Nothing here affects the
  // verdict.
  if (!transfer.set.verbose)
    return;
  info_message(transfer, "%s certificate:", "Server");
  info_message(transfer, " subject: %s",
               name_text(X509_get_subject_name(certificate)).value_or("[NONE]"));
  // One printer serves both dates, which relies on take() leaving it empty for the second.
  printer out;
  ASN1_TIME_print(out.bio(), X509_get0_notBefore(certificate));
  info_message(transfer, " start date: %s", out.take());
  ASN1_TIME_print(out.bio(), X509_get0_notAfter(certificate));
  info_message(transfer, " expire date: %s", out.take());
}

WEXAcode describe_issuer(WEXA& transfer, const tls_config& config, const X509* certificate) {
  if (const auto issuer = name_text(X509_get_issuer_name(certificate)))
    info_message(transfer, " issuer: %s", *issuer);
  else if (is_strict(config))
    return fail(transfer, WEXAE_PEER_NOT_VERIFIED, "SSL: could not get X509-issuer name");
  return WEXAE_OK;
}

/// Like the chain's verdict, a wrong issuer is only reported when neither check was asked for.
WEXAcode check_issuer(WEXA& transfer, const tls_config& config, X509* certificate) {
  const source wanted{config.issuer_blob, config.issuer_file};
  if (!wanted)
    return WEXAE_OK;
  // Every failure below goes through here and becomes either an error or a log line. WEXAE_OK from
  // this function therefore does not prove that the issuer matched.
  const auto refuse = [&](const char* why) {
    if (is_strict(config))
      return fail(transfer, WEXAE_TLS_WRONG_ISSUER, "SSL: %s (%s)", why, wanted.name());
    info_message(transfer, "SSL: %s (%s)", why, wanted.name());
    return WEXAE_OK;
  };
  const auto input = wanted.open();
  if (!input)
    return refuse("Unable to open issuer cert");
  const x509_ptr issuer(PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr));
  if (!issuer)
    return refuse("Unable to read issuer cert");
  // The certificate is null when check_anonymous calls, and that counts as a failed check.
  if (!certificate || !was_issued_by(certificate, issuer.get()))
    return refuse("Certificate issuer check failed");
  info_message(transfer, " SSL certificate issuer check ok (%s)", wanted.name());
  return WEXAE_OK;
}

WEXAcode check_chain(WEXA& transfer, const tls_config& config, const SSL* ssl) {
  // Stored before it is judged, so the transfer keeps the verdict whether it proves fatal or is
  // ignored. OpenSSL also reports X509_V_OK when the peer sent no certificate, so this check means
  // something only on the path that has one.
  const long verdict = transfer.state.tls_verify_result = SSL_get_verify_result(ssl);
  const char* text = X509_verify_cert_error_string(verdict);
  if (verdict == X509_V_OK)
    info_message(transfer, " SSL certificate verify ok.");
  else if (config.verify_peer)
    return fail(transfer, WEXAE_PEER_NOT_VERIFIED, "SSL certificate verify result: %s (%ld)", text,
                verdict);
  else
    info_message(transfer, " SSL certificate verify result: %s (%ld), continuing anyway.", text,
                 verdict);
  return WEXAE_OK;
}

WEXAcode check_certificate(WEXA& transfer, const tls_config& config, const tls_peer& peer,
                           const SSL* ssl, X509* certificate) {
  describe(transfer, certificate);
  // The name comes before the chain, so a certificate that fails both is reported as a name
  // mismatch.
  if (config.verify_host) {
    if (const auto code = verify_host(transfer, peer, certificate))
      return code;
  }
  if (const auto code = describe_issuer(transfer, config, certificate))
    return code;
  if (const auto code = check_issuer(transfer, config, certificate))
    return code;
  return check_chain(transfer, config, ssl);
}

/// An anonymous cipher shows no certificate, and so cannot pass any check that was asked for.
WEXAcode check_anonymous(WEXA& transfer, const tls_config& config) {
  if (is_strict(config))
    return fail(transfer, WEXAE_PEER_NOT_VERIFIED, "SSL: could not get peer certificate");
  // Neither switch is on at this point, so a configured issuer can only cause a log line, not an
  // error.
  return check_issuer(transfer, config, nullptr);
}

WEXAcode check_pin(WEXA& transfer, const string& pinned, const X509* certificate) {
  // The pin covers the public key structure and not the whole certificate, so a renewed
  // certificate with the same key still matches. No certificate gives an empty key, which
  // pin_match treats as a mismatch.
  const auto key =
      certificate ? to_der<X509_PUBKEY>(i2d_X509_PUBKEY, X509_get_X509_PUBKEY(certificate)) : "";
  if (const auto code = pin_match(transfer, pinned, key))
    return fail(transfer, code, "SSL: public key does not match pinned public key");
  return WEXAE_OK;
}

} // namespace

WEXAcode verify_peer(WEXA& transfer, const tls_config& config, const tls_peer& peer, SSL* ssl,
                     X509_STORE* trusted) {
  // Borrowed from `ssl`, so it is not freed here, and null if the peer showed no certificate.
  X509* certificate = SSL_get0_peer_certificate(ssl);
  if (const auto code = certificate ? check_certificate(transfer, config, peer, ssl, certificate)
                                    : check_anonymous(transfer, config))
    return code;
  if (config.verify_status && !SSL_session_reused(ssl)) {
    if (const auto code = check_status(transfer, ssl, trusted))
      return code;
  }
  // The pin is independent of the other switches: it is enforced even when `verify_peer` and
  // `verify_host` are both off.
  return config.pinned_key ? check_pin(transfer, *config.pinned_key, certificate) : WEXAE_OK;
}

} // namespace wexa::ossl
