// The files of an optimisation project without a task: the main section of
// a new project, the round trip of every project file and the readers'
// refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <type_traits>
#include <vector>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/LangTable.h"
#include "model/tests/ModelFileTestUtil.h"
#include "multivariant/ComplexConditionItems.h"
#include "multivariant/MultiVariantProject.h"
#include "optimisation/project/OptimumCalculation.h"
#include "optimisation/project/PreliminaryAnalysis.h"
#include "optimisation/project/TaskRun.h"
#include "platform/Text.h"
#include "platform/tests/support/FileText.h"
#include "railway/RailwayConfig.h"

namespace fs = std::filesystem;

std::shared_ptr<void> OpenRailwayModelForTests();

namespace {

class OptimumProjectFiles : public LoggedBatchTest {
 protected:
  TTempFolder Temp;
  bool LogHas(const std::string& Text) const {
    for (const std::string& L : *MessageLog)
      if (L.find(Text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(OptimumProjectFiles, NewProjectWritesTheEightLines) {
  TOptimumCalculation P;
  P.SetProjectFolder(Temp.Path.string() + "/");
  EXPECT_EQ(P.ProjectFolder, Temp.Path);
  EXPECT_EQ(P.Protocol.FileName, Temp.Path / "protocol.opt");
  ASSERT_TRUE(P.SaveProject());
  EXPECT_EQ(ReadAll(Temp.Path / "optimum.opt"),
            "with main;\r\n"
            "  taskname=\"\";\r\n"
            "  endstddev=0.00999999977648258;\r\n"
            "  hjusestddev=false;\r\n"
            "  fnmuseparcoin=true;\r\n"
            "  fcuseparcoin=true;\r\n"
            "  frewriteautosavedfile=true;\r\n"
            "with end;\r\n");
  TOptimumCalculation Q;
  ASSERT_TRUE(Q.OpenProject(Temp.Path));
  EXPECT_EQ(Q.EndStdDev, 0.01f);
  EXPECT_TRUE(Q.RewriteResultFile);
  EXPECT_FALSE(Q.HasTask());
}

// The simplex searches a new project builds with its default settings run
// to the optimum: maximising -(f - 1.5)^2 of a spring of mass 1.5 (f =
// sqrt(k/m)/2pi, best at k = 1.5 (3 pi)^2) from k = 400, where the criterion
// is flat enough for the values of a fresh simplex to agree, and Rosenbrock's
// valley to (1, 1).
TEST_F(OptimumProjectFiles, ANewProjectsSimplexSearchesReachTheOptimum) {
  const double K = 1.5 * std::pow(3 * std::numbers::pi, 2);
  struct TCase {
    const char* Name;
    std::vector<TOptimumParameter> Parameters;
    std::function<double(const TOptDoubleArray&)> Criterion;
    TOptDoubleArray Optimum;
    double Tolerance;
  };
  const TCase Cases[] = {
      {"spring",
       {{"m.k", 0.1, 400, {false, 0, false, 1000}}},
       [](const TOptDoubleArray& X) {
         const double F = std::sqrt(X[0] / 1.5) / (2 * std::numbers::pi);
         return -(F - 1.5) * (F - 1.5);
       },
       {K},
       1},
      {"Rosenbrock",
       {{"m.x", 1e-3, -1.2, {false, -2, false, 2}}, {"m.y", 1e-3, 1, {false, -2, false, 2}}},
       [](const TOptDoubleArray& X) {
         return -(100 * std::pow(X[1] - X[0] * X[0], 2) + std::pow(1 - X[0], 2));
       },
       {1, 1},
       0.05},
  };
  for (int32_t Choice : {1, 2})
    for (const TCase& C : Cases) {
      SCOPED_TRACE(::testing::Message() << C.Name << ", method " << Choice);
      TOptimumCalculation P;
      for (const TOptimumParameter& Q : C.Parameters) *P.Parameters.Add() = Q;
      P.MethodChoice = Choice;
      P.ComplexPointCount = P.Parameters.Count() + 2;
      P.ComplexSeed = 11;
      ASSERT_TRUE(P.CreateMethod());
      P.Method->OnEvaluate = [&](const TOptDoubleArray& X, double& V) { V = C.Criterion(X); };
      P.Method->Execute();
      for (size_t i = 0; i < C.Optimum.size(); ++i)
        EXPECT_NEAR(P.Method->BestPoint()[i], C.Optimum[i], C.Tolerance) << i;
    }
}

// Every method of a new project, maximising -f of Goldstein-Price on
// [-2, 2]^2 from (1.5, -1.5) at accuracy 0.01, ends at one of the function's
// local minima, not on its curved valleys (the complex ended at (1.0456,
// -0.3020), f = 96.48, where the function falls with gradient 39).
TEST_F(OptimumProjectFiles, ANewProjectsSearchesEndAtALocalMinimum) {
  const TOptDoubleArray Minima[] = {{0, -1}, {-0.6, -0.4}, {1.8, 0.2}, {1.2, 0.8}};
  for (int32_t Choice : {0, 1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << "method " << Choice);
    TOptimumCalculation P;
    *P.Parameters.Add() = {"m.x", 0.01, 1.5, {false, -2, false, 2}};
    *P.Parameters.Add() = {"m.y", 0.01, -1.5, {false, -2, false, 2}};
    P.MethodChoice = Choice;
    P.ComplexPointCount = 4;
    P.ComplexSeed = 4000000;
    ASSERT_TRUE(P.CreateMethod());
    P.Method->OnEvaluate = [](const TOptDoubleArray& X, double& V) {
      const double x = X[0], y = X[1];
      V = -(1 +
            std::pow(x + y + 1, 2) * (19 - 14 * x + 3 * x * x - 14 * y + 6 * x * y + 3 * y * y)) *
          (30 + std::pow(2 * x - 3 * y, 2) *
                    (18 - 32 * x + 12 * x * x + 48 * y - 36 * x * y + 27 * y * y));
    };
    P.Method->Execute();
    const TOptDoubleArray End = P.Method->BestPoint();
    ASSERT_EQ(End.size(), 2u);
    double Off = HUGE_VAL;
    for (const TOptDoubleArray& M : Minima)
      Off = std::min(Off, std::max(std::fabs(End[0] - M[0]), std::fabs(End[1] - M[1])));
    EXPECT_LE(Off, 0.05) << "ends at (" << End[0] << ", " << End[1] << ")";
  }
}

// Every way a search of the project ends has its protocol text, from real
// searches of a two-parameter criterion: an end checked as an optimum
// (with the evaluations of its checks), Nelder-Mead without its parameter
// test (not confirmed), the complex on a criterion whose values never agree
// (its 500 iterations), Hooke-Jeeves allowed no restart and a search at the
// limit of its trial points (each at a limit, the point not confirmed).
TEST_F(OptimumProjectFiles, EveryEndOfASearchHasItsProtocolText) {
  using M = TCustomOptimizationMethod;
  auto Bowl = [](const TOptDoubleArray& X, double& V) {
    V = -(std::pow(X[0] - 0.3, 2) + 3 * std::pow(X[1] + 0.2, 2));
  };
  // Each call offset by a scrambled fraction of its number: values that
  // never agree.
  auto Calls = std::make_shared<uint32_t>(0);
  auto Rough = [Calls](const TOptDoubleArray& X, double& V) {
    V = -(X[0] * X[0] + X[1] * X[1]) + double((++*Calls * 2654435761u) % 1000u) / 1000;
  };
  const std::string AtLimit = LoadString(20476);
  struct TCase {
    const char* Name;
    int32_t Choice;
    bool ParameterTest;
    int32_t RestartLimit, TrialLimit;
    std::function<void(const TOptDoubleArray&, double&)> F;
    M::TSearchEnd End;
    std::string Text;  // empty: the checked end's, with its count; "%s":
                       // the trial limit's, with the trial points
  };
  const std::vector<TCase> Cases = {
      {"Hooke-Jeeves on a bowl", 0, true, 100, 10000, Bowl, M::seOptimum, ""},
      {"Powell on a bowl", 3, true, 100, 10000, Bowl, M::seOptimum, ""},
      {"Nelder-Mead without the parameter test", 1, false, 100, 10000, Bowl, M::seUnconfirmed,
       LoadString(20479)},
      {"the complex on a rough criterion", 2, true, 100, 10000, Rough, M::seIterationLimit,
       FormatText(AtLimit, {LoadString(20477)})},
      {"Hooke-Jeeves without restarts", 0, true, 0, 10000, Bowl, M::seRestartLimit,
       FormatText(AtLimit, {LoadString(20478)})},
      {"Nelder-Mead at 7 trial points", 1, true, 100, 7, Bowl, M::seTrialLimit, "%s"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TOptimumCalculation P;
    *P.Parameters.Add() = {"m.x", 0.01, 1.5, {false, -2, false, 2}};
    *P.Parameters.Add() = {"m.y", 0.01, -1.5, {false, -2, false, 2}};
    P.MethodChoice = C.Choice;
    P.NMUseParCoin = P.CUseParCoin = C.ParameterTest;
    P.ComplexPointCount = 4;
    P.ComplexSeed = 1;
    ASSERT_TRUE(P.CreateMethod());
    P.Method->RestartLimit = C.RestartLimit;
    P.Method->TrialLimit = C.TrialLimit;
    P.Method->OnEvaluate = C.F;
    P.Method->Execute();
    EXPECT_EQ(P.Method->SearchEnd, C.End);
    if (C.Text.empty()) {
      EXPECT_GT(P.Method->CheckEvaluations, 0);
      EXPECT_EQ(P.EndText(),
                FormatText(LoadString(20475), {std::to_string(P.Method->CheckEvaluations)}));
    } else if (C.Text == "%s") {
      EXPECT_GE(P.Method->TrialCount, 7);
      EXPECT_EQ(P.EndText(), FormatText(LoadString(20474), {std::to_string(P.Method->TrialCount)}));
    } else {
      EXPECT_EQ(P.EndText(), C.Text);
    }
  }
}

TEST_F(OptimumProjectFiles, SettingsAndParametersRoundTripByteForByte) {
  TOptimumCalculation P;
  P.SetProjectFolder(Temp.Path);
  P.EndStdDev = 0.125f;
  P.HJUseStdDev = true;
  P.NMUseParCoin = false;
  P.RewriteResultFile = false;
  P.Comments = {"spring, stiffness", "second line"};
  TOptimumParameter* A = P.Parameters.Add();
  A->Name = "model.k";
  A->StartValue = 200;
  A->Accuracy = 0.1;
  A->Restriction = {false, 50, false, 500};
  TOptimumParameter* B = P.Parameters.Add();
  B->Name = "model.sub.c";
  B->StartValue = -1.0 / 3;
  B->Restriction = {true, 0, true, 0};
  ASSERT_TRUE(P.SaveProject());
  const std::string Opt = ReadAll(Temp.Path / "optimum.opt");
  EXPECT_NE(Opt.find("  optparam=['model.sub.c', -0.333333333333333, 1, 'None', 'None'];\r\n"),
            std::string::npos)
      << Opt;
  TStrings Names = {"optimum.opt", "optimum.mvt", "optimum.ahp", "comments.opt"};
  std::vector<std::string> First;
  for (const auto& N : Names) First.push_back(ReadAll(Temp.Path / N));

  TOptimumCalculation Q;
  ASSERT_TRUE(Q.OpenProject(Temp.Path));
  EXPECT_EQ(Q.EndStdDev, 0.125f);
  EXPECT_TRUE(Q.HJUseStdDev);
  EXPECT_FALSE(Q.NMUseParCoin);
  EXPECT_TRUE(Q.CUseParCoin);
  EXPECT_FALSE(Q.RewriteResultFile);
  ASSERT_EQ(Q.Parameters.Count(), 2);
  EXPECT_EQ(Q.Parameters.Parameter(0).Name, "model.k");
  EXPECT_EQ(Q.Parameters.Parameter(0).Restriction.UpperBound, 500);
  EXPECT_EQ(Q.Comments, P.Comments);
  for (const auto& N : Names) fs::remove(Temp.Path / N);
  ASSERT_TRUE(Q.SaveProject());
  for (size_t i = 0; i < Names.size(); ++i)
    EXPECT_EQ(ReadAll(Temp.Path / Names[i]), First[i]) << Names[i];
}

// Every project kind's comments file of megabytes in one line: opened, only
// its beginning is read (and marked so); saved, the file stays byte for
// byte.
TEST_F(OptimumProjectFiles, EveryProjectKindKeepsALongCommentsFileWhole) {
  struct TKind {
    const char* File;
    std::function<bool(const fs::path&)> Make;
    std::function<bool(const fs::path&, TStrings&, bool&)> OpenAndSave;
  };
  auto Kind = [](auto* Type, const char* File) {
    using T = std::remove_pointer_t<decltype(Type)>;
    return TKind{File,
                 [](const fs::path& F) {
                   T P;
                   P.SetProjectFolder(F);
                   return P.SaveProject();
                 },
                 [](const fs::path& F, TStrings& Comments, bool& Cut) {
                   T P;
                   if (!P.OpenProject(F)) return false;
                   Comments = P.Comments;
                   Cut = P.CommentsRead.Cut;
                   return P.SaveProject();
                 }};
  };
  const TKind Kinds[] = {
      Kind(static_cast<TMultiVariantCalculation*>(nullptr), "comments.mvc"),
      Kind(static_cast<TOptimumCalculation*>(nullptr), "comments.opt"),
      Kind(static_cast<TPreliminaryAnalysisProject*>(nullptr), "comments.opt"),
  };
  const std::string Long(3 << 20, 'q');
  int N = 0;
  for (const TKind& K : Kinds) {
    SCOPED_TRACE(K.File + std::to_string(N));
    const fs::path F = Temp.Path / ("kind" + std::to_string(N++));
    fs::create_directories(F);
    ASSERT_TRUE(K.Make(F)) << JoinedLines(*MessageLog);
    WriteAll(F / K.File, Long);
    TStrings Comments;
    bool Cut = false;
    EXPECT_TRUE(K.OpenAndSave(F, Comments, Cut)) << JoinedLines(*MessageLog);
    EXPECT_TRUE(Cut);
    EXPECT_EQ(Comments, TStrings{std::string(TCommentsRead::CommentsLimit, 'q')});
    std::string Bytes;
    ASSERT_TRUE(ReadFileBytes(F / K.File, Bytes));
    EXPECT_TRUE(Bytes == Long);
  }
}

TEST_F(OptimumProjectFiles, ReaderErrorsLeaveNoHalfOpenedProject) {
  struct TCase {
    const char* Line;
    std::string Logged;
  };
  // The file and the line of a reader error as the table's text 20320 words
  // them ("%s, line %s: %s").
  const std::string Line3 = FormatText(LoadString(20320), {"optimum.opt", "3", ""});
  const TCase Cases[] = {
      {"  colour=red;", "colour=red"},
      {"  endstddev=abc;", "endstddev=abc"},
      {"  optparam=['k', 1, 0.5 'None', 'None'];", Line3.substr(0, Line3.find(':'))},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Line);
    const std::string Text = std::string("with main;\r\n  taskname=\"\";\r\n") + C.Line +
                             "\r\n  optparam=['b', 1, 0.5, 'None', 'None'];\r\nwith end;\r\n";
    WriteAll(Temp.Path / "optimum.opt", Text);
    MessageLog->clear();
    TOptimumCalculation P;
    EXPECT_FALSE(P.OpenProject(Temp.Path));
    EXPECT_TRUE(LogHas(C.Logged)) << (MessageLog->empty() ? "" : MessageLog->front());
    EXPECT_EQ(P.Parameters.Count(), 0);
    // Nothing is saved over the file that could not be read.
    EXPECT_TRUE(P.ProjectFolder.empty());
    EXPECT_FALSE(P.SaveProject());
    EXPECT_EQ(ReadAll(Temp.Path / "optimum.opt"), Text);
  }
}

// A complex condition's value is applied to the open railway model and the
// point's description names it; without a railway model only its value
// name is listed.
TEST_F(OptimumProjectFiles, ComplexConditionValuesReachTheRailwayModel) {
  TOptimumCalculation P;
  auto* C = P.Template.Conditions.Add<TTrackTypeConditionItem>();
  C->Name = "track";
  C->ReadTrack("['straight', 0]");
  C->ReadTrack("['curve', 1, 15, 40, 250, 400, 0.1, 30]");
  P.Template.RebuildTree();
  P.Template.CollectExperiments();
  ASSERT_EQ(P.Template.ExperimentCount(), 2);
  std::string Text;
  P.ApplyConditionValues(1, Text);
  EXPECT_EQ(Text, "  track = curve\r\n");
  const auto Rail = OpenRailwayModelForTests();
  Text.clear();
  P.ApplyConditionValues(1, Text);
  EXPECT_EQ(Text, "  track: curve\r\n");
  EXPECT_NE(RailwayConfigText().find("r1=400;"), std::string::npos);
}

}  // namespace
