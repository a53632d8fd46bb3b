// quillpat: regular expressions compiled into a byte-coded program.
//
// Every export lives in namespace quillpat; several bear the names of POSIX functions and are
// the package's own definitions, so call them qualified. The syntax word, the failure limit
// and the multibyte kind are per process and unguarded: set them while no other thread
// compiles or searches. Matching never writes into a compiled program, and a regex_t is only
// read after regcomp (which also computes its fastmap), so threads may call regexec on one
// compiled pattern at the same time. re_search and re_match write the record only where said
// below: a fastmap that is not yet valid (compute it first with re_compile_fastmap, or give
// each thread its own record), and registers with register_mode ARRAYS_NONE.
#pragma once

// This header is used in place of the C library's <regex.h>, as the POSIX headers of other
// regular-expression libraries are, and declares the same POSIX names (REG_EXTENDED,
// REG_NOMATCH, ...) as quillpat's own. The C library's header defines several of them as macros,
// which would turn quillpat::REG_... into something else behind the caller's back. So this header
// includes <regex.h> itself, first, and replaces each such macro by quillpat's constant, also
// declared in the global namespace (and kept defined as a macro that names itself, so #ifdef
// still sees it): that is only done when the values agree, and otherwise the compile stops with
// a message naming the name. Either include order thus gives the same names with the same
// values, and code written for the C library's functions keeps its meaning.
#if __has_include(<regex.h>)
#include <regex.h>
#endif
#ifdef REG_EXTENDED
static_assert(REG_EXTENDED == 1,
              "<regex.h> gives REG_EXTENDED another value than quillpat.h: include one of them");
#undef REG_EXTENDED
#define QUILLPAT_GLOBAL_REG_EXTENDED
#endif
#ifdef REG_ICASE
static_assert(REG_ICASE == 2,
              "<regex.h> gives REG_ICASE another value than quillpat.h: include one of them");
#undef REG_ICASE
#define QUILLPAT_GLOBAL_REG_ICASE
#endif
#ifdef REG_NEWLINE
static_assert(REG_NEWLINE == 4,
              "<regex.h> gives REG_NEWLINE another value than quillpat.h: include one of them");
#undef REG_NEWLINE
#define QUILLPAT_GLOBAL_REG_NEWLINE
#endif
#ifdef REG_NOSUB
static_assert(REG_NOSUB == 8,
              "<regex.h> gives REG_NOSUB another value than quillpat.h: include one of them");
#undef REG_NOSUB
#define QUILLPAT_GLOBAL_REG_NOSUB
#endif
#ifdef REG_NOTBOL
static_assert(REG_NOTBOL == 1,
              "<regex.h> gives REG_NOTBOL another value than quillpat.h: include one of them");
#undef REG_NOTBOL
#define QUILLPAT_GLOBAL_REG_NOTBOL
#endif
#ifdef REG_NOTEOL
static_assert(REG_NOTEOL == 2,
              "<regex.h> gives REG_NOTEOL another value than quillpat.h: include one of them");
#undef REG_NOTEOL
#define QUILLPAT_GLOBAL_REG_NOTEOL
#endif
#ifdef REG_OK
static_assert(REG_OK == 0,
              "<regex.h> gives REG_OK another value than quillpat.h: include one of them");
#undef REG_OK
#define QUILLPAT_GLOBAL_REG_OK
#endif
#ifdef REG_NOMATCH
static_assert(REG_NOMATCH == 1,
              "<regex.h> gives REG_NOMATCH another value than quillpat.h: include one of them");
#undef REG_NOMATCH
#define QUILLPAT_GLOBAL_REG_NOMATCH
#endif
#ifdef REG_BADPAT
static_assert(REG_BADPAT == 2,
              "<regex.h> gives REG_BADPAT another value than quillpat.h: include one of them");
#undef REG_BADPAT
#define QUILLPAT_GLOBAL_REG_BADPAT
#endif
#ifdef REG_ECOLLATE
static_assert(REG_ECOLLATE == 3,
              "<regex.h> gives REG_ECOLLATE another value than quillpat.h: include one of them");
#undef REG_ECOLLATE
#define QUILLPAT_GLOBAL_REG_ECOLLATE
#endif
#ifdef REG_ECTYPE
static_assert(REG_ECTYPE == 4,
              "<regex.h> gives REG_ECTYPE another value than quillpat.h: include one of them");
