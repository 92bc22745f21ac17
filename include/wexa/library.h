/* Starting and stopping the library, and small calls that need no handle. */
#ifndef WEXA_LIBRARY_H
#define WEXA_LIBRARY_H

#include <time.h>

#include <wexa/codes.h>
#include <wexa/info.h>
#include <wexa/types.h>

WEXA_BEGIN_DECLS

/* The flags to start with. None of their bits has an effect. */
#define WEXA_INIT_DEFAULT 3L

/* Starts the library. Calls are counted, and must not race with each other or with clean-up. */
WEXA_API WEXAcode wexa_library_init(long flags);

typedef void* (*wexa_malloc_callback)(size_t size);
typedef void (*wexa_free_callback)(void* block);
typedef void* (*wexa_realloc_callback)(void* block, size_t size);
typedef char* (*wexa_strdup_callback)(const char* text);
typedef void* (*wexa_calloc_callback)(size_t count, size_t size);

/* The same, and if this is the first start the library allocates through these five from now on.
   None may be NULL, and nothing that the library allocated earlier may still be alive. */
WEXA_API WEXAcode wexa_library_init_alloc(long flags, wexa_malloc_callback malloc_function,
                                          wexa_free_callback free_function,
                                          wexa_realloc_callback realloc_function,
                                          wexa_strdup_callback strdup_function,
                                          wexa_calloc_callback calloc_function);

/* Undoes one start; the last one releases what the library holds. */
WEXA_API void wexa_library_cleanup(void);

/* Chooses the components that add to the verbose output of every transfer: names separated by
   commas or blanks, each with an optional "+" or "-", such as "all,-TCP". NULL changes nothing. */
WEXA_API WEXAcode wexa_library_trace(const char* configuration);

typedef struct wexa_tls_backend {
  WEXAtlsbackend id;
  const char* name;
} wexa_tls_backend;

typedef WEXA_RESULT_ENUM(WEXAtlschoice) {
  WEXATLSCHOICE_OK = 0,
  WEXATLSCHOICE_UNKNOWN = 1
} WEXAtlschoice;

/* Asks for a TLS backend by id or by name; OpenSSL is the only one. Unless it is NULL, `available`
   gets the list of backends, which ends with NULL. */
WEXA_API WEXAtlschoice wexa_library_tls_select(WEXAtlsbackend id, const char* name,
                                               const wexa_tls_backend* const** available);

/* Frees a text or block that the library handed out. NULL is ignored. */
WEXA_API void wexa_memory_free(void* block);

/* Appends a copy of `text` and returns the first node; or NULL, leaving the list as it was. */
WEXA_API wexa_slist* wexa_slist_append(wexa_slist* list, const char* text);

/* Frees every node and text. */
WEXA_API void wexa_slist_free_all(wexa_slist* list);

/* 1 when the texts, or their first `count` bytes, are equal but for ASCII case. NULL equals only
   NULL, and that not when `count` is 0. */
WEXA_API int wexa_strcase_equal(const char* a, const char* b);
WEXA_API int wexa_strcase_equal_n(const char* a, const char* b, size_t count);

/* A copy of an environment variable, for wexa_memory_free(); NULL when it is unset or empty. */
WEXA_API char* wexa_env_get(const char* name);

/* Seconds since 1970 of a date in one of the HTTP or RFC 822 forms, or "YYYYMMDD HH:MM:SS"; -1
   when the text is no date. The time may be left out, and so may the zone, which is then UTC. */
WEXA_API time_t wexa_getdate(const char* text, const time_t* ignored);

WEXA_END_DECLS

#endif
