// The plural rule: the rules of several languages against the same rules written as C++
// expressions here, the operators' precedence, and the headers that must not parse.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "plural_rule.h"

namespace {

using quillmsg::plural_rule;

// Pairs the text of a Plural-Forms field, as it stands after the colon, with the same rule in C++.
// This is why some texts start with a blank and others don't: the parser must take both.
struct language_rule {
  const char* language;
  const char* plural_forms;
  unsigned long nplurals;
  std::function<unsigned long(unsigned long)> expected;
};

const language_rule language_rules[] = {
    {"English", " nplurals=2; plural=(n != 1);", 2, [](unsigned long n) { return n != 1 ? 1ul : 0ul; }},
    {"German, no blanks", "nplurals=2;plural=n!=1;", 2, [](unsigned long n) { return n != 1 ? 1ul : 0ul; }},
    {"French", " nplurals=2; plural=(n > 1);", 2, [](unsigned long n) { return n > 1 ? 1ul : 0ul; }},
    {"Polish", " nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
     3,
     [](unsigned long n) {
       if (n == 1) return 0ul;
       return (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20)) ? 1ul : 2ul;
     }},
    {"Arabic",
     " nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;",
     6,
     [](unsigned long n) {
       if (n == 0) return 0ul;
       if (n == 1) return 1ul;
       if (n == 2) return 2ul;
       if (n % 100 >= 3 && n % 100 <= 10) return 3ul;
       if (n % 100 >= 11) return 4ul;
       return 5ul;
     }},
    {"Japanese", " nplurals=1; plural=0;", 1, [](unsigned long) { return 0ul; }},
    {"Russian, plural before nplurals",
     " plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2); nplurals=3;",
     3,
     [](unsigned long n) {
       if (n % 10 == 1 && n % 100 != 11) return 0ul;
       return (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20)) ? 1ul : 2ul;
     }},
    {"precedence of arithmetic, comparison and logic",
     "nplurals=9; plural=n%7+n*2-3*n/5 < n+4 == !n || n-1 > 2 && n%2;", 9,
     [](unsigned long n) {
       // The added parentheses show how the header's text must group: comparison before ==, &&
       // before ||. For n = 1 the sum is 1+2-0 = 3, below 5, so the left side is 1 == 0, false;
       // n-1 > 2 is false too, and the result is 0. For n = 5 it is 12 < 9, false, equal to !5, so
       // the result is 1.
       return static_cast<unsigned long>(((n % 7 + n * 2 - 3 * n / 5 < n + 4) == !n) ||
                                         (n - 1 > 2 && n % 2));
     }},
    {"nested conditionals in both branches",
     "nplurals=4; plural=n<10 ? n<5 ? 0 : 1 : (n<100 ? 2 : 3);", 4,
     [](unsigned long n) { return n < 10 ? (n < 5 ? 0ul : 1ul) : (n < 100 ? 2ul : 3ul); }},
};

// Counts up to 1000 cover each ending of two digits several times. The larger ones lie around the
// 32-bit border, where 4294967297 cut to 32 bits would become 1, and at the top of the range. The
// list presumes a 64-bit unsigned long.
std::vector<unsigned long> sample_counts() {
  std::vector<unsigned long> counts;
  for (unsigned long n = 0; n <= 1000; ++n) counts.push_back(n);
  for (unsigned long n : {1001ul, 1011ul, 1021ul, 100000ul, 1000001ul, 4294967295ul, 4294967296ul,
                          4294967297ul, ULONG_MAX - 1, ULONG_MAX, ULONG_MAX / 2 + 12})
    counts.push_back(n);
  return counts;
}

TEST(PluralRule, GivesEachLanguagesFormsForEveryCount) {
  const std::vector<unsigned long> counts = sample_counts();
  for (const language_rule& rule_case : language_rules) {
    plural_rule rule;
    // An assertion, not an expectation: without a parsed rule the evaluations that follow would
    // have nothing to work on.
    ASSERT_TRUE(quillmsg::parse_plural_forms(rule_case.plural_forms, &rule)) << rule_case.language;
    EXPECT_EQ(rule.nplurals, rule_case.nplurals) << rule_case.language;
    for (unsigned long n : counts) {
      // No rule in the table yields 99, so an evaluation that reports success without writing the
      // index fails the comparison below.
      unsigned long index = 99;
      ASSERT_TRUE(quillmsg::evaluate_plural_rule(rule, n, &index)) << rule_case.language << " n=" << n;
      ASSERT_EQ(index, rule_case.expected(n)) << rule_case.language << " n=" << n;
    }
    // A rule that parsed must be released by its user. A refused one needs no release, since its
    // steps stay null, as the refusal test checks.
    quillmsg::release_plural_rule(&rule);
  }
}

