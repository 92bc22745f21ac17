// The state of one request. A redirect, a retry and each file of a wildcard start a new one.
#pragma once

#include <ctime>
#include <memory>

#include "base/chunk_queue.h"
#include "base/clock.h"
#include "base/text.h"
#include "transfer/reader.h"
#include "transfer/settings.h"
#include "transfer/writer.h"

namespace wexa {

/// The base of what a protocol keeps for a request or for a connection.
class protocol_state : public allocated {
public:
  virtual ~protocol_state() = default;
};

/// See exchange/batching.h.
struct batching_state {
  bool on = false;
  time_stamp period_start;
  wexa_off_t bytes_before = 0; ///< The body's count when the period started.
};

/// The part of a request that req_reset() wipes.
struct request_values {
  wexa_off_t expected_size = unknown_size; ///< Of the response body.
  wexa_off_t maxdownload = unknown_size;   ///< The most body bytes to deliver.
  wexa_off_t bytecount = 0;                ///< Body bytes received.
  wexa_off_t upload_bytes_sent = 0;        ///< Body bytes sent.

  // The response head
  int status_code = 0;
  int header_lines = 0; ///< Of the current response, with its status line.
  std::size_t header_bytes = 0;
  std::size_t all_header_bytes = 0;     ///< Those that the size limit counts.
  std::size_t interim_header_bytes = 0; ///< Those that belonged to 1xx responses.
  std::time_t document_time = 0;
  optional_text redirect_location; ///< A Location, whether or not it is followed.
  optional_text next_url;          ///< Where to go when this request is done.
  bool reading_headers = false;
  bool range_confirmed = false;
  bool no_response_body = false;
  bool chunked_body = false;
  bool distrust_length = false;

  // The response body
  bool body_unwanted = false;
  bool discard_body = false; ///< Count it, but do not deliver it.
  bool download_complete = false;
  bool download_end_written = false;
  batching_state batching;

  // The upload
  std::size_t header_bytes_pending = 0; ///< At the front of the send buffer.
  bool upload_chunked = false;
  bool upload_end_read = false;
  bool upload_end_sent = false;
  bool upload_finished = false;
  bool upload_aborted = false;

  // What is going on
  bool receiving = false;
  bool sending = false;
  bool recv_paused = false;
  bool send_paused = false;
  bool send_timed = false;      ///< Sending waits for a timer, not for the socket.
  bool shutdown_at_end = false; ///< Shut the data's connection down when all has been moved.
  bool request_complete = false;
  bool protocol_done = false; ///< The protocol has had its last step: only the end is left.
};

struct request_state : request_values {
  /// The protocol's record, which its setup_connection() made.
  template <class State>
  State* protocol_as() const {
    return static_cast<State*>(protocol.get());
  }

  /// Whether either direction is running or paused.
  bool active() const { return receiving || sending || recv_paused || send_paused; }
  void stop_all() { receiving = sending = recv_paused = send_paused = send_timed = false; }

  std::unique_ptr<protocol_state> protocol;
  writer_chain writers;
  reader_chain readers;
  bool rewind_scheduled = false; ///< The readers are kept, to be rewound for the next request.
  chunk_queue send_buffer{default_upload_buffer_size, 1};
};

/// Before a transfer looks for a connection, and when its handle is cleared.
void req_reset(WEXA& transfer) noexcept;
/// Once it has one, and when a redirect is followed.
WEXAcode req_start(WEXA& transfer);

} // namespace wexa
