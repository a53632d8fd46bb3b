/* Runs one or more commands COUNT times each, taking turns run by run, and prints the mean wall
 * time of one run of each in microseconds, a line per command. Taking turns gives every command
 * the same share of a busy machine; spawning from C keeps the shell's own fork cost out of the
 * figures.
 *
 *   spawn_loop COUNT [NAME=VALUE...] PROGRAM [ARGUMENT...] [-- [NAME=VALUE...] PROGRAM ...]...
 *
 * Each command runs in the caller's environment with its own NAME=VALUE settings added. */
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

struct command {
  char** argv;
  char** envp;
  double microseconds;
};

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

/* NAME=VALUE, where NAME holds no "/" (a program's path may hold a "=" after one). */
static int is_setting(const char* text) {
  const char* equals = strchr(text, '=');
  return equals != NULL && memchr(text, '/', (size_t)(equals - text)) == NULL;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s COUNT [NAME=VALUE...] PROGRAM [ARGUMENT...] [-- ...]\n", argv[0]);
    return 2;
  }
  long count = strtol(argv[1], NULL, 10);
  size_t environment_size = 0;
  while (environ[environment_size] != NULL) ++environment_size;

  struct command commands[16];
  int command_count = 0;
  for (int i = 2; i < argc && command_count < 16;) {
    struct command* c = &commands[command_count++];
    c->envp = calloc(environment_size + (size_t)argc + 1, sizeof *c->envp);
    size_t e = 0;
    for (; i < argc && is_setting(argv[i]); ++i) c->envp[e++] = argv[i];
    for (size_t k = 0; k < environment_size; ++k) c->envp[e++] = environ[k];
    c->argv = argv + i;
    while (i < argc && strcmp(argv[i], "--") != 0) ++i;
    if (i < argc) argv[i++] = NULL;  /* ends this command's arguments */
    c->microseconds = 0;
  }

  for (long run = 0; run < count; ++run) {
    for (int k = 0; k < command_count; ++k) {
      double start = now();
      pid_t child;
      if (posix_spawn(&child, commands[k].argv[0], NULL, NULL, commands[k].argv,
                      commands[k].envp) != 0) {
        perror(commands[k].argv[0]);
        return 1;
      }
      int status;
      if (waitpid(child, &status, 0) < 0) return 1;
      commands[k].microseconds += now() - start;
    }
  }
  for (int k = 0; k < command_count; ++k) printf("%.1f\n", commands[k].microseconds / (double)count);
  return 0;
}
