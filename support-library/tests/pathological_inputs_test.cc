// Inputs far beyond what the readers meet in practice: a token and a line of 1 MiB, whole, with
// the buffers grown by their own rules all the way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "quillcore.h"
#include "temporary_directory.h"

namespace {

constexpr int mebibyte = 1 << 20;

struct opened_file {
  explicit opened_file(const std::string& path) : stream(std::fopen(path.c_str(), "r")) {}
  ~opened_file() {
    if (stream != nullptr) std::fclose(stream);
  }
  std::FILE* stream;
};

TEST(PathologicalInputs, AOneMebibyteTokenIsReadWhole) {
  test_support::temporary_directory scratch;
  const std::string token(mebibyte, 't');
  const std::string path = scratch.write("token", "  " + token + " tail");
  // The buffer grows from s to 3 * (s / 2) + 3 bytes until it holds the token and its NUL.
  int expected_size = 20;
  while (expected_size <= mebibyte) expected_size = 3 * (expected_size / 2) + 3;

  opened_file file(path);
  ASSERT_NE(file.stream, nullptr);
  quillcore::tokenbuffer tb;
  quillcore::init_tokenbuffer(&tb);
  ASSERT_EQ(quillcore::readtoken(file.stream, " ", 1, &tb), mebibyte);
  EXPECT_EQ(tb.size, expected_size);
  EXPECT_TRUE(std::string(tb.buffer, mebibyte) == token && tb.buffer[mebibyte] == '\0');
  ASSERT_EQ(quillcore::readtoken(file.stream, " ", 1, &tb), 4);
  EXPECT_STREQ(tb.buffer, "tail");
  std::free(tb.buffer);

  std::rewind(file.stream);
  char** tokens = nullptr;
  int* lengths = nullptr;
  ASSERT_EQ(quillcore::readtokens(file.stream, 1, " ", 1, &tokens, &lengths), 2);
  EXPECT_EQ(lengths[0], mebibyte);
  EXPECT_TRUE(std::string(tokens[0], mebibyte) == token);
  EXPECT_STREQ(tokens[1], "tail");
  for (int i = 0; i < 2; ++i) std::free(tokens[i]);
  std::free(tokens);
  std::free(lengths);
}

TEST(PathologicalInputs, AOneMebibyteLineIsReadWhole) {
  test_support::temporary_directory scratch;
  const std::string line = std::string(mebibyte, 'l') + "\n";
  opened_file file(scratch.write("line", line + "next"));
  ASSERT_NE(file.stream, nullptr);
  char* buffer = nullptr;
  std::size_t size = 0;
  ASSERT_EQ(quillcore::getline(&buffer, &size, file.stream), mebibyte + 1);
  EXPECT_TRUE(std::string(buffer, mebibyte + 1) == line && buffer[mebibyte + 1] == '\0');
  EXPECT_GE(size, static_cast<std::size_t>(mebibyte) + 2);
  ASSERT_EQ(quillcore::getline(&buffer, &size, file.stream), 4);
  EXPECT_STREQ(buffer, "next");
  std::free(buffer);
}

}  // namespace
