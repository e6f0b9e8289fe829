// The hierarchy a multi-variant project owns: one group per family sized by
// its experiment table, its questions answered by the project, its changes
// marking the project modified, and multi.ahp written and read with the
// project files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/LangTable.h"
#include "multivariant/MultiVariantProject.h"
#include "optimisation/hierarchy/ProjectHierarchy.h"
#include "optimisation/hierarchy/tests/HierarchyTestSupport.h"
#include "platform/tests/support/FileText.h"

namespace fs = std::filesystem;

namespace {

class ProjectHierarchy : public HierarchyTest {
 protected:
  void SetUp() override {
    HierarchyTest::SetUp();
    InstallProjectHierarchy();
  }
  void TearDown() override {
    SetProjectHierarchyFactory({});
    HierarchyTest::TearDown();
  }
  // A family in its own folder (a stand-in model) varying l over Ls.
  static TFamily* AddFamily(TMultiVariantCalculation& P, const std::string& Name,
                            const std::vector<double>& Ls) {
    fs::create_directories(P.ProjectFolder / Name);
    std::ofstream(P.ProjectFolder / Name / "VxTask.so") << "lib";
    std::ofstream(P.ProjectFolder / Name / "input.dat") << "model";
    TFamily* F = P.AddFamily();
    EXPECT_TRUE(F->SetFolder(Name));
    F->Name = Name;
    TVariableParameter* L = F->AddLevel()->AddParameter();
    L->Name = "l";
    for (double l : Ls) L->ValueList.AddValue(false, l);
    return F;
  }
  fs::path Folder() const { return Temp.Path / "proj"; }
};

TEST_F(ProjectHierarchy, GroupsQuestionsAndTheFileFollowTheProject) {
  const std::string NoHierarchy =
      FormatText(LoadString(20418), {(Folder() / "multi.ahp").string()});
  std::string Written;
  {
    TMultiVariantCalculation P;
    fs::create_directories(Folder());
    P.SetProjectFolder(Folder());
    TFamily* A = AddFamily(P, "short", {1, 2, 3});
    AddFamily(P, "long", {4});
    P.UpdateExperimentTrees();
    P.SetupHierarchyGroups();
    TnewAHPHierarchy* H = ProjectHierarchyOf(P);
    ASSERT_NE(H, nullptr);
    EXPECT_EQ(H->GroupNames, (std::vector<std::string>{"short", "long"}));
    ASSERT_EQ(H->GroupCount(), 2);
    EXPECT_EQ(H->GroupSize(0), 3);
    EXPECT_EQ(H->GroupSize(1), 1);
    EXPECT_EQ(H->Template, &P.Template);
    EXPECT_TRUE(H->VariablesFromGroupLists);
    EXPECT_EQ(H->GroupVariables(0), &A->Variables);
    EXPECT_EQ(H->OnGetAlternativeCaption(0, 1), "short; l=2; ");
    EXPECT_EQ(H->GetResultFile(0, 1, 0), "");  // not computed
    A->FindResultNode({1})->ResultName = "8";
    EXPECT_EQ(H->GetResultFile(0, 1, 0), (A->FolderPath() / "8.tgr").string());

    // A change of the hierarchy is a change of the project.
    P.SetModified(false);
    Add(*H, 1, "speed", {H->Root()});
    Add(*H, 1, "comfort", {H->Root()});
    H->SyncExpertOpinions();  // as the editor does after each link
    EXPECT_TRUE(P.Modified);
    // The criteria and estimates the results window asks for: none while
    // the hierarchy is incomplete; the first expert's estimate of an
    // alternative counted over all families.
    EXPECT_FALSE(H->IsComplete());
    EXPECT_TRUE(P.Hierarchy->CriterionLevels().empty());
    // The record evaluation leaves for a criterion.
    TnewExpertOpinionAboutCriterion* O = H->Experts(0)->AddCriterionOpinion("speed");
    ASSERT_NE(O, nullptr);
    O->Resize();
    ASSERT_EQ(O->AlternativeCount(), 4);
    O->Estimates[3] = 0.75f;
    EXPECT_EQ(P.Hierarchy->CriterionValue("speed", 3), 0.75);
    EXPECT_EQ(P.Hierarchy->CriterionValue("speed", 4), std::nullopt);
    EXPECT_EQ(P.Hierarchy->CriterionValue("weight", 0), std::nullopt);
    EXPECT_EQ(P.Hierarchy->EvaluationSteps(), H->ExpertCount() * 2 + 1);
    ASSERT_TRUE(P.SaveProject());
    Written = ReadAll(Folder() / "multi.ahp");
    EXPECT_NE(Written.find("speed"), std::string::npos);
  }
  // Opened again: the hierarchy is read back and written the same; no
  // warning of a missing file.
  TMultiVariantCalculation P;
  ASSERT_TRUE(P.OpenProject(Folder()));
  TnewAHPHierarchy* H = ProjectHierarchyOf(P);
  ASSERT_NE(H, nullptr);
  EXPECT_NE(H->FindCriterion("comfort"), nullptr);
  EXPECT_EQ(H->GroupCount(), 2);
  EXPECT_EQ(H->GroupSize(0), 3);
  EXPECT_FALSE(P.Modified);
  for (const std::string& L : *MessageLog) EXPECT_EQ(L.find(NoHierarchy), std::string::npos) << L;
  ASSERT_TRUE(P.SaveProject());
  EXPECT_EQ(ReadAll(Folder() / "multi.ahp"), Written);
  // Cleared with the project: an empty hierarchy that still asks the project.
  P.ClearProject();
  H = ProjectHierarchyOf(P);
  EXPECT_EQ(H->FindCriterion("comfort"), nullptr);
  EXPECT_TRUE(H->VariablesFromGroupLists);
}

// A damaged multi.ahp is reported, naming the file, and keeps the project
// closed; without an installed hierarchy a project neither reads nor
// writes it.
TEST_F(ProjectHierarchy, DamagedFileAndNoHierarchy) {
  {
    TMultiVariantCalculation P;
    fs::create_directories(Folder());
    P.SetProjectFolder(Folder());
    AddFamily(P, "f", {1});
    ASSERT_TRUE(P.SaveProject());
  }
  std::ofstream(Folder() / "multi.ahp", std::ios::trunc) << "not a hierarchy\r\n";
  MessageLog->clear();
  {
    TMultiVariantCalculation P;
    EXPECT_FALSE(P.OpenProject(Folder()));
    ASSERT_FALSE(MessageLog->empty());
    EXPECT_NE(MessageLog->front().find((Folder() / "multi.ahp").string()), std::string::npos)
        << MessageLog->front();
  }
  SetProjectHierarchyFactory({});
  TMultiVariantCalculation P;
  EXPECT_EQ(P.Hierarchy, nullptr);
  ASSERT_TRUE(P.OpenProject(Folder()));
  ASSERT_TRUE(P.SaveProject());
  EXPECT_EQ(ReadAll(Folder() / "multi.ahp"), "not a hierarchy\r\n");
}

}  // namespace
