// quillcore through its header, against two rules: a time past the range of time_value is
// refused however far from normalised its fields are, and one that lies inside is found exactly;
// and error and error_at_line put each diagnostic line on standard error in one write.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "quillcore.h"
#include "time_zone_seam.h"

namespace {

using quillcore::failed_time;
using quillcore::time_value;
using test_support::days_from_civil;

// 4294967295, the last second a time_value holds, is 2106-02-07 06:28:15 UTC; day 49710.
constexpr std::int64_t last_day = 49710;
static_assert(days_from_civil(2106, 2, 7) == last_day);
static_assert(last_day * 86400 + 6 * 3600 + 28 * 60 + 15 == 4294967295);

// Day of the month that names `day` (counted from 1970-01-01) in January of `year`.
constexpr int day_of_january(std::int64_t year, std::int64_t day) {
  return static_cast<int>(day - days_from_civil(year, 1, 1) + 1);
}
// The issue's own request: year 1900 - 50000, day 18337414 of January, is 2106-02-18.
static_assert(day_of_january(-48100, last_day + 11) == 18337414);

struct range_row {
  int year;  // tm_year, from 1900
  int mon, mday, hour, min, sec;
  std::int64_t expected;  // -1: refused
  const char* shows;
};

TEST(TimeRangeFromRules, MktimeRefusesEveryRequestPastTheRange) {
  test_support::given_time_zone zone(test_support::utc_zone);
  const int far_january = day_of_january(-48100, last_day);  // 2106-02-07 from year -48100
  // 5,000,000 years are 12,500 cycles of 146,097 days: year 5001970 less that many days is 1970.
  const int back_to_1970 = 1 - 12500 * 146097;
  const range_row rows[] = {
      {-50000, 0, 18337414, 0, 0, 0, -1, "the issue's request, ten days past the range"},
      {-50000, 0, far_january + 1, 0, 0, 0, -1, "the first day past the range, from far off"},
      {-50000, 0, far_january, 0, 0, 0, last_day * 86400, "the last day, from far off"},
      {-50000, 0, far_january, 6, 28, 14, 4294967294, "the second before the last, from far off"},
      {-50000, 0, far_january, 6, 28, 16, -1, "one past the last second, from far off"},
      {-50000, 0, far_january, 0, 0, 23294, 4294967294, "the same second through tm_sec"},
      {-50000, 0, far_january, 0, 0, 23296, -1, "one past it through tm_sec"},
      {206, 1, 7, 6, 28, 14, 4294967294, "the second before the last"},
      {206, 1, 7, 6, 28, 16, -1, "one past the last second"},
      {206, 1, 7, 6, 29, 0, -1, "the next minute"},
      {206, 1, 8, 0, 0, 0, -1, "the next day"},
      {70, 0, 1, 0, 0, 0, 0, "the first second"},
      {70, 0, 1, 0, 0, -1, -1, "the second before the first"},
      {69, 11, 31, 23, 59, 59, -1, "the same second written normalised"},
      {5000070, 0, back_to_1970, 0, 0, 0, 0, "far in the future, days back to the first second"},
      {5000070, 0, back_to_1970, 0, 0, -1, -1, "and one second before it"},
      {5000070, 0, back_to_1970 - 1, 0, 0, 0, -1, "a day before it"},
      {70 + 178956970, -2147483640, 1, 0, 0, 0, 0, "months that take back as many years"},
      {70, 0, 1, 0, 0, INT_MAX, INT_MAX, "the largest second count is 2038"},
      {INT_MAX, 0, 1, 0, 0, 0, -1, "the largest year"},
      {INT_MIN, 0, 1, 0, 0, 0, -1, "the smallest year"},
      {70, INT_MAX, 1, 0, 0, 0, -1, "the largest month"},
      {70, INT_MIN, 1, 0, 0, 0, -1, "the smallest month"},
      {70, 0, INT_MAX, 0, 0, 0, -1, "the largest day"},
      {70, 0, INT_MIN, 0, 0, 0, -1, "the smallest day"},
      {70, 0, 1, INT_MAX, 0, 0, -1, "the largest hour"},
      {70, 0, 1, INT_MIN, 0, 0, -1, "the smallest hour"},
      {70, 0, 1, 0, INT_MAX, 0, -1, "the largest minute"},
      {70, 0, 1, 0, INT_MIN, 0, -1, "the smallest minute"},
      {70, 0, 1, 0, 0, INT_MIN, -1, "the smallest second count"},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, -1, "every field at its largest"},
      {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, -1, "every field at its smallest"},
      {INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, -1, "largest and smallest by turns"},
      {INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX, -1, "the other way round"},
  };
  for (const range_row& r : rows) {
    std::tm request{};
    request.tm_year = r.year;
    request.tm_mon = r.mon;
    request.tm_mday = r.mday;
    request.tm_hour = r.hour;
    request.tm_min = r.min;
    request.tm_sec = r.sec;
    request.tm_isdst = -1;
    request.tm_wday = -99;
    request.tm_yday = -99;
    const std::tm before = request;
    time_value answer = quillcore::mktime(&request);
    if (r.expected < 0) {
      EXPECT_EQ(answer, failed_time) << r.shows;
      // A refusal leaves the request as it was.
      EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0) << r.shows;
    } else {
      EXPECT_EQ(answer, static_cast<time_value>(r.expected)) << r.shows;
      std::int64_t days = r.expected / 86400;
      EXPECT_EQ(request.tm_wday, static_cast<int>((days + 4) % 7)) << r.shows;  // 1970-01-01: Thu
      EXPECT_EQ(request.tm_sec, static_cast<int>(r.expected % 60)) << r.shows;
    }
  }
}

