/*
 * Reads a date from text and writes one in the HTTP form. The reader takes one field at a time off
 * the front of rest_, and decides what it is by its first character and by the fields already set,
 * so order matters in places: a zone must follow a time or a year. A field that is unknown or
 * given twice fails the whole text. Year, month and day are required, while time and zone default
 * to midnight and UTC.
 */
#include "base/date.h"

#include <array>
#include <chrono>
#include <span>

#include "wexax/number.h"

namespace wexa {
namespace {

using namespace std::chrono;

constexpr std::array<std::string_view, 7> weekday_names{
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> month_names{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

struct named_zone {
  std::string_view name;
  hours offset;
};

constexpr named_zone named_zones[] = {
    {"GMT", 0h},   {"UT", 0h},    {"UTC", 0h},   {"EST", -5h},  {"EDT", -4h},  {"CST", -6h},
    {"CDT", -5h},  {"MST", -7h},  {"MDT", -6h},  {"PST", -8h},  {"PDT", -7h},  {"AKST", -9h},
    {"AKDT", -8h}, {"HST", -10h}, {"WET", 0h},   {"WEST", 1h},  {"BST", 1h},   {"CET", 1h},
    {"CEST", 2h},  {"MET", 1h},   {"MEST", 2h},  {"EET", 2h},   {"EEST", 3h},  {"MSK", 3h},
    {"JST", 9h},   {"KST", 9h},   {"AEST", 10h}, {"AEDT", 11h}, {"NZST", 12h}, {"NZDT", 13h}};

constexpr std::string_view abbreviated(std::string_view name) {
  return name.substr(0, 3);
}

std::optional<unsigned> find_name(std::span<const std::string_view> names, std::string_view word) {
  for (unsigned i = 0; i < names.size(); ++i)
    if (equal_ignoring_case(word, names[i]) || equal_ignoring_case(word, abbreviated(names[i])))
      return i;
  return std::nullopt;
}

std::optional<minutes> find_zone(std::string_view word) {
  // RFC 822 got the signs of the one-letter zones wrong, so RFC 5322 has them all read as UTC.
  if (word.size() == 1 && ascii_upper(word.front()) != 'J')
    return 0h;
  for (const auto& zone : named_zones)
    if (equal_ignoring_case(word, zone.name))
      return zone.offset;
  return std::nullopt;
}

/// The value of a few digits, which the caller has checked.
int value_of(std::string_view digits) {
  return parse_number<int>(digits).value_or(0);
}

/// Fills a field that must not be given twice.
template <class Field, class Value>
bool set_once(std::optional<Field>& field, Value value) {
  // exchange hands back the old value, so the result is true only if the field was empty. On a
  // repeat the new value is stored all the same, but the reader then gives up.
  return !std::exchange(field, Field(value));
}

/// The forms differ in little but the order of their fields, so each is known by its looks.
class date_reader {
public:
  explicit date_reader(std::string_view text) : rest_(trim(text)) {}

  std::optional<sys_seconds> read() {
    while (!rest_.empty())
      if (!read_field())
        return std::nullopt;
    if (!year_ || !month_ || !day_)
      return std::nullopt;
    const year_month_day date(*year_, *month_, *day_);
    if (!date.ok())
      return std::nullopt;
    // The offset is subtracted to reach UTC: 08:49 at +0100 becomes 07:49.
    return sys_days(date) + time_.value_or(0s) - zone_.value_or(0h);
  }

private:
  bool read_field() {
    const char first = rest_.front();
    if (is_alpha(first))
      return read_word(take_while(rest_, is_alpha));
    if (is_digit(first))
      return read_number(take_while(rest_, is_digit));
    rest_.remove_prefix(1);
    // A hyphen before the time and the year only separates, as in "06-Nov-1994".
    if (first == '+' || (first == '-' && (time_ || year_)))
      return read_offset(first == '-');
    // A remark in parentheses is skipped only after a zone; anywhere else it fails the text.
    if (first == '(' && zone_) { // "+0100 (CET)"
      take_until(rest_, ")");
      return consume(rest_, ')');
    }
    return is_blank(first) || first == ',' || first == '-';
  }

  bool read_word(std::string_view word) {
    // The weekday may be given once, but it is not compared with the date.
    if (const auto index = find_name(weekday_names, word))
      return set_once(weekday_, *index);
    // find_name counts from 0 and month from 1: "Nov" is found at 10 and stored as 11.
    if (const auto index = find_name(month_names, word))
      return set_once(month_, *index + 1);
    const auto zone = find_zone(word);
    return zone && (time_ || year_) && set_once(zone_, *zone);
  }

  bool read_number(std::string_view digits) {
    if (rest_.starts_with(':'))
      return read_time(digits);
    // Eight digits are a whole date: "19941106" is 6 November 1994.
    if (digits.size() == 8) {
      return set_once(year_, value_of(digits.substr(0, 4))) &&
             set_once(month_, value_of(digits.substr(4, 2))) &&
             set_once(day_, value_of(digits.substr(6)));
    }
    const int value = value_of(digits);
    // The first short number is the day, so in "06-Nov-94" the 06 is the day and the 94 falls
    // through to the year.
    if (digits.size() <= 2 && !day_)
      return set_once(day_, value);
    // Two-digit years split at 70: 69 becomes 2069 and 70 becomes 1970.
    if (digits.size() == 2)
      return set_once(year_, value + (value < 70 ? 2000 : 1900));
    return digits.size() == 4 && set_once(year_, value);
  }

  bool read_time(std::string_view hour) {
    consume(rest_, ':');
    const auto minute = take_while(rest_, is_digit);
    const auto second = consume(rest_, ':') ? take_while(rest_, is_digit) : "00";
    if (hour.size() > 2 || minute.size() != 2 || second.size() != 2)
      return false;
    const hours h(value_of(hour));
    const minutes m(value_of(minute));
    const seconds s(value_of(second));
    // A 60th second is let in for leap seconds; 23:59:60 comes out as midnight of the next day.
    return h < 24h && m < 60min && s <= 60s && set_once(time_, h + m + s);
  }

  bool read_offset(bool west) {
    const auto digits = take_while(rest_, is_digit);
    if (digits.size() != 4)
      return false;
    const hours h(value_of(digits.substr(0, 2)));
    const minutes m(value_of(digits.substr(2)));
    return h < 24h && m < 60min && set_once(zone_, west ? -(h + m) : h + m);
  }

  std::string_view rest_;
  std::optional<weekday> weekday_;
  std::optional<year> year_;
  std::optional<month> month_;
  std::optional<day> day_;
  std::optional<seconds> time_;
  std::optional<minutes> zone_;
};

} // namespace

std::optional<std::time_t> date_parse(std::string_view text) {
  const auto moment = date_reader(text).read();
  if (!moment)
    return std::nullopt;
  const auto time = saturate<std::time_t>(moment->time_since_epoch().count());
  // wexa_getdate reports failure as -1, so the last second before 1970 is moved to 0.
  return time == -1 ? 0 : time;
}

std::optional<fixed_text<40>> http_date_text(std::time_t time) {
  std::tm utc{};
  // gmtime_r fails when the year does not fit in tm_year.
  if (!gmtime_r(&time, &utc))
    return std::nullopt;
  // The names come from the tables above, so the locale does not change them. tm_wday counts from
  // Sunday as 0, which is why weekday_names must start there.
  return fixed_text<40>("%s, %02d %s %4d %02d:%02d:%02d GMT",
                        abbreviated(weekday_names[utc.tm_wday]), utc.tm_mday,
                        abbreviated(month_names[utc.tm_mon]), utc.tm_year + 1900LL, utc.tm_hour,
                        utc.tm_min, utc.tm_sec);
}

} // namespace wexa
