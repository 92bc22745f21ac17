/*
 * Composes a request's head in one growing buffer and puts the readers for its body in place.
 * http_build_request() first refuses line breaks in the URL and in the program's headers, which
 * could otherwise add lines to the head, then sets up the body, since its length and coding decide
 * several header lines. head_builder writes the generated lines first and the program's after
 * them, with flags telling which of the latter are already covered. The first failure is kept and
 * ends all further output. The chunking and waiting readers are added once the head has been
 * built.
 */
#include "http/request.h"

#include <algorithm>

#include "base/slist.h"
#include "exchange/setup.h"
#include "http/chunked_reader.h"
#include "http/expect.h"
#include "http/fields.h"
#include "http/request_body.h"
#include "http/status_line.h"

namespace wexa {
namespace {

constexpr std::size_t max_request_head = 1048576;
/// A body above this size is worth a round trip to ask whether the server will take it.
constexpr wexa_off_t expect_100_threshold = 1048576;

// Any one sign of 1.0 is enough: from the transfer's state, the connection or the program's wish.
// The answer also decides whether a body may be chunked and whether to wait for a 100.
bool http_wants_1_1(const WEXA& transfer) {
  return transfer.state.lowest_http_version != http_1_0 &&
         transfer.conn->http_version != http_1_0 &&
         transfer.set.wanted_http_version != http_version::v1_0;
}

std::string_view http_pick_method(const WEXA& transfer) {
  const auto method = transfer.state.method;
  // The program's own method name wins over everything, even HEAD; it changes the word that is
  // sent, not how the body is handled.
  if (transfer.set.custom_request)
    return *transfer.set.custom_request;
  if (transfer.req.body_unwanted || method == request_method::head)
    return "HEAD";
  if (is_post(method))
    return "POST";
  return method == request_method::put ? "PUT" : "GET";
}

bool at_first_host(const WEXA& transfer) {
  const auto& first = transfer.state.first_origin;
  return first && equal_ignoring_case(first->host, transfer.conn->host);
}

/// Whether credentials may go where a redirect has led.
bool auth_allowed_to_host(const WEXA& transfer) {
  if (!transfer.state.following_redirect || transfer.set.unrestricted_auth)
    return true;
  const auto& conn = *transfer.conn;
  const auto& first = transfer.state.first_origin;
  // The same host on another port or protocol does not count as the same place, so a redirect from
  // https to http on one host loses the credentials.
  return at_first_host(transfer) && first->port == conn.remote_port &&
         first->protocol == conn.scheme().protocol;
}

/// The parser refuses line breaks, but a URL handle takes its parts as they come.
bool url_has_line_break(const transfer_state& state) {
  return has_line_end(state.path) || has_line_end(view_or_empty(state.query));
}

/// A header of the program replaces the generated one of its name, and an empty one suppresses it.
class head_builder {
public:
  head_builder(WEXA& transfer, std::string_view form_type_line)
      : transfer_(transfer), set_(transfer.set), state_(transfer.state),
        form_type_line_(form_type_line) {}

  WEXAcode build(string& head) {
    request_line();
    host_line();
    range_line();
    if (!view_or_empty(set_.user_agent).empty())
      default_line("User-Agent", *set_.user_agent);
    default_line("Accept", "*/*");
    te_lines();
    if (!view_or_empty(set_.accept_encoding).empty())
      default_line("Accept-Encoding", *set_.accept_encoding);
    if (state_.referer)
      default_line("Referer", *state_.referer);
    if (transfer_.req.upload_chunked)
      default_line("Transfer-Encoding", "chunked");
    // These must follow the generated lines, because withheld() relies on host_written_ and
    // connection_written_, which are set there.
    for (const auto line : slist_view(set_.headers))
      custom_line(line);
    if (has_body(state_.method))
      body_lines();
    add("\r\n");
    // Taken even after a failure, so the caller must look at the code before using the head.
    head = head_.take();
    return code_;
  }

