// quillcore: the support library of the package's programs.
//
// Every export lives in namespace quillcore; several bear the names of C library functions and
// are the package's own definitions, which is why the package always calls them qualified.
// The library is single-threaded: its state is per process and unguarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

#define QUILLCORE_API __attribute__((visibility("default")))

namespace quillcore {

// ---- Program identity and diagnostics -------------------------------------------------------

// Records name as the program name that every diagnostic begins with. The text is kept by
// pointer, not copied, and must stay valid. Before any call, diagnostics begin with the base
// name of the running program's entry 0.
QUILLCORE_API void set_program_name(const char* name);

// Writes "NAME: message" on standard error, then ": " and strerror(errnum) when errnum is not
// 0, and a line end; standard output is flushed first. Exits with status when it is not 0.
QUILLCORE_API void error(int status, int errnum, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// As error, with "FILE:LINE: " after "NAME:" when file_name is not null. Note the colon after
// the name has no blank: without a file name the message follows it directly.
QUILLCORE_API void error_at_line(int status, int errnum, const char* file_name, int line_number,
                                 const char* format, ...) __attribute__((format(printf, 5, 6)));

// ---- Option scanner --------------------------------------------------------------------------

// arg_mode of a long option: no argument; an argument after "=" or in the next element; an
// argument only after "=" in the same element.
inline constexpr int arg_none = 0;
inline constexpr int arg_required = 1;
inline constexpr int arg_optional = 2;

// One long option. A table of them ends with a record whose name is null.
struct long_option {
  const char* name;
  int arg_mode;   // arg_none, arg_required or arg_optional
  int* flag_ptr;  // null: the scanner returns value; otherwise it stores value here, returns 0
  int value;
};

// Argument of the option just returned, or the operand when the option string begins with "-".
// Null at the start of every call.
QUILLCORE_API extern char* optarg;
// Index in argv of the next element to scan; after the last option, that of the first operand.
// Setting it to 0 makes the next call start a fresh scan (re-reading POSIXLY_CORRECT).
QUILLCORE_API extern int optind;
// When 0 the scanner prints no diagnostics; its results are the same.
QUILLCORE_API extern int opterr;
// The letter or long-option value behind the last error, 0 when it concerns no known option.
// Successful calls leave it alone.
QUILLCORE_API extern int optopt;
// 0 until the first call; while 0, every call starts a fresh scan.
QUILLCORE_API extern int __getopt_initialized;

// Returns the next option letter from argv (a byte, so 0x80-0xFF come back as 128-255, also
// in optopt), -1 when no options remain (optind then indexes the
// first operand; an optind at or past argc also ends the scan), '?' on an error, or ':' for a
// missing argument when the option string begins with ":". Operands are moved behind the
// options unless the option string begins with "+" (stop at the first operand; also when
// POSIXLY_CORRECT is set) or "-" (each operand returned in place as code 1, in optarg). With
// "W;" in the option string, "-W WORD" gives 'W' with WORD in optarg, as there are no long
// names to match it against.
QUILLCORE_API int getopt(int argc, char** argv, const char* optstring);

// As getopt, also accepting "--name", "--name=value" and "--name value" for the records of
// long_options (any unique abbreviation of a name, an exact name winning over others). Returns
// the record's value, or 0 after storing it through flag_ptr; *long_index (when not null)
// receives the record's index. "W;" in optstring makes "-W name" a synonym of "--name"; a word
// that names no record gives 'W' with the word in optarg.
QUILLCORE_API int getopt_long(int argc, char** argv, const char* optstring,
                              const long_option* long_options, int* long_index);

// As getopt_long, but a single dash may also introduce a long option: "-name" is matched
// against the long names first unless it is a lone option letter, and scanned as letters when
// no long name matches and its first letter is an option.
QUILLCORE_API int getopt_long_only(int argc, char** argv, const char* optstring,
                                   const long_option* long_options, int* long_index);

// The worker behind the three: long_options may be null; long_only is 0 or 1.
QUILLCORE_API int _getopt_internal(int argc, char** argv, const char* optstring,
                                   const long_option* long_options, int* long_index,
                                   int long_only);

// ---- Standard options ------------------------------------------------------------------------

// "help" (value 'h') and "version" (value 'v'), both arg_none, then the end record.
QUILLCORE_API extern const long_option standard_long_options[];

// When argv holds exactly one argument: calls usage_func(0) for "--help", "-?" or any option
// the scanner rejects, and for "--version" prints "COMMAND (PACKAGE) VERSION" on standard
// output and exits 0. Returns otherwise, always leaving optind at 0 and opterr as it was; the
// scanner prints nothing meanwhile. usage_func must not return.
QUILLCORE_API void parse_long_options(int argc, char** argv, const char* command_name,
                                      const char* package, const char* version,
                                      void (*usage_func)(int));

// ---- Checked allocation and number conversion -------------------------------------------------

// The exit status of a failed allocation; 1 at load. Set it to 0 and a failing allocator prints
// its message and returns null instead of ending the process.
QUILLCORE_API extern int xmalloc_exit_failure;

// A new block of size bytes. On exhaustion writes "NAME: Memory exhausted" (translated when a
// catalogue has it) and exits with xmalloc_exit_failure. A zero size always gives a usable block.
QUILLCORE_API void* xmalloc(std::size_t size);

// A zero-filled block of count elements of size bytes; fails as xmalloc. Note that it is the
// element count, not the product, that must be 0 for a null answer to be retried as 1 byte.
QUILLCORE_API void* xcalloc(std::size_t count, std::size_t size);

// block resized to size bytes (a null block is xmalloc(size)); fails as xmalloc.
QUILLCORE_API void* xrealloc(void* block, std::size_t size);

// A copy of text, allocated with xmalloc; the caller frees it.
QUILLCORE_API char* xstrdup(const char* text);

// The result of xstrtol and xstrtoul.
enum number_status {
  number_ok = 0,          // converted, and scaled by an accepted suffix if there was one
  number_invalid = 1,     // no digits
  number_bad_suffix = 2,  // the character after the digits is not an accepted suffix
  number_overflow = 3,    // the value or its scaled value is out of range
};

// Converts text as strtol with a 32-bit long. When valid_suffixes is given and the digits are
// followed by one of its characters that is also a scale suffix (b 512, c 1, B and k 1024,
// m 1048576, w 2), the value is scaled and *end is put after the suffix; what follows it is not
// examined. Without valid_suffixes, or at the end of text, trailing characters are left to the
// caller through *end (end may be null). *result is stored only for number_ok.
QUILLCORE_API number_status xstrtol(const char* text, char** end, int base, std::int32_t* result,
                                    const char* valid_suffixes);

// As xstrtol with the unsigned 32-bit range (a leading "-" negates modulo 2^32, as strtoul).
QUILLCORE_API number_status xstrtoul(const char* text, char** end, int base,
                                     std::uint32_t* result, const char* valid_suffixes);

// Converts text with strtod below. Returns 0 on success, 1 when nothing was converted, when end
// is null and characters follow the number, or on overflow. An underflow also fails, because it
// puts the end back at the start of text. *result is stored in every case, *end when end is
// given. errno is left at 0 unless the conversion set it (ERANGE, or EINVAL for a null text).
QUILLCORE_API int xstrtod(const char* text, char** end, double* result);

// Decimal only: blanks, an optional sign, digits with at most one ".", and optionally "e" or
// "E", an optional sign and digits (else the number ends before the "e"). Returns the double
// nearest to the number written (ties to even); every zero is +0. Beyond the largest finite
// double: +-HUGE_VAL with errno ERANGE. A nonzero number below the smallest normal double in
// magnitude: +0 with errno ERANGE and *end at text. No digits: 0 with *end at text. A null text:
// 0 with errno EINVAL and *end null. Otherwise errno is left as it was.
QUILLCORE_API double strtod(const char* text, char** end);

// ---- Calendar normalisation ------------------------------------------------------------------

// Seconds since 1970-01-01 00:00 UTC, unsigned 32 bits: every value names a moment of 1970 to
// 2106, and the failure value (all bits set) is also that of 2106-02-07 06:28:15 UTC.
using time_value = std::uint32_t;
inline constexpr time_value failed_time = 0xFFFFFFFFu;

// Converts *value to a broken-down time in *result and returns result, or null on failure.
using time_converter = std::tm* (*)(const time_value* value, std::tm* result);

// Days of the year before the start of each month, and the year's length in entry 12: row 0
// for a common year, row 1 for a leap year.
QUILLCORE_API extern const std::uint16_t __mon_yday[2][13];

// The local time given by the first six fields of *tp (any of them may lie out of range, and
// a negative month borrows from the year) and tm_isdst, as a time value; on success *tp is
// rewritten in normalised form with tm_wday, tm_yday and tm_isdst filled in. tm_wday and
// tm_yday are not read. With tm_isdst 0 or positive, a local time that occurs twice gives the
// instant with that flag, and a flag that no instant with these fields carries is ignored; with
// tm_isdst negative, which of the two is found depends on the previous call's answer. A tm_sec
// of 60 or -1 is added after the rest is resolved. Fails with failed_time, leaving *tp alone,
// for a local time skipped by a change to daylight saving (whatever tm_isdst says), for a time
// outside 1970 to 2106, or when the conversion fails. The zone settings are read once, at the
// first conversion: after a change of TZ, call tzset (ferrin_strftime also does).
QUILLCORE_API time_value mktime(std::tm* tp);

// mktime for another converter (convert, for instance one built on UTC) with a caller's offset
// cache *offset, which only speeds up later calls with the same cache (start it at 0). Fails as
// mktime, also when convert does, and when four conversions do not find the time.
QUILLCORE_API time_value __mktime_internal(std::tm* tp, time_converter convert, int* offset);

// ---- Free-form dates ---------------------------------------------------------------------------

// The time named by text, a free-form English date such as "next friday 10:30",
// "2024-03-31 12:00:00 +0200" or "3 days ago", read against the local time of *now (of the
// current time when now is null). What the text leaves out comes from the reference: without
// a time of day it means midnight, except that relative items alone keep the reference's clock
// and daylight-saving flag, so "now" is *now itself and "tomorrow" keeps the clock time across
// a change of daylight saving. A weekday counts from that day on: "friday" and "next friday"
// are today on a Friday, "last friday" a week before; beside a date it is ignored. Read as
// written all the same: "ago" turns round every relative item before it, not only its own; in
// "jan 2 1998" the number is a time of day (19:98, so 20:38) unless a comma follows the day or
// a time came first; a signed number after hh:mm is a zone, never range-checked; two-digit
// years below 69 are in the 2000s; a day or month out of range carries over ("2024-02-30" is
// 1 March). Returns all bits set when text is null or not understood, names a time, zone, date
// or weekday twice, has an hour outside its meridian ("13pm", "0am"), holds a number or sum
// beyond the 32-bit int range, names a local time that a change to daylight saving skips
// (with a zone it is read in that zone instead, unless a weekday moved it there), or lands
// outside the range of time_value. Not reentrant.
QUILLCORE_API time_value get_date(const char* text, const time_value* now);

// The parser behind get_date, over the text and state that get_date prepares (without them it
// reads an empty text): 0 when the text is accepted, 1 when it is not, 2 when the parser's
// stacks would need more than 10000 entries. Not reentrant.
QUILLCORE_API int gd_parse();

// ---- Time formatting -------------------------------------------------------------------------

// Expands format for *tp into buffer (size bytes), as strftime does, with English names and
// the layouts "%a %b %e %H:%M:%S %Y" for %c, "%m/%d/%y" for %x and "%H:%M:%S" for %X. After
// "%" come flags ("-" no padding to the natural width, "_" blanks, "0" zeros, "^" capitals; no
// "#", so "%#a" is copied as it stands), a field width and an "E" or "O" modifier that only
// makes some conversions invalid; an invalid or unknown conversion is copied as it stands. %s
// and %z use mktime above, %Z the zone names of TZ, read again in every call: %s of a record
// mktime refuses is 4294967295, and %z gives nothing for it or when tm_isdst is negative.
// Returns the number of characters written before the terminating NUL, and 0 when they do not
// all fit in size - 1 (the part already written is left unterminated); a null buffer only
// counts, against size all the same. Note "%5d" is "   05": the width pads a number that is
// already padded to its natural width, with blanks unless the "0" flag is given, and zero fill
// goes after a sign. A day or month outside its range is named "?". *tp is not changed.
QUILLCORE_API std::size_t ferrin_strftime(char* buffer, std::size_t size, const char* format,
                                          const std::tm* tp);

// The worker of ferrin_strftime, with the same arguments and result; ferrin_strftime calls it
// with a copy of the nine fields of *tp.
QUILLCORE_API std::size_t _strftime_copytm(char* buffer, std::size_t size, const char* format,
                                           const std::tm* tp);

// ---- POSIX time stamps -----------------------------------------------------------------------

// The local time of the stamp MMDDhhmm[[CC]YY][.ss] (month 01-12, day 01-31, hour 00-23,
// minute 00-59, a two-digit year 69-99 for 1969-1999 and 00-68 for 2000-2068 or a four-digit
// year from 1900, seconds 00-61; without a year the current one), resolved with mktime, so day
// 31 of a 30-day month is the first of the next. failed_time for any other text, and when
// mktime fails. Not reentrant.
QUILLCORE_API time_value posixtime(const char* text);

// As posixtime, giving the normalised broken-down time in a record of the library's that the
// next call overwrites, or null when posixtime fails.
QUILLCORE_API std::tm* posixtm(const char* text);

// The parser behind both: 0 when the text that posixtime gives it is a stamp (the fields are
// then in posixtm's record, not yet normalised), 1 when it is not. Called on its own, outside
// posixtime, it has no text and gives 1. The parser's depth is bounded, so 2 (stack
// exhausted) never comes.
QUILLCORE_API int pt_parse();
// ---- Token and line reading ------------------------------------------------------------------

// A token buffer that the caller keeps between calls of readtoken and frees (buffer) when done.
struct tokenbuffer {
  int size;      // allocated bytes of buffer
  char* buffer;  // the last token, NUL-terminated
};

// Sets tb->size to 20 and tb->buffer to a new 20-byte block (from xmalloc). When memory runs
// out while xmalloc_exit_failure is 0: a null buffer and size 0, which readtoken grows.
QUILLCORE_API void init_tokenbuffer(tokenbuffer* tb);

// Reads the next token of stream into tb->buffer: skips a run of bytes of delimiters, then
// collects bytes up to the next delimiter (which is consumed) or the end. Returns the token's
// length (it may hold NUL and 0xFF bytes), or -1 at the end of the stream with no token. The
// buffer grows from size s to 3 * (s / 2) + 3 bytes whenever the token reaches its size, also
// just before the terminating NUL (so a 20-byte token grows it to 33); a moved buffer and the
// new size are written back. The delimiters are the bytes of the NUL-terminated text
// delimiters (NUL is never a delimiter); a null text means those of the previous call, or none
// before any call. delimiter_count is not used. Note that a read error looks like the end of the
// stream: check ferror. A token too large for an int ends the process as xmalloc does; with
// xmalloc_exit_failure 0, a buffer that cannot grow gives -1, the bytes read so far are lost and
// *tb keeps a valid buffer and its size (a set that could not be copied is still used).
QUILLCORE_API int readtoken(std::FILE* stream, const char* delimiters, int delimiter_count,
                            tokenbuffer* tb);

// Reads every token of stream (as readtoken) into *tokens_out, a new array of new
// NUL-terminated copies ended by a null pointer, and into *lengths_out (when lengths_out is not
// null) a new array of their lengths ended by -1; the caller frees each token and both arrays.
// expected, when above 0, is the number of tokens the caller expects. Returns the number of
// tokens. A read error ends the list as the end of the stream does (check ferror). A list too
// large for an int ends the process as xmalloc does; with xmalloc_exit_failure 0, a failed
// allocation for the arrays, the buffer or a token frees what was read, stores null in
// *tokens_out (and *lengths_out) and gives -1.
QUILLCORE_API int readtokens(std::FILE* stream, int expected, const char* delimiters,
                             int delimiter_count, char*** tokens_out, int** lengths_out);

// Reads bytes of stream into *lineptr from index offset on, up to and including the first byte
// equal to terminator (as an unsigned char) or to the end of the stream, and stores a NUL after
// them. Returns the number of bytes stored from offset, or -1 when lineptr, n or stream is null,
// when offset is above *n (above 64 for a null *lineptr, then nothing is allocated), when memory
// runs out (*lineptr and *n then keep the last buffer that was allocated, which the caller frees,
// or stay as they were when none was) or at the end of the stream when nothing is stored at
// all. Note that with an offset above 0, the end of the stream gives 0, not -1. A null *lineptr
// gets a new block of 64 bytes (*n = 64); the buffer, from malloc, grows whenever a byte or the
// end is read while fewer than 2 bytes are free: to *n + 64 bytes up to 64, else to twice *n (so
// a last line of 63 bytes without terminator leaves *n at 128). A read error ends the line as
// the end of the stream does (check ferror); an error indicator set earlier does not end it.
QUILLCORE_API int getstr(char** lineptr, std::size_t* n, std::FILE* stream, int terminator,
                         std::size_t offset);

// getstr with the terminator "\n" and offset 0.
QUILLCORE_API int getline(char** lineptr, std::size_t* n, std::FILE* stream);

// getstr with that terminator and offset 0.
QUILLCORE_API int getdelim(char** lineptr, std::size_t* n, int terminator, std::FILE* stream);

// ---- Groups and login shells ------------------------------------------------------------------

// 1 when gid is the process's real or effective group ID, else 0. Supplementary groups are not
// consulted.
QUILLCORE_API int group_member(std::uint32_t gid);

// With count > 0 stores up to count supplementary group IDs in list and returns how many, as
// the system's getgroups (so -1 with EINVAL when they do not fit); with count 0 returns their
// number and stores nothing. A negative result is a failure.
QUILLCORE_API int getgroups(int count, std::uint32_t* list);

// Always 0; reads and writes none of its arguments.
QUILLCORE_API int getugroups(int count, std::uint32_t* list, const char* user,
                             std::uint32_t group);

// The next login shell from "/etc/shells", or from the built-in list "/bin/sh", "/bin/csh",
// "/usr/bin/sh", "/usr/bin/csh" when the file cannot be opened; null after the last one, until
// setusershell. A "#" at the start of a word comments out the rest of its line. Note the
// ownership: a word from the file is the library's buffer, overwritten by the next call, while
// a built-in entry is a new copy that the caller frees.
QUILLCORE_API char* getusershell();

// Starts the sequence of getusershell again, from the file (reopened or rewound).
QUILLCORE_API void setusershell();

// Closes the shells file. A sequence on the built-in list goes on where it was.
QUILLCORE_API void endusershell();

// ---- Double-byte characters and paths ---------------------------------------------------------

// 1 at the index of each lead byte of the current code page, filled by get_dbcs_lead; all 0
// until then. A lead byte followed by a nonzero byte is one character.
QUILLCORE_API extern unsigned char _nls_ctype_tab[256];

// Fills _nls_ctype_tab from the platform's lead-byte ranges (all 0 when it has none). Always 0.
QUILLCORE_API int get_dbcs_lead();

// The first character of text equal to c (as a char), never a trail byte; with c 0 the
// terminator; null when there is none.
QUILLCORE_API char* nls_strsbc(const char* text, int c);

// As nls_strsbc, for the last such character.
QUILLCORE_API char* nls_strrsbc(const char* text, int c);

// Whether the character at index len - 1 of path is a trailing separator: in mode 0 when it is
// "/", "\\" or ":" (the whole path "/", "\\" or ":" included), in mode 1 when it is a "/" or
// "\\" that may be removed (not the whole path, not after ":" or another separator). A trail
// byte is never a separator. Any other mode gives 0.
QUILLCORE_API int _trslash(const char* path, unsigned len, int mode);

// Turns every "\\" of path (that is not a trail byte) into "/", then removes the trailing
// slashes that _trslash mode 1 allows: "a\\b\\" becomes "a/b", while "/", "c:/" and "a//" keep
// their last slash.
QUILLCORE_API void strip_trailing_slashes(char* path);

// Just after the last "/" of name (so "" for a name ending in "/"), or name itself.
QUILLCORE_API char* base_name(const char* name);

// The current working directory in a new block that the caller frees, or null with errno set.
QUILLCORE_API char* xgetcwd();

// Writes len bytes of buf to fd, retrying after interruptions and short writes. Returns len, or
// the negative result of the failing write (the bytes written before it are not reported). A
// write that reports 0 bytes gives -1 with errno ENOSPC.
QUILLCORE_API int full_write(int fd, const char* buf, unsigned len);

// "NAME=value" sets NAME in the environment to string itself (kept by pointer, not copied);
// "NAME" removes the first entry for NAME, and changes nothing when there is none. Returns 0,
// or -1 when a larger environment cannot be allocated (the environment is then unchanged).
QUILLCORE_API int rpl_putenv(char* string);

// 0 when the n-byte blocks are equal, else the first differing byte of a minus that of b, both
// taken as unsigned. Reads no byte outside the blocks.
QUILLCORE_API int memcmp(const void* a, const void* b, unsigned n);

// ---- System identification and clock -----------------------------------------------------------

// The description of the running system; each field holds a NUL-terminated text and is padded
// with NUL bytes to its end.
struct utsname {
  char sysname[32];   // "OS/2" in OS/2 mode or from version 10 on, else "MS-DOS"
  char nodename[32];  // HOSTNAME (even when empty), at most 31 bytes of it; else "standalone"
  char release[16];   // "2" from version 20 on, else "1"
  char version[16];   // the major version / 10, ".", the minor version in at least two digits
  char machine[32];   // "i386" from version 20 on, else "i286"
};

// Fills *record from the system's version numbers and mode and from HOSTNAME. Always 0.
QUILLCORE_API int uname(utsname* record);

// Copies the node name of uname into buffer as strncpy does for length bytes, at most 32: a
// shorter name is padded with NUL bytes, a name of the length or longer is not terminated.
// With a length above 32, buffer[32] is also set to NUL. Returns 0; -1 with errno EINVAL for a
// negative length.
QUILLCORE_API int gethostname(char* buffer, int length);

// The host name in a new block that the caller frees. Ends the process with a "gethostname"
// diagnostic when the name cannot be had; null only when memory runs out while
// xmalloc_exit_failure is 0.
QUILLCORE_API char* xgethostname();

// Sets the system clock to *time (which needs the privilege to do so). Returns 0, or -1 when the
// time has no local date or the system refuses it. errno is left as it was in either case.
QUILLCORE_API int stime(const time_value* time);

// There are no load statistics: always -1, with errno set to 0. values is not touched.
QUILLCORE_API int getloadavg(double* values, int count);

// There is no network naming: always null. name is not used.
QUILLCORE_API char* canon_host(const char* name);

}  // namespace quillcore
