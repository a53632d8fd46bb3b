// The default domain, the default directory and the bindings of domains to directories.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fresh_process.h"
#include "quillmsg.h"
#include "quillmsg_internal.h"

namespace {

using quillmsg_test::clear_locale_environment;
using quillmsg_test::in_fresh_process;
using quillmsg_test::set_environment;

// A null name only asks. The array is writable and local, so a result that differs from its
// address shows that the name was copied; later questions and the exported variable give that same
// copy.
TEST(TextDomain, StartsAsMessagesAndKeepsACopyOfAnyOtherName) {
  in_fresh_process([] {
    EXPECT_STREQ(quillmsg::textdomain(nullptr), "messages");
    char name[] = "quillkit";
    const char* selected = quillmsg::textdomain(name);
    EXPECT_NE(selected, name);
    EXPECT_STREQ(selected, "quillkit");
    EXPECT_EQ(quillmsg::textdomain(nullptr), selected);
    EXPECT_EQ(quillmsg::_nl_current_default_domain, selected);
  });
}

TEST(TextDomain, EmptyAndMessagesSelectTheConstantAndReleaseACopiedName) {
  in_fresh_process([] {
    const std::int32_t counter = quillmsg::_nl_msg_cat_cntr;
    for (const char* name : {"", "messages"}) {
      quillmsg::textdomain("quillkit");
      // The copied name is released here; the leak check of the sanitizer build sees it.
      EXPECT_EQ(quillmsg::textdomain(name), quillmsg::_nl_default_default_domain) << name;
    }
    // Here the constant is already selected, so there is no copied name to release: the third way
    // into this call, after the two in the loop.
    EXPECT_EQ(quillmsg::textdomain("messages"), quillmsg::_nl_default_default_domain);
    EXPECT_EQ(quillmsg::_nl_msg_cat_cntr, counter) << "selecting a domain loads nothing";
  });
}

// The variable can hold a pointer that the library did not allocate, so it has to tell its own
// copy from a foreign text before releasing anything. The two ways of leaving such a pointer are
// tried: towards another copied name and towards the default constant.
TEST(TextDomain, NeverReleasesANameThatACallerStoredInTheExportedVariable) {
  in_fresh_process([] {
    quillmsg::textdomain("quillkit");
    static const char own[] = "own";
    quillmsg::_nl_current_default_domain = own;
    EXPECT_EQ(quillmsg::textdomain(nullptr), own);
    // Releasing own would crash or show under the sanitizers.
    EXPECT_STREQ(quillmsg::textdomain("next"), "next");
    quillmsg::_nl_current_default_domain = own;
    EXPECT_EQ(quillmsg::textdomain("messages"), quillmsg::_nl_default_default_domain);
    EXPECT_STREQ(own, "own");
  });
}

struct default_directory_case {
  const char* what;
  const char* localedir;  // FERRINLOCALEDIR, null: unset
  const char* root;       // X11ROOT, null: unset
  const char* expected;
};

// The root is joined as plain text: "D:" and "/share/locale" give "D:/share/locale". Unset and
// empty are different cases for the directory, giving "." and "" respectively.
const default_directory_case default_directory_cases[] = {
    {"unset gives the working directory", nullptr, nullptr, "."},
    {"set but empty gives the empty text", "", nullptr, ""},
    {"the variable's value", "/share/locale", nullptr, "/share/locale"},
    {"a root goes in front of an absolute directory", "/share/locale", "D:", "D:/share/locale"},
    {"a relative directory gets no root", "share/locale", "D:", "share/locale"},
    {"an empty root counts as set", "/share/locale", "", "/share/locale"},
    {"a root that begins with / is put in front once", "/share/locale", "/r", "/r/share/locale"},
};

TEST(DefaultDirectory, ComesFromTheEnvironmentAtFirstUseAndStays) {
  for (const auto& row : default_directory_cases) {
    SCOPED_TRACE(row.what);
    in_fresh_process([&] {
      clear_locale_environment();
      set_environment({{"FERRINLOCALEDIR", row.localedir}, {"X11ROOT", row.root}});
      // Nothing is fixed before the first use, so the environment set just above still counts. The
      // call that follows, a question with a null directory, is what fixes the default.
      EXPECT_EQ(quillmsg::_nl_default_dirname, nullptr);
      EXPECT_STREQ(quillmsg::bindtextdomain("quillkit", nullptr), row.expected);
      const char* fixed = quillmsg::_nl_default_dirname;
      // From here the environment disagrees with the fixed default. A lookup and a binding call
      // for another domain both run, and neither may read the variable again; the pointer is
      // compared as well as the text, so even an equal new copy would fail.
      set_environment({{"FERRINLOCALEDIR", "/elsewhere"}});
      quillmsg::dcgettext__("quillkit", "message", -1);
      quillmsg::bindtextdomain("other", nullptr);
      EXPECT_EQ(quillmsg::_nl_default_dirname, fixed);
      EXPECT_STREQ(quillmsg::_nl_default_dirname, row.expected);
      // A caller that clears the exported variable has it fixed anew, root and all.
      quillmsg::_nl_default_dirname = nullptr;
      // X11ROOT was left as the row set it, so the row with "/r" now expects "/r/elsewhere". The
      // earlier question for the same domain must not have tied it to the old directory.
      EXPECT_EQ(quillmsg::bindtextdomain("quillkit", nullptr),
                std::string(row.root != nullptr ? row.root : "") + "/elsewhere");
    });
  }
}

TEST(BindTextDomain, RefusesANullOrEmptyDomainWhateverTheDirectory) {
  in_fresh_process([] {
    // The cast gives all three elements one type; a bare nullptr would keep the list's element
    // type from being deduced.
    for (const char* dir : {static_cast<const char*>(nullptr), "/d", ""}) {
      EXPECT_EQ(quillmsg::bindtextdomain(nullptr, dir), nullptr);
      EXPECT_EQ(quillmsg::bindtextdomain("", dir), nullptr);
    }
    EXPECT_EQ(quillmsg::binding_list, nullptr);
  });
}

TEST(BindTextDomain, StoresACopyAndReturnsTheSamePointerForAnEqualText) {
  in_fresh_process([] {
    clear_locale_environment();
    char dir[] = "/usr/share/locale";
    const char* stored = quillmsg::bindtextdomain("quillkit", dir);
    EXPECT_NE(stored, dir);
    EXPECT_STREQ(stored, dir);
    EXPECT_EQ(quillmsg::bindtextdomain("quillkit", "/usr/share/locale"), stored);
    EXPECT_EQ(quillmsg::bindtextdomain("quillkit", nullptr), stored);
    // The pointer in stored is not used after this call, since replacing the directory may release
    // the old text.
    const char* replaced = quillmsg::bindtextdomain("quillkit", "/opt/locale");
    EXPECT_STREQ(replaced, "/opt/locale");
    EXPECT_STREQ(quillmsg::bindtextdomain("quillkit", nullptr), "/opt/locale");
  });
}

TEST(BindTextDomain, ADirectoryEqualToTheDefaultSharesItAndIsNeverReleased) {
  in_fresh_process([] {
    clear_locale_environment();
    set_environment({{"FERRINLOCALEDIR", "/share/locale"}});
    // The default is still null when this statement starts and the call fixes it. The comparison
    // sees the new value because Google Test takes its operands by reference and reads them after
    // the call.
    EXPECT_EQ(quillmsg::bindtextdomain("quillkit", "/share/locale"), quillmsg::_nl_default_dirname);
    // Replacing the shared directory must leave the default intact (a release would show under
    // the sanitizers and in the text below).
    EXPECT_STREQ(quillmsg::bindtextdomain("quillkit", "/other"), "/other");
    // Going back from a private copy to the default must share the default's pointer again instead
    // of making another copy.
    EXPECT_EQ(quillmsg::bindtextdomain("quillkit", "/share/locale"), quillmsg::_nl_default_dirname);
    EXPECT_STREQ(quillmsg::_nl_default_dirname, "/share/locale");
  });
}

TEST(BindTextDomain, KeepsTheBindingsSortedByDomain) {
  in_fresh_process([] {
    clear_locale_environment();
    // The order of the calls covers an insertion before the head ("a"), one at the end ("c") and a
    // domain that is already bound ("b"), which must not get a second entry.
    for (const char* domain : {"b", "a", "c", "b"}) quillmsg::bindtextdomain(domain, domain);
    std::string order;
    for (auto* binding = quillmsg::binding_list; binding != nullptr; binding = binding->next) {
      order += std::string(binding->domain) + "=" + binding->directory + " ";
    }
    EXPECT_EQ(order, "a=a b=b c=c ");
  });
}

TEST(BindTextDomain, PutsTheRootInFrontOfAnAbsoluteDirectory) {
  in_fresh_process([] {
    clear_locale_environment();
    set_environment({{"X11ROOT", "D:"}});
    // The root applies to a directory given by the caller as well as to the default taken from the
    // environment.
    EXPECT_STREQ(quillmsg::bindtextdomain("quillkit", "/share/locale"), "D:/share/locale");
    EXPECT_STREQ(quillmsg::bindtextdomain("other", "share/locale"), "share/locale");
  });
}

}  // namespace