#undef REG_ECTYPE
#define QUILLPAT_GLOBAL_REG_ECTYPE
#endif
#ifdef REG_EESCAPE
static_assert(REG_EESCAPE == 5,
              "<regex.h> gives REG_EESCAPE another value than quillpat.h: include one of them");
#undef REG_EESCAPE
#define QUILLPAT_GLOBAL_REG_EESCAPE
#endif
#ifdef REG_ESUBREG
static_assert(REG_ESUBREG == 6,
              "<regex.h> gives REG_ESUBREG another value than quillpat.h: include one of them");
#undef REG_ESUBREG
#define QUILLPAT_GLOBAL_REG_ESUBREG
#endif
#ifdef REG_EBRACK
static_assert(REG_EBRACK == 7,
              "<regex.h> gives REG_EBRACK another value than quillpat.h: include one of them");
#undef REG_EBRACK
#define QUILLPAT_GLOBAL_REG_EBRACK
#endif
#ifdef REG_EPAREN
static_assert(REG_EPAREN == 8,
              "<regex.h> gives REG_EPAREN another value than quillpat.h: include one of them");
#undef REG_EPAREN
#define QUILLPAT_GLOBAL_REG_EPAREN
#endif
#ifdef REG_EBRACE
static_assert(REG_EBRACE == 9,
              "<regex.h> gives REG_EBRACE another value than quillpat.h: include one of them");
#undef REG_EBRACE
#define QUILLPAT_GLOBAL_REG_EBRACE
#endif
#ifdef REG_BADBR
static_assert(REG_BADBR == 10,
              "<regex.h> gives REG_BADBR another value than quillpat.h: include one of them");
#undef REG_BADBR
#define QUILLPAT_GLOBAL_REG_BADBR
#endif
#ifdef REG_ERANGE
static_assert(REG_ERANGE == 11,
              "<regex.h> gives REG_ERANGE another value than quillpat.h: include one of them");
#undef REG_ERANGE
#define QUILLPAT_GLOBAL_REG_ERANGE
#endif
#ifdef REG_ESPACE
static_assert(REG_ESPACE == 12,
              "<regex.h> gives REG_ESPACE another value than quillpat.h: include one of them");
#undef REG_ESPACE
#define QUILLPAT_GLOBAL_REG_ESPACE
#endif
#ifdef REG_BADRPT
static_assert(REG_BADRPT == 13,
              "<regex.h> gives REG_BADRPT another value than quillpat.h: include one of them");
#undef REG_BADRPT
#define QUILLPAT_GLOBAL_REG_BADRPT
#endif
#ifdef REG_EPREMATURE
static_assert(REG_EPREMATURE == 14,
              "<regex.h> gives REG_EPREMATURE another value than quillpat.h: include one of them");
#undef REG_EPREMATURE
#define QUILLPAT_GLOBAL_REG_EPREMATURE
#endif
#ifdef REG_ETOOBIG
static_assert(REG_ETOOBIG == 15,
              "<regex.h> gives REG_ETOOBIG another value than quillpat.h: include one of them");
#undef REG_ETOOBIG
#define QUILLPAT_GLOBAL_REG_ETOOBIG
#endif
#ifdef REG_ECLOSE
static_assert(REG_ECLOSE == 16,
              "<regex.h> gives REG_ECLOSE another value than quillpat.h: include one of them");
#undef REG_ECLOSE
#define QUILLPAT_GLOBAL_REG_ECLOSE
#endif

#include <cstdint>

#define QUILLPAT_API __attribute__((visibility("default")))

