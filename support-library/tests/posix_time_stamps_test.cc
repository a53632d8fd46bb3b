// posixtime, posixtm and pt_parse: every form of MMDDhhmm[[CC]YY][.ss], the rejections, the
// current year from a clock the test sets, and a failing local-time conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "date-and-time/calendar_internal.h"
#include "quillcore.h"
#include "time_conversion.h"
#include "time_zone_seam.h"

namespace {

using quillcore::failed_time;
using quillcore::time_value;
using test_support::given_time_zone;
using test_support::utc_seconds;

// While alive, the clock reads `now` and the local-time conversion fails when `failing`.
class given_clock {
 public:
  // The replacement clock is a lambda without captures, so the reading has to be stored in the
  // static behind now_value() before the lambda goes in. That static is shared: a second
  // given_clock alive at the same time would change what the first one reads.
  explicit given_clock(std::int64_t now, bool failing = false) {
    now_value() = static_cast<std::uint32_t>(now);
    previous_clock_ = platform::replace_current_time([] { return now_value(); });
    // The conversion is replaced only on request, so a null previous_conversion_ also means
    // "nothing to put back", which the destructor checks.
    if (failing)
      previous_conversion_ =
          platform::replace_local_time([](std::uint32_t, std::tm*) -> std::tm* { return nullptr; });
  }
  ~given_clock() {
    platform::replace_current_time(previous_clock_);
    if (previous_conversion_ != nullptr) platform::replace_local_time(previous_conversion_);
  }
  // A copy would put the previous functions back a second time, possibly over a replacement
  // installed in between.
  given_clock(const given_clock&) = delete;
  given_clock& operator=(const given_clock&) = delete;

