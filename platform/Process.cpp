#include "platform/Process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <system_error>
#include <utility>

#include "platform/Messages.h"

namespace {

QStringList ToQList(const std::vector<std::string>& args) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(args.size()));
  for (const std::string& a : args) list << QString::fromStdString(a);
  return list;
}

QString ToQPath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A relative program path means one below our own folder. The child starts
// in its working folder, where the same text would name another file.
QString ProgramPath(const std::string& program) {
  if (program.find('/') == std::string::npos || program.front() == '/')
    return QString::fromStdString(program);  // a PATH name, or absolute
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(program, ec);
  return QString::fromStdString(ec ? program : abs.string());
}

TProcessResult Run(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& workDir, const std::filesystem::path& outputFile,
                   bool capture, int32_t timeoutMs, bool keepUiAlive,
                   const std::function<bool()>& stop) {
  TProcessResult r;
  QProcess proc;
  proc.setProgram(ProgramPath(program));
  proc.setArguments(ToQList(args));
  if (!workDir.empty()) proc.setWorkingDirectory(ToQPath(workDir));
  proc.setProcessChannelMode(QProcess::MergedChannels);
  if (!outputFile.empty())
    proc.setStandardOutputFile(ToQPath(outputFile), QIODevice::Truncate);
  else if (!capture)
    proc.setStandardOutputFile(QProcess::nullDevice());
  proc.setStandardInputFile(QProcess::nullDevice());
  // A waited-for child never outlives its waiter: killed with this process
  // (kill -9 included), it would go on writing files nobody takes, beside
  // the run that replaces it.
  const pid_t waiter = getpid();
  proc.setChildProcessModifier([waiter] {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != waiter) _exit(127);
  });

  proc.start();
  if (!proc.waitForStarted(-1)) {
    r.Error = proc.errorString().toStdString();
    return r;
  }
  r.Started = true;

  QElapsedTimer clock;
  clock.start();
  bool finished = false;
  while (!finished) {
    if (stop && stop()) {
      proc.kill();
      proc.waitForFinished(-1);
      r.Stopped = true;
      r.Error = "stopped";
      if (capture) r.Output += proc.readAll().toStdString();
      return r;
    }
    int slice = keepUiAlive || stop ? 50 : -1;
    if (timeoutMs >= 0) {
      const qint64 left = timeoutMs - clock.elapsed();
      if (left <= 0) break;
      slice = slice < 0 ? static_cast<int>(left) : std::min<int>(slice, static_cast<int>(left));
    }
    finished = proc.waitForFinished(slice);
    // waitForFinished also returns false at once when the child has ended
    // before the call; the state tells the two apart.
    if (!finished && proc.state() == QProcess::NotRunning) finished = true;
    if (capture) r.Output += proc.readAll().toStdString();
    if (!finished && keepUiAlive) ProcessMessages();
  }
  if (!finished) {
    proc.kill();
    proc.waitForFinished(-1);
    r.TimedOut = true;
    r.Error = "time limit exceeded";
  } else if (proc.exitStatus() == QProcess::CrashExit) {
    r.Crashed = true;
    // After a crash the exit code is the number of the signal.
    r.Signal = proc.exitCode();
    r.Error = "ended by signal " + std::to_string(r.Signal);
  } else {
    r.ExitCode = proc.exitCode();
  }
  if (capture) r.Output += proc.readAll().toStdString();
  return r;
}

// The executable a program name stands for: a path as ProgramPath gives
// it, a bare name looked up on PATH; empty when there is none.
std::string ExecutablePath(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return ProgramPath(program).toStdString();
  const char* path = getenv("PATH");
  const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t from = 0;
  while (from <= dirs.size()) {
    const size_t to = std::min(dirs.find(':', from), dirs.size());
    const std::string dir = to > from ? dirs.substr(from, to - from) : ".";
    const std::string full = dir + "/" + program;
    struct stat st {};
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
      return full;
    from = to + 1;
  }
  return {};
}

// What follows runs in the keeper, a forked copy of a process with threads:
// system calls only, no allocation.

