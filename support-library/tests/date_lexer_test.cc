// The lexer of free-form dates: numbers and signs, punctuation, comments, the word buffer and
// every word table in its search order, and that the lexer never reads past the terminator.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "date-and-time/free_form_date.h"

namespace {

using namespace quillcore;

// A token's code together with what token_value held after it was read.
struct token {
  int kind;
  int value;
  // Compares kind and value member by member, which is what lets whole token lists be compared in
  // one expectation.
  bool operator==(const token&) const = default;
};

// Lets a failed comparison print readable tokens instead of raw bytes. It has to stay in the
// namespace of token to be found.
std::ostream& operator<<(std::ostream& out, const token& t) {
  return out << "{" << t.kind << ", " << t.value << "}";
}

// Every token of text up to the end; a token that sets no value shows the marker.
constexpr int no_value = 0x5A5A5A5A;
// Reads through a pointer into text, which must therefore outlive the call and hold no NUL byte,
// since the end is expected at text.size().
std::vector<token> lex_all(const std::string& text) {
  date_input = text.c_str();
  std::vector<token> tokens;
  for (;;) {
    // Set again before each token; otherwise a token that carries no value, such as a colon, would
    // show the number read before it.
    token_value = no_value;
    int kind = date_lex();
    if (kind == 0) break;
    tokens.push_back({kind, token_value});
    // A token takes at least one byte, so a text of n bytes cannot give more than n tokens. The
    // limit turns an endless loop into a failed expectation below.
    if (tokens.size() > text.size() + 1) break;  // a lexer that stops advancing
  }
  // The end leaves the position at the terminator, and asking again gives the end again.
  EXPECT_EQ(date_input, text.c_str() + text.size());
  EXPECT_EQ(date_lex(), 0);
  EXPECT_EQ(date_input, text.c_str() + text.size());
  return tokens;
}

// The text is an owned string because some cases build theirs by joining pieces at run time.
struct lex_case {
  std::string text;
  std::vector<token> tokens;
  const char* shows;
};

void check_lexing(const std::vector<lex_case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\": " << c.shows);
    EXPECT_EQ(lex_all(c.text), c.tokens);
  }
}

// A sign belongs to a number only when a digit follows it directly. In "--5" the first minus is
// dropped and the second gives -5, while "5-3" is 5 and then -3, not a subtraction.
TEST(DateLexer, ReadsNumbersWithAndWithoutSigns) {
  check_lexing({
      {"1030", {{NUM_UNSIGNED, 1030}}, "digits without a sign"},
      {"007", {{NUM_UNSIGNED, 7}}, "leading zeros"},
      {"+5", {{NUM_SIGNED, 5}}, "a plus sign"},
      {"-0500", {{NUM_SIGNED, -500}}, "a minus sign"},
      {"- 5", {{NUM_UNSIGNED, 5}}, "a sign apart from its digits is dropped"},
      {"--5", {{NUM_SIGNED, -5}}, "a sign before a sign is dropped"},
      {"+-5", {{NUM_SIGNED, -5}}, "only the sign next to the digits counts"},
      {"5-3", {{NUM_UNSIGNED, 5}, {NUM_SIGNED, -3}}, "a sign after digits begins a number"},
      {"-", {}, "a lone sign at the end"},
      {"12:30", {{NUM_UNSIGNED, 12}, {':', no_value}, {NUM_UNSIGNED, 30}}, "a colon"},
      {"1/2,3", {{NUM_UNSIGNED, 1}, {'/', no_value}, {NUM_UNSIGNED, 2}, {',', no_value},
                 {NUM_UNSIGNED, 3}}, "slash and comma"},
      {"1.5", {{NUM_UNSIGNED, 1}, {'.', no_value}, {NUM_UNSIGNED, 5}},
       "a period outside a word is its own code"},
      {" \t\n\v\f\r7 ", {{NUM_UNSIGNED, 7}}, "white space of every kind"},
  });
}

