/* The handles and the small records that the other headers share. */
#ifndef WEXA_TYPES_H
#define WEXA_TYPES_H

#include <stddef.h>

/* In C++ the enumerations get a fixed type, so that any int is a valid value, as it is in C. */
#ifdef __cplusplus
#define WEXA_BEGIN_DECLS extern "C" {
#define WEXA_END_DECLS }
#define WEXA_ENUM(name) enum name : int
#else
#define WEXA_BEGIN_DECLS
#define WEXA_END_DECLS
#define WEXA_ENUM(name) enum name
#endif

/* Define WEXA_CHECK_RESULTS in C++17 or later to be warned of every result code left unread. */
#if defined(__cplusplus) && defined(WEXA_CHECK_RESULTS)
#define WEXA_RESULT_ENUM(name) enum [[nodiscard]] name : int
#else
#define WEXA_RESULT_ENUM(name) WEXA_ENUM(name)
#endif

#ifdef __GNUC__
#define WEXA_API __attribute__((visibility("default")))
#else
#define WEXA_API
#endif

typedef struct WEXA WEXA;     /* one transfer at a time, with its settings; see easy.h */
typedef struct WEXAM WEXAM;   /* many transfers driven together; see multi.h */
typedef struct WEXASH WEXASH; /* caches that several transfers use; see share.h */
typedef struct WEXAU WEXAU;   /* a URL taken apart; see url.h */

/* A size or an offset: signed, 64 bits, printed with "%lld". */
typedef long long wexa_off_t;

typedef int wexa_socket_t;
#define WEXA_NO_SOCKET (-1)

/* A list of texts, given by its first node; the empty list is NULL. See wexa_slist_append(). */
typedef struct wexa_slist {
  char* data;
  struct wexa_slist* next;
} wexa_slist;

/* The value of an option whose name ends in _BLOB. */
typedef struct wexa_blob {
  void* data;
  size_t length;
  unsigned int flags; /* one of the two below */
} wexa_blob;

#define WEXA_BLOB_BORROW 0u /* the bytes must outlive their use by the handle */
#define WEXA_BLOB_COPY 1u   /* the library keeps its own copy */

#endif