// Writes depth copies of open, then inner, then depth copies of close. An empty close serves
// prefix operators: nested(3, "!", "n", "") gives "!!!n".
std::string nested(int depth, const char* open, const char* inner, const char* close) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// Covers missing parts, numbers out of range, operators that C has but plural rules lack, and
// nesting beyond the limit. The three deep texts nest through different constructs, parentheses,
// negation and the else branch, so that the limit is seen to hold for each.
TEST(PluralRule, RefusesHeadersThatDoNotParse) {
  const std::string deep_parentheses = "nplurals=2; plural=" + nested(1000, "(", "n", ")") + ";";
  const std::string deep_nots = "nplurals=2; plural=" + nested(100, "!", "n", "") + ";";
  const std::string deep_conditionals =
      "nplurals=2; plural=" + nested(100, "n ? 1 : (", "0", ")") + ";";
  const struct {
    std::string value;
    const char* what;
  } cases[] = {
      {"", "an empty field"},
      {" nplurals=2;", "no plural"},
      {" plural=n != 1;", "no nplurals"},
      {" nplurals=; plural=n != 1;", "nplurals without a number"},
      {" nplurals=two; plural=n != 1;", "nplurals not a number"},
      {" nplurals=0; plural=0;", "no form at all"},
      {" nplurals=99999999999999999999999; plural=0;", "nplurals beyond unsigned long"},
      {" nplurals=2; plural=;", "an empty expression"},
      {" nplurals=2; plural=n !=;", "an operator without its operand"},
      {" nplurals=2; plural=(n != 1;", "an unclosed parenthesis"},
      {" nplurals=2; plural=n != 1);", "a parenthesis too many"},
      {" nplurals=2; plural=n ? 1;", "a conditional without its else"},
      {" nplurals=2; plural=-n;", "a unary minus, which plural rules do not have"},
      {" nplurals=2; plural=m != 1;", "another name than n"},
      {" nplurals=2; plural=nn;", "n run into a name"},
      {" nplurals=2; plural=n = 1;", "an assignment"},
      {" nplurals=2; plural=n & 1;", "a bit operator"},
      {" nplurals=2; plural=n << 1;", "a shift"},
      {" nplurals=2; plural=n != 1 x;", "text after the expression"},
      {" nplurals=2; plural=99999999999999999999999;", "a number beyond unsigned long"},
      {deep_parentheses, "1000 nested parentheses"},
      {deep_nots, "100 nested negations"},
      {deep_conditionals, "100 nested conditionals"},
  };
  for (const auto& c : cases) {
    plural_rule rule;
    // Refusal must also leave the steps null, so that a caller who drops the rule without
    // releasing it loses no memory.
    EXPECT_FALSE(quillmsg::parse_plural_forms(c.value.c_str(), &rule)) << c.what;
    EXPECT_EQ(rule.steps, nullptr) << c.what;
  }
}

// Checks the limit from both sides: exactly plural_nesting_limit parentheses parse and evaluate, 5
// != 1 giving 1, and one more is refused. The rule is released before the same variable is used
// for the second parse.
TEST(PluralRule, TakesNestingUpToTheLimit) {
  const std::string at_limit =
      "nplurals=2; plural=" + nested(quillmsg::plural_nesting_limit, "(", "n != 1", ")") + ";";
  plural_rule rule;
  ASSERT_TRUE(quillmsg::parse_plural_forms(at_limit.c_str(), &rule));
  unsigned long index = 0;
  ASSERT_TRUE(quillmsg::evaluate_plural_rule(rule, 5, &index));
  EXPECT_EQ(index, 1u);
  quillmsg::release_plural_rule(&rule);
  const std::string beyond =
      "nplurals=2; plural=" + nested(quillmsg::plural_nesting_limit + 1, "(", "n", ")") + ";";
  EXPECT_FALSE(quillmsg::parse_plural_forms(beyond.c_str(), &rule));
}

// A division by zero shows when the rule is evaluated, not when it is parsed, so each header here
// must parse. The row 3/(n-1) with n = 2 gives index 3 although nplurals is 2: evaluation returns
// the plain value, and the range check is left to whoever uses the index.
TEST(PluralRule, ADivisionByZeroFailsTheEvaluationOnly) {
  const struct {
    const char* value;
    unsigned long n;
    bool evaluates;
    unsigned long index;
  } cases[] = {
      {"nplurals=2; plural=n/0;", 5, false, 0},
      {"nplurals=2; plural=n%0;", 5, false, 0},
      {"nplurals=2; plural=3/(n-1);", 1, false, 0},
      {"nplurals=2; plural=3/(n-1);", 2, true, 3},
      {"nplurals=2; plural=n > 1 && 1/(n-1);", 1, true, 0},  // "&&" does not evaluate its right side
      {"nplurals=2; plural=n == 1 || 1/(n-1);", 1, true, 1},
      {"nplurals=2; plural=n == 1 ? 0 : 1/(n-1);", 1, true, 0},
  };
  for (const auto& c : cases) {
    plural_rule rule;
    ASSERT_TRUE(quillmsg::parse_plural_forms(c.value, &rule)) << c.value;
    unsigned long index = 0;
    EXPECT_EQ(quillmsg::evaluate_plural_rule(rule, c.n, &index), c.evaluates) << c.value;
    // After a failed evaluation the index has no meaning, so it is compared only when a value was
    // promised.
    if (c.evaluates) {
      EXPECT_EQ(index, c.index) << c.value;
    }
    quillmsg::release_plural_rule(&rule);
  }
}

// The value starts right after the colon, blank included, and runs to the end of the header, not
// to the end of its line. The field counts at the start of a line and in this exact spelling: a
// mention inside another field's value or a name in lower case gives null.
TEST(PluralRule, FindsTheFieldInAHeader) {
  const struct {
    const char* header;
    const char* value;  // null: none
  } cases[] = {
      {"Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=1; plural=0;\n",
       " nplurals=1; plural=0;\n"},
      {"Plural-Forms: nplurals=1; plural=0;", " nplurals=1; plural=0;"},
      {"Content-Type: text/plain\n", nullptr},
      {"X-Note: Plural-Forms: nplurals=1; plural=0;\n", nullptr},
      {"plural-forms: nplurals=1; plural=0;\n", nullptr},
  };
  for (const auto& c : cases) {
    const char* found = quillmsg::find_plural_forms(c.header);
    if (c.value == nullptr) {
      EXPECT_EQ(found, nullptr) << c.header;
    } else {
      ASSERT_NE(found, nullptr) << c.header;
      EXPECT_STREQ(found, c.value);
    }
  }
}

}  // namespace