// The limit depends on the sign: 2147483648 is refused, but -2147483648 is the smallest int and
// passes. 4294967297 is 2^32 + 1, so 32-bit wrapping would turn it into one day. An error token
// leaves token_value alone, and reading goes on after its last digit.
TEST(DateLexer, ANumberBeyondTheIntRangeIsAnErrorToken) {
  check_lexing({
      {"2147483647", {{NUM_UNSIGNED, INT_MAX}}, "the largest int"},
      {"-2147483648", {{NUM_SIGNED, INT_MIN}}, "the smallest int"},
      {"+2147483647", {{NUM_SIGNED, INT_MAX}}, "the largest int with a sign"},
      {"2147483648", {{NUM_OUT_OF_RANGE, no_value}}, "one beyond the largest"},
      {"+2147483648", {{NUM_OUT_OF_RANGE, no_value}}, "one beyond, with a plus"},
      {"-2147483649", {{NUM_OUT_OF_RANGE, no_value}}, "one below the smallest"},
      {"4294967297 days", {{NUM_OUT_OF_RANGE, no_value}, {UNIT_DAYS, 1}},
       "a value that would wrap to 1"},
      {"123456789012345678901234567890x",
       {{NUM_OUT_OF_RANGE, no_value}, {ZONE_STANDARD, -660}}, "every digit is consumed"},
  });
}

// The code of 0xe9 has to be 233. Where char is signed, passing the byte on unconverted would give
// -23, which is no character code.
TEST(DateLexer, HandsBytesOutsideWordsAndNumbersOverAsTheirOwnCodes) {
  // In the row for 0xa0 the literal is split in two because a hex escape takes every hex digit
  // that follows, so the 5 would otherwise become part of it.
  check_lexing({
      {"\xe9", {{0xe9, no_value}}, "a byte of 0x80 or above, as its unsigned value"},
      {"10:30\xe9 x", {{NUM_UNSIGNED, 10}, {':', no_value}, {NUM_UNSIGNED, 30},
                       {0xe9, no_value}, {ZONE_STANDARD, -660}},
       "the text goes on after such a byte"},
      {"jan\xc3\xa9", {{WORD_MONTH, 1}, {0xc3, no_value}, {0xa9, no_value}},
       "such a byte is no letter"},
      {"\xa0" "5", {{0xa0, no_value}, {NUM_UNSIGNED, 5}}, "nor a space"},
      {"@", {{'@', no_value}}, "other characters"},
  });
}

// Parentheses are counted: "((a) 6" opens two and closes one, so the 6 is still inside. The
// position must nevertheless stop at the terminator, which lex_all checks.
TEST(DateLexer, SkipsCommentsAndEndsInsideAnUnclosedOne) {
  check_lexing({
      {"(note) 5", {{NUM_UNSIGNED, 5}}, "a comment"},
      {"5(a(b)c)6", {{NUM_UNSIGNED, 5}, {NUM_UNSIGNED, 6}}, "nested, between tokens"},
      {"(x\xe9) 5", {{NUM_UNSIGNED, 5}}, "any byte inside a comment"},
      {"5 (never closed 6", {{NUM_UNSIGNED, 5}}, "an unclosed comment ends the input"},
      {"((a) 6", {}, "one of two parentheses closed"},
      {"-(x)5", {{NUM_UNSIGNED, 5}}, "a comment after a sign drops the sign"},
      {")", {{')', no_value}}, "a closing parenthesis alone is its own code"},
  });
}

TEST(DateLexer, KeepsTheFirstNineteenCharactersOfAWordAndConsumesTheRest) {
  // "e.s.t." and thirteen periods are 19 characters: without the rest they name a zone.
  std::string dotted = "e.s.t." + std::string(13, '.');
  // In the first row the cut leaves "e.s.t." and periods, which is est once the dots are gone;
  // uncut it would be estxyz. In the second there are 18 characters before the x, so the x is kept
  // and estx is no zone.
  check_lexing({
      {dotted + "xyz 5", {{ZONE_STANDARD, 300}, {NUM_UNSIGNED, 5}}, "cut at 19"},
      {"e.s.t." + std::string(12, '.') + "x.s.t", {{WORD_UNLISTED, no_value}},
       "the nineteenth is kept"},
      {std::string(25, 'q') + "5", {{WORD_UNLISTED, no_value}, {NUM_UNSIGNED, 5}},
       "25 letters are one word"},
      {"Jan.5", {{WORD_MONTH, 1}, {NUM_UNSIGNED, 5}}, "a word ends at a digit"},
  });
}

