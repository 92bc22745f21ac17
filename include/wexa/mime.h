/* MIME bodies, for WEXAOPT_MIMEPOST: a list of parts, each of which may hold another list.

   Texts and data are copied. Files and callbacks are read while the body is sent. The calls on a
   part answer WEXAE_BAD_ARGUMENT when it is NULL. */
#ifndef WEXA_MIME_H
#define WEXA_MIME_H

#include <stdint.h>

#include <wexa/callbacks.h>
#include <wexa/codes.h>
#include <wexa/types.h>

WEXA_BEGIN_DECLS

typedef struct wexa_mime wexa_mime;
typedef struct wexa_mimepart wexa_mimepart;

/* A new, empty list, or NULL. `transfer` may be NULL. */
WEXA_API wexa_mime* wexa_mime_init(WEXA* transfer);

/* Frees a list with all its parts, and detaches it from what holds it. NULL is ignored. */
WEXA_API void wexa_mime_free(wexa_mime* mime);

/* Appends an empty part, which the list owns; or NULL. */
WEXA_API wexa_mimepart* wexa_mime_addpart(wexa_mime* mime);

/* Set the field name, the remote file name and the content type; NULL clears them. A type with a
   CR or LF in it is refused with WEXAE_BAD_ARGUMENT, which clears it. */
WEXA_API WEXAcode wexa_mime_name(wexa_mimepart* part, const char* name);
WEXA_API WEXAcode wexa_mime_filename(wexa_mimepart* part, const char* filename);
WEXA_API WEXAcode wexa_mime_type(wexa_mimepart* part, const char* type);

/* Sets the encoding: "binary", "8bit", "7bit", "base64", "quoted-printable", or NULL for none. */
WEXA_API WEXAcode wexa_mime_encoder(wexa_mimepart* part, const char* name);

/* Sets the part's own header lines. With `take_ownership` the part frees the list. A list with a
   CR or LF in an entry is refused with WEXAE_BAD_ARGUMENT, which unsets it (and frees it, with
   `take_ownership`); an entry that gains one later fails the request with WEXAE_BAD_ARGUMENT
   before it is sent. */
WEXA_API WEXAcode wexa_mime_headers(wexa_mimepart* part, wexa_slist* headers, int take_ownership);

/* Each of the four below replaces the part's content; NULL leaves it empty. */

#define WEXA_ZERO_TERMINATED (SIZE_MAX)

/* Bytes in memory; with the length WEXA_ZERO_TERMINATED, those up to the NUL. */
WEXA_API WEXAcode wexa_mime_data(wexa_mimepart* part, const char* bytes, size_t length);

/* A file, whose last path segment becomes the remote file name. Answers WEXAE_READ_FAILED when it
   cannot be found. */
WEXA_API WEXAcode wexa_mime_filedata(wexa_mimepart* part, const char* path);

/* What `read` gives: `size` bytes, or any number for -1. Each transfer, in this handle or in a
   clone, reads from the start: without `seek`, a body that was read once cannot be sent again
   (WEXAE_REWIND_FAILED), and a transfer under which another handle rewinds the data fails
   (WEXAE_READ_FAILED) rather than send the part short. `data` is the part's from the call on,
   whatever it answers: `release` is called with it once, when the content has been dropped here
   and by every cloned handle, or before the call returns when the part did not take it (no
   `read`, or a failure). `seek` and `release` may be NULL. */
WEXA_API WEXAcode wexa_mime_data_cb(wexa_mimepart* part, wexa_off_t size, wexa_read_callback read,
                                    wexa_seek_callback seek, void (*release)(void* data),
                                    void* data);

/* Another list, which the part then owns. It must not be attached elsewhere or hold the part. */
WEXA_API WEXAcode wexa_mime_subparts(wexa_mimepart* part, wexa_mime* subparts);

WEXA_END_DECLS

#endif
