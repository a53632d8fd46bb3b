// strtod and xstrtod: decimal text to the nearest double. The syntax and the range rules are
// checked here; the C library, in the "C" locale, only rounds the text already accepted.
#include <cerrno>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <locale.h>

#include "quillcore.h"

namespace quillcore {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An exponent this large already puts any number beyond the range of a double, whatever its
// mantissa, so saturating there changes no result.
constexpr std::int64_t exponent_limit = 1'000'000'000;

struct decimal_number {
  const char* mantissa;      // first digit or "."
  const char* mantissa_end;  // just after the mantissa
  const char* end;           // just after the number, exponent included
  std::int64_t exponent;     // the written exponent, saturated
  bool has_digits;
  bool is_zero;
};

decimal_number scan_number(const char* p) {
  decimal_number number{p, p, p, 0, false, true};
  bool seen_point = false;
  for (;; ++p) {
    if (is_digit(*p)) {
      number.has_digits = true;
      if (*p != '0') number.is_zero = false;
    } else if (*p == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  number.mantissa_end = number.end = p;
  if (*p != 'e' && *p != 'E') return number;
  // The exponent's digits must follow the letter or its sign directly, or the number ends
  // before the letter.
  const char* q = p + 1;
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  if (!is_digit(*q)) return number;
  std::int64_t exponent = 0;
  for (; is_digit(*q); ++q)
    if (exponent < exponent_limit) exponent = exponent * 10 + (*q - '0');
  number.exponent = negative ? -exponent : exponent;
  number.end = q;
  return number;
}

// The decimal digits of 5^1022, most significant first: the smallest normal double, 2^-1022,
// is exactly that number times 10^-1022.
struct smallest_normal_digits {
  char digits[720];
  int count = 0;
};

const smallest_normal_digits& smallest_normal() {
  static smallest_normal_digits table;
  if (table.count == 0) {
    unsigned char little_endian[720] = {1};
    int count = 1;
    for (int i = 0; i < 1022; ++i) {
      unsigned carry = 0;
      for (int d = 0; d < count; ++d) {
        unsigned product = little_endian[d] * 5u + carry;
        little_endian[d] = static_cast<unsigned char>(product % 10);
        carry = product / 10;
      }
      if (carry != 0) little_endian[count++] = static_cast<unsigned char>(carry);
    }
    for (int d = 0; d < count; ++d)
      table.digits[d] = static_cast<char>('0' + little_endian[count - 1 - d]);
    table.count = count;
  }
  return table;
}

// Whether the nonzero number written lies below 2^-1022, decided exactly on its digits: both
// are brought to the form 0.d1d2... times 10^k and compared by k, then digit by digit.
bool below_smallest_normal(const decimal_number& number) {
  const char* p = number.mantissa;
  std::int64_t scale = number.exponent;
  bool before_point = true;
  for (; p != number.mantissa_end && (*p == '0' || *p == '.'); ++p) {
    if (*p == '.') before_point = false;
    else if (!before_point) --scale;
  }
  // p is at the first significant digit; the digits up to the point raise the scale.
  for (const char* q = p; q != number.mantissa_end && *q != '.'; ++q)
    if (before_point) ++scale;
  const smallest_normal_digits& normal = smallest_normal();
  const std::int64_t normal_scale = normal.count - 1022;
  if (scale != normal_scale) return scale < normal_scale;
  int index = 0;
  for (; p != number.mantissa_end; ++p) {
    if (*p == '.') continue;
    char theirs = index < normal.count ? normal.digits[index] : '0';
    if (*p != theirs) return *p < theirs;
    ++index;
  }
  // A prefix of 5^1022 is smaller, as the last digit of a power of 5 is never 0.
  return index < normal.count;
}

double round_accepted_text(const char* mantissa) {
  int saved_errno = errno;
  static locale_t c_locale = nullptr;
  if (c_locale == nullptr) c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  double value = c_locale != nullptr ? strtod_l(mantissa, nullptr, c_locale)
                                     : std::strtod(mantissa, nullptr);
  errno = saved_errno;
  return value;
}

}  // namespace

double strtod(const char* text, char** end) {
  char* unused_end;
  if (end == nullptr) end = &unused_end;
  if (text == nullptr) {
    errno = EINVAL;
    *end = nullptr;
    return 0;
  }
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  decimal_number number = scan_number(p);
  if (!number.has_digits) {
    *end = const_cast<char*>(text);
    return 0;
  }
  *end = const_cast<char*>(number.end);
  if (number.is_zero) return 0;
  // The mantissa starts with a digit or a "." and is not zero, so the C library reads exactly
  // the text accepted above: never a hexadecimal number, an infinity or a NaN.
  double magnitude = round_accepted_text(number.mantissa);
  if (std::isinf(magnitude)) {
    errno = ERANGE;
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  if (magnitude < DBL_MIN || (magnitude == DBL_MIN && below_smallest_normal(number))) {
    *end = const_cast<char*>(text);
    errno = ERANGE;
    return 0;
  }
  return negative ? -magnitude : magnitude;
}

int xstrtod(const char* text, char** end, double* result) {
  errno = 0;
  char* stop;
  double value = strtod(text, &stop);
  int failed = 0;
  if (stop == text)
    failed = 1;
  else if (end == nullptr && *stop != '\0')
    failed = 1;
  else if (value != 0 && errno == ERANGE)
    failed = 1;
  if (end != nullptr) *end = stop;
  *result = value;
  return failed;
}

}  // namespace quillcore
