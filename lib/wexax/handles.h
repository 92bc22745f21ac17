// Owners for what C libraries and the system hand out.
#pragma once

#include <cstdio>
#include <memory>
#include <utility>

namespace wexax {

template <auto Release>
struct c_deleter {
  template <class T>
  void operator()(T* handle) const noexcept {
    static_cast<void>(Release(handle));
  }
};

/// Owns a handle that `Release` frees, as in `c_ptr<SSL, SSL_free>`.
template <class T, auto Release>
using c_ptr = std::unique_ptr<T, c_deleter<Release>>;

using unique_file = c_ptr<std::FILE, std::fclose>;

/// Owns a descriptor.
class unique_fd {
public:
  unique_fd() = default;
  explicit unique_fd(int fd) : fd_(fd) {}
  unique_fd(unique_fd&& other) noexcept : fd_(other.release()) {}
  unique_fd& operator=(unique_fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~unique_fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  /// Closes what it held, leaving errno as it was.
  void reset(int fd = -1) noexcept;

private:
  int fd_ = -1;
};

/// Runs a function when the scope ends.
template <class Function>
class [[nodiscard]] scope_exit {
public:
  explicit scope_exit(Function function) : function_(std::move(function)) {}
  scope_exit(const scope_exit&) = delete;
  scope_exit& operator=(const scope_exit&) = delete;
  ~scope_exit() { function_(); }

private:
  Function function_;
};

} // namespace wexax

/// Switches a descriptor between blocking and not. On failure, errno tells why.
[[nodiscard]] bool wexax_fd_set_nonblocking(int fd, bool on);
