// The allocator behind the checked allocators: the C library's, unless a test replaced it.
#pragma once

#include <cstddef>

namespace platform {

// As malloc, calloc and realloc. Every block, whoever allocated it, is released with free.
void* allocate(std::size_t size);
void* allocate_zeroed(std::size_t count, std::size_t size);
void* reallocate(void* block, std::size_t size);

struct allocator {
  void* (*allocate)(std::size_t size);
  void* (*allocate_zeroed)(std::size_t count, std::size_t size);
  void* (*reallocate)(void* block, std::size_t size);
};

// The C library's allocator.
allocator system_allocator();

// Makes the three functions above answer through replacement, whose blocks must be ones that
// free releases (or null, for a failure), and returns the allocator that was in place. For
// tests that make an allocation fail.
allocator replace_allocator(const allocator& replacement);

}  // namespace platform
