// The spring-mass example as the task of a project: its library generated
// once per test program by vxinput, copied into a task folder with the
// task's variable list (the slide's coordinate) and run configuration (5 s
// at 0.01 s); the criterion's functional "FreqError2Hz" and the services a
// batch run of the open model needs.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/statistics/Functionals.h"
#include "multivariant/FinishConditions.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "optimisation/project/OptimumCalculation.h"
#include "optimisation/project/PreliminaryAnalysis.h"
#include "optimisation/project/TaskRun.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/variables/VariableList.h"
#include "sim/varmodel/VariableLists.h"
#include "sim/varmodel/VariableNameServices.h"
#include "sim/varmodel/VariableServices.h"

// The frequency of a sampled oscillation about 0 from its upward zero
// crossings (linear interpolation between samples); 0 without two.
inline double CrossingFrequency(const double* X, const double* Y, int32_t N) {
  std::vector<double> T;
  for (int32_t i = 1; i < N; ++i)
    if (Y[i - 1] < 0 && Y[i] >= 0)
      T.push_back(X[i - 1] + (0 - Y[i - 1]) * (X[i] - X[i - 1]) / (Y[i] - Y[i - 1]));
  if (T.size() < 2) return 0;
  return double(T.size() - 1) / (T.back() - T.front());
}

// (f - 2)^2, f the crossing frequency.
extern "C" inline void FreqError2Hz(const double* X, const double* Y, int32_t N, double* Result,
                                    uint8_t* Status) {
  const double F = CrossingFrequency(X, Y, N);
  *Result = (F - 2) * (F - 2);
  *Status = F > 0 ? 1 : 0;
}
// f itself.
extern "C" inline void CrossingFreq(const double* X, const double* Y, int32_t N, double* Result,
                                    uint8_t* Status) {
  *Result = CrossingFrequency(X, Y, N);
  *Status = *Result > 0 ? 1 : 0;
}

class SpringMassTask : public RunBindingTest {
 protected:
  // The generated example, once per program: as it stands, with the
  // identifier mass for the block's mass, or with an estimation routine
  // that answers 1 below a condition value of 220 and 2 above it, and fails
  // for the value 2 and when the run's results (read through the result
  // service) do not hold 501 points of x.
  enum TVariant { vPlain, vMass, vEstimation };
  static const std::filesystem::path& Library(TVariant Variant);

  void SetUp() override {
    RunBindingTest::SetUp();
    InstallVariableServices();
    InstallVariableListServices();
    InstallVariableNameServices();
    InstallFinishConditions();
    CreateProgramVariableList();
    TFunctionalList& F = FunctionalList();
    if (F.IndexOf("FreqError2Hz") < 0) F.Add("FreqError2Hz", &FreqError2Hz, "");
    if (F.IndexOf("CrossingFreq") < 0) F.Add("CrossingFreq", &CrossingFreq, "");
  }

  // Copies the generated model into Task with <task>.var and <task>.icf.
  static void MakeTask(const std::filesystem::path& Task, TVariant Variant) {
    namespace fs = std::filesystem;
    fs::create_directories(Task);
    for (const auto& E : fs::directory_iterator(Library(Variant)))
      if (E.is_regular_file())
        fs::copy_file(E.path(), Task / E.path().filename(), fs::copy_options::overwrite_existing);
    const std::string T = Task.filename().string();
    WriteAll(Task / (T + ".var"),
             "var\r\nwith page;\r\n  name=\"block\";\r\n  functional=RMS;\r\n  unit=0;\r\n"
             "with grvar;\r\n  name=x;\r\n  comment=\"x of the block\";\r\n  subs=1; ielem=1;\r\n"
             "  type=coor; loctype=coor;\r\nwith end;\r\n");
    WriteAll(Task / (T + ".icf"),
             "icf\r\nwith integr;\r\ntout = 5; step = 0.01; error = 1e-9; method = bdf;\r\n"
             "with end;\r\n");
  }

  // A saved optimisation project in Folder (its task "task" made already)
  // over k from 200, accuracy 0.1, bounds 50..500; the criterion
  // -(f - 2)^2 over 5 s runs.
  static void MakeOptimumProject(const std::filesystem::path& Folder) {
    TOptimumCalculation P;
    P.SetProjectFolder(Folder);
    P.TaskName = "task";
    P.PrepareHierarchy();
    ASSERT_TRUE(OpenTaskModel(P.TaskFolder()));
    ASSERT_TRUE(ReadTaskFiles(P.TaskFolder(), P.TaskName));
    ASSERT_TRUE(P.Variables.LoadFromFile(P.TaskFile(".var").string()));
    TOptimumParameter* K = P.Parameters.Add();
    K->Name = RootModelName() + ".k";
    K->StartValue = 200;
    K->Accuracy = 0.1;
    K->Restriction = {false, 50, false, 500};
    OneCriterion(P.Hierarchy, P.Variables, "FreqError2Hz", true);
    // 5 s runs: the project's finish condition on the time.
    P.FinishConditions.Items(0).Value = 5;
    std::string Why;
    ASSERT_TRUE(P.CheckCriterion(Why)) << Why;
    ASSERT_TRUE(P.SaveProject());
  }

