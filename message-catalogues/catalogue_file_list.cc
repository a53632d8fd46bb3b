// _nl_make_l10nflist: the cache entry for one path made of directories, locale parts and the
// catalogue file name, created on demand together with the entries of every less specific
// combination of the parts (its fallbacks), most specific first.
#include <cstdlib>
#include <cstring>

#include "quillmsg_internal.h"
#include "scratch_text.h"

namespace quillmsg {

// The list holds NUL-ended strings back to back, and length includes the last NUL: "a", "b" takes
// 4 bytes and counts as 2. A length of 0 gives 0.
std::size_t count_entries(const char* list, std::size_t length) {
  std::size_t count = 0;
  for (const char* end = list + length; list < end; list += std::strlen(list) + 1) ++count;
  return count;
}

// Turns every NUL but the last into separator, so "a", "b" becomes the one string "a;b". The
// entries can't be walked afterwards, which is why build_path joins its own copy.
void join_entries(char* list, std::size_t length, char separator) {
  if (length == 0) return;
  for (std::size_t i = 0; i + 1 < length; ++i) {
    if (list[i] == '\0') list[i] = separator;
  }
}

// A null entry asks for the first one. The result points into list, and null marks the end, at
// once for an empty list.
const char* next_entry(const char* list, std::size_t length, const char* entry) {
  const char* next = entry == nullptr ? list : entry + std::strlen(entry) + 1;
  return next < list + length ? next : nullptr;
}

// Counted by hand: the builtin may become a call into the compiler's support library. Every
// bit counts, not only the 16 that masks use, so that the fallbacks array sized from the count
// has room for whatever mask a caller passes.
int count_bits(int mask) {
  int count = 0;
  // Each round clears the lowest set bit, so binary 1011 takes three rounds. The unsigned copy
  // keeps a negative mask well defined.
  for (unsigned bits = static_cast<unsigned>(mask); bits != 0; bits &= bits - 1) ++count;
  return count;
}

// Gives 1 for a name that can stand as a single path level. Only length bytes are read, so name
// needs no NUL.
int usable_locale_name(const char* name, std::size_t length) {
  if (std::memchr(name, '/', length) != nullptr) return 0;
  if (length == 1 && name[0] == '.') return 0;
  if (length == 2 && name[0] == '.' && name[1] == '.') return 0;
  return 1;
}

namespace {

// The pointers are borrowed from the caller. Apart from language, a part is read only when its bit
// is in the mask, so the others may be null.
struct locale_parts {
  const char* language;
  const char* territory;
  const char* codeset;
  const char* normalized_codeset;
  const char* modifier;
  const char* special;
  const char* sponsor;
  const char* revision;
};

// The extra 1 is for the separator before the part. With several bits in bit, one of them is
// enough.
std::size_t length_if(int mask, int bit, const char* part) {
  return (mask & bit) != 0 ? 1 + std::strlen(part) : 0;
}

// Must count just what build_path writes, the final NUL included. Directory "/usr" (length 5),
// "de", territory "AT" and file "x.mo" give 4 + 1 + 2 + 3 + 1 + 4 + 1 = 16 bytes.
std::size_t path_length(std::size_t directories_length, int mask, const locale_parts& p,
                        const char* file_name) {
  std::size_t length = (directories_length > 0 ? directories_length - 1 : 0) + 1 +
                       std::strlen(p.language);
  length += length_if(mask, PART_TERRITORY, p.territory);
  length += length_if(mask, PART_CODESET, p.codeset);
  length += length_if(mask, PART_NORM_CODESET, p.normalized_codeset);
  // One modifier is counted even if both bits are set, as build_path then writes only the '+'
  // form.
  length += length_if(mask, PART_AUDIENCE | PART_MODIFIER, p.modifier);
  length += length_if(mask, PART_SPECIAL, p.special);
  if ((mask & (PART_SPONSOR | PART_REVISION)) != 0) {
    length += 1 + ((mask & PART_SPONSOR) != 0 ? std::strlen(p.sponsor) : 0);
    length += length_if(mask, PART_REVISION, p.revision);
  }
  return length + 1 + std::strlen(file_name) + 1;
}

// Returns the address of the NUL it wrote, which the next piece overwrites.
char* append(char* out, char separator, const char* text) {
  if (separator != '\0') *out++ = separator;
  return stpcpy(out, text);
}

// Writes the path into out; *locale_level and *locale_end receive where its locale level runs.
void build_path(char* out, const char* directories, std::size_t directories_length, int mask,
                const locale_parts& p, const char* file_name, const char** locale_level,
                const char** locale_end) {
  if (directories_length > 0) {
    std::memcpy(out, directories, directories_length);
    join_entries(out, directories_length, ';');
    // Stops on the copied list's last NUL, so that the slash replaces it.
    out += directories_length - 1;
  }
  *out++ = '/';
  *locale_level = out;
  out = stpcpy(out, p.language);
  if ((mask & PART_TERRITORY) != 0) out = append(out, '_', p.territory);
  if ((mask & PART_CODESET) != 0) out = append(out, '.', p.codeset);
  if ((mask & PART_NORM_CODESET) != 0) out = append(out, '.', p.normalized_codeset);
  if ((mask & PART_AUDIENCE) != 0) {
    out = append(out, '+', p.modifier);
  } else if ((mask & PART_MODIFIER) != 0) {
    out = append(out, '@', p.modifier);
  }
  if ((mask & PART_SPECIAL) != 0) out = append(out, '+', p.special);
  // The comma is written for either part, so a revision without a sponsor reads ",_" and then the
  // revision.
  if ((mask & (PART_SPONSOR | PART_REVISION)) != 0) {
    *out++ = ',';
    if ((mask & PART_SPONSOR) != 0) out = stpcpy(out, p.sponsor);
    if ((mask & PART_REVISION) != 0) out = append(out, '_', p.revision);
  }
  *locale_end = out;
  append(out, '/', file_name);
}

// A locale level of "." or ".." would make the path leave the catalogue directory.
bool is_dot_level(const char* level, const char* end) {
  // The level is followed by a slash, not a NUL, so its length bounds the comparison.
  const std::size_t length = static_cast<std::size_t>(end - level);
  return (length == 1 || length == 2) && std::strncmp(level, "..", length) == 0;
}

// Accepts c only if it adds no part to mask, doesn't mix the PARTS_CEN and PARTS_XPG groups, and
// has at most one codeset form.
bool usable_fallback_mask(int c, int mask) {
  if ((c & ~mask) != 0) return false;
  if ((c & PARTS_CEN) != 0 && (c & PARTS_XPG) != 0) return false;
  return (c & (PART_CODESET | PART_NORM_CODESET)) != (PART_CODESET | PART_NORM_CODESET);
}

// Calls itself for the fallbacks. Each of those calls gets a single directory and a smaller mask
// than any single-directory caller, so the recursion ends.
catalogue_entry* make_entry(catalogue_entry** cache, const char* directories,
                            std::size_t directories_length, int mask, const locale_parts& parts,
                            const char* file_name, int create) {
  const std::size_t length = path_length(directories_length, mask, parts, file_name);
  scratch_text path(length);
  if (path.data() == nullptr) return nullptr;
  const char* locale_level = nullptr;
  const char* locale_end = nullptr;
  build_path(path.data(), directories, directories_length, mask, parts, file_name, &locale_level,
             &locale_end);

  catalogue_entry* predecessor = nullptr;
  // The list is kept in descending strcmp order of file_name: the first smaller name proves the
  // path absent, and predecessor is the last larger one.
  for (catalogue_entry* entry = *cache; entry != nullptr; entry = entry->next) {
    if (entry->file_name == nullptr) continue;
    const int order = std::strcmp(entry->file_name, path.data());
    if (order == 0) return entry;
    if (order < 0) break;
    predecessor = entry;
  }
  if (!create) return nullptr;

  const std::size_t directory_count = count_entries(directories, directories_length);
  // One slot for each subset of mask in each directory, plus the closing null: two directories and
  // three bits need 2 * 8 + 1 = 17.
  const std::size_t fallback_room = directory_count * (std::size_t{1} << count_bits(mask)) + 1;
  // The entry and its fallbacks array share this block; the file name has its own.
  void* storage = std::malloc(sizeof(catalogue_entry) + fallback_room * sizeof(catalogue_entry*));
  char* file_name_copy = static_cast<char*>(std::malloc(length));
  if (storage == nullptr || file_name_copy == nullptr) {
    std::free(storage);
    std::free(file_name_copy);
    return nullptr;
  }
  std::memcpy(file_name_copy, path.data(), length);
  auto* entry = static_cast<catalogue_entry*>(storage);
  entry->file_name = file_name_copy;
  // A path for several directories or both codeset forms names no file, and one that leaves
  // the catalogue directory is never to be read: neither is ever opened.
  entry->decided = directory_count > 1 ||
                   (mask & (PART_CODESET | PART_NORM_CODESET)) ==
                       (PART_CODESET | PART_NORM_CODESET) ||
                   is_dot_level(locale_level, locale_end);
  entry->catalogue = nullptr;
  entry->found_by_name = 0;
  entry->fallbacks = reinterpret_cast<catalogue_entry**>(static_cast<char*>(storage) +
                                                         sizeof(catalogue_entry));
  // Linking comes before the fallbacks are made, because the recursive calls insert into the same
  // list and could leave predecessor's next out of date.
  if (predecessor == nullptr) {
    entry->next = *cache;
    *cache = entry;
  } else {
    entry->next = predecessor->next;
    predecessor->next = entry;
  }
  ++catalogue_generation;

  std::size_t filled = 0;
  // With one directory, mask itself would name this same entry, so counting starts below it. With
  // several, the full mask in each single directory is a fallback too. Counting down to 0 ends at
  // the bare language.
  for (int c = directory_count == 1 ? mask - 1 : mask; c >= 0; --c) {
    if (!usable_fallback_mask(c, mask)) continue;
    for (const char* directory = next_entry(directories, directories_length, nullptr);
         directory != nullptr; directory = next_entry(directories, directories_length, directory)) {
      // An entry already in the cache is returned as it is, so entries can share fallbacks.
      entry->fallbacks[filled++] = make_entry(cache, directory, std::strlen(directory) + 1, c,
                                              parts, file_name, 1);
    }
  }
  entry->fallbacks[filled] = nullptr;
  return entry;
}

}  // namespace

// The result stays linked in the cache. It is null when memory runs out, or when create is 0 and
// the path has no entry yet.
catalogue_entry* _nl_make_l10nflist(catalogue_entry** cache, const char* directories,
                                    std::size_t directories_length, int mask,
                                    const char* language, const char* territory,
                                    const char* codeset, const char* normalized_codeset,
                                    const char* modifier, const char* special,
                                    const char* sponsor, const char* revision,
                                    const char* catalogue_file_name, int create) {
  // The order must match the fields of locale_parts: all are const char*, so a swap would still
  // compile.
  const locale_parts parts{language, territory, codeset, normalized_codeset,
                           modifier, special,   sponsor, revision};
  return make_entry(cache, directories, directories_length, mask, parts, catalogue_file_name,
                    create);
}

}  // namespace quillmsg
