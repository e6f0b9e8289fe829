// The preliminary analysis of the spring-mass model over its stiffness and
// mass: the nine runs of the design at the coded values, the stop and the
// continuation after reopening, the criterion from the replayed recordings
// and the fitted surface against the test's own least-squares fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

#include "elementbase/MessageLog.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "model/tests/ModelFileTestUtil.h"
#include "optimisation/project/PreliminaryAnalysis.h"
#include "optimisation/project/TaskRun.h"
#include "optimisation/project/tests/SpringMassTask.h"
#include "platform/Text.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimRun.h"
#include "sim/solvers/XvaRecording.h"

namespace fs = std::filesystem;

namespace {

// The identifier values of a parameter file by lower-case name.
std::map<std::string, double> ParValues(const fs::path& File) {
  std::map<std::string, double> M;
  std::ifstream In(File);
  std::string L;
  std::getline(In, L);
  while (std::getline(In, L)) {
    const size_t Eq = L.find('=');
    if (Eq != std::string::npos)
      M[LowerText(TrimText(L.substr(0, Eq)))] = std::stod(L.substr(Eq + 1));
  }
  return M;
}

// The values of the least-squares fit of 1, x, y, xy, x^2, y^2 to V over
// the points P, at the points Q.
std::vector<double> QuadraticFit(const TArrayOfRealArray& P, const TRealArray& V,
                                 const TArrayOfRealArray& Q) {
  auto Basis = [](const TRealArray& X) {
    return std::vector<double>{1, X[0], X[1], X[0] * X[1], X[0] * X[0], X[1] * X[1]};
  };
  double A[6][7] = {};
  for (size_t k = 0; k < P.size(); ++k) {
    const auto B = Basis(P[k]);
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) A[i][j] += B[size_t(i)] * B[size_t(j)];
      A[i][6] += B[size_t(i)] * V[k];
    }
  }
  for (int c = 0; c < 6; ++c) {
    int p = c;
    for (int r = c + 1; r < 6; ++r)
      if (std::fabs(A[r][c]) > std::fabs(A[p][c])) p = r;
    for (int j = 0; j < 7; ++j) std::swap(A[c][j], A[p][j]);
    for (int r = 0; r < 6; ++r) {
      if (r == c) continue;
      const double f = A[r][c] / A[c][c];
      for (int j = 0; j < 7; ++j) A[r][j] -= f * A[c][j];
    }
  }
  std::vector<double> Out;
  for (const auto& X : Q) {
    const auto B = Basis(X);
    double S = 0;
    for (int i = 0; i < 6; ++i) S += B[size_t(i)] * A[i][6] / A[i][i];
    Out.push_back(S);
  }
  return Out;
}

class PreliminaryRuns : public SpringMassTask {
 protected:
  fs::path Project;

  void SetUp() override {
    SpringMassTask::SetUp();
    ASSERT_FALSE(Library(vMass).empty());
    Project = Temp.Path / "prelim";
    MakeTask(Project / "task", vMass);
  }
  void TearDown() override {
    MainObject.CloseModel();
    SpringMassTask::TearDown();
  }

  void MakeProject() { MakePreliminaryProject(Project); }
};

