// The local run of a multi-variant project over a generated pendulum: each
// experiment is an unattended run of vxsimul in the family folder, and the
// recorded swing of each follows the length and the mass it was given.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "multivariant/tests/PendulumProject.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/Playback.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/shell/ShellState.h"
#include "sim/varmodel/VariableLists.h"
#include "sim/varmodel/VariableServices.h"

namespace fs = std::filesystem;

namespace {

// A length the integration cannot follow: m g l overflows.
constexpr double DivergingL = 1e308;

class TStopObserver : public TMultiVariantObserver {
 public:
  TMultiVariantCalculation* Project = nullptr;
  int32_t StopAt = 0, Started = 0;
  std::vector<std::string> Names;
  void ExperimentStarting(TFamily&, TResultNode& Leaf) override {
    Names.push_back(Leaf.ResultName);
    if (++Started == StopAt) Project->SetStopRequest(true);
  }
};

TEST_F(ProjectRunTest, PendulumOverALevelSwingsOnTheAnalyticCurve) {
  auto P = NewProject({0.25, 0.5, 1, 2, 4});
  ASSERT_TRUE(P->SaveProject());
  EXPECT_TRUE(P->CheckProject()) << ::testing::PrintToString(P->CheckMessages);
  EXPECT_TRUE(P->Run()) << ProtocolText(*P);
  EXPECT_EQ(P->EnabledExperimentCount(), 5);
  EXPECT_EQ(P->DoneExperimentCount(), 5);
  EXPECT_TRUE(P->AllDone());
  EXPECT_FALSE(P->Running);
  EXPECT_NE(Log().find(LoadString(20018)), std::string::npos);
  ExpectPeriodsOnTheCurve(*P, 5);
  // The periods grow with the length: the five are really different runs.
  const TFamily& F = P->Families(0);
  std::vector<TResultNode*> L;
  const_cast<TResultNode&>(F.ResultRoot).AddLeaves(L);
  ASSERT_EQ(L.size(), 5u);
  for (TResultNode* N : L) {
    EXPECT_TRUE(N->Computed && N->RecordingFlag && !N->ResultsFlag && !N->Assigned);
    EXPECT_FALSE(N->ProgressElement.isNull());
  }

  // Opened again: every experiment is found computed through progress.xml,
  // and a second run computes nothing and only writes its frame lines.
  TMultiVariantCalculation Q;
  Q.SimulProgram = P->SimulProgram;
  ASSERT_TRUE(Q.OpenProject(Root / "proj"));
  EXPECT_EQ(Q.DoneExperimentCount(), 5);
  const size_t Lines = Q.Protocol.Lines.size();
  EXPECT_TRUE(Q.Run());
  EXPECT_EQ(Q.Protocol.Lines.size(), Lines + 2 + 3);
  EXPECT_EQ(ReadProgressFile(Root / "proj" / "progress.xml").size(), 5u);
}

// A family with variables: each run records them into its own .tgr and
// .sgr, and the experiment is found with its results after reopening;
// without save XVA there is no recording.
TEST_F(ProjectRunTest, AFamilyWithVariablesRecordsTheirResults) {
  auto P = NewProject({1});
  TFamily& F = P->Families(0);
  AddPendulumVariables(F);
  P->SetSaveXva(false);
  ASSERT_TRUE(P->SaveProject());
  EXPECT_TRUE(P->Run()) << ProtocolText(*P);
  TResultNode* N = F.FindResultNode({0});
  ASSERT_TRUE(N && N->Computed);
  EXPECT_TRUE(N->ResultsFlag);
  // Without save XVA no recording.
  EXPECT_FALSE(N->RecordingFlag);
  const fs::path B = F.FolderPath() / N->ResultName;
  EXPECT_FALSE(fs::exists(B.string() + ".xva"));
  EXPECT_GT(fs::file_size(B.string() + ".tgr"), 0u);
  EXPECT_GT(fs::file_size(B.string() + ".sgr"), 0u);
  TMultiVariantCalculation Q;
  ASSERT_TRUE(Q.OpenProject(Root / "proj"));
  TResultNode* M = Q.Families(0).FindResultNode({0});
  EXPECT_TRUE(M->Computed && M->ResultsFlag);
  EXPECT_EQ(M->ResultName, N->ResultName);
}

TEST_F(ProjectRunTest, AConditionOnTheMassDoublesTheExperimentsOfEveryFamily) {
  auto P = NewProject({0.5, 1});
  auto* M = P->Template.Conditions.Add<TNumberConditionItem>();
  M->Name = "mass";
  M->ValueList.ParseValues("[2, 6]");
  M->Probabilities = {0.25, 0.75};
  TFamily* B = AddPendulumFamily(*P, "short", {0.3});
  B->Name = "short rods";
  // Unbound, the condition fails the check.
  EXPECT_FALSE(P->CheckProject());
  EXPECT_EQ(P->CheckMessages.front(), LoadString(20001));
  EXPECT_NE(std::find(P->CheckMessages.begin(), P->CheckMessages.end(),
                      FormatText(LoadString(20006), {"pend"})),
            P->CheckMessages.end());
  for (int32_t i = 0; i < 2; ++i) P->Families(i).ConditionLinks[0] = {"m"};
  EXPECT_TRUE(P->CheckProject()) << ::testing::PrintToString(P->CheckMessages);
  EXPECT_TRUE(P->Run()) << ProtocolText(*P);
  EXPECT_EQ(P->DoneExperimentCount(), 6);
  // The order of the leaves: the level first, then the template's values,
  // with the template's probabilities.
  std::vector<TResultNode*> L;
  P->Families(0).ResultRoot.AddLeaves(L);
  ASSERT_EQ(L.size(), 4u);
  EXPECT_EQ(L[1]->Row, (TIntRow{0, 1}));
  EXPECT_EQ(L[2]->Row, (TIntRow{1, 0}));
  ASSERT_EQ(P->Template.ExperimentCount(), 2);
  EXPECT_DOUBLE_EQ(P->Template.ExperimentProbability(0), 0.25);
  EXPECT_DOUBLE_EQ(P->Template.ExperimentProbability(1), 0.75);
  ExpectPeriodsOnTheCurve(*P, 6);
  EXPECT_NE(ProtocolText(*P).find(LoadString(20451) + " short rods"), std::string::npos);
}

TEST_F(ProjectRunTest, AFailedExperimentIsReportedAndStaysPending) {
  auto P = NewProject({1, DivergingL, 2});
  EXPECT_FALSE(P->Run());
  EXPECT_EQ(P->DoneExperimentCount(), 2);
  const std::string Protocol = ProtocolText(*P);
  // The run code of the integration, in the messages of the failed run:
  // values that are not finite numbers, naming the length that led there.
  EXPECT_NE(Protocol.find(FormatText(LoadString(465), {"63"})), std::string::npos) << Protocol;
  EXPECT_NE(Protocol.find(FormatText(LoadString(90986), {"l"}) + " = 1e+308"), std::string::npos)
      << Protocol;
  EXPECT_NE(Protocol.find(FormatText(LoadString(20015), {"1", ""}).substr(0, 20)),
            std::string::npos);
  std::vector<TResultNode*> L;
  P->Families(0).ResultRoot.AddLeaves(L);
  ASSERT_EQ(L.size(), 3u);
  EXPECT_FALSE(L[1]->Computed || L[1]->Assigned);
  EXPECT_TRUE(L[1]->ProgressElement.isNull());
  // Only the two good experiments are stored and have files.
  const std::vector<TStored> S = ReadProgressFile(Root / "proj" / "progress.xml");
  ASSERT_EQ(S.size(), 2u);
  for (const TStored& E : S) EXPECT_NE(E.Values.at("l"), DivergingL);
  size_t Files = 0;
  for (const auto& E : fs::directory_iterator(Root / "proj" / "pend"))
    if (E.path().extension() == ".xva") ++Files;
  EXPECT_EQ(Files, 2u);
  ExpectPeriodsOnTheCurve(*P, 2);

  // The next run takes it again (and it fails again, alone).
  TStopObserver O;
  O.Project = P.get();
  P->Observer = &O;
  EXPECT_FALSE(P->Run());
  EXPECT_EQ(O.Started, 1);
  EXPECT_EQ(P->DoneExperimentCount(), 2);
}

TEST_F(ProjectRunTest, AStopDuringTheThirdExperimentKeepsTwo) {
  auto P = NewProject({0.5, 1, 2, 4});
  TStopObserver O;
  O.Project = P.get();
  O.StopAt = 3;
  P->Observer = &O;
  EXPECT_TRUE(P->Run());
  EXPECT_EQ(O.Started, 3);
  EXPECT_EQ(P->DoneExperimentCount(), 2);
  EXPECT_FALSE(P->StopRequested);
  const fs::path D = Root / "proj" / "pend";
  for (const char* X : {".xva", ".xvp", ".par"})
    EXPECT_FALSE(fs::exists(D / (O.Names[2] + X))) << X;
  EXPECT_TRUE(fs::exists(D / (O.Names[1] + ".xva")));
  EXPECT_EQ(ReadProgressFile(Root / "proj" / "progress.xml").size(), 2u);
  EXPECT_NE(ProtocolText(*P).find(LoadString(20016)), std::string::npos);

  // The time left after 2 of 4: the mean duration of the two, twice.
  int32_t H, Mi, Se;
  ASSERT_TRUE(P->EstimateRemainingTime(H, Mi, Se));
  std::vector<TResultNode*> L;
  P->Families(0).ResultRoot.AddLeaves(L);
  const double Left = (L[0]->Duration + L[1]->Duration) * 4 / 2 - (L[0]->Duration + L[1]->Duration);
  EXPECT_NEAR(H * 3600 + Mi * 60 + Se, Left / 1000, 0.5 + 1e-9);

  // The next run computes the other two.
  O.StopAt = 0;
  EXPECT_TRUE(P->Run());
  EXPECT_EQ(P->DoneExperimentCount(), 4);
  ExpectPeriodsOnTheCurve(*P, 4);
}

// A project opened by a relative folder runs in its absolute folder; a run
// that fails without a word still says why.
TEST_F(ProjectRunTest, ARelativeFolderRunsAndASilentFailureSaysWhy) {
  ASSERT_TRUE(NewProject({0.5, 1})->SaveProject());
  const fs::path Script = Root / "mute simul";
  WriteSimulThat(Script, "l = 1", "exit 1");
  TMultiVariantCalculation Q;
  const fs::path Here = fs::current_path();
  fs::current_path(Root);
  const bool Opened = Q.OpenProject("proj");
  fs::current_path(Here);
  ASSERT_TRUE(Opened);
  EXPECT_EQ(Q.ProjectFolder, Root / "proj");
  Q.SimulProgram = Script.string();
  EXPECT_FALSE(Q.Run());
  EXPECT_EQ(Q.DoneExperimentCount(), 1) << ProtocolText(Q);
  EXPECT_NE(ProtocolText(Q).find(FormatText(LoadString(90953), {Script.string(), "1"})),
            std::string::npos)
      << ProtocolText(Q);
}

// An experiment whose run a signal ended did run: the protocol names the
// signal, with the code a shell gives such an end (128 + signal), and
// never says that the program could not be started.
TEST_F(ProjectRunTest, AnExperimentEndedByASignalNamesTheSignal) {
  auto P = NewProject({0.5, 1});
  const fs::path Script = Root / "killed simul";
  WriteSimulThat(Script, "l = 1", "kill -KILL $$");
  P->SimulProgram = Script.string();
  EXPECT_FALSE(P->Run());
  EXPECT_EQ(P->DoneExperimentCount(), 1);
  const std::string Text = ProtocolText(*P);
  EXPECT_NE(Text.find(FormatText(LoadString(91605), {Script.string(), "9"})), std::string::npos)
      << Text;
  const std::string Failed = FormatText(LoadString(20015), {"137", "@"});
  EXPECT_NE(Text.find(Failed.substr(0, Failed.find('@'))), std::string::npos) << Text;
  const std::string NotStarted = FormatText(LoadString(90566), {Script.string(), "@"});
  EXPECT_EQ(Text.find(NotStarted.substr(0, NotStarted.find('@'))), std::string::npos) << Text;
}

// A run that says why it ended both in its log and on its output (as the
// simulation program does when a signal stops it) has that said once in
// the protocol.
TEST_F(ProjectRunTest, AReasonGivenTwiceByTheRunIsWrittenOnce) {
  auto P = NewProject({1});
  const fs::path Script = Root / "stopped simul";
  WriteSimulThat(Script, "l = 1",
                 "for a; do case $a in /F*) f=${a#/F} ;; esac; done; "
                 "echo 'stopped: SIGTERM' > \"$1/$f\"; echo 'stopped: SIGTERM' >&2; exit 143");
  P->SimulProgram = Script.string();
  EXPECT_FALSE(P->Run());
  const std::string Text = ProtocolText(*P);
  const size_t First = Text.find("stopped: SIGTERM");
  ASSERT_NE(First, std::string::npos) << Text;
  EXPECT_EQ(Text.find("stopped: SIGTERM", First + 1), std::string::npos) << Text;
}

// Stop during a long experiment ends that experiment's simulation run at
// once, not after it: the run returns with one experiment computed and the
// stopped one's files gone.
TEST_F(ProjectRunTest, StopEndsTheRunningExperiment) {
  static int Argc = 1;
  static char Name[] = "vx_multivariant_tests";
  static char* Argv[] = {Name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(Argc, Argv);
  auto P = NewProject({0.5, 1, 2});
  const fs::path Pid = Root / "simul.pid", Script = Root / "slow simul";
  WriteSlowSimul(Script, Pid, "l = 1", std::string(VX_BUILD_ROOT) + "/bin/vxsimul");
  P->SimulProgram = Script.string();
  QTimer Poll;
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    if (fs::exists(Pid)) P->SetStopRequest(true);
  });
  Poll.start(50);
  QElapsedTimer T;
  T.start();
  EXPECT_TRUE(P->Run());
  EXPECT_LT(T.elapsed(), 60000);
  ASSERT_TRUE(fs::exists(Pid));
  const pid_t Simul = pid_t(std::stol(ReadAll(Pid)));
  EXPECT_EQ(kill(Simul, 0), -1) << "the stopped experiment still runs";
  if (kill(Simul, 0) == 0) kill(Simul, SIGKILL);
  EXPECT_EQ(P->DoneExperimentCount(), 1);
  EXPECT_NE(ProtocolText(*P).find(LoadString(20016)), std::string::npos);
  for (const auto& E : fs::directory_iterator(Root / "proj" / "pend"))
    EXPECT_FALSE(E.path().stem() == "2") << E.path();
}

