/*
 * Builds multipart forms and posts them to a server that answers with what it parsed, each part as
 * "[name|file name|type]" followed by its decoded content, so one string comparison checks a whole
 * form. The fixture owns the form and the handle it is made for, and its helpers add parts from
 * memory, from files or from a callback that pauses. Posting to "again" makes the form go out
 * twice, which needs content that can be rewound. Later tests share one callback source between a
 * handle and its clone, where the read offset is common to both. Two tests aim at line ends in
 * part headers, which must be refused both when set and when sent.
 */
#include <functional>
#include <map>

#include <gmock/gmock.h>

#include "support/files.h"
#include "support/real_server.h"
#include "support/scripted_server.h"
#include "support/transfer.h"

namespace {

using testing::HasSubstr;

class forms : public testing::Test {
protected:
  // Runs before the members are destroyed, so the handle still exists. Tests that free the form
  // themselves leave null here, so that it isn't freed twice.
  ~forms() override { wexa_mime_free(form); }

  // Adds to the fixture's form unless another list is given. The size is passed along, so the
  // bytes may contain zeros.
  wexa_mimepart* add(const char* name, const std::string& bytes, const char* encoder = nullptr,
                     wexa_mime* list = nullptr) {
    auto* part = wexa_mime_addpart(list ? list : form);
    EXPECT_EQ(wexa_mime_name(part, name), WEXAE_OK);
    EXPECT_EQ(wexa_mime_data(part, bytes.data(), bytes.size()), WEXAE_OK);
    EXPECT_EQ(wexa_mime_encoder(part, encoder), WEXAE_OK);
    return part;
  }

  void add_file(const char* name, const std::string& bytes, const char* encoder = nullptr) {
    test::write_file(dir / name, bytes);
    // The part starts with empty data, which the file then replaces. The file's own name is what
    // the server reports, and the part is always called "file".
    EXPECT_EQ(wexa_mime_filedata(add("file", "", encoder), (dir / name).c_str()), WEXAE_OK);
  }

  /// A part that pauses before each of its bytes, and cannot seek.
  void add_hesitant(const char* encoder) {
    const wexa_read_callback read = [](char* buffer, size_t, size_t, void* data) -> size_t {
      auto& self = *static_cast<forms*>(data);
      // Flips on each call, so odd calls pause and even ones give a byte: pause, "s", pause, "l",
      // up to "y". At position 6 the copy yields 0, which ends the data.
      self.paused = !self.paused;
      if (self.paused)
        return WEXA_READFUNC_PAUSE;
      return std::string_view("slowly").copy(buffer, 1, self.position++);
    };
    // Size -1 means unknown, and without a seek callback the part can be read only once.
    EXPECT_EQ(wexa_mime_data_cb(add("slow", "", encoder), -1, read, nullptr, nullptr, this),
              WEXAE_OK);
    const wexa_xferinfo_callback resume = [](void* data, wexa_off_t, wexa_off_t, wexa_off_t,
                                             wexa_off_t) {
      auto& self = *static_cast<forms*>(data);
      // Unpauses only while the reader has paused. The flag stays set, so the next read flips it
      // and delivers a byte.
      if (self.paused)
        wexa_easy_pause_set(self.client.get(), WEXAPAUSE_NONE);
      return 0;
    };
    client.set(WEXAOPT_XFERINFOFUNCTION, resume).set(WEXAOPT_XFERINFODATA, this);
    client.set(WEXAOPT_NOPROGRESS, 0L);
  }

  WEXAcode post(const std::string& path = "") {
    client.set(WEXAOPT_MIMEPOST, form).set(WEXAOPT_FOLLOWLOCATION, 1L);
    return client.perform(server["url"] + path);
  }

