/*
 * Gives filters their default behaviour and walks whole chains. Most calls go down through next_
 * until a filter overrides them, and past the bottom they end in an error or an empty answer.
 * Since each filter owns the next, changing or destroying a chain is a matter of moving next_ in
 * the right order.
 */
#include "net/filter.h"

namespace wexa {

// Unlike the I/O calls, this is not passed down: it answers for this filter alone.
WEXAcode filter::shutdown(WEXA&, bool& done) {
  done = true;
  return WEXAE_OK;
}

io_result filter::recv(WEXA& transfer, std::span<char> buffer) {
  return next_ ? next_->recv(transfer, buffer) : io_result::failed(WEXAE_RECV_FAILED);
}

io_result filter::send(WEXA& transfer, std::string_view bytes, bool end_of_stream) {
  return next_ ? next_->send(transfer, bytes, end_of_stream) : io_result::failed(WEXAE_SEND_FAILED);
}

filter::liveness filter::is_alive(WEXA& transfer) {
  return next_ ? next_->is_alive(transfer) : liveness{};
}

WEXAcode filter::keep_alive(WEXA& transfer) {
  return next_ ? next_->keep_alive(transfer) : WEXAE_OK;
}

wexa_socket_t filter::socket() const {
  return next_ ? next_->socket() : WEXA_NO_SOCKET;
}

std::optional<ip_quadruple> filter::ends() const {
  return next_ ? next_->ends() : std::nullopt;
}

std::optional<milliseconds> filter::reply_time(WEXA& transfer) const {
  return next_ ? next_->reply_time(transfer) : std::nullopt;
}

time_stamp filter::connect_time() const {
  return next_ ? next_->connect_time() : time_stamp{};
}

time_stamp filter::handshake_time() const {
  return next_ ? next_->handshake_time() : time_stamp{};
}

void filter::splice_after(filter_ptr below) noexcept {
  // The rest of the chain is handed to the new filter before next_ is overwritten: A > C with B
  // spliced after A becomes A > B > C. Anything that `below` already had beneath it would be
  // destroyed here.
  below->next_ = std::move(next_);
  next_ = std::move(below);
}

void filter::chain_pollset(WEXA& transfer, pollset& sockets) {
  // A filter has nothing to wait for until the one below it has connected.
  filter* current = this;
  // With SSL over HAPPY-EYEBALLS and neither connected, this stops at HAPPY-EYEBALLS.
  while (!current->connected_ && current->next_ && !current->next_->connected_)
    current = current->next();
  while (current && current->shut_down_)
    current = current->next();
  for (; current; current = current->next())
    current->adjust_pollset(transfer, sockets);
}

WEXAcode filter::chain_event(WEXA& transfer, filter_event event) {
  for (filter* current = this; current; current = current->next())
    if (const WEXAcode code = current->control_event(transfer, event))
      return code;
  return WEXAE_OK;
}

void filter::discard(filter_ptr& chain, WEXA& transfer) noexcept {
  if (chain)
    chain->close(transfer);
  filter_chain_destroy(chain, transfer);
}

void filter_chain_destroy(filter_ptr& chain, WEXA& transfer) noexcept {
  for (filter_ptr top = std::move(chain); top;) {
    // Cut off first, so that destroy() runs on a filter with nothing below it and deleting the
    // filter does not take the rest along.
    filter_ptr below = std::move(top->next_);
    top->destroy(transfer);
    top = std::move(below);
  }
}

} // namespace wexa
