/*
 * Sends a GET request and hands the body of the answer to a sink. The first receive must hold the
 * whole head; body bytes that came with it go to the sink before stream_copy() fetches the others.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "floor.h"

enum { head_size = 4096 };

void http_request(stream* to, const char* path) {
  char request[head_size];
  snprintf(request, sizeof request, "GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", path);
  stream_send(to, request);
}

void http_response(stream* from, sink_function* sink) {
  static const char length_field[] = "Content-Length:", head_end[] = "\r\n\r\n";
  char start[head_size];
  const size_t got = stream_receive(from, start, sizeof start - 1);
  start[got] = '\0';
  const char* length = strstr(start, length_field);
  const char* body = strstr(start, head_end);
  require(length && body, "the head in one piece");
  body += strlen(head_end);

  /* If 1000 bytes came and the head takes 200, 800 are early, and a Content-Length of 5000 leaves
     4200 to copy. */
  const size_t early = (size_t)(start + got - body);
  if (early > 0)
    sink(body, early);
  stream_copy(from, (size_t)atoll(length + strlen(length_field)) - early, sink);
}
