// The TLS settings that a connection or a session is bound to.
#pragma once

#include <optional>
#include <string_view>

#include <wexa/callbacks.h>
#include <wexa/types.h>
#include <wexa/values.h>

#include "base/text.h"
#include "build_settings.h"

namespace wexa {

/// The bytes of a blob option: a copy, or the program's own if it asked for that.
class blob {
public:
  explicit blob(const wexa_blob& given);

  std::string_view bytes() const { return borrowed_.value_or(copy_); }
  /// Stops depending on the program's memory.
  void take_copy();
  bool operator==(const blob& other) const { return bytes() == other.bytes(); }

private:
  std::optional<std::string_view> borrowed_;
  string copy_;
};

using optional_blob = std::optional<blob>;

struct tls_config {
  /// A copy that may outlive the transfer, as a connection's and a session's do.
  tls_config clone() const;
  /// Whether a connection or session made under one may serve a transfer that has the other.
  bool matches(const tls_config& other) const;

  optional_text ca_path;
  optional_text ca_file = build::ca_bundle;
  optional_blob ca_blob;
  optional_text issuer_file;
  optional_blob issuer_blob;
  optional_text client_cert;
  optional_blob client_cert_blob;
  optional_text client_cert_type;
  optional_text client_key;
  optional_blob client_key_blob;
  optional_text client_key_type;
  optional_text key_password; ///< Also that of an SSH key.
  optional_text crypto_engine;
  wexa_ssl_context_callback context_function = nullptr;
  void* context_data = nullptr;
  optional_text crl_file;
  optional_text pinned_key;
  optional_text cipher_list;
  optional_text curves;
  long options = 0; ///< WEXASSLOPT_ bits.
  long min_version = WEXA_SSLVERSION_DEFAULT;
  long max_version = WEXA_SSLVERSION_MAX_NONE;
  bool verify_peer = true;
  bool verify_host = true;
  bool verify_status = false;
  bool cache_sessions = true;
};

} // namespace wexa
