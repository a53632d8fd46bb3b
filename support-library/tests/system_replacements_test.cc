// The portable replacements: full_write, rpl_putenv, memcmp and xgetcwd.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "allocator_seam.h"
#include "child_process.h"
#include "descriptor_write.h"
#include "lead_byte_seam.h"
#include "quillcore.h"
#include "temporary_directory.h"

namespace {

// ---- full_write ------------------------------------------------------------------------------

// While alive, descriptor writes go to `writer`.
class replaced_writer {
 public:
  // The swap happens in the initialiser: replace_descriptor_writer hands back the writer that was
  // active, and previous_ keeps it for the destructor.
  explicit replaced_writer(platform::descriptor_writer writer)
      : previous_(platform::replace_descriptor_writer(writer)) {}
  // Runs on every way out of a test's scope, a failed ASSERT included, so a scripted writer does
  // not stay installed for the tests that follow.
  ~replaced_writer() { platform::replace_descriptor_writer(previous_); }

 private:
  platform::descriptor_writer previous_;
};

// What the scripted writers below saw and did.
struct writer_log {
  int calls = 0;
  std::string written;
};
// Global because the scripted lambdas capture nothing and so have no other place to keep state. It
// outlives each test, so a test that reads it must start with `writes = {}`.
writer_log writes;

// Uses the real writer. 300000 bytes are more than a pipe holds by default on Linux (65536), so
// the call has to wait and carry on while another thread drains the pipe.
TEST(FullWrite, WritesAllOfALargeBufferThroughAPipe) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  std::string sent(300000, '\0');
  // The repeating alphabet makes a repeated or misplaced piece visible; a buffer of equal bytes
  // would show no more than a wrong length.
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);
  std::string received;
  // The reader must be running before full_write starts. With nobody reading, the write would
  // block as soon as the pipe is full and the test would hang.
  std::thread reader([&] {
    char block[4096];
    ssize_t n;
    while ((n = read(pipe_ends[0], block, sizeof block)) > 0) received.append(block, n);
  });
  int result = quillcore::full_write(pipe_ends[1], sent.data(), sent.size());
  // Closing the write end is what makes read return 0 and ends the reader's loop; without it the
  // join below would wait for ever.
  close(pipe_ends[1]);
  // The join must come before `received` is looked at, since the reader thread appends to it
  // without a lock.
  reader.join();
  close(pipe_ends[0]);
  EXPECT_EQ(result, 300000);
  // Compared inside EXPECT_TRUE, so a failure reports a plain false instead of printing two
  // strings of 300000 characters.
  EXPECT_TRUE(received == sent);
}

// On Linux /dev/full refuses each write with ENOSPC, which gives a real failure of the system call
// without filling a disk. Systems that lack the device skip the test.
TEST(FullWrite, ReturnsTheFailingWritesResultOnAFullDevice) {
  int fd = open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  errno = 0;
  EXPECT_EQ(quillcore::full_write(fd, "data", 4), -1);
  EXPECT_EQ(errno, ENOSPC);
  close(fd);
}

TEST(FullWrite, ReportsABadDescriptor) {
  errno = 0;
  EXPECT_EQ(quillcore::full_write(-1, "x", 1), -1);
  EXPECT_EQ(errno, EBADF);
}

