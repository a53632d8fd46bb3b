// Lead-byte ranges from the codeset named in the user's locale, the nearest this machine has to
// the national-language support of the original platform.
#include "dbcs_environment.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Answers the lead-byte query by reading the codeset out of the user's locale name and looking it
// up in a fixed table. A call goes through the current_query pointer, normally to
// query_from_locale, which finds the table entry and writes its ranges as byte pairs. That pointer
// is the only state that changes; the environment is read afresh on each locale-based query.
struct lead_range {
  unsigned char first;
  unsigned char last;
};

struct codeset_ranges {
  const char* codeset;  // upper case, without "-" and "_"
  lead_range ranges[2];  // unused entries are {0, 0}
};

// Two ranges are needed because the bytes 0xA0 to 0xDF between them are not lead bytes.
constexpr lead_range shift_jis_first{0x81, 0x9F};
constexpr lead_range shift_jis_second{0xE0, 0xFC};
constexpr lead_range euc_style{0x81, 0xFE};

constexpr codeset_ranges double_byte_codesets[] = {
    {"SJIS", {shift_jis_first, shift_jis_second}},
    {"SHIFTJIS", {shift_jis_first, shift_jis_second}},
    {"CP932", {shift_jis_first, shift_jis_second}},
    {"EUCJP", {euc_style, {}}},
    {"EUCKR", {euc_style, {}}},
    {"EUCCN", {euc_style, {}}},
    {"EUCTW", {euc_style, {}}},
    {"GB2312", {euc_style, {}}},
    {"GBK", {euc_style, {}}},
    {"GB18030", {euc_style, {}}},
    {"CP936", {euc_style, {}}},
    {"CP949", {euc_style, {}}},
    {"BIG5", {euc_style, {}}},
    {"BIG5HKSCS", {euc_style, {}}},
    {"CP950", {euc_style, {}}},
};

constexpr const char* locale_variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};

// An empty variable counts as unset, so the next one is consulted. Null means that none has a
// value.
const char* user_locale_name() {
  for (const char* variable : locale_variables) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

bool ignored_in_codeset(char c) { return c == '-' || c == '_'; }

// Converts ASCII letters only, so the result does not depend on the C library's current locale, as
// toupper would.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the codeset text [begin, end) names `known`, ignoring letter case, "-" and "_".
bool names_codeset(const char* begin, const char* end, const char* known) {
  // "euc-jp" matches "EUCJP": the hyphen is skipped and both sides end together. "EUC" does not,
  // since J is still left in the known name.
  for (;;) {
    while (begin != end && ignored_in_codeset(*begin)) ++begin;
    if (begin == end) return *known == '\0';
    if (*known == '\0' || ascii_upper(*begin) != *known) return false;
    ++begin;
    ++known;
  }
}

// Takes what lies between the first dot and an optional "@": "ja_JP.eucJP@x" gives "eucJP". A
// locale without a dot names no codeset and yields null.
const codeset_ranges* ranges_of_user_codeset() {
  const char* locale = user_locale_name();
  if (locale == nullptr) return nullptr;
  const char* dot = std::strchr(locale, '.');
  if (dot == nullptr) return nullptr;
  const char* begin = dot + 1;
  const char* end = std::strchr(begin, '@');
  if (end == nullptr) end = begin + std::strlen(begin);
  for (const auto& entry : double_byte_codesets)
    if (names_codeset(begin, end, entry.codeset)) return &entry;
  return nullptr;
}

int query_from_locale(unsigned char* ranges, unsigned size) {
  if (size < 2) return 1;
  unsigned used = 0;
  // An unknown codeset is not a failure: only the closing pair is written and 0 returned.
  if (const codeset_ranges* found = ranges_of_user_codeset()) {
    for (const lead_range& range : found->ranges) {
      if (range.first == 0 && range.last == 0) break;
      // With size 4, one range fills bytes 0 and 1, a second would need 2 + 4 bytes and is
      // dropped, and the closing pair takes 2 and 3.
      if (used + 4 > size) break;  // keep room for the closing pair
      ranges[used++] = range.first;
      ranges[used++] = range.last;
    }
  }
  ranges[used] = 0;
  ranges[used + 1] = 0;
  return 0;
}

dbcs_environment_query current_query = query_from_locale;

}  // namespace

int query_dbcs_environment(unsigned char* ranges, unsigned size) {
  return current_query(ranges, size);
}

dbcs_environment_query replace_dbcs_environment_query(dbcs_environment_query replacement) {
  dbcs_environment_query previous = current_query;
  current_query = replacement != nullptr ? replacement : query_from_locale;
  return previous;
}

}  // namespace platform
