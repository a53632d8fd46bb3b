// strtod, xstrtod, xstrtol and xstrtoul over a text from the input: the end each gives must lie
// inside the text, results must agree between the checked and the plain conversion, and a
// number_ok must leave the end after the digits or an accepted suffix.
//
// Input: a byte choosing the base (0 or 2-36), a NUL-ended field of accepted suffixes, then the
// text (up to the next NUL).
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "quillcore.h"

namespace {

constexpr int bases[] = {0, 2, 8, 10, 16, 36, 3, 7, 11, 17, 25, 35};

// The text alone in a block of its own length, so that a read past its NUL is caught.
std::unique_ptr<char[]> exact_copy(const std::string& text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

void expect_inside(const char* text, const char* end) {
  if (end < text || end > text + std::strlen(text)) std::abort();
}

template <typename Integer, typename Convert>
void check_integer(const char* text, int base, const char* suffixes, Convert convert) {
  char* end = nullptr;
  Integer value = 0;
  const auto status = convert(text, &end, base, &value, suffixes);
  expect_inside(text, end);
  if (status == quillcore::number_ok && end == text) std::abort();
  if (status == quillcore::number_invalid && end != text) std::abort();
  Integer again = 0;
  if (convert(text, nullptr, base, &again, suffixes) != status) std::abort();
  if (status == quillcore::number_ok && again != value) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::input_fields input(data, size);
  const int base = bases[input.byte() % (sizeof bases / sizeof bases[0])];
  const std::string suffix_field = input.field();
  const auto text_copy = exact_copy(input.field());
  const char* text = text_copy.get();
  const auto suffix_copy = exact_copy(suffix_field);
  const char* suffixes = suffix_field.empty() ? nullptr : suffix_copy.get();

  char* end = nullptr;
  errno = 0;
  const double value = quillcore::strtod(text, &end);
  const int conversion_errno = errno;
  expect_inside(text, end);
  if (end == text && value != 0) std::abort();
  if (value == 0 && std::signbit(value)) std::abort();  // every zero is +0

  char* checked_end = nullptr;
  double checked = -1;
  errno = 0;
  const int failed = quillcore::xstrtod(text, &checked_end, &checked);
  if (checked_end != end || errno != conversion_errno) std::abort();
  if (!(checked == value || (std::isnan(checked) && std::isnan(value)))) std::abort();
  if (failed == 0 && (end == text || conversion_errno != 0)) std::abort();

  check_integer<std::int32_t>(text, base, suffixes, quillcore::xstrtol);
  check_integer<std::uint32_t>(text, base, suffixes, quillcore::xstrtoul);
  return 0;
}
