// Every place that shows a message keeps the last translation of it together with the
// catalogue counter read just after fetching it, so a message is looked up again only when
// the message library has loaded a further catalogue.
#pragma once

#include <cstdint>

namespace condition_evaluator {

struct translation_slot {
  const char* translation = nullptr;
  std::int32_t counter = 0;
};

// A message and the slot of the one place that shows it.
struct message_site {
  const char* message;
  translation_slot slot;
};

// The translation of site.message for the current default domain, refreshed when the slot is
// empty or stale.
const char* translated(message_site& site);

}  // namespace condition_evaluator
