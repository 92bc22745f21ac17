// What every file of the backend needs: OpenSSL's start, owners for its objects, its error texts.
#pragma once

#include <string_view>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "base/codes.h"
#include "transfer/tls_config.h"
#include "wexax/handles.h"

namespace wexa::ossl {

/// Loads OpenSSL's configuration and engines, the first time. Any thread may call it.
[[nodiscard]] bool start();
/// The same, and makes sure that the random generator can be used.
[[nodiscard]] bool start_and_seed();

inline void free_bytes(unsigned char* bytes) {
  OPENSSL_free(bytes);
}

using bio_ptr = c_ptr<BIO, BIO_free>;
using bytes_ptr = c_ptr<unsigned char, free_bytes>;
using context_ptr = c_ptr<SSL_CTX, SSL_CTX_free>;
using key_ptr = c_ptr<EVP_PKEY, EVP_PKEY_free>;
using store_ptr = c_ptr<X509_STORE, X509_STORE_free>;
using x509_ptr = c_ptr<X509, X509_free>;

/// An object that OpenSSL can only fail to make for lack of memory.
template <class Object>
Object* made(Object* object) {
  return object ? object : throw std::bad_alloc();
}

inline std::string_view view_of(const unsigned char* bytes, std::size_t length) {
  return {reinterpret_cast<const char*>(bytes), length};
}
inline std::string_view view_of(const ASN1_STRING* text) {
  return view_of(ASN1_STRING_get0_data(text), ASN1_STRING_length(text));
}
inline const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

/// What one of the i2d functions makes of an object; empty when it fails.
template <class Object>
string to_der(int (*encode)(const Object*, unsigned char**), const Object* object) {
  unsigned char* bytes = nullptr;
  const int length = encode(object, &bytes);
  const bytes_ptr owner(bytes);
  return length > 0 ? string(view_of(bytes, length)) : string();
}

/// By its signature too: the names alone are something that any CA could copy.
bool was_issued_by(X509* certificate, X509* issuer);

/// Something that a program gave as a blob or else as the name of a file.
struct source {
  explicit operator bool() const { return bytes || file; }
  /// Null for a file that does not open.
  bio_ptr open() const;
  /// For messages.
  std::string_view name() const { return bytes ? "(memory blob)" : view_or_empty(file); }

  const optional_blob& bytes;
  const optional_text& file;
};

bio_ptr read_from_memory(std::string_view bytes);

/// Collects what OpenSSL's print functions write.
class printer {
public:
  printer() : bio_(made(BIO_new(BIO_s_mem()))) {}

  BIO* bio() const { return bio_.get(); }
  /// What was written since the last call.
  string take();

private:
  bio_ptr bio_;
};

system_text error_text(unsigned long error);
/// Takes the oldest error out of the thread's queue.
inline system_text next_error_text() {
  return error_text(ERR_get_error());
}

/// Why an SSL call failed, given what SSL_get_error() and errno said: the next queued error, else
/// the system's error, else the name of `detail`.
system_text failure_text(int detail, int system_error);

} // namespace wexa::ossl
