/* The options of wexa_easy_setopt(). */
#ifndef WEXA_OPTIONS_H
#define WEXA_OPTIONS_H

#include <wexa/types.h>

/* An option's ten-thousands tell the type of its value. Pass exactly that type: 1L, not 1. */
#define WEXAOPTCLASS_LONG 0
#define WEXAOPTCLASS_POINTER 10000
#define WEXAOPTCLASS_FUNCTION 20000
#define WEXAOPTCLASS_OFFSET 30000
#define WEXAOPTCLASS_BLOB 40000

/* A "flag" is a long that is 0 for off, the default unless noted. A "text" is a const char* of at
   most 8000000 bytes, which the library copies; NULL unsets it. What is "borrowed" must outlive its
   use by the handle. A "line" is a text that goes into a request's head: one with a CR or LF in it
   is refused with WEXAE_BAD_ARGUMENT, which unsets the option. The named values are in values.h. */
typedef WEXA_ENUM(WEXAoption) {
  /* What to transfer */
  WEXAOPT_URL = 10002, /* text: the URL; required unless WEXAOPT_URL_HANDLE is set */
  WEXAOPT_URL_HANDLE = 10282, /* WEXAU*, borrowed: the URL, already parsed */
  WEXAOPT_PORT = 3, /* long, 0..65535: used in place of the URL's port; 0 for none */
  WEXAOPT_DEFAULT_PROTOCOL = 10238, /* text: the scheme of a URL that has none */
  WEXAOPT_PATH_AS_IS = 234, /* flag: keep "." and ".." segments in the path */
  WEXAOPT_DISALLOW_USERNAME_IN_URL = 278, /* flag: refuse a URL that holds a login */
  WEXAOPT_PROTOCOLS_STR = 10318, /* text: allowed schemes, separated by commas, or "all" */
  WEXAOPT_PROTOCOLS = 181, /* long: the same as WEXAPROTO_ bits */
  WEXAOPT_NOBODY = 44, /* flag: ask for no body (HEAD in HTTP) */
  WEXAOPT_UPLOAD = 46, /* flag: upload (PUT in HTTP) */
  WEXAOPT_PUT = 54, /* flag: the same as WEXAOPT_UPLOAD */
  WEXAOPT_INFILESIZE_LARGE = 30115, /* wexa_off_t: the size of the upload; -1 (default) unknown */
  WEXAOPT_INFILESIZE = 14, /* long: the same */
  WEXAOPT_RANGE = 10007, /* line: the byte range, such as "0-99" */
  /* wexa_off_t: the offset to resume at; -1 for the remote size */
  WEXAOPT_RESUME_FROM_LARGE = 30116,
  WEXAOPT_RESUME_FROM = 21, /* long: the same */
  /* wexa_off_t: refuse larger downloads; 0 (default) for no limit */
  WEXAOPT_MAXFILESIZE_LARGE = 30117,
  WEXAOPT_MAXFILESIZE = 114, /* long: the same */
  WEXAOPT_TIMECONDITION = 33, /* long: a WEXA_TIMECOND_ value */
  WEXAOPT_TIMEVALUE_LARGE = 30270, /* wexa_off_t: the time that the condition compares with */
  WEXAOPT_TIMEVALUE = 34, /* long: the same */
  WEXAOPT_FILETIME = 69, /* flag: ask for the modification time (WEXAINFO_FILE_TIME) */
  WEXAOPT_CUSTOMREQUEST = 10036, /* line: the HTTP method, or the FTP listing command */
  WEXAOPT_CRLF = 27, /* flag: turn LF into CR LF in uploads */
  WEXAOPT_CONNECT_ONLY = 141, /* long: 1 only connects, for the raw send and receive calls */

  /* Logins. FTP, SCP and SFTP use them; HTTP sends no credentials */
  WEXAOPT_USERPWD = 10005, /* text: "user:password" */
  WEXAOPT_USERNAME = 10173, /* text */
  WEXAOPT_PASSWORD = 10174, /* text */
  WEXAOPT_XOAUTH2_BEARER = 10220, /* text; only keeps connections apart */
  WEXAOPT_SASL_AUTHZID = 10289, /* text; only keeps connections apart */
  /* long: a WEXAGSSAPI_DELEGATION_ value; only keeps connections apart */
  WEXAOPT_GSSAPI_DELEGATION = 210,

  /* Callbacks (see callbacks.h) and their last argument */
  WEXAOPT_WRITEFUNCTION = 20011, /* wexa_write_callback; NULL (default) for fwrite() */
  WEXAOPT_WRITEDATA = 10001, /* void*; stdout by default */
  WEXAOPT_READFUNCTION = 20012, /* wexa_read_callback; NULL (default) for fread() */
  WEXAOPT_READDATA = 10009, /* void*; stdin by default */
  WEXAOPT_HEADERFUNCTION = 20079, /* wexa_write_callback, called with each header line */
  WEXAOPT_HEADERDATA = 10029, /* void*; without a header callback, passed to the write callback */
  WEXAOPT_INCLUDE_HEADERS = 42, /* flag: pass header lines to the write callback too */
  WEXAOPT_SEEKFUNCTION = 20167, /* wexa_seek_callback */
  WEXAOPT_SEEKDATA = 10168, /* void* */
  WEXAOPT_IOCTLFUNCTION = 20130, /* wexa_ioctl_callback */
  WEXAOPT_IOCTLDATA = 10131, /* void* */
  WEXAOPT_NOPROGRESS = 43, /* flag, on by default: no progress callback and no meter */
  WEXAOPT_XFERINFOFUNCTION = 20219, /* wexa_xferinfo_callback */
  WEXAOPT_PROGRESSFUNCTION = 20056, /* wexa_progress_callback */
  WEXAOPT_XFERINFODATA = 10057, /* void*, for both progress callbacks */
  WEXAOPT_SOCKOPTFUNCTION = 20148, /* wexa_sockopt_callback */
  WEXAOPT_SOCKOPTDATA = 10149, /* void* */
  WEXAOPT_OPENSOCKETFUNCTION = 20163, /* wexa_opensocket_callback */
  WEXAOPT_OPENSOCKETDATA = 10164, /* void* */
  WEXAOPT_CLOSESOCKETFUNCTION = 20208, /* wexa_closesocket_callback */
  WEXAOPT_CLOSESOCKETDATA = 10209, /* void* */
  WEXAOPT_RESOLVESTARTFUNCTION = 20272, /* wexa_resolve_start_callback */
  WEXAOPT_RESOLVESTARTDATA = 10273, /* void* */
  WEXAOPT_PREREQUESTFUNCTION = 20312, /* wexa_prerequest_callback */
  WEXAOPT_PREREQUESTDATA = 10313, /* void* */
  WEXAOPT_PRIVATE = 10103, /* void*: the program's own, read back with WEXAINFO_PRIVATE */

  /* Diagnostics */
  WEXAOPT_VERBOSE = 41, /* flag: describe each step */
  WEXAOPT_STDERR = 10037, /* FILE*: where descriptions and the meter go; stderr by default */
  WEXAOPT_DEBUGFUNCTION = 20094, /* wexa_debug_callback: takes the descriptions in its place */
  WEXAOPT_DEBUGDATA = 10095, /* void* */
  WEXAOPT_ERRORBUFFER = 10010, /* char[WEXA_ERROR_SIZE], borrowed: gets the first failure's text */

  /* Time and speed limits */
  WEXAOPT_TIMEOUT_MS = 155, /* long: for the whole transfer; 0 (default) for none */
  WEXAOPT_TIMEOUT = 13, /* long, 0..2147483: the same in seconds */
  WEXAOPT_CONNECTTIMEOUT_MS = 156, /* long: for connecting; 0 (default) for 300 seconds */
  WEXAOPT_CONNECTTIMEOUT = 78, /* long, 0..2147483: the same in seconds */
  WEXAOPT_LOW_SPEED_LIMIT = 19, /* long: fail below this many bytes a second... */
  WEXAOPT_LOW_SPEED_TIME = 20, /* long: ...for this many seconds */
  WEXAOPT_MAX_SEND_SPEED_LARGE = 30145, /* wexa_off_t: bytes a second; 0 (default) for no limit */
  WEXAOPT_MAX_RECV_SPEED_LARGE = 30146, /* wexa_off_t: bytes a second; 0 (default) for no limit */
  WEXAOPT_BUFFERSIZE = 98, /* long, held to 1024..10485760: bytes for one receive; 16384 */
  WEXAOPT_UPLOAD_BUFFERSIZE = 280, /* long, held to 16384..2097152: bytes for one send; 65536 */

  /* Names and addresses */
  WEXAOPT_RESOLVE = 10203, /* wexa_slist*, borrowed: "[+]host:port:address[,...]", "-host:port" */
  WEXAOPT_CONNECT_TO = 10243, /* wexa_slist*, borrowed: "host:port:other-host:other-port" */
  WEXAOPT_IPRESOLVE = 113, /* long: a WEXA_IPRESOLVE_ value */
  WEXAOPT_DNS_CACHE_LIFETIME = 92, /* long: seconds; 60 by default, -1 for ever */
  WEXAOPT_DNS_SERVERS = 10211, /* text: "address[:port][,...]", each port 1 to 65535 */
  WEXAOPT_DNS_INTERFACE = 10221, /* text: the device for DNS queries */
  WEXAOPT_DNS_LOCAL_IP4 = 10222, /* text: the local address for DNS queries */
  WEXAOPT_DNS_LOCAL_IP6 = 10223, /* text; answers WEXAE_NOT_BUILT_IN */
  WEXAOPT_UNIX_SOCKET_PATH = 10231, /* text: connect to this socket in place of the host */
  WEXAOPT_ABSTRACT_UNIX_SOCKET = 10264, /* text: the same in the abstract namespace */
  WEXAOPT_INTERFACE = 10062, /* text: the local address, as "name" or "host!name" */
  WEXAOPT_LOCALPORT = 139, /* long, 0..65535: the first local port to try */
  WEXAOPT_LOCALPORTRANGE = 140, /* long, 0..65535: how many local ports to try */

  /* Connections */
  WEXAOPT_TCP_NODELAY = 121, /* flag, on by default */
  WEXAOPT_TCP_KEEPALIVE = 213, /* flag */
  WEXAOPT_TCP_KEEPIDLE = 214, /* long: seconds before the first probe; 60 */
  WEXAOPT_TCP_KEEPINTVL = 215, /* long: seconds between probes; 60 */
  WEXAOPT_NEW_CONNECTION = 74, /* flag: do not take a connection from the pool */
  WEXAOPT_CLOSE_CONNECTION = 75, /* flag: do not leave the connection in the pool */
  WEXAOPT_MAX_CACHED_CONNECTIONS = 71, /* long: the pool size of wexa_easy_perform(); 5 */
  WEXAOPT_MAX_IDLE_AGE = 288, /* long: seconds that a pooled connection may idle; 118 */
  WEXAOPT_MAX_LIFETIME = 314, /* long: seconds that a connection may be reused; 0 for no limit */
  WEXAOPT_UPKEEP_INTERVAL_MS = 281, /* long: for wexa_easy_conn_upkeep(); 60000 */
  WEXAOPT_SHARE = 10100, /* WEXASH*, borrowed; NULL leaves the share */
  WEXAOPT_NO_SIGNAL = 99, /* flag: leave the handling of SIGPIPE alone */

  /* HTTP requests */
  WEXAOPT_GET = 80, /* flag: go back to GET */
  WEXAOPT_POST = 47, /* flag: POST what the read callback gives */
  WEXAOPT_POSTFIELDS = 10015, /* char*, borrowed: POST these bytes */
  WEXAOPT_POSTFIELDS_COPY = 10165, /* char*: the same, copied; set the size first */
  /* wexa_off_t: the size of the POST; -1 (default) up to the NUL */
  WEXAOPT_POSTFIELDSIZE_LARGE = 30120,
  WEXAOPT_POSTFIELDSIZE = 60, /* long: the same */
  WEXAOPT_MIMEPOST = 10269, /* wexa_mime*, borrowed: POST this form */
  WEXAOPT_MIME_OPTIONS = 315, /* long: WEXAMIMEOPT_ bits */
  /* wexa_slist* of lines, borrowed: "Name: value", "Name:" drops, "Name;" empty. An entry that
     gains a CR or LF after the call fails the request with WEXAE_BAD_ARGUMENT before it is sent. */
  WEXAOPT_HTTPHEADER = 10023,
  WEXAOPT_USERAGENT = 10018, /* line */
  WEXAOPT_REFERER = 10016, /* line */
  WEXAOPT_REQUEST_TARGET = 10266, /* line: sent in place of the path and query */
  WEXAOPT_HTTP_VERSION = 84, /* long: WEXA_HTTP_VERSION_NONE, _1_0 or _1_1 (default) */
  WEXAOPT_EXPECT_100_TIMEOUT_MS = 227, /* long: how long to wait for "100 Continue"; 1000 */
  WEXAOPT_KEEP_SENDING = 245, /* flag: go on sending the body after an error status */
  WEXAOPT_TRAILERFUNCTION = 20283, /* wexa_trailer_callback */
  WEXAOPT_TRAILERDATA = 10284, /* void* */

  /* HTTP responses */
  WEXAOPT_FAILONERROR = 45, /* flag: fail with WEXAE_HTTP_ERROR_STATUS from status 400 up */
  WEXAOPT_ACCEPT_ENCODING = 10102, /* line: ask for and decode these codings; "" for all */
  WEXAOPT_TRANSFER_ENCODING = 207, /* flag: ask for a compressed transfer coding */
  WEXAOPT_HTTP_CONTENT_DECODING = 158, /* flag, on by default */
  WEXAOPT_HTTP_TRANSFER_DECODING = 157, /* flag, on by default */
  WEXAOPT_IGNORE_CONTENT_LENGTH = 136, /* flag */
  WEXAOPT_HTTP09_ALLOWED = 285, /* flag: accept a response that has no head */
  /* wexa_slist*, borrowed: status lines to take as "HTTP/1.0 200" */
  WEXAOPT_STATUS_ALIASES = 10104,
  WEXAOPT_FOLLOWLOCATION = 52, /* flag: follow redirects */
  WEXAOPT_MAXREDIRS = 68, /* long: 30 by default, -1 for no limit */
  WEXAOPT_AUTOREFERER = 58, /* flag: name the previous URL as the referer */
  WEXAOPT_POSTREDIR = 161, /* long: WEXA_KEEP_POST_ bits */
  WEXAOPT_UNRESTRICTED_AUTH = 105, /* flag: pass credentials on to other hosts */
  /* text: schemes allowed in redirects; HTTP(S) and FTP(S) by default */
  WEXAOPT_REDIR_PROTOCOLS_STR = 10319,
  WEXAOPT_REDIR_PROTOCOLS = 182, /* long: the same as WEXAPROTO_ bits */

  /* FTP, and where it says so SFTP */
  WEXAOPT_DIRLISTONLY = 48, /* flag: list names only; also SFTP */
  WEXAOPT_APPEND = 50, /* flag: append to the remote file; also SFTP */
  WEXAOPT_TRANSFERTEXT = 53, /* flag: ASCII mode */
  WEXAOPT_QUOTE = 10028, /* wexa_slist*, borrowed: commands to run first; also SFTP */
  WEXAOPT_PREQUOTE = 10093, /* wexa_slist*, borrowed: commands to run just before the transfer */
  WEXAOPT_POSTQUOTE = 10039, /* wexa_slist*, borrowed: commands to run after it; also SFTP */
  WEXAOPT_FTP_CREATE_MISSING_DIRS = 110, /* long: a WEXAFTP_CREATE_DIRS_ value; also SFTP */
  WEXAOPT_FTP_FILEMETHOD = 138, /* long: a WEXAFTPMETHOD_ value */
  WEXAOPT_FTP_ACCOUNT = 10134, /* text: the argument of ACCT */
  WEXAOPT_FTP_ALTERNATIVE_TO_USER = 10147, /* text: a command to try when USER is refused */
  WEXAOPT_FTPPORT = 10017, /* text: active mode from "address[:port[-port]]"; "-" for any */
  WEXAOPT_FTP_USE_EPRT = 106, /* flag, on by default */
  WEXAOPT_FTP_USE_EPSV = 85, /* flag, on by default */
  WEXAOPT_FTP_USE_PRET = 188, /* flag */
  WEXAOPT_FTP_SKIP_PASV_IP = 137, /* flag, on by default: ignore the address in a PASV reply */
  WEXAOPT_USE_SSL = 119, /* long: a WEXAUSESSL_ value */
  WEXAOPT_FTPSSLAUTH = 129, /* long: a WEXAFTPAUTH_ value */
  WEXAOPT_FTP_SSL_CCC = 154, /* long: a WEXAFTPSSL_CCC_ value */
  /* long: how long to wait for a reply; 0 (default) for 120 seconds */
  WEXAOPT_RESPONSE_TIMEOUT_MS = 324,
  WEXAOPT_RESPONSE_TIMEOUT = 112, /* long, 0..2147483: the same in seconds */
  /* long: the wait for the server in active mode; 0 for 60 seconds */
  WEXAOPT_ACCEPT_TIMEOUT_MS = 212,
  WEXAOPT_WILDCARD = 197, /* flag: the file name is a pattern; download every match */
  WEXAOPT_CHUNKBEGINFUNCTION = 20198, /* wexa_chunk_begin_callback */
  WEXAOPT_CHUNKENDFUNCTION = 20199, /* wexa_chunk_end_callback */
  WEXAOPT_CHUNKDATA = 10201, /* void*, for both chunk callbacks */
  WEXAOPT_MATCHFUNCTION = 20200, /* wexa_match_callback */
  WEXAOPT_MATCHDATA = 10202, /* void* */

  /* TLS */
  WEXAOPT_SSL_VERIFYPEER = 64, /* flag, on by default: check the certificate chain */
  WEXAOPT_SSL_VERIFYHOST = 81, /* long: 1 or 2 (default) checks the name, 0 does not */
  WEXAOPT_SSL_VERIFYSTATUS = 232, /* flag: demand a good stapled OCSP response */
  WEXAOPT_CAINFO = 10065, /* text: the file of trusted certificates */
  WEXAOPT_CAINFO_BLOB = 40309, /* wexa_blob*: trusted certificates as PEM */
  WEXAOPT_CAPATH = 10097, /* text: a hashed directory of trusted certificates */
  WEXAOPT_CRLFILE = 10169, /* text: the file of revocation lists */
  WEXAOPT_ISSUERCERT = 10170, /* text: the file of the certificate that must be the issuer */
  WEXAOPT_ISSUERCERT_BLOB = 40295, /* wexa_blob*: the same as PEM */
  WEXAOPT_PINNEDPUBLICKEY = 10230, /* text: a key file, or "sha256//base64[;...]" */
  WEXAOPT_SSLCERT = 10025, /* text: the client certificate */
  WEXAOPT_SSLCERT_BLOB = 40291, /* wexa_blob*: the same */
  WEXAOPT_SSLCERTTYPE = 10086, /* text: "PEM" (default), "DER", "P12" or "ENG" */
  WEXAOPT_SSLKEY = 10087, /* text: the client's private key */
  WEXAOPT_SSLKEY_BLOB = 40292, /* wexa_blob*: the same */
  WEXAOPT_SSLKEYTYPE = 10088, /* text: "PEM" (default), "DER" or "ENG" */
  WEXAOPT_KEYPASSWD = 10026, /* text: the pass phrase of a TLS or SSH private key */
  WEXAOPT_SSLENGINE = 10089, /* text: the crypto engine to use */
  WEXAOPT_SSLENGINE_DEFAULT = 90, /* long: make that engine the default */
  /* long: a WEXA_SSLVERSION_ value or-ed with a WEXA_SSLVERSION_MAX_ one */
  WEXAOPT_SSLVERSION = 32,
  WEXAOPT_SSL_CIPHER_LIST = 10083, /* text: the ciphers up to TLS 1.2 */
  WEXAOPT_SSL_EC_CURVES = 10298, /* text: the key-exchange groups */
  WEXAOPT_SSL_OPTIONS = 216, /* long: WEXASSLOPT_ bits */
  WEXAOPT_SSL_ENABLE_ALPN = 226, /* flag, on by default */
  WEXAOPT_SSL_SESSIONID_CACHE = 150, /* flag, on by default: resume sessions */
  WEXAOPT_CERTINFO = 172, /* flag: collect WEXAINFO_CERTINFO */
  WEXAOPT_SSLCONTEXTFUNCTION = 20108, /* wexa_ssl_context_callback */
  WEXAOPT_SSLCONTEXTDATA = 10109, /* void* */

  /* SCP and SFTP */
  WEXAOPT_SSH_AUTH_TYPES = 151, /* long: WEXASSH_AUTH_ bits; all by default */
  WEXAOPT_SSH_PRIVATE_KEYFILE = 10153, /* text */
  WEXAOPT_SSH_PUBLIC_KEYFILE = 10152, /* text */
  /* text: the known-hosts file; without any check every host is accepted */
  WEXAOPT_SSH_KNOWNHOSTS = 10183,
  /* text: the host key's fingerprint, 32 hexadecimal digits */
  WEXAOPT_SSH_HOST_PUBLIC_KEY_MD5 = 10162,
  WEXAOPT_SSH_HOST_PUBLIC_KEY_SHA256 = 10311, /* text: the host key's fingerprint in base64 */
  WEXAOPT_SSH_KNOWNHOSTFUNCTION = 20184, /* wexa_known_host_callback */
  WEXAOPT_SSH_KNOWNHOSTDATA = 10185, /* void* */
  WEXAOPT_SSH_HOSTKEYFUNCTION = 20316, /* wexa_host_key_callback */
  WEXAOPT_SSH_HOSTKEYDATA = 10317, /* void* */
  WEXAOPT_SSH_COMPRESSION = 268, /* flag */
  WEXAOPT_NEW_FILE_PERMS = 159, /* long, 0..0777: 0644 by default */
  WEXAOPT_NEW_DIR_PERMS = 160, /* long, 0..0777: 0755 by default */

  /* Accepted without effect */
  WEXAOPT_RESERVED_91 = 91,
  WEXAOPT_HTTPAUTH = 107, /* long: WEXAAUTH_ bits */
  WEXAOPT_SASL_IR = 218,
  WEXAOPT_SSL_ENABLE_NPN = 225,
  WEXAOPT_HEADEROPT = 229,
  WEXAOPT_PIPEWAIT = 237,
  WEXAOPT_SUPPRESS_CONNECT_HEADERS = 265,
  WEXAOPT_HAPPY_EYEBALLS_TIMEOUT_MS = 271,
  WEXAOPT_CA_CACHE_LIFETIME = 321, /* long, from -1 */
  WEXAOPT_RESERVED_322 = 322,
  WEXAOPT_TCP_KEEPCNT = 326,
  WEXAOPT_RESERVED_10076 = 10076,
  WEXAOPT_RESERVED_10077 = 10077,
  WEXAOPT_LOGIN_OPTIONS = 10224,
  WEXAOPT_SERVICE_NAME = 10236,

  /* Refused with WEXAE_NOT_BUILT_IN */
  WEXAOPT_SSL_FALSESTART = 233,
  WEXAOPT_RESERVED_239 = 239,
  WEXAOPT_TCP_FASTOPEN = 244,
  WEXAOPT_RESERVED_10240 = 10240,
  WEXAOPT_RESERVED_10241 = 10241,
  WEXAOPT_TLS13_CIPHERS = 10276,

  /* Features that this library lacks: refused with WEXAE_UNKNOWN_OPTION */
  WEXAOPT_NETRC = 51,
  WEXAOPT_HTTPPROXYTUNNEL = 61,
  WEXAOPT_COOKIESESSION = 96,
  WEXAOPT_PROXYTYPE = 101,
  WEXAOPT_PROXYAUTH = 111,
  WEXAOPT_TFTP_BLKSIZE = 178,
  WEXAOPT_SOCKS5_GSSAPI_NEC = 180,
  WEXAOPT_TFTP_NO_OPTIONS = 242,
  WEXAOPT_PROXY_SSL_VERIFYPEER = 248,
  WEXAOPT_PROXY_SSL_VERIFYHOST = 249,
  WEXAOPT_PROXY_SSLVERSION = 250,
  WEXAOPT_PROXY_SSL_OPTIONS = 261,
  WEXAOPT_SOCKS5_AUTH = 267,
  WEXAOPT_HAPROXYPROTOCOL = 274,
  WEXAOPT_MAIL_RCPT_ALLOWFAILS = 290,
  WEXAOPT_DOH_SSL_VERIFYPEER = 306,
  WEXAOPT_DOH_SSL_VERIFYHOST = 307,
  WEXAOPT_DOH_SSL_VERIFYSTATUS = 308,
  WEXAOPT_PROXY = 10004,
  WEXAOPT_PROXYUSERPWD = 10006,
  WEXAOPT_COOKIE = 10022,
  WEXAOPT_COOKIEFILE = 10031,
  WEXAOPT_KRBLEVEL = 10063,
  WEXAOPT_TELNETOPTIONS = 10070,
  WEXAOPT_COOKIEJAR = 10082,
  WEXAOPT_NETRC_FILE = 10118,
  WEXAOPT_NOPROXY = 10177,
  WEXAOPT_MAIL_FROM = 10186,
  WEXAOPT_MAIL_RCPT = 10187,
  WEXAOPT_INTERLEAVEDATA = 10195,
  WEXAOPT_TLSAUTH_USERNAME = 10204,
  WEXAOPT_TLSAUTH_PASSWORD = 10205,
  WEXAOPT_TLSAUTH_TYPE = 10206,
  WEXAOPT_MAIL_AUTH = 10217,
  WEXAOPT_PROXYHEADER = 10228,
  WEXAOPT_PROXY_SERVICE_NAME = 10235,
  WEXAOPT_PROXY_CAINFO = 10246,
  WEXAOPT_PROXY_CAPATH = 10247,
  WEXAOPT_PROXY_TLSAUTH_USERNAME = 10251,
  WEXAOPT_PROXY_TLSAUTH_PASSWORD = 10252,
  WEXAOPT_PROXY_TLSAUTH_TYPE = 10253,
  WEXAOPT_PROXY_SSLCERT = 10254,
  WEXAOPT_PROXY_SSLCERTTYPE = 10255,
  WEXAOPT_PROXY_SSLKEY = 10256,
  WEXAOPT_PROXY_SSLKEYTYPE = 10257,
  WEXAOPT_PROXY_KEYPASSWD = 10258,
  WEXAOPT_PROXY_SSL_CIPHER_LIST = 10259,
  WEXAOPT_PROXY_CRLFILE = 10260,
  WEXAOPT_PRE_PROXY = 10262,
  WEXAOPT_PROXY_PINNEDPUBLICKEY = 10263,
  WEXAOPT_PROXY_TLS13_CIPHERS = 10277,
  WEXAOPT_DOH_URL = 10279,
  WEXAOPT_ALTSVC = 10287,
  WEXAOPT_HSTS = 10300,
  WEXAOPT_AWS_SIGV4 = 10305,
  WEXAOPT_HAPROXY_CLIENT_IP = 10323
} WEXAoption;

#endif
