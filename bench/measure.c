// measure REPORT TIMES PROGRAM [ARGUMENT...]
//
// Runs a program TIMES times, and writes to the file REPORT its last exit status, its mean wall and
// CPU seconds, and its peak memory in KiB. The driver cannot do this itself: a child's peak memory
// starts at its parent's.
#define _DEFAULT_SOURCE

#include <err.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static double now(void) {
  struct timespec time;
  clock_gettime(CLOCK_MONOTONIC, &time);
  return (double)time.tv_sec + (double)time.tv_nsec / 1e9;
}

static double seconds(struct timeval time) {
  return (double)time.tv_sec + (double)time.tv_usec / 1e6;
}

static int run(char** command) {
  pid_t child;
  int status;
  if (posix_spawnp(&child, command[0], NULL, NULL, command, environ) != 0 ||
      waitpid(child, &status, 0) != child || !WIFEXITED(status))
    errx(EXIT_FAILURE, "%s did not run to its end", command[0]);
  return WEXITSTATUS(status);
}

int main(int argc, char** argv) {
  if (argc < 4)
    errx(EXIT_FAILURE, "usage: measure REPORT TIMES PROGRAM [ARGUMENT...]");
  const int times = atoi(argv[2]);

  int status = 0;
  const double start = now();
  for (int i = 0; i < times && status == 0; ++i)
    status = run(argv + 3);
  const double wall = now() - start;

  struct rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  FILE* report = fopen(argv[1], "w");
  if (!report)
    err(EXIT_FAILURE, "%s", argv[1]);
  fprintf(report, "%d %.9f %.9f %ld\n", status, wall / times, cpu / times, usage.ru_maxrss);
  return fclose(report) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
