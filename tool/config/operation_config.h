// Everything that one section of the command line, up to a --next, asks for.
//
// A member is named after its option. The numbers that the library has names for are its values.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "config/form_node.h"
#include "config/handles.h"
#include "config/url_list.h"

namespace tool {

struct global_config;

/// Request bodies and other option values are held in memory, and must stay below this.
inline constexpr std::size_t max_data_size = 0x7fffffff;
/// A line of a configuration file, or a file that holds one setting such as a format, is at most
/// this long.
inline constexpr std::size_t max_setting_size = 10485760;

inline constexpr long default_max_redirs = 50;
inline constexpr long default_happy_eyeballs_ms = 200;
inline constexpr long proxy_type_https_http2 = 3;

enum class request_kind { unset, get, head, form, post, put };

enum class clobber_policy {
  unless_named_by_server, ///< The default.
  never,
  always,
};

/// The settings that exist twice: for the server, and as --proxy-NAME for a proxy.
struct tls_settings {
  optional_text cacert;
  optional_text capath;
  optional_text cert;
  optional_text cert_type;
  optional_text ciphers;
  optional_text crlfile;
  optional_text key;
  optional_text key_password;
  optional_text key_type;
  optional_text pinnedpubkey;
  optional_text tls13_ciphers;
  optional_text tlsauthtype;
  optional_text tlspassword;
  optional_text tlsuser;
  long ssl_version = WEXA_SSLVERSION_DEFAULT;
  long ssl_options = 0; ///< WEXASSLOPT_ bits.
  bool insecure = false;
};

struct operation_config {
  explicit operation_config(global_config& owner) : global(owner) {}

  global_config& global;

  // What to transfer
  url_list urls;
  optional_text url_query;
  optional_text ipfs_gateway;
  optional_text proto;
  optional_text proto_redir;
  optional_text proto_default;
  optional_text range;
  wexa_off_t resume_offset = 0;
  bool resume_from_current = false;
  wexa_off_t max_filesize = 0;
  long time_condition = WEXA_TIMECOND_NONE;
  wexa_off_t condition_time = 0;
  bool globoff = false;
  bool path_as_is = false;
  bool disallow_username_in_url = false;
  bool crlf = false;

  // Output
  optional_text output_dir;
  optional_text dump_header;
  optional_text etag_save;
  optional_text etag_compare;
  optional_text write_out;
  clobber_policy clobber_mode = clobber_policy::unless_named_by_server;
  bool create_dirs = false;
  bool no_buffer = false;
  bool remote_header_name = false;
  bool remote_name_all = false;
  bool remote_time = false;
  bool remove_on_error = false;
  bool show_headers = false;
  bool skip_existing = false;
  bool xattr = false;

  // HTTP requests
  request_kind http_request = request_kind::unset;
  optional_text request;
  optional_text request_target;
  optional_text user_agent;
  optional_text referer;
  string_list headers;
  optional_text post_data; ///< May hold any byte.
  form_tree form;
  long mime_options = 0;
  long http_version = WEXA_HTTP_VERSION_NONE;
  long expect100_timeout_ms = 0;
  bool auto_referer = false;
  bool get = false;
  bool json_used = false;
  bool no_body = false;

  // HTTP responses
  long max_redirs = default_max_redirs;
  long post_redir = 0; ///< WEXA_KEEP_POST_ bits.
  bool compressed = false;
  bool fail = false;
  bool fail_with_body = false;
  bool http09 = false;
  bool ignore_content_length = false;
  bool location = false;
  bool location_trusted = false;
  bool raw = false;
  bool tr_encoding = false;

  // Logins
  optional_text user;
  optional_text login_options;
  optional_text oauth2_bearer;
  optional_text aws_sigv4;
  optional_text krb;
  optional_text sasl_authzid;
  optional_text service_name;
  optional_text netrc_file;
  long auth_type = WEXAAUTH_NONE;
  long delegation = WEXAGSSAPI_DELEGATION_NONE;
  bool netrc = false;
  bool netrc_optional = false;
  bool sasl_ir = false;

