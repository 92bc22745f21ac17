/* The version of these headers, and of the library that a program runs with. */
#ifndef WEXA_VERSION_H
#define WEXA_VERSION_H

#include <wexa/types.h>

#define WEXA_VERSION "1.0.0"
#define WEXA_VERSION_NUMBER 0x010000 /* major, minor and patch in one byte each */

#define WEXA_FEATURE_SSL 0x4
#define WEXA_FEATURE_LIBZ 0x8
#define WEXA_FEATURE_ASYNCH_DNS 0x80
#define WEXA_FEATURE_LARGEFILE 0x200
#define WEXA_FEATURE_UNIX_SOCKETS 0x80000

/* A text is NULL, and a number 0, for a library that this build does not use. */
typedef struct wexa_version_record {
  int record_age; /* the layout version of this record */
  const char* version_text;
  unsigned int version_number;
  const char* host_triple;
  int feature_bits; /* WEXA_FEATURE_ bits */
  const char* tls_text;
  long tls_number;
  const char* zlib_text;
  const char* const* protocol_names; /* ends with NULL */
  const char* ares_text;
  int ares_number;
  const char* idn_text;
  int iconv_number;
  const char* ssh_text;
  unsigned int brotli_number;
  const char* brotli_text;
  unsigned int http2_number;
  const char* http2_text;
  const char* quic_text;
  const char* ca_bundle; /* the default of WEXAOPT_CAINFO */
  const char* ca_path;
  unsigned int zstd_number;
  const char* zstd_text;
  const char* hyper_text;
  const char* sasl_text;
  const char* const* feature_names; /* ends with NULL */
  const char* rtmp_text;
} wexa_version_record;

WEXA_BEGIN_DECLS

/* One line that names this library and those it uses, with their versions. The library owns it. */
WEXA_API const char* wexa_version_text(void);

/* The same facts and more as a record, which the library owns. */
WEXA_API const wexa_version_record* wexa_version_details(void);

WEXA_END_DECLS

#endif
