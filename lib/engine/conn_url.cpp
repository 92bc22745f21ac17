#include "engine/conn_url.h"

#include "ftp/ftp.h"
#include "http/http.h"
#include "ssh/ssh.h"
#include "url/escape.h"

namespace wexa {
namespace {

constexpr std::size_t max_host_length = 65535;

// What FTP servers expect of a guest. It is no secret, and WEXAOPT_PASSWORD replaces it.
constexpr std::string_view anonymous_user = "anonymous";
constexpr std::string_view anonymous_password = "guest@wexa.test";

const protocol_handler* get_scheme_handler(std::string_view name) {
  constexpr std::array handlers{http_handler, https_handler, ftp_handler,
                                ftps_handler, scp_handler,   sftp_handler};
  const scheme* wanted = find_scheme(name);
  for (const auto handler : handlers)
    if (&handler().scheme == wanted)
      return &handler();
  return nullptr;
}

WEXAcode conn_find_protocol(WEXA& transfer, connection& conn, std::string_view name) {
  const bool redirected = transfer.state.following_redirect;
  const long allowed = transfer.set.allowed_protocols &
                       (redirected ? transfer.set.redirect_protocols : WEXAPROTO_ALL);
  conn.handler = get_scheme_handler(name);
  if (conn.handler && (conn.scheme().protocol & allowed))
    return WEXAE_OK;
  return fail(transfer, WEXAE_UNSUPPORTED_PROTOCOL, "Protocol \"%s\" %s%s", name,
              conn.handler ? "disabled" : "not supported", redirected ? " (in redirect)" : "");
}

/// Fills `parsed_url`, and puts the effective URL into its normal form.
WEXAcode parse_effective_url(WEXA& transfer) {
  const settings& set = transfer.set;
  transfer_state& state = transfer.state;
  if (set.url_handle && !state.following_redirect) {
    state.parsed_url = *set.url_handle;
    return WEXAE_OK;
  }
  if (!state.url)
    return WEXAE_BAD_URL;
  if (set.default_protocol && !leading_scheme(*state.url, true))
    state.url = wexa::format("%s://%s", *set.default_protocol, *state.url);

  const unsigned flags = WEXAUF_GUESS_SCHEME | WEXAUF_ANY_SCHEME |
                         (set.path_as_is ? WEXAUF_KEEP_DOTS : 0) |
                         (set.disallow_user_in_url ? WEXAUF_NO_USER : 0);
  state.parsed_url = {};
  if (const auto code = state.parsed_url.set(WEXAUP_URL, *state.url, flags))
    return fail(transfer, to_transfer_code(code), "URL rejected: %s", code_text(code));
  string normal;
  if (const auto code = state.parsed_url.get(WEXAUP_URL, normal))
    return to_transfer_code(code);
  state.url = std::move(normal);
  return WEXAE_OK;
}

WEXAcode take_host(WEXA& transfer, connection& conn) {
  std::string_view host = view_or_empty(transfer.state.parsed_url.host);
  if (host.size() > max_host_length)
    return fail(transfer, WEXAE_BAD_URL, "Too long hostname (maximum is %d)", max_host_length);
  conn.ipv6_literal = consume(host, '[');
  conn.host = conn.ipv6_literal ? take_until(host, "]") : host;
  return WEXAE_OK;
}

/// The options go before the URL. They are never written into it, where they would show in the
/// effective URL after a redirect.
WEXAcode take_login(WEXA& transfer, connection& conn) {
  const settings& set = transfer.set;
  transfer_state& state = transfer.state;
  const WEXAU& url = state.parsed_url;
  const auto decode_into = [&](optional_text& text, std::string_view encoded) {
    text = percent_decode(encoded, conn.scheme().login_per_request ? refuse::nul : refuse::control);
    return text.has_value();
  };
  if (!set.password && url.password && !decode_into(state.password, *url.password))
    return WEXAE_BAD_URL;
  if (!set.user && url.user && !decode_into(state.user, *url.user))
    return WEXAE_BAD_URL;
  // A password alone is no anonymous login. One that a redirect kept has its user already.
  if (state.password && !state.user)
    state.user.emplace();

  const bool anonymous = conn.scheme().anonymous_by_default && !state.user;
  conn.user = anonymous ? anonymous_user : view_or_empty(state.user);
  conn.password = anonymous && !state.password ? anonymous_password : view_or_empty(state.password);
  conn.sasl_authzid = set.sasl_authzid;
  conn.bearer_token = set.bearer_token;
  return WEXAE_OK;
}

void take_port(WEXA& transfer, connection& conn) {
  WEXAU& url = transfer.state.parsed_url;
  // Written into the URL, so that a relative redirect stays on this port.
  if (transfer.set.port != 0 && transfer.state.allow_port_option)
    url.port = wexa::format("%d", transfer.set.port);
  conn.remote_port = url.port_or_default().value_or(conn.scheme().default_port);
}

WEXAcode take_path_and_query(transfer_state& state) {
  if (const auto code = state.parsed_url.get(WEXAUP_PATH, state.path, WEXAUF_ENCODE))
    return to_transfer_code(code);
  if (state.parsed_url.get(WEXAUP_QUERY, state.query.emplace()) != WEXAUE_OK)
    state.query.reset();
  return WEXAE_OK;
}

} // namespace

WEXAcode conn_parse_url(WEXA& transfer, connection& conn) {
  if (const auto code = parse_effective_url(transfer))
    return code;
  if (const auto code = take_host(transfer, conn))
    return code;
  if (const auto code =
          conn_find_protocol(transfer, conn, view_or_empty(transfer.state.parsed_url.scheme)))
    return code;
  if (conn.host.empty())
    return WEXAE_BAD_URL;
  if (const auto code = take_login(transfer, conn))
    return code;
  take_port(transfer, conn);
  return take_path_and_query(transfer.state);
}

} // namespace wexa
