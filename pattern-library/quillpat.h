// quillpat: regular expressions compiled into a byte-coded program.
//
// Every export lives in namespace quillpat; several bear the names of POSIX functions and are
// the package's own definitions, so call them qualified. The library is single-threaded: the
// syntax word, the failure limit and the multibyte kind are per process and unguarded.
#pragma once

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

// A translation unit that also includes the C library's own regular-expression header gets
// some of these names as macros from it; here they must name the package's own codes.
#undef REG_OK
#undef REG_NOMATCH
#undef REG_BADPAT
#undef REG_ECOLLATE
#undef REG_ECTYPE
#undef REG_EESCAPE
#undef REG_ESUBREG
#undef REG_EBRACK
#undef REG_EPAREN
#undef REG_EBRACE
#undef REG_BADBR
#undef REG_ERANGE
#undef REG_ESPACE
#undef REG_BADRPT
#undef REG_EPREMATURE
#undef REG_ETOOBIG
#undef REG_ECLOSE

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

// ---- Settings -------------------------------------------------------------------------------

// Syntax bits used by re_compile_pattern; 0 at load.
QUILLPAT_API extern std::uint32_t re_syntax_options;

// Bounds the matcher's backtracking stack and the fastmap's work stack; 2000 at load.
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

// Stores the message of errcode in errbuf, truncated to errbuf_size - 1 bytes and a NUL (nothing
// is stored when errbuf_size is 0), and returns the size of the whole message with its NUL.
// Code 0 gives "Success"; a code outside 0 to 16 gives "Unknown error". preg is not used.
QUILLPAT_API std::uint32_t regerror(int errcode, const regex_t* preg, char* errbuf,
                                    std::uint32_t errbuf_size);

// Releases (with free) the program, the fastmap and the char_map of preg and nulls them (clearing
// code_capacity, code_length and fastmap_valid); re_nsub and the other flags stay.
QUILLPAT_API void regfree(regex_t* preg);

}  // namespace quillpat
