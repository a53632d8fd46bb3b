// Makes the allocator behind quillcore's checked allocators fail, through the platform's seam.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "allocator.h"

namespace test_support {

// While alive, allocations answer as `replacement` does; the previous allocator is restored
// afterwards.
class replaced_allocator {
 public:
  explicit replaced_allocator(const platform::allocator& replacement)
      : previous_(platform::replace_allocator(replacement)) {}
  ~replaced_allocator() { platform::replace_allocator(previous_); }
  replaced_allocator(const replaced_allocator&) = delete;
  replaced_allocator& operator=(const replaced_allocator&) = delete;

 private:
  platform::allocator previous_;
};

// Every request fails.
inline platform::allocator failing_allocator() {
  return {[](std::size_t) -> void* { return nullptr; },
          [](std::size_t, std::size_t) -> void* { return nullptr; },
          [](void*, std::size_t) -> void* { return nullptr; }};
}

// The C library's allocator, except that a request for 0 bytes (or 0 elements) gets null, as
// some C libraries answer it; realloc to 0 frees the block first, as the C library here does.
inline platform::allocator null_for_zero_allocator() {
  return {[](std::size_t size) -> void* { return size == 0 ? nullptr : std::malloc(size); },
          [](std::size_t count, std::size_t size) -> void* {
            return count == 0 || size == 0 ? nullptr : std::calloc(count, size);
          },
          [](void* block, std::size_t size) -> void* {
            if (size == 0) {
              std::free(block);
              return nullptr;
            }
            return std::realloc(block, size);
          }};
}

}  // namespace test_support
