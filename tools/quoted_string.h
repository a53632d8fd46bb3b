// Decoding of one double-quoted string of a translation text: the escapes of the format become
// the bytes they stand for, and anything the format forbids becomes an error message.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace quill_catalogue {

struct string_error {
  std::string message;
};

// `text` starts at the opening quote and runs to the end of the line (its line end removed).
// Gives the decoded bytes, or what is wrong: no closing quote, an unknown or malformed escape,
// an escape standing for NUL, a raw byte that is not UTF-8, or text after the closing quote.
std::variant<std::string, string_error> decode_quoted_string(std::string_view text);

}  // namespace quill_catalogue
