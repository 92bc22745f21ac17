#include "ssh/known_hosts.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "url/scheme.h"

namespace wexa {
namespace {

constexpr std::string_view hashed_prefix = "|1|";

constexpr std::string_view revoked_marker = "@revoked";

/// Blank lines, comments and lines with too few fields have no names.
struct line_fields {
  std::string_view marker; ///< Such as "@revoked": the line holds no key to accept.
  std::string_view names;
  std::string_view algorithm;
  std::string_view key;
};

/// Takes a line with its line feed.
std::string_view take_line(std::string_view& text) {
  const auto end = text.find('\n');
  return take(text, end == text.npos ? end : end + 1);
}

/// Files of hundreds of thousands of lines are read for each connection, so the C library looks
/// for the end of a field, which may be a long key.
std::string_view take_field(std::string_view& line) {
  line = trim_front(line);
  std::size_t end = line.size();
  for (const char blank : std::string_view(" \t\n\v\f\r"))
    if (const void* found = std::memchr(line.data(), blank, end))
      end = static_cast<std::size_t>(static_cast<const char*>(found) - line.data());
  return take(line, end);
}

line_fields split_line(std::string_view line) {
  line_fields fields;
  fields.names = take_field(line);
  if (fields.names.starts_with('@'))
    fields.marker = std::exchange(fields.names, take_field(line));
  fields.algorithm = take_field(line);
  fields.key = take_field(line);
  return fields.key.empty() || fields.names.starts_with('#') ? line_fields{} : fields;
}

/// "*" stands for any text and "?" for one character, in any case.
bool glob_matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = pattern.npos; // the last "*" seen, and where its text began in `name`
  std::size_t star_from = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_from = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || wexax::ascii_lower(pattern[p]) ==
                                                               wexax::ascii_lower(name[n]))) {
      ++p;
      ++n;
    } else if (star != pattern.npos) {
      p = star + 1;
      n = ++star_from;
    } else {
      return false;
    }
  }
  return pattern.find_first_not_of('*', p) == pattern.npos;
}

template <class Visitor>
void for_each_name(std::string_view names, Visitor visit) {
  while (!names.empty()) {
    visit(take_until(names, ","));
    consume(names, ',');
  }
}

/// Visits each name of the lines without a marker.
template <class Visitor>
void for_each_entry(std::string_view text, Visitor visit) {
  while (!text.empty()) {
    const auto fields = split_line(take_line(text));
    if (fields.marker.empty())
      for_each_name(fields.names, [&](std::string_view name) { visit(name, fields); });
  }
}

/// A list of patterns holds a name when one of them matches it and none that begins with "!".
bool patterns_match(std::string_view patterns, std::string_view name,
                    hashed_name_test hash_matches) {
  bool matched = false;
  bool excluded = false;
  for_each_name(patterns, [&](std::string_view pattern) {
    const bool negated = consume(pattern, '!');
    if (pattern.starts_with(hashed_prefix) ? hash_matches(pattern, name)
                                           : glob_matches(pattern, name))
      (negated ? excluded : matched) = true;
  });
  return matched && !excluded;
}

/// The names but `unwanted`, or nothing when no host remains. A name that begins with "#" or "@"
/// must not open the line, which would then read as a comment or as a marker for the names after
/// it; the order of the names means nothing, so those go last. Left alone they name no host, since
/// a host name holds neither, and the line goes.
string without_name(std::string_view names, std::string_view unwanted) {
  string others;
  string marked;
  for_each_name(names, [&](std::string_view name) {
    auto& list = name.starts_with('#') || name.starts_with('@') ? marked : others;
    if (name != unwanted)
      list.append(list.empty() ? "" : ",").append(name);
  });
  if (!others.empty() && !marked.empty())
    others.append(",").append(marked);
  return others;
}

} // namespace

string known_host_name(std::string_view host, int port) {
  return port == schemes::sftp.default_port ? string(host) : wexa::format("[%s]:%d", host, port);
}

vector<known_host> find_known_hosts(std::string_view text, std::string_view name,
                                    hashed_name_test hash_matches) {
  vector<known_host> entries;
  for_each_entry(text, [&](std::string_view listed, const line_fields& fields) {
    if (listed.starts_with(hashed_prefix) ? hash_matches(listed, name) : listed == name)
      entries.push_back({string(listed), string(fields.algorithm), string(fields.key)});
  });
  return entries;
}

vector<known_host> find_revoked_keys(std::string_view text, std::span<const std::string_view> names,
                                     hashed_name_test hash_matches) {
  vector<known_host> revoked;
  while (!text.empty()) {
    const auto fields = split_line(take_line(text));
    if (fields.marker == revoked_marker && std::ranges::any_of(names, [&](std::string_view name) {
          return patterns_match(fields.names, name, hash_matches);
        }))
      revoked.push_back({string(fields.names), string(fields.algorithm), string(fields.key)});
  }
  return revoked;
}

vector<std::string_view> invalid_host_patterns(std::string_view text) {
  vector<std::string_view> names;
  for_each_entry(text, [&](std::string_view name, const line_fields&) {
    if (name.starts_with('[') && !contains(name, "]:"))
      names.push_back(name);
  });
  return names;
}

known_host_match match_known_host(std::span<const known_host> entries, std::string_view algorithm,
                                  std::string_view key) {
  if (entries.empty())
    return {WEXAKEYMATCH_NOT_FOUND, nullptr};
  const known_host* same_kind = nullptr;
  for (const auto& entry : entries) {
    if (entry.algorithm != algorithm)
      continue;
    if (entry.key == key)
      return {WEXAKEYMATCH_OK, &entry};
    if (!same_kind)
      same_kind = &entry;
  }
  return {WEXAKEYMATCH_MISMATCH, same_kind ? same_kind : &entries.front()};
}

string without_known_host(std::string_view text, const known_host& unwanted) {
  string kept;
  while (!text.empty()) {
    const auto line = take_line(text);
    const auto fields = split_line(line);
    if (fields.key != unwanted.key || !fields.marker.empty())
      kept += line;
    else if (const auto others = without_name(fields.names, unwanted.name); !others.empty())
      kept.append(others).append(trim_front(line).substr(fields.names.size()));
  }
  return kept;
}

string known_host_addition(std::string_view text, const known_host& added) {
  return wexa::format("%s%s %s %s\n", text.empty() || text.ends_with('\n') ? "" : "\n", added.name,
                      added.algorithm, added.key);
}

} // namespace wexa