// A writer that returns 0 makes no progress, so retrying it could loop for ever. The lambda leaves
// errno alone, so the ENOSPC expected here has to come from full_write itself, after a single
// call.
TEST(FullWrite, StopsWithNoSpaceWhenAWriteAcceptsNothing) {
  writes = {};
  replaced_writer accepts_nothing([](int, const void*, std::size_t) -> ssize_t {
    ++writes.calls;
    return 0;
  });
  errno = 0;
  EXPECT_EQ(quillcore::full_write(1, "data", 4), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(writes.calls, 1);
}

// Of ten bytes, calls 1, 3, 5 and 7 (counted from 0) take 3, 3, 3 and 1, and calls 0, 2, 4 and 6
// fail with EINTR before them. That makes the eight calls expected at the end.
TEST(FullWrite, GoesOnAfterShortWritesAndInterruptions) {
  writes = {};
  // Every other call is interrupted; the others take at most three bytes.
  replaced_writer scripted([](int, const void* buffer, std::size_t count) -> ssize_t {
    if (writes.calls++ % 2 == 0) {
      errno = EINTR;
      return -1;
    }
    // Taking no more than `count` matters for the last piece, where one byte is left; it also
    // shows that full_write passes the remaining length and not the original one.
    std::size_t taken = count < 3 ? count : 3;
    writes.written.append(static_cast<const char*>(buffer), taken);
    return static_cast<ssize_t>(taken);
  });
  EXPECT_EQ(quillcore::full_write(1, "0123456789", 10), 10);
  EXPECT_EQ(writes.written, "0123456789");
  EXPECT_EQ(writes.calls, 8);
}

// The first call takes two of the four bytes and the second fails. The result is -1 and not 2, so
// a caller cannot learn from it how much had already gone out.
TEST(FullWrite, ReturnsTheFailureWithoutTheBytesWrittenBeforeIt) {
  writes = {};
  replaced_writer fails_second([](int, const void*, std::size_t) -> ssize_t {
    if (writes.calls++ == 0) return 2;
    errno = EIO;
    return -1;
  });
  EXPECT_EQ(quillcore::full_write(1, "0123", 4), -1);
  EXPECT_EQ(errno, EIO);
}

TEST(FullWrite, CountsARequestBeyondTheIntRangeIn32BitArithmetic) {
  // 3 GiB of address space that is never touched: the writer only reports what it took, at
  // most as much as one write of this system does.
  constexpr unsigned length = 0xC0000000u;
  // PROT_NONE with MAP_NORESERVE claims addresses without memory behind them. full_write can move
  // its pointer through a real range, while an actual read from it would fault.
  void* reserved = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                        -1, 0);
  if (reserved == MAP_FAILED) GTEST_SKIP() << "no room for the address range";
  writes = {};
  replaced_writer takes_large_chunks([](int, const void*, std::size_t count) -> ssize_t {
    ++writes.calls;
    // The first call is offered 0xC0000000 bytes and takes 0x7FFFF000; the second is offered the
    // remaining 0x40001000 and takes them all, hence two calls.
    return static_cast<ssize_t>(count < 0x7FFFF000u ? count : 0x7FFFF000u);
  });
  // 3221225472 does not fit an int, so the expected total is -1073741824. A negative result other
  // than -1 can therefore be a complete write.
  EXPECT_EQ(quillcore::full_write(1, static_cast<const char*>(reserved), length),
            static_cast<int>(length));
  EXPECT_EQ(writes.calls, 2);
  munmap(reserved, length);
}

// The writer here returns 0, which would count as "no space" if it were called. A result of 0 with
// no calls shows that the empty request ends before the first write.
TEST(FullWrite, WritesNothingForZeroBytes) {
  writes = {};
  replaced_writer counting([](int, const void*, std::size_t) -> ssize_t {
    ++writes.calls;
    return 0;
  });
  EXPECT_EQ(quillcore::full_write(1, "", 0), 0);
  EXPECT_EQ(writes.calls, 0);
}

// ---- rpl_putenv ------------------------------------------------------------------------------

// Installs an environment of the test's own and puts the process's back afterwards.
class Putenv : public ::testing::Test {
 protected:
  // Saves the pointer alone, not the texts. This is enough because install() points environ at a
  // separate vector and leaves the process's own one as it was.
  void SetUp() override { saved_ = environ; }
  void TearDown() override { environ = saved_; }
  // The order matters: the strings must be in their final place before data() is taken, and the
  // pointer vector must be complete before environ gets its address, since a push_back may move
  // it.
  void install(std::vector<std::string> entries) {
    texts_ = std::move(entries);
    vector_.clear();
    for (auto& text : texts_) vector_.push_back(text.data());
    // The null pointer ends the environment. For an empty list it is the sole element, so environ
    // still points to a valid vector.
    vector_.push_back(nullptr);
    environ = vector_.data();
  }
  // Copies the entries into strings, so the tests compare text and order. Whether an entry is the
  // caller's own array is checked separately through environ[i].
  static std::vector<std::string> current() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
  }
  using list = std::vector<std::string>;
  char** saved_ = nullptr;
  // Owns the characters that vector_ points to, so neither may change or go away while environ
  // refers to them.
  std::vector<std::string> texts_;
  std::vector<char*> vector_;
};

