// The token and line readers over every kind of stream, and the system description, host name,
// clock setter and the calls this platform cannot answer, each case worked out from the rules
// of the behaviour. The version numbers and the clock come through the platform's seams: no
// test here sets the machine's clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "allocator_seam.h"
#include "child_process.h"
#include "quillcore.h"
#include "system_clock.h"
#include "system_seams.h"
#include "system_version.h"
#include "time_conversion.h"
#include "time_zone_seam.h"

// POSIX leaves the declaration of this variable to the program. The test that starts a second run
// of this binary copies its entries.
extern char** environ;

namespace {

using namespace std::string_literals;

using test_support::environment_variable;

// ---- Streams ------------------------------------------------------------------------------------

enum class stream_kind { memory, temporary_file, pipe };
// The kinds differ in what lies beneath stdio: plain memory, a seekable descriptor, and a pipe
// that cannot seek. Results that agree on the three do not depend on seeking.
constexpr stream_kind every_stream_kind[] = {stream_kind::memory, stream_kind::temporary_file,
                                             stream_kind::pipe};

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a kind is added.
const char* name_of(stream_kind kind) {
  switch (kind) {
    case stream_kind::memory: return "fmemopen";
    case stream_kind::temporary_file: return "tmpfile";
    case stream_kind::pipe: return "pipe";
  }
  return "?";
}

// A read-only stream of the given bytes (at most a pipe's capacity), closed when it dies.
// Read-only, so that a write makes a failure that sets the error indicator on every kind.
class given_stream {
 public:
  // When a system call fails, stream_ can stay null, so tests check get() before reading where
  // they need a clear failure.
  given_stream(stream_kind kind, std::string bytes) : bytes_(std::move(bytes)) {
    switch (kind) {
      case stream_kind::memory:
        // fmemopen reads straight from bytes_, which therefore has to be a member that outlives
        // the stream. The length is passed explicitly, so NUL bytes are read like others.
        stream_ = fmemopen(bytes_.data(), bytes_.size(), "r");
        break;
      case stream_kind::temporary_file: {
        std::FILE* file = std::tmpfile();
        if (file == nullptr) break;
        std::fwrite(bytes_.data(), 1, bytes_.size(), file);
        std::fflush(file);
        // tmpfile gives a stream open for writing too, so the descriptor is duplicated and wrapped
        // again as read-only. The duplicate keeps the file's data alive after fclose, and it
        // shares the file offset, which stands at the end after the writing; hence the lseek back
        // to 0 before reading.
        int descriptor = dup(fileno(file));
        std::fclose(file);
        lseek(descriptor, 0, SEEK_SET);
        stream_ = fdopen(descriptor, "r");
        break;
      }
      case stream_kind::pipe: {
        int ends[2];
        if (::pipe(ends) != 0) break;
        std::size_t written = 0;
        // The bytes are written before there is a reader, so more than the pipe's capacity would
        // block here for good. The loop covers writes that take only part of the bytes.
        while (written < bytes_.size()) {
          ssize_t count = write(ends[1], bytes_.data() + written, bytes_.size() - written);
          if (count <= 0) break;
          written += static_cast<std::size_t>(count);
        }
        // Without closing the write end, the reader would wait for more bytes instead of meeting
        // the end of the stream.
        close(ends[1]);
        stream_ = fdopen(ends[0], "r");
        break;
      }
    }
  }
  ~given_stream() {
    if (stream_ != nullptr) std::fclose(stream_);
  }
  given_stream(const given_stream&) = delete;
  given_stream& operator=(const given_stream&) = delete;

  std::FILE* get() const { return stream_; }

  // Sets the error indicator by a write that must fail, leaving the bytes to read unchanged.
  void set_error_indicator() {
    // The stream is open for reading only, so stdio refuses the byte and sets the indicator
    // without touching the data still to be read.
    std::fputc('!', stream_);
    ASSERT_TRUE(std::ferror(stream_)) << "the failed write did not set the error indicator";
  }

 private:
  std::string bytes_;
  std::FILE* stream_ = nullptr;
};

// A device that hands out one byte per read and fails at byte fail_at: once (the later reads go
// on from there) or for good.
struct failing_device {
  // A failed read does not advance position, so with fails_once the next read delivers the very
  // byte at fail_at and nothing is lost. The failed flag matters only in that mode.
  std::string bytes;
  std::size_t fail_at;
  bool fails_once;
  std::size_t position = 0;
  bool failed = false;
};

// The result follows the fopencookie rules: -1 for an error, 0 for the end, otherwise the number
// of bytes. Handing out a single byte however much is asked keeps stdio from buffering past the
// failing place, so the reader meets the error after exactly fail_at bytes.
ssize_t read_failing_device(void* cookie, char* buffer, std::size_t size) {
  auto* device = static_cast<failing_device*>(cookie);
  // The failure is tested before the end of the bytes, so a fail_at equal to the length gives an
  // error there and not an end.
  if (device->position == device->fail_at && !(device->fails_once && device->failed)) {
    device->failed = true;
    errno = EIO;
    return -1;
  }
  if (device->position >= device->bytes.size() || size == 0) return 0;
  buffer[0] = device->bytes[device->position++];
  return 1;
}

// The stream holds the address of device_, so the object must stay where it is while the stream is
// open. That rules out copies, and the destructor closes the stream before the device goes away.
class failing_stream {
 public:
  failing_stream(std::string bytes, std::size_t fail_at, bool fails_once)
      : device_{std::move(bytes), fail_at, fails_once} {
    // The callbacks other than read stay null: the device takes no writes and no seeks, and there
    // is nothing to release on close because the object owns it.
    cookie_io_functions_t functions{};
    functions.read = read_failing_device;
    stream_ = fopencookie(&device_, "r", functions);
  }
  ~failing_stream() {
    if (stream_ != nullptr) std::fclose(stream_);
  }
  failing_stream(const failing_stream&) = delete;
  failing_stream& operator=(const failing_stream&) = delete;
  std::FILE* get() const { return stream_; }

 private:
  failing_device device_;
  std::FILE* stream_ = nullptr;
};

// Shows bytes with the unprintable ones escaped.
std::string shown(const std::string& bytes) {
  std::string out;
  // Reading the bytes as unsigned char makes 0xFF print as \xff; a negative char would be widened
  // and print as \xffffffff. The backslash is escaped too, so a real NUL and the four characters
  // \x00 cannot look the same in a message.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
  }
  return out;
}

// ---- Token reader -------------------------------------------------------------------------------

constexpr const char* remembered = nullptr;  // a null delimiter text: the previous call's set

// One expected readtoken call. The buffer size is part of the expectation, so growth that comes
// too early, too late or by another step fails even when the token is right.
struct token_call {
  const char* delimiters;            // copied into a block of its exact size for the call
  int delimiter_count;               // deliberately unrelated to the text: it must not matter
  std::optional<std::string> token;  // nullopt: -1, the end of the stream
  int size_after;                    // tb.size after the call
};

struct token_case {
  const char* what;
  std::string bytes;
  std::vector<token_call> calls;
};

std::string repeated(char c, std::size_t count) { return std::string(count, c); }

// Calls readtoken with a delimiter text in a block of exactly its size that is freed right
// after the call, so that a reader that keeps the caller's pointer or reads past its NUL is
// caught by the sanitizers, and every call's text lies at a new address.
int read_token_with_copied_delimiters(std::FILE* stream, const char* delimiters, int count,
                                      quillcore::tokenbuffer* tb) {
  // Null has a meaning of its own, the remembered set, so it is passed on and not copied.
  if (delimiters == nullptr) return quillcore::readtoken(stream, nullptr, count, tb);
  std::size_t length = std::strlen(delimiters) + 1;
  char* copy = static_cast<char*>(std::malloc(length));
  std::memcpy(copy, delimiters, length);
  int result = quillcore::readtoken(stream, copy, count, tb);
  // Wiping the block before freeing it means that a kept pointer would find NULs and not the old
  // delimiters, even in a run without sanitizers.
  std::memset(copy, 0, length);
  std::free(copy);
  return result;
}

