/*
 * Builds one constant record of the library's version, features and linked libraries, and a
 * one-line text made from it. Both are function statics, filled on the first call, so the pointers
 * stay valid and are not the caller's to free. The text takes its parts from the record, so asking
 * for it first fills the record too.
 */
#include <zlib.h>

#include <wexa/version.h>

#include "build_settings.h"
#include "dns/resolve.h"
#include "ssh/ssh.h"
#include "vtls/tls.h"

using namespace wexa;

namespace {

constexpr int record_age = 11;
constexpr const char* protocol_names[] = {"ftp", "ftps", "http", "https", "scp", "sftp", nullptr};
constexpr const char* feature_names[] = {"AsynchDNS", "Largefile",   "libz",
                                         "SSL",       "UnixSockets", nullptr};
// One bit for each name in feature_names; change the two together.
constexpr int feature_bits = WEXA_FEATURE_ASYNCH_DNS | WEXA_FEATURE_LARGEFILE | WEXA_FEATURE_LIBZ |
                             WEXA_FEATURE_SSL | WEXA_FEATURE_UNIX_SOCKETS;

} // namespace

const wexa_version_record* wexa_version_details() {
  // The record keeps c_str() pointers into these two strings, so they must be static and come
  // before it.
  static const auto tls_text = tls_version_text();
  static const auto ssh_text = ssh_version_text();
  static const wexa_version_record record{
      .record_age = record_age,
      .version_text = WEXA_VERSION,
      .version_number = WEXA_VERSION_NUMBER,
      .host_triple = build::host_triple,
      .feature_bits = feature_bits,
      .tls_text = tls_text.c_str(),
      .zlib_text = zlibVersion(),
      .protocol_names = protocol_names,
      .ares_text = resolver_version().text,
      .ares_number = resolver_version().number,
      .ssh_text = ssh_text.c_str(),
      .ca_bundle = build::ca_bundle,
      .feature_names = feature_names,
  };
  return &record;
}

const char* wexa_version_text() {
  const auto& details = *wexa_version_details();
  static const fixed_text<300> text("libwexa/%s %s zlib/%s c-ares/%s %s", details.version_text,
                                    details.tls_text, details.zlib_text, details.ares_text,
                                    details.ssh_text);
  return text.c_str();
}
