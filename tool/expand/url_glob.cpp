#include "expand/url_glob.h"

#include <climits>

#include "config/handles.h"
#include "config/messages.h"
#include "wexax/format.h"
#include "wexax/number.h"
#include "wexax/scan.h"

namespace tool {
namespace {

using wexax::consume;
using enum glob_entry::entry_kind;

constexpr std::size_t max_entries = 99;
constexpr std::size_t max_ipv6_literal = 127;
constexpr long long max_letter_distance = 'z' - 'a';
constexpr std::size_t max_output_name = 10239;
constexpr std::size_t error_text_capacity = 512;

/// The length of a "[...]" at the front of `text` that is no range, or 0.
std::size_t literal_brackets_length(std::string_view text) {
  const auto close = text.substr(0, max_ipv6_literal).find(']');
  if (!text.starts_with('[') || close == text.npos)
    return 0;
  const std::string brackets(text.substr(0, close + 1));
  const bool literal = brackets == "[]" || url_handle().set(WEXAUP_URL, brackets.c_str(),
                                                            WEXAUF_GUESS_SCHEME) == WEXAUE_OK;
  return literal ? brackets.size() : 0;
}

/// The parse steps answer false after noting the error.
class glob_parser {
public:
  explicit glob_parser(std::string_view pattern) : length_(pattern.size()), rest_(pattern) {}

  bool parse() {
    while (!rest_.empty()) {
      glob_entry entry;
      if (!parse_entry(entry) || !add(std::move(entry)))
        return false;
    }
    return true;
  }

  std::vector<glob_entry> entries;
  long long count = 1;
  glob_error error{};

private:
  std::size_t position() const { return length_ - rest_.size() + 1; }

  bool fail(const char* text) { return fail_at(position(), text); }

  bool fail_at(std::size_t where, const char* text) {
    error = {text, where};
    return false;
  }

  bool add(glob_entry entry) {
    if (entry.last_index >= LLONG_MAX / count)
      return fail("range overflow");
    if (entries.size() == max_entries)
      return fail("too many globs");
    count *= entry.last_index + 1;
    entries.push_back(std::move(entry));
    return true;
  }

  bool parse_entry(glob_entry& entry) {
    if (auto text = take_fixed_text(); !text.empty()) {
      entry.elements.push_back(std::move(text));
      return !at_close() || fail("unmatched close brace/bracket");
    }
    if (consume(rest_, '{'))
      return parse_set(entry);
    if (consume(rest_, '['))
      return parse_range(entry);
    return fail("unmatched close brace/bracket");
  }

  bool at_close() const { return rest_.starts_with('}') || rest_.starts_with(']'); }

  std::string take_fixed_text() {
    constexpr std::string_view special = "[]{}";
    std::string text;
    while (!rest_.empty()) {
      if (rest_.size() > 1 && rest_[0] == '\\' && wexax::contains(special, rest_[1]))
        text += wexax::take(rest_, 2).back();
      else if (!wexax::contains(special, rest_[0]))
        text += wexax::take(rest_, 1);
      else if (const auto length = literal_brackets_length(rest_))
        text += wexax::take(rest_, length);
      else
        break;
    }
    return text;
  }

  bool parse_set(glob_entry& entry) {
    const auto opening = position() - 1;
    if (rest_.starts_with('}'))
      return fail("empty string within braces");
    entry.kind = set;
    entry.elements.emplace_back();
    while (!consume(rest_, '}')) {
      if (rest_.empty())
        return fail_at(opening, "unmatched brace");
      if (rest_[0] == '{' || rest_[0] == '[')
        return fail("nested brace");
      if (rest_[0] == ']')
        return fail("unexpected close bracket");
      if (consume(rest_, ','))
        entry.elements.emplace_back();
      else
        entry.elements.back() += wexax::take(rest_, rest_[0] == '\\' ? 2 : 1).back();
    }
    entry.last_index = std::ssize(entry.elements) - 1;
    return true;
  }

