// Names shared by the files of the option scanner: matching a long-option text against a
// table, and moving skipped operands behind the options found after them.
#pragma once

#include <cstddef>

#include "quillcore.h"

namespace quillcore::option_scanning {

struct long_option_match {
  int index;       // of the matched record, or -1 when none matched
  bool ambiguous;  // the text begins two or more names and equals none
};

// Matches the first length characters of text against the names of table (null: no records).
// An exact name is taken at once; otherwise the first name that the text begins is the
// candidate, and any further one makes the match ambiguous.
long_option_match match_long_option(const long_option* table, const char* text,
                                    std::size_t length);

// Exchanges argv[first_operand, last_operand), operands skipped earlier, with
// argv[last_operand, optind), the options found after them, keeping the order within each;
// then the range names the operands' new place. In place, without allocating.
void rotate_operands(char** argv, int& first_operand, int& last_operand, int optind);

}  // namespace quillcore::option_scanning
