#include "base/print.h"

#include <wexa/print.h>

#include "base/text.h"
#include "wexax/number.h"

using namespace wexa;

namespace {

int print_counted(format_sink sink, const char* format, va_list arguments) {
  return saturate<int>(format_va(sink, format, arguments));
}

} // namespace

int wexa_print_buffer_va(char* buffer, size_t size, const char* format, va_list arguments) {
  return print_counted(buffer_sink({buffer, size}), format, arguments);
}

int wexa_print_unbounded_va(char* buffer, const char* format, va_list arguments) {
  const auto sink = [&](std::string_view piece) {
    buffer += piece.copy(buffer, piece.size());
    return piece.size();
  };
  const int count = print_counted(sink, format, arguments);
  *buffer = '\0';
  return count;
}

char* wexa_print_alloc_va(const char* format, va_list arguments) {
  return catch_out_of_memory(nullptr, [&] {
    wexa::growbuf text(max_input_length);
    WEXAcode code = WEXAE_OK;
    format_va(text.sink(code), format, arguments);
    return code ? nullptr : dup_text(text.view());
  });
}

int wexa_print_stream_va(FILE* stream, const char* format, va_list arguments) {
  return print_counted(stream_sink{stream}, format, arguments);
}

int wexa_print_stdout_va(const char* format, va_list arguments) {
  return wexa_print_stream_va(stdout, format, arguments);
}

// The variadic twin of a call above. It cannot be a template: va_start needs the real frame.
#define FORWARD_ARGUMENTS(function, ...)                                                           \
  va_list arguments;                                                                               \
  va_start(arguments, format);                                                                     \
  const auto result = function(__VA_ARGS__, arguments);                                            \
  va_end(arguments);                                                                               \
  return result

int wexa_print_buffer(char* buffer, size_t size, const char* format, ...) {
  FORWARD_ARGUMENTS(wexa_print_buffer_va, buffer, size, format);
}

int wexa_print_unbounded(char* buffer, const char* format, ...) {
  FORWARD_ARGUMENTS(wexa_print_unbounded_va, buffer, format);
}

char* wexa_print_alloc(const char* format, ...) {
  FORWARD_ARGUMENTS(wexa_print_alloc_va, format);
}

int wexa_print_stream(FILE* stream, const char* format, ...) {
  FORWARD_ARGUMENTS(wexa_print_stream_va, stream, format);
}

int wexa_print_stdout(const char* format, ...) {
  FORWARD_ARGUMENTS(wexa_print_stdout_va, format);
}
