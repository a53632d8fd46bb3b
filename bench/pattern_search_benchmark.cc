// A grep-like count: the lines that match each of seven patterns — a literal word, five
// alternative words, a class run, an anchored pattern, a .* pattern, a back-reference and a
// case-insensitive literal — in two texts: a generated ~20 MB one (English-like words with digits
// and punctuation) and real text of this machine (documentation, manual pages, headers; skipped
// with a message when there is too little). quillpat searches through re_search with a fastmap
// and through regcomp/regexec, against std::regex (POSIX grammar) and, when it is found, PCRE2's
// interpreter, in the same run over the same lines. Each engine's count must be quillpat's
// re_search count (the patterns are chosen so that whether a line matches means the same in all
// of them); a difference fails the benchmark.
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
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

#include "quillpat.h"
#include "real_text/real_text_corpus.h"

namespace {

struct text_lines {
  std::string text;
  std::string terminated;  // the text with each line end a NUL, for regexec
  std::vector<std::string_view> lines;
};

// Splits text into its lines (each ends in a newline) and their NUL-terminated copies.
void split_lines(text_lines* out) {
  out->lines.clear();
  out->terminated = out->text;
  for (char& c : out->terminated)
    if (c == '\n') c = '\0';
  for (std::size_t at = 0; at < out->text.size();) {
    std::size_t end = out->text.find('\n', at);
    out->lines.emplace_back(out->text.data() + at, end - at);
    at = end + 1;
  }
}

// The C string of a line of t: the same bytes in its NUL-terminated copy.
const char* terminated_line(const text_lines& t, std::string_view line) {
  return t.terminated.data() + (line.data() - t.text.data());
}

// Deterministic text: lines of 4 to 15 words from a list of common words and made-up ones,
// some capitalised, with numbers ("1984", "12-7"), punctuation and now and then an "=".
const text_lines& generated_text() {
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
    std::mt19937 random(20261225);
    text_lines out;
    const std::size_t target = 20u << 20;
    out.text.reserve(target + 200);
    std::string word;
    while (out.text.size() < target) {
      unsigned words = 4 + random() % 12;
      for (unsigned w = 0; w < words; ++w) {
        if (w > 0) out.text += ' ';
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
        if (random() % 12 == 0 && !word.empty() && word[0] >= 'a' && word[0] <= 'z')
          word[0] = static_cast<char>(word[0] - 32);
        out.text += word;
        if (random() % 10 == 0) out.text += ",;:.!?"[random() % 6];
      }
      out.text += '\n';
    }
    split_lines(&out);
    return out;
  }();
  return corpus;
}

// The real text; empty lines when the machine has too little of it.
const text_lines& real_text() {
  static const text_lines corpus = [] {
    text_lines out;
    out.text = bench::real_text_corpus(bench::real_text_limit, bench::real_text_longest_line);
    if (out.text.size() < bench::real_text_minimum) out.text.clear();
    split_lines(&out);
    return out;
  }();
  return corpus;
}

struct text_source {
  const char* name;
  const text_lines& (*lines)();
};

const text_source texts[] = {{"generated", generated_text}, {"real", real_text}};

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

// What one benchmark runs: a pattern over one of the texts.
struct bench_case {
  const bench_pattern* pattern;
  const text_source* source;
  std::string key() const { return std::string(source->name) + "/" + pattern->name; }
};

// quillpat's re_search counts, the reference for the other engines.
std::map<std::string, std::int64_t>& quill_counts() {
  // Filled by BM_quillpat, or by check_count when a filter leaves the quillpat benchmark out of
  // the run.
  static std::map<std::string, std::int64_t> counts;
  return counts;
}

// Whether the text is there to search; the benchmark is skipped with a message when it is not.
bool text_present(benchmark::State& state, const text_lines& t) {
  if (!t.lines.empty()) return true;
  state.SkipWithError("too little real text on this machine (documentation, manual pages, "
                      "headers)");
  return false;
}

