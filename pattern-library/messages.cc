// The texts of the error codes: what re_compile_pattern returns and what regerror copies out.
#include <cstring>

#include "pattern_internals.h"

namespace quillpat {

namespace {

// Indexed by error code; REG_OK has no text, since a null message means success.
constexpr const char* error_messages[] = {
    nullptr,
    "No match",
    "Invalid regular expression",
    "Invalid collation character",
    "Invalid character class name",
    "Trailing backslash",
    "Invalid back reference",
    "Unmatched [ or [^",
    "Unmatched ( or \\(",
    "Unmatched \\{",
    "Invalid content of \\{\\}",
    "Invalid range end",
    "Memory exhausted",
    "Invalid preceding regular expression",
    "Premature end of regular expression",
    "Regular expression too big",
    "Unmatched ) or \\)",
};
constexpr int message_count = sizeof error_messages / sizeof error_messages[0];
static_assert(message_count == REG_ECLOSE + 1);

}  // namespace

const char* error_message(int code) {
  return code >= 0 && code < message_count ? error_messages[code] : nullptr;
}

std::uint32_t regerror(int errcode, const regex_t*, char* errbuf, std::uint32_t errbuf_size) {
  const char* message = errcode == REG_OK ? "Success" : error_message(errcode);
  if (message == nullptr) message = "Unknown error";
  std::uint32_t size = static_cast<std::uint32_t>(std::strlen(message)) + 1;
  if (errbuf_size != 0) {
    if (size > errbuf_size) {
      std::memcpy(errbuf, message, errbuf_size - 1);
      errbuf[errbuf_size - 1] = '\0';
    } else {
      std::memcpy(errbuf, message, size);
    }
  }
  return size;
}

}  // namespace quillpat
