/*
 * Starts OpenSSL and its random generator, opens blobs and files as BIOs, and turns OpenSSL's
 * errors into text. The error functions work on the calling thread's queue, and reading an error
 * with ERR_get_error() removes it.
 */
#include "vtls/openssl/common.h"

#include <array>

#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include "wexax/number.h"

namespace wexa::ossl {
namespace {

constexpr long max_seed_file_bytes = 1024;

/// By the values of SSL_get_error().
constexpr std::array ssl_error_names{"SSL_ERROR_NONE",
                                     "SSL_ERROR_SSL",
                                     "SSL_ERROR_WANT_READ",
                                     "SSL_ERROR_WANT_WRITE",
                                     "SSL_ERROR_WANT_X509_LOOKUP",
                                     "SSL_ERROR_SYSCALL",
                                     "SSL_ERROR_ZERO_RETURN",
                                     "SSL_ERROR_WANT_CONNECT",
                                     "SSL_ERROR_WANT_ACCEPT"};
// The codes serve as indexes, so the table must have no gap up to the last one.
static_assert(ssl_error_names.size() == SSL_ERROR_WANT_ACCEPT + 1);

const char* ssl_error_name(int detail) {
  // A negative code turns into a huge index and ends up as unknown.
  const auto index = static_cast<std::size_t>(detail);
  return index < ssl_error_names.size() ? ssl_error_names[index] : "SSL_ERROR unknown";
}

} // namespace

bool start() {
  return OPENSSL_init_ssl(OPENSSL_INIT_LOAD_CONFIG | OPENSSL_INIT_ENGINE_ALL_BUILTIN |
                              OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                          nullptr) == 1;
}

bool start_and_seed() {
  if (!start())
    return false;
  if (RAND_status() == 1)
    return true;
  // The seed file is a fallback for a generator that is not ready. Whether it helped is judged by
  // the status afterwards.
  std::array<char, 256> name{};
  if (RAND_file_name(name.data(), name.size()))
    RAND_load_file(name.data(), max_seed_file_bytes);
  return RAND_status() == 1;
}

bool was_issued_by(X509* certificate, X509* issuer) {
  // OpenSSL takes the issuer first here, the reverse of this function. The signature is checked
  // after the cheaper comparison of names.
  return X509_check_issued(issuer, certificate) == X509_V_OK &&
         X509_verify(certificate, X509_get0_pubkey(issuer)) == 1;
}

// The BIO reads the caller's bytes in place, so they must outlive it. OpenSSL refuses a null
// buffer, which is why an empty view is passed as "".
bio_ptr read_from_memory(std::string_view bytes) {
  return bio_ptr(
      made(BIO_new_mem_buf(bytes.empty() ? "" : bytes.data(), saturate<int>(bytes.size()))));
}

bio_ptr source::open() const {
  if (bytes)
    return read_from_memory(bytes->bytes());
  return bio_ptr(file ? BIO_new_file(file->c_str(), "rb") : nullptr);
}

string printer::take() {
  BUF_MEM* memory = nullptr;
  BIO_ctrl(bio(), BIO_C_GET_BUF_MEM_PTR, 0, &memory);
  // `memory` points into the BIO's own buffer, so the text is copied before the reset empties it.
  string text(std::string_view(memory->data, memory->length));
  BIO_ctrl(bio(), BIO_CTRL_RESET, 0, nullptr);
  return text;
}

system_text error_text(unsigned long error) {
  std::array<char, system_text::capacity> text{};
  ERR_error_string_n(error, text.data(), text.size());
  return system_text("%s", text.data());
}

system_text failure_text(int detail, int system_error) {
  // The queue comes first because it is the most specific. A system error counts only when
  // SSL_get_error() blamed a system call, since errno may be stale otherwise.
  if (const unsigned long error = ERR_get_error())
    return error_text(error);
  if (system_error != 0 && detail == SSL_ERROR_SYSCALL)
    return errno_text(system_error);
  return system_text("%s", ssl_error_name(detail));
}

} // namespace wexa::ossl
