/* The facts that wexa_easy_info() answers. */
#ifndef WEXA_INFO_H
#define WEXA_INFO_H

#include <wexa/types.h>

/* An id's class tells what the out pointer points to. */
#define WEXAINFOCLASS_MASK 0xf00000
#define WEXAINFOCLASS_TEXT 0x100000    /* const char*: may be NULL; the handle owns it */
#define WEXAINFOCLASS_LONG 0x200000    /* long */
#define WEXAINFOCLASS_DOUBLE 0x300000  /* double: seconds, bytes, or bytes a second */
#define WEXAINFOCLASS_POINTER 0x400000 /* the pointer named with the id */
#define WEXAINFOCLASS_SOCKET 0x500000  /* wexa_socket_t */
#define WEXAINFOCLASS_OFFSET 0x600000  /* wexa_off_t: microseconds, bytes, or bytes a second */

typedef WEXA_ENUM(WEXAinfo) {
  WEXAINFO_EFFECTIVE_URL = 0x100001, /* after redirects; "" when there is none */
  WEXAINFO_CONTENT_TYPE = 0x100012,
  WEXAINFO_PRIVATE = 0x100015,        /* the value of WEXAOPT_PRIVATE */
  WEXAINFO_FTP_ENTRY_PATH = 0x10001e, /* the directory after an FTP or SFTP login */
  WEXAINFO_REDIRECT_URL = 0x10001f,   /* the redirect that was not followed */
  WEXAINFO_REMOTE_IP = 0x100020,
  WEXAINFO_RESERVED_TEXT_24 = 0x100024, /* always NULL */
  WEXAINFO_LOCAL_IP = 0x100029,
  WEXAINFO_SCHEME = 0x100031,
  WEXAINFO_METHOD = 0x10003a,
  WEXAINFO_REFERER = 0x10003c,
  WEXAINFO_CA_BUNDLE = 0x10003d,        /* the built-in default */
  WEXAINFO_RESERVED_TEXT_3E = 0x10003e, /* always NULL */

  WEXAINFO_RESPONSE_CODE = 0x200002, /* the last HTTP status or FTP reply code */
  WEXAINFO_SIZE_HEADER = 0x20000b,
  WEXAINFO_SIZE_REQUEST = 0x20000c,
  WEXAINFO_SSL_VERIFY_RESULT = 0x20000d,
  WEXAINFO_FILE_TIME_LONG = 0x20000e, /* see WEXAINFO_FILE_TIME */
  WEXAINFO_NUM_REDIRECTS = 0x200014,
  WEXAINFO_TUNNEL_RESPONSE_CODE = 0x200016, /* always 0 */
  WEXAINFO_HTTP_AUTH_OFFERED = 0x200017,    /* always 0 */
  WEXAINFO_PROXY_AUTH_OFFERED = 0x200018,   /* always 0 */
  WEXAINFO_OS_ERROR = 0x200019,             /* the errno value of the last failure */
  WEXAINFO_NUM_CONNECTS = 0x20001a,         /* new connections made */
  WEXAINFO_SOCKET_LONG = 0x20001d,          /* see WEXAINFO_SOCKET */
  WEXAINFO_CONDITION_UNMET = 0x200023,      /* 1 when a condition kept the document back */
  WEXAINFO_RESERVED_LONG_25 = 0x200025,     /* always 0 */
  WEXAINFO_RESERVED_LONG_26 = 0x200026,     /* always 0 */
  WEXAINFO_RESERVED_LONG_27 = 0x200027,     /* always 0 */
  WEXAINFO_REMOTE_PORT = 0x200028,
  WEXAINFO_LOCAL_PORT = 0x20002a,
  WEXAINFO_HTTP_VERSION = 0x20002e,            /* a WEXA_HTTP_VERSION_ value */
  WEXAINFO_PROXY_SSL_VERIFY_RESULT = 0x20002f, /* always 0 */
  WEXAINFO_PROTOCOL = 0x200030,                /* a WEXAPROTO_ bit */
  WEXAINFO_PROXY_ERROR = 0x20003b,             /* always 0 */
  WEXAINFO_PROXY_USED = 0x200042,              /* always 0 */

  /* Each of these is the id without _DOUBLE as a floating-point number. */
  WEXAINFO_TIME_TOTAL_DOUBLE = 0x300003,
  WEXAINFO_TIME_NAMELOOKUP_DOUBLE = 0x300004,
  WEXAINFO_TIME_CONNECT_DOUBLE = 0x300005,
  WEXAINFO_TIME_PRETRANSFER_DOUBLE = 0x300006,
  WEXAINFO_SIZE_UPLOAD_DOUBLE = 0x300007,
  WEXAINFO_SIZE_DOWNLOAD_DOUBLE = 0x300008,
  WEXAINFO_SPEED_DOWNLOAD_DOUBLE = 0x300009,
  WEXAINFO_SPEED_UPLOAD_DOUBLE = 0x30000a,
  WEXAINFO_EXPECTED_DOWNLOAD_DOUBLE = 0x30000f,
  WEXAINFO_EXPECTED_UPLOAD_DOUBLE = 0x300010,
  WEXAINFO_TIME_STARTTRANSFER_DOUBLE = 0x300011,
  WEXAINFO_TIME_REDIRECT_DOUBLE = 0x300013,
  WEXAINFO_TIME_APPCONNECT_DOUBLE = 0x300021,

  WEXAINFO_SSL_ENGINES = 0x40001b,      /* wexa_slist*, which the caller frees */
  WEXAINFO_RESERVED_LIST_1C = 0x40001c, /* always NULL */
  WEXAINFO_CERTINFO = 0x400022,         /* wexa_certinfo*, which the handle owns */
  WEXAINFO_TLS_CONTEXT = 0x40002b,      /* wexa_tls_internals*, with OpenSSL's SSL_CTX */
  WEXAINFO_TLS_CONNECTION = 0x40002d,   /* wexa_tls_internals*, with OpenSSL's SSL */

  WEXAINFO_SOCKET = 0x50002c, /* of the last connection, or WEXA_NO_SOCKET */

  WEXAINFO_SIZE_UPLOAD = 0x600007,
  WEXAINFO_SIZE_DOWNLOAD = 0x600008,
  WEXAINFO_SPEED_DOWNLOAD = 0x600009,
  WEXAINFO_SPEED_UPLOAD = 0x60000a,
  WEXAINFO_FILE_TIME = 0x60000e,         /* seconds since 1970; -1 when unknown */
  WEXAINFO_EXPECTED_DOWNLOAD = 0x60000f, /* -1 when unknown */
  WEXAINFO_EXPECTED_UPLOAD = 0x600010,   /* -1 when unknown */
  WEXAINFO_TIME_TOTAL = 0x600032,
  WEXAINFO_TIME_NAMELOOKUP = 0x600033,    /* until the name was resolved */
  WEXAINFO_TIME_CONNECT = 0x600034,       /* until the socket was connected */
  WEXAINFO_TIME_PRETRANSFER = 0x600035,   /* until the request was under way */
  WEXAINFO_TIME_STARTTRANSFER = 0x600036, /* until the answer began: with FTP and SSH, the file */
  WEXAINFO_TIME_REDIRECT = 0x600037,      /* until the last request began */
  WEXAINFO_TIME_APPCONNECT = 0x600038,    /* until the TLS or SSH handshake was done */
  WEXAINFO_RETRY_AFTER = 0x600039,        /* seconds, from the response's Retry-After */
  WEXAINFO_XFER_ID = 0x60003f,
  WEXAINFO_CONN_ID = 0x600040,
  WEXAINFO_TIME_QUEUE = 0x600041,       /* until a connection was allowed */
  WEXAINFO_TIME_POSTTRANSFER = 0x600043 /* until the request was sent */
} WEXAinfo;

/* The peer's certificates, its own first. Each is a list of "Label:value" texts. */
typedef struct wexa_certinfo {
  int count;
  wexa_slist** certificates;
} wexa_certinfo;

typedef WEXA_ENUM(WEXAtlsbackend) {
  WEXATLS_NONE = 0,
  WEXATLS_OPENSSL = 1
} WEXAtlsbackend;

typedef struct wexa_tls_internals {
  WEXAtlsbackend backend;
  void* internals; /* NULL unless the transfer is on a TLS connection right now */
} wexa_tls_internals;

#endif
