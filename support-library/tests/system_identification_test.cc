// The system description, the host name, the clock setter and the calls this platform cannot
// answer. The version numbers and the clock come through the platform's seams: no test here
// sets the machine's clock, and this file makes sure that no test of this program can.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "quillcore.h"
#include "system_clock.h"
#include "system_seams.h"
#include "system_version.h"
#include "time_conversion.h"
#include "time_zone_seam.h"

namespace {

using namespace std::string_literals;

using test_support::environment_variable;
using test_support::refuse_to_set_the_clock;

// The field as uname must leave it: the text, then NUL bytes to the end.
template <std::size_t capacity>
std::string padded(const std::string& text) {
  // Resizing pads short text and would cut longer text: padded<16>("2") is '2' followed by 15 NUL
  // bytes.
  std::string field = text;
  field.resize(capacity, '\0');
  return field;
}

// The explicit length keeps the NUL bytes that a plain C string conversion would stop at. The
// capacity comes from the array itself, so a field whose size changes no longer equals its
// padded<> text.
template <std::size_t capacity>
std::string field_bytes(const char (&field)[capacity]) {
  return std::string(field, capacity);
}

quillcore::utsname described() {
  quillcore::utsname record;
  std::memset(&record, 0xAA, sizeof record);  // bytes that uname must overwrite
  // EXPECT, not ASSERT, because a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_EQ(quillcore::uname(&record), 0);
  return record;
}

// ---- uname -------------------------------------------------------------------------------------

TEST(Uname, DescribesOs2Version2Point45ByDefault) {
  quillcore::utsname record = described();
  EXPECT_EQ(field_bytes(record.sysname), padded<32>("OS/2"));
  EXPECT_EQ(field_bytes(record.release), padded<16>("2"));
  EXPECT_EQ(field_bytes(record.version), padded<16>("2.45"));
  EXPECT_EQ(field_bytes(record.machine), padded<32>("i386"));
}

TEST(Uname, NamesTheSystemFromItsVersionNumbersAndMode) {
  struct version_case {
    platform::system_version given;
    const char* sysname;
    const char* release;
    const char* version;
    const char* machine;
  };
  // A nonzero mode or a major version from 10 on gives OS/2, anything else MS-DOS. From 20 on,
  // release is 2 and machine i386; below that they are 1 and i286. The version is major / 10, a
  // dot and the minor in at least two digits: 20 and 40 give "2.40", 9 and 5 give "0.05", 30 and
  // 100 give "3.100".
  const version_case cases[] = {
      {{20, 40, 1}, "OS/2", "2", "2.40", "i386"},
      {{10, 30, 1}, "OS/2", "1", "1.30", "i286"},
      {{6, 22, 0}, "MS-DOS", "1", "0.22", "i286"},
      {{9, 0, 0}, "MS-DOS", "1", "0.00", "i286"},
      {{10, 0, 0}, "OS/2", "1", "1.00", "i286"},  // a major version from 10 on is OS/2's
      {{9, 5, 1}, "OS/2", "1", "0.05", "i286"},
      {{19, 99, 1}, "OS/2", "1", "1.99", "i286"},
      {{20, 0, 0}, "OS/2", "2", "2.00", "i386"},
      {{30, 100, 1}, "OS/2", "2", "3.100", "i386"},
      {{255, 255, 1}, "OS/2", "2", "25.255", "i386"},
      {{0, 0, 0}, "MS-DOS", "1", "0.00", "i286"},
  };
  for (const version_case& row : cases) {
    // Must exist before described() runs, since uname reads the version numbers during that call.
    test_support::given_system_version version(row.given);
    quillcore::utsname record = described();
    std::string what = "major " + std::to_string(row.given.major) + ", minor " +
                       std::to_string(row.given.minor) + ", mode " +
                       std::to_string(row.given.os2_mode);
    EXPECT_EQ(field_bytes(record.sysname), padded<32>(row.sysname)) << what;
    EXPECT_EQ(field_bytes(record.release), padded<16>(row.release)) << what;
    EXPECT_EQ(field_bytes(record.version), padded<16>(row.version)) << what;
    EXPECT_EQ(field_bytes(record.machine), padded<32>(row.machine)) << what;
  }
}

TEST(Uname, TakesTheNodeNameFromHostnameUpTo31Bytes) {
  // The lengths run across the limit: 31 bytes fit whole, from 32 on the tail is dropped, and the
  // field's last byte stays NUL. Length 0 expects an empty name, so a HOSTNAME that is set but
  // empty doesn't become "standalone".
  for (std::size_t length = 0; length <= 70; ++length) {
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('a' + i % 26);
    environment_variable host("HOSTNAME", name);
    quillcore::utsname record = described();
    EXPECT_EQ(field_bytes(record.nodename), padded<32>(name.substr(0, 31)))
        << "HOSTNAME of " << length << " bytes";
  }
  // Bytes above 0x7F must pass through unchanged.
  environment_variable high("HOSTNAME", "h\xE9\xFF");
  EXPECT_EQ(field_bytes(described().nodename), padded<32>("h\xE9\xFF"));
}

TEST(Uname, CallsAHostWithoutHostnameStandalone) {
  environment_variable host("HOSTNAME", std::nullopt);
  EXPECT_EQ(field_bytes(described().nodename), padded<32>("standalone"));
}

// ---- gethostname, xgethostname -----------------------------------------------------------------

TEST(Gethostname, CopiesTheNodeNameAsStrncpyForAtMost32Bytes) {
  // A length below 33 is filled completely, with NUL padding after the name; beyond that the
  // writing stops at 33 bytes. Lengths 33 and 100 therefore expect the same 10 + 23 bytes for
  // "standalone".
  struct length_case {
    const char* host;
    int length;
    std::string written;  // the first bytes of the buffer; the rest keeps its '#'
  };
  // Must outlive the table below, whose rows keep pointers into it.
  const std::string name31(31, 'n');
  // Written contents are std::string because they hold NUL bytes; the s suffix makes + '\0' append
  // a byte instead of doing pointer arithmetic on a literal.
  const length_case cases[] = {
      {"standalone", 0, ""},
      {"standalone", 10, "standalone"},  // no room for a terminator: none is written
      {"standalone", 11, "standalone"s + '\0'},
      {"standalone", 32, "standalone" + std::string(22, '\0')},
      {"standalone", 33, "standalone" + std::string(23, '\0')},
      {"standalone", 100, "standalone" + std::string(23, '\0')},
      {"", 5, std::string(5, '\0')},
      {name31.c_str(), 31, name31},
      {name31.c_str(), 32, name31 + '\0'},
      {name31.c_str(), 40, name31 + std::string(2, '\0')},
  };
  for (const length_case& row : cases) {
    environment_variable host("HOSTNAME", row.host);
    char buffer[120];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(quillcore::gethostname(buffer, row.length), 0);
    // Compares the whole buffer, so a write past the expected bytes shows up: after 33 written
    // bytes, 87 '#' must remain of the 120.
    std::string expected = row.written + std::string(sizeof buffer - row.written.size(), '#');
    EXPECT_EQ(std::string(buffer, sizeof buffer), expected)
        << "\"" << row.host << "\" with length " << row.length;
  }
}

TEST(Gethostname, RefusesANegativeLength) {
  char buffer[8] = "#######";
  errno = 0;
  EXPECT_EQ(quillcore::gethostname(buffer, -1), -1);
  EXPECT_EQ(errno, EINVAL);
  // The refusal comes before any write, so even the first byte is unchanged.
  EXPECT_STREQ(buffer, "#######");
}

TEST(Xgethostname, ReturnsACopyOfTheNodeName) {
  for (const char* name : {"standalone", "", "a-host-name-of-forty-bytes-0123456789ab"}) {
    environment_variable host("HOSTNAME", name);
    char* copy = quillcore::xgethostname();
    ASSERT_NE(copy, nullptr);
    // The copy has the same 31-byte limit as the nodename field, which the last name exceeds.
    EXPECT_EQ(std::string(copy), std::string(name).substr(0, 31));
    // The caller owns the copy and releases it with free.
    std::free(copy);
  }
}

// ---- stime -------------------------------------------------------------------------------------

// What the clock setter was given.
struct caught_call {
  int calls = 0;
  std::uint32_t value = 0;
  platform::DATETIME record{};
  int answer = 0;
  int errno_set = 0;  // the setter leaves errno at this when not 0
};
// At namespace scope because the replacement setter is a plain function with no parameter for test
// state.
caught_call caught;

int catch_the_record(std::uint32_t value, const platform::DATETIME& record) {
  ++caught.calls;
  caught.value = value;
  caught.record = record;
  if (caught.errno_set != 0) errno = caught.errno_set;
  return caught.answer;
}

// Catches the clock setter's calls in `caught`, in a zone of the test's choice.
class Stime : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record outlives each test, so counts and chosen answers from an earlier one are cleared
    // here.
    caught = caught_call{};
    platform::replace_date_time_setter(catch_the_record);
  }
  void TearDown() override {
    // Installs the refusing setter, not whichever was there before, so a later test outside this
    // fixture can't reach the clock either.
    platform::replace_date_time_setter(refuse_to_set_the_clock);
    zone_.reset();
  }
  void use_zone(const char* zone) {
    // The old zone object is destroyed before the new one is made, so two never overlap.
    zone_.reset();
    zone_.emplace(zone);
  }

 private:
  std::optional<test_support::given_time_zone> zone_;
};

