// The public calls that work without a handle and without starting the library.

#include <cstdlib>
#include <cstring>

#include <wexa/library.h>

#include "base/codes.h"
#include "base/date.h"
#include "base/slist.h"

using namespace wexa;

const char* wexa_easy_error_text(WEXAcode code) {
  return code_text(code);
}
const char* wexa_multi_error_text(WEXAMcode code) {
  return code_text(code);
}
const char* wexa_share_error_text(WEXASHcode code) {
  return code_text(code);
}
const char* wexa_url_error_text(WEXAUcode code) {
  return code_text(code);
}

void wexa_memory_free(void* block) {
  wexa_free(block);
}

wexa_slist* wexa_slist_append(wexa_slist* list, const char* text) {
  if (!text)
    return nullptr;
  // The node is built on its own first, so a failed allocation returns null before the caller's
  // list has been touched.
  return catch_out_of_memory(nullptr, [&] {
    slist_ptr node;
    slist_append(node, text);
    return slist_join(list, std::move(node));
  });
}

void wexa_slist_free_all(wexa_slist* list) {
  slist_deleter()(list);
}

int wexa_strcase_equal(const char* a, const char* b) {
  return a && b ? equal_ignoring_case(a, b) : a == b;
}

int wexa_strcase_equal_n(const char* a, const char* b, size_t count) {
  // Two nulls are equal unless count is 0, and one null never matches a text.
  if (!a || !b)
    return a == b && count != 0;
  // strnlen looks at no more than count bytes, so neither text needs a NUL within them.
  return equal_ignoring_case({a, strnlen(a, count)}, {b, strnlen(b, count)});
}

char* wexa_env_get(const char* name) {
  const char* value = name ? std::getenv(name) : nullptr;
  // A variable that is set but empty counts as unset.
  return value && *value ? wexa_strdup(value) : nullptr;
}

time_t wexa_getdate(const char* text, const time_t* /*ignored*/) {
  // date_parse turns a real -1 into 0, so -1 here means failure alone.
  return text ? date_parse(text).value_or(-1) : -1;
}
