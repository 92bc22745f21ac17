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

/// One data connection, on which a script talks.
class data_port {
public:
  ~data_port() {
    if (!started_)
      script_.set_value({});
  }

  int port() const { return server_.port(); }
  void move(scripted_server::script talk) {
    started_ = true;
    script_.set_value(std::move(talk));
    moved_.get_future().wait_for(std::chrono::seconds(30));
  }

private:
  bool started_ = false;
  std::promise<scripted_server::script> script_;
  std::promise<void> moved_;
  scripted_server server_{[this](peer& client) {
    if (const auto talk = script_.get_future().get())
      talk(client);
    moved_.set_value();
  }};
};

scripted_server::script sending(std::string bytes) {
  return [bytes = std::move(bytes)](peer& client) { client.write(bytes); };
}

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

scripted_ftp::scripted_ftp(ftp_replies replies, std::size_t cut_at, scripted_server::script data)
    : replies_([&] {
        replies.insert(usual_replies.begin(), usual_replies.end());
        return replies;
      }()),
      cut_at_(cut_at), data_(std::move(data)) {}

std::string scripted_ftp::reply_to(const std::string& command, int data_port) const {
  for (const auto& key : {command, verb_of(command)})
    if (replies_.contains(key))
      return replies_.at(key);
  if (command == "EPSV")
    return "229 (|||" + std::to_string(data_port) + "|)";
  // Nothing listens at that address: a client must take the port and keep its own peer's address.
  if (command == "PASV")
    return "227 (127,0,0,2," + std::to_string(data_port / 256) + "," +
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
      data->move([](peer& uploader) { uploader.read_to_end(); });
    else
      data->move(data_ ? data_ : sending(replies_.at(verb == "LIST" ? "<listing>" : "<file>")));
    say(replies_.at("<final>"));
  }
}

} // namespace test
