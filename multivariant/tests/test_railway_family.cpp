// A family of the coned railway wheelset: the railway configuration in force
// is written to the family's .rwc by its check, each experiment gets it as
// <result name>.rwc, and the run of the experiment (vxsimul in the family
// folder) uses it: its recording's configuration (.xvr) carries the value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "multivariant/MultiVariantProject.h"
#include "platform/Messages.h"
#include "platform/tests/support/FileText.h"
#include "railway/RailwayConfig.h"
#include "railway/RailwayRun.h"
#include "railway/tests/RailModelSupport.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

class RailwayFamilyTest : public RunBindingTest {
 protected:
  void SetUp() override {
    RunBindingTest::SetUp();
    if (railtest::BuiltModel().empty()) GTEST_SKIP() << "the model library was not built";
    InstallModelEvaluation();
    InstallRailwayVehicle();
  }
  void TearDown() override {
    MainObject.CloseModel();
    SetSilentAnswer(mrNo);
    RunBindingTest::TearDown();
  }
  // Reads the model's configuration with the rail inclination Value.
  void SetInclination(const std::string& Value) {
    std::string T = ReadAll(railtest::BuiltModel() / "last.rwc");
    T.replace(T.find("dar=  0.00000"), 13, "dar=" + Value);
    const fs::path F = ModelDir / "dar.rwc";
    std::ofstream(F, std::ios::binary) << T;
    ASSERT_EQ(ReadRailwayConfig(F.string()), 0);
  }
  // The rail inclination a configuration file sets, as written.
  fs::path ModelDir;
  std::string InclinationOf(const fs::path& File) {
    SetInclination("-1");
    EXPECT_EQ(ReadRailwayConfig(File.string()), 0) << File;
    const std::string T = RailwayConfigText();
    const size_t At = T.find("dar=");
    return At == std::string::npos ? std::string() : T.substr(At + 4, 9);
  }
};

TEST_F(RailwayFamilyTest, TheFamilysConfigurationIsWrittenAndUsedByItsRuns) {
  TMultiVariantCalculation P;
  fs::create_directories(Temp.Path / "proj");
  P.SetProjectFolder(Temp.Path / "proj");
  P.SimulProgram = (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
  P.SetSaveXva(true);
  const fs::path Model = railtest::BuiltModel();
  ASSERT_TRUE(P.CopyModelToFamily(Model, "rail", false));
  TFamily* F = P.AddFamily();
  F->SetFolder("rail");
  // The profiles the configuration names came with the model.
  for (const char* X : {"cone.wpf", "head.rpf"})
    ASSERT_EQ(ReadAll(F->FolderPath() / X), ReadAll(Model / X)) << X;
  std::ofstream(F->FamilyFile(".icf"))
      << "icf\nwith integr;\ntout = 0.5; step = 0.1; method = bdf;\nwith end;\n";
  TVariableParameter* V = F->AddLevel()->AddParameter();
  V->Name = "v0";
  V->ValueList.ParseValues("[5]");
  P.UpdateExperimentTrees();

  ASSERT_TRUE(OpenFamilyModel(*F));
  ASSERT_TRUE(IsRailwayModel);
  ModelDir = F->FolderPath();
  SetInclination("0.031");
  // Nothing computed: the check writes the family's file without a question.
  F->Changed[2] = true;
  F->UpdateChangedFiles(0);
  EXPECT_FALSE(F->Changed[2]);
  // The profiles it names are posted to a calculation server.
  EXPECT_EQ(F->PostedFiles, (TStrings{"cone.wpf", "head.rpf"}));
  EXPECT_EQ(InclinationOf(F->FamilyFile(".rwc")), "  0.03100");

  ASSERT_TRUE(P.Run()) << [&] {
    std::string S;
    for (const std::string& L : P.Protocol.Lines) S += L + "\n";
    return S;
  }();
  TResultNode* N = F->FindResultNode({0});
  ASSERT_TRUE(N && N->Computed);
  const fs::path Base = F->FolderPath() / N->ResultName;
  EXPECT_EQ(ReadAll(Base.string() + ".rwc"), ReadAll(F->FamilyFile(".rwc")));
  ASSERT_TRUE(fs::exists(Base.string() + ".xvr"));
  EXPECT_EQ(InclinationOf(Base.string() + ".xvr"), "  0.03100");

  // With a computed experiment a changed configuration asks; Yes writes the
  // file and drops the results.
  SetInclination("0.02");
  TakeSilentMessages();  // whatever earlier tests of this process left unread
  QueueSilentAnswer(mrYes);
  BatchMode = 0;
  bool Invalidated = false;
  F->UpdateRailwayConfigFile(false, Invalidated);
  EXPECT_TRUE(Invalidated);
  EXPECT_EQ(TakeSilentMessages().size(), 1u);
  EXPECT_FALSE(N->Computed);
  EXPECT_FALSE(fs::exists(Base.string() + ".xva"));
  EXPECT_EQ(InclinationOf(F->FamilyFile(".rwc")), "  0.02000");
  // Unchanged, nothing is asked and the file stays.
  const std::string Before = ReadAll(F->FamilyFile(".rwc"));
  Invalidated = true;
  F->UpdateRailwayConfigFile(false, Invalidated);
  EXPECT_FALSE(Invalidated);
  EXPECT_TRUE(TakeSilentMessages().empty());
  EXPECT_EQ(ReadAll(F->FamilyFile(".rwc")), Before);
}

}  // namespace
