// What a fuzz target defines, and what the targets share.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace fuzz {

/// Each target defines this. It returns unless the input shows a fault.
void run(std::string_view input);

inline void require(bool holds, const char* claim) {
  if (holds)
    return;
  std::fprintf(stderr, "Does not hold: %s\n", claim);
  std::abort();
}

/// Takes the first line off `input`, and gives it without its line feed.
inline std::string_view take_line(std::string_view& input) {
  const auto line = input.substr(0, input.find('\n'));
  input.remove_prefix(line.size() + (line.size() < input.size() ? 1 : 0));
  return line;
}

using pieces = std::vector<std::string_view>;

inline pieces cut(std::string_view bytes, std::size_t piece_size) {
  pieces all;
  for (std::size_t at = 0; at < bytes.size(); at += piece_size)
    all.push_back(bytes.substr(at, piece_size));
  return all;
}

/// Requires that `read` makes the same of the bytes whole, one by one, and in pieces of a size that
/// varies with the input. Gives what it made of them.
template <class Read>
auto read_whole_and_split(std::string_view bytes, Read read) {
  constexpr std::size_t piece_sizes = 31;
  const auto whole = read(pieces{bytes});
  require(read(cut(bytes, 1)) == whole, "the result is the same byte by byte");
  require(read(cut(bytes, 2 + bytes.size() % piece_sizes)) == whole,
          "the result is the same in pieces");
  return whole;
}

} // namespace fuzz
