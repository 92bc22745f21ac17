// What the library that we run with can do.
#pragma once

#include <string_view>
#include <vector>

#include <wexa/version.h>

namespace tool {

/// The features that options depend on.
enum class feature {
  alt_svc,
  brotli,
  hsts,
  http2,
  http3,
  https_proxy,
  libz,
  ntlm,
  spnego,
  ssl,
  tls_srp,
  zstd,
  debug,
};

class library_info {
public:
  library_info() = default;
  /// The record's texts are borrowed.
  explicit library_info(const wexa_version_record& record);

  const wexa_version_record& record() const { return record_; }
  const std::vector<std::string_view>& protocols() const { return protocols_; }
  const std::vector<std::string_view>& features() const { return features_; }

  bool has(feature wanted) const { return flags_ & flag_of(wanted); }

  /// The library's own spelling of a protocol named in any case; empty when it lacks it.
  std::string_view protocol_token(std::string_view name) const;
  bool speaks(std::string_view protocol) const { return !protocol_token(protocol).empty(); }

  /// The TLS library as one word, such as "OpenSSL/3.0.11".
  std::string_view tls_name() const;

private:
  static unsigned flag_of(feature which) { return 1U << static_cast<int>(which); }

  wexa_version_record record_{};
  std::vector<std::string_view> protocols_;
  std::vector<std::string_view> features_;
  unsigned flags_ = 0;
};

} // namespace tool
