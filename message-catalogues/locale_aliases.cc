// _nl_expand_alias: informal locale names mapped to proper ones by the locale.alias files of
// the directories in FERRINLOCALEDIR, read lazily one file at a time, only as far as a lookup
// needs, into a table sorted by alias name.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "quillmsg_internal.h"
#include "scratch_text.h"

namespace quillmsg {

namespace {

struct alias_entry {
  const char* alias_name;
  const char* locale_name;
};

struct alias_table {
  alias_entry* entries;
  std::size_t count;
  std::size_t capacity;
};

// The names live in blocks that never move, so that entries and the texts handed out stay
// valid when more names arrive; a new block is started when a pair does not fit.
struct pool_block {
  pool_block* previous;
  std::size_t used;
  std::size_t size;
  char* text() { return reinterpret_cast<char*>(this + 1); }
};

struct alias_pool {
  pool_block* current;
};

alias_table table = {nullptr, 0, 0};
alias_pool pool = {nullptr};
const char* alias_dirs = nullptr;

constexpr std::size_t line_room = 5120;
constexpr std::size_t pool_growth = 1024;

bool grow_alias_table() {
  const std::size_t capacity = table.capacity == 0 ? 100 : table.capacity * 2;
  auto* entries =
      static_cast<alias_entry*>(std::realloc(table.entries, capacity * sizeof(alias_entry)));
  if (entries == nullptr) return false;
  table.entries = entries;
  table.capacity = capacity;
  return true;
}

// Room for length more bytes in the pool, or null.
char* pool_room(std::size_t length) {
  if (pool.current == nullptr || pool.current->size - pool.current->used < length) {
    const std::size_t size = length > pool_growth ? length : pool_growth;
    auto* block = static_cast<pool_block*>(std::malloc(sizeof(pool_block) + size));
    if (block == nullptr) return nullptr;
    *block = pool_block{pool.current, 0, size};
    pool.current = block;
  }
  char* room = pool.current->text() + pool.current->used;
  pool.current->used += length;
  return room;
}

int compare_aliases(const void* a, const void* b) {
  return std::strcmp(static_cast<const alias_entry*>(a)->alias_name,
                     static_cast<const alias_entry*>(b)->alias_name);
}

int compare_name_with_alias(const void* name, const void* entry) {
  return std::strcmp(static_cast<const char*>(name),
                     static_cast<const alias_entry*>(entry)->alias_name);
}

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

char* skip_blanks(char* p) {
  while (*p != '\0' && is_blank(*p)) ++p;
  return p;
}

char* end_of_word(char* p) {
  while (*p != '\0' && !is_blank(*p)) ++p;
  return p;
}

// Adds the pair to the pool and the table; false when either cannot grow.
bool add_alias(const char* alias_name, std::size_t alias_length, const char* locale_name,
               std::size_t locale_length) {
  if (table.count == table.capacity && !grow_alias_table()) return false;
  char* room = pool_room(alias_length + 1 + locale_length + 1);
  if (room == nullptr) return false;
  std::memcpy(room, alias_name, alias_length + 1);
  std::memcpy(room + alias_length + 1, locale_name, locale_length + 1);
  table.entries[table.count++] = alias_entry{room, room + alias_length + 1};
  return true;
}

// Discards the rest of a line that did not fit into the line buffer.
void skip_rest_of_line(std::FILE* file) {
  char rest[line_room];
  while (std::fgets(rest, sizeof rest, file) != nullptr) {
    if (std::strchr(rest, '\n') != nullptr) break;
  }
}

}  // namespace

std::size_t read_alias_file(const char* directory, std::size_t length) {
  const char* root = directory[0] == '/' ? std::getenv("X11ROOT") : nullptr;
  const std::size_t root_length = root != nullptr ? std::strlen(root) : 0;
  static constexpr char file_name[] = "/locale.alias";
  scratch_text path(root_length + length + sizeof file_name);
  if (path.data() == nullptr) return 0;
  if (root_length > 0) std::memcpy(path.data(), root, root_length);
  std::memcpy(path.data() + root_length, directory, length);
  std::memcpy(path.data() + root_length + length, file_name, sizeof file_name);

  struct stat status;
  const int fd = open_regular_file(path.data(), &status);
  if (fd < 0) return 0;
  std::FILE* file = fdopen(fd, "r");
  if (file == nullptr) {
    close(fd);
    return 0;
  }

  std::size_t added = 0;
  char line[line_room];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strchr(line, '\n') == nullptr) skip_rest_of_line(file);

    char* alias_name = skip_blanks(line);
    if (*alias_name == '\0' || *alias_name == '#') continue;
    char* alias_end = end_of_word(alias_name);
    char* locale_name = skip_blanks(alias_end);
    *alias_end = '\0';
    if (*locale_name == '\0') continue;
    char* locale_end = end_of_word(locale_name);
    *locale_end = '\0';

    if (!add_alias(alias_name, static_cast<std::size_t>(alias_end - alias_name), locale_name,
                   static_cast<std::size_t>(locale_end - locale_name))) {
      break;
    }
    ++added;
  }
  std::fclose(file);
  if (added > 0) {
    std::qsort(table.entries, table.count, sizeof(alias_entry), compare_aliases);
    ++catalogue_generation;
  }
  return added;
}

bool alias_directories_read() { return alias_dirs != nullptr && *alias_dirs == '\0'; }

const char* _nl_expand_alias(const char* name) {
  if (alias_dirs == nullptr) {
    const char* value = std::getenv("FERRINLOCALEDIR");
    alias_dirs = value != nullptr ? value : ".";
  }
  for (;;) {
    if (table.count > 0) {
      const void* found = std::bsearch(name, table.entries, table.count, sizeof(alias_entry),
                                       compare_name_with_alias);
      if (found != nullptr) return static_cast<const alias_entry*>(found)->locale_name;
    }
    std::size_t added = 0;
    while (added == 0 && *alias_dirs != '\0') {
      while (*alias_dirs == ';') ++alias_dirs;
      const char* start = alias_dirs;
      while (*alias_dirs != '\0' && *alias_dirs != ';') ++alias_dirs;
      if (alias_dirs != start) added = read_alias_file(start, static_cast<std::size_t>(alias_dirs - start));
    }
    if (added == 0) return nullptr;
  }
}

void forget_locale_aliases() {
  std::free(table.entries);
  table = {nullptr, 0, 0};
  while (pool.current != nullptr) {
    pool_block* previous = pool.current->previous;
    std::free(pool.current);
    pool.current = previous;
  }
  alias_dirs = nullptr;
  // What lookups kept may rest on an alias that is gone.
  ++catalogue_generation;
}

}  // namespace quillmsg
