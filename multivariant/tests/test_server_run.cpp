// The run of a multi-variant project through the calculation server: the
// job file netjob.txt as the project writes it and the server reads it,
// the server's checks of a job, and pendulum projects computed by
// vxcserver whose experiments swing with the exact period of their rods.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/NetJob.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "multivariant/tests/PendulumProject.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"
#include "railway/tests/RailModelSupport.h"
#include "sim/shell/ShellState.h"

namespace fs = std::filesystem;

// The flushes to disk of the program's writes (counted in test_families.cpp).
extern std::atomic<int> FlushCount;

namespace {

// The local socket of the project needs an event loop.
void EnsureApplication() {
  static int Argc = 1;
  static char Name[] = "vx_multivariant_tests";
  static char* Argv[] = {Name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(Argc, Argv);
}

const std::string& ServerProgram() {
  static const std::string P = (fs::path(VX_BUILD_ROOT) / "bin" / "vxcserver").string();
  return P;
}

void Touch(const fs::path& F) { std::ofstream(F) << "x\n"; }

// The state letter of a process from /proc/<pid>/stat; 0 when it is gone.
char ServerTestProcessState(pid_t Pid) {
  const std::string S = ReadAll(fs::path("/proc") / std::to_string(Pid) / "stat");
  const size_t Close = S.rfind(')');
  return Close == std::string::npos || Close + 2 >= S.size() ? 0 : S[Close + 2];
}

// The processes of Tree still running (neither gone nor zombies).
std::vector<pid_t> ServerTestAlive(const std::vector<pid_t>& Tree) {
  std::vector<pid_t> A;
  for (pid_t Q : Tree)
    if (const char S = ServerTestProcessState(Q); S != 0 && S != 'Z') A.push_back(Q);
  return A;
}

// Every process below Top, found through the parent numbers in /proc.
std::vector<pid_t> ServerTestDescendants(pid_t Top) {
  std::vector<std::pair<pid_t, pid_t>> All;  // process, parent
  std::error_code Ec;
  for (const auto& E : fs::directory_iterator("/proc", Ec)) {
    const std::string N = E.path().filename().string();
    if (N.empty() || !std::all_of(N.begin(), N.end(), ::isdigit)) continue;
    const std::string S = ReadAll(E.path() / "stat");
    const size_t Close = S.rfind(')');
    if (Close == std::string::npos) continue;
    std::istringstream In(S.substr(Close + 2));
    char State = 0;
    long Parent = 0;
    if (In >> State >> Parent) All.emplace_back(pid_t(std::stol(N)), pid_t(Parent));
  }
  std::vector<pid_t> Tree = {Top};
  for (size_t i = 0; i < Tree.size(); ++i)
    for (const auto& [Pid, Parent] : All)
      if (Parent == Tree[i]) Tree.push_back(Pid);
  Tree.erase(Tree.begin());
  return Tree;
}

class NetJobTest : public TFolderBatchTest {
 protected:
  void SetUp() override {
    TFolderBatchTest::SetUp();
    P.SetProjectFolder(Root / "proj");
    fs::create_directories(Root / "proj" / "fam");
    for (const char* N : {"VxTask.so", "input.dat"}) Touch(Root / "proj" / "fam" / N);
    F = P.AddFamily();
    F->SetFolder("fam");
  }
  fs::path Dir() const { return Root / "proj" / "fam"; }
  TMultiVariantCalculation P;
  TFamily* F = nullptr;
};

// Without .icf, .var, .xv and .fin: two blanks before /fvxoutput.txt and one
// output; with all of them the optional files follow in their order without
// gaps, a posted file that does not exist is listed, the .var comes last
// and three outputs end with vxoutput.txt. The text reads back the same.
TEST_F(NetJobTest, SectionsFollowTheFilesOfTheFamily) {
  TNetJob Job;
  Job.Models.push_back(NetJobModelOfFamily(*F, false));
  for (const char* N :
       {"MassIndx.txt", "inpgraph.dat", "fam.icf", "fam.var", "fam.xv", "fam.fin", "fam.chc"})
    Touch(Dir() / N);
  F->PostedFiles = {"wind.dat"};
  Job.Models.push_back(NetJobModelOfFamily(*F, false));
  Job.Models.push_back(NetJobModelOfFamily(*F, true));
  Job.Socket = "vxcserver-1-ab";
  Job.JobId = "ab12";
  const std::string D = Dir().string() + "/";
  const std::string Ins =
      "InFile1=VxTask.so\r\nInFile2=input.dat\r\nInFile3=inpgraph.dat\r\n"
      "InFile4=MassIndx.txt\r\nInFile5=fam.icf\r\nInFile6=fam.xv\r\nInFile7=fam.fin\r\n"
      "InFile8=fam.chc\r\nInFile9=wind.dat\r\nInFile10=fam.var\r\n";
  const std::string Expected =
      "[Model1]\r\nCmdLine=vxsimul fam /s  /fvxoutput.txt /b\r\nModelDir=" + D +
      "\r\nInFile1=VxTask.so\r\nInFile2=input.dat\r\nOutFile1=vxoutput.txt\r\n"
      "[Model2]\r\nCmdLine=vxsimul fam /s /cfam.icf /vfam.var /ifam.xv /efam.fin  "
      "/fvxoutput.txt /b\r\nModelDir=" +
      D + "\r\n" + Ins +
      "OutFile1=fam.sgr\r\nOutFile2=fam.tgr\r\nOutFile3=vxoutput.txt\r\n"
      "[Model3]\r\nCmdLine=vxsimul fam /s /cfam.icf /vfam.var /ifam.xv /efam.fin /xfam  "
      "/fvxoutput.txt /b\r\nModelDir=" +
      D + "\r\n" + Ins +
      "OutFile1=fam.sgr\r\nOutFile2=fam.tgr\r\nOutFile3=fam.xva\r\nOutFile4=fam.xvp\r\n"
      "OutFile5=vxoutput.txt\r\n"
      "[Server]\r\nSocket=vxcserver-1-ab\r\nJob=ab12\r\n";
  EXPECT_EQ(NetJobText(Job), Expected);

  std::ofstream(Root / "netjob.txt", std::ios::binary) << Expected;
  TNetJob Back;
  std::string Error;
  ASSERT_TRUE(ReadNetJob(Root / "netjob.txt", Back, Error)) << Error;
  EXPECT_EQ(NetJobText(Back), Expected);
}

TEST_F(NetJobTest, AJobThatCannotBeReadIsRefusedWithItsReason) {
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"", "no section [Model1]"},
      {"[Server]\nSocket=x\n", "no section [Model1]"},
      {"[Model1]\nCmdLine=vxsimul fam /s\nInFile1=a\nInFile3=b\n", "gaps"},
      {"[Model2]\nCmdLine=vxsimul fam /s\n", "out of order"},
      {"[Model1]\ngarbage\n", "is no key"},
  };
  for (const auto& [Text, Why] : Cases) {
    SCOPED_TRACE(Text);
    std::ofstream(Root / "netjob.txt", std::ios::binary | std::ios::trunc) << Text;
    TNetJob J;
    std::string Error;
    EXPECT_FALSE(ReadNetJob(Root / "netjob.txt", J, Error));
    EXPECT_NE(Error.find(Why), std::string::npos) << Error;
  }
  TNetJob J;
  std::string Error;
  EXPECT_FALSE(ReadNetJob(Root / "none.txt", J, Error));
  EXPECT_NE(Error.find("cannot be read"), std::string::npos);
}

// The command line is only ever split into the program, the family folder
// and switches of the simulation program with plain file names.
TEST(ServerCmdLine, OnlyTheSimulationProgramWithItsSwitchesIsAccepted) {
  struct TCase {
    std::string Line, Folder;
    bool Ok;
    std::vector<std::string> Switches;
  };
  const std::vector<TCase> Cases = {
      {"vxsimul fam /s  /fvxoutput.txt /b", "fam", true, {"/Fvxoutput.txt"}},
      {"vxsimul.exe a $x b /s /ca $x b.icf /xa $x b  /fvxoutput.txt /b",
       "a $x b",
       true,
       {"/Ca $x b.icf", "/Xa $x b", "/Fvxoutput.txt"}},
      {"sh -c 'rm -rf /' fam /s /fvxoutput.txt /b", "fam", false, {}},
      {"vxsimul other /s /fvxoutput.txt /b", "fam", false, {}},
      {"vxsimul fam; touch x /s /fvxoutput.txt /b", "fam", false, {}},
      {"vxsimul fam /s /c../x.icf /fvxoutput.txt /b", "fam", false, {}},
      {"vxsimul fam /s /p1.par /fvxoutput.txt /b", "fam", false, {}},
      {"vxsimul fam /s /q /qfam.chc /fvxoutput.txt /b",
       "fam",
       true,
       {"/Q", "/Qfam.chc", "/Fvxoutput.txt"}},
      {"vxsimul fam /s /q../fam.chc /fvxoutput.txt /b", "fam", false, {}},
      {"vxsimul fam /s /b", "fam", false, {}},
      {"vxsimul fam /s /f /b", "fam", false, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Line);
    std::vector<std::string> S;
    std::string Out;
    const std::string Why = CheckServerCmdLine(C.Line, C.Folder, S, Out);
    EXPECT_EQ(Why.empty(), C.Ok) << Why;
    if (C.Ok) {
      EXPECT_EQ(S, C.Switches);
      EXPECT_EQ(Out, "vxoutput.txt");
    }
  }
}

