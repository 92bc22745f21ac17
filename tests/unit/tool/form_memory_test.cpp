// The command's forms when the library runs out of memory: whichever allocation fails, what the
// parts were given is freed once.
#include <new>
#include <utility>

#include <gtest/gtest.h>

#include "config/global_config.h"
#include "expand/form.h"
#include "support/refusing_heap.h"

namespace tool {
namespace {

// The readers of standard input are the command's own, so the leak sanitizer watches them.
TEST(FormMemory, FreesEachReaderOfStandardInputOnceWhateverFails) {
  const global_config global;
  form_tree form;
  form.root.children = {
      form_node{.kind = form_kind::stdin_contents, .data = "typed", .name = "a"},
      form_node{.kind = form_kind::stdin_file, .data = "typed", .name = "b"},
  };
  for (int point = 1;; ++point) {
    SCOPED_TRACE("allocation " + std::to_string(point));
    test::heap = {.first_refused = point, .last_refused = point};
    WEXAcode code = WEXAE_OUT_OF_MEMORY;
    {
      mime_handle mime;
      try {
        code = form_to_mime(global, nullptr, form.root, mime);
      } catch (const std::bad_alloc&) {
      }
    }
    EXPECT_TRUE(code == WEXAE_OK || code == WEXAE_OUT_OF_MEMORY) << code;
    EXPECT_EQ(test::heap.blocks, 0);
    if (std::exchange(test::heap, {}).requests < point) {
      EXPECT_EQ(code, WEXAE_OK);
      break;
    }
  }
}

} // namespace
} // namespace tool