namespace quillpat {

// ---- Records --------------------------------------------------------------------------------

using regoff_t = std::int32_t;

// How the matcher treats the caller's match_registers (the register_mode field).
inline constexpr unsigned char ARRAYS_NONE = 0;
inline constexpr unsigned char ARRAYS_GROWABLE = 1;
inline constexpr unsigned char ARRAYS_FIXED = 2;

// One compiled expression. The caller owns the record (zeroed before the first compile, or with
// program storage of its own obtained from malloc); the library allocates and grows `code` with
// malloc/realloc, and regfree releases it.
struct compiled_pattern {
  unsigned char* code;          // the program
  std::uint32_t code_capacity;  // bytes allocated for code; 0: nothing allocated yet
  std::uint32_t code_length;    // bytes of code in use; 0 after a failed compile
  std::uint32_t syntax;         // the syntax bits the program was compiled with
  unsigned char* fastmap;       // 256 entries, or null; supplied by the caller (from malloc)
  unsigned char* char_map;      // byte translation of pattern and subject, or null (malloc)
  std::uint32_t re_nsub;        // number of groups, counted also beyond group 255
  unsigned char may_match_empty : 1;
  unsigned char register_mode : 2;  // ARRAYS_NONE, ARRAYS_GROWABLE or ARRAYS_FIXED
  unsigned char fastmap_valid : 1;
  unsigned char no_groups : 1;
  unsigned char not_line_start : 1;
  unsigned char not_line_end : 1;
  unsigned char newline_anchors : 1;
};
using regex_t = compiled_pattern;

// Positions of the whole match (slot 0) and of each group, -1 where unset.
struct match_registers {
  std::uint32_t slot_count;
  regoff_t* starts;
  regoff_t* ends;
};

struct regmatch_t {
  regoff_t rm_so;
  regoff_t rm_eo;
};

// ---- Syntax bits ----------------------------------------------------------------------------

inline constexpr std::uint32_t SYNTAX_BRACKET_BACKSLASH = 0x1;
inline constexpr std::uint32_t SYNTAX_BACKSLASH_PLUS_QUESTION = 0x2;
inline constexpr std::uint32_t SYNTAX_CHAR_CLASSES = 0x4;
inline constexpr std::uint32_t SYNTAX_ANCHORS_ANYWHERE = 0x8;
inline constexpr std::uint32_t SYNTAX_OPS_ANYWHERE = 0x10;
inline constexpr std::uint32_t SYNTAX_OPS_NEED_OPERAND = 0x20;
inline constexpr std::uint32_t SYNTAX_DOT_MATCHES_NEWLINE = 0x40;
inline constexpr std::uint32_t SYNTAX_DOT_NOT_NUL = 0x80;
inline constexpr std::uint32_t SYNTAX_NOT_LIST_EXCLUDES_NEWLINE = 0x100;
inline constexpr std::uint32_t SYNTAX_INTERVALS = 0x200;
inline constexpr std::uint32_t SYNTAX_LIMITED_OPS = 0x400;
inline constexpr std::uint32_t SYNTAX_NEWLINE_IS_ALT = 0x800;
inline constexpr std::uint32_t SYNTAX_PLAIN_BRACES = 0x1000;
inline constexpr std::uint32_t SYNTAX_PLAIN_PARENS = 0x2000;
inline constexpr std::uint32_t SYNTAX_NO_BACKREFS = 0x4000;
inline constexpr std::uint32_t SYNTAX_PLAIN_BAR = 0x8000;
inline constexpr std::uint32_t SYNTAX_EMPTY_RANGE_ERROR = 0x10000;
inline constexpr std::uint32_t SYNTAX_UNMATCHED_CLOSE_LITERAL = 0x20000;

inline constexpr std::uint32_t SYNTAX_POSIX_BASIC = 0x102C6;
inline constexpr std::uint32_t SYNTAX_POSIX_EXTENDED = 0x3B2DC;

// ---- Program instructions -------------------------------------------------------------------

// Jump offsets are 16-bit two's complement, low byte first, relative to the byte behind the
// offset field; counts are 16-bit, low byte first.
enum opcode : unsigned char {
  OP_NOP = 0,
  OP_EXACT = 1,
  OP_ANY = 2,
  OP_SET = 3,
  OP_SET_NOT = 4,
  OP_GROUP_START = 5,
  OP_GROUP_END = 6,
  OP_BACKREF = 7,
  OP_LINE_START = 8,
  OP_LINE_END = 9,
  OP_TEXT_START = 10,
  OP_TEXT_END = 11,
  OP_JUMP = 12,
  OP_ALT_JUMP = 13,
  OP_FAIL_JUMP = 14,
  OP_FAIL_JUMP_KEEP = 15,
  OP_POP_JUMP = 16,
  OP_MAYBE_POP_JUMP = 17,
  OP_DUMMY_FAIL_JUMP = 18,
  OP_PUSH_DUMMY = 19,
  OP_COUNT_ENTER = 20,
  OP_COUNT_JUMP = 21,
  OP_COUNT_SET = 22,
  OP_WORD_CHAR = 23,
  OP_NOT_WORD_CHAR = 24,
  OP_WORD_START = 25,
  OP_WORD_END = 26,
  OP_WORD_BOUNDARY = 27,
  OP_NOT_WORD_BOUNDARY = 28,
};

// ---- Error codes ----------------------------------------------------------------------------

enum error_code : int {
  REG_OK = 0,
  REG_NOMATCH = 1,
  REG_BADPAT = 2,
  REG_ECOLLATE = 3,
  REG_ECTYPE = 4,
  REG_EESCAPE = 5,
  REG_ESUBREG = 6,
  REG_EBRACK = 7,
  REG_EPAREN = 8,
  REG_EBRACE = 9,
  REG_BADBR = 10,
  REG_ERANGE = 11,
  REG_ESPACE = 12,
  REG_BADRPT = 13,
  REG_EPREMATURE = 14,
  REG_ETOOBIG = 15,
  REG_ECLOSE = 16,
};

// ---- POSIX flags ----------------------------------------------------------------------------

// regcomp's cflags.
inline constexpr int REG_EXTENDED = 1;  // extended syntax (SYNTAX_POSIX_EXTENDED), else basic
inline constexpr int REG_ICASE = 2;     // ignore the case of ASCII letters
inline constexpr int REG_NEWLINE = 4;   // . and [^...] never match a newline; ^ and $ at newlines
inline constexpr int REG_NOSUB = 8;     // regexec reports no positions

// regexec's eflags.
inline constexpr int REG_NOTBOL = 1;  // the start of the string is not a line start
inline constexpr int REG_NOTEOL = 2;  // the end of the string is not a line end

// ---- Settings -------------------------------------------------------------------------------

// Syntax bits used by re_compile_pattern; 0 at load.
QUILLPAT_API extern std::uint32_t re_syntax_options;

// Bounds the matcher's backtracking stack and the fastmap's work stack; 2,000,000 at load. The
// stack may grow while its capacity is at most (3 * (re_nsub + 1) + 1) * re_max_failures items
// of 4 bytes: a failure point takes 4 items, a value it restores (a group's position, a loop's
// count or round) 2, so with the value at load a pattern without groups may have 2,000,000 points
// pending (about 40 MB at most), and lines of several hundred kilobytes are answered.
// A second bound, the budget, sets how often one match or one search may resume at a failure
// point: 32,000 times for each byte of the subject (and at least 2^20 times) while
// re_max_failures holds its value at load, and 16 times re_max_failures for each byte once a
// caller sets it. Past either bound the answer is -2, so that a pattern such as \(a*\)*b ends
// promptly on a short subject it cannot match. -1 lifts both bounds.
QUILLPAT_API extern std::int32_t re_max_failures;

// Sets re_syntax_options to syntax and returns its previous value.
QUILLPAT_API std::uint32_t re_set_syntax(std::uint32_t syntax);

// ---- Multibyte kinds ------------------------------------------------------------------------

inline constexpr std::int32_t MB_KIND_NONE = 0;
inline constexpr std::int32_t MB_KIND_EUC = 1;   // lead bytes 0x80-0xFF
inline constexpr std::int32_t MB_KIND_SJIS = 2;  // lead bytes 0x80-0x9F and 0xE0-0xFF

// The 256-entry lead-byte table of the current kind (1 = lead byte of a two-byte character).
// Patterns must be compiled and used under the same kind.
QUILLPAT_API extern const unsigned char* mbctab;

// The current kind, as last chosen by mbcinit; 0 at load.
QUILLPAT_API extern std::int32_t current_mbctype;

// Chooses kind 0, 1 or 2; any other value changes nothing. Returns kind either way: there is
// no error result.
QUILLPAT_API std::int32_t mbcinit(std::int32_t kind);

// ---- Compiling ------------------------------------------------------------------------------

// Compiles the length bytes of pattern into target under re_syntax_options, with
// register_mode ARRAYS_NONE, no_groups cleared and newline_anchors set; char_map and fastmap
// are used as the caller set them. Returns null on success, else the error's message text
// (static). On failure code_length is 0 and code keeps its storage for regfree.
QUILLPAT_API const char* re_compile_pattern(const char* pattern, std::int32_t length,
                                            compiled_pattern* target);

// ---- Fastmap, matching and searching --------------------------------------------------------

// Fills pattern->fastmap (256 entries: 1 for each byte that can begin a match; the lead byte
// stands for a double-byte character) and sets may_match_empty when a match can begin without
// consuming a byte or the map cannot be trusted (a back-reference); then sets fastmap_valid.
// Returns 0, or -2 when more branches are pending than re_max_failures allows, or for a damaged
// program (fastmap_valid stays clear, so the next search computes it again). Without a fastmap
// it does nothing and returns 0. Reads the current multibyte kind.
QUILLPAT_API std::int32_t re_compile_fastmap(compiled_pattern* pattern);

// Matches pattern at position pos of the subject string1[0, size1) followed by
// string2[0, size2) (one text; either part may be empty), reading no further than position
// stop. Returns the length of the longest match there (0 for an empty match), -1 when there is
// none or pos lies outside 0 to stop, -2 when the backtracking stack would outgrow its limit
// or backtracking outruns its budget (see re_max_failures), register arrays cannot be
// allocated, or the program is damaged. The groups are those of the first way of reaching that
// longest match in backtracking order (alternatives left to right, loops greedy): (a|ab)(bc|c)
// on "abc" gives 0-3 with groups 0-1 and 1-3, not 0-2 and 2-3. A group reports the last round
// in which it matched (an inner group keeps its span from an earlier round of its outer one);
// a round of a * or + loop that consumes nothing ends the loop, and is reported only when it is
// the loop's first; a group that took no part in the match is unset. Each pair is unset or
// start <= end inside the match. Unless regs is null or no_groups is set, the match's positions go
// into regs as register_mode says: ARRAYS_NONE allocates (malloc) at least max(30,
// re_nsub + 2) slots and switches to ARRAYS_GROWABLE, which enlarges them (realloc) when too
// small; ARRAYS_FIXED fills only the slots there are. Slot 0 is the whole match, slot g group g,
// -1 for a group that took no part and for every slot behind the last group. A stop past the
// subject counts as its end; negative sizes give -1. The program is only read: matches with one
// pattern may run at once (registers in ARRAYS_NONE mode write register_mode).
QUILLPAT_API std::int32_t re_match_2(compiled_pattern* pattern, const char* string1,
                                     std::int32_t size1, const char* string2, std::int32_t size2,
                                     std::int32_t pos, match_registers* regs, std::int32_t stop);

// re_match_2 over the one part string[0, size), with stop at size.
QUILLPAT_API std::int32_t re_match(compiled_pattern* pattern, const char* string,
                                   std::int32_t size, std::int32_t pos, match_registers* regs);

// Tries the start positions start, start + 1, ..., start + range (range >= 0), or start,
// start - 1, ..., start + range (range < 0), clipped to the subject and to stop, and returns the
// first at which re_match_2 matches (filling regs as it does), -1 when none does or start lies
// outside the subject, -2 when the fastmap or the matcher fails (all its starts share one
// backtracking budget, see re_max_failures). With a fastmap (computed here
// when fastmap_valid is clear) positions whose byte cannot begin a match are skipped; without
// one every position is tried. A pattern that begins with \` is tried only at position 0.
// The trail byte of a double-byte character is never tried.
QUILLPAT_API std::int32_t re_search_2(compiled_pattern* pattern, const char* string1,
                                      std::int32_t size1, const char* string2,
                                      std::int32_t size2, std::int32_t start, std::int32_t range,
                                      match_registers* regs, std::int32_t stop);

// re_search_2 over the one part string[0, size), with stop at size.
QUILLPAT_API std::int32_t re_search(compiled_pattern* pattern, const char* string,
                                    std::int32_t size, std::int32_t start, std::int32_t range,
                                    match_registers* regs);

// With count > 0: register_mode ARRAYS_GROWABLE and regs = (count, starts, ends), arrays from
// malloc that later matches may enlarge with realloc. With count 0: ARRAYS_NONE and regs =
// (0, null, null), so that the next match allocates its own.
QUILLPAT_API void re_set_registers(compiled_pattern* pattern, match_registers* regs,
                                   std::uint32_t count, regoff_t* starts, regoff_t* ends);

// ---- The one-pattern interface ---------------------------------------------------------------

// Compiles string under re_syntax_options into the library's one saved pattern (with a fastmap,
// line anchors at newlines). Returns null on success, else the error's message. A null string
// returns null when a pattern was compiled before (successfully or not), else "No previous
// regular expression"; "Memory exhausted" when the saved pattern's storage cannot be had.
QUILLPAT_API const char* re_comp(const char* string);

// 1 when the saved pattern matches somewhere in the NUL-terminated string, else 0. Before any
// re_comp, and after a failed one, the saved program is empty and matches at once: 1.
QUILLPAT_API int re_exec(const char* string);

// ---- The POSIX interface ---------------------------------------------------------------------

// Compiles the NUL-terminated pattern into preg (whose previous contents are not released),
// in extended syntax with REG_EXTENDED, else basic. REG_ICASE allocates a char_map folding A-Z
// to a-z; REG_NEWLINE keeps . and [^...] off newlines and lets ^ and $ match at them; REG_NOSUB
// makes regexec report no positions. Returns 0 or an error code (an unmatched close group is
// REG_EPAREN; REG_ESPACE when memory runs out). The fastmap is computed here (a 256-byte block
// of the record, released by regfree); when it cannot be (more pending branches than
// re_max_failures allows, or no memory) preg gets none and regexec tries every position, with
// the same results. After a failure preg holds an empty program (which matches everywhere) and
// still needs regfree.
QUILLPAT_API int regcomp(regex_t* preg, const char* pattern, int cflags);

// Searches the NUL-terminated string with preg, which it only reads (threads may search one
// pattern at once), and returns 0 on a match, REG_NOMATCH when there is none, and REG_ESPACE
// when the search gave up (the failure stack or the budget of re_max_failures spent, or no
// memory for the positions): giving up is never reported as no match. On a match, unless
// REG_NOSUB was given or nmatch is 0, pmatch[0] is the whole match and pmatch[g] group g
// ({-1, -1} when it took no part and for entries beyond the last group); pmatch is untouched
// otherwise. eflags REG_NOTBOL and REG_NOTEOL: the string's start / end is no line start / end.
QUILLPAT_API int regexec(const regex_t* preg, const char* string, std::uint32_t nmatch,
                         regmatch_t* pmatch, int eflags);

// Stores the message of errcode in errbuf, truncated to errbuf_size - 1 bytes and a NUL (nothing
// is stored when errbuf_size is 0), and returns the size of the whole message with its NUL.
// Code 0 gives "Success"; a code outside 0 to 16 gives "Unknown error". preg is not used.
QUILLPAT_API std::uint32_t regerror(int errcode, const regex_t* preg, char* errbuf,
                                    std::uint32_t errbuf_size);

// Releases (with free) the program, the fastmap and the char_map of preg and nulls them (clearing
// code_capacity, code_length and fastmap_valid); re_nsub and the other flags stay.
QUILLPAT_API void regfree(regex_t* preg);

}  // namespace quillpat

