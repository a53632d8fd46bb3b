// File predicates and file comparisons against a fixture tree made here: every file type the
// tests tell apart, set-id bits, links, known modification times, and files owned by other
// users and groups to reach each permission class (those need root to chown, else skipped).
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <gtest/gtest.h>

#include "program_copy.h"
#include "program_runs.h"
#include "temporary_directory.h"

namespace program_tests {
namespace {

// An owner and a group that the process is neither.
constexpr uid_t other_user = 54321;
// The same number as the user ID is harmless, since user and group IDs are separate number spaces.
// This group also serves as the supplementary group in the test that changes IDs.
constexpr gid_t other_group = 54321;

// GoogleTest builds a new object for each test and runs SetUp on it, so a test may chown or chmod
// its files without affecting the others. Operands are bare names such as "regular", which resolve
// because each run is given the fixture directory to work in.
class FilePredicates : public ::testing::Test {
 protected:
  void SetUp() override {
    make_file("regular", "content", 0644);
    make_file("empty", "", 0644);
    ASSERT_EQ(mkdir(path("directory").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("sticky").c_str(), 01777), 0);
    // mkdir filters its mode through the umask and need not honour the sticky bit, so chmod sets
    // the exact bits. Without the bit, the -k row would expect false for a directory that is not
    // sticky at all.
    ASSERT_EQ(chmod(path("sticky").c_str(), 01777), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    make_socket("socket");
    make_file("setuid", "", 0644);
    // The set-ID bit goes on after the file is written, because a later write or chown can clear
    // it.
    ASSERT_EQ(chmod(path("setuid").c_str(), 04644), 0);
    make_file("setgid", "", 0644);
    ASSERT_EQ(chmod(path("setgid").c_str(), 02644), 0);
    ASSERT_EQ(link(path("regular").c_str(), path("hardlink").c_str()), 0);
    // The target is relative and is resolved from the directory holding the link, so it reaches
    // "regular" whatever the working directory is.
    ASSERT_EQ(symlink("regular", path("symlink").c_str()), 0);
    ASSERT_EQ(symlink("missing", path("dangling").c_str()), 0);
    // The modification times are fixed far in the past and 100 seconds apart, so the comparisons
    // depend neither on the clock nor on how fast the files are made.
    make_file("old", "", 0644, 1000000000);
    make_file("new", "", 0644, 1000000100);
    make_file("same-as-new", "", 0644, 1000000100);
    make_file("half-a-second-after-new", "", 0644, 1000000100, 500000000);
    make_file("a-nanosecond-after-new", "", 0644, 1000000100, 1);
    // This is 0.1 seconds before "new", yet its nanosecond part (900000000) is larger than that of
    // "new" (0). A comparison that looked at nanoseconds first would get the order wrong.
    make_file("a-second-before-new-and-a-half", "", 0644, 1000000099, 900000000);
    // The nine single-bit modes each grant one right to one class, so a result shows which class's
    // bits were consulted. 0477 gives the owner read only, while group and others have every
    // right.
    for (int mode : {0400, 0040, 0004, 0200, 0020, 0002, 0100, 0010, 0001, 0755, 0644, 0477})
      make_file(mode_name(mode), "", mode);
  }

  // The name carries the mode as four octal digits, so 0040 becomes "mode-0040". Rows spell these
  // names out as literals, so the format and the literals must change together.
  static std::string mode_name(int mode) {
    char name[16];
    std::snprintf(name, sizeof name, "mode-%04o", mode);
    return name;
  }

  // Setup calls run in the test process, whose working directory need not be the fixture, so they
  // need this full path where the operands use the bare name.
  std::string path(const std::string& name) const { return fixture.file(name); }

  // An mtime of 0 leaves the time of writing in place and ignores the nanoseconds, so the epoch
  // itself cannot be asked for. The return type must stay void because the ASSERT macros return
  // without a value.
  void make_file(const std::string& name, const std::string& contents, int mode,
                 time_t mtime = 0, long nanoseconds = 0) {
    fixture.write(name, contents);
    // The mode is set after writing because modes such as 0040 would keep an ordinary owner from
    // opening the file to write. chmod also ignores the umask, so the bits are exact.
    ASSERT_EQ(chmod(path(name).c_str(), static_cast<mode_t>(mode)), 0);
    if (mtime != 0) {
      // The first entry is the access time and the second the modification time; both get the same
      // value. This has to follow the write, which would set a fresh modification time.
      timespec times[2] = {{mtime, nanoseconds}, {mtime, nanoseconds}};
      ASSERT_EQ(utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
    }
  }

  // Binding a Unix socket to a path is what creates the socket file. Nothing listens on it, as
  // only its type matters to the tests.
  void make_socket(const std::string& name) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string where = path(name);
    // The strict comparison leaves room for a terminating zero, which the zero-initialised address
    // already holds. With the 108-byte sun_path of Linux, the longest accepted path is 107 bytes.
    ASSERT_LT(where.size(), sizeof address.sun_path);
    where.copy(address.sun_path, where.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing the descriptor does not remove the name: the socket file stays until it is unlinked.
    close(fd);
  }

  struct predicate_case {
    std::vector<std::string> operands;
    // The expected exit status: 0 when the expression is true, 1 when it is false.
    int status;
    const char* shows;
  };

  // prepare runs in the child before the program starts (to change its IDs or descriptors);
  // program, when given, is the file run in place of the built program.
  void check_all(const std::vector<predicate_case>& cases,
                 const std::function<void()>& prepare = {}, const std::string& program = "") {
    // Each row starts its own process, and prepare is applied afresh in each, so nothing carries
    // over from one row to the next.
    for (const predicate_case& row : cases) {
      // The program name goes in front of the operands, so the row {"-e", "regular"} runs as "test
      // -e regular".
      std::vector<std::string> argv{"test"};
      argv.insert(argv.end(), row.operands.begin(), row.operands.end());
      test_support::process_result result =
          program.empty() ? run(argv, {}, fixture.path(), prepare)
                          : run_file(program, argv, {}, fixture.path(), prepare);
      std::string where = std::string(row.shows) + "\n" + describe_run(argv, result);
      // A process that did not exit normally has no meaningful status, so the remaining rows are
      // abandoned here. A wrong status or unexpected output is only recorded, and the loop goes
      // on.
      ASSERT_TRUE(result.exited) << where;
      EXPECT_EQ(result.status, row.status) << where;
      // Silence separates a false result from a refused expression, since a refusal also exits
      // with 1 but writes a message. Missing files must therefore give false without any
      // diagnostic.
      EXPECT_EQ(result.out + result.err, "") << where;
    }
  }

  test_support::temporary_directory fixture;
};

TEST_F(FilePredicates, ExistenceAndType) {
  check_all({
      {{"-e", "regular"}, 0, "-e of a file"},
      {{"-a", "regular"}, 0, "-a is -e"},
      {{"-e", "."}, 0, "-e of the working directory"},
      {{"-e", ""}, 1, "-e of the empty name"},
      {{"-e", "missing"}, 1, "-e of a missing file"},
      {{"-e", "dangling"}, 1, "a dangling link does not exist"},
      {{"-f", "regular"}, 0, "-f of a regular file"},
      {{"-f", "symlink"}, 0, "links are followed"},
      {{"-f", "directory"}, 1, "-f of a directory"},
      {{"-f", "fifo"}, 1, "-f of a fifo"},
      {{"-d", "directory"}, 0, "-d of a directory"},
      {{"-d", "regular"}, 1, "-d of a regular file"},
      {{"-p", "fifo"}, 0, "-p of a fifo"},
      {{"-p", "regular"}, 1, "-p of a regular file"},
      {{"-S", "socket"}, 0, "-S of a socket"},
      {{"-S", "fifo"}, 1, "-S of a fifo"},
      {{"-c", "regular"}, 1, "-c of a regular file"},
      {{"-s", "regular"}, 0, "-s of a file with contents"},
      {{"-s", "empty"}, 1, "-s of an empty file"},
      {{"-s", "missing"}, 1, "-s of a missing file"},
      {{"-u", "setuid"}, 0, "-u with the set-user-ID bit"},
      {{"-u", "setgid"}, 1, "-u without it"},
      {{"-g", "setgid"}, 0, "-g with the set-group-ID bit"},
      {{"-g", "setuid"}, 1, "-g without it"},
  });
}

// The -k, -L and -h rows use files that really have the property asked about, so status 1 is the
// behaviour being pinned down and not a result of the fixture.
TEST_F(FilePredicates, TestsThatAreNeverTrue) {
  check_all({
      {{"-b", "regular"}, 1, "-b of a regular file"},
      {{"-b", "missing"}, 1, "-b of a missing file"},
      {{"-k", "sticky"}, 1, "-k of a sticky directory"},
      {{"-L", "symlink"}, 1, "-L of a link"},
      {{"-h", "symlink"}, 1, "-h of a link"},
      {{"-L", "dangling"}, 1, "-L of a dangling link"},
  });
}

TEST_F(FilePredicates, DeviceFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "making device files needs root";
  ASSERT_EQ(mknod(path("character").c_str(), S_IFCHR | 0644, makedev(1, 3)), 0);
  ASSERT_EQ(mknod(path("block").c_str(), S_IFBLK | 0644, makedev(7, 0)), 0);
  // The -e row shows that the block device node exists, so the status 1 from -b cannot come from a
  // missing file.
  check_all({
      {{"-c", "character"}, 0, "-c of a character device"},
      {{"-f", "character"}, 1, "-f of a character device"},
      {{"-b", "block"}, 1, "-b is never true, even of a block device"},
      {{"-e", "block"}, 0, "-e of a block device"},
  });
}

// The files belong to the user running the tests, so only the first permission digit counts. For
// -w on mode-0477 that digit is 4, which lacks the write bit 2, hence status 1 despite the sevens
// after it. The same results are expected under root, whom the kernel would let read any of these
// files.
TEST_F(FilePredicates, OwnerBitsAloneJudgeTheOwner) {
  check_all({
      {{"-r", "mode-0400"}, 0, "owner read bit"},
      {{"-r", "mode-0004"}, 1, "only the others may read: the owner may not"},
      {{"-r", "mode-0040"}, 1, "only the group may read: the owner may not"},
      {{"-w", "mode-0200"}, 0, "owner write bit"},
      {{"-w", "mode-0002"}, 1, "only the others may write"},
      {{"-x", "mode-0100"}, 0, "owner execute bit"},
      {{"-x", "mode-0001"}, 1, "only the others may execute"},
      {{"-x", "mode-0644"}, 1, "no execute bit at all, whoever runs it"},
      {{"-x", "mode-0755"}, 0, "executable"},
      {{"-r", "mode-0477"}, 0, "readable by the owner"},
      {{"-w", "mode-0477"}, 1, "the owner's missing write bit is not made up by the others'"},
      {{"-r", "missing"}, 1, "-r of a missing file"},
      {{"-w", ""}, 1, "-w of the empty name"},
      {{"-O", "regular"}, 0, "owned by the effective user"},
      {{"-G", "regular"}, 0, "owned by the effective group"},
      {{"-O", "missing"}, 1, "-O of a missing file"},
  });
}

TEST_F(FilePredicates, GroupAndOtherClasses) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to other owners needs root";
  // Hands a file to other_user, so that the runs, still made as root, are not its owner. The group
  // argument then picks the class: the effective group leads to the group bits, other_group to the
  // bits for others.
  auto give = [&](int mode, gid_t group) {
    std::string name = mode_name(mode);
    ASSERT_EQ(chown(path(name).c_str(), other_user, group), 0);
    ASSERT_EQ(chmod(path(name).c_str(), static_cast<mode_t>(mode)), 0);  // chown drops set-id
  };
  give(0040, getegid());
  // With the group matching, mode 0004 is judged by its middle digit, 0, so -r is false even
  // though everyone else may read.
  give(0004, getegid());
  give(0020, getegid());
  give(0010, getegid());
  give(0400, other_group);
  give(0002, other_group);
  give(0001, other_group);
  give(0477, other_group);
  check_all({
      {{"-r", "mode-0040"}, 0, "the group read bit for a member of the file's group"},
      {{"-r", "mode-0004"}, 1, "a group member is judged by the group bits alone"},
      {{"-w", "mode-0020"}, 0, "the group write bit"},
      {{"-x", "mode-0010"}, 0, "the group execute bit"},
      {{"-w", "mode-0002"}, 0, "the other write bit for a stranger"},
      {{"-x", "mode-0001"}, 0, "the other execute bit for a stranger"},
      {{"-r", "mode-0400"}, 1, "a stranger gets nothing from the owner bits"},
      {{"-r", "mode-0477"}, 0, "a stranger reads by the other bits"},
      {{"-O", "mode-0040"}, 1, "owned by another user"},
      {{"-G", "mode-0040"}, 0, "the group is still the effective one"},
      {{"-G", "mode-0400"}, 1, "owned by another group"},
  });
}

// The owner class is the effective user's; the group class is the real or the effective group,
// and the supplementary groups do not count. Each run takes other IDs just before it starts,
// and runs a copy of the program that those IDs can reach wherever the build tree lies.
TEST_F(FilePredicates, ClassesFollowTheEffectiveUserAndTheRealOrEffectiveGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to other owners and taking IDs needs root";
  test_support::program_copy copy(std::string(QUILL_PROGRAM_DIR) + "/test");
  if (!copy.failure().empty()) GTEST_SKIP() << "no copy for other users: " << copy.failure();
  const std::string program = copy.program();
  ASSERT_EQ(chmod(fixture.path().c_str(), 0755), 0);  // the other user must reach the files
  // Each of the three files grants read to a single class, and all have the same owner and group.
  // Which of them -r accepts therefore reveals the class chosen for the IDs of that run.
  for (int mode : {0400, 0040, 0004}) {
    ASSERT_EQ(chown(path(mode_name(mode)).c_str(), other_user, other_group), 0);
    ASSERT_EQ(chmod(path(mode_name(mode)).c_str(), static_cast<mode_t>(mode)), 0);
  }
  // Builds a prepare function for check_all. The arguments are real then effective user, real then
  // effective group, and the one group that replaces the whole supplementary list.
  auto take_ids = [](uid_t real_user, uid_t effective_user, gid_t real_group,
                     gid_t effective_group, gid_t supplementary) {
    // The values are captured by copy because the function runs later, in the child. Groups are
    // changed before users, since giving up effective user 0 takes away the right to change them.
    // On failure, status 125 matches no expected status, so the row fails instead of testing the
    // wrong IDs.
    return [=] {
      if (setgroups(1, &supplementary) != 0 ||
          setresgid(real_group, effective_group, 0) != 0 ||
          setresuid(real_user, effective_user, 0) != 0)
        _exit(125);
    };
  };
  // User and group are 0 and only the supplementary group matches the files, so the bits for
  // others apply: 0040 gives false and 0004 gives true.
  check_all({{{"-r", "mode-0040"}, 1, "a supplementary group does not reach the group bits"},
             {{"-r", "mode-0004"}, 0, "its member gets the bits for others"}},
            take_ids(0, 0, 0, 0, other_group), program);
  // A program started with real and effective IDs apart runs in secure mode and cannot be
  // traced, so the leak checker of a sanitized build fails at its exit.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "real and effective IDs apart are checked by the unsanitized builds";
#endif
  check_all({{{"-r", "mode-0400"}, 0, "the effective user owns the file"},
             {{"-r", "mode-0004"}, 1, "and is judged by the owner bits alone"},
             {{"-O", "mode-0400"}, 0, "-O compares with the effective user"}},
            take_ids(0, other_user, 0, 0, 0), program);
  // This mirrors the previous check with the two user IDs swapped: the effective user is now 0, so
  // the owner's class no longer applies.
  check_all({{{"-r", "mode-0400"}, 1, "a real user that owns the file is not its owner"},
             {{"-r", "mode-0004"}, 0, "but gets the bits for others"},
             {{"-O", "mode-0400"}, 1, "nor does -O look at the real user"}},
            take_ids(other_user, 0, 0, 0, 0), program);
  check_all({{{"-r", "mode-0040"}, 0, "the real group reaches the group bits"},
             {{"-r", "mode-0004"}, 1, "and is judged by them alone"},
             {{"-G", "mode-0040"}, 1, "-G compares with the effective group only"}},
            take_ids(0, 0, other_group, 0, 0), program);
  check_all({{{"-r", "mode-0040"}, 0, "so does the effective group"},
             {{"-G", "mode-0040"}, 0, "-G of a file of the effective group"}},
            take_ids(0, 0, 0, other_group, 0), program);
}

// Relies on the times set in SetUp. Several pairs are asked both ways round, because with equal
// times or a missing file, "not newer" does not imply "older".
TEST_F(FilePredicates, FileComparisons) {
  check_all({
      {{"regular", "-ef", "hardlink"}, 0, "a hard link is the same file"},
      {{"regular", "-ef", "symlink"}, 0, "so is a symbolic link's target"},
      {{"regular", "-ef", "empty"}, 1, "two different files"},
      {{"missing", "-ef", "missing"}, 1, "a missing file is not itself"},
      {{"", "-ef", ""}, 1, "the empty name has no status"},
      {{"new", "-nt", "old"}, 0, "newer"},
      {{"old", "-nt", "new"}, 1, "not newer"},
      {{"old", "-ot", "new"}, 0, "older"},
      {{"new", "-ot", "old"}, 1, "not older"},
      {{"new", "-nt", "same-as-new"}, 1, "equal times are not newer"},
      {{"new", "-ot", "same-as-new"}, 1, "nor older"},
      {{"half-a-second-after-new", "-nt", "new"}, 0, "half a second later is newer"},
      {{"new", "-ot", "half-a-second-after-new"}, 0, "and the earlier file older"},
      {{"new", "-nt", "half-a-second-after-new"}, 1, "not newer within the same second"},
      {{"half-a-second-after-new", "-ot", "new"}, 1, "nor older"},
      {{"a-nanosecond-after-new", "-nt", "new"}, 0, "one nanosecond counts"},
      {{"half-a-second-after-new", "-nt", "a-nanosecond-after-new"}, 0,
       "nanoseconds compared within the same second"},
      {{"a-second-before-new-and-a-half", "-ot", "new"}, 0,
       "the seconds decide before the nanoseconds"},
      {{"new", "-nt", "missing"}, 1, "a missing right file makes -nt false"},
      {{"missing", "-ot", "new"}, 1, "a missing left file makes -ot false"},
      {{"-f", "regular", "-a", "new", "-nt", "old"}, 0, "file tests in the grammar"},
  });
}

TEST_F(FilePredicates, TerminalTest) {
  check_all({
      {{"-t", "0"}, 1, "standard input is a file here"},
      {{"-t", "1"}, 1, "so is standard output"},
      {{"-t", "x"}, 1, "without an integer -t asks about standard output and x is ignored"},
      {{"-t", "99"}, 1, "a descriptor that is not open"},
      {{"-t", "-a", "-t"}, 1, "-t without its descriptor inside the grammar"},
      {{"-t", "2147483648", "-o", "x"}, 0, "a descriptor beyond the range is consumed"},
      {{"-t", "12345678901234567890", "-a", "x"}, 1, "and is not open"},
  });
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. The
  // other side can be opened only after unlockpt has succeeded.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    GTEST_SKIP() << "no pseudo-terminal available";
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // The descriptor was opened without O_CLOEXEC, so the program inherits it under the same number.
  // If that is 5, the rows pass "5" and " 5 ".
  check_all({
      {{"-t", std::to_string(terminal)}, 0, "a descriptor open on a terminal"},
      {{"-t", " " + std::to_string(terminal) + " "}, 0, "the descriptor is an integer operand"},
  });
  // Only standard input becomes the terminal here, so the "x" row would give 0 if the default
  // descriptor were 0 instead of 1.
  check_all({{{"-t", "0"}, 0, "standard input on a terminal"},
             {{"-t", "x"}, 1, "without a descriptor -t does not ask about standard input"}},
            [=] { dup2(terminal, 0); });
  check_all({{{"-t", "x"}, 0, "standard output on a terminal is the default descriptor"},
             {{"x", "-a", "-t"}, 0, "also for a final -t inside the grammar"}},
            [=] { dup2(terminal, 1); });
  // A descriptor beyond the 32-bit range is consumed and is not open, even where the value it
  // would wrap to is a terminal.
  check_all({{{"-t", "4294967297"}, 1, "2^32 + 1 is not descriptor 1"},
             {{"-t", "4294967296"}, 1, "2^32 is not descriptor 0"},
             {{"-t", "2147483648"}, 1, "one above the range"},
             {{"-t", "-2147483649"}, 1, "one below the range"},
             {{"-t", "12345678901234567890"}, 1, "a value of twenty digits"},
             {{"-t", " 4294967297 "}, 1, "with blanks around it"},
             {{"-t", "4294967297", "-o", "-t"}, 0, "it is consumed: the -o and the -t follow"},
             {{"-t", "00000000001"}, 0, "leading zeros: descriptor 1 in range"},
             {{"-t", "2147483647"}, 1, "the largest descriptor value is not open"},
             {{"-t", "-2147483648"}, 1, "nor the smallest"}},
            [=] {
              // Both descriptors must be terminals: cut to 32 bits, 4294967296 is 0 and 4294967297
              // is 1, so a wrapped value would show up as status 0. The row ending in "-o -t" also
              // needs standard output to be a terminal, as its last -t supplies the true result.
              dup2(terminal, 0);
              dup2(terminal, 1);
            });
  close(terminal);
  // The master stays open until all runs are over, because closing it hangs up the terminal side.
  close(master);
}

}  // namespace
}  // namespace program_tests