// A quoted text of the job: whole up to 80 bytes, else its first 80 with
// the length given; bytes that do not print as \xNN.
TEST(ServerCmdLine, QuotedTextsGiveTheirLengthAndShowBytesThatDoNotPrint) {
  const std::string X80(80, 'X');
  const struct {
    std::string Text;
    size_t Length;
    std::string Quoted;
  } Cases[] = {
      {"abc", std::string::npos, "\"abc\""},
      {std::string("a\0b", 3), std::string::npos, "\"a\\x00b\""},
      {"\x1b[2J\x7f", std::string::npos, "\"\\x1b[2J\\x7f\""},
      {X80, std::string::npos, "\"" + X80 + "\""},
      {std::string(100, 'X'), 70008, "\"" + X80 + "...\" (70008 bytes)"},
      {X80 + "Y", std::string::npos, "\"" + X80 + "...\" (81 bytes)"},
  };
  for (const auto& C : Cases) EXPECT_EQ(QuoteJobText(C.Text, C.Length), C.Quoted);
}

// Paths of the job lead nowhere outside the family folder: such a family
// is refused and each of its experiments fails with the reason in its
// <n>.txt, without a run; a listed input that is missing fails the
// experiment with its name.
TEST_F(NetJobTest, PathsOutsideTheFamilyFolderRefuseTheFamily) {
  Touch(Dir() / "3.par");
  Touch(Dir() / "4.par");
  Touch(Dir() / "4.txt");  // finished already
  const TNetJobModel Good = NetJobModelOfFamily(*F, false);
  struct TCase {
    std::string Name;
    TNetJobModel M;
    std::string Why;
  };
  std::vector<TCase> Cases;
  Cases.push_back({"passwd", Good, "../../etc/passwd"});
  Cases.back().M.InFiles.push_back("../../etc/passwd");
  Cases.push_back({"absolute output", Good, "/tmp/out.sgr"});
  Cases.back().M.OutFiles.insert(Cases.back().M.OutFiles.begin(), "/tmp/out.sgr");
  // The part of a reason's text after its first argument.
  auto After = [](int32_t Text) {
    const std::string F = LoadString(Text);
    const std::string Tail = F.substr(F.find("%s") + 2);
    return Tail.substr(0, Tail.find("%s"));
  };
  Cases.push_back({"NUL in a name", Good, "\"wind\\x00/../../../etc/passwd\"" + After(92006)});
  Cases.back().M.InFiles.push_back(std::string("wind") + '\0' + "/../../../etc/passwd");
  Cases.push_back({"command", Good, FormatText(LoadString(92003), {"\"/z\""})});
  Cases.back().M.CmdLine = "vxsimul fam /s /z /fvxoutput.txt /b";
  Cases.push_back({"missing input", Good, "\"wind.dat\"" + After(92007)});
  Cases.back().M.InFiles.push_back("wind.dat");
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TNetJob Job;
    Job.Models = {C.M};
    const std::vector<TServerRun> Runs = PendingServerRuns(Job, Root / "proj");
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0].Number, 3);
    // A run would fail with another reason: /bin/true leaves no output.
    EXPECT_FALSE(RunServerExperiment(Runs[0], "/bin/true"));
    const std::string T = ReadAll(Dir() / "3.txt");
    EXPECT_TRUE(T.starts_with(LoadString(871) + " ")) << T;
    EXPECT_NE(T.find(C.Why), std::string::npos) << T;
    std::string Text;
    EXPECT_TRUE(ReadServerOutput(Dir() / "3.txt", Text));
    fs::remove(Dir() / "3.txt");
  }
  // A folder outside the project folder holds no experiment of the job.
  for (const std::string& D : {(Root / "elsewhere/").string(), std::string("fam/"),
                               (Root / "proj" / ".." / "proj" / "fam" / ".." / "..").string()}) {
    SCOPED_TRACE(D);
    fs::create_directories(Root / "elsewhere");
    Touch(Root / "elsewhere" / "1.par");
    TNetJob Job;
    Job.Models = {Good};
    Job.Models[0].ModelDir = D;
    const std::vector<TServerRun> Runs = PendingServerRuns(Job, Root / "proj");
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0].Number, 0);
    EXPECT_EQ(Runs[0].Refused, FormatText(LoadString(92005), {QuoteJobText(D)}));
  }
  // A missing output file is a failed experiment, not a clean one.
  std::string Text;
  EXPECT_TRUE(ReadServerOutput(Dir() / "9.txt", Text));
  EXPECT_FALSE(Text.empty());
}

// Every refusal of a job file by the server names the file and the line it
// stands on: a line that is no section or key, a key its section does not
// have (an unknown key is refused, not passed over), the family's folder
// outside the project, a file name that is no plain name, and each fault of
// the command line. What vxcserver says (its output, and the failed
// experiment's <n>.txt that the project's protocol shows) holds
// "<netjob.txt>, строка <n>: ".
TEST_F(NetJobTest, EveryRefusalOfAJobNamesItsFileAndLine) {
  TNetJob Job;
  Job.Models = {NetJobModelOfFamily(*F, false)};
  Job.Socket = "vxcserver-none-" + std::to_string(getpid());
  Job.JobId = "j2";
  const std::string Good = NetJobText(Job);
  struct TCase {
    std::string Name, Old, New;
  };
  const std::vector<TCase> Cases = {
      {"an unknown key of a family", "ModelDir=", "Bogus=1\r\nModelDir="},
      {"an unknown key of the server", "Job=", "Jobs=3\r\nJob="},
      {"an unknown section", "[Server]", "[Servers]"},
      {"a key before every section", "[Model1]", "CmdLine=vxsimul\r\n[Model1]"},
      {"a line that is no key", "ModelDir=", "ModelDir\r\nModelDir="},
      {"the family's folder outside the project", "ModelDir=" + Dir().string(),
       "ModelDir=" + (Root / "elsewhere").string()},
      {"an input that is no plain name", "InFile2=input.dat", "InFile2=../input.dat"},
      {"an output that is no plain name", "OutFile1=vxoutput.txt", "OutFile1=/tmp/vxoutput.txt"},
      {"another program", "CmdLine=vxsimul", "CmdLine=sh"},
      {"another folder", "CmdLine=vxsimul fam", "CmdLine=vxsimul other"},
      {"more than switches", "CmdLine=vxsimul fam /s", "CmdLine=vxsimul fam extra /s"},
      {"a switch refused", "CmdLine=vxsimul fam /s", "CmdLine=vxsimul fam /s /z"},
      {"no output switch", " /fvxoutput.txt", ""},
  };
  fs::create_directories(Root / "elsewhere");
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const size_t At = Good.find(C.Old);
    ASSERT_NE(At, std::string::npos) << C.Old;
    std::string Text = Good;
    Text.replace(At, C.Old.size(), C.New);
    const fs::path File = Root / "proj" / "netjob.txt";
    std::ofstream(File, std::ios::binary | std::ios::trunc) << Text;
    // The line of the change (of the line a change puts first).
    const size_t Line =
        1 + size_t(std::count(Text.begin(), Text.begin() + std::ptrdiff_t(At), '\n'));
    fs::remove(Dir() / "1.txt");
    Touch(Dir() / "1.par");
    const TProcessResult R = RunAndWait(ServerProgram(), {File.string(), "--simul", "/bin/true"},
                                        {}, Root / "out.txt", 60000);
    ASSERT_TRUE(R.Started);
    EXPECT_NE(R.ExitCode, 0);
    const std::string Said = ReadAll(Root / "out.txt") + ReadAll(Dir() / "1.txt");
    const std::string Place = File.string() + ", line " + std::to_string(Line) + ": ";
    const std::string Placed =
        FormatText(LoadString(92023), {File.string(), std::to_string(Line), ""});
    EXPECT_TRUE(Said.find(Place) != std::string::npos || Said.find(Placed) != std::string::npos)
        << Placed << "\n"
        << Said;
  }
}

// A job the server cannot read still ends with "job ended" on the
// project's socket, and the server exits with a code other than 0.
TEST_F(NetJobTest, AnUnreadableJobStillEndsTheJob) {
  EnsureApplication();
  QLocalServer L;
  ASSERT_TRUE(L.listen(QString::fromStdString("vxcserver-test-" + std::to_string(getpid()))));
  std::string Received;
  QObject::connect(&L, &QLocalServer::newConnection, [&]() {
    while (QLocalSocket* S = L.nextPendingConnection())
      QObject::connect(S, &QLocalSocket::readyRead,
                       [&Received, S]() { Received += S->readAll().toStdString(); });
  });
  std::ofstream(Root / "netjob.txt", std::ios::binary)
      << "[Server]\r\nSocket=" << L.serverName().toStdString() << "\r\nJob=j1\r\n";
  const TProcessResult R = RunAndWait(ServerProgram(), {(Root / "netjob.txt").string()}, {},
                                      Root / "out.txt", 60000, true);
  ASSERT_TRUE(R.Started);
  EXPECT_NE(R.ExitCode, 0);
  QElapsedTimer T;
  T.start();
  while (Received.empty() && T.elapsed() < 5000) QCoreApplication::processEvents();
  // Over a connection that introduces itself as the job's link.
  EXPECT_EQ(Received, LinkLine("j1") + "j1 65536 0 0\n");
  EXPECT_NE(ReadAll(Root / "out.txt").find("job ended"), std::string::npos);

  // Nobody listens any more: the server computes on and ends, its
  // experiments' outcome in their files.
  Touch(Dir() / "1.par");
  TNetJob Job;
  Job.Models = {NetJobModelOfFamily(*F, false)};
  Job.Socket = L.serverName().toStdString() + "-gone";
  std::ofstream(Root / "proj" / "netjob.txt", std::ios::binary) << NetJobText(Job);
  const TProcessResult G =
      RunAndWait(ServerProgram(), {(Root / "proj" / "netjob.txt").string(), "--simul", "/bin/true"},
                 {}, Root / "out.txt", 60000);
  EXPECT_EQ(G.ExitCode, 1);
  EXPECT_NE(ReadAll(Dir() / "1.txt").find(FormatText(LoadString(92009), {"\"vxoutput.txt\""})),
            std::string::npos)
      << ReadAll(Dir() / "1.txt");
}