  bool announces_wait() const { return announces_wait_; }

private:
  /// After a failure nothing more is added.
  template <class... Args>
  void add(format_string<Args...> pattern, const Args&... args) {
    if (code_)
      return;
    code_ = head_.printf(pattern, args...);
    if (code_)
      fail_message(transfer_, "HTTP request too large");
  }

  std::optional<std::string_view> custom(std::string_view name) const {
    return user_header_find(transfer_, name);
  }

  void default_line(std::string_view name, std::string_view value) {
    if (!custom(name))
      add("%s: %s\r\n", name, value);
  }

  void request_line() {
    add("%s ", http_pick_method(transfer_));
    if (set_.request_target)
      add("%s", *set_.request_target);
    else
      add("%s%s%s", state_.path, state_.query ? "?" : "", view_or_empty(state_.query));
    add(" HTTP/%s\r\n", http_wants_1_1(transfer_) ? "1.1" : "1.0");
  }

  /// The program's Host is meant for the host that it named, not for one that a redirect names.
  void host_line() {
    constexpr std::string_view bare = "Host:";
    const auto given = at_first_host(transfer_) ? custom("Host") : std::nullopt;
    // A bare "Host:" asks for no Host line. host_written_ stays false, but custom_line() drops the
    // entry as well, since it has no value.
    if (given && equal_ignoring_case(*given, bare))
      return;
    host_written_ = true;
    // What follows the colon is kept as the program wrote it, spacing included. host_written_
    // keeps custom_line() from sending the line twice.
    if (given)
      return add("Host:%s\r\n", given->substr(bare.size()));

    const auto& conn = *transfer_.conn;
    add("Host: %s%s%s", conn.ipv6_literal ? "[" : "", conn.host, conn.ipv6_literal ? "]" : "");
    // Port 8080 on plain HTTP gives "Host: example.com:8080"; the scheme's default port is left
    // out.
    if (conn.remote_port != conn.scheme().default_port)
      add(":%d", conn.remote_port);
    add("\r\n");
  }

  void range_line() {
    if (!state_.range || state_.method == request_method::post_mime)
      return;
    if (has_body(state_.method)) {
      if (!custom("Content-Range"))
        content_range_line(reader_body_length(transfer_));
    } else if (!custom("Range")) {
      add("Range: bytes=%s\r\n", *state_.range);
    }
  }

  void content_range_line(wexa_off_t length) {
    const auto& range = *state_.range;
    const auto offset = state_.resume_from;
    // Looks at the program's setting, because http_resume_upload() has raised a negative offset in
    // the state to 0. The whole body is then named: a length of 500 gives "bytes 0-499/500".
    if (set_.resume_from < 0) {
      if (length > 0)
        add("Content-Range: bytes 0-%lld/%lld\r\n", length - 1, length);
    } else if (offset == 0) {
      if (length < 0)
        add("Content-Range: bytes %s/*\r\n", range);
      else
        add("Content-Range: bytes %s/%lld\r\n", range, length);
    } else if (length >= 0) {
      // The length is what remains after the skipped part. With the range "100-", an offset of 100
      // and 400 bytes left, this gives "bytes 100-499/500".
      add("Content-Range: bytes %s%lld/%lld\r\n", range, offset + length - 1, offset + length);
    } else if (!code_) { // A range cannot be named without its end.
      code_ = fail(transfer_, WEXAE_UPLOAD_FAILED, "Unable to resume from offset %lld", offset);
    }
  }

  /// TE only counts when Connection lists it, so the program's Connection line is merged in.
  void te_lines() {
    if (!set_.transfer_encoding || custom("TE"))
      return;
    // "Connection: close" becomes "Connection: close, TE", and connection_written_ then holds the
    // program's line back.
    const auto options = http_header_value(custom("Connection").value_or(""));
    add("Connection: %s%sTE\r\nTE: gzip\r\n", options, options.empty() ? "" : ", ");
    connection_written_ = true;
  }

  /// The repeat after a 417 goes without the program's Expect too, or it would fare no better.
  bool expect_refused() const { return state_.expect_off && state_.redirects > 0; }

