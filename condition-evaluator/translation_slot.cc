// Fetching a message through its slot.
#include "translation_slot.h"

#include "quillmsg.h"
#include "text_domain_binding.h"

namespace condition_evaluator {

namespace {

// The message library takes -1 as the messages category.
constexpr int messages_category = -1;

}  // namespace

const char* translated(message_site& site) {
  translation_slot& slot = site.slot;
  if (slot.translation == nullptr || slot.counter != quillmsg::_nl_msg_cat_cntr) {
    bind_text_domain_once();
    slot.translation = quillmsg::dcgettext__(nullptr, site.message, messages_category);
    slot.counter = quillmsg::_nl_msg_cat_cntr;
  }
  return slot.translation;
}

}  // namespace condition_evaluator
