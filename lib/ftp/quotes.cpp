// The program's own commands, before and after the transfer.
#include "base/slist.h"
#include "ftp/machine.h"

namespace wexa::ftp {
namespace {

constexpr char may_fail_mark = '*';

} // namespace

WEXAcode machine::start_quotes(ftp_state state, const wexa_slist* commands) {
  request_.next_quote = commands;
  return next_quote(state);
}

WEXAcode machine::next_quote(ftp_state state) {
  if (const auto* item = request_.next_quote) {
    request_.next_quote = item->next;
    auto command = *slist_view(item).begin();
    request_.quote_may_fail = consume(command, may_fail_mark);
    return send_line(state, command);
  }
  if (state == ftp_state::quote)
    return enter_directories();
  return state == ftp_state::stor_prequote ? start_upload() : start_download();
}

WEXAcode machine::on_quote(const reply& answer) {
  if (answer.refused() && !request_.quote_may_fail)
    return fail(transfer_, WEXAE_QUOTE_FAILED, "QUOT command failed with %03d", answer.code);
  return next_quote(ftp_.state);
}

WEXAcode machine::run_postquotes() {
  for (auto command : slist_view(set_.postquote)) {
    const bool may_fail = consume(command, may_fail_mark);
    reply answer;
    auto code = send_line(ftp_state::postquote, command);
    if (!code)
      code = ftp_.control.await_reply(transfer_, answer);
    if (code) {
      give_up_connection();
      return code;
    }
    if (answer.refused() && !may_fail)
      return fail(transfer_, WEXAE_QUOTE_FAILED, "QUOT string not accepted: %s",
                  mask_secret(command));
  }
  return WEXAE_OK;
}

} // namespace wexa::ftp
