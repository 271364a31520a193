// Runs a command and prints what it cost: runstat COMMAND [ARGS...]
// One line on standard error: "runstat wall=S cpu=S maxrss_kb=N status=N".
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: runstat COMMAND [ARGS...]\n");
    return 2;
  }
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("runstat: fork");
    return 2;
  }
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    std::perror("runstat: exec");
    // Reached only if execvp failed. _exit ends the child without running the parent's exit
    // handlers or flushing its copied stdio buffers.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, including descendants it has waited for.
  if (wait4(pid, &status, 0, &usage) < 0) {
    std::perror("runstat: wait");
    return 2;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // A command killed by a signal gets 128 plus its number, so signal 9 prints 137. runstat itself
  // still returns 0.
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::fprintf(stderr, "runstat wall=%.3f cpu=%.3f maxrss_kb=%ld status=%d\n", wall, cpu, usage.ru_maxrss, code);
  return 0;
}