// The texts are local char arrays because the environment keeps pointers to them; they have to
// stay alive until the last look at environ in this test.
TEST_F(Putenv, AddsReplacesAndRemovesKeepingTheCallersText) {
  install({"A=1", "B=2"});
  char add[] = "X=1";
  EXPECT_EQ(quillcore::rpl_putenv(add), 0);
  EXPECT_EQ(current(), (list{"A=1", "B=2", "X=1"}));
  EXPECT_EQ(environ[2], add) << "the text itself, not a copy";

  char replace[] = "X=2";
  // At this point environ is the vector left by the addition. Replacing needs no extra slot, so
  // the same vector must still be in use afterwards.
  char** before = environ;
  EXPECT_EQ(quillcore::rpl_putenv(replace), 0);
  EXPECT_EQ(environ, before) << "replaced in place";
  EXPECT_EQ(environ[2], replace);
  EXPECT_EQ(current(), (list{"A=1", "B=2", "X=2"}));

  char remove[] = "A";
  EXPECT_EQ(quillcore::rpl_putenv(remove), 0);
  EXPECT_EQ(current(), (list{"B=2", "X=2"}));

  // Adding after a removal checks that the new entry goes right behind the moved-down entries,
  // with no gap and no stale entry between them.
  char another[] = "Y=3";
  EXPECT_EQ(quillcore::rpl_putenv(another), 0);
  EXPECT_EQ(current(), (list{"B=2", "X=2", "Y=3"}));
}

// Each step has a name that is a prefix of another: "X" must pass over "XY=1", removing "XY" must
// leave "X=3", and "XYZ" must be added instead of replacing "X".
TEST_F(Putenv, MatchesWholeNamesOnly) {
  install({"XY=1", "X=2"});
  char x[] = "X=3";
  EXPECT_EQ(quillcore::rpl_putenv(x), 0);
  EXPECT_EQ(current(), (list{"XY=1", "X=3"}));
  char remove_xy[] = "XY";
  EXPECT_EQ(quillcore::rpl_putenv(remove_xy), 0);
  EXPECT_EQ(current(), (list{"X=3"}));
  char xyz[] = "XYZ=4";
  EXPECT_EQ(quillcore::rpl_putenv(xyz), 0);
  EXPECT_EQ(current(), (list{"X=3", "XYZ=4"}));
}

// With a duplicated name, X=1 goes and X=2 stays, so the name is still set after the call. The
// entries behind the removed one move down by one place.
TEST_F(Putenv, RemovesOnlyTheFirstEntryAndKeepsTheOrder) {
  install({"X=1", "A=1", "X=2", "B=1"});
  char remove[] = "X";
  EXPECT_EQ(quillcore::rpl_putenv(remove), 0);
  EXPECT_EQ(current(), (list{"A=1", "X=2", "B=1"}));
}

TEST_F(Putenv, RemovingAnAbsentNameChangesNothing) {
  install({"A=1", "B=2"});
  char** before = environ;
  char absent[] = "Q";
  EXPECT_EQ(quillcore::rpl_putenv(absent), 0);
  EXPECT_EQ(environ, before);
  EXPECT_EQ(current(), (list{"A=1", "B=2"}));
}

TEST_F(Putenv, AddsToAnEmptyEnvironment) {
  install({});
  char add[] = "X=1";
  EXPECT_EQ(quillcore::rpl_putenv(add), 0);
  EXPECT_EQ(current(), (list{"X=1"}));
}

// 0x81 is a lead byte in the given set, so the "=" right after it is its trail byte and part of
// the name. The name in "\x81=A=1" is therefore "\x81=A", ending at the second "=".
TEST_F(Putenv, EndsTheNameAtAnEqualsSignThatIsNoTrailByte) {
  test_support::given_lead_bytes given(test_support::given_lead_bytes::shift_jis_first());
  install({"\x81=A=0", "\x81=B"});
  char replace[] = "\x81=A=1";
  EXPECT_EQ(quillcore::rpl_putenv(replace), 0);
  EXPECT_EQ(current(), (list{"\x81=A=1", "\x81=B"}));
  // Without an "=" of its own the text is a name to remove; "\x81=B" has no "=" after it.
  char name[] = "\x81=B";
  EXPECT_EQ(quillcore::rpl_putenv(name), 0);
  EXPECT_EQ(current(), (list{"\x81=A=1", "\x81=B"}));
}

TEST_F(Putenv, FailsWithoutChangeWhenTheLargerEnvironmentCannotBeAllocated) {
  install({"A=1"});
  char** before = environ;
  // Installed after install() and in force until the test returns. Growing the vector is what
  // needs the block, and its failure must show as -1 with the old vector untouched.
  test_support::replaced_allocator failing(test_support::failing_allocator());
  char add[] = "X=1";
  EXPECT_EQ(quillcore::rpl_putenv(add), -1);
  EXPECT_EQ(environ, before);
  EXPECT_EQ(current(), (list{"A=1"}));
}