struct quill_matcher {
  quillpat::compiled_pattern record{};
  unsigned char fastmap[256];
  unsigned char folding[256];
  explicit quill_matcher(const bench_pattern& p, const text_lines&) {
    for (unsigned b = 0; b < 256; ++b)
      folding[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
    record.fastmap = fastmap;
    record.char_map = p.caseless ? folding : nullptr;
    std::uint32_t saved = quillpat::re_set_syntax(p.quill_syntax);
    const char* error =
        quillpat::re_compile_pattern(p.quill, static_cast<std::int32_t>(std::strlen(p.quill)),
                                     &record);
    quillpat::re_set_syntax(saved);
    if (error != nullptr) std::fprintf(stderr, "%s: %s\n", p.name, error);
  }
  ~quill_matcher() {
    record.fastmap = nullptr;
    record.char_map = nullptr;
    quillpat::regfree(&record);
  }
  bool matches(std::string_view line) {
    auto size = static_cast<std::int32_t>(line.size());
    return quillpat::re_search(&record, line.data(), size, 0, size, nullptr) >= 0;
  }
};

// The POSIX interface as most callers use it: regcomp once, regexec on each line.
struct quill_regexec_matcher {
  quillpat::regex_t record{};
  const text_lines& text;
  quill_regexec_matcher(const bench_pattern& p, const text_lines& t) : text(t) {
    int flags = quillpat::REG_NOSUB;
    if (p.quill_syntax == quillpat::SYNTAX_POSIX_EXTENDED) flags |= quillpat::REG_EXTENDED;
    if (p.caseless) flags |= quillpat::REG_ICASE;
    if (quillpat::regcomp(&record, p.quill, flags) != 0)
      std::fprintf(stderr, "%s: regcomp failed\n", p.name);
  }
  ~quill_regexec_matcher() { quillpat::regfree(&record); }
  bool matches(std::string_view line) {
    return quillpat::regexec(&record, terminated_line(text, line), 0, nullptr, 0) == 0;
  }
};

template <typename Matcher>
std::int64_t count_lines(Matcher& matcher, const text_lines& t) {
  std::int64_t count = 0;
  for (std::string_view line : t.lines) count += matcher.matches(line) ? 1 : 0;
  return count;
}

void report(benchmark::State& state, const text_lines& t, std::int64_t count) {
  state.counters["lines_matched"] = static_cast<double>(count);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(t.text.size()));
}

void check_count(benchmark::State& state, const bench_case& c, std::int64_t count) {
  auto& counts = quill_counts();
  auto known = counts.find(c.key());
  if (known == counts.end()) {
    quill_matcher reference(*c.pattern, c.source->lines());
    known = counts.emplace(c.key(), count_lines(reference, c.source->lines())).first;
  }
  if (known->second != count) {
    std::string message = c.key() + ": " + std::to_string(count) + " lines, quillpat " +
                          std::to_string(known->second);
    state.SkipWithError(message.c_str());
  }
}

void BM_quillpat(benchmark::State& state, const bench_case* c) {
  const text_lines& t = c->source->lines();
  if (!text_present(state, t)) return;
  quill_matcher matcher(*c->pattern, t);
  std::int64_t count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(count = count_lines(matcher, t));
  quill_counts()[c->key()] = count;
  report(state, t, count);
}

struct std_regex_matcher {
  std::regex re;
  std_regex_matcher(const bench_pattern& p, const text_lines&)
      : re(p.posix, p.posix_grammar | (p.caseless ? std::regex::icase : std::regex::flag_type{})) {
  }
  bool matches(std::string_view line) {
    return std::regex_search(line.begin(), line.end(), re);
  }
};

// Another engine's count over the same lines, checked against quillpat's.
template <typename Matcher>
void BM_other_engine(benchmark::State& state, const bench_case* c) {
  const text_lines& t = c->source->lines();
  if (!text_present(state, t)) return;
  Matcher matcher(*c->pattern, t);
  std::int64_t count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(count = count_lines(matcher, t));
  check_count(state, *c, count);
  report(state, t, count);
}

#ifdef QUILL_BENCH_PCRE2
struct pcre2_matcher {
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
  pcre2_matcher(const bench_pattern& p, const text_lines&) {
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
    return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0, 0, data,
                       nullptr) >= 0;
  }
};
#endif

