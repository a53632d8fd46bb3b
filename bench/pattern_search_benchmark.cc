// A grep-like count: the lines of a generated ~20 MB text (English-like words with digits and
// punctuation) that match each of seven patterns — a literal word, five alternative words, a
// class run, an anchored pattern, a .* pattern, a back-reference and a case-insensitive
// literal — with re_search and a fastmap, against std::regex (POSIX grammar) and, when it is
// found, PCRE2's interpreter, in the same run over the same lines. Each engine's count must be
// quillpat's (the patterns are chosen so that whether a line matches means the same in all
// three); a difference fails the benchmark.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#ifdef QUILL_BENCH_PCRE2
// pcre2.h requires this before its inclusion; 8 maps the generic names such as pcre2_compile to
// the variants for byte strings.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

#include "quillpat.h"

namespace {

// The views in lines point into text, so text must not change or reallocate once they are made,
// and a copy of the struct would still refer to the original's buffer.
struct text_lines {
  std::string text;
  std::vector<std::string_view> lines;
};

// Deterministic text: lines of 4 to 15 words from a list of common words and made-up ones,
// some capitalised, with numbers ("1984", "12-7"), punctuation and now and then an "=".
const text_lines& corpus() {
  static const text_lines corpus = [] {
    static const char* const common[] = {
        "the",    "of",     "and",   "to",     "in",     "is",    "you",   "that",   "it",
        "he",     "was",    "for",   "on",     "are",    "as",    "with",  "his",    "they",
        "at",     "be",     "this",  "have",   "from",   "or",    "one",   "had",    "by",
        "word",   "but",    "not",   "what",   "all",    "were",  "we",    "when",   "your",
        "can",    "said",   "there", "use",    "an",     "each",  "which", "she",    "do",
        "how",    "their",  "if",    "will",   "up",     "other", "about", "out",    "many",
        "then",   "them",   "these", "so",     "some",   "her",   "would", "make",   "like",
        "him",    "into",   "time",  "has",    "look",   "two",   "more",  "write",  "go",
        "see",    "number", "no",    "way",    "could",  "people", "my",   "than",   "first",
        "water",  "been",   "call",  "who",    "oil",    "its",   "now",   "find",   "long",
        "down",   "day",    "did",   "get",    "come",   "made",  "may",   "part",   "over",
        "station", "information", "nation", "running", "morning", "evening", "setting"};
    // A fixed seed, with plain remainders in place of library distributions, whose results differ
    // between implementations, gives the same text in every run.
    std::mt19937 random(20261225);
    text_lines out;
    // 20u << 20 is 20,971,520 bytes. The last line starts below that and has at most 15 words of
    // 11 letters with a punctuation mark each, 14 spaces and a newline, 195 bytes in all, so the
    // extra 200 spare a reallocation.
    const std::size_t target = 20u << 20;
    out.text.reserve(target + 200);
    std::string word;
    while (out.text.size() < target) {
      unsigned words = 4 + random() % 12;
      for (unsigned w = 0; w < words; ++w) {
        if (w > 0) out.text += ' ';
        // Of 100 draws, 80 give a common word, 10 a made-up word of 2 to 9 letters, 5 a number, 2
        // an "=" and 3 a lone comma or full stop.
        unsigned kind = random() % 100;
        if (kind < 80) {
          word = common[random() % (sizeof common / sizeof common[0])];
        } else if (kind < 90) {
          word.clear();
          for (unsigned n = 2 + random() % 8; n > 0; --n)
            word += static_cast<char>('a' + random() % 26);
        } else if (kind < 95) {
          word = std::to_string(random() % 10000);
          if (random() % 3 == 0) word += "-" + std::to_string(random() % 100);
        } else if (kind < 97) {
          word = "=";
        } else {
          word = (random() % 2 == 0) ? "," : ".";
        }
        // About one word in twelve that starts with a lower-case letter gets a capital, 'w' (119)
        // becoming 'W' (87). This gives the caseless pattern lines that the plain literal does not
        // match.
        if (random() % 12 == 0 && !word.empty() && word[0] >= 'a' && word[0] <= 'z')
          word[0] = static_cast<char>(word[0] - 32);
        out.text += word;
        if (random() % 10 == 0) out.text += ",;:.!?"[random() % 6];
      }
      out.text += '\n';
    }
    // The lines are cut only after the text is complete. Each one ends in a newline, so find
    // always succeeds, and the views leave that newline out.
    for (std::size_t at = 0; at < out.text.size();) {
      std::size_t end = out.text.find('\n', at);
      out.lines.emplace_back(out.text.data() + at, end - at);
      at = end + 1;
    }
    return out;
  }();
  return corpus;
}

// One pattern in the spelling of each engine, since the grammars differ: a group is \( \) in the
// basic syntax and bare parentheses for PCRE2. Registered benchmarks keep pointers to these
// entries, so the table must live as long as the program.
struct bench_pattern {
  const char* name;
  const char* quill;   // quillpat, under quill_syntax
  std::uint32_t quill_syntax;
  const char* posix;   // std::regex, under posix_grammar
  std::regex::flag_type posix_grammar;
  const char* pcre2;
  bool caseless;
};

const bench_pattern patterns[] = {
    {"literal", "which", quillpat::SYNTAX_POSIX_BASIC, "which", std::regex::basic, "which",
     false},
    {"alternation", "about|which|their|would|there", quillpat::SYNTAX_POSIX_EXTENDED,
     "about|which|their|would|there", std::regex::extended, "about|which|their|would|there",
     false},
    {"class", "[0-9][0-9]*-[0-9]", quillpat::SYNTAX_POSIX_BASIC, "[0-9][0-9]*-[0-9]",
     std::regex::basic, "[0-9][0-9]*-[0-9]", false},
    {"anchored", "^the [a-z]", quillpat::SYNTAX_POSIX_BASIC, "^the [a-z]", std::regex::basic,
     "^the [a-z]", false},
    {"dot_star", "the.*of.*and", quillpat::SYNTAX_POSIX_BASIC, "the.*of.*and", std::regex::basic,
     "the.*of.*and", false},
    {"backref", "\\([a-z][a-z]*\\) \\1", quillpat::SYNTAX_POSIX_BASIC, "\\([a-z][a-z]*\\) \\1",
     std::regex::basic, "([a-z][a-z]*) \\1", false},
    {"caseless", "which", quillpat::SYNTAX_POSIX_BASIC, "which", std::regex::basic, "which",
     true},
};

// quillpat's counts, the reference for the other engines.
std::map<std::string, std::int64_t>& quill_counts() {
  // Filled by BM_quillpat, or by check_count when a filter leaves the quillpat benchmark out of
  // the run.
  static std::map<std::string, std::int64_t> counts;
  return counts;
}

// The record points at the two arrays beside it, so a copied matcher would go on using the arrays
// of the first.
struct quill_matcher {
  quillpat::compiled_pattern record{};
  unsigned char fastmap[256];
  unsigned char folding[256];
  explicit quill_matcher(const bench_pattern& p) {
    for (unsigned b = 0; b < 256; ++b)
      folding[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
    // Both pointers are set before compiling, so that the folding is in force when the pattern is
    // translated and the fastmap has its storage.
    record.fastmap = fastmap;
    record.char_map = p.caseless ? folding : nullptr;
    // The syntax is a global setting and not an argument of re_compile_pattern, so it is switched
    // just for this call and then put back, whether or not the pattern compiled.
    std::uint32_t saved = quillpat::re_set_syntax(p.quill_syntax);
    const char* error =
        quillpat::re_compile_pattern(p.quill, static_cast<std::int32_t>(std::strlen(p.quill)),
                                     &record);
    quillpat::re_set_syntax(saved);
    if (error != nullptr) std::fprintf(stderr, "%s: %s\n", p.name, error);
  }
  ~quill_matcher() {
    // The arrays are members and did not come from malloc, so the pointers are cleared before
    // regfree and cannot be passed on to free.
    record.fastmap = nullptr;
    record.char_map = nullptr;
    quillpat::regfree(&record);
  }
  bool matches(std::string_view line) {
    auto size = static_cast<std::int32_t>(line.size());
    // The search may start at offsets 0 to size, so an empty line still gets one attempt at 0. The
    // result is the offset of the match, or negative without one; the null argument asks for no
    // group positions.
    return quillpat::re_search(&record, line.data(), size, 0, size, nullptr) >= 0;
  }
};

// The same loop serves each engine, which only has to offer matches(), so its overhead is equal in
// the figures compared.
template <typename Matcher>
std::int64_t count_lines(Matcher& matcher) {
  std::int64_t count = 0;
  for (std::string_view line : corpus().lines) count += matcher.matches(line) ? 1 : 0;
  return count;
}

void report(benchmark::State& state, std::int64_t count) {
  state.counters["lines_matched"] = static_cast<double>(count);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(corpus().text.size()));
}

// Called after the timing loop, so a reference count that has to be made here does not add to the
// other engine's time.
void check_count(benchmark::State& state, const bench_pattern& p, std::int64_t count) {
  auto& counts = quill_counts();
  auto known = counts.find(p.name);
  if (known == counts.end()) {
    quill_matcher reference(p);
    known = counts.emplace(p.name, count_lines(reference)).first;
  }
  if (known->second != count) {
    std::string message = std::string(p.name) + ": " + std::to_string(count) +
                          " lines, quillpat " + std::to_string(known->second);
    state.SkipWithError(message.c_str());
  }
}

void BM_quillpat(benchmark::State& state, const bench_pattern* p) {
  // Builds the text before timing starts, in case this is the first benchmark to need it; the
  // pattern is compiled outside the loop as well.
  corpus();
  quill_matcher matcher(*p);
  std::int64_t count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(count = count_lines(matcher));
  quill_counts()[p->name] = count;
  report(state, count);
}

struct std_regex_matcher {
  std::regex re;
  explicit std_regex_matcher(const bench_pattern& p)
      : re(p.posix, p.posix_grammar | (p.caseless ? std::regex::icase : std::regex::flag_type{})) {
  }
  bool matches(std::string_view line) {
    return std::regex_search(line.begin(), line.end(), re);
  }
};

// Another engine's count over the same lines, checked against quillpat's.
template <typename Matcher>
void BM_other_engine(benchmark::State& state, const bench_pattern* p) {
  corpus();
  Matcher matcher(*p);
  std::int64_t count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(count = count_lines(matcher));
  check_count(state, *p, count);
  report(state, count);
}

#ifdef QUILL_BENCH_PCRE2
// Nothing calls pcre2_jit_compile, so pcre2_match runs the interpreter. The match data is sized
// from the compiled pattern, and the matcher owns and frees both.
struct pcre2_matcher {
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
  explicit pcre2_matcher(const bench_pattern& p) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.pcre2), PCRE2_ZERO_TERMINATED,
                         p.caseless ? PCRE2_CASELESS : 0, &error, &offset, nullptr);
    data = pcre2_match_data_create_from_pattern(code, nullptr);
  }
  ~pcre2_matcher() {
    pcre2_match_data_free(data);
    pcre2_code_free(code);
  }
  bool matches(std::string_view line) {
    // A match returns a count of the groups set and a failure a negative code, so zero or more
    // means that the line matches.
    return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0, 0, data,
                       nullptr) >= 0;
  }
};
#endif

