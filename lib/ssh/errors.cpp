/*
 * Translates libssh2's session errors by a switch, and SFTP statuses by a table that gives both a
 * result code and a text. Every input has an answer, as unlisted values fall back to
 * WEXAE_SSH_FAILED.
 */
#include "ssh/errors.h"

#include <algorithm>
#include <array>

#include <libssh2.h>
#include <libssh2_sftp.h>

namespace wexa {
namespace {

struct status_row {
  unsigned long status;
  const char* text;
  // Rows that name no result get this one, so only statuses with a closer match spell it out.
  WEXAcode result = WEXAE_SSH_FAILED;
};

constexpr auto statuses = std::to_array<status_row>({
    {LIBSSH2_FX_NO_SUCH_FILE, "No such file or directory", WEXAE_REMOTE_FILE_NOT_FOUND},
    {LIBSSH2_FX_PERMISSION_DENIED, "Permission denied", WEXAE_ACCESS_DENIED},
    {LIBSSH2_FX_FAILURE, "Operation failed"},
    {LIBSSH2_FX_BAD_MESSAGE, "Bad message from SFTP server"},
    {LIBSSH2_FX_NO_CONNECTION, "Not connected to SFTP server"},
    {LIBSSH2_FX_CONNECTION_LOST, "Connection to SFTP server lost"},
    {LIBSSH2_FX_OP_UNSUPPORTED, "Operation not supported by SFTP server"},
    {LIBSSH2_FX_INVALID_HANDLE, "Invalid handle"},
    {LIBSSH2_FX_NO_SUCH_PATH, "No such file or directory", WEXAE_REMOTE_FILE_NOT_FOUND},
    {LIBSSH2_FX_FILE_ALREADY_EXISTS, "File already exists", WEXAE_REMOTE_FILE_EXISTS},
    {LIBSSH2_FX_WRITE_PROTECT, "File is write protected", WEXAE_ACCESS_DENIED},
    {LIBSSH2_FX_NO_MEDIA, "No media"},
    {LIBSSH2_FX_NO_SPACE_ON_FILESYSTEM, "Disk full", WEXAE_REMOTE_DISK_FULL},
    {LIBSSH2_FX_QUOTA_EXCEEDED, "User quota exceeded", WEXAE_REMOTE_DISK_FULL},
    {LIBSSH2_FX_UNKNOWN_PRINCIPAL, "Unknown principle"},
    {LIBSSH2_FX_LOCK_CONFLICT, "File lock conflict", WEXAE_ACCESS_DENIED},
    {LIBSSH2_FX_DIR_NOT_EMPTY, "Directory not empty", WEXAE_QUOTE_FAILED},
    {LIBSSH2_FX_NOT_A_DIRECTORY, "Not a directory"},
    {LIBSSH2_FX_INVALID_FILENAME, "Invalid filename"},
    {LIBSSH2_FX_LINK_LOOP, "Link points to itself"},
});

// Returns a copy, so the row made up for an unlisted status does not dangle; the texts are string
// literals and outlive it. LIBSSH2_FX_QUOTA_EXCEEDED gives "User quota exceeded" with
// WEXAE_REMOTE_DISK_FULL, while LIBSSH2_FX_OK is not in the table and gives the unknown text with
// WEXAE_SSH_FAILED.
status_row find_status(unsigned long status) {
  const auto row = std::ranges::find(statuses, status, &status_row::status);
  return row == statuses.end() ? status_row{status, "Unknown error in libssh2"} : *row;
}

} // namespace

WEXAcode ssh_error_to_result(int error) {
  switch (error) {
  case LIBSSH2_ERROR_NONE:
    return WEXAE_OK;
  // Not a failure: the call has to be repeated once the socket is ready.
  case LIBSSH2_ERROR_EAGAIN:
    return WEXAE_WOULD_BLOCK;
  case LIBSSH2_ERROR_SOCKET_TIMEOUT:
  case LIBSSH2_ERROR_TIMEOUT:
    return WEXAE_TIMED_OUT;
  // Any SCP protocol error is reported as a missing remote file, whatever the server's reason was.
  case LIBSSH2_ERROR_SCP_PROTOCOL:
    return WEXAE_REMOTE_FILE_NOT_FOUND;
  // A failed authentication shares its result with the host key errors; only an expired password
  // becomes WEXAE_LOGIN_DENIED.
  case LIBSSH2_ERROR_PUBLICKEY_UNVERIFIED:
  case LIBSSH2_ERROR_AUTHENTICATION_FAILED:
  case LIBSSH2_ERROR_HOSTKEY_SIGN:
  case LIBSSH2_ERROR_HOSTKEY_INIT:
    return WEXAE_PEER_NOT_VERIFIED;
  case LIBSSH2_ERROR_PASSWORD_EXPIRED:
    return WEXAE_LOGIN_DENIED;
  case LIBSSH2_ERROR_SOCKET_SEND:
    return WEXAE_SEND_FAILED;
  case LIBSSH2_ERROR_ALLOC:
    return WEXAE_OUT_OF_MEMORY;
  case LIBSSH2_ERROR_SOCKET_NONE:
    return WEXAE_CONNECT_FAILED;
  default:
    return WEXAE_SSH_FAILED;
  }
}

WEXAcode sftp_status_to_result(unsigned long status) {
  return find_status(status).result;
}

const char* sftp_status_text(unsigned long status) {
  return find_status(status).text;
}

} // namespace wexa
