// The token reader and the line reader over every kind of stream they meet: memory, files with
// large and tiny buffers, unbuffered files, pipes, and streams whose reads fail.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <list>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "allocator_seam.h"
#include "child_process.h"
#include "quillcore.h"
#include "readers/reader_support.h"

// Checks quillcore's token and line readers in two ways: against tables of expected results, and
// against plain getc loops that must leave the same result, buffer and stream state. Small
// functions turn the same bytes into memory, file, pipe or scripted streams, and open_stream owns
// what they return, so a test opens a new stream for each combination it tries. The delimiter set
// last given to readtoken or readtokens outlives the call, so tests that depend on it first set it
// or start a new process. Tests in which the token readers run out of memory work in a child
// process and judge what it printed.
extern char** environ;

namespace {

using namespace std::string_literals;
using test_support::run_in_child;

// ---- Streams -----------------------------------------------------------------------------------

// A stream open for reading that is closed when the object goes.
class open_stream {
 public:
  explicit open_stream(std::FILE* stream) : stream_(stream) {
    // A null from one of the opening functions stops the test here instead of reaching a reader.
    // The destructor does not run when the constructor throws, so fclose is not called on null.
    if (stream_ == nullptr) throw std::runtime_error("cannot open the test stream");
  }
  ~open_stream() { std::fclose(stream_); }
  // A copy would close the same stream twice.
  open_stream(const open_stream&) = delete;
  open_stream& operator=(const open_stream&) = delete;
  std::FILE* get() const { return stream_; }

 private:
  std::FILE* stream_;
};

std::FILE* file_holding(const std::string& bytes) {
  std::FILE* stream = std::tmpfile();
  if (stream == nullptr) return nullptr;
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  // Going back to the start also makes the switch from writing to reading valid, since a C stream
  // needs a flush or a repositioning between the two.
  std::rewind(stream);
  return stream;
}

std::FILE* file_with_buffer(const std::string& bytes, int mode, std::size_t size) {
  std::FILE* stream = file_holding(bytes);
  if (stream != nullptr) std::setvbuf(stream, nullptr, mode, size);
  return stream;
}

// The bytes stay alive, in a list of this file, for as long as the process runs.
std::FILE* memory_holding(const std::string& bytes) {
  // A list does not move its elements when it grows, so the address given to fmemopen stays good.
  // In a vector, a later push_back could move a short string whose bytes lie inside the string
  // object.
  static std::list<std::string> held;
  held.push_back(bytes);
  // In read mode the stream ends at the given size, not at the first NUL, so inputs with NUL bytes
  // arrive whole.
  return fmemopen(held.back().data(), held.back().size(), "r");
}

// The write end is closed before reading, so the bytes must fit the pipe's capacity.
std::FILE* pipe_holding(const std::string& bytes) {
  int ends[2];
  if (pipe(ends) != 0) return nullptr;
  if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    return nullptr;
  // The reader sees the end of the stream only once no write end is open; with this one left open,
  // the last read would wait forever.
  close(ends[1]);
  return fdopen(ends[0], "r");
}

// The opener is a plain function pointer, so a lambda used in a table must not capture anything.
struct stream_kind {
  const char* name;
  std::FILE* (*open)(const std::string& bytes);
};

// The rows differ in how the same bytes reach the reader, and the tests demand the same answers
// from each. A pipe cannot seek, so there a reader has no way to step back by repositioning the
// stream.
const stream_kind stream_kinds[] = {
    {"memory", memory_holding},
    {"file", file_holding},
    {"file with a 3-byte buffer",
     [](const std::string& b) { return file_with_buffer(b, _IOFBF, 3); }},
    {"unbuffered file", [](const std::string& b) { return file_with_buffer(b, _IONBF, 0); }},
    {"pipe", pipe_holding},
};

// A stream whose reads follow a script: each step delivers its bytes, or fails with EIO when it
// is a failure step; after the last step every read reports the end.
struct read_step {
  bool fails;
  std::string bytes;
};
// The bytes must not be empty: such a step would make the read return 0, which the C library takes
// as the end of the stream.
read_step delivers(const std::string& bytes) { return {false, bytes}; }
read_step fails() { return {true, ""}; }

// The stream reads through a heap-allocated script that it owns until fclose. With the steps "ab",
// a failure and "cd ef", large reads give 2 bytes, then -1 with EIO, then 5 bytes, then 0 from
// there on.
std::FILE* scripted_stream(std::vector<read_step> steps) {
  struct script {
    std::vector<read_step> steps;
    std::size_t next = 0;
  };
  cookie_io_functions_t functions{};
  functions.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    auto* s = static_cast<script*>(cookie);
    if (s->next == s->steps.size()) return 0;
    read_step& step = s->steps[s->next];
    if (step.fails) {
      // The step is passed before the failure is reported, so it fails one read and the next read
      // goes on with the following step.
      ++s->next;
      errno = EIO;
      return -1;
    }
    // One read takes bytes from one step at most, so a large request cannot run across a failure
    // step. A request smaller than the step takes its front and leaves the rest for the next read.
    std::size_t count = std::min(size, step.bytes.size());
    std::memcpy(buffer, step.bytes.data(), count);
    step.bytes.erase(0, count);
    if (step.bytes.empty()) ++s->next;
    return static_cast<ssize_t>(count);
  };
  functions.close = [](void* cookie) -> int {
    // Called by fclose; this is where the script allocated below is released.
    delete static_cast<script*>(cookie);
    return 0;
  };
  return fopencookie(new script{std::move(steps)}, "r", functions);
}

// Makes a readable text of bytes for failure messages.
std::string shown(const std::string& bytes) {
  std::string text;
  // The loop variable must be unsigned: as a negative char, 0xFF would be widened to an int and
  // print as FFFFFFFF instead of FF.
  for (unsigned char c : bytes) {
    // The backslash is escaped too, so an escape in the output cannot be confused with the same
    // characters in the input.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      text += escape;
    }
  }
  return text;
}

// ---- readtoken ---------------------------------------------------------------------------------

// Every token readtoken gives, up to its -1, which is asked for once more.
std::vector<std::string> all_tokens(std::FILE* stream, const char* delimiters) {
  quillcore::tokenbuffer tb;
  quillcore::init_tokenbuffer(&tb);
  std::vector<std::string> tokens;
  for (;;) {
    // With a count of 0 the set is still taken up to its NUL: the row with ",;" splits at both
    // bytes.
    int length = quillcore::readtoken(stream, delimiters, 0, &tb);
    if (length < 0) break;
    EXPECT_EQ(tb.buffer[length], '\0');
    // The token is copied by its length, since it may hold NUL bytes, and before the next call,
    // which writes into the same buffer.
    tokens.emplace_back(tb.buffer, static_cast<std::size_t>(length));
  }
  EXPECT_EQ(quillcore::readtoken(stream, delimiters, 0, &tb), -1) << "after the end";
  // The buffer belongs to the caller, also after readtoken has enlarged it.
  std::free(tb.buffer);
  return tokens;
}

// The input is a std::string so that it can hold NUL bytes. The set is a C string, which a NUL
// ends, so NUL cannot be one of its bytes.
struct token_case {
  std::string input;
  const char* delimiters;
  std::vector<std::string> tokens;
  const char* what;
};

