/*
 * Turns the command's settings into option calls on one transfer's library handle, and ends a
 * run's idle connections while a trace is on. set_library_options wraps the transfer_item in an
 * option_writer and passes that to one group function after another; a group that returns a
 * failing WEXAcode stops the rest. The groups share state only through the writer and what it
 * refers to: the config, the global settings and the item. Several steps read last_result straight
 * after a set, so no other set may come between. The handle is given pointers to the item, the
 * config and the tracer, which must stay in place while it is in use.
 */
#include "transfers/library_options.h"

#include "transfers/callbacks.h"
#include "transfers/security_options.h"
#include "wexax/engine_calls.h"

namespace tool {
namespace {

constexpr wexa_off_t receive_buffer_size = 102400;
constexpr std::size_t max_cookie_header_size = 8200;

/// Lets the library skip clean-up that only a program which goes on running would need.
constexpr WEXAoption quick_exit_option = WEXAOPT_RESERVED_322;

void set_basics(option_writer& out) {
  const operation_config& config = out.config;
  out.clear_if(!config.tcp_nodelay, WEXAOPT_TCP_NODELAY);
  out.set_given(WEXAOPT_TCP_FASTOPEN, config.tcp_fastopen);
  if (config.mptcp)
    out.set(WEXAOPT_OPENSOCKETFUNCTION, callback::open_multipath_socket);
  // The callbacks receive this pointer as void* and cast it back to transfer_item, so the compiler
  // would not notice a pointer to something else here.
  out.set(WEXAOPT_WRITEDATA, &out.item);
  out.set(WEXAOPT_INTERLEAVEDATA, &out.item);
  out.set(WEXAOPT_WRITEFUNCTION, callback::write_body);
  out.set(WEXAOPT_READDATA, &out.item);
  out.set(WEXAOPT_READFUNCTION, callback::read_upload);
  out.set(WEXAOPT_SEEKDATA, &out.item);
  out.set(WEXAOPT_SEEKFUNCTION, callback::seek_upload);
  // A rate limit below the usual size shrinks the buffer to match: 5000 gives 5000, while 200000
  // stays at 102400. Zero means no limit and is tested first, because the minimum would otherwise
  // be 0.
  out.set(WEXAOPT_BUFFERSIZE, config.limit_rate ? std::min(config.limit_rate, receive_buffer_size)
                                                : receive_buffer_size);
  out.set(WEXAOPT_URL, out.item.url);
  // Only a first value: set_progress, which runs later, switches the progress calls back on where
  // its callback needs them.
  out.set(WEXAOPT_NOPROGRESS, !out.global.shows_progress());
  out.set_given(WEXAOPT_NOBODY, config.no_body);
  out.set_given(WEXAOPT_XOAUTH2_BEARER, config.oauth2_bearer);
}

// The first flag that is set wins, so the order of the tests is the order of preference: with both
// proxy_ntlm and proxy_digest set, NTLM is chosen.
long proxy_auth(const operation_config& config) {
  if (config.proxy_anyauth)
    return WEXAAUTH_ANY;
  if (config.proxy_negotiate)
    return WEXAAUTH_GSSNEGOTIATE;
  if (config.proxy_ntlm)
    return WEXAAUTH_NTLM;
  if (config.proxy_digest)
    return WEXAAUTH_DIGEST;
  return config.proxy_basic ? WEXAAUTH_BASIC : WEXAAUTH_NONE;
}

WEXAcode set_proxy(option_writer& out) {
  operation_config& config = out.config;
  out.set(WEXAOPT_PROXY, config.proxy);
  // A refusal counts only when a proxy was asked for, so a library without proxy support still
  // serves direct transfers. This has to be read before the next set.
  if (config.proxy && out.last_result()) {
    tool_error(out.global, "proxy support is disabled in this libwexa");
    // The config is taken as non-const above for the sake of this flag, which records that the
    // user has already been told.
    config.error_already_shown = true;
    return WEXAE_NOT_BUILT_IN;
  }
  if (config.proxy)
    out.set(WEXAOPT_PROXYTYPE, config.proxy_type);
  out.set(WEXAOPT_PROXYUSERPWD, config.proxy_user);
  out.set(WEXAOPT_HTTPPROXYTUNNEL, config.proxytunnel);
  out.set_given(WEXAOPT_PRE_PROXY, config.preproxy);
  out.set_given(WEXAOPT_PROXYAUTH, proxy_auth(config));
  out.set(WEXAOPT_NOPROXY, config.noproxy);
  out.set(WEXAOPT_SUPPRESS_CONNECT_HEADERS, config.suppress_connect_headers);
  return WEXAE_OK;
}

/// Keeps the message on its line, with each line end shown as an escape.
std::string on_one_line(std::string_view value) {
  std::string shown;
  for (const char c : value)
    if (c == '\r' || c == '\n')
      shown.append(c == '\r' ? "\\r" : "\\n");
    else
      shown += c;
  return shown;
}

// Hands the code back unchanged, so that a caller can report and fail in one return statement. The
// name is the long option without its dashes, as the message adds them.
WEXAcode refuse_setting(option_writer& out, WEXAcode code, std::string_view name,
                        std::string_view value) {
  tool_error(out.global, "(%d) cannot use --%s '%s': %s", code, name, on_one_line(value),
             wexa_easy_error_text(code));
  out.config.error_already_shown = true;
  return code;
}

/// A setting that the library refuses would let the transfer go on without it: through the
/// system's resolver or local address, or with a request that lacks what the user wrote. So the
/// refusal ends the run before any transfer starts.
WEXAcode set_obeyed(option_writer& out, WEXAoption option, const optional_text& value,
                    std::string_view name) {
  out.set(option, value);
  // The option is set even when there is no value, but a refusal then doesn't matter, because the
  // user asked for nothing that could be lost.
  const WEXAcode code = value ? out.last_result() : WEXAE_OK;
  return code ? refuse_setting(out, code, name, *value) : WEXAE_OK;
}

// One row of a table for set_obeyed. The value is a pointer into the config, which spares a copy
// of the text, so a row must not outlive the config.
struct obeyed_setting {
  WEXAoption option;
  const optional_text* value;
  std::string_view name;
};

/// The header list goes into the request entry by entry, where a line end would start a line of
/// its own.
WEXAcode set_headers(option_writer& out) {
  // A transfer's own headers replace those of the config as a whole; the two lists are not merged.
  const string_list& headers = out.item.headers.empty() ? out.config.headers : out.item.headers;
  out.set(WEXAOPT_HTTPHEADER, headers);
  const WEXAcode code = out.last_result();
  // The library's code doesn't say which entry it refused, so the first header with a line end is
  // blamed. If there is none, the failure has another cause, such as lack of memory, and its code
  // is returned without a message from here.
  for (const std::string_view header : headers)
    if (code && wexax::has_line_end(header))
      return refuse_setting(out, code, "header", header);
  return code;
}

long netrc_use(const operation_config& config) {
  // Optional use outranks required use, even when a file is named. A netrc_file alone, without the
  // netrc flag, is enough to make it required.
  if (config.netrc_optional)
    return WEXA_NETRC_OPTIONAL;
  return config.netrc || config.netrc_file ? WEXA_NETRC_REQUIRED : WEXA_NETRC_IGNORED;
}

/// The first type or header of a part, at any depth, that would end its line early.
const std::string* line_end_in(const form_node& group) {
  // Searches depth first: a part's type, then its headers, then the parts nested in it. The group
  // passed in is not examined itself, only its children. The result points into the form and stays
  // valid as long as the form is left unchanged.
  for (const form_node& part : group.children) {
    if (part.content_type && wexax::has_line_end(*part.content_type))
      return &*part.content_type;
    for (const std::string& header : part.headers)
      if (wexax::has_line_end(header))
        return &header;
    if (const std::string* found = line_end_in(part))
      return found;
  }
  return nullptr;
}

/// A part's type and headers go into the body as they are written, and the library refuses one
/// that would start a line of its own.
WEXAcode set_form(option_writer& out) {
  // The tree is searched for a culprit only after a bad argument. Other failures, and a bad
  // argument without a line end in any part, are passed on as they are.
  const WEXAcode code = out.item.options.set_form(out.global, out.config.form);
  const std::string* refused =
      code == WEXAE_BAD_ARGUMENT ? line_end_in(out.config.form.root) : nullptr;
  return refused ? refuse_setting(out, code, "form", *refused) : code;
}

WEXAcode set_body(option_writer& out) {
  const operation_config& config = out.config;
  const bool is_form = config.http_request == request_kind::form;
  // Form and post are the request kinds that get a body here; the others leave successfully before
  // the resume check, so they may be combined with an offset.
  if (!is_form && config.http_request != request_kind::post)
    return WEXAE_OK;
  if (out.item.resume_offset) {
    tool_error(out.global, "cannot mix --continue-at with %s", is_form ? "--form" : "--data");
    // is_fatal_result counts this code as fatal, so the mix of options stops the whole run and not
    // just this transfer.
    return WEXAE_INIT_FAILED;
  }
  // A request of kind post must come with post_data, which is dereferenced here without a test.
  return is_form ? set_form(out) : out.item.options.set_post_fields(*config.post_data);
}

WEXAcode set_request(option_writer& out) {
  const operation_config& config = out.config;
  transfer_item& item = out.item;
  out.set(WEXAOPT_FAILONERROR, config.fail);
  if (const WEXAcode code =
          set_obeyed(out, WEXAOPT_REQUEST_TARGET, config.request_target, "request-target"))
    return code;
  out.set(WEXAOPT_UPLOAD, item.upload.has_value());
  out.set(WEXAOPT_DIRLISTONLY, config.list_only);
  out.set(WEXAOPT_APPEND, config.append);
  out.set(WEXAOPT_NETRC, netrc_use(config));
  out.set_given(WEXAOPT_NETRC_FILE, config.netrc_file);
  out.set(WEXAOPT_TRANSFERTEXT, config.use_ascii);
  out.set_given(WEXAOPT_LOGIN_OPTIONS, config.login_options);
  out.set(WEXAOPT_USERPWD, config.user);
  if (const WEXAcode code = set_obeyed(out, WEXAOPT_RANGE, config.range, "range"))
    return code;
  // The library writes its error text straight into the item, so the buffer must not move or go
  // away while the handle can still be used.
  out.set(WEXAOPT_ERRORBUFFER, item.error_buffer.data());
  out.set(WEXAOPT_TIMEOUT_MS, config.max_time_ms);
  if (const WEXAcode code = set_body(out))
    return code;
  out.set_given(WEXAOPT_MIME_OPTIONS, config.mime_options);
  out.set_given(WEXAOPT_HTTPAUTH, config.auth_type);
  // Its code becomes that of the group, which is how a refused header stops the setup.
  return set_headers(out);
}

WEXAcode set_http(option_writer& out) {
  const operation_config& config = out.config;
  if (const WEXAcode code = set_obeyed(out, WEXAOPT_REFERER, config.referer, "referer"))
    return code;
  if (const WEXAcode code = set_obeyed(out, WEXAOPT_USERAGENT, config.user_agent, "user-agent"))
    return code;
  out.set(WEXAOPT_FOLLOWLOCATION, config.location);
  out.set(WEXAOPT_UNRESTRICTED_AUTH, config.location_trusted);
  out.set(WEXAOPT_AWS_SIGV4, config.aws_sigv4);
  out.set(WEXAOPT_AUTOREFERER, config.auto_referer);
  // Separate header lists are asked for only when the proxy has headers of its own; otherwise the
  // library's default handling stays in force.
  if (!config.proxy_headers.empty()) {
    out.set(WEXAOPT_PROXYHEADER, config.proxy_headers);
    out.set(WEXAOPT_HEADEROPT, WEXAHEADEROPT_SEPARATE);
  }
  out.set(WEXAOPT_MAXREDIRS, config.max_redirs);
  // HTTP/2 over TLS is tried only when no version was chosen, which http_version shows as zero,
  // and the library has the feature. In the other cases the config's value is used.
  const bool try_http2 = !config.http_version && out.global.library.has(feature::http2);
  out.set_given(WEXAOPT_HTTP_VERSION, try_http2 ? WEXA_HTTP_VERSION_2TLS : config.http_version);
  out.set(WEXAOPT_POSTREDIR, config.post_redir);
  if (config.compressed)
    out.set(WEXAOPT_ACCEPT_ENCODING, "");
  out.set_given(WEXAOPT_TRANSFER_ENCODING, config.tr_encoding);
  out.set(WEXAOPT_HTTP09_ALLOWED, config.http09);
  // Must stay directly behind the HTTP09_ALLOWED call, because the message speaks of that option
  // alone.
  if (out.last_result())
    tool_error(out.global, "HTTP/0.9 is not supported in this build");
  return out.last_result();
}

void set_limits(option_writer& out) {
  const operation_config& config = out.config;
  out.set(WEXAOPT_FTPPORT, config.ftp_port);
  out.set(WEXAOPT_LOW_SPEED_LIMIT, config.speed_limit);
  out.set(WEXAOPT_LOW_SPEED_TIME, config.speed_time);
  // The one limit holds for sending and for receiving, each on its own.
  for (const WEXAoption limit : {WEXAOPT_MAX_SEND_SPEED_LARGE, WEXAOPT_MAX_RECV_SPEED_LARGE})
    out.set(limit, config.limit_rate);
  out.set(WEXAOPT_RESUME_FROM_LARGE, out.item.resume_offset);
}

void set_cookies(option_writer& out) {
  const operation_config& config = out.config;
  optional_text joined;
  for (const std::string& cookie : config.cookies) {
    // Built beside joined, so that what fitted so far is still intact when this cookie turns out
    // too long. "a=1" and "b=2" become "a=1;b=2".
    std::string longer = joined ? *joined + ';' + cookie : cookie;
    // The longest text that passes has 8199 bytes. With 8000 bytes joined, a cookie of 198 bytes
    // fits (8000 + 1 + 198 = 8199), but one of 199 does not.
    if (longer.size() >= max_cookie_header_size) {
      tool_warning(out.global, "skipped provided cookie, the cookie header would go over %u bytes",
                   max_cookie_header_size);
      // Leaves out the cookies after this one as well, even one that would be short enough to fit.
      break;
    }
    joined = std::move(longer);
  }
  out.set_given(WEXAOPT_COOKIE, joined);
  for (const std::string& file : config.cookie_files)
    out.set(WEXAOPT_COOKIEFILE, file);
  out.set_given(WEXAOPT_COOKIEJAR, config.cookie_jar);
  out.set(WEXAOPT_COOKIESESSION, config.junk_session_cookies);
}

void comment_on_custom_method(const operation_config& config) {
  // Indexed by the numeric value of request_kind, so the entries must follow the order of that
  // enumeration, and a kind added there needs an entry here to keep the index inside the array.
  constexpr std::string_view methods_by_kind[] = {"GET", "GET", "HEAD", "POST", "POST", "PUT"};
  const std::string_view inferred = methods_by_kind[static_cast<int>(config.http_request)];
  // The comparison ignores case, so "get" counts as unnecessary too. The warning about HEAD is
  // reached only when HEAD is not already the inferred method.
  if (wexax::equal_ignoring_case(*config.request, inferred))
    tool_note(config.global, "Unnecessary use of -X or --request, %s is already inferred.",
              inferred);
  else if (wexax::equal_ignoring_case(*config.request, "HEAD"))
    tool_warning(config.global,
                 "Setting custom HTTP method to HEAD with -X/--request may not work the way you "
                 "want. Consider using -I/--head instead.");
}

WEXAcode set_commands_and_conditions(option_writer& out) {
  const operation_config& config = out.config;
  out.set_given(WEXAOPT_FILETIME, config.no_body || config.remote_time);
  out.set(WEXAOPT_CRLF, config.crlf);
  out.set(WEXAOPT_QUOTE, config.quote);
  out.set(WEXAOPT_POSTQUOTE, config.postquote);
  out.set(WEXAOPT_PREQUOTE, config.prequote);
  set_cookies(out);
  out.set(WEXAOPT_TIMECONDITION, config.time_condition);
  out.set(WEXAOPT_TIMEVALUE_LARGE, config.condition_time);
  if (const WEXAcode code = set_obeyed(out, WEXAOPT_CUSTOMREQUEST, config.request, "request"))
    return code;
  // Comes after the set, so that a method the library refuses gives just the error and no advice
  // on top. The test also guards the dereference in comment_on_custom_method.
  if (config.request)
    comment_on_custom_method(config);
  out.set(WEXAOPT_STDERR, out.global.tool_stderr);
  if (const WEXAcode code = set_obeyed(out, WEXAOPT_INTERFACE, config.interface, "interface"))
    return code;
  out.set(WEXAOPT_KRBLEVEL, config.krb);
  return WEXAE_OK;
}

void set_progress(option_writer& out) {
  transfer_item& item = out.item;
  if (out.global.progress_mode == progress_style::bar && out.global.shows_progress()) {
    // The bar must exist before a transfer starts, since draw_bar is handed nothing but the item.
    // It is told the resume offset, so that it can allow for the part that is already there.
    item.bar.emplace(out.global.tool_stderr, item.resume_offset);
    out.set(WEXAOPT_XFERINFOFUNCTION, callback::draw_bar);
  } else if (item.upload && item.upload->never_waits()) {
    // Overrides what set_basics chose: the library makes no progress calls while NOPROGRESS is on,
    // and a paused upload would then never look for input again.
    out.set(WEXAOPT_NOPROGRESS, false);
    out.set(WEXAOPT_XFERINFOFUNCTION, callback::poll_busy_upload);
  } else {
    // Left out of --libwexa's program, whose output is its own.
    WEXA* handle = item.handle.get();
    // These calls go to the handle directly and not through the writer, which is what keeps them
    // out of the generated program. Their results are dropped, so a refusal does not fail the
    // transfer.
    static_cast<void>(wexa_easy_setopt(handle, WEXAOPT_NOPROGRESS, 0L));
    static_cast<void>(
        wexa_easy_setopt(handle, WEXAOPT_XFERINFOFUNCTION, callback::keep_output_current));
    static_cast<void>(wexa_easy_setopt(handle, WEXAOPT_XFERINFODATA, &item));
    // Returns early because the call below would set the callback data once more, this time
    // through the writer.
    return;
  }
  out.set(WEXAOPT_XFERINFODATA, &item);
}

WEXAcode set_connecting(option_writer& out, tracer* trace) {
  const operation_config& config = out.config;
  const obeyed_setting resolver_settings[] = {
      {WEXAOPT_DNS_SERVERS, &config.dns_servers, "dns-servers"},
      {WEXAOPT_DNS_INTERFACE, &config.dns_interface, "dns-interface"},
      {WEXAOPT_DNS_LOCAL_IP4, &config.dns_ipv4_addr, "dns-ipv4-addr"},
      {WEXAOPT_DNS_LOCAL_IP6, &config.dns_ipv6_addr, "dns-ipv6-addr"},
  };
  // Settings that were not given are skipped altogether, so a library that lacks these options
  // causes no refusal for a user who never asked for them.
  for (const auto& [option, value, name] : resolver_settings)
    if (const WEXAcode code = *value ? set_obeyed(out, option, *value, name) : WEXAE_OK)
      return code;
  out.set(WEXAOPT_TELNETOPTIONS, config.telnet_options);
  out.set(WEXAOPT_CONNECTTIMEOUT_MS, config.connect_timeout_ms);
  out.set_given(WEXAOPT_DOH_URL, config.doh_url);
  set_cipher_options(out);
  out.clear_if(config.disable_epsv, WEXAOPT_FTP_USE_EPSV);
  out.clear_if(config.disable_eprt, WEXAOPT_FTP_USE_EPRT);
  // The callback needs all three options: the library reports to it only in verbose mode, and its
  // data is the tracer, unlike that of the transfer callbacks, which get the item.
  if (out.global.trace_type != trace_format::none) {
    out.set(WEXAOPT_DEBUGFUNCTION, callback::trace);
    out.set(WEXAOPT_DEBUGDATA, trace);
    out.set(WEXAOPT_VERBOSE, true);
  }
  out.set_given(WEXAOPT_SSLENGINE, config.engine);
  // last_result says something about the engine only if one was given; without one it could
  // reflect an unrelated option.
  return config.engine ? out.last_result() : WEXAE_OK;
}

long ftp_tls_level(const operation_config& config) {
  // Tested from the strictest to the loosest, so that ssl_reqd together with ssl still requires
  // TLS for everything.
  if (config.ssl_reqd)
    return WEXAUSESSL_ALL;
  if (config.ssl)
    return WEXAUSESSL_TRY;
  return config.ftp_ssl_control ? WEXAUSESSL_CONTROL : WEXAUSESSL_NONE;
}

void set_ftp(option_writer& out) {
  const operation_config& config = out.config;
  out.set(WEXAOPT_FTP_CREATE_MISSING_DIRS,
          config.ftp_create_dirs ? WEXAFTP_CREATE_DIRS_RETRY : WEXAFTP_CREATE_DIRS_NONE);
  out.set_given(WEXAOPT_MAXFILESIZE_LARGE, config.max_filesize);
  out.set(WEXAOPT_IPRESOLVE, config.ip_version);
  out.set_given(WEXAOPT_USE_SSL, ftp_tls_level(config));
  if (config.ftp_ssl_ccc)
    out.set(WEXAOPT_FTP_SSL_CCC, config.ftp_ssl_ccc_mode);
  out.set_given(WEXAOPT_SOCKS5_GSSAPI_NEC, config.socks5_gssapi_nec);
  out.set_given(WEXAOPT_SOCKS5_AUTH, config.socks5_auth);
  out.set_given(WEXAOPT_PROXY_SERVICE_NAME, config.proxy_service_name);
  out.set_given(WEXAOPT_SERVICE_NAME, config.service_name);
  out.set(WEXAOPT_FTP_ACCOUNT, config.ftp_account);
  out.set(WEXAOPT_IGNORE_CONTENT_LENGTH, config.ignore_content_length);
  out.set(WEXAOPT_FTP_SKIP_PASV_IP, config.ftp_skip_pasv_ip);
  out.set(WEXAOPT_FTP_FILEMETHOD, config.ftp_method);
  // Zero means that no local port was chosen; the count only has meaning as a range that starts at
  // that port.
  if (config.local_port) {
    out.set(WEXAOPT_LOCALPORT, config.local_port);
    out.set(WEXAOPT_LOCALPORTRANGE, config.local_port_count);
  }
  out.set(WEXAOPT_FTP_ALTERNATIVE_TO_USER, config.ftp_alternative_to_user);
}

void set_protocol_details(option_writer& out) {
  const operation_config& config = out.config;
  out.clear_if(config.no_sessionid, WEXAOPT_SSL_SESSIONID_CACHE);
  out.clear_if(config.raw, WEXAOPT_HTTP_CONTENT_DECODING);
  out.clear_if(config.raw, WEXAOPT_HTTP_TRANSFER_DECODING);
  out.set(WEXAOPT_TCP_KEEPALIVE, !config.no_keepalive);
  if (!config.no_keepalive) {
    // One setting serves as both the idle time and the interval: 60 means the first probe after 60
    // seconds of silence and 60 seconds between probes.
    out.set_given(WEXAOPT_TCP_KEEPIDLE, config.keepalive_time);
    out.set_given(WEXAOPT_TCP_KEEPINTVL, config.keepalive_time);
    out.set_given(WEXAOPT_TCP_KEEPCNT, config.keepalive_cnt);
  }
  // Asked first because a library built without TFTP may refuse the option. set_remaining does the
  // same for the other TFTP setting.
  if (out.global.library.speaks("tftp"))
    out.set_given(WEXAOPT_TFTP_BLKSIZE, config.tftp_blksize);
  out.set_given(WEXAOPT_MAIL_FROM, config.mail_from);
  if (!config.mail_rcpt.empty())
    out.set(WEXAOPT_MAIL_RCPT, config.mail_rcpt);
  out.set(WEXAOPT_MAIL_RCPT_ALLOWFAILS, config.mail_rcpt_allowfails);
  out.set_given(WEXAOPT_FTP_USE_PRET, config.ftp_pret);
  out.set_given(WEXAOPT_NEW_FILE_PERMS, config.create_file_mode);
  out.set_given(WEXAOPT_PROTOCOLS_STR, config.proto);
  out.set_given(WEXAOPT_REDIR_PROTOCOLS_STR, config.proto_redir);
}

void set_routing_and_sasl(option_writer& out) {
  const operation_config& config = out.config;
  // Installed for every transfer, whatever its scheme; the callback itself decides which lines it
  // uses beyond counting and dumping them.
  out.set(WEXAOPT_HEADERFUNCTION, callback::write_header);
  out.set(WEXAOPT_HEADERDATA, &out.item);
  if (!config.resolve.empty())
    out.set(WEXAOPT_RESOLVE, config.resolve);
  if (!config.connect_to.empty())
    out.set(WEXAOPT_CONNECT_TO, config.connect_to);
  set_tls_login_options(out);
  out.set_given(WEXAOPT_GSSAPI_DELEGATION, config.delegation);
  out.set_given(WEXAOPT_MAIL_AUTH, config.mail_auth);
  out.set_given(WEXAOPT_SASL_AUTHZID, config.sasl_authzid);
  out.set_given(WEXAOPT_SASL_IR, config.sasl_ir);
  out.clear_if(config.no_alpn, WEXAOPT_SSL_ENABLE_ALPN);
  // The flag doesn't change the path but picks the option that receives it, so just one of the two
  // kinds of socket is ever set here.
  out.set_given(config.abstract_unix_socket ? WEXAOPT_ABSTRACT_UNIX_SOCKET
                                            : WEXAOPT_UNIX_SOCKET_PATH,
                config.unix_socket);
}

void set_remaining(option_writer& out) {
  const operation_config& config = out.config;
  out.set_given(WEXAOPT_DEFAULT_PROTOCOL, config.proto_default);
  out.set_given(WEXAOPT_EXPECT_100_TIMEOUT_MS, config.expect100_timeout_ms);
  if (out.global.library.speaks("tftp"))
    out.set_given(WEXAOPT_TFTP_NO_OPTIONS, config.tftp_no_options);
  // The option is left alone at the default, so that the library's own value applies and the
  // generated source is spared a needless line.
  if (config.happy_eyeballs_timeout_ms != default_happy_eyeballs_ms)
    out.set(WEXAOPT_HAPPY_EYEBALLS_TIMEOUT_MS, config.happy_eyeballs_timeout_ms);
  out.set_given(WEXAOPT_HAPROXYPROTOCOL, config.haproxy_protocol);
  out.set_given(WEXAOPT_HAPROXY_CLIENT_IP, config.haproxy_clientip);
  out.set_given(WEXAOPT_DISALLOW_USERNAME_IN_URL, config.disallow_username_in_url);
  out.set_given(WEXAOPT_ALTSVC, config.alt_svc);
  out.set_given(WEXAOPT_HSTS, config.hsts);
  // Either setting is enough to need the callback, which then gets the operation_config as its
  // data and not the item.
  if (config.ip_tos || config.vlan_priority) {
    out.set(WEXAOPT_SOCKOPTFUNCTION, callback::set_socket_options);
    out.set(WEXAOPT_SOCKOPTDATA, &config);
  }
}

} // namespace

void end_connections(const global_config& global, const run_services& services, WEXAM* multi) {
  if (global.trace_type == trace_format::none)
    return;
  // A serial run has no multi handle to hold the farewells while their answers are awaited.
  const multi_handle own(multi ? nullptr : wexa_multi_create());
  // A multi handle from the caller is used as it is and stays the caller's; one made here is freed
  // on return.
  if (!multi)
    multi = own.get();
  // A handle that only lends its trace settings: the library shows nothing without one. Without
  // the memory for these, the share ends the connections unseen.
  const easy_handle shown_by(wexa_easy_init());
  WEXA* handle = shown_by.get();
  // A nonzero result at any step ends the chain. Attaching comes last, so every early return
  // leaves the multi handle without this handle in it.
  if (!multi || !handle || wexa_easy_setopt(handle, WEXAOPT_SHARE, services.share) ||
      wexa_easy_setopt(handle, WEXAOPT_STDERR, global.tool_stderr) ||
      wexa_easy_setopt(handle, WEXAOPT_DEBUGFUNCTION, callback::trace) ||
      wexa_easy_setopt(handle, WEXAOPT_DEBUGDATA, services.trace) ||
      wexa_easy_setopt(handle, WEXAOPT_VERBOSE, 1L) || wexa_multi_attach(multi, handle))
    return;
  wexax::end_idle_connections(*handle);
  // The handle must leave the multi handle before it is freed, above all when that belongs to the
  // run. On return shown_by goes before own, as it was declared later.
  static_cast<void>(wexa_multi_detach(multi, handle));
}

WEXAcode set_library_options(transfer_item& item, const run_services& services,
                             std::string_view scheme, bool ca_dir_from_env) {
  // Like the share, which the transfer joined as it was made, this serves the command itself, so
  // the generated source goes without it.
  if (const WEXAcode code = wexa_easy_setopt(item.handle.get(), quick_exit_option, 1L))
    return code;
  option_writer out(item);
  // Has to come before set_progress, which replaces the NOPROGRESS value set here.
  set_basics(out);
  // These groups return a code, and the first failure leaves the remaining options unset, so the
  // item is not fit for a transfer. The groups in the later loop return nothing and run to the
  // end.
  for (const auto set_group : {set_proxy, set_request, set_http})
    if (const WEXAcode code = set_group(out))
      return code;
  set_limits(out);
  set_key_options(out, scheme);
  if (const WEXAcode code = set_tls_options(out, ca_dir_from_env))
    return code;
  out.set_given(WEXAOPT_PATH_AS_IS, item.config.path_as_is);
  if (const WEXAcode code = set_known_hosts(out, scheme))
    return code;
  if (const WEXAcode code = set_commands_and_conditions(out))
    return code;
  set_progress(out);
  if (const WEXAcode code = set_connecting(out, services.trace))
    return code;
  for (const auto set_group : {set_ftp, set_protocol_details, set_routing_and_sasl, set_remaining})
    set_group(out);
  return out.last_result();
}

} // namespace tool
