// The checked allocators: blocks from the platform's allocator, and on exhaustion the
// "Memory exhausted" diagnostic and the exit status a program chose.
#include <cstdint>
#include <cstring>

#include "allocator.h"
#include "checked_allocation_internal.h"
#include "quillcore.h"
#include "quillmsg.h"

namespace quillcore {

int xmalloc_exit_failure = 1;

namespace {

// The translation of the failure message, looked up again only when the catalogues changed.
struct translation_slot {
  const char* translation;
  std::int32_t counter;
};
translation_slot memory_exhausted_slot = {nullptr, 0};

const char* memory_exhausted_text() {
  translation_slot& slot = memory_exhausted_slot;
  if (slot.translation == nullptr || slot.counter != quillmsg::_nl_msg_cat_cntr) {
    // No domain: the program's current default one; -1 is the messages category.
    slot.translation = quillmsg::dcgettext__(nullptr, "Memory exhausted", -1);
    slot.counter = quillmsg::_nl_msg_cat_cntr;
  }
  return slot.translation;
}

// Returns a block only for a zero-size request (or when a program set the exit status to 0,
// in which case the null answer goes back to the caller).
void* alloc_failure(std::size_t size) {
  if (size == 0) {
    // Some allocators answer a zero-size request with null; that is not exhaustion.
    if (void* block = platform::allocate(1)) return block;
  }
  report_memory_exhausted();
  return nullptr;
}

}  // namespace

void report_memory_exhausted() {
  // The text is printed through "%s": a translation is not trusted as a format.
  error(xmalloc_exit_failure, 0, "%s", memory_exhausted_text());
}

void* xmalloc(std::size_t size) {
  if (void* block = platform::allocate(size)) return block;
  return alloc_failure(size);
}

void* xcalloc(std::size_t count, std::size_t size) {
  if (void* block = platform::allocate_zeroed(count, size)) return block;
  return alloc_failure(count);
}

void* xrealloc(void* block, std::size_t size) {
  if (block == nullptr) return xmalloc(size);
  if (void* resized = platform::reallocate(block, size)) return resized;
  return alloc_failure(size);
}

char* xstrdup(const char* text) {
  std::size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(xmalloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

}  // namespace quillcore
