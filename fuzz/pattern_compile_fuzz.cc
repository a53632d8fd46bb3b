// Compiling a pattern from the input under a syntax word, multibyte kind and translation map
// from the input: the compile must succeed or report an error, a program must fit its storage
// and list cleanly (the lister walks every instruction and its operands), and regfree must
// release it all.
//
// Input: four bytes of syntax word (low byte first), a byte choosing the multibyte kind, a
// NUL-ended field of translation pairs (each two bytes: from, to; empty for no map), then the
// pattern (the rest, NUL bytes included).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "pattern_internals.h"
#include "quillpat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::input_fields input(data, size);
  std::uint32_t syntax = 0;
  for (int i = 0; i < 4; ++i) syntax |= static_cast<std::uint32_t>(input.byte()) << (8 * i);
  quillpat::mbcinit(input.byte() % 3);
  const std::string pairs = input.field();
  const std::string pattern = input.rest();

  quillpat::compiled_pattern compiled{};
  if (!pairs.empty()) {
    compiled.char_map = static_cast<unsigned char*>(std::malloc(256));
    for (int c = 0; c < 256; ++c) compiled.char_map[c] = static_cast<unsigned char>(c);
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
      compiled.char_map[static_cast<unsigned char>(pairs[i])] =
          static_cast<unsigned char>(pairs[i + 1]);
  }
  // The pattern alone in a block of its own length, so that a read past it is caught.
  char* exact = static_cast<char*>(std::malloc(pattern.size()));
  std::memcpy(exact, pattern.data(), pattern.size());

  quillpat::re_set_syntax(syntax);
  const char* error =
      quillpat::re_compile_pattern(exact, static_cast<std::int32_t>(pattern.size()), &compiled);
  if (error == nullptr) {
    if (compiled.code_length > compiled.code_capacity) std::abort();
    if (compiled.syntax != syntax) std::abort();
    std::free(quillpat::list_program(compiled.code, compiled.code_length));
  } else if (compiled.code_length != 0) {
    std::abort();
  }
  quillpat::regfree(&compiled);
  if (compiled.code != nullptr || compiled.char_map != nullptr) std::abort();
  std::free(exact);
  return 0;
}
