// The English words of free-form dates: the tables of month and weekday names, zones, units,
// other words and military zone letters, and lookup_word, which classifies a collected word
// through them in a fixed order (the first table that knows a word wins).
#include <cctype>
#include <cstring>

#include "free_form_date.h"

namespace quillcore {

const date_word month_day_words[] = {
    {"january", WORD_MONTH, 1},     {"february", WORD_MONTH, 2},    {"march", WORD_MONTH, 3},
    {"april", WORD_MONTH, 4},       {"may", WORD_MONTH, 5},         {"june", WORD_MONTH, 6},
    {"july", WORD_MONTH, 7},        {"august", WORD_MONTH, 8},      {"september", WORD_MONTH, 9},
    {"sept", WORD_MONTH, 9},        {"october", WORD_MONTH, 10},    {"november", WORD_MONTH, 11},
    {"december", WORD_MONTH, 12},   {"sunday", WORD_WEEKDAY, 0},    {"monday", WORD_WEEKDAY, 1},
    {"tuesday", WORD_WEEKDAY, 2},   {"tues", WORD_WEEKDAY, 2},      {"wednesday", WORD_WEEKDAY, 3},
    {"wednes", WORD_WEEKDAY, 3},    {"thursday", WORD_WEEKDAY, 4},  {"thur", WORD_WEEKDAY, 4},
    {"thurs", WORD_WEEKDAY, 4},     {"friday", WORD_WEEKDAY, 5},    {"saturday", WORD_WEEKDAY, 6},
    {nullptr, 0, 0},
};

// Minutes west of UTC; a summer zone carries its standard offset, and the grammar takes an
// hour off it.
const date_word zone_words[] = {
    {"gmt", ZONE_STANDARD, 0},     {"ut", ZONE_STANDARD, 0},      {"utc", ZONE_STANDARD, 0},
    {"wet", ZONE_STANDARD, 0},     {"bst", ZONE_SUMMER, 0},       {"wat", ZONE_STANDARD, 60},
    {"at", ZONE_STANDARD, 120},    {"ast", ZONE_STANDARD, 240},   {"adt", ZONE_SUMMER, 240},
    {"est", ZONE_STANDARD, 300},   {"edt", ZONE_SUMMER, 300},     {"cst", ZONE_STANDARD, 360},
    {"cdt", ZONE_SUMMER, 360},     {"mst", ZONE_STANDARD, 420},   {"mdt", ZONE_SUMMER, 420},
    {"pst", ZONE_STANDARD, 480},   {"pdt", ZONE_SUMMER, 480},     {"yst", ZONE_STANDARD, 540},
    {"ydt", ZONE_SUMMER, 540},     {"hst", ZONE_STANDARD, 600},   {"hdt", ZONE_SUMMER, 600},
    {"cat", ZONE_STANDARD, 600},   {"ahst", ZONE_STANDARD, 600},  {"nt", ZONE_STANDARD, 660},
    {"idlw", ZONE_STANDARD, 720},  {"cet", ZONE_STANDARD, -60},   {"met", ZONE_STANDARD, -60},
    {"mewt", ZONE_STANDARD, -60},  {"mest", ZONE_SUMMER, -60},    {"mesz", ZONE_SUMMER, -60},
    {"swt", ZONE_STANDARD, -60},   {"sst", ZONE_SUMMER, -60},     {"fwt", ZONE_STANDARD, -60},
    {"fst", ZONE_SUMMER, -60},     {"eet", ZONE_STANDARD, -120},  {"bt", ZONE_STANDARD, -180},
    {"zp4", ZONE_STANDARD, -240},  {"zp5", ZONE_STANDARD, -300},  {"zp6", ZONE_STANDARD, -360},
    {"wast", ZONE_STANDARD, -420}, {"wadt", ZONE_SUMMER, -420},   {"cct", ZONE_STANDARD, -480},
    {"jst", ZONE_STANDARD, -540},  {"east", ZONE_STANDARD, -600}, {"eadt", ZONE_SUMMER, -600},
    {"gst", ZONE_STANDARD, -600},  {"nzt", ZONE_STANDARD, -720},  {"nzst", ZONE_STANDARD, -720},
    {"nzdt", ZONE_SUMMER, -720},   {"idle", ZONE_STANDARD, -720}, {nullptr, 0, 0},
};

const date_word unit_words[] = {
    {"year", UNIT_YEARS, 1},       {"month", UNIT_MONTHS, 1},   {"fortnight", UNIT_DAYS, 14},
    {"week", UNIT_DAYS, 7},        {"day", UNIT_DAYS, 1},       {"hour", UNIT_HOURS, 1},
    {"minute", UNIT_MINUTES, 1},   {"min", UNIT_MINUTES, 1},    {"second", UNIT_SECONDS, 1},
    {"sec", UNIT_SECONDS, 1},      {nullptr, 0, 0},
};

// There is no ordinal for two: "second" is the unit.
const date_word other_words[] = {
    {"tomorrow", UNIT_MINUTES, 1440}, {"yesterday", UNIT_MINUTES, -1440},
    {"today", UNIT_MINUTES, 0},       {"now", UNIT_MINUTES, 0},
    {"last", NUM_UNSIGNED, -1},       {"this", UNIT_MINUTES, 0},
    {"next", NUM_UNSIGNED, 1},        {"first", NUM_UNSIGNED, 1},
    {"third", NUM_UNSIGNED, 3},       {"fourth", NUM_UNSIGNED, 4},
    {"fifth", NUM_UNSIGNED, 5},       {"sixth", NUM_UNSIGNED, 6},
    {"seventh", NUM_UNSIGNED, 7},     {"eighth", NUM_UNSIGNED, 8},
    {"ninth", NUM_UNSIGNED, 9},       {"tenth", NUM_UNSIGNED, 10},
    {"eleventh", NUM_UNSIGNED, 11},   {"twelfth", NUM_UNSIGNED, 12},
    {"ago", WORD_AGO, 1},             {nullptr, 0, 0},
};

// The military letters; j is not one.
const date_word military_words[] = {
    {"a", ZONE_STANDARD, 60},   {"b", ZONE_STANDARD, 120},  {"c", ZONE_STANDARD, 180},
    {"d", ZONE_STANDARD, 240},  {"e", ZONE_STANDARD, 300},  {"f", ZONE_STANDARD, 360},
    {"g", ZONE_STANDARD, 420},  {"h", ZONE_STANDARD, 480},  {"i", ZONE_STANDARD, 540},
    {"k", ZONE_STANDARD, 600},  {"l", ZONE_STANDARD, 660},  {"m", ZONE_STANDARD, 720},
    {"n", ZONE_STANDARD, -60},  {"o", ZONE_STANDARD, -120}, {"p", ZONE_STANDARD, -180},
    {"q", ZONE_STANDARD, -240}, {"r", ZONE_STANDARD, -300}, {"s", ZONE_STANDARD, -360},
    {"t", ZONE_STANDARD, -420}, {"u", ZONE_STANDARD, -480}, {"v", ZONE_STANDARD, -540},
    {"w", ZONE_STANDARD, -600}, {"x", ZONE_STANDARD, -660}, {"y", ZONE_STANDARD, -720},
    {"z", ZONE_STANDARD, 0},    {nullptr, 0, 0},
};

namespace {

// The record of table whose word equals buffer, or whose first three characters do when
// abbreviated; null when none does.
const date_word* find_word(const date_word* table, const char* buffer, bool abbreviated) {
  for (const date_word* entry = table; entry->word; ++entry) {
    // Most records differ at once; the first letter settles them without a call.
    if (entry->word[0] != buffer[0]) continue;
    if (abbreviated ? std::strncmp(entry->word, buffer, 3) == 0
                    : std::strcmp(entry->word, buffer) == 0)
      return entry;
  }
  return nullptr;
}

int found(const date_word* entry) {
  token_value = entry->word_value;
  return entry->kind;
}

bool is_letter(unsigned char c) { return c < 0x80 && (std::isupper(c) || std::islower(c)); }

}  // namespace

int lookup_word(char* buffer) {
  for (char* p = buffer; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x80 && std::isupper(c)) *p = static_cast<char>(c + 32);
  }