// A null position is treated as the end and is left null, not moved to some other text.
TEST(DateLexer, NullInputIsAnEmptyText) {
  date_input = nullptr;
  EXPECT_EQ(date_lex(), 0);
  EXPECT_EQ(date_input, nullptr);
}

// ---- Words ---------------------------------------------------------------------------------

constexpr int unchanged = no_value;

struct word_case {
  const char* word;
  int kind;
  int value;  // unchanged when the kind carries none
  const char* shows;
};

// Passes a writable copy of the word, so that the literals of the cases are not handed over
// themselves.
int lookup(const char* word) {
  char buffer[20];
  // Copies at most 19 characters and writes no terminator when the word fills them, so the last
  // byte is set separately.
  std::strncpy(buffer, word, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  // The marker shows whether the lookup stored a value, which an unlisted word and dst must not
  // do.
  token_value = unchanged;
  return lookup_word(buffer);
}

void check_words(const std::vector<word_case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.word << "\": " << c.shows);
    EXPECT_EQ(lookup(c.word), c.kind);
    EXPECT_EQ(token_value, c.value);
  }
}

// Guards against a record that can never be reached: if an earlier table or rule caught the same
// spelling, the kind or the value would differ from the record's own.
TEST(DateWords, EveryRecordOfEveryTableIsFoundInAnyCase) {
  const date_word* tables[] = {month_day_words, zone_words, unit_words, other_words,
                               military_words};
  for (const date_word* table : tables) {
    // Each table ends with a record whose word is null; without it this loop would run past the
    // array.
    for (const date_word* entry = table; entry->word; ++entry) {
      std::string upper = entry->word;
      // The cast to unsigned char is needed because toupper is undefined for negative values other
      // than EOF.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (const std::string& word : {std::string(entry->word), upper}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(lookup(word.c_str()), entry->kind);
        EXPECT_EQ(token_value, entry->word_value);
      }
    }
  }
}

// An abbreviation is exactly three letters, or three letters and a period. "sept." has five
// characters, so its period is not cut and no record matches, although sept itself is one.
TEST(DateWords, MonthsAndWeekdaysByTheirFirstThreeLetters) {
  check_words({
      {"jan", WORD_MONTH, 1, "three letters"},
      {"JaN.", WORD_MONTH, 1, "three letters and a period"},
      {"janu", WORD_UNLISTED, unchanged, "four letters are no abbreviation"},
      {"janua", WORD_UNLISTED, unchanged, "nor five"},
      {"sep", WORD_MONTH, 9, "september"},
      {"sept", WORD_MONTH, 9, "the full word sept"},
      {"sept.", WORD_UNLISTED, unchanged, "five characters keep their period"},
      {"may", WORD_MONTH, 5, "may is whole and abbreviated"},
      {"thu", WORD_WEEKDAY, 4, "thu"},
      {"thur", WORD_WEEKDAY, 4, "thur"},
      {"thurs", WORD_WEEKDAY, 4, "thurs"},
      {"wed", WORD_WEEKDAY, 3, "wed"},
      {"wed.", WORD_WEEKDAY, 3, "wed."},
      {"wednes", WORD_WEEKDAY, 3, "wednes"},
      {"tue", WORD_WEEKDAY, 2, "tue"},
      {"sun", WORD_WEEKDAY, 0, "sunday"},
      {"sat", WORD_WEEKDAY, 6, "saturday"},
      {"fridays", WORD_UNLISTED, unchanged, "no plural for weekdays"},
  });
}

