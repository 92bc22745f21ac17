/*
 * Runs one c-ares lookup at a time for a transfer. provide() makes the channel on first use and
 * applies the DNS settings to it. start() records the lookup and asks c-ares, whose callback marks
 * it answered and stores the addresses or the error. The callback runs inside calls to c-ares, so
 * wait_sockets() drives the lookup, and take_answered() then hands the result over. For callers
 * that poll by themselves, resolver_getsock() offers the sockets and sets a timer.
 */
#include "dns/resolver.h"

#include <array>
#include <cerrno>
#include <cstdint>

#include <arpa/inet.h>

#include "base/poll.h"
#include "dns/resolve.h"
#include "wexax/number.h"

namespace wexa {
namespace {

/// Before this version, c-ares waits five seconds for a server's first answer.
constexpr int version_with_short_timeout = 0x011400;
// Held in milliseconds, so count() gives the 2000 that ARES_OPT_TIMEOUTMS expects.
constexpr milliseconds query_timeout = 2s;

constexpr milliseconds longest_timer = 300s;
// Stands in for a delay of zero in resolver_getsock().
constexpr milliseconds shortest_timer = 10ms;

/// The sockets on which a channel is waiting.
class channel_sockets {
public:
  explicit channel_sockets(ares_channel channel) {
    std::array<ares_socket_t, ARES_GETSOCK_MAXNUM> sockets{};
    // The low bits tell which sockets wait to read, and the bits from ARES_GETSOCK_MAXNUM upwards
    // which wait to write. The first slot with neither ends the list.
    const auto bits =
        static_cast<unsigned>(ares_getsock(channel, sockets.data(), ARES_GETSOCK_MAXNUM));
    for (; count_ < sockets.size(); ++count_) {
      const bool read = (bits >> count_) & 1U;
      const bool write = (bits >> (count_ + sockets.size())) & 1U;
      if (!read && !write)
        break;
      entries_[count_].fd = sockets[count_];
      entries_[count_].events = static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0));
    }
  }

  // The span points into this object and must not outlive it.
  std::span<pollfd> entries() { return {entries_.data(), count_}; }

private:
  std::array<pollfd, ARES_GETSOCK_MAXNUM> entries_{};
  std::size_t count_ = 0;
};

/// The port of one server of a list, if it names one: "[v6]:port", "v4:port", or a bare v6.
std::optional<std::string_view> server_port(std::string_view server) {
  if (consume(server, '[')) {
    take_until(server, "]");
    return consume(server, "]:") ? std::optional(server) : std::nullopt;
  }
  // One colon sets off a port, as in "v4:53". A second colon means a bare IPv6 address, which has
  // no port.
  const auto colon = server.find(':');
  if (colon == server.npos || contains(server.substr(colon + 1), ':'))
    return std::nullopt;
  return server.substr(colon + 1);
}

/// c-ares takes a port past 65535 modulo 65536, and port 0 for its default.
bool ports_in_range(std::string_view servers) {
  do {
    const auto port = server_port(take_until(servers, ","));
    // A port that is malformed, too large or zero ends up as 0 here: "70000" does not fit 16 bits,
    // so it is refused like "0".
    if (port && parse_number<std::uint16_t>(*port).value_or(0) == 0)
      return false;
  } while (consume(servers, ','));
  return true;
}

// An empty text counts as unset.
bool is_set(const optional_text& setting) {
  return !view_or_empty(setting).empty();
}

/// A setting that is unset needs no channel of its own.
template <class Apply>
WEXAcode apply_setting(WEXA& transfer, const optional_text& setting, Apply apply) {
  if (!transfer.resolver && !is_set(setting))
    return WEXAE_OK;
  // Making a resolver applies every setting but passes over malformed ones. The setting is
  // therefore applied once more below, so that the option call gets its result.
  if (const WEXAcode code = resolver::provide(transfer))
    return code;
  return (*transfer.resolver.*apply)();
}

} // namespace

WEXAcode resolver::provide(WEXA& transfer) {
  if (transfer.resolver)
    return WEXAE_OK;
  // The resolver is handed to the transfer as the last step, so a failure before that leaves the
  // transfer without one and the next call tries again.
  auto made = make_owned<resolver>(transfer);
  if (const WEXAcode code = made->open_channel())
    return code;
  // A malformed setting is for the option call to report.
  for (const WEXAcode code :
       {made->apply_servers(), made->apply_interface(), made->apply_local_ip4()})
    if (code == WEXAE_OUT_OF_MEMORY)
      return code;
  transfer.resolver = std::move(made);
  return WEXAE_OK;
}