// The calls share one stream and one buffer, so each starts where the one before stopped and with
// the size it left. A failed ASSERT here leaves only this function; the calling test goes on and
// still frees its buffer.
void run_token_calls(std::FILE* stream, const std::vector<token_call>& calls,
                     quillcore::tokenbuffer* tb, const std::string& where) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const token_call& call = calls[i];
    int length = read_token_with_copied_delimiters(stream, call.delimiters, call.delimiter_count,
                                                   tb);
    std::string at = where + ", call " + std::to_string(i + 1);
    if (call.token) {
      // The length must be right before the next line builds a string from it: a -1 turned into a
      // size would be enormous.
      ASSERT_EQ(length, static_cast<int>(call.token->size())) << at;
      EXPECT_EQ(shown(std::string(tb->buffer, static_cast<std::size_t>(length))),
                shown(*call.token))
          << at;
      // The NUL is not counted in the returned length, so it is checked apart from the token's
      // bytes.
      EXPECT_EQ(tb->buffer[length], '\0') << at << ": no NUL after the token";
    } else {
      EXPECT_EQ(length, -1) << at;
    }
    EXPECT_EQ(tb->size, call.size_after) << at;
  }
}

// A token fits when its length plus the NUL is at most the size; otherwise the size s becomes 3 *
// (s / 2) + 3 with integer division. From 20 that gives 33, then 3 * 16 + 3 = 51, then 3 * 25 + 3
// = 78, then 120. So 32 bytes still fit in 33, while 33 bytes need 51. The first call of a row
// must name its set, since a null text would take over the set of the row before.
const std::vector<token_case>& token_cases() {
  static const std::vector<token_case> cases = {
      {"leading and repeated delimiters are skipped and make no empty tokens; the end stays",
       "  ,ab,, ,cd , ",
       {{" ,", 2, "ab", 20}, {" ,", 2, "cd", 20}, {" ,", 2, std::nullopt, 20},
        {" ,", 2, std::nullopt, 20}}},
      {"a stream that ends right after a token gives it, then -1",
       "ab",
       {{" ", 1, "ab", 20}, {" ", 1, std::nullopt, 20}}},
      {"a stream of delimiters only has no token", " \t\n \n", {{" \t\n", 3, std::nullopt, 20}}},
      {"an empty stream has no token", "", {{",", 1, std::nullopt, 20}}},
      {"NUL and 0xFF bytes are token bytes",
       "\0a\xff b\0"s,
       {{" ", 1, "\0a\xff"s, 20}, {" ", 1, "b\0"s, 20}, {" ", 1, std::nullopt, 20}}},
      {"0xFF is a delimiter like any byte; NUL beside it is not",
       "a\xff\xff"
       "b\0c\xff"s,
       {{"\xff", 1, "a", 20}, {"\xff", 1, "b\0c"s, 20}, {"\xff", 1, std::nullopt, 20}}},
      {"bytes above 0x7F are delimiters by their own value",
       "a\x80" "b\xff" "c\xfe" "d",
       {{"\x80\xfe", 2, "a", 20}, {"\x80\xfe", 2, "b\xff" "c", 20}, {remembered, 2, "d", 20}}},
      {"with an empty set NUL is still no delimiter",
       "a\0b"s,
       {{"", 0, "a\0b"s, 20}, {"", 0, std::nullopt, 20}}},
      {"a shorter set with the same first byte rebuilds the table",
       "a;b,c;d",
       {{",;", 1, "a", 20}, {",", 1, "b", 20}, {",", 1, "c;d", 20}, {",", 1, std::nullopt, 20}}},
      {"a longer set with the same first byte rebuilds the table",
       "a;b,c;d",
       {{",", 1, "a;b", 20}, {",;", 1, "c", 20}, {remembered, 1, "d", 20},
        {remembered, 1, std::nullopt, 20}}},
      {"a count beyond the text's NUL is not used",
       "x:y:z;w",
       {{":", 100, "x", 20}, {";", 100, "y:z", 20}, {";", 100, "w", 20}}},
      {"a count of 0 still lets a changed set rebuild the table",
       "a b,c d",
       {{" ", 0, "a", 20}, {",", 0, "b", 20}, {",", 0, "c d", 20}}},
      {"a negative count is not used either",
       "a b,c d",
       {{" ", -1, "a", 20}, {",", -1, "b", 20}, {" ", -1, "c", 20}}},
      {"a null text keeps the previous set",
       "a,b c,d",
       {{",", 1, "a", 20}, {remembered, 0, "b c", 20}, {remembered, 5, "d", 20},
        {remembered, 0, std::nullopt, 20}}},
      {"an empty set after a non-empty one marks nothing",
       "a b c",
       {{" ", 1, "a", 20}, {"", 0, "b c", 20}}},
      {"a token of 19 bytes fits in the first 20", repeated('x', 19),
       {{" ", 1, repeated('x', 19), 20}, {" ", 1, std::nullopt, 20}}},
      {"a token of 20 bytes grows the buffer to 33 before its NUL", repeated('x', 20),
       {{" ", 1, repeated('x', 20), 33}, {" ", 1, std::nullopt, 33}}},
      {"the buffer grows by 3 * (size / 2) + 3 and never shrinks",
       repeated('a', 5) + " " + repeated('b', 19) + " " + repeated('c', 20) + " " +
           repeated('d', 32) + " " + repeated('e', 33) + " " + repeated('f', 50) + " " +
           repeated('g', 51) + " " + repeated('h', 77) + " " + repeated('i', 78) + " " +
           repeated('j', 3),
       {{" ", 1, repeated('a', 5), 20},
        {" ", 1, repeated('b', 19), 20},
        {" ", 1, repeated('c', 20), 33},
        {" ", 1, repeated('d', 32), 33},
        {" ", 1, repeated('e', 33), 51},
        {" ", 1, repeated('f', 50), 51},
        {" ", 1, repeated('g', 51), 78},
        {" ", 1, repeated('h', 77), 78},
        {" ", 1, repeated('i', 78), 120},
        {" ", 1, repeated('j', 3), 120},
        {" ", 1, std::nullopt, 120}}},
      // 20 33 51 78 120 183 276 417 627 942 1416 2127 3192 4791 7188
      {"a long token climbs every step of the growth", repeated('l', 4790) + "\n" +
           repeated('m', 4791) + "\n" + repeated('n', 5000),
       {{"\n", 1, repeated('l', 4790), 4791}, {"\n", 1, repeated('m', 4791), 7188},
        {"\n", 1, repeated('n', 5000), 7188}}},
  };
  return cases;
}

// Each row gets a new stream and a new buffer, so sizes start again at 20. The remembered
// delimiter set is not reset between rows.
TEST(ReadTokenFromRules, ReadsTokensOverEveryKindOfStream) {
  for (stream_kind kind : every_stream_kind) {
    for (const token_case& row : token_cases()) {
      given_stream stream(kind, row.bytes);
      ASSERT_NE(stream.get(), nullptr);
      quillcore::tokenbuffer tb;
      quillcore::init_tokenbuffer(&tb);
      ASSERT_EQ(tb.size, 20);
      run_token_calls(stream.get(), row.calls, &tb, std::string(name_of(kind)) + ": " + row.what);
      std::free(tb.buffer);
    }
  }
}

// Reading "ab" takes the first comma with it. The second comma is still in the stream, so code
// that goes on with fgetc sees it next and then the 'c'.
TEST(ReadTokenFromRules, ConsumesTheDelimiterAfterATokenAndNothingMore) {
  for (stream_kind kind : every_stream_kind) {
    given_stream stream(kind, "ab,,cd");
    quillcore::tokenbuffer tb;
    quillcore::init_tokenbuffer(&tb);
    EXPECT_EQ(quillcore::readtoken(stream.get(), ",", 1, &tb), 2) << name_of(kind);
    EXPECT_EQ(std::fgetc(stream.get()), ',') << name_of(kind);
    EXPECT_EQ(std::fgetc(stream.get()), 'c') << name_of(kind);
    std::free(tb.buffer);
  }
}

// The set is remembered as a copy of its bytes: a caller may change its text after the call.
TEST(ReadTokenFromRules, ReadsTheSetFromTheTextNotFromItsAddress) {
  given_stream stream(stream_kind::memory, "a:b;c:d;e");
  quillcore::tokenbuffer tb;
  quillcore::init_tokenbuffer(&tb);
  char delimiters[] = ":";
  EXPECT_EQ(quillcore::readtoken(stream.get(), delimiters, 1, &tb), 1);  // "a"
  // The address stays the same while the byte changes from ':' to ';'. A reader that compared
  // addresses would keep splitting at ':' and return "c" where "c:d" is expected below.
  delimiters[0] = ';';
  EXPECT_EQ(quillcore::readtoken(stream.get(), delimiters, 1, &tb), 1);  // "b", ':' no longer
  EXPECT_STREQ(tb.buffer, "b");
  EXPECT_EQ(quillcore::readtoken(stream.get(), delimiters, 1, &tb), 3);
  EXPECT_STREQ(tb.buffer, "c:d");
  delimiters[0] = 'x';
  EXPECT_EQ(quillcore::readtoken(stream.get(), nullptr, 1, &tb), 1) << "the copy of ';' is kept";
  EXPECT_STREQ(tb.buffer, "e");
  std::free(tb.buffer);
}