  test::real_server server{"form_reader"};
  test::temp_dir dir;
  test::transfer client;
  // Needs the handle, so it must stay declared after the client.
  wexa_mime* form = wexa_mime_init(client.get());
  bool paused = false;
  std::size_t position = 0;
};

TEST_F(forms, of_a_known_size_arrive_whole_also_when_sent_twice) {
  const auto large = test::random_bytes(1500000);
  // 57 bytes fill a base64 line of 76 characters, so 58 need a second line and padding.
  const auto small = test::random_bytes(58);
  add("text", "two\r\nlines", "7bit");
  add_file("large.PNG", large);
  add_file("small.bin", small, "base64");
  wexa_mime_name(wexa_mime_addpart(form), "empty");
  auto* inner = wexa_mime_init(client.get());
  wexa_mime_type(add("inner", small, "binary", inner), "a/b");
  // From here the outer form owns the inner one, so it isn't freed separately. The group itself
  // leaves no trace in the expected text, only its inner part does.
  ASSERT_EQ(wexa_mime_subparts(add("group", ""), inner), WEXAE_OK);

  for (const auto* path : {"", "again"}) {
    ASSERT_EQ(post(path), WEXAE_OK);
    EXPECT_TRUE(client.body == "[text||]two\r\nlines[file|large.PNG|image/png]" + large +
                                   "[file|small.bin|application/octet-stream]" + small +
                                   "[empty||][inner||a/b]" + small)
        << client.body.substr(0, 100);
    // The announced length must equal the bytes actually sent, encodings and part headers
    // included.
    EXPECT_THAT(client.log, HasSubstr("Content-Length: " +
                                      std::to_string(client.number(WEXAINFO_SIZE_UPLOAD))));
  }
}

TEST_F(forms, of_an_unknown_size_are_sent_in_chunks) {
  // Blanks before a line end and at the very end of the data are what quoted-printable must escape
  // to keep. How long the result gets depends on the content, so no length is announced.
  const auto bytes = test::random_bytes(100000) + "a blank at the end \r\nand here ";
  add("quoted", bytes, "quoted-printable");
  add_file("encoded.txt", bytes, "base64");
  ASSERT_EQ(post("again"), WEXAE_OK);
  EXPECT_TRUE(client.body == "[quoted||]" + bytes + "[file|encoded.txt|text/plain]" + bytes);
  EXPECT_THAT(client.log, HasSubstr("Transfer-Encoding: chunked"));
}

TEST_F(forms, go_on_after_each_pause) {
  // Base64 turns three bytes at a time into four characters, while the source gives one byte
  // between pauses, so an incomplete group has to survive each pause.
  add_hesitant("base64");
  add("last", "word");
  ASSERT_EQ(post(), WEXAE_OK);
  EXPECT_EQ(client.body, "[slow||]slowly[last||]word");
}

TEST_F(forms, that_cannot_be_rewound_are_not_sent_again) {
  add_hesitant(nullptr);
  // The first sending uses up the source, and the second fails because there is no seek callback
  // to take it back.
  EXPECT_EQ(post("again"), WEXAE_REWIND_FAILED);
  EXPECT_EQ(client.error(), "Cannot rewind mime/post data");
}

TEST_F(forms, go_along_with_a_cloned_handle) {
  add("kept", "value");
  client.set(WEXAOPT_URL, server["url"]).set(WEXAOPT_MIMEPOST, form);
  auto* clone = wexa_easy_clone(client.get());
  // Freed before the clone runs, so the clone must have parts of its own. Its output still lands
  // in the client's body, because the write settings were cloned too.
  wexa_mime_free(std::exchange(form, nullptr));
  EXPECT_EQ(wexa_easy_perform(clone), WEXAE_OK);
  EXPECT_EQ(client.body, "[kept||]value");
  wexa_easy_cleanup(clone);
}

TEST_F(forms, a_line_end_cannot_add_a_line_to_a_part) {
  auto* part = add("a", "b");
  // Each of the three forms of line end must be refused. A valid type is set first in each round,
  // and the final "[a||]b" shows that a refusal also drops that earlier value.
  for (const char* type : {"a/b\r\nX-Injected: 1", "a/b\nX-Injected: 1", "a/b\rX-Injected: 1"}) {
    ASSERT_EQ(wexa_mime_type(part, "text/html"), WEXAE_OK);
    EXPECT_EQ(wexa_mime_type(part, type), WEXAE_BAD_ARGUMENT);
  }
  // Each refused list is unset, and the one that was given away is freed.
  wexa_slist* borrowed = wexa_slist_append(nullptr, "Content-Type: a/b\nX-Injected: 1");
  for (const int take_ownership : {0, 1}) {
    ASSERT_EQ(wexa_mime_headers(part, wexa_slist_append(nullptr, "Content-Type: c/d"), 1),
              WEXAE_OK);
    auto* given =
        take_ownership ? wexa_slist_append(nullptr, "Content-Type: a/b\r\nX: 1") : borrowed;
    EXPECT_EQ(wexa_mime_headers(part, given, take_ownership), WEXAE_BAD_ARGUMENT);
  }
  // The list passed without ownership is still the caller's after the refusal.
  wexa_slist_free_all(borrowed);

  ASSERT_EQ(post(), WEXAE_OK);
  EXPECT_EQ(client.body, "[a||]b");
}

TEST_F(forms, whose_headers_gain_a_line_end_later_are_not_sent) {
  // Declared before the server, whose script writes to it, and read only after stop().
  std::string received;
  test::scripted_server silent([&](test::peer& peer) {
    received += peer.read_request();
    peer.write(test::http_reply("sent"));
  });
  wexa_slist* headers = wexa_slist_append(nullptr, "X-Own: 1");
  ASSERT_EQ(wexa_mime_headers(add("a", "b"), headers, 0), WEXAE_OK);
  // Appending to a list that isn't empty returns the same head, so the part, which only borrows
  // the list, now has an entry that wasn't there when the headers were set. Only a check at
  // sending time can catch it.
  EXPECT_EQ(wexa_slist_append(headers, "X-Late: 1\r\nX-Injected: 1"), headers);
  client.set(WEXAOPT_MIMEPOST, form);
  EXPECT_EQ(client.perform(silent.url()), WEXAE_BAD_ARGUMENT);
  EXPECT_EQ(client.error(), "A wexa_mime_headers entry holds a line end");
  silent.stop();
  EXPECT_EQ(received, "");
  // The form goes first, since its part still refers to the list.
  wexa_mime_free(std::exchange(form, nullptr));
  wexa_slist_free_all(headers);
}

/// A part's content, "called", shared by a handle and its clones.
struct source {
  static std::size_t read(char* buffer, std::size_t, std::size_t count, void* data) {
    auto& self = *static_cast<source*>(data);
    // The exchange returns false only the first time, so just one read pauses, before any byte is
    // given.
    if (self.pause_first && !std::exchange(self.paused_once, true))
      return WEXA_READFUNC_PAUSE;
    const auto given = std::string_view("called").copy(buffer, count, self.offset);
    self.offset += given;
    return given;
  }
  static int seek(void* data, wexa_off_t offset, int) {
    auto& self = *static_cast<source*>(data);
    // Takes the offset as counted from the start and ignores the origin argument.
    self.offset = static_cast<std::size_t>(offset);
    ++self.seeks;
    return WEXA_SEEKFUNC_OK;
  }
  /// Whether the first read of all pauses.
  bool pause_first = false;
  bool paused_once = false;
  std::size_t offset = 0;
  int seeks = 0;
};

TEST_F(forms, of_callbacks_are_read_whole_by_a_clone_of_a_handle_that_sent_them) {
  // Known and unknown sizes, each with and without a way to rewind; only the seek callback decides
  // whether the clone succeeds.
  const struct {
    wexa_off_t size;
    wexa_seek_callback seek;
    WEXAcode clone_code;
  } cases[] = {{-1, source::seek, WEXAE_OK},
               {6, source::seek, WEXAE_OK},
               {-1, nullptr, WEXAE_REWIND_FAILED},
               {6, nullptr, WEXAE_REWIND_FAILED}};
  for (const auto& [size, seek, clone_code] : cases) {
    SCOPED_TRACE("size " + std::to_string(size) + (seek ? ", seeks" : ""));
    source called;
    // Each round starts with a new form and frees the last one, whose part refers to a source that
    // has gone out of scope.
    wexa_mime_free(std::exchange(form, wexa_mime_init(client.get())));
    ASSERT_EQ(wexa_mime_data_cb(add("part", ""), size, source::read, seek, nullptr, &called),
              WEXAE_OK);
    ASSERT_EQ(post(), WEXAE_OK);
    EXPECT_EQ(client.body, "[part||]called");
    // The first sending needs no rewind. It leaves the offset at 6, so the clone must seek back to
    // 0 or it would send an empty part.
    EXPECT_EQ(called.seeks, 0);

    WEXA* clone = wexa_easy_clone(client.get());
    client.body.clear();
    EXPECT_EQ(wexa_easy_perform(clone), clone_code);
    if (clone_code == WEXAE_OK) {
      EXPECT_EQ(client.body, "[part||]called");
      EXPECT_EQ(called.seeks, 1);
    } else {
      EXPECT_EQ(client.error(), "Cannot rewind mime/post data");
    }
    wexa_easy_cleanup(clone);
  }
}

// Two handles cannot read one program's data at once: the one whose place in it is lost fails.
TEST_F(forms, of_callbacks_sent_by_a_clone_meanwhile_are_not_sent_short) {
  source called{.pause_first = true};
  ASSERT_EQ(wexa_mime_data_cb(add("part", ""), -1, source::read, source::seek, nullptr, &called),
            WEXAE_OK);
  client.set(WEXAOPT_MIMEPOST, form).set(WEXAOPT_URL, server["url"]);
  WEXA* clone = wexa_easy_clone(client.get());
  WEXAM* multi = wexa_multi_create();
  std::map<WEXA*, WEXAcode> results;
  const auto run_until = [&](const std::function<bool()>& reached) {
    // A failed assertion inside the lambda only leaves the lambda, so the loop also checks for
    // failures to avoid going round forever.
    while (!reached() && !HasFailure()) {
      int count = 0;
      ASSERT_EQ(wexa_multi_poll_io(multi, nullptr, 0, 1000, &count), WEXAME_OK);
      ASSERT_EQ(wexa_multi_socket_all(multi, &count), WEXAME_OK);
      while (const wexa_message* message = wexa_multi_next_message(multi, &count))
        results[message->transfer] = message->result;
    }
  };

  ASSERT_EQ(wexa_multi_attach(multi, client.get()), WEXAME_OK);
  // Stops the first transfer in the middle of its form before the clone starts, so that both use
  // the source at once.
  run_until([&] { return called.paused_once; });
  ASSERT_EQ(wexa_multi_attach(multi, clone), WEXAME_OK);
  run_until([&] { return results.contains(clone); });
  EXPECT_EQ(results[clone], WEXAE_OK);
  EXPECT_EQ(client.body, "[part||]called");
  EXPECT_EQ(called.seeks, 1);

  // The clone has left the offset at 6, so reading on would give an immediate end. With an unknown
  // size that would look like a complete but empty part, so the transfer must fail instead.
  EXPECT_EQ(wexa_easy_pause_set(client.get(), WEXAPAUSE_NONE), WEXAE_OK);
  run_until([&] { return results.contains(client.get()); });
  EXPECT_EQ(results[client.get()], WEXAE_READ_FAILED);
  EXPECT_EQ(client.error(), "Another transfer has rewound the form's data to send it");
  // Still only the clone's answer: the failed transfer added nothing.
  EXPECT_EQ(client.body, "[part||]called");
  for (auto* handle : {client.get(), clone})
    EXPECT_EQ(wexa_multi_detach(multi, handle), WEXAME_OK);
  wexa_multi_destroy(multi);
  wexa_easy_cleanup(clone);
}

} // namespace
