/*
 * Loads the client's certificate, its chain and its private key into an SSL_CTX, from files,
 * blobs, an engine or a PKCS12 bundle. use_client_certificate() makes an identity_loader, whose
 * load() runs three steps that stop at the first failure: certificate, key, comparison of the two.
 * The order matters, because a bundle brings its key along in the first step and the key step
 * relies on that. The steps share OpenSSL's error queue, both to detect trouble and to word
 * messages.
 */
#include "vtls/openssl/client_cert.h"

#include <openssl/pkcs12.h>

#include "transfer/trace.h"
#include "vtls/openssl/engine.h"

namespace wexa::ossl {
namespace {

enum class file_type { pem, der, engine, pkcs12, unknown };

// No name and an empty name both mean PEM. An unrecognised one becomes `unknown`, which the steps
// then refuse with a message.
file_type type_named(const optional_text& name) {
  if (!name || name->empty() || equal_ignoring_case(*name, "PEM"))
    return file_type::pem;
  if (equal_ignoring_case(*name, "DER"))
    return file_type::der;
  if (equal_ignoring_case(*name, "ENG"))
    return file_type::engine;
  return equal_ignoring_case(*name, "P12") ? file_type::pkcs12 : file_type::unknown;
}

/// A pass phrase that does not fit is not handed over at all.
int password_cb(char* buffer, int size, int writing, void* data) {
  const std::string_view password = data ? static_cast<const char*>(data) : "";
  // `size` includes the closing zero, so a buffer of 16 takes at most 15 characters. `writing` is
  // set when OpenSSL wants a phrase to encrypt with, which is not served here.
  if (writing || std::cmp_greater_equal(password.size(), size))
    return 0;
  buffer[password.copy(buffer, password.size())] = '\0';
  return static_cast<int>(password.size());
}

// Frees the certificates along with the stack that holds them, as sk_X509_free() alone would not.
void free_certificates(STACK_OF(X509) * certificates) {
  sk_X509_pop_free(certificates, X509_free);
}

/// A key in hardware may have no private part to compare with the certificate.
bool refuses_check(const EVP_PKEY* key) {
  // The RSA structure is borrowed from the key. Keys of other types give null and so get the usual
  // comparison.
  const RSA* rsa = EVP_PKEY_get_id(key) == EVP_PKEY_RSA ? EVP_PKEY_get0_RSA(key) : nullptr;
  return rsa && (RSA_flags(rsa) & RSA_METHOD_FLAG_NO_CHECK);
}

/// Each step tells whether it worked, and writes a failure message if not.
class identity_loader {
public:
  // certificate_ holds references into `config`, so `config` must outlive the loader. OpenSSL
  // wants the pass phrase as a plain pointer, hence the const_cast; password_cb() just reads it.
  identity_loader(WEXA& transfer, const tls_config& config, SSL_CTX* context)
      : transfer_(transfer), config_(config),
        context_(context), certificate_{config.client_cert_blob, config.client_cert},
        certificate_type_(type_named(config.client_cert_type)),
        password_(const_cast<char*>(c_str_or_null(config.key_password))) {}

  bool load() {
    // Without a certificate there is nothing to do, even if a separate key is named. The engine
    // type goes on, and leaves it to load_engine_certificate() to deal with the missing name.
    if (!certificate_ && certificate_type_ != file_type::engine)
      return true;
    // use_pem_chain() takes any queued error for its own failure, so leftovers from earlier calls
    // have to go.
    ERR_clear_error();
    if (password_) {
      // The context keeps this pointer and does not copy the text.
      SSL_CTX_set_default_passwd_cb_userdata(context_, password_);
      SSL_CTX_set_default_passwd_cb(context_, password_cb);
    }
    return use_certificate() && use_key() && check_pair();
  }

private:
  // Returns false in every case, so that a step can end in "|| refuse(...)".
  template <class... Args>
  bool refuse(format_string<Args...> format, const Args&... args) const {
    fail_message(transfer_, format, args...);
    return false;
  }

  bool use_certificate() const;
  bool refuse_certificate(const char* encoding) const;
  bool use_pem_chain() const;
  bool use_der_certificate() const;
  bool use_engine_certificate() const;
  bool use_pkcs12() const;
  bool use_pkcs12_chain(const STACK_OF(X509) * chain) const;
  bool use_key() const;
  bool use_stored_key(const source& key, file_type type) const;
  bool use_engine_key(const source& key) const;
  bool check_pair() const;