// Like token_case, but the caller supplies the buffer, so growth starts from a size other than 20.
struct caller_buffer_case {
  const char* what;
  int size;  // 0: a null buffer
  std::string bytes;
  std::vector<token_call> calls;
};

// The same growth rule from small sizes: 0 gives 3, 3 gives 6, 6 gives 12 and 12 gives 21. "abc"
// needs 4 bytes with its NUL, so 3 is not enough and the size ends at 6. A null buffer is
// allocated even when no token follows.
TEST(ReadTokenFromRules, GrowsACallersSmallOrNullBuffer) {
  const caller_buffer_case cases[] = {
      {"a null buffer grows to 3 even at the end of the stream", 0, "",
       {{" ", 1, std::nullopt, 3}}},
      {"a null buffer grows 0, 3, 6", 0, "abc", {{" ", 1, "abc", 6}}},
      {"a 1-byte buffer grows 1, 3, 6, 12, then 21", 1, "abcdefghijk abcdefghijkl",
       {{" ", 1, "abcdefghijk", 12}, {" ", 1, "abcdefghijkl", 21}}},
  };
  for (const caller_buffer_case& row : cases) {
    given_stream stream(stream_kind::memory, row.bytes);
    // The block is one byte long whatever the row says, so rows here may only use size 0 or 1.
    char* buffer = row.size == 0 ? nullptr : static_cast<char*>(std::malloc(1));
    quillcore::tokenbuffer tb{row.size, buffer};
    run_token_calls(stream.get(), row.calls, &tb, row.what);
    EXPECT_NE(tb.buffer, nullptr) << row.what;
    std::free(tb.buffer);
  }
}

// The delimiter table is process state, so the first call of a process is seen in a new run of
// this program that runs only this test.
TEST(ReadTokenFromRules, NullDelimitersBeforeAnyCallMeanTheEmptySet) {
  // The variable tells the two runs apart. Without it the test starts this binary again, filtered
  // to this one test and with the variable set; with it the test does the real check below.
  if (std::getenv("QUILL_FIRST_TOKEN_READ") == nullptr) {
    test_support::program_invocation invocation;
    invocation.path = "/proc/self/exe";
    invocation.argv = {
        "quillcore_tests",
        "--gtest_filter=ReadTokenFromRules.NullDelimitersBeforeAnyCallMeanTheEmptySet"};
    for (char** entry = environ; *entry != nullptr; ++entry) invocation.env.push_back(*entry);
    invocation.env.push_back("QUILL_FIRST_TOKEN_READ=1");
    test_support::process_result result = test_support::run_program(invocation);
    EXPECT_TRUE(result.exited && result.status == 0) << test_support::describe(result);
    // A filter that matches nothing also exits with status 0, so the line that one test passed is
    // needed as well. The filter text above has to follow a renaming of this test.
    EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos)
        << test_support::describe(result);
    return;
  }
  given_stream stream(stream_kind::memory, "a b,c\td\0e\nf"s);
  quillcore::tokenbuffer tb;
  quillcore::init_tokenbuffer(&tb);
  // The 11 bytes include a blank, a comma, a tab, a NUL and a newline. They come back as one
  // token, so none of them is a delimiter by default.
  ASSERT_EQ(quillcore::readtoken(stream.get(), nullptr, 0, &tb), 11);
  EXPECT_EQ(std::string(tb.buffer, 11), "a b,c\td\0e\nf"s);
  EXPECT_EQ(quillcore::readtoken(stream.get(), nullptr, 0, &tb), -1);
  std::free(tb.buffer);
}

// The error cuts the token short, and the bytes before it are returned as a token. A reader that
// meets the error before the first byte of a token returns -1, as at the end.
TEST(ReadTokenFromRules, AReadErrorEndsATokenAsTheEndDoesAndAnEarlierOneEndsNothing) {
  {
    // The device fails after 'a', so "ab" arrives as two tokens, "a" and "b". Nothing is lost,
    // because the next call reads on from 'b'.
    failing_stream stream("ab cd", 1, /*fails_once=*/true);
    quillcore::tokenbuffer tb;
    quillcore::init_tokenbuffer(&tb);
    run_token_calls(stream.get(), {{" ", 1, "a", 20}, {" ", 1, "b", 20}, {" ", 1, "cd", 20},
                                   {" ", 1, std::nullopt, 20}},
                    &tb, "a device that fails once after 'a'");
    std::free(tb.buffer);
  }
  {
    // Position 4 lies between 'c' and 'd': "ab" is whole, "c" is cut off by the error, and the
    // next call gets no byte at all.
    failing_stream stream("ab cd", 4, /*fails_once=*/false);
    quillcore::tokenbuffer tb;
    quillcore::init_tokenbuffer(&tb);
    run_token_calls(stream.get(),
                    {{" ", 1, "ab", 20}, {" ", 1, "c", 20}, {" ", 1, std::nullopt, 20}},
                    &tb, "a device that fails for good after 'c'");
    EXPECT_TRUE(std::ferror(stream.get()));
    std::free(tb.buffer);
  }
  for (stream_kind kind : every_stream_kind) {
    given_stream stream(kind, "ab cd");
    // ferror is true before the first read here. A reader that took it for the end, instead of
    // looking at what the read returned, would give no token.
    stream.set_error_indicator();
    quillcore::tokenbuffer tb;
    quillcore::init_tokenbuffer(&tb);
    run_token_calls(stream.get(),
                    {{" ", 1, "ab", 20}, {" ", 1, "cd", 20}, {" ", 1, std::nullopt, 20}},
                    &tb, std::string(name_of(kind)) + " with the error indicator set before");
    std::free(tb.buffer);
  }
}

// The call is expected to end its process, so it runs in a child. Two values show that the exit
// status is taken from xmalloc_exit_failure and not fixed.
TEST(ReadTokenFromRules, EndsTheProcessWhenTheBufferCannotGrow) {
  for (int status : {1, 3}) {
    test_support::process_result result = test_support::run_in_child([status] {
      quillcore::set_program_name("reader");
      quillcore::xmalloc_exit_failure = status;
      given_stream stream(stream_kind::memory, repeated('x', 25));
      quillcore::tokenbuffer tb;
      quillcore::init_tokenbuffer(&tb);
      // The allocator starts failing only after init_tokenbuffer has its first 20 bytes, so the
      // failure falls in the growth that the 25-byte token needs.
      test_support::replaced_allocator failing(test_support::failing_allocator());
      quillcore::readtoken(stream.get(), " ", 1, &tb);
      // This text reaches the output only if readtoken comes back; the empty output expected below
      // proves that it did not.
      std::fputs("returned", stdout);
    });
    EXPECT_TRUE(result.exited) << test_support::describe(result);
    EXPECT_EQ(result.status, status) << test_support::describe(result);
    EXPECT_EQ(result.err, "reader: Memory exhausted\n") << test_support::describe(result);
    EXPECT_EQ(result.out, "");
  }
}

// With xmalloc_exit_failure 0 the allocators return null after the message, and the readers
// give up without losing their caller's storage.
TEST(ReadTokenFromRules, GivesUpWithoutLosingStorageWhenTheAllocatorsMayReturnNull) {
  test_support::process_result result = test_support::run_in_child([] {
    quillcore::set_program_name("reader");
    quillcore::xmalloc_exit_failure = 0;
    given_stream long_token(stream_kind::memory, repeated('x', 25));
    quillcore::tokenbuffer tb;
    quillcore::init_tokenbuffer(&tb);
    // The address is kept to show afterwards that the failed growth left the buffer where it was
    // and did not free or replace it.
    char* first = tb.buffer;
    // The 7 is a leftover value: init_tokenbuffer has to overwrite it with 0 when it gets no
    // block, so that size and buffer agree.
    quillcore::tokenbuffer unmade{7, nullptr};
    int length, count;
    // Both pointers start out non-null, so the nulls printed at the end can only have been stored
    // by readtokens.
    char** tokens = &first;
    int* lengths = &length;
    {
      // The failing allocator lives only in this block, so the printing and the free below run
      // with the previous one back in place.
      test_support::replaced_allocator failing(test_support::failing_allocator());
      length = quillcore::readtoken(long_token.get(), " ", 1, &tb);
      quillcore::init_tokenbuffer(&unmade);
      given_stream list(stream_kind::memory, "a b");
      count = quillcore::readtokens(list.get(), 0, " ", 1, &tokens, &lengths);
    }
    std::printf("%d %d %s | %d %s | %d %s %s", length, tb.size,
                tb.buffer == first ? "kept" : "moved", unmade.size, unmade.buffer == nullptr ? "null" : "block", count,
                tokens == nullptr ? "null" : "?", lengths == nullptr ? "null" : "?");
    std::free(tb.buffer);
  });
  EXPECT_TRUE(result.exited && result.status == 0) << test_support::describe(result);
  EXPECT_EQ(result.out, "-1 20 kept | 0 null | -1 null null");
  EXPECT_NE(result.err.find("reader: Memory exhausted\n"), std::string::npos);
}