TEST_F(PreliminaryRuns, DesignRunsStopResumeAndFit) {
  MakeProject();
  const fs::path Task = Project / "task";
  {
    TPreliminaryAnalysisProject P;
    ASSERT_TRUE(P.OpenProject(Project));
    ASSERT_EQ(P.PointCount(), 9);
    P.OnProgress = [&] {
      if (P.Running && P.ComputedCount == 3) P.SetStopRequest(true);
    };
    P.Run();
    EXPECT_EQ(P.ComputedCount, 3);
    EXPECT_EQ(ReadAll(Project / "recovery.dat"), "3\r\n");
  }
  TPreliminaryAnalysisProject P;
  ASSERT_TRUE(P.OpenProject(Project));
  EXPECT_EQ(P.CurrentPoint, 3);
  EXPECT_EQ(P.ProgressText(), LoadString(20024) + " 3/9");
  EXPECT_FALSE(fs::exists(Task / "3.xva"));
  ASSERT_TRUE(P.Run());
  ASSERT_TRUE(P.AllComputed());

  // Every run at the coded values: the fourth, coded (-1, -1), at the lower
  // limits (Alpha = 1 for two parameters), the centre last.
  const double a = P.Approximation->CodedBound();
  EXPECT_NEAR(a, 1, 1e-12);
  TArrayOfRealArray Coded;
  std::vector<double> Freq;
  for (int32_t k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    const TRealArray X = P.Approximation->DesignPoint(k);
    Coded.push_back(X);
    const auto V = ParValues(Task / (std::to_string(k) + ".xvp"));
    const double K = 200 + 50 * X[0] / a, M = 1.5 + 0.5 * X[1] / a;
    EXPECT_NEAR(V.at("k"), K, 1e-9);
    EXPECT_NEAR(V.at("mass"), M, 1e-9);
    Freq.push_back(std::sqrt(K / M) / (2 * std::numbers::pi));
    EXPECT_TRUE(fs::exists(Task / (std::to_string(k) + ".sgr")));
  }
  EXPECT_EQ(Coded[3], (TRealArray{-1, -1}));
  EXPECT_EQ(Coded[8], (TRealArray{0, 0}));

  // The criterion of the replayed recordings is the frequency of each run.
  P.EvaluateKeyPoints();
  EXPECT_TRUE(P.KeyPointResultsExist());
  ASSERT_TRUE(P.ComputeApproximation());
  EXPECT_TRUE(P.ApproximationReady);
  ASSERT_EQ(P.CriterionValues.size(), 9u);
  for (size_t k = 0; k < 9; ++k) EXPECT_NEAR(P.CriterionValues[k], Freq[k], 1e-3) << k;
  // The recorded runs give the same values.
  for (size_t k = 0; k < 9; ++k) {
    const auto C = ResultColumns(Task / (std::to_string(k) + ".sgr"), 2);
    ASSERT_EQ(C.size(), 2u);
    std::vector<double> T(C[0].begin(), C[0].end()), X(C[1].begin(), C[1].end());
    EXPECT_NEAR(P.CriterionValues[k], CrossingFrequency(T.data(), X.data(), int32_t(T.size())),
                1e-4);
  }
  // The surface is the least-squares quadratic of the nine values.
  TArrayOfRealArray Q = Coded;
  Q.push_back({0.3, -0.5});
  Q.push_back({-0.8, 0.9});
  const std::vector<double> Fit = QuadraticFit(Coded, P.CriterionValues, Q);
  for (size_t i = 0; i < Q.size(); ++i)
    EXPECT_NEAR(P.Approximation->Evaluate(Q[i]), Fit[i], 1e-9) << i;
  // The stationary point in parameter values by the coded mapping.
  if (!P.StationaryCoded.empty()) {
    ASSERT_EQ(P.StationaryValues.size(), 2u);
    EXPECT_NEAR(P.StationaryValues[0], 200 + 50 * P.StationaryCoded[0] / a, 1e-9);
    EXPECT_NEAR(P.ToCodedValue(1, P.StationaryValues[1]), P.StationaryCoded[1], 1e-12);
  }

  // Clearing removes every result file, the criterion results too.
  P.ClearResults();
  EXPECT_EQ(P.ComputedCount, 0);
  for (const auto& E : fs::directory_iterator(Task)) {
    const std::string X = E.path().extension().string();
    EXPECT_TRUE(X != ".tgr" && X != ".sgr" && X != ".xva" && X != ".xvp") << E.path();
  }
}

// The runs of the design are recorded every 0.01 s, whatever the output
// step of the task; the project gone, the program's variable list it
// recorded into is empty, in its compact view and editable again.
TEST_F(PreliminaryRuns, RunsAreRecordedEveryHundredthOfASecond) {
  MakeProject();
  const fs::path Task = Project / "task";
  WriteAll(Task / "task.icf",
           "icf\r\nwith integr;\r\ntout = 5; step = 0.005; error = 1e-9; method = bdf;\r\n"
           "with end;\r\n");
  {
    TPreliminaryAnalysisProject P;
    ASSERT_TRUE(P.OpenProject(Project));
    P.OnProgress = [&] {
      if (P.Running && P.ComputedCount == 1) P.SetStopRequest(true);
    };
    P.Run();
    ASSERT_EQ(P.ComputedCount, 1);
    ASSERT_TRUE(ProgramVariableList);
    EXPECT_GT(ProgramVariableList->Count(), 0);
    TSimRun Run;
    BuildSimRun(Run);
    const size_t Frame = 4 * size_t(XvaFrameLength(Run.Frame));
    std::string B;
    ASSERT_TRUE(ReadFileBytes(Task / "0.xva", B));
    ASSERT_EQ((B.size() - 4) % Frame, 0u);
    // Of the 1001 output points of the 5 s, one a hundredth of a second:
    // frame i is the first output point from 0.01 i s on.
    ASSERT_EQ((B.size() - 4) / Frame, 501u);
    for (size_t i = 0; i < 501; ++i) {
      float t = 0;
      std::memcpy(&t, B.data() + 4 + i * Frame, 4);
      EXPECT_GE(t, 0.01 * double(i) - 1e-6) << i;
      EXPECT_LT(t, 0.01 * double(i) + 0.005 + 1e-6) << i;
    }
    ProgramVariableList->SetReadOnly(true);
    ProgramVariableList->SetCompactView(0);
  }
  ASSERT_TRUE(ProgramVariableList);
  EXPECT_EQ(ProgramVariableList->Count(), 0);
  EXPECT_EQ(ProgramVariableList->Pages.size(), 1u);
  EXPECT_EQ(ProgramVariableList->GetFileName(), "");
  EXPECT_EQ(ProgramVariableList->CompactView, 1);
  EXPECT_FALSE(ProgramVariableList->ReadOnly);
  EXPECT_FALSE(AutoSaveVariables);
}

