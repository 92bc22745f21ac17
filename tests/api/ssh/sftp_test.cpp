/*
 * Exercises SFTP transfers against a real server: ranges and resumed transfers, appending, missing
 * directories, listings and quote commands. Tests place files through the server object, which
 * writes them straight to disk, and read results from the client's body, headers, log and error or
 * from the disk. Options persist on the client, so many steps change one option and perform again
 * with the rest unchanged.
 */
#include <algorithm>

#include <sys/stat.h>

#include "ssh_server.h"

namespace test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

TEST(sftp, ranges_resumes_and_refusals_share_one_connection) {
  ssh_server server;
  auto& client = server.client;
  const auto bytes = random_bytes(1000);
  ASSERT_EQ(client.perform(server.put("file", bytes)), WEXAE_OK);
  // Expects no new connection each time, which shows that a refused transfer leaves the connection
  // fit for the next one.
  const auto expect = [&](WEXAcode code, const std::string& body) {
    EXPECT_EQ(client.perform(), code);
    EXPECT_TRUE(client.body == body);
    EXPECT_EQ(client.number(WEXAINFO_NUM_CONNECTS), 0);
  };
  // Both ends are included, so this is 100 bytes.
  client.set(WEXAOPT_RANGE, "100-199");
  expect(WEXAE_OK, bytes.substr(100, 100));
  client.set(WEXAOPT_RANGE, "2000-3000");
  expect(WEXAE_RESUME_FAILED, "");
  EXPECT_EQ(client.error(), "Offset (2000) was beyond file size (1000)");
  // Means the last 1000 bytes, which here is the whole file.
  client.set(WEXAOPT_RANGE, "-1000");
  expect(WEXAE_OK, bytes);
  client.set(WEXAOPT_RANGE, nullptr).set(WEXAOPT_RESUME_FROM_LARGE, wexa_off_t{990});
  expect(WEXAE_OK, bytes.substr(990));
  // Resuming exactly at the end succeeds with nothing to fetch, unlike the range above that starts
  // beyond it.
  client.set(WEXAOPT_RESUME_FROM_LARGE, wexa_off_t{1000});
  expect(WEXAE_OK, "");
  client.set(WEXAOPT_RESUME_FROM_LARGE, wexa_off_t{0}).set(WEXAOPT_URL, server.url("missing"));
  expect(WEXAE_REMOTE_FILE_NOT_FOUND, "");
  client.set(WEXAOPT_URL, server.put("empty", ""));
  expect(WEXAE_OK, "");
  EXPECT_EQ(client.text(WEXAINFO_FTP_ENTRY_PATH), server["root"]);
}

TEST(sftp, uploads_resume_append_and_make_directories) {
  ssh_server server;
  auto& client = server.client;
  const auto bytes = random_bytes(1 << 20);
  // A negative offset lets the size of the remote file decide where to go on: at 70000 in the loop
  // below.
  client.set(WEXAOPT_RESUME_FROM_LARGE, wexa_off_t{-1});
  for (const bool can_seek : {true, false}) {
    client.upload(bytes);
    // Without a seek function, the client can only reach that offset by reading through the input
    // before it.
    if (!can_seek)
      client.set(WEXAOPT_SEEKFUNCTION, nullptr);
    // put() cuts the file back to its first 70000 bytes for each pass.
    EXPECT_EQ(client.perform(server.put("part", bytes.substr(0, 70000))), WEXAE_OK);
    EXPECT_TRUE(server.get("part") == bytes) << can_seek;
  }
  // As FTP has it, a remote file that is longer already is complete, and stays as it is.
  EXPECT_EQ(client.upload(bytes.substr(0, 1000)).perform(), WEXAE_OK);
  EXPECT_THAT(client.log, HasSubstr("File already completely uploaded"));
  EXPECT_TRUE(server.get("part") == bytes);

  client.set(WEXAOPT_RESUME_FROM_LARGE, wexa_off_t{0}).set(WEXAOPT_APPEND, 1L);
  client.read_from(bytes).set(WEXAOPT_INFILESIZE_LARGE, wexa_off_t{-1});
  EXPECT_EQ(client.perform(server.put("log", "start")), WEXAE_OK);
  EXPECT_TRUE(server.get("log") == "start" + bytes);

  EXPECT_EQ(client.upload("deep").perform(server.url("a/b/c")), WEXAE_REMOTE_FILE_NOT_FOUND);
  EXPECT_EQ(client.error(), "Upload failed: No such file or directory (2/-31)");
  EXPECT_EQ(client.set(WEXAOPT_FTP_CREATE_MISSING_DIRS, 1L).perform(), WEXAE_OK);
  EXPECT_EQ(server.get("a/b/c"), "deep");
  // The upload before made a/b a directory, so it cannot be written as a file.
  EXPECT_EQ(client.perform(server.url("a/b")), WEXAE_SSH_FAILED);
  EXPECT_EQ(client.error(), "Creating the dir/file failed: Operation failed");
}

TEST(sftp, lists_a_directory) {
  ssh_server server;
  auto& client = server.client;
  server.put("dir/file", "");
  // The target does not exist, and the link must be listed even so.
  std::filesystem::create_symlink("target", server.path("dir/link"));
  EXPECT_EQ(client.perform(server.url("dir/")), WEXAE_OK);
  EXPECT_THAT(client.body, HasSubstr(" link -> target\n"));
  EXPECT_THAT(client.body, HasSubstr("-rw-rw-rw- "));
  EXPECT_EQ(client.set(WEXAOPT_DIRLISTONLY, 1L).perform(), WEXAE_OK);
  // The added newline lets the first line match too. A match means that the name stands alone,
  // without the link's target.
  EXPECT_THAT("\n" + client.body, HasSubstr("\nlink\n"));
  EXPECT_EQ(client.perform(server.url("missing/")), WEXAE_REMOTE_FILE_NOT_FOUND);
}

