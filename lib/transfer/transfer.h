// The transfer handle. It is a plain record: each layer works on its own members.
#pragma once

#include <cstdint>

#include <wexa/mime.h>
#include <wexa/multi.h>

#include "base/codes.h"
#include "base/dlist.h"
#include "base/pollset.h"
#include "base/text.h"
#include "transfer/info.h"
#include "transfer/progress.h"
#include "transfer/request.h"
#include "transfer/settings.h"
#include "transfer/timers.h"
#include "transfer/transfer_host.h"
#include "url/url.h"

namespace wexa {

struct connection;
class multi_handle;
class resolver;
class ftp_wildcard;
struct tls_transfer_state;

/// In the order in which a request passes through them; the engine compares them.
enum class multi_state {
  start,
  pending,
  prepare,
  connect,
  resolve_wait,
  connect_wait,
  protocol_connect,
  protocol_connect_wait,
  do_start,
  do_wait,
  do_more,
  do_done,
  transfer,
  rate_wait,
  done,
  complete,
  reported
};

/// The steps of an FTP wildcard download, which runs one request for each file.
enum class wildcard_state { clear, init, matching, downloading, clean, error, done };

/// The id of a connection or transfer that has none.
inline constexpr wexa_off_t no_id = -1;

inline constexpr std::size_t max_header_line = 102400;

/// A transfer's place in its multi handle.
struct multi_membership {
  explicit multi_membership(WEXA& transfer) : list_node(transfer), message_node(transfer) {}

  multi_state state = multi_state::start;
  WEXAcode result = WEXAE_OK; ///< Of the last step; a transfer detached midway ends with it.
  dlist_node<WEXA> list_node;
  dlist_node<WEXA> message_node;
  wexa_message message{};
  pollset last_pollset; ///< As the socket callback last heard it.
};

/// What the engine is doing about the settings. It lasts across the requests of one transfer.
struct transfer_state {
  // The request in hand, which redirects change
  optional_text url;
  WEXAU parsed_url;
  string path; ///< Percent-encoded, with its leading slash.
  optional_text query;
  optional_text referer;
  optional_text user;
  optional_text password;
  request_method method = request_method::get;
  bool upload = false; ///< The method was PUT when this request started.
  wexa_off_t upload_size = unknown_size;
  wexa_off_t resume_from = 0;
  optional_text range; ///< From the range option, or made from the resume offset.
  bool ascii = false;
  bool list_only = false;

  // Redirects and retries
  long redirects = 0;
  int retries = 0;
  bool following_redirect = false;
  bool allow_port_option = false;
  /// A redirect has left the server that the login was given for: its keys stay home too.
  bool login_dropped = false;
  struct origin {
    string host;
    int port;
    long protocol;
  };
  std::optional<origin> first_origin; ///< Credentials may go here only.

  // HTTP
  growbuf header_buffer{max_header_line};
  int lowest_http_version = 0;
  bool expect_off = false; ///< A server answered 417; the handle asks no more on its own.

  /// Run the next step as if the socket were ready: data may wait where poll() cannot see it.
  io_direction forced = io_direction::none;

  // FTP and SFTP
  optional_text entry_path;
  bool wildcard_active = false;
  wildcard_state wildcard_step = wildcard_state::clear;
  opaque_ptr<ftp_wildcard> wildcard;

  // Names
  const wexa_slist* pending_resolve = nullptr; ///< WEXAOPT_RESOLVE, until it has been applied.
  bool wildcard_resolve = false;

  // Outcomes
  wexa_off_t last_connection_id = no_id; ///< The one that was left open.
  bool left_connect_only = false;        ///< And nobody else will ever use it.
  wexa_off_t recent_connection_id = no_id;
  int os_error = 0;
  long tls_verify_result = 0;
  wexa_tls_internals tls_internals{};
  bool error_buffer_written = false; ///< Clear it to let a later failure replace the first.
};

} // namespace wexa

struct WEXA : wexa::allocated {
  static constexpr std::uint32_t live_tag = 0xc0dedbad;

  WEXA() = default;
  WEXA(const WEXA&) = delete;
  WEXA& operator=(const WEXA&) = delete;

  static bool is_live(const WEXA* transfer) { return transfer && transfer->tag == live_tag; }
  bool in_callback() const { return host && host->in_callback; }

  std::uint32_t tag = live_tag;
  bool internal = false; ///< A pool's own handle, which the program never made.
  wexa_off_t id = wexa::no_id;

  wexa::transfer_host* host = nullptr; ///< The multi handle that it is in.
  wexa::multi_membership multi{*this};
  wexa::transfer_timers timers{*this};
  wexa::share_host* share = nullptr;
  wexa::connection* conn = nullptr; ///< The pool owns it.
  wexa::dlist_node<WEXA> conn_node{*this};

  wexa::settings set;
  wexa::opaque_ptr<wexa_mimepart> mime_post; ///< Holds the form of WEXAOPT_MIMEPOST.
  wexa::transfer_state state;
  wexa::request_state req;
  wexa::progress_state progress;
  wexa::transfer_info info;

  // Made on first use by the layers above
  wexa::opaque_ptr<wexa::resolver> resolver;
  wexa::opaque_ptr<wexa::tls_transfer_state> tls;
  wexa::opaque_ptr<wexa::multi_handle> private_multi; ///< Drives wexa_easy_perform().
};

inline wexa::callback_scope::callback_scope(const WEXA& transfer) : callback_scope(transfer.host) {}
