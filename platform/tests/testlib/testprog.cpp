// A program for the process tests.
//   testprog <exit code> [args...]   prints its arguments and folder, exits
//   testprog sleep <ms>              sleeps, exits 0
//   testprog crash                   ends by a signal
//   testprog touch <file>            waits 100 ms, then creates file
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  if (std::strcmp(argv[1], "sleep") == 0 && argc > 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
  }
  if (std::strcmp(argv[1], "crash") == 0) {
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
  }
  if (std::strcmp(argv[1], "touch") == 0 && argc > 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ofstream(argv[2]) << "started\n";
    return 0;
  }
  char cwd[4096];
  std::printf("cwd=%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
  for (int i = 2; i < argc; ++i) std::printf("arg=%s\n", argv[i]);
  std::fflush(stdout);
  std::fprintf(stderr, "to stderr\n");
  return std::atoi(argv[1]);
}
