// The grammar of free-form dates and its LALR(1) parser: the tokens of date_lex are shifted
// and reduced by tables written out below, and each reduction's action records what was seen
// in the state that get_date resolves. Where ending an item and continuing it compete, the
// tables continue it (shift over reduce).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "free_form_date.h"
#include "quillcore.h"

namespace quillcore {

int date_year = 0;
int date_month = 0;
int date_day = 0;
int time_hour = 0;
int time_minutes = 0;
int time_seconds = 0;
int meridian = MERIDIAN_24;
int rel_years = 0;
int rel_months = 0;
int rel_days = 0;
int rel_hours = 0;
int rel_minutes = 0;
int rel_seconds = 0;
int have_date = 0;
int have_weekday = 0;
int have_relative = 0;
int have_time = 0;
int have_zone = 0;
int zone_minutes = 0;
int weekday_ordinal = 0;
int weekday_number = 0;

int date_stack_capacity = 0;
const char* date_parse_message = nullptr;

void date_parse_error(const char* message) { date_parse_message = message; }

namespace {

// ---- Symbols -------------------------------------------------------------------------------

// Terminals in table order: the end, the token kinds 258 to 273, then ':', ',' and '/'.
enum terminal : int {
  t_end, t_ago, t_weekday, t_days, t_zone_summer, t_dst, t_hours, t_unlisted, t_meridian,
  t_minutes, t_month, t_months, t_seconds, t_signed, t_unsigned, t_years, t_zone_standard,
  t_colon, t_comma, t_slash, terminal_count
};

constexpr int not_a_terminal = -1;

int terminal_of(int code) {
  if (code <= 0) return t_end;
  if (code >= WORD_AGO && code <= ZONE_STANDARD) return code - WORD_AGO + t_ago;
  if (code == ':') return t_colon;
  if (code == ',') return t_comma;
  if (code == '/') return t_slash;
  return not_a_terminal;
}

enum nonterminal : int {
  n_spec_list, n_item, n_clock_time, n_zone_spec, n_calendar_date, n_weekday_spec, n_relative,
  n_relative_unit, n_bare_number, n_optional_meridian, nonterminal_count
};

using terminal_set = std::uint32_t;
constexpr terminal_set set_of(std::initializer_list<int> terminals) {
  terminal_set set = 0;
  for (int t : terminals) set |= terminal_set{1} << t;
  return set;
}

// What may follow an item: the end, or the first token of another item.
constexpr terminal_set item_follow =
    set_of({t_end, t_unsigned, t_signed, t_zone_standard, t_zone_summer, t_weekday, t_month,
            t_years, t_months, t_days, t_hours, t_minutes, t_seconds});
// A relative unit may also be followed by "ago".
constexpr terminal_set unit_follow = item_follow | set_of({t_ago});

// ---- Rules ---------------------------------------------------------------------------------

struct rule {
  int lhs;
  int length;
};

// Indexed by rule number; rules 30 to 47 are the three forms of each unit in the order of
// relative_units below.
constexpr rule rules[] = {
    {0, 0},
    {n_spec_list, 0},        // 1  spec_list: (empty)
    {n_spec_list, 2},        // 2  spec_list: spec_list item
    {n_item, 1},             // 3  item: clock_time
    {n_item, 1},             // 4  item: zone_spec
    {n_item, 1},             // 5  item: calendar_date
    {n_item, 1},             // 6  item: weekday_spec
    {n_item, 1},             // 7  item: relative
    {n_item, 1},             // 8  item: bare_number
    {n_clock_time, 2},       // 9  clock_time: NUM_UNSIGNED WORD_MERIDIAN
    {n_clock_time, 4},       // 10 clock_time: NUM_UNSIGNED ':' NUM_UNSIGNED optional_meridian
    {n_clock_time, 4},       // 11 clock_time: NUM_UNSIGNED ':' NUM_UNSIGNED NUM_SIGNED
    {n_clock_time, 6},       // 12 clock_time: ... ':' NUM_UNSIGNED optional_meridian
    {n_clock_time, 6},       // 13 clock_time: ... ':' NUM_UNSIGNED NUM_SIGNED
    {n_zone_spec, 1},        // 14 zone_spec: ZONE_STANDARD
    {n_zone_spec, 1},        // 15 zone_spec: ZONE_SUMMER
    {n_zone_spec, 2},        // 16 zone_spec: ZONE_STANDARD WORD_DST
    {n_weekday_spec, 1},     // 17 weekday_spec: WORD_WEEKDAY
    {n_weekday_spec, 2},     // 18 weekday_spec: WORD_WEEKDAY ','
    {n_weekday_spec, 2},     // 19 weekday_spec: NUM_UNSIGNED WORD_WEEKDAY
    {n_calendar_date, 3},    // 20 calendar_date: NUM_UNSIGNED '/' NUM_UNSIGNED
    {n_calendar_date, 5},    // 21 calendar_date: NUM_UNSIGNED '/' NUM_UNSIGNED '/' NUM_UNSIGNED
    {n_calendar_date, 3},    // 22 calendar_date: NUM_UNSIGNED NUM_SIGNED NUM_SIGNED
    {n_calendar_date, 3},    // 23 calendar_date: NUM_UNSIGNED WORD_MONTH NUM_SIGNED
    {n_calendar_date, 2},    // 24 calendar_date: WORD_MONTH NUM_UNSIGNED
    {n_calendar_date, 4},    // 25 calendar_date: WORD_MONTH NUM_UNSIGNED ',' NUM_UNSIGNED
    {n_calendar_date, 2},    // 26 calendar_date: NUM_UNSIGNED WORD_MONTH
    {n_calendar_date, 3},    // 27 calendar_date: NUM_UNSIGNED WORD_MONTH NUM_UNSIGNED
    {n_relative, 2},         // 28 relative: relative_unit WORD_AGO
    {n_relative, 1},         // 29 relative: relative_unit
    {n_relative_unit, 2},    // 30 relative_unit: NUM_UNSIGNED UNIT_YEARS
    {n_relative_unit, 2},    // 31 relative_unit: NUM_SIGNED UNIT_YEARS
    {n_relative_unit, 1},    // 32 relative_unit: UNIT_YEARS
    {n_relative_unit, 2},    {n_relative_unit, 2}, {n_relative_unit, 1},  // 33-35 months
    {n_relative_unit, 2},    {n_relative_unit, 2}, {n_relative_unit, 1},  // 36-38 days
    {n_relative_unit, 2},    {n_relative_unit, 2}, {n_relative_unit, 1},  // 39-41 hours
    {n_relative_unit, 2},    {n_relative_unit, 2}, {n_relative_unit, 1},  // 42-44 minutes
    {n_relative_unit, 2},    {n_relative_unit, 2}, {n_relative_unit, 1},  // 45-47 seconds
    {n_bare_number, 1},      // 48 bare_number: NUM_UNSIGNED
    {n_optional_meridian, 0},  // 49 optional_meridian: (empty)
    {n_optional_meridian, 1},  // 50 optional_meridian: WORD_MERIDIAN
};
constexpr int rule_count = sizeof rules / sizeof rules[0];

// ---- States --------------------------------------------------------------------------------

// Each state is named after what the stack holds since the start of the current item.
enum state : int {
  s_start, s_list,
  s_number, s_signed, s_zone_standard, s_zone_summer, s_weekday, s_month,
  s_years, s_months, s_days, s_hours, s_minutes, s_seconds,
  s_item, s_clock_time, s_zone_spec, s_calendar_date, s_weekday_spec, s_relative,
  s_relative_unit, s_bare_number,
  s_number_meridian, s_number_colon, s_number_weekday, s_number_slash, s_number_signed,
  s_number_month,
  s_number_years, s_number_months, s_number_days, s_number_hours, s_number_minutes,
  s_number_seconds,
  s_signed_years, s_signed_months, s_signed_days, s_signed_hours, s_signed_minutes,
  s_signed_seconds,
  s_zone_dst, s_weekday_comma, s_month_number, s_unit_ago,
  s_hh_mm, s_number_slash_number, s_number_signed_signed, s_number_month_signed,
  s_number_month_number, s_month_number_comma,
  s_meridian, s_hh_mm_colon, s_hh_mm_zone, s_hh_mm_optional, s_number_slash_number_slash,
  s_month_number_comma_number,
  s_hh_mm_ss, s_number_slash_number_slash_number, s_hh_mm_ss_zone, s_hh_mm_ss_optional,
  state_count
};

struct transition {
  int from;
  int symbol;
  int to;
};

struct reduction {
  int in;
  int rule;
  terminal_set lookaheads;
};

struct relative_unit_kind {
  int terminal;
  int first_rule;  // with a number; then with a signed number, then alone
  int alone, after_number, after_signed;
};
constexpr relative_unit_kind relative_units[] = {
    {t_years, 30, s_years, s_number_years, s_signed_years},
    {t_months, 33, s_months, s_number_months, s_signed_months},
    {t_days, 36, s_days, s_number_days, s_signed_days},
    {t_hours, 39, s_hours, s_number_hours, s_signed_hours},
    {t_minutes, 42, s_minutes, s_number_minutes, s_signed_minutes},
    {t_seconds, 45, s_seconds, s_number_seconds, s_signed_seconds},
};

constexpr transition shifts[] = {
    {s_list, t_unsigned, s_number},
    {s_list, t_signed, s_signed},
    {s_list, t_zone_standard, s_zone_standard},
    {s_list, t_zone_summer, s_zone_summer},
    {s_list, t_weekday, s_weekday},
    {s_list, t_month, s_month},
    {s_number, t_meridian, s_number_meridian},
    {s_number, t_colon, s_number_colon},
    {s_number, t_weekday, s_number_weekday},
    {s_number, t_slash, s_number_slash},
    {s_number, t_signed, s_number_signed},
    {s_number, t_month, s_number_month},
    {s_zone_standard, t_dst, s_zone_dst},
    {s_weekday, t_comma, s_weekday_comma},
    {s_month, t_unsigned, s_month_number},
    {s_relative_unit, t_ago, s_unit_ago},
    {s_number_colon, t_unsigned, s_hh_mm},
    {s_number_slash, t_unsigned, s_number_slash_number},
    {s_number_signed, t_signed, s_number_signed_signed},
    {s_number_month, t_signed, s_number_month_signed},
    {s_number_month, t_unsigned, s_number_month_number},
    {s_month_number, t_comma, s_month_number_comma},
    {s_hh_mm, t_meridian, s_meridian},
    {s_hh_mm, t_colon, s_hh_mm_colon},
    {s_hh_mm, t_signed, s_hh_mm_zone},
    {s_number_slash_number, t_slash, s_number_slash_number_slash},
    {s_month_number_comma, t_unsigned, s_month_number_comma_number},
    {s_hh_mm_colon, t_unsigned, s_hh_mm_ss},
    {s_number_slash_number_slash, t_unsigned, s_number_slash_number_slash_number},
    {s_hh_mm_ss, t_meridian, s_meridian},
    {s_hh_mm_ss, t_signed, s_hh_mm_ss_zone},
};

constexpr reduction reductions[] = {
    {s_start, 1, item_follow},
    {s_item, 2, item_follow},
    {s_clock_time, 3, item_follow},
    {s_zone_spec, 4, item_follow},
    {s_calendar_date, 5, item_follow},
    {s_weekday_spec, 6, item_follow},
    {s_relative, 7, item_follow},
    {s_bare_number, 8, item_follow},
    {s_number_meridian, 9, item_follow},
    {s_hh_mm_optional, 10, item_follow},
    {s_hh_mm_zone, 11, item_follow},
    {s_hh_mm_ss_optional, 12, item_follow},
    {s_hh_mm_ss_zone, 13, item_follow},
    {s_zone_standard, 14, item_follow},
    {s_zone_summer, 15, item_follow},
    {s_zone_dst, 16, item_follow},
    {s_weekday, 17, item_follow},
    {s_weekday_comma, 18, item_follow},
    {s_number_weekday, 19, item_follow},
    {s_number_slash_number, 20, item_follow},
    {s_number_slash_number_slash_number, 21, item_follow},
    {s_number_signed_signed, 22, item_follow},
    {s_number_month_signed, 23, item_follow},
    {s_month_number, 24, item_follow},
    {s_month_number_comma_number, 25, item_follow},
    {s_number_month, 26, item_follow},
    {s_number_month_number, 27, item_follow},
    {s_unit_ago, 28, item_follow},
    {s_relative_unit, 29, item_follow},
    {s_number, 48, item_follow},
    {s_hh_mm, 49, item_follow},
    {s_hh_mm_ss, 49, item_follow},
    {s_meridian, 50, item_follow},
};

constexpr transition gotos[] = {
    {s_start, n_spec_list, s_list},
    {s_list, n_item, s_item},
    {s_list, n_clock_time, s_clock_time},
    {s_list, n_zone_spec, s_zone_spec},
    {s_list, n_calendar_date, s_calendar_date},
    {s_list, n_weekday_spec, s_weekday_spec},
    {s_list, n_relative, s_relative},
    {s_list, n_relative_unit, s_relative_unit},
    {s_list, n_bare_number, s_bare_number},
    {s_hh_mm, n_optional_meridian, s_hh_mm_optional},
    {s_hh_mm_ss, n_optional_meridian, s_hh_mm_ss_optional},
};

// The dense tables: an action is 0 for an error, a positive state to shift to, or a negative
// rule number to reduce by.
struct parse_tables {
  std::int8_t action[state_count][terminal_count];
  std::int8_t next[state_count][nonterminal_count];
};

constexpr parse_tables build_tables() {
  parse_tables tables{};
  auto reduce = [&](int in, int rule, terminal_set lookaheads) {
    for (int t = 0; t < terminal_count; ++t)
      if (lookaheads & (terminal_set{1} << t)) tables.action[in][t] = static_cast<std::int8_t>(-rule);
  };
  for (const reduction& r : reductions) reduce(r.in, r.rule, r.lookaheads);
  for (const relative_unit_kind& unit : relative_units) {
    reduce(unit.after_number, unit.first_rule, unit_follow);
    reduce(unit.after_signed, unit.first_rule + 1, unit_follow);
    reduce(unit.alone, unit.first_rule + 2, unit_follow);
  }
  // Shifts are entered last, so that they replace the reductions they conflict with.
  for (const transition& s : shifts) tables.action[s.from][s.symbol] = static_cast<std::int8_t>(s.to);
  for (const relative_unit_kind& unit : relative_units) {
    tables.action[s_list][unit.terminal] = static_cast<std::int8_t>(unit.alone);
    tables.action[s_number][unit.terminal] = static_cast<std::int8_t>(unit.after_number);
    tables.action[s_signed][unit.terminal] = static_cast<std::int8_t>(unit.after_signed);
  }
  for (const transition& g : gotos) tables.next[g.from][g.symbol] = static_cast<std::int8_t>(g.to);
  return tables;
}

constexpr parse_tables tables = build_tables();

static_assert(state_count < 128 && rule_count < 128);
// The conflicts that shifting resolves, as the rules of the grammar see them.
static_assert(tables.action[s_number][t_signed] == s_number_signed);
static_assert(tables.action[s_number][t_weekday] == s_number_weekday);
static_assert(tables.action[s_number][t_month] == s_number_month);
static_assert(tables.action[s_number][t_days] == s_number_days);
static_assert(tables.action[s_number_month][t_unsigned] == s_number_month_number);
static_assert(tables.action[s_number_month][t_signed] == s_number_month_signed);
static_assert(tables.action[s_hh_mm][t_signed] == s_hh_mm_zone);
static_assert(tables.action[s_hh_mm_ss][t_signed] == s_hh_mm_ss_zone);

// ---- Actions -------------------------------------------------------------------------------

bool add_checked(int& field, std::int64_t amount) { return set_checked(field, field + amount); }

bool negate_checked(int& field) { return set_checked(field, -std::int64_t{field}); }

// A numeric zone, a signed hhmm east of UTC, in minutes west.
bool set_numeric_zone(int hhmm) {
  std::int64_t east = hhmm;
  if (east < 0) return set_checked(zone_minutes, (-east) % 100 + ((-east) / 100) * 60);
  return set_checked(zone_minutes, -(east % 100 + (east / 100) * 60));
}

int* const relative_fields[] = {&rel_years, &rel_months, &rel_days,
                                &rel_hours, &rel_minutes, &rel_seconds};

// A lone number is a year, a date written yyyymmdd or a time of day, by what came before it.
void bare_number(int n) {
  if (have_time && have_date && !have_relative) {
    date_year = n;
  } else if (n > 10000) {
    ++have_date;
    date_day = n % 100;
    date_month = (n / 100) % 100;
    date_year = n / 10000;
  } else {
    ++have_time;
    if (n < 100) {
      time_hour = n;
      time_minutes = 0;
    } else {
      time_hour = n / 100;
      time_minutes = n % 100;
    }
    time_seconds = 0;
    meridian = MERIDIAN_24;
  }
}

// Performs the action of rule number on the values v[0] ($1) onwards, leaving the value of the
// reduction in result. False when a number or sum leaves the int range: the text fails.
bool perform(int number, const int* v, int& result) {
  if (number >= 30 && number <= 47) {
    int* field = relative_fields[(number - 30) / 3];
    int form = (number - 30) % 3;
    std::int64_t amount = form == 2 ? std::int64_t{v[0]} : std::int64_t{v[0]} * v[1];
    return add_checked(*field, amount);
  }
  switch (number) {
    case 3: ++have_time; break;
    case 4: ++have_zone; break;
    case 5: ++have_date; break;
    case 6: ++have_weekday; break;
    case 7: ++have_relative; break;
    case 9:
      time_hour = v[0];
      time_minutes = 0;
      time_seconds = 0;
      meridian = v[1];
      break;
    case 10:
      time_hour = v[0];
      time_minutes = v[2];
      time_seconds = 0;
      meridian = v[3];
      break;
    case 11:
      // Seconds are 0 as in the other times of day.
      time_hour = v[0];
      time_minutes = v[2];
      time_seconds = 0;
      meridian = MERIDIAN_24;
      ++have_zone;
      return set_numeric_zone(v[3]);
    case 12:
      time_hour = v[0];
      time_minutes = v[2];
      time_seconds = v[4];
      meridian = v[5];
      break;
    case 13:
      time_hour = v[0];
      time_minutes = v[2];
      time_seconds = v[4];
      meridian = MERIDIAN_24;
      ++have_zone;
      return set_numeric_zone(v[5]);
    case 14: zone_minutes = v[0]; break;
    case 15:
    case 16: zone_minutes = v[0] - 60; break;
    case 17:
    case 18:
      weekday_ordinal = 1;
      weekday_number = v[0];
      break;
    case 19:
      weekday_ordinal = v[0];
      weekday_number = v[1];
      break;
    case 20:
      date_month = v[0];
      date_day = v[2];
      break;
    case 21:
      if (v[0] >= 1000) {
        date_year = v[0];
        date_month = v[2];
        date_day = v[4];
      } else {
        date_month = v[0];
        date_day = v[2];
        date_year = v[4];
      }
      break;
    case 22:
      date_year = v[0];
      return set_checked(date_month, -std::int64_t{v[1]}) &&
             set_checked(date_day, -std::int64_t{v[2]});
    case 23:
      date_day = v[0];
      date_month = v[1];
      return set_checked(date_year, -std::int64_t{v[2]});
    case 24:
      date_month = v[0];
      date_day = v[1];
      break;
    case 25:
      date_month = v[0];
      date_day = v[1];
      date_year = v[3];
      break;
    case 26:
      date_month = v[1];
      date_day = v[0];
      break;
    case 27:
      date_month = v[1];
      date_day = v[0];
      date_year = v[2];
      break;
    case 28:
      // "ago" turns round everything accumulated so far, not only its own unit.
      for (int* field : relative_fields)
        if (!negate_checked(*field)) return false;
      break;
    case 48: bare_number(v[0]); break;
    case 49: result = MERIDIAN_24; break;
    default: break;
  }
  return true;
}

// ---- The stacks ----------------------------------------------------------------------------

// The state stack and its parallel value stack: room for limits.initial entries in the frame,
// then blocks that double up to limits.maximum.
struct parser_stacks {
  static constexpr int frame_room = 200;
  int frame_states[frame_room];
  int frame_values[frame_room];
  int* states = frame_states;
  int* values = frame_values;
  int capacity;
  int maximum;
  int depth = 0;