// The names that the C library's header had, as quillpat's constants of the same values. Each
// stays a macro too (one that names itself), so a caller's #ifdef still sees it.
#ifdef QUILLPAT_GLOBAL_REG_EXTENDED
using quillpat::REG_EXTENDED;
#define REG_EXTENDED REG_EXTENDED
#undef QUILLPAT_GLOBAL_REG_EXTENDED
#endif
#ifdef QUILLPAT_GLOBAL_REG_ICASE
using quillpat::REG_ICASE;
#define REG_ICASE REG_ICASE
#undef QUILLPAT_GLOBAL_REG_ICASE
#endif
#ifdef QUILLPAT_GLOBAL_REG_NEWLINE
using quillpat::REG_NEWLINE;
#define REG_NEWLINE REG_NEWLINE
#undef QUILLPAT_GLOBAL_REG_NEWLINE
#endif
#ifdef QUILLPAT_GLOBAL_REG_NOSUB
using quillpat::REG_NOSUB;
#define REG_NOSUB REG_NOSUB
#undef QUILLPAT_GLOBAL_REG_NOSUB
#endif
#ifdef QUILLPAT_GLOBAL_REG_NOTBOL
using quillpat::REG_NOTBOL;
#define REG_NOTBOL REG_NOTBOL
#undef QUILLPAT_GLOBAL_REG_NOTBOL
#endif
#ifdef QUILLPAT_GLOBAL_REG_NOTEOL
using quillpat::REG_NOTEOL;
#define REG_NOTEOL REG_NOTEOL
#undef QUILLPAT_GLOBAL_REG_NOTEOL
#endif
#ifdef QUILLPAT_GLOBAL_REG_OK
using quillpat::REG_OK;
#define REG_OK REG_OK
#undef QUILLPAT_GLOBAL_REG_OK
#endif
#ifdef QUILLPAT_GLOBAL_REG_NOMATCH
using quillpat::REG_NOMATCH;
#define REG_NOMATCH REG_NOMATCH
#undef QUILLPAT_GLOBAL_REG_NOMATCH
#endif
#ifdef QUILLPAT_GLOBAL_REG_BADPAT
using quillpat::REG_BADPAT;
#define REG_BADPAT REG_BADPAT
#undef QUILLPAT_GLOBAL_REG_BADPAT
#endif
#ifdef QUILLPAT_GLOBAL_REG_ECOLLATE
using quillpat::REG_ECOLLATE;
#define REG_ECOLLATE REG_ECOLLATE
#undef QUILLPAT_GLOBAL_REG_ECOLLATE
#endif
#ifdef QUILLPAT_GLOBAL_REG_ECTYPE
using quillpat::REG_ECTYPE;
#define REG_ECTYPE REG_ECTYPE
#undef QUILLPAT_GLOBAL_REG_ECTYPE
#endif
#ifdef QUILLPAT_GLOBAL_REG_EESCAPE
using quillpat::REG_EESCAPE;
#define REG_EESCAPE REG_EESCAPE
#undef QUILLPAT_GLOBAL_REG_EESCAPE
#endif
#ifdef QUILLPAT_GLOBAL_REG_ESUBREG
using quillpat::REG_ESUBREG;
#define REG_ESUBREG REG_ESUBREG
#undef QUILLPAT_GLOBAL_REG_ESUBREG
#endif
#ifdef QUILLPAT_GLOBAL_REG_EBRACK
using quillpat::REG_EBRACK;
#define REG_EBRACK REG_EBRACK
#undef QUILLPAT_GLOBAL_REG_EBRACK
#endif
#ifdef QUILLPAT_GLOBAL_REG_EPAREN
using quillpat::REG_EPAREN;
#define REG_EPAREN REG_EPAREN
#undef QUILLPAT_GLOBAL_REG_EPAREN
#endif
#ifdef QUILLPAT_GLOBAL_REG_EBRACE
using quillpat::REG_EBRACE;
#define REG_EBRACE REG_EBRACE
#undef QUILLPAT_GLOBAL_REG_EBRACE
#endif
#ifdef QUILLPAT_GLOBAL_REG_BADBR
using quillpat::REG_BADBR;
#define REG_BADBR REG_BADBR
#undef QUILLPAT_GLOBAL_REG_BADBR
#endif
#ifdef QUILLPAT_GLOBAL_REG_ERANGE
using quillpat::REG_ERANGE;
#define REG_ERANGE REG_ERANGE
#undef QUILLPAT_GLOBAL_REG_ERANGE
#endif
#ifdef QUILLPAT_GLOBAL_REG_ESPACE
using quillpat::REG_ESPACE;
#define REG_ESPACE REG_ESPACE
#undef QUILLPAT_GLOBAL_REG_ESPACE
#endif
#ifdef QUILLPAT_GLOBAL_REG_BADRPT
using quillpat::REG_BADRPT;
#define REG_BADRPT REG_BADRPT
#undef QUILLPAT_GLOBAL_REG_BADRPT
#endif
#ifdef QUILLPAT_GLOBAL_REG_EPREMATURE
using quillpat::REG_EPREMATURE;
#define REG_EPREMATURE REG_EPREMATURE
#undef QUILLPAT_GLOBAL_REG_EPREMATURE
#endif
#ifdef QUILLPAT_GLOBAL_REG_ETOOBIG
using quillpat::REG_ETOOBIG;
#define REG_ETOOBIG REG_ETOOBIG
#undef QUILLPAT_GLOBAL_REG_ETOOBIG
#endif
#ifdef QUILLPAT_GLOBAL_REG_ECLOSE
using quillpat::REG_ECLOSE;
#define REG_ECLOSE REG_ECLOSE
#undef QUILLPAT_GLOBAL_REG_ECLOSE
#endif
