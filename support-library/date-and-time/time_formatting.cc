// ferrin_strftime: a format with conversions (%a, %Y, %H, ...), flags and field widths, expanded
// for a broken-down time into a caller's buffer, or only counted when the buffer is null. The
// names and the layouts of %c, %x and %X are English and built in.
#include <cctype>
#include <cstdint>
#include <cstring>

#include "calendar_internal.h"
#include "quillcore.h"
#include "time_conversion.h"
#include "zone_names.h"

namespace quillcore {

namespace {

// ---- Tables ----------------------------------------------------------------------------------

constexpr char weekday_names[7][10] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                       "Thursday", "Friday", "Saturday"};
constexpr char month_names[12][10] = {"January", "February", "March",     "April",
                                      "May",     "June",     "July",      "August",
                                      "September", "October", "November", "December"};
constexpr char meridian_text[] = "AMPM";

// Which modifier turns a conversion into literal text.
enum class invalid_with : unsigned char { never, e_modifier, o_modifier, any_modifier };

enum class conversion_kind : unsigned char {
  percent,     // "%"
  weekday,     // a name from weekday_names, full or abbreviated
  month,       // a name from month_names, full or abbreviated
  subformat,   // the expansion of another format
  number,      // a decimal number of natural width `digits`
  blank_number,  // a number padded with blanks unless the "0" flag is given
  newline,
  tab,
  meridian,
  seconds_since_epoch,
  numeric_zone,
  zone_name,
};

struct conversion {
  char letter;
  conversion_kind kind;
  invalid_with invalid;
  unsigned char digits;   // natural width of a number; 1 for the full name of a name
  const char* subformat;  // for conversion_kind::subformat
};

constexpr conversion conversions[] = {
    {'%', conversion_kind::percent, invalid_with::any_modifier, 0, nullptr},
    {'a', conversion_kind::weekday, invalid_with::any_modifier, 0, nullptr},
    {'A', conversion_kind::weekday, invalid_with::any_modifier, 1, nullptr},
    {'b', conversion_kind::month, invalid_with::any_modifier, 0, nullptr},
    {'h', conversion_kind::month, invalid_with::any_modifier, 0, nullptr},
    {'B', conversion_kind::month, invalid_with::any_modifier, 1, nullptr},
    {'c', conversion_kind::subformat, invalid_with::o_modifier, 0, "%a %b %e %H:%M:%S %Y"},
    // The century has a natural width of 1: the year 500 gives "5".
    {'C', conversion_kind::number, invalid_with::o_modifier, 1, nullptr},
    {'d', conversion_kind::number, invalid_with::e_modifier, 2, nullptr},
    {'D', conversion_kind::subformat, invalid_with::any_modifier, 0, "%m/%d/%y"},
    {'e', conversion_kind::blank_number, invalid_with::e_modifier, 2, nullptr},
    {'G', conversion_kind::number, invalid_with::e_modifier, 1, nullptr},
    {'g', conversion_kind::number, invalid_with::e_modifier, 2, nullptr},
    {'H', conversion_kind::number, invalid_with::e_modifier, 2, nullptr},
    {'I', conversion_kind::number, invalid_with::e_modifier, 2, nullptr},
    {'j', conversion_kind::number, invalid_with::e_modifier, 3, nullptr},
    {'k', conversion_kind::blank_number, invalid_with::e_modifier, 2, nullptr},
    {'l', conversion_kind::blank_number, invalid_with::e_modifier, 2, nullptr},
    {'m', conversion_kind::number, invalid_with::e_modifier, 2, nullptr},
    {'M', conversion_kind::number, invalid_with::e_modifier, 2, nullptr},
    {'n', conversion_kind::newline, invalid_with::never, 0, nullptr},
    {'p', conversion_kind::meridian, invalid_with::never, 0, nullptr},
    {'P', conversion_kind::meridian, invalid_with::never, 0, nullptr},
    {'r', conversion_kind::subformat, invalid_with::never, 0, "%I:%M:%S %p"},
    {'R', conversion_kind::subformat, invalid_with::never, 0, "%H:%M"},
    {'s', conversion_kind::seconds_since_epoch, invalid_with::never, 1, nullptr},
    {'S', conversion_kind::number, invalid_with::e_modifier, 2, nullptr},
    {'t', conversion_kind::tab, invalid_with::never, 0, nullptr},
    {'T', conversion_kind::subformat, invalid_with::never, 0, "%H:%M:%S"},
    {'u', conversion_kind::number, invalid_with::never, 1, nullptr},
    {'U', conversion_kind::number, invalid_with::e_modifier, 2, nullptr},
    {'V', conversion_kind::number, invalid_with::e_modifier, 2, nullptr},
    {'w', conversion_kind::number, invalid_with::e_modifier, 1, nullptr},
    {'W', conversion_kind::number, invalid_with::e_modifier, 2, nullptr},
    {'x', conversion_kind::subformat, invalid_with::any_modifier, 0, "%m/%d/%y"},
    {'X', conversion_kind::subformat, invalid_with::o_modifier, 0, "%H:%M:%S"},
    {'y', conversion_kind::number, invalid_with::never, 2, nullptr},
    {'Y', conversion_kind::number, invalid_with::o_modifier, 1, nullptr},
    {'z', conversion_kind::numeric_zone, invalid_with::never, 4, nullptr},
    {'Z', conversion_kind::zone_name, invalid_with::never, 0, nullptr},
};

const conversion* find_conversion(char letter) {
  for (const conversion& c : conversions)
    if (c.letter == letter) return &c;
  return nullptr;
}

bool is_invalid(const conversion& c, char modifier) {
  switch (c.invalid) {
    case invalid_with::never: return false;
    case invalid_with::e_modifier: return modifier == 'E';
    case invalid_with::o_modifier: return modifier == 'O';
    case invalid_with::any_modifier: return modifier != 0;
  }
  return false;
}

// ---- Case mapping ----------------------------------------------------------------------------

char* copy_lowered(char* destination, const char* source, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    unsigned char c = static_cast<unsigned char>(source[k]);
    destination[k] = static_cast<char>(std::isupper(c) ? c + 32 : c);
  }
  return destination;
}

