#include "report/write_out_variables.h"

#include <algorithm>
#include <variant>

#include "expand/json.h"
#include "wexax/format.h"
#include "wexax/growbuf.h"

namespace tool {
namespace {

constexpr std::size_t certificates_cap = 0x40000;
constexpr long long microseconds_per_second = 1000000;

/// A number as it is written in a plain report and in JSON.
struct number {
  std::string text;
  std::string json = text;
};

/// A variable may have no value for a transfer.
using value = std::variant<std::monostate, std::string, number>;

value text_value(const char* text) {
  return text ? value(text) : value();
}

value integer(long long count) {
  return number{std::to_string(count)};
}

const char* info_text(const transfer_facts& facts, WEXAinfo id) {
  return transfer_info<const char*>(facts.handle, id).value_or(nullptr);
}

template <WEXAinfo Id>
value info(const transfer_facts& facts) {
  constexpr int id_class = Id & WEXAINFOCLASS_MASK;
  if constexpr (id_class == WEXAINFOCLASS_TEXT) {
    return text_value(info_text(facts, Id));
  } else {
    using type = std::conditional_t<id_class == WEXAINFOCLASS_LONG, long, wexa_off_t>;
    const auto count = transfer_info<type>(facts.handle, Id);
    return count ? integer(*count) : value();
  }
}

template <WEXAinfo Id>
value status(const transfer_facts& facts) {
  const auto code = transfer_info<long>(facts.handle, Id);
  return code ? number{wexax::format("%03ld", *code), std::to_string(*code)} : value();
}

template <WEXAinfo Id>
value seconds(const transfer_facts& facts) {
  const auto time = transfer_info<wexa_off_t>(facts.handle, Id);
  if (!time)
    return {};
  return number{wexax::format("%llu.%06llu", *time / microseconds_per_second,
                              *time % microseconds_per_second)};
}

template <auto Member>
value counter(const transfer_facts& facts) {
  return integer(facts.*Member);
}

template <auto Member>
value fact(const transfer_facts& facts) {
  return text_value(c_str(facts.*Member));
}

value part_of(const char* url, WEXAUpart part) {
  url_handle parsed;
  if (!url || parsed.set(WEXAUP_URL, url, WEXAUF_GUESS_SCHEME | WEXAUF_ANY_SCHEME))
    return {};
  return text_value(c_str(parsed.part(part, WEXAUF_DEFAULT_PORT)));
}

template <WEXAUpart Part>
value url_part(const transfer_facts& facts) {
  return part_of(c_str(facts.url), Part);
}

template <WEXAUpart Part>
value effective_url_part(const transfer_facts& facts) {
  return facts.url ? part_of(info_text(facts, WEXAINFO_EFFECTIVE_URL), Part) : value();
}

const wexa_certinfo* cert_info(const transfer_facts& facts) {
  return transfer_info<wexa_certinfo*>(facts.handle, WEXAINFO_CERTINFO).value_or(nullptr);
}

value certificate_count(const transfer_facts& facts) {
  const auto* chain = cert_info(facts);
  return integer(chain ? chain->count : 0);
}

value certificates(const transfer_facts& facts) {
  constexpr std::string_view pem_label = "cert:";
  const auto* chain = cert_info(facts);
  if (!chain)
    return {};
  wexax::growbuf text(certificates_cap);
  for (const wexa_slist* node : std::span(chain->certificates, chain->count)) {
    for (; node; node = node->next) {
      std::string_view line = node->data;
      if (wexax::starts_with_ignoring_case(line, pem_label))
        line.remove_prefix(pem_label.size());
      if (text.printf("%s%s", line, line.ends_with('\n') ? "" : "\n"))
        return {};
    }
  }
  return text.take();
}

value error_message(const transfer_facts& facts) {
  if (!facts.result)
    return {};
  return std::string(facts.error_text.empty() ? wexa_easy_error_text(facts.result)
                                              : facts.error_text);
}

value http_version(const transfer_facts& facts) {
  constexpr std::pair<long, const char*> names[] = {
      {WEXA_HTTP_VERSION_NONE, "0"}, {WEXA_HTTP_VERSION_1_0, "1"}, {WEXA_HTTP_VERSION_1_1, "1.1"},
      {WEXA_HTTP_VERSION_2_0, "2"},  {WEXA_HTTP_VERSION_3, "3"},
  };
  const auto used = transfer_info<long>(facts.handle, WEXAINFO_HTTP_VERSION);
  for (const auto& [version, name] : names)
    if (used == version)
      return name;
  return {};
}

struct writeout_var {
  std::string_view name;
  value (*fetch)(const transfer_facts&);
};

/// In the order of the JSON object.
constexpr writeout_var variables[] = {
    {"certs", certificates},
    {"conn_id", info<WEXAINFO_CONN_ID>},
    {"content_type", info<WEXAINFO_CONTENT_TYPE>},
    {"errormsg", error_message},
    {"exitcode", counter<&transfer_facts::result>},
    {"filename_effective", fact<&transfer_facts::output_name>},
    {"ftp_entry_path", info<WEXAINFO_FTP_ENTRY_PATH>},
    {"http_code", status<WEXAINFO_RESPONSE_CODE>},
    {"http_connect", status<WEXAINFO_TUNNEL_RESPONSE_CODE>},
    {"http_version", http_version},
    {"local_ip", info<WEXAINFO_LOCAL_IP>},
    {"local_port", info<WEXAINFO_LOCAL_PORT>},
    {"method", info<WEXAINFO_METHOD>},
    {"num_certs", certificate_count},
    {"num_connects", info<WEXAINFO_NUM_CONNECTS>},
    {"num_headers", counter<&transfer_facts::header_count>},
    {"num_redirects", info<WEXAINFO_NUM_REDIRECTS>},
    {"num_retries", counter<&transfer_facts::retry_count>},
    {"proxy_ssl_verify_result", info<WEXAINFO_PROXY_SSL_VERIFY_RESULT>},
    {"proxy_used", info<WEXAINFO_PROXY_USED>},
    {"redirect_url", info<WEXAINFO_REDIRECT_URL>},
    {"referer", info<WEXAINFO_REFERER>},
    {"remote_ip", info<WEXAINFO_REMOTE_IP>},
    {"remote_port", info<WEXAINFO_REMOTE_PORT>},
    {"response_code", status<WEXAINFO_RESPONSE_CODE>},
    {"scheme", info<WEXAINFO_SCHEME>},
    {"size_download", info<WEXAINFO_SIZE_DOWNLOAD>},
    {"size_header", info<WEXAINFO_SIZE_HEADER>},
    {"size_request", info<WEXAINFO_SIZE_REQUEST>},
    {"size_upload", info<WEXAINFO_SIZE_UPLOAD>},
    {"speed_download", info<WEXAINFO_SPEED_DOWNLOAD>},
    {"speed_upload", info<WEXAINFO_SPEED_UPLOAD>},
    {"ssl_verify_result", info<WEXAINFO_SSL_VERIFY_RESULT>},
    {"time_appconnect", seconds<WEXAINFO_TIME_APPCONNECT>},
    {"time_connect", seconds<WEXAINFO_TIME_CONNECT>},
    {"time_namelookup", seconds<WEXAINFO_TIME_NAMELOOKUP>},
    {"time_posttransfer", seconds<WEXAINFO_TIME_POSTTRANSFER>},
    {"time_pretransfer", seconds<WEXAINFO_TIME_PRETRANSFER>},
    {"time_redirect", seconds<WEXAINFO_TIME_REDIRECT>},
    {"time_starttransfer", seconds<WEXAINFO_TIME_STARTTRANSFER>},
    {"time_total", seconds<WEXAINFO_TIME_TOTAL>},
    {"url", fact<&transfer_facts::url>},
    {"url.fragment", url_part<WEXAUP_FRAGMENT>},
    {"url.host", url_part<WEXAUP_HOST>},
    {"url.options", url_part<WEXAUP_OPTIONS>},
    {"url.password", url_part<WEXAUP_PASSWORD>},
    {"url.path", url_part<WEXAUP_PATH>},
    {"url.port", url_part<WEXAUP_PORT>},
    {"url.query", url_part<WEXAUP_QUERY>},
    {"url.scheme", url_part<WEXAUP_SCHEME>},
    {"url.user", url_part<WEXAUP_USER>},
    {"url.zoneid", url_part<WEXAUP_ZONEID>},
    {"url_effective", info<WEXAINFO_EFFECTIVE_URL>},
    {"urle.fragment", effective_url_part<WEXAUP_FRAGMENT>},
    {"urle.host", effective_url_part<WEXAUP_HOST>},
    {"urle.options", effective_url_part<WEXAUP_OPTIONS>},
    {"urle.password", effective_url_part<WEXAUP_PASSWORD>},
    {"urle.path", effective_url_part<WEXAUP_PATH>},
    {"urle.port", effective_url_part<WEXAUP_PORT>},
    {"urle.query", effective_url_part<WEXAUP_QUERY>},
    {"urle.scheme", effective_url_part<WEXAUP_SCHEME>},
    {"urle.user", effective_url_part<WEXAUP_USER>},
    {"urle.zoneid", effective_url_part<WEXAUP_ZONEID>},
    {"urlnum", counter<&transfer_facts::url_number>},
    {"xfer_id", info<WEXAINFO_XFER_ID>},
};
static_assert(std::ranges::is_sorted(variables, {}, &writeout_var::name));

std::string as_text(const value& content) {
  if (const auto* digits = std::get_if<number>(&content))
    return digits->text;
  const auto* text = std::get_if<std::string>(&content);
  return text ? *text : "";
}

std::string as_json(const value& content) {
  if (const auto* digits = std::get_if<number>(&content))
    return digits->json;
  const auto* text = std::get_if<std::string>(&content);
  return text ? json_string(*text) : "null";
}

std::string write_out_json(const transfer_facts& facts) {
  std::string object = "{";
  for (const auto& variable : variables)
    wexax::append_format(object, "\"%s\":%s,", variable.name, as_json(variable.fetch(facts)));
  return object + "\"wexa_version\":" + json_string(wexa_version_text()) + '}';
}

} // namespace

std::optional<std::string> write_out_text(std::string_view name, const transfer_facts& facts) {
  if (name == "json")
    return write_out_json(facts);
  const auto* variable = std::ranges::lower_bound(variables, name, {}, &writeout_var::name);
  if (variable == std::end(variables) || variable->name != name)
    return std::nullopt;
  return as_text(variable->fetch(facts));
}

} // namespace tool