TEST_F(PreliminaryRuns, RecoveryThatIsNoNumberCountsNothing) {
  MakeProject();
  WriteAll(Project / "recovery.dat", "three\r\n");
  TPreliminaryAnalysisProject P;
  ASSERT_TRUE(P.OpenProject(Project));
  EXPECT_EQ(P.ComputedCount, 0);
  EXPECT_EQ(P.CurrentPoint, 0);
  WriteAll(Project / "recovery.dat", " 5 \r\n");
  P.LoadRecovery();
  EXPECT_EQ(P.ComputedCount, 5);
}

TEST(PreliminaryDesign, OneParameterUsesTheFiveCodedValues) {
  TPreliminaryAnalysisProject P;
  P.Parameters.ReadParameterText("['x', 0, 1]");
  ASSERT_EQ(P.PointCount(), 5);
  const double Expected[] = {1.1559, -0.1559, 1, 0, 0.5};
  for (int32_t k = 0; k < 5; ++k) EXPECT_NEAR(P.DesignValue(k, 0), Expected[k], 1e-4) << k;
}

}  // namespace

namespace {

class PreliminaryChecks : public LoggedBatchTest {};

TEST_F(PreliminaryChecks, ProjectsThatCannotRunAreRefused) {
  TTempFolder Temp;
  TPreliminaryAnalysisProject P;
  P.SetProjectFolder(Temp.Path);
  TStrings Lines;
  EXPECT_FALSE(P.CheckProject(Lines));
  EXPECT_EQ(Lines, (TStrings{LoadString(20402), LoadString(20401)}));
  for (const char* T : {"['a', 0, 1]", "['b', 0, 1]", "['c', 0, 1]"})
    P.Parameters.ReadParameterText(T);
  P.TaskName = "task";
  Lines.clear();
  EXPECT_FALSE(P.CheckProject(Lines));
  EXPECT_EQ(Lines, TStrings{LoadString(20436)});
  // A task folder without a model library: nothing runs.
  P.Parameters.Delete(2);
  fs::create_directories(P.TaskFolder());
  WriteAll(P.TaskFolder() / "input.dat", "with main;\nwith end;\n");
  MessageLog->clear();
  EXPECT_FALSE(P.Run());
  ASSERT_FALSE(MessageLog->empty());
  EXPECT_NE(MessageLog->back().find(FormatText(LoadString(20404), {P.TaskFolder().string()})),
            std::string::npos);
  EXPECT_TRUE(P.Protocol.Lines.empty());
  EXPECT_FALSE(fs::exists(Temp.Path / "recovery.dat"));
}

}  // namespace

namespace {

TEST_F(PreliminaryChecks, ProjectFileRoundTripsByteForByte) {
  TTempFolder Temp;
  const std::string Text =
      "with main;\r\n"
      "  taskname=\"task\";\r\n"
      "  useahp=false;\r\n"
      "  optparam=['k', 150, 250];\r\n"
      "  optparam=['left.r', -0.5, 1.25, 'right.r', 'rear.r'];\r\n"
      "with end;\r\n";
  WriteAll(Temp.Path / "prelim.opt", Text);
  TPreliminaryAnalysisProject P;
  // The task's model is missing: the project is read, its model not opened.
  EXPECT_FALSE(P.OpenProject(Temp.Path));
  EXPECT_FALSE(P.UseHierarchy);
  EXPECT_EQ(P.TaskName, "task");
  ASSERT_EQ(P.ParameterCount(), 2);
  EXPECT_EQ(P.Parameters.Parameter(1).AlsoSet, (TStrings{"right.r", "rear.r"}));
  EXPECT_EQ(P.PointCount(), 9);
  fs::remove(Temp.Path / "prelim.opt");
  ASSERT_TRUE(P.SaveProject());
  EXPECT_EQ(ReadAll(Temp.Path / "prelim.opt"), Text);
  // A key the file does not know stops the reading, and the project keeps
  // no folder to save over the file.
  const std::string Bad = "with main;\r\n  taskname=\"task\";\r\n  colour=red;\r\nwith end;\r\n";
  WriteAll(Temp.Path / "prelim.opt", Bad);
  TPreliminaryAnalysisProject Q;
  MessageLog->clear();
  EXPECT_FALSE(Q.OpenProject(Temp.Path));
  EXPECT_FALSE(MessageLog->empty());
  EXPECT_FALSE(Q.SaveProject());
  EXPECT_EQ(ReadAll(Temp.Path / "prelim.opt"), Bad);
}

}  // namespace
