// The known-hosts file on the disk, which may be large, shared with other programs and reached
// through a link.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/text.h"

namespace wexa {

/// Far more than any real file holds: 300,000 hosts take some 30 MB. A path that never ends, such
/// as /dev/zero, must not take all memory.
inline constexpr std::size_t max_known_hosts_bytes = std::size_t{64} << 20;

enum class file_read { done, failed, too_large };

/// The whole file into `text`, unless it holds more than max_known_hosts_bytes.
[[nodiscard]] file_read read_known_hosts(const string& path, string& text);

[[nodiscard]] bool append_known_hosts(const string& path, std::string_view text);

/// Puts `text` in the place of the file's at one stroke: it is written beside the file, with the
/// file's mode, and takes its place only once all of it is on the disk. So a failure, as on a full
/// disk, leaves the file as it was. Through a link, the link stays and its target is replaced.
[[nodiscard]] bool replace_known_hosts(const string& path, std::string_view text);

} // namespace wexa