WEXAcode resolver::open_channel() {
  ares_options options{};
  int given = ARES_OPT_SOCK_STATE_CB;
  options.sock_state_cb = ares_sock_state_cb;
  // c-ares keeps this pointer, so the resolver must stay at the same address for as long as the
  // channel is open.
  options.sock_state_cb_data = this;
  if (resolver_version().number < version_with_short_timeout) {
    given |= ARES_OPT_TIMEOUTMS;
    options.timeout = static_cast<int>(query_timeout.count());
  }
  ares_channel channel = nullptr;
  int status = ARES_SUCCESS;
  // When descriptors run out, each round first frees one and then tries again, and the loop ends
  // once none can be freed.
  do
    status = ares_init_options(&channel, &options, given);
  while (status == ARES_EFILE && free_descriptor_for(transfer_, errno));
  if (status != ARES_SUCCESS)
    return status == ARES_ENOMEM ? WEXAE_OUT_OF_MEMORY : WEXAE_INIT_FAILED;
  channel_.reset(channel);
  return WEXAE_OK;
}

WEXAcode resolver::apply_servers() {
  const optional_text& servers = transfer_.set.dns_servers;
  if (!is_set(servers))
    return WEXAE_OK;
  // The check comes first because c-ares would accept 65589 as port 53.
  if (!ports_in_range(*servers))
    return WEXAE_BAD_ARGUMENT;
  const int status = ares_set_servers_ports_csv(channel(), c_str_or_null(servers));
  if (status == ARES_SUCCESS)
    return WEXAE_OK;
  return status == ARES_ENOMEM ? WEXAE_OUT_OF_MEMORY : WEXAE_BAD_ARGUMENT;
}

WEXAcode resolver::apply_interface() {
  const optional_text& device = transfer_.set.dns_interface;
  // An empty name takes the place of a device set earlier.
  ares_set_local_dev(channel(), device ? device->c_str() : "");
  return WEXAE_OK;
}

WEXAcode resolver::apply_local_ip4() {
  const std::string_view text = view_or_empty(transfer_.set.dns_local_ip4);
  // An unset address stands for any local address, whereas a malformed one is an error.
  const auto ip = text.empty() ? in_addr{INADDR_ANY} : parse_ipv4(text);
  if (!ip)
    return WEXAE_BAD_ARGUMENT;
  // c-ares takes this address in host byte order, while in_addr holds network order.
  ares_set_local_ip4(channel(), ntohl(ip->s_addr));
  return WEXAE_OK;
}

void resolver::start(std::string_view host, int port) {
  cancel();
  // The lookup is stored before c-ares is asked, since the callback can run inside that call and
  // writes its answer there. It replaces any earlier lookup, which cancel() has ended.
  lookup_ = lookup{.host = string(host), .port = port};
  errno = 0; // What c-ares leaves there tells why it could not ask.
  ares_gethostbyname(channel(), lookup_->host.c_str(), AF_INET, ares_host_cb, this);
}

void resolver::cancel() noexcept {
  if (!lookup_)
    return;
  // Cancelling runs the callback for the pending query. It still finds the lookup and marks it
  // answered, and the reset then throws that answer away.
  ares_cancel(channel());
  lookup_.reset();
}

bool resolver::wait_sockets(milliseconds time) {
  // With no lookup, or one already answered, there is nothing to wait for. False is kept for a
  // poll that fails.
  if (!lookup_ || lookup_->answered)
    return true;
  channel_sockets sockets(channel());
  const auto ready = poll(sockets.entries(), time);
  if (!ready)
    return false;
  // The callback may run in the calls below and reads errno to learn whether descriptors ran out,
  // so an old value must not remain.
  errno = 0;
  if (*ready == 0) // With no socket, c-ares looks at its time-outs.
    ares_process_fd(channel(), ARES_SOCKET_BAD, ARES_SOCKET_BAD);
  for (const pollfd& entry : sockets.entries()) {
    if (entry.revents != 0)
      ares_process_fd(channel(), entry.revents & POLLIN ? entry.fd : ARES_SOCKET_BAD,
                      entry.revents & POLLOUT ? entry.fd : ARES_SOCKET_BAD);
  }
  return true;
}

