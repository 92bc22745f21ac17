/*
 * Carries a stream over a plain blocking socket. For a large copy it raises the socket's low-water
 * mark, so that the process wakes for big pieces, and lowers it again before the end.
 */
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

#include "floor.h"

struct stream {
  int fd;
};

stream* stream_open(int port) {
  stream* opened = malloc(sizeof *opened);
  require(opened, "malloc");
  opened->fd = connect_to(port);
  return opened;
}

void stream_send(stream* to, const char* text) {
  require(send(to->fd, text, strlen(text), 0) == (ssize_t)strlen(text), "send");
}

size_t stream_receive(stream* from, char* buffer, size_t size) {
  const ssize_t count = recv(from->fd, buffer, size, 0);
  // 0 means that the peer has closed, which counts as a failure here.
  require(count > 0, "recv");
  return (size_t)count;
}

static void wake_at(stream* from, int bytes) {
  setsockopt(from->fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes);
}

void stream_copy(stream* from, size_t count, sink_function* sink) {
  static char buffer[read_size];
  // A read that has taken a part still sleeps until a whole mark's worth more is there.
  const size_t tail = 2 * sizeof buffer;
  if (count > tail)
    wake_at(from, read_size);
  while (count > 0) {
    const size_t got = stream_receive(from, buffer, sizeof buffer);
    sink(buffer, got);
    // With 300000 bytes to copy, a first read of 102400 leaves 197600, under the tail of 204800,
    // so the mark drops to 1. Kept high, it could leave the last read asleep, waiting for bytes
    // that never come.
    if (count > tail && count - got <= tail)
      wake_at(from, 1);
    count -= got;
  }
}
