#include "ftp/records.h"

#include <array>

#include "url/escape.h"

namespace wexa::ftp {
namespace {

// clang-format off
constexpr auto state_names = std::to_array<std::string_view>({
    "STOP", "WAIT220", "AUTH", "USER", "PASS", "ACCT", "PBSZ", "PROT", "CCC", "PWD", "SYST",
    "NAMEFMT", "QUOTE", "RETR_PREQUOTE", "STOR_PREQUOTE", "POSTQUOTE", "CWD", "MKD", "MDTM", "TYPE",
    "LIST_TYPE", "RETR_TYPE", "STOR_TYPE", "SIZE", "RETR_SIZE", "STOR_SIZE", "REST", "RETR_REST",
    "PORT", "PRET", "PASV", "LIST", "RETR", "STOR", "QUIT"});
// clang-format on
static_assert(state_names.size() == static_cast<std::size_t>(ftp_state::quit) + 1);

std::string_view name_of(ftp_state state) {
  return state_names[static_cast<std::size_t>(state)];
}

} // namespace

bool login_settings::operator==(const login_settings& other) const {
  return equal_timing_safe(account, other.account) && equal_timing_safe(alt_user, other.alt_user) &&
         use_ssl == other.use_ssl && ccc == other.ccc;
}

ftp_conn::ftp_conn(connection& conn, const settings& set)
    : control(conn), login{set.ftp_account, set.ftp_alternative_to_user, set.use_ssl,
                           set.ftp_ssl_ccc} {}

void ftp_conn::set_state(WEXA& transfer, ftp_state next) {
  if (next != state)
    trace(transfer, trace_topic::ftp, "[%s] -> [%s]", state_name(), name_of(next));
  state = next;
}

std::string_view ftp_conn::state_name() const {
  return name_of(state);
}

WEXAcode parse_url_path(WEXA& transfer, std::string_view encoded, ftp_file_method method,
                        remote_path& target) {
  const auto decoded = percent_decode(encoded, refuse::control);
  if (!decoded)
    return fail_on_control_characters(transfer);
  target = remote_path::split(*decoded, method);
  return WEXAE_OK;
}

WEXAcode fail_on_control_characters(WEXA& transfer) {
  return fail(transfer, WEXAE_BAD_URL, "path contains control characters");
}

} // namespace wexa::ftp
