// The interposed allocator behind failing_allocations.h. The counters live in memory shared
// with the parent, which reads them after the child ends however it ended.
#include "failing_allocations.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#define QUILL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILL_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef QUILL_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

// The allocator being replaced: the sanitizer's when there is one, else the C library's. Both
// are called by their own names, as dlsym itself allocates and the sanitizer resolves its
// functions with dlsym before anything else runs.
#ifdef QUILL_ADDRESS_SANITIZER
extern "C" void* __interceptor_malloc(std::size_t size);
extern "C" void* __interceptor_calloc(std::size_t count, std::size_t size);
extern "C" void* __interceptor_realloc(void* block, std::size_t size);
#define QUILL_REAL(name) __interceptor_##name
#else
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);
#define QUILL_REAL(name) __libc_##name
#endif

namespace {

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
  return should_fail() ? nullptr : QUILL_REAL(malloc)(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
  return should_fail() ? nullptr : QUILL_REAL(calloc)(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) {
  return should_fail() ? nullptr : QUILL_REAL(realloc)(block, size);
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
#ifdef QUILL_ADDRESS_SANITIZER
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
