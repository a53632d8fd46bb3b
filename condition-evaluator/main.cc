// Start-up and the main body: locale and message set-up, the bracket form, the standard
// options, one evaluation, and the exit status (0 true, 1 false or malformed, or a failed
// write of the help or the version line).
#include <cstdlib>
#include <cstring>
#include <clocale>

#include "argument_expansion.h"
#include "argument_state.h"
#include "evaluator.h"
#include "messages.h"
#include "output_check.h"
#include "package_identity.h"
#include "quillcore.h"
#include "quillmsg.h"
#include "syntax_error.h"
#include "usage.h"

namespace condition_evaluator {

namespace {

void answer_standard_options(int count, char** vector) {
  quillcore::parse_long_options(count, vector, command_name, package_name, package_version,
                                show_usage);
}

// Only entry 0 that is exactly "[" selects the bracket form; a path ending in "[" does not.
bool is_bracket_form(char** vector) {
  return vector[0] != nullptr && std::strcmp(vector[0], "[") == 0;
}

// Drops the closing "]" from the count, or ends the process when it is missing.
int close_bracket_form(int count, char** vector) {
  if (std::getenv("POSIXLY_CORRECT") == nullptr) answer_standard_options(count, vector);
  --count;
  if (count < 2) std::exit(1);
  if (vector[count] != nullptr && std::strcmp(vector[count], "]") != 0) {
    static message_site site{messages::missing_close_bracket, {}};
    syntax_error(translated(site), nullptr);
  }
  return count;
}

int run(int count, char** vector) {
  invocation_name = vector[0];
  std::setlocale(LC_ALL, "");
  // The binding comes with the first message (text_domain_binding.h).
  quillmsg::textdomain(text_domain);
  arg_vector = vector;
  if (is_bracket_form(vector)) count = close_bracket_form(count, vector);
  arg_count = count;
  arg_pos = 1;
  if (arg_count <= 1) show_usage(0);
  answer_standard_options(arg_count, vector);
  int value = evaluate_by_count();
  if (arg_pos != arg_count) {
    static message_site site{messages::too_many_arguments, {}};
    syntax_error(translated(site), nullptr);
  }
  return value != 0 ? 0 : 1;
}

}  // namespace

}  // namespace condition_evaluator

// The zone settings are read by the time functions when they first convert a time, which this
// program never does; so a run reads no zone file.
int main(int argc, char** argv) {
  platform::expand_arguments(argc, argv);
  quillcore::get_dbcs_lead();
  quillcore::set_program_name(argv[0]);
  condition_evaluator::check_output_at_exit();
  return condition_evaluator::run(argc, argv);
}
