// Bodies in both directions, against nginx.
#include <gmock/gmock.h>

#include "support/files.h"
#include "support/real_server.h"
#include "support/transfer.h"

namespace {

using testing::HasSubstr;

// Fixture around one nginx: file() gives the place on disk of what url() names for the same path,
// so a test can write a file that it then downloads, or read back what it uploaded.
class bodies : public testing::Test {
protected:
  std::string url(const std::string& path) const { return nginx["url"] + path; }
  std::string file(const std::string& path) const { return nginx["root"] + path; }

  test::real_server nginx{"nginx"};
  test::transfer client;
  // Random bytes hardly compress and the run of one letter shrinks to almost nothing, so decoding
  // meets both a long compressed input and a small input that expands greatly.
  const std::string bytes = test::random_bytes(1200000) + std::string(2000000, 'z');
};

TEST_F(bodies, compressed_ones_arrive_whole_on_one_connection) {
  test::write_file(file("/large"), bytes);
  client.set(WEXAOPT_ACCEPT_ENCODING, "");
  // The first transfer opens a connection and the second must open none, which works only if the
  // end of the first compressed body was found exactly.
  for (const int connections : {1, 0}) {
    ASSERT_EQ(client.perform(url("/gzip/large")), WEXAE_OK);
    EXPECT_THAT(client.log, HasSubstr("Accept-Encoding: deflate, gzip\r\n"));
    EXPECT_THAT(client.headers, HasSubstr("Content-Encoding: gzip"));
    EXPECT_TRUE(client.body == bytes);
    EXPECT_EQ(client.number(WEXAINFO_NUM_CONNECTS), connections);
  }
}

TEST_F(bodies, pausing_in_the_middle_of_decoding_loses_nothing) {
  struct sink {
    WEXA* handle;
    std::string taken;
    int calls = 0;
  } out{client.get()};
  const wexa_write_callback write = [](char* piece, size_t, size_t count, void* data) -> size_t {
    auto& self = *static_cast<sink*>(data);
    // Calls 7, 14 and so on refuse their piece without keeping it, so the same bytes have to be
    // delivered again after the pause.
    if (++self.calls % 7 == 0)
      return WEXA_WRITEFUNC_PAUSE;
    self.taken.append(piece, count);
    return count;
  };
  test::write_file(file("/large"), bytes);
  client.set(WEXAOPT_URL, url("/gzip/large")).set(WEXAOPT_ACCEPT_ENCODING, "gzip");
  client.set(WEXAOPT_WRITEFUNCTION, write).set(WEXAOPT_WRITEDATA, &out);
  // Each progress call lifts the pause; without it the transfer would stay stopped after the
  // seventh write.
  const wexa_xferinfo_callback resume = [](void* data, wexa_off_t, wexa_off_t, wexa_off_t,
                                           wexa_off_t) {
    wexa_easy_pause_set(static_cast<sink*>(data)->handle, WEXAPAUSE_NONE);
    return 0;
  };
  client.set(WEXAOPT_XFERINFOFUNCTION, resume).set(WEXAOPT_XFERINFODATA, &out);
  ASSERT_EQ(client.set(WEXAOPT_NOPROGRESS, 0L).perform(), WEXAE_OK);
  EXPECT_TRUE(out.taken == bytes);
}

TEST_F(bodies, uploads_of_known_and_unknown_size_arrive_whole) {
  client.set(WEXAOPT_FOLLOWLOCATION, 1L);
  int number = 0;
  for (const std::string& content : {std::string(), std::string("small"), bytes})
    for (const bool sized : {true, false})
      for (const std::string detour : {"", "/redirect/307"}) {
        // A fresh path for each of the twelve combinations keeps every upload a creation, hence
        // 201 each time. After a 307 the same body has to be sent again.
        const auto path = "/put" + std::to_string(++number);
        client.upload(content);
        if (!sized)
          client.set(WEXAOPT_INFILESIZE, -1L);
        ASSERT_EQ(client.perform(url(detour + path)), WEXAE_OK) << path;
        EXPECT_EQ(client.number(WEXAINFO_RESPONSE_CODE), 201);
        EXPECT_TRUE(test::read_file(file(path)) == content) << path;
      }
}

TEST_F(bodies, a_download_resumes_and_knows_when_it_is_complete) {
  test::write_file(file("/digits"), "0123456789");
  client.set(WEXAOPT_FAILONERROR, 1L).set(WEXAOPT_RESUME_FROM, 7L);
  ASSERT_EQ(client.perform(url("/digits")), WEXAE_OK);
  EXPECT_EQ(client.body, "789");
  // The file has ten bytes, so offset 7 leaves "789" and offset 10 leaves nothing. That must count
  // as complete, even with errors set to fail the transfer.
  ASSERT_EQ(client.set(WEXAOPT_RESUME_FROM, 10L).perform(), WEXAE_OK);
  EXPECT_EQ(client.body, "");
}

} // namespace