// The baseline: finding the line ends alone.
void BM_line_scan(benchmark::State& state) {
  corpus();
  for (auto _ : state) {
    std::int64_t lines = 0;
    // Has the shape of count_lines with an emptiness test in place of the engine, which shows what
    // walking the prepared views costs.
    for (std::string_view line : corpus().lines) lines += line.empty() ? 0 : 1;
    benchmark::DoNotOptimize(lines);
  }
}

// The initialiser runs before main, so the benchmarks are registered by the time the library
// starts them. For each pattern quillpat is registered first, so that its count is normally stored
// when the other engines are checked.
int register_all = [] {
  benchmark::RegisterBenchmark("line_scan", BM_line_scan)->Unit(benchmark::kMillisecond);
  for (const bench_pattern& p : patterns) {
    std::string name = p.name;
    benchmark::RegisterBenchmark(("quillpat/" + name).c_str(), BM_quillpat, &p)
        ->Unit(benchmark::kMillisecond);
#ifdef QUILL_BENCH_PCRE2
    benchmark::RegisterBenchmark(("pcre2_interpreter/" + name).c_str(),
                                 BM_other_engine<pcre2_matcher>, &p)
        ->Unit(benchmark::kMillisecond);
#endif
    // Iterations(1) fixes a single pass over the text, where the library would otherwise choose
    // the number of passes from its minimum time.
    benchmark::RegisterBenchmark(("std_regex/" + name).c_str(),
                                 BM_other_engine<std_regex_matcher>, &p)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
