#include "ftp/path.h"

namespace wexa::ftp {
namespace {

/// `directory` is empty or ends with a slash, which only the root keeps.
std::string_view without_last_slash(std::string_view directory) {
  return directory.size() > 1 ? directory.substr(0, directory.size() - 1) : directory;
}

vector<string> split_segments(std::string_view directory) {
  vector<string> segments;
  if (directory.starts_with('/'))
    segments.emplace_back("/");
  while (!directory.empty()) {
    if (const auto segment = take_until(directory, "/"); !segment.empty())
      segments.emplace_back(segment);
    consume(directory, '/');
  }
  return segments;
}

} // namespace

std::optional<url_type> take_type_suffix(std::string_view& path) {
  constexpr std::string_view marker = ";type=";
  const auto start = path.find(marker);
  if (start == path.npos)
    return std::nullopt;
  const auto letter = path.substr(start + marker.size());
  path = path.substr(0, start);
  if (starts_with_ignoring_case(letter, "a"))
    return url_type::ascii;
  return starts_with_ignoring_case(letter, "d") ? url_type::directory : url_type::binary;
}

remote_path remote_path::split(std::string_view decoded, ftp_file_method method) {
  const auto directory = decoded.substr(0, decoded.rfind('/') + 1);
  const auto name = decoded.substr(directory.size());

  remote_path path;
  if (!name.empty())
    path.file.emplace(method == ftp_file_method::no_cwd ? decoded : name);

  if (method == ftp_file_method::no_cwd) {
    path.list_argument = without_last_slash(directory);
    if (!decoded.starts_with('/'))
      path.working_directory.emplace();
    return path;
  }

  path.working_directory.emplace(directory);
  if (method != ftp_file_method::single_cwd)
    path.dirs = split_segments(directory);
  else if (!directory.empty())
    path.dirs.emplace_back(without_last_slash(directory));
  return path;
}

} // namespace wexa::ftp
