/*
 * Decides whether the OCSP response stapled to a handshake vouches for the peer's certificate.
 * check_status decodes the response, verifies its signature against the trusted store, builds the
 * certificate's ID with the help of its issuer, and has judge look up that ID. The order matters,
 * since judge believes the dates and status it finds and so must only see a verified response. The
 * first step that fails ends the check.
 */
#include "vtls/openssl/ocsp.h"

#include <openssl/ocsp.h>

#include "transfer/trace.h"

namespace wexa::ossl {
namespace {

// A response dated up to five minutes ahead of the local clock, or expired for up to five minutes,
// still counts as current.
constexpr long clock_leeway_seconds = 300;
// OCSP_check_validity takes a negative maximum age as no limit, so only the response's own dates
// decide.
constexpr long any_age = -1;

using response_ptr = c_ptr<OCSP_BASICRESP, OCSP_BASICRESP_free>;
using id_ptr = c_ptr<OCSP_CERTID, OCSP_CERTID_free>;

template <class... Args>
WEXAcode refuse(WEXA& transfer, format_string<Args...> format, const Args&... args) {
  return fail(transfer, WEXAE_TLS_BAD_CERT_STATUS, format, args...);
}

WEXAcode read_response(WEXA& transfer, SSL* ssl, response_ptr& basic) {
  // The stapled bytes still belong to `ssl` and are not freed here. Decoding advances this local
  // pointer only.
  const unsigned char* stapled = nullptr;
  const long length = SSL_get_tlsext_status_ocsp_resp(ssl, &stapled);
  if (!stapled)
    return refuse(transfer, "No OCSP response received");
  const c_ptr<OCSP_RESPONSE, OCSP_RESPONSE_free> response(
      d2i_OCSP_RESPONSE(nullptr, &stapled, length));
  if (!response)
    return refuse(transfer, "Invalid OCSP response");
  // An error answer such as "try later" decodes well but has no basic response inside, so the
  // status is tested before that is extracted.
  if (const int status = OCSP_response_status(response.get());
      status != OCSP_RESPONSE_STATUS_SUCCESSFUL)
    return refuse(transfer, "Invalid OCSP response status: %s (%d)",
                  OCSP_response_status_str(status), status);
  basic.reset(OCSP_response_get1_basic(response.get()));
  return basic ? WEXAE_OK : refuse(transfer, "Invalid OCSP response");
}

/// The chain is whatever the server chose to send. Were a namesake taken for the issuer, a response
/// about one of the namesake's own certificates would do.
id_ptr certificate_id(X509* certificate, const STACK_OF(X509) * chain) {
  // The ID contains hashes of the issuer's name and key, so it cannot be built without the issuer.
  // If the chain lacks it, the null result makes check_status refuse.
  for (int i = 0; i < sk_X509_num(chain); ++i)
    if (X509* issuer = sk_X509_value(chain, i); was_issued_by(certificate, issuer))
      return id_ptr(OCSP_cert_to_id(EVP_sha1(), certificate, issuer));
  return nullptr;
}

WEXAcode judge(WEXA& transfer, OCSP_BASICRESP* response, OCSP_CERTID* id) {
  int status = V_OCSP_CERTSTATUS_UNKNOWN;
  int reason = OCSP_REVOKED_STATUS_NOSTATUS;
  // Both times will point into `response` and are not freed here. `next_update` stays null if the
  // responder gave none, and then only `this_update` is tested.
  ASN1_GENERALIZEDTIME* this_update = nullptr;
  ASN1_GENERALIZEDTIME* next_update = nullptr;
  if (!OCSP_resp_find_status(response, id, &status, &reason, nullptr, &this_update, &next_update))
    return refuse(transfer, "Could not find certificate ID in OCSP response");
  if (!OCSP_check_validity(this_update, next_update, clock_leeway_seconds, any_age))
    return refuse(transfer, "OCSP response has expired");

  info_message(transfer, "SSL certificate status: %s (%d)", OCSP_cert_status_str(status), status);
  if (status == V_OCSP_CERTSTATUS_REVOKED)
    return refuse(transfer, "SSL certificate revocation reason: %s (%d)",
                  OCSP_crl_reason_str(reason), reason);
  // An unknown status is refused as well, with the line above as its only explanation.
  return status == V_OCSP_CERTSTATUS_GOOD ? WEXAE_OK : WEXAE_TLS_BAD_CERT_STATUS;
}

} // namespace

WEXAcode check_status(WEXA& transfer, SSL* ssl, X509_STORE* trusted) {
  response_ptr response;
  if (const auto code = read_response(transfer, ssl, response))
    return code;
  STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl);
  if (!chain)
    return refuse(transfer, "Could not get peer certificate chain");
  // The chain merely offers candidates for the signer's certificate, and trust comes from
  // `trusted`. Failure may be 0 or negative, hence the comparison.
  if (OCSP_basic_verify(response.get(), chain, trusted, 0) <= 0)
    return refuse(transfer, "OCSP response verification failed");
  X509* certificate = SSL_get0_peer_certificate(ssl);
  if (!certificate)
    return refuse(transfer, "Error getting peer certificate");
  const auto id = certificate_id(certificate, chain);
  if (!id)
    return refuse(transfer, "Error computing OCSP ID");
  return judge(transfer, response.get(), id.get());
}

} // namespace wexa::ossl
