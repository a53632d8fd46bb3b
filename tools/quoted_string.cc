// Turns the quoted strings of a translation text into bytes. Raw bytes must form UTF-8; escapes
// may stand for any byte but NUL, because identifiers and translations end at their NUL.
#include "quoted_string.h"

#include <array>
#include <cstdint>

namespace quill_catalogue {

namespace {

// Decodes one quoted string in a single pass from left to right. decode_quoted_string copies raw
// characters once utf8_sequence_length has measured them, and turns each escape into one byte,
// trying the simple_escapes table first, then octal, then \x. The first problem ends the pass with
// a string_error, and the bytes decoded so far are dropped.
struct simple_escape {
  char letter;
  char byte;
};

constexpr std::array<simple_escape, 10> simple_escapes{{
    {'n', '\n'},
    {'t', '\t'},
    {'r', '\r'},
    {'a', '\a'},
    {'b', '\b'},
    {'f', '\f'},
    {'v', '\v'},
    {'\\', '\\'},
    {'"', '"'},
    {'\'', '\''},
}};

bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Length of the well-formed UTF-8 sequence at text[pos], or 0 when there is none: no overlong
// forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) {
  // Past the end this gives 0x100, a value no byte has, so a sequence cut off by the end of the
  // text fails the continuation test.
  auto byte = [&](std::size_t i) -> unsigned {
    return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0x100u;
  };
  auto continuation = [&](std::size_t i) { return (byte(i) & 0xc0u) == 0x80u; };
  unsigned lead = byte(0);
  if (lead < 0x80u) return 1;
  // Leads 0xc0 and 0xc1 fall through to 0: they could only encode values below 0x80, which fit in
  // one byte.
  if (lead >= 0xc2u && lead <= 0xdfu) return continuation(1) ? 2 : 0;
  if (lead >= 0xe0u && lead <= 0xefu) {
    unsigned second = byte(1);
    if (!continuation(1) || !continuation(2)) return 0;
    // e0 a0 80 is U+0800, the least value that needs three bytes; a smaller second byte would be
    // overlong.
    if (lead == 0xe0u && second < 0xa0u) return 0;
    // ed a0 80 would be U+D800, the first surrogate.
    if (lead == 0xedu && second >= 0xa0u) return 0;
    return 3;
  }
  if (lead >= 0xf0u && lead <= 0xf4u) {
    unsigned second = byte(1);
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xf0u && second < 0x90u) return 0;
    // f4 8f bf bf is U+10FFFF, so a second byte of 0x90 already goes beyond the range.
    if (lead == 0xf4u && second >= 0x90u) return 0;
    return 4;
  }
  return 0;
}

const char nul_message[] = "an escape for NUL is not allowed: the text would end there";

}  // namespace

std::variant<std::string, string_error> decode_quoted_string(std::string_view text) {
  std::string bytes;
  std::size_t pos = 1;  // past the opening quote
  for (;;) {
    if (pos >= text.size()) return string_error{"missing closing quote"};
    char c = text[pos];
    if (c == '"') break;
    // Comes before the UTF-8 test, which would accept a NUL as a one-byte character.
    if (c == '\0') return string_error{"a NUL byte is not allowed in a string"};
    if (c != '\\') {
      std::size_t length = utf8_sequence_length(text, pos);
      if (length == 0) return string_error{"the string is not valid UTF-8"};
      bytes.append(text.substr(pos, length));
      pos += length;
      continue;
    }
    if (pos + 1 >= text.size()) return string_error{"missing closing quote"};
    char letter = text[pos + 1];
    // pos now stands behind the letter: the digit loops read on from here, and the unknown-escape
    // message steps back by one.
    pos += 2;
    bool simple = false;
    for (const simple_escape& escape : simple_escapes) {
      if (escape.letter == letter) {
        bytes.push_back(escape.byte);
        simple = true;
        break;
      }
    }
    if (simple) continue;
    if (is_octal_digit(letter)) {
      unsigned value = static_cast<unsigned>(letter - '0');
      // letter was the first digit, so at most two more are taken: \1015 gives 0101 = 65, an A,
      // and the 5 stays ordinary text.
      for (int digits = 1; digits < 3 && pos < text.size() && is_octal_digit(text[pos]); ++digits)
        value = value * 8 + static_cast<unsigned>(text[pos++] - '0');
      if (value == 0) return string_error{nul_message};
      // Three octal digits reach 0777 = 511, so \400 = 256 is refused. Two hexadecimal digits end
      // at 0xff and need no such test.
      if (value > 0xff) return string_error{"an octal escape must not exceed \\377"};
      bytes.push_back(static_cast<char>(value));
      continue;
    }
    if (letter == 'x') {
      int value = 0;
      int digits = 0;
      for (; digits < 2 && pos < text.size() && hex_value(text[pos]) >= 0; ++digits)
        value = value * 16 + hex_value(text[pos++]);
      if (digits == 0) return string_error{"\\x needs a hexadecimal digit"};
      if (value == 0) return string_error{nul_message};
      bytes.push_back(static_cast<char>(value));
      continue;
    }
    if (letter == '\0') return string_error{"a NUL byte is not allowed in a string"};
    // Measures the whole character behind the backslash, so that the message does not cut a UTF-8
    // sequence in two; a byte that starts none is shown alone.
    std::size_t length = utf8_sequence_length(text, pos - 1);
    return string_error{"unknown escape sequence \\" +
                        std::string(text.substr(pos - 1, length == 0 ? 1 : length))};
  }
  for (++pos; pos < text.size(); ++pos) {
    if (!is_blank(text[pos])) return string_error{"unexpected text after the closing quote"};
  }
  return bytes;
}

}  // namespace quill_catalogue
