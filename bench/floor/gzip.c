// floor_gzip PORT PATH
#define ZLIB_CONST

#include <stdlib.h>

#include <zlib.h>

#include "floor.h"

enum { gzip_format = 16 };

// Outlives each decode() call, because the body arrives in pieces that can break anywhere in the
// compressed data.
static z_stream inflater;

static void decode(const char* bytes, size_t count) {
  static char decoded[read_size];
  inflater.next_in = (const Bytef*)bytes;
  inflater.avail_in = (uInt)count;
  // A full output buffer may mean that more is waiting inside zlib. If the output ended exactly
  // there, the extra round gives Z_BUF_ERROR and no bytes, which is no failure.
  do {
    inflater.next_out = (Bytef*)decoded;
    inflater.avail_out = sizeof decoded;
    const int status = inflate(&inflater, Z_NO_FLUSH);
    require(status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR, "inflate");
    emit(decoded, sizeof decoded - inflater.avail_out);
  } while (inflater.avail_out == 0);
}

int main(int argc, char** argv) {
  require(argc == 3, "usage: PORT PATH");
  // MAX_WBITS is 15; adding 16 makes zlib expect a gzip header and trailer.
  require(inflateInit2(&inflater, MAX_WBITS + gzip_format) == Z_OK, "inflateInit2");
  stream* connection = stream_open(atoi(argv[1]));
  http_request(connection, argv[2]);
  http_response(connection, decode);
}