// Literals are split after \xFF where a hex digit follows: "\xFFa" would be read as one longer
// escape. The s suffix keeps what stands after a NUL in a literal.
const token_case token_cases[] = {
    {"", " ", {}, "an empty stream has no token"},
    {"   \n ", " \n", {}, "delimiters only"},
    {"alpha beta", " ", {"alpha", "beta"}, "the last token ends at the end of the stream"},
    {"  alpha   beta  ", " ", {"alpha", "beta"}, "runs of delimiters give no empty tokens"},
    {"a,b;c", ",;", {"a", "b", "c"}, "every byte of the set separates"},
    {"a\0b c\0"s, " ", {"a\0b"s, "c\0"s}, "NUL is never a delimiter"},
    {"\xFF" "a\xFF\xFF" "b\xFF", "\xFF", {"a", "b"}, "0xFF as a delimiter"},
    {"x\xFEy z", " ", {"x\xFEy", "z"}, "bytes above 0x7F inside tokens"},
    {"one two", "", {"one two"}, "an empty set makes the whole stream one token"},
    {std::string(100, 'q') + " r", " ", {std::string(100, 'q'), "r"}, "a token that grows"},
};

TEST(Readtoken, SplitsAtRunsOfDelimitersOnEveryKindOfStream) {
  for (const stream_kind& kind : stream_kinds) {
    for (const token_case& row : token_cases) {
      // Reading uses the stream up, so each pair of kind and row opens its own.
      open_stream stream(kind.open(row.input));
      EXPECT_EQ(all_tokens(stream.get(), row.delimiters), row.tokens)
          << row.what << " (" << kind.name << ", input \"" << shown(row.input) << "\")";
    }
  }
}

// Texts built from known tokens: every length from 1 to 40, so that tokens start and end at
// every place within a word of eight bytes; runs of one to three delimiters between them; token
// bytes around the sign bit and NUL. Sets of one to five distinct bytes, repeated bytes among
// them, and bytes above 0x7F as delimiters.
TEST(Readtoken, FindsEveryTokenWhateverItsLengthAndTheSetsSize) {
  const std::string alphabet = "ab\x00\x7f\x80\x81\xfe\xffz"s;
  const std::string sets[] = {"\n", " \n", " \n\t", ",;:.", ",;:.!", "  \n\n", "\x80\xff",
                              "\xff", "a"};
  for (const std::string& set : sets) {
    std::string letters;
    // Bytes of the set are left out of the token alphabet, so no generated token can be split by
    // its own content. For the set "a" the letters start at b.
    for (char c : alphabet)
      if (set.find(c) == std::string::npos) letters += c;
    std::string text;
    std::vector<std::string> tokens;
    // Three rounds of 40 lengths give 120 tokens. The tokens take 3 * 820 = 2460 bytes and the
    // delimiters 240, so the text is 2700 bytes, which a Linux pipe holds without a reader.
    for (int round = 0; round < 3; ++round) {
      for (std::size_t length = 1; length <= 40; ++length) {
        std::string token;
        // The index depends on place, length and round, so neighbouring tokens differ. With nine
        // letters, steps of 7 visit all nine before one repeats; length 1 in round 0 takes
        // letters[1].
        for (std::size_t i = 0; i < length; ++i) token += letters[(i * 7 + length + round) % letters.size()];
        text += token;
        tokens.push_back(token);
        // The run has (length + round) % 3 + 1 delimiters: length 1 in round 0 gives two, length 2
        // gives three, length 3 gives one. The text thus ends in a delimiter, and the last token
        // does not depend on the end of the stream.
        for (std::size_t i = 0; i <= (length + round) % 3; ++i) text += set[(i + length) % set.size()];
      }
    }
    for (const stream_kind& kind : stream_kinds) {
      open_stream stream(kind.open(text));
      EXPECT_EQ(all_tokens(stream.get(), set.c_str()), tokens)
          << "set \"" << shown(set) << "\" (" << kind.name << ")";
    }
  }
}

// readtoken may write the token and its NUL and nothing beyond them, so a version that copies in
// larger blocks must not spill past the NUL.
TEST(Readtoken, LeavesTheBufferPastTheTokenAsItWas) {
  for (const stream_kind& kind : stream_kinds) {
    // The 30 bytes of x are not asked for; they ensure that a reader copying too far would put
    // something other than Z into the buffer.
    open_stream stream(kind.open("abc defghijk " + std::string(30, 'x') + " "));
    quillcore::tokenbuffer tb;
    quillcore::init_tokenbuffer(&tb);
    std::memset(tb.buffer, 'Z', static_cast<std::size_t>(tb.size));
    ASSERT_EQ(quillcore::readtoken(stream.get(), " ", 1, &tb), 3) << kind.name;
    // Three bytes, the NUL and 16 untouched Z make up the 20 bytes of a new buffer.
    EXPECT_EQ(std::string(tb.buffer, 20), "abc\0ZZZZZZZZZZZZZZZZ"s) << kind.name;
    ASSERT_EQ(quillcore::readtoken(stream.get(), " ", 1, &tb), 8) << kind.name;
    // The longer token overwrites the first one and its NUL; from index 9 on, the 11 remaining
    // bytes are still Z.
    EXPECT_EQ(std::string(tb.buffer, 20), "defghijk\0ZZZZZZZZZZZ"s) << kind.name;
    std::free(tb.buffer);
  }
}

TEST(Readtoken, ConsumesExactlyOneDelimiterAfterAToken) {
  for (const stream_kind& kind : stream_kinds) {
    open_stream stream(kind.open("ab,,cd"));
    quillcore::tokenbuffer tb;
    quillcore::init_tokenbuffer(&tb);
    // The first comma ends the token and is consumed with it. The second must still be in the
    // stream for getc, although the next readtoken would skip it as a leading delimiter.
    EXPECT_EQ(quillcore::readtoken(stream.get(), ",", 1, &tb), 2) << kind.name;
    EXPECT_EQ(std::getc(stream.get()), ',') << kind.name;
    EXPECT_EQ(std::getc(stream.get()), 'c') << kind.name;
    std::free(tb.buffer);
  }
}

TEST(Readtoken, ReadsWhatUngetcPutBack) {
  open_stream stream(file_holding("bc d"));
  EXPECT_EQ(std::getc(stream.get()), 'b');
  // The byte pushed back differs from the one in the file, so a reader that took its bytes
  // straight from the file's data would give "bc" instead of "ac".
  ASSERT_EQ(std::ungetc('a', stream.get()), 'a');
  EXPECT_EQ(all_tokens(stream.get(), " "), (std::vector<std::string>{"ac", "d"}));
}

