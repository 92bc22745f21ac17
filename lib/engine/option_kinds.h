// The kinds of row in the option table: each checks a value and fills the member it is named with.
#pragma once

#include <algorithm>
#include <cstring>

#include "base/slist.h"
#include "transfer/transfer.h"
#include "wexax/handles.h"
#include "wexax/number.h"

namespace wexa::option_kinds {

/// The one argument of an option. Its class tells which member is filled.
struct option_value {
  const char* text() const { return static_cast<const char*>(pointer); }

  wexa_off_t number = 0;
  void* pointer = nullptr;
  void (*function)() = nullptr;
};

using setter = WEXAcode (*)(WEXA&, const option_value&);

template <class T>
T& member(WEXA& transfer, T settings::*which) {
  return transfer.set.*which;
}

template <class T>
T& member(WEXA& transfer, T tls_config::*which) {
  return transfer.set.tls.*which;
}

inline constexpr wexa_off_t no_minimum = std::numeric_limits<wexa_off_t>::min();

template <auto Member>
WEXAcode flag(WEXA& transfer, const option_value& value) {
  member(transfer, Member) = value.number != 0;
  return WEXAE_OK;
}

/// A number that is checked, but that nothing reads.
template <wexa_off_t Min, wexa_off_t Max = max_offset>
WEXAcode in_range(WEXA&, const option_value& value) {
  return value.number >= Min && value.number <= Max ? WEXAE_OK : WEXAE_BAD_ARGUMENT;
}

/// An integer, an enumeration, or a duration in its own unit.
template <auto Member, wexa_off_t Min = no_minimum, wexa_off_t Max = max_offset>
WEXAcode number(WEXA& transfer, const option_value& value) {
  const auto code = in_range<Min, Max>(transfer, value);
  auto& field = member(transfer, Member);
  if (!code)
    field = static_cast<std::remove_reference_t<decltype(field)>>(value.number);
  return code;
}

/// An enumeration from 0 to `Last`.
template <auto Member, auto Last>
inline constexpr setter choice = number<Member, 0, static_cast<wexa_off_t>(Last)>;

/// The bits of `Mask`; the others are dropped.
template <auto Member, long Mask, wexa_off_t Min = no_minimum>
WEXAcode bits(WEXA& transfer, const option_value& value) {
  return value.number < Min ? WEXAE_BAD_ARGUMENT : number<Member>(transfer, {value.number & Mask});
}

/// A time-out in milliseconds, given in seconds.
template <auto Member>
WEXAcode whole_seconds(WEXA& transfer, const option_value& value) {
  const auto code = in_range<0, INT_MAX / 1000>(transfer, value);
  if (!code)
    member(transfer, Member) = seconds(value.number);
  return code;
}

/// Something of the program's, which is not copied.
template <auto Member>
WEXAcode pointer(WEXA& transfer, const option_value& value) {
  auto& field = member(transfer, Member);
  field = static_cast<std::remove_reference_t<decltype(field)>>(value.pointer);
  return WEXAE_OK;
}

template <auto Member, auto Default = nullptr>
WEXAcode function(WEXA& transfer, const option_value& value) {
  auto& field = member(transfer, Member);
  field = Default;
  if (value.function)
    field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(value.function);
  return WEXAE_OK;
}

inline bool is_too_long(const char* text) {
  return strnlen(text, max_input_length + 1) > max_input_length;
}

/// Whatever goes wrong, the old text is dropped; but only at the end, as `text` may point into it.
inline WEXAcode setstropt(optional_text& slot, const char* text) {
  optional_text copy;
  const scope_exit replace([&] { slot = std::move(copy); });
  if (text && is_too_long(text))
    return WEXAE_BAD_ARGUMENT;
  copy = copy_text(text);
  return WEXAE_OK;
}

template <auto Member>
WEXAcode text(WEXA& transfer, const option_value& value) {
  return setstropt(member(transfer, Member), value.text());
}

/// Unsets a text that holds a line end, as any refused text is unset.
inline WEXAcode refuse_line_end(optional_text& slot) {
  if (!slot || !has_line_end(*slot))
    return WEXAE_OK;
  slot.reset();
  return WEXAE_BAD_ARGUMENT;
}

/// A text that goes into a request's head as it is, where a line end would start a line that the
/// program never named.
template <auto Member>
WEXAcode one_line(WEXA& transfer, const option_value& value) {
  const auto code = text<Member>(transfer, value);
  return code ? code : refuse_line_end(member(transfer, Member));
}

/// A list of lines for a request's head, of which none may end early. It stays the program's,
/// so a request checks it again. Refused, it is unset: the old list may be gone.
template <auto Member>
WEXAcode one_line_each(WEXA& transfer, const option_value& value) {
  const auto* list = static_cast<const wexa_slist*>(value.pointer);
  const bool refused = std::ranges::any_of(slist_view(list), has_line_end);
  member(transfer, Member) = refused ? nullptr : list;
  return refused ? WEXAE_BAD_ARGUMENT : WEXAE_OK;
}

template <auto Member>
WEXAcode bytes(WEXA& transfer, const option_value& value) {
  auto& slot = member(transfer, Member);
  slot.reset();
  if (const auto* given = static_cast<const wexa_blob*>(value.pointer)) {
    if (given->length > max_input_length)
      return WEXAE_BAD_ARGUMENT;
    slot.emplace(*given);
  }
  return WEXAE_OK;
}

/// `Set`, and if that succeeds `Apply`, which makes the new setting take effect.
template <setter Set, WEXAcode (*Apply)(WEXA&)>
WEXAcode then(WEXA& transfer, const option_value& value) {
  const auto code = Set(transfer, value);
  return code ? code : Apply(transfer);
}

inline WEXAcode ignored(WEXA&, const option_value&) {
  return WEXAE_OK;
}
inline WEXAcode not_built_in(WEXA&, const option_value&) {
  return WEXAE_NOT_BUILT_IN;
}

} // namespace wexa::option_kinds
