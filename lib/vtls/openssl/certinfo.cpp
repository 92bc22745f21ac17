/*
 * Turns each certificate of the peer's chain into a list of "label:value" texts and stores the
 * lists in the transfer. certinfo_collect() fetches the chain, describe_chain() walks it, and a
 * certificate_describer handles one certificate. The describer lets OpenSSL print into one shared
 * buffer, which is emptied into an element after each value. One oversized element discards the
 * information for the whole chain.
 */
#include "vtls/openssl/certinfo.h"

#include <array>

#include <openssl/core_names.h>
#include <openssl/x509v3.h>

#include "transfer/trace.h"

namespace wexa::ossl {
namespace {

constexpr std::size_t max_element_size = 100000;

// Ties a number inside a public key to the key type that has it and the label it is shown under.
struct key_number {
  int key_type;
  const char* parameter;
  const char* label;
};

// DH and DSA share parameter names, so the key type has to tell their rows apart. The order here
// is the order of the elements.
constexpr key_number key_numbers[]{{EVP_PKEY_RSA, OSSL_PKEY_PARAM_RSA_N, "rsa(n)"},
                                   {EVP_PKEY_RSA, OSSL_PKEY_PARAM_RSA_E, "rsa(e)"},
                                   {EVP_PKEY_DH, OSSL_PKEY_PARAM_FFC_P, "dh(p)"},
                                   {EVP_PKEY_DH, OSSL_PKEY_PARAM_FFC_G, "dh(g)"},
                                   {EVP_PKEY_DH, OSSL_PKEY_PARAM_PUB_KEY, "dh(pub_key)"},
                                   {EVP_PKEY_DSA, OSSL_PKEY_PARAM_FFC_P, "dsa(p)"},
                                   {EVP_PKEY_DSA, OSSL_PKEY_PARAM_FFC_Q, "dsa(q)"},
                                   {EVP_PKEY_DSA, OSSL_PKEY_PARAM_FFC_G, "dsa(g)"},
                                   {EVP_PKEY_DSA, OSSL_PKEY_PARAM_PUB_KEY, "dsa(pub_key)"}};

// The separator also follows the last byte: 0a ff with ":" gives "0a:ff:". The cast keeps bytes
// from 80 upwards from being taken as negative numbers.
string hex_bytes(const ASN1_STRING* bytes, const char* after_each) {
  string text;
  for (const char byte : view_of(bytes))
    append_format(text, "%02x%s", static_cast<unsigned char>(byte), after_each);
  return text;
}

class certificate_describer {
public:
  certificate_describer(WEXA& transfer, X509* certificate)
      : transfer_(transfer), certificate_(certificate) {}

  /// Null when an element is too large.
  slist_ptr describe() && {
    // The order of these calls is the order of the elements in the result.
    add_identity();
    add_algorithms();
    add_extensions();
    add_dates();
    add_public_key();
    add_signature_and_pem();
    return too_large_ ? nullptr : std::move(elements_);
  }

private:
  void add(std::string_view label, std::string_view value) {
    const auto element = wexa::format("%s:%s", label, value);
    // The label and colon count too: 99999 characters pass, 100000 do not. The flag stays set once
    // raised, and describe() looks at it at the end.
    too_large_ = too_large_ || element.size() >= max_element_size;
    slist_append(elements_, element);
  }
  // Must follow each print into out_, or the text would run into the next element's value.
  void add_printed(std::string_view label) { add(label, out_.take()); }

  void add_identity() {
    X509_NAME_print_ex(out_.bio(), X509_get_subject_name(certificate_), 0, XN_FLAG_ONELINE);
    add_printed("Subject");
    X509_NAME_print_ex(out_.bio(), X509_get_issuer_name(certificate_), 0, XN_FLAG_ONELINE);
    add_printed("Issuer");
    // This is the encoded number, which counts from zero, so an X.509 v3 certificate shows "2".
    add("Version", wexa::format("%lx", X509_get_version(certificate_)));
    const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate_);
    // OpenSSL keeps a negative integer as its magnitude and puts the sign in the type, so -10 has
    // the byte 0a and becomes "-0a".
    const char* sign = ASN1_STRING_type(serial) == V_ASN1_NEG_INTEGER ? "-" : "";
    add("Serial Number", sign + hex_bytes(serial, ""));
  }