  bool parse_range(glob_entry& entry) {
    if (rest_.empty() || !wexax::is_alnum(rest_[0]))
      return fail("bad range specification");
    entry.kind = wexax::is_digit(rest_[0]) ? numbers : letters;
    if (auto digits = rest_; digits[0] == '0')
      entry.padding = wexax::take_while(digits, wexax::is_digit).size();

    const auto first = take_bound(entry.kind);
    const auto last = first && consume(rest_, '-') ? take_bound(entry.kind) : std::nullopt;
    const auto step = last && consume(rest_, ':') ? wexax::take_number<long long>(rest_) : 1;
    if (!last || !step || !consume(rest_, ']'))
      return fail("bad range");

    const auto distance = *last - *first;
    if (distance < 0 || *step < 1 || *step > std::max(distance, 1LL) ||
        (entry.kind == letters && distance > max_letter_distance))
      return fail("bad range");
    entry.first = *first;
    entry.step = *step;
    entry.last_index = distance / *step;
    return true;
  }

  std::optional<long long> take_bound(glob_entry::entry_kind kind) {
    if (kind == numbers) {
      wexax::take_while(rest_, wexax::is_blank);
      return wexax::take_number<long long>(rest_);
    }
    if (rest_.empty() || !wexax::is_alpha(rest_[0]))
      return std::nullopt;
    return wexax::take(rest_, 1).front();
  }

  std::size_t length_;
  std::string_view rest_;
};

void append_current(std::string& text, const glob_entry& entry) {
  const auto value = entry.first + entry.index * entry.step;
  if (entry.kind == letters) {
    text += static_cast<char>(value);
  } else if (entry.kind == numbers) {
    const auto digits = std::to_string(value);
    text.append(entry.padding - std::min(entry.padding, digits.size()), '0').append(digits);
  } else {
    text += entry.elements[entry.index];
  }
}

/// Turns the entries like an odometer that is not yet at its end.
void advance(std::vector<glob_entry>& entries) {
  auto entry = entries.rbegin();
  for (; entry->index == entry->last_index; ++entry)
    entry->index = 0;
  ++entry->index;
}

} // namespace

std::variant<url_glob, glob_error> url_glob::parse(std::string_view pattern) {
  glob_parser parser(pattern);
  if (!parser.parse())
    return parser.error;
  return url_glob(std::move(parser.entries), parser.count);
}

std::optional<std::string> url_glob::next() {
  if (given_ == count_)
    return std::nullopt;
  if (given_++ > 0)
    advance(entries_);
  std::string text;
  for (const auto& entry : entries_)
    append_current(text, entry);
  return text;
}

const glob_entry* url_glob::find_glob(std::size_t number) const {
  std::size_t seen = 0;
  for (const auto& entry : entries_)
    if (entry.kind != fixed && ++seen == number)
      return &entry;
  return nullptr;
}

std::optional<std::string> url_glob::output_name(std::string_view name) const {
  std::string result;
  while (!name.empty()) {
    auto after = name;
    const auto number = consume(after, '#') ? wexax::take_number<std::size_t>(after) : std::nullopt;
    if (const auto* entry = number ? find_glob(*number) : nullptr) {
      append_current(result, *entry);
      name = after;
    } else {
      result += wexax::take(name, 1);
    }
    if (result.size() > max_output_name)
      return std::nullopt;
  }
  return result;
}

std::optional<url_glob> glob_expand(std::string_view pattern, std::FILE* errors) {
  auto parsed = url_glob::parse(pattern);
  if (auto* glob = std::get_if<url_glob>(&parsed))
    return std::move(*glob);
  if (errors) {
    const auto& error = std::get<glob_error>(parsed);
    // The caret stands under the same character of the URL as shown.
    const std::size_t column = shown_text(pattern.substr(0, error.position - 1)).size();
    const wexax::fixed_text<error_text_capacity> text("%s in URL position %zu:\n%s\n%*s^",
                                                      error.text, error.position,
                                                      shown_text(pattern), column, "");
    wexax::print(errors, "wexa: (%d) %s\n", WEXAE_BAD_URL, text);
  }
  return std::nullopt;
}

} // namespace tool
