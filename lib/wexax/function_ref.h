// A borrowed callable, for parameters. Unlike std::function it never allocates.
#pragma once

#include <type_traits>
#include <utility>

namespace wexax {

template <class Signature>
class function_ref;

template <class Result, class... Args>
class function_ref<Result(Args...)> {
public:
  template <class Callable>
  function_ref(const Callable& callable) requires std::is_invocable_r_v<Result, Callable, Args...>
      : callable_(&callable), call_([](const void* erased, Args... args) -> Result {
        return (*static_cast<const Callable*>(erased))(std::forward<Args>(args)...);
      }) {}

  Result operator()(Args... args) const { return call_(callable_, std::forward<Args>(args)...); }

private:
  const void* callable_;
  Result (*call_)(const void*, Args...);
};

} // namespace wexax
