/* The share handle: one DNS cache, TLS session cache or connection pool for several transfers,
   which join it with WEXAOPT_SHARE. Transfers in different threads need the lock callbacks. */
#ifndef WEXA_SHARE_H
#define WEXA_SHARE_H

#include <wexa/codes.h>
#include <wexa/types.h>

WEXA_BEGIN_DECLS

typedef WEXA_ENUM(WEXAsharekind) {
  WEXASHARE_HANDLE = 1, /* the share handle itself: locked, never chosen */
  WEXASHARE_DNS = 3,
  WEXASHARE_TLS_SESSIONS = 4,
  WEXASHARE_CONNECTIONS = 5,

  /* Sharing any of these answers WEXASHE_NOT_BUILT_IN. Unsharing 2 or 7 answers the same, and
     unsharing 6 answers WEXASHE_UNKNOWN_OPTION. */
  WEXASHARE_RESERVED_2 = 2,
  WEXASHARE_RESERVED_6 = 6,
  WEXASHARE_RESERVED_7 = 7
} WEXAsharekind;

typedef WEXA_ENUM(WEXAshareaccess) {
  WEXASHARE_EXCLUSIVE = 2
} WEXAshareaccess;

/* Lock and unlock one mutex for each kind. `transfer` is NULL when the share calls them for
   itself: once both are set, sharing and unsharing a kind and destroying the share lock
   WEXASHARE_HANDLE, so give their data first. */
typedef void (*wexa_lock_callback)(WEXA* transfer, WEXAsharekind kind, WEXAshareaccess access,
                                   void* data);
typedef void (*wexa_unlock_callback)(WEXA* transfer, WEXAsharekind kind, void* data);

typedef WEXA_ENUM(WEXASHoption) {
  WEXASHOPT_SHARE = 1,          /* a WEXAsharekind */
  WEXASHOPT_UNSHARE = 2,        /* a WEXAsharekind */
  WEXASHOPT_LOCKFUNCTION = 3,   /* wexa_lock_callback */
  WEXASHOPT_UNLOCKFUNCTION = 4, /* wexa_unlock_callback */
  WEXASHOPT_USERDATA = 5        /* void*, for both */
} WEXASHoption;

/* A new handle that shares nothing yet, or NULL. */
WEXA_API WEXASH* wexa_share_create(void);

/* Sets one option to one value. Answers WEXASHE_IN_USE while a transfer has the share. */
WEXA_API WEXASHcode wexa_share_configure(WEXASH* share, WEXASHoption option, ...);

/* Closes its connections and frees it. Answers WEXASHE_IN_USE while a transfer has the share. */
WEXA_API WEXASHcode wexa_share_destroy(WEXASH* share);

WEXA_END_DECLS

#endif
