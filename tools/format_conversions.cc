// Reads printf conversion specifications: % [number$] [flags] [width] [.precision] [length]
// letter. Whatever letter ends a specification is kept, so an unknown one must match as well.
#include "format_conversions.h"

namespace quill_catalogue {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_flag(char c) {
  return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\'' || c == 'I';
}

bool is_length(char c) {
  return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 'Z' ||
         c == 't';
}

// A run of digits followed by "$" at `pos`: an argument number, returned with its "$".
std::string argument_number(std::string_view text, std::size_t& pos) {
  std::size_t end = pos;
  while (end < text.size() && is_digit(text[end])) ++end;
  // pos moves only when the "$" is there, so the 5 of "%5d" is left to be skipped as a width.
  if (end == pos || end >= text.size() || text[end] != '$') return {};
  std::string number(text.substr(pos, end + 1 - pos));
  pos = end + 1;
  return number;
}

void skip_digits(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && is_digit(text[pos])) ++pos;
}

}  // namespace

std::vector<std::string> printf_conversions(std::string_view text) {
  std::vector<std::string> conversions;
  std::size_t pos = 0;
  while ((pos = text.find('%', pos)) != std::string_view::npos) {
    ++pos;
    if (pos < text.size() && text[pos] == '%') {
      // Both signs are passed over, or the second would start a conversion of its own.
      ++pos;
      continue;
    }
    // The argument number has to be tried before flags and width: in "%2$05d" the "2$" is kept,
    // then 0 is skipped as a flag and 5 as the width, which gives "%2$d".
    std::string conversion = "%" + argument_number(text, pos);
    while (pos < text.size() && is_flag(text[pos])) ++pos;
    if (pos < text.size() && text[pos] == '*') {
      ++pos;
      // A star may carry its own number: "%*1$.*2$f" comes out unchanged.
      conversion += "*" + argument_number(text, pos);
    } else {
      skip_digits(text, pos);
    }
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      if (pos < text.size() && text[pos] == '*') {
        ++pos;
        conversion += ".*" + argument_number(text, pos);
      } else {
        // No digits need follow the point, so "%.f" gives "%f".
        skip_digits(text, pos);
      }
    }
    while (pos < text.size() && is_length(text[pos])) conversion += text[pos++];
    // Any character is taken as the letter, so "50% done" yields "%d", the space being a flag. A
    // text that ends early, such as "100%", still yields "%".
    if (pos < text.size()) conversion += text[pos++];
    conversions.push_back(std::move(conversion));
  }
  return conversions;
}

std::string describe_conversions(const std::vector<std::string>& conversions) {
  if (conversions.empty()) return "none";
  std::string described;
  for (const std::string& conversion : conversions) {
    if (!described.empty()) described += ' ';
    described += conversion;
  }
  return described;
}

}  // namespace quill_catalogue