TEST_F(Stime, GivesTheSetterTheValueAndItsLocalDateAndTime) {
  struct clock_case {
    std::uint32_t value;
    const char* zone;
    // Months count from 1 and years are written in full, unlike the fields of std::tm; weekday 0
    // is Sunday.
    unsigned hours, minutes, seconds, day, month, year, weekday;
    const char* what;
  };
  // The first two values differ by 18000 seconds, the five hours of EST5, so both give 12:34:56.
  // The value 4294967295 is 2^32 - 1 and must be taken as unsigned to land in 2106.
  const clock_case cases[] = {
      {951827696, "UTC0", 12, 34, 56, 29, 2, 2000, 2, "2000-02-29 12:34:56 is a Tuesday"},
      {951845696, "EST5", 12, 34, 56, 29, 2, 2000, 2, "the same local time five hours west"},
      {0, "UTC0", 0, 0, 0, 1, 1, 1970, 4, "the epoch, a Thursday"},
      {0, "EST5", 19, 0, 0, 31, 12, 1969, 3, "the epoch's local date lies before it"},
      {4294967295u, "UTC0", 6, 28, 15, 7, 2, 2106, 0, "the largest value, a Sunday"},
      {978307199, "UTC0", 23, 59, 59, 31, 12, 2000, 0, "the last second of 2000"},
  };
  for (const clock_case& row : cases) {
    use_zone(row.zone);
    // Cleared for each row, so that the check for exactly one call counts this row alone.
    caught.calls = 0;
    quillcore::time_value value = row.value;
    EXPECT_EQ(quillcore::stime(&value), 0) << row.what;
    // Without this stop, a missed call would leave the previous row's record to be compared.
    ASSERT_EQ(caught.calls, 1) << row.what;
    const platform::DATETIME& r = caught.record;
    EXPECT_EQ(caught.value, row.value) << row.what;
    EXPECT_EQ(r.hours, row.hours) << row.what;
    EXPECT_EQ(r.minutes, row.minutes) << row.what;
    EXPECT_EQ(r.seconds, row.seconds) << row.what;
    EXPECT_EQ(r.hundredths, 0) << row.what;
    EXPECT_EQ(r.day, row.day) << row.what;
    EXPECT_EQ(r.month, row.month) << row.what;
    EXPECT_EQ(r.year, row.year) << row.what;
    // The zone field stays -1 in EST5 as in UTC0: the record carries local time without an offset.
    EXPECT_EQ(r.timezone, -1) << row.what;
    EXPECT_EQ(r.weekday, row.weekday) << row.what;
  }
}

