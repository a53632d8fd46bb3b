// The help text: an untranslated banner on standard error, then the translated usage blocks
// and the bug-report line on standard output.
#include "usage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "argument_state.h"
#include "message_output.h"
#include "messages.h"
#include "package_identity.h"
#include "translation_slot.h"

namespace condition_evaluator {

namespace {

message_site usage_forms{messages::usage_forms, {}};
message_site usage_blocks[] = {
    {messages::usage_summary, {}},
    {messages::usage_connectives_and_strings, {}},
    {messages::usage_files, {}},
    {messages::usage_notes, {}},
};
message_site report_bugs{messages::report_bugs, {}};

// The banner without its first word, the maker's name.
const char* banner_after_maker() {
  const char* blank = std::strchr(package_banner, ' ');
  return blank != nullptr ? blank + 1 : package_banner;
}

}  // namespace

void show_usage(int status) {
  std::fprintf(stderr, "\nFerrin %s, %s\n\n", command_name, banner_after_maker());
  // Without an entry 0 there is no invocation name to show; the command name stands in.
  const char* name = invocation_name != nullptr ? invocation_name : command_name;
  const char* const names[] = {name, name};
  platform::whole_line help(stdout);
  write_message(help, translated(usage_forms), names, 2);
  for (message_site& block : usage_blocks) write_message(help, translated(block), nullptr, 0);
  help.finish();
  std::puts(translated(report_bugs));
  std::exit(status);
}

}  // namespace condition_evaluator