std::optional<resolver::lookup> resolver::take_answered() {
  if (!lookup_ || !lookup_->answered)
    return std::nullopt;
  // Emptying lookup_ hands each answer out once and leaves the resolver ready for another start().
  return std::exchange(lookup_, std::nullopt);
}

void resolver::add_sockets(pollset& sockets) const {
  channel_sockets own(channel());
  for (const pollfd& entry : own.entries())
    sockets.add(entry.fd, directions(entry.events & POLLIN, entry.events & POLLOUT));
}

milliseconds resolver::next_timeout(milliseconds limit) const {
  // A timeval needs whole seconds and the rest in microseconds: 2500ms becomes 2 and 500000.
  // c-ares returns the shorter of this limit and its own next time-out.
  const auto whole = std::chrono::duration_cast<seconds>(limit);
  timeval longest{.tv_sec = whole.count(), .tv_usec = microseconds(limit - whole).count()};
  timeval own{};
  return milliseconds(wexax_timeval_to_ms(*ares_timeout(channel(), &longest, &own)));
}

void resolver::ares_sock_state_cb(void* self, ares_socket_t socket, int readable,
                                  int writable) noexcept {
  WEXA& transfer = static_cast<resolver*>(self)->transfer_;
  // A socket of interest for neither direction is one that c-ares is done with, so the host is
  // told.
  if (!readable && !writable && transfer.host)
    transfer.host->socket_closed(transfer, socket);
}

void resolver::ares_host_cb(void* self, int status, int /*timeouts*/, hostent* host) noexcept {
  std::optional<lookup>& pending = static_cast<resolver*>(self)->lookup_;
  if (!pending)
    return;
  // Every outcome counts as answered. A failure that sets neither os_error nor out_of_memory
  // leaves the addresses empty, which the caller reports as an unresolved host.
  pending->answered = true;
  // The hosts file, or a socket for every server, could not be opened.
  if ((status == ARES_EFILE || status == ARES_ECONNREFUSED) && lacks_descriptors(errno))
    pending->os_error = errno;
  // The addresses are converted here because c-ares frees the hostent after the callback. Running
  // out of memory becomes a flag, as no exception may pass through c-ares, and advance_lookup()
  // throws it again later.
  pending->out_of_memory = status == ARES_ENOMEM || catch_out_of_memory(true, [&] {
                             if (status == ARES_SUCCESS)
                               pending->addresses = he2ai(*host, pending->port);
                             return false;
                           });
}

// c-ares keeps the C library's memory functions: its own are one set for the whole process, and
// the program may hold channels too.
WEXAcode resolver_global_init() {
  return ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS ? WEXAE_OK : WEXAE_INIT_FAILED;
}

void resolver_global_cleanup() noexcept {
  ares_library_cleanup();
}

resolver_version_info resolver_version() {
  // ares_version() returns the text and fills in the number through the pointer.
  resolver_version_info version{};
  version.text = ares_version(&version.number);
  return version;
}

void resolver_getsock(WEXA& transfer, pollset& sockets) {
  if (!transfer.resolver)
    return;
  transfer.resolver->add_sockets(sockets);
  // The timer wakes the transfer for c-ares's time-outs even when no socket becomes ready. A
  // time-out already due is put off by 10ms, so that the transfer is not woken again at once.
  const milliseconds delay = transfer.resolver->next_timeout(longest_timer);
  timer_start(transfer, delay == 0ms ? shortest_timer : delay, timer_id::resolver);
}

// The channel stays open for the next lookup; just the pending one ends.
void resolver_kill(WEXA& transfer) noexcept {
  if (transfer.resolver)
    transfer.resolver->cancel();
}

WEXAcode resolver_set_servers(WEXA& transfer) {
  return apply_setting(transfer, transfer.set.dns_servers, &resolver::apply_servers);
}

WEXAcode resolver_set_interface(WEXA& transfer) {
  return apply_setting(transfer, transfer.set.dns_interface, &resolver::apply_interface);
}

WEXAcode resolver_set_local_ip4(WEXA& transfer) {
  return apply_setting(transfer, transfer.set.dns_local_ip4, &resolver::apply_local_ip4);
}

} // namespace wexa
