// The options that do more than fill one member.
#pragma once

#include "engine/option_kinds.h"

namespace wexa::option_kinds {

// The request
WEXAcode set_no_body(WEXA& transfer, const option_value& value);
WEXAcode set_get(WEXA& transfer, const option_value& value);
WEXAcode set_post_fields(WEXA& transfer, const option_value& value);
WEXAcode copy_post_fields(WEXA& transfer, const option_value& value);
WEXAcode set_post_size(WEXA& transfer, const option_value& value);
WEXAcode set_mime_post(WEXA& transfer, const option_value& value);
WEXAcode set_http_version(WEXA& transfer, const option_value& value);
WEXAcode set_accept_encoding(WEXA& transfer, const option_value& value);
WEXAcode set_login(WEXA& transfer, const option_value& value);
WEXAcode check_http_auth(WEXA& transfer, const option_value& value);

// The connection
WEXAcode set_interface(WEXA& transfer, const option_value& value);
WEXAcode set_resolve(WEXA& transfer, const option_value& value);
WEXAcode set_tls_versions(WEXA& transfer, const option_value& value);
WEXAcode set_engine(WEXA& transfer, const option_value& value);
WEXAcode set_default_engine(WEXA& transfer, const option_value& value);
/// Lets a connection that the transfer already has see its three verify settings.
WEXAcode tls_conn_config_refresh(WEXA& transfer);

// The handle
WEXAcode set_buffer_size(WEXA& transfer, const option_value& value);
WEXAcode set_upload_buffer_size(WEXA& transfer, const option_value& value);
WEXAcode set_error_stream(WEXA& transfer, const option_value& value);
WEXAcode set_share(WEXA& transfer, const option_value& value);
WEXAcode refuse_transfer(WEXA& transfer, const option_value& value);
/// A text that is checked, but that nothing reads.
WEXAcode unread_text(WEXA& transfer, const option_value& value);

/// Chooses a method that has a body, or with 0 goes back to GET.
template <request_method Method>
WEXAcode switch_method(WEXA& transfer, const option_value& value) {
  transfer.set.method = value.number ? Method : request_method::get;
  transfer.set.no_body &= !value.number;
  return WEXAE_OK;
}

/// A text of which the transfer has a current value too, that a redirect may have changed.
template <auto Setting, auto Current, setter Set = text<Setting>>
WEXAcode current_text(WEXA& transfer, const option_value& value) {
  const auto code = Set(transfer, value);
  transfer.state.*Current = transfer.set.*Setting;
  return code;
}

template <bool Abstract>
WEXAcode set_unix_socket(WEXA& transfer, const option_value& value) {
  transfer.set.abstract_unix_socket = Abstract;
  return text<&settings::unix_socket_path>(transfer, value);
}

/// After a failure `mask` holds the protocols read until then, and so never allows more.
WEXAcode protocol_list_parse(std::string_view list, long& mask);

template <auto Member, long Default>
WEXAcode protocol_list(WEXA& transfer, const option_value& value) {
  transfer.set.*Member = Default;
  return value.text() ? protocol_list_parse(value.text(), transfer.set.*Member) : WEXAE_OK;
}

} // namespace wexa::option_kinds
