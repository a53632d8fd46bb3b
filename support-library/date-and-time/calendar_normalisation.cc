// mktime: a broken-down local time, fields out of range allowed, to a time value and back to a
// normalised record. The local-time conversion is inverted by probing: guess, convert, measure
// the error in seconds and correct, with no zone arithmetic of its own.
#include <cstdint>

#include "calendar_internal.h"
#include "quillcore.h"
#include "time_conversion.h"

namespace quillcore {

const std::uint16_t __mon_yday[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

int localtime_offset = 0;

namespace {

// Conversions that the search and the daylight-saving correction share.
constexpr int probe_budget = 4;

// A third of the range of the time value: a request further than this from what the search
// found has been folded back by the 32-bit arithmetic.
constexpr std::int64_t widest_difference = 1431655765;

using u32 = std::uint32_t;

u32 wrap(int value) { return static_cast<u32>(value); }
int signed_of(u32 value) { return static_cast<int>(value); }

void copy_fields(std::tm* to, const std::tm& from) {
  to->tm_sec = from.tm_sec;
  to->tm_min = from.tm_min;
  to->tm_hour = from.tm_hour;
  to->tm_mday = from.tm_mday;
  to->tm_mon = from.tm_mon;
  to->tm_year = from.tm_year;
  to->tm_wday = from.tm_wday;
  to->tm_yday = from.tm_yday;
  to->tm_isdst = from.tm_isdst;
}

// Days from the start of year 0 to the start of `year` (counted from year 0), exact for any
// year that a tm_year and a month count can name together.
std::int64_t days_before_year(std::int64_t year) {
  auto floor_div = [](std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); };
  return 365 * year + floor_div(year + 3, 4) - floor_div(year + 99, 100) +
         floor_div(year + 399, 400);
}

// Seconds from the start of year 0 to the given fields, in 64 bits: every int field value,
// however far from normalised, stays well inside its range (about 2^57 at most).
std::int64_t exact_seconds(std::int64_t year, int yday_start, std::int64_t mday, int hour,
                           int min, int sec) {
  std::int64_t days = days_before_year(year) + yday_start + mday - 1;
  return 60 * (60 * (24 * days + hour) + std::int64_t{min}) + sec;
}

// Whether the requested fields (tm_year, as reduced with the months, the month, and the rest as
// given) name a time near the found record: the search's answer matches the request up to a
// leap second when the request lies in the range, and misses it by a multiple of 2^32 seconds
// when it does not.
bool near_found_time(std::int64_t year, int month, int mday, int hour, int min, int sec,
                     const std::tm& found) {
  const std::int64_t requested_year = year + 1900;
  const int leap = gregorian_leap(requested_year) ? 1 : 0;
  const std::int64_t requested =
      exact_seconds(requested_year, __mon_yday[leap][month], mday, hour, min, sec);
  const std::int64_t found_seconds =
      exact_seconds(std::int64_t{found.tm_year} + 1900, found.tm_yday, 1, found.tm_hour,
                    found.tm_min, found.tm_sec);
  const std::int64_t difference = requested - found_seconds;
  return (difference < 0 ? -difference : difference) <= widest_difference;
}

}  // namespace

// Only the library's own records reach this converter, so the host may fill them directly.
std::tm* localtime_copy(const time_value* value, std::tm* result) {
  return platform::local_time(*value, result);
}

time_value __mktime_internal(std::tm* tp, time_converter convert, int* offset) {
  const int sec_requested = tp->tm_sec;
  const int min = tp->tm_min;
  const int hour = tp->tm_hour;
  const int mday = tp->tm_mday;
  const int isdst = tp->tm_isdst;

  int month = tp->tm_mon % 12;
  int mon_years = tp->tm_mon / 12;
  if (month < 0) {
    month += 12;
    --mon_years;
  }
  const int year = signed_of(wrap(tp->tm_year) + wrap(mon_years));
  const int leap = gregorian_leap(std::int64_t{year} + 1900) ? 1 : 0;
  const int yday = signed_of(wrap(__mon_yday[leap][month]) + wrap(mday) - 1u);
  const int sec = sec_requested < 0 ? 0 : sec_requested > 59 ? 59 : sec_requested;

  // The requested time read as UTC; each probe measures its error against the same count.
  const u32 requested = calendar_seconds(year, yday, hour, min, sec);
  const time_value t0 = requested - calendar_seconds(70, 0, 0, 0, 0);
  auto error_of = [requested](const std::tm& found) {
    return signed_of(requested - calendar_seconds(found.tm_year, found.tm_yday, found.tm_hour,
                                                  found.tm_min, found.tm_sec));
  };

  // A time that falls in a daylight-saving gap never converges: the probes alternate between
  // the two sides of the gap until the budget is spent, and the call fails whatever tm_isdst
  // asks. Returning a time there would give a record that no conversion produces.
  time_value t = t0 + wrap(*offset);
  std::tm tm;
  int remaining_probes = probe_budget;
  for (;;) {
    if (convert(&t, &tm) == nullptr) return failed_time;
    int dt = error_of(tm);
    if (dt == 0) break;
    if (--remaining_probes == 0) return failed_time;
    t += wrap(dt);
  }

  // The found flag disagrees with the requested one: the same fields may name a second instant
  // (a local time that occurs twice), at most two hours away.
  if (isdst >= 0 && tm.tm_isdst >= 0) {
    int dst_diff = (isdst != 0 ? 1 : 0) - (tm.tm_isdst != 0 ? 1 : 0);
    if (dst_diff != 0) {
      time_value ot = t - wrap(7200 * dst_diff);
      while (--remaining_probes != 0) {
        std::tm other;
        if (convert(&ot, &other) == nullptr) return failed_time;
        int dt = error_of(other);
        if (dt == 0) {
          t = ot;
          tm = other;
          break;
        }
        ot += wrap(dt);
        if (ot == t) break;
      }
    }
  }

  *offset = signed_of(t - t0);

  if (sec_requested != tm.tm_sec) {
    // A minute that began with a leap second matched second 0 one second early.
    u32 step = wrap(sec_requested) - wrap(sec) + (sec == 0 && tm.tm_sec == 60 ? 1u : 0u);
    t += step;
    if (convert(&t, &tm) == nullptr) return failed_time;
  }

  // The search wraps at 32 bits, so a request outside the range lands on some time; measured
  // exactly from the requested fields themselves, such a request lies a multiple of 2^32
  // seconds from what was found.
  if (!near_found_time(std::int64_t{tp->tm_year} + mon_years, month, mday, hour, min,
                       sec_requested, tm))
    return failed_time;

  copy_fields(tp, tm);
  return t;
}

time_value mktime(std::tm* tp) { return __mktime_internal(tp, localtime_copy, &localtime_offset); }

}  // namespace quillcore
