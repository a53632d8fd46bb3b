/*
 * Builds the catalogue files that the tests load, in two ways. Message lists are turned into
 * source text with quoted strings and handed to the shared test support's compiler, while
 * catalogue_image lays out the words and strings itself, so a test decides the order, the hash
 * slots and the byte order. Both kinds end as plain bytes in a file, which header_word and
 * set_word let a test inspect and alter.
 */
#include "catalogue_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "catalogue_compiler.h"

namespace quillmsg_test {

namespace {

// A text as a quoted string of the translation format.
std::string quoted(const std::string& text) {
  // Control bytes become three-digit octal escapes, so a digit that follows is not taken into the
  // escape: byte 4 before "Open" gives \004Open. Bytes from 0x80 up pass unchanged, which keeps
  // UTF-8 text intact; the loop variable is unsigned so that they do not compare as below 0x20.
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::uint32_t swap_word(std::uint32_t w) { return __builtin_bswap32(w); }

}  // namespace

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // a caller loads the file. An existing file is replaced, which lets tests reuse one path.
  std::ofstream(path, std::ios::binary) << bytes;
}

void compile_catalogue(const std::string& path, const message_list& messages,
                       compile_options options) {
  std::string text;
  for (const auto& [id, translation] : messages) {
    text += "message " + quoted(id) + "\ntranslation " + quoted(translation) + "\n\n";
  }
  std::vector<std::string> flags;
  if (options.opposite_order) flags.push_back("--opposite-order");
  if (options.no_hash) flags.push_back("--no-hash");
  try {
    test_support::compile_catalogue(path, text, flags);
  } catch (const std::exception& failure) {
    // FAIL returns from this function, so the removal below happens only after a successful
    // compilation.
    FAIL() << failure.what();
  }
  std::filesystem::remove(path + ".trn");
}

std::vector<std::uint32_t> hash_slots_for(const message_list& pairs) {
  auto is_prime = [](std::uint32_t v) {
    for (std::uint32_t d = 2; d * d <= v; ++d)
      if (v % d == 0) return false;
    return v > 1;
  };
  // For 5 pairs the size starts at 13, already prime; for 6 it starts at 15 and grows to 17.
  std::uint32_t size = 2 * static_cast<std::uint32_t>(pairs.size()) + 3;
  while (!is_prime(size)) ++size;
  std::vector<std::uint32_t> slots(size, 0);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    std::uint32_t h = 0;
    for (unsigned char c : pairs[k].first) {
      if (c == 0) break;
      h = (h << 4) + c;
      // Folding the top four bits back and clearing them keeps h within 28 bits, so the next shift
      // loses nothing.
      if (std::uint32_t g = h & 0xf0000000u) h = (h ^ (g >> 24)) ^ g;
    }
    std::uint32_t index = h % size;
    // The step lies between 1 and size - 2, so with a prime size it reaches every slot; over half
    // of them stay empty, so the probing ends.
    const std::uint32_t step = 1 + h % (size - 2);
    while (slots[index] != 0) index = (index + step) % size;
    // Slots hold the pair's position plus one, since 0 marks an empty slot.
    slots[index] = static_cast<std::uint32_t>(k + 1);
  }
  return slots;
}

std::uint32_t header_word(const std::string& image, int index) {
  std::uint32_t magic, word;
  std::memcpy(&magic, image.data(), 4);
  std::memcpy(&word, image.data() + 4 * index, 4);
  // A magic number that reads reversed marks an image in the other byte order. The result is
  // always in this machine's order, whereas set_word stores its value as given, so callers swap it
  // first for such an image.
  return magic == 0xde120495u ? swap_word(word) : word;
}

void set_word(std::string& image, std::size_t offset, std::uint32_t value) {
  std::memcpy(image.data() + offset, &value, 4);
}

std::string catalogue_image::bytes() const {
  const auto n = static_cast<std::uint32_t>(pairs.size());
  const std::uint32_t ids = 28;
  const std::uint32_t translations = ids + 8 * n;
  const std::uint32_t hash = translations + 8 * n;
  const auto hash_size = static_cast<std::uint32_t>(hash_slots.size());
  // Runs along with text as the file offset of the next string. With one pair and 7 slots the
  // tables start at 28, 36 and 44, and the first string at 72.
  std::uint32_t strings = hash + 4 * hash_size;

  // The override changes only this header word; the slots written and the string offsets still
  // follow hash_slots.
  std::vector<std::uint32_t> words = {0x950412de, 0, n, ids, translations,
                                      hash_size_override != 0 ? hash_size_override : hash_size,
                                      hash};
  std::string text;
  std::vector<std::uint32_t> id_table, translation_table;
  for (const auto& [id, translation] : pairs) {
    id_table.insert(id_table.end(), {static_cast<std::uint32_t>(id.size()), strings});
    text += id + '\0';
    // The stored length leaves out the final NUL but the offset counts it. NULs inside a plural
    // entry belong to its length.
    strings += static_cast<std::uint32_t>(id.size() + 1);
  }
  for (const auto& [id, translation] : pairs) {
    translation_table.insert(translation_table.end(),
                             {static_cast<std::uint32_t>(translation.size()), strings});
    text += translation + '\0';
    strings += static_cast<std::uint32_t>(translation.size() + 1);
  }
  words.insert(words.end(), id_table.begin(), id_table.end());
  words.insert(words.end(), translation_table.begin(), translation_table.end());
  words.insert(words.end(), hash_slots.begin(), hash_slots.end());
  std::string image;
  for (std::uint32_t w : words) {
    // Only the words are swapped; the strings are the same bytes in either order.
    if (swapped) w = swap_word(w);
    image.append(reinterpret_cast<const char*>(&w), 4);
  }
  return image + text;
}

}  // namespace quillmsg_test