// A server's scratch folders carry its process id: the next server removes
// those of servers that no longer run, and leaves a running server's and
// folders of other names alone.
TEST_F(NetJobTest, TheScratchFoldersOfEndedServersGoAtTheNextStart) {
  const pid_t Gone = fork();
  ASSERT_GE(Gone, 0);
  if (Gone == 0) _exit(0);
  ASSERT_EQ(waitpid(Gone, nullptr, 0), Gone);
  // A temporary folder of the test's own: the servers of other tests and
  // processes leave theirs elsewhere.
  const char* OwnTmp = getenv("TMPDIR");
  const std::string SavedTmp = OwnTmp ? OwnTmp : "";
  fs::create_directories(Root / "tmp");
  setenv("TMPDIR", (Root / "tmp").c_str(), 1);
  EXPECT_EQ(ScratchParent(), Root / "tmp");
  const std::string Tag = "_" + Root.filename().string();
  const fs::path Stale = ScratchParent() / ("vxcserver_" + std::to_string(Gone) + Tag);
  const fs::path Alive = ScratchParent() / ("vxcserver_" + std::to_string(getpid()) + Tag);
  const fs::path Other = ScratchParent() / ("vxcserver" + Tag);
  for (const fs::path& P : {Stale, Alive, Other}) {
    fs::create_directories(P / "pend");
    std::ofstream(P / "pend" / "1.par") << "l = 1\n";
  }
  const TProcessResult R =
      RunAndWait(ServerProgram(), {(Root / "missing.txt").string()}, {}, Root / "out.txt", 60000);
  EXPECT_EQ(R.ExitCode, 2);
  EXPECT_FALSE(fs::exists(Stale));
  EXPECT_TRUE(fs::exists(Alive / "pend" / "1.par"));
  EXPECT_TRUE(fs::exists(Other / "pend" / "1.par"));
  EXPECT_NE(ReadAll(Root / "out.txt").find("1 scratch folders of ended servers removed"),
            std::string::npos)
      << ReadAll(Root / "out.txt");
  if (OwnTmp)
    setenv("TMPDIR", SavedTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

class ServerRunTest : public ProjectRunTest {
 protected:
  void SetUp() override {
    ProjectRunTest::SetUp();
    EnsureApplication();
  }
  // Runs the project on the server and waits until it leaves the running
  // state.
  static bool RunAndWaitForServer(TMultiVariantCalculation& P, int32_t Jobs,
                                  const std::string& Hosts = {}) {
    P.ServerProgram = ServerProgram();
    P.ServerJobs = Jobs;
    P.ServerHostFile = Hosts;
    P.ClusterCalculation = true;
    if (!P.RunOnServer()) return false;
    QElapsedTimer T;
    T.start();
    while (P.Running && T.elapsed() < 300000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !P.Running;
  }
  static std::vector<std::string> Entries(const TMultiVariantCalculation& P) {
    std::vector<std::string> E;
    for (const TStored& S : ReadProgressFile(P.ProjectFolder / "progress.xml"))
      E.push_back(S.Family + "|" + S.FileName + "|" + std::to_string(S.Values.at("l")));
    std::sort(E.begin(), E.end());
    return E;
  }
  // A host list of GNU parallel naming this machine twice.
  std::string LocalHosts() const {
    std::ofstream(Root / "hosts") << ":\n:\n";
    return (Root / "hosts").string();
  }
};

// The numbers of the experiments of Family that the protocol lines say the
// server computed.
std::set<std::string> SaidComputed(const TStrings& Lines, const std::string& Family) {
  const std::string Form = FormatText(LoadString(20409), {Family, "@"});
  const std::string Before = Form.substr(0, Form.find('@'));
  std::set<std::string> N;
  for (const std::string& L : Lines)
    if (L.starts_with(Before)) {
      const size_t End = L.find_first_not_of("0123456789", Before.size());
      N.insert(L.substr(Before.size(), End - Before.size()));
    }
  return N;
}

TStrings ReadLinesOf(const fs::path& File) {
  TStrings L;
  std::istringstream In(ReadAll(File));
  for (std::string S; std::getline(In, S);) L.push_back(S);
  return L;
}

std::set<std::string> StoredNumbers(const fs::path& Progress) {
  std::set<std::string> N;
  for (const TStored& E : ReadProgressFile(Progress)) N.insert(E.FileName);
  return N;
}

// A protocol memo that looks at the disk as each line is said: an experiment
// said computed must be in progress.xml already, or a program killed right
// after the line would leave it said and not stored.
class TStoreCheckingMemo : public TProtocolMemo {
 public:
  explicit TStoreCheckingMemo(fs::path AProgress) : Progress(std::move(AProgress)) {}
  void SetLines(const TStrings&) override {}
  void AddLine(const std::string& Line) override {
    for (const std::string& N : SaidComputed({Line}, "pend")) {
      Said.insert(N);
      if (!StoredNumbers(Progress).count(N)) SaidBeforeStored.insert(N);
    }
  }
  fs::path Progress;
  std::set<std::string> Said, SaidBeforeStored;
};

// Eight experiments reported by four runs at once: each is said computed in
// the protocol only once progress.xml on disk holds it, and at the end both
// name all eight.
TEST_F(ServerRunTest, AnExperimentIsSaidComputedOnlyOnceItIsStored) {
  auto P = NewProject({0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2});
  ASSERT_TRUE(P->SaveProject());
  TStoreCheckingMemo Memo(P->ProjectFolder / "progress.xml");
  P->Protocol.SetMemo(&Memo);
  ASSERT_TRUE(RunAndWaitForServer(*P, 4)) << ProtocolText(*P);
  P->Protocol.SetMemo(nullptr);
  EXPECT_TRUE(P->AllDone()) << ProtocolText(*P);
  EXPECT_EQ(Memo.SaidBeforeStored, std::set<std::string>());
  const std::set<std::string> All = {"1", "2", "3", "4", "5", "6", "7", "8"};
  EXPECT_EQ(Memo.Said, All);
  EXPECT_EQ(StoredNumbers(P->ProjectFolder / "progress.xml"), All);
  EXPECT_EQ(SaidComputed(ReadLinesOf(P->ProjectFolder / "protocol.mvc"), "pend"), All);
}

// A line of the job written to the project's socket by another connection
// of the user ("<job> 1 1 nan", as any program of the user can write it)
// while experiment 1 still runs, and once more after it has finished: the
// project takes reports only from the job's link. All eight experiments
// are stored, each said computed once, experiment 1 with the result its
// run left, and the server runs nothing twice (one output per experiment).
TEST_F(ServerRunTest, OnlyTheJobsLinkReportsItsExperiments) {
  auto P = NewProject({0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2});
  AddPendulumVariables(P->Families(0));
  ASSERT_TRUE(P->SaveProject());
  P->ServerProgram = ServerProgram();
  P->ServerJobs = 1;
  P->ClusterCalculation = true;
  ASSERT_TRUE(P->RunOnServer()) << ProtocolText(*P);
  TNetJob Job;
  std::string Error;
  ASSERT_TRUE(ReadNetJob(P->ProjectFolder / "netjob.txt", Job, Error)) << Error;
  auto Stray = [&] {
    QLocalSocket S;
    S.connectToServer(QString::fromStdString(Job.Socket));
    ASSERT_TRUE(S.waitForConnected(3000));
    const std::string Line = Job.JobId + " 1 1 nan\n";
    S.write(Line.data(), qint64(Line.size()));
    ASSERT_TRUE(S.waitForBytesWritten(3000));
    QElapsedTimer T;
    T.start();
    while (T.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  };
  const fs::path Family = P->ProjectFolder / "pend";
  EXPECT_FALSE(fs::exists(Family / "1.txt")) << "experiment 1 ended before the stray line";
  Stray();
  QElapsedTimer T;
  T.start();
  while (P->Running && !fs::exists(Family / "1.txt") && T.elapsed() < 300000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(fs::exists(Family / "1.sgr"));
  const std::string Finished = ReadAll(Family / "1.sgr");
  Stray();
  while (P->Running && T.elapsed() < 300000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_FALSE(P->Running) << ProtocolText(*P);
  EXPECT_EQ(P->DoneExperimentCount(), 8) << ProtocolText(*P);
  EXPECT_TRUE(P->AllDone());
  const std::set<std::string> All = {"1", "2", "3", "4", "5", "6", "7", "8"};
  EXPECT_EQ(StoredNumbers(P->ProjectFolder / "progress.xml"), All);
  const TStrings Protocol = ReadLinesOf(P->ProjectFolder / "protocol.mvc");
  EXPECT_EQ(SaidComputed(Protocol, "pend"), All);
  size_t Said = 0;
  for (const std::string& L : Protocol)
    Said += L.starts_with(FormatText(LoadString(20409), {"pend", "1"}));
  EXPECT_EQ(Said, 1u) << ProtocolText(*P);
  EXPECT_EQ(ReadAll(Family / "1.sgr"), Finished);
  EXPECT_TRUE(fs::exists(Family / "1.par") && fs::exists(Family / "1.tgr"));
  // Nothing failed and nothing ran again: no experiment beyond the eight.
  EXPECT_FALSE(fs::exists(Family / "9.par"));
  EXPECT_EQ(ProtocolText(*P).find(FormatText(LoadString(20444), {"pend", "1"})), std::string::npos)
      << ProtocolText(*P);
}

// Two families, the second in a folder named with a blank and a "$", four
// experiments through two processes: every experiment is stored with the
// exact period of its rod, progress.xml holds what a local run of the same
// project stores, a stop request only says that the server runs, and an
// end message after the run changes nothing.
TEST_F(ServerRunTest, PendulumProjectThroughThePoolMatchesTheLocalRun) {
  auto P = NewProject({0.25, 0.5});
  AddPendulumFamily(*P, "a $HOME b", {1, 2})->Name = "odd";
  ASSERT_TRUE(P->SaveProject());
  ASSERT_TRUE(P->CheckProject()) << ::testing::PrintToString(P->CheckMessages);
  P->ServerProgram = ServerProgram();
  P->ServerJobs = 2;
  P->ClusterCalculation = true;
  ASSERT_TRUE(P->RunOnServer()) << ProtocolText(*P);
  const int FlushesOfTheReports = FlushCount;
  EXPECT_TRUE(P->IsServerRun());
  EXPECT_TRUE(ServerRunActive);
  P->SetStopRequest(true);
  EXPECT_FALSE(P->StopRequested);
  EXPECT_NE(std::find(P->RunMessages.begin(), P->RunMessages.end(), LoadString(20410)),
            P->RunMessages.end());
  QElapsedTimer T;
  T.start();
  while (P->Running && T.elapsed() < 300000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_FALSE(P->Running) << ProtocolText(*P);
  EXPECT_FALSE(ServerRunActive);
  EXPECT_TRUE(P->AllDone());
  // The reports are stored without a flush to disk; the run's end flushes
  // progress.xml once (the file and its folder), not once per experiment.
  EXPECT_EQ(FlushCount - FlushesOfTheReports, 2);
  ExpectPeriodsOnTheCurve(*P, 4);
  // Each experiment with the time its run took, as the server measured it.
  for (const TStored& E : ReadProgressFile(P->ProjectFolder / "progress.xml"))
    EXPECT_GT(E.Duration, 0) << E.Family << "/" << E.FileName;
  const std::string Text = ProtocolText(*P);
  EXPECT_NE(Text.find(FormatText(LoadString(20409), {"odd", "1"})), std::string::npos) << Text;
  EXPECT_NE(Text.find(LoadString(20017)), std::string::npos);
  for (const char* F : {"pend", "a $HOME b"})
    for (const char* N : {"1.txt", "2.txt", "1.xva", "2.xvp"})
      EXPECT_TRUE(fs::exists(P->ProjectFolder / F / N)) << F << "/" << N;
  // Nothing outside the family folders: no file of a split name.
  for (const auto& E : fs::directory_iterator(P->ProjectFolder))
    EXPECT_TRUE(E.is_directory() || E.path().filename().string().find('$') == std::string::npos)
        << E.path();
  const size_t Lines = P->Protocol.Lines.size();
  P->ServerMessage(JobEndedMessage, 0);
  EXPECT_EQ(P->Protocol.Lines.size(), Lines);
  EXPECT_FALSE(P->Running);

  // The same project computed locally stores the same experiments.
  const std::vector<std::string> Served = Entries(*P);
  const fs::path Local = Root / "local";
  P.reset();
  fs::rename(Root / "proj", Root / "served");
  auto Q = NewProject({0.25, 0.5});
  AddPendulumFamily(*Q, "a $HOME b", {1, 2})->Name = "odd";
  ASSERT_TRUE(Q->Run()) << ProtocolText(*Q);
  EXPECT_EQ(Entries(*Q), Served);
}

// The listening sockets that killed project programs left in the
// temporary folder go when a server run starts: the socket of a program
// that has ended goes; that of a running program, and a file that is no
// socket, stay.
TEST_F(ServerRunTest, TheSocketsOfKilledProgramsGoAtTheNextServerRun) {
  const pid_t Dead = fork();
  if (Dead == 0) _exit(0);
  ASSERT_GT(Dead, 0);
  waitpid(Dead, nullptr, 0);
  const fs::path Tmp = QDir::tempPath().toStdString();
  auto MakeSocket = [](const fs::path& P) {
    const int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    std::strncpy(A.sun_path, P.c_str(), sizeof A.sun_path - 1);
    EXPECT_EQ(bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A), 0) << P;
    close(Fd);
  };
  const std::string Tag = "-test" + std::to_string(getpid());
  const fs::path Gone = Tmp / ("vxcserver-" + std::to_string(Dead) + Tag);
  const fs::path Alive = Tmp / ("vxcserver-" + std::to_string(getppid()) + Tag);
  const fs::path Plain = Tmp / ("vxcserver-" + std::to_string(Dead) + Tag + "-file");
  MakeSocket(Gone);
  MakeSocket(Alive);
  std::ofstream(Plain) << "x";
  ASSERT_TRUE(fs::is_socket(Gone));
  auto P = NewProject({1});
  ASSERT_TRUE(P->SaveProject());
  ASSERT_TRUE(RunAndWaitForServer(*P, 1)) << ProtocolText(*P);
  EXPECT_FALSE(fs::exists(Gone));
  EXPECT_TRUE(fs::is_socket(Alive));
  EXPECT_TRUE(fs::exists(Plain));
  fs::remove(Alive);
  fs::remove(Plain);
}

// With "Стартовать из равновесия" every experiment, run here or through
// the server, starts at rest in the pendulum's equilibrium instead of the
// displaced angle of the family's initial conditions, and stays there; the
// protocol says the equilibrium was searched and found.
TEST_F(ServerRunTest, ASteadyStartBeginsEveryExperimentAtRestInEquilibrium) {
  for (const bool Server : {false, true}) {
    SCOPED_TRACE(Server ? "server" : "local");
    fs::remove_all(Root / "proj");
    auto P = NewProject({0.5, 2});
    P->SetSteadyStart(true);
    ASSERT_TRUE(P->SaveProject());
    ASSERT_TRUE(Server ? RunAndWaitForServer(*P, 2) : P->Run()) << ProtocolText(*P);
    ASSERT_TRUE(P->AllDone()) << ProtocolText(*P);
    const std::string Text = ProtocolText(*P);
    EXPECT_NE(Text.find(LoadString(20023) + ": " + LoadString(94)), std::string::npos) << Text;
    const std::vector<TStored> S = ReadProgressFile(P->ProjectFolder / "progress.xml");
    ASSERT_EQ(S.size(), 2u);
    for (const TStored& E : S) {
      const std::string X = ReadAll(P->ProjectFolder / "pend" / (E.FileName + ".xva"));
      const auto F = RecordingFrames(X, (X.size() - 4) / 16);
      ASSERT_GT(F.size(), 100u) << E.FileName;
      float Angle = 0, Rate = 0;
      for (const auto& Frame : F) {
        Angle = std::max(Angle, std::fabs(Frame[1]));
        Rate = std::max(Rate, std::fabs(Frame[2]));
      }
      EXPECT_LT(Angle, 1e-6) << "l " << E.Values.at("l");
      EXPECT_LT(Rate, 1e-6) << "l " << E.Values.at("l");
    }
  }
}

// A run that exits with code 3 without output and one that crashes are
// failed experiments with their reasons, not computed and not stored; the
// third experiment is computed, and the job's end leaves the running state.
TEST_F(ServerRunTest, FailedAndCrashedRunsAreFailedExperiments) {
  const fs::path Script = Root / "fake simul";
  std::ofstream(Script) << "#!/bin/sh\n"
                           "case \"$(cat \"$1\"/*.par)\" in\n"
                           "  *\"l = 1\"*) exit 3 ;;\n"
                           "  *\"l = 2\"*) kill -SEGV $$ ;;\n"
                           "esac\n"
                           "exec \""
                        << VX_BUILD_ROOT << "/bin/vxsimul\" \"$@\"\n";
  fs::permissions(Script, fs::perms::owner_all);
  // parallel's jobs run in the caller's shell: bash execs the program, dash
  // forks it and reports a crash as the exit value 128 + signal.
  const char* Shell = getenv("SHELL");
  const std::string OwnShell = Shell ? Shell : "";
  for (const std::string& JobShell :
       {std::string(), std::string("/bin/bash"), std::string("/bin/sh")}) {
    const std::string Hosts = JobShell.empty() ? std::string() : LocalHosts();
    SCOPED_TRACE(Hosts.empty() ? "pool" : "parallel in " + JobShell);
    if (!JobShell.empty()) setenv("SHELL", JobShell.c_str(), 1);
    fs::remove_all(Root / "proj");
    auto P = NewProject({0.5, 1, 2});
    ASSERT_TRUE(P->SaveProject());
    P->SimulProgram = Script.string();
    ASSERT_TRUE(RunAndWaitForServer(*P, 2, Hosts)) << ProtocolText(*P);
    EXPECT_EQ(P->DoneExperimentCount(), 1);
    ExpectPeriodsOnTheCurve(*P, 1);
    const std::string Text = ProtocolText(*P);
    EXPECT_NE(Text.find(LoadString(20411)), std::string::npos) << Text;
    EXPECT_NE(Text.find(FormatText(LoadString(92015), {"3"})), std::string::npos) << Text;
    // The signal is named on every path, as parallel's job log names it.
    EXPECT_NE(Text.find(FormatText(LoadString(92013), {"11"})), std::string::npos) << Text;
    for (const char* N : {"2", "3"})
      EXPECT_NE(Text.find(FormatText(LoadString(20444) + ":", {"pend", N})), std::string::npos)
          << Text;
    EXPECT_EQ(Text.find(FormatText(LoadString(20409), {"pend", "2"})), std::string::npos);
    std::vector<TResultNode*> L;
    P->Families(0).ResultRoot.AddLeaves(L);
    for (TResultNode* N : L) EXPECT_FALSE(N->Assigned);
  }
  if (Shell)
    setenv("SHELL", OwnShell.c_str(), 1);
  else
    unsetenv("SHELL");
}

// Through GNU parallel on this machine, named twice in the host list, the
// project with the folder of a blank and a "$" gives the same experiments
// and periods, and no stray file.
TEST_F(ServerRunTest, PendulumProjectThroughParallelOnTheLocalHost) {
  auto P = NewProject({0.25, 0.5});
  AddPendulumFamily(*P, "a $HOME b", {1, 2})->Name = "odd";
  ASSERT_TRUE(P->SaveProject());
  std::set<std::string> Before;
  for (const auto& E : fs::directory_iterator(P->ProjectFolder / "a $HOME b"))
    Before.insert(E.path().filename().string());
  ASSERT_TRUE(RunAndWaitForServer(*P, 2, LocalHosts())) << ProtocolText(*P);
  EXPECT_TRUE(P->AllDone()) << ProtocolText(*P);
  ExpectPeriodsOnTheCurve(*P, 4);
  // parallel's job log gives each run's time.
  for (const TStored& E : ReadProgressFile(P->ProjectFolder / "progress.xml"))
    EXPECT_GT(E.Duration, 0) << E.Family << "/" << E.FileName;
  std::vector<std::string> Expected;
  for (const auto& [F, N, l] :
       {std::tuple{"odd", "1", 1.0}, {"odd", "2", 2.0}, {"pend", "1", 0.25}, {"pend", "2", 0.5}})
    Expected.push_back(std::string(F) + "|" + N + "|" + std::to_string(l));
  EXPECT_EQ(Entries(*P), Expected);
  for (const auto& E : fs::directory_iterator(P->ProjectFolder))
    EXPECT_TRUE(E.is_directory() || E.path().filename().string().find('$') == std::string::npos)
        << E.path();
  // The family folder gains the experiments' files only.
  for (const auto& E : fs::directory_iterator(P->ProjectFolder / "a $HOME b")) {
    const std::string N = E.path().filename().string();
    EXPECT_TRUE(Before.count(N) || isdigit(static_cast<unsigned char>(N[0]))) << N;
  }
}

// Through GNU parallel each experiment is taken as it finishes: while the
// third of four still runs, the first two are in the family folder and
// computed. The server killed then, the next job computes the other two
// once each; a run that fails is tried once.
TEST_F(ServerRunTest, ParallelReportsEachExperimentAsItFinishes) {
  const fs::path Pid = Root / "simul.pid", Tries = Root / "tries", Script = Root / "slow simul";
  WriteSlowSimul(
      Script, Pid, "l = 2", std::string(VX_BUILD_ROOT) + "/bin/vxsimul",
      "if grep -q '^l = 3' \"$1/$par\"; then echo x >> \"" + Tries.string() + "\"; exit 4; fi\n");
  auto P = NewProject({0.5, 1, 2, 3});
  ASSERT_TRUE(P->SaveProject());
  P->SimulProgram = Script.string();
  P->ServerProgram = ServerProgram();
  P->ServerJobs = 1;
  P->ServerHostFile = LocalHosts();
  std::ofstream(P->ServerHostFile, std::ios::trunc) << ":\n";
  P->ClusterCalculation = true;
  ASSERT_TRUE(P->RunOnServer()) << ProtocolText(*P);
  QElapsedTimer T;
  T.start();
  while (!fs::exists(Pid) && P->Running && T.elapsed() < 120000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(fs::exists(Pid)) << ProtocolText(*P);
  const pid_t Simul = pid_t(std::stol(ReadAll(Pid)));
  T.restart();
  while (P->DoneExperimentCount() < 2 && T.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(P->DoneExperimentCount(), 2) << ProtocolText(*P);
  EXPECT_TRUE(P->Running);
  // The time left follows the time the run has taken: two more as long as
  // the two done, not 0 s.
  while (T.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  int32_t H = 0, M = 0, S = 0;
  ASSERT_TRUE(P->EstimateRemainingTime(H, M, S));
  EXPECT_GT(H * 3600 + M * 60 + S, 0);
  for (const char* N : {"1.txt", "2.txt", "1.xva", "2.xva"})
    EXPECT_TRUE(fs::exists(P->ProjectFolder / "pend" / N)) << N;
  ASSERT_GT(P->ServerProcessId(), 0);
  // parallel and the runs it started, the hanging one among them, end with
  // the server although its jobs have process groups of their own.
  const std::vector<pid_t> Tree = ServerTestDescendants(pid_t(P->ServerProcessId()));
  EXPECT_NE(std::find(Tree.begin(), Tree.end(), Simul), Tree.end());
  ASSERT_EQ(kill(pid_t(P->ServerProcessId()), SIGKILL), 0);
  T.restart();
  while (P->Running && T.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_FALSE(P->Running);
  auto Alive = [&] { return ServerTestAlive(Tree); };
  T.restart();
  while (!Alive().empty() && T.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(Alive(), std::vector<pid_t>()) << "of " << ::testing::PrintToString(Tree);
  if (!Alive().empty()) kill(Simul, SIGKILL);

  // The slow one computes now.
  {
    std::string Text = ReadAll(Script);
    Text.replace(Text.find("'^l = 2'"), 8, "'^l = 9'");
    std::ofstream(Script, std::ios::trunc) << Text;
  }
  ASSERT_TRUE(RunAndWaitForServer(*P, 1, P->ServerHostFile)) << ProtocolText(*P);
  EXPECT_EQ(P->DoneExperimentCount(), 3) << ProtocolText(*P);
  EXPECT_EQ(ReadProgressFile(P->ProjectFolder / "progress.xml").size(), 3u);
  EXPECT_EQ(ReadAll(Tries), "x\n");  // the failing run is tried once
}

// A family whose model is gone ends the preparation: the protocol names
// the experiments not prepared, the server computes those prepared, and its
// end message leaves the running state with the rest pending.
TEST_F(ServerRunTest, AFamilyWithoutItsModelEndsThePreparation) {
  auto P = NewProject({0.5});
  AddPendulumFamily(*P, "gone", {1, 2});
  ASSERT_TRUE(P->SaveProject());
  fs::remove(P->ProjectFolder / "gone" / "input.dat");
  ASSERT_TRUE(RunAndWaitForServer(*P, 2)) << ProtocolText(*P);
  EXPECT_EQ(P->DoneExperimentCount(), 1);
  ExpectPeriodsOnTheCurve(*P, 1);
  const std::string Text = ProtocolText(*P);
  EXPECT_NE(Text.find(FormatText(LoadString(20010), {(P->ProjectFolder / "gone").string()})),
            std::string::npos)
      << Text;
  EXPECT_NE(Text.find(FormatText(LoadString(90865), {"2", "gone"})), std::string::npos) << Text;
  EXPECT_NE(Text.find(LoadString(20411)), std::string::npos) << Text;
  EXPECT_FALSE(fs::exists(P->ProjectFolder / "gone" / "1.par"));
}

// A job still being prepared: the server, started before any parameter
// file exists, introduces its link, runs the experiments whose files appear
// after its start and ends only when the project says the job is prepared;
// a file written just before that word is run too.
TEST_F(ServerRunTest, AServerTakesTheParameterFilesWrittenAfterItsStart) {
  auto P = NewProject({0.5, 1, 2});
  ASSERT_TRUE(P->SaveProject());
  P->UpdateExperimentTrees();
  ASSERT_TRUE(P->WriteNetJob());
  TNetJob Job;
  std::string Error;
  ASSERT_TRUE(ReadNetJob(P->ProjectFolder / "netjob.txt", Job, Error)) << Error;
  QLocalServer L;
  ASSERT_TRUE(L.listen(QString::fromStdString("vxcserver-prep-" + std::to_string(getpid()))));
  Job.Socket = L.serverName().toStdString();
  Job.JobId = "j7";
  Job.Preparing = true;
  std::ofstream(P->ProjectFolder / "netjob.txt", std::ios::binary) << NetJobText(Job);
  QProcess Server;
  Server.start(
      QString::fromStdString(ServerProgram()),
      {QString::fromStdString((P->ProjectFolder / "netjob.txt").string()), "-j", "2", "--simul",
       QString::fromStdString((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string())});
  ASSERT_TRUE(Server.waitForStarted(10000));
  ASSERT_TRUE(L.waitForNewConnection(30000));
  QLocalSocket* S = L.nextPendingConnection();
  std::string Received;
  // The lines of the server until Until holds (at most 60 s).
  auto ReadUntil = [&](const std::function<bool()>& Until) {
    QElapsedTimer T;
    T.start();
    while (!Until() && T.elapsed() < 60000)
      if (S->waitForReadyRead(100)) Received += S->readAll().toStdString();
  };
  auto Has = [&](const std::string& Line) { return Received.find(Line) != std::string::npos; };
  ReadUntil([&] { return Has(LinkLine("j7")); });
  ASSERT_EQ(Received, LinkLine("j7"));
  // Two experiments prepared after the server's start are run and reported.
  std::string D;
  for (int i = 0; i < 2 && P->FindNextExperiment(); ++i)
    ASSERT_TRUE(P->CurrentFamily->ApplyExperiment(*P->CurrentExperiment, D));
  ReadUntil([&] { return Has("j7 1 1 ") && Has("j7 1 2 "); });
  EXPECT_TRUE(Has("j7 1 1 ") && Has("j7 1 2 ")) << Received;
  // Without the word the job goes on.
  EXPECT_FALSE(Server.waitForFinished(300));
  EXPECT_FALSE(Has("j7 65536"));
  // The last file, then the word: it is run before the job ends.
  ASSERT_TRUE(P->FindNextExperiment());
  ASSERT_TRUE(P->CurrentFamily->ApplyExperiment(*P->CurrentExperiment, D));
  const std::string Word = PreparedLine("j7");
  S->write(Word.data(), qint64(Word.size()));
  ASSERT_TRUE(S->waitForBytesWritten(5000));
  ReadUntil([&] { return Has("j7 65536"); });
  EXPECT_LT(Received.find("j7 1 3 "), Received.find("j7 65536")) << Received;
  ASSERT_TRUE(Server.waitForFinished(30000));
  EXPECT_EQ(Server.exitCode(), 0) << Server.readAllStandardError().toStdString();
  for (const char* N : {"1.txt", "2.txt", "3.txt"}) {
    std::string Text;
    EXPECT_FALSE(ReadServerOutput(P->ProjectFolder / "pend" / N, Text)) << N << ": " << Text;
  }
}

// A server that does not start ends the run at once (20405) and leaves the
// parameter files; while a job runs, a message of another job changes
// nothing and the job's own end message ends the run.
TEST_F(ServerRunTest, ServerStartAndMessagesOfAnotherJob) {
  auto P = NewProject({0.5, 1});
  ASSERT_TRUE(P->SaveProject());
  P->ServerProgram = (Root / "no server").string();
  EXPECT_FALSE(P->RunOnServer());
  EXPECT_FALSE(P->Running);
  EXPECT_FALSE(ServerRunActive);
  EXPECT_NE(Log().find(LoadString(20405)), std::string::npos) << Log();
  EXPECT_TRUE(fs::exists(P->ProjectFolder / "pend" / "1.par"));
  EXPECT_TRUE(fs::exists(P->ProjectFolder / "pend" / "2.par"));

  // A server that starts and does nothing while it lives: the project waits
  // for it, and messages of another job change nothing.
  const fs::path Idle = Root / "idle server";
  std::ofstream(Idle) << "#!/bin/sh\nexec sleep 60\n";
  fs::permissions(Idle, fs::perms::owner_all);
  P->ServerProgram = Idle.string();
  ASSERT_TRUE(P->RunOnServer());
  TNetJob Job;
  std::string Error;
  ASSERT_TRUE(ReadNetJob(P->ProjectFolder / "netjob.txt", Job, Error)) << Error;
  ASSERT_FALSE(Job.Socket.empty());
  ASSERT_FALSE(Job.JobId.empty());
  // The server started before the parameter files: the job says that it is
  // being prepared, and the server's link, once it introduces itself, hears
  // that it is.
  EXPECT_TRUE(Job.Preparing);
  QLocalSocket Link;
  Link.connectToServer(QString::fromStdString(Job.Socket));
  ASSERT_TRUE(Link.waitForConnected(3000));
  const std::string Hello = LinkLine(Job.JobId);
  Link.write(Hello.data(), qint64(Hello.size()));
  {
    QElapsedTimer T;
    T.start();
    while (!Link.canReadLine() && T.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      Link.waitForReadyRead(10);
    }
    EXPECT_EQ(Link.readLine().toStdString(), PreparedLine(Job.JobId));
  }
  // Over the job's link; a connection of its own, even one that says it is
  // the link, is no longer taken.
  auto Deliver = [&](const std::string& Id, uint32_t W, bool OverTheLink) {
    TNetJob J = Job;
    J.JobId = Id;
    if (OverTheLink) {
      const std::string Line = Id + " " + std::to_string(W) + " 0 0\n";
      Link.write(Line.data(), qint64(Line.size()));
      EXPECT_TRUE(Link.waitForBytesWritten(3000));
    } else {
      EXPECT_TRUE(SendServerMessage(J, W, 0));
    }
    QElapsedTimer T;
    T.start();
    while (T.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  };
  Deliver("other", JobEndedMessage, true);
  EXPECT_TRUE(P->Running);
  Deliver(Job.JobId, JobEndedMessage, false);
  EXPECT_TRUE(P->Running);
  Deliver(Job.JobId, JobEndedMessage, true);
  EXPECT_FALSE(P->Running);
  EXPECT_EQ(P->DoneExperimentCount(), 0);
  Link.disconnectFromServer();

  // Both experiments and the job's end reach the project in one write: the
  // experiments are stored and the run ends as the last report ends it.
  ASSERT_TRUE(P->RunOnServer());
  ASSERT_TRUE(ReadNetJob(P->ProjectFolder / "netjob.txt", Job, Error)) << Error;
  // The server's line: "<job> <family> <number> <milliseconds>".
  auto MessageLine = [](const TNetJob& J, uint32_t W, uint32_t L, int Ms) {
    return J.JobId + " " + std::to_string(W) + " " + std::to_string(L) + " " + std::to_string(Ms) +
           "\n";
  };
  std::string Lines = LinkLine(Job.JobId);
  for (const uint32_t N : {1u, 2u}) {
    std::ofstream(P->ProjectFolder / "pend" / (std::to_string(N) + ".txt"));
    Lines += MessageLine(Job, 1, N, 5);
  }
  Lines += MessageLine(Job, JobEndedMessage, 0, 0);
  const size_t Before = P->Protocol.Lines.size();
  QLocalSocket S;
  S.connectToServer(QString::fromStdString(Job.Socket));
  ASSERT_TRUE(S.waitForConnected(3000));
  S.write(Lines.data(), qint64(Lines.size()));
  ASSERT_TRUE(S.waitForBytesWritten(3000));
  QElapsedTimer T;
  T.start();
  while (P->Running && T.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(P->Running);
  EXPECT_EQ(P->DoneExperimentCount(), 2);
  const std::vector<std::string> Added(P->Protocol.Lines.begin() + std::ptrdiff_t(Before),
                                       P->Protocol.Lines.end());
  EXPECT_EQ(std::count(Added.begin(), Added.end(), LoadString(20017)), 1)
      << ::testing::PrintToString(Added);
  EXPECT_EQ(std::count(Added.begin(), Added.end(), LoadString(20411)), 0)
      << ::testing::PrintToString(Added);
  EXPECT_EQ(ReadProgressFile(P->ProjectFolder / "progress.xml").size(), 2u);
}

// The distributed run is offered only where vxcserver is installed.
TEST_F(NetJobTest, TheServerIsAvailableOnlyWhenInstalled) {
  InstallRoot = VX_BUILD_ROOT;
  EXPECT_TRUE(TMultiVariantCalculation::CalculationServerAvailable());
  InstallRoot = Root.string();
  EXPECT_FALSE(TMultiVariantCalculation::CalculationServerAvailable());
}

// Through parallel, a railway experiment's configuration travels with its
// parameters and the run is told to read it; without one neither happens.
TEST_F(NetJobTest, ParallelCarriesTheExperimentsRailwayConfiguration) {
  TServerRun R;
  R.Number = 3;
  R.ModelDir = Dir();
  R.FolderName = "fam";
  TServerOptions O;
  O.HostFile = "hosts";
  O.SimulProgram = "vxsimul";
  auto Has = [](const std::vector<std::string>& A, const std::vector<std::string>& Part) {
    return std::search(A.begin(), A.end(), Part.begin(), Part.end()) != A.end();
  };
  for (const bool Railway : {false, true}) {
    if (Railway) Touch(Dir() / "3.rwc");
    const std::vector<std::string> A = ParallelArguments(R, O, Root / "args", Root / "log");
    EXPECT_EQ(Has(A, {"--transferfile", "{}/fam/{}.rwc"}), Railway);
    EXPECT_EQ(Has(A, {"/R{}.rwc"}), Railway);
    EXPECT_TRUE(Has(A, {"--transferfile", "{}/fam/{}.par"}));
  }
}

// A railway family through the server: its experiment's configuration
// (<n>.rwc, the family's) and its posted profiles reach the scratch folder,
// and the run reads them; the model folder's own last.rwc, broken here, is
// not read.
TEST_F(ServerRunTest, ARailwayFamilyRunsWithItsConfigurationAndProfiles) {
  const fs::path Model = railtest::BuiltModel();
  if (Model.empty()) GTEST_SKIP() << "the model library was not built";
  TMultiVariantCalculation P;
  TFamily* F = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartRailProject(P, Root / "rproj", Model, F));
  for (const char* X : {"cone.wpf", "head.rpf"}) ASSERT_TRUE(fs::exists(F->FolderPath() / X)) << X;
  F->PostedFiles = {"cone.wpf", "head.rpf"};
  std::ofstream(F->FamilyFile(".icf"))
      << "icf\nwith integr;\ntout = 0.5; step = 0.1; method = bdf;\nwith end;\n";
  std::string Broken = ReadAll(Model / "last.rwc");
  Broken.replace(Broken.find("with profile;"), 13, "with profile;\n  nosuchkey=1;");
  WriteAll(F->FolderPath() / "last.rwc", Broken);
  ASSERT_TRUE(P.SaveProject());
  ASSERT_TRUE(RunAndWaitForServer(P, 1)) << ProtocolText(P);
  TResultNode* N = F->FindResultNode({0});
  ASSERT_TRUE(N && N->Computed) << ProtocolText(P);
  EXPECT_TRUE(fs::exists(F->FolderPath() / (N->ResultName + ".rwc")));
}

// The project process of the test below: opens the project named by the
// environment and runs it through the server until it is killed.
class KilledServerProject : public LoggedBatchTest {};

TEST_F(KilledServerProject, RunsTheProjectOnTheServer) {
  const char* Folder = getenv("VX_MV_SERVER_PROJECT");
  if (!Folder) GTEST_SKIP() << "started only by AServerEndsWithItsProjectsProgram";
  EnsureApplication();
  TMultiVariantCalculation P;
  ASSERT_TRUE(P.OpenProject(Folder));
  P.SimulProgram = getenv("VX_MV_SERVER_SIMUL");
  P.ServerProgram = ServerProgram();
  P.ServerJobs = 2;
  if (const char* Hosts = getenv("VX_MV_SERVER_HOSTS")) P.ServerHostFile = Hosts;
  P.ClusterCalculation = true;
  ASSERT_TRUE(P.RunOnServer());
  while (P.Running) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The project's program killed by SIGKILL during a server run once two
// experiments are done: the server ends with it, and so does every process
// of its runs, in its own pool or through GNU parallel with a host list.
// Reopened, the project removes the files of the experiments it never
// recorded; the next run computes each experiment once.
TEST_F(ServerRunTest, AServerEndsWithItsProjectsProgram) {
  const fs::path Script = Root / "slow simul";
  WriteSimulThat(Script, "l = [234]", "exec sleep 120");
  for (const bool Parallel : {false, true}) {
    SCOPED_TRACE(Parallel ? "through parallel" : "in the pool");
    fs::remove_all(Root / "proj");
    {
      auto P = NewProject({0.5, 1, 2, 3, 3.5, 4});
      AddPendulumVariables(P->Families(0));
      ASSERT_TRUE(P->SaveProject());
    }
    const fs::path Pend = Root / "proj" / "pend";
    QProcess Project;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("VX_MV_SERVER_PROJECT", QString::fromStdString((Root / "proj").string()));
    Env.insert("VX_MV_SERVER_SIMUL", QString::fromStdString(Script.string()));
    if (Parallel) Env.insert("VX_MV_SERVER_HOSTS", QString::fromStdString(LocalHosts()));
    Env.remove("GTEST_TOTAL_SHARDS");
    Env.remove("GTEST_SHARD_INDEX");
    Project.setProcessEnvironment(Env);
    Project.setProcessChannelMode(QProcess::ForwardedChannels);
    Project.start("/proc/self/exe",
                  {"--gtest_filter=KilledServerProject.RunsTheProjectOnTheServer"});
    ASSERT_TRUE(Project.waitForStarted());
    auto Finished = [&] {
      int32_t N = 0;
      for (const auto& E : fs::directory_iterator(Pend))
        if (E.path().extension() == ".txt" && isdigit(E.path().filename().string()[0])) ++N;
      return N;
    };
    auto Sleepers = [&] {
      std::vector<pid_t> S;
      for (pid_t Q : ServerTestDescendants(pid_t(Project.processId())))
        if (ReadAll(fs::path("/proc") / std::to_string(Q) / "comm") == "sleep\n") S.push_back(Q);
      return S;
    };
    QElapsedTimer T;
    T.start();
    while ((Finished() < 2 || Sleepers().size() < 2) && T.elapsed() < 120000 &&
           Project.state() == QProcess::Running)
      QThread::msleep(50);
    ASSERT_EQ(Finished(), 2);
    // Two or more runs hang (parallel may start more at once).
    ASSERT_GE(Sleepers().size(), 2u);
    const std::vector<pid_t> Tree = ServerTestDescendants(pid_t(Project.processId()));
    ASSERT_EQ(kill(pid_t(Project.processId()), SIGKILL), 0);
    ASSERT_TRUE(Project.waitForFinished(10000));
    auto Alive = [&] { return ServerTestAlive(Tree); };
    T.restart();
    while (!Alive().empty() && T.elapsed() < 10000) QThread::msleep(50);
    EXPECT_EQ(Alive(), std::vector<pid_t>()) << "of " << ::testing::PrintToString(Tree);
    for (pid_t Q : Alive()) kill(Q, SIGKILL);

    // Reopened: every numbered file belongs to a stored experiment.
    auto Numbered = [&] {
      std::set<std::string> N;
      for (const auto& E : fs::directory_iterator(Pend)) {
        const std::string Stem = E.path().stem().string();
        if (!Stem.empty() && std::all_of(Stem.begin(), Stem.end(), ::isdigit)) N.insert(Stem);
      }
      return N;
    };
    auto Stored = [&] {
      std::set<std::string> N;
      for (const TStored& E : ReadProgressFile(Root / "proj" / "progress.xml"))
        N.insert(E.FileName);
      return N;
    };
    // What the protocol said computed before the kill is stored.
    const std::set<std::string> Said =
        SaidComputed(ReadLinesOf(Root / "proj" / "protocol.mvc"), "pend");
    for (const std::string& N : Said) EXPECT_TRUE(Stored().count(N)) << N;
    TMultiVariantCalculation Q;
    ASSERT_TRUE(Q.OpenProject(Root / "proj")) << Log();
    EXPECT_EQ(Numbered(), Stored());
    EXPECT_EQ(size_t(Q.DoneExperimentCount()), Stored().size());
    // The next run computes the rest, each experiment once.
    Q.SimulProgram = (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
    ASSERT_TRUE(RunAndWaitForServer(Q, 2, Parallel ? LocalHosts() : std::string()))
        << ProtocolText(Q);
    EXPECT_TRUE(Q.AllDone()) << ProtocolText(Q);
    EXPECT_EQ(ReadProgressFile(Root / "proj" / "progress.xml").size(), 6u);
    EXPECT_EQ(Stored().size(), 6u);
    std::set<std::string> Txt;
    for (const std::string& N : Numbered())
      if (fs::exists(Pend / (N + ".txt"))) Txt.insert(N);
    EXPECT_EQ(Txt, Stored());
  }
}

// vxcserver run again by hand on a job whose experiment failed: the failed
// experiment is run again (its old <n>.txt replaced, not added to), the
// finished one is not, and the exit code is 0 only once every experiment
// of the job has its result; in the pool and through parallel alike.
TEST_F(ServerRunTest, ARerunTakesTheFailedExperimentsAgain) {
  const fs::path Script = Root / "failing simul";
  WriteSimulThat(Script, "l = 1", "echo broken; exit 3");
  const std::string Simul = (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
  for (const bool Parallel : {false, true}) {
    SCOPED_TRACE(Parallel ? "through parallel" : "in the pool");
    fs::remove_all(Root / "proj");
    auto P = NewProject({0.5, 1});
    ASSERT_TRUE(P->SaveProject());
    // The job as the project writes it, its experiments prepared, nobody
    // listening.
    const fs::path Pend = Root / "proj" / "pend";
    P->UpdateExperimentTrees();
    while (P->FindNextExperiment()) {
      std::string D;
      ASSERT_TRUE(P->CurrentFamily->ApplyExperiment(*P->CurrentExperiment, D));
    }
    ASSERT_TRUE(P->WriteNetJob());
    std::vector<std::string> Args = {(Root / "proj" / "netjob.txt").string(), "-j", "2"};
    if (Parallel) Args.insert(Args.end(), {"--sshloginfile", LocalHosts()});
    auto Server = [&](const std::string& Program) {
      std::vector<std::string> A = Args;
      A.insert(A.end(), {"--simul", Program});
      return RunAndWait(ServerProgram(), A, {}, Root / "server.out", 300000);
    };
    EXPECT_EQ(Server(Script.string()).ExitCode, 1);
    const std::string Done = ReadAll(Pend / "1.txt");
    std::string Text;
    EXPECT_FALSE(ReadServerOutput(Pend / "1.txt", Text)) << Text;
    EXPECT_TRUE(ReadServerOutput(Pend / "2.txt", Text));
    // Again: the failed one fails again, alone, with one reason.
    EXPECT_EQ(Server(Script.string()).ExitCode, 1) << ReadAll(Root / "server.out");
    EXPECT_NE(ReadAll(Root / "server.out").find("experiment 2: failed"), std::string::npos);
    EXPECT_EQ(ReadAll(Root / "server.out").find("experiment 1:"), std::string::npos);
    const std::string Failed = ReadAll(Pend / "2.txt");
    const std::string Prefix = LoadString(871);
    EXPECT_EQ(Failed.find(Prefix), 0u) << Failed;
    EXPECT_EQ(Failed.find(Prefix, 1), std::string::npos) << Failed;
    EXPECT_NE(Failed.find("broken"), std::string::npos) << Failed;
    // With a run that works, every experiment has its result.
    EXPECT_EQ(Server(Simul).ExitCode, 0) << ReadAll(Root / "server.out");
    EXPECT_FALSE(ReadServerOutput(Pend / "2.txt", Text)) << Text;
    EXPECT_EQ(ReadAll(Pend / "1.txt"), Done);
    EXPECT_TRUE(fs::exists(Pend / "2.xva"));
    // Nothing left to do is a success too.
    EXPECT_EQ(Server(Simul).ExitCode, 0);
  }
}

// progress.xml that cannot be written while the run goes on ("Продолжить"
// after a first open): a folder of that name, which no writer replaces, root
// included, as a full disk or a read-only project would refuse it. Run in the
// program and through vxcserver, no experiment counts as computed or is said
// to be, the failure is said in the protocol and in a box, and the computed
// results are kept: once the file is whole again, the next open removes
// none of them, and the next run computes the experiments and stores them.
TEST_F(ServerRunTest, AProgressFileThatCannotBeWrittenLosesNoComputedResult) {
  const fs::path Proj = Root / "proj", Pend = Proj / "pend", File = Proj / "progress.xml";
  auto FamilyFiles = [&] {
    std::map<std::string, std::string> H;
    for (const auto& E : fs::directory_iterator(Pend))
      if (E.is_regular_file()) H[E.path().filename().string()] = ReadAll(E.path());
    return H;
  };
  for (const bool Server : {false, true}) {
    SCOPED_TRACE(Server ? "through the server" : "in the program");
    fs::remove_all(Proj);
    {
      auto P = NewProject({0.5, 1});
      AddPendulumVariables(P->Families(0));
      ASSERT_TRUE(P->SaveProject());
    }
    WriteAll(File, "<Experiments/>\n");
    TMultiVariantCalculation Q;
    ASSERT_TRUE(Q.OpenProject(Proj)) << Log();
    Q.SimulProgram = (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
    fs::rename(File, Root / "progress.kept");
    fs::create_directories(File / "in the way");
    MessageLog->clear();
    if (Server) {
      ASSERT_TRUE(RunAndWaitForServer(Q, 2)) << ProtocolText(Q);
    } else {
      EXPECT_FALSE(Q.Run());
    }
    EXPECT_EQ(Q.DoneExperimentCount(), 0);
    const std::string Text = ProtocolText(Q);
    const std::string NotStored = FormatText(LoadString(91622), {File.string(), "@"});
    const std::string Said = NotStored.substr(0, NotStored.find('@'));
    EXPECT_NE(Text.find(Said), std::string::npos) << Text;
    EXPECT_NE(Log().find(Said), std::string::npos) << "no box: " << Log();
    for (const std::string N : {"1", "2"}) {
      EXPECT_EQ(Text.find(FormatText(LoadString(20409), {"pend", N})), std::string::npos) << Text;
      EXPECT_EQ(std::count(Q.Protocol.Lines.begin(), Q.Protocol.Lines.end(), LoadString(20014)), 0)
          << Text;
    }
    // The results are kept, under names of their own.
    const auto Kept = FamilyFiles();
    std::vector<std::string> Recordings;
    for (const auto& [Name, Bytes] : Kept)
      if (Name.starts_with("unstored-") && Name.ends_with(".xva")) Recordings.push_back(Name);
    ASSERT_EQ(Recordings.size(), Server ? 2u : 1u) << Text;
    for (const std::string& R : Recordings) {
      SCOPED_TRACE(R);
      const std::string Stem = R.substr(0, R.size() - 4);
      for (const char* X : {".sgr", ".tgr", ".xvp", ".par"}) EXPECT_TRUE(Kept.count(Stem + X)) << X;
      const double L = ParValue(Pend / (Stem + ".xvp"), "l");
      const std::vector<double> Per = Periods(Pend / R);
      ASSERT_GE(Per.size(), 1u);
      EXPECT_NEAR(Per[0] / ExactPeriod(L, 2), 1.0, 1e-4) << "l " << L;
    }

    // The file whole again: the open removes nothing, the run stores both.
    fs::remove_all(File);
    fs::rename(Root / "progress.kept", File);
    TMultiVariantCalculation R;
    ASSERT_TRUE(R.OpenProject(Proj)) << Log();
    EXPECT_EQ(FamilyFiles(), Kept);
    R.SimulProgram = Q.SimulProgram;
    ASSERT_TRUE(R.Run()) << ProtocolText(R);
    EXPECT_EQ(R.DoneExperimentCount(), 2);
    ExpectPeriodsOnTheCurve(R, 2);
    for (const auto& [Name, Bytes] : Kept)
      if (Name.starts_with("unstored-")) {
        EXPECT_EQ(ReadAll(Pend / Name), Bytes) << Name;
      }
  }
}

// A job file is read a line of at most 64 KB at a time: a longer line of
// any key refuses the job with its number and its first 80 bytes, never
// whole, and writes nothing into the family folder; a long value below the
// limit that refuses the family is quoted as short in every <n>.txt.
TEST_F(NetJobTest, LongLinesOfAJobAreRefusedAndQuotedShort) {
  for (const char* N : {"1.par", "2.par"}) Touch(Dir() / N);
  TNetJob Job;
  Job.Models = {NetJobModelOfFamily(*F, false)};
  Job.Socket = "vxcserver-test-none";
  Job.JobId = "j1";
  std::vector<std::string> Lines;
  {
    std::istringstream In(NetJobText(Job));
    for (std::string L; std::getline(In, L);) Lines.push_back(L);
  }
  // The longest run of the character X in Text.
  auto LongestRun = [](const std::string& Text) {
    size_t Best = 0, Run = 0;
    for (char C : Text) Best = std::max(Best, Run = C == 'X' ? Run + 1 : 0);
    return Best;
  };
  const fs::path JobFile = Root / "proj" / "netjob.txt";
  auto Serve = [&](const std::vector<std::string>& L) {
    std::ofstream Out(JobFile, std::ios::binary | std::ios::trunc);
    for (const std::string& X : L) Out << X << "\n";
    Out.close();
    return RunAndWait(ServerProgram(), {JobFile.string(), "--simul", "/bin/true"}, {},
                      Root / "err.txt", 120000);
  };
  struct TKey {
    std::string Find;           // the line to make long; empty: a new line
    std::string Before, After;  // around the long text
  };
  const std::vector<TKey> Keys = {
      {"[Model1]", "[Model", "1]"},   {"CmdLine=", "CmdLine=vxsimul fam /s /f", ""},
      {"ModelDir=", "ModelDir=", ""}, {"InFile1=", "InFile1=", ""},
      {"InFile2=", "InFile2=", ""},   {"OutFile1=", "OutFile1=", ""},
      {"[Server]", "[Server", "]"},   {"Socket=", "Socket=", ""},
      {"Job=", "Job=", ""},           {"", "; a comment ", ""},
      {"", "no key at all ", ""}};
  const std::string Long(1 << 20, 'X');
  for (const TKey& K : Keys) {
    SCOPED_TRACE(K.Before);
    std::vector<std::string> L = Lines;
    size_t At = L.size();
    for (size_t i = 0; i < L.size() && !K.Find.empty(); ++i)
      if (L[i].starts_with(K.Find)) At = i;
    ASSERT_TRUE(K.Find.empty() || At < L.size());
    if (At == L.size()) L.push_back("");
    L[At] = K.Before + Long + K.After;
    const TProcessResult R = Serve(L);
    EXPECT_EQ(R.ExitCode, 2);
    const std::string Err = ReadAll(Root / "err.txt");
    EXPECT_LT(Err.size(), 2000u);
    EXPECT_LE(LongestRun(Err), 80u);
    EXPECT_NE(Err.find("line " + std::to_string(At + 1) + ":"), std::string::npos) << Err;
    // The line's whole length, not that of the part quoted.
    EXPECT_NE(Err.find("(" + std::to_string(L[At].size()) + " bytes)"), std::string::npos) << Err;
    EXPECT_FALSE(fs::exists(Dir() / "1.txt"));
  }
  // A NUL in a switch: the reason goes on past it, the NUL written \x00.
  {
    std::vector<std::string> L = Lines;
    for (std::string& X : L)
      if (X.starts_with("CmdLine=")) X += std::string(" /q") + '\0' + "tail";
    Serve(L);
    const std::string T = ReadAll(Dir() / "1.txt");
    EXPECT_NE(T.find("\"/q\\x00tail\""), std::string::npos) << T;
    EXPECT_EQ(T.find('\0'), std::string::npos);
    for (const char* N : {"1.txt", "2.txt"}) fs::remove(Dir() / N);
  }
  // Values below the limit that refuse the family, or name a file that
  // cannot be there: quoted short in each experiment's reason.
  const std::string Value(60000, 'X');
  for (const std::string K : {"CmdLine=", "ModelDir=", "InFile2=", "OutFile1="}) {
    SCOPED_TRACE(K);
    std::vector<std::string> L = Lines;
    for (std::string& X : L)
      if (X.starts_with(K)) X = K + Value;
    const TProcessResult R = Serve(L);
    EXPECT_EQ(R.ExitCode, 1);
    const std::string Err = ReadAll(Root / "err.txt");
    EXPECT_LT(Err.size(), 2000u) << Err.substr(0, 300);
    EXPECT_LE(LongestRun(Err), 80u);
    // A folder that is none of the project's gets no file at all.
    for (const char* N : {"1.txt", "2.txt"}) {
      EXPECT_EQ(fs::exists(Dir() / N), K != "ModelDir=") << N;
      if (K == "ModelDir=") continue;
      const std::string T = ReadAll(Dir() / N);
      EXPECT_TRUE(T.starts_with(LoadString(871))) << N << ": " << T.substr(0, 300);
      EXPECT_LT(T.size(), 1000u) << N;
      EXPECT_LE(LongestRun(T), 80u) << N;
      fs::remove(Dir() / N);
    }
  }
}

}  // namespace
