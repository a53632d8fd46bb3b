// Names that the files of quillmsg share and that are not exported: the bindings, the catalogue
// cache, the message search, the category table and the helpers of the catalogue paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <sys/stat.h>

#include "quillmsg.h"

namespace quillmsg {

// ---- Domains and bindings --------------------------------------------------------------------

struct text_binding {
  text_binding* next;
  char* domain;           // owned copy
  const char* directory;  // owned copy, or the default directory itself
  int owns_directory;     // 0 when directory is the shared default directory
  int root_prefixed;      // X11ROOT was already put in front of directory
};

// Sorted by ascending domain; at most one binding per domain.
extern text_binding* binding_list;

// The binding of domain, or null.
text_binding* find_binding(const char* domain);

// Fixes _nl_default_dirname from FERRINLOCALEDIR at first use and puts X11ROOT in front of it.
void ensure_default_directory();
// The same with the value of X11ROOT already read (null: not set).
void ensure_default_directory(const char* root);

// X11ROOT followed by dir when dir begins with "/" and X11ROOT is set, as a new text the caller
// releases; else dir itself. Null when the new text cannot be stored.
const char* apply_root_prefix(const char* dir);
// The same with the value of X11ROOT already read (null: not set).
const char* apply_root_prefix(const char* dir, const char* root);

// The value of _nl_default_dirname that received the X11ROOT prefix, or null.
extern const char* prefixed_default_dirname;

// ---- Lookup ----------------------------------------------------------------------------------

// "LC_MESSAGES" for -1 and so on; "LC_XXX" for a number outside the table.
const char* category_name(int category);

// The variables that a lookup reads, taken in one pass over the environment: each is the value
// that getenv would return, or null when the variable is not set.
struct locale_environment {
  const char* language;  // LANGUAGE
  const char* lc_all;    // LC_ALL
  const char* category;  // the variable named after the category, e.g. LC_MESSAGES
  const char* lang;      // LANG
  const char* root;      // X11ROOT
};

// category is the category's name, e.g. "LC_MESSAGES".
locale_environment read_locale_environment(const char* category);

// The first set and non-empty of LANGUAGE, LC_ALL, the category's variable and LANG; "C".
const char* locale_list(const locale_environment& environment);
const char* category_locale_list(const char* category);

// ---- Catalogue cache and search --------------------------------------------------------------

// Sorted by descending file_name.
extern catalogue_entry* catalogue_cache;

// Moves whenever what _nl_find_domain returns for some name may have changed: an entry entered
// in the cache, an entry first answering for a whole name, an alias added. A lookup keeps what
// it derived only while this stands.
extern std::uint32_t catalogue_generation;

// The PJW hash of text: 26499 for "abc".
std::uint32_t catalogue_hash(const char* text);

// The translation of identifier in the entry's catalogue (loading it when undecided), or null.
const char* find_message(catalogue_entry* entry, const char* identifier);

inline constexpr std::uint32_t no_message = UINT32_MAX;

// The index of the pair whose identifier is identifier, or no_message. With plural_entry, an
// identifier "identifier NUL plural message" counts as well (with the hash table; the
// bisection compares up to the first NUL in any case).
std::uint32_t message_index(const loaded_catalogue& c, const char* identifier, bool plural_entry);

// The translation of pair index, with its length (all its forms, without the last NUL).
const char* translation_of(const loaded_catalogue& c, std::uint32_t index, std::uint32_t* length);

// One lookup as the public functions ask it.
struct message_request {
  const char* key;           // the identifier searched: msgid, or context 0x04 msgid
  const char* msgid;         // the answer without a translation
  const char* msgid_plural;  // null for a singular lookup
  unsigned long n;           // the count that selects a plural form
  const char* domain;        // whose codeset binding applies
};

// What the caller gets when no translation can be shown: msgid, or for a plural lookup msgid
// when n is 1 and msgid_plural otherwise.
inline const char* untranslated(const message_request& request) {
  if (request.msgid_plural == nullptr || request.n == 1) return request.msgid;
  return request.msgid_plural;
}

// The answer of the entry's catalogue (loaded when undecided): the translation, its form for
// n, converted to the target character set; the untranslated message when the catalogue holds
// the message but cannot show it (a form missing, text that cannot be converted); null when
// the catalogue has no such message.
const char* find_translation(catalogue_entry* entry, const message_request& request);

// The lookup behind every public message function; request.key null gives null.
const char* lookup_message(const message_request& request, int category);

// ---- Character sets ----------------------------------------------------------------------------

// The character set named by bind_textdomain_codeset for domain, or null.
const char* bound_codeset(const char* domain);

// The set that translations of domain are converted to: the bound one, else the codeset of the
// LC_CTYPE locale; null when they pass through unconverted (the C and POSIX locales, a locale
// that names no set).
const char* target_codeset(const char* domain);

// A word of a catalogue at p, in the reader's byte order.
inline std::uint32_t catalogue_word(const unsigned char* p, int swapped) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return swapped ? __builtin_bswap32(word) : word;
}

inline constexpr std::uint32_t catalogue_magic = 0x950412de;
inline constexpr std::uint32_t catalogue_magic_swapped = 0xde120495;
inline constexpr std::size_t catalogue_header_size = 28;

// ---- Files ----------------------------------------------------------------------------------

// A descriptor open for reading on the regular file at path, with its status in *status, or -1
// when it cannot be opened or is anything else (a directory, a FIFO, a device). Never blocks.
int open_regular_file(const char* path, struct stat* status);

// ---- Locale names and catalogue paths --------------------------------------------------------

// 0 for a locale name that must never become a path level: one that contains "/", or is "."
// or "..". length bytes of name are considered.
int usable_locale_name(const char* name, std::size_t length);

// Number of NUL-terminated names in a directory list of length bytes.
std::size_t count_entries(const char* list, std::size_t length);
// Turns each NUL that separates two names of the list into separator; the last NUL stays.
void join_entries(char* list, std::size_t length, char separator);
// The first name when entry is null, else the name after entry; null at the end.
const char* next_entry(const char* list, std::size_t length, const char* entry);
// Number of set bits of mask.
int count_bits(int mask);

// ---- Aliases ---------------------------------------------------------------------------------

// Adds the entries of DIRECTORY/locale.alias (length bytes of directory) to the alias table;
// returns how many were added, 0 when the file cannot be opened.
std::size_t read_alias_file(const char* directory, std::size_t length);

// Whether every directory of the alias list has been read. The list is the environment's own
// text, so a caller who lengthens that text in place gives it directories to read again.
bool alias_directories_read();

// Empties the alias table and releases its names, so that the next lookup reads the alias files
// again from the first directory. For a harness that gives one process many alias files; the
// texts _nl_expand_alias returned before are released too.
void forget_locale_aliases();

}  // namespace quillmsg
