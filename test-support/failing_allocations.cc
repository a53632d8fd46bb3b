// The interposed allocator behind failing_allocations.h. The real functions are found with
// dlsym at first use; the counters live in memory shared with the parent, which reads them
// after the child ends however it ended.
#include "failing_allocations.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#define QUILL_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILL_LEAK_CHECK 1
#endif
#endif
#ifdef QUILL_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using malloc_function = void* (*)(std::size_t);
using calloc_function = void* (*)(std::size_t, std::size_t);
using realloc_function = void* (*)(void*, std::size_t);

malloc_function real_malloc = nullptr;
calloc_function real_calloc = nullptr;
realloc_function real_realloc = nullptr;
bool resolving = false;

void resolve() {
  resolving = true;
  real_malloc = reinterpret_cast<malloc_function>(dlsym(RTLD_NEXT, "malloc"));
  real_calloc = reinterpret_cast<calloc_function>(dlsym(RTLD_NEXT, "calloc"));
  real_realloc = reinterpret_cast<realloc_function>(dlsym(RTLD_NEXT, "realloc"));
  resolving = false;
  if (real_malloc == nullptr || real_calloc == nullptr || real_realloc == nullptr) std::abort();
}

struct shared_counters {
  int armed;
  int requests;
  int fail_at;  // 0: none fails
  int fail_from_then_on;
  int leaked;
};

// In the child, a view of the parent's counters; in a program that never arms, null.
shared_counters* counters = nullptr;

// Whether this request is to fail, with errno set as the C library's allocator sets it; counts
// the request when the scenario is armed.
bool should_fail() {
  if (counters == nullptr || !counters->armed) return false;
  const int number = ++counters->requests;
  if (counters->fail_at == 0) return false;
  const bool fails =
      counters->fail_from_then_on ? number >= counters->fail_at : number == counters->fail_at;
  if (fails) errno = ENOMEM;
  return fails;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
  if (real_malloc == nullptr) {
    if (resolving) return nullptr;
    resolve();
  }
  return should_fail() ? nullptr : real_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
  if (real_calloc == nullptr) {
    // dlsym may ask for zeroed memory while it resolves; it copes with none.
    if (resolving) return nullptr;
    resolve();
  }
  return should_fail() ? nullptr : real_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) {
  if (real_realloc == nullptr) {
    if (resolving) return nullptr;
    resolve();
  }
  return should_fail() ? nullptr : real_realloc(block, size);
}

namespace test_support {

std::string failing_allocation::describe() const {
  if (k == 0) return "no allocation failing";
  return "allocation " + std::to_string(k) +
         (mode == allocation_failure::once ? " failing once" : " and all later ones failing");
}

failure_run run_with_failing_allocation(const std::function<void()>& prepare,
                                        const std::function<void()>& scenario,
                                        failing_allocation failure) {
  void* memory = mmap(nullptr, sizeof(shared_counters), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::runtime_error("cannot map the allocation counters");
  auto* shared = static_cast<shared_counters*>(memory);
  *shared = {0, 0, failure.k, failure.mode == allocation_failure::from_then_on ? 1 : 0, 0};

  failure_run run;
  run.failure = failure;
  run.result = run_in_child([&] {
    counters = shared;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    prepare();
    shared->armed = 1;
    scenario();
    shared->armed = 0;
#ifdef QUILL_LEAK_CHECK
    shared->leaked = __lsan_do_recoverable_leak_check() != 0 ? 1 : 0;
#endif
  });
  run.requests = shared->requests;
  run.leaked = shared->leaked != 0;
  munmap(memory, sizeof(shared_counters));
  return run;
}

void for_each_failing_allocation(const std::function<void()>& prepare,
                                 const std::function<void()>& scenario,
                                 const std::function<void(const failure_run&)>& check) {
  const failure_run plain =
      run_with_failing_allocation(prepare, scenario, {0, allocation_failure::once});
  check(plain);
  for (int k = 1; k <= plain.requests; ++k) {
    for (auto mode : {allocation_failure::once, allocation_failure::from_then_on})
      check(run_with_failing_allocation(prepare, scenario, {k, mode}));
  }
}

}  // namespace test_support
