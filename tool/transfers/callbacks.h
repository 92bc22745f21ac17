// The functions through which the library reaches the command. Unless said otherwise, `data` is
// the transfer_item.
#pragma once

#include <new>

#include <wexa/callbacks.h>

namespace tool::callback {

size_t write_body(char* bytes, size_t size, size_t count, void* data);
size_t write_header(char* bytes, size_t size, size_t count, void* data);

size_t read_upload(char* buffer, size_t size, size_t count, void* data);
int seek_upload(void* data, wexa_off_t offset, int origin);

// The library calls the progress callback at the end of each turn, before it waits for the
// network again. So each of these first writes out what the output's buffer holds.

int draw_bar(void* data, wexa_off_t dl_total, wexa_off_t dl_now, wexa_off_t ul_total,
             wexa_off_t ul_now);
/// Lets a paused upload look for input again, without spinning.
int poll_busy_upload(void* data, wexa_off_t dl_total, wexa_off_t dl_now, wexa_off_t ul_total,
                     wexa_off_t ul_now);
/// Lets the library show its meter, if any.
int keep_output_current(void* data, wexa_off_t dl_total, wexa_off_t dl_now, wexa_off_t ul_total,
                        wexa_off_t ul_now);
int note_parallel_progress(void* data, wexa_off_t dl_total, wexa_off_t dl_now, wexa_off_t ul_total,
                           wexa_off_t ul_now);

wexa_socket_t open_multipath_socket(void* data, WEXAsocketpurpose purpose,
                                    wexa_socket_addr* address);
/// `data` is the operation_config.
int set_socket_options(void* data, wexa_socket_t socket, WEXAsocketpurpose purpose);

/// `data` is the tracer.
int trace(WEXA* handle, WEXAdebugtype type, char* bytes, size_t length, void* data);

/// Runs the body of a callback, which must not throw.
template <class Result, class Body>
Result guarded(Result out_of_memory, const Body& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return out_of_memory;
  }
}

} // namespace tool::callback
