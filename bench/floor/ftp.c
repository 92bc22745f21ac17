// floor_ftp PORT FILE
#include <stdio.h>
#include <stdlib.h>

#include "floor.h"

enum { line_size = 256 };

static stream* control;

/// Each reply is taken to be one line that comes in one piece.
static const char* reply(void) {
  static char line[line_size];
  // One byte is kept free for the terminator, which stream_receive() does not add.
  line[stream_receive(control, line, sizeof line - 1)] = '\0';
  // Compares the first digit as a character: 150 and 331 pass, while 550 ends the program with the
  // server's line as the message.
  require(line[0] < '4', line);
  return line;
}

static const char* ask(const char* verb, const char* argument) {
  char line[line_size];
  snprintf(line, sizeof line, "%s%s\r\n", verb, argument);
  stream_send(control, line);
  return reply();
}

int main(int argc, char** argv) {
  require(argc == 3, "usage: PORT FILE");
  control = stream_open(atoi(argv[1]));
  // The greeting comes unasked, and must be read first or each later reply would be matched to the
  // wrong command.
  reply();
  ask("USER ", "anonymous");
  ask("PASS ", "floor");
  ask("TYPE ", "I");

  size_t size;
  int data_port;
  require(sscanf(ask("SIZE ", argv[2]), "213 %zu", &size) == 1, "SIZE");
  // Skips the text up to the first bar, so a reply ending in "(|||50000|)" gives 50000.
  require(sscanf(ask("EPSV", ""), "229 %*[^|]|||%d", &data_port) == 1, "EPSV");
  stream* data = stream_open(data_port);
  ask("RETR ", argv[2]);
  stream_copy(data, size, emit);
  reply();
}
