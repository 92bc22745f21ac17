// The link's way from nothing to a connection with an accepted peer.
#include "vtls/alpn.h"
#include "vtls/openssl/certinfo.h"
#include "vtls/openssl/context.h"
#include "vtls/openssl/link.h"
#include "vtls/openssl/message_trace.h"
#include "vtls/openssl/verify.h"
#include "vtls/resumption.h"

namespace wexa::ossl {
namespace {

/// One read takes what a fast server has sent since the last, where a record at a time would cost
/// a system call each. OpenSSL fills the buffer but reads only the rest of a record that it cut,
/// so the buffer holds eight whole records of TLS 1.3 (header, 16 KiB, type and tag) after the
/// three bytes by which it aligns them: once one read has been cut, the next ones are not.
constexpr std::size_t tls13_record_size = 5 + 16384 + 1 + 16;
constexpr std::size_t read_ahead_size = 3 + 8 * tls13_record_size;

bool is_certificate_error(unsigned long error) {
  const int reason = ERR_GET_REASON(error);
  return ERR_GET_LIB(error) == ERR_LIB_SSL && (reason == SSL_R_CERTIFICATE_VERIFY_FAILED ||
                                               reason == SSL_R_SSLV3_ALERT_CERTIFICATE_EXPIRED);
}

bool certificate_has_expired(SSL_SESSION* session) {
  const X509* certificate = SSL_SESSION_get0_peer(session);
  return certificate && X509_cmp_current_time(X509_get0_notAfter(certificate)) < 0;
}

} // namespace

WEXAcode link::set_up(WEXA& transfer) {
  if (!start_and_seed())
    return WEXAE_TLS_CONNECT_FAILED;
  ERR_clear_error();
  transfer.state.tls_verify_result = X509_V_ERR_UNSPECIFIED;
  fingerprint_ = fingerprint_trust(conn_.tls);
  if (const auto code = make_context(transfer, conn_, context_))
    return code;
  install_callbacks(transfer);
  if (const auto code = call_context_callback(transfer))
    return code;
  if (const auto code = make_ssl(transfer))
    return code;
  if (const auto code = offer_session(transfer))
    return code;
  attach_to_filter();
  if (conn_.wants_alpn)
    info_message(transfer, "ALPN: wexa offers %s", alpn_offer);
  return WEXAE_OK;
}

void link::install_callbacks(const WEXA& transfer) {
  if (transfer.set.verbose && transfer.set.debug_function)
    SSL_CTX_set_msg_callback(context_.get(), msg_trace_cb);
  SSL_CTX_set_session_cache_mode(context_.get(),
                                 SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL);
  SSL_CTX_sess_set_new_cb(context_.get(), new_session_cb);
}

WEXAcode link::call_context_callback(WEXA& transfer) {
  const tls_config& config = conn_.tls;
  if (!config.context_function)
    return WEXAE_OK;
  if (const auto code = load_trust(transfer))
    return code;
  const callback_scope scope(transfer);
  if (const auto code = config.context_function(&transfer, context_.get(), config.context_data))
    return fail(transfer, code, "error signaled by ssl ctx callback");
  return WEXAE_OK;
}

WEXAcode link::make_ssl(WEXA& transfer) {
  ssl_.reset(SSL_new(context_.get()));
  if (!ssl_ || !SSL_set_ex_data(ssl_.get(), 0, this))
    return fail(transfer, WEXAE_OUT_OF_MEMORY, "SSL: could not create a context (handle)");
  // From TLS 1.3 on, a server that wants a certificate for some of its resources asks for it after
  // the handshake, where it used to renegotiate. Only a client with a certificate offers to answer.
  if (SSL_get_certificate(ssl_.get()))
    SSL_set_post_handshake_auth(ssl_.get(), 1);
  if (conn_.tls.verify_status)
    SSL_set_tlsext_status_type(ssl_.get(), TLSEXT_STATUSTYPE_ocsp);
  SSL_set_connect_state(ssl_.get());
  char* name = const_cast<char*>(c_str_or_null(peer_.sni_name));
  if (name && !SSL_ctrl(ssl_.get(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, name))
    return fail(transfer, WEXAE_TLS_CONNECT_FAILED, "Failed set SNI");
  return WEXAE_OK;
}

/// Put off until the first read, so that the server works on our hello meanwhile.
WEXAcode link::load_trust(WEXA& transfer) {
  if (!trust_result_)
    trust_result_ =
        catch_out_of_memory(WEXAE_OUT_OF_MEMORY, [&] { return install_trust(transfer); });
  return *trust_result_;
}

WEXAcode link::install_trust(WEXA& transfer) {
  const tls_config& config = conn_.tls;
  filter_.trace(transfer, "populate_x509_store, path=%s, blob=%d",
                config.ca_file && !config.ca_blob ? config.ca_file->c_str() : "none",
                config.ca_blob.has_value());
  if (config.context_function)
    return populate_x509_store(transfer, config, SSL_CTX_get_cert_store(context_.get()));

  // Taken anew: the program has had its turn since set_up(), and may have changed the checks.
  fingerprint_ = fingerprint_trust(config);
  if (const auto code = shared_x509_store(transfer, config, fingerprint_, shared_store_))
    return code;
  // Not into the context, which the program can ask for.
  for (const int use : {SSL_CTRL_SET_VERIFY_CERT_STORE, SSL_CTRL_SET_CHAIN_CERT_STORE})
    SSL_ctrl(ssl_.get(), use, /*take a reference*/ 1, shared_store_.get());
  return WEXAE_OK;
}

WEXAcode link::handshake(WEXA& transfer, bool& done) {
  const auto result = run(transfer, SSL_connect);
  if (last_io_ == WEXAE_OUT_OF_MEMORY)
    return last_io_;
  if (const auto code = trust_result_.value_or(WEXAE_OK))
    return code;
  done = result.value == 1;
  if (done) {
    report_agreement(transfer);
    return WEXAE_OK;
  }
  filter_.trace(transfer, "SSL_connect() -> err=%d, detail=%d", result.value, result.detail);
  io_need_ =
      directions(result.detail == SSL_ERROR_WANT_READ, result.detail == SSL_ERROR_WANT_WRITE);
  if (io_need_ == io_direction::none)
    return fail_handshake(transfer, result);
  filter_.trace(transfer, "SSL_connect() -> want %s", wants_in(io_need_) ? "recv" : "send");
  return WEXAE_OK;
}

void link::report_agreement(WEXA& transfer) const {
  info_message(transfer, "SSL connection using %s / %s / %s / %s", SSL_get_version(ssl_.get()),
               SSL_get_cipher_name(ssl_.get()), "[blank]", SN_undef);
  if (!conn_.wants_alpn)
    return;
  const unsigned char* protocol = nullptr;
  unsigned length = 0;
  SSL_get0_alpn_selected(ssl_.get(), &protocol, &length);
  alpn_report_answer(transfer, view_of(protocol, length));
}

WEXAcode link::fail_handshake(WEXA& transfer, const outcome& result) const {
  if (ERR_peek_error() == 0)
    return fail(transfer, WEXAE_TLS_CONNECT_FAILED,
                "OpenSSL SSL_connect: %s in connection to %s:%d ",
                failure_text(result.detail, result.system_error), peer_.host, conn_.remote_port);
  // The verdict on a forged signature is queued behind the details of what was wrong with it.
  if (!is_certificate_error(ERR_peek_error()) && !is_certificate_error(ERR_peek_last_error()))
    return fail(transfer, WEXAE_TLS_CONNECT_FAILED, "%s", next_error_text());

  const long verdict = SSL_get_verify_result(ssl_.get());
  if (verdict == X509_V_OK)
    return fail(transfer, WEXAE_PEER_NOT_VERIFIED, "SSL certificate verification failed");
  transfer.state.tls_verify_result = verdict;
  return fail(transfer, WEXAE_PEER_NOT_VERIFIED, "SSL certificate problem: %s",
              X509_verify_cert_error_string(verdict));
}

WEXAcode link::check_peer(WEXA& transfer) {
  if (transfer.set.collect_certinfo)
    certinfo_collect(transfer, ssl_.get());
  X509_STORE* store = shared_store_ ? shared_store_.get() : SSL_CTX_get_cert_store(context_.get());
  const auto code = verify_peer(transfer, conn_.tls, peer_, ssl_.get(), store);
  if (code == WEXAE_TLS_BAD_CERT_STATUS && transfer.set.tls.cache_sessions &&
      (tls_session_kill(filter_, transfer) || unchecked_session_))
    info_message(transfer, "Remove session ID again from cache");
  return code;
}

void link::accepted(WEXA& transfer) {
  if (offered_session_ && SSL_session_reused(ssl_.get()))
    tls_session_resumed(filter_, *offered_session_);
  if (unchecked_session_)
    tls_session_add(filter_, transfer, *unchecked_session_);
  offered_session_.reset();
  unchecked_session_.reset();

  // Reading ahead saves most system calls of a download, but hides input from poll(). So it is not
  // for a control connection or for the program's own reads, which wait for the socket.
  const bool control =
      conn_.scheme().uses_second_connection && filter_.index() == socket_index::primary;
  if (control || conn_.connect_only)
    return;
  // The handshake read no more than it needed, and so left the buffer empty: letting go of it is
  // the only way to have it made again at the new length.
  if (SSL_free_buffers(ssl_.get()))
    SSL_set_default_read_buffer_len(ssl_.get(), read_ahead_size);
  SSL_set_read_ahead(ssl_.get(), 1);
}

/// A resumed session inherits the verdict on the chain. So it is not offered once that might come
/// out otherwise: when the CA or CRL files have changed, or the certificate has run out.
WEXAcode link::offer_session(WEXA& transfer) {
  auto kept = tls_session_get(filter_, transfer);
  if (!kept)
    return WEXAE_OK;
  std::string_view der = *kept;
  const bool same_trust = take(der, fingerprint_.bytes().size()) == fingerprint_.bytes();
  if (!same_trust && filter_.index() == socket_index::primary)
    return WEXAE_OK;

  const unsigned char* bytes = bytes_of(der);
  const c_ptr<SSL_SESSION, SSL_SESSION_free> session(
      d2i_SSL_SESSION(nullptr, &bytes, static_cast<long>(der.size())));
  if (!session)
    return WEXAE_TLS_CONNECT_FAILED;
  if (conn_.tls.verify_peer && certificate_has_expired(session.get()))
    return WEXAE_OK;
  if (!SSL_set_session(ssl_.get(), session.get()))
    return fail(transfer, WEXAE_TLS_CONNECT_FAILED, "SSL: SSL_set_session failed: %s",
                next_error_text());
  info_message(transfer, "SSL reusing session ID");
  offered_session_ = std::move(kept);
  return WEXAE_OK;
}

/// Up to TLS 1.2 a session comes with the handshake; from 1.3 on, with the first data after it.
void link::keep_session(const SSL_SESSION* session) {
  auto kept = to_der(i2d_SSL_SESSION, session);
  if (kept.empty())
    return;
  kept.insert(0, fingerprint_.bytes());
  if (peer_.satisfies(conn_.tls))
    tls_session_add(filter_, *owner_, kept);
  else
    unchecked_session_ = std::move(kept);
}

link* link::running(const SSL* ssl) {
  auto* self = static_cast<link*>(SSL_get_ex_data(ssl, 0));
  return self && self->owner_ ? self : nullptr;
}

int link::new_session_cb(SSL* ssl, SSL_SESSION* session) {
  if (link* self = running(ssl))
    ignore_out_of_memory([&] { self->keep_session(session); });
  return 0; // We hold no reference.
}

void link::msg_trace_cb(int sent, int version, int content_type, const void* bytes,
                        std::size_t size, SSL* ssl, void*) {
  if (link* self = running(ssl))
    trace_message(*self->owner_, sent != 0, version, content_type,
                  {static_cast<const char*>(bytes), size});
}

} // namespace wexa::ossl
