// What the floors share. A floor is the smallest blocking program that moves a workload's bytes
// from a server on loopback to standard output. It trusts the server, and exits at any surprise.
#pragma once

#include <stdbool.h>
#include <stddef.h>

enum { read_size = 100 * 1024 };

// common.c
void require(bool condition, const char* what);
int connect_to(int port);
void emit(const char* bytes, size_t count);

// A connection: tcp.c or tls.c, whichever is linked.
typedef struct stream stream;
stream* stream_open(int port);
void stream_send(stream* to, const char* text);
/// Gives at least one byte.
size_t stream_receive(stream* from, char* buffer, size_t size);
/// Hands the next `count` bytes to `sink`, as fast as can be.
typedef void sink_function(const char* bytes, size_t count);
void stream_copy(stream* from, size_t count, sink_function* sink);

// http.c
void http_request(stream* to, const char* path);
void http_response(stream* from, sink_function* sink);
