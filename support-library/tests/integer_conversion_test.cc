// xstrtol and xstrtoul: 32-bit ranges, the scale suffixes at both limits of each range, and
// every result code with where it leaves the end pointer and the result.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quillcore.h"

namespace {

using quillcore::number_bad_suffix;
using quillcore::number_invalid;
using quillcore::number_ok;
using quillcore::number_overflow;
using quillcore::number_status;

// Neither marker equals a successful result expected below, so a conversion that stores something
// on failure fails the comparison of values.
constexpr std::int32_t untouched_signed = 0x5A5A5A5A;
constexpr std::uint32_t untouched_unsigned = 0xA5A5A5A5;

template <typename Integer>
struct conversion_case {
  std::string text;
  int base;
  // A null list and a non-null one differ: with nullptr the text after the digits is ignored
  // ("12k" gives 12, end 2), while a list turns an unlisted character after the digits into
  // number_bad_suffix.
  const char* valid_suffixes;
  number_status status;
  Integer value;   // the stored result; the untouched marker when not number_ok
  long end;        // offset of *end after the call: past the digits when the conversion
                   // overflows, at the suffix when the scaling does
};

// Runs each row twice, with and without an end pointer, and expects the same status and stored
// value both times. Each call starts from the marker, so the second cannot pass on a value the
// first one left.
template <typename Integer, typename Convert>
void check(const std::vector<conversion_case<Integer>>& cases, Convert convert,
           Integer untouched) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" base " << c.base << " suffixes "
                                    << (c.valid_suffixes ? c.valid_suffixes : "(none)"));
    Integer value = untouched;
    char* end = nullptr;
    EXPECT_EQ(convert(c.text.c_str(), &end, c.base, &value, c.valid_suffixes), c.status);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(end - c.text.c_str(), c.end);
    // The end pointer argument may be null.
    value = untouched;
    EXPECT_EQ(convert(c.text.c_str(), nullptr, c.base, &value, c.valid_suffixes), c.status);
    EXPECT_EQ(value, c.value);
  }
}

// The factor is 64 bits wide so that the limits, and the values one beyond them, are computed
// without overflowing the 32-bit type under test.
struct multiplier {
  char suffix;
  std::int64_t factor;
};
const multiplier multipliers[] = {{'b', 512}, {'c', 1},       {'B', 1024},
                                  {'k', 1024}, {'m', 1048576}, {'w', 2}};
// Must name every suffix of the table above; one left out would give number_bad_suffix where the
// scaling tests expect a scaled value.
const char* const all_suffixes = "bcBkmw";

TEST(Xstrtol, ScalesBySuffixUpToBothLimitsOfTheSignedRange) {
  std::vector<conversion_case<std::int32_t>> cases;
  for (const auto& m : multipliers) {
    // The largest and smallest values whose scaled result is still in range, and one beyond.
    std::int64_t largest = 2147483647 / m.factor;
    // Each factor is a power of two that divides 2147483648, so the scaled value lands exactly on
    // the lower limit. For 'k' the smallest is -2097152 and -2097152 * 1024 = -2147483648, while
    // the largest is 2097151, giving 2147482624.
    std::int64_t smallest = -(2147483648 / m.factor);
    auto text = [&](std::int64_t v) { return std::to_string(v) + m.suffix; };
    long largest_end = static_cast<long>(text(largest).size());
    long smallest_end = static_cast<long>(text(smallest).size());
    cases.push_back({text(largest), 10, all_suffixes, number_ok,
                     static_cast<std::int32_t>(largest * m.factor), largest_end});
    cases.push_back({text(smallest), 10, all_suffixes, number_ok,
                     static_cast<std::int32_t>(smallest * m.factor), smallest_end});
    // With factor 1 the digits themselves would be out of range, so no row could show the scaling
    // overflow.
    if (m.factor > 1) {
      // The end is one short of the text's size because the suffix is not consumed: "2097152k" has
      // 8 characters and stops at 7.
      cases.push_back({text(largest + 1), 10, all_suffixes, number_overflow, untouched_signed,
                       static_cast<long>(text(largest + 1).size()) - 1});
      cases.push_back({text(smallest - 1), 10, all_suffixes, number_overflow, untouched_signed,
                       static_cast<long>(text(smallest - 1).size()) - 1});
    }
  }
  check(cases, quillcore::xstrtol, untouched_signed);
}