char* copy_raised(char* destination, const char* source, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    unsigned char c = static_cast<unsigned char>(source[k]);
    destination[k] = static_cast<char>(std::islower(c) ? c - 32 : c);
  }
  return destination;
}

std::tm* gmtime_copy(const time_value* value, std::tm* result) {
  return platform::universal_time(*value, result);
}

// ---- Calendar values -------------------------------------------------------------------------

using wide = std::int64_t;

// Days since the Monday that starts the ISO week-year of a day; weeks start on Monday and week
// 1 holds the year's first Thursday. The 382 keeps the left operand positive.
wide iso_week_days(wide yday, wide wday) { return yday - (yday - wday + 382) % 7 + 3; }

struct iso_week {
  wide year;
  wide days;
};

iso_week iso_week_of(const std::tm& tm) {
  wide year = wide{tm.tm_year} + 1900;
  wide days = iso_week_days(tm.tm_yday, tm.tm_wday);
  if (days < 0) {
    --year;
    days = iso_week_days(wide{tm.tm_yday} + 365 + gregorian_leap(year), tm.tm_wday);
  } else {
    wide next = iso_week_days(wide{tm.tm_yday} - 365 - gregorian_leap(year), tm.tm_wday);
    if (next >= 0) {
      ++year;
      days = next;
    }
  }
  return {year, days};
}

wide twelve_hour(const std::tm& tm) {
  if (tm.tm_hour > 12) return wide{tm.tm_hour} - 12;
  if (tm.tm_hour == 0) return 12;
  return tm.tm_hour;
}

wide last_two_digits(wide year) { return (year % 100 + 100) % 100; }

