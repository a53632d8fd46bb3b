// Real text of this machine for the search benchmarks: documentation, manual pages and headers,
// gathered in one fixed order so that two runs on one machine see the same bytes.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

// The text of the plain-text files (no NUL byte, not compressed) under the usual documentation
// and header directories, each directory in sorted path order, each file ending in a newline,
// about `limit` bytes in all. Lines longer than `longest_line` are left out, so that a recursive engine keeps within
// its stack. Empty when none of the directories exists.
std::string real_text_corpus(std::size_t limit, std::size_t longest_line);

// The size below which the real text is too little to measure.
inline constexpr std::size_t real_text_minimum = 4u << 20;
inline constexpr std::size_t real_text_limit = 32u << 20;
inline constexpr std::size_t real_text_longest_line = 4096;

}  // namespace bench
