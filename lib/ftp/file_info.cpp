// A file's time, and the headers that stand for the answer to a request without a body.
#include "base/date.h"
#include "ftp/machine.h"
#include "wexax/handles.h"

namespace wexa::ftp {

WEXAcode machine::query_time() {
  if ((set_.want_file_time || set_.condition != time_condition::none) && has_file())
    return send(ftp_state::mdtm, "MDTM %s", file());
  return query_info();
}

WEXAcode machine::on_mdtm(const reply& answer) {
  auto& file_time = transfer_.info.file_time;
  if (answer.code == reply_code::file_status) {
    file_time = parse_modification_time(answer.text).value_or(file_time);
    if (set_.no_body && set_.want_file_time && file_time >= 0) {
      const auto date = http_date_text(file_time);
      if (!date)
        return WEXAE_BAD_ARGUMENT;
      if (const auto code = write_header(wexa::format("Last-Modified: %s\r\n", *date)))
        return code;
    }
  } else if (answer.code == reply_code::file_unavailable) {
    info_message(transfer_, "MDTM failed: file does not exist or permission problem, continuing");
  } else {
    info_message(transfer_, "unsupported MDTM reply format");
  }

  if (meets_time_condition())
    return query_info();
  transfer_.info.condition_unmet = true;
  return transfer_nothing();
}

bool machine::meets_time_condition() {
  if (set_.condition == time_condition::none)
    return true;
  if (transfer_.info.file_time <= 0 || set_.condition_time <= 0) {
    info_message(transfer_, "Skipping time comparison");
    return true;
  }

  const bool modified = transfer_.info.file_time > set_.condition_time;
  if (modified != (set_.condition == time_condition::if_unmodified_since))
    return true;
  info_message(transfer_, "The requested document is not %s enough", modified ? "old" : "new");
  return false;
}

WEXAcode machine::query_info() {
  if (request_.transfer == transfer_kind::body || !has_file())
    return prepare_transfer();
  // The size depends on the type.
  return ftp_.transfer_type == file_type() ? query_size() : send_type(ftp_state::type, file_type());
}

WEXAcode machine::query_size() {
  return send(ftp_state::size, "SIZE %s", file());
}

WEXAcode machine::report_size(wexa_off_t size) {
  if (size != unknown_size) {
    if (const auto code = write_header(wexa::format("Content-Length: %lld\r\n", size)))
      return code;
  }
  transfer_.progress.download.expect(size);
  return send_line(ftp_state::rest, "REST 0");
}

WEXAcode machine::on_rest(const reply& answer) {
  if (answer.code == reply_code::action_pending) {
    if (const auto code = write_header("Accept-ranges: bytes\r\n"))
      return code;
  }
  return prepare_transfer();
}

/// These are all that the request yields, so they go to the body's callback too.
WEXAcode machine::write_header(std::string_view line) {
  auto& included = transfer_.set.include_headers;
  const scope_exit restore([&included, was = std::exchange(included, true)] { included = was; });
  return client_write(transfer_, write_kind::header, line);
}

} // namespace wexa::ftp