// ---- readtokens ---------------------------------------------------------------------------------

struct token_list_case {
  const char* what;
  std::string bytes;
  int expected;
  std::vector<std::string> tokens;
};

// Tokens t0, t1 and so on, with two blanks after each number divisible by 3 and one after the
// others: three tokens give "t0  t1 t2  " less the second blank at the end, since 2 is not
// divisible by 3. The list thus holds repeated delimiters and ends with one.
std::string numbered_tokens(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += "t" + std::to_string(i) + (i % 3 == 0 ? "  " : " ");
  return bytes;
}

std::vector<std::string> numbered_token_list(int count) {
  std::vector<std::string> tokens;
  for (int i = 0; i < count; ++i) tokens.push_back("t" + std::to_string(i));
  return tokens;
}

// The expected count is only an estimate: zero, negative, too small and too large values must give
// the same list. Both arrays end in a marker behind the last token, a null pointer for the tokens
// and -1 for the lengths, so n tokens take n + 1 entries.
TEST(ReadTokensFromRules, ListsEveryTokenWithItsLengthWithAndWithoutAnExpectedCount) {
  const std::vector<std::string> three = {"a", "bb", "ccc"};
  // The counts sit at the edges of the room: 63 tokens and the end marker fill 64 entries exactly,
  // while 64 tokens leave no entry for the marker. 200 tokens outgrow 64 and then 128.
  const token_list_case cases[] = {
      {"three tokens as expected", " a bb  ccc ", 3, three},
      {"three tokens with no estimate", " a bb  ccc ", 0, three},
      {"three tokens with a negative estimate", " a bb  ccc ", -7, three},
      {"three tokens beyond an estimate of 1", " a bb  ccc ", 1, three},
      {"three tokens below an estimate of 100", " a bb  ccc ", 100, three},
      {"no token at all", "   ", 0, {}},
      {"an empty stream with an estimate", "", 5, {}},
      {"ten tokens from room for four", numbered_tokens(10), 3, numbered_token_list(10)},
      {"63 tokens with an estimate of 63", numbered_tokens(63), 63,
       numbered_token_list(63)},
      {"64 tokens fill the first 64 entries", numbered_tokens(64), 0, numbered_token_list(64)},
      {"200 tokens double the room twice", numbered_tokens(200), 0, numbered_token_list(200)},
      {"NUL and 0xFF bytes are copied with the token", "a\0b \xff\xff c\0"s, 2,
       {"a\0b"s, "\xff\xff", "c\0"s}},
  };
  for (stream_kind kind : every_stream_kind) {
    for (const token_list_case& row : cases) {
      // The length array is optional, and passing null for it must not change the tokens.
      for (bool with_lengths : {true, false}) {
        std::string where = std::string(name_of(kind)) + ": " + row.what +
                            (with_lengths ? "" : " (no length array)");
        given_stream stream(kind, row.bytes);
        char** tokens = nullptr;
        int* lengths = nullptr;
        int count = quillcore::readtokens(stream.get(), row.expected, " ", 1, &tokens,
                                          with_lengths ? &lengths : nullptr);
        ASSERT_EQ(count, static_cast<int>(row.tokens.size())) << where;
        ASSERT_NE(tokens, nullptr) << where;
        for (int i = 0; i < count; ++i) {
          const std::string& want = row.tokens[static_cast<std::size_t>(i)];
          // One byte more than the token is compared, so the NUL behind it is checked together
          // with the contents.
          EXPECT_EQ(shown(std::string(tokens[i], want.size() + 1)), shown(want + '\0'))
              << where << ", token " << i;
          if (with_lengths) {
            EXPECT_EQ(lengths[i], static_cast<int>(want.size())) << where;
          }
          // The caller owns the tokens one by one as well as both arrays, so the strings are freed
          // before the array that leads to them. Without a length array, lengths is still null and
          // freeing it does nothing.
          std::free(tokens[i]);
        }
        EXPECT_EQ(tokens[count], nullptr) << where;
        if (with_lengths) {
          EXPECT_EQ(lengths[count], -1) << where;
        }
        std::free(tokens);
        std::free(lengths);
      }
    }
  }
}

// readtoken leaves "," as the remembered set, and readtokens then passes ";". "b c" and "d e" come
// back whole, and the split at the semicolons shows that the table was rebuilt between the two
// functions.
TEST(ReadTokensFromRules, UsesAndChangesTheSameRememberedSetAsReadtoken) {
  given_stream stream(stream_kind::memory, "a,b c;d e;f");
  quillcore::tokenbuffer tb;
  quillcore::init_tokenbuffer(&tb);
  ASSERT_EQ(read_token_with_copied_delimiters(stream.get(), ",", 1, &tb), 1);  // "a"
  char** tokens = nullptr;
  int count = quillcore::readtokens(stream.get(), 0, ";", 1, &tokens, nullptr);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(tokens[0], "b c");
  EXPECT_STREQ(tokens[1], "d e");
  EXPECT_STREQ(tokens[2], "f");
  for (int i = 0; i < count; ++i) std::free(tokens[i]);
  std::free(tokens);
  std::free(tb.buffer);
}

// An estimate whose room does not fit in an int either works or ends the process as the
// allocators do; it never overflows.
TEST(ReadTokensFromRules, TheLargestEstimateEitherWorksOrEndsTheProcessCleanly) {
  // INT_MAX tokens plus the end marker are one more than an int can hold, and the pointers for
  // them take many gigabytes. Whether the machine grants that differs, so both results are
  // accepted, and the child keeps an exit from ending the test program.
  test_support::process_result result = test_support::run_in_child([] {
    quillcore::set_program_name("reader");
    given_stream stream(stream_kind::memory, "a b");
    char** tokens = nullptr;
    int count = quillcore::readtokens(stream.get(), INT_MAX, " ", 1, &tokens, nullptr);
    // The third entry is the end marker. Reading it shows that the list is closed right after its
    // two tokens and not only at the end of the huge array.
    std::printf("%d %s %s %s", count, tokens[0], tokens[1], tokens[2] == nullptr ? "end" : "?");
  });
  ASSERT_TRUE(result.exited) << test_support::describe(result);
  if (result.status == 0) EXPECT_EQ(result.out, "2 a b end");
  else EXPECT_EQ(result.err, "reader: Memory exhausted\n") << test_support::describe(result);
}

// ---- Line reader --------------------------------------------------------------------------------

enum class line_reader { getline, getdelim, getstr };

// For a result of -1 the bytes are not compared; the size still is, because the buffer may have
// been allocated or grown before the end was met.
struct line_call {
  int result;                  // the count, or -1
  std::string bytes;           // what lies from the offset on, before the NUL
  std::size_t size_after;      // *n after the call
};

struct line_case {
  const char* what;
  std::string stream_bytes;
  line_reader reader;
  int terminator;              // for getdelim and getstr
  std::vector<line_call> calls;
};

// Puts the three readers behind one signature so that a single table can drive them. getline
// ignores the terminator, and only getstr takes the offset. The final -2 is a result that no table
// expects.
int read_line(line_reader reader, char** line, std::size_t* n, std::FILE* stream, int terminator,
              std::size_t offset = 0) {
  switch (reader) {
    case line_reader::getline: return quillcore::getline(line, n, stream);
    case line_reader::getdelim: return quillcore::getdelim(line, n, terminator, stream);
    case line_reader::getstr: return quillcore::getstr(line, n, stream, terminator, offset);
  }
  return -2;
}

