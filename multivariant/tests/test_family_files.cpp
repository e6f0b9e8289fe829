// The checks of a family's settings against its files, over the pendulum
// example opened with its built-in objects as the family's model: a change
// is written without a question while nothing is computed; with computed
// experiments the answer decides between the file and the results.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "platform/Messages.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/ShellState.h"

namespace fs = std::filesystem;

namespace {

class FamilyFilesTest : public TFolderBatchTest {
 protected:
  void SetUp() override {
    TFolderBatchTest::SetUp();
    // The questions go to the silent answers queued by the tests.
    BatchMode = 0;
    TakeSilentMessages();
    fs::create_directories(Root / "proj" / "pend");
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                  Root / "proj" / "pend" / "input.dat");
    P.SetProjectFolder(Root / "proj");
    F = P.AddFamily();
    F->SetFolder("pend");
    TVariableParameter* L = F->AddLevel()->AddParameter();
    L->Name = "l";
    L->ValueList.ParseValues("[1, 2, 3]");
    ASSERT_TRUE(OpenFamilyModel(*F));
    P.UpdateExperimentTrees();
  }
  void TearDown() override {
    MainObject.CloseModel();
    SetSilentAnswer(mrNo);
    TFolderBatchTest::TearDown();
  }
  // The three experiments computed, each with a recording.
  void ComputeAll() {
    std::vector<TResultNode*> L;
    F->ResultRoot.AddLeaves(L);
    for (size_t i = 0; i < L.size(); ++i) {
      L[i]->ResultName = std::to_string(i + 1);
      std::ofstream(F->FolderPath() / (L[i]->ResultName + ".xva")) << "rec";
      L[i]->SetComputed(true);
      P.WriteProgressEntry(*F, *L[i]);
    }
  }
  size_t Questions() { return TakeSilentMessages().size(); }
  TMultiVariantCalculation P;
  TFamily* F = nullptr;
};

TEST_F(FamilyFilesTest, AChangedIdentifierAndTheThreeAnswers) {
  bool Inv = true;
  // No file yet: written without a question.
  F->UpdateParameterFile(false, Inv);
  EXPECT_FALSE(Inv);
  const std::string Par = ReadAll(F->FamilyFile(".par"));
  EXPECT_EQ(Par, "par\r\nl = 1\r\nm = 2\r\n");
  EXPECT_EQ(Questions(), 0u);
  // Unchanged: nothing asked, nothing written.
  F->Changed[0] = true;
  F->UpdateParameterFile(false, Inv);
  EXPECT_EQ(Questions(), 0u);
  EXPECT_FALSE(F->Changed[0]);

  ComputeAll();
  ASSERT_TRUE(CurrentModel()->SetIdentifierValue("l", false, 1.5));
  QueueSilentAnswer(mrNo);
  F->UpdateParameterFile(false, Inv);
  EXPECT_EQ(ReadAll(F->FamilyFile(".par")), Par);
  QueueSilentAnswer(mrIgnore);
  F->UpdateParameterFile(false, Inv);
  EXPECT_FALSE(Inv);
  EXPECT_EQ(ReadAll(F->FamilyFile(".par")), "par\r\nl = 1.5\r\nm = 2\r\n");
  EXPECT_EQ(P.DoneExperimentCount(), 3);
  const std::vector<TMessageBoxRequest> Asked = TakeSilentMessages();
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Asked[0].Text, FormatText(LoadString(20387), {"pend"}));
  EXPECT_TRUE(Asked[0].Buttons.Contains(mbIgnore));

  // Yes: written, and every result of the family goes with its record.
  ASSERT_TRUE(CurrentModel()->SetIdentifierValue("l", false, 2.5));
  QueueSilentAnswer(mrYes);
  F->UpdateParameterFile(false, Inv);
  EXPECT_TRUE(Inv);
  EXPECT_EQ(ReadAll(F->FamilyFile(".par")), "par\r\nl = 2.5\r\nm = 2\r\n");
  EXPECT_EQ(P.DoneExperimentCount(), 0);
  for (const char* N : {"1.xva", "2.xva", "3.xva"}) EXPECT_FALSE(fs::exists(F->FolderPath() / N));
  EXPECT_EQ(ReadAll(Root / "proj" / "progress.xml").find("<Experiment>"), std::string::npos);
}

TEST_F(FamilyFilesTest, AfterAYesTheNextChangedFileIsWrittenWithoutAsking) {
  bool Inv = false;
  // A new family: the initial state and the fixations written unasked.
  F->UpdateInitialConditionFiles(false, Inv);
  EXPECT_EQ(fs::file_size(F->FamilyFile(".xv")), 3u + 16u);
  EXPECT_TRUE(fs::exists(F->FamilyFile(".fix")));
  EXPECT_FALSE(fs::exists(F->FamilyFile(".bak")));
  EXPECT_FALSE(fs::exists(F->FamilyFile(".ba1")));
  F->UpdateParameterFile(false, Inv);
  F->UpdateFinishConditionFile(false, Inv);
  const std::string Fin = ReadAll(F->FamilyFile(".fin"));
  EXPECT_EQ(Questions(), 0u);

  ComputeAll();
  ASSERT_TRUE(CurrentModel()->SetIdentifierValue("m", false, 3));
  F->FinishConditions.Items(0).Value = 7;
  F->Changed[0] = F->Changed[3] = true;
  QueueSilentAnswer(mrYes);
  F->UpdateChangedFiles(0);
  EXPECT_EQ(Questions(), 1u);
  EXPECT_NE(ReadAll(F->FamilyFile(".fin")), Fin);
  EXPECT_NE(ReadAll(F->FamilyFile(".fin")).find("value=7"), std::string::npos);
  EXPECT_EQ(P.DoneExperimentCount(), 0);
  EXPECT_FALSE(F->Changed[0] || F->Changed[3]);
  // The family's model is open: opening it again opens nothing.
  TVXSimpleObject* Model = CurrentModel();
  EXPECT_TRUE(OpenFamilyModel(*F));
  EXPECT_EQ(CurrentModel(), Model);
}

}  // namespace
