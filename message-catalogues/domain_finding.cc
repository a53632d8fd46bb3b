// _nl_find_domain: the cache entry for a directory, a locale name and a catalogue file name,
// by the name as it was answered before, else by its alias or its parts, loaded as far as
// needed to find one catalogue among the entry and its fallbacks.
#include <cstdlib>
#include <cstring>

#include "quillmsg_internal.h"

namespace quillmsg {

catalogue_entry* catalogue_cache = nullptr;
std::uint32_t catalogue_generation = 0;

namespace {

// Loads the entry, and then its fallbacks in order, up to the first that has a catalogue.
void load_until_catalogue(catalogue_entry* entry) {
  if (!entry->decided) _nl_load_domain(entry);
  if (entry->catalogue != nullptr) return;
  for (catalogue_entry** fallback = entry->fallbacks; *fallback != nullptr; ++fallback) {
    if (!(*fallback)->decided) _nl_load_domain(*fallback);
    if ((*fallback)->catalogue != nullptr) return;
  }
}

bool usable(const char* name) { return usable_locale_name(name, std::strlen(name)) != 0; }

}  // namespace

catalogue_entry* _nl_find_domain(const char* directory, char* locale,
                                 const char* catalogue_file_name) {
  // A locale name is a path level: one that could leave the directory names no catalogue.
  if (!usable(locale)) return nullptr;
  const std::size_t directory_length = std::strlen(directory) + 1;

  catalogue_entry* entry =
      _nl_make_l10nflist(&catalogue_cache, directory, directory_length, 0, locale, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         catalogue_file_name, 0);
  // Only an entry that answered for this very name is reused: one made as another name's
  // fallback has a shorter fallback list than the name's own parts would give.
  if (entry != nullptr && entry->found_by_name) {
    load_until_catalogue(entry);
    return entry;
  }

  char* alias_copy = nullptr;
  if (const char* alias = _nl_expand_alias(locale)) {
    if (!usable(alias)) return nullptr;
    alias_copy = strdup(alias);
    if (alias_copy == nullptr) return nullptr;
    locale = alias_copy;
  }

  const char* language;
  const char* modifier;
  const char* territory;
  const char* codeset;
  const char* normalized_codeset;
  const char* special;
  const char* sponsor;
  const char* revision;
  const int mask = _nl_explode_name(locale, &language, &modifier, &territory, &codeset,
                                    &normalized_codeset, &special, &sponsor, &revision);
  entry = _nl_make_l10nflist(&catalogue_cache, directory, directory_length, mask, language,
                             territory, codeset, normalized_codeset, modifier, special, sponsor,
                             revision, catalogue_file_name, 1);
  // The entries hold their own paths; the parts are no longer needed.
  std::free(const_cast<char*>(normalized_codeset));
  if (entry != nullptr) {
    if (!entry->found_by_name) ++catalogue_generation;
    entry->found_by_name = 1;
    load_until_catalogue(entry);
  }
  std::free(alias_copy);
  return entry;
}

}  // namespace quillmsg