// The line pointer and its size are carried from call to call, as a caller's read loop does it, so
// a later short line finds the size an earlier long one left. The pointer must be non-null even
// after -1, since the buffer is allocated before the first read.
void run_line_calls(std::FILE* stream, line_reader reader, int terminator,
                    const std::vector<line_call>& calls, char** line, std::size_t* n,
                    const std::string& where) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const line_call& call = calls[i];
    std::string at = where + ", call " + std::to_string(i + 1);
    int result = read_line(reader, line, n, stream, terminator);
    ASSERT_EQ(result, call.result) << at;
    ASSERT_NE(*line, nullptr) << at;
    if (result >= 0) {
      // One byte beyond the result is compared to include the closing NUL.
      EXPECT_EQ(shown(std::string(*line, static_cast<std::size_t>(result) + 1)),
                shown(call.bytes + '\0'))
          << at;
    }
    EXPECT_EQ(*n, call.size_after) << at;
  }
}

// The length counts the newline and must be at least 1; a 0 would wrap around in the subtraction
// and ask for a huge string.
std::string line_of(char c, std::size_t length) { return repeated(c, length - 1) + "\n"; }

// Before reading a byte the buffer must have room for it and for the NUL. A 63-byte line with its
// newline fits in 64, because reading stops at the newline. A last line of 63 bytes without one
// grows the buffer to 128: one free byte is left, and the reader still has to try for another byte
// before it learns of the end.
TEST(LineReaderFromRules, ReadsLinesAndGrowsFromANullBufferOverEveryKindOfStream) {
  const line_case cases[] = {
      {"lines end at their newline, a last line without one ends at the end",
       "ab\n\ncd", line_reader::getline, '\n',
       {{3, "ab\n", 64}, {1, "\n", 64}, {2, "cd", 64}, {-1, "", 64}, {-1, "", 64}}},
      {"a last line with its newline, then the end", "ab\n", line_reader::getline, '\n',
       {{3, "ab\n", 64}, {-1, "", 64}}},
      {"an empty stream gives -1 after the first 64 bytes are allocated", "", line_reader::getline,
       '\n', {{-1, "", 64}}},
      {"NUL and 0xFF bytes are line bytes", "a\0\xff" "b\nc"s, line_reader::getline, '\n',
       {{5, "a\0\xff" "b\n"s, 64}, {1, "c", 64}}},
      {"the buffer grows 64, 128, 256 and never shrinks",
       line_of('a', 2) + line_of('b', 63) + line_of('c', 64) + line_of('d', 127) +
           line_of('e', 128) + line_of('f', 10),
       line_reader::getline, '\n',
       {{2, line_of('a', 2), 64},
        {63, line_of('b', 63), 64},
        {64, line_of('c', 64), 128},
        {127, line_of('d', 127), 128},
        {128, line_of('e', 128), 256},
        {10, line_of('f', 10), 256},
        {-1, "", 256}}},
      {"a line of 200 bytes grows the buffer from 64 to 128 to 256", line_of('x', 200),
       line_reader::getline, '\n', {{200, line_of('x', 200), 256}}},
      {"a last line of 62 bytes without newline fits in 64", repeated('y', 62),
       line_reader::getline, '\n', {{62, repeated('y', 62), 64}, {-1, "", 64}}},
      {"a last line of 63 bytes without newline grows at the end", repeated('y', 63),
       line_reader::getline, '\n', {{63, repeated('y', 63), 128}, {-1, "", 128}}},
      {"a long line doubles up to 8192", line_of('z', 4095) + line_of('z', 4096),
       line_reader::getline, '\n', {{4095, line_of('z', 4095), 4096},
                                    {4096, line_of('z', 4096), 8192}}},
      {"a NUL terminator ends records; newlines are record bytes", "ab\0c\nd\0\0e"s,
       line_reader::getdelim, '\0',
       {{3, "ab\0"s, 64}, {4, "c\nd\0"s, 64}, {1, "\0"s, 64}, {1, "e", 64}, {-1, "", 64}}},
      {"a 0xFF terminator given as 255", "a\nb\xff\xff" "c", line_reader::getdelim, 0xff,
       {{4, "a\nb\xff", 64}, {1, "\xff", 64}, {1, "c", 64}, {-1, "", 64}}},
      {"a 0xFF terminator given as a signed char", "a\nb\xff\xff" "c", line_reader::getdelim,
       static_cast<char>('\xff'),
       {{4, "a\nb\xff", 64}, {1, "\xff", 64}, {1, "c", 64}, {-1, "", 64}}},
      {"a terminator is taken as a byte: 0x10A is a newline", "ab\ncd", line_reader::getdelim,
       0x10a, {{3, "ab\n", 64}, {2, "cd", 64}}},
      {"getstr at offset 0 is getdelim", "ab;cd", line_reader::getstr, ';',
       {{3, "ab;", 64}, {2, "cd", 64}, {-1, "", 64}}},
  };
  for (stream_kind kind : every_stream_kind) {
    for (const line_case& row : cases) {
      // The stream and the null buffer are new for each row, so the sizes in the table start from
      // nothing, at 64.
      given_stream stream(kind, row.stream_bytes);
      char* line = nullptr;
      std::size_t n = 0;
      run_line_calls(stream.get(), row.reader, row.terminator, row.calls, &line, &n,
                     std::string(name_of(kind)) + ": " + row.what);
      std::free(line);
    }
  }
}

struct caller_line_case {
  const char* what;
  std::size_t size;        // of the caller's buffer
  std::string stream_bytes;
  std::vector<line_call> calls;
};

// Up to a size of 64 the step adds 64, above that it doubles: 10 gives 74, then 148, and 100 gives
// 200. The test for room comes before the read, so a 1-byte buffer grows to 65 even on an empty
// stream.
TEST(LineReaderFromRules, GrowsACallersBufferByTheSameSteps) {
  const caller_line_case cases[] = {
      {"a 10-byte buffer holds a line of 9 and grows to 74 for 10", 10,
       line_of('a', 9) + line_of('b', 10),
       {{9, line_of('a', 9), 10}, {10, line_of('b', 10), 74}}},
      {"74 is above 64, so the next step doubles to 148", 10, line_of('c', 74),
       {{74, line_of('c', 74), 148}}},
      {"a 1-byte buffer grows to 65 even at the end of the stream", 1, "", {{-1, "", 65}}},
      {"a buffer said to be 0 bytes grows to 64", 0, "ab", {{2, "ab", 64}}},
      {"a 100-byte buffer doubles to 200", 100, line_of('d', 99) + line_of('e', 100),
       {{99, line_of('d', 99), 100}, {100, line_of('e', 100), 200}}},
  };
  for (stream_kind kind : every_stream_kind) {
    for (const caller_line_case& row : cases) {
      given_stream stream(kind, row.stream_bytes);
      std::size_t n = row.size;
      // malloc(0) may return null, which would turn the 0-byte row into a null-buffer case. One
      // real byte keeps the pointer non-null while n still says 0.
      char* line = static_cast<char*>(std::malloc(std::max<std::size_t>(n, 1)));
      run_line_calls(stream.get(), line_reader::getline, '\n', row.calls, &line, &n,
                     std::string(name_of(kind)) + ": " + row.what);
      std::free(line);
    }
  }
}

// One getstr call at an offset. The byte that follows in the stream is part of the expectation,
// which shows how much the call consumed.
struct offset_case {
  const char* what;
  std::size_t size;      // of the caller's buffer, 0 for a null one (with a stale *n)
  std::size_t offset;
  std::string stream_bytes;
  int result;
  std::string stored;    // from the offset on, before the NUL
  std::size_t size_after;
  int next_byte;         // what the stream gives afterwards
};