  explicit parser_stacks(date_stack_limits limits)
      : capacity(limits.initial < 1 ? 1 : limits.initial > frame_room ? frame_room : limits.initial),
        maximum(limits.maximum < capacity ? capacity : limits.maximum) {}

  ~parser_stacks() { release(); }
  parser_stacks(const parser_stacks&) = delete;
  parser_stacks& operator=(const parser_stacks&) = delete;

  void release() {
    if (states != frame_states) {
      std::free(states);
      std::free(values);
    }
  }

  // False when the stacks are full at their maximum, or a larger block cannot be had.
  bool push(int state, int value) {
    if (depth == capacity && !grow()) return false;
    states[depth] = state;
    values[depth] = value;
    ++depth;
    return true;
  }

  bool grow() {
    if (capacity >= maximum) return false;
    int larger = capacity > maximum / 2 ? maximum : capacity * 2;
    auto bytes = static_cast<std::size_t>(larger) * sizeof(int);
    int* new_states = static_cast<int*>(std::malloc(bytes));
    int* new_values = static_cast<int*>(std::malloc(bytes));
    if (!new_states || !new_values) {
      std::free(new_states);
      std::free(new_values);
      return false;
    }
    std::memcpy(new_states, states, static_cast<std::size_t>(depth) * sizeof(int));
    std::memcpy(new_values, values, static_cast<std::size_t>(depth) * sizeof(int));
    release();
    states = new_states;
    values = new_values;
    capacity = larger;
    return true;
  }
};

// The parse itself, over stacks that start empty: 0, 1 or 2 as run_date_parser.
int parse_on(parser_stacks& stacks) {
  constexpr int no_lookahead = -2;
  if (!stacks.push(s_start, 0)) return 2;
  int lookahead = no_lookahead;
  for (;;) {
    int current = stacks.states[stacks.depth - 1];
    if (lookahead == no_lookahead) lookahead = terminal_of(date_lex());
    if (current == s_list && lookahead == t_end) return 0;
    int action = lookahead != not_a_terminal ? tables.action[current][lookahead] : 0;
    if (action > 0) {
      if (!stacks.push(action, token_value)) return 2;
      lookahead = no_lookahead;
    } else if (action < 0) {
      const rule& reduced = rules[-action];
      int first = stacks.depth - reduced.length;
      int value = reduced.length > 0 ? stacks.values[first] : 0;
      // A number out of range rejects the text; it is no syntax error to report.
      if (!perform(-action, stacks.values + first, value)) return 1;
      stacks.depth = first;
      if (!stacks.push(tables.next[stacks.states[first - 1]][reduced.lhs], value)) return 2;
    } else {
      date_parse_error("parse error");
      return 1;
    }
  }
}

}  // namespace

int run_date_parser(date_stack_limits limits) {
  date_parse_message = nullptr;
  parser_stacks stacks(limits);
  int result = parse_on(stacks);
  if (result == 2) date_parse_error("parser stack overflow");
  date_stack_capacity = stacks.capacity;
  return result;
}

int gd_parse() { return run_date_parser(date_parser_stacks); }

}  // namespace quillcore