TEST(sftp, lists_long_entries_whole) {
  ssh_server server;
  auto& client = server.client;
  // OpenSSH's server cuts long entries at 1023 bytes, but not paths or the targets of links.
  std::string directory;
  // Six levels of 201 characters make a path of 1206, more than the 1023 bytes at which entries
  // are cut.
  for (int level = 0; level < 6; ++level)
    directory += std::string(200, 'd') + "/";
  const auto target = "/" + std::string(3000, 't');
  server.put(directory + "file", "");
  std::filesystem::create_symlink(target, server.path(directory + "far"));
  std::filesystem::create_symlink("near", server.path(directory + "link"));
  EXPECT_EQ(client.perform(server.url(directory)), WEXAE_OK) << client.error();
  EXPECT_THAT(client.body, HasSubstr(" far -> " + target + "\n"));
  EXPECT_THAT(client.body, HasSubstr(" link -> near\n"));
  EXPECT_THAT(client.body, HasSubstr(" file\n"));

  // Another server's entries may be longer, and are all listed, in full lines or by name.
  const std::string owner(3000, 'o');
  ssh_server other({"owner=" + owner}, "asyncssh_server");
  // In sorted order, to compare with the sorted listing. The two dot entries exist without being
  // made.
  const std::vector<std::string> names = {".", "..", "a", "b", "c"};
  for (const auto& name : names)
    if (name[0] != '.')
      other.put("dir/" + name, "");
  for (const bool names_only : {false, true}) {
    auto& lister = other.client;
    ASSERT_EQ(lister.set(WEXAOPT_DIRLISTONLY, long{names_only}).perform(other.url("dir/")),
              WEXAE_OK)
        << lister.error();
    std::vector<std::string> listed;
    for (std::size_t start = 0, end; (end = lister.body.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const auto line = lister.body.substr(start, end - start);
      EXPECT_EQ(line.find(owner) != std::string::npos, !names_only) << line.substr(0, 80);
      // The name follows the last space. In a line without one, rfind() gives npos, and adding 1
      // wraps to 0, which keeps the whole line.
      listed.push_back(line.substr(line.rfind(' ') + 1));
    }
    std::ranges::sort(listed);
    EXPECT_EQ(listed, names) << names_only;
  }
}

TEST(sftp, runs_quote_commands_around_the_transfer) {
  ssh_server server;
  auto& client = server.client;
  // Run in order before the upload, which needs the directory d. The asterisk lets a command fail:
  // "old" is already gone by the second rm.
  client.set_list(WEXAOPT_QUOTE,
                  {"mkdir /~/d", "mkdir e", "rmdir e", "rm old", "*rm old", "statvfs d"});
  // The rename comes first because the later commands use the new name. The link's target is
  // relative to d, so d/link leads to 'd/a b'.
  client.set_list(WEXAOPT_POSTQUOTE,
                  {"rename d/new 'd/a b'", "chmod 600 'd/a b'", "ln 'a b' d/link", "pwd",
                   "mtime '6 Nov 1994 08:49:37 GMT' d/link", "atime '1 Jan 1971' d/link",
                   "*chgrp nobody d/link", "*chown 1 missing"});
  server.put("old", "");
  ASSERT_EQ(client.upload("new").perform(server.url("d/new")), WEXAE_OK);
  EXPECT_THAT(client.headers, StartsWith("statvfs:\nf_bsize: "));
  EXPECT_THAT(client.headers,
              HasSubstr("257 \"" + server.path("d/new") + "\" is current directory.\n"));
  struct stat status {};
  // stat() follows the link, so these are the mode and times of the uploaded file.
  ASSERT_EQ(stat(server.path("d/link").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600U);
  EXPECT_EQ(status.st_mtime, 784111777);
  // One year of 365 days at 86400 seconds each.
  EXPECT_EQ(status.st_atime, 31536000);

  client.set(WEXAOPT_UPLOAD, 0L).set(WEXAOPT_FILETIME, 1L);
  client.set_list(WEXAOPT_QUOTE, {"chown " + std::to_string(status.st_uid) + " d",
                                  "chgrp " + std::to_string(status.st_gid) + " d"});
  // "old" was removed earlier, so rm fails and the mkdir after it must not run.
  EXPECT_EQ(client.set_list(WEXAOPT_POSTQUOTE, {"rm old", "mkdir e"}).perform(server.url("d/link")),
            WEXAE_QUOTE_FAILED);
  EXPECT_EQ(client.error(), "rm command failed: No such file or directory");
  EXPECT_EQ(client.number(WEXAINFO_FILE_TIME), 784111777);
  // Here the transfer itself fails, and that too must keep the mkdir from running.
  EXPECT_EQ(client.set_list(WEXAOPT_POSTQUOTE, {"mkdir e"}).perform(server.url("missing")),
            WEXAE_REMOTE_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(server.path("e")));
  // The first name is taken already, and the second lies in a directory that does not exist.
  for (const char* refused : {"ln 'a b' d/link", "ln x missing/link"})
    EXPECT_EQ(client.set_list(WEXAOPT_QUOTE, {refused}).perform(), WEXAE_QUOTE_FAILED) << refused;
}

} // namespace
} // namespace test