TEST(Readtoken, GrowsTheBufferWhenTheTokenReachesItsSize) {
  // Sizes from 20: 33, 51, 78; a token grows the buffer also when its NUL no longer fits.
  struct growth_case {
    int length;
    int size;
  };
  // The rule is 3 * (size / 2) + 3 with integer division: 20 gives 33, 33 gives 51, 51 gives 78
  // and 78 gives 120. A token of 19 bytes and its NUL fill 20 exactly; one of 20 bytes needs 21
  // and moves to 33.
  const growth_case cases[] = {{0, 20}, {19, 20}, {20, 33}, {32, 33}, {33, 51},
                               {50, 51}, {51, 78}, {77, 78}, {78, 120}};
  // The token ends once at a delimiter and once at the end of the stream; the buffer must reach
  // the same size in both cases.
  for (const char* ending : {" ", ""}) {
    for (const growth_case& row : cases) {
      std::string token(static_cast<std::size_t>(row.length), 't');
      open_stream stream(memory_holding(" " + token + ending));
      quillcore::tokenbuffer tb;
      quillcore::init_tokenbuffer(&tb);
      ASSERT_EQ(tb.size, 20);
      // With length 0 the stream holds nothing but delimiters, so there is no token and the buffer
      // keeps its 20 bytes.
      int expected_length = row.length == 0 ? -1 : row.length;
      EXPECT_EQ(quillcore::readtoken(stream.get(), " ", 1, &tb), expected_length);
      EXPECT_EQ(tb.size, row.size) << "token of " << row.length << " bytes, ending \"" << ending
                                   << "\"";
      if (row.length > 0) {
        EXPECT_EQ(std::string(tb.buffer), token);
      }
      std::free(tb.buffer);
    }
  }
}

TEST(Readtoken, KeepsAGrownBufferForTheNextToken) {
  open_stream stream(memory_holding(std::string(40, 'a') + " b " + std::string(60, 'c')));
  quillcore::tokenbuffer tb;
  quillcore::init_tokenbuffer(&tb);
  std::vector<int> sizes;
  while (quillcore::readtoken(stream.get(), " ", 1, &tb) >= 0) sizes.push_back(tb.size);
  // Forty bytes and a NUL need 41, so the size goes from 20 through 33 to 51. The short token
  // leaves it there, and 60 bytes with their NUL need 61, which takes one more step to 78.
  EXPECT_EQ(sizes, (std::vector<int>{51, 51, 78}));
  std::free(tb.buffer);
}

TEST(Readtoken, GrowsARecordWithoutABuffer) {
  open_stream stream(memory_holding("abcd"));
  // A record of size 0 with a null buffer is valid input: the first growth allocates the block,
  // and "abcd" with its NUL then takes 5 of the 6 bytes.
  quillcore::tokenbuffer tb{0, nullptr};
  EXPECT_EQ(quillcore::readtoken(stream.get(), " ", 1, &tb), 4);
  EXPECT_EQ(tb.size, 6);  // 0 grows to 3, 3 to 6
  EXPECT_STREQ(tb.buffer, "abcd");
  std::free(tb.buffer);
}

TEST(Readtoken, RebuildsTheTableWhenTheDelimitersChange) {
  open_stream stream(memory_holding("a,b;c d,e f;g h"));
  quillcore::tokenbuffer tb;
  quillcore::init_tokenbuffer(&tb);
  // Turns the -1 into a text that no token in this stream equals, so each step below can be
  // checked in one comparison.
  auto next = [&](const char* delimiters, int count) {
    int length = quillcore::readtoken(stream.get(), delimiters, count, &tb);
    return length < 0 ? "<end>"s : std::string(tb.buffer, static_cast<std::size_t>(length));
  };
  EXPECT_EQ(next(",", 1), "a");
  EXPECT_EQ(next(";", 1), "b");
  // The set from the call before, ";", stays in force, so the space and the comma are part of this
  // token.
  EXPECT_EQ(next(nullptr, 0), "c d,e f") << "a null set is the remembered one";
  // A set whose first byte matches the last one's is still a different set.
  EXPECT_EQ(next("; ", 1), "g");
  // The count does not shorten the set either: the call above passed "; " with a count of 1, and a
  // set cut to ";" would have given "g h".
  EXPECT_EQ(next(" ", 100), "h") << "the count is never read past the text's NUL";
  EXPECT_EQ(next(" ", 1), "<end>");
  std::free(tb.buffer);
}

TEST(Readtoken, CopiesTheSetSoThatTheCallerMayReuseItsText) {
  open_stream stream(memory_holding("a,b;c;d"));
  quillcore::tokenbuffer tb;
  quillcore::init_tokenbuffer(&tb);
  // The set lives in a block of exactly its size: a read past its NUL would leave the block.
  char* set = static_cast<char*>(std::malloc(2));
  std::strcpy(set, ",");
  // The count of 64 claims far more than the 2 bytes of the block; the text's NUL has to stop the
  // reading.
  EXPECT_EQ(quillcore::readtoken(stream.get(), set, 64, &tb), 1);
  set[0] = ';';  // same text pointer, different set
  // The rest of the stream is "b;c;d". Comparing only the address of the set would keep the comma
  // in force and give all 5 bytes as one token.
  EXPECT_EQ(quillcore::readtoken(stream.get(), set, 64, &tb), 1);
  EXPECT_STREQ(tb.buffer, "b") << "the ',' set was kept when the text changed";
  // The block is released before the null set is used, so the next call can succeed only with a
  // copy that quillcore holds itself.
  std::free(set);
  EXPECT_EQ(quillcore::readtoken(stream.get(), nullptr, 0, &tb), 1);
  EXPECT_STREQ(tb.buffer, "c") << "the remembered copy is the ';' set";
  std::free(tb.buffer);
}

// Run in a fresh copy of this test program, where no earlier readtoken has given a set.
TEST(Readtoken, NullDelimitersBeforeAnyCallMeanTheEmptySet) {
  // The test runs in two roles. Without the variable it starts this program again with the
  // variable set; the new process enters here and makes the first readtoken call of its life.
  if (std::getenv("QUILL_FRESH_READER_PROCESS") != nullptr) {
    open_stream stream(memory_holding(" a b \n"));
    EXPECT_EQ(all_tokens(stream.get(), nullptr), std::vector<std::string>{" a b \n"});
    return;
  }
  // The marker is put before a copy of the current environment, so that the new process otherwise
  // runs under the same settings.
  std::vector<std::string> env{"QUILL_FRESH_READER_PROCESS=1"};
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  char self[4096];
  // readlink writes no NUL; one byte is held back so that the terminator fits even when the path
  // fills the rest.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  auto result = test_support::run_program(
      {self,
       {self, "--gtest_filter=Readtoken.NullDelimitersBeforeAnyCallMeanTheEmptySet"},
       env,
       "",
       "",
       {}});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  // An exit status of 0 is not enough, because a filter that matches no test also ends with
  // success. The summary proves that the one test ran.
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
}

TEST(Readtoken, CannotTellAReadErrorFromTheEnd) {
  open_stream stream(scripted_stream({delivers("ab"), fails(), delivers("cd ef")}));
  quillcore::tokenbuffer tb;
  quillcore::init_tokenbuffer(&tb);
  // The failing read comes after two bytes are stored, so it ends the token just as the end of the
  // stream would; only ferror shows the difference.
  EXPECT_EQ(quillcore::readtoken(stream.get(), " ", 1, &tb), 2);
  EXPECT_STREQ(tb.buffer, "ab");
  EXPECT_NE(std::ferror(stream.get()), 0);
  // The stream reads on after the failure; the token after it is whole.
  EXPECT_EQ(quillcore::readtoken(stream.get(), " ", 1, &tb), 2);
  EXPECT_STREQ(tb.buffer, "cd");
  std::free(tb.buffer);
}

