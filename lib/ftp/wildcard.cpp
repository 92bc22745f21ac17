/*
 * Runs an FTP wildcard download as a state machine that goes one step for each request. The first
 * step splits the path into directory and pattern, and puts in a writer that turns the listing's
 * body bytes into entries, of which the matching ones are kept. Later steps walk through those
 * entries, ask the program about each, and set the request's target to the next regular file. The
 * ftp_wildcard in transfer.state holds the list and the position between requests, so it must
 * exist before listing bytes arrive and stay until the last file is done.
 */
#include "ftp/wildcard.h"

#include <fnmatch.h>

#include "ftp/listing.h"
#include "wexax/number.h"

namespace wexa {

class ftp_wildcard : public allocated {
public:
  ftp_wildcard(WEXA& transfer, std::string_view pattern, ftp::remote_path directory)
      : transfer_(transfer), pattern_(pattern), directory_(std::move(directory)) {}

  WEXAcode take_listing(std::string_view bytes) {
    parser_.feed(bytes, [this](ftp::listing_entry& entry) { offer(entry); });
    return overflow_;
  }
  WEXAcode end_listing();
  /// Leaves the request without a file when the last matches were all skipped.
  WEXAcode choose_next(ftp::ftp_request& request);
  /// Makes choose_next() give the same file again.
  void put_back() { --next_; }
  bool finished() const { return next_ == filelist_.size(); }

private:
  void offer(ftp::listing_entry& entry);
  bool matches(const string& name) const;
  long begin_chunk(const ftp::listing_entry& entry) const;

  WEXA& transfer_;
  string pattern_;
  ftp::remote_path directory_;
  ftp::listing_parser parser_;
  vector<ftp::listing_entry> filelist_;
  std::size_t filelist_bytes_ = 0;
  // Once set it stays set: offer() then drops further entries, take_listing() returns it for each
  // later piece, and end_listing() returns it if the parser has no error of its own.
  WEXAcode overflow_ = WEXAE_OK; ///< Once the entries have passed a limit, and been let go.
  // Index of the first entry not yet handled. It already points past the file being fetched, so
  // put_back() may only follow a choose_next() that gave a file.
  std::size_t next_ = 0;
};

namespace {

/// Keeps the listing from the program, and passes the server's replies on.
class listing_writer final : public writer {
public:
  listing_writer() : writer(chain_phase::client) {}

