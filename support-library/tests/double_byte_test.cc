// The lead-byte table and the searches and path edits that never take a trail byte for a
// character of its own.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "lead_byte_seam.h"
#include "quillcore.h"

namespace {

using test_support::given_lead_bytes;

std::vector<int> lead_bytes_in_table() {
  std::vector<int> leads;
  for (int byte = 0; byte < 256; ++byte)
    if (quillcore::_nls_ctype_tab[byte] != 0) leads.push_back(byte);
  return leads;
}

std::vector<int> byte_range(int first, int last) {
  std::vector<int> bytes;
  for (int byte = first; byte <= last; ++byte) bytes.push_back(byte);
  return bytes;
}

std::vector<int> joined(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Holds only while nothing in this process has filled the shared table yet.
TEST(LeadByteTable, IsAllZeroBeforeTheQuery) { EXPECT_TRUE(lead_bytes_in_table().empty()); }

TEST(LeadByteTable, TakesTheQuerysRangesInOrderUpToTheZeroPair) {
  struct row {
    const char* what;
    // Pairs of first and last byte. The array zero-fills what a row leaves out, which supplies the
    // zero pair that ends a shorter list; six pairs leave no room for one, so the size must end
    // it.
    std::array<unsigned char, 12> ranges;
    bool fails;
    std::vector<int> leads;
  } rows[] = {
      {"two ranges", {0x81, 0x9F, 0xE0, 0xFC}, false,
       joined(byte_range(0x81, 0x9F), byte_range(0xE0, 0xFC))},
      {"a one-byte range", {0xA0, 0xA0}, false, {0xA0}},
      {"a range up to 255", {0xFE, 0xFF}, false, {0xFE, 0xFF}},
      {"a reversed range gives nothing and the list goes on", {0x90, 0x81, 0xA1, 0xA2}, false,
       {0xA1, 0xA2}},
      {"ranges after the zero pair are ignored", {0x81, 0x82, 0, 0, 0xA1, 0xA2}, false,
       {0x81, 0x82}},
      {"six ranges fill the buffer without a zero pair",
       {1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11}, false, {1, 3, 5, 7, 9, 11}},
      {"no ranges", {}, false, {}},
      {"a failed query leaves the table all zero", {0x81, 0x9F}, true, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // A previous answer must not survive in the table.
    given_lead_bytes before({0x01, 0xFF});
    given_lead_bytes given(r.ranges, r.fails);
    EXPECT_EQ(lead_bytes_in_table(), r.leads);
  }
}

TEST(LeadByteTable, GetDbcsLeadAlwaysReturnsZero) {
  given_lead_bytes given({}, true);
  EXPECT_EQ(quillcore::get_dbcs_lead(), 0);
}

// The real query reads the codeset of the user's locale from the environment.
class LocaleCodeset : public ::testing::Test {
 protected:
  // In order of precedence; saved_ uses the same indexes.
  static constexpr const char* variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  void SetUp() override {
    for (const char* name : variables) {
      // getenv points into the environment, which the tests change, so the text is copied. A
      // missing variable is kept as nullopt, apart from one set to empty text.
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) set(variables[i], saved_[i]);
    // The query of this test fills the process-wide table, and later tests such as the search
    // without lead bytes expect it to be zero.
    std::memset(quillcore::_nls_ctype_tab, 0, sizeof quillcore::_nls_ctype_tab);
  }
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  std::vector<std::optional<std::string>> saved_;
};

// The codeset is the text between the "." and an "@" after it, compared as a whole; case, "-" and
// "_" make no difference in these rows. "ja_JP.EUC-JP@euro" counts as eucJP, while "SJISX" and
// "SJIS.x" match nothing. An empty variable is passed over, so LC_ALL="" lets LC_CTYPE decide, but
// LC_ALL=C is set and ends the search with no lead bytes.
TEST_F(LocaleCodeset, ChoosesTheLeadBytesOfTheFirstLocaleVariableSet) {
  const auto shift_jis = joined(byte_range(0x81, 0x9F), byte_range(0xE0, 0xFC));
  const auto euc = byte_range(0x81, 0xFE);
  const std::vector<int> none;
  using text = std::optional<std::string>;
  struct row {
    text lc_all, lc_ctype, lang;
    std::vector<int> leads;
  } rows[] = {
      {{}, {}, text("ja_JP.SJIS"), shift_jis},
      {{}, {}, text("ja_JP.Shift_JIS"), shift_jis},
      {{}, {}, text("ja_JP.cp932"), shift_jis},
      {{}, {}, text("ja_JP.eucJP"), euc},
      {{}, {}, text("ja_JP.EUC-JP@euro"), euc},
      {{}, {}, text("ko_KR.euc_kr"), euc},
      {{}, {}, text("zh_CN.euccn"), euc},
      {{}, {}, text("zh_TW.EUC-TW"), euc},
      {{}, {}, text("zh_CN.GB2312"), euc},
      {{}, {}, text("zh_CN.gbk"), euc},
      {{}, {}, text("zh_CN.GB18030"), euc},
      {{}, {}, text("zh_CN.CP936"), euc},
      {{}, {}, text("ko_KR.CP949"), euc},
      {{}, {}, text("zh_TW.Big5"), euc},
      {{}, {}, text("zh_HK.BIG5-HKSCS"), euc},
      {{}, {}, text("zh_TW.cp950"), euc},
      {{}, {}, text("en_US.UTF-8"), none},
      {{}, {}, text("ja_JP"), none},
      {{}, {}, text("C"), none},
      {{}, {}, text("ja_JP.SJIS.x"), none},
      {{}, {}, text("ja_JP.SJISX"), none},
      {{}, {}, text("ja_JP.SJ"), none},
      {{}, {}, text("ja_JP.@SJIS"), none},
      {{}, {}, text("ja_JP@euro.SJIS"), shift_jis},  // only an "@" after the "." ends it
      {{}, {}, {}, none},
      {text("ko_KR.eucKR"), text("ja_JP.SJIS"), text("en_US.UTF-8"), euc},
      {text(""), text("ja_JP.SJIS"), text("zh_TW.Big5"), shift_jis},
      {text(""), text(""), text("zh_TW.Big5"), euc},
      {text("C"), text("ja_JP.SJIS"), {}, none},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "LC_ALL=" << r.lc_all.value_or("(unset)")
                                    << " LC_CTYPE=" << r.lc_ctype.value_or("(unset)")
                                    << " LANG=" << r.lang.value_or("(unset)"));
    set("LC_ALL", r.lc_all);
    set("LC_CTYPE", r.lc_ctype);
    set("LANG", r.lang);
    quillcore::get_dbcs_lead();
    EXPECT_EQ(lead_bytes_in_table(), r.leads);
  }
}

// Position of a search result in text, -1 for none.
long position(const char* text, const char* found) { return found ? found - text : -1; }

// A trail byte cannot be told by its own value, so what a byte is depends on the bytes before it.
// In the bytes 81 5C 5C the first backslash belongs to the lead byte and the match is at 2. In 81
// 81 81 with 0x81 sought, the byte at 0 is compared before it could open a pair, so the first
// match is 0.
TEST(DoubleByteSearch, FindsCharactersButNeverTrailBytes) {
  given_lead_bytes given(given_lead_bytes::shift_jis_first());
  struct row {
    const char* text;
    int c;
    long first, last;
    const char* what;
  } rows[] = {
      {"\x81\\\\", '\\', 2, 2, "a trail byte of the value of \\ is passed over"},
      {"\x81/x/", '/', 3, 3, "a trail byte of the value of / is passed over"},
      {"\x81/", '/', -1, -1, "only a trail byte has the value"},
      {"a/b/c", '/', 1, 3, "single bytes"},
      {"abc", 'x', -1, -1, "absent"},
      {"abc", 0, 3, 3, "the terminator for 0"},
      {"ab\x81", 0, 3, 3, "a lead byte at the end is a single byte"},
      {"ab\x81", 0x81, 2, 2, "searching for the lead byte itself"},
      {"\x81\x81\x81", 0x81, 0, 2, "a matching byte is not taken as a lead byte"},
      {"\x81\x81=\x81", '=', 2, 2, "a pair of lead bytes, then the character"},
      {"", 0, 0, 0, "the empty text"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(position(r.text, quillcore::nls_strsbc(r.text, r.c)), r.first);
    EXPECT_EQ(position(r.text, quillcore::nls_strrsbc(r.text, r.c)), r.last);
  }
}

TEST(DoubleByteSearch, StopsAtTheTerminatorEvenWhenZeroIsMarkedALeadByte) {
  given_lead_bytes given({0x00, 0x01});
  // Were the zero at 1 taken as a lead byte, it would swallow the slash at 2 and a search would
  // run on to the one at 3. Two slashes leave one to be found by that mistake.
  const char text[] = {'a', '\0', '/', '/', '\0'};
  EXPECT_EQ(position(text, quillcore::nls_strsbc(text, '/')), -1);
  EXPECT_EQ(position(text, quillcore::nls_strrsbc(text, '/')), -1);
  EXPECT_EQ(position(text, quillcore::nls_strrsbc(text, 0)), 1);
}

TEST(DoubleByteSearch, TakesEveryByteAsACharacterWithoutLeadBytes) {
  // The same bytes give -1 with the Shift-JIS table; here the table is empty, so 0x81 stands alone
  // and the slash at 1 counts.
  const char text[] = "\x81/";
  EXPECT_EQ(position(text, quillcore::nls_strsbc(text, '/')), 1);
  EXPECT_EQ(position(text, quillcore::nls_strrsbc(text, '/')), 1);
}

// Mode 0 asks whether the path ends in "/", "\" or ":". Mode 1 asks whether that end could be
// dropped: no for a lone separator, after a colon as in "c:/", after another separator as in
// "a//", and for a final colon. Modes 2 and -1 give 0. In the bytes 81 5C 2F the backslash is a
// trail byte, so the slash follows a character and can go.
TEST(TrailingSeparator, FollowsTheModeAndPassesOverPairs) {
  given_lead_bytes given(given_lead_bytes::shift_jis_first());
  struct row {
    const char* path;
    int mode;
    int expected;
  } rows[] = {
      {"", 0, 0},           {"/", 0, 1},           {"\\", 0, 1},
      {":", 0, 1},          {"a", 0, 0},           {"a/", 0, 1},
      {"a\\", 0, 1},        {"c:", 0, 1},          {"a//", 0, 1},
      {"ab", 0, 0},         {"\x81\\", 0, 0},      {"\x81/", 0, 0},
      {"\x81\x40/", 0, 1},  {"x\x81\\", 0, 0},     {"\x81\x40\x81\\", 0, 0},
      {"", 1, 0},           {"/", 1, 0},           {"\\", 1, 0},
      {"a/", 1, 1},         {"a\\", 1, 1},         {"c:/", 1, 0},
      {"c:\\", 1, 0},       {"a//", 1, 0},         {"a\\/", 1, 0},
      {"c:", 1, 0},         {"ab", 1, 0},          {"\x81\\", 1, 0},
      {"\x81/", 1, 0},      {"\x81\x40/", 1, 1},   {"x\x81\\", 1, 0},
      {"\x81\\/", 1, 1},    {"dir/sub/", 1, 1},    {"\x81\x40\x81\x40/", 1, 1},
      {"a/", 2, 0},         {"a/", -1, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << '"' << r.path << "\" mode " << r.mode);
    EXPECT_EQ(quillcore::_trslash(r.path, std::strlen(r.path), r.mode), r.expected);
  }
}

TEST(TrailingSeparator, LooksOnlyAtTheGivenLength) {
  // The byte after the length is not looked at: two bytes of "a/b" end in the slash, three in b.
  EXPECT_EQ(quillcore::_trslash("a/b", 2, 1), 1);
  EXPECT_EQ(quillcore::_trslash("a/b", 2, 0), 1);
  EXPECT_EQ(quillcore::_trslash("a/b", 3, 0), 0);
}

// At most one separator goes, and just when it is removable in the sense of mode 1 above: "a/"
// becomes "a", while "a//" and "c:/" stay. Backslashes are turned whether or not one is dropped,
// except as trail bytes: 81 5C 5C ends as 81 5C.
TEST(StripTrailingSlashes, TurnsBackslashesIntoSlashesAndDropsRemovableOnes) {
  given_lead_bytes given(given_lead_bytes::shift_jis_first());
  struct row {
    const char* path;
    const char* expected;
  } rows[] = {
      {"a\\b\\", "a/b"},       {"\\dir\\", "/dir"},          {"a/", "a"},
      {"dir///", "dir///"},    {"c:/", "c:/"},               {"c:\\", "c:/"},
      {"/", "/"},              {"\\", "/"},                  {"a//", "a//"},
      {"", ""},                {"abc", "abc"},               {"\x81\\", "\x81\\"},
      {"\x81/", "\x81/"},      {"\x81\\\\", "\x81\\"},       {"a\\\x81\\b", "a/\x81\\b"},
      {"ab\x81", "ab\x81"},    {"ab\x81\\", "ab\x81\\"},     {"x\x81\x40\\", "x\x81\x40"},
  };
  for (const auto& r : rows) {
    std::string path = r.path;
    quillcore::strip_trailing_slashes(path.data());
    // c_str() ends the text at the terminator the call may have moved; the string's own size still
    // has the old length.
    EXPECT_EQ(std::string(path.c_str()), r.expected) << "from \"" << r.path << '"';
  }
}

// Only "/" separates here, so "a\b" is one name. A name ending in a slash gives the terminator, an
// empty text, and not the part before.
TEST(BaseName, PointsJustAfterTheLastSlash) {
  struct row {
    const char* name;
    long offset;
  } rows[] = {{"a/b/c", 4}, {"abc", 0}, {"a/", 2}, {"/", 1}, {"", 0}, {"a\\b", 0}, {"/x", 1}};
  for (const auto& r : rows)
    EXPECT_EQ(quillcore::base_name(r.name) - r.name, r.offset) << '"' << r.name << '"';
}

}  // namespace
