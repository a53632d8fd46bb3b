// The alternatives' literals: a program made of alternatives that each begin with a literal
// (about|which|their) can get past its first instruction only where one of those literals
// stands, so the searcher tries only such places, found by a scan for the literals' first bytes
// with a filter on the byte after each.
//
// Why the answer cannot change: at a position where none of the literals stands every
// alternative fails at its first instruction; each failure point is dropped before the next is
// pushed and nothing is written, so the match fails there and leaves nothing behind. Skipping
// such positions skips only failures. Nothing is written into the pattern either: the analysis
// lives in a per-thread cache keyed by the program's bytes.
#include <bit>
#include <cstring>

#include "pattern_internals.h"

namespace quillpat {

namespace {

// Programs longer than this are not analysed: the cache keeps a copy of the program.
constexpr std::int32_t longest_analysed_program = 512;

struct alternative_cache {
  bool filled = false;
  std::int32_t code_length = 0;
  unsigned char code[longest_analysed_program];
  alternative_literals literals;
  start_byte_scan first_bytes;
  // For each first byte, the index of its set of second bytes (no_second: none begins so).
  unsigned char second_index[256];
  unsigned char seconds[alternative_literals::most][32];
  // The distinct first two bytes of the literals, when there are at most four and every
  // literal has two: the scan then looks for the pairs eight places a step.
  int pair_count = 0;
  unsigned char pairs[4][2];
};

constexpr unsigned char no_second = 0xFF;

thread_local alternative_cache cache;

// The thread's copy, looked up once a call: the compiler would look the thread-local up again
// at each use, in the loops too.
__attribute__((noinline)) alternative_cache& thread_cache() { return cache; }

void find(const unsigned char* code, std::int32_t end, alternative_literals* out) {
  std::int32_t at = 0;
  out->count = 0;
  for (;;) {
    bool more = at + 3 <= end && code[at] == OP_FAIL_JUMP;
    std::int32_t alternative = more ? at + 3 : at;
    // The next alternative follows the OP_ALT_JUMP that ends this one.
    std::int32_t next = more ? target_of(code, at) : end;
    if (more && (next - 3 <= alternative || next > end || code[next - 3] != OP_ALT_JUMP)) break;
    if (alternative + 3 > end || code[alternative] != OP_EXACT || code[alternative + 1] == 0 ||
        alternative + 2 + code[alternative + 1] > end || out->count == alternative_literals::most)
      break;
    out->literal[out->count] = code + alternative + 2;
    out->length[out->count] = code[alternative + 1];
    ++out->count;
    if (!more) return;
    at = next;
  }
  out->count = 0;
}

void build_filter(alternative_cache* c) {
  std::memset(c->second_index, no_second, sizeof c->second_index);
  unsigned char accept[256] = {};
  int sets = 0;
  for (int i = 0; i < c->literals.count; ++i) {
    const unsigned char first = c->literals.literal[i][0];
    accept[first] = 1;
    if (c->second_index[first] == no_second) {
      c->second_index[first] = static_cast<unsigned char>(sets);
      std::memset(c->seconds[sets], 0, sizeof c->seconds[sets]);
      ++sets;
    }
    unsigned char* seconds = c->seconds[c->second_index[first]];
    if (c->literals.length[i] == 1) {
      std::memset(seconds, 0xFF, 32);  // any byte, or none, may follow
    } else {
      const unsigned char second = c->literals.literal[i][1];
      seconds[second / 8] = static_cast<unsigned char>(seconds[second / 8] | (1u << (second % 8)));
    }
  }
  describe_byte_set(accept, &c->first_bytes);
  c->pair_count = 0;
  for (int i = 0; i < c->literals.count; ++i) {
    const unsigned char* literal = c->literals.literal[i];
    if (c->literals.length[i] < 2) {
      c->pair_count = 0;
      return;
    }
    bool known = false;
    for (int k = 0; k < c->pair_count && !known; ++k)
      known = c->pairs[k][0] == literal[0] && c->pairs[k][1] == literal[1];
    if (known) continue;
    if (c->pair_count == 4) {
      c->pair_count = 0;
      return;
    }
    c->pairs[c->pair_count][0] = literal[0];
    c->pairs[c->pair_count][1] = literal[1];
    ++c->pair_count;
  }
}

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t high_bits = 0x8080808080808080u;

// The high bit of each byte of v that is 0 (and perhaps of bytes above one that is).
std::uint64_t zero_bytes(std::uint64_t v) { return (v - ones) & ~v & high_bits; }

// A place at or after scan, at most the first where a pair stands with its first byte before
// end (end - scan is at least 9, so that the second byte of each place can be read); end when
// no pair begins before end - 8. A stray high bit above a true one may give a place where no
// pair stands, never one beyond the first that does: the caller checks the place.
const unsigned char* skip_to_pair(const alternative_cache& c, const unsigned char* scan,
                                  const unsigned char* end) {
  std::uint64_t first[4], second[4];
  for (int k = 0; k < c.pair_count; ++k) {
    first[k] = ones * c.pairs[k][0];
    second[k] = ones * c.pairs[k][1];
  }
  while (end - scan >= 9) {
    std::uint64_t here, next;
    std::memcpy(&here, scan, 8);
    std::memcpy(&next, scan + 1, 8);
    std::uint64_t hits = 0;
    for (int k = 0; k < c.pair_count; ++k)
      hits |= zero_bytes(here ^ first[k]) & zero_bytes(next ^ second[k]);
    if (hits != 0) return scan + std::countr_zero(hits) / 8;
    scan += 8;
  }
  return scan;
}

bool literal_at(const unsigned char* text, std::int32_t position, std::int32_t stop,
                const unsigned char* literal, std::int32_t n) {
  return position + n <= stop &&
         std::memcmp(text + position, literal, static_cast<std::size_t>(n)) == 0;
}

}  // namespace

const alternative_literals* alternatives_of(const compiled_pattern* pattern) {
  if ((disabled_fast_paths & FAST_PATH_ALTERNATIVES) != 0 || pattern->code == nullptr ||
      pattern->code_length > static_cast<std::uint32_t>(longest_analysed_program))
    return nullptr;
  alternative_cache& c = thread_cache();
  const auto length = static_cast<std::int32_t>(pattern->code_length);
  if (!c.filled || c.code_length != length ||
      std::memcmp(c.code, pattern->code, static_cast<std::size_t>(length)) != 0) {
    c.code_length = length;
    std::memcpy(c.code, pattern->code, static_cast<std::size_t>(length));
    find(c.code, length, &c.literals);
    if (c.literals.count > 1) build_filter(&c);
    c.filled = true;
  }
  return c.literals.count > 1 ? &c.literals : nullptr;
}

std::int32_t next_alternative_start(const alternative_literals* literals,
                                    const unsigned char* text, std::int32_t from,
                                    std::int32_t last, std::int32_t stop) {
  alternative_cache& c = thread_cache();
  if (literals != &c.literals) return from;  // not this thread's analysis: try every place
  const unsigned char* scan = text + from;
  const unsigned char* end = text + (last < stop ? last + 1 : stop);
  while (scan < end) {
    if constexpr (std::endian::native == std::endian::little)
      if (c.pair_count > 0 && text + stop - scan >= 9) {
        // The pair's second byte lies before stop; a place whose first byte is before end.
        const unsigned char* limit = end + 8 <= text + stop ? end + 8 : text + stop;
        scan = skip_to_pair(c, scan, limit);
        if (scan >= end) return -1;
        if (limit - scan < 9) scan = skip_to_start_byte(c.first_bytes, scan, end);
      }
    scan = skip_to_start_byte(c.first_bytes, scan, end);
    if (scan == end) return -1;
    const std::int32_t position = static_cast<std::int32_t>(scan - text);
    const unsigned char* seconds = c.seconds[c.second_index[scan[0]]];
    const unsigned char second = position + 1 < stop ? scan[1] : 0;
    if (position + 1 >= stop || ((seconds[second / 8] >> (second % 8)) & 1) != 0)
      for (int i = 0; i < c.literals.count; ++i)
        if (literal_at(text, position, stop, c.literals.literal[i], c.literals.length[i]))
          return position;
    ++scan;
  }
  return -1;
}

}  // namespace quillpat
