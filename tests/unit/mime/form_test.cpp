/*
 * Builds forms through the C API and checks the headers they get, the bytes they yield and who
 * releases their content. The fixture gives a top part an empty list, and tests add parts to it.
 * `build` stores headers in the parts and `read_part` drains them; parts read without `build` have
 * no headers and no blank line before their content. Streamed content comes from one shared
 * `source` whose offset moves as it is read, so a second read needs a restart or a reset.
 */
#include <filesystem>

#include <wexa/wexa.h>

#include "support/files.h"
#include "unit/mime/reading.h"

namespace {

using test::read_part;
using wexa::mime_status;
using wexa::name_escaping;

// Gives `mime_duplicate_part` the same bytes on every run, so a copy does not vary between runs.
WEXAcode zeros(std::span<char> buffer) {
  std::ranges::fill(buffer, 0);
  return WEXAE_OK;
}

WEXAcode duplicate(wexa_mimepart& copy, const wexa_mimepart& source) {
  return wexa::mime_duplicate_part(copy, source, &zeros);
}

class mime_form : public testing::Test {
protected:
  mime_form() { EXPECT_EQ(wexa_mime_subparts(&top, list), WEXAE_OK); }

  // Null `name` and `data` are accepted, and a null `into` means the fixture's own list. The
  // checks are EXPECT because ASSERT needs a function that returns void.
  wexa_mimepart* add(const char* name, const char* data = nullptr, wexa_mime* into = nullptr) {
    auto* part = wexa_mime_addpart(into ? into : list);
    EXPECT_EQ(wexa_mime_name(part, name), WEXAE_OK);
    EXPECT_EQ(wexa_mime_data(part, data, WEXA_ZERO_TERMINATED), WEXAE_OK);
    return part;
  }

  // The file has to be written first, since setting a path that does not exist fails with
  // WEXAE_READ_FAILED.
  wexa_mimepart* add_file(const std::string& name, std::string_view bytes) {
    test::write_file(dir / name, bytes);
    auto* part = add("f");
    EXPECT_EQ(wexa_mime_filedata(part, (dir / name).c_str()), WEXAE_OK);
    return part;
  }

  // Stores header lines in the parts below `form` and returns just the form's own Content-Type
  // line. Building again replaces what an earlier call stored.
  static std::string build(wexa_mimepart& form, name_escaping escaping = name_escaping::percent) {
    wexa::string type_line;
    EXPECT_EQ(wexa::mime_build_headers(form, std::nullopt, escaping, type_line), WEXAE_OK);
    return type_line.c_str();
  }