TEST(Readtoken, EndsTheProcessWhenMemoryRunsOut) {
  auto result = run_in_child([] {
    quillcore::set_program_name("prog");
    open_stream stream(memory_holding(std::string(30, 'x')));
    quillcore::tokenbuffer tb;
    quillcore::init_tokenbuffer(&tb);
    // Replaced only after init_tokenbuffer has its 20 bytes, so the allocation that fails is the
    // growth for the token of 30.
    test_support::replaced_allocator failing(test_support::failing_allocator());
    quillcore::readtoken(stream.get(), " ", 1, &tb);
    // Would appear in the child's output if readtoken came back instead of ending the process.
    std::printf("returned");
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "prog: Memory exhausted\n");
}

TEST(Readtoken, GivesMinusOneAndAValidRecordWhenTheAllocatorsReturn) {
  auto result = run_in_child([] {
    quillcore::set_program_name("prog");
    // With 0 here the allocators print their message and return null instead of exiting, so the
    // readers have to deal with the failure.
    quillcore::xmalloc_exit_failure = 0;
    open_stream stream(memory_holding(std::string(30, 'x') + " y"));
    quillcore::tokenbuffer tb;
    quillcore::init_tokenbuffer(&tb);
    open_stream empty(memory_holding(""));
    quillcore::readtoken(empty.get(), " ", 1, &tb);  // the set is remembered before the failure
    {
      test_support::replaced_allocator failing(test_support::failing_allocator());
      // Twenty bytes are stored and the 21st is read before the growth to 33 fails. The call gives
      // -1, the size stays 20, and 30 - 21 = 9 bytes of x remain for the next call.
      std::printf("%d %d,", quillcore::readtoken(stream.get(), " ", 1, &tb), tb.size);
    }
    std::printf("%d %s,", quillcore::readtoken(stream.get(), " ", 1, &tb), tb.buffer);
    // Must come before init_tokenbuffer below, which replaces the pointer without freeing the old
    // block.
    std::free(tb.buffer);
    {
      test_support::replaced_allocator failing(test_support::failing_allocator());
      quillcore::init_tokenbuffer(&tb);
    }
    std::printf("%d %s", tb.size, tb.buffer == nullptr ? "null" : "set");
  });
  EXPECT_EQ(result.status, 0);
  // The bytes read before the failure are gone; the stream goes on after them. A record that
  // init_tokenbuffer could not fill claims no bytes.
  EXPECT_EQ(result.out, "-1 20,9 xxxxxxxxx,0 null");
  // One message for the growth that failed and one for the new record.
  EXPECT_EQ(result.err, "prog: Memory exhausted\nprog: Memory exhausted\n");
}

TEST(Readtoken, ReadsWithASetItCouldNotCopyWhenTheAllocatorsReturn) {
  auto result = run_in_child([] {
    quillcore::set_program_name("prog");
    quillcore::xmalloc_exit_failure = 0;
    quillcore::tokenbuffer tb;
    quillcore::init_tokenbuffer(&tb);
    open_stream empty(memory_holding(""));
    // Remembers the "," set, so that falling back to it later would show.
    quillcore::readtoken(empty.get(), ",", 1, &tb);
    // Longer than any set an earlier test left remembered: its copy needs a larger block.
    const std::string set = "; " + std::string(500, 'Z');
    open_stream stream(memory_holding("a;b c;d"));
    {
      test_support::replaced_allocator failing(test_support::failing_allocator());
      std::printf("%d %s,", quillcore::readtoken(stream.get(), set.c_str(), 2, &tb), tb.buffer);
    }
    // A null set must mean the set whose copy failed: its space ends the token at "b". The older
    // "," set would give "b c;d".
    std::printf("%d %s,", quillcore::readtoken(stream.get(), nullptr, 0, &tb), tb.buffer);
    std::printf("%d %s", quillcore::readtoken(stream.get(), set.c_str(), 2, &tb), tb.buffer);
    std::free(tb.buffer);
  });
  EXPECT_EQ(result.status, 0);
  // The table is built before the copy is made: the set is in force all the same.
  EXPECT_EQ(result.out, "1 a,1 b,1 c");
  // One message for three calls: naming the same set again under the working allocator succeeds.
  EXPECT_EQ(result.err, "prog: Memory exhausted\n");
}

TEST(TokenGrowth, RefusesSizesBeyondAnInt) {
  using quillcore::readers::grown_token_size;
  EXPECT_EQ(grown_token_size(20), 33);
  EXPECT_EQ(grown_token_size(33), 51);
  EXPECT_EQ(grown_token_size(0), 3);
  EXPECT_EQ(grown_token_size(1431655762), 2147483646);  // 3 * 715827881 + 3
  // 3 * 715827882 + 3 is 2147483649, two more than the largest int, so -1 reports that there is no
  // valid size.
  EXPECT_EQ(grown_token_size(1431655764), -1);
  EXPECT_EQ(grown_token_size(INT_MAX), -1);
}

// ---- readtokens --------------------------------------------------------------------------------

TEST(Readtokens, ListsEveryTokenWithItsLengthWhateverTheEstimate) {
  struct list_case {
    int tokens;
    int expected;
  };
  // Estimates below, at and above the count; 0 and negative start at 64 entries.
  const list_case cases[] = {{0, 0},  {5, 3},  {3, 3},   {4, 3},     {200, 0},
                             {64, 0}, {63, -4}, {65, -1}, {10, 1000}, {1, 1}};
  for (const list_case& row : cases) {
    std::string input = " ";
    std::vector<std::string> expected_tokens;
    for (int i = 0; i < row.tokens; ++i) {
      // Tokens 0, 3, 6 and so on carry a NUL and a z after it, so the length array is the only way
      // to see where they end.
      std::string token = "t" + std::to_string(i) + (i % 3 == 0 ? "\0z"s : ""s);
      expected_tokens.push_back(token);
      input += token + (i % 2 == 0 ? "  " : "\n");
    }
    open_stream stream(memory_holding(input));
    char** tokens = nullptr;
    int* lengths = nullptr;
    int count = quillcore::readtokens(stream.get(), row.expected, " \n", 2, &tokens, &lengths);
    std::string what = std::to_string(row.tokens) + " tokens, estimate " +
                       std::to_string(row.expected);
    // Stops the test on a wrong count, since the loop and the checks of the end marks below index
    // the arrays by it.
    ASSERT_EQ(count, row.tokens) << what;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(std::string(tokens[i], static_cast<std::size_t>(lengths[i])),
                expected_tokens[static_cast<std::size_t>(i)])
          << what;
      EXPECT_EQ(tokens[i][lengths[i]], '\0') << what;
      std::free(tokens[i]);
    }
    // The arrays hold one entry more than there are tokens: a null pointer and a length of -1
    // close them. With 3 tokens and an estimate of 3, these marks need a fourth entry.
    EXPECT_EQ(tokens[count], nullptr) << what;
    EXPECT_EQ(lengths[count], -1) << what;
    std::free(tokens);
    std::free(lengths);
  }
}

TEST(Readtokens, WorksWithoutALengthArray) {
  open_stream stream(pipe_holding("x yy zzz"));
  char** tokens = nullptr;
  // The length array is optional; with a null in its place the null pointer at the end of the list
  // still marks where it stops.
  EXPECT_EQ(quillcore::readtokens(stream.get(), 0, " ", 1, &tokens, nullptr), 3);
  EXPECT_STREQ(tokens[2], "zzz");
  EXPECT_EQ(tokens[3], nullptr);
  for (int i = 0; i < 3; ++i) std::free(tokens[i]);
  std::free(tokens);
}

