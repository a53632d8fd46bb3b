/*
 * Compares decimal numbers and doubles exactly, without rounding. A number is a big integer times
 * powers of two and ten; parse_decimal builds one from text and exact from a double, and the
 * midpoint functions step half a spacing away from it. Comparing two such numbers scales both to
 * the smaller exponents and then compares plain integers limb by limb. The integer code relies on
 * having no zero limbs at the top, so zero is the empty vector and the limb count alone can decide
 * a comparison.
 */
#include "exact_decimal.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace test_support {

big_natural::big_natural(std::uint64_t value) {
  while (value != 0) {
    limbs_.push_back(static_cast<std::uint32_t>(value));
    value >>= 32;
  }
}

big_natural big_natural::from_digits(const std::string& digits) {
  big_natural n;
  for (char c : digits) n.multiply(10).add(static_cast<std::uint32_t>(c - '0'));
  return n;
}

void big_natural::trim() {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

big_natural& big_natural::multiply(std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (auto& limb : limbs_) {
    // Cannot overflow: (2^32 - 1)^2 plus a carry below 2^32 is less than 2^64.
    std::uint64_t product = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  trim();
  return *this;
}

big_natural& big_natural::add(std::uint32_t term) {
  std::uint64_t carry = term;
  for (std::size_t i = 0; carry != 0; ++i) {
    if (i == limbs_.size()) limbs_.push_back(0);
    std::uint64_t sum = std::uint64_t{limbs_[i]} + carry;
    limbs_[i] = static_cast<std::uint32_t>(sum);
    carry = sum >> 32;
  }
  return *this;
}

big_natural& big_natural::shift_left(unsigned bits) {
  // Zero would otherwise gain limbs of value 0 and stop counting as zero.
  if (is_zero()) return *this;
  limbs_.insert(limbs_.begin(), bits / 32, 0);
  unsigned rest = bits % 32;
  // Without this test, rest 0 would shift a 32-bit limb by 32, which is undefined.
  if (rest != 0) {
    std::uint32_t carry = 0;
    for (auto& limb : limbs_) {
      std::uint32_t next = limb >> (32 - rest);
      limb = (limb << rest) | carry;
      carry = next;
    }
    if (carry != 0) limbs_.push_back(carry);
  }
  return *this;
}

big_natural& big_natural::subtract(const big_natural& smaller) {
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    std::int64_t difference = std::int64_t{limbs_[i]} - borrow -
                              (i < smaller.limbs_.size() ? std::int64_t{smaller.limbs_[i]} : 0);
    // A negative difference borrows 2^32 from the next limb: 0 - 1 stores 2^32 - 1 and carries a
    // borrow of 1 up.
    borrow = difference < 0;
    limbs_[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
  }
  if (borrow != 0) throw std::logic_error("subtracting a larger number");
  trim();
  return *this;
}

std::string big_natural::digits() const {
  if (is_zero()) return "0";
  std::vector<std::uint32_t> rest = limbs_;
  std::string text;
  while (!rest.empty()) {
    std::uint64_t remainder = 0;
    // Long division by 10 from the top limb. The remainder is below 10, so the quotient fits 32
    // bits; the digit produced is the lowest one left, hence the reversal at the end.
    for (std::size_t i = rest.size(); i-- > 0;) {
      std::uint64_t current = (remainder << 32) | rest[i];
      rest[i] = static_cast<std::uint32_t>(current / 10);
      remainder = current % 10;
    }
    text.push_back(static_cast<char>('0' + remainder));
    while (!rest.empty() && rest.back() == 0) rest.pop_back();
  }
  std::reverse(text.begin(), text.end());
  return text;
}

int compare(const big_natural& a, const big_natural& b) {
  if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
  for (std::size_t i = a.limbs_.size(); i-- > 0;)
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  return 0;
}

namespace {

// natural * 2^(two - base_two) * 10^(ten - base_ten), for exponents not below the bases.
big_natural scaled(const exact_number& n, int base_two, int base_ten) {
  big_natural result = n.natural;
  for (int i = base_ten; i < n.ten; ++i) result.multiply(10);
  result.shift_left(static_cast<unsigned>(n.two - base_two));
  return result;
}

}  // namespace

int compare(const exact_number& a, const exact_number& b) {
  // With the smaller exponents as the base the scale factors are integers: 3 against 25 * 10^-1
  // becomes 30 against 25.
  int two = std::min(a.two, b.two);
  int ten = std::min(a.ten, b.ten);
  return compare(scaled(a, two, ten), scaled(b, two, ten));
}

exact_number parse_decimal(const std::string& text) {
  std::string digits;
  int ten = 0;
  std::size_t i = 0;
  bool after_point = false;
  for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.');
       ++i) {
    if (text[i] == '.') {
      after_point = true;
      continue;
    }
    digits.push_back(text[i]);
    if (after_point) --ten;
  }
  // The exponent adds to the places counted: "2.5e3" is 25 with ten = -1 + 3 = 2. std::stoi throws
  // when no number follows or it leaves the int range.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) ten += std::stoi(text.substr(i + 1));
  return {big_natural::from_digits(digits), 0, ten};
}

exact_number exact(double value) {
  int exponent;
  double fraction = std::frexp(value, &exponent);  // value = fraction * 2^exponent, exactly
  // For a positive value the fraction is at least 0.5 and below 1 and has at most 53 bits, so the
  // product is an integer: 1.0 gives 2^52 with two = -52.
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  return {big_natural(mantissa), exponent - 53, 0};
}

exact_number midpoint_below(double value) {
  exact_number x = exact(value);
  // Below a power of two the spacing halves, except below the smallest normal, where the
  // subnormals keep it.
  int exponent;
  bool power_of_two = std::frexp(value, &exponent) == 0.5 && value > 2.2250738585072014e-308;
  if (power_of_two) {
    // A quarter of the unit of x is half the narrower spacing below: for 1.0 this gives (2^54 - 1)
    // * 2^-54.
    x.natural.multiply(4);
    x.natural.subtract(big_natural(1));
    x.two -= 2;
  } else {
    x.natural.multiply(2);
    x.natural.subtract(big_natural(1));
    x.two -= 1;
  }
  return x;
}

exact_number midpoint_above(double value) {
  exact_number x = exact(value);
  x.natural.multiply(2).add(1);
  x.two -= 1;
  return x;
}

exact_number overflow_threshold() {
  big_natural n(1);
  n.shift_left(54);
  n.subtract(big_natural(1));
  return {n, 970, 0};
}

exact_number smallest_normal() { return {big_natural(1), -1022, 0}; }

std::string decimal_text(const exact_number& number) {
  if (number.ten != 0) throw std::logic_error("only powers of two are written out");
  big_natural n = number.natural;
  if (number.two > 0) return n.shift_left(static_cast<unsigned>(number.two)).digits();
  // natural / 2^k = natural * 5^k / 10^k
  int places = -number.two;
  for (int i = 0; i < places; ++i) n.multiply(5);
  std::string digits = n.digits();
  if (places == 0) return digits;
  auto fraction_digits = static_cast<std::size_t>(places);
  // Pads so that one whole digit is left: 2^-2 has the digits 25 with two places, which become 025
  // and then 0.25.
  if (digits.size() <= fraction_digits)
    digits = std::string(fraction_digits - digits.size() + 1, '0') + digits;
  std::size_t whole_digits = digits.size() - fraction_digits;
  return digits.substr(0, whole_digits) + "." + digits.substr(whole_digits);
}

}  // namespace test_support