// The project process of the test below: opens the project named by the
// environment and runs it; it is killed by the test before it ends.
class KilledProjectProcess : public LoggedBatchTest {};

TEST_F(KilledProjectProcess, RunsTheProjectItIsGiven) {
  const char* Folder = getenv("VX_MV_KILLED_PROJECT");
  if (!Folder) GTEST_SKIP() << "started only by AKilledProjectTakesItsRunAlong";
  TMultiVariantCalculation P;
  ASSERT_TRUE(P.OpenProject(Folder));
  P.SimulProgram = getenv("VX_MV_KILLED_SIMUL");
  P.Run();
}

// The project process killed by SIGKILL during its third experiment: the
// simulation run dies with it. The next run removes what the killed one had
// prepared and computes each experiment once, under numbers of its own.
TEST_F(ProjectRunTest, AKilledProjectTakesItsRunAlong) {
  auto P = NewProject({0.5, 1, 2.5, 3});
  AddPendulumVariables(P->Families(0));
  P->SetSaveXva(false);
  ASSERT_TRUE(P->SaveProject());
  P.reset();
  const fs::path Pid = Root / "simul.pid", Script = Root / "slow simul";
  WriteSlowSimul(Script, Pid, "l = 2.5", std::string(VX_BUILD_ROOT) + "/bin/vxsimul");
  QProcess Project;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert("VX_MV_KILLED_PROJECT", QString::fromStdString((Root / "proj").string()));
  Env.insert("VX_MV_KILLED_SIMUL", QString::fromStdString(Script.string()));
  // The child runs the one test it is given, whichever shard this one is.
  Env.remove("GTEST_TOTAL_SHARDS");
  Env.remove("GTEST_SHARD_INDEX");
  Project.setProcessEnvironment(Env);
  Project.setProcessChannelMode(QProcess::ForwardedChannels);
  Project.start("/proc/self/exe", {"--gtest_filter=KilledProjectProcess.RunsTheProjectItIsGiven"});
  ASSERT_TRUE(Project.waitForStarted());
  QElapsedTimer T;
  T.start();
  while (!fs::exists(Pid) && T.elapsed() < 120000 && Project.state() == QProcess::Running)
    QThread::msleep(50);
  ASSERT_TRUE(fs::exists(Pid)) << "the third experiment never started";
  const pid_t Simul = pid_t(std::stol(ReadAll(Pid)));
  ASSERT_EQ(kill(pid_t(Project.processId()), SIGKILL), 0);
  ASSERT_TRUE(Project.waitForFinished(10000));
  // Gone, or a zombie waiting for its new parent to reap it.
  auto Alive = [](pid_t Id) {
    const std::string Stat = ReadAll("/proc/" + std::to_string(Id) + "/stat");
    const size_t Close = Stat.rfind(')');
    return Close != std::string::npos && Close + 2 < Stat.size() && Stat[Close + 2] != 'Z';
  };
  T.restart();
  while (Alive(Simul) && T.elapsed() < 5000) QThread::msleep(50);
  const bool Survived = Alive(Simul);
  if (Survived) kill(Simul, SIGKILL);
  EXPECT_FALSE(Survived) << "the simulation run outlived the killed project";

  TMultiVariantCalculation Q;
  ASSERT_TRUE(Q.OpenProject(Root / "proj"));
  Q.SimulProgram = (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
  EXPECT_EQ(Q.DoneExperimentCount(), 2);
  ASSERT_TRUE(Q.Run()) << ProtocolText(Q);
  EXPECT_EQ(Q.DoneExperimentCount(), 4);
  const std::vector<TStored> S = ReadProgressFile(Root / "proj" / "progress.xml");
  ASSERT_EQ(S.size(), 4u);
  // Every numbered file of the family folder belongs to a stored experiment.
  std::set<std::string> Stored, Numbered;
  for (const TStored& E : S) Stored.insert(E.FileName);
  for (const auto& E : fs::directory_iterator(Root / "proj" / "pend")) {
    const std::string Stem = E.path().stem().string();
    if (!Stem.empty() && std::all_of(Stem.begin(), Stem.end(), ::isdigit)) Numbered.insert(Stem);
  }
  EXPECT_EQ(Numbered, Stored);
  EXPECT_EQ(Stored.size(), 4u);
}

}  // namespace