// The value of a numeric conversion, exact for every field value.
wide number_of(char letter, const std::tm& tm) {
  switch (letter) {
    case 'C': {
      wide year = wide{tm.tm_year} + 1900;
      return year / 100 - (year % 100 < 0 ? 1 : 0);
    }
    case 'd':
    case 'e': return tm.tm_mday;
    case 'G': return iso_week_of(tm).year;
    case 'g': return last_two_digits(iso_week_of(tm).year);
    case 'H':
    case 'k': return tm.tm_hour;
    case 'I':
    case 'l': return twelve_hour(tm);
    case 'j': return wide{tm.tm_yday} + 1;
    case 'm': return wide{tm.tm_mon} + 1;
    case 'M': return tm.tm_min;
    case 'S': return tm.tm_sec;
    case 'u': return (wide{tm.tm_wday} + 6) % 7 + 1;
    case 'U': return (wide{tm.tm_yday} - tm.tm_wday + 7) / 7;
    case 'V': return iso_week_of(tm).days / 7 + 1;
    case 'w': return tm.tm_wday;
    case 'W': return (wide{tm.tm_yday} - (wide{tm.tm_wday} + 6) % 7 + 7) / 7;
    case 'y': return last_two_digits(tm.tm_year);
    case 'Y': return wide{tm.tm_year} + 1900;
  }
  return 0;
}

// ---- Output ----------------------------------------------------------------------------------

// The flags, width and modifier of one conversion.
struct conversion_state {
  char conv_pad = 0;  // 0, '-', '_' or '0'
  bool conv_upcase = false;
  bool conv_lowcase = false;
  int conv_width = -1;
  char conv_modifier = 0;  // 0, 'E' or 'O'
};

// A number written with its natural width, at most a sign, 20 digits and padding to 4.
struct number_text {
  char text[32];
  std::size_t length;
};

bool is_sign(char c) { return c == '-' || c == '+'; }

// What one call formats, and the zone names read when it starts; its subformats share them.
struct call_context {
  const std::tm& tm;
  platform::zone_names names;
};

std::size_t expand_format(char* buffer, std::size_t size, const char* format,
                          const call_context& call);

class output {
 public:
  output(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}

  std::size_t count() const { return count_; }
  bool counting() const { return buffer_ == nullptr; }
  std::size_t room() const { return size_ - count_; }

  // Reserves a piece of length characters widened to state.conv_width; false when it does not
  // fit, that is when it would bring the count to the buffer size or beyond.
  bool reserve(std::size_t length, const conversion_state& state, std::size_t* fill) {
    std::size_t width = state.conv_width < 0 ? 0 : static_cast<std::size_t>(state.conv_width);
    *fill = width > length ? width - length : 0;
    return count_ < size_ && length + *fill < size_ - count_;
  }

  // Emits text as a piece, with the fill of the conversion in front. Zero fill goes after a
  // leading sign when sign_first is set, so that the text stays a number.
  bool piece(const char* text, std::size_t length, const conversion_state& state,
             bool sign_first = false) {
    std::size_t fill;
    if (!reserve(length, state, &fill)) return false;
    if (!counting()) {
      char* at = buffer_ + count_;
      char fill_char = state.conv_pad == '0' ? '0' : ' ';
      std::memset(at, fill_char, fill);
      if (state.conv_lowcase) copy_lowered(at + fill, text, length);
      else if (state.conv_upcase) copy_raised(at + fill, text, length);
      else std::memcpy(at + fill, text, length);
      if (sign_first) move_sign_before_zeros(at, fill, state);
    }
    count_ += length + fill;
    return true;
  }

  // Emits the expansion of subformat, length characters as measured, as one piece.
  bool subformat(const char* subformat, std::size_t length, const conversion_state& state,
                 const call_context& call) {
    std::size_t fill;
    if (!reserve(length, state, &fill)) return false;
    if (!counting()) {
      char* at = buffer_ + count_;
      std::memset(at, state.conv_pad == '0' ? '0' : ' ', fill);
      expand_format(at + fill, size_ - count_ - fill, subformat, call);
      if (state.conv_upcase) copy_raised(at + fill, at + fill, length);
      move_sign_before_zeros(at, fill, state);
    }
    count_ += length + fill;
    return true;
  }

