// regexec against a small reference matcher written over a pattern tree, not the program: it
// enumerates every way of matching in backtracking order (alternatives left to right, loops
// greedy, a round of * or + that consumes nothing ending its loop, kept only when it is the
// first), and from those ways the leftmost-longest match and the groups of the first way to it
// follow. Random small extended patterns (literals, ., brackets, groups, |, *, +, ?, {m,n},
// back-references) are compared on random subjects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "quillpat.h"

namespace {

// Makes random pattern trees, prints each as extended syntax for regcomp, and matches the same
// tree directly, so that regexec can be checked against plain enumeration. The generator builds
// the tree and its text. The reference walks the tree in continuation-passing style: ways calls
// its continuation with the end and groups of one way of matching, the rest of the pattern runs
// inside that call, and returning from it is backtracking. The test tries start positions from 0
// upwards and compares the first that matches, then its end and its groups.
enum class kind { literal, any, set, group, alternatives, sequence, repeat, backref };

struct node {
  kind what;
  char c = 0;             // literal
  std::string members;    // set
  bool complement = false;
  int group = 0;          // group, backref
  int low = 0, high = 0;  // repeat: high -1 for no bound
  char op = 0;            // repeat: '*', '+', '?' or '{'
  std::vector<std::unique_ptr<node>> children;
};

using registers = std::vector<int>;  // 2 per group, -1 unset
using continuation = std::function<void(int, const registers&)>;

// Keeps the subject by reference, so the string must outlive the object. steps_ is not reset
// between calls: one budget covers all start positions tried on a subject.
class reference {
 public:
  reference(const std::string& subject, int groups) : s_(subject), groups_(groups) {}
  bool overran() const { return steps_ > step_limit; }

  // The match at pos: its end and groups, or end -1.
  std::pair<int, registers> longest_at(const node& pattern, int pos) {
    // Starting from -1 lets an empty match at position 0 count. The comparison below is strict, so
    // a later way of equal length cannot replace the groups of an earlier one: for (a)|(a) on "a",
    // group 1 stays set and group 2 unset.
    int best = -1;
    registers best_regs;
    ways(pattern, pos, registers(2 * (groups_ + 1), -1), [&](int end, const registers& r) {
      if (end > best) {
        best = end;
        best_regs = r;
      }
    });
    return {best, best_regs};
  }

 private:
  static constexpr long step_limit = 200000;

  // Past the step limit a call returns without running k, which looks just like a failed match;
  // overran tells the two apart. Registers are copied where a group changes them, so nothing has
  // to be undone on the way back.
  void ways(const node& n, int pos, const registers& r, const continuation& k) {
    if (++steps_ > step_limit) return;
    const int size = static_cast<int>(s_.size());
    switch (n.what) {
      case kind::literal:
        if (pos < size && s_[pos] == n.c) k(pos + 1, r);
        return;
      case kind::any:
        if (pos < size) k(pos + 1, r);
        return;
      case kind::set:
        if (pos < size && (n.members.find(s_[pos]) != std::string::npos) != n.complement)
          k(pos + 1, r);
        return;
      case kind::backref: {
        int start = r[2 * n.group], end = r[2 * n.group + 1];
        if (start < 0 || end < 0) return;
        int length = end - start;
        if (pos + length <= size && s_.compare(pos, length, s_, start, length) == 0)
          k(pos + length, r);
        return;
      }
      case kind::group: {
        registers entered = r;
        entered[2 * n.group] = pos;
        ways(*n.children[0], pos, entered, [&](int end, const registers& inner) {
          registers left = inner;
          left[2 * n.group + 1] = end;
          k(end, left);
        });
        return;
      }
      case kind::alternatives:
        for (const auto& child : n.children) ways(*child, pos, r, k);
        return;
      case kind::sequence:
        sequence(n, 0, pos, r, k);
        return;
      case kind::repeat:
        if (n.op == '*') return loop(n, pos, r, true, k);
        if (n.op == '+') {
          ways(*n.children[0], pos, r, [&](int end, const registers& round) {
            if (end == pos)
              k(end, round);
            else
              loop(n, end, round, false, k);
          });
          return;
        }
        if (n.op == '?') {
          ways(*n.children[0], pos, r, k);
          k(pos, r);
          return;
        }
        return counted(n, 0, pos, r, k);
    }
  }

