// The searcher's skip over bytes that cannot begin a match: the fastmap as the subject shows
// it (through char_map), analysed into the fastest scan that finds exactly the same positions —
// memchr for one byte, eight bytes a step for up to four bytes or one run of ASCII bytes, a
// table otherwise. Each thread keeps its last analysis while the fastmap and char_map hold the
// same bytes.
#include <bit>
#include <cstring>

#include "pattern_internals.h"

namespace quillpat {

namespace {

// All zero to begin with (not filled), so that it needs no initialisation when a thread starts.
struct start_byte_cache {
  bool filled;
  bool had_map;
  unsigned char fastmap[256];
  unsigned char map[256];
  start_byte_scan scan;
};

// One per thread: threads searching at once must not share what they are filling in. The
// initial-exec model reaches it without a call on every search; it takes some 800 bytes of the
// static block that the loader keeps for libraries, also for one opened later.
constinit thread_local start_byte_cache cache __attribute__((tls_model("initial-exec"))) = {};

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t high_bits = 0x8080808080808080u;
constexpr bool little_endian = std::endian::native == std::endian::little;

// The high bit of each byte of v that is 0 (and perhaps of bytes above one that is): the lowest
// one marks the first zero byte.
std::uint64_t zero_bytes(std::uint64_t v) { return (v - ones) & ~v & high_bits; }

void analyse(const unsigned char* fastmap, const unsigned char* map, start_byte_scan* scan) {
  scan->count = 0;
  for (unsigned b = 0; b < 256; ++b) {
    unsigned char passes = fastmap[map != nullptr ? map[b] : b] != 0 ? 1 : 0;
    scan->accept[b] = passes;
    if (passes) {
      if (scan->count < 4) scan->values[scan->count] = static_cast<unsigned char>(b);
      ++scan->count;
    }
  }
  scan->low = 0;
  scan->high = 0;
  scan->one_ascii_run = false;
  if (scan->count > 4) {
    unsigned first = scan->values[0];
    unsigned last = first + static_cast<unsigned>(scan->count) - 1;
    bool run = last < 128;
    for (unsigned b = first; run && b <= last; ++b) run = scan->accept[b] != 0;
    scan->one_ascii_run = run;
    scan->low = static_cast<unsigned char>(first);
    scan->high = static_cast<unsigned char>(last);
  }
}

}  // namespace

const start_byte_scan& start_bytes_for(const unsigned char* fastmap, const unsigned char* map) {
  bool same = cache.filled && std::memcmp(cache.fastmap, fastmap, 256) == 0 &&
              (map == nullptr ? !cache.had_map
                              : cache.had_map && std::memcmp(cache.map, map, 256) == 0);
  if (!same) {
    std::memcpy(cache.fastmap, fastmap, 256);
    cache.had_map = map != nullptr;
    if (map != nullptr) std::memcpy(cache.map, map, 256);
    analyse(fastmap, map, &cache.scan);
    cache.filled = true;
  }
  return cache.scan;
}

const unsigned char* skip_to_start_byte(const start_byte_scan& scan, const unsigned char* from,
                                        const unsigned char* end) {
  if (from >= end || scan.count == 0) return end;
  if (scan.count == 1) {
    const void* found = std::memchr(from, scan.values[0], static_cast<std::size_t>(end - from));
    return found != nullptr ? static_cast<const unsigned char*>(found) : end;
  }
  if constexpr (little_endian) {
    if (scan.count <= 4) {
      std::uint64_t patterns[4];
      for (int i = 0; i < scan.count; ++i) patterns[i] = ones * scan.values[i];
      while (end - from >= 8) {
        std::uint64_t eight;
        std::memcpy(&eight, from, sizeof eight);
        std::uint64_t hits = 0;
        for (int i = 0; i < scan.count; ++i) hits |= zero_bytes(eight ^ patterns[i]);
        if (hits != 0) return from + std::countr_zero(hits) / 8;
        from += 8;
      }
    } else if (scan.one_ascii_run) {
      // Per byte, with its high bit cleared: adding 128 - low sets the high bit from low up,
      // adding 127 - high from above high up; no sum leaves its byte.
      const std::uint64_t from_low = ones * (128u - scan.low);
      const std::uint64_t above_high = ones * (127u - scan.high);
      while (end - from >= 8) {
        std::uint64_t eight;
        std::memcpy(&eight, from, sizeof eight);
        std::uint64_t low7 = eight & ~high_bits;
        std::uint64_t hits = (low7 + from_low) & ~(low7 + above_high) & ~eight & high_bits;
        if (hits != 0) return from + std::countr_zero(hits) / 8;
        from += 8;
      }
    }
  }
  const unsigned char* accept = scan.accept;
  while (end - from >= 4 &&
         (accept[from[0]] | accept[from[1]] | accept[from[2]] | accept[from[3]]) == 0)
    from += 4;
  while (from < end && accept[*from] == 0) ++from;
  return from;
}

}  // namespace quillpat
