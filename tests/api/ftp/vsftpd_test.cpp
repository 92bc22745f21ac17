/*
 * Moves files to and from a real vsftpd and compares the results with what is on the server's
 * disk. One suite repeats uploads and downloads for each kind of encryption, and a fixture with
 * one small file covers directories, ranges, appending, text mode and wildcards. Clients are kept
 * for several transfers, so options and the state of the connection carry over from step to step.
 * The order of the steps within a test therefore matters.
 */
#include <gmock/gmock.h>

#include "support/files.h"
#include "support/real_server.h"
#include "support/scripted_ftp.h"

namespace test {
namespace {

using testing::HasSubstr;

// The pair holds the server's TLS mode and the value for WEXAOPT_SSLVERSION, which is not used
// when the mode is "none".
class ftp_round_trip : public testing::TestWithParam<std::pair<std::string, long>> {};

// Four modes with three sizes make 12 uploads and 12 downloads, all with one client.
TEST_P(ftp_round_trip, files_go_up_and_down_in_every_mode_over_one_connection) {
  const auto& [tls, max_version] = GetParam();
  const real_server server("vsftpd", {"tls=" + tls});
  transfer client;
  if (tls != "none")
    client.set(WEXAOPT_CAINFO, server["ca"]).set(WEXAOPT_SSLVERSION, max_version);
  if (tls == "explicit")
    client.set(WEXAOPT_USE_SSL, WEXAUSESSL_ALL);

  for (const std::string mode : {"EPSV", "PASV", "EPRT", "PORT"}) {
    // A port setting of "-" selects active mode, and null leaves the client passive.
    const char* port = mode == "EPRT" || mode == "PORT" ? "-" : nullptr;
    // The two extended commands start with E. Turning them off makes the client use PASV or PORT
    // directly, without a refused attempt first.
    const long extended = mode.starts_with('E');
    client.set(WEXAOPT_FTPPORT, port);
    client.set(WEXAOPT_FTP_USE_EPSV, extended).set(WEXAOPT_FTP_USE_EPRT, extended);
    for (const std::size_t size : {0, 1, 3'000'000}) {
      const auto name = "/" + mode + std::to_string(size);
      SCOPED_TRACE(name);
      const auto bytes = random_bytes(size);
      ASSERT_EQ(client.upload(bytes).perform(server["url"] + name), WEXAE_OK);
      // The log is cut at the command expected, so the comparison fails if the client used another
      // one.
      EXPECT_EQ(commands(client, mode).substr(0, mode.size()), mode);
      EXPECT_TRUE(read_file(server["root"] + name) == bytes);

      // The URL stays as it was, so this fetches the file that has just been uploaded.
      ASSERT_EQ(client.set(WEXAOPT_UPLOAD, 0L).perform(), WEXAE_OK);
      EXPECT_THAT(client.log, HasSubstr("Re-using existing connection"));
      EXPECT_TRUE(client.body == bytes);
    }
  }
  // Connections are numbered from 0, so the last transfer still ran on the first one.
  EXPECT_EQ(client.number(WEXAINFO_CONN_ID), 0);
}

INSTANTIATE_TEST_SUITE_P(tls, ftp_round_trip,
                         testing::Values(std::pair("none", WEXA_SSLVERSION_DEFAULT),
                                         std::pair("explicit", WEXA_SSLVERSION_MAX_TLSv1_2),
                                         std::pair("explicit", WEXA_SSLVERSION_MAX_TLSv1_3),
                                         std::pair("implicit", WEXA_SSLVERSION_MAX_TLSv1_2),
                                         std::pair("implicit", WEXA_SSLVERSION_MAX_TLSv1_3)));

TEST(ftp_tls, an_unverified_connection_does_not_serve_a_transfer_that_verifies) {
  const real_server server("vsftpd", {"tls=explicit"});
  transfer client(server["url"] + "/");
  client.set(WEXAOPT_USE_SSL, WEXAUSESSL_ALL);
  // Succeeds without a CA file and leaves an open connection that was not verified.
  ASSERT_EQ(client.set(WEXAOPT_SSL_VERIFYPEER, 0L).perform(), WEXAE_OK);
  // No CA file for this server has been set, so verification must fail. Success would mean that
  // the earlier connection was used.
  EXPECT_EQ(client.set(WEXAOPT_SSL_VERIFYPEER, 1L).perform(), WEXAE_PEER_NOT_VERIFIED);
  // The new connection must end before the login is sent.
  EXPECT_EQ(commands(client, "USER"), "");
}

class ftp_files : public testing::Test {
protected:
  ftp_files() { write_file(path("/a/b/f"), "0123456789"); }
  std::string path(const std::string& name) const { return server["root"] + name; }
  std::string url(const std::string& name) const { return server["url"] + name; }