  void sequence(const node& n, std::size_t i, int pos, const registers& r, const continuation& k) {
    if (i == n.children.size()) return k(pos, r);
    ways(*n.children[i], pos, r,
         [&](int end, const registers& next) { sequence(n, i + 1, end, next, k); });
  }

  // Greedy: another round first, leaving the loop after.
  void loop(const node& n, int pos, const registers& r, bool first, const continuation& k) {
    // For (a*)* on "a", round one sets the group to 0-1; round two is empty and first is false, so
    // k gets r, which still holds 0-1. On "b" the first round is empty and its 0-0 is kept.
    // Without the test on end, empty rounds would recurse until the step limit.
    ways(*n.children[0], pos, r, [&](int end, const registers& round) {
      if (end != pos)
        loop(n, end, round, false, k);
      else if (first)
        k(end, round);
      else
        k(pos, r);
    });
    k(pos, r);
  }

  // done counts finished rounds. At high no further round is tried, so {0} goes straight on at
  // pos; from low upwards, stopping is tried after the greedy round. For a{1,2} on "aa" the ends
  // come as 2, then 1.
  void counted(const node& n, int done, int pos, const registers& r, const continuation& k) {
    if (done == n.high) return k(pos, r);
    ways(*n.children[0], pos, r,
         [&](int end, const registers& round) { counted(n, done + 1, end, round, k); });
    if (done >= n.low) k(pos, r);
  }

  const std::string& s_;
  int groups_;
  long steps_ = 0;
};

// Random trees and their text.
class generator {
 public:
  explicit generator(unsigned seed) : random_(seed) {}

  std::unique_ptr<node> pattern() {
    groups_ = 0;
    closed_.clear();
    return alternatives(0);
  }
  int groups() const { return groups_; }

  static std::string text(const node& n) {
    switch (n.what) {
      case kind::literal: return std::string(1, n.c);
      case kind::any: return ".";
      case kind::set: return "[" + std::string(n.complement ? "^" : "") + n.members + "]";
      case kind::backref: return "\\" + std::to_string(n.group);
      case kind::group: return "(" + text(*n.children[0]) + ")";
      case kind::alternatives: {
        std::string out;
        for (std::size_t i = 0; i < n.children.size(); ++i)
          out += (i ? "|" : "") + text(*n.children[i]);
        return out;
      }
      case kind::sequence: {
        std::string out;
        for (const auto& child : n.children) out += text(*child);
        return out;
      }
      case kind::repeat: {
        std::string out = text(*n.children[0]);
        if (n.op != '{') return out + n.op;
        if (n.low == n.high) return out + "{" + std::to_string(n.low) + "}";
        return out + "{" + std::to_string(n.low) + "," + std::to_string(n.high) + "}";
      }
    }
    return "";
  }

 private:
  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  std::unique_ptr<node> alternatives(int depth) {
    auto n = std::make_unique<node>();
    n->what = kind::alternatives;
    int count = pick(4) == 0 ? 2 + pick(2) : 1;
    for (int i = 0; i < count; ++i) n->children.push_back(sequence(depth));
    return n;
  }

  std::unique_ptr<node> sequence(int depth) {
    auto n = std::make_unique<node>();
    n->what = kind::sequence;
    for (int count = pick(4); count > 0; --count) n->children.push_back(piece(depth));
    return n;
  }

  std::unique_ptr<node> piece(int depth) {
    std::unique_ptr<node> a = atom(depth);
    // Operators after operators: an interval after anything, one of * + ? after an interval.
    bool last_simple = false;
    // Each operator wraps the tree built so far, so a{2}* becomes a star over an interval. After
    // one of * + ? the choice is forced to 3, the interval.
    for (int rounds = 0; rounds < 2 && pick(2) == 0; ++rounds) {
      auto r = std::make_unique<node>();
      r->what = kind::repeat;
      int choice = pick(4);
      if (last_simple) choice = 3;
      r->op = "*+?{"[choice];
      if (r->op == '{') {
        r->low = pick(3);
        r->high = r->low + pick(2);
        if (r->high == 0 && pick(2) == 0) r->high = 1;
      }
      last_simple = r->op != '{';
      r->children.push_back(std::move(a));
      a = std::move(r);
    }
    return a;
  }