namespace {

// A computed experiment replayed in the program through the family's
// generated model: the recorded run's identifier values come back with its
// frames, and a list of variables is recorded into its .tgr.
class ProjectReplayTest : public RunBindingTest {};

TEST_F(ProjectReplayTest, AComputedExperimentIsReplayedWithItsOwnValues) {
  ASSERT_FALSE(PendulumModel().empty());
  TMultiVariantCalculation P;
  fs::create_directories(Temp.Path / "proj");
  P.SetProjectFolder(Temp.Path / "proj");
  P.SimulProgram = (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
  P.SetSaveXva(true);
  ASSERT_TRUE(P.CopyModelToFamily(PendulumModel(), "pend", false));
  TFamily* F = P.AddFamily();
  F->SetFolder("pend");
  TVariableParameter* L = F->AddLevel()->AddParameter();
  L->Name = "l";
  L->ValueList.ParseValues("[2]");
  ASSERT_TRUE(P.Run());
  TResultNode* N = F->FindResultNode({0});
  ASSERT_TRUE(N && N->Computed);

  ASSERT_TRUE(OpenFamilyModel(*F));
  ASSERT_TRUE(CurrentModel()->SetIdentifierValue("l", false, 1));
  int32_t Frames = 0;
  XvaReplayOutput = [&](double, int32_t, int32_t) { ++Frames; };
  EXPECT_EQ(F->ReplayExperiment(*N, false, nullptr), 0);
  XvaReplayOutput = nullptr;
  EXPECT_EQ(Frames, 901);
  EXPECT_EQ(CurrentModel()->Identifiers->FindByName("l")->GetValue(), 2);

  // With the variables of the example, recorded as VxSimul records them.
  InstallVariableServices();
  InstallVariableListServices();
  AddPendulumVariables(*F);
  ASSERT_GT(F->Variables.Count(), 0);
  EXPECT_EQ(F->ReplayExperiment(*N, false, &F->Variables), 0);
  EXPECT_TRUE(fs::exists(F->FolderPath() / (N->ResultName + ".tgr")));
  EXPECT_TRUE(fs::exists(F->FolderPath() / (N->ResultName + ".sgr")));
  EXPECT_FALSE(AutoSaveVariables);
  // A recording that is not there: the replay's own code.
  N->ResultName = "404";
  EXPECT_NE(F->ReplayExperiment(*N, false, nullptr), 0);
  MainObject.CloseModel();
}

}  // namespace
