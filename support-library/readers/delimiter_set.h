// The token reader's delimiter set: a table of the byte values it holds, and, for a set of up
// to four distinct bytes, those bytes spread over a word, so that a scan tests eight bytes at a
// time. Tokens end at random lengths, and a loop that tests a byte at a time pays a
// mispredicted branch at nearly every token's end.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quillcore::readers {

class delimiter_set {
 public:
  // Makes the set the bytes of text up to its NUL; returns the text's length.
  std::size_t build(const char* text) {
    std::memset(table_, 0, sizeof table_);
    int distinct = 0;
    const char* end = text;
    for (; *end != '\0'; ++end) {
      const auto byte = static_cast<unsigned char>(*end);
      if (table_[byte] != 0) continue;
      table_[byte] = 1;
      if (distinct < most_word_bytes) words_[distinct] = 0x0101010101010101u * byte;
      ++distinct;
    }
    word_count_ = distinct <= most_word_bytes ? distinct : 0;
    return static_cast<std::size_t>(end - text);
  }

  bool holds(unsigned char byte) const { return table_[byte] != 0; }

  // The first byte of [p, end) that the set does not hold, or end.
  [[gnu::always_inline]] const unsigned char* first_other(const unsigned char* p,
                                                          const unsigned char* end) const {
    // Tokens mostly follow a single delimiter.
    if (p != end && !holds(*p)) return p;
    if (words_scan && word_count_ != 0) {
      for (; end - p >= 8; p += 8) {
        const std::uint64_t others = held_bits(p) ^ high_bits;
        if (others != 0) return p + std::countr_zero(others) / 8;
      }
    }
    while (p != end && holds(*p)) ++p;
    return p;
  }

  // The first byte of [p, end) that the set holds, or end, for p before end on a byte it does
  // not hold. Sets of one byte (mostly lines) are searched with memchr, and sets of two (mostly
  // words) by code of their own.
  [[gnu::always_inline]] const unsigned char* first_after_token_byte(
      const unsigned char* p, const unsigned char* end) const {
    if (words_scan && word_count_ == 1) {
      const void* found = std::memchr(p, static_cast<int>(words_[0] & 0xFF),
                                      static_cast<std::size_t>(end - p));
      return found != nullptr ? static_cast<const unsigned char*>(found) : end;
    }
    if (words_scan && word_count_ == 2) {
      const std::uint64_t one = words_[0], other = words_[1];
      for (; end - p >= 8; p += 8) {
        const std::uint64_t bytes = word_at(p);
        const std::uint64_t held = ~(nonzero_bits(bytes ^ one) & nonzero_bits(bytes ^ other));
        if ((held & high_bits) != 0) return p + std::countr_zero(held & high_bits) / 8;
      }
    } else if (words_scan && word_count_ != 0) {
      for (; end - p >= 8; p += 8) {
        const std::uint64_t held = held_bits(p);
        if (held != 0) return p + std::countr_zero(held) / 8;
      }
    }
    while (p != end && !holds(*p)) ++p;
    return p;
  }

 private:
  static constexpr int most_word_bytes = 4;
  static constexpr bool words_scan = std::endian::native == std::endian::little;
  static constexpr std::uint64_t low_bits = 0x7F7F7F7F7F7F7F7Fu;
  static constexpr std::uint64_t high_bits = 0x8080808080808080u;

  static std::uint64_t word_at(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }

  // The high bit of each byte of v that is not zero, exactly: no carry crosses a byte.
  static std::uint64_t nonzero_bits(std::uint64_t v) {
    return (((v & low_bits) + low_bits) | v) & high_bits;
  }

  // The high bit of each of the eight bytes at p that the set holds (only with word_count_).
  std::uint64_t held_bits(const unsigned char* p) const {
    const std::uint64_t bytes = word_at(p);
    std::uint64_t held = 0;
    for (int i = 0; i < word_count_; ++i) held |= ~nonzero_bits(bytes ^ words_[i]) & high_bits;
    return held;
  }

  unsigned char table_[256] = {};
  int word_count_ = 0;  // 0: the set is empty or too large, and only the table is used
  std::uint64_t words_[most_word_bytes] = {};
};

}  // namespace quillcore::readers
