// Runs one of the servers of tests/servers/ for as long as the object lives.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace test {

class real_server {
public:
  /// `options` are "name=value" arguments of the module's start(). Throws when it does not start.
  explicit real_server(const std::string& module, const std::vector<std::string>& options = {});
  real_server(const real_server&) = delete;
  real_server& operator=(const real_server&) = delete;
  ~real_server();

  /// One of the facts that the module gives, such as "url", "port" or "root".
  const std::string& operator[](const std::string& fact) const { return facts_.at(fact); }

private:
  void stop();

  std::map<std::string, std::string> facts_;
  pid_t launcher_ = -1;
  int channel_ = -1;
};

} // namespace test
