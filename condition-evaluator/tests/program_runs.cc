/*
 * Starts the built program as a child process for the tests and supplies the English text its help
 * is compared with. A call to run picks the program file from entry 0 and passes everything on to
 * run_file, which packs it into one program_invocation for test_support::run_program. The expected
 * texts are put together from literals and the package identity macros, without running anything.
 * No state is kept between calls.
 */
#include "program_runs.h"

#include "package_identity.h"

namespace program_tests {

test_support::process_result run(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& env,
                                 const std::string& directory,
                                 const std::function<void()>& prepare) {
  // The emptiness check must come first, since argv[0] does not exist in an empty vector; such a
  // run gets "/test" and no entry 0. The whole entry is compared, so {"[", "a", "b"} picks "/["
  // while "/nowhere/bin/test" picks "/test".
  const char* file = !argv.empty() && argv[0] == "[" ? "/[" : "/test";
  return run_file(std::string(QUILL_PROGRAM_DIR) + file, argv, env, directory, prepare);
}

test_support::process_result run_file(const std::string& file, const std::vector<std::string>& argv,
                                      const std::vector<std::string>& env,
                                      const std::string& directory,
                                      const std::function<void()>& prepare) {
  test_support::program_invocation invocation;
  // The file to execute and entry 0 are set apart from each other, so a test can show the program
  // a name that does not exist on disk.
  invocation.path = file;
  invocation.argv = argv;
  invocation.env = env;
  invocation.directory = directory;
  invocation.prepare = prepare;
  return test_support::run_program(invocation);
}

// The blank before QUILLKIT_VERSION is needed: without it the macro name would be read as a suffix
// of the literal and not expanded.
std::string help_banner() { return "\nFerrin test, quillkit " QUILLKIT_VERSION "\n\n"; }

std::string help_text(const std::string& name) {
  // The name fills the first and third forms, as in show_usage, while the second is fixed to the
  // bracket. The wording is spelled out here and not taken from the program's messages, so a
  // change there must be repeated here.
  return "Usage: " + name + " EXPRESSION\n  or:  [ EXPRESSION ]\n  or:  " + name + " OPTION\n" +
         "Exit with the status determined by EXPRESSION.\n"
         "\n"
         "  --help      display this help and exit\n"
         "  --version   output version information and exit\n"
         "\n"
         "EXPRESSION is true or false and sets exit status.  It is one of:\n"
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
         "  INTEGER1 -ne INTEGER2   INTEGER1 is not equal to INTEGER2\n"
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
         "  -x FILE     FILE exists and is executable\n"
         "\n"
         "Beware that parentheses need to be escaped (e.g., by backslashes) for shells.\n"
         "INTEGER may also be -l STRING, which evaluates to the length of STRING.\n"
         "\n"
         "Report bugs to <" QUILLKIT_BUG_REPORT_ADDRESS ">.\n";
}

std::string describe_run(const std::vector<std::string>& argv,
                         const test_support::process_result& result) {
  std::string text = "argv:";
  // Brackets keep empty entries and blanks visible: {"test", "", "a b"} gives "argv: [test] [] [a
  // b]".
  for (const std::string& entry : argv) text += " [" + entry + "]";
  return text + "\n" + test_support::describe(result);
}

}  // namespace program_tests
