#include "transfer/tls_config.h"

namespace wexa {
namespace {

bool same_ignoring_case(const optional_text& a, const optional_text& b) {
  return a && b ? equal_ignoring_case(*a, *b) : a == b;
}

bool same_checks(const tls_config& a, const tls_config& b) {
  return a.verify_peer == b.verify_peer && a.verify_host == b.verify_host &&
         a.verify_status == b.verify_status && a.ca_path == b.ca_path && a.ca_file == b.ca_file &&
         a.ca_blob == b.ca_blob && a.issuer_file == b.issuer_file &&
         a.issuer_blob == b.issuer_blob && a.crl_file == b.crl_file && a.pinned_key == b.pinned_key;
}

bool same_protocol(const tls_config& a, const tls_config& b) {
  return a.min_version == b.min_version && a.max_version == b.max_version &&
         a.options == b.options && same_ignoring_case(a.cipher_list, b.cipher_list) &&
         same_ignoring_case(a.curves, b.curves);
}

/// A certificate is public: only who also has its key may use a connection that showed it.
bool same_identity(const tls_config& a, const tls_config& b) {
  if (a.client_cert != b.client_cert || a.client_cert_blob != b.client_cert_blob ||
      !same_ignoring_case(a.client_cert_type, b.client_cert_type))
    return false;
  if (!a.client_cert && !a.client_cert_blob)
    return true;
  return a.client_key == b.client_key && a.client_key_blob == b.client_key_blob &&
         same_ignoring_case(a.client_key_type, b.client_key_type) &&
         a.crypto_engine == b.crypto_engine && equal_timing_safe(a.key_password, b.key_password);
}

/// The callback can change whom the connection trusts and who it claims to be.
bool same_callback(const tls_config& a, const tls_config& b) {
  return a.context_function == b.context_function &&
         (!a.context_function || a.context_data == b.context_data);
}

} // namespace

blob::blob(const wexa_blob& given)
    : borrowed_(std::in_place, static_cast<const char*>(given.data), given.length) {
  if (given.flags & WEXA_BLOB_COPY)
    take_copy();
}

void blob::take_copy() {
  if (borrowed_)
    copy_ = *borrowed_;
  borrowed_.reset();
}

tls_config tls_config::clone() const {
  tls_config copy = *this;
  for (optional_blob* bytes :
       {&copy.ca_blob, &copy.issuer_blob, &copy.client_cert_blob, &copy.client_key_blob})
    if (*bytes)
      (*bytes)->take_copy();
  return copy;
}

bool tls_config::matches(const tls_config& other) const {
  return same_checks(*this, other) && same_protocol(*this, other) && same_identity(*this, other) &&
         same_callback(*this, other);
}

} // namespace wexa