  // Time, speed and retries
  long max_time_ms = 0;
  long connect_timeout_ms = 0;
  long speed_limit = 0;
  long speed_time = 0;
  wexa_off_t limit_rate = 0;
  long retry = 0;
  long retry_delay = 0;    ///< In seconds.
  long retry_max_time = 0; ///< In seconds.
  bool retry_all_errors = false;
  bool retry_connrefused = false;

  // Names and connections
  string_list resolve;
  string_list connect_to;
  optional_text dns_servers;
  optional_text dns_interface;
  optional_text dns_ipv4_addr;
  optional_text dns_ipv6_addr;
  optional_text interface;
  optional_text unix_socket;
  bool abstract_unix_socket = false;
  long ip_version = WEXA_IPRESOLVE_ANY;
  long local_port = 0;
  long local_port_count = 0;
  long ip_tos = 0;
  long vlan_priority = 0;
  long happy_eyeballs_timeout_ms = default_happy_eyeballs_ms;
  long keepalive_time = 0;
  long keepalive_cnt = 0;
  bool no_keepalive = false;
  bool mptcp = false;
  bool tcp_fastopen = false;
  bool tcp_nodelay = true;

  // TLS
  tls_settings tls;
  optional_text curves;
  optional_text engine;
  long tls_max = WEXA_SSLVERSION_MAX_NONE;
  bool cert_status = false;
  bool false_start = false;
  bool no_alpn = false;
  bool no_sessionid = false;

  // FTP
  string_list quote;
  string_list prequote;
  string_list postquote;
  optional_text ftp_account;
  optional_text ftp_alternative_to_user;
  optional_text ftp_port;
  long ftp_method = WEXAFTPMETHOD_DEFAULT;
  long ftp_ssl_ccc_mode = WEXAFTPSSL_CCC_NONE;
  bool append = false;
  bool disable_eprt = false;
  bool disable_epsv = false;
  bool ftp_create_dirs = false;
  bool ftp_pret = false;
  bool ftp_skip_pasv_ip = true;
  bool ftp_ssl_ccc = false;
  bool ftp_ssl_control = false;
  bool list_only = false;
  bool ssl = false;
  bool ssl_reqd = false;
  bool use_ascii = false;

  // SCP and SFTP, which take the private key and its password from `tls`
  optional_text pubkey;
  optional_text hostpubmd5;
  optional_text hostpubsha256;
  long create_file_mode = 0;
  bool compressed_ssh = false;

  // Proxies. These and the rest are offered to the library, which lacks the features.
  optional_text proxy;
  optional_text preproxy;
  optional_text noproxy;
  optional_text proxy_user;
  optional_text proxy_service_name;
  optional_text haproxy_clientip;
  string_list proxy_headers;
  tls_settings proxy_tls;
  long proxy_type = WEXAPROXY_HTTP;
  long socks5_auth = WEXAAUTH_NONE;
  bool haproxy_protocol = false;
  bool proxy_anyauth = false;
  bool proxy_basic = false;
  bool proxy_digest = false;
  bool proxy_negotiate = false;
  bool proxy_ntlm = false;
  bool proxytunnel = false;
  bool socks5_gssapi_nec = false;
  bool suppress_connect_headers = false;

  // Cookies and caches
  std::vector<std::string> cookies;
  std::vector<std::string> cookie_files;
  optional_text cookie_jar;
  optional_text alt_svc;
  optional_text hsts;
  bool junk_session_cookies = false;

  // Other protocols
  optional_text doh_url;
  bool doh_cert_status = false;
  bool doh_insecure = false;
  optional_text mail_auth;
  optional_text mail_from;
  string_list mail_rcpt;
  bool mail_rcpt_allowfails = false;
  string_list telnet_options;
  long tftp_blksize = 0;
  bool tftp_no_options = false;

  /// The user has been told what is wrong, so a failed transfer needs no error line.
  bool error_already_shown = false;
};

/// Chooses the kind of request. Warns and fails when another kind has been chosen.
[[nodiscard]] bool set_request_kind(operation_config& config, request_kind kind);

} // namespace tool
