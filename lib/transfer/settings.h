// What the program asked for: one member for each option, with its default.
//
// Plain pointers are the program's, and are not owned. Copying the record copies the settings.
#pragma once

#include <cstdio>

#include <wexa/callbacks.h>
#include <wexa/values.h>

#include "base/clock.h"
#include "base/text.h"
#include "transfer/tls_config.h"

namespace wexa {

enum class request_method { get, post, post_mime, put, head };

constexpr bool is_post(request_method method) {
  return method == request_method::post || method == request_method::post_mime;
}

// Each of these has the values of the option that sets it.
enum class time_condition { none, if_modified_since, if_unmodified_since, last_modified };
enum class ip_version { any, v4, v6 };
enum class http_version { any, v1_0, v1_1 };
enum class tls_level { none, try_it, control, all };
enum class ftp_auth_order { standard, ssl_first, tls_first };
enum class ftp_ccc { none, passive, active };
enum class ftp_file_method { standard, multi_cwd, no_cwd, single_cwd };
enum class create_dirs { no, once, retry };
/// Any value up to 2 passes, negative ones too; all but `off` keep the connection out of reuse.
enum class connect_mode : long { off = 0, stop_after_connect = 1 };

/// A size that is not known.
inline constexpr wexa_off_t unknown_size = -1;

inline constexpr long default_redirect_protocols =
    WEXAPROTO_HTTP | WEXAPROTO_HTTPS | WEXAPROTO_FTP | WEXAPROTO_FTPS;
inline constexpr std::size_t default_buffer_size = 16384;
inline constexpr std::size_t default_upload_buffer_size = 65536;

/// fwrite() and fread() in the shape of the callbacks.
std::size_t write_to_stream(char* bytes, std::size_t size, std::size_t count, void* stream);
std::size_t read_from_stream(char* buffer, std::size_t size, std::size_t count, void* stream);

/// Where to bind the local end; see parse_interface().
struct interface_choice {
  optional_text device; ///< An interface or a host name.
  optional_text interface;
  optional_text host;
};

struct settings {
  /// The bytes to POST, or null when the read callback gives them.
  const char* post_data() const { return post_copy ? post_copy->c_str() : post_fields; }

  // What to transfer
  optional_text url;
  const WEXAU* url_handle = nullptr;
  int port = 0;
  optional_text default_protocol;
  bool path_as_is = false;
  bool disallow_user_in_url = false;
  long allowed_protocols = WEXAPROTO_ALL;
  request_method method = request_method::get;
  bool no_body = false;
  optional_text custom_request;
  wexa_off_t upload_size = unknown_size;
  optional_text range;
  wexa_off_t resume_from = 0;
  wexa_off_t max_file_size = 0;
  time_condition condition = time_condition::none;
  std::time_t condition_time = 0;
  bool want_file_time = false;
  bool crlf = false;
  connect_mode connect_only = connect_mode::off;

  // Logins
  optional_text user;
  optional_text password;
  optional_text bearer_token;
  optional_text sasl_authzid;
  long gssapi_delegation = WEXAGSSAPI_DELEGATION_NONE;

  // Callbacks. The first two are never null.
  wexa_write_callback write_function = write_to_stream;
  wexa_read_callback read_function = read_from_stream;
  void* write_data = stdout;
  void* read_data = stdin;
  wexa_write_callback header_function = nullptr;
  void* header_data = nullptr;
  bool include_headers = false;
  wexa_seek_callback seek_function = nullptr;
  void* seek_data = nullptr;
  wexa_ioctl_callback ioctl_function = nullptr;
  void* ioctl_data = nullptr;
  bool no_progress = true;
  wexa_xferinfo_callback xferinfo_function = nullptr;
  wexa_progress_callback progress_function = nullptr;
  void* progress_data = nullptr;
  wexa_sockopt_callback sockopt_function = nullptr;
  void* sockopt_data = nullptr;
  wexa_opensocket_callback open_socket_function = nullptr;
  void* open_socket_data = nullptr;
  wexa_closesocket_callback close_socket_function = nullptr;
  void* close_socket_data = nullptr;
  wexa_resolve_start_callback resolve_start_function = nullptr;
  void* resolve_start_data = nullptr;
  wexa_prerequest_callback prerequest_function = nullptr;
  void* prerequest_data = nullptr;
  void* private_data = nullptr;

  // Diagnostics
  bool verbose = false;
  std::FILE* error_stream = stderr;
  wexa_debug_callback debug_function = nullptr;
  void* debug_data = nullptr;
  char* error_buffer = nullptr;

