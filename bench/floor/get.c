// floor_http PORT PREFIX COUNT CONNECTIONS
// Fetches the paths PREFIX0, PREFIX1, ..., with one request under way on each connection.
#include <stdio.h>
#include <stdlib.h>

#include "floor.h"

enum { max_connections = 100, max_path = 256 };

static void request(stream* to, const char* prefix, int number) {
  char path[max_path];
  snprintf(path, sizeof path, "%s%d", prefix, number);
  http_request(to, path);
}

int main(int argc, char** argv) {
  require(argc == 5, "usage: PORT PREFIX COUNT CONNECTIONS");
  const int port = atoi(argv[1]), count = atoi(argv[3]), width = atoi(argv[4]);
  require(width > 0 && width <= count && width <= max_connections, "CONNECTIONS in range");

  stream* connections[max_connections];
  for (int i = 0; i < width; ++i) {
    connections[i] = stream_open(port);
    request(connections[i], argv[2], i);
  }
  for (int i = 0; i < count; ++i) {
    http_response(connections[i % width], emit);
    if (i + width < count)
      request(connections[i % width], argv[2], i + width);
  }
}
