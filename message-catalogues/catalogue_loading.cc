// _nl_load_domain: reads one catalogue file whole, accepts it in either byte order when every
// table, string and hash slot it names lies inside the file, and counts the accepted load.
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "quillmsg_internal.h"

namespace quillmsg {

namespace {

// The whole file at path, or null; its size goes to *size.
unsigned char* read_whole_file(const char* path, std::uint32_t* size) {
  const int fd = open_regular_file(path);
  if (fd < 0) return nullptr;
  struct stat status;
  // Offsets are 32-bit words, so a larger file cannot be a catalogue.
  if (fstat(fd, &status) != 0 || status.st_size < static_cast<off_t>(catalogue_header_size) ||
      status.st_size > static_cast<off_t>(UINT32_MAX)) {
    close(fd);
    return nullptr;
  }
  const std::size_t length = static_cast<std::size_t>(status.st_size);
  unsigned char* bytes = static_cast<unsigned char*>(std::malloc(length));
  if (bytes == nullptr) {
    close(fd);
    return nullptr;
  }
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = read(fd, bytes + done, length - done);
    if (got <= 0) {
      close(fd);
      std::free(bytes);
      return nullptr;
    }
    done += static_cast<std::size_t>(got);
  }
  close(fd);
  *size = static_cast<std::uint32_t>(length);
  return bytes;
}

// Whether count records of record_size bytes starting at offset lie inside size bytes.
bool table_fits(std::uint64_t offset, std::uint64_t count, std::uint64_t record_size,
                std::uint64_t size) {
  return offset <= size && count * record_size <= size - offset;
}

// Whether each of the count descriptors names a string that, with its NUL, lies in the file.
// The byte order is a template argument so that the loop over every descriptor has no branch
// on it.
template <int swapped>
bool strings_fit(const unsigned char* bytes, std::uint32_t size, const unsigned char* table,
                 std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t length = catalogue_word(table + 8 * i, swapped);
    const std::uint64_t offset = catalogue_word(table + 8 * i + 4, swapped);
    if (offset + length >= size || bytes[offset + length] != '\0') return false;
  }
  return true;
}

// Whether every table of the catalogue lies inside its bytes and every hash slot that the
// search would read names a pair that exists.
bool strings_fit(const loaded_catalogue& c, const unsigned char* table) {
  return c.swapped ? strings_fit<1>(c.file_bytes, c.file_size, table, c.string_count)
                   : strings_fit<0>(c.file_bytes, c.file_size, table, c.string_count);
}

bool tables_fit(const loaded_catalogue& c) {
  const std::uint64_t n = c.string_count;
  const auto ids_offset = static_cast<std::uint64_t>(c.ids - c.file_bytes);
  const auto translations_offset = static_cast<std::uint64_t>(c.translations - c.file_bytes);
  if (!table_fits(ids_offset, n, 8, c.file_size) ||
      !table_fits(translations_offset, n, 8, c.file_size)) {
    return false;
  }
  if (!strings_fit(c, c.ids) || !strings_fit(c, c.translations)) return false;
  // A table of two slots or fewer is never searched, so only a larger one must be sound.
  if (c.hash_size > 2) {
    const auto hash_offset = static_cast<std::uint64_t>(c.hash_table - c.file_bytes);
    if (!table_fits(hash_offset, c.hash_size, 4, c.file_size)) return false;
    for (std::uint32_t i = 0; i < c.hash_size; ++i) {
      if (catalogue_word(c.hash_table + 4 * i, c.swapped) > n) return false;
    }
  }
  return true;
}

}  // namespace

void _nl_load_domain(catalogue_entry* entry) {
  entry->decided = 1;
  entry->catalogue = nullptr;
  if (entry->file_name == nullptr) return;

  std::uint32_t size = 0;
  unsigned char* bytes = read_whole_file(entry->file_name, &size);
  if (bytes == nullptr) return;

  const std::uint32_t magic = catalogue_word(bytes, 0);
  if (magic != catalogue_magic && magic != catalogue_magic_swapped) {
    std::free(bytes);
    return;
  }
  auto* catalogue = static_cast<loaded_catalogue*>(std::malloc(sizeof(loaded_catalogue)));
  if (catalogue == nullptr) {
    std::free(bytes);
    return;
  }
  const int swapped = magic != catalogue_magic;
  auto header_word = [&](int index) { return catalogue_word(bytes + 4 * index, swapped); };
  // A damaged offset must not even be formed into a pointer outside the buffer: it is clamped
  // here and the file is rejected below.
  auto at = [&](std::uint32_t offset) { return bytes + (offset <= size ? offset : size); };
  const bool offsets_in_file = header_word(3) <= size && header_word(4) <= size &&
                               (header_word(5) <= 2 || header_word(6) <= size);
  catalogue->file_bytes = bytes;
  catalogue->file_size = size;
  catalogue->swapped = swapped;
  catalogue->string_count = header_word(2);
  catalogue->ids = at(header_word(3));
  catalogue->translations = at(header_word(4));
  catalogue->hash_size = header_word(5);
  catalogue->hash_table = at(header_word(6));
  if (header_word(1) != 0 || !offsets_in_file || !tables_fit(*catalogue)) {
    std::free(catalogue);
    std::free(bytes);
    return;
  }
  entry->catalogue = catalogue;
  // Counted in unsigned arithmetic, so that the 32-bit counter wraps instead of overflowing.
  _nl_msg_cat_cntr = static_cast<std::int32_t>(static_cast<std::uint32_t>(_nl_msg_cat_cntr) + 1u);
}

}  // namespace quillmsg