  // Limits. A time or speed that is not above 0 is no limit.
  milliseconds timeout{0};
  milliseconds connect_timeout{0};
  long low_speed_limit = 0;
  seconds low_speed_time{0};
  wexa_off_t max_send_speed = 0;
  wexa_off_t max_recv_speed = 0;
  std::size_t buffer_size = default_buffer_size;
  std::size_t upload_buffer_size = default_upload_buffer_size;

  // Names and addresses
  const wexa_slist* resolve = nullptr;
  const wexa_slist* connect_to = nullptr;
  ip_version ip_resolve = ip_version::any;
  seconds dns_cache_lifetime{60}; ///< Negative: for ever.
  optional_text dns_servers;
  optional_text dns_interface;
  optional_text dns_local_ip4;
  optional_text unix_socket_path;
  bool abstract_unix_socket = false;
  interface_choice bind_to;
  int local_port = 0;
  int local_port_range = 0;

  // Connections
  bool tcp_nodelay = true;
  bool tcp_keepalive = false;
  seconds tcp_keepidle{60};
  seconds tcp_keepintvl{60};
  bool new_connection = false;
  bool close_connection = false;
  long max_cached_connections = 5;
  seconds max_idle_age{118};
  seconds max_lifetime{0};
  milliseconds upkeep_interval{60000};
  bool no_signal = false;

  // HTTP. The MIME body is WEXA::mime_post.
  const char* post_fields = nullptr;
  optional_text post_copy;
  wexa_off_t post_size = unknown_size;
  bool mime_form_escape = false;
  const wexa_slist* headers = nullptr;
  optional_text user_agent;
  optional_text referer;
  optional_text request_target;
  http_version wanted_http_version = http_version::v1_1;
  milliseconds expect_100_timeout{1000};
  bool keep_sending_on_error = false;
  wexa_trailer_callback trailer_function = nullptr;
  void* trailer_data = nullptr;
  bool fail_on_error = false;
  optional_text accept_encoding;
  bool transfer_encoding = false;
  bool content_decoding = true;
  bool transfer_decoding = true;
  bool ignore_content_length = false;
  bool http09_allowed = false;
  const wexa_slist* status_aliases = nullptr;
  bool follow_location = false;
  long max_redirects = 30; ///< Negative: no limit.
  bool auto_referer = false;
  long keep_post = 0; ///< WEXA_KEEP_POST_ bits.
  bool unrestricted_auth = false;
  long redirect_protocols = default_redirect_protocols;

  // FTP, and some of them SFTP
  bool list_only = false;
  bool append = false;
  bool transfer_text = false;
  const wexa_slist* quote = nullptr;
  const wexa_slist* prequote = nullptr;
  const wexa_slist* postquote = nullptr;
  create_dirs create_missing_dirs = create_dirs::no;
  ftp_file_method file_method = ftp_file_method::multi_cwd;
  optional_text ftp_account;
  optional_text ftp_alternative_to_user;
  optional_text ftp_port; ///< Set: active mode.
  bool ftp_use_eprt = true;
  bool ftp_use_epsv = true;
  bool ftp_use_pret = false;
  bool ftp_skip_pasv_ip = true;
  tls_level use_ssl = tls_level::none;
  ftp_auth_order ftp_ssl_auth = ftp_auth_order::standard;
  ftp_ccc ftp_ssl_ccc = ftp_ccc::none;
  milliseconds response_timeout{0};
  milliseconds accept_timeout{0};
  bool wildcard = false;
  wexa_chunk_begin_callback chunk_begin_function = nullptr;
  wexa_chunk_end_callback chunk_end_function = nullptr;
  void* chunk_data = nullptr;
  wexa_match_callback match_function = nullptr;
  void* match_data = nullptr;

  // TLS
  tls_config tls;
  bool enable_alpn = true;
  bool collect_certinfo = false;

  // SCP and SFTP
  long ssh_auth_types = WEXASSH_AUTH_ANY;
  optional_text ssh_private_key;
  optional_text ssh_public_key;
  optional_text ssh_known_hosts;
  optional_text ssh_host_key_md5;
  optional_text ssh_host_key_sha256;
  wexa_known_host_callback known_host_function = nullptr;
  void* known_host_data = nullptr;
  wexa_host_key_callback host_key_function = nullptr;
  void* host_key_data = nullptr;
  bool ssh_compression = false;
  long new_file_perms = 0644;
  long new_dir_perms = 0755;
};

} // namespace wexa