// The result counts bytes from the offset on, not from the start of the buffer: "ab\n" stored at
// offset 10 gives 3. At the end of the stream a non-zero offset gives 0 and only offset 0 gives
// -1, so a caller that appends must take 0 as the end too. An offset may equal the size, which
// forces growth, but not exceed it.
TEST(LineReaderFromRules, StoresFromTheOffsetAndKeepsWhatLiesBeforeIt) {
  const offset_case cases[] = {
      {"an offset inside the buffer", 16, 10, "ab\ncd", 3, "ab\n", 16, 'c'},
      {"bytes stored up to the end of the buffer grow it, keeping the prefix", 16, 14, "ab\ncd",
       3, "ab\n", 80, 'c'},
      {"an offset equal to the size grows the buffer at the first byte", 16, 16, "ab\ncd", 3,
       "ab\n", 80, 'c'},
      {"an offset equal to 64 with a null buffer", 0, 64, "ab\ncd", 3, "ab\n", 128, 'c'},
      {"an offset at the end of the stream stores a NUL there and gives 0", 64, 10, "", 0, "", 64,
       EOF},
      {"offset 0 at the end of the stream gives -1 and stores nothing", 16, 0, "", -1, "", 16,
       EOF},
      {"an offset with a null buffer at the end of the stream gives 0", 0, 10, "", 0, "", 64,
       EOF},
      {"an offset equal to the size at the end of the stream still grows", 16, 16, "", 0, "", 80,
       EOF},
      {"an offset above the size fails before reading", 16, 17, "ab\ncd", -1, "", 16, 'a'},
      {"an offset above 64 with a null buffer fails before allocating", 0, 65, "ab", -1, "", 0,
       'a'},
  };
  for (stream_kind kind : every_stream_kind) {
    for (const offset_case& row : cases) {
      std::string where = std::string(name_of(kind)) + ": " + row.what;
      given_stream stream(kind, row.stream_bytes);
      // A null buffer comes with a stale size, which must not count.
      std::size_t n = row.size != 0 ? row.size : 1000;
      char* line = nullptr;
      std::string original, prefix;
      if (row.size != 0) {
        line = static_cast<char*>(std::malloc(row.size));
        // Neighbouring letters differ, so a prefix that was shifted or only partly copied during
        // growth does not compare equal.
        for (std::size_t i = 0; i < row.size; ++i) line[i] = static_cast<char>('A' + i % 26);
        original.assign(line, row.size);
        // The prefix is what must survive: the bytes before the offset, limited to the buffer for
        // the row whose offset lies beyond it.
        prefix = original.substr(0, std::min(row.offset, row.size));
      }
      char* before = line;
      int result = quillcore::getstr(&line, &n, stream.get(), '\n', row.offset);
      ASSERT_EQ(result, row.result) << where;
      if (result >= 0) {
        ASSERT_NE(line, nullptr) << where;
        EXPECT_EQ(std::string(line, prefix.size()), prefix) << where << ": the prefix changed";
        // Reading starts at the offset and takes in the NUL. With nothing stored, as at the end of
        // the stream, the NUL alone is expected there.
        EXPECT_EQ(shown(std::string(line + row.offset, row.stored.size() + 1)),
                  shown(row.stored + '\0'))
            << where;
        EXPECT_EQ(n, row.size_after) << where;
      } else {
        // A failed call must leave the pointer, the size and the contents alone. The size is not
        // checked for a null buffer, where n only held the stale number.
        EXPECT_EQ(line, before) << where;
        if (row.size != 0) {
          EXPECT_EQ(n, row.size_after) << where;
        }
        if (line != nullptr) {
          EXPECT_EQ(std::string(line, original.size()), original) << where;
        }
      }
      // After a refused offset the stream must still give 'a', which shows that the check comes
      // before the first read. After a line it gives 'c', the byte right behind the newline.
      EXPECT_EQ(std::fgetc(stream.get()), row.next_byte) << where;
      std::free(line);
    }
  }
}

TEST(LineReaderFromRules, RefusesNullArgumentsAndAGrowthThatWouldOverflow) {
  given_stream stream(stream_kind::memory, "ab\n");
  char* line = nullptr;
  std::size_t n = 0;
  // Each of the three pointers is null in turn while the others are valid, and then getline and
  // getdelim get a null stream. The line pointer is still null afterwards, so nothing was
  // allocated before the refusal.
  EXPECT_EQ(quillcore::getstr(nullptr, &n, stream.get(), '\n', 0), -1);
  EXPECT_EQ(quillcore::getstr(&line, nullptr, stream.get(), '\n', 0), -1);
  EXPECT_EQ(quillcore::getstr(&line, &n, nullptr, '\n', 0), -1);
  EXPECT_EQ(quillcore::getline(&line, &n, nullptr), -1);
  EXPECT_EQ(quillcore::getdelim(&line, &n, '\n', nullptr), -1);
  EXPECT_EQ(line, nullptr);

  // A size whose double does not fit, and a growth that memory cannot give: the buffer and the
  // size stay as they were.
  for (std::size_t size : {SIZE_MAX / 2 + 1, SIZE_MAX / 4 + 1}) {
    // The block really has one byte although the size claims far more. The offset equals that
    // size, so the reader has to grow before it stores anything, and the growth must fail. Twice
    // SIZE_MAX / 2 + 1 wraps to 0; twice SIZE_MAX / 4 + 1 fits in the type but is more than an
    // allocator can give.
    char* small = static_cast<char*>(std::malloc(1));
    char* kept = small;
    std::size_t n_kept = size;
    EXPECT_EQ(quillcore::getstr(&small, &n_kept, stream.get(), '\n', size), -1) << size;
    EXPECT_EQ(small, kept) << size;
    EXPECT_EQ(n_kept, size);
    std::free(small);
  }
}

TEST(LineReaderFromRules, AReadErrorEndsALineAsTheEndDoesAndAnEarlierOneEndsNothing) {
  {
    // Two bytes arrive before the error and are returned as a line without a newline. The next
    // call gets none and returns -1.
    failing_stream stream("abc\ndef", 2, /*fails_once=*/false);
    char* line = nullptr;
    std::size_t n = 0;
    run_line_calls(stream.get(), line_reader::getline, '\n', {{2, "ab", 64}, {-1, "", 64}},
                   &line, &n, "a device that fails for good in the middle of a line");
    EXPECT_TRUE(std::ferror(stream.get()));
    std::free(line);
  }
  {
    // With no byte before the error the result is -1 as at the end, and the 64 bytes are already
    // allocated. Only ferror tells the two cases apart.
    failing_stream stream("abc\ndef", 0, /*fails_once=*/false);
    char* line = nullptr;
    std::size_t n = 0;
    run_line_calls(stream.get(), line_reader::getline, '\n', {{-1, "", 64}}, &line, &n,
                   "a device that fails at once");
    EXPECT_TRUE(std::ferror(stream.get()));
    std::free(line);
  }
  {
    // The line "abc" is split at the error into "ab" and "c\n". The later lines are complete
    // because the device repeats the byte it failed on.
    failing_stream stream("abc\ndef", 2, /*fails_once=*/true);
    char* line = nullptr;
    std::size_t n = 0;
    run_line_calls(stream.get(), line_reader::getline, '\n',
                   {{2, "ab", 64}, {2, "c\n", 64}, {3, "def", 64}, {-1, "", 64}}, &line, &n,
                   "a device that fails once: the lines after it lose no byte");
    std::free(line);
  }
  for (stream_kind kind : every_stream_kind) {
    given_stream stream(kind, "ab\ncd");
    // The indicator is set before the first read, so only a reader that goes by the returned byte
    // gets both lines.
    stream.set_error_indicator();
    char* line = nullptr;
    std::size_t n = 0;
    run_line_calls(stream.get(), line_reader::getline, '\n', {{3, "ab\n", 64}, {2, "cd", 64},
                                                              {-1, "", 64}},
                   &line, &n, std::string(name_of(kind)) + " with the error indicator set before");
    std::free(line);
  }
}

// ---- System description -------------------------------------------------------------------------

static_assert(sizeof(quillcore::utsname) == 128);
// The fields lie without gaps: 32 + 32 + 16 + 16 + 32 = 128. The tests below compare the record as
// one run of bytes and would not match if padding came between the fields.
static_assert(offsetof(quillcore::utsname, sysname) == 0);
static_assert(offsetof(quillcore::utsname, nodename) == 32);
static_assert(offsetof(quillcore::utsname, release) == 64);
static_assert(offsetof(quillcore::utsname, version) == 80);
static_assert(offsetof(quillcore::utsname, machine) == 96);

// Fills up with NULs to the field's full width. A text longer than the field would be cut without
// a NUL, so callers shorten host names to 31 bytes first.
std::string padded(const std::string& text, std::size_t capacity) {
  std::string field = text;
  field.resize(capacity, '\0');
  return field;
}

std::string expected_record(const std::string& sysname, const std::string& nodename,
                            const std::string& release, const std::string& version,
                            const std::string& machine) {
  return padded(sysname, 32) + padded(nodename, 32) + padded(release, 16) + padded(version, 16) +
         padded(machine, 32);
}

