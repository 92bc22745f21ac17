// SFTP directory listings, which are written as the entries come in.
#include "ssh/errors.h"
#include "ssh/machine.h"

namespace wexa {
namespace {

// The file type is part of the permissions, which a server may leave out. An entry without them is
// treated as no link.
bool is_link(const LIBSSH2_SFTP_ATTRIBUTES& attributes) {
  return (attributes.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) &&
         LIBSSH2_SFTP_S_ISLNK(attributes.permissions);
}

} // namespace

ssh_state ssh_machine::sftp_list_open() {
  if (transfer_.req.body_unwanted)
    return stop;
  const int error = sftp_open(0, 0, LIBSSH2_SFTP_OPENDIR);
  if (blocks(error))
    return wait();
  if (!error)
    return &self::sftp_list_entry;
  return close_with_status(error, "Could not open directory for reading: %s");
}

// Handles one entry per round: from here to sftp_list_line, for links by way of sftp_list_link,
// and back again. A length of 0 marks the end of the directory and leads to the closing of the
// handle.
ssh_state ssh_machine::sftp_list_entry() {
  auto& listing = request();
  const auto name_room = listing.name.room();
  const auto long_entry = listing.long_entry.room();
  LIBSSH2_SFTP_ATTRIBUTES attributes{};
  const int length = libssh2_sftp_readdir_ex(ssh_.handle, name_room.data(), name_room.size(),
                                             long_entry.data(), long_entry.size(), &attributes);
  if (blocks(length))
    return wait();
  if (length == 0)
    return &self::sftp_handle_close;
  if (length == LIBSSH2_ERROR_BUFFER_TOO_SMALL)
    return close_with(entry_too_long());
  if (length < 0)
    return close_with_status(length, "Could not open remote file for reading: %s :: %d", length);

  const std::string_view name(name_room.data(), length);
  const bool names_only = transfer_.state.list_only;
  listing.line.clear();
  if (const auto code = listing.line.append(names_only ? name : long_entry.data()))
    return close_with(code);
  if (names_only || !is_link(attributes))
    return &self::sftp_list_line;
  // The path has to be built now, because reading the link overwrites the buffer that holds the
  // name. The directory path ends in a slash, so "/home/a/" and "b" give "/home/a/b".
  listing.link_path.clear();
  if (const auto code = listing.link_path.printf("%s%s", listing.path, name))
    return close_with(code);
  return &self::sftp_list_link;
}

ssh_state ssh_machine::sftp_list_link() {
  auto& listing = request();
  const int length = sftp_readlink(listing.link_path.view());
  if (blocks(length))
    return wait();
  // A link that cannot be read, or whose target is longer than any path, is listed without one.
  if (length <= 0)
    return &self::sftp_list_line;
  // The target is cut off by its length. A link to "/usr/bin" gets " -> /usr/bin" added to its
  // long entry.
  const auto code =
      listing.line.printf(" -> %s", std::string_view(listing.name.room().data(), length));
  return code ? close_with(code) : &self::sftp_list_line;
}

ssh_state ssh_machine::sftp_list_line() {
  auto& line = request().line;
  // Both kinds of entry meet here, with the line complete but for its end. It is written out
  // before the next entry is read, so the listing as a whole is never held in memory.
  auto code = line.append('\n');
  if (!code)
    code = client_write(transfer_, write_kind::body, line.view());
  return code ? close_with(code) : &self::sftp_list_entry;
}

WEXAcode ssh_machine::entry_too_long() {
  return fail(transfer_, WEXAE_TOO_LARGE, "A directory entry takes more than %zu bytes",
              entry_buffer::max_length);
}

} // namespace wexa
