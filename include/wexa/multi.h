/* The multi handle: any number of transfers at once, in one thread, on one pool of connections.

   Attach transfers, then either loop over wexa_multi_perform() and wexa_multi_poll_io(), or set the
   socket and timer callbacks and call wexa_multi_socket_event() from your own event loop. Collect
   the results with wexa_multi_next_message(). */
#ifndef WEXA_MULTI_H
#define WEXA_MULTI_H

#include <sys/select.h>

#include <wexa/codes.h>
#include <wexa/types.h>

WEXA_BEGIN_DECLS

/* A new handle, or NULL. */
WEXA_API WEXAM* wexa_multi_create(void);

/* Ends and detaches the transfers, which stay usable, closes the connections and frees it. */
WEXA_API WEXAMcode wexa_multi_destroy(WEXAM* multi);

typedef WEXA_ENUM(WEXAMoption) {
  WEXAMOPT_MAX_CACHED_CONNECTIONS = 6, /* long; 0 (default) for four times the transfers */
  WEXAMOPT_MAX_HOST_CONNECTIONS = 7,   /* long; 0 (default) for no limit. Other transfers wait */
  WEXAMOPT_MAX_TOTAL_CONNECTIONS = 13, /* long; likewise */
  WEXAMOPT_SOCKETFUNCTION = 20001,     /* wexa_socket_callback */
  WEXAMOPT_SOCKETDATA = 10002,         /* void* */
  WEXAMOPT_TIMERFUNCTION = 20004,      /* wexa_timer_callback */
  WEXAMOPT_TIMERDATA = 10005,          /* void* */

  /* Accepted without effect, as no connection carries two transfers at once */
  WEXAMOPT_MULTIPLEX = 3,
  WEXAMOPT_MAX_STREAMS = 16,
  WEXAMOPT_PUSHFUNCTION = 20014,
  WEXAMOPT_PUSHDATA = 10015,
  WEXAMOPT_RESERVED_8 = 8,
  WEXAMOPT_RESERVED_10011 = 10011,
  WEXAMOPT_RESERVED_10012 = 10012,
  WEXAMOPT_RESERVED_30009 = 30009,
  WEXAMOPT_RESERVED_30010 = 30010
} WEXAMoption;

/* Sets one option to one value. */
WEXA_API WEXAMcode wexa_multi_option_set(WEXAM* multi, WEXAMoption option, ...);

/* Adds a transfer, which starts with the next call that drives the handle. */
WEXA_API WEXAMcode wexa_multi_attach(WEXAM* multi, WEXA* transfer);

/* Removes a transfer, ending it if it is still running. */
WEXA_API WEXAMcode wexa_multi_detach(WEXAM* multi, WEXA* transfer);

/* The transfers being worked on (not those waiting for a connection, nor finished ones), as an
   array that ends with NULL, for wexa_memory_free(). NULL on failure. */
WEXA_API WEXA** wexa_multi_get_handles(WEXAM* multi);

/* Advances every transfer as far as it can go without waiting. Unless it is NULL, `running` gets
   the number that have not finished. A transfer's failure is no failure of this call. */
WEXA_API WEXAMcode wexa_multi_perform(WEXAM* multi, int* running);

typedef WEXA_ENUM(WEXAmessagekind) {
  WEXAMESSAGE_DONE = 1
} WEXAmessagekind;

typedef struct wexa_message {
  WEXAmessagekind kind;
  WEXA* transfer;
  WEXAcode result;
} wexa_message;

/* The result of the next finished transfer, or NULL. It is valid until that transfer is detached.
   Unless it is NULL, `remaining` gets the number of messages still queued. */
WEXA_API wexa_message* wexa_multi_next_message(WEXAM* multi, int* remaining);

/* Waiting */

#define WEXA_WAIT_IN 0x1
#define WEXA_WAIT_PRIORITY 0x2
#define WEXA_WAIT_OUT 0x4

typedef struct wexa_waitfd {
  wexa_socket_t fd;
  short events; /* WEXA_WAIT_ bits */
  short revents;
} wexa_waitfd;

/* Waits until a transfer's socket or one of `extra` is ready, a timer is due or `timeout_ms` has
   passed. Returns at once when there is no socket at all. `ready` may be NULL. */
WEXA_API WEXAMcode wexa_multi_wait_io(WEXAM* multi, wexa_waitfd* extra, unsigned int extra_count,
                                      int timeout_ms, int* ready);

/* The same, but it waits even without sockets, and wexa_multi_wake() ends the wait. */
WEXA_API WEXAMcode wexa_multi_poll_io(WEXAM* multi, wexa_waitfd* extra, unsigned int extra_count,
                                      int timeout_ms, int* ready);

/* Ends the current or next wexa_multi_poll_io(). Any thread may call it. */
WEXA_API WEXAMcode wexa_multi_wake(WEXAM* multi);

/* The milliseconds until the handle must be driven again; -1 when no timer runs. */
WEXA_API WEXAMcode wexa_multi_next_timeout(WEXAM* multi, long* timeout_ms);

/* Adds the transfers' sockets below FD_SETSIZE to sets for select(); `highest` is -1 for none. */
WEXA_API WEXAMcode wexa_multi_fill_fdsets(WEXAM* multi, fd_set* read_set, fd_set* write_set,
                                          fd_set* exception_set, int* highest);

/* Stores the sockets to wait for, and their number in `needed` unless that is NULL. Answers
   WEXAME_OUT_OF_MEMORY when there are more than `capacity`. */
WEXA_API WEXAMcode wexa_multi_collect_waitfds(WEXAM* multi, wexa_waitfd* fds, unsigned int capacity,
                                              unsigned int* needed);

/* Your own event loop */

#define WEXA_WATCH_IN 1
#define WEXA_WATCH_OUT 2
#define WEXA_WATCH_BOTH 3
#define WEXA_WATCH_REMOVE 4

/* Asks to change what is watched on a socket to a WEXA_WATCH_ value. `socket_data` is what
   wexa_multi_assign() gave. Returns 0, or -1 to fail every transfer. */
typedef int (*wexa_socket_callback)(WEXA* transfer, wexa_socket_t socket, int watch, void* data,
                                    void* socket_data);

/* Asks to set the handle's one timer, or with -1 to stop it. When it fires, report the socket
   WEXA_NO_SOCKET. Returns 0, or -1 to fail every transfer. */
typedef int (*wexa_timer_callback)(WEXAM* multi, long timeout_ms, void* data);

#define WEXA_EVENT_IN 0x1
#define WEXA_EVENT_OUT 0x2
#define WEXA_EVENT_ERROR 0x4

/* Advances the transfers on a socket that is ready, and those whose timers are due. `events` are
   WEXA_EVENT_ bits, or 0 when unknown; `running` is as for wexa_multi_perform(). */
WEXA_API WEXAMcode wexa_multi_socket_event(WEXAM* multi, wexa_socket_t socket, int events,
                                           int* running);

/* The same without events. */
WEXA_API WEXAMcode wexa_multi_socket(WEXAM* multi, wexa_socket_t socket, int* running);

/* Advances every transfer and brings the socket callback up to date. */
WEXA_API WEXAMcode wexa_multi_socket_all(WEXAM* multi, int* running);

/* Sets the `socket_data` of a watched socket. The socket callback may call it. */
WEXA_API WEXAMcode wexa_multi_assign(WEXAM* multi, wexa_socket_t socket, void* socket_data);

WEXA_END_DECLS

#endif
