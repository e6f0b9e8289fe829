// Starting other programs: detached, or waited for with the exit code.
//
// A program always gets an argument list, never a command line for a shell,
// so no outside text is ever interpreted. The child's working folder is set
// for the child alone; this process never changes its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct TProcessResult {
  bool Started = false;   // the program could be started
  bool TimedOut = false;  // the time limit passed and the child was killed
  bool Crashed = false;   // ended by a signal
  bool Stopped = false;   // killed because the caller asked to stop
  int32_t ExitCode = -1;  // valid when Started and neither TimedOut nor Crashed
  int32_t Signal = 0;     // the signal that ended it, when Crashed
  std::string Output;     // standard output and error, for RunAndCapture
  std::string Error;      // why it failed to start or did not end normally

  // The program ran to its end and returned 0.
  bool Ok() const { return Started && !TimedOut && !Crashed && ExitCode == 0; }
};

// Starts program (a path, relative to this process's folder, or a name
// without "/" looked up on PATH) with args in workDir
// (empty: this process's folder) and waits for its end. Standard output and
// error go together into outputFile when one is given (the file is
// replaced), else they are dropped. timeoutMs < 0 waits without limit.
// With keepUiAlive the wait lets the message loop run (ProcessMessages)
// every 50 ms, so that windows stay responsive during a long child.
// When stop is given it is asked at every turn of the wait (every 50 ms
// with keepUiAlive); true kills the child, which then counts as stopped
// (Stopped). A waited-for child is killed when this process dies.
TProcessResult RunAndWait(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& workDir = {},
                          const std::filesystem::path& outputFile = {}, int32_t timeoutMs = -1,
                          bool keepUiAlive = false, const std::function<bool()>& stop = {});

// As RunAndWait, with standard output and error collected in Output.
TProcessResult RunAndCapture(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& workDir = {}, int32_t timeoutMs = -1);

// As RunAndWait, for a program that starts programs of its own (a compiler
// driver, a build script; they may leave its process group): the program
// runs in a process group of its own below a keeper process that adopts
// every orphan of the tree and, when this process dies (kill -9 included),
// the program ends, the time limit passes or stop answers true, kills the
// group and whatever else of the tree is left. Standard output and error
// go into outputFile (dropped when empty); standard input is empty.
TProcessResult RunTreeAndWait(const std::string& program, const std::vector<std::string>& args,
                              const std::filesystem::path& workDir = {},
                              const std::filesystem::path& outputFile = {}, int32_t timeoutMs = -1,
                              bool keepUiAlive = false, const std::function<bool()>& stop = {});

// Starts program and does not wait; the child outlives this process. True
// when it started; pid (when given) receives its process id.
bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& workDir = {}, int64_t* pid = nullptr);
