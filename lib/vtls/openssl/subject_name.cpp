/*
 * Decides whether a certificate names the host being contacted. verify_host goes through the
 * subject alternative names and accepts at the first match, and turns to the subject's common name
 * only when no entry is of a DNS or IP type. Whether the peer has an address settles how
 * alternative names are compared: as raw address bytes, or as host name patterns.
 */
#include "vtls/openssl/subject_name.h"

#include <openssl/x509v3.h>

#include "transfer/trace.h"
#include "vtls/hostcheck.h"

namespace wexa::ossl {
namespace {

bool matches_alternative_name(WEXA& transfer, const tls_peer& peer, const GENERAL_NAME& name) {
  // An address matches only an IP entry with the same four bytes in network order. A DNS entry
  // that spells the address out does not count, nor does a sixteen-byte IPv6 entry.
  if (peer.address) {
    const std::string_view address(reinterpret_cast<const char*>(&*peer.address), sizeof(in_addr));
    if (name.type != GEN_IPADD || view_of(name.d.iPAddress) != address)
      return false;
    info_message(transfer, " subjectAltName: host \"%s\" matched cert's IP address!", peer.host);
    return true;
  }
  if (name.type != GEN_DNS)
    return false;
  const auto pattern = view_of(name.d.dNSName);
  // A name with an embedded null would look shorter to code that reads it as a C string, so it is
  // rejected before any comparison.
  if (contains(pattern, '\0') || !cert_hostcheck(pattern, peer.host))
    return false;
  info_message(transfer, " subjectAltName: host \"%s\" matched cert's \"%s\"", peer.host, pattern);
  return true;
}

/// The last one, which is the most specific, in UTF-8.
optional_text common_name(const X509* certificate) {
  const X509_NAME* subject = X509_get_subject_name(certificate);
  int last = -1;
  // Each search starts after `last`, so -1 includes the first entry. With common names at 2 and 5,
  // `last` goes from -1 to 2 to 5, and the next search returns a negative number.
  for (int next; (next = X509_NAME_get_index_by_NID(subject, NID_commonName, last)) >= 0;)
    last = next;
  if (last < 0)
    return std::nullopt;

  unsigned char* text = nullptr;
  const int length =
      ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, last)));
  // OpenSSL allocated the UTF-8 text, and this frees it on return. After a failed conversion the
  // pointer is still null.
  const bytes_ptr owner(text);
  return length < 0 ? std::nullopt : optional_text(view_of(text, length));
}

WEXAcode verify_common_name(WEXA& transfer, const tls_peer& peer, const X509* certificate) {
  const auto name = common_name(certificate);
  if (!name)
    return fail(transfer, WEXAE_PEER_NOT_VERIFIED,
                "SSL: unable to obtain common name from peer certificate");
  if (contains(*name, '\0'))
    return fail(transfer, WEXAE_PEER_NOT_VERIFIED, "SSL: illegal cert name field");
  if (!cert_hostcheck(*name, peer.host))
    return fail(transfer, WEXAE_PEER_NOT_VERIFIED,
                "SSL: certificate subject name '%s' does not match target hostname '%s'", *name,
                peer.host);
  info_message(transfer, " common name: %s (matched)", *name);
  return WEXAE_OK;
}

} // namespace

WEXAcode verify_host(WEXA& transfer, const tls_peer& peer, const X509* certificate) {
  // Without the extension this is null, whose count is -1, so the loop is skipped and the common
  // name decides.
  const c_ptr<GENERAL_NAMES, GENERAL_NAMES_free> names(static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
  bool names_a_host = false;
  for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME& name = *sk_GENERAL_NAME_value(names.get(), i);
    if (matches_alternative_name(transfer, peer, name))
      return WEXAE_OK;
    // An entry counts by its type even if it did not match. One DNS name for another host rules
    // out the common name, while a certificate with only an email entry still falls back to it.
    names_a_host = names_a_host || name.type == GEN_DNS || name.type == GEN_IPADD;
  }
  if (!names_a_host)
    return verify_common_name(transfer, peer, certificate);

  const char* kind = peer.address ? "ipv4 address" : "hostname";
  info_message(transfer, " subjectAltName does not match %s %s", kind, peer.host);
  return fail(transfer, WEXAE_PEER_NOT_VERIFIED,
              "SSL: no alternative certificate subject name matches target %s '%s'", kind,
              peer.host);
}

} // namespace wexa::ossl