  test::temp_dir dir;
  test::source source{"streamed"};
  wexa_mime* list = wexa_mime_init(nullptr);
  // A copy of the text, because one test still needs it after freeing the list.
  const std::string boundary{list->boundary()};
  // Declared after `source` so that it is destroyed first: a part that drops its callback counts
  // the release in `source`.
  wexa_mimepart top;
};

TEST_F(mime_form, nests_and_reads_alike_through_any_buffer) {
  add("a", "abc");
  add("empty");
  auto* inner = wexa_mime_init(nullptr);
  add(nullptr, "bare", inner);
  // Attaching replaces the part's empty data with the callback; 8 is the length of "streamed".
  source.attach(add("named", nullptr, inner), 8);
  ASSERT_EQ(wexa_mime_subparts(add("group"), inner), WEXAE_OK);

  EXPECT_EQ(build(top), "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n");
  const std::string second(inner->boundary());
  // clang-format off
  const auto expected =
      "--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nabc\r\n"
      "--" + boundary + "\r\nContent-Disposition: form-data; name=\"empty\"\r\n\r\n\r\n"
      "--" + boundary + "\r\nContent-Disposition: form-data; name=\"group\"\r\n"
      "Content-Type: multipart/mixed; boundary=" + second + "\r\n\r\n"
      "--" + second + "\r\n\r\nbare\r\n"
      "--" + second + "\r\nContent-Disposition: attachment; name=\"named\"\r\n\r\nstreamed\r\n"
      "--" + second + "--\r\n\r\n"
      "--" + boundary + "--\r\n";
  // clang-format on
  EXPECT_NE(boundary, second);
  EXPECT_EQ(top.total_bytes(), std::ssize(expected));
  // Sizes from 1 to the whole length split the output at every position, inside boundaries and
  // line ends too. The restart also seeks `source` back to 0, without which the next round would
  // lack the streamed bytes.
  for (std::size_t buffer_size = 1; buffer_size <= expected.size(); ++buffer_size) {
    ASSERT_EQ(read_part(top, buffer_size).bytes, expected) << buffer_size;
    ASSERT_TRUE(top.restart());
  }
}

TEST_F(mime_form, without_parts_is_its_closing_boundary) {
  EXPECT_EQ(boundary.find_first_not_of('-'), 24);
  // Two dashes, the boundary, two dashes and a line end make 52, so the boundary has 46
  // characters: 24 dashes and 22 others.
  EXPECT_EQ(top.total_bytes(), 52);
  EXPECT_EQ(read_part(top).bytes, "--" + boundary + "--\r\n");
}

TEST_F(mime_form, guesses_types_from_names) {
  // The extension of the sent `filename` decides first, whatever its case. "other" has none, so
  // the file a.png still gives image/png. A null `filename` means no type is written.
  const struct {
    const char *file, *filename;
    std::string type;
  } cases[] = {
      {"a.JPG", "a.JPG", "image/jpeg"}, {"a.bin", "a.bin", "application/octet-stream"},
      {"a.png", "other", "image/png"},  {"a.png", "b.txt", "text/plain"},
      {"a.txt", nullptr, ""},           {"a.bin", nullptr, ""},
  };
  for (const auto& [file, filename, type] : cases) {
    auto* part = add_file(file, "");
    EXPECT_EQ(part->filename, file);
    ASSERT_EQ(wexa_mime_filename(part, filename), WEXAE_OK);
    build(top);
    // Skips the Content-Disposition line; a part without a type has only the blank line left.
    EXPECT_EQ(part->head.substr(part->head.find('\n') + 1).c_str(),
              type.empty() ? "\r\n" : "Content-Type: " + type + "\r\n\r\n");
  }
}

TEST_F(mime_form, custom_headers_replace_generated_ones) {
  auto* part = add("a", "x");
  wexa_slist* headers = nullptr;
  for (const auto* line : {"content-type:  text/x", "Content-Disposition: inline", "X-Y: z"})
    headers = wexa_slist_append(headers, line);
  ASSERT_EQ(wexa_mime_headers(part, headers, 1), WEXAE_OK);
  // Passes the list that the part already owns, which must survive being replaced by itself.
  ASSERT_EQ(wexa_mime_headers(part, headers, 1), WEXAE_OK);
  ASSERT_EQ(wexa_mime_encoder(part, "8bit"), WEXAE_OK);
  build(top);
  EXPECT_EQ(part->head, "Content-Type: text/x\r\nContent-Transfer-Encoding: 8bit\r\n"
                        "Content-Disposition: inline\r\nX-Y: z\r\n\r\n");
}

// An unescaped quote would end the name early, and an unescaped line break would turn "X: y" into
// a header of its own. Line breaks become %0D%0A in both styles; only the quote and the backslash
// differ.
TEST_F(mime_form, a_name_cannot_break_out_of_its_quotes_or_its_line) {
  const auto* part = add("q\"b\\\r\nX: y");
  build(top);
  EXPECT_EQ(part->head, "Content-Disposition: form-data; name=\"q%22b\\%0D%0AX: y\"\r\n\r\n");
  build(top, name_escaping::backslash);
  EXPECT_EQ(part->head, "Content-Disposition: form-data; name=\"q\\\"b\\\\%0D%0AX: y\"\r\n\r\n");
}

TEST_F(mime_form, content_that_outgrows_its_size_is_cut_to_it) {
  // The size is fixed when the file is added, so 4 of its later 8 bytes are sent, just as the
  // callback below is held to 3 of its 8.
  add_file("grows", "1234");
  test::write_file(dir / "grows", "12345678");
  source.attach(add("s"), 3);
  const auto announced = top.total_bytes();
  const auto bytes = read_part(top).bytes;
  EXPECT_EQ(std::ssize(bytes), announced);
  EXPECT_TRUE(bytes.ends_with("1234\r\n--" + boundary + "\r\nstr\r\n--" + boundary + "--\r\n"));
}

TEST_F(mime_form, a_file_that_cannot_be_read_is_an_error) {
  auto* part = add("f");
  EXPECT_EQ(wexa_mime_filedata(part, (dir / "missing").c_str()), WEXAE_READ_FAILED);
  // A directory is accepted as a path and fails only when it is read.
  ASSERT_EQ(wexa_mime_filedata(part, dir.path().c_str()), WEXAE_OK);
  EXPECT_EQ(read_part(*part).status, mime_status::error);

  const auto* vanishing = add_file("vanishing", "bytes");
  std::filesystem::remove(dir / "vanishing");
  wexa_mimepart copy;
  ASSERT_EQ(duplicate(copy, *vanishing), WEXAE_OK);
  EXPECT_EQ(read_part(copy).status, mime_status::error);
}

TEST_F(mime_form, a_callback_stops_the_read_after_its_bytes) {
  const std::pair<std::size_t, mime_status> cases[] = {{WEXA_READFUNC_ABORT, mime_status::abort},
                                                       {WEXA_READFUNC_ERROR, mime_status::error},
                                                       {WEXA_READFUNC_PAUSE, mime_status::pause},
                                                       {70000, mime_status::overrun}};
  auto* part = add("s");
  // Size -1 leaves the length open, so the callback's answer after its bytes decides how the read
  // ends. The answer 70000 claims more than the 4096 bytes `read_part` offers.
  source.attach(part, -1);
  for (const auto& [answer, status] : cases)
    for (const auto* encoder : {"binary", "7bit"}) {
      ASSERT_EQ(wexa_mime_encoder(part, encoder), WEXAE_OK);
      ASSERT_TRUE(top.restart());
      source.last_answer = answer;
      const auto outcome = read_part(top);
      EXPECT_TRUE(outcome.bytes.ends_with("streamed"));
      EXPECT_EQ(outcome.status, status);

      // The callback would now report a normal end, yet the earlier status sticks. `resume` lifts
      // a pause and nothing else; the other stops last until the restart in the next round.
      source.last_answer = 0;
      EXPECT_EQ(read_part(top).status, status);
      top.resume();
      EXPECT_EQ(read_part(top).status, status == mime_status::pause ? mime_status::end : status);
    }
}

TEST_F(mime_form, only_a_callback_that_was_read_needs_to_seek) {
  source.attach(add("s"), 8, false);
  // Ten bytes all fall within the opening boundary, so the callback has not run and there is
  // nothing to seek.
  char start[10];
  wexa::mime_fill fill{start};
  ASSERT_EQ(top.read(fill), mime_status::more);
  EXPECT_TRUE(top.restart());
  read_part(top);
  EXPECT_FALSE(top.restart());
}

TEST_F(mime_form, a_copy_outlives_the_original_and_releases_callbacks_once) {
  ASSERT_EQ(wexa_mime_headers(add("a", "abc"), wexa_slist_append(nullptr, "X: y"), 1), WEXAE_OK);
  ASSERT_EQ(wexa_mime_encoder(add_file("file.txt", "text"), "base64"), WEXAE_OK);
  source.attach(add("s"), 8);
  build(top);
  auto expected = read_part(top).bytes;
  // The copy reads from the same `source`, which the read above left at its end.
  source.offset = 0;

  wexa_mimepart copy;
  ASSERT_EQ(duplicate(copy, top), WEXAE_OK);
  wexa_mime_free(list);
  EXPECT_EQ(top.content(), nullptr);
  // The copy still holds the callback, so freeing the original list must not release it.
  EXPECT_EQ(source.releases, 0);

  // The copy has a boundary of its own. This loop ends only because that differs from the
  // original, as each round searches from the start.
  for (auto at = expected.find(boundary); at != expected.npos; at = expected.find(boundary))
    expected.replace(at, boundary.size(), copy.subparts()->boundary());
  build(copy);
  EXPECT_EQ(read_part(copy).bytes, expected);
  copy.set_content(nullptr);
  EXPECT_EQ(source.releases, 1);
}

TEST_F(mime_form, a_list_has_one_holder_and_never_holds_itself) {
  auto* root = wexa_mime_init(nullptr);
  auto* inner = wexa_mime_init(nullptr);
  auto* holder = add("holder", nullptr, root);
  ASSERT_EQ(wexa_mime_subparts(holder, inner), WEXAE_OK);
  // Setting the list a part already holds succeeds and leaves it in place, while a second holder
  // is refused.
  EXPECT_EQ(wexa_mime_subparts(holder, inner), WEXAE_OK);
  EXPECT_EQ(wexa_mime_subparts(add("second"), inner), WEXAE_BAD_ARGUMENT);
  // `root` holds `inner`, so accepting this would close a circle.
  EXPECT_EQ(wexa_mime_subparts(add("loop", nullptr, inner), root), WEXAE_BAD_ARGUMENT);

  // Refusing this one frees it, along with the rest of the holder's old content.
  auto* innermost = wexa_mime_init(nullptr);
  ASSERT_EQ(wexa_mime_subparts(add("deep", nullptr, inner), innermost), WEXAE_OK);
  EXPECT_EQ(wexa_mime_subparts(holder, innermost), WEXAE_BAD_ARGUMENT);

  {
    // With false the part only borrows `root`; once it is gone, `root` is intact and can get a new
    // holder.
    wexa_mimepart borrower;
    ASSERT_EQ(wexa::mime_set_subparts(borrower, root, false), WEXAE_OK);
  }
  EXPECT_EQ(wexa_mime_subparts(add("free again"), root), WEXAE_OK);
}

TEST_F(mime_form, takes_very_many_parts) {
  // Work that grew with the square of the count would take ten billion steps here.
  for (int count = 0; count < 100000; ++count)
    wexa_mime_addpart(list);
  wexa_mimepart copy;
  ASSERT_EQ(duplicate(copy, top), WEXAE_OK);
  // The lengths agree although the boundaries differ, because both boundaries are equally long.
  EXPECT_EQ(std::ssize(read_part(copy).bytes), top.total_bytes());
}

} // namespace