 private:
  static std::uint32_t& now_value() {
    static std::uint32_t now;
    return now;
  }
  platform::clock_reading previous_clock_;
  platform::local_time_conversion previous_conversion_ = nullptr;
};

// The expected time is a signed 64-bit number, so the -1 of a rejected stamp stays apart from the
// largest unsigned 32-bit time.
struct stamp_case {
  const char* text;
  std::int64_t expected;  // UTC seconds; -1 when the stamp is rejected
  const char* shows;
};

constexpr std::int64_t rejected = -1;

// The UTC zone lets utc_seconds serve as the expected local time, and the clock fixed in June 2030
// supplies the year of the eight-digit stamps.
TEST(PosixTime, ResolvesEveryFormOfTheStamp) {
  given_time_zone zone(test_support::utc_zone);
  given_clock clock(utc_seconds(2030, 6, 15, 12));
  // Two-digit years turn at 69: 68 gives 2068, while 69 gives 1969, which is negative in UTC and
  // so rejected. Days only have to lie in 01 to 31; the conversion then carries a surplus, so 31
  // April 2005 becomes 1 May and 30 February 2004 becomes 1 March.
  const stamp_case cases[] = {
      {"01020304", utc_seconds(2030, 1, 2, 3, 4), "eight digits: the current year"},
      {"12312359", utc_seconds(2030, 12, 31, 23, 59), "the last minute of the year"},
      {"0102030498", utc_seconds(1998, 1, 2, 3, 4), "98 is 1998"},
      {"0102030405", utc_seconds(2005, 1, 2, 3, 4), "05 is 2005"},
      {"0102030468", utc_seconds(2068, 1, 2, 3, 4), "68 is 2068"},
      {"0102030400", utc_seconds(2000, 1, 2, 3, 4), "00 is 2000"},
      {"0102030469", rejected, "69 is 1969, before the range in UTC"},
      {"010203041998", utc_seconds(1998, 1, 2, 3, 4), "a four-digit year"},
      {"010203042105", utc_seconds(2105, 1, 2, 3, 4), "a year of the next century"},
      {"010203041899", rejected, "a four-digit year before 1900"},
      {"010203041900", rejected, "1900 parses, but lies before the range"},
      {"01020304.05", utc_seconds(2030, 1, 2, 3, 4, 5), "seconds"},
      {"0102030405.06", utc_seconds(2005, 1, 2, 3, 4, 6), "a year and seconds"},
      {"010203042005.59", utc_seconds(2005, 1, 2, 3, 4, 59), "four-digit year and seconds"},
      {"1231235998.60", utc_seconds(1999, 1, 1), "second 60 is the next minute's start"},
      {"1231235998.61", utc_seconds(1999, 1, 1, 0, 0, 1), "61 is accepted"},
      {"1231235998.62", rejected, "62 is not"},
      {"01020304.", rejected, "a period with nothing after it"},
      {"01020304.5", rejected, "a period with one digit"},
      {"01020304.050", rejected, "a period with three digits"},
      {"01020304.05.", rejected, "a second period"},
      {"01020304.05x", rejected, "a character after the seconds"},
      {"0431000005", utc_seconds(2005, 5, 1), "day 31 of April rolls into May"},
      {"0230000005", utc_seconds(2005, 3, 2), "30 February of a common year"},
      {"0230000004", utc_seconds(2004, 3, 1), "30 February of a leap year"},
      {"0002030405", rejected, "month 00"},
      {"1302030405", rejected, "month 13"},
      {"0100030405", rejected, "day 00"},
      {"0132030405", rejected, "day 32"},
      {"0102240405", rejected, "hour 24"},
      {"0102036005", rejected, "minute 60"},
      {"0102000005", utc_seconds(2005, 1, 2), "hour and minute 00"},
      {"010203040", rejected, "nine digits"},
      {"01020304056", rejected, "eleven digits"},
      {"0102030405060", rejected, "thirteen digits"},
      {"01020304050607", rejected, "fourteen digits"},
      {"", rejected, "nothing"},
      {"0102", rejected, "four digits"},
      {" 01020304", rejected, "a leading blank"},
      {"0102 0304", rejected, "a blank inside"},
      {"01020304 ", rejected, "a trailing blank"},
      {"01020304\n", rejected, "a trailing newline"},
      {"+1020304", rejected, "a sign"},
      {".01020304", rejected, "a period first"},
      {"0102030a", rejected, "a letter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\": " << c.shows);
    time_value t = quillcore::posixtime(c.text);
    std::tm* tm = quillcore::posixtm(c.text);
    // A rejection has to show in both functions: failed_time from posixtime and a null record from
    // posixtm.
    if (c.expected == rejected) {
      EXPECT_EQ(t, failed_time);
      EXPECT_EQ(tm, nullptr);
      continue;
    }
    EXPECT_EQ(t, static_cast<time_value>(c.expected));
    // A null record must stop the test here, because the lines below read through the pointer.
    ASSERT_NE(tm, nullptr);
    // The expected fields come from the seconds and not from the stamp's digits, so a carried date
    // is checked in its final form: "0431000005" must give tm_mon 4 and tm_mday 1.
    auto civil = test_support::civil_from_seconds(c.expected);
    EXPECT_EQ(tm->tm_year, civil.year - 1900);
    EXPECT_EQ(tm->tm_mon, civil.month - 1);
    EXPECT_EQ(tm->tm_mday, civil.day);
    EXPECT_EQ(tm->tm_hour, civil.hour);
    EXPECT_EQ(tm->tm_min, civil.minute);
    EXPECT_EQ(tm->tm_sec, civil.second);
    // No stamp holds a weekday, so a right tm_wday can only come from the conversion. Dividing by
    // 86400 gives the days since the epoch.
    EXPECT_EQ(tm->tm_wday, test_support::weekday_of(c.expected / 86400)) << "normalised";
  }
}

TEST(PosixTime, IsLocalTime) {
  given_time_zone zone(test_support::new_york_zone);
  // Noon in New York is 16:00 UTC in July, four hours behind, and 17:00 UTC in January, five hours
  // behind.
  EXPECT_EQ(quillcore::posixtime("0704120026"),
            static_cast<time_value>(utc_seconds(2026, 7, 4, 16)));
  EXPECT_EQ(quillcore::posixtm("0704120026")->tm_isdst, 1);
  EXPECT_EQ(quillcore::posixtime("0115120026"),
            static_cast<time_value>(utc_seconds(2026, 1, 15, 17)));
  // 23:30 on 31 December 1969 in New York is 04:30 UTC on 1 January 1970, or 16200 seconds. The
  // range is therefore checked on the converted time, not on the year.
  EXPECT_EQ(quillcore::posixtime("1231233069"),
            static_cast<time_value>(utc_seconds(1970, 1, 1, 4, 30)))
      << "a 1969 stamp west of UTC";
  // On 8 March 2026 New York clocks jump from 02:00 to 03:00, so 02:30 does not exist.
  EXPECT_EQ(quillcore::posixtime("0308023026"), failed_time) << "in the daylight-saving gap";
}

// Both calls return the same pointer, so after the second one the first pointer shows 1999
// (tm_year 99) instead of 2005. A caller that needs the fields longer must copy them.
TEST(PosixTime, TheRecordIsTheLibrarysAndOverwrittenByTheNextCall) {
  given_time_zone zone(test_support::utc_zone);
  std::tm* first = quillcore::posixtm("0102030405");
  ASSERT_NE(first, nullptr);
  std::tm* second = quillcore::posixtm("1231235999");
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->tm_year, 99);
}

