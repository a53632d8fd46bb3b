// The printf conversions of a message: a program prints a translation with the arguments of
// its message, so the two must ask for the same arguments in the same order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quill_catalogue {

// The conversions of `text` in order, each reduced to what decides its argument: "%" and an
// argument number ("2$") when given, "*" for a width and ".*" for a precision taken from an
// argument, the length modifier and the conversion letter. Flags and written widths and
// precisions are left out, and "%%" is no conversion. So "%-5.2ld" gives "%ld".
std::vector<std::string> printf_conversions(std::string_view text);

// The conversions as one text for a message: "%s %d", or "none".
std::string describe_conversions(const std::vector<std::string>& conversions);

}  // namespace quill_catalogue
