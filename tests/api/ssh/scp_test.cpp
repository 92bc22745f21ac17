#include "ssh_server.h"

namespace test {
namespace {

// asyncssh's server counts a download as failed until the receiver answers the status byte that
// follows the file, and may then drop the whole connection.
TEST(scp, downloads_answer_the_last_status_and_keep_the_connection) {
  for (const std::string module : {"sshd", "asyncssh_server"}) {
    ssh_server server({}, module);
    auto& client = server.client;
    const auto bytes = random_bytes(100000);
    server.put("one", bytes);
    server.put("two", "second");
    EXPECT_EQ(client.perform(server.url("one", "scp")), WEXAE_OK) << module;
    EXPECT_TRUE(client.body == bytes) << module;
    EXPECT_EQ(client.perform(server.url("two", "scp")), WEXAE_OK) << module;
    EXPECT_EQ(client.body, "second") << module;
    EXPECT_EQ(client.number(WEXAINFO_NUM_CONNECTS), 0) << module;
    // By now the first copy has ended on the server's side too.
    EXPECT_THAT(read_file(server["log"]), testing::Not(testing::HasSubstr("SCP error"))) << module;
  }
}

} // namespace
} // namespace test
