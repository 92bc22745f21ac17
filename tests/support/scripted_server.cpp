#include "support/scripted_server.h"

#include <cerrno>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test {

bool peer::fill() {
  char bytes[65536];
  const auto count = recv(socket_, bytes, sizeof bytes, 0);
  if (count > 0)
    unread_.append(bytes, count);
  return count > 0;
}

std::string peer::read(std::size_t count) {
  while (unread_.size() < count && fill()) {
  }
  auto bytes = unread_.substr(0, count);
  unread_.erase(0, count);
  return bytes;
}

std::string peer::read_until(std::string_view end) {
  while (unread_.find(end) == std::string::npos)
    if (!fill())
      return read(unread_.size());
  return read(unread_.find(end) + end.size());
}

std::string peer::read_request() {
  constexpr std::string_view length_field = "\r\nContent-Length: ";
  auto request = read_head();
  if (const auto field = request.find(length_field); field != std::string::npos)
    return request + read(std::stoul(request.substr(field + length_field.size())));
  if (request.find("\r\nTransfer-Encoding: chunked") == std::string::npos)
    return request;

  std::string line;
  while (!(line = read_line()).empty() && line != "0\r\n")
    request += line + read(std::stoul(line, nullptr, 16) + 2);
  for (; !line.empty() && line != "\r\n"; line = read_line())
    request += line;
  return request + line;
}

bool peer::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto count = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count < 0)
      return false;
    bytes.remove_prefix(count);
  }
  return true;
}

bool peer::trickle(std::string_view bytes) {
  for (const char& byte : bytes) {
    if (!write({&byte, 1}))
      return false;
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return true;
}

scripted_server::scripted_server(script run, const std::string& ip)
    : script_(std::move(run)), ip_(ip),
      listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{.sin_family = AF_INET};
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  socklen_t length = sizeof address;
  if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1 ||
      bind(listener_, generic, length) != 0 || listen(listener_, SOMAXCONN) != 0 ||
      getsockname(listener_, generic, &length) != 0)
    throw std::runtime_error("cannot listen");
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread(&scripted_server::accept_all, this);
}

scripted_server::scripted_server(std::string reply)
    : scripted_server([reply = std::move(reply)](peer& client) {
        client.read_request();
        client.write(reply);
      }) {}

std::string scripted_server::url(std::string_view path, std::string_view scheme) const {
  return std::string(scheme) + "://" + ip_ + ":" + std::to_string(port_) + std::string(path);
}

void scripted_server::accept_all() {
  for (;;) {
    const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket >= 0) {
      const std::lock_guard lock(mutex_);
      open_sockets_.push_back(socket);
      workers_.emplace_back(&scripted_server::serve, this, socket, connections_++);
    } else if (errno != EINTR && errno != ECONNABORTED) {
      return;
    }
  }
}

void scripted_server::serve(int socket, int number) {
  const int on = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  peer client(socket, number);
  script_(client);

  const std::lock_guard lock(mutex_);
  std::erase(open_sockets_, socket);
  close(socket);
}

void scripted_server::stop() {
  if (!acceptor_.joinable())
    return;
  shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  close(listener_);
  {
    const std::lock_guard lock(mutex_);
    for (const int socket : open_sockets_)
      shutdown(socket, SHUT_RDWR);
  }
  for (auto& worker : workers_)
    worker.join();
}

std::string http_reply(std::string_view body, std::string_view status, std::string_view headers) {
  return "HTTP/1.1 " + std::string(status) + "\r\n" + std::string(headers) +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

} // namespace test