  void terminate() {
    if (!counting() && size_ > 0) buffer_[count_] = '\0';
  }

 private:
  static void move_sign_before_zeros(char* at, std::size_t fill, const conversion_state& state) {
    if (state.conv_pad == '0' && fill > 0 && is_sign(at[fill])) {
      at[0] = at[fill];
      at[fill] = '0';
    }
  }

  char* buffer_;
  std::size_t size_;
  std::size_t count_ = 0;
};

// The decimal text of value padded to digits characters (the sign counted): by blanks in front
// with the "_" flag, not at all with "-", otherwise by zeros between the sign and the digits.
number_text format_number(bool negative, std::uint64_t magnitude, int digits, char conv_pad) {
  char reversed[20];
  std::size_t used = 0;
  do {
    reversed[used++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  number_text result;
  std::size_t natural = used + (negative ? 1 : 0);
  std::size_t padding =
      conv_pad == '-' || natural >= static_cast<std::size_t>(digits) ? 0 : digits - natural;
  char* at = result.text;
  if (conv_pad == '_') {
    std::memset(at, ' ', padding);
    at += padding;
  }
  if (negative) *at++ = '-';
  if (conv_pad != '_') {
    std::memset(at, '0', padding);
    at += padding;
  }
  while (used > 0) *at++ = reversed[--used];
  result.length = static_cast<std::size_t>(at - result.text);
  return result;
}

number_text signed_number(wide value, int digits, char conv_pad) {
  bool negative = value < 0;
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return format_number(negative, magnitude, digits, conv_pad);
}

// The field width pads the number after it has been padded to its natural width, with blanks
// unless the "0" flag is given: "%5d" is "   05", not "00005" nor "    5".
bool emit_number(output& out, wide value, int digits, const conversion_state& state) {
  number_text n = signed_number(value, digits, state.conv_pad);
  return out.piece(n.text, n.length, state, true);
}

// %z: the zone's distance east of UTC as +hhmm or -hhmm, one field for the width. Nothing when
// the record's flag is negative or the time cannot be converted.
bool emit_numeric_zone(output& out, const std::tm& tm, const conversion_state& state) {
  if (tm.tm_isdst < 0) return true;
  std::tm local = tm;
  time_value t = quillcore::mktime(&local);
  if (t == failed_time) {
    // All bits set is also the last second of the range: only a record that reads as that
    // second has a zone.
    std::tm last;
    if (localtime_copy(&t, &last) == nullptr || last.tm_sec != local.tm_sec ||
        last.tm_min != local.tm_min || last.tm_hour != local.tm_hour ||
        last.tm_mday != local.tm_mday || last.tm_mon != local.tm_mon ||
        last.tm_year != local.tm_year)
      return true;
  }
  std::tm utc;
  if (gmtime_copy(&t, &utc) == nullptr) return true;
  int diff = tm_diff_seconds(local.tm_year, local.tm_yday, local.tm_hour, local.tm_min,
                             local.tm_sec, &utc);
  char field[40];
  field[0] = diff < 0 ? '-' : '+';
  wide minutes = (diff < 0 ? -wide{diff} : wide{diff}) / 60;
  number_text n = signed_number(minutes / 60 * 100 + minutes % 60, 4, state.conv_pad);
  std::memcpy(field + 1, n.text, n.length);
  return out.piece(field, n.length + 1, state, true);
}

// The conversion whose "%" is at percent; returns false when the call must give 0. *end
// receives the position after the conversion.
bool expand_conversion(output& out, const char* percent, const char** end,
                       const call_context& call) {
  const std::tm& tm = call.tm;
  conversion_state state;
  const char* p = percent + 1;
  for (;; ++p) {
    if (*p == '-' || *p == '_' || *p == '0') state.conv_pad = *p;
    else if (*p == '^') state.conv_upcase = true;
    else break;
  }
  if (*p >= '0' && *p <= '9') {
    // A width too large for an int saturates; such a piece never fits.
    int width = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      int digit = *p - '0';
      width = width > (0x7FFFFFFF - digit) / 10 ? 0x7FFFFFFF : width * 10 + digit;
    }
    state.conv_width = width;
  }
  if (*p == 'E' || *p == 'O') state.conv_modifier = *p++;

  auto literal = [&](const char* stop) {
    return out.piece(percent, static_cast<std::size_t>(stop - percent), state);
  };
  if (*p == '\0') {
    *end = p;
    return literal(p);
  }
  *end = p + 1;
  const conversion* c = find_conversion(*p);
  if (c == nullptr || is_invalid(*c, state.conv_modifier)) return literal(p + 1);

  switch (c->kind) {
    case conversion_kind::percent: return out.piece("%", 1, state);
    case conversion_kind::newline: return out.piece("\n", 1, state);
    case conversion_kind::tab: return out.piece("\t", 1, state);
    case conversion_kind::weekday:
    case conversion_kind::month: {
      // A day or month outside the tables has no name.
      bool weekday = c->kind == conversion_kind::weekday;
      int index = weekday ? tm.tm_wday : tm.tm_mon;
      if (index < 0 || index >= (weekday ? 7 : 12)) return out.piece("?", 1, state);
      const char* name = weekday ? weekday_names[index] : month_names[index];
      return out.piece(name, c->digits != 0 ? std::strlen(name) : 3, state);
    }
    case conversion_kind::meridian: {
      if (*p == 'P') state.conv_lowcase = true;
      return out.piece(meridian_text + (tm.tm_hour > 11 ? 2 : 0), 2, state);
    }
    case conversion_kind::subformat: {
      std::size_t length = expand_format(nullptr, out.room(), c->subformat, call);
      if (length == 0) return false;
      return out.subformat(c->subformat, length, state, call);
    }
    case conversion_kind::blank_number:
      if (state.conv_pad != '0') state.conv_pad = '_';
      return emit_number(out, number_of(*p, tm), c->digits, state);
    case conversion_kind::number: return emit_number(out, number_of(*p, tm), c->digits, state);
    case conversion_kind::seconds_since_epoch: {
      std::tm copy = tm;
      return emit_number(out, quillcore::mktime(&copy), c->digits, state);
    }
    case conversion_kind::numeric_zone:
      return emit_numeric_zone(out, tm, state);
    case conversion_kind::zone_name: {
      const platform::zone_names& names = call.names;
      const char* name = tm.tm_isdst == 0 ? names.standard
                         : tm.tm_isdst > 0 ? names.daylight
                                           : nullptr;
      if (name == nullptr) name = "";
      return out.piece(name, std::strlen(name), state);
    }
  }
  return true;
}

std::size_t expand_format(char* buffer, std::size_t size, const char* format,
                          const call_context& call) {
  output out(buffer, size);
  for (const char* p = format; *p != '\0';) {
    if (*p != '%') {
      if (!out.piece(p, 1, conversion_state{})) return 0;
      ++p;
      continue;
    }
    const char* end;
    if (!expand_conversion(out, p, &end, call)) return 0;
    p = end;
  }
  out.terminate();
  return out.count();
}

}  // namespace

std::size_t _strftime_copytm(char* buffer, std::size_t size, const char* format,
                             const std::tm* tp) {
  // Every call reads the zone settings again, also one without a zone conversion, so that a
  // change of TZ shows in %Z, %z and %s and in the mktime calls that follow.
  return expand_format(buffer, size, format, call_context{*tp, platform::current_zone_names()});
}

std::size_t ferrin_strftime(char* buffer, std::size_t size, const char* format,
                            const std::tm* tp) {
  std::tm copy{};
  copy.tm_sec = tp->tm_sec;
  copy.tm_min = tp->tm_min;
  copy.tm_hour = tp->tm_hour;
  copy.tm_mday = tp->tm_mday;
  copy.tm_mon = tp->tm_mon;
  copy.tm_year = tp->tm_year;
  copy.tm_wday = tp->tm_wday;
  copy.tm_yday = tp->tm_yday;
  copy.tm_isdst = tp->tm_isdst;
  return _strftime_copytm(buffer, size, format, &copy);
}

}  // namespace quillcore