TEST_F(Putenv, ReplacesItsOwnVectorAndNeverFreesOneItDidNotAllocate) {
  // The first addition must leave the test's vector alone (the sanitizers would report a free
  // of it); the second frees only the vector the first one made.
  install({"A=1"});
  char x[] = "X=1";
  char y[] = "Y=2";
  EXPECT_EQ(quillcore::rpl_putenv(x), 0);
  EXPECT_EQ(quillcore::rpl_putenv(y), 0);
  EXPECT_EQ(current(), (list{"A=1", "X=1", "Y=2"}));
  // The test's vector still holds its one entry and the null, which shows that the added entries
  // went into another vector.
  EXPECT_STREQ(vector_[0], "A=1");
  EXPECT_EQ(vector_[1], nullptr);
}

// ---- memcmp ----------------------------------------------------------------------------------

int sign(int value) { return (value > 0) - (value < 0); }

// Expects the exact difference, which is stricter than the standard's promise of a sign. The bytes
// count as unsigned: 0x80 against 0x01 gives 127, where signed chars would give -129.
TEST(BlockCompare, GivesTheDifferenceOfTheFirstDifferingBytes) {
  struct row {
    const char* a;
    const char* b;
    unsigned n;
    int expected;
  } rows[] = {
      {"abc", "abd", 3, 'c' - 'd'},
      {"abc", "abd", 2, 0},
      {"abd", "abc", 3, 1},
      {"x", "y", 0, 0},
      {"\x80", "\x01", 1, 0x7F},
      {"\x01", "\xFF", 1, -0xFE},
      {"same bytes all along", "same bytes all along", 20, 0},
      {"0123456789abcdefXhij", "0123456789abcdefYhij", 20, 'X' - 'Y'},
  };
  for (const auto& r : rows)
    EXPECT_EQ(quillcore::memcmp(r.a, r.b, r.n), r.expected)
        << '"' << r.a << "\" \"" << r.b << "\" " << r.n;
}

TEST(BlockCompare, FindsTheFirstDifferenceAtEveryPositionAndAlignment) {
  // The alignment to 8 makes the offsets 0 to 3 the real misalignment of the blocks. The largest
  // use is 3 + 64 = 67 bytes, which fits in 80.
  alignas(8) unsigned char left[80];
  alignas(8) unsigned char right[80];
  for (unsigned a_offset = 0; a_offset < 4; ++a_offset) {
    for (unsigned b_offset = 0; b_offset < 4; ++b_offset) {
      for (unsigned n = 0; n <= 64; ++n) {
        unsigned char* a = left + a_offset;
        unsigned char* b = right + b_offset;
        // Multiplying by 7 gives 64 different values, so a comparison that pairs bytes from
        // shifted positions finds a difference where there is none.
        for (unsigned i = 0; i < n; ++i) a[i] = b[i] = static_cast<unsigned char>(i * 7 + 1);
        ASSERT_EQ(quillcore::memcmp(a, b, n), 0) << n;
        for (unsigned at = 0; at < n; ++at) {
          // A second difference after the first must not decide the result.
          b[at] = static_cast<unsigned char>(a[at] + 0x90);
          // The later difference points the other way in many rounds: at position 0 the bytes are
          // 1 and 0x91, giving -144, while the next pair alone would give +1.
          if (at + 1 < n) a[at + 1] = static_cast<unsigned char>(b[at + 1] + 1);
          int expected = int{a[at]} - int{b[at]};
          ASSERT_EQ(quillcore::memcmp(a, b, n), expected)
              << "offsets " << a_offset << ',' << b_offset << " n " << n << " at " << at;
          // Each side is restored from the one that was not changed at that position, so the next
          // round starts with equal blocks again.
          b[at] = a[at];
          if (at + 1 < n) a[at + 1] = b[at + 1];
        }
      }
    }
  }
}

// Two pages, each between inaccessible pages, so that reading a byte before or after a block
// that touches a page's edge faults.
class guarded_pages {
 public:
  // Maps five pages in one piece and then closes pages 0, 2 and 4. With pages of 4096 bytes the
  // usable ones start at 4096 and 12288.
  guarded_pages() {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* mapping = mmap(nullptr, 5 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                         -1, 0);
    if (mapping == MAP_FAILED) std::abort();
    base_ = static_cast<unsigned char*>(mapping);
    for (std::size_t guard : {0, 2, 4}) mprotect(base_ + guard * page_, page_, PROT_NONE);
  }
  ~guarded_pages() { munmap(base_, 5 * page_); }
  unsigned char* first_page() const { return base_ + page_; }
  unsigned char* second_page() const { return base_ + 3 * page_; }
  std::size_t page_size() const { return page_; }

 private:
  std::size_t page_ = 0;
  unsigned char* base_ = nullptr;
};

