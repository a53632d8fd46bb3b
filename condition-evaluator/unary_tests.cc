// The unary tests: "-LETTER OPERAND" for file facts and string emptiness, and "-t [FD]".
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "argument_state.h"
#include "evaluator.h"
#include "file_status.h"
#include "integers.h"
#include "syntax_error.h"

namespace condition_evaluator {

namespace {

constexpr const char unary_operator_letters[] = "abcdefgkLhprsStuwxOGnz";

// The file-type field and the special bits, as the status query reports them.
constexpr unsigned file_type_mask = 0xF000;
constexpr unsigned regular_type = 0x8000;
constexpr unsigned directory_type = 0x4000;
constexpr unsigned character_special_type = 0x2000;
constexpr unsigned named_pipe_type = 0x1000;
constexpr unsigned socket_type = 0xC000;
constexpr unsigned set_user_id_bit = 0x800;
constexpr unsigned set_group_id_bit = 0x400;

constexpr int read_permission = 4;
constexpr int write_permission = 2;
constexpr int execute_permission = 1;

unsigned file_type(const struct stat& status) { return status.st_mode & file_type_mask; }

// A test that needs nothing but the status of its operand.
bool status_test(char letter, const struct stat& status) {
  switch (letter) {
    case 'a':
    case 'e': return true;
    case 'O': return status.st_uid == geteuid();
    case 'G': return status.st_gid == getegid();
    // A file-type field of 0 counts as regular too.
    case 'f': return file_type(status) == regular_type || file_type(status) == 0;
    case 'd': return file_type(status) == directory_type;
    case 'c': return file_type(status) == character_special_type;
    case 'p': return file_type(status) == named_pipe_type;
    case 'S': return file_type(status) == socket_type;
    case 's': return status.st_size > 0;
    case 'u': return (status.st_mode & set_user_id_bit) != 0;
    case 'g': return (status.st_mode & set_group_id_bit) != 0;
    default: return false;  // 'b' and 'k': queried, never true
  }
}

// A descriptor written beyond the 32-bit range is taken, and is never open.
int eval_terminal_test() {
  ++arg_pos;
  std::int32_t descriptor = 1;
  integer_reading reading = arg_pos < arg_count ? read_integer(arg_vector[arg_pos], &descriptor)
                                                : integer_reading::not_an_integer;
  if (reading == integer_reading::not_an_integer) return isatty(1) == 1 ? 1 : 0;
  ++arg_pos;
  if (reading == integer_reading::out_of_range) return 0;
  return isatty(descriptor) == 1 ? 1 : 0;
}

}  // namespace

int is_unary_operator(char c) {
  return c != '\0' && std::strchr(unary_operator_letters, c) != nullptr ? 1 : 0;
}

int is_operator_form(const char* text) {
  return text[0] == '-' && text[1] != '\0' && text[2] == '\0' ? 1 : 0;
}

int eval_unary_test() {
  const char letter = arg_vector[arg_pos][1];
  if (letter == 't') return eval_terminal_test();
  ++arg_pos;
  if (arg_pos >= arg_count) missing_argument();
  const char* operand = arg_vector[arg_pos++];
  switch (letter) {
    case 'n': return operand[0] != '\0' ? 1 : 0;
    case 'z': return operand[0] == '\0' ? 1 : 0;
    case 'L':
    case 'h': return 0;  // the status query follows links, so it never shows one
    case 'r': return file_access(operand, read_permission) == 0 ? 1 : 0;
    case 'w': return file_access(operand, write_permission) == 0 ? 1 : 0;
    case 'x': return file_access(operand, execute_permission) == 0 ? 1 : 0;
    default: {
      struct stat status;
      if (file_status(operand, &status) != 0) return 0;
      return status_test(letter, status) ? 1 : 0;
    }
  }
}

}  // namespace condition_evaluator