// The record is filled with a non-zero byte first, so a byte that uname leaves unwritten shows up
// in the comparison. It is returned whole, padding included; an empty optional stands for an unset
// HOSTNAME.
std::string described_system(std::optional<std::string> host_name) {
  environment_variable host("HOSTNAME", std::move(host_name));
  quillcore::utsname record;
  std::memset(&record, 0x5a, sizeof record);
  EXPECT_EQ(quillcore::uname(&record), 0);
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// A host name of length characters, every one different from its neighbours.
std::string host_name_of(std::size_t length) {
  // The cycle has 38 characters, so names up to 70 bytes repeat it, but a name cut at the wrong
  // place or shifted by one still differs from the expected text.
  std::string name;
  for (std::size_t i = 0; i < length; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789-."[i % 38];
  return name;
}

TEST(SystemDescriptionFromRules, FillsEveryFieldWithItsNulPaddingForHostNamesOf0To70Bytes) {
  // Major 20, minor 45 and OS/2 mode: 20 / 10 gives the 2 in "2.45".
  test_support::given_system_version version({20, 45, 1});
  // The lengths run across the limit of the 32-byte field: 31 characters and a NUL fit, and from
  // 32 on the name is cut to 31. An empty HOSTNAME gives an empty name; only an unset one gives
  // "standalone".
  for (std::size_t length = 0; length <= 70; ++length) {
    std::string name = host_name_of(length);
    EXPECT_EQ(shown(described_system(name)),
              shown(expected_record("OS/2", name.substr(0, 31), "2", "2.45", "i386")))
        << "HOSTNAME of " << length << " bytes";
  }
  EXPECT_EQ(shown(described_system(std::nullopt)),
            shown(expected_record("OS/2", "standalone", "2", "2.45", "i386")))
      << "HOSTNAME unset";
  // With signed chars these bytes are negative, and they have to pass through unchanged.
  std::string high = "h\xff\x80" + host_name_of(40);
  EXPECT_EQ(shown(described_system(high)),
            shown(expected_record("OS/2", high.substr(0, 31), "2", "2.45", "i386")))
      << "bytes above 0x7F in HOSTNAME";
}

// No version is installed here, so this pins the platform's own default.
TEST(SystemDescriptionFromRules, AnswersAsOs2Version2_45WithoutAGivenVersion) {
  EXPECT_EQ(shown(described_system("box")),
            shown(expected_record("OS/2", "box", "2", "2.45", "i386")));
}

struct version_case {
  unsigned char major, minor;
  int os2_mode;
  const char *sysname, *release, *version, *machine;
  const char* what;
};

// A major number of 10 or more, or a non-zero mode, gives "OS/2"; otherwise the name is "MS-DOS".
// From 20 on the release is "2" and the machine "i386", below that "1" and "i286". The version
// text is the major number divided by 10, a period, and the minor number in at least two digits,
// so 6 and 22 give "0.22" and 255 and 255 give "25.255".
TEST(SystemDescriptionFromRules, NamesTheSystemByItsVersionThresholds) {
  const version_case cases[] = {
      {20, 40, 1, "OS/2", "2", "2.40", "i386", "OS/2 2.40"},
      {10, 30, 1, "OS/2", "1", "1.30", "i286", "OS/2 1.30"},
      {6, 22, 0, "MS-DOS", "1", "0.22", "i286", "DOS 6.22"},
      {0, 0, 0, "MS-DOS", "1", "0.00", "i286", "the smallest numbers, the minor in two digits"},
      {9, 5, 0, "MS-DOS", "1", "0.05", "i286", "9 is the last DOS version"},
      {9, 5, 1, "OS/2", "1", "0.05", "i286", "OS/2 mode names OS/2 whatever the version"},
      {9, 5, -1, "OS/2", "1", "0.05", "i286", "any non-zero mode is OS/2 mode"},
      {10, 0, 0, "OS/2", "1", "1.00", "i286", "from 10 on OS/2 even in DOS mode"},
      {19, 99, 0, "OS/2", "1", "1.99", "i286", "19 is still release 1 on an i286"},
      {19, 99, 1, "OS/2", "1", "1.99", "i286", "19 in OS/2 mode"},
      {20, 0, 0, "OS/2", "2", "2.00", "i386", "20 is release 2 on an i386"},
      {21, 7, 1, "OS/2", "2", "2.07", "i386", "the major number is divided by 10"},
      {29, 9, 1, "OS/2", "2", "2.09", "i386", "the division truncates"},
      {30, 0, 1, "OS/2", "2", "3.00", "i386", "version 3"},
      {100, 100, 0, "OS/2", "2", "10.100", "i386", "a minor number of three digits"},
      {255, 255, 1, "OS/2", "2", "25.255", "i386", "the largest byte values"},
  };
  for (const version_case& row : cases) {
    test_support::given_system_version version({row.major, row.minor, row.os2_mode});
    EXPECT_EQ(shown(described_system("node")),
              shown(expected_record(row.sysname, "node", row.release, row.version, row.machine)))
        << row.what;
  }
}

// ---- Host name ----------------------------------------------------------------------------------

struct host_name_case {
  // An empty optional leaves HOSTNAME unset, which is different from an empty string: the first
  // gives "standalone", the second an empty name.
  std::optional<std::string> host_name;
  int length;
  int result;
  std::string first_40;  // '#' marks a byte left as it was
  const char* what;
};

std::string untouched(std::size_t count) { return std::string(count, '#'); }
std::string nuls(std::size_t count) { return std::string(count, '\0'); }

// Up to a length of 32 the call copies like strncpy: a name as long as the length or longer gets
// no NUL, a shorter one is padded to the length. Above 32 it stops at 32 bytes and puts a NUL at
// index 32, so 33 bytes are written at most. With a length of 100, "standalone" is followed by 23
// NULs, and byte 33 keeps its mark.
TEST(HostNameFromRules, CopiesAsStrncpyForLengthsAroundTheNamesLength) {
  const std::string name31 = host_name_of(31);
  const std::string name40 = host_name_of(40);
  const host_name_case cases[] = {
      {std::nullopt, -1, -1, untouched(40), "a negative length fails"},
      {std::nullopt, INT_MIN, -1, untouched(40), "the most negative length fails"},
      {std::nullopt, 0, 0, untouched(40), "a length of 0 writes nothing"},
      {std::nullopt, 9, 0, "standalon" + untouched(31), "shorter than the name: no NUL"},
      {std::nullopt, 10, 0, "standalone" + untouched(30), "the name's length: no NUL"},
      {std::nullopt, 11, 0, "standalone"s + nuls(1) + untouched(29), "one more: the NUL"},
      {std::nullopt, 14, 0, "standalone"s + nuls(4) + untouched(26), "padded with NULs"},
      {std::nullopt, 32, 0, "standalone"s + nuls(22) + untouched(8), "padded to 32"},
      {std::nullopt, 33, 0, "standalone"s + nuls(23) + untouched(7), "above 32: NUL at 32"},
      {std::nullopt, 100, 0, "standalone"s + nuls(23) + untouched(7),
       "100 bytes: padded to 32, NUL at 32, the rest left"},
      {name40, 30, 0, name31.substr(0, 30) + untouched(10), "31-byte name, length 30"},
      {name40, 31, 0, name31 + untouched(9), "31-byte name, length 31: no NUL"},
      {name40, 32, 0, name31 + nuls(1) + untouched(8), "31-byte name, length 32"},
      {name40, 33, 0, name31 + nuls(2) + untouched(7), "31-byte name, length 33"},
      {"", 0, 0, untouched(40), "empty name, length 0"},
      {"", 1, 0, nuls(1) + untouched(39), "empty name, length 1"},
      {"", 4, 0, nuls(4) + untouched(36), "empty name, length 4"},
      {"", 40, 0, nuls(33) + untouched(7), "empty name, length 40"},
  };
  for (const host_name_case& row : cases) {
    environment_variable host("HOSTNAME", row.host_name);
    char buffer[128];
    // The marks show which bytes were written. The table covers the first 40, and the last check
    // demands that the other 88 are untouched, even for a length of 100.
    std::memset(buffer, '#', sizeof buffer);
    // Cleared first, so that an EINVAL found below was set by this call and is not left from an
    // earlier row.
    errno = 0;
    int result = quillcore::gethostname(buffer, row.length);
    EXPECT_EQ(result, row.result) << row.what;
    if (result == -1) {
      EXPECT_EQ(errno, EINVAL) << row.what;
    }
    EXPECT_EQ(shown(std::string(buffer, 40)), shown(row.first_40)) << row.what;
    EXPECT_EQ(std::string(buffer + 40, sizeof buffer - 40), untouched(sizeof buffer - 40))
        << row.what;
  }
}

// The result holds at most 31 characters, as the node name does, whatever the length of HOSTNAME.
// It is a block of its own that the caller frees.
TEST(HostNameFromRules, XgethostnameReturnsTheNodeNameInANewBlock) {
  for (std::size_t length = 0; length <= 70; length += 1) {
    environment_variable host("HOSTNAME", host_name_of(length));
    char* name = quillcore::xgethostname();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), host_name_of(std::min<std::size_t>(length, 31)))
        << "HOSTNAME of " << length << " bytes";
    std::free(name);
  }
  environment_variable host("HOSTNAME", std::nullopt);
  char* name = quillcore::xgethostname();
  EXPECT_STREQ(name, "standalone");
  std::free(name);
}