TEST(BlockCompare, ReadsNoByteOutsideBlocksThatTouchAGuardPage) {
  guarded_pages pages;
  const std::size_t page = pages.page_size();
  // Lengths up to 48 with the end fixed at the guard page give each alignment of the start, since
  // the start moves back by one byte per step.
  for (unsigned n = 0; n <= 48; ++n) {
    for (unsigned shift = 0; shift < 4; ++shift) {
      // Blocks ending at their page's end (with every alignment of their starts), and blocks
      // starting at their page's start.
      unsigned char* ending_a = pages.first_page() + page - n;
      unsigned char* ending_b = pages.second_page() + page - n;
      unsigned char* starting_a = pages.first_page();
      // The shift moves just one of the two blocks, so the pair is tested with equal and with
      // different alignment.
      unsigned char* starting_b = pages.second_page() + shift;
      if (shift != 0 && n + shift > page) continue;
      for (unsigned i = 0; i < n; ++i) {
        ending_a[i] = ending_b[i] = static_cast<unsigned char>(i + 3);
      }
      EXPECT_EQ(quillcore::memcmp(ending_a, ending_b, n), 0) << n;
      if (n > 0) {
        // The other bytes are at most 50, so 0xFF in the last place makes the left block the
        // smaller one. The byte next to the guard page has to be read to get -1.
        ending_b[n - 1] = 0xFF;
        EXPECT_EQ(sign(quillcore::memcmp(ending_a, ending_b, n)), -1) << n;
        ending_b[n - 1] = ending_a[n - 1];
      }
      std::memset(starting_a, 'q', n);
      std::memset(starting_b, 'q', n);
      EXPECT_EQ(quillcore::memcmp(starting_a, starting_b, n), 0) << n;
      // The swapped call puts the shifted block on the left, so both arguments are tried in the
      // unaligned role.
      EXPECT_EQ(quillcore::memcmp(starting_b, starting_a, n), 0) << n;
    }
  }
}

// ---- xgetcwd ---------------------------------------------------------------------------------

TEST(Xgetcwd, GivesTheWorkingDirectoryInANewBlock) {
  test_support::temporary_directory directory;
  // Runs in a child because chdir applies to the whole process and would move the later tests too.
  // A failed setup exits without output, so the comparison with "same" fails.
  auto result = test_support::run_in_child([&] {
    if (chdir(directory.path().c_str()) != 0) std::_Exit(10);
    char* cwd = quillcore::xgetcwd();
    // The temporary path may lead through a symbolic link, while the working directory is reported
    // with links resolved, so the comparison needs the resolved path.
    char* real = realpath(directory.path().c_str(), nullptr);
    std::fputs(cwd && real && std::strcmp(cwd, real) == 0 ? "same" : "different", stdout);
    std::free(cwd);
    std::free(real);
  });
  EXPECT_EQ(result.out, "same");
}

TEST(Xgetcwd, GrowsTheBufferForAPathLongerThanTheMaximum) {
  // Nested directories whose path is longer than PATH_MAX + 2, the first buffer size.
  test_support::temporary_directory directory;
  auto result = test_support::run_in_child([&] {
    if (chdir(directory.path().c_str()) != 0) std::_Exit(10);
    const std::string component(200, 'd');
    std::string expected = realpath(".", nullptr);
    // Each level adds 201 characters. With PATH_MAX at 4096 and a start of 20 characters, the loop
    // ends after 21 levels at 4241, just past the limit of 4196.
    while (expected.size() <= PATH_MAX + 100) {
      // Goes down one relative level at a time, because the system refuses a single path argument
      // longer than PATH_MAX.
      if (mkdir(component.c_str(), 0700) != 0 || chdir(component.c_str()) != 0) std::_Exit(11);
      expected += "/" + component;
    }
    errno = 0;
    char* cwd = quillcore::xgetcwd();
    if (cwd == nullptr)
      std::printf("null errno %d", errno);
    else
      std::fputs(cwd == expected ? "same" : "different", stdout);
    std::free(cwd);
  });
  EXPECT_EQ(result.out, "same");
}

TEST(Xgetcwd, GivesNullWithTheErrorWhenTheDirectoryIsGone) {
  test_support::temporary_directory directory;
  const std::string gone = directory.file("gone");
  auto result = test_support::run_in_child([&] {
    // The child must enter the directory before removing it; it then stands in a directory without
    // a name, for which the system's call fails with ENOENT.
    if (mkdir(gone.c_str(), 0700) != 0 || chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0)
      std::_Exit(10);
    errno = 0;
    char* cwd = quillcore::xgetcwd();
    std::printf("%s %s", cwd == nullptr ? "null" : cwd, errno == ENOENT ? "ENOENT" : "other");
  });
  EXPECT_EQ(result.out, "null ENOENT");
}

}  // namespace
