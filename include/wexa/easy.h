/* The transfer handle: set options, perform, read the results, and do it again.

   A handle, like a multi handle and all that is attached to it, belongs to one thread at a time. */
#ifndef WEXA_EASY_H
#define WEXA_EASY_H

#include <wexa/codes.h>
#include <wexa/info.h>
#include <wexa/options.h>
#include <wexa/types.h>

WEXA_BEGIN_DECLS

/* A new handle with the default settings, or NULL. Calls wexa_library_init() if nobody has. */
WEXA_API WEXA* wexa_easy_init(void);

/* Takes the handle out of its multi handle, closes the connections that only it could reach, and
   frees it. NULL is ignored, and so is a handle while a callback of its multi handle runs. */
WEXA_API void wexa_easy_cleanup(WEXA* transfer);

/* A new handle with a copy of the settings, or NULL. It has no share, connections or results. */
WEXA_API WEXA* wexa_easy_clone(WEXA* transfer);

/* Brings back the default settings. Connections, caches and the share are kept. Refuses with
   WEXAE_BAD_ARGUMENT a handle whose transfer holds a connection, from its connect to its end, and
   with WEXAE_IN_CALLBACK while a callback of its multi handle runs. */
WEXA_API WEXAcode wexa_easy_clear(WEXA* transfer);

/* Sets one option to one value of the type that options.h gives. Answers WEXAE_UNKNOWN_OPTION for
   an id that it does not know and WEXAE_BAD_ARGUMENT for a value out of range. */
WEXA_API WEXAcode wexa_easy_setopt(WEXA* transfer, WEXAoption option, ...);

/* Runs the transfer to its end. Connections stay open for the handle's next transfer. A handle
   that is in a multi handle gives WEXAE_INIT_FAILED, also from its own callbacks. */
WEXA_API WEXAcode wexa_easy_perform(WEXA* transfer);

/* Stores one fact of the running or last transfer through one pointer of the type that info.h
   gives. Answers WEXAE_UNKNOWN_OPTION for an unknown id or a NULL out pointer. */
WEXA_API WEXAcode wexa_easy_info(WEXA* transfer, WEXAinfo info, ...);

#define WEXAPAUSE_NONE 0
#define WEXAPAUSE_RECV 0x1
#define WEXAPAUSE_SEND 0x4
#define WEXAPAUSE_ALL (WEXAPAUSE_RECV | WEXAPAUSE_SEND)

/* Pauses the directions given and resumes the others, for a transfer that has a connection. What
   was held back during a pause goes to the callbacks before this returns. A form part whose read
   callback paused goes on only for a resume that comes once the request's head has gone and the
   body is being sent. */
WEXA_API WEXAcode wexa_easy_pause_set(WEXA* transfer, int directions);

/* Move bytes on the connection that the handle's last transfer made with WEXAOPT_CONNECT_ONLY,
   without waiting: WEXAE_WOULD_BLOCK moved no byte; poll WEXAINFO_SOCKET. Receiving 0 bytes means
   that the peer has closed. Over TLS a record refused with WEXAE_WOULD_BLOCK has been begun, so
   the next send must start with its bytes, or with a part of them, in any length; other bytes
   fail with WEXAE_SEND_FAILED. */
WEXA_API WEXAcode wexa_easy_raw_recv(WEXA* transfer, void* buffer, size_t size, size_t* received);
WEXA_API WEXAcode wexa_easy_raw_send(WEXA* transfer, const void* bytes, size_t size, size_t* sent);

/* Keeps the pooled connections alive, at most once in each WEXAOPT_UPKEEP_INTERVAL_MS. */
WEXA_API WEXAcode wexa_easy_conn_upkeep(WEXA* transfer);

/* Response headers are not stored: take them with WEXAOPT_HEADERFUNCTION. */

typedef struct wexa_header {
  const char* name;
  const char* value;
  size_t count; /* of the headers with this name */
  size_t index;
  unsigned int origin;
} wexa_header;

typedef WEXA_RESULT_ENUM(WEXAHcode) {
  WEXAHE_OK = 0,
  WEXAHE_NOT_BUILT_IN = 7
} WEXAHcode;

#define WEXAH_HEADER 0x1u /* an origin: the head of the final response */
#define WEXAH_LAST_REQUEST (-1)

/* Always answers WEXAHE_NOT_BUILT_IN and stores nothing. */
WEXA_API WEXAHcode wexa_header_find(WEXA* transfer, const char* name, size_t index,
                                    unsigned int origins, int request, wexa_header** header);

/* Always answers NULL. */
WEXA_API wexa_header* wexa_header_next(WEXA* transfer, unsigned int origins, int request,
                                       wexa_header* previous);

WEXA_END_DECLS

#endif
