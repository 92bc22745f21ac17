/*
 * Turns the run's operations into transfers on demand. A call goes on at the operation where the
 * last one stopped, takes the next URL from its state, appends an item to the caller's list and
 * fills it in, from its files to the options on its handle. Position and state outlive the call
 * and belong together: the state is dropped when the position moves on. An item left behind by a
 * failed step is marked as settled, so that it is not performed.
 */
#include "transfers/transfer_source.h"

#include <bit>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "config/descriptors.h"
#include "config/input_files.h"
#include "config/messages.h"
#include "transfers/url_edits.h"

namespace tool {
namespace {

constexpr wexa_off_t resume_at_remote_size = -1;
/// Far more than any server's ETag.
constexpr std::size_t max_etag_size = 64 * 1024;

/// Tells whether the environment gave the CA directory.
bool take_ca_from_environment(operation_config& config) {
  tls_settings& tls = config.tls;
  // DNS over HTTPS checks a server of its own, so an insecure transfer still needs the
  // certificates when a DoH URL is set and not insecure as well.
  const bool verifies = !tls.insecure || (config.doh_url && !config.doh_insecure);
  if (tls.cacert || tls.capath || !verifies)
    return false;
  // WEXA_CA_BUNDLE wins alone; without it, the directory and the file are both taken. The values
  // stay in the operation's settings, so this must run once per operation: a second call would
  // find them there and return false.
  tls.cacert = environment("WEXA_CA_BUNDLE");
  if (!tls.cacert) {
    tls.capath = environment("SSL_CERT_DIR");
    tls.cacert = environment("SSL_CERT_FILE");
  }
  return tls.capath.has_value();
}

// Data without --get makes a POST. With it the data travels in the URL, which leaves a HEAD or a
// GET.
request_kind kind_for_data(const operation_config& config) {
  if (!config.get)
    return request_kind::post;
  return config.no_body ? request_kind::head : request_kind::get;
}

/// The operation's headers and the condition on the saved ETag, which each transfer reads anew.
WEXAcode add_etag_condition(WEXA& transfer, const operation_config& config, string_list& headers) {
  const stream file = stream::own(open_stream(transfer, *config.etag_compare, "r"));
  if (!file && !config.etag_save) {
    tool_error(config.global, "Failed to open %s", *config.etag_compare);
    return WEXAE_READ_FAILED;
  }
  // Only the first line is read, so that a device or a huge file takes no time and no memory.
  std::string etag;
  const line_status status =
      file ? read_first_line(etag, file.get(), max_etag_size) : line_status::failed;
  if (status == line_status::too_long)
    tool_warning(config.global, "--etag-compare: the first line of %s is longer than %zu bytes",
                 *config.etag_compare, max_etag_size);
  // A file that is missing, empty, unreadable or too long in its first line still leads to a
  // well-formed header, with the quoted empty tag. A missing one gets this far only when
  // --etag-save is set too.
  if (status != line_status::ok || etag.empty())
    etag = "\"\"";
  // The item's list stands in for the operation's, so without this copy the operation's own
  // headers would be lost.
  for (const char* header : config.headers)
    headers.append(header);
  headers.append("If-None-Match: " + etag);
  return WEXAE_OK;
}

/// The old ETag stays in the file until a response brings another.
stream open_etag_output(WEXA& transfer, const operation_config& config) {
  const std::string& name = *config.etag_save;
  if (name == standard_stream_name)
    return stream::borrow(stdout);
  stream file = stream::own(open_stream(transfer, name, "ab"));
  if (!file)
    tool_warning(config.global, "Failed creating file for saving etags: \"%s\". Skip this transfer",
                 name);
  return file;
}

// An explicit output name goes through the URL's pattern where there is one, and is otherwise used
// as it stands. Both a failed expansion and an empty result refuse the transfer.
WEXAcode choose_output_name(const operation_config& config, const url_job& job, std::string& name) {
  const optional_text& outfile = job.node->outfile;
  if (!outfile) {
    const WEXAcode code = file_name_from_url(config, job.url, name);
    if (code)
      tool_error(config.global, "Failed to extract a filename from the URL to use for storage");
    return code;
  }
  const optional_text expanded = job.pattern ? job.pattern->output_name(*outfile) : outfile;
  if (!expanded) {
    tool_warning(config.global, "bad output glob");
    return WEXAE_OUT_OF_MEMORY;
  }
  if (expanded->empty()) {
    tool_warning(config.global, "output glob produces empty string");
    return WEXAE_WRITE_FAILED;
  }
  name = *expanded;
  return WEXAE_OK;
}

// Null stands for any failure of stat(), which the callers take as "no such file".
std::optional<wexa_off_t> file_size(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? std::optional(status.st_size) : std::nullopt;
}

WEXAcode prepare_output_file(transfer_item& item, const url_job& job) {
  const operation_config& config = item.config;
  std::string name;
  if (const WEXAcode code = choose_output_name(config, job, name))
    return code;
  item.output.set_name(name);
  const std::string& path = *item.output.name();
  if (config.create_dirs && !create_parent_dirs(item.global, path))
    return WEXAE_WRITE_FAILED;
  if (config.skip_existing && file_size(path)) {
    tool_note(item.global, "skips transfer, \"%s\" exists locally", path);
    // Settled as a success: the rest of the setup still runs, but the serial driver finishes the
    // item without performing it.
    item.settled = WEXAE_OK;
    return WEXAE_OK;
  }
  // A partial file of 4096 bytes makes the transfer resume at 4096. With no file the offset is 0,
  // so nothing is opened here and the transfer starts from the first byte.
  if (config.resume_from_current)
    item.resume_offset = file_size(path).value_or(0);
  if (item.resume_offset && !item.output.open_to_resume(item.resume_offset))
    return WEXAE_WRITE_FAILED;
  return WEXAE_OK;
}

WEXAcode prepare_upload(transfer_item& item, const std::string& name) {
  const operation_config& config = item.config;
  const upload_source& upload = item.upload.emplace(item.global, name);
  // Replaces any offset set before, even one taken from an output file, since here the remote size
  // decides where to go on.
  if (config.resume_from_current)
    item.resume_offset = resume_at_remote_size;
  if (!upload.is_stdin())
    return append_upload_name(config, item.url, name);

  // More than one bit means that the method is still to be settled with the server, which can take
  // a second request with the same body. A pipe cannot give its bytes twice.
  if (config.proxy_anyauth || std::popcount(static_cast<unsigned long>(config.auth_type)) > 1)
    tool_warning(item.global,
                 "Using --anyauth or --proxy-anyauth with upload from stdin involves a big risk "
                 "of it not working. Use a temporary file or a fixed auth type instead");
  if (upload.never_waits() && !wexax_fd_set_nonblocking(STDIN_FILENO, true))
    tool_warning(item.global, "fcntl failed on fd=%d: %s", STDIN_FILENO, std::strerror(errno));
  return WEXAE_OK;
}

// A download always counts as having output; an upload does only over HTTP, where the response can
// carry a body.
bool expects_output(const transfer_item& item) {
  return !item.upload || wexax::starts_with_ignoring_case(item.url, "http://") ||
         wexax::starts_with_ignoring_case(item.url, "https://");
}

/// A meter would garble output that goes to the same screen.
void note_terminal(transfer_item& item) {
  item.to_terminal = expects_output(item) && item.output.is_terminal();
  // The global flags are not cleared here, so the items made after this one get no meter either,
  // while those made before keep the copy they took.
  if (item.to_terminal)
    item.global.no_progress = item.global.is_tty = true;
  item.no_progress = item.global.no_progress;
}

/// With --get the data goes into the query, ahead of what --url-query adds.
optional_text query_of(const operation_config& config) {
  if (!config.get || !config.post_data)
    return config.url_query;
  // Empty data is left out, so that no lone "&" leads the query. Otherwise "a=1" and "b=2" give
  // "a=1&b=2".
  if (!config.url_query || config.post_data->empty())
    return config.url_query ? config.url_query : config.post_data;
  return *config.post_data + "&" + *config.url_query;
}

/// The ETag files and the request kind, which decide whether the transfer is made at all: not
/// where they fail, nor, with no error, where no file takes the ETag.
WEXAcode decide_transfer(transfer_item& item, const url_job& job, bool& made) {
  operation_config& config = item.config;
  WEXA& transfer = *item.handle;
  if (const WEXAcode code =
          config.etag_compare ? add_etag_condition(transfer, config, item.headers) : WEXAE_OK)
    return code;
  if (config.etag_save) {
    item.etag_out = open_etag_output(transfer, config);
    if (!item.etag_out)
      return WEXAE_OK;
  }
  if (job.upload_name && !set_request_kind(config, request_kind::put))
    return WEXAE_INIT_FAILED;
  // Stays false on every earlier return, which tells the caller to remove the item whether the
  // code is an error or not.
  made = true;
  return WEXAE_OK;
}

} // namespace

WEXAcode transfer_source::create_next_transfer(transfer_list& items) {
  const long long created_before = created_transfers_;
  for (const auto end = global_.operations.end(); current_ != end; ++current_, state_.reset()) {
    if (const WEXAcode code = setup_transfers_of_config(items)) {
      // Only when the count has grown is the last item the one that failed. Otherwise the list may
      // be empty, or end with an earlier transfer whose outcome must not be overwritten.
      if (created_transfers_ > created_before)
        items.back().settled = code;
      // Later calls then find no operation left and return success without adding an item.
      current_ = end;
      return code;
    }
    // Leaving before the loop's increment keeps position and state, so the next call takes the
    // next URL of the same operation.
    if (created_transfers_ > created_before)
      break;
  }
  return WEXAE_OK;
}

WEXAcode transfer_source::begin_operation() {
  operation_config& config = *current_;
  if (config.urls.urls_given == 0) {
    tool_usage_hint(global_.tool_stderr, "(%d) no URL specified", WEXAE_INIT_FAILED);
    return WEXAE_INIT_FAILED;
  }
  if (config.post_data && !set_request_kind(config, kind_for_data(config)))
    return WEXAE_INIT_FAILED;
  // The state marks the operation as begun, so its query and CA settings are worked out once for
  // all its URLs.
  state_.emplace(operation_state{
      .urls = url_state(config),
      .query = query_of(config),
      .ca_dir_from_env = take_ca_from_environment(config),
  });
  return WEXAE_OK;
}

WEXAcode transfer_source::setup_transfers_of_config(transfer_list& items) {
  if (const WEXAcode code = state_ ? WEXAE_OK : begin_operation())
    return code;
  std::optional<url_job> job;
  if (const WEXAcode code = state_->urls.next(job))
    return code;
  // No job means that the URLs are used up. Success without a new item makes the caller move on to
  // the next operation.
  if (job)
    return setup_transfer_for_url(*job, items);
  // The flag belongs to the source, not to the operation's state, so the warning comes at most
  // once.
  if (state_->urls.has_spare_nodes() && !std::exchange(warned_of_spare_outputs_, true))
    tool_warning(global_, "Got more output options than URLs");
  return WEXAE_OK;
}

/// The handle comes first, in the share, so that the idle connections there give way to the files
/// that the transfer opens.
WEXAcode transfer_source::setup_transfer_for_url(const url_job& job, transfer_list& items) {
  transfer_item& item = items.emplace_back(*current_, services_.generator);
  // Counted at once, so that a failure from here on is pinned on this item. Whoever removes the
  // item must take the count back.
  ++created_transfers_;
  if (const WEXAcode code = wexa_easy_setopt(item.handle.get(), WEXAOPT_SHARE, services_.share))
    return code;
  bool made = false;
  if (const WEXAcode code = decide_transfer(item, job, made); !made) {
    items.pop_back();
    --created_transfers_;
    return code;
  }
  return prepare_item(item, job);
}

WEXAcode transfer_source::prepare_item(transfer_item& item, const url_job& job) {
  const url_node& node = *job.node;
  item.url = job.url;
  item.url_number = node.num;
  item.resume_offset = item.config.resume_offset;
  item.honor_header_name = item.config.remote_header_name && node.use_remote_name;
  item.binary_to_terminal_ok = node.outfile == standard_stream_name;

  WEXAcode code = item.config.dump_header ? open_header_dump(item) : WEXAE_OK;
  if (!code && (node.use_remote_name || (node.outfile && node.outfile != standard_stream_name)))
    code = prepare_output_file(item, job);
  if (!code && job.upload_name)
    code = prepare_upload(item, *job.upload_name);
  if (code)
    return code;
  note_terminal(item);
  // The query follows the upload's file name, which has to be in the URL by now, and the scheme is
  // read from the finished URL.
  if (state_->query)
    code = append_query(item.config, item.url, *state_->query);
  std::string scheme;
  if (!code)
    code = scheme_of_url(item.config, item.url, scheme);
  return code ? code : set_library_options(item, services_, scheme, state_->ca_dir_from_env);
}

/// The transfers of an operation add to one file, which its first transfer empties.
WEXAcode transfer_source::open_header_dump(transfer_item& item) {
  const std::string& name = *item.config.dump_header;
  if (name == error_stream_name || name == standard_stream_name) {
    item.headers_out = stream::borrow(name == error_stream_name ? global_.tool_stderr : stdout);
    return WEXAE_OK;
  }
  item.headers_out = stream::own(open_stream(*item.handle, name, "ab"));
  std::FILE* file = item.headers_out.get();
  const bool first = !std::exchange(state_->dump_started, true);
  // Only a regular file is emptied, since ftruncate() fails on a pipe or a terminal and would
  // refuse the transfer. Append mode puts each write at the end, wherever other transfers have
  // moved it.
  if (!file || (first && is_regular_file(file) && ::ftruncate(::fileno(file), 0) != 0)) {
    tool_error(global_, "Failed to open %s", name);
    return WEXAE_WRITE_FAILED;
  }
  return WEXAE_OK;
}

} // namespace tool