// Values are minutes west of Greenwich. The lookup gives edt the standard 300, and the hour for
// summer is taken off later, by the grammar. Removing dots is the last attempt and tries zones
// alone, so "d.s.t." stays unlisted.
TEST(DateWords, MeridiansZonesAndTheDaylightSavingWord) {
  check_words({
      {"AM", WORD_MERIDIAN, MERIDIAN_AM, "am"},
      {"a.m.", WORD_MERIDIAN, MERIDIAN_AM, "a.m."},
      {"Pm", WORD_MERIDIAN, MERIDIAN_PM, "pm"},
      {"P.M.", WORD_MERIDIAN, MERIDIAN_PM, "p.m."},
      {"a.m", WORD_UNLISTED, unchanged, "a.m without its last period"},
      {"est", ZONE_STANDARD, 300, "a standard zone"},
      {"edt", ZONE_SUMMER, 300, "a summer zone carries its standard offset"},
      {"cet", ZONE_STANDARD, -60, "east of Greenwich is negative"},
      {"e.s.t.", ZONE_STANDARD, 300, "dots removed in the last step"},
      {"n.z.d.t", ZONE_SUMMER, -720, "dots removed, no final period needed"},
      {"utc.", ZONE_STANDARD, 0, "three letters and a period"},
      {"dst", WORD_DST, unchanged, "dst carries no value"},
      {"DST", WORD_DST, unchanged, "in any case"},
      {"d.s.t.", WORD_UNLISTED, unchanged, "only zones are tried without dots"},
  });
}

// One final s is cut for the unit table only: days becomes day, but dayss becomes days, which is
// no unit. When that fails the s comes back, so this is still found. A period cut from a word of
// four characters is not put back, which is why "ago." works.
TEST(DateWords, UnitsWithThePluralAndTheOtherWords) {
  check_words({
      {"days", UNIT_DAYS, 1, "plural"},
      {"Weeks", UNIT_DAYS, 7, "plural, any case"},
      {"fortnights", UNIT_DAYS, 14, "plural"},
      {"mins", UNIT_MINUTES, 1, "plural of min"},
      {"secs", UNIT_SECONDS, 1, "plural of sec"},
      {"years", UNIT_YEARS, 1, "plural"},
      {"dayss", WORD_UNLISTED, unchanged, "one s only"},
      {"this", UNIT_MINUTES, 0, "this keeps its s for the other words"},
      {"tomorrow", UNIT_MINUTES, 1440, "tomorrow"},
      {"yesterday", UNIT_MINUTES, -1440, "yesterday"},
      {"last", NUM_UNSIGNED, -1, "last"},
      {"next", NUM_UNSIGNED, 1, "next"},
      {"second", UNIT_SECONDS, 1, "second is the unit, not an ordinal"},
      {"twelfth", NUM_UNSIGNED, 12, "ordinal"},
      {"ago.", WORD_AGO, 1, "the cut period stays cut for the later tables"},
      {"day.", UNIT_DAYS, 1, "likewise for the units"},
      {"agos", WORD_UNLISTED, unchanged, "no plural outside the units"},
  });
}

// Cutting the s from "s" would leave an empty word, so the lookup has to go on with the letter
// itself. "a." is too short for the rule that cuts a period, and military letters are not tried
// without dots.
TEST(DateWords, MilitaryLettersAreSingleLetters) {
  check_words({
      {"a", ZONE_STANDARD, 60, "a"},
      {"M", ZONE_STANDARD, 720, "m in upper case"},
      {"n", ZONE_STANDARD, -60, "n"},
      {"s", ZONE_STANDARD, -360, "s survives the plural rule"},
      {"z", ZONE_STANDARD, 0, "z"},
      {"j", WORD_UNLISTED, unchanged, "j is not a letter of the table"},
      {"a.", WORD_UNLISTED, unchanged, "a letter with a period"},
      {"zz", WORD_UNLISTED, unchanged, "two letters"},
  });
}

}  // namespace
