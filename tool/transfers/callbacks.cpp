#include "transfers/callbacks.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <netinet/in.h>

#include "config/messages.h"
#include "report/trace.h"
#include "transfers/attempt.h"
#include "transfers/transfer_item.h"
#include "wexax/scan.h"

namespace tool::callback {
namespace {

using namespace std::chrono_literals;

constexpr wexa_off_t binary_guard_bytes = 2000;
constexpr long busy_check_interval_ms = 50;
constexpr auto busy_sleep = 25ms;

constexpr int go_on = 0;
constexpr int abort_transfer = 1;

transfer_item& item_of(void* data) {
  return *static_cast<transfer_item*>(data);
}

void resume_busy_upload(transfer_item& item) {
  if (std::exchange(item.read_busy, false))
    static_cast<void>(wexa_easy_pause_set(item.handle.get(), WEXAPAUSE_NONE));
}

bool would_mess_up_terminal(const transfer_item& item, std::string_view bytes) {
  return item.to_terminal && !item.binary_to_terminal_ok &&
         item.output.bytes() < binary_guard_bytes && wexax::contains(bytes, '\0');
}

bool take_body(transfer_item& item, std::string_view bytes) {
  hold_back_error_page(item);
  if (!item.output.create_output_file())
    return false;
  if (would_mess_up_terminal(item, bytes)) {
    tool_warning(item.global,
                 "Binary output can mess up your terminal. Use \"--output -\" to tell wexa to "
                 "output it to your terminal anyway, or consider \"--output <FILE>\" to save to a "
                 "file.");
    item.config.error_already_shown = true;
    return false;
  }
  const bool written = item.output.write_body(bytes);
  resume_busy_upload(item);
  return written && (!item.config.no_buffer || item.output.flush());
}

size_t give_upload(transfer_item& item, std::span<char> buffer) {
  // Out of time is not the end of the data: pause, and the library's own timer fails the transfer.
  const std::chrono::milliseconds time_limit(item.config.max_time_ms);
  if (time_limit > 0ms && !item.upload->wait_until(item.started + time_limit))
    return WEXA_READFUNC_PAUSE;

  const ssize_t count = item.upload->read(buffer);
  item.read_busy = count < 0 && errno == EAGAIN;
  if (count >= 0)
    return count;
  if (item.read_busy)
    return WEXA_READFUNC_PAUSE;
  tool_warning(item.global, "Failed to read %s: %s", item.upload->name(), std::strerror(errno));
  return WEXA_READFUNC_ERROR;
}

/// Follows how often the library calls while the upload stands still, and tells whether that is
/// seldom enough to look for input each time.
bool is_time_to_look(busy_pace& pace, wexa_off_t uploaded) {
  if (uploaded != std::exchange(pace.uploaded, uploaded)) {
    pace.wait_estimate_ms = busy_check_interval_ms;
  } else {
    const auto now = run_clock::now();
    if (const auto last_check = std::exchange(pace.last_check, now))
      pace.wait_estimate_ms -= pace.wait_estimate_ms / 4 - (now - *last_check) / 1ms / 4;
  }
  return pace.wait_estimate_ms >= busy_check_interval_ms;
}

/// Whether the library is to show its own meter.
int meter_answer(const transfer_item& item) {
  return item.no_progress || item.global.silent ? go_on : WEXA_PROGRESSFUNC_METER;
}

bool is_ipv4(wexa_socket_t socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.ss_family == AF_INET;
}

} // namespace

size_t write_body(char* bytes, size_t size, size_t count, void* data) {
  const std::string_view piece(bytes, size * count);
  const bool taken = guarded(false, [&] { return take_body(item_of(data), piece); });
  return taken ? piece.size() : WEXA_WRITEFUNC_ERROR;
}

size_t read_upload(char* buffer, size_t size, size_t count, void* data) {
  transfer_item& item = item_of(data);
  return guarded<size_t>(WEXA_READFUNC_ERROR, [&] {
    return item.upload ? give_upload(item, {buffer, size * count}) : 0;
  });
}

int seek_upload(void* data, wexa_off_t offset, int origin) {
  auto& upload = item_of(data).upload;
  return upload && upload->seek(offset, origin) ? WEXA_SEEKFUNC_OK : WEXA_SEEKFUNC_CANNOT;
}

int draw_bar(void* data, wexa_off_t dl_total, wexa_off_t dl_now, wexa_off_t ul_total,
             wexa_off_t ul_now) {
  return guarded(abort_transfer, [&] {
    item_of(data).output.pass_on();
    item_of(data).bar->update({dl_total, dl_now, ul_total, ul_now});
    resume_busy_upload(item_of(data));
    return go_on;
  });
}

int poll_busy_upload(void* data, wexa_off_t, wexa_off_t, wexa_off_t, wexa_off_t ul_now) {
  transfer_item& item = item_of(data);
  item.output.pass_on();
  if (item.read_busy && !is_time_to_look(item.pace, ul_now))
    std::this_thread::sleep_for(busy_sleep);
  else
    resume_busy_upload(item);
  return meter_answer(item);
}

int keep_output_current(void* data, wexa_off_t, wexa_off_t, wexa_off_t, wexa_off_t) {
  item_of(data).output.pass_on();
  return meter_answer(item_of(data));
}

int note_parallel_progress(void* data, wexa_off_t dl_total, wexa_off_t dl_now, wexa_off_t ul_total,
                           wexa_off_t ul_now) {
  transfer_item& item = item_of(data);
  item.output.pass_on();
  item.figures = {dl_total, dl_now, ul_total, ul_now};
  if (item.abort)
    return abort_transfer;
  resume_busy_upload(item);
  return go_on;
}

wexa_socket_t open_multipath_socket(void*, WEXAsocketpurpose, wexa_socket_addr* address) {
  // Multipath TCP is not portable, and plain TCP is not what was asked for.
  if (address->protocol == IPPROTO_TCP)
    return WEXA_NO_SOCKET;
  return ::socket(address->family, address->socket_type, address->protocol);
}

int set_socket_options(void* data, wexa_socket_t socket, WEXAsocketpurpose purpose) {
  const auto& config = *static_cast<const operation_config*>(data);
  const auto service_type = static_cast<int>(config.ip_tos);
  if (purpose != WEXASOCKET_CONNECT || service_type == 0 || !is_ipv4(socket) ||
      ::setsockopt(socket, IPPROTO_IP, IP_TOS, &service_type, sizeof service_type) == 0)
    return WEXA_SOCKOPT_OK;
  return guarded(WEXA_SOCKOPT_OK, [&, error = errno] {
    tool_warning(config.global, "Setting type of service to %d failed with errno %d: %s;\n",
                 service_type, error, std::strerror(error));
    return WEXA_SOCKOPT_OK;
  });
}

int trace(WEXA* handle, WEXAdebugtype type, char* bytes, size_t length, void* data) {
  return guarded(0, [&] {
    static_cast<tracer*>(data)->write(handle, type, {bytes, length});
    return 0;
  });
}

} // namespace tool::callback
