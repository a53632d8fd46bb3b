// Compiles a pattern and prints quillpat's message for a bracket error.
#include <cstdio>
#include <cstring>

#include "quillpat.h"

int main() {
  quillpat::compiled_pattern pattern{};
  quillpat::re_set_syntax(quillpat::SYNTAX_POSIX_EXTENDED);
  const char* text = "ab+|c";
  if (quillpat::re_compile_pattern(text, std::strlen(text), &pattern) != nullptr) return 1;
  char message[64];
  quillpat::regerror(quillpat::REG_EBRACK, nullptr, message, sizeof message);
  std::printf("compiled %u groups; %s\n", pattern.re_nsub, message);
  quillpat::regfree(&pattern);
  return 0;
}
