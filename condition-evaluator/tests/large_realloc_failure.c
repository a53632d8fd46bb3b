/* Preloaded into a run of the program: realloc refuses blocks of 256 KiB or more, as an
   exhausted address space would, while smaller requests (the catalogue's among them) succeed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <string.h>

/* Exported whatever the build hides by default: the loader must find it first. */
__attribute__((visibility("default"))) void* realloc(void* block, size_t size) {
  static void* (*next)(void*, size_t) = NULL;
  if (size >= (size_t)256 << 10) {
    errno = ENOMEM;
    return NULL;
  }
  if (next == NULL) {
    void* found = dlsym(RTLD_NEXT, "realloc");
    memcpy(&next, &found, sizeof next);
  }
  return next(block, size);
}
