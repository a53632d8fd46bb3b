// Reads a translation text line by line. An entry is a `message` line and a `translation` line,
// each followed by continuation strings; entries are separated by blank lines, though a `message`
// line after a complete entry starts the next one just as well. A `context` line may come first;
// a `plural` line after the message makes a plural entry, translated by `translation[0]`,
// `translation[1]` ... lines. Comment lines ("#", flags after "#,") may stand anywhere.
#include "translation_text.h"

#include <algorithm>
#include <map>
#include <variant>

#include "format_conversions.h"
#include "plural_rule.h"
#include "quoted_string.h"

namespace quill_catalogue {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

struct entry_flags {
  bool draft = false;
  bool no_format = false;

  bool any() const { return draft || no_format; }
};

// The flags of a "#," line: words separated by commas and blanks. Unknown words are ignored.
entry_flags read_flags(std::string_view flags) {
  entry_flags found;
  std::size_t pos = 0;
  while (pos < flags.size()) {
    while (pos < flags.size() && (flags[pos] == ',' || is_blank(flags[pos]))) ++pos;
    std::size_t end = pos;
    while (end < flags.size() && flags[end] != ',' && !is_blank(flags[end])) ++end;
    std::string_view word = flags.substr(pos, end - pos);
    if (word == "draft") found.draft = true;
    if (word == "no-format") found.no_format = true;
    pos = end;
  }
  return found;
}

void add_flags(translation_entry& entry, entry_flags flags) {
  entry.draft = entry.draft || flags.draft;
  entry.no_format = entry.no_format || flags.no_format;
}

bool translated(const translation_entry& entry) {
  if (!entry.has_plural) return !entry.translation.empty();
  return std::none_of(entry.forms.begin(), entry.forms.end(),
                      [](const std::string& form) { return form.empty(); });
}

// A translation left out of the catalogue is never printed, so only the others are checked.
bool needs_format_check(const translation_entry& entry) {
  return !is_header(entry) && translated(entry) && !entry.draft && !entry.no_format;
}

// The number in "translation[N]", or -1 when the keyword is not of that form.
int form_number(std::string_view keyword) {
  constexpr std::string_view stem = "translation[";
  if (keyword.size() < stem.size() + 2 || keyword.substr(0, stem.size()) != stem ||
      keyword.back() != ']') {
    return -1;
  }
  std::string_view digits = keyword.substr(stem.size(), keyword.size() - stem.size() - 1);
  if (digits.empty() || digits.size() > 4) return -1;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

enum class position {
  between_entries,  // after a blank line, or before the first entry
  in_context,       // after the `context` line or one of its continuations
  in_message,       // after the `message` line or one of its continuations
  in_plural,        // after the `plural` line or one of its continuations
  in_translation,   // after the `translation` line or one of its continuations
  skipping,         // after an error, up to the next blank line
};

class text_reader {
 public:
  explicit text_reader(std::size_t error_limit) : error_limit_(error_limit) {}

  bool full() const { return result_.errors.size() >= error_limit_; }

  void read_line(std::string_view line, int number) {
    line_ = number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view content = trim_blanks(line);
    if (content.empty()) return end_of_block();
    if (where_ == position::skipping) return;
    if (content.find('\0') != std::string_view::npos) return fail("a NUL byte is not allowed");
    if (content.front() == '#') return read_comment(content);
    if (content.front() == '"') return read_continuation(content);
    std::size_t word_end = 0;
    while (word_end < content.size() && !is_blank(content[word_end]) && content[word_end] != '"')
      ++word_end;
    std::string_view keyword = content.substr(0, word_end);
    bool blank_after_keyword = word_end < content.size() && is_blank(content[word_end]);
    std::string_view rest = trim_blanks(content.substr(word_end));
    if (keyword == "message") return read_message(blank_after_keyword, rest);
    if (keyword == "translation") return read_translation(blank_after_keyword, rest);
    if (keyword == "context") return read_context(blank_after_keyword, rest);
    if (keyword == "plural") return read_plural(blank_after_keyword, rest);
    if (int number = form_number(keyword); number >= 0)
      return read_form(number, blank_after_keyword, rest);
    fail("expected \"message\", \"translation\", a quoted string, a comment or a blank line");
  }

  translation_text finish() {
    end_of_block();
    check_plural_forms();
    return std::move(result_);
  }

 private:
  void fail(std::string message) { fail_at(line_, std::move(message)); }

  void fail_at(int line, std::string message) {
    if (!full()) result_.errors.push_back({line, std::move(message)});
    where_ = position::skipping;
    pending_flags_ = {};
  }

  // A flag still pending here follows the block's last entry and no other: it marks that
  // entry, or nothing when the block has none.
  void end_of_block() {
    if (where_ == position::in_context) {
      fail_at(entry_.line, "the context has no \"message\" line");
    } else if (where_ == position::in_message) {
      fail_at(entry_.line, "the message has no \"translation\" line");
    } else if (where_ == position::in_plural) {
      fail_at(entry_.plural_line, "the plural message has no \"translation[0]\" line");
    } else if (where_ == position::in_translation) {
      add_flags(entry_, pending_flags_);
      add_entry();
    }
    where_ = position::between_entries;
    pending_flags_ = {};
  }

  void add_entry() {
    // A plural entry is looked up by its singular message, so that alone must be unique.
    std::string key = entry_.has_context ? entry_.context + '\x04' + entry_.message
                                         : entry_.message;
    auto [first, inserted] = first_lines_.emplace(std::move(key), entry_.line);
    if (!inserted) {
      fail_at(entry_.line,
              "duplicate message; first given at line " + std::to_string(first->second));
      return;
    }
    if (entry_.has_plural) {
      entry_.translation.clear();
      for (std::size_t i = 0; i < entry_.forms.size(); ++i) {
        if (i > 0) entry_.translation += '\0';
        entry_.translation += entry_.forms[i];
      }
    }
    if (needs_format_check(entry_) && !check_entry_conversions()) return;
    result_.entries.push_back(std::move(entry_));
  }

  // Each form of a plural entry is printed with the arguments of the plural message, whatever
  // the count; the check is strict, so a form must not leave the count out even where its
  // language uses it for one count alone.
  bool check_entry_conversions() {
    if (!entry_.has_plural) {
      if (auto problem = check_conversions(entry_.message, entry_.translation)) {
        fail_at(problem->in_message ? entry_.line : entry_.translation_line,
                std::move(problem->description));
        return false;
      }
      return true;
    }
    for (std::size_t i = 0; i < entry_.forms.size(); ++i) {
      const std::string name = "translation[" + std::to_string(i) + "]";
      if (auto problem = check_conversions(entry_.plural, entry_.forms[i], name)) {
        std::string description = std::move(problem->description);
        // The plural message stands where the check says "the message".
        if (auto at = description.find("the message"); at != std::string::npos)
          description.replace(at, 11, "the plural message");
        fail_at(problem->in_message ? entry_.plural_line : entry_.form_lines[i],
                std::move(description));
        return false;
      }
    }
    return true;
  }

  // The header's Plural-Forms must parse; plural entries need it, with as many forms as it
  // names. Checked once the whole text is read, wherever the header stands.
  void check_plural_forms() {
    const translation_entry* header = nullptr;
    for (const translation_entry& entry : result_.entries)
      if (is_header(entry)) header = &entry;
    bool have_rule = false;
    quillmsg::plural_rule rule{};
    std::vector<text_error> found;
    if (header != nullptr) {
      if (const char* field = quillmsg::find_plural_forms(header->translation.c_str())) {
        const std::size_t offset = static_cast<std::size_t>(field - header->translation.c_str());
        int line = header->translation_line;
        for (const auto& [start, string_line] : header->translation_strings)
          if (start <= offset - (sizeof "Plural-Forms:" - 1)) line = string_line;
        have_rule = quillmsg::parse_plural_forms(field, &rule);
        if (!have_rule) {
          found.push_back({line,
                           "the header's Plural-Forms does not parse: it must be "
                           "\"nplurals=N; plural=EXPRESSION;\" with N at least 1 and a C "
                           "expression over n"});
        }
      }
    }
    for (const translation_entry& entry : result_.entries) {
      if (!entry.has_plural || !translated(entry) || entry.draft) continue;
      if (header == nullptr || (!have_rule && found.empty())) {
        found.push_back({entry.plural_line,
                         "a plural entry needs the header's Plural-Forms field "
                         "(\"Plural-Forms: nplurals=2; plural=n != 1;\\n\")"});
      } else if (have_rule && entry.forms.size() != rule.nplurals) {
        found.push_back({entry.translation_line,
                         "the entry has " + std::to_string(entry.forms.size()) +
                             " translations, the header's Plural-Forms names " +
                             std::to_string(rule.nplurals)});
      }
    }
    quillmsg::release_plural_rule(&rule);
    if (found.empty()) return;
    result_.errors.insert(result_.errors.end(), found.begin(), found.end());
    std::stable_sort(result_.errors.begin(), result_.errors.end(),
                     [](const text_error& a, const text_error& b) { return a.line < b.line; });
    if (result_.errors.size() > error_limit_) result_.errors.resize(error_limit_);
  }

  // A flag ("draft", "no-format") marks the entry whose `message` line follows it in its block.
  // Standing between an entry's `message` and `translation` lines it can only mean that entry;
  // after the `translation` line it waits to see whether another entry follows.
  void read_comment(std::string_view content) {
    if (content.size() < 2 || content[1] != ',') return;
    entry_flags flags = read_flags(content.substr(2));
    if (!flags.any()) return;
    if (where_ == position::in_message || where_ == position::in_context ||
        where_ == position::in_plural) {
      add_flags(entry_, flags);
    } else if (where_ != position::skipping) {
      pending_flags_.draft = pending_flags_.draft || flags.draft;
      pending_flags_.no_format = pending_flags_.no_format || flags.no_format;
    }
  }

  bool decode_into(std::string_view quoted, std::string& target) {
    auto decoded = decode_quoted_string(quoted);
    if (auto* error = std::get_if<string_error>(&decoded)) {
      fail(std::move(error->message));
      return false;
    }
    target += std::get<std::string>(decoded);
    return true;
  }

  bool expect_string(bool blank_after_keyword, std::string_view rest, const char* keyword) {
    if (blank_after_keyword && !rest.empty() && rest.front() == '"') return true;
    fail(std::string("expected a blank and a quoted string after \"") + keyword + "\"");
    return false;
  }

  // Ends a complete entry before a line that starts the next one; false after an error.
  bool start_next_entry() {
    if (where_ == position::in_translation) add_entry();
    return where_ != position::skipping;
  }

  void begin_entry() {
    entry_ = translation_entry{};
    entry_.line = line_;
    add_flags(entry_, pending_flags_);
    pending_flags_ = {};
  }

  void read_context(bool blank_after_keyword, std::string_view rest) {
    if (where_ == position::in_context) return fail("the entry already has a \"context\" line");
    if (where_ == position::in_message || where_ == position::in_plural)
      return fail("a \"context\" line must come before its \"message\"");
    if (!start_next_entry()) return;
    if (!expect_string(blank_after_keyword, rest, "context")) return;
    begin_entry();
    entry_.has_context = true;
    if (decode_into(rest, entry_.context)) where_ = position::in_context;
  }

  void read_message(bool blank_after_keyword, std::string_view rest) {
    if (where_ == position::in_message || where_ == position::in_plural)
      return fail("expected a \"translation\" line before the next \"message\"");
    if (where_ != position::in_context && !start_next_entry()) return;
    if (!expect_string(blank_after_keyword, rest, "message")) return;
    if (where_ != position::in_context) begin_entry();
    if (decode_into(rest, entry_.message)) where_ = position::in_message;
  }

  void read_plural(bool blank_after_keyword, std::string_view rest) {
    if (where_ == position::in_plural) return fail("the entry already has a \"plural\" line");
    if (where_ != position::in_message)
      return fail("a \"plural\" line must follow a \"message\"");
    if (!expect_string(blank_after_keyword, rest, "plural")) return;
    entry_.has_plural = true;
    entry_.plural_line = line_;
    if (decode_into(rest, entry_.plural)) where_ = position::in_plural;
  }

  void read_translation(bool blank_after_keyword, std::string_view rest) {
    if (where_ == position::in_translation)
      return fail("the entry already has a \"translation\" line");
    if (where_ == position::in_plural)
      return fail("a plural message is translated by \"translation[0]\", \"translation[1]\" ...");
    if (where_ != position::in_message)
      return fail("a \"translation\" line must follow a \"message\"");
    if (!expect_string(blank_after_keyword, rest, "translation")) return;
    entry_.translation_line = line_;
    entry_.translation_strings.push_back({entry_.translation.size(), line_});
    if (decode_into(rest, entry_.translation)) where_ = position::in_translation;
  }

  void read_form(int number, bool blank_after_keyword, std::string_view rest) {
    const bool plural_entry_open =
        where_ == position::in_plural || (where_ == position::in_translation && entry_.has_plural);
    if (!plural_entry_open)
      return fail("a \"translation[N]\" line must follow a \"plural\" line");
    if (static_cast<std::size_t>(number) != entry_.forms.size())
      return fail("expected \"translation[" + std::to_string(entry_.forms.size()) + "]\"");
    const std::string keyword = "translation[" + std::to_string(number) + "]";
    if (!expect_string(blank_after_keyword, rest, keyword.c_str())) return;
    if (number == 0) entry_.translation_line = line_;
    entry_.forms.emplace_back();
    entry_.form_lines.push_back(line_);
    if (decode_into(rest, entry_.forms.back())) where_ = position::in_translation;
  }

  void read_continuation(std::string_view content) {
    if (where_ == position::in_context) {
      decode_into(content, entry_.context);
    } else if (where_ == position::in_message) {
      decode_into(content, entry_.message);
    } else if (where_ == position::in_plural) {
      decode_into(content, entry_.plural);
    } else if (where_ == position::in_translation && entry_.has_plural) {
      decode_into(content, entry_.forms.back());
    } else if (where_ == position::in_translation) {
      entry_.translation_strings.push_back({entry_.translation.size(), line_});
      decode_into(content, entry_.translation);
    } else {
      fail("a continuation string must follow a \"message\" or \"translation\" line");
    }
  }

  std::size_t error_limit_;
  translation_text result_;
  std::map<std::string, int> first_lines_;
  translation_entry entry_;
  position where_ = position::between_entries;
  int line_ = 0;
  entry_flags pending_flags_;
};

}  // namespace

translation_text read_translation_text(std::string_view text, std::size_t error_limit) {
  // Editors may start a UTF-8 file with a byte-order mark; it is no part of the first line.
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (text.substr(0, byte_order_mark.size()) == byte_order_mark)
    text.remove_prefix(byte_order_mark.size());
  text_reader reader(error_limit);
  int number = 0;
  std::size_t start = 0;
  while (start < text.size() && !reader.full()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    reader.read_line(text.substr(start, end - start), ++number);
    start = end + 1;
  }
  return reader.finish();
}

std::string catalogue_identifier(const translation_entry& entry) {
  std::string identifier;
  if (entry.has_context) identifier = entry.context + '\x04';
  identifier += entry.message;
  if (entry.has_plural) identifier += '\0' + entry.plural;
  return identifier;
}

bool is_header(const translation_entry& entry) {
  return entry.message.empty() && !entry.has_context;
}

std::vector<translation_entry> catalogue_entries(const std::vector<translation_entry>& entries) {
  std::vector<translation_entry> kept;
  for (const translation_entry& entry : entries) {
    if (!translated(entry)) continue;
    if (entry.draft && !is_header(entry)) continue;
    kept.push_back(entry);
  }
  return kept;
}

}  // namespace quill_catalogue
