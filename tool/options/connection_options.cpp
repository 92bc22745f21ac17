// The options of sockets, TLS, FTP and SSH.
#include <algorithm>
#include <span>

#include "config/messages.h"
#include "options/handlers.h"
#include "wexax/scan.h"

namespace tool::handle {
namespace {

struct named_value {
  std::string_view name;
  long value;
};

constexpr named_value service_types[] = {
    {"AF11", 40},         {"AF12", 48},     {"AF13", 56},   {"AF21", 72},       {"AF22", 80},
    {"AF23", 88},         {"AF31", 104},    {"AF32", 112},  {"AF33", 120},      {"AF41", 136},
    {"AF42", 144},        {"AF43", 152},    {"CE", 3},      {"CS0", 0},         {"CS1", 32},
    {"CS2", 64},          {"CS3", 96},      {"CS4", 128},   {"CS5", 160},       {"CS6", 192},
    {"CS7", 224},         {"ECT0", 2},      {"ECT1", 1},    {"EF", 184},        {"LE", 4},
    {"LOWCOST", 2},       {"LOWDELAY", 16}, {"MINCOST", 2}, {"RELIABILITY", 4}, {"THROUGHPUT", 8},
    {"VOICE-ADMIT", 176},
};
constexpr long max_service_type = 255;

constexpr named_value tls_maximums[] = {
    {"default", WEXA_SSLVERSION_MAX_DEFAULT}, {"1.0", WEXA_SSLVERSION_MAX_TLSv1_0},
    {"1.1", WEXA_SSLVERSION_MAX_TLSv1_1},     {"1.2", WEXA_SSLVERSION_MAX_TLSv1_2},
    {"1.3", WEXA_SSLVERSION_MAX_TLSv1_3},
};

constexpr named_value ftp_methods[] = {
    {"multicwd", WEXAFTPMETHOD_MULTICWD},
    {"nocwd", WEXAFTPMETHOD_NOCWD},
    {"singlecwd", WEXAFTPMETHOD_SINGLECWD},
};

constexpr named_value ccc_modes[] = {
    {"passive", WEXAFTPSSL_CCC_PASSIVE},
    {"active", WEXAFTPSSL_CCC_ACTIVE},
};

constexpr named_value delegations[] = {
    {"none", WEXAGSSAPI_DELEGATION_NONE},
    {"policy", WEXAGSSAPI_DELEGATION_POLICY},
    {"always", WEXAGSSAPI_DELEGATION_ALWAYS},
};

bool find_value(std::span<const named_value> table, std::string_view name, long& out) {
  const auto row = std::ranges::find(table, name, &named_value::name);
  if (row != table.end())
    out = row->value;
  return row != table.end();
}

/// The method that the option names in any case; for an unknown name, the table's first.
long choose_method(const option_call& call, std::span<const named_value> methods,
                   std::string_view subject, std::string_view fallback) {
  long method = methods.front().value;
  if (!find_value(methods, wexax::ascii_lower_copy<std::string>(call.value), method))
    tool_warning(call.global, "unrecognized %s method '%s', using %s", subject, call.value,
                 fallback);
  return method;
}

param_result set_certificate(tls_settings& tls, std::string_view text) {
  certificate_argument parts = split_certificate(text);
  tls.cert = std::move(parts.name);
  if (parts.password)
    tls.key_password = std::move(parts.password);
  return param_result::ok;
}

} // namespace

param_result cert(const option_call& call) {
  return set_certificate(call.config.tls, call.value);
}

param_result check_resolver(const option_call& call) {
  return call.global.library.record().ares_number ? param_result::ok
                                                  : param_result::library_lacks_feature;
}

param_result check_tls_auth_type(const option_call& call) {
  return call.value == "SRP" ? param_result::ok : param_result::library_lacks_feature;
}

param_result delegation(const option_call& call) {
  call.config.delegation = choose_method(call, delegations, "delegation", "none");
  return param_result::ok;
}

param_result doh_url(const option_call& call) {
  call.config.doh_url = call.value.empty() ? std::nullopt : optional_text(call.value);
  return param_result::ok;
}

param_result engine(const option_call& call) {
  return call.value == "list" ? param_result::engines_requested
                              : set_text<&operation_config::engine>(call);
}

param_result ftp_method(const option_call& call) {
  call.config.ftp_method = choose_method(call, ftp_methods, "ftp file", "default");
  return param_result::ok;
}

param_result ftp_pasv(const option_call& call) {
  call.config.ftp_port.reset();
  return param_result::ok;
}

param_result ftp_ssl_ccc(const option_call& call) {
  if (call.config.ftp_ssl_ccc_mode == WEXAFTPSSL_CCC_NONE)
    call.config.ftp_ssl_ccc_mode = WEXAFTPSSL_CCC_PASSIVE;
  return set_flag<&operation_config::ftp_ssl_ccc>(call);
}

param_result ftp_ssl_ccc_mode(const option_call& call) {
  call.config.ftp_ssl_ccc_mode = choose_method(call, ccc_modes, "ftp CCC", "default");
  return ftp_ssl_ccc(call);
}

param_result hostpubmd5(const option_call& call) {
  constexpr std::size_t md5_digits = 32;
  const param_result result = set_text<&operation_config::hostpubmd5>(call);
  return failed(result) || call.value.size() == md5_digits ? result : param_result::bad_use;
}

param_result ip_tos(const option_call& call) {
  if (find_value(service_types, call.value, call.config.ip_tos))
    return param_result::ok;
  return set_number<&operation_config::ip_tos, max_service_type>(call);
}

param_result local_port(const option_call& call) {
  const auto ports = parse_port_range(call.value);
  if (!ports)
    return param_result::bad_use;
  call.config.local_port = ports->first;
  call.config.local_port_count = ports->count;
  return param_result::ok;
}

param_result proxy(const option_call& call) {
  if (call.config.proxy_type != proxy_type_https_http2)
    call.config.proxy_type = WEXAPROXY_HTTP;
  return set_text_or_blank<&operation_config::proxy>(call);
}

param_result proxy_cert(const option_call& call) {
  return set_certificate(call.config.proxy_tls, call.value);
}

param_result quote(const option_call& call) {
  std::string_view command = call.value;
  if (wexax::consume(command, '+'))
    call.config.prequote.append(command);
  else if (wexax::consume(command, '-'))
    call.config.postquote.append(command);
  else
    call.config.quote.append(command);
  return param_result::ok;
}

param_result ssl(const option_call& call) {
  if (call.on)
    tool_warning(call.global, "--%s is an insecure option, consider --ssl-reqd instead", call.name);
  return set_flag<&operation_config::ssl>(call);
}

param_result tls_max(const option_call& call) {
  return find_value(tls_maximums, call.value, call.config.tls_max) ? param_result::ok
                                                                   : param_result::bad_use;
}

} // namespace tool::handle