  WEXA& transfer_;
  const tls_config& config_;
  SSL_CTX* context_;
  source certificate_;
  file_type certificate_type_;
  char* password_;
};

bool identity_loader::use_certificate() const {
  // The PEM and DER loaders just return false, so their message is written here. The other loaders
  // word their own.
  switch (certificate_type_) {
  case file_type::pem:
    return use_pem_chain() || refuse_certificate("PEM");
  case file_type::der:
    return use_der_certificate() || refuse_certificate("ASN1");
  case file_type::engine:
    return use_engine_certificate();
  case file_type::pkcs12:
    return use_pkcs12();
  default:
    return refuse("not supported file type '%s' for certificate",
                  view_or_empty(config_.client_cert_type));
  }
}

bool identity_loader::refuse_certificate(const char* encoding) const {
  return refuse("could not load %s client certificate from %s, OpenSSL error %s, (no key found, "
                "wrong pass phrase, or wrong file format?)",
                encoding, certificate_.bytes ? "WEXAOPT_SSLCERT_BLOB" : certificate_.name(),
                next_error_text());
}

bool identity_loader::use_pem_chain() const {
  const auto input = certificate_.open();
  if (!input)
    return false;
  // The first certificate in the file has to be the client's own; those after it become the chain.
  const x509_ptr own(PEM_read_bio_X509_AUX(input.get(), nullptr, password_cb, password_));
  // The queue is checked as well, since SSL_CTX_use_certificate() can return 1 and still leave an
  // error there, as for a key that does not match.
  if (!own || SSL_CTX_use_certificate(context_, own.get()) != 1 || ERR_peek_error() != 0)
    return false;
  while (const x509_ptr next{PEM_read_bio_X509(input.get(), nullptr, password_cb, password_)})
    if (SSL_CTX_ctrl(context_, SSL_CTRL_CHAIN_CERT, /*take a reference*/ 1, next.get()) != 1)
      return false;

  // Reading ends with null both at the end of the input and at a damaged block, and the last error
  // tells them apart. With three certificates, the fourth read finds no start line, which is the
  // normal end. Any other reason rejects the file.
  const unsigned long why_it_ended = ERR_peek_last_error();
  if (ERR_GET_LIB(why_it_ended) != ERR_LIB_PEM ||
      ERR_GET_REASON(why_it_ended) != PEM_R_NO_START_LINE)
    return false;
  // Removes the expected end-of-input error, which a later message could otherwise report as its
  // cause.
  ERR_clear_error();
  return true;
}

bool identity_loader::use_der_certificate() const {
  const auto input = certificate_.open();
  // DER input yields a single certificate, with no chain.
  const x509_ptr own(input ? d2i_X509_bio(input.get(), nullptr) : nullptr);
  return own && SSL_CTX_use_certificate(context_, own.get()) == 1;
}

bool identity_loader::use_engine_certificate() const {
  const auto own = load_engine_certificate(transfer_, certificate_.file);
  return own && (SSL_CTX_use_certificate(context_, own.get()) == 1 ||
                 refuse("unable to set client certificate [%s]", next_error_text()));
}

bool identity_loader::use_pkcs12() const {
  const auto name = certificate_.name();
  const auto input = certificate_.open();
  if (!input)
    return refuse("could not open PKCS12 file '%s'", name);
  const c_ptr<PKCS12, PKCS12_free> bundle(d2i_PKCS12_bio(input.get(), nullptr));
  if (!bundle)
    return refuse("error reading PKCS12 file '%s'", name);

  EVP_PKEY* key = nullptr;
  X509* own = nullptr;
  STACK_OF(X509)* chain = nullptr;
  const bool parsed = PKCS12_parse(bundle.get(), password_, &key, &own, &chain) == 1;
  // The owners take over before the result is looked at, so that every return below frees what was
  // parsed. The context holds references of its own.
  const key_ptr key_owner(key);
  const x509_ptr own_owner(own);
  const c_ptr<STACK_OF(X509), free_certificates> chain_owner(chain);
  if (!parsed)
    return refuse("could not parse PKCS12 file, check password, OpenSSL error %s",
                  next_error_text());
  // A bundle without a certificate or key leaves a null pointer, which OpenSSL refuses here or in
  // the next call.
  if (SSL_CTX_use_certificate(context_, own) != 1)
    return refuse("could not load PKCS12 client certificate, OpenSSL error %s", next_error_text());
  if (SSL_CTX_use_PrivateKey(context_, key) != 1)
    return refuse("unable to use private key from PKCS12 file '%s'", name);
  if (SSL_CTX_check_private_key(context_) != 1)
    return refuse("private key from PKCS12 file '%s' does not match certificate in same file",
                  name);
  return use_pkcs12_chain(chain);
}

bool identity_loader::use_pkcs12_chain(const STACK_OF(X509) * chain) const {
  // A bundle without further certificates may give a null chain. Its count is then -1, and the
  // loop does not run.
  for (int i = 0; i < sk_X509_num(chain); ++i) {
    X509* authority = sk_X509_value(chain, i);
    if (SSL_CTX_add_client_CA(context_, authority) != 1)
      return refuse("cannot add certificate to client CA list");
    if (SSL_CTX_ctrl(context_, SSL_CTRL_CHAIN_CERT, /*take a reference*/ 1, authority) != 1)
      return refuse("cannot add certificate to certificate chain");
  }
  return true;
}

bool identity_loader::use_key() const {
  const source separate{config_.client_key_blob, config_.client_key};
  // Without a separate key, the key is looked for where the certificate came from and in the
  // certificate's format; client_key_type is then ignored. A single PEM file can thus hold both.
  const source& key = separate ? separate : certificate_;
  const auto type = separate ? type_named(config_.client_key_type) : certificate_type_;
  // use_pkcs12() has already set and checked the key. The PEM, DER and P12 cases below then
  // succeed without reading anything, while an engine key is still loaded and replaces it.
  const bool loaded = certificate_type_ == file_type::pkcs12;
  switch (type) {
  case file_type::pem:
  case file_type::der:
    return loaded || use_stored_key(key, type) ||
           refuse("unable to set private key file: '%s' type %s", key.name(),
                  config_.client_key_type ? config_.client_key_type->c_str() : "PEM");
  case file_type::engine:
    return use_engine_key(key);
  case file_type::pkcs12:
    return loaded || refuse("file type P12 for private key not supported");
  default:
    return refuse("not supported file type for private key");
  }
}

bool identity_loader::use_stored_key(const source& key, file_type type) const {
  const auto input = key.open();
  if (!input)
    return false;
  // Without a callback, OpenSSL asks on the terminal for the pass phrase of a file.
  pem_password_cb* ask = password_ || key.bytes ? password_cb : nullptr;
  // The pass phrase matters for PEM alone; the DER reader is not given one.
  const key_ptr loaded(type == file_type::pem
                           ? PEM_read_bio_PrivateKey(input.get(), nullptr, ask, password_)
                           : d2i_PrivateKey_bio(input.get(), nullptr));
  return loaded && SSL_CTX_use_PrivateKey(context_, loaded.get()) == 1;
}

bool identity_loader::use_engine_key(const source& key) const {
  const auto loaded = load_engine_key(transfer_, key.file, config_.key_password);
  return loaded && (SSL_CTX_use_PrivateKey(context_, loaded.get()) == 1 ||
                    refuse("unable to set private key"));
}

bool identity_loader::check_pair() const {
  // Both pointers are borrowed from the context. Changing the public key below therefore changes
  // the certificate in use, which is the purpose.
  const EVP_PKEY* key = SSL_CTX_get0_privatekey(context_);
  const X509* own = SSL_CTX_get0_certificate(context_);
  // A DSA certificate may leave its parameters out.
  if (EVP_PKEY* public_key = own ? X509_get0_pubkey(own) : nullptr;
      public_key && EVP_PKEY_missing_parameters(public_key))
    EVP_PKEY_copy_parameters(public_key, key);
  // A key that forbids the check is accepted as it is, provided there is a certificate.
  return (own && refuses_check(key)) || SSL_CTX_check_private_key(context_) == 1 ||
         refuse("Private key does not match the certificate public key");
}

} // namespace

WEXAcode use_client_certificate(WEXA& transfer, const tls_config& config, SSL_CTX* context) {
  // Failures share one code; the message written by the failing step tells them apart.
  return identity_loader(transfer, config, context).load() ? WEXAE_OK : WEXAE_TLS_BAD_CLIENT_CERT;
}

} // namespace wexa::ossl
