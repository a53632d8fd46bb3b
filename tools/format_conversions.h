// The printf conversions of a message: a program prints a translation with the arguments of
// its message, so the translation must ask for the same arguments, each as the same type.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill_catalogue {

// One argument that a conversion takes: a "*" width, a ".*" precision or the value itself.
struct argument_use {
  int number = 0;    // the "N$" given for it, 0 when none is
  std::string kind;  // "*", ".*", or the length modifier and letter ("ld")
};

// One conversion, reduced to what decides its arguments: "%" and an argument number ("2$")
// when given, "*" for a width and ".*" for a precision taken from an argument (each with its
// own number), the length modifier and the letter. Flags and written widths and precisions are
// left out, and "%%" (also with flags or a width, "%5%") is no conversion. So "%-5.2ld" gives
// "%ld".
struct printf_conversion {
  std::string text;
  std::vector<argument_use> arguments;  // in the order printf takes them: width, precision, value
};

// The conversions of `text` in order.
std::vector<printf_conversion> printf_conversions(std::string_view text);

// The conversions as one text for a message: "%s %d", or "none".
std::string describe_conversions(const std::vector<printf_conversion>& conversions);

// Why a translation cannot be printed with the arguments of its message.
struct conversion_problem {
  bool in_message = false;  // the message's own conversions are at fault, not the translation's
  std::string description;  // "the translation's conversions (%d) differ from the message's (%s)"
};

// Checks `translation` against `message`. Without argument numbers the translation must take
// the message's arguments in the same order; with them ("%2$s %1$s") the order may differ, but
// every number the message uses appears in the translation with the same kind, and the
// translation uses no other. A text mixing numbered and unnumbered conversions is refused, as
// printf gives it no meaning. `translation_name` names the translation in the description.
std::optional<conversion_problem> check_conversions(std::string_view message,
                                                    std::string_view translation,
                                                    std::string_view translation_name =
                                                        "translation");

}  // namespace quill_catalogue
