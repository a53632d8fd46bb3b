// Conversion of translations to the caller's character set: the set bound for the domain, the
// LC_CTYPE locale's set (a generated ISO-8859-1 locale, C.UTF-8), the C locale passing the
// catalogue's bytes through, and text that cannot be converted giving the message.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string>

#include "catalogue_fixtures.h"
#include "fresh_process.h"
#include "generated_locale.h"
#include "quillmsg.h"
#include "temporary_directory.h"

namespace {

using namespace quillmsg_test;
using namespace std::string_literals;

// Each test writes its catalogue with add() in the parent, then calls use_german() in a child
// process, so that bindings, environment and locale changes do not reach the next test.
class CharacterSets : public ::testing::Test {
 protected:
  // A German catalogue whose texts are written in charset (UTF-8 or ISO-8859-1 bytes below);
  // an empty charset leaves the Content-Type field out.
  void add(const std::string& charset, bool latin1) {
    // The flag alone chooses the bytes, and charset is only what the header declares, so a caller
    // has to pass two that agree.
    auto text = [latin1](const std::string& utf8, const std::string& latin) {
      return latin1 ? latin : utf8;
    };
    message_list pairs = {
        {"", (charset.empty() ? ""s : "Content-Type: text/plain; charset=" + charset + "\n") +
                 "Plural-Forms: nplurals=2; plural=n != 1;\n"},
        {"Size", text("Größe", "Gr\xf6\xdf" "e")},
        {"Hello", "Hallo"},
        {"%d entry\0%d entries"s, text("%d Eintrag\0%d Einträge"s, "%d Eintrag\0%d Eintr\xe4ge"s)},
        {"%d file\0%d files"s, "%d Datei\0%d Dateien"s},
        {"menu\x04Open", text("Öffnen", "\xd6" "ffnen")},
    };
    // The image keeps the order it is given and hash slots name pairs by position, so sorting has
    // to come before both.
    std::sort(pairs.begin(), pairs.end());
    catalogue_image made;
    made.pairs = pairs;
    made.hash_slots = hash_slots_for(pairs);
    write_file(tree + "/de/LC_MESSAGES/quillkit.mo", made.bytes());
  }
  // Runs inside the child, before any lookup. The environment is cleared first so that LANGUAGE
  // alone picks the catalogue, and textdomain lets the lookups leave out the domain.
  void use_german() {
    clear_locale_environment();
    set_environment({{"LANGUAGE", "de"}});
    quillmsg::bindtextdomain("quillkit", tree.c_str());
    quillmsg::textdomain("quillkit");
  }
  // Declared before tree, whose initializer uses it.
  test_support::temporary_directory scratch;
  const std::string tree = scratch.file("locale");
};

struct answer_case {
  const char* answer;
  const char* expected;
  const char* what;
};

// All the lookups in a list have run before the first comparison, so the cases also need each
// returned text to stay valid through the lookups after it.
void expect_answers(std::initializer_list<answer_case> cases) {
  for (const answer_case& c : cases) EXPECT_STREQ(c.answer, c.expected) << c.what;
}

TEST_F(CharacterSets, TheCLocalePassesTheCataloguesBytesThrough) {
  add("UTF-8", false);
  in_fresh_process([&] {
    use_german();
    // The assertion also makes sure that the locale is really C; on failure it leaves only the
    // child's body.
    ASSERT_STREQ(std::setlocale(LC_ALL, "C"), "C");
    expect_answers({{quillmsg::gettext("Size"), "Größe", "C"},
                    {quillmsg::ngettext("%d entry", "%d entries", 2), "%d Einträge", "a form"},
                    {quillmsg::pgettext("menu", "Open"), "Öffnen", "a context"}});
    // POSIX is another name for the C locale and has to behave the same.
    ASSERT_NE(std::setlocale(LC_ALL, "POSIX"), nullptr);
    expect_answers({{quillmsg::gettext("Size"), "Größe", "POSIX"}});
  });
}

TEST_F(CharacterSets, ABoundSetConvertsEveryAnswer) {
  add("UTF-8", false);
  in_fresh_process([&] {
    use_german();
    // A null set only asks for the current binding: null before one is made, the bound name
    // afterwards.
    EXPECT_EQ(quillmsg::bind_textdomain_codeset("quillkit", nullptr), nullptr);
    EXPECT_STREQ(quillmsg::bind_textdomain_codeset("quillkit", "ISO-8859-1"), "ISO-8859-1");
    EXPECT_STREQ(quillmsg::bind_textdomain_codeset("quillkit", nullptr), "ISO-8859-1");
    // An empty or null domain cannot be bound, and a domain never bound answers null even though
    // quillkit has a set by now.
    EXPECT_EQ(quillmsg::bind_textdomain_codeset("", "UTF-8"), nullptr);
    EXPECT_EQ(quillmsg::bind_textdomain_codeset(nullptr, "UTF-8"), nullptr);
    EXPECT_EQ(quillmsg::bind_textdomain_codeset("other", nullptr), nullptr);
    // Kept to compare addresses later: equal text alone would not show that the conversion was
    // reused.
    const char* size = quillmsg::gettext("Size");
    expect_answers({
        {size, "Gr\xf6\xdf" "e", "the singular"},
        {quillmsg::ngettext("%d entry", "%d entries", 1), "%d Eintrag", "form 0"},
        {quillmsg::ngettext("%d entry", "%d entries", 5), "%d Eintr\xe4ge", "form 1"},
        {quillmsg::pgettext("menu", "Open"), "\xd6" "ffnen", "a context"},
        {quillmsg::gettext("Hello"), "Hallo", "ASCII stays as it is"},
        {quillmsg::gettext("Missing"), "Missing", "no translation"},
    });
    // The catalogue was converted once: the same text comes back.
    EXPECT_EQ(quillmsg::gettext("Size"), size);

    // In ASCII the umlauts cannot be written: such answers are the message, whole.
    EXPECT_STREQ(quillmsg::bind_textdomain_codeset("quillkit", "ASCII"), "ASCII");
    const char* message = "Size";
    // The plural rule n != 1 picks form 0 for 1 and form 1 for 2. "%d Eintrag" is plain ASCII, but
    // its sister form has an umlaut, so the entry falls back as a whole: 1 gives "%d entry" and 2
    // gives "%d entries", never a mix of languages.
    expect_answers({
        {quillmsg::gettext("Hello"), "Hallo", "ASCII text converts"},
        {quillmsg::ngettext("%d file", "%d files", 2), "%d Dateien", "so do ASCII forms"},
        {quillmsg::ngettext("%d entry", "%d entries", 1), "%d entry",
         "one form cannot be converted: no form is shown, 1"},
        {quillmsg::ngettext("%d entry", "%d entries", 2), "%d entries",
         "one form cannot be converted: no form is shown, 2"},
        {quillmsg::pgettext("menu", "Open"), "Open", "the context's message, not the key"},
    });
    // Compares pointers: the fallback is the caller's own string, not a copy. The named variable
    // guarantees one address, which two equal literals would not.
    EXPECT_EQ(quillmsg::gettext(message), message);
    // A set that iconv does not know converts nothing.
    quillmsg::bind_textdomain_codeset("quillkit", "NO-SUCH-SET");
    // Even "Hello", whose translation is pure ASCII, comes back as the message, since without a
    // conversion no text of the catalogue can be used.
    expect_answers({{quillmsg::gettext("Hello"), "Hello", "an unknown set"}});
    // Back to a set met before: its conversion is kept.
    quillmsg::bind_textdomain_codeset("quillkit", "ISO-8859-1");
    // The same address as before ASCII and the unknown set were bound, so changing the set neither
    // frees nor rebuilds earlier results, and pointers already handed out still hold.
    EXPECT_EQ(quillmsg::gettext("Size"), size);
  });
}

TEST_F(CharacterSets, ACatalogueWithoutACharsetIsNeverConverted) {
  add("", false);
  in_fresh_process([&] {
    use_german();
    // ASCII could not hold the umlauts, so getting them back shows that no conversion was tried;
    // with a declared charset the answer would be "Size".
    quillmsg::bind_textdomain_codeset("quillkit", "ASCII");
    expect_answers({{quillmsg::gettext("Size"), "Größe", "no charset: the bytes as stored"}});
  });
}

TEST_F(CharacterSets, TheLocalesSetIsTheTarget) {
  // Stored as ISO-8859-1, so that UTF-8 answers can only come from a conversion.
  add("ISO-8859-1", true);
  in_fresh_process([&] {
    use_german();
    // No set is bound here, which leaves the locale to decide the target. The skip returns from
    // the child's body only.
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    expect_answers({{quillmsg::gettext("Size"), "Größe", "from ISO-8859-1 to UTF-8"},
                    {quillmsg::ngettext("%d entry", "%d entries", 3), "%d Einträge", "a form"}});
  });
}

TEST_F(CharacterSets, AGeneratedLatin1LocaleGetsLatin1) {
  add("UTF-8", false);
  const std::string locales = scratch.file("locales");
  // Gives the reason when the locale could not be made, and an empty string on success.
  const std::string why_not = test_support::generate_locale(locales, "de_DE", "ISO-8859-1");
  if (!why_not.empty()) GTEST_SKIP() << why_not;
  in_fresh_process([&] {
    use_german();
    // Has to come before setlocale, which looks for the generated locale in this directory, and
    // after use_german, which clears the locale environment.
    setenv("LOCPATH", locales.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.ISO-8859-1"), nullptr);
    expect_answers({{quillmsg::gettext("Size"), "Gr\xf6\xdf" "e", "the singular"},
                    {quillmsg::ngettext("%d entry", "%d entries", 3), "%d Eintr\xe4ge", "a form"},
                    {quillmsg::pgettext("menu", "Open"), "\xd6" "ffnen", "a context"}});
    // LANGUAGE names the catalogue, the locale only the set; C passes the bytes again.
    std::setlocale(LC_ALL, "C");
    // The Latin-1 answers given just before do not stick: the target set follows the locale in
    // force at each lookup.
    expect_answers({{quillmsg::gettext("Size"), "Größe", "back in C"}});
  });
}

}  // namespace
