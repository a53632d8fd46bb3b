// Exact arithmetic for checking decimal conversions: a decimal number and a double, or the
// midpoints between doubles, are compared as exact rationals, never through a conversion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// A nonnegative integer of any size.
class big_natural {
 public:
  big_natural() = default;
  explicit big_natural(std::uint64_t value);
  static big_natural from_digits(const std::string& digits);

  big_natural& multiply(std::uint32_t factor);
  big_natural& add(std::uint32_t term);
  big_natural& shift_left(unsigned bits);
  big_natural& subtract(const big_natural& smaller);  // requires smaller <= *this
  bool is_zero() const { return limbs_.empty(); }
  std::string digits() const;  // decimal, "0" for zero
  friend int compare(const big_natural& a, const big_natural& b);

 private:
  void trim();
  std::vector<std::uint32_t> limbs_;  // least significant first
};

// A nonnegative number written as natural * 2^two * 10^ten.
struct exact_number {
  big_natural natural;
  int two = 0;
  int ten = 0;
};

int compare(const exact_number& a, const exact_number& b);

// The magnitude of a decimal number in the syntax digits[.digits][e[+-]digits] (no sign).
exact_number parse_decimal(const std::string& text);

// A finite nonnegative double, exactly.
exact_number exact(double value);

// The midpoints between a finite positive double and its neighbours below and above; above
// DBL_MAX the neighbour is 2^1024, where rounding starts to give infinity.
exact_number midpoint_below(double value);
exact_number midpoint_above(double value);

// 2^1024 - 2^970: the least number that rounds to infinity; and 2^-1022, the smallest normal.
exact_number overflow_threshold();
exact_number smallest_normal();

// The decimal text of an exact number whose ten is 0, every digit written out, no exponent.
std::string decimal_text(const exact_number& number);

}  // namespace test_support