  // Must be declared before client, whose initialiser calls url() and so reads the server's
  // address.
  const real_server server{"vsftpd"};
  transfer client{url("/a/b/f")};
};

TEST_F(ftp_files, directories_are_entered_as_the_method_says_and_remembered) {
  // The command that returns to the starting directory, expected when a change of method makes the
  // client begin from there.
  const auto home = "CWD " + server["root"];
  ASSERT_EQ(client.perform(), WEXAE_OK);
  EXPECT_EQ(commands(client), "USER anonymous|PASS ****|PWD|CWD a|CWD b|EPSV|TYPE I|SIZE f|RETR f");
  EXPECT_EQ(client.text(WEXAINFO_FTP_ENTRY_PATH), server["root"]);
  ASSERT_EQ(client.perform(), WEXAE_OK);
  // The directory and the transfer type are still in force on the connection, so neither CWD nor
  // TYPE is repeated.
  EXPECT_EQ(commands(client), "EPSV|SIZE f|RETR f");
  ASSERT_EQ(client.set(WEXAOPT_FTP_FILEMETHOD, WEXAFTPMETHOD_NOCWD).perform(), WEXAE_OK);
  // The connection is still in a/b, so the client has to go home before it can name the file by
  // its full path.
  EXPECT_EQ(commands(client), home + "|EPSV|SIZE a/b/f|RETR a/b/f");
  ASSERT_EQ(client.set(WEXAOPT_FTP_FILEMETHOD, WEXAFTPMETHOD_SINGLECWD).perform(), WEXAE_OK);
  EXPECT_EQ(commands(client), home + "|CWD a/b|EPSV|SIZE f|RETR f");

  // A missing file must not cost the connection its known directory. The next listing of a/b needs
  // no CWD.
  EXPECT_EQ(client.perform(url("/a/b/missing")), WEXAE_REMOTE_FILE_NOT_FOUND);
  ASSERT_EQ(client.perform(url("/a/b/;type=d")), WEXAE_OK);
  EXPECT_EQ(commands(client), "EPSV|TYPE A|NLST");
  EXPECT_EQ(client.body, "f\n");
}

TEST_F(ftp_files, ranges_and_resumed_downloads) {
  write_file(path("/empty"), "");
  const struct {
    const char* range;
    const char* bytes;
    // Ten bytes are in the file, so positions run from 0 to 9. "9-20" is cut to the last byte,
    // "-2" gives the last two, and "10-" starts right at the end, which gives nothing but is no
    // error.
    std::string file = "/a/b/f";
  } ranges[] = {{"2-4", "234"},        {"7-", "789"},         {"-2", "89"},  {"10-", ""},
                {"10-12", ""},         {"0-9", "0123456789"}, {"9-20", "9"}, {"0-20", "0123456789"},
                {"-10", "0123456789"}, {"0-99", "", "/empty"}};
  for (const auto& [range, bytes, file] : ranges) {
    EXPECT_EQ(client.set(WEXAOPT_RANGE, range).perform(url(file)), WEXAE_OK) << range;
    EXPECT_EQ(client.body, bytes);
  }
  // The last range was asked of "/empty", so the URL has to be put back.
  client.set(WEXAOPT_URL, url("/a/b/f"));
  // A start of 11 lies beyond the end of 10 bytes and is refused, unlike a start of 10.
  EXPECT_EQ(client.set(WEXAOPT_RANGE, "11-20").perform(), WEXAE_RESUME_FAILED);
  EXPECT_EQ(client.set(WEXAOPT_RANGE, "4-2").perform(), WEXAE_RANGE_FAILED);
  EXPECT_EQ(client.set(WEXAOPT_RESUME_FROM, 11L).perform(), WEXAE_RESUME_FAILED);

  client.set(WEXAOPT_IGNORE_CONTENT_LENGTH, 1L);
  EXPECT_EQ(client.set(WEXAOPT_RESUME_FROM, 6L).perform(), WEXAE_OK);
  EXPECT_EQ(client.body, "6789");
}

TEST_F(ftp_files, uploads_resume_append_and_create_directories) {
  // A resume position of -1 asks the server how much it has. SIZE answers 10, so the remaining
  // "abc" is added with APPE.
  ASSERT_EQ(client.upload("0123456789abc").set(WEXAOPT_RESUME_FROM, -1L).perform(), WEXAE_OK);
  EXPECT_EQ(commands(client, "SIZE"), "SIZE f|APPE f");
  // The server now has all 13 bytes, so nothing is sent after SIZE.
  ASSERT_EQ(client.upload("0123456789abc").perform(), WEXAE_OK);
  EXPECT_EQ(commands(client, "SIZE"), "SIZE f");
  // Appending sends the whole input, whatever the size of the remote file, so resuming is turned
  // off first.
  client.set(WEXAOPT_RESUME_FROM, 0L).set(WEXAOPT_APPEND, 1L);
  ASSERT_EQ(client.upload("!").perform(), WEXAE_OK);
  EXPECT_EQ(read_file(path("/a/b/f")), "0123456789abc!");

  // A URL that ends in a slash names no file to store.
  EXPECT_EQ(client.upload("x").perform(url("/a/")), WEXAE_BAD_URL);
  // Neither c nor d exists yet, and the client may not create them until the option below is set.
  EXPECT_EQ(client.perform(url("/a/c/d/g")), WEXAE_ACCESS_DENIED);
  client.set(WEXAOPT_FTP_CREATE_MISSING_DIRS, WEXAFTP_CREATE_DIRS_ONCE);
  ASSERT_EQ(client.perform(), WEXAE_OK);
  EXPECT_EQ(read_file(path("/a/c/d/g")), "x");
}

TEST_F(ftp_files, text_keeps_its_local_line_ends) {
  // Text mode may change line ends on the way, but neither the stored file nor the body fetched
  // back may show it.
  ASSERT_EQ(client.upload("a\nb\n").perform(url("/t;type=a")), WEXAE_OK);
  EXPECT_EQ(read_file(path("/t")), "a\nb\n");
  ASSERT_EQ(client.set(WEXAOPT_UPLOAD, 0L).perform(), WEXAE_OK);
  EXPECT_EQ(client.body, "a\nb\n");
}

TEST_F(ftp_files, a_wildcard_fetches_the_regular_files_by_their_listed_names) {
  // "%41" is the URL form of "A", so decoding a listed name would fetch A.txt twice. dir.txt
  // matches the pattern but is a directory.
  for (const std::string name : {"%41.txt", "A.txt", "dir.txt/x", "other", "skip.txt", "z z.txt"})
    write_file(path("/w/" + name), "<" + name + ">");
  const wexa_chunk_begin_callback begin = [](const wexa_fileinfo* file, void* text, int left) {
    *static_cast<std::string*>(text) += std::to_string(left);
    return std::string_view(file->filename) == "skip.txt" ? long{WEXA_CHUNK_SKIP} : WEXA_CHUNK_OK;
  };
  const wexa_chunk_end_callback end = [](void* text) {
    *static_cast<std::string*>(text) += ";";
    return 0L;
  };
  // The callbacks write to the same string as the downloaded data, so the body records the order
  // of events.
  client.set(WEXAOPT_WILDCARD, 1L).set(WEXAOPT_CHUNKDATA, &client.body);
  client.set(WEXAOPT_CHUNKBEGINFUNCTION, begin).set(WEXAOPT_CHUNKENDFUNCTION, end);
  ASSERT_EQ(client.perform(url("/w/*.txt")), WEXAE_OK);
  // Five names match and the count falls from 5 to 1. The directory at 3 and the skipped file at 2
  // add no content, yet the end callback still runs for both.
  EXPECT_EQ(client.body, "5<%41.txt>;4<A.txt>;3;2;1<z z.txt>;");

  // Skipping the only match is a success, while a pattern without a match is an error.
  EXPECT_EQ(client.perform(url("/w/skip*")), WEXAE_OK);
  EXPECT_EQ(client.perform(url("/w/*.none")), WEXAE_REMOTE_FILE_NOT_FOUND);
  // Without a pattern in the last part of the path this is an ordinary listing, so "other" appears
  // too.
  EXPECT_EQ(client.perform(url("/w/")), WEXAE_OK);
  EXPECT_THAT(client.body, HasSubstr("other\n"));

  const wexa_chunk_begin_callback refuse = [](const wexa_fileinfo*, void*, int) {
    return long{WEXA_CHUNK_FAIL};
  };
  client.set(WEXAOPT_CHUNKBEGINFUNCTION, refuse);
  EXPECT_EQ(client.perform(url("/w/*")), WEXAE_CHUNK_CALLBACK_FAILED);
}

} // namespace
} // namespace test