  std::unique_ptr<node> atom(int depth) {
    auto n = std::make_unique<node>();
    // Choices 5 to 7 open a group and are out of reach from depth 2 on, so groups nest at most two
    // deep and the recursion ends.
    int choice = pick(depth < 2 ? 8 : 5);
    if (choice == 4 && closed_.empty()) choice = 0;
    switch (choice) {
      case 0:
      case 1:
        n->what = kind::literal;
        n->c = "aab"[pick(3)];
        break;
      case 2:
        n->what = kind::any;
        break;
      case 3:
        n->what = kind::set;
        n->members = pick(2) ? "ab" : "a";
        n->complement = pick(3) == 0;
        break;
      case 4:
        n->what = kind::backref;
        n->group = closed_[static_cast<std::size_t>(pick(static_cast<int>(closed_.size())))];
        break;
      default: {
        n->what = kind::group;
        // Numbered before its children are made, so numbers follow the order of the opening
        // parentheses in the text. The group joins closed_ only afterwards, which keeps a
        // back-reference from naming a group that is still open.
        n->group = ++groups_;
        n->children.push_back(alternatives(depth + 1));
        if (n->group <= 9) closed_.push_back(n->group);
        break;
      }
    }
    return n;
  }

  std::mt19937 random_;
  int groups_ = 0;
  std::vector<int> closed_;
};

TEST(ReferenceMatching, RegexecAgreesWithEveryWayEnumerated) {
  generator make(19);
  std::mt19937 random(20);
  int compared = 0;
  for (int round = 0; round < 6000; ++round) {
    std::unique_ptr<node> tree = make.pattern();
    const std::string text = generator::text(*tree);
    const int groups = make.groups();
    if (groups > 9) continue;
    quillpat::regex_t re;
    ASSERT_EQ(quillpat::regcomp(&re, text.c_str(), quillpat::REG_EXTENDED), 0) << text;
    for (int attempt = 0; attempt < 4; ++attempt) {
      std::string subject;
      for (int n = static_cast<int>(random() % 7); n > 0; --n) subject += "ab"[random() % 2];
      reference model(subject, groups);
      int start = -1;
      std::pair<int, registers> found{-1, {}};
      for (int pos = 0; pos <= static_cast<int>(subject.size()) && start < 0; ++pos) {
        found = model.longest_at(*tree, pos);
        if (found.first >= 0) start = pos;
      }
      // A walk cut short may have missed the longest way or an earlier start, so its answer cannot
      // be compared.
      if (model.overran()) continue;
      quillpat::regmatch_t pmatch[10];
      const int result = quillpat::regexec(&re, subject.c_str(), static_cast<std::uint32_t>(groups + 1),
                                           pmatch, 0);
      if (result == quillpat::REG_ESPACE) continue;
      ++compared;
      const std::string context = text + " on \"" + subject + "\"";
      ASSERT_EQ(result == 0, start >= 0) << context;
      if (start < 0) continue;
      EXPECT_EQ(pmatch[0].rm_so, start) << context;
      EXPECT_EQ(pmatch[0].rm_eo, found.first) << context;
      for (int g = 1; g <= groups; ++g) {
        int so = found.second[2 * g], eo = found.second[2 * g + 1];
        if (so < 0 || eo < 0) so = eo = -1;
        EXPECT_EQ(pmatch[g].rm_so, so) << context << " group " << g;
        EXPECT_EQ(pmatch[g].rm_eo, eo) << context << " group " << g;
      }
    }
    quillpat::regfree(&re);
  }
  // At most 6000 * 4 = 24000 comparisons are possible. The floor catches a run in which the skips
  // above leave too little tested.
  EXPECT_GT(compared, 10000);
}

}  // namespace
