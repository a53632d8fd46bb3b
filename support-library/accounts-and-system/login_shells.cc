// The list of valid login shells: the words of the login-shells file, or a built-in list when
// that file cannot be opened. One process-wide cursor runs over whichever source is in use.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "allocator.h"
#include "login_shells_path.h"
#include "quillcore.h"

namespace quillcore {

namespace {

constexpr const char* fallback_shells[] = {"/bin/sh", "/bin/csh", "/usr/bin/sh", "/usr/bin/csh",
                                           nullptr};

// 0 while the file is (or will be) read; otherwise the position of the next built-in entry.
int fallback_index = 0;
std::FILE* shells_stream = nullptr;
char* shell_word = nullptr;
int shell_word_size = 0;

// The word buffer has an allocation step of its own, which reports exhaustion without a
// program name.
void* grow_shell_word(void* block, std::size_t size) {
  void* grown = block == nullptr ? platform::allocate(size) : platform::reallocate(block, size);
  if (grown == nullptr) {
    std::fputs("virtual memory exhausted\n", stderr);
    std::exit(1);
  }
  return grown;
}

bool is_space(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads the next word of the file into shell_word and returns its length, 0 at the end of the
// file. A word that begins with "#" comments out the rest of its line.
int read_shell_word() {
  if (shell_word == nullptr) {
    shell_word_size = 10;
    shell_word = static_cast<char*>(grow_shell_word(nullptr, shell_word_size));
  }
  int c;
  for (;;) {
    do c = std::getc(shells_stream);
    while (c != EOF && is_space(c));
    if (c != '#') break;
    do c = std::getc(shells_stream);
    while (c != EOF && c != '\n');
  }
  int length = 0;
  while (c != EOF && !is_space(c)) {
    shell_word[length++] = static_cast<char>(c);
    while (length >= shell_word_size) {
      shell_word_size *= 2;
      shell_word = static_cast<char*>(grow_shell_word(shell_word, shell_word_size));
    }
    c = std::getc(shells_stream);
  }
  shell_word[length] = '\0';
  return length;
}

}  // namespace

char* getusershell() {
  if (fallback_index > 0) {
    const char* entry = fallback_shells[fallback_index];
    if (entry == nullptr) return nullptr;
    ++fallback_index;
    return xstrdup(entry);
  }
  if (shells_stream == nullptr) {
    shells_stream = std::fopen(platform::login_shells_path(), "r");
    if (shells_stream == nullptr) {
      fallback_index = 1;
      return xstrdup(fallback_shells[0]);
    }
  }
  return read_shell_word() != 0 ? shell_word : nullptr;
}

void setusershell() {
  fallback_index = 0;
  if (shells_stream == nullptr)
    shells_stream = std::fopen(platform::login_shells_path(), "r");
  else
    std::fseek(shells_stream, 0, SEEK_SET);
}

void endusershell() {
  if (shells_stream != nullptr) {
    std::fclose(shells_stream);
    shells_stream = nullptr;
  }
}

}  // namespace quillcore