TEST_F(Stime, FailsWhenTheSetterFailsAndLeavesErrnoAsItWas) {
  use_zone("UTC0");
  struct answer_case {
    int answer;
    int errno_set;
    int result;
  };
  // Any nonzero answer, 65535 and -1 included, becomes -1. The row with EINTR succeeds although
  // the setter changed errno, so the result depends on the answer alone and errno must be restored
  // in both outcomes.
  const answer_case cases[] = {{0, 0, 0}, {1, EPERM, -1}, {-1, EPERM, -1}, {0, EINTR, 0},
                               {65535, 0, -1}};
  for (const answer_case& row : cases) {
    caught.answer = row.answer;
    caught.errno_set = row.errno_set;
    quillcore::time_value value = 951827696;
    // A value none of the rows gives the setter, so finding it afterwards proves that errno was
    // put back.
    errno = 1234;
    EXPECT_EQ(quillcore::stime(&value), row.result) << "setter answering " << row.answer;
    EXPECT_EQ(errno, 1234) << "setter answering " << row.answer;
  }
}

TEST_F(Stime, FailsWithoutCallingTheSetterWhenTheTimeHasNoLocalDate) {
  // The fixture doesn't restore this conversion, so the test does so itself at its end. The checks
  // between are all EXPECT, which lets a failing one still reach that line.
  platform::local_time_conversion previous =
      platform::replace_local_time([](std::uint32_t, std::tm*) -> std::tm* { return nullptr; });
  quillcore::time_value value = 951827696;
  errno = 1234;
  EXPECT_EQ(quillcore::stime(&value), -1);
  EXPECT_EQ(errno, 1234);
  EXPECT_EQ(caught.calls, 0);
  platform::replace_local_time(previous);
}

// ---- getloadavg, canon_host --------------------------------------------------------------------

TEST(Getloadavg, FailsWithErrnoZeroAndTouchesNothing) {
  double values[3] = {1.5, 2.5, 3.5};
  // Starts at a nonzero value so that the 0 checked below must come from the call.
  errno = ENOENT;
  EXPECT_EQ(quillcore::getloadavg(values, 3), -1);
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(values[0], 1.5);
  EXPECT_EQ(values[2], 3.5);
  // A null array with a count of 0 fails in the same way, without being touched.
  EXPECT_EQ(quillcore::getloadavg(nullptr, 0), -1);
}

TEST(CanonHost, IsAlwaysNull) {
  EXPECT_EQ(quillcore::canon_host("localhost"), nullptr);
  EXPECT_EQ(quillcore::canon_host(nullptr), nullptr);
}

}  // namespace
