// The English texts of every translated message of the program. They are the identifiers the
// catalogues are searched for, so a translation file must hold them byte for byte.
#pragma once

#include "package_identity.h"

namespace condition_evaluator::messages {

// Help text, one block per lookup.
inline constexpr const char usage_forms[] =
    "Usage: %s EXPRESSION\n  or:  [ EXPRESSION ]\n  or:  %s OPTION\n";
// The adjacent literals join into one string, so the whole block is a single catalogue key; moving
// the breaks between the literals leaves the key unchanged, while changing a space or "\n" makes
// another key.
inline constexpr const char usage_summary[] =
    "Exit with the status determined by EXPRESSION.\n\n"
    "  --help      display this help and exit\n"
    "  --version   output version information and exit\n\n"
    "EXPRESSION is true or false and sets exit status.  It is one of:\n";
// The bare STRING form is what evaluate_by_count applies to a single operand: even "!" or "-f"
// alone is true, being nonempty.
inline constexpr const char usage_connectives_and_strings[] =
    "\n"
    "  ( EXPRESSION )               EXPRESSION is true\n"
    "  ! EXPRESSION                 EXPRESSION is false\n"
    "  EXPRESSION1 -a EXPRESSION2   both EXPRESSION1 and EXPRESSION2 are true\n"
    "  EXPRESSION1 -o EXPRESSION2   either EXPRESSION1 or EXPRESSION2 is true\n"
    "\n"
    "  [-n] STRING          the length of STRING is nonzero\n"
    "  -z STRING            the length of STRING is zero\n"
    "  STRING1 = STRING2    the strings are equal\n"
    "  STRING1 != STRING2   the strings are not equal\n"
    "\n"
    "  INTEGER1 -eq INTEGER2   INTEGER1 is equal to INTEGER2\n"
    "  INTEGER1 -ge INTEGER2   INTEGER1 is greater than or equal to INTEGER2\n"
    "  INTEGER1 -gt INTEGER2   INTEGER1 is greater than INTEGER2\n"
    "  INTEGER1 -le INTEGER2   INTEGER1 is less than or equal to INTEGER2\n"
    "  INTEGER1 -lt INTEGER2   INTEGER1 is less than INTEGER2\n"
    "  INTEGER1 -ne INTEGER2   INTEGER1 is not equal to INTEGER2\n";
// The three two-file tests are false when either file has no status. Read, write and execute
// permission is judged by file_access from the mode bits of one class only.
inline constexpr const char usage_files[] =
    "\n"
    "  FILE1 -ef FILE2   FILE1 and FILE2 have the same device and inode numbers\n"
    "  FILE1 -nt FILE2   FILE1 is newer (modification date) than FILE2\n"
    "  FILE1 -ot FILE2   FILE1 is older than FILE2\n"
    "\n"
    "  -b FILE     FILE exists and is block special\n"
    "  -c FILE     FILE exists and is character special\n"
    "  -d FILE     FILE exists and is a directory\n"
    "  -e FILE     FILE exists\n"
    "  -f FILE     FILE exists and is a regular file\n"
    "  -g FILE     FILE exists and is set-group-ID\n"
    "  -G FILE     FILE exists and is owned by the effective group ID\n"
    "  -k FILE     FILE exists and has its sticky bit set\n"
    "  -L FILE     FILE exists and is a symbolic link\n"
    "  -O FILE     FILE exists and is owned by the effective user ID\n"
    "  -p FILE     FILE exists and is a named pipe\n"
    "  -r FILE     FILE exists and is readable\n"
    "  -s FILE     FILE exists and has a size greater than zero\n"
    "  -S FILE     FILE exists and is a socket\n"
    "  -t [FD]     file descriptor FD (stdout by default) is opened on a terminal\n"
    "  -u FILE     FILE exists and its set-user-ID bit is set\n"
    "  -w FILE     FILE exists and is writable\n"
    "  -x FILE     FILE exists and is executable\n";
// "-l" may stand on either side of an integer operator, so "-l abc -eq 3" is true.
inline constexpr const char usage_notes[] =
    "\n"
    "Beware that parentheses need to be escaped (e.g., by backslashes) for shells.\n"
    "INTEGER may also be -l STRING, which evaluates to the length of STRING.\n";
// Written as a line: the line end is added on output.
inline constexpr const char report_bugs[] = "\nReport bugs to <" QUILLKIT_BUG_REPORT_ADDRESS ">.";

// Syntax errors.
inline constexpr const char argument_expected[] = "argument expected\n";
// The conversion takes the refused word: two characters starting with "-" whose second is not the
// letter of a unary test.
inline constexpr const char unary_operator_expected[] = "%s: unary operator expected\n";
// The conversion takes the word found where the operator should stand, so "a b c" gives "b: binary
// operator expected".
inline constexpr const char binary_operator_expected[] = "%s: binary operator expected\n";
// Used when the vector has ended, so there is no word to show; "( a -a b" in the plain form comes
// here.
inline constexpr const char close_paren_expected[] = "')' expected\n";
// In the bracket form the same operands, "[ ( a -a b ]", reach this text instead, since the entry
// after the last counted one is "]".
inline constexpr const char close_paren_expected_found[] = "')' expected, found %s\n";
// The conversion takes one of the before_ and after_ texts below: "x -eq 1" gives "integer
// expression expected before -eq".
inline constexpr const char integer_expected[] = "integer expression expected %s\n";
inline constexpr const char newer_refuses_length[] = "-nt does not accept -l\n";
inline constexpr const char older_refuses_length[] = "-ot does not accept -l\n";
inline constexpr const char same_file_refuses_length[] = "-ef does not accept -l\n";
// Shown for "[ a b", where the last entry is not "]". With fewer than two entries left after the
// count is lowered, as in "[ a", the process ends with status 1 and no message.
inline constexpr const char missing_close_bracket[] = "missing `]'\n";
// Raised by run when evaluation stops short of arg_count: "a b c d" is read as the single term
// "a", leaving arg_pos at 2 while arg_count is 5.
inline constexpr const char too_many_arguments[] = "too many arguments\n";

// Where an integer operand was expected, shown after integer_expected.
inline constexpr const char before_eq[] = "before -eq";
// Names the right side, as in "1 -eq x".
inline constexpr const char after_eq[] = "after -eq";
// Each pair fills one row of integer_comparisons, before first; swapped texts would still compile
// but name the wrong side.
inline constexpr const char before_ne[] = "before -ne";
inline constexpr const char after_ne[] = "after -ne";
inline constexpr const char before_lt[] = "before -lt";
inline constexpr const char after_lt[] = "after -lt";
// A side written as "-l TEXT" does not lead to these texts, because its length is taken without
// parsing.
inline constexpr const char before_le[] = "before -le";
inline constexpr const char after_le[] = "after -le";
inline constexpr const char before_gt[] = "before -gt";
inline constexpr const char after_gt[] = "after -gt";
// A number outside the signed 32-bit range is refused like a word, so "2147483648 -ge 1" is
// reported with this text.
inline constexpr const char before_ge[] = "before -ge";
// The list below is kept by hand, so a text added above must be entered there too or a check of
// translations will miss it.
inline constexpr const char after_ge[] = "after -ge";

// Every text above, for checking that a translation covers them all.
inline constexpr const char* all[] = {
    usage_forms, usage_summary, usage_connectives_and_strings, usage_files, usage_notes,
    report_bugs, argument_expected, unary_operator_expected, binary_operator_expected,
    close_paren_expected, close_paren_expected_found, integer_expected, newer_refuses_length,
    older_refuses_length, same_file_refuses_length, missing_close_bracket, too_many_arguments,
    before_eq, after_eq, before_ne, after_ne, before_lt, after_lt, before_le, after_le,
    before_gt, after_gt, before_ge, after_ge,
};

}  // namespace condition_evaluator::messages