// The last second itself is all bits set, like a refusal; what tells them apart is that a
// found time rewrites the record.
TEST(TimeRangeFromRules, TheLastSecondIsFoundAndRewritesTheRecord) {
  test_support::given_time_zone zone(test_support::utc_zone);
  for (int mday : {7, day_of_january(-48100, last_day)}) {
    std::tm request{};
    request.tm_year = mday == 7 ? 206 : -50000;
    request.tm_mon = mday == 7 ? 1 : 0;
    request.tm_mday = mday;
    request.tm_hour = 6;
    request.tm_min = 28;
    request.tm_sec = 15;
    request.tm_isdst = -1;
    request.tm_wday = -99;
    EXPECT_EQ(quillcore::mktime(&request), 4294967295u) << mday;
    EXPECT_EQ(request.tm_year, 206) << mday;
    EXPECT_EQ(request.tm_mon, 1) << mday;
    EXPECT_EQ(request.tm_mday, 7) << mday;
    EXPECT_EQ(request.tm_wday, 0) << mday;  // 2106-02-07 is a Sunday
    EXPECT_EQ(request.tm_yday, 37) << mday;
  }
}

TEST(TimeRangeFromRules, GetDateRefusesTimesPastTheRange) {
  test_support::given_time_zone zone(test_support::utc_zone);
  // From 1970-01-01, "50000 years ago" is January of -48030, 125 cycles of 146,097 days back.
  static_assert(days_from_civil(-48030, 1, 1) == -18262125);
  struct row {
    const char* text;
    std::int64_t expected;  // -1: refused
    const char* shows;
  } rows[] = {
      {"50000 years ago 18311847 days", -1, "the issue's text, twelve days past the range"},
      {"50000 years ago 18311836 days", -1, "the first day past the range"},
      {"50000 years ago 18311835 days", last_day * 86400, "the last day"},
      {"50000 years ago 18311835 days 23294 seconds", 4294967294, "the second before the last"},
      {"50000 years ago 18311835 days 23296 seconds", -1, "one past the last second"},
      {"50000 years -18262125 days", 0, "far in the future, days back to the first second"},
      {"50000 years -18262126 days", -1, "a day before the first second"},
      {"50000 years -18262125 days -1 seconds", -1, "a second before the first second"},
      {"2147483647 seconds", INT_MAX, "the largest second count is 2038"},
      {"2147483647 years", -1, "the largest year count"},
      {"2147483647 days ago", -1, "the largest day count backwards"},
  };
  const time_value epoch = 0;
  for (const row& r : rows) {
    time_value answer = quillcore::get_date(r.text, &epoch);
    EXPECT_EQ(answer, r.expected < 0 ? failed_time : static_cast<time_value>(r.expected))
        << r.text << ": " << r.shows;
  }
}

