// strtod and xstrtod: the syntax, the end position, errno, the range edges, and that every
// value is the double nearest to the number written, checked with exact rational arithmetic.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <string>

#include "exact_decimal.h"
#include "quillcore.h"

namespace {

using test_support::compare;
using test_support::exact_number;
using test_support::parse_decimal;

enum class outcome { value, zero, overflow, underflow, nothing };

struct strtod_case {
  std::string text;
  long end;  // offset of the end position
  outcome expected;
  // Needed where parse_decimal would misread or reject the text: it would take "1.2.3" as 1.23,
  // and std::stoi would throw on the empty exponent of "1e".
  std::string number = "";  // the number written, without blanks and sign, when it differs
  // Expected sign of a value or an overflow. Zero results are +0 whatever the text's sign, so "-0"
  // and "  -1e-400" leave this false.
  bool negative = false;
};

// Whether result is the double nearest to the exact number, ties to even.
::testing::AssertionResult nearest(const exact_number& number, double result) {
  // Written as !(result > 0) so that a NaN fails here as well; the exact helpers below take a
  // finite positive double.
  if (!(result > 0) || std::isinf(result))
    return ::testing::AssertionFailure() << "not a finite positive value: " << result;
  // The number must lie between the two midpoints around result. For 9007199254740993 and the
  // result 2^53, above is 0: the number is exactly the upper midpoint, and the tie is accepted
  // because the integer behind 2^53 is 2^52, which is even.
  int below = compare(number, test_support::midpoint_below(result));
  int above = compare(number, test_support::midpoint_above(result));
  // The last decimal digit of the 53-bit integer has the parity of the double's last mantissa bit,
  // which decides a tie.
  bool even = (test_support::exact(result).natural.digits().back() - '0') % 2 == 0;
  if (below < 0 || (below == 0 && !even))
    return ::testing::AssertionFailure() << "the double below is nearer: " << result;
  if (above > 0 || (above == 0 && !even))
    return ::testing::AssertionFailure() << "the double above is nearer: " << result;
  return ::testing::AssertionSuccess();
}

// Each row's outcome is stated by hand and also checked against the exact thresholds, so a
// wrong row cannot pass unnoticed.
void check_outcome_is_exact(const strtod_case& c) {
  // A zero or unreadable text has no magnitude to place, and parse_decimal could throw on it: the
  // exponent of "0e99999999999" does not fit the int of std::stoi.
  if (c.expected != outcome::value && c.expected != outcome::overflow &&
      c.expected != outcome::underflow)
    return;
  exact_number number = parse_decimal(c.number.empty() ? c.text : c.number);
  // The threshold itself counts as overflow: it is the midpoint between DBL_MAX and 2^1024, and
  // the tie goes away from DBL_MAX, whose last mantissa bit is 1.
  bool overflows = compare(number, test_support::overflow_threshold()) >= 0;
  bool underflows = !number.natural.is_zero() &&
                    compare(number, test_support::smallest_normal()) < 0;
  EXPECT_EQ(overflows, c.expected == outcome::overflow) << "row disagrees with the threshold";
  EXPECT_EQ(underflows, c.expected == outcome::underflow) << "row disagrees with the threshold";
}

void check(const strtod_case& c) {
  SCOPED_TRACE(testing::Message() << '"' << (c.text.size() > 80 ? c.text.substr(0, 80) + "..."
                                                                 : c.text)
                                  << '"');
  check_outcome_is_exact(c);
  constexpr int caller_errno = EDOM;
  // A marker put there before the call: finding EDOM afterwards shows that a conversion without a
  // range error left errno as the caller had it, neither cleared nor changed.
  errno = caller_errno;
  char* end = nullptr;
  double result = quillcore::strtod(c.text.c_str(), &end);
  // Saved at once, since the library calls made by the checks below may change errno.
  int error = errno;
  EXPECT_EQ(end - c.text.c_str(), c.end);
  switch (c.expected) {
    case outcome::value: {
      EXPECT_EQ(error, caller_errno);
      EXPECT_EQ(std::signbit(result), c.negative);
      EXPECT_TRUE(nearest(parse_decimal(c.number.empty() ? c.text : c.number), std::fabs(result)));
      break;
    }
    case outcome::zero:
    case outcome::nothing:
      EXPECT_EQ(error, caller_errno);
      EXPECT_EQ(result, 0.0);
      EXPECT_FALSE(std::signbit(result)) << "a zero result is +0";
      break;
    case outcome::underflow:
      EXPECT_EQ(error, ERANGE);
      EXPECT_EQ(result, 0.0);
      EXPECT_FALSE(std::signbit(result)) << "an underflow gives +0";
      break;
    case outcome::overflow:
      EXPECT_EQ(error, ERANGE);
      EXPECT_EQ(result, c.negative ? -HUGE_VAL : HUGE_VAL);
      break;
  }
}

TEST(Strtod, ReadsTheSyntaxAndEndsWhereTheNumberEnds) {
  // An exponent counts just when a digit follows it: "1e", "1e+" and "1e+-5" end at 1, before the
  // e. "0x10" is the number 0 ending at the x, and the words inf and nan convert nothing.
  const strtod_case cases[] = {
      {"1", 1, outcome::value},
      {"12abc", 2, outcome::value, "12"},
      {" \t+.5", 5, outcome::value, ".5"},
      {"-2.5", 4, outcome::value, "2.5", true},
      {"5.", 2, outcome::value},
      {"1.2.3", 3, outcome::value, "1.2"},
      {"1e5", 3, outcome::value},
      {"1E+5", 4, outcome::value, "1e5"},
      {"25e-1", 5, outcome::value},
      {"1e", 1, outcome::value, "1"},
      {"1e 5", 1, outcome::value, "1"},
      {"1e+", 1, outcome::value, "1"},
      {"1e-x", 1, outcome::value, "1"},
      {"1e+-5", 1, outcome::value, "1"},
      {"1.5e3x", 5, outcome::value, "1.5e3"},
      {"0x10", 1, outcome::zero},
      {"-0", 2, outcome::zero},
      {"0.000", 5, outcome::zero},
      {"-0e-999999", 10, outcome::zero},
      {"0e99999999999", 13, outcome::zero},
      {"", 0, outcome::nothing},
      {"   ", 0, outcome::nothing},
      {"+", 0, outcome::nothing},
      {"-", 0, outcome::nothing},
      {".", 0, outcome::nothing},
      {"-.e5", 0, outcome::nothing},
      {"e5", 0, outcome::nothing},
      {"inf", 0, outcome::nothing},
      {"nan", 0, outcome::nothing},
  };
  for (const auto& c : cases) check(c);
}

TEST(Strtod, GivesTheNearestDoubleWithTiesToEven) {
  const std::string halfway_up = "9007199254740993";  // 2^53 + 1: a tie, to 2^53
  // The thirty decimals after halfway_up lift the number just above the tie, so the answer is 2^53
  // + 2 and no longer 2^53; digits far beyond a double's precision still decide. "1000e-310" is
  // 1e-307, a normal double although its written exponent is below -308.
  const strtod_case cases[] = {
      {"0.3", 3, outcome::value},
      {"0.1", 3, outcome::value},
      {"1e23", 4, outcome::value},
      {"8.589973e9", 10, outcome::value},
      {"9007199254740993", 16, outcome::value},
      {"9007199254740995", 16, outcome::value},  // a tie, to 2^53 + 4
      {halfway_up + ".000000000000000000000000000001", 47, outcome::value},
      {"2.2250738585072011e-308", 0, outcome::underflow},
      {"1000e-310", 9, outcome::value},
      {"123456789012345678901234567890e-40", 34, outcome::value},
      {"7.2057594037927933e16", 21, outcome::value},
  };
  for (const auto& c : cases) check(c);
}

TEST(Strtod, CountsDroppedDigitsSoThatLongMantissasKeepTheirMagnitude) {
  const std::string ones_then_zeros = "1" + std::string(320, '0');
  const std::string long_fraction = "0." + std::string(400, '0') + "3";
  // The written exponent has to be combined with the digit count: 1 with 320 zeros and e-20 is
  // 1e300, finite, while the same digits alone are 1e320 and overflow. The 3 in the 401st decimal
  // place with e400 is 0.3.
  const strtod_case cases[] = {
      {ones_then_zeros + "e-20", 325, outcome::value},
      {ones_then_zeros, 321, outcome::overflow, ones_then_zeros},
      {long_fraction + "e400", 407, outcome::value},
      {std::string(500, '9') + "e-300", 505, outcome::value},
  };
  for (const auto& c : cases) check(c);
}

TEST(Strtod, RaisesRangeErrorsExactlyBeyondTheFiniteAndBelowTheNormalDoubles) {
  const exact_number threshold = test_support::overflow_threshold();
  exact_number below_threshold = threshold;
  below_threshold.natural.subtract(test_support::big_natural(1));
  const std::string overflow_exactly = test_support::decimal_text(threshold);
  const std::string just_below_overflow = test_support::decimal_text(below_threshold) + ".9999";
  const std::string normal_exactly = test_support::decimal_text(test_support::smallest_normal());
  std::string just_below_normal = normal_exactly;
  // The change takes 10^-1022 from 2^-1022, so just the final digit of the long text separates a
  // normal value from an underflow.
  just_below_normal.back() = '4';  // the last digit of 2^-1022 written out is a 5
  const long overflow_length = static_cast<long>(overflow_exactly.size());
  // 1.7976931348623158e308 is larger than DBL_MAX but below the threshold, so it rounds down to
  // DBL_MAX; one more in the last digit crosses it. The rows with twenty-digit exponents give
  // 1e400 or 1e-400 as the number because std::stoi cannot hold theirs.
  const strtod_case cases[] = {
      {"1.7976931348623157e308", 22, outcome::value},
      {"1.7976931348623158e308", 22, outcome::value},
      {"1.7976931348623159e308", 22, outcome::overflow},
      {overflow_exactly, overflow_length, outcome::overflow},
      {just_below_overflow, static_cast<long>(just_below_overflow.size()), outcome::value},
      {"-" + overflow_exactly, overflow_length + 1, outcome::overflow, overflow_exactly, true},
      {"1e400", 5, outcome::overflow},
      {"-1e400", 6, outcome::overflow, "1e400", true},
      {"1e99999999999999999999", 22, outcome::overflow, "1e400"},  // beyond, like any huge one
      {"2.2250738585072014e-308", 23, outcome::value},
      {normal_exactly, static_cast<long>(normal_exactly.size()), outcome::value},
      {just_below_normal, 0, outcome::underflow},
      {"2.2250738585072013e-308", 0, outcome::underflow},
      {"4.9e-324", 0, outcome::underflow},
      {"1e-400", 0, outcome::underflow},
      {"  -1e-400", 0, outcome::underflow, "1e-400"},
      {"1e-99999999999999999999", 0, outcome::underflow, "1e-400"},
  };
  for (const auto& c : cases) check(c);
}

TEST(Strtod, NullTextIsAnInvalidArgument) {
  errno = 0;
  char* end = reinterpret_cast<char*>(&end);
  EXPECT_EQ(quillcore::strtod(nullptr, &end), 0.0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(end, nullptr);
}

TEST(Strtod, AcceptsANullEndPointer) {
  EXPECT_EQ(quillcore::strtod("2.5", nullptr), 2.5);
}

struct xstrtod_case {
  const char* text;
  bool with_end;
  int result;
  double value;
  long end;
};

TEST(Xstrtod, FailsOnNothingConvertedUncheckedTrailingTextAndOverflow) {
  // A failure still stores a value: 1.5 for "1.5x", the signed HUGE_VAL on overflow, 0 when
  // nothing converts.
  const xstrtod_case cases[] = {
      {"1.5", false, 0, 1.5, 3},
      {"1.5x", false, 1, 1.5, 3},
      {"1.5x", true, 0, 1.5, 3},
      {"1e5 ", false, 1, 1e5, 3},
      {"", false, 1, 0, 0},
      {"abc", true, 1, 0, 0},
      {"1e400", false, 1, HUGE_VAL, 5},
      {"-1e400", true, 1, -HUGE_VAL, 6},
      {"1e-400", true, 1, 0, 0},  // an underflow puts the end back at the start
      {"0e99999", false, 0, 0, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << (c.with_end ? "\" with end" : "\""));
    // No row expects 42, so a call that stored nothing would be noticed.
    double value = 42;
    char* end = nullptr;
    EXPECT_EQ(quillcore::xstrtod(c.text, c.with_end ? &end : nullptr, &value), c.result);
    EXPECT_EQ(value, c.value);
    if (c.with_end) {
      EXPECT_EQ(end - c.text, c.end);
    }
  }
}

TEST(Xstrtod, FailsOnANullText) {
  double value = 42;
  char* end = reinterpret_cast<char*>(&value);
  EXPECT_EQ(quillcore::xstrtod(nullptr, &end, &value), 1);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(end, nullptr);
  EXPECT_EQ(errno, EINVAL);
}

TEST(Xstrtod, LeavesErrnoAtZeroAfterASuccess) {
  // xstrtod differs here from strtod, which leaves a caller's EDOM in place after a success.
  errno = EDOM;
  double value;
  EXPECT_EQ(quillcore::xstrtod("3", nullptr, &value), 0);
  EXPECT_EQ(errno, 0);
}

}  // namespace