// ---- Clock --------------------------------------------------------------------------------------

struct caught_setting {
  // The count lets a test demand exactly one setting of the clock, or none; the value and the
  // record alone could not show a repeated call.
  int calls = 0;
  std::uint32_t value = 0;
  platform::DATETIME record{};
};

caught_setting& caught() {
  static caught_setting setting;
  return setting;
}
// The setter is a plain function that receives only the time, so its answer has to wait in a
// variable outside it.
int setter_answer = 0;

// Catches what the clock would be set to, answers setter_answer and spoils errno, as a refused
// host call would.
int catch_the_record(std::uint32_t value, const platform::DATETIME& record) {
  caught().calls += 1;
  caught().value = value;
  caught().record = record;
  // stime is expected to keep its caller's errno. Changing it here, even when the answer is 0,
  // makes a missing restore visible.
  errno = EPERM;
  return setter_answer;
}

// While one is alive, setting the clock ends in catch_the_record, so the machine's own clock is
// not changed. The destructor puts the previous setter back.
class caught_clock {
 public:
  explicit caught_clock(int answer)
      : previous_(platform::replace_date_time_setter(catch_the_record)) {
    // The record is shared by the tests, so each new clock starts it again with no calls counted.
    caught() = caught_setting{};
    setter_answer = answer;
  }
  ~caught_clock() { platform::replace_date_time_setter(previous_); }
  caught_clock(const caught_clock&) = delete;
  caught_clock& operator=(const caught_clock&) = delete;

 private:
  platform::date_time_setter previous_;
};

// The value is 64 bits wide so that 4294967295 can be written without a sign problem. Months count
// from 1 and years are complete, unlike in std::tm; the weekday counts from Sunday as 0.
struct clock_case {
  const char* zone;
  std::int64_t value;
  int hours, minutes, seconds, day, month, year, weekday;
  const char* what;
};

// Fixes the helper to two numbers written out by hand, at compile time, because the table below
// uses the same seconds as literals. The second is the largest unsigned 32-bit value.
static_assert(test_support::utc_seconds(2000, 2, 29, 12, 34, 56) == 951827696);
static_assert(test_support::utc_seconds(2106, 2, 7, 6, 28, 15) == 4294967295);

// The value is passed on in UTC while the record carries local time. Berlin in February is one
// hour ahead, so 3600 seconds less give the same 12:34:56. New York is five hours behind and shows
// the epoch as 19:00 on 31 December 1969; Auckland adds 13 hours to 06:28:15 and stays on the same
// day.
TEST(StimeFromRules, PassesTheLocalDateAndTimeRecordAndTheValue) {
  const clock_case cases[] = {
      {test_support::utc_zone, 951827696, 12, 34, 56, 29, 2, 2000, 2,
       "2000-02-29 12:34:56 is a Tuesday"},
      {test_support::utc_zone, 0, 0, 0, 0, 1, 1, 1970, 4, "the epoch, a Thursday"},
      {test_support::utc_zone, 4294967295, 6, 28, 15, 7, 2, 2106, 0,
       "the last second, 2106-02-07 06:28:15, a Sunday"},
      {test_support::berlin_zone, 951827696 - 3600, 12, 34, 56, 29, 2, 2000, 2,
       "the local time, not UTC"},
      {test_support::new_york_zone, 0, 19, 0, 0, 31, 12, 1969, 3,
       "the epoch west of Greenwich is the evening before, a Wednesday"},
      {test_support::auckland_zone, 4294967295, 19, 28, 15, 7, 2, 2106, 0,
       "the last second in summer time 13 hours east"},
  };
  for (const clock_case& row : cases) {
    test_support::given_time_zone zone(row.zone);
    caught_clock clock(0);
    quillcore::time_value value = static_cast<quillcore::time_value>(row.value);
    // EXDEV only marks the old value. The setter changes errno to EPERM, so finding EXDEV
    // afterwards proves that stime put it back.
    errno = EXDEV;
    EXPECT_EQ(quillcore::stime(&value), 0) << row.what;
    EXPECT_EQ(errno, EXDEV) << row.what << ": errno changed";
    ASSERT_EQ(caught().calls, 1) << row.what;
    EXPECT_EQ(caught().value, static_cast<std::uint32_t>(row.value)) << row.what;
    const platform::DATETIME& r = caught().record;
    EXPECT_EQ(r.hours, row.hours) << row.what;
    EXPECT_EQ(r.minutes, row.minutes) << row.what;
    EXPECT_EQ(r.seconds, row.seconds) << row.what;
    EXPECT_EQ(r.hundredths, 0) << row.what;
    EXPECT_EQ(r.day, row.day) << row.what;
    EXPECT_EQ(r.month, row.month) << row.what;
    EXPECT_EQ(r.year, row.year) << row.what;
    // The field is -1 in every row, whichever zone is set; the record does not say how far local
    // time lies from UTC.
    EXPECT_EQ(r.timezone, -1) << row.what;
    EXPECT_EQ(r.weekday, row.weekday) << row.what;
  }
}

TEST(StimeFromRules, GivesMinusOneWhenRefusedOrWithoutALocalTimeAndKeepsErrno) {
  test_support::given_time_zone zone(test_support::utc_zone);
  // Only an answer of 0 is success. Positive and negative answers alike become -1, and the setter
  // is called once, with no second try.
  for (int answer : {1, -1, 5}) {
    caught_clock clock(answer);
    quillcore::time_value value = 951827696;
    errno = EXDEV;
    EXPECT_EQ(quillcore::stime(&value), -1) << "the setter answered " << answer;
    EXPECT_EQ(errno, EXDEV) << "the setter answered " << answer;
    EXPECT_EQ(caught().calls, 1);
  }
  caught_clock clock(0);
  // Without a local time there is no record to pass on, so stime must give up before it reaches
  // the setter. The setter's answer is 0 here, so the -1 can only come from the failed conversion.
  platform::local_time_conversion previous =
      platform::replace_local_time([](std::uint32_t, std::tm*) -> std::tm* { return nullptr; });
  quillcore::time_value value = 951827696;
  errno = EXDEV;
  EXPECT_EQ(quillcore::stime(&value), -1) << "no local time";
  EXPECT_EQ(errno, EXDEV);
  EXPECT_EQ(caught().calls, 0) << "the clock was set without a local time";
  // This replacement has no guard object, so it must be undone by hand. The checks in between are
  // EXPECTs, which do not leave the test early, so this line is reached even when one fails.
  platform::replace_local_time(previous);
}

// ---- Calls without an answer on this platform ---------------------------------------------------

TEST(UnansweredCallsFromRules, GetloadavgFailsWithErrnoZeroAndCanonHostIsNull) {
  // The call fails alike for zero, negative and ordinary counts and writes nothing to the array.
  // errno starts as EXDEV, so the 0 found afterwards was stored by the call; a caller cannot learn
  // a reason from it.
  for (int count : {0, 1, 3, -1}) {
    double values[3] = {7.5, 7.5, 7.5};
    errno = EXDEV;
    EXPECT_EQ(quillcore::getloadavg(values, count), -1) << count;
    EXPECT_EQ(errno, 0) << count;
    EXPECT_TRUE(values[0] == 7.5 && values[1] == 7.5 && values[2] == 7.5) << count;
  }
  errno = EXDEV;
  // A null array with a count of 3 gives the same answer, so the array is not touched before the
  // failure.
  EXPECT_EQ(quillcore::getloadavg(nullptr, 3), -1);
  EXPECT_EQ(errno, 0);
  for (const char* name : {"localhost", "", "standalone"})
    EXPECT_EQ(quillcore::canon_host(name), nullptr) << name;
  // The null name gets the same null result as the real ones, so a caller must be ready for null
  // whatever it passes.
  EXPECT_EQ(quillcore::canon_host(nullptr), nullptr);
}

}  // namespace
