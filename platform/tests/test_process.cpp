#include "platform/Process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <thread>

#include "TestUtil.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

const std::string kProg = VX_PLATFORM_TESTPROG;

TEST(ProcessTest, ExitCodeArgumentsAndOutputFile) {
  TTempDir dir;
  const fs::path out = dir / "out.txt";
  WriteFileBytes(out, "old contents that must go\n");
  // Texts a shell would act on reach the program as they are.
  const std::vector<std::string> args = {"3", "two words", "$HOME", "a;rm -rf x", "\"q\"", "*", ""};
  const fs::path before = fs::current_path();
  TProcessResult r = RunAndWait(kProg, args, dir.Path(), out, 10000);
  EXPECT_EQ(fs::current_path(), before);  // our own folder never changes
  ASSERT_TRUE(r.Started) << r.Error;
  EXPECT_FALSE(r.TimedOut);
  EXPECT_FALSE(r.Crashed);
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_FALSE(r.Ok());
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadTextLines(out, lines));
  const std::vector<std::string> want = {"cwd=" + fs::canonical(dir.Path()).string(),
                                         "arg=two words",
                                         "arg=$HOME",
                                         "arg=a;rm -rf x",
                                         "arg=\"q\"",
                                         "arg=*",
                                         "arg=",
                                         "to stderr"};
  EXPECT_EQ(lines, want);

  r = RunAndWait(kProg, {"0"});
  EXPECT_TRUE(r.Ok());

  // A relative program path is taken from our folder, not the child's.
  const std::string rel = fs::relative(kProg, fs::current_path()).string();
  ASSERT_NE(rel.find('/'), std::string::npos);
  r = RunAndWait(rel, {"0"}, dir.Path());
  EXPECT_TRUE(r.Ok()) << rel << ": " << r.Error;
}

TEST(ProcessTest, CapturedOutput) {
  TProcessResult r = RunAndCapture(kProg, {"0", "hello"});
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(SplitLines(r.Output).at(1), "arg=hello");
  EXPECT_EQ(SplitLines(r.Output).back(), "to stderr");
}

TEST(ProcessTest, FailuresAreReported) {
  TTempDir dir;
  TProcessResult r = RunAndWait((dir / "no-such-program").string(), {});
  EXPECT_FALSE(r.Started);
  EXPECT_FALSE(r.Ok());
  EXPECT_NE(r.Error, "");

  r = RunAndWait(kProg, {"0"}, dir / "no-such-folder");
  EXPECT_FALSE(r.Started);

  r = RunAndWait(kProg, {"0"}, {}, dir / "no-such-folder/out.txt");
  EXPECT_FALSE(r.Started);  // an output file that cannot be made
  EXPECT_NE(r.Error, "");

  r = RunAndWait(kProg, {"crash"});
  ASSERT_TRUE(r.Started);
  EXPECT_TRUE(r.Crashed);
  EXPECT_FALSE(r.Ok());

  QElapsedTimer t;
  t.start();
  r = RunAndWait(kProg, {"sleep", "20000"}, {}, {}, 300);
  EXPECT_TRUE(r.TimedOut);
  EXPECT_FALSE(r.Ok());
  EXPECT_LT(t.elapsed(), 5000);
}

TEST(ProcessTest, WaitingCanKeepTheMessageLoopRunning) {
  EnsureCoreApp();
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  TProcessResult r = RunAndWait(kProg, {"sleep", "400"}, {}, {}, 10000, true);
  EXPECT_TRUE(r.Ok()) << r.Error;
  EXPECT_GE(ticks, 3);
  ticks = 0;
  r = RunAndWait(kProg, {"sleep", "200"});
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(ticks, 0);  // a plain wait runs nothing else
}

// A caller's stop ends the wait at once, the child killed and the result
// marked stopped; without a stop the same child runs to its end.
TEST(ProcessTest, AStopKillsTheChildAndEndsTheWait) {
  QElapsedTimer clock;
  clock.start();
  TProcessResult r = RunAndWait(kProg, {"sleep", "20000"}, {}, {}, -1, false,
                                [&] { return clock.elapsed() > 200; });
  EXPECT_TRUE(r.Started);
  EXPECT_TRUE(r.Stopped);
  EXPECT_FALSE(r.Ok());
  EXPECT_LT(clock.elapsed(), 10000);
  r = RunAndWait(kProg, {"sleep", "100"}, {}, {}, -1, false, [] { return false; });
  EXPECT_FALSE(r.Stopped);
  EXPECT_TRUE(r.Ok()) << r.Error;
}

