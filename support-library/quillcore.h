// quillcore: the support library of the package's programs.
//
// Every export lives in namespace quillcore; several bear the names of C library functions and
// are the package's own definitions, which is why the package always calls them qualified.
// The library is single-threaded: its state is per process and unguarded.
#pragma once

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

// Returns the next option letter from argv, -1 when no options remain (optind then indexes the
// first operand), '?' on an error, or ':' for a missing argument when the option string begins
// with ":". Operands are moved behind the options unless the option string begins with "+"
// (stop at the first operand; also when POSIXLY_CORRECT is set) or "-" (each operand returned
// in place as code 1, in optarg). "W;" in the option string needs a long table, so not here.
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

}  // namespace quillcore