TEST(Xstrtoul, ScalesBySuffixUpToTheLimitOfTheUnsignedRange) {
  std::vector<conversion_case<std::uint32_t>> cases;
  for (const auto& m : multipliers) {
    // For 'k' this is 4194303, which scales to 4294966272; 4194304 would give 4294967296, one more
    // than 32 bits hold.
    std::int64_t largest = 4294967295 / m.factor;
    auto text = [&](std::int64_t v) { return std::to_string(v) + m.suffix; };
    cases.push_back({text(largest), 10, all_suffixes, number_ok,
                     static_cast<std::uint32_t>(largest * m.factor),
                     static_cast<long>(text(largest).size())});
    if (m.factor > 1)
      cases.push_back({text(largest + 1), 10, all_suffixes, number_overflow, untouched_unsigned,
                       static_cast<long>(text(largest + 1).size()) - 1});
  }
  check(cases, quillcore::xstrtoul, untouched_unsigned);
}

// A listed suffix must also have a factor: 'g' is in "gk" and still gives number_bad_suffix. Just
// one suffix is consumed, so "12kb" is 12 * 1024 with the end at 3, before the 'b'. When no digits
// are found the end goes back to offset 0, even after blanks and a sign, as in "  -".
TEST(Xstrtol, ReportsEachResultCodeAndLeavesTheResultAloneOnFailure) {
  const std::int32_t u = untouched_signed;
  check<std::int32_t>(
      {
          {"12k", 10, "k", number_ok, 12288, 3},
          {"12k", 10, "m", number_bad_suffix, u, 2},
          {"12k", 10, nullptr, number_ok, 12, 2},
          {"12", 10, "k", number_ok, 12, 2},
          {"12g", 10, "gk", number_bad_suffix, u, 2},
          {"12 k", 10, "k", number_bad_suffix, u, 2},
          {"12kb", 10, "kb", number_ok, 12288, 3},
          {"3000000k", 10, "k", number_overflow, u, 7},
          {"2097151k", 10, "k", number_ok, 2147482624, 8},
          {"-2097152k", 10, "k", number_ok, -2147483647 - 1, 9},
          {"-2097153k", 10, "k", number_overflow, u, 8},
          {"2147483647", 10, nullptr, number_ok, 2147483647, 10},
          {"-2147483648", 10, nullptr, number_ok, -2147483647 - 1, 11},
          {"2147483648", 10, nullptr, number_overflow, u, 10},
          {"-2147483649", 10, nullptr, number_overflow, u, 11},
          {"99999999999999999999", 10, nullptr, number_overflow, u, 20},
          {"abc", 10, "k", number_invalid, u, 0},
          {"", 10, nullptr, number_invalid, u, 0},
          {"  -", 10, nullptr, number_invalid, u, 0},
          {"k", 10, "k", number_invalid, u, 0},
          {"  +42x", 10, nullptr, number_ok, 42, 5},
          {"0x1F", 16, nullptr, number_ok, 31, 4},
          {"010", 0, nullptr, number_ok, 8, 3},
          {"7fffffff", 16, nullptr, number_ok, 2147483647, 8},
          {"80000000", 16, nullptr, number_overflow, u, 8},
      },
      quillcore::xstrtol, untouched_signed);
}

// A minus sign negates modulo 2^32, so "-1" gives 4294967295 and "-4294967295" gives 1; the
// magnitude must still fit, hence the overflow for "-4294967296". Scaling comes after the
// negation: "-1k" multiplies 4294967295 by 1024 and overflows.
TEST(Xstrtoul, ConvertsThe32BitUnsignedRange) {
  const std::uint32_t u = untouched_unsigned;
  check<std::uint32_t>(
      {
          {"4294967295", 10, nullptr, number_ok, 4294967295u, 10},
          {"4294967296", 10, nullptr, number_overflow, u, 10},
          {"4194303k", 10, "k", number_ok, 4294966272u, 8},
          {"4194304k", 10, "k", number_overflow, u, 7},
          {"-1", 10, nullptr, number_ok, 4294967295u, 2},
          {"-4294967295", 10, nullptr, number_ok, 1, 11},
          {"-4294967296", 10, nullptr, number_overflow, u, 11},
          {"-1k", 10, "k", number_overflow, u, 2},
          {"ffffffff", 16, nullptr, number_ok, 4294967295u, 8},
          {"12x", 10, "x", number_bad_suffix, u, 2},
          {"x", 10, nullptr, number_invalid, u, 0},
      },
      quillcore::xstrtoul, untouched_unsigned);
}

}  // namespace
