// One TLS connection on OpenSSL. handshake.cpp has the way to a connected link, and link.cpp the
// records in and out.
#pragma once

#include <optional>

#include "vtls/backend.h"
#include "vtls/openssl/common.h"
#include "vtls/openssl/trust.h"

namespace wexa::ossl {

class link final : public tls_link {
public:
  link(filter& ssl_filter, const tls_peer& peer)
      : filter_(ssl_filter), conn_(ssl_filter.conn()), peer_(peer) {}

  WEXAcode set_up(WEXA& transfer) override;
  WEXAcode handshake(WEXA& transfer, bool& done) override;
  WEXAcode check_peer(WEXA& transfer) override;
  void accepted(WEXA& transfer) override;

  io_result recv(WEXA& transfer, std::span<char> buffer) override;
  io_result send(WEXA& transfer, std::string_view bytes) override;
  bool data_pending() const override;
  bool shutdown(WEXA& transfer, bool send_close_notify) override;
  void* native_handle(WEXAinfo info) const override;

private:
  /// What one SSL call came to.
  struct outcome {
    int value;
    int detail; ///< From SSL_get_error().
    int system_error;
  };

  /// Makes an SSL call, whose callbacks then work for `transfer`.
  template <class Call>
  outcome run(WEXA& transfer, Call call) {
    owner_ = &transfer;
    io_need_ = io_direction::none;
    last_io_ = WEXAE_OK;
    ERR_clear_error();
    errno = 0;
    const int value = call(ssl_.get());
    const int system_error = errno;
    owner_ = nullptr;
    return {value, value > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_.get(), value), system_error};
  }

  // Setting up
  void install_callbacks(const WEXA& transfer);
  WEXAcode call_context_callback(WEXA& transfer);
  WEXAcode make_ssl(WEXA& transfer);
  void attach_to_filter();
  WEXAcode load_trust(WEXA& transfer);
  WEXAcode install_trust(WEXA& transfer);
  void report_agreement(WEXA& transfer) const;
  WEXAcode fail_handshake(WEXA& transfer, const outcome& result) const;

  // Sessions
  WEXAcode offer_session(WEXA& transfer);
  void keep_session(const SSL_SESSION* session);

  // Records
  io_result read_below(std::span<char> buffer);
  io_result write_below(std::string_view bytes);
  io_result finish_record(WEXA& transfer, std::string_view bytes);
  /// At most one record, with OpenSSL's answer as it came, or as the caller is told it.
  outcome write_one(WEXA& transfer, std::string_view record);
  io_result write_record(WEXA& transfer, std::string_view record);
  outcome drain(WEXA& transfer, const char* phase);
  bool finish_unsent_record(WEXA& transfer);
  bool await_close_notify(WEXA& transfer);

  // OpenSSL's ways back in
  static int bio_read(BIO* bio, char* buffer, int size);
  static int bio_write(BIO* bio, const char* bytes, int size);
  static long bio_ctrl(BIO* bio, int command, long number, void* pointer);
  static int new_session_cb(SSL* ssl, SSL_SESSION* session);
  static void msg_trace_cb(int sent, int version, int content_type, const void* bytes,
                           std::size_t size, SSL* ssl, void* unused);
  /// Null unless `ssl` is a link's, and inside run().
  static link* running(const SSL* ssl);

  filter& filter_;
  connection& conn_;
  const tls_peer& peer_;
  WEXA* owner_ = nullptr;

  c_ptr<BIO_METHOD, BIO_meth_free> bio_method_;
  context_ptr context_;
  c_ptr<SSL, SSL_free> ssl_;

  trust_fingerprint fingerprint_;
  store_ptr shared_store_;               ///< Null when the context's own store is used.
  std::optional<WEXAcode> trust_result_; ///< Set once loading has been tried.

  /// Sessions are kept as the fingerprint's bytes followed by DER.
  optional_text offered_session_;
  optional_text unchecked_session_; ///< It came before the peer had passed its checks.

  WEXAcode last_io_ = WEXAE_OK; ///< What the filter below last answered.
  bool starved_ = false;        ///< Whatever OpenSSL has read ahead is less than a record.
  bool close_notify_sent_ = false;

  /// The caller's bytes in a record that OpenSSL began to send, of which the caller was told that
  /// none went; once `unreported_sent_`, the peer has them all.
  string unreported_;
  bool unreported_sent_ = false;
};

} // namespace wexa::ossl