  void add_algorithms() {
    i2a_ASN1_OBJECT(out_.bio(), X509_get0_tbs_sigalg(certificate_)->algorithm);
    add_printed("Signature Algorithm");
    ASN1_OBJECT* algorithm = nullptr;
    X509_PUBKEY_get0_param(&algorithm, nullptr, nullptr, nullptr,
                           X509_get_X509_PUBKEY(certificate_));
    i2a_ASN1_OBJECT(out_.bio(), algorithm);
    add_printed("Public Key Algorithm");
  }

  void add_extensions() {
    for (int i = 0; i < X509_get_ext_count(certificate_); ++i) {
      X509_EXTENSION* extension = X509_get_ext(certificate_, i);
      std::array<char, 128> label{};
      // Gives the extension's name, or its dotted number if OpenSSL has no name for it, cut to 127
      // characters.
      i2t_ASN1_OBJECT(label.data(), label.size(), X509_EXTENSION_get_object(extension));
      // An extension that OpenSSL cannot decode is shown as its raw string instead.
      if (!X509V3_EXT_print(out_.bio(), extension, 0, 0))
        ASN1_STRING_print(out_.bio(), X509_EXTENSION_get_data(extension));
      add_printed(label.data());
    }
  }

  void add_dates() {
    ASN1_TIME_print(out_.bio(), X509_get0_notBefore(certificate_));
    add_printed("Start date");
    ASN1_TIME_print(out_.bio(), X509_get0_notAfter(certificate_));
    add_printed("Expire date");
  }

  void add_public_key() {
    const EVP_PKEY* key = X509_get0_pubkey(certificate_);
    // The certificate is still described, just without key elements.
    if (!key) {
      info_message(transfer_, "   Unable to load public key");
      return;
    }
    const int type = EVP_PKEY_get_base_id(key);
    if (type == EVP_PKEY_RSA)
      add("RSA Public Key", wexa::format("%d", EVP_PKEY_get_bits(key)));
    for (const key_number& wanted : key_numbers) {
      // Starts as null so that OpenSSL allocates the number, which the owner below frees in each
      // round. A parameter that the key lacks is skipped.
      BIGNUM* number = nullptr;
      if (wanted.key_type != type || !EVP_PKEY_get_bn_param(key, wanted.parameter, &number))
        continue;
      const c_ptr<BIGNUM, BN_free> owner(number);
      BN_print(out_.bio(), number);
      add_printed(wanted.label);
    }
  }

  void add_signature_and_pem() {
    const ASN1_BIT_STRING* signature = nullptr;
    // The signature still belongs to the certificate and must not be freed.
    X509_get0_signature(&signature, nullptr, certificate_);
    add("Signature", hex_bytes(signature, ":"));
    PEM_write_bio_X509(out_.bio(), certificate_);
    add_printed("Cert");
  }

  WEXA& transfer_;
  X509* certificate_;
  printer out_;
  slist_ptr elements_;
  bool too_large_ = false;
};

certificate_info describe_chain(WEXA& transfer, const STACK_OF(X509) * chain) {
  certificate_info info;
  for (int i = 0; i < sk_X509_num(chain); ++i) {
    auto elements = certificate_describer(transfer, sk_X509_value(chain, i)).describe();
    if (!elements)
      return {};
    info.add(std::move(elements));
  }
  return info;
}

} // namespace

void certinfo_collect(WEXA& transfer, const SSL* ssl) noexcept {
  if (const STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl)) {
    // Cleared first, so that running out of memory below leaves nothing rather than the details of
    // an earlier connection.
    transfer.info.certificates = {};
    ignore_out_of_memory([&] { transfer.info.certificates = describe_chain(transfer, chain); });
  }
}

} // namespace wexa::ossl