// The baseline: finding the line ends alone.
void BM_line_scan(benchmark::State& state, const text_source* source) {
  const text_lines& t = source->lines();
  if (!text_present(state, t)) return;
  for (auto _ : state) {
    std::int64_t lines = 0;
    for (std::string_view line : t.lines) lines += line.empty() ? 0 : 1;
    benchmark::DoNotOptimize(lines);
  }
}

// Searches that a backtracking matcher answers in quadratic time or worse, where the answer is
// cheap: each one line, through re_search (with a fastmap) and regexec. Targets: within 10 ms.
struct costly_search {
  const char* name;
  const char* pattern;
  bool extended;
  std::string subject;
};

const std::vector<costly_search>& costly_searches() {
  static const std::vector<costly_search> all = {
      {"a_star_b", "a*b", false, std::string(50000, 'a') + "c"},
      {"group_star_b", "(a*)*b", true, std::string(2700, 'a') + "c"},
      {"not_equals", "[^=]+=(.*)", true, [] {
         std::string line;
         while (line.size() < 20000) line += "key value, ";
         return line;
       }()},
      {"vowels", "(a|e|i|o|u).*(a|e|i|o|u).*(a|e|i|o|u)", true, [] {
         // Vowels all along and none at the end: the longest match is sought through every way
         // of placing the three vowels.
         std::string line;
         while (line.size() < 9000) line += "the quick brown fox ";
         return line + "rhythm";
       }()},
  };
  return all;
}

void BM_costly_re_search(benchmark::State& state, const costly_search* c) {
  quillpat::compiled_pattern record{};
  unsigned char fastmap[256];
  record.fastmap = fastmap;
  std::uint32_t saved = quillpat::re_set_syntax(c->extended ? quillpat::SYNTAX_POSIX_EXTENDED
                                                            : quillpat::SYNTAX_POSIX_BASIC);
  quillpat::re_compile_pattern(c->pattern, static_cast<std::int32_t>(std::strlen(c->pattern)),
                               &record);
  quillpat::re_set_syntax(saved);
  auto size = static_cast<std::int32_t>(c->subject.size());
  std::int32_t result = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        result = quillpat::re_search(&record, c->subject.data(), size, 0, size, nullptr));
  state.counters["result"] = result;
  record.fastmap = nullptr;
  quillpat::regfree(&record);
}

void BM_costly_regexec(benchmark::State& state, const costly_search* c) {
  quillpat::regex_t record{};
  quillpat::regcomp(&record, c->pattern, quillpat::REG_NOSUB |
                                             (c->extended ? quillpat::REG_EXTENDED : 0));
  int result = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(result = quillpat::regexec(&record, c->subject.c_str(), 0,
                                                        nullptr, 0));
  state.counters["result"] = result;
  quillpat::regfree(&record);
}

std::vector<bench_case>& cases() {
  static std::vector<bench_case> all;
  return all;
}

int register_all = [] {
  for (const text_source& source : texts)
    for (const bench_pattern& p : patterns) cases().push_back({&p, &source});
  for (const text_source& source : texts) {
    std::string text = source.name;
    benchmark::RegisterBenchmark(("line_scan/" + text).c_str(), BM_line_scan, &source)
        ->Unit(benchmark::kMillisecond);
    for (const bench_case& c : cases()) {
      if (c.source != &source) continue;
      std::string key = c.key();
      benchmark::RegisterBenchmark(("re_search/" + key).c_str(), BM_quillpat, &c)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("regexec/" + key).c_str(),
                                   BM_other_engine<quill_regexec_matcher>, &c)
          ->Unit(benchmark::kMillisecond);
#ifdef QUILL_BENCH_PCRE2
      benchmark::RegisterBenchmark(("pcre2_interpreter/" + key).c_str(),
                                   BM_other_engine<pcre2_matcher>, &c)
          ->Unit(benchmark::kMillisecond);
#endif
      benchmark::RegisterBenchmark(("std_regex/" + key).c_str(),
                                   BM_other_engine<std_regex_matcher>, &c)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
  }
  for (const costly_search& c : costly_searches()) {
    benchmark::RegisterBenchmark((std::string("costly/re_search/") + c.name).c_str(),
                                 BM_costly_re_search, &c)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark((std::string("costly/regexec/") + c.name).c_str(),
                                 BM_costly_regexec, &c)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
