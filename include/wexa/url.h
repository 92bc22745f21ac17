/* The URL handle, which parses, changes and rebuilds URLs, and percent-encoding. */
#ifndef WEXA_URL_H
#define WEXA_URL_H

#include <wexa/codes.h>
#include <wexa/types.h>

WEXA_BEGIN_DECLS

typedef WEXA_ENUM(WEXAUpart) {
  WEXAUP_URL = 0, /* all of it */
  WEXAUP_SCHEME = 1,
  WEXAUP_USER = 2,
  WEXAUP_PASSWORD = 3,
  WEXAUP_OPTIONS = 4,
  WEXAUP_HOST = 5,
  WEXAUP_PORT = 6,
  WEXAUP_PATH = 7,
  WEXAUP_QUERY = 8,
  WEXAUP_FRAGMENT = 9,
  WEXAUP_ZONEID = 10
} WEXAUpart;

#define WEXAUF_DEFAULT_PORT 0x1u         /* get: the scheme's port when none is set */
#define WEXAUF_NO_DEFAULT_PORT 0x2u      /* get: hide a port that is the scheme's */
#define WEXAUF_DEFAULT_SCHEME 0x4u       /* both: a missing scheme is "https" */
#define WEXAUF_ANY_SCHEME 0x8u           /* set: accept schemes that the library does not speak */
#define WEXAUF_KEEP_DOTS 0x10u           /* set: keep "." and ".." segments */
#define WEXAUF_NO_USER 0x20u             /* set: refuse a URL that holds a login */
#define WEXAUF_DECODE 0x40u              /* get: percent-decode */
#define WEXAUF_ENCODE 0x80u              /* both: percent-encode */
#define WEXAUF_APPEND_QUERY 0x100u       /* set: add to the query, after "&" */
#define WEXAUF_GUESS_SCHEME 0x200u       /* set: guess a missing scheme from the host name */
#define WEXAUF_NO_AUTHORITY 0x400u       /* set: accept an empty host */
#define WEXAUF_ALLOW_SPACE 0x800u        /* set: accept spaces in a URL */
#define WEXAUF_IDN_TO_ASCII 0x1000u      /* get: WEXAUE_NO_IDN for a host that is not ASCII */
#define WEXAUF_ASCII_TO_IDN 0x2000u      /* get: WEXAUE_NO_IDN for a host that starts "xn--" */
#define WEXAUF_GET_EMPTY 0x4000u         /* get: keep an empty query or fragment */
#define WEXAUF_NO_GUESSED_SCHEME 0x8000u /* get: leave out a scheme that was guessed */

/* A new, empty handle, or NULL. */
WEXA_API WEXAU* wexa_url_create(void);

/* A new handle with the same parts, or NULL. */
WEXA_API WEXAU* wexa_url_clone(const WEXAU* url);

/* NULL is ignored. */
WEXA_API void wexa_url_destroy(WEXAU* url);

/* Stores a copy of a part, for wexa_memory_free(); on failure, NULL. */
WEXA_API WEXAUcode wexa_url_part_get(const WEXAU* url, WEXAUpart part, char** text,
                                     unsigned int flags);

/* Sets a part, or clears it with NULL. A relative reference set as WEXAUP_URL is resolved against
   the URL that the handle holds. A failure leaves the handle as it was. */
WEXA_API WEXAUcode wexa_url_part_set(WEXAU* url, WEXAUpart part, const char* text,
                                     unsigned int flags);

/* These take `length` bytes, or with 0 those up to the NUL, and return a text for
   wexa_memory_free(), or NULL. They do not use `transfer`. */

/* Percent-encodes all but letters, digits and "-._~". */
WEXA_API char* wexa_easy_urlencode(WEXA* transfer, const char* text, int length);
WEXA_API char* wexa_urlencode(const char* text, int length);

/* Decodes every "%XX". The result may hold NULs; `decoded_length` may be NULL. */
WEXA_API char* wexa_easy_urldecode(WEXA* transfer, const char* text, int length,
                                   int* decoded_length);
WEXA_API char* wexa_urldecode(const char* text, int length);

WEXA_END_DECLS

#endif
