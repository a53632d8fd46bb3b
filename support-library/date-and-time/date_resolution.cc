// get_date: a free-form date to a time value. The text is parsed into the recorded state,
// which starts from the reference time; the state becomes a broken-down local time that
// mktime normalises, then the weekday is sought and a zone named in the text corrects it.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "free_form_date.h"
#include "quillcore.h"
#include "time_conversion.h"

namespace quillcore {

int to_hour(int hour, int meridian_value) {
  switch (meridian_value) {
    case MERIDIAN_24: return hour >= 0 && hour <= 23 ? hour : -1;
    case MERIDIAN_AM:
      if (hour == 12) return 0;
      return hour >= 1 && hour <= 11 ? hour : -1;
    case MERIDIAN_PM:
      if (hour == 12) return 12;
      return hour >= 1 && hour <= 11 ? hour + 12 : -1;
    default: return -1;
  }
}

int to_year(int year) {
  if (year < 0) year = -year;
  if (year < 69) return year + 2000;
  if (year < 100) return year + 1900;
  return year;
}

int tm_difference(const std::tm* a, const std::tm* b) {
  // Counted from the year before each, so that a year's own leap day is not yet included.
  std::int64_t ay = a->tm_year + std::int64_t{1899};
  std::int64_t by = b->tm_year + std::int64_t{1899};
  std::int64_t days = (a->tm_yday - b->tm_yday) + ((ay >> 2) - (by >> 2)) - (ay / 100 - by / 100) +
                      (((ay / 100) >> 2) - ((by / 100) >> 2)) + 365 * (ay - by);
  std::int64_t seconds =
      60 * (60 * (24 * days + (a->tm_hour - b->tm_hour)) + (a->tm_min - b->tm_min)) +
      (a->tm_sec - b->tm_sec);
  return static_cast<int>(seconds);
}

namespace {

void start_from(const std::tm& reference) {
  date_year = reference.tm_year + 1900;
  date_month = reference.tm_mon + 1;
  date_day = reference.tm_mday;
  time_hour = reference.tm_hour;
  time_minutes = reference.tm_min;
  time_seconds = reference.tm_sec;
  meridian = MERIDIAN_24;
  rel_years = rel_months = rel_days = rel_hours = rel_minutes = rel_seconds = 0;
  have_date = have_weekday = have_relative = have_time = have_zone = 0;
}

// The recorded state as a broken-down local time, not yet normalised. False when an hour does
// not fit its meridian or a sum leaves the int range.
bool build_local_time(const std::tm& reference, std::tm& tm) {
  tm = std::tm{};
  if (date_year == INT_MIN) return false;
  if (!set_checked(tm.tm_year, std::int64_t{to_year(date_year)} - 1900 + rel_years) ||
      !set_checked(tm.tm_mon, std::int64_t{date_month} - 1 + rel_months) ||
      !set_checked(tm.tm_mday, std::int64_t{date_day} + rel_days))
    return false;
  bool clock_from_reference = !have_time && have_relative && !have_date && !have_weekday;
  if (have_time || clock_from_reference) {
    int hour = to_hour(time_hour, meridian);
    if (hour < 0) return false;
    tm.tm_hour = hour;
    tm.tm_min = time_minutes;
    tm.tm_sec = time_seconds;
  }
  // The reference's clock brings its daylight-saving flag, which tells the two instants of a
  // repeated hour apart.
  tm.tm_isdst = clock_from_reference ? reference.tm_isdst : -1;
  return set_checked(tm.tm_hour, std::int64_t{tm.tm_hour} + rel_hours) &&
         set_checked(tm.tm_min, std::int64_t{tm.tm_min} + rel_minutes) &&
         set_checked(tm.tm_sec, std::int64_t{tm.tm_sec} + rel_seconds);
}

// mktime of tm. When it fails and the text named a zone, the day moves one day away, toward
// the middle of the range, and the zone takes the day back, so that a local time that is
// skipped, or lies just outside the range, is reached through the day next to it. shifted_days
// is the move made (0, 1 or -1).
time_value normalise(std::tm& tm, int& shifted_days) {
  shifted_days = 0;
  std::tm copy = tm;
  time_value result = quillcore::mktime(&tm);
  if (result != failed_time || !have_zone) return result;
  int move = copy.tm_year <= 70 ? 1 : -1;
  if (!set_checked(copy.tm_mday, std::int64_t{copy.tm_mday} + move) ||
      !set_checked(zone_minutes, zone_minutes - std::int64_t{1440} * move))
    return failed_time;
  tm = copy;
  result = quillcore::mktime(&tm);
  if (result != failed_time) shifted_days = move;
  return result;
}

}  // namespace

time_value get_date(const char* text, const time_value* now) {
  if (!text) return failed_time;
  date_input = text;
  time_value reference_value = now ? *now : platform::current_time();
  std::tm reference;
  if (!platform::local_time(reference_value, &reference)) return failed_time;
  start_from(reference);

  if (gd_parse() != 0) return failed_time;
  if (have_time > 1 || have_zone > 1 || have_date > 1 || have_weekday > 1) return failed_time;

  std::tm tm;
  if (!build_local_time(reference, tm)) return failed_time;
  int shifted_days = 0;
  time_value result = normalise(tm, shifted_days);
  if (result == failed_time) return failed_time;

  if (have_weekday && !have_date) {
    // Counted from the day the text means, not from the day a retry moved to.
    int weekday_then = ((tm.tm_wday - shifted_days) % 7 + 7) % 7;
    std::int64_t days = (weekday_number - weekday_then + 7) % 7 +
                        std::int64_t{7} * (weekday_ordinal > 0 ? weekday_ordinal - 1 : weekday_ordinal);
    if (!set_checked(tm.tm_mday, tm.tm_mday + days)) return failed_time;
    // The day stays moved: the zone has already taken it back.
    result = quillcore::mktime(&tm);
    if (result == failed_time) return failed_time;
  }

  if (have_zone) {
    std::tm universal;
    if (!platform::universal_time(result, &universal)) return failed_time;
    std::int64_t zone_seconds = std::int64_t{zone_minutes} * 60;
    if (!in_int_range(zone_seconds)) return failed_time;
    std::int64_t delta = zone_seconds + tm_difference(&tm, &universal);
    if (!in_int_range(delta)) return failed_time;
    time_value corrected = result + static_cast<time_value>(delta);
    if (delta >= 0 ? corrected < result : corrected >= result) return failed_time;
    result = corrected;
  }
  return result;
}

}  // namespace quillcore
