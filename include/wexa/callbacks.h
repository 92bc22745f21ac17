/* The functions that a program gives to a transfer through options.

   A callback runs inside the call that drives the transfer, and must not throw. From there
   wexa_easy_pause_set(), wexa_easy_info() and wexa_easy_setopt() may be called. While it runs,
   each handle of the multi handle that called it answers WEXAE_IN_CALLBACK to wexa_easy_clear(),
   wexa_easy_raw_recv(), wexa_easy_raw_send() and wexa_easy_conn_upkeep(), and wexa_easy_cleanup()
   leaves it alone. wexa_easy_perform() answers WEXAE_INIT_FAILED for any handle that is in a multi
   handle, the callback's own among them. The multi handle answers WEXAME_IN_CALLBACK to every call
   but wexa_multi_assign(), wexa_multi_get_handles() and wexa_multi_wake(), and
   wexa_multi_next_message() gives NULL. */
#ifndef WEXA_CALLBACKS_H
#define WEXA_CALLBACKS_H

#include <sys/socket.h>
#include <time.h>

#include <wexa/codes.h>
#include <wexa/types.h>

WEXA_BEGIN_DECLS

/* Takes `count` received bytes (`size` is 1) and returns `count`; any other number fails the
   transfer. Body pieces have at most WEXA_MAX_WRITE_SIZE bytes, and a header line comes whole. */
typedef size_t (*wexa_write_callback)(char* bytes, size_t size, size_t count, void* data);
#define WEXA_MAX_WRITE_SIZE 16384
/* Returning WEXA_WRITEFUNC_PAUSE takes nothing, and offers the bytes again after the pause. A
   callback that takes them and calls wexa_easy_pause_set(transfer, WEXAPAUSE_RECV) while the
   response comes in pauses as well: either way no write or header callback is called until the
   pause ends, and what arrives in the meantime is held until then, up to 64 MiB. */
#define WEXA_WRITEFUNC_PAUSE 0x10000001
#define WEXA_WRITEFUNC_ERROR 0xFFFFFFFF

/* Puts at most `count` bytes to upload (`size` is 1) into `buffer` and returns how many; 0 is the
   end of the data, and more than `count` fails the transfer with WEXAE_READ_FAILED. */
typedef size_t (*wexa_read_callback)(char* buffer, size_t size, size_t count, void* data);
#define WEXA_READFUNC_ABORT 0x10000000
#define WEXA_READFUNC_PAUSE 0x10000001
#define WEXA_READFUNC_ERROR 0xFFFFFFFF

/* Moves the upload's position as fseek() does, to resume it or to send it again. */
typedef int (*wexa_seek_callback)(void* data, wexa_off_t offset, int origin);
#define WEXA_SEEKFUNC_OK 0
#define WEXA_SEEKFUNC_FAIL 1
#define WEXA_SEEKFUNC_CANNOT 2 /* to resume, the library then reads and discards */

/* Rewinds the upload where there is no seek callback. Returns 0 for success. */
typedef int (*wexa_ioctl_callback)(WEXA* transfer, int command, void* data);
#define WEXA_IOCTL_RESTART_READ 1

/* Reports progress; a total is 0 while unknown. Returns 0 to go on, WEXA_PROGRESSFUNC_METER to go
   on and have the library show its own meter, and anything else to abort. */
typedef int (*wexa_xferinfo_callback)(void* data, wexa_off_t download_total, wexa_off_t downloaded,
                                      wexa_off_t upload_total, wexa_off_t uploaded);
typedef int (*wexa_progress_callback)(void* data, double download_total, double downloaded,
                                      double upload_total, double uploaded);
#define WEXA_PROGRESSFUNC_METER 0x10000001

typedef WEXA_ENUM(WEXAdebugtype) {
  WEXADEBUG_TEXT = 0,
  WEXADEBUG_HEADER_IN = 1,
  WEXADEBUG_HEADER_OUT = 2,
  WEXADEBUG_DATA_IN = 3,
  WEXADEBUG_DATA_OUT = 4,
  WEXADEBUG_TLS_DATA_IN = 5,
  WEXADEBUG_TLS_DATA_OUT = 6
} WEXAdebugtype;

/* Takes the verbose output. The bytes do not end with a NUL; the result is ignored. */
typedef int (*wexa_debug_callback)(WEXA* transfer, WEXAdebugtype type, char* bytes, size_t length,
                                   void* data);

/* Called when connected, before each request is made. Returns 0 to go on. */
typedef int (*wexa_prerequest_callback)(void* data, const char* remote_ip, const char* local_ip,
                                        int remote_port, int local_port);

/* Appends "Name: value" lines, sent after a chunked upload, to the empty `*trailers`, which the
   library frees. Returns 0 to go on. */
typedef int (*wexa_trailer_callback)(wexa_slist** trailers, void* data);

/* Called with c-ares' channel before a name that is not cached is resolved. Returns 0 to go on. */
typedef int (*wexa_resolve_start_callback)(void* channel, void* reserved, void* data);

/* Called with OpenSSL's SSL_CTX before each handshake. A code other than WEXAE_OK fails it. */
typedef WEXAcode (*wexa_ssl_context_callback)(WEXA* transfer, void* context, void* data);