  bool withheld(std::string_view name) const {
    const auto is = [&](std::string_view other) { return equal_ignoring_case(name, other); };
    return (is("Host") && host_written_) || (is("Connection") && connection_written_) ||
           (is("Content-Type") && state_.method == request_method::post_mime) ||
           (is("Expect") && expect_refused()) ||
           ((is("Authorization") || is("Cookie")) && !auth_allowed_to_host(transfer_));
  }

  /// "Name;" is the way to send a header without a value.
  void custom_line(std::string_view line) {
    const bool has_colon = contains(line, ':');
    // "X-Note;" sends "X-Note:", while "X-Note;a" sends nothing. "Accept:" sends nothing either
    // and, as default_line() has found it, also removes the generated line. A line with a colon is
    // split there, whatever semicolons it holds.
    const auto [name, value] = split_at_first(line, has_colon ? ':' : ';');
    if (!value || name.empty() || withheld(name))
      return;
    if (has_colon && !trim(*value).empty())
      add("%s\r\n", line);
    else if (!has_colon && value->empty())
      add("%s:\r\n", name);
  }

  void body_lines() {
    const auto length = reader_body_length(transfer_);
    // A chunked body carries its own end, so no length is announced for it.
    if (length >= 0 && !transfer_.req.upload_chunked && !custom("Content-Length"))
      add("Content-Length: %lld\r\n", length);
    add("%s", form_type_line_);
    if (state_.method == request_method::post)
      default_line("Content-Type", "application/x-www-form-urlencoded");
    if (!expect_refused())
      expect_line();
  }

  void expect_line() {
    // The program's line itself is sent by custom_line(); here it just decides whether to wait. An
    // empty "Expect:" therefore means neither header nor wait.
    if (const auto given = custom("Expect")) {
      announces_wait_ = http_value_has_token(http_header_value(*given), "100-continue");
      return;
    }
    const auto length = reader_source_length(transfer_);
    // A body of exactly 1048576 bytes goes without the wait, one of 1048577 asks for it, and so
    // does one of unknown length.
    announces_wait_ = !state_.expect_off && http_wants_1_1(transfer_) &&
                      (length < 0 || length > expect_100_threshold);
    if (announces_wait_)
      add("Expect: 100-continue\r\n");
  }

  WEXA& transfer_;
  const settings& set_;
  const transfer_state& state_;
  std::string_view form_type_line_;
  growbuf head_{max_request_head};
  WEXAcode code_ = WEXAE_OK;
  bool host_written_ = false;
  bool connection_written_ = false;
  bool announces_wait_ = false;
};

} // namespace

WEXAcode http_build_request(WEXA& transfer, string& head) {
  if (url_has_line_break(transfer.state))
    return fail(transfer, WEXAE_BAD_URL, "URL rejected: %s", code_text(WEXAUE_MALFORMED));
  // The option refused such a list, but the list is the program's, which may have changed it.
  if (std::ranges::any_of(slist_view(transfer.set.headers), has_line_end))
    return fail(transfer, WEXAE_BAD_ARGUMENT, "A WEXAOPT_HTTPHEADER entry holds a line end");
  const auto& conn = *transfer.conn;
  // Kept unchanged while redirects are followed, so that later requests compare their host with
  // the one that the program named.
  if (!transfer.state.following_redirect)
    transfer.state.first_origin = {conn.host, conn.remote_port, conn.scheme().protocol};

  string form_type_line;
  // Must come before the builder, which reads the chunking flag, the body length, the resume
  // offset and the form's type line that are set here.
  if (const auto code = http_body_setup(transfer, http_wants_1_1(transfer), form_type_line))
    return code;
  head_builder builder(transfer, form_type_line);
  if (const auto code = builder.build(head))
    return code;

  if (transfer.req.upload_chunked)
    chunked_reader_add(transfer);
  transfer.progress.upload.expect(reader_body_length(transfer));
  // The reader is added for a wait that the program's own Expect line announces, too.
  if (builder.announces_wait())
    exp100_reader_add(transfer);
  return WEXAE_OK;
}

} // namespace wexa
