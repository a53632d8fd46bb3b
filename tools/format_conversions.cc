// Reads printf conversion specifications: % [number$] [flags] [width] [.precision] [length]
// letter. Whatever letter ends a specification is kept, so an unknown one must match as well.
#include "format_conversions.h"

#include <map>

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

// A run of digits followed by "$" at `pos`: an argument number, returned with its "$" in
// `written`. 0 when there is none; a number too large for an int counts as the largest.
int argument_number(std::string_view text, std::size_t& pos, std::string& written) {
  std::size_t end = pos;
  while (end < text.size() && is_digit(text[end])) ++end;
  if (end == pos || end >= text.size() || text[end] != '$') return 0;
  long long number = 0;
  for (std::size_t i = pos; i < end; ++i) {
    number = number * 10 + (text[i] - '0');
    if (number > 0x7fffffff) number = 0x7fffffff;
  }
  written += text.substr(pos, end + 1 - pos);
  pos = end + 1;
  // "0$" names no argument; it still counts as a numbered one so that it cannot match.
  return number == 0 ? -1 : static_cast<int>(number);
}

void skip_digits(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && is_digit(text[pos])) ++pos;
}

// A star at `pos` takes its argument: a width ("*") or a precision (".*").
void read_star(std::string_view text, std::size_t& pos, const char* kind,
               printf_conversion& conversion) {
  ++pos;
  conversion.text += kind;
  int number = argument_number(text, pos, conversion.text);
  conversion.arguments.push_back({number, kind});
}

struct numbering {
  bool numbered = false;
  bool unnumbered = false;
};

numbering numbering_of(const std::vector<printf_conversion>& conversions) {
  numbering found;
  for (const printf_conversion& conversion : conversions)
    for (const argument_use& use : conversion.arguments)
      (use.number != 0 ? found.numbered : found.unnumbered) = true;
  return found;
}

// Each argument number with the kinds it is used as; unnumbered arguments count from 1 in the
// order printf takes them, so "%s %d" and "%1$s %2$d" ask for the same.
std::map<int, std::vector<std::string>> kinds_by_number(
    const std::vector<printf_conversion>& conversions) {
  std::map<int, std::vector<std::string>> kinds;
  int next = 0;
  for (const printf_conversion& conversion : conversions) {
    for (const argument_use& use : conversion.arguments) {
      std::vector<std::string>& used = kinds[use.number != 0 ? use.number : ++next];
      if (used.empty() || used.front() != use.kind) used.push_back(use.kind);
    }
  }
  return kinds;
}

// Every number of the message is used in the translation, each time as the message's kind,
// and the translation uses no other.
bool same_arguments(const std::vector<printf_conversion>& message,
                    const std::vector<printf_conversion>& translation) {
  std::map<int, std::vector<std::string>> wanted = kinds_by_number(message);
  std::map<int, std::vector<std::string>> given = kinds_by_number(translation);
  if (wanted.size() != given.size()) return false;
  for (const auto& [number, kinds] : wanted) {
    auto found = given.find(number);
    if (kinds.size() != 1 || found == given.end() || found->second != kinds) return false;
  }
  return true;
}

}  // namespace

std::vector<printf_conversion> printf_conversions(std::string_view text) {
  std::vector<printf_conversion> conversions;
  std::size_t pos = 0;
  while ((pos = text.find('%', pos)) != std::string_view::npos) {
    ++pos;
    printf_conversion conversion;
    conversion.text = "%";
    int number = argument_number(text, pos, conversion.text);
    while (pos < text.size() && is_flag(text[pos])) ++pos;
    if (pos < text.size() && text[pos] == '*') {
      read_star(text, pos, "*", conversion);
    } else {
      skip_digits(text, pos);
    }
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      if (pos < text.size() && text[pos] == '*') {
        read_star(text, pos, ".*", conversion);
      } else {
        skip_digits(text, pos);
      }
    }
    std::string kind;
    while (pos < text.size() && is_length(text[pos])) kind += text[pos++];
    if (pos < text.size()) kind += text[pos++];
    // "%%", with flags or a width between or not, prints a "%" and takes nothing.
    if (!kind.empty() && kind.back() == '%') continue;
    conversion.text += kind;
    conversion.arguments.push_back({number, kind});
    conversions.push_back(std::move(conversion));
  }
  return conversions;
}

std::string describe_conversions(const std::vector<printf_conversion>& conversions) {
  if (conversions.empty()) return "none";
  std::string described;
  for (const printf_conversion& conversion : conversions) {
    if (!described.empty()) described += ' ';
    described += conversion.text;
  }
  return described;
}

std::optional<conversion_problem> check_conversions(std::string_view message,
                                                    std::string_view translation,
                                                    std::string_view translation_name) {
  std::vector<printf_conversion> wanted = printf_conversions(message);
  std::vector<printf_conversion> given = printf_conversions(translation);
  auto mixed = [](const std::vector<printf_conversion>& conversions) {
    numbering found = numbering_of(conversions);
    return found.numbered && found.unnumbered;
  };
  if (mixed(wanted))
    return conversion_problem{true, "the message mixes numbered and unnumbered conversions (" +
                                        describe_conversions(wanted) + ")"};
  if (mixed(given))
    return conversion_problem{false, "the " + std::string(translation_name) +
                                         " mixes numbered and unnumbered conversions (" +
                                         describe_conversions(given) + ")"};
  if (same_arguments(wanted, given)) return std::nullopt;
  return conversion_problem{false, "the " + std::string(translation_name) + "'s conversions (" +
                                       describe_conversions(given) +
                                       ") differ from the message's (" +
                                       describe_conversions(wanted) + ")"};
}

}  // namespace quill_catalogue