TEST(Readtokens, RemembersItsSetForALaterReadtoken) {
  open_stream first(memory_holding("a;b"));
  char** tokens = nullptr;
  ASSERT_EQ(quillcore::readtokens(first.get(), 0, ";", 1, &tokens, nullptr), 2);
  for (int i = 0; i < 2; ++i) std::free(tokens[i]);
  std::free(tokens);
  open_stream second(memory_holding("c d;e"));
  // The null set stands for the ";" that readtokens was given, so the space stays inside "c d".
  EXPECT_EQ(all_tokens(second.get(), nullptr), (std::vector<std::string>{"c d", "e"}));
}

TEST(Readtokens, FreesEverythingAndGivesMinusOneWhenTheAllocatorsReturn) {
  // Allocations succeed up to the k-th, then fail: at the arrays, the buffer, a copy, a growth.
  for (int k = 0; k <= 12; ++k) {
    auto result = run_in_child([k] {
      quillcore::set_program_name("prog");
      quillcore::xmalloc_exit_failure = 0;
      open_stream stream(memory_holding(std::string(25, 'a') + " b c d e"));
      // A set of two bytes remembered before: the new one needs no allocation of its own.
      open_stream empty(memory_holding(""));
      char** none = nullptr;
      quillcore::readtokens(empty.get(), 0, ";", 1, &none, nullptr);
      // Even an empty stream yields an allocated list with its closing null, which the caller must
      // free.
      std::free(none);
      // Static because the two replacements below are plain function pointers and cannot capture a
      // local variable.
      static int left;
      left = k;
      platform::allocator counting = platform::system_allocator();
      // Allocation and reallocation share one counter. It keeps falling below zero, so after k
      // successes every later request fails as well.
      counting.allocate = [](std::size_t size) { return left-- > 0 ? std::malloc(size) : nullptr; };
      counting.reallocate = [](void* block, std::size_t size) {
        return left-- > 0 ? std::realloc(block, size) : nullptr;
      };
      // Both pointers start as non-null, so the "null" printed after a failure proves that
      // readtokens itself cleared them.
      char** tokens = reinterpret_cast<char**>(1);
      int* lengths = reinterpret_cast<int*>(1);
      int count;
      {
        test_support::replaced_allocator failing(counting);
        count = quillcore::readtokens(stream.get(), 2, " ", 1, &tokens, &lengths);
      }
      if (count == -1) {
        std::printf("%d %s %s", count, tokens == nullptr ? "null" : "set",
                    lengths == nullptr ? "null" : "set");
        return;
      }
      std::printf("%d", count);
      for (int i = 0; i < count; ++i) std::free(tokens[i]);
      std::free(tokens);
      std::free(lengths);
    });
    // The allocations: the two arrays, the buffer, its growth to 33, three copies, the arrays'
    // growth from 3 entries to 6 for the fourth token, and two more copies.
    EXPECT_EQ(result.out, k >= 11 ? "5" : "-1 null null") << "allocation " << k;
    // A single message means that readtokens asks for no more memory after the first failure.
    EXPECT_EQ(result.err, k >= 11 ? "" : "prog: Memory exhausted\n") << "allocation " << k;
    EXPECT_EQ(result.status, 0) << "allocation " << k;
  }
}

// ---- getline, getdelim, getstr -----------------------------------------------------------------

// Every record getdelim gives up to its -1, which is asked for once more.
std::vector<std::string> all_records(std::FILE* stream, int terminator) {
  char* line = nullptr;
  std::size_t size = 0;
  std::vector<std::string> records;
  for (;;) {
    int length = quillcore::getdelim(&line, &size, terminator, stream);
    if (length < 0) break;
    EXPECT_EQ(line[length], '\0');
    // getdelim reuses the line buffer, so each record is copied out before the next call. The
    // length is used because a record may contain NUL bytes.
    records.emplace_back(line, static_cast<std::size_t>(length));
  }
  EXPECT_EQ(quillcore::getdelim(&line, &size, terminator, stream), -1) << "after the end";
  std::free(line);
  return records;
}

struct line_case {
  std::string input;
  int terminator;
  std::vector<std::string> records;
  const char* what;
};

// The rows for 0xFF and -1 belong together: the terminator is compared as a byte, so both name the
// same one.
const line_case line_cases[] = {
    {"", '\n', {}, "an empty stream has no line"},
    {"one\ntwo\n", '\n', {"one\n", "two\n"}, "lines keep their newline"},
    {"one\ntwo", '\n', {"one\n", "two"}, "a last line without newline"},
    {"\n\n", '\n', {"\n", "\n"}, "empty lines"},
    {"a\0b\nc\0"s, '\n', {"a\0b\n"s, "c\0"s}, "NUL bytes inside lines"},
    {"a\xFF" "b\xFF", 0xFF, {"a\xFF", "b\xFF"}, "0xFF as the terminator"},
    {"a\xFF" "b", -1, {"a\xFF", "b"}, "a terminator of -1 is the byte 0xFF, not the end"},
    {"a\0b\0"s, 0, {"a\0"s, "b\0"s}, "NUL as the terminator"},
    {"x\ny", ';', {"x\ny"}, "a terminator that never comes"},
    {std::string(300, 'w') + "\nv", '\n', {std::string(300, 'w') + "\n", "v"}, "a long line"},
};

TEST(Getdelim, ReadsUpToAndIncludingTheTerminatorOnEveryKindOfStream) {
  for (const stream_kind& kind : stream_kinds) {
    for (const line_case& row : line_cases) {
      open_stream stream(kind.open(row.input));
      EXPECT_EQ(all_records(stream.get(), row.terminator), row.records)
          << row.what << " (" << kind.name << ", input \"" << shown(row.input) << "\")";
    }
  }
}

TEST(Getline, LeavesTheStreamRightAfterTheNewline) {
  for (const stream_kind& kind : stream_kinds) {
    open_stream stream(kind.open("ab\ncd\n"));
    char* line = nullptr;
    std::size_t size = 0;
    EXPECT_EQ(quillcore::getline(&line, &size, stream.get()), 3) << kind.name;
    // getc must find the byte right after the newline. It takes the c, which is why the next line
    // is "d" and a newline, 2 bytes long.
    EXPECT_EQ(std::getc(stream.get()), 'c') << kind.name;
    EXPECT_EQ(quillcore::getline(&line, &size, stream.get()), 2) << kind.name;
    EXPECT_STREQ(line, "d\n") << kind.name;
    std::free(line);
  }
}

TEST(Getline, ReadsWhatUngetcPutBack) {
  open_stream stream(file_holding("bc\n"));
  EXPECT_EQ(std::getc(stream.get()), 'b');
  ASSERT_EQ(std::ungetc('a', stream.get()), 'a');
  EXPECT_EQ(all_records(stream.get(), '\n'), std::vector<std::string>{"ac\n"});
}

