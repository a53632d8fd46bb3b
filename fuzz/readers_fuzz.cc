// The token and line readers over a stream whose contents, delimiters, terminator and offset
// come from the input: readtoken and readtokens must give the same tokens, each free of
// delimiters and together no longer than the stream; getstr's lines must put the stream back
// together byte for byte, each ending at the terminator or at the end.
//
// Input: a terminator byte, a byte of offset, a NUL-ended field of delimiters, then the stream
// contents (the rest, NUL bytes included).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "quillcore.h"

namespace {

std::FILE* stream_of(const std::string& contents) {
  // fmemopen wants a size above 0; an empty stream is one that is read to its end at once.
  static char empty = 0;
  std::FILE* stream = contents.empty() ? fmemopen(&empty, 1, "r")
                                       : fmemopen(const_cast<char*>(contents.data()),
                                                  contents.size(), "r");
  if (stream == nullptr) std::abort();
  if (contents.empty()) std::fgetc(stream);
  return stream;
}

std::vector<std::string> read_each_token(const std::string& contents, const char* delimiters) {
  std::vector<std::string> tokens;
  std::FILE* stream = stream_of(contents);
  quillcore::tokenbuffer buffer;
  quillcore::init_tokenbuffer(&buffer);
  std::size_t total = 0;
  for (int length; (length = quillcore::readtoken(stream, delimiters, 0, &buffer)) != -1;) {
    if (length < 0 || length >= buffer.size || buffer.buffer[length] != '\0') std::abort();
    const std::string token(buffer.buffer, static_cast<std::size_t>(length));
    for (char c : token) {
      if (c != '\0' && std::strchr(delimiters, c) != nullptr) std::abort();
    }
    total += token.size();
    if (total > contents.size()) std::abort();
    tokens.push_back(token);
  }
  std::free(buffer.buffer);
  std::fclose(stream);
  return tokens;
}

std::vector<std::string> read_all_tokens(const std::string& contents, const char* delimiters) {
  std::FILE* stream = stream_of(contents);
  char** tokens = nullptr;
  int* lengths = nullptr;
  const int count = quillcore::readtokens(stream, 0, delimiters, 0, &tokens, &lengths);
  std::fclose(stream);
  if (count < 0 || tokens[count] != nullptr || lengths[count] != -1) std::abort();
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i) {
    result.emplace_back(tokens[i], static_cast<std::size_t>(lengths[i]));
    std::free(tokens[i]);
  }
  std::free(tokens);
  std::free(lengths);
  return result;
}

// The stream put back together from its lines, read with getstr from offset into a buffer that
// already holds offset bytes.
std::string read_lines(const std::string& contents, int terminator, std::size_t offset) {
  std::FILE* stream = stream_of(contents);
  std::size_t size = offset;
  char* line = offset > 0 ? static_cast<char*>(std::malloc(offset)) : nullptr;
  if (offset > 0) std::memset(line, '-', offset);
  std::string joined;
  for (int length; (length = quillcore::getstr(&line, &size, stream, terminator, offset)) > 0;) {
    if (static_cast<std::size_t>(length) + offset >= size || line[offset + length] != '\0')
      std::abort();
    const std::string piece(line + offset, static_cast<std::size_t>(length));
    // Only the last piece may end without the terminator.
    if (!joined.empty() && joined.back() != static_cast<char>(terminator)) std::abort();
    joined += piece;
    if (std::memchr(piece.data(), terminator, piece.size() - 1) != nullptr) std::abort();
  }
  std::free(line);
  std::fclose(stream);
  return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::input_fields input(data, size);
  const int terminator = input.byte();
  const std::size_t offset = input.byte() % 80;
  const std::string delimiters = input.field();
  const std::string contents = input.rest();

  if (read_each_token(contents, delimiters.c_str()) != read_all_tokens(contents, delimiters.c_str()))
    std::abort();
  if (read_lines(contents, terminator, offset) != contents) std::abort();
  if (read_lines(contents, '\n', 0) != contents) std::abort();
  return 0;
}
