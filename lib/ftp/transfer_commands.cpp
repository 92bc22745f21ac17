// From TYPE to the command that starts the body: LIST, RETR or STOR.
#include "exchange/setup.h"
#include "ftp/machine.h"
#include "ftp/ranges.h"

namespace wexa::ftp {

WEXAcode machine::start_transfer_commands() {
  request_.stage = data_stage::commanding;
  if (transfer_.state.upload)
    return send_type(ftp_state::stor_type, file_type());
  if (const auto code = apply_range())
    return code;
  if (transfer_.state.list_only || !has_file())
    return send_type(ftp_state::list_type, data_type::ascii);
  return send_type(ftp_state::retr_type, file_type());
}

WEXAcode machine::apply_range() {
  if (!transfer_.state.range)
    return WEXAE_OK;
  const auto range = parse_byte_range(*transfer_.state.range);
  if (!range)
    return WEXAE_RANGE_FAILED;
  transfer_.state.resume_from = range->start;
  transfer_.req.maxdownload = range->length;
  request_.dont_check = range->length != unknown_size;
  return WEXAE_OK;
}

// As a server's partial reply does, a range that reaches the end of the file ends with it. The
// download then reads to the end, as a resumed one does, and the server's final reply counts.
void machine::cut_range_at(wexa_off_t size) {
  const auto offset = transfer_.state.resume_from;
  if (!request_.dont_check || (offset >= 0 && transfer_.req.maxdownload < size - offset))
    return;
  transfer_.req.maxdownload = unknown_size;
  request_.dont_check = false;
}

data_type machine::file_type() const {
  return transfer_.state.ascii ? data_type::ascii : data_type::binary;
}

WEXAcode machine::send_type(ftp_state next, data_type type) {
  request_.wanted_type = type;
  if (ftp_.transfer_type != type)
    return send(next, "TYPE %c", type);
  ftp_.set_state(transfer_, next);
  return on_type({.code = reply_code::ok});
}

WEXAcode machine::on_type(const reply& answer) {
  if (!answer.completed())
    return fail(transfer_, WEXAE_FTP_TYPE_FAILED, "Couldn't set desired mode");
  if (answer.code != reply_code::ok)
    info_message(transfer_, "Got a %03d response code instead of the assumed 200", answer.code);
  ftp_.transfer_type = request_.wanted_type;

  switch (ftp_.state) {
  case ftp_state::list_type:
    return send_list();
  case ftp_state::retr_type:
    return start_quotes(ftp_state::retr_prequote, set_.prequote);
  case ftp_state::stor_type:
    return start_quotes(ftp_state::stor_prequote, set_.prequote);
  default:
    return query_size();
  }
}

WEXAcode machine::on_size(const reply& answer) {
  const auto size = answer.code == reply_code::file_status
                        ? parse_size(answer.text).value_or(unknown_size)
                        : unknown_size;
  if (ftp_.state == ftp_state::stor_size) {
    transfer_.state.resume_from = size;
    return upload();
  }
  if (answer.code == reply_code::file_unavailable)
    return fail(transfer_, WEXAE_REMOTE_FILE_NOT_FOUND, "The file does not exist");
  return ftp_.state == ftp_state::size ? report_size(size) : download(size);
}

// Listings

std::string_view machine::list_command() const {
  if (set_.custom_request)
    return *set_.custom_request;
  return transfer_.state.list_only ? "NLST" : "LIST";
}

WEXAcode machine::send_list() {
  const auto& directory = request_.target.list_argument;
  return send(ftp_state::list, "%s%s%s", list_command(), directory.empty() ? "" : " ", directory);
}

// Downloads

WEXAcode machine::start_download() {
  if (request_.transfer != transfer_kind::body)
    return stop();
  if (request_.known_filesize)
    return download(*request_.known_filesize);
  // A growing file has no size to go by, and many servers refuse to work out that of a text.
  if (set_.ignore_content_length || transfer_.state.ascii)
    return download(unknown_size);
  return send(ftp_state::retr_size, "SIZE %s", file());
}

WEXAcode machine::download(wexa_off_t size) {
  transfer_.progress.download.expect(size);
  trace_state("[%s] ftp_state_retr()");
  if (set_.max_file_size != 0 && size > set_.max_file_size)
    return fail(transfer_, WEXAE_FILE_TOO_LARGE, "Maximum file size exceeded");
  if (size != unknown_size)
    cut_range_at(size);
  if (transfer_.state.resume_from != 0)
    return resume_download(size);
  request_.download_size = size;
  return send(ftp_state::retr, "RETR %s", file());
}

WEXAcode machine::resume_download(wexa_off_t size) {
  auto& offset = transfer_.state.resume_from;
  if (size == unknown_size) {
    info_message(transfer_, "ftp server does not support SIZE");
    // REST cannot count from the end, and some servers would take such an offset for 0.
    if (offset < 0)
      return fail(transfer_, WEXAE_FTP_REST_FAILED, "Couldn't use REST");
  } else if (offset > size || offset < -size) {
    return fail(transfer_, WEXAE_RESUME_FAILED, "Offset (%lld) was beyond file size (%lld)", offset,
                size);
  } else {
    if (offset < 0)
      offset += size;
    request_.download_size = size - offset;
  }

  if (request_.download_size == 0) {
    info_message(transfer_, "File already completely downloaded");
    return transfer_nothing();
  }
  info_message(transfer_, "Instructs server to resume from offset %lld", offset);
  return send(ftp_state::retr_rest, "REST %lld", offset);
}

WEXAcode machine::on_retr_rest(const reply& answer) {
  if (answer.code != reply_code::action_pending)
    return fail(transfer_, WEXAE_FTP_REST_FAILED, "Couldn't use REST");
  return send(ftp_state::retr, "RETR %s", file());
}

WEXAcode machine::on_retr_or_list(const reply& answer) {
  const bool listing = ftp_.state == ftp_state::list;
  if (answer.code == reply_code::opening_data || answer.code == reply_code::data_already_open) {
    request_.download_size = size_to_expect(answer.text);
    info_message(transfer_, "Maxdownload = %lld", transfer_.req.maxdownload);
    if (!listing)
      info_message(transfer_, "Getting file with size: %lld", request_.download_size);
    return transfer_accepted();
  }

  // That is how some servers list an empty directory.
  if (listing && answer.code == reply_code::file_busy)
    return transfer_nothing();
  const bool missing = !listing && answer.code == reply_code::file_unavailable;
  return fail(transfer_, missing ? WEXAE_REMOTE_FILE_NOT_FOUND : WEXAE_FTP_RETR_FAILED,
              "RETR response: %03d", answer.code);
}

wexa_off_t machine::size_to_expect(std::string_view text) {
  if (ftp_.state == ftp_state::list)
    return unknown_size;

  auto size = request_.download_size;
  if (size <= 0 && !transfer_.state.ascii && !set_.ignore_content_length)
    size = parse_announced_size(text).value_or(unknown_size);

  const auto limit = transfer_.req.maxdownload;
  if (limit > 0 && size > limit)
    return limit;
  // The server counts the file as it is stored, not as it is sent.
  return transfer_.state.ascii ? unknown_size : size;
}

// Uploads

WEXAcode machine::start_upload() {
  // A negative offset stands for whatever the server has already.
  if (transfer_.state.resume_from < 0)
    return send(ftp_state::stor_size, "SIZE %s", file());
  return upload();
}

WEXAcode machine::upload() {
  const auto offset = transfer_.state.resume_from;
  if (offset > 0) {
    const auto skipped = skip_input(transfer_, offset);
    if (skipped.outcome == input_skip::seek_failed)
      return fail(transfer_, WEXAE_FTP_REST_FAILED, "Could not seek stream");
    if (skipped.outcome == input_skip::read_failed)
      return fail(transfer_, WEXAE_FTP_REST_FAILED, "Failed to read data");

    if (auto& left = transfer_.state.upload_size; left > 0) {
      left -= offset;
      if (left <= 0) {
        info_message(transfer_, "File already completely uploaded");
        return transfer_nothing();
      }
    }
  }
  return send(ftp_state::stor, "%s %s", set_.append || offset > 0 ? "APPE" : "STOR", file());
}

WEXAcode machine::on_stor(const reply& answer) {
  if (answer.refused())
    return fail(transfer_, WEXAE_UPLOAD_FAILED, "Failed FTP upload: %0d", answer.code);
  return transfer_accepted();
}

// How the commands end

WEXAcode machine::transfer_accepted() {
  request_.final_reply_due = true;
  if (!active_mode())
    return initiate_transfer();
  ftp_.set_state(transfer_, ftp_state::stop);
  return allow_server_connect();
}

WEXAcode machine::transfer_nothing() {
  request_.transfer = transfer_kind::nothing;
  xfer_set_no_data(transfer_);
  return stop();
}

} // namespace wexa::ftp
