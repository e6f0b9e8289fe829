#include "platform/Process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <system_error>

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
    r.Error = proc.errorString().toStdString();
  } else {
    r.ExitCode = proc.exitCode();
  }
  if (capture) r.Output += proc.readAll().toStdString();
  return r;
}

}  // namespace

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
