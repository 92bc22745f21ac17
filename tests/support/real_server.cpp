/*
 * Runs a Python server as a child process and learns from it how to reach it. One end of a socket
 * pair becomes the child's standard input and output. The constructor reads "name=value" lines
 * from the other end up to an empty one, and keeping that end open until `stop` is what holds the
 * child's input open.
 */
#include "support/real_server.h"

#include <stdexcept>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {
namespace {

pid_t spawn(std::vector<std::string> command, int channel) {
  std::vector<char*> arguments;
  for (auto& word : command)
    arguments.push_back(word.data());
  arguments.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, channel, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, channel, STDOUT_FILENO);
  pid_t child = -1;
  posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

std::string read_line(int fd) {
  // Byte by byte, so that nothing after the line feed is taken from the channel.
  std::string line;
  for (char c; read(fd, &c, 1) == 1 && c != '\n';)
    line += c;
  return line;
}

} // namespace

real_server::real_server(const std::string& module, const std::vector<std::string>& options) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    throw std::runtime_error("no socket pair");
  std::vector<std::string> command{
      "env", "PYTHONPATH=" WEXA_TESTS_DIR, WEXA_TEST_PYTHON, "-B", "-m", "servers", module};
  command.insert(command.end(), options.begin(), options.end());
  channel_ = ends[0];
  launcher_ = spawn(std::move(command), ends[1]);
  // With this copy open, a child that died would never show as end of file, and the reading below
  // would hang.
  close(ends[1]);

  for (std::string line; !(line = read_line(channel_)).empty();)
    facts_[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  if (facts_.empty()) {
    // The destructor does not run when the constructor throws.
    stop();
    throw std::runtime_error(module + " did not start");
  }
}

real_server::~real_server() {
  stop();
}

void real_server::stop() {
  // Closed before the wait: a child that reads until its input ends would otherwise never exit.
  close(channel_);
  if (launcher_ > 0)
    waitpid(launcher_, nullptr, 0);
}

} // namespace test
