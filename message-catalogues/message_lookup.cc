// dcgettext__: chooses the domain's catalogue directory, reads the user's locale list for the
// category from the environment and returns the first translation that one of the locales'
// catalogues (or their fallbacks) holds, else the identifier itself, with errno untouched.
// What a lookup derives from its key (the entries its locales give) is kept for the next
// lookup of the same key, so that a repeated lookup costs one pass over the environment and
// the search of the catalogues that can answer.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "absolute_path.h"
#include "quillmsg_internal.h"
#include "scratch_text.h"

namespace quillmsg {

namespace {

struct category_entry {
  int number;
  const char* name;
};

constexpr category_entry category_table[] = {
    {-1, "LC_MESSAGES"}, {0, "LC_ALL"},     {1, "LC_COLLATE"}, {2, "LC_CTYPE"},
    {3, "LC_MONETARY"},  {4, "LC_NUMERIC"}, {5, "LC_TIME"},
};

// The working directory, "/" and dir, as a new text; null when the working directory cannot be
// had. errno is left as getcwd set it.
char* join_working_directory(const char* dir) {
  const long path_max = pathconf("/", _PC_PATH_MAX);
  std::size_t cwd_room = (path_max > 0 ? static_cast<std::size_t>(path_max) : 1024) + 2;
  const std::size_t dir_length = std::strlen(dir);
  char* buffer = nullptr;
  for (;;) {
    char* grown = static_cast<char*>(std::realloc(buffer, cwd_room + 1 + dir_length + 1));
    if (grown == nullptr) {
      std::free(buffer);
      return nullptr;
    }
    buffer = grown;
    errno = 0;
    if (getcwd(buffer, cwd_room) != nullptr) break;
    if (errno != ERANGE) {
      std::free(buffer);
      return nullptr;
    }
    cwd_room += 32;
  }
  char* end = buffer + std::strlen(buffer);
  *end++ = '/';
  std::memcpy(end, dir, dir_length + 1);
  return buffer;
}

// Keeps errno as it was on entry and releases a directory built for this call, whichever way
// the lookup ends.
struct lookup_scope {
  int saved_errno = errno;
  char* built_directory = nullptr;
  ~lookup_scope() {
    std::free(built_directory);
    errno = saved_errno;
  }
};

const char* translation_in(catalogue_entry* entry, const message_request& request) {
  const char* translation = find_translation(entry, request);
  for (catalogue_entry** fallback = entry->fallbacks; translation == nullptr && *fallback != nullptr;
       ++fallback) {
    translation = find_translation(*fallback, request);
  }
  return translation;
}

// The catalogue directory of a lookup: root (X11ROOT, or null) followed by base.
struct lookup_directory {
  const char* root;
  const char* base;
};

std::size_t length_of(const lookup_directory& d) {
  return (d.root != nullptr ? std::strlen(d.root) : 0) + std::strlen(d.base);
}

char* copy_directory(char* out, const lookup_directory& d) {
  if (d.root != nullptr) out = stpcpy(out, d.root);
  return stpcpy(out, d.base) + 1;
}

bool spells_directory(const char* text, const lookup_directory& d) {
  if (d.root != nullptr) {
    const std::size_t root_length = std::strlen(d.root);
    if (std::strncmp(text, d.root, root_length) != 0) return false;
    text += root_length;
  }
  return std::strcmp(text, d.base) == 0;
}

// What the lookups of one key — category, domain, directory and locale list — derived, kept
// for the next lookup of the same key: the entries that _nl_find_domain gave for the locales
// tried so far, with their fallbacks, in the order in which they are searched. Entries that
// can never answer (decided without a catalogue) and repeated entries are left out: they
// cannot change which entry answers first. The entries stay what _nl_find_domain would give
// while catalogue_generation stands; a load elsewhere moves _nl_msg_cat_cntr, which is part of
// the key as well. A name that missed in the alias tables read the whole alias list, so it
// misses again without reading a file only while the list stays at its end.
struct lookup_memo {
  bool valid;
  const char* category;  // a text of the category table
  std::int32_t counter;
  std::uint32_t generation;
  bool aliases_read;  // alias_directories_read() after the last lookup
  char* key_texts;  // the domain, the directory and the locale list, each with its NUL
  const char* domain;
  const char* directory;
  const char* locale_list;
  const char* untried;  // the locales not yet tried, in locale_list; null once the list ended
  bool locale_tried;    // the entries of at least one locale are kept
  catalogue_entry** entries;
  std::size_t entry_count;
  std::size_t entry_room;
};

lookup_memo memo{};

bool memo_answers_for(const char* category, const char* domain, const lookup_directory& directory,
                      const char* locales) {
  return memo.valid && memo.category == category && memo.counter == _nl_msg_cat_cntr &&
         memo.generation == catalogue_generation && memo.aliases_read == alias_directories_read() &&
         std::strcmp(memo.locale_list, locales) == 0 && std::strcmp(memo.domain, domain) == 0 &&
         spells_directory(memo.directory, directory);
}

// Starts a memo for the key; false when its texts cannot be stored.
bool start_memo(const char* category, const char* domain, const lookup_directory& directory,
                const char* locales) {
  memo.valid = false;
  memo.entry_count = 0;
  const std::size_t domain_size = std::strlen(domain) + 1;
  const std::size_t size = domain_size + length_of(directory) + 1 + std::strlen(locales) + 1;
  char* texts = static_cast<char*>(std::realloc(memo.key_texts, size));
  if (texts == nullptr) return false;
  memo.key_texts = texts;
  std::memcpy(texts, domain, domain_size);
  memo.domain = texts;
  memo.directory = texts + domain_size;
  memo.locale_list = copy_directory(texts + domain_size, directory);
  std::strcpy(const_cast<char*>(memo.locale_list), locales);
  memo.category = category;
  memo.counter = _nl_msg_cat_cntr;
  memo.generation = catalogue_generation;
  memo.untried = memo.locale_list;
  memo.locale_tried = false;
  memo.valid = true;
  return true;
}

// Adds entry to the memo unless it can never answer or is there already.
bool remember(catalogue_entry* entry) {
  if (entry->decided && entry->catalogue == nullptr) return true;
  for (std::size_t i = 0; i < memo.entry_count; ++i) {
    if (memo.entries[i] == entry) return true;
  }
  if (memo.entry_count == memo.entry_room) {
    const std::size_t room = memo.entry_room == 0 ? 8 : 2 * memo.entry_room;
    auto* grown = static_cast<catalogue_entry**>(
        std::realloc(memo.entries, room * sizeof(catalogue_entry*)));
    if (grown == nullptr) return false;
    memo.entries = grown;
    memo.entry_room = room;
  }
  memo.entries[memo.entry_count++] = entry;
  return true;
}

// Keeps what _nl_find_domain gave for one locale, or forgets the memo when it may no longer
// hold: a change of the cache while a later locale was tried may alter what an earlier one
// gives.
void remember_locale(catalogue_entry* entry) {
  if (entry == nullptr || (memo.locale_tried && memo.generation != catalogue_generation)) {
    memo.valid = false;
    return;
  }
  memo.generation = catalogue_generation;
  memo.locale_tried = true;
  bool kept = remember(entry);
  for (catalogue_entry** fallback = entry->fallbacks; kept && *fallback != nullptr; ++fallback) {
    kept = remember(*fallback);
  }
  if (!kept) memo.valid = false;
}

std::size_t file_name_size(const char* category_text, const char* domain) {
  return std::strlen(category_text) + 1 + std::strlen(domain) + sizeof ".mo";
}

// category_text "/" domain ".mo", the last two levels of every catalogue path.
void write_file_name(char* out, const char* category_text, const char* domain) {
  out = stpcpy(out, category_text);
  *out++ = '/';
  std::strcpy(stpcpy(out, domain), ".mo");
}

// Tries the locales of the list at *untried in turn, as far as one translates the message, and moves
// *untried past those tried (null once "C", "POSIX" or the end of the list is reached). With
// record, what each locale gives is kept in the memo.
const char* try_locales(const char** untried, const char* directory, const char* category_text,
                        const char* domain, const message_request& request, bool record) {
  if (*untried == nullptr) return nullptr;
  scratch_text file_name(file_name_size(category_text, domain));
  if (file_name.data() == nullptr) {
    if (record) memo.valid = false;
    return nullptr;
  }
  write_file_name(file_name.data(), category_text, domain);
  const char* locales = *untried;
  for (;;) {
    while (*locales == ':') ++locales;
    const char* single = "C";
    std::size_t length = 1;
    if (*locales != '\0') {
      single = locales;
      while (*locales != '\0' && *locales != ':') ++locales;
      length = static_cast<std::size_t>(locales - single);
    }
    *untried = locales;
    if ((length == 1 && single[0] == 'C') || (length == 5 && std::memcmp(single, "POSIX", 5) == 0)) {
      *untried = nullptr;
      return nullptr;
    }
    // Such a name is never a path level: _nl_find_domain gives nothing for it, every time.
    if (!usable_locale_name(single, length)) continue;
    scratch_text locale(length + 1);
    if (locale.data() == nullptr) {
      if (record) memo.valid = false;
      continue;
    }
    std::memcpy(locale.data(), single, length);
    locale.data()[length] = '\0';

    catalogue_entry* entry = _nl_find_domain(directory, locale.data(), file_name.data());
    if (record) remember_locale(entry);
    if (entry == nullptr) continue;
    if (const char* translation = translation_in(entry, request)) return translation;
  }
}

}  // namespace

const char* category_name(int category) {
  for (const category_entry& entry : category_table) {
    if (entry.number == category) return entry.name;
  }
  return "LC_XXX";
}

const char* dcgettext__(const char* domain, const char* msgid, int category) {
  return lookup_message({msgid, msgid, nullptr, 0, domain}, category);
}

const char* lookup_message(const message_request& asked, int category) {
  lookup_scope scope;
  const char* category_text = category_name(category);
  const locale_environment environment = read_locale_environment(category_text);
  ensure_default_directory(environment.root);
  if (asked.key == nullptr) return nullptr;
  const char* domain = asked.domain != nullptr ? asked.domain : _nl_current_default_domain;
  const message_request request{asked.key, asked.msgid, asked.msgid_plural, asked.n, domain};
  const char* msgid = untranslated(request);

  const text_binding* binding = find_binding(domain);
  lookup_directory directory{nullptr, _nl_default_dirname};
  if (binding != nullptr) {
    directory.base = binding->directory;
    if (directory.base[0] == '/') {
      if (!binding->root_prefixed) directory.root = environment.root;
    } else if (!platform::is_absolute_path(directory.base)) {
      scope.built_directory = join_working_directory(directory.base);
      if (scope.built_directory == nullptr) return msgid;
      directory.base = scope.built_directory;
    }
  }
  const char* locales = locale_list(environment);

  if (!memo_answers_for(category_text, domain, directory, locales) &&
      !start_memo(category_text, domain, directory, locales)) {
    // Without room to keep anything the lookup runs all the same, keeping nothing.
    const char* whole_directory = directory.base;
    if (directory.root != nullptr) {
      const char* prefixed = apply_root_prefix(directory.base, directory.root);
      if (prefixed == nullptr) return msgid;
      scope.built_directory = const_cast<char*>(prefixed);
      whole_directory = prefixed;
    }
    const char* translation =
        try_locales(&locales, whole_directory, category_text, domain, request, false);
    return translation != nullptr ? translation : msgid;
  }

  const char* translation = nullptr;
  for (std::size_t i = 0; translation == nullptr && i < memo.entry_count; ++i) {
    translation = find_translation(memo.entries[i], request);
  }
  if (translation == nullptr) {
    translation =
        try_locales(&memo.untried, memo.directory, category_text, domain, request, true);
  }
  // The catalogues loaded and the alias files read by this lookup are the memo's own.
  memo.counter = _nl_msg_cat_cntr;
  memo.aliases_read = alias_directories_read();
  return translation != nullptr ? translation : msgid;
}

}  // namespace quillmsg
