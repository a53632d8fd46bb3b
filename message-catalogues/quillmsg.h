// quillmsg: the message-catalogue library. A program passes the English text of a message (its
// identifier) and receives the translation for the user's locale, read from binary catalogue
// files DIRECTORY/LOCALE/CATEGORY/DOMAIN.mo.
//
// Every export lives in namespace quillmsg. No function reports failure: without a translation
// the identifier itself comes back. Texts returned stay valid for the life of the process
// (catalogues are never unloaded) and must be neither changed nor released. The library is
// single-threaded: its state is per process and unguarded.
#pragma once

#include <cstddef>
#include <cstdint>

#define QUILLMSG_API __attribute__((visibility("default")))

namespace quillmsg {

// ---- Data ------------------------------------------------------------------------------------

// "messages": the default domain when none was selected.
QUILLMSG_API extern const char _nl_default_default_domain[];

// The current default domain: _nl_default_default_domain or a library-owned copy.
QUILLMSG_API extern const char* _nl_current_default_domain;

// The default catalogue directory: null until the first bindtextdomain__ or dcgettext__, then
// FERRINLOCALEDIR (or "." when unset), with X11ROOT put in front when it begins with "/".
QUILLMSG_API extern const char* _nl_default_dirname;

// Grows by one each time a catalogue file is loaded and accepted, and never otherwise. A caller
// may keep a translation with the value read just after it was obtained and reuse it while the
// value has not moved.
QUILLMSG_API extern std::int32_t _nl_msg_cat_cntr;

// ---- Public message functions ----------------------------------------------------------------

// The translation of msgid in the default domain and the messages category, or msgid itself.
QUILLMSG_API const char* gettext(const char* msgid);
// As gettext, in domain (null: the default domain).
QUILLMSG_API const char* dgettext(const char* domain, const char* msgid);
// As dgettext, for the category number (-1 messages, 0 LC_ALL, 1 LC_COLLATE, 2 LC_CTYPE,
// 3 LC_MONETARY, 4 LC_NUMERIC, 5 LC_TIME; any other number uses the name LC_XXX).
QUILLMSG_API const char* dcgettext(const char* domain, const char* msgid, int category);
// Makes name the default domain ("" and "messages" select "messages") and returns the current
// default domain, a library-owned text. A null name only queries it.
QUILLMSG_API const char* textdomain(const char* name);
// Binds domain to the catalogue directory dir (X11ROOT is put in front of a dir that begins with
// "/") and returns the stored directory; a null dir only queries (an unbound domain gives the
// default directory). Null when domain is null or empty, or storage is exhausted (then an
// existing binding is kept).
QUILLMSG_API const char* bindtextdomain(const char* domain, const char* dir);

// ---- Plural forms, contexts and character sets --------------------------------------------

// The translation of a message with a count: msgid is the singular, msgid_plural the plural
// English text, and the catalogue entry "msgid NUL msgid_plural" holds one translation per form.
// The form comes from the catalogue header's "Plural-Forms: nplurals=N; plural=EXPR;", EXPR a C
// expression over n, parsed once per catalogue. Without a catalogue entry, or without a
// Plural-Forms field in the catalogue's header: msgid when n is 1, else msgid_plural. When the
// field does not parse (nesting deeper than 32 levels included), the expression divides by zero
// or gives an index at or beyond nplurals or beyond the forms present, the Germanic rule
// (n != 1) picks the form instead; when that form is missing too, the English text comes back.
// A null msgid gives null; a null msgid_plural makes it a singular lookup.
QUILLMSG_API const char* ngettext(const char* msgid, const char* msgid_plural, unsigned long n);
// As ngettext, in domain (null: the default domain).
QUILLMSG_API const char* dngettext(const char* domain, const char* msgid,
                                   const char* msgid_plural, unsigned long n);
// As dngettext, for the category number (as dcgettext).
QUILLMSG_API const char* dcngettext(const char* domain, const char* msgid,
                                    const char* msgid_plural, unsigned long n, int category);

// The translation of msgid in context, from the catalogue entry "context 0x04 msgid", so that
// one English text may have several translations. Without one, msgid itself (never the joined
// entry name); a null context is a lookup without one, a null msgid gives null.
QUILLMSG_API const char* pgettext(const char* context, const char* msgid);
QUILLMSG_API const char* dpgettext(const char* domain, const char* context, const char* msgid);
QUILLMSG_API const char* dcpgettext(const char* domain, const char* context, const char* msgid,
                                    int category);
// Plural messages in a context: the entry "context 0x04 msgid NUL msgid_plural", its forms
// chosen as for ngettext.
QUILLMSG_API const char* npgettext(const char* context, const char* msgid,
                                   const char* msgid_plural, unsigned long n);
QUILLMSG_API const char* dnpgettext(const char* domain, const char* context, const char* msgid,
                                    const char* msgid_plural, unsigned long n);
QUILLMSG_API const char* dcnpgettext(const char* domain, const char* context, const char* msgid,
                                     const char* msgid_plural, unsigned long n, int category);

// Every answer is converted from the catalogue's character set (its header's "Content-Type: ...;
// charset=X") to the set of the caller's LC_CTYPE locale (nl_langinfo(CODESET) after setlocale),
// or to the set bound here for the domain. The C and POSIX locales, a locale without a set and
// a catalogue that names none give the catalogue's own bytes. A catalogue is converted once per
// target set, at its first use, and kept, so later lookups neither convert nor allocate. A text
// that cannot be converted whole gives the untranslated message.
//
// Names codeset as the set to convert domain's translations to and returns the stored name; a
// null codeset only queries (null when none is bound). Null when domain is null or empty, or
// storage is exhausted. The text returned stays valid until the domain's set is bound again.
QUILLMSG_API const char* bind_textdomain_codeset(const char* domain, const char* codeset);

// The implementations behind the public functions above; they behave exactly alike.
QUILLMSG_API const char* gettext__(const char* msgid);
QUILLMSG_API const char* dgettext__(const char* domain, const char* msgid);
// The one lookup routine. Returns null for a null msgid, msgid itself when no catalogue of the
// locales in LANGUAGE, LC_ALL, the category variable or LANG holds it; errno is kept as it was.
QUILLMSG_API const char* dcgettext__(const char* domain, const char* msgid, int category);
QUILLMSG_API const char* textdomain__(const char* name);
QUILLMSG_API const char* bindtextdomain__(const char* domain, const char* dir);

// ---- Catalogue cache ------------------------------------------------------------------------

// One catalogue file read whole into memory. Descriptor words and hash slots are read through
// the byte-order conversion at the moment they are used.
struct loaded_catalogue {
  const unsigned char* file_bytes;
  std::uint32_t file_size;
  int swapped;  // the file's words are in the opposite byte order
  std::uint32_t string_count;
  const unsigned char* ids;           // string_count descriptors (length, offset) of identifiers
  const unsigned char* translations;  // string_count descriptors of their translations
  std::uint32_t hash_size;
  const unsigned char* hash_table;    // hash_size slots: 0 empty, k names pair k-1
  // What lookups derive from the catalogue once: its plural rule, its character set and its
  // translations converted to other sets. Null until first needed.
  struct catalogue_details* details;
};

// One catalogue path ever considered. The cache is a list sorted by descending file_name.
struct catalogue_entry {
  char* file_name;  // the path; for several directories they are joined with ';'
  int decided;      // 1: the file was tried, or is never to be tried
  loaded_catalogue* catalogue;  // null when the file is missing, rejected or not yet tried
  catalogue_entry* next;
  // Less specific entries to consult after this one, most specific first, ended by null. The
  // array lies in the same allocation as the record.
  catalogue_entry** fallbacks;
  // 1 once the entry was the answer for a whole locale name; only such entries are reused for
  // a name as written, so that a name never finds an entry made as another name's fallback.
  int found_by_name = 0;
};

// Reads the entry's file, validates it and makes it the entry's catalogue; afterwards decided
// is 1. A missing, short, damaged (tables, strings or hash slots outside the file) or unknown
// file leaves catalogue null and does not move _nl_msg_cat_cntr.
QUILLMSG_API void _nl_load_domain(catalogue_entry* entry);

// The cache entry for directory/locale/catalogue_file_name: the name as written when it was
// already answered, else its alias or its exploded parts with their fallbacks, loaded as far as
// needed. locale may be split in place. Null when storage is exhausted, or when the locale (or
// its alias) contains "/" or is "." or "..", which never name a catalogue.
QUILLMSG_API catalogue_entry* _nl_find_domain(const char* directory, char* locale,
                                              const char* catalogue_file_name);

// ---- Locale names -----------------------------------------------------------------------------

// Parts of a locale name, as mask bits.
inline constexpr int PART_REVISION = 0x01;
inline constexpr int PART_SPONSOR = 0x02;
inline constexpr int PART_SPECIAL = 0x04;
inline constexpr int PART_NORM_CODESET = 0x08;
inline constexpr int PART_CODESET = 0x10;
inline constexpr int PART_TERRITORY = 0x20;
inline constexpr int PART_AUDIENCE = 0x40;
inline constexpr int PART_MODIFIER = 0x80;
inline constexpr int PARTS_CEN = 0x47;
inline constexpr int PARTS_XPG = 0x98;

// Splits locale_text in place (language[_territory][.codeset][@modifier] or
// language[_territory][+audience][+special][,sponsor][_revision]) and returns the mask of the
// parts found; a part whose bit is clear must not be used. A name that begins with "_", ".",
// "@", "+" or "," is the language whole. The normalized codeset is a new text the caller owns.
QUILLMSG_API int _nl_explode_name(char* locale_text, const char** language, const char** modifier,
                                  const char** territory, const char** codeset,
                                  const char** normalized_codeset, const char** special,
                                  const char** sponsor, const char** revision);

// The letters (lowered) and digits of the first length bytes of codeset, with "iso" in front
// when there is no letter: ISO-8859-1 gives iso88591. A new text the caller releases with free;
// null when storage is exhausted.
QUILLMSG_API char* _nl_normalize_codeset(const char* codeset, std::size_t length);

// The entry of *cache for the path made of the directories (NUL-terminated names one after
// another, directories_length bytes in all), the parts in mask and catalogue_file_name. When it
// is not cached: null unless create is 1, else it is made with its fallbacks and entered. An
// entry for several directories or both codeset forms is virtual (decided, never loaded), and
// so is one whose locale level is "." or "..". Null when storage is exhausted.
QUILLMSG_API catalogue_entry* _nl_make_l10nflist(
    catalogue_entry** cache, const char* directories, std::size_t directories_length, int mask,
    const char* language, const char* territory, const char* codeset,
    const char* normalized_codeset, const char* modifier, const char* special,
    const char* sponsor, const char* revision, const char* catalogue_file_name, int create);

// ---- Locale aliases ---------------------------------------------------------------------------

// The locale name that the alias files (DIR/locale.alias for each DIR of the ';'-separated
// FERRINLOCALEDIR, or "."; X11ROOT before a DIR that begins with "/") give for name, or null.
// Files are read lazily, each at most once per process.
QUILLMSG_API const char* _nl_expand_alias(const char* name);

}  // namespace quillmsg
