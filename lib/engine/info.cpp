/*
 * Answers a program's questions about a transfer from tables that pair an id with a function, one
 * table for each answer type. info_get() searches them in turn, and the table that holds the id
 * decides the type written through the caller's pointer. The table of doubles computes nothing of
 * its own: its functions look up a row of offset_rows and convert its answer.
 */
#include "engine/info.h"

#include "engine/conn_pool.h"
#include "vtls/tls.h"
#include "wexax/number.h"

namespace wexa {
namespace {

template <class Answer>
struct info_row {
  WEXAinfo id;
  Answer (*answer)(WEXA&) = [](WEXA&) { return Answer{}; };
};

// A custom request wins over everything, so "DELETE" with no_body set still answers "DELETE". That
// text belongs to the settings and lasts only as long as they keep it. Methods without a case of
// their own are reported as GET.
const char* method_name(WEXA& transfer) {
  const auto method = transfer.state.method;
  if (transfer.set.custom_request)
    return transfer.set.custom_request->c_str();
  if (transfer.set.no_body || method == request_method::head)
    return "HEAD";
  if (is_post(method))
    return "POST";
  return method == request_method::put ? "PUT" : "GET";
}

// The version is stored as major times ten plus minor, so 11 is HTTP/1.1. Any other value, such as
// that before a response, answers NONE.
long seen_http_version(WEXA& transfer) {
  switch (transfer.info.http_version) {
  case 10:
    return WEXA_HTTP_VERSION_1_0;
  case 11:
    return WEXA_HTTP_VERSION_1_1;
  default:
    return WEXA_HTTP_VERSION_NONE;
  }
}

// Either the server said so with a 304, or the flag was set on the transfer; the bool becomes 1 or
// 0.
long condition_unmet(WEXA& transfer) {
  constexpr int not_modified = 304;
  return transfer.info.response_code == not_modified || transfer.info.condition_unmet;
}

template <WEXAinfo Id>
void* tls_internals(WEXA& transfer) {
  // The program gets a pointer, so the answer has to live in the transfer. Both TLS ids share this
  // one place: asking for the second overwrites what the pointer from the first shows.
  transfer.state.tls_internals = {tls_backend_identity().id,
                                  tls_internals_get(transfer, socket_index::primary, Id)};
  return &transfer.state.tls_internals;
}

// The phase is a template argument because a row's function takes nothing but the transfer. The
// answer is in microseconds.
template <microseconds phase_times::*Phase>
wexa_off_t phase_time(WEXA& transfer) {
  return (transfer.progress.times.*Phase).count();
}

// A row without a function answers null or 0.

constexpr info_row<const char*> text_rows[] = {
    {WEXAINFO_EFFECTIVE_URL, [](WEXA& t) { return view_or_empty(t.state.url).data(); }},
    {WEXAINFO_CONTENT_TYPE, [](WEXA& t) { return c_str_or_null(t.info.content_type); }},
    {WEXAINFO_PRIVATE, [](WEXA& t) { return static_cast<const char*>(t.set.private_data); }},
    {WEXAINFO_FTP_ENTRY_PATH, [](WEXA& t) { return c_str_or_null(t.state.entry_path); }},
    {WEXAINFO_REDIRECT_URL, [](WEXA& t) { return c_str_or_null(t.info.redirect_url); }},
    {WEXAINFO_REMOTE_IP, [](WEXA& t) { return t.info.ends.remote.ip.c_str(); }},
    {WEXAINFO_LOCAL_IP, [](WEXA& t) { return t.info.ends.local.ip.c_str(); }},
    {WEXAINFO_SCHEME, [](WEXA& t) { return t.info.scheme ? t.info.scheme->name.data() : nullptr; }},
    {WEXAINFO_METHOD, method_name},
    {WEXAINFO_REFERER, [](WEXA& t) { return c_str_or_null(t.state.referer); }},
    {WEXAINFO_CA_BUNDLE, [](WEXA&) { return build::ca_bundle; }},
    {WEXAINFO_RESERVED_TEXT_24},
    {WEXAINFO_RESERVED_TEXT_3E},
};

// Counters that may be wider than long go through saturate<long>() rather than a plain cast, as
// long has only 32 bits on some platforms, Windows among them.
constexpr info_row<long> long_rows[] = {
    {WEXAINFO_RESPONSE_CODE, [](WEXA& t) -> long { return t.info.response_code; }},
    {WEXAINFO_SIZE_HEADER, [](WEXA& t) { return saturate<long>(t.info.header_size); }},
    {WEXAINFO_SIZE_REQUEST, [](WEXA& t) { return saturate<long>(t.info.request_size); }},
    {WEXAINFO_SSL_VERIFY_RESULT, [](WEXA& t) { return t.state.tls_verify_result; }},
    {WEXAINFO_FILE_TIME_LONG, [](WEXA& t) { return saturate<long>(t.info.file_time); }},
    {WEXAINFO_NUM_REDIRECTS, [](WEXA& t) { return t.state.redirects; }},
    {WEXAINFO_OS_ERROR, [](WEXA& t) -> long { return t.state.os_error; }},
    {WEXAINFO_NUM_CONNECTS, [](WEXA& t) { return t.info.connections_made; }},
    {WEXAINFO_SOCKET_LONG, [](WEXA& t) -> long { return getconnectinfo(t); }},
    {WEXAINFO_CONDITION_UNMET, condition_unmet},
    {WEXAINFO_REMOTE_PORT, [](WEXA& t) -> long { return t.info.ends.remote.port; }},
    {WEXAINFO_LOCAL_PORT, [](WEXA& t) -> long { return t.info.ends.local.port; }},
    {WEXAINFO_HTTP_VERSION, seen_http_version},
    {WEXAINFO_PROTOCOL, [](WEXA& t) { return t.info.scheme ? t.info.scheme->protocol : 0; }},
    {WEXAINFO_TUNNEL_RESPONSE_CODE},
    {WEXAINFO_HTTP_AUTH_OFFERED},
    {WEXAINFO_PROXY_AUTH_OFFERED},
    {WEXAINFO_PROXY_SSL_VERIFY_RESULT},
    {WEXAINFO_PROXY_ERROR},
    {WEXAINFO_PROXY_USED},
    {WEXAINFO_RESERVED_LONG_25},
    {WEXAINFO_RESERVED_LONG_26},
    {WEXAINFO_RESERVED_LONG_27},
};

// release() gives up the engine list, so it becomes the caller's to free. The TLS answers point
// into the transfer and must not be freed.
constexpr info_row<void*> pointer_rows[] = {
    {WEXAINFO_SSL_ENGINES, [](WEXA&) -> void* { return tls_engine_list().release(); }},
    {WEXAINFO_CERTINFO, [](WEXA& t) -> void* { return t.info.certificates.view(); }},
    {WEXAINFO_TLS_CONTEXT, tls_internals<WEXAINFO_TLS_CONTEXT>},
    {WEXAINFO_TLS_CONNECTION, tls_internals<WEXAINFO_TLS_CONNECTION>},
    {WEXAINFO_RESERVED_LIST_1C},
};

// The same call as for WEXAINFO_SOCKET_LONG, but without the narrowing to long, which cannot hold
// every socket handle on 64-bit Windows.
constexpr info_row<wexa_socket_t> socket_rows[] = {
    {WEXAINFO_SOCKET, [](WEXA& t) { return getconnectinfo(t); }},
};

// An expected size that is unknown answers -1, which keeps it apart from a known size of 0. The
// connection id falls back to the most recent one when the transfer holds no connection. Rows here
// also feed double_rows, so removing one breaks its double counterpart.
constexpr info_row<wexa_off_t> offset_rows[] = {
    {WEXAINFO_SIZE_UPLOAD, [](WEXA& t) { return t.progress.upload.bytes; }},
    {WEXAINFO_SIZE_DOWNLOAD, [](WEXA& t) { return t.progress.download.bytes; }},
    {WEXAINFO_SPEED_UPLOAD, [](WEXA& t) { return t.progress.upload.average_speed; }},
    {WEXAINFO_SPEED_DOWNLOAD, [](WEXA& t) { return t.progress.download.average_speed; }},
    {WEXAINFO_EXPECTED_UPLOAD, [](WEXA& t) { return t.progress.upload.expected.value_or(-1); }},
    {WEXAINFO_EXPECTED_DOWNLOAD, [](WEXA& t) { return t.progress.download.expected.value_or(-1); }},
    {WEXAINFO_FILE_TIME, [](WEXA& t) -> wexa_off_t { return t.info.file_time; }},
    {WEXAINFO_RETRY_AFTER, [](WEXA& t) -> wexa_off_t { return t.info.retry_after.count(); }},
    {WEXAINFO_XFER_ID, [](WEXA& t) { return t.id; }},
    {WEXAINFO_CONN_ID, [](WEXA& t) { return t.conn ? t.conn->id : t.state.recent_connection_id; }},
    {WEXAINFO_TIME_QUEUE, phase_time<&phase_times::queue>},
    {WEXAINFO_TIME_NAMELOOKUP, phase_time<&phase_times::name_lookup>},
    {WEXAINFO_TIME_CONNECT, phase_time<&phase_times::connect>},
    {WEXAINFO_TIME_APPCONNECT, phase_time<&phase_times::app_connect>},
    {WEXAINFO_TIME_PRETRANSFER, phase_time<&phase_times::pre_transfer>},
    {WEXAINFO_TIME_POSTTRANSFER, phase_time<&phase_times::post_transfer>},
    {WEXAINFO_TIME_STARTTRANSFER, phase_time<&phase_times::start_transfer>},
    {WEXAINFO_TIME_REDIRECT, phase_time<&phase_times::redirect>},
    {WEXAINFO_TIME_TOTAL, phase_time<&phase_times::total>},
};

template <WEXAinfo Exact, long Divisor = 1>
double as_double(WEXA& transfer) {
  // Exact must be an id in offset_rows, as the row found is used without a test for the end.
  const auto* row = std::ranges::find(offset_rows, Exact, &info_row<wexa_off_t>::id);
  // The cast comes before the division, which keeps the fraction: 1,500,000 microseconds over
  // 1,000,000 give 1.5. An unknown size stays -1.
  return static_cast<double>(row->answer(transfer)) / Divisor;
}

template <WEXAinfo Exact>
constexpr auto in_seconds = as_double<Exact, std::micro::den>;

// The queue and post-transfer times have no row here; they can be had only in microseconds.
constexpr info_row<double> double_rows[] = {
    {WEXAINFO_SIZE_UPLOAD_DOUBLE, as_double<WEXAINFO_SIZE_UPLOAD>},
    {WEXAINFO_SIZE_DOWNLOAD_DOUBLE, as_double<WEXAINFO_SIZE_DOWNLOAD>},
    {WEXAINFO_SPEED_UPLOAD_DOUBLE, as_double<WEXAINFO_SPEED_UPLOAD>},
    {WEXAINFO_SPEED_DOWNLOAD_DOUBLE, as_double<WEXAINFO_SPEED_DOWNLOAD>},
    {WEXAINFO_EXPECTED_UPLOAD_DOUBLE, as_double<WEXAINFO_EXPECTED_UPLOAD>},
    {WEXAINFO_EXPECTED_DOWNLOAD_DOUBLE, as_double<WEXAINFO_EXPECTED_DOWNLOAD>},
    {WEXAINFO_TIME_NAMELOOKUP_DOUBLE, in_seconds<WEXAINFO_TIME_NAMELOOKUP>},
    {WEXAINFO_TIME_CONNECT_DOUBLE, in_seconds<WEXAINFO_TIME_CONNECT>},
    {WEXAINFO_TIME_APPCONNECT_DOUBLE, in_seconds<WEXAINFO_TIME_APPCONNECT>},
    {WEXAINFO_TIME_PRETRANSFER_DOUBLE, in_seconds<WEXAINFO_TIME_PRETRANSFER>},
    {WEXAINFO_TIME_STARTTRANSFER_DOUBLE, in_seconds<WEXAINFO_TIME_STARTTRANSFER>},
    {WEXAINFO_TIME_REDIRECT_DOUBLE, in_seconds<WEXAINFO_TIME_REDIRECT>},
    {WEXAINFO_TIME_TOTAL_DOUBLE, in_seconds<WEXAINFO_TIME_TOTAL>},
};

// `out` has to point to an Answer, which nothing here can check. When the id is not in the table,
// `out` is left untouched, so the next table can be tried.
template <class Answer, std::size_t Count>
bool answer_from(const info_row<Answer> (&rows)[Count], WEXA& transfer, WEXAinfo id, void* out) {
  const auto* row = std::ranges::find(rows, id, &info_row<Answer>::id);
  if (row == std::end(rows))
    return false;
  *static_cast<Answer*>(out) = row->answer(transfer);
  return true;
}

} // namespace

WEXAcode info_get(WEXA& transfer, WEXAinfo id, void* out) {
  const auto answered = [&](const auto&... tables) {
    // The fold stops at the first table that has the id. WEXAINFO_TIME_TOTAL misses in five tables
    // and is answered by the last.
    return (answer_from(tables, transfer, id, out) || ...);
  };
  // A null `out` is refused before any table is searched, with the same code as an unknown id.
  // Rows without a function do count as known and give WEXAE_OK.
  return out && answered(text_rows, long_rows, double_rows, pointer_rows, socket_rows, offset_rows)
             ? WEXAE_OK
             : WEXAE_UNKNOWN_OPTION;
}

} // namespace wexa
