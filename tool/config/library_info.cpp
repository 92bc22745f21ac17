#include "config/library_info.h"

#include <optional>

#include "wexax/scan.h"

namespace tool {
namespace {

struct feature_row {
  std::string_view name;
  int bit;
  std::optional<feature> flag;
};

constexpr feature_row feature_table[] = {
    {"alt-svc", 0x1000000, feature::alt_svc},
    {"AsynchDNS", WEXA_FEATURE_ASYNCH_DNS},
    {"brotli", 0x800000, feature::brotli},
    {"CharConv", 0x1000},
    {"Debug", 0x40, feature::debug},
    {"gsasl", 0x20000000},
    {"GSS-API", 0x20000},
    {"HSTS", 0x10000000, feature::hsts},
    {"HTTP2", 0x10000, feature::http2},
    {"HTTP3", 0x2000000, feature::http3},
    {"HTTPS-proxy", 0x200000, feature::https_proxy},
    {"IDN", 0x400},
    {"IPv6", 0x1},
    {"Kerberos", 0x40000},
    {"Largefile", WEXA_FEATURE_LARGEFILE},
    {"libz", WEXA_FEATURE_LIBZ, feature::libz},
    {"MultiSSL", 0x400000},
    {"NTLM", 0x10, feature::ntlm},
    {"NTLM_WB", 0x8000},
    {"PSL", 0x100000},
    {"SPNEGO", 0x100, feature::spnego},
    {"SSL", WEXA_FEATURE_SSL, feature::ssl},
    {"SSPI", 0x800},
    {"threadsafe", 0x40000000},
    {"TLS-SRP", 0x4000, feature::tls_srp},
    {"TrackMemory", 0x2000},
    {"Unicode", 0x8000000},
    {"UnixSockets", WEXA_FEATURE_UNIX_SOCKETS},
    {"zstd", 0x4000000, feature::zstd},
};

/// Older records have the feature bits only.
constexpr int first_age_with_names = 10;

std::vector<std::string_view> names_in(const char* const* list) {
  std::vector<std::string_view> names;
  for (; list && *list; ++list)
    names.emplace_back(*list);
  return names;
}

std::vector<std::string_view> features_of(const wexa_version_record& record) {
  if (record.record_age >= first_age_with_names && record.feature_names)
    return names_in(record.feature_names);
  std::vector<std::string_view> names;
  for (const feature_row& row : feature_table)
    if (record.feature_bits & row.bit)
      names.push_back(row.name);
  return names;
}

std::string_view find_name(const std::vector<std::string_view>& names, std::string_view wanted) {
  for (const std::string_view name : names)
    if (wexax::equal_ignoring_case(name, wanted))
      return name;
  return {};
}

} // namespace

library_info::library_info(const wexa_version_record& record)
    : record_(record), protocols_(names_in(record.protocol_names)), features_(features_of(record)) {
  for (const feature_row& row : feature_table)
    if (row.flag && !find_name(features_, row.name).empty())
      flags_ |= flag_of(*row.flag);
}

std::string_view library_info::protocol_token(std::string_view name) const {
  return find_name(protocols_, name);
}

std::string_view library_info::tls_name() const {
  return record_.tls_text ? wexax::split_at_first(record_.tls_text, ' ').before : "no ssl";
}

} // namespace tool
