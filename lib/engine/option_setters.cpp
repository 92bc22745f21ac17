#include "engine/option_setters.h"

#include "engine/share_handle.h"
#include "http/http.h"
#include "mime/mime.h"
#include "net/interface.h"
#include "vtls/tls.h"

namespace wexa::option_kinds {
namespace {

constexpr wexa_off_t min_buffer_size = 1024;
constexpr wexa_off_t max_buffer_size = 10 * 1024 * 1024;
constexpr wexa_off_t min_upload_buffer_size = 16 * 1024;
constexpr wexa_off_t max_upload_buffer_size = 2 * 1024 * 1024;

} // namespace

WEXAcode set_no_body(WEXA& transfer, const option_value& value) {
  auto& set = transfer.set;
  set.no_body = value.number != 0;
  if (set.no_body)
    set.method = request_method::head;
  else if (set.method == request_method::head)
    set.method = request_method::get;
  return WEXAE_OK;
}

WEXAcode set_get(WEXA& transfer, const option_value& value) {
  return value.number ? switch_method<request_method::get>(transfer, value) : WEXAE_OK;
}

WEXAcode set_post_fields(WEXA& transfer, const option_value& value) {
  transfer.set.post_fields = value.text();
  transfer.set.post_copy.reset();
  transfer.set.method = request_method::post;
  return WEXAE_OK;
}

WEXAcode copy_post_fields(WEXA& transfer, const option_value& value) {
  auto& set = transfer.set;
  auto code = WEXAE_OK;
  if (!value.text() || set.post_size == unknown_size)
    code = setstropt(set.post_copy, value.text());
  else if (std::cmp_less(set.post_size, string().max_size()))
    set.post_copy = string(value.text(), set.post_size);
  else
    return WEXAE_OUT_OF_MEMORY;
  set.post_fields = nullptr;
  set.method = request_method::post;
  return code;
}

WEXAcode set_post_size(WEXA& transfer, const option_value& value) {
  // A larger size would reach beyond the copy.
  if (value.number > transfer.set.post_size)
    transfer.set.post_copy.reset();
  return number<&settings::post_size, unknown_size>(transfer, value);
}

WEXAcode set_mime_post(WEXA& transfer, const option_value& value) {
  if (!transfer.mime_post)
    transfer.mime_post = make_owned<wexa_mimepart>();
  if (const auto code =
          mime_set_subparts(*transfer.mime_post, static_cast<wexa_mime*>(value.pointer), false))
    return code;
  return switch_method<request_method::post_mime>(transfer, {.number = 1});
}

WEXAcode set_http_version(WEXA& transfer, const option_value& value) {
  if (value.number > WEXA_HTTP_VERSION_1_1)
    return WEXAE_UNSUPPORTED_PROTOCOL;
  return number<&settings::wanted_http_version, 0>(transfer, value);
}

WEXAcode set_accept_encoding(WEXA& transfer, const option_value& value) {
  const bool all = value.text() && !*value.text();
  auto& slot = transfer.set.accept_encoding;
  const auto code = setstropt(slot, all ? encodings_list().c_str() : value.text());
  return code ? code : refuse_line_end(slot);
}

WEXAcode set_login(WEXA& transfer, const option_value& value) {
  optional_text user;
  optional_text password;
  if (value.text()) {
    if (is_too_long(value.text()))
      return WEXAE_BAD_ARGUMENT;
    const auto login = split_at_first(value.text(), ':');
    user = login.before;
    password = login.after;
  }
  transfer.set.user = std::move(user);
  transfer.set.password = std::move(password);
  return WEXAE_OK;
}

WEXAcode check_http_auth(WEXA& /*transfer*/, const option_value& value) {
  constexpr long accepted = (WEXAAUTH_ONLY - 1) & ~(WEXAAUTH_GSSNEGOTIATE | WEXAAUTH_NTLM);
  return value.number == WEXAAUTH_NONE || (value.number & accepted) ? WEXAE_OK : WEXAE_NOT_BUILT_IN;
}

WEXAcode set_interface(WEXA& transfer, const option_value& value) {
  interface_choice parsed;
  if (const auto code = value.text() ? parse_interface(value.text(), parsed) : WEXAE_OK)
    return code;
  transfer.set.bind_to = std::move(parsed);
  return WEXAE_OK;
}

WEXAcode set_resolve(WEXA& transfer, const option_value& value) {
  transfer.state.pending_resolve = transfer.set.resolve =
      static_cast<const wexa_slist*>(value.pointer);
  return WEXAE_OK;
}

WEXAcode set_tls_versions(WEXA& transfer, const option_value& value) {
  const auto minimum = value.number % (1 << WEXA_SSLVERSION_MAX_SHIFT);
  const auto maximum = value.number - minimum;
  if (value.number < 0 || minimum == WEXA_SSLVERSION_SSLv2 || minimum == WEXA_SSLVERSION_SSLv3 ||
      minimum > WEXA_SSLVERSION_TLSv1_3 || maximum > WEXA_SSLVERSION_MAX_TLSv1_3)
    return WEXAE_BAD_ARGUMENT;
  transfer.set.tls.min_version = minimum;
  transfer.set.tls.max_version = maximum;
  return WEXAE_OK;
}

WEXAcode set_engine(WEXA& transfer, const option_value& value) {
  if (!value.text() || !*value.text())
    return WEXAE_OK;
  const auto code = text<&tls_config::crypto_engine>(transfer, value);
  return code ? code : tls_engine_set(transfer, value.text());
}

WEXAcode set_default_engine(WEXA& transfer, const option_value& /*value*/) {
  transfer.set.tls.crypto_engine.reset();
  return tls_engine_set_default(transfer);
}

WEXAcode tls_conn_config_refresh(WEXA& transfer) {
  if (transfer.conn) {
    for (const auto check :
         {&tls_config::verify_peer, &tls_config::verify_host, &tls_config::verify_status})
      transfer.conn->tls.*check = transfer.set.tls.*check;
  }
  return WEXAE_OK;
}

WEXAcode set_buffer_size(WEXA& transfer, const option_value& value) {
  transfer.set.buffer_size = value.number < 1
                                 ? default_buffer_size
                                 : std::clamp(value.number, min_buffer_size, max_buffer_size);
  return WEXAE_OK;
}

WEXAcode set_upload_buffer_size(WEXA& transfer, const option_value& value) {
  transfer.set.upload_buffer_size =
      std::clamp(value.number, min_upload_buffer_size, max_upload_buffer_size);
  return WEXAE_OK;
}

WEXAcode set_error_stream(WEXA& transfer, const option_value& value) {
  transfer.set.error_stream = value.pointer ? static_cast<std::FILE*>(value.pointer) : stderr;
  return WEXAE_OK;
}

WEXAcode set_share(WEXA& transfer, const option_value& value) {
  // A connection has to go back to the pool that it came from.
  if (transfer.conn)
    return WEXAE_BAD_ARGUMENT;
  share_set(transfer, static_cast<WEXASH*>(value.pointer));
  return WEXAE_OK;
}

WEXAcode refuse_transfer(WEXA& /*transfer*/, const option_value& value) {
  const auto* other = static_cast<const WEXA*>(value.pointer);
  return !other || WEXA::is_live(other) ? WEXAE_NOT_BUILT_IN : WEXAE_OK;
}

WEXAcode unread_text(WEXA& /*transfer*/, const option_value& value) {
  return value.text() && is_too_long(value.text()) ? WEXAE_BAD_ARGUMENT : WEXAE_OK;
}

WEXAcode protocol_list_parse(std::string_view list, long& mask) {
  if (equal_ignoring_case(list, "all")) {
    mask = WEXAPROTO_ALL;
    return WEXAE_OK;
  }
  for (mask = 0; !list.empty(); consume(list, ',')) {
    const auto name = take_until(list, ",");
    if (const auto* scheme = find_scheme(name))
      mask |= scheme->protocol;
    else if (!name.empty())
      return WEXAE_UNSUPPORTED_PROTOCOL;
  }
  return mask != 0 ? WEXAE_OK : WEXAE_BAD_ARGUMENT;
}

} // namespace wexa::option_kinds
