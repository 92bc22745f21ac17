/*
 * Drives libssh2 without blocking and keeps account of the memory it takes. The allocation
 * callbacks put a header in front of each block and link it into the session's list, from which
 * the destructor frees whatever libssh2 has left behind. The socket callbacks turn results of recv
 * and send into the negative errno values libssh2 expects, and count reads that find nothing. A
 * memory failure seen inside a callback is only noted there, and end_call later throws it outside
 * libssh2's C code.
 */
#include "ssh/session.h"

#include <cerrno>
#include <cstdint>
#include <mutex>

#include <sys/socket.h>

#include "base/memory.h"
#include "base/poll.h"

namespace wexa {
namespace {

/// More than any call that gets anywhere makes.
constexpr int max_empty_reads = 10000;
// The longest that one empty read may wait for the socket, once the count above is used up.
constexpr milliseconds max_wait_within_call = 1s;

std::mutex library_lock;
bool library_started = false;

} // namespace

bool ssh_library_start() {
  const std::lock_guard lock(library_lock);
  // Running already, it skips libssh2_init, so one libssh2_exit is enough however often this was
  // called. After a failure the flag stays false and the next call tries again.
  library_started = library_started || libssh2_init(0) == 0;
  return library_started;
}

void ssh_library_stop() noexcept {
  const std::lock_guard lock(library_lock);
  if (std::exchange(library_started, false))
    libssh2_exit();
}

ssh_session::ssh_session(wexa_socket_t socket) : socket_(socket) {
  // `this` becomes the abstract pointer through which the static callbacks find their object. The
  // allocation callback already runs within this call, so the members it uses must be initialised
  // before the constructor's body.
  session_ = libssh2_session_init_ex(ssh_alloc_cb, ssh_free_cb, ssh_realloc_cb, this);
  if (!session_)
    return;
  libssh2_session_set_blocking(session_, 0);
  libssh2_session_callback_set(session_, LIBSSH2_CALLBACK_RECV,
                               reinterpret_cast<void*>(ssh_recv_cb));
  libssh2_session_callback_set(session_, LIBSSH2_CALLBACK_SEND,
                               reinterpret_cast<void*>(ssh_send_cb));
}

ssh_session::~ssh_session() {
  // From here on all I/O fails at once. Only by failing does a key exchange free its keys.
  const auto socket = std::exchange(socket_, WEXA_NO_SOCKET);
  if (handshaking_)
    libssh2_session_handshake(session_, socket);
  if (session_)
    libssh2_session_free(session_);
  // Frees what libssh2 did not give back. `&header + 1` is the address libssh2 was handed, which
  // is what untrack takes.
  for (auto& header : blocks_)
    wexa_free(untrack(&header + 1));
}

int ssh_session::handshake() {
  const int answer = libssh2_session_handshake(session_, socket_);
  // Tells the destructor whether a key exchange is still half-way and has to be made to fail.
  handshaking_ = answer == LIBSSH2_ERROR_EAGAIN;
  return answer;
}

int ssh_session::keyboard_interactive(std::string_view user, std::string_view password) {
  // Only a view is kept, set anew on each retry, so the password must outlive the call in which
  // the callback reads it.
  prompt_answer_ = password;
  return libssh2_userauth_keyboard_interactive_ex(session_, user.data(), ssh_length(user),
                                                  ssh_kbd_interactive_cb);
}

void ssh_session::end_call() {
  empty_reads_ = 0;
  // The flag is not cleared, so after one failure every later end_call throws as well.
  if (out_of_memory_)
    throw std::bad_alloc();
}

int ssh_session::outcome(const void* answer) const {
  if (answer)
    return LIBSSH2_ERROR_NONE;
  // A null pointer without a recorded error becomes LIBSSH2_ERROR_PROTO, so that it cannot pass
  // for success.
  const int error = libssh2_session_last_errno(session_);
  return error ? error : LIBSSH2_ERROR_PROTO;
}

const char* ssh_session::error_text() const {
  char* text = nullptr;
  libssh2_session_last_error(session_, &text, nullptr, 0);
  return text;
}

io_direction ssh_session::blocked_direction() const {
  const int blocked = libssh2_session_block_directions(session_);
  // libssh2 reads nothing while it has half a packet to send, so input would only make us spin.
  if (blocked & LIBSSH2_SESSION_BLOCK_OUTBOUND)
    return io_direction::out;
  return blocked ? io_direction::in : io_direction::both;
}

void* ssh_session::track(void* raw_block) {
  if (!raw_block) {
    // Reached when memory ran out and also when the request was too large to add a header to.
    out_of_memory_ = true;
    return nullptr;
  }
  auto* header = std::construct_at(static_cast<block_header*>(raw_block));
  blocks_.append(header->node);
  return header + 1;
}

void* ssh_session::untrack(void* block) {
  // The header lies directly before the block. Its alignment to max_align_t keeps the address
  // behind it fit for any ordinary type.
  auto* header = static_cast<block_header*>(block) - 1;
  std::destroy_at(header);
  return header;
}

void* ssh_session::ssh_alloc_cb(std::size_t size, void** abstract) {
  // The sum must not wrap round. If the header took 16 bytes, a size of SIZE_MAX - 15 would come
  // to 0 and yield a block far too small.
  const bool fits = size <= SIZE_MAX - sizeof(block_header);
  return from(abstract).track(fits ? wexa_malloc(sizeof(block_header) + size) : nullptr);
}

void* ssh_session::ssh_realloc_cb(void* block, std::size_t size, void** abstract) {
  // A null block is a plain allocation. An oversized request goes the same way to be refused, and
  // the old block stays tracked and intact.
  if (!block || size > SIZE_MAX - sizeof(block_header))
    return ssh_alloc_cb(size, abstract);
  // The header has to leave the list before the block may move, or its neighbours would point to
  // the old place. If realloc fails, the old block still belongs to libssh2 and is tracked again,
  // and tracking the null pointer then records the failure.
  void* old_block = untrack(block);
  void* new_block = wexa_realloc(old_block, sizeof(block_header) + size);
  if (!new_block)
    from(abstract).track(old_block);
  return from(abstract).track(new_block);
}

void ssh_session::ssh_free_cb(void* block, void**) {
  if (block)
    wexa_free(untrack(block));
}

/// What to tell libssh2 of a socket that has no input.
int ssh_session::empty_read_error() {
  if (vital_channel_ && libssh2_channel_eof(vital_channel_))
    return ECONNRESET;
  // After some failures libssh2 reads in a tight loop until the peer closes the channel.
  if (++empty_reads_ < max_empty_reads)
    return EAGAIN;
  // From the 10000th empty read in a row on, each one waits here for up to a second. A ready
  // socket lets libssh2 carry on, and silence ends the call with ETIMEDOUT.
  const auto ready =
      poll_check_sockets(socket_, WEXA_NO_SOCKET, WEXA_NO_SOCKET, max_wait_within_call);
  return ready && ready->any() ? EAGAIN : ETIMEDOUT;
}

// These two also serve the agent's socket, which blocks.
LIBSSH2_RECV_FUNC(ssh_session::ssh_recv_cb) {
  auto& self = from(abstract);
  // The member only says whether the session is being destroyed. The I/O itself uses the argument,
  // which may be the agent's socket.
  if (self.socket_ == WEXA_NO_SOCKET)
    return -ENOTCONN;
  const auto count = ::recv(socket, buffer, length, flags);
  if (count < 0)
    return errno == EAGAIN || errno == EINTR ? -self.empty_read_error() : -errno;
  self.empty_reads_ = 0;
  return count;
}

LIBSSH2_SEND_FUNC(ssh_session::ssh_send_cb) {
  if (from(abstract).socket_ == WEXA_NO_SOCKET)
    return -ENOTCONN;
  const auto count = ::send(socket, buffer, length, flags);
  if (count < 0)
    return errno == EINTR ? -EAGAIN : -errno;
  return count;
}

void ssh_session::ssh_kbd_interactive_cb(const char*, int, const char*, int, int prompt_count,
                                         const LIBSSH2_USERAUTH_KBDINT_PROMPT*,
                                         LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses,
                                         void** abstract) {
  if (prompt_count != 1)
    return;
  // libssh2 frees the text through the session's free callback, so it must come from the matching
  // allocator, with a header in front.
  const auto answer = from(abstract).prompt_answer_;
  responses->text = static_cast<char*>(ssh_alloc_cb(answer.size(), abstract));
  if (responses->text)
    responses->length = static_cast<unsigned int>(answer.copy(responses->text, answer.size()));
}

} // namespace wexa