// Runs body in a child with standard error on a sequenced-packet socket and returns each
// non-empty write that reached it: one record per write, however it was made. A process of its
// own reads the records while the child runs, so a full socket never holds the child up; no
// thread runs beside the fork, whose child would inherit the locks such a thread holds.
std::vector<std::string> writes_of(const std::function<void()>& body,
                                   test_support::process_result& result) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    ADD_FAILURE() << "socketpair: " << std::strerror(errno);
    return {};
  }
  char name[] = "/tmp/quill-records-XXXXXX";
  int records_file = mkstemp(name);
  if (records_file < 0) {
    ADD_FAILURE() << "mkstemp: " << std::strerror(errno);
    return {};
  }
  unlink(name);
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t reader = fork();
  if (reader == 0) {
    // Each record as its length and its bytes, until every writing end is closed.
    close(ends[1]);
    static char buffer[1 << 17];
    for (;;) {
      ssize_t n = recv(ends[0], buffer, sizeof buffer, 0);
      if (n <= 0) _exit(0);
      std::uint32_t length = static_cast<std::uint32_t>(n);
      if (write(records_file, &length, sizeof length) != sizeof length ||
          write(records_file, buffer, length) != n)
        _exit(1);
    }
  }
  close(ends[0]);
  const int child_end = ends[1];
  result = test_support::run_in_child([&] {
    if (dup2(child_end, 2) < 0) _exit(125);
    body();
  });
  close(ends[1]);
  int reader_status = 0;
  waitpid(reader, &reader_status, 0);
  EXPECT_TRUE(WIFEXITED(reader_status) && WEXITSTATUS(reader_status) == 0);
  std::vector<std::string> records;
  lseek(records_file, 0, SEEK_SET);
  for (;;) {
    std::uint32_t length = 0;
    if (read(records_file, &length, sizeof length) != sizeof length) break;
    std::string record(length, '\0');
    if (read(records_file, record.data(), length) != static_cast<ssize_t>(length)) break;
    records.push_back(record);
  }
  close(records_file);
  return records;
}

TEST(DiagnosticWritesFromRules, ErrorWritesEachLineAtOnce) {
  const std::string long_text(3000, 'w');
  test_support::process_result result;
  std::vector<std::string> writes = writes_of(
      [&] {
        quillcore::set_program_name("prog");
        std::fputs("before", stdout);
        quillcore::error(0, 0, "a %s of %d", "message", 2);
        quillcore::error(0, ENOENT, "cannot open %s", "f");
        quillcore::error_at_line(0, 0, "in.trn", 12, "bad %s", "line");
        quillcore::error_at_line(0, EACCES, "in.trn", 3, "denied");
        quillcore::error_at_line(0, 0, nullptr, 0, "no file");
        quillcore::error(0, 0, "%s", long_text.c_str());
        quillcore::error(3, 0, "last");
      },
      result);
  EXPECT_TRUE(result.exited && result.status == 3) << test_support::describe(result);
  EXPECT_EQ(result.out, "before");
  const std::vector<std::string> expected = {
      "prog: a message of 2\n",
      std::string("prog: cannot open f: ") + std::strerror(ENOENT) + "\n",
      "prog:in.trn:12: bad line\n",
      std::string("prog:in.trn:3: denied: ") + std::strerror(EACCES) + "\n",
      "prog:no file\n",
      "prog: " + long_text + "\n",
      "prog: last\n",
  };
  EXPECT_EQ(writes, expected);
}

TEST(DiagnosticWritesFromRules, AVeryLongLineArrivesWhole) {
  const std::string long_text(100000, 'v');
  test_support::process_result result;
  std::vector<std::string> writes = writes_of(
      [&] {
        quillcore::set_program_name("prog");
        quillcore::error(0, ENOENT, "%s", long_text.c_str());
        quillcore::error(0, 0, "after");
      },
      result);
  EXPECT_TRUE(result.exited && result.status == 0) << test_support::describe(result);
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), "prog: after\n");
  std::string joined;
  for (std::size_t i = 0; i + 1 < writes.size(); ++i) joined += writes[i];
  EXPECT_EQ(joined, "prog: " + long_text + ": " + std::strerror(ENOENT) + "\n");
}

}  // namespace
