// Expressions: the fixed forms of two to four operands, the grammar's precedence and its
// evaluation of both sides, every syntax message, integers and lengths.
#include <gtest/gtest.h>

#include "program_runs.h"
#include "write_recorder.h"

namespace program_tests {
namespace {

// Operands after entry 0 "test"; status 0 true, 1 false or malformed, with the message.
struct expression_case {
  // Entry 0 is left out here because check_all puts "test" in front of these.
  std::vector<std::string> operands;
  // Status 1 covers both a false and a malformed expression, so a row tells the two apart only
  // together with err.
  int status;
  // The exact bytes expected on standard error, line end included; empty means that nothing may be
  // written there.
  std::string err;
  const char* shows;
};

// Each row runs the program anew. A fatal ASSERT returns from this helper alone, so the rows left
// in its table are skipped, while a test that calls it in a loop goes on with its next table.
void check_all(const std::vector<expression_case>& cases) {
  for (const expression_case& row : cases) {
    // With "test" as entry 0 the bracket form stays off, and each message begins with "test: ".
    std::vector<std::string> argv{"test"};
    argv.insert(argv.end(), row.operands.begin(), row.operands.end());
    test_support::process_result result = run(argv);
    // Built before the first check, so that whichever one fails shows the row and its run.
    std::string where = std::string(row.shows) + "\n" + describe_run(argv, result);
    ASSERT_TRUE(result.exited) << where;
    EXPECT_EQ(result.status, row.status) << where;
    // Evaluating an expression prints nothing; standard output is kept for the help and version
    // texts.
    EXPECT_EQ(result.out, "") << where;
    EXPECT_EQ(result.err, row.err) << where;
  }
}

// Two operands go to eval_two_operands. A first word that is_operator_form accepts, two characters
// led by a dash, is named in the error when its letter is unknown; "-" and "-foo" miss that shape
// and end in missing_argument. The "-f" row relies on no regular file called "-a" in the working
// directory.
TEST(Expression, TwoOperandForms) {
  check_all({
      {{"!", ""}, 0, "", "negated empty string"},
      {{"!", "x"}, 1, "", "negated non-empty string"},
      {{"!", "-z"}, 1, "", "the operand after ! is a plain string"},
      {{"-z", ""}, 0, "", "-z of the empty string"},
      {{"-n", ""}, 1, "", "-n of the empty string"},
      {{"-n", "x"}, 0, "", "-n of a non-empty string"},
      {{"-q", "x"}, 1, "test: -q: unary operator expected\n", "no such unary letter"},
      {{"-l", "x"}, 1, "test: -l: unary operator expected\n", "l is not a unary letter"},
      {{"x", "y"}, 1, "test: argument expected\n", "two plain strings"},
      {{"-", "x"}, 1, "test: argument expected\n", "a lone dash is no operator"},
      {{"-foo", "x"}, 1, "test: argument expected\n", "a longer dash word is no operator"},
      {{"-f", "-a"}, 1, "", "-f tests the file named -a"},
  });
}

// The rows pin the order of checks in eval_three_operands: a leading "!", then a binary operator
// in the middle, then the grammar. For "! = !" the "!" is stripped and "=" "!" is left, which is
// no two-operand form. For "(x" the first character alone selects the grammar, but the grammar
// compares the whole word, reads one string and leaves two operands over.
TEST(Expression, ThreeOperandForms) {
  check_all({
      {{"a", "=", "a"}, 0, "", "equal strings"},
      {{"a", "!=", "a"}, 1, "", "equal strings differ not"},
      {{"!", "-z", ""}, 1, "", "negated unary test"},
      {{"!", "!", "x"}, 0, "", "negated negation"},
      {{"!", "x", "y"}, 1, "test: argument expected\n", "negated malformed two-operand form"},
      {{"x", "-a", ""}, 1, "", "conjunction through the grammar"},
      {{"", "-o", "x"}, 0, "", "disjunction through the grammar"},
      {{"(", "x", ")"}, 0, "", "parentheses through the grammar"},
      {{"(", "", ")"}, 1, "", "parenthesised empty string"},
      {{"-n", "=", "-n"}, 0, "", "the middle operator wins over a unary reading"},
      {{"!", "=", "!"}, 1, "test: argument expected\n",
       "a leading ! wins over a middle operator and negates the two-operand form"},
      {{"x", "y", "z"}, 1, "test: y: binary operator expected\n", "no operator in the middle"},
      {{"(", "x", "y"}, 1, "test: ')' expected, found y\n", "grammar chosen by a leading ("},
      {{"(x", "y", "z"}, 1, "test: too many arguments\n",
       "a first operand beginning with ( selects the grammar, which sees a string"},
  });
}

// Apart from a leading "!", four operands go straight to the grammar. For "( x -a y" the chain
// uses up every operand, so expect_close_paren finds the null entry after the last one and has no
// word to name. For "a = b c" the test consumes three operands, and the check in run rejects the
// fourth.
TEST(Expression, FourOperandForms) {
  check_all({
      {{"!", "a", "=", "b"}, 0, "", "negated binary test"},
      {{"!", "a", "=", "a"}, 1, "", "negated true binary test"},
      {{"-l", "abc", "-eq", "3"}, 0, "", "a length on the left"},
      {{"3", "-lt", "-l", "ab"}, 1, "", "a length on the right: 3 < 2 is false"},
      {{"3", "-gt", "-l", "ab"}, 0, "", "a length on the right: 3 > 2"},
      {{"(", "a", "b", "c"}, 1, "test: ')' expected, found b\n", "a string, then not )"},
      {{"(", "x", "-a", "y"}, 1, "test: ')' expected\n", "nothing after the last operand"},
      {{"a", "=", "b", "c"}, 1, "test: too many arguments\n", "an operand left over"},
  });
}

// close_bracket_form lowers the count from 6 to 5 but leaves "]" in entry 5. After "y" the
// position is 5 as well, so expect_close_paren reads the bracket and names it, where the "test"
// form would find null.
TEST(Expression, BracketFormLooksForTheParenthesisAtTheBracket) {
  test_support::process_result result = run({"[", "(", "x", "-a", "y", "]"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "[: ')' expected, found ]\n");
}

// The operand count matters as much as the words. With five operands, "!" flips only the first "":
// (1 AND 0) OR 0 is 0, hence status 1; negating the whole rest would give 0. With four, "!" is
// stripped first and the result of "" -a "" is flipped, hence status 0. The row x -o "" -a ""
// would be false if the operators were read strictly left to right.
TEST(Expression, PrecedenceOfTheGrammar) {
  check_all({
      {{"!", "", "-a", "", "-o", ""}, 1, "", "! binds to one term: ((NOT \"\") AND \"\") OR \"\""},
      {{"!", "", "-a", ""}, 0, "", "the four-operand ! negates the rest: NOT (\"\" AND \"\")"},
      {{"x", "-o", "", "-a", ""}, 0, "", "-a binds tighter than -o"},
      {{"", "-a", "x", "-o", "x"}, 0, "", "(\"\" AND x) OR x"},
      {{"(", "", "-o", "x", ")", "-a", "x"}, 0, "", "parentheses group first"},
      {{"!", "(", "x", "-a", "", ")"}, 0, "", "! of a parenthesised expression"},
      {{"!", "!", "!", "", "-a", "x"}, 0, "", "an odd run of ! negates"},
      {{"!", "!", "", "-o", ""}, 1, "", "an even run of ! does not"},
      {{"a", "=", "a", "-a", "-n", "b"}, 0, "", "a binary and a unary test joined"},
      {{"-f", "=", "-f", "-a", "x"}, 0, "", "a binary operator after a dash word wins"},
  });
}

// The left side already settles the first two results, so the message is the only sign that the
// right side was read. Short-circuit evaluation would end the first row with status 0 and no
// message.
TEST(Expression, BothSidesAreAlwaysParsed) {
  check_all({
      {{"x", "-o", "-q", "y"}, 1, "test: -q: unary operator expected\n",
       "a true left side does not skip the right side of -o"},
      {{"", "-a", "-q", "y"}, 1, "test: -q: unary operator expected\n",
       "a false left side does not skip the right side of -a"},
      {{"x", "-o", "(", "y"}, 1, "test: ')' expected\n", "nor an unclosed parenthesis"},
  });
}

// The operands of an expression nested `depth` levels deep around a true string.
std::vector<std::string> nested(std::size_t depth) {
  // nested(2) gives ( ( x ) ), so a depth of n makes 2n + 1 operands.
  std::vector<std::string> operands(depth, "(");
  operands.push_back("x");
  operands.insert(operands.end(), depth, ")");
  return operands;
}

// 100,000 levels take about 1 MB of arguments, half of what a process may receive under the
// usual 8 MiB stack limit.
TEST(Expression, DeepNestingIsEvaluatedNotOverflowed) {
  // The level store starts with room for 64 and doubles when full. The 100,001 levels open at once
  // here, the outermost included, take it to 131,072, so the copy out of the fixed array and later
  // growth are both exercised.
  std::vector<std::string> argv{"test"};
  for (const std::string& operand : nested(100000)) argv.push_back(operand);
  test_support::process_result result = run(argv);
  // A call stack overflow would end the process by a signal, so this has to be checked before the
  // status means anything.
  ASSERT_TRUE(result.exited) << "killed by signal " << result.signal;
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
}

// A stack limit the program cannot raise, set as a shell's ulimit sets it for its child: the
// depth the argument space allows is still evaluated, never a signal.
TEST(Expression, DeepNestingFitsUnderAHardStackLimit) {
  struct row {
    int stack_kib;
    // Every depth in the table is far beyond the 64 levels of the fixed store.
    std::size_t depth;
    std::vector<std::string> around;  // operands before the nesting
    // The "!" row gives 1 and the "-o" row 0 only if the outermost level still holds its negation
    // or its chain after thousands of inner levels were opened and closed.
    int status;
  } rows[] = {
      {8192, 60000, {}, 0},
      {1024, 10000, {}, 0},
      {1024, 10000, {"!"}, 1},
      {1024, 10000, {"", "-o"}, 0},
  };
  for (const row& r : rows) {
    std::string limit = std::to_string(r.stack_kib);
    // The soft limit goes down first because it may not exceed the hard one. The program's path
    // becomes $0 and what follows becomes "$@", so operands such as "(" reach the program without
    // being parsed by the shell. exec replaces the shell, so the exit or signal seen is the
    // program's own.
    std::vector<std::string> argv{
        "/bin/sh", "-c",
        "ulimit -Ss " + limit + " && ulimit -Hs " + limit + " || exit 125; exec \"$0\" \"$@\"",
        std::string(QUILL_PROGRAM_DIR) + "/test"};
    argv.insert(argv.end(), r.around.begin(), r.around.end());
    for (const std::string& operand : nested(r.depth)) argv.push_back(operand);
    test_support::process_result result = run_file("/bin/sh", argv);
    // 125 cannot be mistaken for a result, since an evaluation ends with 0 or 1. The skip leaves
    // the whole test, later rows included.
    if (result.exited && result.status == 125) GTEST_SKIP() << "cannot lower the stack limit";
    std::string where = std::to_string(r.depth) + " levels under " + limit + " KiB";
    ASSERT_TRUE(result.exited) << where << ": killed by signal " << result.signal;
    EXPECT_EQ(result.status, r.status) << where;
    EXPECT_EQ(result.err, "") << where;
  }
}

// Long chains of "-a", "-o" and "!" are read in a loop as well.
TEST(Expression, LongChainsAreEvaluated) {
  // Each chain starts with one operand and grows by operator and operand pairs, so it never ends
  // on an operator, which would be a missing argument.
  std::vector<std::string> ands{"test", "x"}, ors{"test", ""}, mixed{"test"};
  for (int i = 0; i < 60000; ++i) {
    ands.insert(ands.end(), {"-a", "x"});
    ors.insert(ors.end(), {"-o", ""});
  }
  // ! ( ! ! ( ... ! "" ) ): every level but the outermost is negated twice.
  for (int i = 0; i < 30000; ++i) mixed.insert(mixed.end(), {"!", "(", "!"});
  mixed.push_back("");
  // One ")" for each "(" above. Two rounds give ! ( ! ! ( ! "" ) ): the innermost "!" turns ""
  // into 1, the pair keeps it 1, and the first "!" makes it 0, hence status 1.
  mixed.insert(mixed.end(), 30000, ")");
  // The rows point at the vectors above, which outlive them, so the long argument lists are not
  // copied.
  struct row {
    const std::vector<std::string>* argv;
    int status;
  } rows[] = {{&ands, 0}, {&ors, 1}, {&mixed, 1}};
  for (const row& r : rows) {
    test_support::process_result result = run(*r.argv);
    ASSERT_TRUE(result.exited) << "killed by signal " << result.signal;
    EXPECT_EQ(result.status, r.status) << r.argv->size() << " operands";
    EXPECT_EQ(result.err, "");
  }
}

// Parallel jobs share one standard error: a diagnostic must reach it in one write.
TEST(Expression, ASyntaxMessageIsOneWrite) {
  const std::string long_operand(5000, 'y');
  struct row {
    std::vector<std::string> argv;
    std::string err;
    bool whole;  // in one write; otherwise only the bytes and their order count
  } rows[] = {
      {{"test", "x", "y", "z"}, "test: y: binary operator expected\n", true},
      {{"test", "(", "a", "b", "c"}, "test: ')' expected, found b\n", true},
      {{"test", "5x", "-eq", "5"}, "test: integer expression expected before -eq\n", true},
      {{"test", "x", long_operand, "z"}, "test: " + long_operand + ": binary operator expected\n",
       false},
  };
  for (const row& r : rows) {
    // A fresh recorder for each row keeps the writes of one run out of the next.
    test_support::write_recorder recorder;
    // Descriptor 2 is standard error, so the recorder sees the program's writes as they are made.
    test_support::process_result result =
        run(r.argv, {}, "", [&recorder] { recorder.attach_as(2); });
    ASSERT_TRUE(result.exited) << describe_run(r.argv, result);
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> writes = recorder.writes();
    std::string joined;
    for (const std::string& piece : writes) joined += piece;
    // The bytes and their order are compared for every row, even where the number of writes is
    // left open.
    EXPECT_EQ(joined, r.err);
    if (r.whole) {
      // syntax_error adds the name, the separator and the pieces of the message one by one; a
      // count of 1 shows that they still left together.
      EXPECT_EQ(writes.size(), 1u) << r.err;
    }
  }
}

// Several rows depend on where the operands run out. In "x -a x -a" the last "-a" is consumed and
// the next term finds nothing; five "!" use up the operands inside read_negations. In "-l = x" the
// middle word selects the binary test, which then takes "=" as the text to measure and "x" as the
// operator.
TEST(Expression, EverySyntaxMessage) {
  check_all({
      {{"x", "y"}, 1, "test: argument expected\n", "argument expected"},
      {{"x", "-a", "x", "-a"}, 1, "test: argument expected\n", "-a without a right side"},
      {{"(", "(", "x", ")", "-a"}, 1, "test: argument expected\n", "the operands run out"},
      {{"!", "!", "!", "!", "!"}, 1, "test: argument expected\n", "a run of ! at the end"},
      {{"-y", "x"}, 1, "test: -y: unary operator expected\n", "unary operator expected"},
      {{"x", "y", "z"}, 1, "test: y: binary operator expected\n", "binary operator expected"},
      {{"-l", "=", "x"}, 1, "test: x: binary operator expected\n",
       "a leading -l needs a text, an operator and a further argument"},
      {{"(", "x", "-a", "y"}, 1, "test: ')' expected\n", "')' expected"},
      {{"(", "a", "b", "c"}, 1, "test: ')' expected, found b\n", "')' expected, found"},
      {{"5x", "-eq", "5"}, 1, "test: integer expression expected before -eq\n", "integer"},
      {{"a", "-nt", "-l", "b"}, 1, "test: -nt does not accept -l\n", "-nt with a right length"},
      {{"-l", "a", "-nt", "b"}, 1, "test: -nt does not accept -l\n", "-nt with a left length"},
      {{"a", "-ot", "-l", "b"}, 1, "test: -ot does not accept -l\n", "-ot with a right length"},
      {{"-l", "a", "-ot", "b"}, 1, "test: -ot does not accept -l\n", "-ot with a left length"},
      {{"-l", "a", "-ef", "b"}, 1, "test: -ef does not accept -l\n", "-ef with a left length"},
      {{"a", "-ef", "-l", "b"}, 1, "test: -ef does not accept -l\n", "-ef with a right length"},
      {{"a", "=", "b", "c"}, 1, "test: too many arguments\n", "too many arguments"},
      {{"x", "-t", "y"}, 1, "test: -t: binary operator expected\n",
       "three operands whose middle is a unary operator"},
  });
}

// When both sides are bad the message says "before", which fixes the order of the checks: the
// right operand is reported only once the left one has been accepted.
TEST(Expression, IntegerExpectedNamesTheSideAndTheOperator) {
  for (const char* op : {"-eq", "-ne", "-lt", "-le", "-gt", "-ge"}) {
    check_all({
        {{"x", op, "1"}, 1, std::string("test: integer expression expected before ") + op + "\n",
         "left operand"},
        {{"1", op, "x"}, 1, std::string("test: integer expression expected after ") + op + "\n",
         "right operand"},
        {{"x", op, "x"}, 1, std::string("test: integer expression expected before ") + op + "\n",
         "the left side is checked first"},
    });
  }
}

// Each operator has a true and a false row, and 1 against 1 separates the strict operators from
// the others. The row -1 -ge 0 would turn true if the values were compared as unsigned.
TEST(Expression, IntegerComparisons) {
  check_all({
      {{"1", "-eq", "1"}, 0, "", "-eq"},       {{"1", "-eq", "2"}, 1, "", "-eq false"},
      {{"1", "-ne", "2"}, 0, "", "-ne"},       {{"1", "-ne", "1"}, 1, "", "-ne false"},
      {{"-2", "-lt", "1"}, 0, "", "-lt"},      {{"1", "-lt", "1"}, 1, "", "-lt strict"},
      {{"1", "-le", "1"}, 0, "", "-le"},       {{"2", "-le", "1"}, 1, "", "-le false"},
      {{"2", "-gt", "1"}, 0, "", "-gt"},       {{"1", "-gt", "1"}, 1, "", "-gt strict"},
      {{"1", "-ge", "1"}, 0, "", "-ge"},       {{"-1", "-ge", "0"}, 1, "", "-ge signed"},
  });
}

TEST(Expression, IntegerOperandSyntax) {
  // One text serves every refused row, because the bad operand is always on the left of "-eq".
  const std::string refused = "test: integer expression expected before -eq\n";
  check_all({
      {{" 12 ", "-eq", "12"}, 0, "", "blanks around the digits"},
      {{"\t7\t", "-eq", "7"}, 0, "", "tabs are blanks too"},
      {{"+5", "-gt", "4"}, 0, "", "a plus sign"},
      {{"-0", "-eq", "0"}, 0, "", "minus zero"},
      {{"007", "-eq", "7"}, 0, "", "leading zeros are decimal"},
      {{"-2147483648", "-lt", "2147483647"}, 0, "", "the extremes compare signed"},
      {{"", "-eq", "0"}, 1, refused, "the empty text"},
      {{" ", "-eq", "0"}, 1, refused, "only blanks"},
      {{"+", "-eq", "0"}, 1, refused, "a sign alone"},
      {{"- 5", "-eq", "-5"}, 1, refused, "a blank between sign and digits"},
      {{"5x", "-eq", "5"}, 1, refused, "a letter after the digits"},
      {{"1e3", "-eq", "1000"}, 1, refused, "no exponents"},
      {{"0x10", "-eq", "16"}, 1, refused, "no hexadecimal"},
      {{"\n5", "-eq", "5"}, 1, refused, "a line end is no blank"},
      {{"5 5", "-eq", "55"}, 1, refused, "blanks inside the digits"},
      {{"--5", "-eq", "5"}, 1, refused, "two signs"},
  });
}

// A value outside the signed 32-bit range is no integer, on either side of every operator: it
// is refused like "5x", never taken modulo 2^32. The value decides, not the count of digits.
TEST(Expression, IntegersBeyondThe32BitRangeAreRefused) {
  struct range_case {
    const char* text;
    // Written without plus sign, blanks or leading zeros, so comparing it with text checks how
    // those are read.
    const char* value;  // the value it stands for; null when it lies outside the range
    const char* shows;
  };
  // The long values check that read_integer stops adding digits once past the limit.
  // 12345678901234567890 stays at 12345678901, already too large. The magnitude
  // 18446744073709551617 is 2^64 + 1 and would wrap to 1 in 64 bits if every digit were added.
  const std::vector<range_case> cases = {
      {"2147483647", "2147483647", "the largest value"},
      {"+2147483647", "2147483647", "the largest value with a plus sign"},
      {"-2147483647", "-2147483647", "the negated largest value"},
      {"-2147483648", "-2147483648", "the smallest value"},
      {"000002147483647", "2147483647", "leading zeros do not count as digits of the value"},
      {"-000000000000000000002147483648", "-2147483648", "nor below the range"},
      {" 2147483647\t", "2147483647", "blanks around the largest value"},
      {"2147483648", nullptr, "one above the range"},
      {"+2147483648", nullptr, "one above the range with a plus sign"},
      {"-2147483649", nullptr, "one below the range"},
      {"000002147483648", nullptr, "leading zeros do not bring a value into the range"},
      {"4294967296", nullptr, "2^32 does not wrap to 0"},
      {"4294967297", nullptr, "2^32 + 1 does not wrap to 1"},
      {"12345678901234567890", nullptr, "a value of twenty digits"},
      {"-18446744073709551617", nullptr, "a negative value beyond 64 bits"},
      {" 2147483648 ", nullptr, "blanks around a value above the range"},
  };
  for (const range_case& row : cases) {
    // The labels inside the tables name only the side, so this adds which value was being tried to
    // any failure.
    SCOPED_TRACE(row.shows);
    for (const char* op : {"-eq", "-ne", "-lt", "-le", "-gt", "-ge"}) {
      const std::string refused = "test: integer expression expected ";
      const std::string before = refused + "before " + op + "\n";
      const std::string after = refused + "after " + op + "\n";
      if (row.value == nullptr) {
        // The same bad value goes through the three-operand form, the negated four-operand form
        // and the grammar, and beside a length, so that no route to the comparison accepts it.
        check_all({{{row.text, op, "0"}, 1, before, "on the left"},
                   {{"0", op, row.text}, 1, after, "on the right"},
                   {{row.text, op, row.text}, 1, before, "the left side is checked first"},
                   {{"!", row.text, op, "0"}, 1, before, "in the negated four-operand form"},
                   {{"x", "-a", row.text, op, "0"}, 1, before, "inside the grammar"},
                   {{"x", "-a", "0", op, row.text}, 1, after, "on the right inside the grammar"},
                   {{"-l", "abc", op, row.text}, 1, after, "beside a length on the left"},
                   {{row.text, op, "-l", "abc"}, 1, before, "beside a length on the right"}});
      } else {
        // Both sides hold the same value, so only the operators that include equality are true. A
        // misread text would show here: a value read too low, for instance, makes "-lt" true.
        const bool equal = std::string(op) == "-eq" || std::string(op) == "-le" ||
                           std::string(op) == "-ge";
        check_all({{{row.text, op, row.value}, equal ? 0 : 1, "", "on the left"},
                   {{row.value, op, row.text}, equal ? 0 : 1, "", "on the right"}});
      }
    }
  }
  // Reduced to 32 bits, 2147483648 would become -2147483648 and the first row would be true; it
  // has to be refused instead.
  check_all({
      {{"2147483648", "-lt", "0"}, 1, "test: integer expression expected before -lt\n",
       "a byte count of 2 GiB is not told to be negative"},
      {{"-2147483648", "-lt", "-2147483647"}, 0, "", "the smallest value is below its neighbour"},
      {{"2147483647", "-gt", "-2147483648"}, 0, "", "the extremes compare signed"},
  });
}

// Only the integer operators use the length. "3 -lt -l" has no text after "-l", so "-l" is itself
// the right operand and is refused as an integer. With "=" the texts are compared and "-l" has no
// effect: a = -l a holds because "a" equals "a", not because of a length of 1.
TEST(Expression, LengthOperands) {
  check_all({
      {{"-l", "abc", "-eq", "3"}, 0, "", "length on the left"},
      {{"-l", "", "-eq", "0"}, 0, "", "length of the empty string"},
      {{"-l", "ab", "-eq", "-l", "cd"}, 0, "", "lengths on both sides"},
      {{"-l", "ab", "-lt", "-l", "abc"}, 0, "", "lengths compared"},
      {{"-l", "x", "-eq", "1", "-a", "x"}, 0, "", "a length test inside the grammar"},
      {{"3", "-lt", "-l"}, 1, "test: integer expression expected after -lt\n",
       "a final -l is the right text itself"},
      {{"-l", "abc", "=", "abc"}, 0, "", "a left -l is passed over by ="},
      {{"a", "=", "-l", "a"}, 0, "", "a right -l is passed over by = as well"},
      {{"a", "!=", "-l", "a"}, 1, "", "and by !="},
      {{"-l", "a", "=", "-l", "a"}, 0, "", "-l on both sides of ="},
  });
}

}  // namespace
}  // namespace program_tests
