// Patterns such as "img{a,b}[001-100].png", expanded one text at a time.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tool {

/// One piece of a pattern: a fixed text, a set or a range.
struct glob_entry {
  enum class entry_kind { fixed, set, letters, numbers };

  entry_kind kind = entry_kind::fixed;
  std::vector<std::string> elements; ///< Of a set, or the one fixed text.
  long long first = 0;
  long long step = 1;
  std::size_t padding = 0; ///< The least number of digits.
  long long last_index = 0;
  long long index = 0;
};

struct glob_error {
  const char* text;
  std::size_t position; ///< From 1.
};

class url_glob {
public:
  static std::variant<url_glob, glob_error> parse(std::string_view pattern);

  /// How many texts the pattern yields in all; at least one.
  long long count() const { return count_; }

  /// The next text, with the last set or range varying fastest; nothing after the last.
  std::optional<std::string> next();

  /// `name` with each "#N" replaced by what the Nth set or range gave to the latest text. Gives
  /// nothing when the result is too long for a file name.
  std::optional<std::string> output_name(std::string_view name) const;

private:
  url_glob(std::vector<glob_entry> entries, long long count)
      : entries_(std::move(entries)), count_(count) {}

  const glob_entry* find_glob(std::size_t number) const;

  std::vector<glob_entry> entries_;
  long long count_;
  long long given_ = 0;
};

/// Parses a pattern. A bad one, for which the result code is WEXAE_BAD_URL, gives nothing and is
/// shown on `errors` unless that is null.
std::optional<url_glob> glob_expand(std::string_view pattern, std::FILE* errors);

} // namespace tool