TEST(Getline, GrowsByAddingUpTo64BytesThenByDoubling) {
  struct growth_case {
    std::size_t start;  // 0: no buffer yet
    int length;
    bool newline;
    std::size_t size;
  };
  // A byte read while fewer than 2 bytes are free grows the buffer, also the end of the stream.
  const growth_case cases[] = {
      {0, 62, true, 64},    {0, 63, true, 128},   {0, 62, false, 64},  {0, 63, false, 128},
      {0, 200, true, 256},  {0, 126, true, 128},  {0, 127, true, 256}, {0, 0, true, 64},
      {10, 9, false, 74},   {10, 10, false, 74},  {10, 73, false, 148}, {1, 0, true, 65},
      {1, 1, false, 65},    {1, 64, false, 130},  {65, 64, false, 130}, {64, 63, true, 128},
      {100, 99, false, 200},
  };
  // A new buffer has 64 bytes: 62 bytes, newline and NUL fill it exactly, and one byte more
  // doubles it. With 63 bytes and no newline, one byte is free when the end is read, so it still
  // grows to 128. From 10, nine bytes lead to 74 and 73 bytes to 148.
  for (const growth_case& row : cases) {
    std::string record(static_cast<std::size_t>(row.length), 'g');
    if (row.newline) record += '\n';
    // Without a newline the record ends at the end of the stream.
    open_stream stream(memory_holding(row.newline ? record + "rest" : record));
    std::size_t size = row.start;
    char* line = row.start == 0 ? nullptr : static_cast<char*>(std::malloc(row.start));
    EXPECT_EQ(quillcore::getline(&line, &size, stream.get()), static_cast<int>(record.size()));
    EXPECT_EQ(size, row.size) << row.length << " bytes " << (row.newline ? "and a newline" : "")
                              << " from a buffer of " << row.start;
    EXPECT_EQ(std::string(line), record);
    std::free(line);
  }
}

TEST(Getstr, StoresFromTheOffsetAndCountsFromIt) {
  for (const stream_kind& kind : stream_kinds) {
    open_stream stream(kind.open("data\nmore"));
    std::size_t size = 64;
    char* line = static_cast<char*>(std::malloc(size));
    std::memset(line, '#', size);
    // The line goes to indexes 10 to 14 and its NUL to 15. The result is 5, the bytes stored by
    // this call, not the position reached in the buffer.
    EXPECT_EQ(quillcore::getstr(&line, &size, stream.get(), '\n', 10), 5) << kind.name;
    EXPECT_EQ(std::string(line, 16), "##########data\n"s + '\0') << kind.name;
    // The offset may go back below earlier text: "more" overwrites indexes 3 to 6 and its NUL
    // falls on 7.
    EXPECT_EQ(quillcore::getstr(&line, &size, stream.get(), '\n', 3), 4) << kind.name;
    EXPECT_EQ(std::string(line, 8), "###more"s + '\0') << kind.name;
    // At the end, an offset above 0 gives 0 and a NUL at the offset.
    EXPECT_EQ(quillcore::getstr(&line, &size, stream.get(), '\n', 10), 0) << kind.name;
    EXPECT_EQ(line[10], '\0') << kind.name;
    // With offset 0 the same end of stream gives -1, so a caller using a positive offset has to
    // recognise the end by the 0.
    EXPECT_EQ(quillcore::getstr(&line, &size, stream.get(), '\n', 0), -1) << kind.name;
    EXPECT_EQ(size, 64u) << kind.name;
    std::free(line);
  }
}

TEST(Getstr, AcceptsAnOffsetUpToTheSizeAndRefusesOneAbove) {
  open_stream stream(memory_holding("xy"));
  std::size_t size = 64;
  char* line = static_cast<char*>(std::malloc(size));
  char* original = line;
  EXPECT_EQ(quillcore::getstr(&line, &size, stream.get(), '\n', 65), -1);
  EXPECT_EQ(line, original);
  EXPECT_EQ(size, 64u);
  // Nothing was read: the next call sees the whole stream. At the size the buffer grows first.
  EXPECT_EQ(quillcore::getstr(&line, &size, stream.get(), '\n', 64), 2);
  // At offset 64 no byte is free, so the buffer doubles before the first byte is stored.
  EXPECT_EQ(size, 128u);
  EXPECT_EQ(std::string(line + 64), "xy");
  std::free(line);

  open_stream other(memory_holding("z"));
  char* none = nullptr;
  std::size_t none_size = 0;
  EXPECT_EQ(quillcore::getstr(&none, &none_size, other.get(), '\n', 65), -1)
      << "above the 64 bytes a missing buffer would get";
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(quillcore::getstr(&none, &none_size, other.get(), '\n', 64), 1);
  // The missing buffer first gets 64 bytes, all of them in front of the offset, and then grows to
  // 128 like the given one above.
  EXPECT_EQ(none_size, 128u);
  std::free(none);
}

TEST(Getstr, RefusesNullArguments) {
  open_stream stream(memory_holding("x\n"));
  char* line = nullptr;
  std::size_t size = 0;
  EXPECT_EQ(quillcore::getstr(nullptr, &size, stream.get(), '\n', 0), -1);
  EXPECT_EQ(quillcore::getstr(&line, nullptr, stream.get(), '\n', 0), -1);
  EXPECT_EQ(quillcore::getstr(&line, &size, nullptr, '\n', 0), -1);
  EXPECT_EQ(line, nullptr);
  // Getting both bytes of "x" and its newline shows that the refused calls took nothing from the
  // stream.
  EXPECT_EQ(quillcore::getline(&line, &size, stream.get()), 2) << "nothing was read before";
  std::free(line);
}

TEST(Getline, ReadsOnPastAnErrorIndicatorLeftByAnEarlierFailure) {
  open_stream stream(
      scripted_stream({fails(), delivers("xy\nab"), fails(), delivers("cd\n")}));
  char* line = nullptr;
  std::size_t size = 0;
  EXPECT_EQ(quillcore::getline(&line, &size, stream.get()), -1) << "the failing read";
  EXPECT_NE(std::ferror(stream.get()), 0);
  // The error indicator is still set from the failed read and nobody has cleared it, so the reader
  // cannot take ferror alone as a sign that this read failed.
  EXPECT_EQ(quillcore::getline(&line, &size, stream.get()), 3);
  EXPECT_STREQ(line, "xy\n") << "the first byte after the failure is kept";
  EXPECT_EQ(quillcore::getline(&line, &size, stream.get()), 2) << "a failure ends the line";
  EXPECT_STREQ(line, "ab");
  EXPECT_EQ(quillcore::getline(&line, &size, stream.get()), 3);
  EXPECT_STREQ(line, "cd\n");
  EXPECT_EQ(quillcore::getline(&line, &size, stream.get()), -1);
  std::free(line);
}

TEST(Getstr, GivesMinusOneWithBufferAndSizeUnchangedWhenGrowthOverflows) {
  // The sizes are the caller's claim; the buffer is never written at such offsets, since the
  // growth is refused first.
  struct overflow_case {
    std::size_t size;
    const char* what;
  };
  const overflow_case cases[] = {
      {SIZE_MAX, "the size cannot double"},
      {SIZE_MAX / 2 + 1, "twice the size does not fit"},
      {std::size_t{1} << 32, "the count from the offset would not fit an int"},
  };
  for (const overflow_case& row : cases) {
    open_stream stream(memory_holding("abc\n"));
    // The array is on the stack and much smaller than the sizes claimed, so the refusal must come
    // before the block is reallocated or written to.
    char small[8];
    char* line = small;
    std::size_t size = row.size;
    // The offset size - 1 leaves a single free byte, so the first byte read already calls for
    // growth.
    EXPECT_EQ(quillcore::getstr(&line, &size, stream.get(), '\n', row.size - 1), -1) << row.what;
    EXPECT_EQ(line, small) << row.what;
    EXPECT_EQ(size, row.size) << row.what;
  }
  using quillcore::readers::grown_line_size;
  EXPECT_EQ(grown_line_size(0), 64u);
  EXPECT_EQ(grown_line_size(64), 128u);
  EXPECT_EQ(grown_line_size(65), 130u);
  // SIZE_MAX / 2 is the largest size that can double: SIZE_MAX is odd, so the result is one less
  // than it.
  EXPECT_EQ(grown_line_size(SIZE_MAX / 2), SIZE_MAX - 1);
}

