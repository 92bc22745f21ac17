/*
 * Holds a check that ends the process with a message, a TCP connect to loopback and a write to
 * standard output. The last two go through the check, so they return only on success.
 */
#include <arpa/inet.h>
#include <err.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <unistd.h>

#include "floor.h"

void require(bool condition, const char* what) {
  if (!condition)
    errx(EXIT_FAILURE, "failed: %s", what);
}

int connect_to(int port) {
  const struct sockaddr_in address = {.sin_family = AF_INET,
                                      .sin_port = htons((uint16_t)port),
                                      .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  /* Keeps small requests from waiting in the kernel for the acknowledgement of earlier bytes. */
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  require(connect(fd, (const struct sockaddr*)&address, sizeof address) == 0, "connect");
  return fd;
}

void emit(const char* bytes, size_t count) {
  /* A short write fails just as -1 does; the rest is not retried. */
  require(write(STDOUT_FILENO, bytes, count) == (ssize_t)count, "write");
}