// A program run below the keeper: its exit code, its output in the file,
// its crash; a program that is not there does not start; and what it left
// running in a session of its own is killed when it ends.
TEST(ProcessTest, ATreeRunEndsWithEveryProcessItStarted) {
  TTempDir dir;
  const fs::path out = dir / "out.txt";
  TProcessResult r = RunTreeAndWait("sh", {"-c", "echo two words; exit 3"}, dir.Path(), out);
  EXPECT_TRUE(r.Started) << r.Error;
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_EQ(SlurpFile(out), "two words\n");
  r = RunTreeAndWait("sh", {"-c", "kill -SEGV $$"});
  EXPECT_TRUE(r.Started);
  EXPECT_TRUE(r.Crashed);
  r = RunTreeAndWait((dir / "no-such-program").string(), {});
  EXPECT_FALSE(r.Started);
  EXPECT_FALSE(r.Error.empty());
  // The orphan in its own session: its number written, then the shell ends.
  r = RunTreeAndWait("sh", {"-c", "setsid sleep 60 & echo $! > left.pid"}, dir.Path());
  EXPECT_TRUE(r.Ok()) << r.Error;
  const pid_t left = pid_t(std::stol(SlurpFile(dir / "left.pid")));
  ASSERT_GT(left, 0);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    const std::string stat = SlurpFile(fs::path("/proc") / std::to_string(left) / "stat");
    const size_t close = stat.rfind(')');
    gone = close == std::string::npos || stat[close + 2] == 'Z';
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone);
  if (!gone) kill(left, SIGKILL);
}

// A process number is gone (or only a zombie) within about five seconds.
bool Gone(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    const std::string stat = SlurpFile(fs::path("/proc") / std::to_string(pid) / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || stat[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A tree run that the caller stops, or whose time runs out, ends at once
// with the program's whole group: a grandchild in the program's group
// dies with it. The wait lets the message loop run when asked, and the
// program runs in a group of its own.
TEST(ProcessTest, AStoppedOrLateTreeRunEndsTheWholeGroup) {
  EnsureCoreApp();
  TTempDir dir;
  struct TCase {
    int32_t timeoutMs;
    bool stop;
  };
  // The times leave the shell room to write its files on a loaded machine.
  for (const TCase c : {TCase{1500, false}, TCase{-1, true}}) {
    SCOPED_TRACE(c.stop ? "stopped" : "late");
    fs::remove(dir / "child.pid");
    QElapsedTimer clock;
    clock.start();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    const TProcessResult r = RunTreeAndWait(
        "sh", {"-c", "sleep 60 & echo $! > child.pid; echo $$ $(ps -o pgid= $$) > me; wait"},
        dir.Path(), {}, c.timeoutMs, true, [&] { return c.stop && clock.elapsed() > 1500; });
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(r.Stopped, c.stop);
    EXPECT_EQ(r.TimedOut, !c.stop);
    EXPECT_FALSE(r.Ok());
    EXPECT_GT(ticks, 0);  // the message loop ran during the wait
    const std::string me = SlurpFile(dir / "me");
    int shell = 0, group = 0;
    ASSERT_EQ(std::sscanf(me.c_str(), "%d %d", &shell, &group), 2) << me;
    EXPECT_EQ(shell, group);  // a group of its own
    const pid_t child = pid_t(std::stol(SlurpFile(dir / "child.pid")));
    ASSERT_GT(child, 0);
    const bool gone = Gone(child);
    EXPECT_TRUE(gone);
    if (!gone) kill(child, SIGKILL);
  }
}

// Tree runs of two threads at once: the keeper of the later one holds
// nothing of the earlier one's, so stopping the earlier one does not wait
// for the later one to end.
TEST(ProcessTest, TreeRunsOfTwoThreadsEndApart) {
  QElapsedTimer clock;
  clock.start();
  qint64 firstEnded = -1;
  std::thread first([&] {
    const TProcessResult r =
        RunTreeAndWait("sleep", {"30"}, {}, {}, -1, false, [&] { return clock.elapsed() > 500; });
    EXPECT_TRUE(r.Stopped);
    firstEnded = clock.elapsed();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const TProcessResult r = RunTreeAndWait("sleep", {"4"});
  EXPECT_TRUE(r.Ok()) << r.Error;
  first.join();
  EXPECT_GE(firstEnded, 500);
  EXPECT_LT(firstEnded, 3000);
}

TEST(ProcessTest, DetachedChildRunsOnItsOwn) {
  TTempDir dir;
  int64_t pid = 0;
  ASSERT_TRUE(StartDetached(kProg, {"touch", "marker.txt"}, dir.Path(), &pid));
  EXPECT_GT(pid, 0);
  for (int i = 0; i < 100 && !fs::exists(dir / "marker.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(dir / "marker.txt"));  // written in its working folder
  EXPECT_FALSE(StartDetached((dir / "no-such-program").string(), {}));
}

}  // namespace