// The process numbers listed in /proc/<self>/task/<self>/children (the
// keeper has one thread); the number found, at most max.
size_t KeeperChildren(pid_t self, pid_t* out, size_t max) {
  char path[64] = "/proc/";
  char digits[16];
  size_t nd = 0;
  for (pid_t v = self; v > 0 && nd < sizeof digits; v /= 10) digits[nd++] = char('0' + v % 10);
  size_t at = strlen(path);
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = nd; i > 0; --i) path[at++] = digits[i - 1];
    const char* part = pass == 0 ? "/task/" : "/children";
    for (const char* c = part; *c; ++c) path[at++] = *c;
  }
  path[at] = 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[4096];
  size_t n = 0;
  pid_t cur = 0;
  ssize_t got;
  while ((got = read(fd, buf, sizeof buf)) > 0)
    for (ssize_t i = 0; i < got; ++i) {
      if (buf[i] >= '0' && buf[i] <= '9') {
        cur = cur * 10 + (buf[i] - '0');
      } else {
        if (cur > 0 && n < max) out[n++] = cur;
        cur = 0;
      }
    }
  if (cur > 0 && n < max) out[n++] = cur;
  close(fd);
  return n;
}

// Kills every process below the keeper: as a subreaper the keeper adopts
// the children of each one killed, so the walk goes on until it has no
// child left (or, should /proc not list them, gives up after a few seconds).
void KeeperEndTree() {
  const pid_t self = getpid();
  for (int turn = 0; turn < 500; ++turn) {
    pid_t kids[512];
    const size_t n = KeeperChildren(self, kids, 512);
    for (size_t i = 0; i < n; ++i) kill(kids[i], SIGKILL);
    int status = 0;
    pid_t r;
    while ((r = waitpid(-1, &status, WNOHANG)) > 0) {
    }
    if (r < 0 && errno == ECHILD) return;
    const struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

// Closes every descriptor of the keeper but the given ones (ascending):
// a keeper forked beside another one of another thread would otherwise hold
// that one's end of its starter's pipe and keep it from ever hearing that
// the starter died.
void KeeperCloseOthers(const int* keep, size_t n) {
  unsigned next = 3;
  for (size_t i = 0; i <= n; ++i) {
    const unsigned upto = i < n ? unsigned(keep[i]) : ~0U;
    if (upto > next) syscall(SYS_close_range, next, upto - 1, 0U);
    if (i < n) next = unsigned(keep[i]) + 1;
  }
}

[[noreturn]] void RunKeeper(const char* path, char* const* argv, const char* dir, int outFd,
                            int nullFd, int parentFd, int startFd) {
  {
    int keep[4] = {outFd, nullFd, parentFd, startFd};
    for (size_t i = 1; i < 4; ++i)
      for (size_t j = i; j > 0 && keep[j - 1] > keep[j]; --j) std::swap(keep[j - 1], keep[j]);
    KeeperCloseOthers(keep, 4);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &dfl, nullptr);
  sigaction(SIGPIPE, &dfl, nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // The program and what it starts form a process group of their own,
    // which the keeper ends as a whole.
    setpgid(0, 0);
    close(parentFd);
    dup2(nullFd, 0);
    dup2(outFd, 1);
    dup2(outFd, 2);
    int err = 0;
    if (dir && chdir(dir) != 0) err = errno;
    if (!err) {
      execv(path, argv);
      err = errno;
    }
    // The starter reads why the program did not start.
    const ssize_t w = write(startFd, &err, sizeof err);
    (void)w;
    _exit(127);
  }
  close(startFd);
  close(outFd);
  close(nullFd);
  if (child < 0) _exit(127);
  // Set on both sides of the fork: the group exists before anyone kills it.
  setpgid(child, child);
  int status = 0;
  bool ended = false;
  for (;;) {
    struct pollfd p = {parentFd, POLLIN, 0};
    // Readable or hung up: the starter is gone (it never writes).
    if (poll(&p, 1, 100) > 0 && p.revents) break;
    if (waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
  }
  // The program's group first (its members die at once, even those the
  // walk below would reach late), then whatever is left below the keeper.
  kill(-child, SIGKILL);
  KeeperEndTree();
  if (!ended) _exit(137);
  if (WIFSIGNALED(status)) {
    // End the same way, so that the starter sees the program's signal.
    const int sig = WTERMSIG(status);
    sigaction(sig, &dfl, nullptr);
    kill(getpid(), sig);
    _exit(128 + sig);
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

}  // namespace

TProcessResult RunTreeAndWait(const std::string& program, const std::vector<std::string>& args,
                              const std::filesystem::path& workDir,
                              const std::filesystem::path& outputFile, int32_t timeoutMs,
                              bool keepUiAlive, const std::function<bool()>& stop) {
  TProcessResult r;
  const std::string path = ExecutablePath(program);
  if (path.empty()) {
    r.Error = "the program " + program + " was not found";
    return r;
  }
  // Everything the keeper and the program need is made before the fork.
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string dir = workDir.string();
  const int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
  const int outFd = outputFile.empty()
                        ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                        : open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int parentPipe[2] = {-1, -1}, startPipe[2] = {-1, -1};
  auto closeAll = [&] {
    for (int fd : {nullFd, outFd, parentPipe[0], parentPipe[1], startPipe[0], startPipe[1]})
      if (fd >= 0) close(fd);
  };
  if (nullFd < 0 || outFd < 0 || pipe2(parentPipe, O_CLOEXEC) != 0 ||
      pipe2(startPipe, O_CLOEXEC) != 0) {
    r.Error = std::string("the program cannot be started: ") + strerror(errno);
    closeAll();
    return r;
  }
  const pid_t keeper = fork();
  if (keeper == 0) {
    close(parentPipe[1]);
    close(startPipe[0]);
    RunKeeper(path.c_str(), argv.data(), dir.empty() ? nullptr : dir.c_str(), outFd, nullFd,
              parentPipe[0], startPipe[1]);
  }
  if (keeper < 0) {
    r.Error = std::string("the program cannot be started: ") + strerror(errno);
    closeAll();
    return r;
  }
  // Our end of parentPipe stays open while we wait: its closing, by our end
  // or our death, tells the keeper to end the tree.
  for (int fd : {nullFd, outFd, parentPipe[0], startPipe[1]}) close(fd);
  int err = 0;
  ssize_t got;
  while ((got = read(startPipe[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  close(startPipe[0]);
  int status = 0;
  if (timeoutMs < 0 && !keepUiAlive && !stop) {
    while (waitpid(keeper, &status, 0) < 0 && errno == EINTR) {
    }
  } else {
    // Closing our end of the pipe makes the keeper end the tree and itself.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      const pid_t w = waitpid(keeper, &status, WNOHANG);
      if (w == keeper || (w < 0 && errno != EINTR)) break;
      const bool stopped = stop && stop();
      const bool late = timeoutMs >= 0 && clock.elapsed() >= timeoutMs;
      if (stopped || late) {
        close(parentPipe[1]);
        parentPipe[1] = -1;
        while (waitpid(keeper, &status, 0) < 0 && errno == EINTR) {
        }
        r.Started = got != sizeof err;
        r.Stopped = stopped;
        r.TimedOut = !stopped;
        r.Error = stopped ? "stopped" : "time limit exceeded";
        return r;
      }
      if (keepUiAlive) ProcessMessages();
      const struct timespec pause = {0, 20 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
  if (parentPipe[1] >= 0) close(parentPipe[1]);
  if (got == sizeof err) {
    r.Error = "the program " + program + " cannot be started: " + strerror(err);
    return r;
  }
  r.Started = true;
  if (WIFSIGNALED(status)) {
    r.Crashed = true;
    r.Signal = WTERMSIG(status);
    r.Error = "ended by signal " + std::to_string(r.Signal);
  } else {
    r.ExitCode = WEXITSTATUS(status);
  }
  return r;
}

TProcessResult RunAndWait(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& workDir,
                          const std::filesystem::path& outputFile, int32_t timeoutMs,
                          bool keepUiAlive, const std::function<bool()>& stop) {
  return Run(program, args, workDir, outputFile, false, timeoutMs, keepUiAlive, stop);
}

TProcessResult RunAndCapture(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& workDir, int32_t timeoutMs) {
  return Run(program, args, workDir, {}, true, timeoutMs, false, {});
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& workDir, int64_t* pid) {
  qint64 id = 0;
  const bool ok = QProcess::startDetached(ProgramPath(program), ToQList(args),
                                          workDir.empty() ? QString() : ToQPath(workDir), &id);
  if (ok && pid) *pid = id;
  return ok;
}
