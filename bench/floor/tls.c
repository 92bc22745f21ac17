// The authority to trust is the file that SSL_CERT_FILE names.
#include <stdlib.h>
#include <string.h>

#include <openssl/ssl.h>

#include "floor.h"

struct stream {
  SSL* ssl;
};

stream* stream_open(int port) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  require(context && SSL_CTX_set_default_verify_file(context), "SSL_CTX_new");
  // Must come before SSL_new(), which copies this setting from the context. It makes SSL_connect()
  // fail when the server's certificate does not verify.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, NULL);
  stream* opened = malloc(sizeof *opened);
  require(opened, "malloc");
  opened->ssl = SSL_new(context);
  require(opened->ssl && SSL_set_fd(opened->ssl, connect_to(port)), "SSL_new");
  require(SSL_connect(opened->ssl) == 1, "SSL_connect");
  return opened;
}

void stream_send(stream* to, const char* text) {
  // Without partial writes enabled, SSL_write() succeeds only once the whole text is written, so
  // no count needs comparing.
  require(SSL_write(to->ssl, text, (int)strlen(text)) > 0, "SSL_write");
}

size_t stream_receive(stream* from, char* buffer, size_t size) {
  size_t count;
  // Succeeds only with at least one byte read, so a close by the peer ends the program too.
  require(SSL_read_ex(from->ssl, buffer, size, &count), "SSL_read");
  return count;
}

void stream_copy(stream* from, size_t count, sink_function* sink) {
  static char buffer[read_size];
  while (count > 0) {
    // A TLS record carries at most 16384 bytes of data, so a read may fill only part of the
    // buffer.
    const size_t got = stream_receive(from, buffer, sizeof buffer);
    sink(buffer, got);
    count -= got;
  }
}
