// Writes the real-text corpus of the search benchmarks to standard output, for the scripts that
// run whole programs over the same bytes. A status of 1 and a message when there is too little.
#include <cstdio>

#include "real_text_corpus.h"

int main() {
  std::string text = bench::real_text_corpus(bench::real_text_limit, bench::real_text_longest_line);
  if (text.size() < bench::real_text_minimum) {
    std::fprintf(stderr, "real_text_corpus: only %zu bytes of text on this machine\n",
                 text.size());
    return 1;
  }
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