TEST(Getline, GivesMinusOneAndKeepsTheLastBufferWhenMemoryRunsOut) {
  // The third allocation fails: 64 bytes, then 128, then not 256.
  static int left;
  // Two requests succeed. The 300 bytes would need a third, and pointer and size must then still
  // describe the 128-byte block, which the caller frees.
  left = 2;
  platform::allocator counting = platform::system_allocator();
  counting.allocate = [](std::size_t size) { return left-- > 0 ? std::malloc(size) : nullptr; };
  counting.reallocate = [](void* block, std::size_t size) {
    return left-- > 0 ? std::realloc(block, size) : nullptr;
  };
  open_stream stream(memory_holding(std::string(300, 'm') + "\n"));
  char* line = nullptr;
  std::size_t size = 0;
  {
    test_support::replaced_allocator failing(counting);
    EXPECT_EQ(quillcore::getline(&line, &size, stream.get()), -1);
  }
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(size, 128u);
  std::free(line);

  char* none = nullptr;
  std::size_t none_size = 0;
  {
    test_support::replaced_allocator failing(test_support::failing_allocator());
    EXPECT_EQ(quillcore::getline(&none, &none_size, stream.get()), -1);
  }
  // When the very first allocation fails, the caller's null and 0 stay as they were, so a later
  // call can start afresh.
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(none_size, 0u);
}

// ---- The same as reading byte by byte -----------------------------------------------------------

// The readers, read byte by byte with the C library's getc, step by step as they are defined:
// what readtoken and getstr must give, leave in the record and leave in the stream.
int token_by_getc(std::FILE* stream, const char* delimiters, quillcore::tokenbuffer* tb) {
  bool delimiter[256] = {};
  for (const char* d = delimiters; *d != '\0'; ++d) delimiter[static_cast<unsigned char>(*d)] = 1;
  int c;
  // EOF is tested before the table is used, because as a negative index it would reach in front of
  // the array.
  do c = std::getc(stream);
  while (c != EOF && delimiter[c]);
  int i = 0;
  for (;;) {
    // Room is checked after a byte is read but before it is judged. A token that exactly fills the
    // buffer therefore grows it for the NUL, and a record of size 0 grows even when the stream is
    // already at its end.
    if (i == tb->size) {
      tb->size = 3 * (tb->size / 2) + 3;
      tb->buffer = static_cast<char*>(std::realloc(tb->buffer, static_cast<std::size_t>(tb->size)));
    }
    if (c == EOF) {
      if (i == 0) return -1;
      break;
    }
    if (delimiter[c]) break;
    tb->buffer[i++] = static_cast<char>(c);
    c = std::getc(stream);
  }
  tb->buffer[i] = '\0';
  return i;
}

int line_by_getc(char** lineptr, std::size_t* n, std::FILE* stream, int terminator,
                 std::size_t offset) {
  if (*lineptr == nullptr) {
    *n = 64;
    *lineptr = static_cast<char*>(std::malloc(64));
  }
  std::size_t available = *n - offset;
  std::size_t used = offset;
  for (;;) {
    int c = std::getc(stream);
    // Two free bytes are needed, one for the byte and one for the NUL. The test stands before the
    // one for EOF, so reaching the end can also grow the buffer, and the sizes compared depend on
    // this order.
    if (available < 2) {
      // Up to 64 the buffer gains 64 bytes, above that it doubles: 10 becomes 74, 64 becomes 128,
      // 65 becomes 130.
      std::size_t grown = *n <= 64 ? *n + 64 : *n * 2;
      *lineptr = static_cast<char*>(std::realloc(*lineptr, grown));
      *n = grown;
      available = grown - used;
    }
    if (c == EOF) {
      // Tests the position, not the number of bytes read: with an offset above 0 the end of the
      // stream falls through and gives 0 with a NUL at the offset.
      if (used == 0) return -1;
      break;
    }
    (*lineptr)[used++] = static_cast<char>(c);
    --available;
    // Both sides are reduced to a byte, because getc gives 255 for 0xFF and would not equal a
    // terminator of -1. The byte is already stored at this point, so the terminator belongs to the
    // record.
    if (static_cast<unsigned char>(c) == static_cast<unsigned char>(terminator)) break;
  }
  (*lineptr)[used] = '\0';
  return static_cast<int>(used - offset);
}

std::FILE* pushed_back(std::FILE* stream, int first) {
  // EOF means that there was no byte to put back, as with an empty input. A null stream is handed
  // on for open_stream to report.
  if (stream != nullptr && first != EOF) std::ungetc(first, stream);
  return stream;
}

// Streams that hold the given bytes in states that getc must read through: pushed-back bytes in
// each of the ways the C library keeps them, a wide orientation, and reads that fail between runs
// of bytes.
const stream_kind unusual_kinds[] = {
    {"first byte pushed back before any read",
     [](const std::string& b) {
       if (b.empty()) return file_holding(b);
       // The file holds all but the first byte, which exists only as a pushed-back byte, put there
       // before anything has been read.
       return pushed_back(file_holding(b.substr(1)), static_cast<unsigned char>(b[0]));
     }},
    {"first byte read and pushed back",
     [](const std::string& b) {
       std::FILE* stream = file_holding(b);
       return pushed_back(stream, stream != nullptr ? std::getc(stream) : EOF);
     }},
    {"another byte read, the first pushed back in its place",
     [](const std::string& b) {
       if (b.empty()) return file_holding(b);
       // The # stands in the file where the first byte belongs, so the pushed-back byte differs
       // from the one just read and the library has to keep it apart from the file's own data.
       std::FILE* stream = file_with_buffer("#" + b.substr(1), _IOFBF, 5);
       if (stream != nullptr) std::getc(stream);
       return pushed_back(stream, static_cast<unsigned char>(b[0]));
     }},
    {"wide-oriented, after a wide character",
     [](const std::string& b) {
       std::FILE* stream = file_holding("w" + b);
       // Reading a wide character first fixes the stream's orientation as wide and uses up the
       // added w, leaving exactly the bytes of the input.
       if (stream != nullptr) std::fgetwc(stream);
       return stream;
     }},
    {"reads that fail between runs of 7 bytes",
     [](const std::string& b) {
       std::vector<read_step> steps;
       // Ten bytes become a run of 7, a failure, a run of 3 and another failure. An empty input
       // gives no steps, so the first read reports the end.
       for (std::size_t at = 0; at < b.size(); at += 7) {
         steps.push_back(delivers(b.substr(at, 7)));
         steps.push_back(fails());
       }
       return scripted_stream(steps);
     }},
};

std::vector<stream_kind> every_kind() {
  std::vector<stream_kind> kinds(std::begin(stream_kinds), std::end(stream_kinds));
  kinds.insert(kinds.end(), std::begin(unusual_kinds), std::end(unusual_kinds));
  return kinds;
}

