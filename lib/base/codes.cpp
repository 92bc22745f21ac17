/*
 * Turns result codes and system error numbers into readable text. Each family of codes has its own
 * table, and the code_text overloads pass the right one to find_text, which searches it and falls
 * back to a fixed text for a code without a row. Those results are string literals, so they last
 * for the whole run and nobody frees them. errno_text instead asks the system, evens out the two
 * forms of strerror_r, trims the line end and returns the text by value, with errno put back.
 */
#include "base/codes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

namespace wexa {
namespace {

// One table row. The code's type is a parameter so that each table holds the codes of a single
// family and find_text can insist that table and code match.
template <class Code>
struct code_row {
  Code code;
  // This pointer itself is handed out to callers, so it must point to text that is never freed,
  // such as a literal.
  const char* text;
};

// Rows are found by their code and not by their position, so their order is free and gaps in the
// numbers do no harm. A code without a row here reads as "Unknown error".
constexpr code_row<WEXAcode> transfer_texts[] = {
    {WEXAE_OK, "No error"},
    {WEXAE_UNSUPPORTED_PROTOCOL, "Unsupported protocol"},
    {WEXAE_INIT_FAILED, "Failed initialization"},
    {WEXAE_BAD_URL, "URL using bad/illegal format or missing URL"},
    {WEXAE_NOT_BUILT_IN, "A requested feature, protocol or option was not found built-in in this "
                         "libwexa due to a build-time decision."},
    {WEXAE_PROXY_UNRESOLVED, "Could not resolve proxy name"},
    {WEXAE_HOST_UNRESOLVED, "Could not resolve hostname"},
    {WEXAE_CONNECT_FAILED, "Could not connect to server"},
    {WEXAE_BAD_REPLY, "Weird server reply"},
    {WEXAE_ACCESS_DENIED, "Access denied to remote resource"},
    {WEXAE_FTP_ACCEPT_FAILED, "FTP: The server failed to connect to data port"},
    {WEXAE_FTP_BAD_PASS_REPLY, "FTP: unknown PASS reply"},
    {WEXAE_FTP_ACCEPT_TIMEOUT, "FTP: Accepting server connect has timed out"},
    {WEXAE_FTP_BAD_PASV_REPLY, "FTP: unknown PASV reply"},
    {WEXAE_FTP_BAD_227_REPLY, "FTP: unknown 227 response format"},
    {WEXAE_FTP_BAD_PASV_HOST, "FTP: cannot figure out the host in the PASV response"},
    {WEXAE_HTTP2_FRAMING, "Error in the HTTP2 framing layer"},
    {WEXAE_FTP_TYPE_FAILED, "FTP: could not set file type"},
    {WEXAE_PARTIAL_FILE, "Transferred a partial file"},
    {WEXAE_FTP_RETR_FAILED, "FTP: could not retrieve (RETR failed) the specified file"},
    {WEXAE_QUOTE_FAILED, "Quote command returned error"},
    {WEXAE_HTTP_ERROR_STATUS, "HTTP response code said error"},
    {WEXAE_WRITE_FAILED, "Failed writing received data to disk/application"},
    {WEXAE_UPLOAD_FAILED, "Upload failed (at start/before it took off)"},
    {WEXAE_READ_FAILED, "Failed to open/read local data from file/application"},
    {WEXAE_OUT_OF_MEMORY, "Out of memory"},
    {WEXAE_TIMED_OUT, "Timeout was reached"},
    {WEXAE_FTP_PORT_FAILED, "FTP: command PORT failed"},
    {WEXAE_FTP_REST_FAILED, "FTP: command REST failed"},
    {WEXAE_RANGE_FAILED, "Requested range was not delivered by the server"},
    {WEXAE_POST_SETUP_FAILED, "Internal problem setting up the POST"},
    {WEXAE_TLS_CONNECT_FAILED, "SSL connect error"},
    {WEXAE_RESUME_FAILED, "Could not resume download"},
    {WEXAE_FILE_UNREADABLE, "Could not read a file:// file"},
    {WEXAE_LDAP_BIND_FAILED, "LDAP: cannot bind"},
    {WEXAE_LDAP_SEARCH_FAILED, "LDAP: search failed"},
    {WEXAE_FUNCTION_MISSING, "A required function in the library was not found"},
    {WEXAE_ABORTED, "Operation was aborted by an application callback"},
    {WEXAE_BAD_ARGUMENT, "A libwexa function was given a bad argument"},
    {WEXAE_BIND_FAILED, "Failed binding local connection end"},
    {WEXAE_TOO_MANY_REDIRECTS, "Number of redirects hit maximum amount"},
    {WEXAE_UNKNOWN_OPTION, "An unknown option was passed in to libwexa"},
    {WEXAE_MALFORMED_OPTION, "Malformed option provided in a setopt"},
    {WEXAE_EMPTY_REPLY, "Server returned nothing (no headers, no data)"},
    {WEXAE_TLS_ENGINE_NOT_FOUND, "SSL crypto engine not found"},
    {WEXAE_TLS_ENGINE_DEFAULT_FAILED, "Can not set SSL crypto engine as default"},
    {WEXAE_SEND_FAILED, "Failed sending data to the peer"},
    {WEXAE_RECV_FAILED, "Failure when receiving data from the peer"},
    {WEXAE_TLS_BAD_CLIENT_CERT, "Problem with the local SSL certificate"},
    {WEXAE_TLS_BAD_CIPHER, "Could not use specified SSL cipher"},
    {WEXAE_PEER_NOT_VERIFIED, "SSL peer certificate or SSH remote key was not OK"},
    {WEXAE_BAD_ENCODING, "Unrecognized or bad HTTP Content or Transfer-Encoding"},
    {WEXAE_FILE_TOO_LARGE, "Maximum file size exceeded"},
    {WEXAE_TLS_LEVEL_FAILED, "Requested SSL level failed"},
    {WEXAE_REWIND_FAILED, "Send failed since rewinding of the data stream failed"},
    {WEXAE_TLS_ENGINE_INIT_FAILED, "Failed to initialise SSL crypto engine"},
    {WEXAE_LOGIN_DENIED, "Login denied"},
    {WEXAE_TFTP_NOT_FOUND, "TFTP: File Not Found"},
    {WEXAE_TFTP_ACCESS_DENIED, "TFTP: Access Violation"},
    {WEXAE_REMOTE_DISK_FULL, "Disk full or allocation exceeded"},
    {WEXAE_TFTP_ILLEGAL_OPERATION, "TFTP: Illegal operation"},
    {WEXAE_TFTP_UNKNOWN_ID, "TFTP: Unknown transfer ID"},
    {WEXAE_REMOTE_FILE_EXISTS, "Remote file already exists"},
    {WEXAE_TFTP_UNKNOWN_USER, "TFTP: No such user"},
    {WEXAE_TLS_BAD_CA, "Problem with the SSL CA cert (path? access rights?)"},
    {WEXAE_REMOTE_FILE_NOT_FOUND, "Remote file not found"},
    {WEXAE_SSH_FAILED, "Error in the SSH layer"},
    {WEXAE_TLS_SHUTDOWN_FAILED, "Failed to shut down the SSL connection"},
    {WEXAE_WOULD_BLOCK, "Socket not ready for send/recv"},
    {WEXAE_TLS_BAD_CRL, "Failed to load CRL file (path? access rights?, format?)"},
    {WEXAE_TLS_WRONG_ISSUER, "Issuer check against peer certificate failed"},
    {WEXAE_FTP_PRET_FAILED, "FTP: The server did not accept the PRET command."},
    {WEXAE_RTSP_BAD_CSEQ, "RTSP CSeq mismatch or invalid CSeq"},
    {WEXAE_RTSP_BAD_SESSION, "RTSP session error"},
    {WEXAE_FTP_BAD_LISTING, "Unable to parse FTP file list"},
    {WEXAE_CHUNK_CALLBACK_FAILED, "Chunk callback failed"},
    {WEXAE_CONNECTION_LIMIT, "The max connection limit is reached"},
    {WEXAE_TLS_PIN_MISMATCH, "SSL public key does not match pinned public key"},
    {WEXAE_TLS_BAD_CERT_STATUS, "SSL server certificate status verification FAILED"},
    {WEXAE_HTTP2_STREAM_FAILED, "Stream error in the HTTP/2 framing layer"},
    {WEXAE_IN_CALLBACK, "API function called from within callback"},
    {WEXAE_AUTH_FAILED, "An authentication function returned an error"},
    {WEXAE_HTTP3_FAILED, "HTTP/3 error"},
    {WEXAE_QUIC_CONNECT_FAILED, "QUIC connection error"},
    {WEXAE_PROXY_FAILED, "proxy handshake error"},
    {WEXAE_TLS_CLIENT_CERT_REQUIRED, "SSL Client Certificate required"},
    {WEXAE_POLL_FAILED, "Unrecoverable error in select/poll"},
    {WEXAE_TOO_LARGE, "A value or data field grew larger than allowed"},
    {WEXAE_ECH_FAILED, "ECH attempted but failed"},
};

constexpr code_row<WEXAMcode> multi_texts[] = {
    {WEXAME_RUN_AGAIN, "Please call wexa_multi_perform() soon"},
    {WEXAME_OK, "No error"},
    {WEXAME_BAD_HANDLE, "Invalid multi handle"},
    {WEXAME_BAD_TRANSFER, "Invalid easy handle"},
    {WEXAME_OUT_OF_MEMORY, "Out of memory"},
    {WEXAME_INTERNAL_ERROR, "Internal error"},
    {WEXAME_BAD_SOCKET, "Invalid socket argument"},
    {WEXAME_UNKNOWN_OPTION, "Unknown option"},
    {WEXAME_ALREADY_ATTACHED, "The easy handle is already added to a multi handle"},
    {WEXAME_IN_CALLBACK, "API function called from within callback"},
    {WEXAME_WAKE_FAILED, "Wakeup is unavailable or failed"},
    {WEXAME_BAD_ARGUMENT, "A libwexa function was given a bad argument"},
    {WEXAME_ABORTED, "Operation was aborted by an application callback"},
    {WEXAME_POLL_FAILED, "Unrecoverable error in select/poll"},
};

constexpr code_row<WEXASHcode> share_texts[] = {
    {WEXASHE_OK, "No error"},
    {WEXASHE_UNKNOWN_OPTION, "Unknown share option"},
    {WEXASHE_IN_USE, "Share currently in use"},
    {WEXASHE_BAD_HANDLE, "Invalid share handle"},
    {WEXASHE_OUT_OF_MEMORY, "Out of memory"},
    {WEXASHE_NOT_BUILT_IN, "Feature not enabled in this library"},
};

constexpr code_row<WEXAUcode> url_texts[] = {
    {WEXAUE_OK, "No error"},
    {WEXAUE_BAD_HANDLE, "An invalid WEXAU pointer was passed as argument"},
    {WEXAUE_BAD_POINTER, "An invalid 'part' argument was passed as argument"},
    {WEXAUE_MALFORMED, "Malformed input to a URL function"},
    {WEXAUE_BAD_PORT, "Port number was not a decimal number between 0 and 65535"},
    {WEXAUE_UNSUPPORTED_SCHEME, "Unsupported URL scheme"},
    {WEXAUE_DECODE_FAILED, "URL decode error, most likely because of rubbish in the input"},
    {WEXAUE_OUT_OF_MEMORY, "A memory function failed"},
    {WEXAUE_USER_NOT_ALLOWED, "Credentials was passed in the URL when prohibited"},
    {WEXAUE_UNKNOWN_PART, "An unknown part ID was passed to a URL API function"},
    {WEXAUE_NO_SCHEME, "No scheme part in the URL"},
    {WEXAUE_NO_USER, "No user part in the URL"},
    {WEXAUE_NO_PASSWORD, "No password part in the URL"},
    {WEXAUE_NO_OPTIONS, "No options part in the URL"},
    {WEXAUE_NO_HOST, "No host part in the URL"},
    {WEXAUE_NO_PORT, "No port part in the URL"},
    {WEXAUE_NO_QUERY, "No query part in the URL"},
    {WEXAUE_NO_FRAGMENT, "No fragment part in the URL"},
    {WEXAUE_NO_ZONEID, "No zoneid part in the URL"},
    {WEXAUE_BAD_FILE_URL, "Bad file:// URL"},
    {WEXAUE_BAD_FRAGMENT, "Bad fragment"},
    {WEXAUE_BAD_HOST, "Bad hostname"},
    {WEXAUE_BAD_IPV6, "Bad IPv6 address"},
    {WEXAUE_BAD_LOGIN, "Bad login part"},
    {WEXAUE_BAD_PASSWORD, "Bad password"},
    {WEXAUE_BAD_PATH, "Bad path"},
    {WEXAUE_BAD_QUERY, "Bad query"},
    {WEXAUE_BAD_SCHEME, "Bad scheme"},
    {WEXAUE_BAD_SLASHES, "Unsupported number of slashes following scheme"},
    {WEXAUE_BAD_USER, "Bad user"},
    {WEXAUE_NO_IDN, "libwexa lacks IDN support"},
    {WEXAUE_TOO_LARGE, "A value or data field is larger than allowed"},
};

// Taking the array by reference lets the compiler deduce Count, so a table can grow without a
// length to keep in step. The search is linear and stops at the first match, so a second row for
// the same code would never be seen.
template <class Code, std::size_t Count>
const char* find_text(const code_row<Code> (&rows)[Count], Code code, const char* unknown) {
  // The projection compares only the code of each row: WEXAE_BAD_URL passes three rows of
  // transfer_texts and stops at the fourth.
  const auto* row = std::ranges::find(rows, code, &code_row<Code>::code);
  return row != std::end(rows) ? row->text : unknown;
}

// strerror_r has two signatures: POSIX's fills the buffer, GNU's returns the text.
[[maybe_unused]] const char* strerror_result(int failed, const char* buffer) {
  // Chosen when strerror_r returns an int. Nonzero means failure, such as an unknown number, and
  // the null tells errno_text to write its own text.
  return failed ? nullptr : buffer;
}
// Chosen when strerror_r returns a pointer. That text may be a constant string elsewhere, with the
// buffer left unwritten, so the buffer is ignored. The compiler picks one of the two overloads,
// and maybe_unused quiets the warning about the other.
[[maybe_unused]] const char* strerror_result(const char* text, const char* /*buffer*/) {
  return text;
}

// Cuts the text at the last line_end, along with anything after it, if that stands at min_position
// or later. An earlier one is left alone, so a cut keeps at least min_position characters.
std::string_view cut_at_last(std::string_view text, char line_end, std::size_t min_position) {
  const auto position = text.rfind(line_end);
  // Without a match rfind gives npos, the largest value, which passes the test; substr(0, npos) is
  // then the whole text, so that case needs no branch of its own.
  return position >= min_position ? text.substr(0, position) : text;
}

} // namespace

// The argument's type alone selects the table, so a code must stay in its own type on the way
// here: one number can mean different things in two families.
const char* code_text(WEXAcode code) {
  return find_text(transfer_texts, code, "Unknown error");
}

const char* code_text(WEXAMcode code) {
  return find_text(multi_texts, code, "Unknown error");
}

// The fallback names the type here, unlike the two above, so the text shows which family the stray
// number was taken for.
const char* code_text(WEXASHcode code) {
  return find_text(share_texts, code, "WEXASHcode unknown");
}

const char* code_text(WEXAUcode code) {
  return find_text(url_texts, code, "WEXAUcode unknown");
}

system_text errno_text(int error) {
  // strerror_r may set errno itself, while the caller may still need the value it had.
  const int saved_errno = errno;
  char buffer[system_text::capacity];
  // The overload is picked by the return type of strerror_r. Afterwards text points into buffer or
  // to a string of the system's, or is null on failure, so it must be copied before this function
  // returns.
  const char* text = strerror_result(strerror_r(error, buffer, sizeof buffer), buffer);
  errno = saved_errno;
  // The number stays in the text, so a failed lookup of 9999 still reads "Unknown error 9999".
  if (!text)
    return system_text("Unknown error %d", error);
  // The "\n" must go first, as it comes last in "\r\n": from "Bad\r\n" the inner cut drops the
  // "\n" at position 4 and the outer one the "\r" at 3, leaving "Bad". In a bare "\r\n" they stand
  // at 1 and 0, below the two minimums, so it stays as it is. The "%s" keeps a percent sign in the
  // message from being read as a format.
  return system_text("%s", cut_at_last(cut_at_last(text, '\n', 2), '\r', 1));
}

} // namespace wexa