  if (std::strcmp(buffer, "am") == 0 || std::strcmp(buffer, "a.m.") == 0) {
    token_value = MERIDIAN_AM;
    return WORD_MERIDIAN;
  }
  if (std::strcmp(buffer, "pm") == 0 || std::strcmp(buffer, "p.m.") == 0) {
    token_value = MERIDIAN_PM;
    return WORD_MERIDIAN;
  }

  // Three letters, or three and a period, name a month or weekday by its beginning. The cut
  // period stays cut for the tables after this one.
  std::size_t length = std::strlen(buffer);
  bool abbreviated = length == 3;
  if (length == 4 && buffer[3] == '.') {
    buffer[3] = '\0';
    length = 3;
    abbreviated = true;
  }
  if (const date_word* entry = find_word(month_day_words, buffer, abbreviated))
    return found(entry);

  if (const date_word* entry = find_word(zone_words, buffer, false)) return found(entry);
  if (std::strcmp(buffer, "dst") == 0) return WORD_DST;
  if (const date_word* entry = find_word(unit_words, buffer, false)) return found(entry);

  // A plural unit; the "s" goes back so that "this" reaches the other words.
  if (length > 0 && buffer[length - 1] == 's') {
    buffer[length - 1] = '\0';
    const date_word* entry = find_word(unit_words, buffer, false);
    buffer[length - 1] = 's';
    if (entry) return found(entry);
  }

  if (const date_word* entry = find_word(other_words, buffer, false)) return found(entry);

  if (length == 1 && is_letter(static_cast<unsigned char>(buffer[0]))) {
    if (const date_word* entry = find_word(military_words, buffer, false)) return found(entry);
  }

  // A dotted zone name such as "e.s.t.".
  char* kept = buffer;
  bool removed = false;
  for (const char* p = buffer; *p; ++p) {
    if (*p == '.') removed = true;
    else *kept++ = *p;
  }
  *kept = '\0';
  if (removed) {
    if (const date_word* entry = find_word(zone_words, buffer, false)) return found(entry);
  }

  return WORD_UNLISTED;
}

}  // namespace quillcore