  // A saved preliminary-analysis project in Folder (its task "task" made
  // from the model with the identifier mass) over k in [150, 250] and mass
  // in [1, 2]; the criterion the oscillation's frequency over 5 s runs.
  static void MakePreliminaryProject(const std::filesystem::path& Folder) {
    TPreliminaryAnalysisProject P;
    P.SetProjectFolder(Folder);
    P.TaskName = "task";
    ASSERT_TRUE(OpenTaskModel(P.TaskFolder()));
    ASSERT_TRUE(ReadTaskFiles(P.TaskFolder(), P.TaskName));
    ASSERT_TRUE(P.Variables.LoadFromFile(P.TaskFile(".var").string()));
    P.Parameters.ReadParameterText("['k', 150, 250]");
    P.Parameters.ReadParameterText("['mass', 1, 2]");
    OneCriterion(P.Hierarchy, P.Variables, "CrossingFreq", false);
    P.FinishConditions.Items(0).Value = 5;
    ASSERT_TRUE(P.SaveProject());
  }

  // A hierarchy of one criterion under the root, on the list's first
  // variable, through Functional in mode 0 (the sign changed when Negate).
  static void OneCriterion(TnewAHPHierarchy& H, TVariableList& List, const std::string& Functional,
                           bool Negate) {
    ASSERT_TRUE(H.Root()->SetName("Цель"));
    auto* C = new TnewHierarchicalNode(&H, H.AddLevel());
    ASSERT_TRUE(C->SetName("Частота"));
    H.Root()->Link(C);
    ASSERT_GE(List.Count(), 1);
    C->CriterionVariables.SetVariable("Default", *List.GetVariable(0));
    H.SyncExpertOpinions();
    TnewExpertOpinion& E = *H.Experts(0);
    E.FindBranchWeights("Цель")->Entries[0].Weight = 1;
    TnewCustomScale* S = E.FindScaleList("Частота")->AddNamedScale(Functional);
    S->SetEstimationMode(0);
    S->SetChangeSign(Negate);
  }
};

inline const std::filesystem::path& SpringMassTask::Library(TVariant Variant) {
  namespace fs = std::filesystem;
  // The folder of the generated libraries, removed when the program ends.
  struct TRoot {
    fs::path P = fs::temp_directory_path() / ("vxoptlib" + std::to_string(getpid()));
    TRoot() { fs::create_directories(P); }
    ~TRoot() {
      std::error_code Ec;
      fs::remove_all(P, Ec);
    }
  };
  static const TRoot Lib;
  static fs::path Built[3];
  fs::path& B = Built[Variant];
  if (!B.empty()) return B;
  std::string Text = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "spring_mass" / "input.dat");
  if (Variant == vMass) {
    const size_t C = Text.find("  cnst=(k,");
    Text.insert(C, "  cnst=(mass, 1.5, \"mass of the block\");\n");
    const size_t M = Text.find("m=1.5;");
    Text.replace(M, 6, "m=mass;");
  }
  const char* Names[] = {"springmass", "springmass2", "springmass3"};
  const fs::path F = Lib.P / Names[Variant];
  if (!GenerateModelLibrary(F, Text)) return B;
  if (Variant == vEstimation) {
    // The value of the first condition record (kind 0: its number at byte
    // 16, the third double).
    std::string Unit = ReadUserUnit(F, false);
    if (!InsertAfter(Unit, "void EstimationFuncCalc(", "case optEstimation :\n       {\n",
                     "        const double v = _ECVectOptPtr[2];\n"
                     "        float* t = 0; float* y = 0; integer n = 0;\n"
                     "        GetResultVariable(\"x\", &t, &y, &n);\n"
                     "        if (t) FreeServiceMemory(t);\n"
                     "        if (y) FreeServiceMemory(y);\n"
                     "        _GoOn = v == 2 || n != 501 ? 0 : 1;\n"
                     "        _Estimation = v < 220 ? 1 : 2;\n") ||
        !WriteUserUnit(F, false, Unit) || !GenerateModelLibrary(F, Text))
      return B;
  }
  B = F;
  return B;
}
