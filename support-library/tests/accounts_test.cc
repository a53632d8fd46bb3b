// Group membership and the login-shell list, read from a shells file of the test's own
// through the platform's seam.
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "allocator_seam.h"
#include "child_process.h"
#include "login_shells_path.h"
#include "quillcore.h"
#include "temporary_directory.h"

namespace {

using test_support::run_in_child;

// The ID that must be refused is derived from the process's own IDs, so the test gives the same
// verdict under whichever user and group it runs.
TEST(GroupMember, IsTrueForTheRealAndEffectiveGroupOnly) {
  EXPECT_EQ(quillcore::group_member(getgid()), 1);
  EXPECT_EQ(quillcore::group_member(getegid()), 1);
  // Starting one past the real group rules that one out, and the loop steps over the effective
  // one: real 1000 with effective 1001 gives 1002.
  std::uint32_t other = getgid() + 1;
  while (other == getegid()) ++other;
  EXPECT_EQ(quillcore::group_member(other), 0);
}

TEST(GroupMember, AsksForTheIdsAfreshOnEveryCall) {
  if (geteuid() != 0) GTEST_SKIP() << "changing the group ID needs root";
  // The change of group is made in a child, so the later tests keep the IDs they started with.
  auto result = run_in_child([] {
    if (setgid(4242) != 0) std::_Exit(10);
    // Root's setgid sets both the real and the effective ID, so 4242 must now match and 0 must
    // not. Status 10 means setgid failed, 11 a wrong answer.
    std::_Exit(quillcore::group_member(4242) == 1 && quillcore::group_member(0) == 0 ? 0 : 11);
  });
  EXPECT_EQ(result.status, 0);
}

TEST(Getgroups, CountsTheSupplementaryGroupsBeyondTheFirstArray) {
  if (geteuid() != 0) GTEST_SKIP() << "setting the group list needs root";
  // More groups than the first array of 20, and than its first enlargement.
  for (int count : {0, 1, 20, 21, 45}) {
    auto result = run_in_child([count] {
      std::vector<gid_t> groups;
      // The IDs ascend from 5000, so a system that sorts the list still returns them in the order
      // checked below.
      for (int i = 0; i < count; ++i) groups.push_back(static_cast<gid_t>(5000 + i));
      if (setgroups(groups.size(), groups.data()) != 0) std::_Exit(100);
      std::printf("%d", quillcore::getgroups(0, nullptr));
      // One entry more than needed keeps the size passed above zero: with no groups, a size of 0
      // would only ask for the count again.
      std::vector<std::uint32_t> list(static_cast<std::size_t>(count) + 1, 0);
      int stored = quillcore::getgroups(count + 1, list.data());
      bool listed = stored == count;
      for (int i = 0; listed && i < count; ++i) listed = list[i] == 5000u + i;
      std::printf(" %s", listed ? "listed" : "wrong list");
    });
    EXPECT_EQ(result.out, std::to_string(count) + " listed") << count << " groups";
  }
}

TEST(Getugroups, ReturnsZeroAndTouchesNothing) {
  std::uint32_t list[3] = {7, 8, 9};
  // The list starts with recognisable values, so any store into it shows; the second call's
  // negative size and null pointers must not matter either.
  EXPECT_EQ(quillcore::getugroups(3, list, "root", 0), 0);
  EXPECT_EQ(quillcore::getugroups(-1, nullptr, nullptr, 0), 0);
  EXPECT_EQ(list[0], 7u);
  EXPECT_EQ(list[1], 8u);
  EXPECT_EQ(list[2], 9u);
}

// Each test starts a fresh sequence over a shells file of its own (or a path with no file).
class LoginShells : public ::testing::Test {
 protected:
  void use_file(const std::string& contents) { use_path(directory_.write("shells", contents)); }
  void use_path(const std::string& path) {
    // The seam is handed a bare pointer, so the text is kept in a member that outlives this call.
    path_ = path;
    platform::replace_login_shells_path(path_.c_str());
    // Both calls are needed: endusershell leaves a built-in sequence at its position, and
    // setusershell takes that back to its start too.
    quillcore::endusershell();
    quillcore::setusershell();
  }
  void TearDown() override {
    quillcore::endusershell();
    // The pointer into path_ must not stay in place once the fixture is destroyed.
    platform::replace_login_shells_path(nullptr);
  }
  // Everything getusershell hands out up to its first null, and whether it then stays null.
  static std::vector<std::string> all_shells(bool owned_copies = false) {
    std::vector<std::string> shells;
    while (char* shell = quillcore::getusershell()) {
      shells.emplace_back(shell);
      // Only built-in entries are the caller's to free. A word from a file lies in the library's
      // reused buffer, which is why it is copied into a string before the next call.
      if (owned_copies) std::free(shell);
    }
    EXPECT_EQ(quillcore::getusershell(), nullptr) << "after the end";
    return shells;
  }
  using list = std::vector<std::string>;
  test_support::temporary_directory directory_;
  std::string path_;
};

// A hash opens a comment only where a word would begin, and the comment lasts to the line end:
// "#/bin/false" is dropped whole, while "/bin/a#b" stays one word.
TEST_F(LoginShells, ReadsEveryWordButComments) {
  const std::string forty(40, 'x');
  const std::string long_word = "/" + std::string(1000, 'y');
  struct row {
    const char* what;
    std::string contents;
    std::vector<std::string> shells;
  } rows[] = {
      {"one per line", "/bin/sh\n/bin/bash\n", {"/bin/sh", "/bin/bash"}},
      {"a comment line with words", "# shells\n/bin/sh\n", {"/bin/sh"}},
      {"a comment written against its hash", "#/bin/false\n/bin/sh\n", {"/bin/sh"}},
      {"a comment after a word", "/bin/sh # the default shell\n/bin/csh\n",
       {"/bin/sh", "/bin/csh"}},
      {"a hash inside a word", "/bin/a#b\n", {"/bin/a#b"}},
      {"blank lines and leading blanks", "\n\n   /bin/sh  \n\t\n \t/bin/zsh\n", {"/bin/sh", "/bin/zsh"}},
      {"line ends of CR LF and other white space", "/bin/sh\r\n# a b\r\n\v\f/bin/csh\r\n",
       {"/bin/sh", "/bin/csh"}},
      {"several words on a line", "/bin/sh /bin/ksh\t/bin/zsh\n",
       {"/bin/sh", "/bin/ksh", "/bin/zsh"}},
      {"no final line end", "/bin/sh\n/bin/csh", {"/bin/sh", "/bin/csh"}},
      {"a comment at the end without a line end", "/bin/sh\n# last", {"/bin/sh"}},
      {"comments only", "# one\n#two three\n", {}},
      {"an empty file", "", {}},
      {"words of 40 and 1001 characters", forty + "\n" + long_word + "\n", {forty, long_word}},
      {"a word of exactly 10 characters", "/bin/12345\n", {"/bin/12345"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row overwrites the same file, so the sequence must be restarted for the new contents to
    // be read from the beginning.
    use_file(r.contents);
    EXPECT_EQ(all_shells(), r.shells);
  }
}

TEST_F(LoginShells, StartOverAfterSetusershellOrEndusershell) {
  use_file("/bin/sh\n/bin/csh\n");
  EXPECT_EQ(all_shells(), (list{"/bin/sh", "/bin/csh"}));
  EXPECT_EQ(quillcore::getusershell(), nullptr);
  quillcore::setusershell();
  EXPECT_EQ(all_shells(), (list{"/bin/sh", "/bin/csh"}));
  quillcore::setusershell();
  EXPECT_STREQ(quillcore::getusershell(), "/bin/sh");
  // Ends the sequence after one of two words; without a restart the next call would give
  // "/bin/csh".
  quillcore::endusershell();
  EXPECT_EQ(all_shells(), (list{"/bin/sh", "/bin/csh"})) << "reopened from its start";
}

TEST_F(LoginShells, FallBackToTheBuiltInListWithoutTheFile) {
  use_path(directory_.file("missing"));
  const list built_in{"/bin/sh", "/bin/csh", "/usr/bin/sh", "/usr/bin/csh"};
  EXPECT_EQ(all_shells(true), built_in);
  EXPECT_EQ(quillcore::getusershell(), nullptr);
  quillcore::setusershell();
  EXPECT_EQ(all_shells(true), built_in);
}

TEST_F(LoginShells, TryTheFileAgainAfterSetusershell) {
  use_path(directory_.file("later"));
  char* first = quillcore::getusershell();
  EXPECT_STREQ(first, "/bin/sh");
  std::free(first);
  // The file appears while the built-in sequence is under way. Its single word differs from all
  // built-in entries, so the result shows which source was used.
  directory_.write("later", "/bin/dash\n");
  quillcore::setusershell();
  EXPECT_EQ(all_shells(), (list{"/bin/dash"}));
}

TEST_F(LoginShells, EndusershellLeavesTheBuiltInSequenceWhereItWas) {
  use_path(directory_.file("missing"));
  // Uses up "/bin/sh", so the three entries expected below show that the position survived
  // endusershell.
  std::free(quillcore::getusershell());
  quillcore::endusershell();
  EXPECT_EQ(all_shells(true), (list{"/bin/csh", "/usr/bin/sh", "/usr/bin/csh"}));
}

TEST_F(LoginShells, GiveFileWordsInTheLibrarysBufferAndBuiltInEntriesAsCopies) {
  use_file("/bin/sh\n/bin/csh\n");
  char* first = quillcore::getusershell();
  char* second = quillcore::getusershell();
  // This compares addresses, not text: the second call has replaced the word that first pointed
  // to.
  EXPECT_EQ(first, second) << "one buffer, overwritten";
  EXPECT_STREQ(second, "/bin/csh");

  use_path(directory_.file("missing"));
  char* a = quillcore::getusershell();
  char* b = quillcore::getusershell();
  EXPECT_NE(a, b);
  // The first copy still holds its text after the second call, unlike a word from a file.
  EXPECT_STREQ(a, "/bin/sh");
  std::free(a);
  std::free(b);
}

TEST_F(LoginShells, ExhaustedMemoryForTheWordEndsTheProcessWithoutAProgramName) {
  // Longer than any word before it in this process, so the buffer must grow.
  use_file("/" + std::string(100000, 'z') + "\n");
  auto result = run_in_child([] {
    // A name is set so that its absence from the expected message proves something; with it, the
    // text would begin with "prog: ".
    quillcore::set_program_name("prog");
    test_support::replaced_allocator failing(test_support::failing_allocator());
    quillcore::getusershell();
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "virtual memory exhausted\n");
}

}  // namespace
