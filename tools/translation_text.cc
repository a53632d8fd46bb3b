// Reads a translation text line by line. An entry is a `message` line and a `translation` line,
// each followed by continuation strings; entries are separated by blank lines, though a `message`
// line after a complete entry starts the next one just as well. Comment lines ("#", flags after
// "#,") may stand anywhere.
#include "translation_text.h"

#include <map>
#include <variant>

#include "format_conversions.h"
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

// A translation left out of the catalogue is never printed, so only the others are checked.
bool needs_format_check(const translation_entry& entry) {
  return !entry.message.empty() && !entry.translation.empty() && !entry.draft &&
         !entry.no_format;
}

enum class position {
  between_entries,  // after a blank line, or before the first entry
  in_message,       // after the `message` line or one of its continuations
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
    fail("expected \"message\", \"translation\", a quoted string, a comment or a blank line");
  }

  translation_text finish() {
    end_of_block();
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
    if (where_ == position::in_message) {
      fail_at(entry_.line, "the message has no \"translation\" line");
    } else if (where_ == position::in_translation) {
      add_flags(entry_, pending_flags_);
      add_entry();
    }
    where_ = position::between_entries;
    pending_flags_ = {};
  }

  void add_entry() {
    auto [first, inserted] = first_lines_.emplace(entry_.message, entry_.line);
    if (!inserted) {
      fail_at(entry_.line,
              "duplicate message; first given at line " + std::to_string(first->second));
      return;
    }
    if (needs_format_check(entry_)) {
      if (auto problem = check_conversions(entry_.message, entry_.translation)) {
        fail_at(problem->in_message ? entry_.line : entry_.translation_line,
                std::move(problem->description));
        return;
      }
    }
    result_.entries.push_back(std::move(entry_));
  }

  // A flag ("draft", "no-format") marks the entry whose `message` line follows it in its block.
  // Standing between an entry's `message` and `translation` lines it can only mean that entry;
  // after the `translation` line it waits to see whether another entry follows.
  void read_comment(std::string_view content) {
    if (content.size() < 2 || content[1] != ',') return;
    entry_flags flags = read_flags(content.substr(2));
    if (!flags.any()) return;
    if (where_ == position::in_message) {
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

  void read_message(bool blank_after_keyword, std::string_view rest) {
    if (where_ == position::in_message)
      return fail("expected a \"translation\" line before the next \"message\"");
    if (where_ == position::in_translation) {
      add_entry();
      if (where_ == position::skipping) return;
    }
    if (!expect_string(blank_after_keyword, rest, "message")) return;
    entry_ = translation_entry{};
    entry_.line = line_;
    add_flags(entry_, pending_flags_);
    pending_flags_ = {};
    if (decode_into(rest, entry_.message)) where_ = position::in_message;
  }

  void read_translation(bool blank_after_keyword, std::string_view rest) {
    if (where_ == position::in_translation)
      return fail("the entry already has a \"translation\" line");
    if (where_ != position::in_message)
      return fail("a \"translation\" line must follow a \"message\"");
    if (!expect_string(blank_after_keyword, rest, "translation")) return;
    entry_.translation_line = line_;
    if (decode_into(rest, entry_.translation)) where_ = position::in_translation;
  }

  void read_continuation(std::string_view content) {
    if (where_ == position::in_message) {
      decode_into(content, entry_.message);
    } else if (where_ == position::in_translation) {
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

std::vector<translation_entry> catalogue_entries(const std::vector<translation_entry>& entries) {
  std::vector<translation_entry> kept;
  for (const translation_entry& entry : entries) {
    if (entry.translation.empty()) continue;
    if (entry.draft && !entry.message.empty()) continue;
    kept.push_back(entry);
  }
  return kept;
}

}  // namespace quill_catalogue
