/* A printf family that behaves the same everywhere.

   It knows the conversions d i u o x X c s p n f e E g G and S (a text in double quotes), the
   lengths h l ll z L and q or O (wexa_off_t), and positional arguments ("%2$s"). NULL prints as
   "(nil)". A faulty format, or one with more than 128 pieces or arguments, prints nothing.
   The calls return the number of characters that they wrote. */
#ifndef WEXA_PRINT_H
#define WEXA_PRINT_H

#include <stdarg.h>
#include <stdio.h>

#include <wexa/types.h>

WEXA_BEGIN_DECLS

/* Stores at most `size` - 1 characters and a NUL; nothing when `size` is 0. */
WEXA_API int wexa_print_buffer(char* buffer, size_t size, const char* format, ...);
WEXA_API int wexa_print_buffer_va(char* buffer, size_t size, const char* format, va_list arguments);

/* Stores everything and a NUL. The caller must know that it fits. */
WEXA_API int wexa_print_unbounded(char* buffer, const char* format, ...);
WEXA_API int wexa_print_unbounded_va(char* buffer, const char* format, va_list arguments);

/* Returns a new text for wexa_memory_free(); NULL when out of memory or from 8000000 bytes up. */
WEXA_API char* wexa_print_alloc(const char* format, ...);
WEXA_API char* wexa_print_alloc_va(const char* format, va_list arguments);

/* Write to standard output, or to `stream`, and stop at the first error. */
WEXA_API int wexa_print_stdout(const char* format, ...);
WEXA_API int wexa_print_stdout_va(const char* format, va_list arguments);
WEXA_API int wexa_print_stream(FILE* stream, const char* format, ...);
WEXA_API int wexa_print_stream_va(FILE* stream, const char* format, va_list arguments);

WEXA_END_DECLS

#endif
