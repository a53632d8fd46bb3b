// The details of a loaded catalogue: its header's Plural-Forms and charset, read at the first
// lookup that needs them, and its translations converted with iconv, one whole pass per target
// set, kept for the rest of the process so that no later lookup converts or allocates.
#include "catalogue_details.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <iconv.h>

namespace quillmsg {

namespace {

// The value of "charset=" in the header's Content-Type field, as a new text in *charset (null
// when there is none); false when storage is exhausted.
bool header_charset(const char* header, char** charset) {
  *charset = nullptr;
  static constexpr char field[] = "Content-Type:";
  for (const char* line = header; line != nullptr && *line != '\0';) {
    if (std::strncmp(line, field, sizeof field - 1) == 0) {
      const char* end = std::strchr(line, '\n');
      if (end == nullptr) end = line + std::strlen(line);
      const char* at = line;
      for (; at < end; ++at) {
        if (std::strncmp(at, "charset=", 8) == 0) break;
      }
      if (at >= end) return true;
      at += 8;
      const char* stop = at;
      while (stop < end && *stop != ' ' && *stop != '\t' && *stop != ';' && *stop != '\r') ++stop;
      if (stop == at) return true;
      *charset = strndup(at, static_cast<std::size_t>(stop - at));
      return *charset != nullptr;
    }
    line = std::strchr(line, '\n');
    if (line != nullptr) ++line;
  }
  return true;
}

// Letters lowered and digits, as _nl_normalize_codeset keeps them, compared: "UTF-8" and
// "utf8" name one set.
bool same_set(const char* a, const char* b) {
  auto next = [](const char*& p) -> int {
    for (; *p != '\0'; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c >= 'A' && c <= 'Z') return ++p, c - 'A' + 'a';
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return ++p, c;
    }
    return 0;
  };
  for (;;) {
    const int x = next(a);
    const int y = next(b);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// Storage of the converted texts, grown as they come.
struct text_store {
  char* text = nullptr;
  std::size_t used = 0;
  std::size_t room = 0;

  bool reserve(std::size_t more) {
    if (room - used >= more) return true;
    std::size_t grown_room = room == 0 ? 4096 : room;
    while (grown_room - used < more) grown_room *= 2;
    char* grown = static_cast<char*>(std::realloc(text, grown_room));
    if (grown == nullptr) return false;
    text = grown;
    room = grown_room;
    return true;
  }
};

enum class converted { done, impossible, out_of_storage };

// One iconv step into store, growing it while the output does not fit. in null flushes the
// shift state.
converted convert_into(iconv_t cd, char** in, std::size_t* in_left, text_store& store) {
  std::size_t want = (in_left != nullptr ? 2 * *in_left : 0) + 16;
  for (;;) {
    if (!store.reserve(want)) return converted::out_of_storage;
    char* out = store.text + store.used;
    std::size_t out_left = store.room - store.used;
    const std::size_t result = iconv(cd, in, in_left, &out, &out_left);
    const int error = errno;
    store.used = static_cast<std::size_t>(out - store.text);
    if (result != static_cast<std::size_t>(-1)) return converted::done;
    if (error != E2BIG) return converted::impossible;
    want = store.room - store.used + want;
  }
}

// Converts length bytes of text, form by form (a NUL separates plural forms), to the end of
// store, each form followed by NUL; nothing is kept of a text that cannot be converted whole.
converted convert_text(iconv_t cd, const char* text, std::size_t length, text_store& store) {
  const std::size_t start = store.used;
  const char* end = text + length;
  for (const char* form = text;;) {
    const char* form_end = static_cast<const char*>(
        std::memchr(form, '\0', static_cast<std::size_t>(end - form)));
    if (form_end == nullptr) form_end = end;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(form);
    std::size_t in_left = static_cast<std::size_t>(form_end - form);
    converted result = converted::done;
    if (in_left > 0) result = convert_into(cd, &in, &in_left, store);
    if (result == converted::done) result = convert_into(cd, nullptr, nullptr, store);
    if (result == converted::done && !store.reserve(1)) result = converted::out_of_storage;
    if (result != converted::done) {
      store.used = start;
      return result;
    }
    store.text[store.used++] = '\0';
    if (form_end == end) return converted::done;
    form = form_end + 1;
  }
}

std::uint32_t offset_hash(std::uint32_t offset) {
  return static_cast<std::uint32_t>((offset * 0x9E3779B97F4A7C15ull) >> 32);
}

std::uint32_t translation_offset(const loaded_catalogue& c, std::uint32_t pair) {
  std::uint32_t length;
  return static_cast<std::uint32_t>(
      reinterpret_cast<const unsigned char*>(translation_of(c, pair, &length)) - c.file_bytes);
}

// Fills the table of converted places; false when storage is exhausted.
bool make_place_slots(const loaded_catalogue& c, catalogue_conversion& conversion) {
  std::uint64_t slots = 16;
  while (slots < 2 * static_cast<std::uint64_t>(c.string_count)) slots *= 2;
  if (slots > 0xFFFFFFFFu || slots > SIZE_MAX / sizeof(converted_place)) return false;
  auto* table = static_cast<converted_place*>(std::malloc(slots * sizeof(converted_place)));
  if (table == nullptr) return false;
  for (std::uint64_t i = 0; i < slots; ++i) table[i] = {no_message, no_message, 0};
  const auto mask = static_cast<std::uint32_t>(slots - 1);
  for (std::uint32_t pair = 0; pair < c.string_count; ++pair) {
    const std::uint32_t place = translation_offset(c, pair);
    std::uint32_t at = offset_hash(place) & mask;
    while (table[at].translation != no_message && table[at].translation != place) {
      at = (at + 1) & mask;
    }
    table[at] = {place, conversion.offsets[pair], conversion.lengths[pair]};
  }
  conversion.place_slots = table;
  conversion.place_slot_mask = mask;
  return true;
}

catalogue_conversion* convert_catalogue(const loaded_catalogue& c, const char* source,
                                        const char* target) {
  auto* conversion =
      static_cast<catalogue_conversion*>(std::calloc(1, sizeof(catalogue_conversion)));
  if (conversion == nullptr) return nullptr;
  conversion->target = strdup(target);
  if (conversion->target == nullptr) {
    std::free(conversion);
    return nullptr;
  }
  if (source == nullptr || same_set(source, target)) {
    conversion->pass_through = true;
    return conversion;
  }
  const std::size_t count = c.string_count;
  conversion->offsets =
      static_cast<std::uint32_t*>(std::malloc((count > 0 ? count : 1) * sizeof(std::uint32_t)));
  conversion->lengths =
      static_cast<std::uint32_t*>(std::malloc((count > 0 ? count : 1) * sizeof(std::uint32_t)));
  text_store store;
  bool ok = conversion->offsets != nullptr && conversion->lengths != nullptr;
  const iconv_t cd = ok ? iconv_open(target, source) : reinterpret_cast<iconv_t>(-1);
  // Sets that iconv does not join convert nothing, for good; a shortage of storage is tried
  // again at a later lookup.
  if (ok && cd == reinterpret_cast<iconv_t>(-1) && errno == ENOMEM) ok = false;
  for (std::size_t i = 0; ok && i < count; ++i) {
    conversion->offsets[i] = no_message;
    conversion->lengths[i] = 0;
    if (cd == reinterpret_cast<iconv_t>(-1)) continue;  // sets iconv cannot join
    std::uint32_t length;
    const char* text = translation_of(c, static_cast<std::uint32_t>(i), &length);
    const std::size_t start = store.used;
    const converted result = convert_text(cd, text, length, store);
    if (result == converted::out_of_storage || store.used > UINT32_MAX) {
      ok = false;
    } else if (result == converted::done) {
      conversion->offsets[i] = static_cast<std::uint32_t>(start);
      conversion->lengths[i] = static_cast<std::uint32_t>(store.used - start - 1);
    }
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  if (ok) ok = make_place_slots(c, *conversion);
  if (!ok) {
    std::free(store.text);
    std::free(conversion->offsets);
    std::free(conversion->lengths);
    std::free(conversion->target);
    std::free(conversion);
    return nullptr;
  }
  conversion->text = store.text;
  return conversion;
}

}  // namespace

const converted_place* converted_translation(const loaded_catalogue& c,
                                             const catalogue_conversion& conversion,
                                             const char* text) {
  const auto place =
      static_cast<std::uint32_t>(reinterpret_cast<const unsigned char*>(text) - c.file_bytes);
  for (std::uint32_t at = offset_hash(place) & conversion.place_slot_mask;;
       at = (at + 1) & conversion.place_slot_mask) {
    const converted_place& slot = conversion.place_slots[at];
    if (slot.translation == place) return &slot;
    if (slot.translation == no_message) return nullptr;
  }
}

namespace {

// Plural lookups of a catalogue before its index is made: making it costs one file search per
// pair, paid back soon by a program that asks for plurals often, never by one that asks once.
constexpr std::uint32_t plural_searches_before_index = 32;

std::uint64_t word_at(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

std::uint32_t key_hash(const unsigned char* p, std::size_t length) {
  constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = length * multiplier;
  for (; length >= 8; p += 8, length -= 8) {
    hash = (hash ^ word_at(p)) * multiplier;
    hash ^= hash >> 29;
  }
  std::uint64_t tail = 0;
  for (std::size_t i = 0; i < length; ++i) tail |= std::uint64_t{p[i]} << (8 * i);
  hash = (hash ^ tail) * multiplier;
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// The singular message of pair: its identifier up to the first NUL.
const unsigned char* singular_of(const loaded_catalogue& c, std::uint32_t pair,
                                 std::size_t* length) {
  const unsigned char* at = c.ids + 8 * static_cast<std::size_t>(pair);
  const unsigned char* text = c.file_bytes + catalogue_word(at + 4, c.swapped);
  *length = std::strlen(reinterpret_cast<const char*>(text));
  return text;
}

bool make_plural_index(loaded_catalogue& c, catalogue_details& details) {
  std::uint64_t slots = 16;
  while (slots < 2 * static_cast<std::uint64_t>(c.string_count)) slots *= 2;
  if (slots > 0xFFFFFFFFu || slots > SIZE_MAX / sizeof(plural_index_slot)) return false;
  auto* table = static_cast<plural_index_slot*>(std::malloc(slots * sizeof(plural_index_slot)));
  if (table == nullptr) return false;
  for (std::uint64_t i = 0; i < slots; ++i) {
    table[i] = {0, no_message, 0, no_message, 0, 0, no_message};
  }
  const auto mask = static_cast<std::uint32_t>(slots - 1);
  for (std::uint32_t pair = 0; pair < c.string_count; ++pair) {
    std::size_t length;
    const unsigned char* key = singular_of(c, pair, &length);
    const std::uint32_t hash = key_hash(key, length);
    std::uint32_t at = hash & mask;
    bool entered = false;
    for (; table[at].key != no_message && !entered; at = (at + 1) & mask) {
      entered = table[at].hash == hash && table[at].key_length == length &&
                std::memcmp(c.file_bytes + table[at].key, key, length) == 0;
    }
    if (entered) continue;  // the same key again: the file search answers it as before
    plural_index_slot& slot = table[at];
    slot = {hash, static_cast<std::uint32_t>(key - c.file_bytes),
            static_cast<std::uint32_t>(length),
            message_index(c, reinterpret_cast<const char*>(key), true), 0, 0, no_message};
    if (slot.answer != no_message) {
      const char* translation = translation_of(c, slot.answer, &slot.translation_length);
      slot.translation = static_cast<std::uint32_t>(
          reinterpret_cast<const unsigned char*>(translation) - c.file_bytes);
      const std::size_t first = std::strlen(translation);
      if (first < slot.translation_length) {
        slot.second_form = slot.translation + static_cast<std::uint32_t>(first) + 1;
      }
    }
  }
  details.plural_slots = table;
  details.plural_slot_mask = mask;
  return true;
}

}  // namespace

std::uint32_t plural_message_index(loaded_catalogue& c, catalogue_details& details,
                                   const char* key, plural_translation* found) {
  if (details.plural_slots == nullptr) {
    std::uint32_t index = no_message;
    if (details.plural_index_failed || ++details.plural_searches < plural_searches_before_index) {
      index = message_index(c, key, true);
    } else if (!make_plural_index(c, details)) {
      details.plural_index_failed = true;
      index = message_index(c, key, true);
    }
    if (details.plural_slots == nullptr) {
      if (index != no_message) {
        std::uint32_t length;
        const char* text = translation_of(c, index, &length);
        *found = {text, length, false, nullptr};
      }
      return index;
    }
  }
  const std::size_t key_length = std::strlen(key);
  const std::uint32_t hash = key_hash(reinterpret_cast<const unsigned char*>(key), key_length);
  // Every text that the file search can find is the singular message of some pair, so one
  // that is not in the index is found by neither.
  for (std::uint32_t at = hash & details.plural_slot_mask;;
       at = (at + 1) & details.plural_slot_mask) {
    const plural_index_slot& slot = details.plural_slots[at];
    if (slot.key == no_message) return no_message;
    if (slot.hash != hash || slot.key_length != key_length ||
        std::memcmp(c.file_bytes + slot.key, key, key_length) != 0) {
      continue;
    }
    if (slot.answer != no_message) {
      const char* text = reinterpret_cast<const char*>(c.file_bytes);
      *found = {text + slot.translation, slot.translation_length, true,
                slot.second_form != no_message ? text + slot.second_form : nullptr};
    }
    return slot.answer;
  }
}

catalogue_details* details_of(loaded_catalogue& c) {
  if (c.details != nullptr) return c.details;
  auto* details = static_cast<catalogue_details*>(std::calloc(1, sizeof(catalogue_details)));
  if (details == nullptr) return nullptr;
  const std::uint32_t index = message_index(c, "", false);
  if (index != no_message) {
    std::uint32_t length;
    const char* header = translation_of(c, index, &length);
    bool storage_exhausted = false;
    if (const char* plural_forms = find_plural_forms(header)) {
      details->has_plural_forms = true;
      details->rule_usable = parse_plural_forms(plural_forms, &details->rule, &storage_exhausted);
    }
    // What a shortage of storage left unread is read again at a later lookup, never taken
    // for a header without a rule or a set.
    if (storage_exhausted || !header_charset(header, &details->charset)) {
      release_plural_rule(&details->rule);
      std::free(details);
      return nullptr;
    }
  }
  c.details = details;
  return details;
}

const catalogue_conversion* conversion_to(loaded_catalogue& c, catalogue_details& details,
                                          const char* target) {
  for (catalogue_conversion* conversion = details.conversions; conversion != nullptr;
       conversion = conversion->next) {
    if (std::strcmp(conversion->target, target) == 0) return conversion;
  }
  catalogue_conversion* conversion = convert_catalogue(c, details.charset, target);
  if (conversion == nullptr) return nullptr;
  conversion->next = details.conversions;
  details.conversions = conversion;
  return conversion;
}

void release_catalogue_details(loaded_catalogue& c) {
  catalogue_details* details = c.details;
  if (details == nullptr) return;
  for (catalogue_conversion* conversion = details->conversions; conversion != nullptr;) {
    catalogue_conversion* next = conversion->next;
    std::free(conversion->target);
    std::free(conversion->offsets);
    std::free(conversion->lengths);
    std::free(conversion->text);
    std::free(conversion->place_slots);
    std::free(conversion);
    conversion = next;
  }
  release_plural_rule(&details->rule);
  std::free(details->charset);
  std::free(details->plural_slots);
  std::free(details);
  c.details = nullptr;
}

}  // namespace quillmsg