/* Sockets */

typedef WEXA_ENUM(WEXAsocketpurpose) {
  WEXASOCKET_CONNECT = 0,
  WEXASOCKET_ACCEPTED = 1 /* the data connection of active FTP */
} WEXAsocketpurpose;

typedef struct wexa_socket_addr {
  int family;
  int socket_type;
  int protocol;
  unsigned int address_length;
  struct sockaddr_storage address;
} wexa_socket_addr;

/* Stands in for socket(). May change the address. Returns the socket or WEXA_NO_SOCKET. */
typedef wexa_socket_t (*wexa_opensocket_callback)(void* data, WEXAsocketpurpose purpose,
                                                  wexa_socket_addr* address);

/* Stands in for close(). A pooled connection may call it after its transfer handle is gone. */
typedef int (*wexa_closesocket_callback)(void* data, wexa_socket_t socket);

/* Sets options on a new socket. */
typedef int (*wexa_sockopt_callback)(void* data, wexa_socket_t socket, WEXAsocketpurpose purpose);
#define WEXA_SOCKOPT_OK 0
#define WEXA_SOCKOPT_ERROR 1
#define WEXA_SOCKOPT_CONNECTED 2 /* the socket is connected already */

/* FTP wildcard downloads */

typedef WEXA_ENUM(WEXAfiletype) {
  WEXAFILE_REGULAR = 0,
  WEXAFILE_DIRECTORY = 1,
  WEXAFILE_SYMLINK = 2,
  WEXAFILE_BLOCK_DEVICE = 3,
  WEXAFILE_CHAR_DEVICE = 4,
  WEXAFILE_NAMED_PIPE = 5,
  WEXAFILE_SOCKET = 6,
  WEXAFILE_DOOR = 7
} WEXAfiletype;

#define WEXAFILEINFO_PERM_KNOWN 0x8u
#define WEXAFILEINFO_SIZE_KNOWN 0x40u
#define WEXAFILEINFO_HARDLINKS_KNOWN 0x80u

/* One line of a directory listing. It is valid during the callback only. */
typedef struct wexa_fileinfo {
  const char* filename;
  WEXAfiletype filetype;
  time_t time; /* always 0: see strings.time */
  unsigned int perm;
  int uid; /* always 0: see strings.user */
  int gid; /* always 0: see strings.group */
  wexa_off_t size;
  long hardlinks;
  struct {
    const char* time;
    const char* perm;
    const char* user;
    const char* group;
    const char* target;
  } strings;          /* as listed; NULL when the listing has none */
  unsigned int flags; /* WEXAFILEINFO_ bits */
  size_t reserved[3];
} wexa_fileinfo;

/* Called before each matching file; `remaining` counts this one too. */
typedef long (*wexa_chunk_begin_callback)(const wexa_fileinfo* file, void* data, int remaining);
#define WEXA_CHUNK_OK 0
#define WEXA_CHUNK_FAIL 1
#define WEXA_CHUNK_SKIP 2

/* Called after each matching file, also a skipped one. The result is ignored. */
typedef long (*wexa_chunk_end_callback)(void* data);

/* Stands in for fnmatch(). */
typedef int (*wexa_match_callback)(void* data, const char* pattern, const char* name);
#define WEXA_MATCH_YES 0
#define WEXA_MATCH_NO 1
#define WEXA_MATCH_FAIL 2

/* SSH host keys */

typedef WEXA_ENUM(WEXAkeytype) {
  WEXAKEY_UNKNOWN = 0,
  WEXAKEY_RSA = 2,
  WEXAKEY_DSS = 3,
  WEXAKEY_ECDSA = 4,
  WEXAKEY_ED25519 = 5
} WEXAkeytype;

typedef struct wexa_host_key {
  const char* key; /* raw bytes, or base64 up to a NUL when the length is 0 */
  size_t length;
  WEXAkeytype type;
} wexa_host_key;

typedef WEXA_ENUM(WEXAkeymatch) {
  WEXAKEYMATCH_OK = 0,
  WEXAKEYMATCH_MISMATCH = 1,
  WEXAKEYMATCH_NOT_FOUND = 2,
  WEXAKEYMATCH_FAILURE = 3
} WEXAkeymatch;

/* Judges the server's key (`found`) after the known-hosts file was searched. `known` is the file's
   entry, or NULL. Returns one of the verdicts below. */
typedef int (*wexa_known_host_callback)(WEXA* transfer, const wexa_host_key* known,
                                        const wexa_host_key* found, WEXAkeymatch match, void* data);
#define WEXA_KEY_ACCEPT_AND_ADD 0 /* and write it to the file */
#define WEXA_KEY_ACCEPT 1
#define WEXA_KEY_REJECT 2
#define WEXA_KEY_DEFER 3              /* no answer yet; the transfer fails */
#define WEXA_KEY_ACCEPT_AND_REPLACE 4 /* the file's entry */

/* Judges the server's key in place of the known-hosts file. Returns 0 to accept it. */
typedef int (*wexa_host_key_callback)(void* data, WEXAkeytype type, const char* key, size_t length);

WEXA_END_DECLS

#endif
