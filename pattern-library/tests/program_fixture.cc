#include "program_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace program_fixture {

compiled compile(std::string_view pattern, std::uint32_t syntax, unsigned char* char_map) {
  quillpat::compiled_pattern record{};
  record.char_map = char_map;
  int result = quillpat::compile_program(pattern.data(), static_cast<std::int32_t>(pattern.size()),
                                         syntax, &record);
  compiled out{result, std::string(reinterpret_cast<const char*>(record.code), record.code_length),
               record.re_nsub};
  record.char_map = nullptr;
  quillpat::regfree(&record);
  return out;
}

std::string from_hex(std::string_view hex) {
  std::string bytes;
  std::string digits;
  for (char c : hex) {
    if (c == ' ' || c == ',') continue;
    digits += c;
    if (digits.size() == 2) {
      bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
      digits.clear();
    }
  }
  if (!digits.empty()) throw std::invalid_argument("odd number of hex digits");
  return bytes;
}

std::string to_hex(std::string_view bytes) {
  std::string hex;
  char cell[4];
  for (unsigned char b : bytes) {
    std::snprintf(cell, sizeof cell, "%02X", b);
    if (!hex.empty()) hex += ' ';
    hex += cell;
  }
  return hex;
}

std::string listing(std::string_view code) {
  char* text = quillpat::list_program(reinterpret_cast<const unsigned char*>(code.data()),
                                      static_cast<std::uint32_t>(code.size()));
  std::string out = text != nullptr ? text : "(no memory for the listing)\n";
  std::free(text);
  return out;
}

std::string describe_mismatch(std::string_view expected, std::string_view actual) {
  return "expected program:\n" + listing(expected) + "  " + to_hex(expected) +
         "\nactual program:\n" + listing(actual) + "  " + to_hex(actual) + "\n";
}

}  // namespace program_fixture