// An eight-digit stamp takes its year from the local-time conversion and fails in pt_parse without
// it. Stamps with their own year still parse, and fail only later, when posixtime converts the
// fields.
TEST(PosixTime, AFailedReadingOfTheCurrentYearRejectsTheStamp) {
  given_time_zone zone(test_support::utc_zone);
  given_clock clock(utc_seconds(2030, 6, 15, 12), true);
  struct parse_case {
    const char* text;
    int expected;
  };
  const parse_case cases[] = {
      {"01020304", 1},     // needs the current year
      {"01020304.05", 1},
      {"0102030405", 0},   // does not
      {"010203042005", 0},
  };
  for (const auto& c : cases) {
    // pt_parse takes no argument and reads its text from stamp_input. The pointer must be set
    // again for each row, because posixtime leaves it null.
    quillcore::stamp_input = c.text;
    EXPECT_EQ(quillcore::pt_parse(), c.expected) << c.text;
    EXPECT_EQ(quillcore::posixtime(c.text), failed_time) << "mktime cannot convert either";
  }
}

// This looks at the fields before conversion: 31 February stays month 1, day 31, and second 61
// stays 61. The year counts from 1900, so 2030 is 130.
TEST(PtParse, FillsTheFieldsWithoutNormalisingThem) {
  given_clock clock(utc_seconds(2030, 6, 15, 12));
  struct parse_case {
    const char* text;
    int result;
    int mon, mday, hour, min, year, sec;
  };
  const parse_case cases[] = {
      {"02310405", 0, 1, 31, 4, 5, 130, 0},
      {"1231235969.61", 0, 11, 31, 23, 59, 69, 61},
      {"010203041900", 0, 0, 2, 3, 4, 0, 0},
      {"0102030499999", 1, 0, 0, 0, 0, 0, 0},
      {"13020304", 1, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Clearing the record keeps values of the previous row from passing for this one's.
    quillcore::stamp_tm = std::tm{};
    quillcore::stamp_input = c.text;
    EXPECT_EQ(quillcore::pt_parse(), c.result) << c.text;
    // After a failure only the result is checked; the fields are left open.
    if (c.result != 0) continue;
    const std::tm& tm = quillcore::stamp_tm;
    EXPECT_EQ(tm.tm_mon, c.mon);
    EXPECT_EQ(tm.tm_mday, c.mday);
    EXPECT_EQ(tm.tm_hour, c.hour);
    EXPECT_EQ(tm.tm_min, c.min);
    EXPECT_EQ(tm.tm_year, c.year);
    EXPECT_EQ(tm.tm_sec, c.sec);
  }
}

TEST(PosixTime, RejectsEveryOtherByteAndLongTexts) {
  given_time_zone zone(test_support::utc_zone);
  given_clock clock(utc_seconds(2030, 6, 15, 12));
  // Byte 0 is left out because it would end the text early. In the eighth place a digit completes
  // the minute, 00 to 09, and is accepted; as an eleventh character even a digit is rejected.
  for (int byte = 1; byte < 256; ++byte) {
    const char b = static_cast<char>(byte);
    const bool digit = b >= '0' && b <= '9';
    const std::string in_place = std::string("0102030") + b;
    const std::string after = std::string("0102030405") + b;
    EXPECT_EQ(quillcore::posixtime(in_place.c_str()) != failed_time, digit) << byte;
    EXPECT_EQ(quillcore::posixtime(after.c_str()), failed_time) << byte;
  }
  const std::string digits(100000, '1');
  EXPECT_EQ(quillcore::posixtime(digits.c_str()), failed_time);
  const std::string periods = "01020304" + std::string(1000, '.');
  EXPECT_EQ(quillcore::posixtime(periods.c_str()), failed_time);
}

// posixtime clears stamp_input before it returns, and pt_parse answers a null text with 1 instead
// of reading it.
TEST(PtParse, HasNoTextOutsidePosixtime) {
  quillcore::posixtime("01020304");
  EXPECT_EQ(quillcore::stamp_input, nullptr) << "no pointer into the caller's text is kept";
  EXPECT_EQ(quillcore::pt_parse(), 1);
}

}  // namespace
