// The C library's allocator behind a replaceable table, so that a test can make it fail.
#include "allocator.h"

#include <cstdlib>

namespace platform {

namespace {

void* system_allocate(std::size_t size) { return std::malloc(size); }
void* system_allocate_zeroed(std::size_t count, std::size_t size) {
  return std::calloc(count, size);
}
void* system_reallocate(void* block, std::size_t size) { return std::realloc(block, size); }

allocator current = {system_allocate, system_allocate_zeroed, system_reallocate};

}  // namespace

void* allocate(std::size_t size) { return current.allocate(size); }
void* allocate_zeroed(std::size_t count, std::size_t size) {
  return current.allocate_zeroed(count, size);
}
void* reallocate(void* block, std::size_t size) { return current.reallocate(block, size); }

allocator system_allocator() {
  return {system_allocate, system_allocate_zeroed, system_reallocate};
}

allocator replace_allocator(const allocator& replacement) {
  allocator previous = current;
  current = replacement;
  return previous;
}

}  // namespace platform