  WEXAcode write(WEXA& transfer, write_kind kind, std::string_view bytes) override {
    // Only body bytes are listing text. They stop here, and an overflow comes back as the write's
    // error.
    if (!has(kind, write_kind::body))
      return forward(transfer, kind, bytes);
    return transfer.state.wildcard->take_listing(bytes);
  }
};

void end_chunk(WEXA& transfer) {
  if (!transfer.set.chunk_end_function)
    return;
  const callback_scope scope(transfer);
  transfer.set.chunk_end_function(transfer.set.chunk_data);
}

WEXAcode start_listing(WEXA& transfer, ftp::ftp_request& request) {
  const std::string_view path = request.path;
  const auto directory = path.substr(0, path.rfind('/') + 1);
  const auto pattern = path.substr(directory.size());
  auto method = transfer.set.file_method;
  // A path that ends in a slash has nothing to match. It is handled as a plain request, and the
  // next step then goes from clean to done.
  if (pattern.empty()) {
    transfer.state.wildcard_step = wildcard_state::clean;
    return ftp::parse_url_path(transfer, path, method, request.target);
  }

  if (method == ftp_file_method::no_cwd)
    method = ftp_file_method::multi_cwd;
  if (const auto code = ftp::parse_url_path(transfer, directory, method, request.target))
    return code;
  // The wildcard must be in place before the writer, which dereferences it for each body piece. It
  // takes its own copy of the pattern.
  transfer.state.wildcard = make_owned<ftp_wildcard>(transfer, pattern, request.target);
  client_writers(transfer).insert(make_owned<listing_writer>());
  info_message(transfer, "Wildcard - Parsing started");
  transfer.state.wildcard_step = wildcard_state::matching;
  return WEXAE_OK;
}

WEXAcode start_next_file(WEXA& transfer, ftp::ftp_request& request) {
  auto& wildcard = *transfer.state.wildcard;
  if (const auto code = wildcard.choose_next(request))
    return code;
  auto& step = transfer.state.wildcard_step;
  if (!request.target.file)
    step = wildcard_state::done;
  else
    step = wildcard.finished() ? wildcard_state::clean : wildcard_state::downloading;
  return WEXAE_OK;
}

WEXAcode run_step(WEXA& transfer, ftp::ftp_request& request) {
  switch (transfer.state.wildcard_step) {
  case wildcard_state::clear:
  case wildcard_state::init:
    return start_listing(transfer, request);
  case wildcard_state::matching:
    if (const auto code = transfer.state.wildcard->end_listing())
      return code;
    // The step that checks the finished listing also picks the first file, since the coming
    // request needs a target.
    [[fallthrough]];
  case wildcard_state::downloading:
    return start_next_file(transfer, request);
  default:
    transfer.state.wildcard.reset();
    transfer.state.wildcard_step = wildcard_state::done;
    return WEXAE_OK;
  }
}

} // namespace

// The program's function replaces fnmatch() when set, and an answer other than WEXA_MATCH_YES
// counts as no match. With flags of 0, fnmatch() gives a leading dot no special treatment, so "*"
// also matches ".profile".
bool ftp_wildcard::matches(const string& name) const {
  const auto& set = transfer_.set;
  if (!set.match_function)
    return ::fnmatch(pattern_.c_str(), name.c_str(), 0) == 0;
  const callback_scope scope(transfer_);
  return set.match_function(set.match_data, pattern_.c_str(), name.c_str()) == WEXA_MATCH_YES;
}

void ftp_wildcard::offer(ftp::listing_entry& entry) {
  // With a second arrow there is no telling where a link's name ends.
  if (overflow_ || !matches(entry.name) || contains(view_or_empty(entry.target), " -> "))
    return;
  filelist_bytes_ += entry.footprint();
  // Tested before the entry is added: 100,000 entries fit, and the next match sets the error. The
  // byte total already includes the new entry and may reach the limit exactly.
  if (filelist_.size() == ftp::max_wildcard_entries)
    overflow_ = fail(transfer_, WEXAE_TOO_LARGE, "Wildcard - more than %zu matching files listed",
                     ftp::max_wildcard_entries);
  else if (filelist_bytes_ > ftp::max_wildcard_bytes)
    overflow_ = fail(transfer_, WEXAE_TOO_LARGE,
                     "Wildcard - the matching files take more than %zu bytes to list",
                     ftp::max_wildcard_bytes);
  if (overflow_)
    filelist_ = {};
  else
    filelist_.push_back(std::move(entry));
}

WEXAcode ftp_wildcard::end_listing() {
  // Entries that come out only at the end go through the same matching and limits. So overflow_
  // and the empty list can be judged only after this call.
  const auto code = parser_.finish([this](ftp::listing_entry& entry) { offer(entry); });
  if (code == WEXAE_TOO_LARGE)
    return fail(transfer_, code, "Wildcard - line %zu of the listing is longer than %zu bytes",
                parser_.line_number(), ftp::max_listing_line);
  if (code)
    return fail(transfer_, code, "Wildcard - line %zu of the listing cannot be parsed",
                parser_.line_number());
  if (overflow_)
    return overflow_;
  return filelist_.empty() ? WEXAE_REMOTE_FILE_NOT_FOUND : WEXAE_OK;
}

long ftp_wildcard::begin_chunk(const ftp::listing_entry& entry) const {
  const auto& set = transfer_.set;
  if (!set.chunk_begin_function)
    return WEXA_CHUNK_OK;
  const auto info = entry.view();
  const callback_scope scope(transfer_);
  // The count includes the entry being offered: for the third of five, next_ is 2 and the program
  // is told 3.
  return set.chunk_begin_function(&info, set.chunk_data, saturate<int>(filelist_.size() - next_));
}

WEXAcode ftp_wildcard::choose_next(ftp::ftp_request& request) {
  for (; !finished(); ++next_) {
    const auto& entry = filelist_[next_];
    info_message(transfer_, "Wildcard - START of \"%s\"", entry.name);
    const auto verdict = begin_chunk(entry);
    if (verdict == WEXA_CHUNK_FAIL)
      return WEXAE_CHUNK_CALLBACK_FAILED;
    if (verdict == WEXA_CHUNK_SKIP)
      info_message(transfer_, "Wildcard - \"%s\" skipped by user", entry.name);
    // Directories, links and other types are announced to the program but not fetched. Their end
    // is reported here, because wildcard_request_done() does so only for a request with a file.
    if (verdict == WEXA_CHUNK_SKIP || entry.type != WEXAFILE_REGULAR) {
      end_chunk(transfer_);
      continue;
    }

    if (std::ranges::any_of(entry.name, is_control))
      return ftp::fail_on_control_characters(transfer_);
    request.target = directory_;
    request.target.file = entry.name;
    request.known_filesize = entry.size;
    // The break skips the loop's own increment, so without this line the same file would be chosen
    // again.
    ++next_;
    break;
  }
  return WEXAE_OK;
}

WEXAcode ftp::wildcard_step(WEXA& transfer, ftp_request& request) {
  const auto code = run_step(transfer, request);
  if (code)
    transfer.state.wildcard_step = wildcard_state::error;
  return code;
}

void ftp::wildcard_request_done(WEXA& transfer, const ftp_request& request) {
  if (request.target.file)
    end_chunk(transfer);
  if (!transfer.conn->retrying)
    return;

  // The request is made again on another connection, and must find the same work waiting.
  if (request.target.file)
    transfer.state.wildcard->put_back();
  // put_back() has made the current file the next one, so the step must be downloading even if it
  // was clean, which would drop the list. A request without a file begins again with the listing.
  transfer.state.wildcard_step =
      request.target.file ? wildcard_state::downloading : wildcard_state::init;
}

} // namespace wexa
