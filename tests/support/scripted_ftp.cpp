#include "support/scripted_ftp.h"

#include <algorithm>
#include <future>
#include <optional>
#include <sstream>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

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
                                {"<final>", "226 Done"},
                                {"<data address>", "127.0.0.1"}};

std::string verb_of(const std::string& command) {
  return command.substr(0, command.find(' '));
}

/// Where its control connection listens.
const std::string server_address = "127.0.0.1";

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;)
    words.push_back(word);
  return words;
}

/// Sends `bytes`, over and over when `endless`.
scripted_server::script sending(std::string bytes, bool endless) {
  return [bytes = std::move(bytes), endless](peer& client) {
    while (client.write(bytes) && endless && !bytes.empty()) {
    }
  };
}

/// One data connection of passive mode, on which a script talks.
class data_port {
public:
  explicit data_port(const std::string& ip) : server_(script(), ip) {}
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
  scripted_server::script script() {
    return [this](peer& client) {
      if (const auto talk = script_.get_future().get())
        talk(client);
      moved_.set_value();
    };
  }

  bool started_ = false;
  std::promise<scripted_server::script> script_;
  std::promise<void> moved_;
  scripted_server server_;
};

/// Where EPRT or PORT asks the server to connect.
std::optional<sockaddr_in> announced_by(const std::string& command) {
  auto argument = command.substr(command.find(' ') + 1);
  std::string ip;
  int port = 0;
  if (verb_of(command) == "EPRT") {
    std::ranges::replace(argument, '|', ' ');
    const auto words = words_of(argument);
    if (words.size() != 3)
      return std::nullopt;
    ip = words[1];
    port = std::stoi(words[2]);
  } else {
    std::ranges::replace(argument, ',', ' ');
    const auto words = words_of(argument);
    if (words.size() != 6)
      return std::nullopt;
    ip = words[0] + "." + words[1] + "." + words[2] + "." + words[3];
    port = std::stoi(words[4]) * 256 + std::stoi(words[5]);
  }
  sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(port))};
  if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1)
    return std::nullopt;
  return address;
}

/// A socket bound to `from` and connected to `to`, or -1.
int connect_from(const std::string& from, const sockaddr_in& to) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{.sin_family = AF_INET};
  if (inet_pton(AF_INET, from.c_str(), &local.sin_addr) == 1 &&
      bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
      connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
    return socket;
  close(socket);
  return -1;
}

/// Each connects, says "forged" and waits for the client to hang up.
class intruders {
public:
  intruders(const std::vector<std::string>& sources, const sockaddr_in& to) {
    for (const auto& source : sources)
      if (const int socket = connect_from(source, to); socket >= 0) {
        sockets_.push_back(socket);
        peer(socket, 0).write("forged");
        shutdown(socket, SHUT_WR);
      }
  }
  intruders(const intruders&) = delete;
  intruders& operator=(const intruders&) = delete;
  ~intruders() {
    for (const int socket : sockets_) {
      peer(socket, 0).read_to_end();
      close(socket);
    }
  }

private:
  std::vector<int> sockets_;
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
  if (command == "PASV") {
    auto address =
        replies_.at(replies_.contains("<pasv address>") ? "<pasv address>" : "<data address>");
    std::ranges::replace(address, '.', ',');
    return "227 (" + address + "," + std::to_string(data_port / 256) + "," +
           std::to_string(data_port % 256) + ")";
  }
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
  const bool endless = replies_.contains("<endless>");
  auto sources = words_of(replies_.contains("<active from>") ? replies_.at("<active from>") : "");
  const bool from_server = std::erase(sources, server_address) != 0;
  std::optional<data_port> data;
  std::optional<sockaddr_in> announced;
  say(replies_.at(""));
  for (std::string line; !(line = client.read_line()).empty();) {
    const auto command = line.substr(0, line.find('\r'));
    const auto verb = verb_of(command);
    if (verb == "EPSV" || verb == "PASV")
      data.emplace(replies_.at("<data address>"));
    if (verb == "EPRT" || verb == "PORT")
      announced = announced_by(command);
    const auto reply = reply_to(command, data ? data->port() : 0);
    const bool moves = reply.starts_with("150") && (data || announced);
    std::optional<intruders> intruding;
    // In the queue before the client is told to accept, they are there first.
    if (moves && !data)
      intruding.emplace(sources, *announced);
    say(reply);
    if (!moves)
      continue;
    scripted_server::script talk = [](peer& uploader) { uploader.read_to_end(); };
    if (verb != "STOR")
      talk = data_ ? data_ : sending(replies_.at(verb == "LIST" ? "<listing>" : "<file>"), endless);
    if (data) {
      data->move(std::move(talk));
    } else {
      intruding.reset();
      if (!from_server)
        continue;
      if (const int socket = connect_from(server_address, *announced); socket >= 0) {
        peer carrier(socket, 0);
        talk(carrier);
        close(socket);
      }
    }
    say(replies_.at("<final>"));
  }
}

} // namespace test
