// A server that says exactly what a test wants it to, for what real servers never do.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace test {

/// The server's end of one connection. Once the client is gone, reads give what is left, and
/// writes fail.
class peer {
public:
  peer(int socket, int number) : socket_(socket), number_(number) {}

  /// Counts the server's connections from 0.
  int number() const { return number_; }
  int socket() const { return socket_; }

  /// Up to and including `end`.
  std::string read_until(std::string_view end);
  std::string read_line() { return read_until("\n"); }
  std::string read_head() { return read_until("\r\n\r\n"); }
  /// An HTTP head with its sized or chunked body, as sent.
  std::string read_request();
  std::string read(std::size_t count);
  /// Also the way to stay silent until the client gives up.
  std::string read_to_end() { return read(std::string::npos); }

  bool write(std::string_view bytes);
  /// With a short pause after each byte, so that they tend to arrive one at a time.
  bool trickle(std::string_view bytes);

private:
  bool fill();

  int socket_;
  int number_;
  std::string unread_;
};

/// Listens on a free port of a loopback address. Each connection runs the script in a thread of its
/// own, and is closed when that returns.
class scripted_server {
public:
  using script = std::function<void(peer&)>;

  explicit scripted_server(script run, const std::string& ip = "127.0.0.1");
  /// Answers one HTTP request on each connection with `reply`.
  explicit scripted_server(std::string reply);
  scripted_server(const scripted_server&) = delete;
  scripted_server& operator=(const scripted_server&) = delete;
  ~scripted_server() { stop(); }

  int port() const { return port_; }
  std::string url(std::string_view path = "/", std::string_view scheme = "http") const;
  int connections() const { return connections_; }

  /// Cuts the connections and waits for the scripts, after which what they stored may be read.
  void stop();

private:
  void accept_all();
  void serve(int socket, int number);

  script script_;
  std::string ip_;
  int listener_;
  int port_;
  std::atomic<int> connections_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::vector<int> open_sockets_;
};

/// "HTTP/1.1 STATUS", the `headers` (each with its line end), a Content-Length and the body.
std::string http_reply(std::string_view body, std::string_view status = "200 OK",
                       std::string_view headers = "");

} // namespace test
