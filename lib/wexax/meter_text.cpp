#include "wexax/meter_text.h"

namespace wexax {

fixed_text<6> size_text(wexa_off_t bytes) {
  using text = fixed_text<6>;
  if (bytes < 100000)
    return text("%5lld", bytes);

  wexa_off_t unit = 1024;
  for (const char suffix : std::string_view("kMGT")) {
    // A tenth of the unit rounds down, so the last few bytes before a whole one would read as ten.
    if (bytes < 100 * unit && contains("MG", suffix))
      return text("%2lld.%lld%c", bytes / unit, std::min(bytes % unit / (unit / 10), 9LL), suffix);
    if (bytes < 10000 * unit)
      return text("%4lld%c", bytes / unit, suffix);
    unit *= 1024;
  }
  return text("%4lldP", bytes / unit);
}

fixed_text<9> time_text(wexa_off_t seconds) {
  using text = fixed_text<9>;
  if (seconds <= 0)
    return text("--:--:--");
  const auto hours = seconds / 3600;
  if (hours <= 99)
    return text("%2lld:%02lld:%02lld", hours, seconds / 60 % 60, seconds % 60);
  const auto days = hours / 24;
  return days <= 999 ? text("%3lldd %02lldh", days, hours % 24) : text("%7lldd", days);
}

} // namespace wexax
