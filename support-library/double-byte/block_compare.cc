// Comparing two blocks a word at a time where they are long enough for it to pay. Words are
// loaded whole from inside the blocks, so no byte beyond either block is ever read.
#include <cstdint>
#include <cstring>

#include "quillcore.h"

namespace quillcore {

namespace {

constexpr unsigned word_size = sizeof(std::uint32_t);
constexpr unsigned word_path_minimum = 16;

int byte_difference(const unsigned char* a, const unsigned char* b) { return *a - *b; }

}  // namespace

int memcmp(const void* a, const void* b, unsigned n) {
  auto* left = static_cast<const unsigned char*>(a);
  auto* right = static_cast<const unsigned char*>(b);
  if (n >= word_path_minimum) {
    while (reinterpret_cast<std::uintptr_t>(right) % word_size != 0) {
      if (*left != *right) return byte_difference(left, right);
      ++left, ++right, --n;
    }
    for (; n >= word_size; left += word_size, right += word_size, n -= word_size) {
      std::uint32_t left_word, right_word;
      std::memcpy(&left_word, left, word_size);
      std::memcpy(&right_word, right, word_size);
      if (left_word != right_word) {
        // The differing byte is found in address order, whatever the machine's byte order.
        while (*left == *right) ++left, ++right;
        return byte_difference(left, right);
      }
    }
  }
  for (; n != 0; ++left, ++right, --n)
    if (*left != *right) return byte_difference(left, right);
  return 0;
}

}  // namespace quillcore
