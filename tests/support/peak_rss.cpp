// korvel-peak-rss REPORT PROGRAM [ARGUMENTS...]: runs the program and writes its largest
// resident set, in KiB, to REPORT; exits as it did. A test that spawns the program itself
// cannot tell: the child's figure starts from the spawning process's own, a test's megabytes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3)
    return 2;
  const pid_t child = ::fork();
  if (child < 0)
    return 2;
  if (child == 0) {
    ::execv(argv[2], argv + 2);
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child)
    return 2;
  if (std::FILE* report = std::fopen(argv[1], "w")) {
    std::fprintf(report, "%ld\n", usage.ru_maxrss);
    std::fclose(report);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
