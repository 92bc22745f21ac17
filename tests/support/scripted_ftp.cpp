#include "support/scripted_ftp.h"

#include <future>
#include <optional>
#include <sstream>

#include <sys/socket.h>

namespace test {
namespace {

const ftp_replies usual_replies{{"", "220-Welcome\r\n220 Ready"},
                                {"USER", "331 Password?"},
                                {"PASS", "230 Logged in"},
                                {"PWD", "257 \"/home\""},
                                {"SIZE", "213 5"},
                                {"REST", "350 Go on"},
                                {"RETR", "150 Here"},
                                {"LIST", "150 Here"},
                                {"STOR", "150 Go on"},
                                {"QUIT", "221 Bye"},
                                {"<file>", "hello"},
                                {"<listing>", ""},
                                {"<final>", "226 Done"}};

std::string verb_of(const std::string& command) {
  return command.substr(0, command.find(' '));
}

/// One data connection, on which it sends what it is given, or reads to the end.
class data_port {
public:
  ~data_port() {
    if (!started_)
      bytes_.set_value("");
  }

  int port() const { return server_.port(); }
  void move(std::optional<std::string> bytes) {
    started_ = true;
    bytes_.set_value(std::move(bytes));
    moved_.get_future().wait_for(std::chrono::seconds(30));
  }

private:
  bool started_ = false;
  std::promise<std::optional<std::string>> bytes_;
  std::promise<void> moved_;
  scripted_server server_{[this](peer& client) {
    if (const auto bytes = bytes_.get_future().get())
      client.write(*bytes);
    else
      client.read_to_end();
    moved_.set_value();
  }};
};

} // namespace

std::string commands(const transfer& done, std::string_view first) {
  std::string joined;
  std::istringstream log(done.log);
  for (std::string line; std::getline(log, line);) {
    if (!line.starts_with("> "))
      continue;
    auto command = line.substr(2, line.find('\r') - 2);
    if (command.starts_with("EPRT") || command.starts_with("PORT"))
      command = verb_of(command);
    if (!joined.empty())
      joined += "|" + command;
    else if (command.starts_with(first))
      joined = command;
  }
  return joined;
}

scripted_ftp::scripted_ftp(ftp_replies replies, std::size_t cut_at)
    : replies_([&] {
        replies.insert(usual_replies.begin(), usual_replies.end());
        return replies;
      }()),
      cut_at_(cut_at) {}

std::string scripted_ftp::reply_to(const std::string& command, int data_port) const {
  for (const auto& key : {command, verb_of(command)})
    if (replies_.contains(key))
      return replies_.at(key);
  if (command == "EPSV")
    return "229 (|||" + std::to_string(data_port) + "|)";
  if (command == "PASV")
    return "227 (10,9,8,7," + std::to_string(data_port / 256) + "," +
           std::to_string(data_port % 256) + ")";
  return "200 Fine";
}

void scripted_ftp::serve(peer& client) const {
  auto say = [&, left = cut_at_](const std::string& reply) mutable {
    const auto bytes = (reply.empty() ? "" : reply + "\r\n").substr(0, left);
    client.write(bytes);
    left -= bytes.size();
    if (left == 0)
      shutdown(client.socket(), SHUT_RDWR);
  };
  std::optional<data_port> data;
  say(replies_.at(""));
  for (std::string line; !(line = client.read_line()).empty();) {
    const auto command = line.substr(0, line.find('\r'));
    const auto verb = verb_of(command);
    if (verb == "EPSV" || verb == "PASV")
      data.emplace();
    const auto reply = reply_to(command, data ? data->port() : 0);
    say(reply);
    if (!data || !reply.starts_with("150"))
      continue;
    if (verb == "STOR")
      data->move(std::nullopt);
    else
      data->move(replies_.at(verb == "LIST" ? "<listing>" : "<file>"));
    say(replies_.at("<final>"));
  }
}

} // namespace test
