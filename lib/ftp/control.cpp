#include "ftp/control.h"

#include <array>
#include <cerrno>

#include "base/poll.h"

namespace wexa::ftp {
namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::string_view forbidden_in_commands{"\r\n\0", 3};
constexpr std::size_t read_size = 900;
/// How often a wait calls the progress callback.
constexpr milliseconds wait_interval = 1s;

} // namespace

string mask_secret(std::string_view command) {
  for (const std::string_view verb : {"PASS ", "ACCT "})
    if (starts_with_ignoring_case(command, verb))
      return wexa::format("%s****", command.substr(0, verb.size()));
  return string(command);
}

WEXAcode cmd_response::send(WEXA& transfer, std::string_view command) {
  if (command.find_first_of(forbidden_in_commands) != command.npos)
    return fail(transfer, WEXAE_BAD_ARGUMENT, "FTP command contains a line break");

  unsent_ = {};
  command_.clear();
  if (const auto code = command_.printf("%s%s", command, line_end))
    return code;
  unsent_ = command_.view();
  restart_clock();
  if (const auto code = flush(transfer))
    return code;
  if (transfer.set.verbose)
    debug_output(transfer, WEXADEBUG_HEADER_OUT, mask_secret(command).append(line_end));
  return WEXAE_OK;
}

WEXAcode cmd_response::flush(WEXA& transfer) {
  if (unsent_.empty())
    return WEXAE_OK;
  const auto sent = conn_.write(transfer, socket_index::primary, unsent_);
  if (sent.code)
    return sent.would_block() ? WEXAE_OK : sent.code;
  unsent_.remove_prefix(sent.count);
  if (unsent_.empty())
    restart_clock();
  return WEXAE_OK;
}

WEXAcode cmd_response::receive(WEXA& transfer, audience told) {
  std::array<char, read_size> buffer;
  const auto got = conn_.read(transfer, socket_index::primary, buffer);
  if (got.code)
    return got.code;
  // A read that failed has said why; this one met the end, and errno is left from before.
  if (got.count == 0)
    return fail(transfer, WEXAE_RECV_FAILED, "response reading failed (connection closed)");
  if (told == audience::program)
    transfer.req.header_bytes += got.count;
  return received_.append({buffer.data(), got.count});
}

WEXAcode cmd_response::read_for(WEXA& transfer, audience told, reply& answer) {
  answer = {};
  if (const auto code = flush(transfer))
    return code;
  if (!unsent_.empty())
    return WEXAE_WOULD_BLOCK;
  if (!received_.has_line()) {
    if (const auto code = receive(transfer, told))
      return code;
  }

  while (const auto line = received_.take_line()) {
    debug_output(transfer, WEXADEBUG_HEADER_IN, *line);
    if (told == audience::program) {
      if (const auto code = client_write(transfer, write_kind::info, *line))
        return code;
    }
    answer = reply::from_line(*line);
    if (answer)
      break;
  }
  return WEXAE_OK;
}

WEXAcode cmd_response::read(WEXA& transfer, reply& answer) {
  if (const auto code = read_for(transfer, audience::program, answer); code || !answer)
    return code;
  transfer.info.response_code = answer.code;
  if (answer.code != reply_code::service_closing)
    return WEXAE_OK;
  info_message(transfer, "We got a 421 - timeout");
  return WEXAE_TIMED_OUT;
}

milliseconds cmd_response::own_time_left(const WEXA& transfer, milliseconds default_timeout) const {
  const auto chosen = transfer.set.response_timeout;
  return time_left(chosen > 0ms ? chosen : default_timeout, reply_start_, clock_now());
}

milliseconds cmd_response::reply_time_left(const WEXA& transfer,
                                           milliseconds default_timeout) const {
  const auto own = own_time_left(transfer, default_timeout);
  const auto overall = xfer_remaining_ms(transfer);
  return overall == 0ms ? own : std::min(own, overall);
}

void cmd_response::getsock(pollset& sockets) const {
  sockets.add(socket(), unsent_.empty() ? io_direction::in : io_direction::out);
}

bool cmd_response::wait_for_socket(milliseconds left) const {
  pollset sockets;
  getsock(sockets);
  return poll(sockets, std::min(left, wait_interval)).has_value();
}

WEXAcode cmd_response::await_step(WEXA& transfer, reply& answer, milliseconds left) {
  if (left < 0ms)
    return fail(transfer, WEXAE_TIMED_OUT, "FTP response timeout");
  if (const auto code = read(transfer, answer); code != WEXAE_WOULD_BLOCK)
    return code;
  if (!wait_for_socket(left))
    return fail(transfer, WEXAE_RECV_FAILED, "FTP response aborted due to select/poll error: %d",
                errno);
  return progress_update(transfer);
}

WEXAcode cmd_response::await_reply(WEXA& transfer, reply& answer, milliseconds default_timeout) {
  trace(transfer, trace_topic::ftp, "getFTPResponse start");
  const auto bytes_before = transfer.req.header_bytes;
  WEXAcode code = WEXAE_OK;
  for (answer = {}; !code && !answer;)
    code = await_step(transfer, answer, reply_time_left(transfer, default_timeout));
  trace(transfer, trace_topic::ftp, "getFTPResponse -> result=%d, nread=%zd, ftpcode=%d", code,
        transfer.req.header_bytes - bytes_before, answer.code);
  return code;
}

} // namespace wexa::ftp