// What a call leaves: its result, the bytes and size of the buffer, the stream's indicators and
// orientation and, when the test reads one, the byte getc gives after it.
struct call_outcome {
  int result;
  std::string bytes;
  std::size_t size;
  bool end;
  bool error;
  int orientation;
  // Holds -2 when the test did not read a byte, a value that getc does not give.
  int next;
  // The comparison covers every member, so a member added here is compared as well and should also
  // be printed below.
  bool operator==(const call_outcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const call_outcome& o) {
  return out << "{" << o.result << " \"" << shown(o.bytes) << "\" size " << o.size << " eof "
             << o.end << " error " << o.error << " orientation " << o.orientation << " next "
             << o.next << "}";
}

// Calls read on stream until it gives -1 (and once more), with a getc between the calls when
// peek is set; then the rest of the stream as getc gives it.
template <typename read_call>
std::vector<call_outcome> outcomes(std::FILE* stream, bool peek, read_call read) {
  std::vector<call_outcome> seen;
  // The limit is needed: getstr with an offset above 0 answers 0 at the end of the stream, again
  // and again, and such a run would not stop by itself.
  for (int calls = 0; calls < 1000; ++calls) {
    call_outcome o = read();
    // The indicators are taken before the getc below, which can change them. fwide with 0 asks for
    // the orientation without setting it.
    o.end = std::feof(stream) != 0;
    o.error = std::ferror(stream) != 0;
    o.orientation = std::fwide(stream, 0);
    o.next = peek ? std::getc(stream) : -2;
    seen.push_back(o);
    if (o.result == -1 && seen.size() > 1 && seen[seen.size() - 2].result == -1) break;
  }
  call_outcome rest{0, "", 0, false, false, 0, -2};
  // Reading what is left shows whether both readers stopped at the same place in the stream. The
  // loop ends at a failed read too.
  for (int c; (c = std::getc(stream)) != EOF;) rest.bytes += static_cast<char>(c);
  rest.end = std::feof(stream) != 0;
  seen.push_back(rest);
  return seen;
}

std::string text_of(std::size_t length, char start) {
  std::string text;
  // The bytes repeat after 23 places, so text shifted by fewer places than that does not match.
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(start + i % 23);
  return text;
}

TEST(Getstr, GivesWhatReadingByteByByteWithGetcGivesOnEveryKindOfStream) {
  const std::string inputs[] = {
      "",
      "\n",
      "a\nbc\n\ndef",
      "x\0y\n\xFFz\n"s,
      text_of(62, 'a') + "\n" + text_of(63, 'b') + "\n" + text_of(64, 'c') + "\n" +
          text_of(126, 'd') + "\n" + text_of(127, 'e') + "\n" + text_of(300, 'f'),
      text_of(1, 'g') + "\n" + text_of(65, 'h') + "\n" + text_of(129, 'i') + "\n",
  };
  const std::size_t sizes[] = {0, 1, 2, 11, 63, 64, 65, 100};
  const std::size_t offsets[] = {0, 1, 10};
  for (const stream_kind& kind : every_kind()) {
    for (const std::string& input : inputs) {
      for (int terminator : {int{'\n'}, -1, 0}) {
        for (std::size_t size : sizes) {
          for (std::size_t offset : offsets) {
            // The getc version does not check the offset: above the size, its subtraction would
            // wrap round to a huge amount of free space.
            if (offset > size || (size == 0 && offset != 0)) continue;
            for (bool peek : {false, true}) {
              // Each reader gets its own stream and buffer in the same starting state, so the two
              // lists of outcomes can be compared call by call.
              auto run = [&](auto read_line) {
                open_stream stream(kind.open(input));
                char* line = size == 0 ? nullptr : static_cast<char*>(std::malloc(size));
                std::size_t n = size;
                auto seen = outcomes(stream.get(), peek, [&] {
                  int result = read_line(&line, &n, stream.get(), terminator, offset);
                  std::string bytes;  // with the NUL after them
                  if (result >= 0)
                    bytes.assign(line + offset, static_cast<std::size_t>(result) + 1);
                  // The zeros only fill the places of the stream's state, which outcomes sets
                  // after the call.
                  return call_outcome{result, bytes, n, false, false, 0, 0};
                });
                std::free(line);
                return seen;
              };
              EXPECT_EQ(run(quillcore::getstr), run(line_by_getc))
                  << kind.name << ", input \"" << shown(input) << "\", terminator " << terminator
                  << ", size " << size << ", offset " << offset << (peek ? ", getc between" : "");
            }
          }
        }
      }
    }
  }
}

TEST(Readtoken, GivesWhatReadingByteByByteWithGetcGivesOnEveryKindOfStream) {
  const std::string inputs[] = {
      "",
      "  ",
      "ab  cd\n\nef ",
      " x\0y \xFFz\xFF\xFF"s,
      text_of(19, 'a') + " " + text_of(20, 'b') + "  " + text_of(33, 'c') + " " +
          text_of(51, 'd') + "\n" + text_of(200, 'e'),
  };
  const char* sets[] = {" \n", "\xFF ", ""};
  const int sizes[] = {0, 1, 20, 33};
  for (const stream_kind& kind : every_kind()) {
    for (const std::string& input : inputs) {
      for (const char* set : sets) {
        for (int size : sizes) {
          for (bool peek : {false, true}) {
            auto run = [&](auto read_token) {
              open_stream stream(kind.open(input));
              // One byte more than the record claims is allocated, so size 0 does not ask malloc
              // for nothing; the readers are told only of the claimed size.
              quillcore::tokenbuffer tb{size, static_cast<char*>(std::malloc(
                                                  static_cast<std::size_t>(size) + 1))};
              auto seen = outcomes(stream.get(), peek, [&] {
                int result = read_token(stream.get(), set, &tb);
                std::string bytes =
                    result < 0 ? ""s : std::string(tb.buffer, static_cast<std::size_t>(result) + 1);
                return call_outcome{result, bytes, static_cast<std::size_t>(tb.size), false, false,
                                    0, 0};
              });
              std::free(tb.buffer);
              return seen;
            };
            // Fits readtoken to the three arguments of token_by_getc; the count of 0 leaves the
            // set to end at its NUL.
            EXPECT_EQ(run([](std::FILE* s, const char* d, quillcore::tokenbuffer* tb) {
                        return quillcore::readtoken(s, d, 0, tb);
                      }),
                      run(token_by_getc))
                << kind.name << ", input \"" << shown(input) << "\", delimiters \"" << shown(set)
                << "\", size " << size << (peek ? ", getc between" : "");
          }
        }
      }
    }
  }
}

// ---- Locking ----------------------------------------------------------------------------------

TEST(Readers, ReadTheSameWhenOtherThreadsMakeThemTakeTheStreamsLock) {
  std::thread other([] {});  // from now on the process is no longer single-threaded
  other.join();
  open_stream lines(file_with_buffer("ab\ncd", _IOFBF, 3));
  EXPECT_EQ(all_records(lines.get(), '\n'), (std::vector<std::string>{"ab\n", "cd"}));
  open_stream tokens(file_with_buffer(" ab  cd ", _IOFBF, 3));
  EXPECT_EQ(all_tokens(tokens.get(), " "), (std::vector<std::string>{"ab", "cd"}));
}

}  // namespace
