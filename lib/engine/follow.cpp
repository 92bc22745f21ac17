/*
 * Issues the next request of a transfer, either to a redirect's target or as a repeat after a
 * connection died. A redirect is done in one call: the location is resolved against the last URL,
 * credentials are dropped if the server changes, the method may change, and the request restarts.
 * A retry takes two: retry_request() counts it and marks the connection and the request, and
 * follow_retry() restarts later. Both paths meet in restart_request(), and both keep their count
 * in the transfer's state.
 */
#include "engine/follow.h"

#include "net/connection.h"

namespace wexa {
namespace {

constexpr int max_retries = 5;

constexpr int moved_permanently = 301;
constexpr int found = 302;
constexpr int see_other = 303;

optional_text url_text(const WEXAU& url) {
  string text;
  return url.get(WEXAUP_URL, text) ? std::nullopt : optional_text(std::move(text));
}

optional_text referer_of(std::string_view current_url) {
  WEXAU url;
  if (url.set(WEXAUP_URL, current_url))
    return std::nullopt;
  // The next server must learn neither the login nor the fragment. The mark for an empty fragment
  // is kept apart from its text, so it is cleared as well.
  url.user = url.password = url.fragment = std::nullopt;
  url.empty_fragment = false;
  return url_text(url);
}

/// Tells whether the URL leads to another server than that of the last request, and how.
bool leaves_server(WEXA& transfer, const WEXAU& from, const WEXAU& to) {
  const transfer_info& last = transfer.info;
  const bool port_option = transfer.set.port != 0 && transfer.state.allow_port_option;
  const int port = port_option ? transfer.set.port : to.port_or_default().value_or(0);
  if (port != last.remote_port)
    info_message(transfer, "Clear auth, redirects to port from %u to %u", last.remote_port, port);
  else if (find_scheme(view_or_empty(to.scheme)) != last.scheme)
    info_message(transfer, "Clear auth, redirects scheme from %s to %s", last.scheme->name,
                 view_or_empty(to.scheme));
  else if (!equal_ignoring_case(view_or_empty(from.host), view_or_empty(to.host)))
    info_message(transfer, "Clear auth, redirects to host from %s to %s", view_or_empty(from.host),
                 view_or_empty(to.host));
  else
    return false;
  return true;
}

/// Browsers turn a POST into a GET after 301 and 302, and servers have come to count on it.
bool switches_to_get(const WEXA& transfer) {
  const request_method method = transfer.state.method;
  const auto keeps_post = [&](long bit) { return (transfer.set.keep_post & bit) != 0; };
  switch (transfer.info.response_code) {
  case moved_permanently:
    return is_post(method) && !keeps_post(WEXA_KEEP_POST_301);
  case found:
    return is_post(method) && !keeps_post(WEXA_KEEP_POST_302);
  case see_other:
    // Every method but GET changes here, while 301 and 302 touch only a POST: a PUT becomes a GET
    // after 303 and stays a PUT after 301.
    return method != request_method::get && !(is_post(method) && keeps_post(WEXA_KEEP_POST_303));
  default:
    return false;
  }
}

void switch_to_get(WEXA& transfer) {
  if (transfer.info.response_code == see_other)
    info_message(transfer, "Switch to %s", transfer.set.no_body ? "HEAD" : "GET");
  else
    info_message(transfer, "Switch from POST to GET");
  // This holds even where HEAD was logged: set.no_body, not the method, then makes it a HEAD.
  transfer.state.method = request_method::get;
  transfer.req.rewind_scheduled = false;
}

void announce_request(WEXA& transfer) {
  if (transfer.set.verbose)
    info_message(transfer, "Issue another request to this URL: '%s'",
                 url_hiding_password(view_or_empty(transfer.state.url)));
}

WEXAcode restart_request(WEXA& transfer) {
  // Retries pass through here too, so they also stamp the redirect timer.
  progress_stamp(transfer, progress_timer::redirect);
  progress_reset(transfer);
  return req_start(transfer);
}

} // namespace

WEXAcode follow_redirect(WEXA& transfer, std::string_view location) {
  const settings& set = transfer.set;
  transfer_state& state = transfer.state;
  // A negative limit means none, and 0 refuses the first redirect. With 3, the counts 0, 1 and 2
  // pass and the fourth redirect fails, its target still recorded for the program to ask for.
  if (set.max_redirects >= 0 && state.redirects >= set.max_redirects) {
    record_redirect(transfer, location);
    return fail(transfer, WEXAE_TOO_MANY_REDIRECTS, "Maximum (%ld) redirects followed",
                set.max_redirects);
  }
  ++state.redirects;
  // This has to precede the change of state.url below, which still names the page that redirected.
  if (set.auto_referer)
    state.referer = referer_of(view_or_empty(state.url));
  // The option belongs to the first server. A repeated request names that server's URL again.
  if ((leading_scheme(location, false) || location.starts_with("//")) &&
      transfer.info.response_code / 100 == found / 100)
    state.allow_port_option = false;

  WEXAU target = state.parsed_url;
  const unsigned flags =
      WEXAUF_ALLOW_SPACE | WEXAUF_ENCODE | (set.path_as_is ? WEXAUF_KEEP_DOTS : 0);
  if (const auto code = target.set(WEXAUP_URL, location, flags))
    return fail(transfer, to_transfer_code(code), "The redirect target URL could not be parsed: %s",
                code_text(code));
  // With unrestricted_auth the servers are not even compared. Once dropped, the login is not
  // restored here by a later redirect back to the first server.
  if (!set.unrestricted_auth && leaves_server(transfer, state.parsed_url, target)) {
    state.user = state.password = std::nullopt;
    state.login_dropped = true;
  }
  state.url = url_text(target);

  announce_request(transfer);
  // Before the restart, which would rewind a body that is no longer wanted.
  if (switches_to_get(transfer))
    switch_to_get(transfer);
  return restart_request(transfer);
}

void record_redirect(WEXA& transfer, std::string_view location) {
  WEXAU target = transfer.state.parsed_url;
  // Any scheme will do, since nothing connects to this URL. A location that cannot be parsed is
  // kept as it came.
  transfer.info.redirect_url =
      target.set(WEXAUP_URL, location, WEXAUF_ANY_SCHEME) ? string(location) : url_text(target);
}

bool may_retry(const WEXA& transfer) {
  const request_state& req = transfer.req;
  // Other protocols receive nothing in an upload or a request without a body, even when it works.
  const bool expects_answer = transfer.conn->scheme().family == WEXAPROTO_HTTP ||
                              (!transfer.state.upload && !req.body_unwanted);
  // A single byte received, header or body, rules a retry out, as the peer was then still
  // answering. An HTTP upload on a reused connection with 0 bytes back may be retried; an upload
  // by another protocol may not.
  return transfer.conn->reused && expects_answer && req.bytecount == 0 && req.header_bytes == 0;
}

WEXAcode retry_request(WEXA& transfer) {
  // The test comes before the count, so a fifth retry is still granted and a sixth fails.
  if (transfer.state.retries >= max_retries)
    return fail(transfer, WEXAE_SEND_FAILED, "Connection died, tried %d times before giving up",
                max_retries);
  ++transfer.state.retries;
  info_message(transfer, "Connection died, retrying a fresh connect (retry count: %d)",
               transfer.state.retries);
  transfer.conn->close_after_use = true;
  transfer.conn->retrying = true;
  // Part of the body may already have gone out on the dead connection, so the next attempt has to
  // send it from its start.
  transfer.req.rewind_scheduled = true;
  return WEXAE_OK;
}

WEXAcode follow_retry(WEXA& transfer) {
  // The failure of the last attempt must not hide that of the next.
  transfer.state.error_buffer_written = false;
  if (transfer.set.error_buffer)
    transfer.set.error_buffer[0] = '\0';
  announce_request(transfer);
  return restart_request(transfer);
}

} // namespace wexa
