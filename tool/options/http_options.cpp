// The options that shape HTTP requests and judge their responses.
#include "config/input_files.h"
#include "config/messages.h"
#include "expand/form.h"
#include "options/handlers.h"
#include "wexax/scan.h"

namespace tool::handle {
namespace {

using file_reader = param_result (*)(std::string&, std::FILE*);

/// The option's value, or what `read` makes of the file that it names after an "@".
param_result value_or_file(const option_call& call, file_reader read, std::string& content) {
  std::string_view file = call.value;
  if (wexax::consume(file, '@'))
    return read_named_file(call.global, file, content, read);
  content = call.value;
  return param_result::ok;
}

/// Encodes "content", "=content", "name=content", "@file" or "name@file".
param_result encode_field(const option_call& call, std::string& field) {
  const bool from_file = !wexax::contains(call.value, '=');
  const auto [name, source] = wexax::split_at_first(call.value, from_file ? '@' : '=');
  if (!source) {
    field = form_encode(call.value);
    return param_result::ok;
  }
  std::string content(from_file ? "" : *source);
  if (from_file) {
    const param_result result = read_named_file(call.global, *source, content);
    if (failed(result) || content.empty())
      return result;
  }
  field = std::string(name) + (name.empty() ? "" : "=") + form_encode(content);
  return param_result::ok;
}

param_result add_data(operation_config& config, std::string data, std::string_view separator) {
  optional_text& body = config.post_data;
  if (!body || body->empty())
    body = std::move(data);
  else
    body->append(separator).append(data);
  return body->size() < max_data_size ? param_result::ok : param_result::no_memory;
}

param_result add_value_or_file(const option_call& call, file_reader read,
                               std::string_view separator) {
  std::string content;
  const param_result result = value_or_file(call, read, content);
  return failed(result) ? result : add_data(call.config, std::move(content), separator);
}

param_result add_form_field(const option_call& call, bool literal) {
  const bool added = form_parse(call.global, call.value, call.config.form, literal) &&
                     set_request_kind(call.config, request_kind::form);
  return added ? param_result::ok : param_result::bad_use;
}

param_result add_headers(const option_call& call, string_list& headers) {
  if (!call.value.starts_with('@')) {
    headers.append(call.value);
    return param_result::ok;
  }
  std::string content;
  if (const auto result = read_setting_file(call.global, call.name,
                                            std::string_view(call.value).substr(1), content);
      failed(result))
    return result;
  for (std::string_view rest = content; !rest.empty(); wexax::take(rest, 1))
    if (const auto line = wexax::take_until(rest, "\r\n"); !line.empty())
      headers.append(line);
  return param_result::ok;
}

} // namespace

param_result check_fail_mode(const option_call& call) {
  if (!call.config.fail || !call.config.fail_with_body)
    return param_result::ok;
  tool_error(call.global, "You must select either --fail or --fail-with-body, not both.");
  return param_result::bad_use;
}

param_result choose_http_version(const option_call& call, long version) {
  long& chosen = call.config.http_version;
  if (chosen != WEXA_HTTP_VERSION_NONE && chosen != version)
    tool_warning(call.global, "Overrides previous HTTP version option");
  chosen = version;
  return param_result::ok;
}

param_result compressed(const option_call& call) {
  const library_info& library = call.global.library;
  const bool can_decode =
      library.has(feature::libz) || library.has(feature::brotli) || library.has(feature::zstd);
  if (call.on && !can_decode)
    return param_result::library_lacks_feature;
  return set_flag<&operation_config::compressed>(call);
}

param_result cookie(const option_call& call) {
  const bool is_cookie = wexax::contains(call.value, '=');
  (is_cookie ? call.config.cookies : call.config.cookie_files).push_back(call.value);
  return param_result::ok;
}

param_result data(const option_call& call) {
  return add_value_or_file(call, read_file_text, "&");
}

param_result data_binary(const option_call& call) {
  return add_value_or_file(call, read_file_bytes, "&");
}

param_result data_raw(const option_call& call) {
  return add_data(call.config, call.value, "&");
}

param_result data_urlencode(const option_call& call) {
  std::string field;
  const param_result result = encode_field(call, field);
  return failed(result) ? result : add_data(call.config, std::move(field), "&");
}

param_result form(const option_call& call) {
  return add_form_field(call, false);
}

param_result form_string(const option_call& call) {
  return add_form_field(call, true);
}

param_result head(const option_call& call) {
  call.config.no_body = call.config.show_headers = call.on;
  const request_kind kind = call.on ? request_kind::head : request_kind::get;
  return set_request_kind(call.config, kind) ? param_result::ok : param_result::bad_use;
}

param_result header(const option_call& call) {
  return add_headers(call, call.config.headers);
}

param_result json(const option_call& call) {
  call.config.json_used = true;
  return add_value_or_file(call, read_file_bytes, "");
}

param_result max_redirs(const option_call& call) {
  constexpr long unlimited = -1;
  const param_result result = parse_long(call.config.max_redirs, call.value);
  return call.config.max_redirs < unlimited ? param_result::bad_number : result;
}

param_result proxy_header(const option_call& call) {
  return add_headers(call, call.config.proxy_headers);
}

param_result referer(const option_call& call) {
  const std::size_t suffix = call.value.find(";auto");
  const std::string text = call.value.substr(0, suffix);
  call.config.auto_referer = suffix != text.npos;
  call.config.referer = text.empty() ? std::nullopt : optional_text(text);
  return param_result::ok;
}

param_result url_query(const option_call& call) {
  std::string field;
  if (call.value.starts_with('+'))
    field = call.value.substr(1);
  else if (const auto result = encode_field(call, field); failed(result))
    return result;

  if (optional_text& query = call.config.url_query)
    query->append("&").append(field);
  else
    query = std::move(field);
  return param_result::ok;
}

} // namespace tool::handle
