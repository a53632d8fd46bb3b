// Moves the operands that a permuting scan has skipped behind the options found after them,
// by swapping blocks in place, so the scanner never allocates.
#include <utility>

#include "option_scanner_internal.h"

namespace quillcore::option_scanning {

void rotate_operands(char** argv, int& first_operand, int& last_operand, int optind) {
  int bottom = first_operand;
  int middle = last_operand;
  int top = optind;
  while (top > middle && middle > bottom) {
    if (top - middle > middle - bottom) {
      // The options are the longer block: the operands go to its top end.
      int length = middle - bottom;
      for (int i = 0; i < length; ++i) std::swap(argv[bottom + i], argv[top - length + i]);
      top -= length;
    } else {
      // The operands are the longer block (or equal): the options go to its bottom end.
      int length = top - middle;
      for (int i = 0; i < length; ++i) std::swap(argv[bottom + i], argv[middle + i]);
      bottom += length;
    }
  }
  first_operand += optind - last_operand;
  last_operand = optind;
}

}  // namespace quillcore::option_scanning
