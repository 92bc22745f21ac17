/*
 * Describes each TLS protocol message in a line of text and then hands its raw bytes to the
 * program's debug callback. trace_message decides what is told: nothing without a callback, and
 * only the bytes for record framing or a version of zero. Constant tables, searched by number,
 * supply the names, while identify works out a message's own name and number from its first bytes.
 * No state is kept between calls.
 */
#include "vtls/openssl/message_trace.h"

#include <algorithm>
#include <span>

#include "transfer/trace.h"
#include "vtls/openssl/common.h"

namespace wexa::ossl {
namespace {

struct named {
  int number;
  const char* name;
};

constexpr named versions[]{{SSL3_VERSION, "SSLv3"},
                           {TLS1_VERSION, "TLSv1.0"},
                           {TLS1_1_VERSION, "TLSv1.1"},
                           {TLS1_2_VERSION, "TLSv1.2"},
                           {TLS1_3_VERSION, "TLSv1.3"}};

constexpr named records[]{{SSL3_RT_CHANGE_CIPHER_SPEC, "TLS change cipher"},
                          {SSL3_RT_ALERT, "TLS alert"},
                          {SSL3_RT_HANDSHAKE, "TLS handshake"},
                          {SSL3_RT_APPLICATION_DATA, "TLS app data"}};

constexpr named handshake_messages[]{{SSL3_MT_HELLO_REQUEST, "Hello request"},
                                     {SSL3_MT_CLIENT_HELLO, "Client hello"},
                                     {SSL3_MT_SERVER_HELLO, "Server hello"},
                                     {SSL3_MT_NEWSESSION_TICKET, "Newsession Ticket"},
                                     {SSL3_MT_ENCRYPTED_EXTENSIONS, "Encrypted Extensions"},
                                     {SSL3_MT_CERTIFICATE, "Certificate"},
                                     {SSL3_MT_SERVER_KEY_EXCHANGE, "Server key exchange"},
                                     {SSL3_MT_CERTIFICATE_REQUEST, "Request CERT"},
                                     {SSL3_MT_SERVER_DONE, "Server finished"},
                                     {SSL3_MT_CERTIFICATE_VERIFY, "CERT verify"},
                                     {SSL3_MT_CLIENT_KEY_EXCHANGE, "Client key exchange"},
                                     {SSL3_MT_FINISHED, "Finished"},
                                     {SSL3_MT_CERTIFICATE_STATUS, "Certificate Status"},
                                     {SSL3_MT_KEY_UPDATE, "Key update"},
                                     {SSL3_MT_NEXT_PROTO, "Next protocol"}};

// A number that the table lacks yields `fallback` itself, so the result may point into the
// caller's buffer and must not outlive it.
const char* name_of(int number, std::span<const named> names, const char* fallback) {
  const auto found = std::ranges::find(names, number, &named::number);
  return found == names.end() ? fallback : found->name;
}

named identify(int content_type, std::string_view bytes) {
  // An index past the end reads as 0, so an empty or one-byte message can still be described
  // without reading outside the view.
  const auto byte = [&](std::size_t index) -> int {
    return index < bytes.size() ? bytes_of(bytes)[index] : 0;
  };
  if (content_type == SSL3_RT_CHANGE_CIPHER_SPEC)
    return {byte(0), "Change cipher spec"};
  // An alert is a level byte followed by a description byte, and the number holds both. A fatal
  // (2) handshake failure (40) gives 2 << 8 | 40 = 552, while the text depends on the 40 alone.
  if (content_type == SSL3_RT_ALERT)
    return {byte(0) << CHAR_BIT | byte(1), SSL_alert_desc_string_long(byte(1))};
  return {byte(0), name_of(byte(0), handshake_messages, "Unknown")};
}

} // namespace

void trace_message(WEXA& transfer, bool sent, int version, int content_type,
                   std::string_view bytes) noexcept {
  if (!transfer.set.debug_function)
    return;
  // These two content types carry a record's header or its inner type byte, not a message, so
  // identify would misread their first byte as a message type.
  const bool framing = content_type == SSL3_RT_HEADER || content_type == SSL3_RT_INNER_CONTENT_TYPE;
  if (version != 0 && !framing) {
    // The hexadecimal form stands in for a version outside the table: 0xfefd becomes "(fefd)". It
    // is a named variable because name_of may return a pointer into it, which is read while the
    // line is formatted.
    const fixed_text<16> version_number("(%x)", version);
    const auto message = identify(content_type, bytes);
    debug_output(transfer, WEXADEBUG_TEXT,
                 fixed_text<256>("%s (%s), %s, %s (%d):\n",
                                 name_of(version, versions, version_number.c_str()),
                                 sent ? "OUT" : "IN", name_of(content_type, records, "TLS Unknown"),
                                 message.name, message.number));
  }
  // Sent after the text line, so that the callback learns the name before it gets the bytes.
  debug_output(transfer, sent ? WEXADEBUG_TLS_DATA_OUT : WEXADEBUG_TLS_DATA_IN, bytes);
}

} // namespace wexa::ossl
