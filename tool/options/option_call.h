// One use of an option, as its handler sees it, and the handlers that merely store a value.
//
// Those are templates on the path to the member that they fill: `&global_config::silent`,
// `&operation_config::user`, or `&operation_config::tls, &tls_settings::key`.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "config/global_config.h"
#include "config/param_result.h"
#include "options/parameters.h"

namespace tool {

struct option_call {
  global_config& global;
  operation_config& config;
  std::string_view name;    ///< The long name, even when the letter was used.
  const std::string& value; ///< For an option that takes none, the word after it.
  bool on;                  ///< False in the "--no-" form.
  bool by_letter;
  bool first_in_word; ///< False for the later letters of "-abc".
};

using option_handler = param_result (*)(const option_call&);

template <auto First, auto... Rest>
auto& member(const option_call& call) {
  if constexpr (std::is_invocable_v<decltype(First), global_config&>)
    return call.global.*First;
  else
    return ((call.config.*First).*....*Rest);
}

template <auto... Path>
param_result set_flag(const option_call& call) {
  member<Path...>(call) = call.on;
  return param_result::ok;
}

template <auto... Path>
param_result set_inverse(const option_call& call) {
  member<Path...>(call) = !call.on;
  return param_result::ok;
}

/// Stores `Value` also in the "--no-" form.
template <auto Value, auto... Path>
param_result set_to(const option_call& call) {
  member<Path...>(call) = Value;
  return param_result::ok;
}

template <auto On, auto Off, auto... Path>
param_result set_either(const option_call& call) {
  member<Path...>(call) = call.on ? On : Off;
  return param_result::ok;
}

template <long Bit, auto... Path>
param_result set_bit(const option_call& call) {
  long& bits = member<Path...>(call);
  bits = call.on ? bits | Bit : bits & ~Bit;
  return param_result::ok;
}

/// Sets the bit also in the "--no-" form.
template <long Bit, auto... Path>
param_result add_bit(const option_call& call) {
  member<Path...>(call) |= Bit;
  return param_result::ok;
}

template <auto... Path>
param_result set_text_or_blank(const option_call& call) {
  member<Path...>(call) = call.value;
  return param_result::ok;
}

template <auto... Path>
param_result set_text(const option_call& call) {
  return call.value.empty() ? param_result::blank_argument : set_text_or_blank<Path...>(call);
}

template <auto... Path>
param_result list_append(const option_call& call) {
  member<Path...>(call).append(call.value);
  return param_result::ok;
}

template <auto Member, long Max = LONG_MAX, int Base = 10>
param_result set_number(const option_call& call) {
  return parse_nonnegative(member<Member>(call), call.value, Max, Base);
}

template <auto Member>
param_result set_milliseconds(const option_call& call) {
  return parse_seconds_ms(member<Member>(call), call.value);
}

template <param_result Result>
param_result answer(const option_call&) {
  return Result;
}

// Handlers that are made of others

template <option_handler First, option_handler Second>
param_result both(const option_call& call) {
  const param_result result = First(call);
  return failed(result) ? result : Second(call);
}

template <option_handler Handler>
param_result when_on(const option_call& call) {
  return call.on ? Handler(call) : param_result::ok;
}

template <feature Feature, option_handler Handler>
param_result needs(const option_call& call) {
  return call.global.library.has(Feature) ? Handler(call) : param_result::library_lacks_feature;
}

/// Turning the option off needs nothing.
template <feature Feature, option_handler Handler>
param_result on_needs(const option_call& call) {
  return call.on ? needs<Feature, Handler>(call) : Handler(call);
}

template <feature Feature, option_handler Handler>
param_result ignored_without(const option_call& call) {
  return call.global.library.has(Feature) ? Handler(call) : param_result::ok;
}

} // namespace tool
