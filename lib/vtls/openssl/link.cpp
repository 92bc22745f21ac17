// The link's records: through OpenSSL, and through the filter below.
#include "vtls/openssl/link.h"

#include <array>

#include "wexax/number.h"

namespace wexa::ossl {
namespace {

constexpr int max_drain_reads = 10;
constexpr int drain_size = 1024;

link& link_of(BIO* bio) {
  return *static_cast<link*>(BIO_get_data(bio));
}

/// Puts a filter's answer in a BIO's terms.
int bio_answer(BIO* bio, io_result result, int direction_flag) {
  BIO_clear_retry_flags(bio);
  if (result.would_block())
    BIO_set_flags(bio, direction_flag | BIO_FLAGS_SHOULD_RETRY);
  return static_cast<int>(result.signed_count());
}

} // namespace

void link::attach_to_filter() {
  bio_method_.reset(made(BIO_meth_new(BIO_TYPE_SOURCE_SINK, "OpenSSL CF BIO")));
  BIO_meth_set_read(bio_method_.get(), bio_read);
  BIO_meth_set_write(bio_method_.get(), bio_write);
  BIO_meth_set_ctrl(bio_method_.get(), bio_ctrl);
  BIO* bio = made(BIO_new(bio_method_.get()));
  BIO_set_data(bio, this);
  SSL_set_bio(ssl_.get(), bio, bio);
}

int link::bio_read(BIO* bio, char* buffer, int size) {
  link& self = link_of(bio);
  const auto result = catch_out_of_memory(io_result::failed(WEXAE_OUT_OF_MEMORY), [&] {
    return self.read_below({buffer, saturate<std::size_t>(size)});
  });
  self.last_io_ = result.code;
  return bio_answer(bio, result, BIO_FLAGS_READ);
}

int link::bio_write(BIO* bio, const char* bytes, int size) {
  link& self = link_of(bio);
  const auto result = catch_out_of_memory(io_result::failed(WEXAE_OUT_OF_MEMORY), [&] {
    return self.write_below({bytes, saturate<std::size_t>(size)});
  });
  self.last_io_ = result.code;
  return bio_answer(bio, result, BIO_FLAGS_WRITE);
}

/// The end of the stream is never admitted to, or OpenSSL would make it a fatal error when no
/// close-notify came first. Too many servers send none; the protocols notice a body cut short.
long link::bio_ctrl(BIO*, int command, long, void*) {
  return command == BIO_CTRL_FLUSH || command == BIO_CTRL_DUP;
}

io_result link::read_below(std::span<char> buffer) {
  if (!owner_) // The program has got hold of the SSL object.
    return io_result::failed(WEXAE_RECV_FAILED);
  const auto result = filter_.next()->recv(*owner_, buffer);
  filter_.trace(*owner_, "ossl_bio_cf_in_read(len=%d) -> %d, err=%d", buffer.size(),
                result.signed_count(), result.code);
  if (!result.code || result.would_block()) {
    if (const auto code = load_trust(*owner_))
      return io_result::failed(code);
  }
  return result;
}

io_result link::write_below(std::string_view bytes) {
  if (!owner_)
    return io_result::failed(WEXAE_SEND_FAILED);
  const auto result = filter_.next()->send(*owner_, bytes, false);
  filter_.trace(*owner_, "ossl_bio_cf_out_write(len=%d) -> %d, err=%d", bytes.size(),
                result.signed_count(), result.code);
  return result;
}

io_result link::recv(WEXA& transfer, std::span<char> buffer) {
  const auto [count, detail, system_error] = run(transfer, [&](SSL* ssl) {
    return SSL_read(ssl, buffer.data(), saturate<int>(buffer.size()));
  });
  starved_ = count <= 0;
  switch (detail) {
  case SSL_ERROR_NONE:
    return io_result::moved(count);
  case SSL_ERROR_ZERO_RETURN:
    if (filter_.index() == socket_index::primary)
      conn_.close_after_use = true;
    return io_result::moved(0);
  case SSL_ERROR_WANT_WRITE:
    io_need_ = io_direction::out;
    [[fallthrough]];
  case SSL_ERROR_WANT_READ:
    return io_result::failed(WEXAE_WOULD_BLOCK);
  default:
    if (last_io_ == WEXAE_OUT_OF_MEMORY)
      return io_result::failed(last_io_);
    if (count == 0 && !last_io_ && ERR_peek_error() == 0)
      return io_result::moved(0);
    return io_result::failed(fail(transfer, WEXAE_RECV_FAILED, "OpenSSL SSL_read: %s, errno %d",
                                  failure_text(detail, system_error), system_error));
  }
}

/// One record at a time, so that OpenSSL never takes more than the count says: a record that the
/// socket did not take whole is OpenSSL's to finish, and the caller is told that none of it went.
io_result link::send(WEXA& transfer, std::string_view bytes) {
  if (bytes.empty()) // OpenSSL's answer to that could not be told from a failure.
    return io_result::moved(0);
  std::size_t taken = 0;
  if (!unreported_.empty()) {
    const auto finished = finish_record(transfer, bytes);
    if (finished.code || !unreported_.empty())
      return finished;
    taken = finished.count;
  }
  while (taken < bytes.size()) {
    const auto record = bytes.substr(taken, SSL3_RT_MAX_PLAIN_LENGTH);
    // Once OpenSSL has the record, nothing may fail before its copy is kept.
    unreported_.reserve(record.size());
    const auto result = write_record(transfer, record);
    if (result.would_block())
      unreported_.assign(record);
    if (result.code)
      return taken > 0 && result.would_block() ? io_result::moved(taken) : result;
    taken += result.count;
  }
  return io_result::moved(taken);
}

/// What the caller sends after being told that a record did not go must begin with that record's
/// bytes, or be a part of them: OpenSSL has begun to send them, and cannot take them back.
io_result link::finish_record(WEXA& transfer, std::string_view bytes) {
  const std::size_t common = std::min(bytes.size(), unreported_.size());
  if (bytes.substr(0, common) != std::string_view(unreported_).substr(0, common))
    return io_result::failed(fail(transfer, WEXAE_SEND_FAILED,
                                  "SSL_write() error: the bytes of an unfinished record changed"));
  if (!unreported_sent_) {
    const auto result = write_record(transfer, unreported_);
    if (result.code)
      return result;
    unreported_sent_ = true;
  }
  unreported_.erase(0, common);
  unreported_sent_ = !unreported_.empty();
  return io_result::moved(common);
}

link::outcome link::write_one(WEXA& transfer, std::string_view record) {
  return run(transfer, [&](SSL* ssl) {
    return SSL_write(ssl, record.data(), static_cast<int>(record.size()));
  });
}

io_result link::write_record(WEXA& transfer, std::string_view record) {
  const auto [count, detail, system_error] = write_one(transfer, record);
  switch (detail) {
  case SSL_ERROR_NONE:
    return io_result::moved(count);
  case SSL_ERROR_WANT_READ:
    io_need_ = io_direction::in;
    [[fallthrough]];
  case SSL_ERROR_WANT_WRITE:
    return io_result::failed(WEXAE_WOULD_BLOCK);
  case SSL_ERROR_SSL:
    return io_result::failed(
        fail(transfer, WEXAE_SEND_FAILED, "SSL_write() error: %s", next_error_text()));
  default:
    if (last_io_ == WEXAE_OUT_OF_MEMORY)
      return io_result::failed(last_io_);
    return io_result::failed(fail(transfer, WEXAE_SEND_FAILED, "OpenSSL SSL_write: %s, errno %d",
                                  failure_text(detail, system_error), system_error));
  }
}

bool link::data_pending() const {
  return SSL_pending(ssl_.get()) > 0 || (!starved_ && SSL_has_pending(ssl_.get()));
}

bool link::shutdown(WEXA& transfer, bool send_close_notify) {
  const auto over = [&](const char* how) {
    filter_.trace(transfer, "%s", how);
    return true;
  };
  if (!(SSL_get_shutdown(ssl_.get()) & SSL_SENT_SHUTDOWN) &&
      drain(transfer, "not sent, read").detail == SSL_ERROR_ZERO_RETURN) {
    if (!send_close_notify)
      return over("SSL shutdown received, not sending");
    if (!filter_.next()->is_alive(transfer).alive)
      return over("peer closed connection");
  }
  if (send_close_notify && !close_notify_sent_) {
    if (!finish_unsent_record(transfer))
      return false;
    const auto result = run(transfer, SSL_shutdown);
    if (result.value == 1)
      return over("SSL shutdown finished");
    // An upload that has just filled the socket leaves no room for the alert.
    if (result.value < 0 && result.detail == SSL_ERROR_WANT_WRITE) {
      filter_.trace(transfer, "SSL shutdown still wants to send");
      io_need_ = io_direction::out;
      return false;
    }
    close_notify_sent_ = true;
  }
  return await_close_notify(transfer);
}

/// OpenSSL puts its close-notify behind a record that it began to send, and sends neither until it
/// is given that record again: an upload that the peer refused midway can leave one. A failure
/// here is no failure of the transfer, which has its result.
bool link::finish_unsent_record(WEXA& transfer) {
  if (unreported_.empty() || unreported_sent_)
    return true;
  const int detail = write_one(transfer, unreported_).detail;
  if (detail == SSL_ERROR_WANT_READ || detail == SSL_ERROR_WANT_WRITE) {
    filter_.trace(transfer, "SSL shutdown finishes a record first");
    io_need_ = detail == SSL_ERROR_WANT_READ ? io_direction::in : io_direction::out;
    return false;
  }
  // Sent, or never to be: either way the alert may go, or fail, on its own.
  unreported_sent_ = true;
  return true;
}

/// Closing with anything unread, a session ticket say, resets the connection, and the server then
/// loses the end of an upload.
bool link::await_close_notify(WEXA& transfer) {
  const auto last = drain(transfer, "read");
  switch (last.detail) {
  case SSL_ERROR_NONE:
    // More may have been read ahead, so come back at once: the socket has room for output.
    io_need_ = data_pending() ? io_direction::both : io_direction::in;
    filter_.trace(transfer, "SSL shutdown sent, want receive");
    return false;
  case SSL_ERROR_WANT_READ:
    io_need_ = io_direction::in;
    filter_.trace(transfer, "SSL shutdown sent, want receive");
    return false;
  case SSL_ERROR_WANT_WRITE:
    io_need_ = io_direction::out;
    filter_.trace(transfer, "SSL shutdown send blocked");
    return false;
  case SSL_ERROR_ZERO_RETURN:
    filter_.trace(transfer, "SSL shutdown not received, but closed");
    return true;
  default:
    filter_.trace(transfer, "SSL shutdown, ignore recv error: '%s', errno %d",
                  failure_text(last.detail, 0), last.system_error);
    return true;
  }
}

/// Throws away some input, and gives the outcome of the last read.
link::outcome link::drain(WEXA& transfer, const char* phase) {
  std::array<char, drain_size> ignored;
  for (int reads = 1;; ++reads) {
    const auto result =
        run(transfer, [&](SSL* ssl) { return SSL_read(ssl, ignored.data(), drain_size); });
    filter_.trace(transfer, "SSL shutdown %s -> %d", phase, result.value);
    starved_ = result.value <= 0;
    if (starved_ || reads == max_drain_reads)
      return result;
  }
}

void* link::native_handle(WEXAinfo info) const {
  if (info == WEXAINFO_TLS_CONTEXT)
    return context_.get();
  return ssl_.get();
}

} // namespace wexa::ossl
