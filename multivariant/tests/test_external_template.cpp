// The template of external conditions: the experiment tree, the table of
// enabled experiments with their probabilities, and the .mvt file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "elementbase/MessageLog.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/LangTable.h"
#include "multivariant/ExternalTemplate.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "platform/tests/support/FileText.h"

namespace fs = std::filesystem;
using TRows = std::vector<std::vector<int32_t>>;

namespace {

// Checks how a template of external conditions becomes a tree with one level per condition, and
// how the enabled leaves of that tree become a table of rows of value indices. Conditions are
// edited first, then the tree is rebuilt, node flags are set, and the table is collected; Update
// covers rebuilding and collecting in one call. Saving and loading carry the conditions and the
// disabled nodes through a file in the fixture's folder. Fill supplies two conditions with 2 and 3
// values, so the expected counts start from 2 x 3 = 6 experiments.
class TemplateTest : public TFolderBatchTest {
 protected:
  // A with a0 = 1, a1 = 2 (probabilities 0.5, 0.5); B with the loop 0, 0.5,
  // 1 (probabilities 0.2, 0.3, 0.5).
  static void Fill(TExternalConditionsTemplate& T) {
    auto* A = T.Conditions.Add<TNumberConditionItem>();
    A->Name = "A";
    A->ValueList.ParseValues("[1, 2]");
    // Comes after the values, since the equal shares depend on their number: two values give 0.5
    // each.
    A->ResetProbabilities();
    auto* B = T.Conditions.Add<TNumberConditionItem>();
    B->Name.assign(1, 'B');
    B->ReadLoop("[3, 0, 1]");
    B->Probabilities = {0.2, 0.3, 0.5};
  }
};

TEST_F(TemplateTest, TreeExperimentsAndProbabilities) {
  TExternalConditionsTemplate T;
  EXPECT_EQ(T.Root.Caption, LoadString(20046));
  T.Update();
  EXPECT_EQ(T.ExperimentCount(), 0);
  // With no conditions the product of probabilities has no factors, hence 1 although there are no
  // experiments.
  EXPECT_EQ(T.ExperimentProbability(0), 1);

  Fill(T);
  EXPECT_FALSE(T.TreeUpToDate);
  T.RebuildTree();
  EXPECT_TRUE(T.TreeUpToDate);
  T.CollectExperiments();
  // The last condition varies fastest, so the row (a, b) has the number 3a + b: (1, 2) is row 5,
  // with the probability 0.5 x 0.5 = 0.25.
  EXPECT_EQ(T.Experiments, (TRows{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
  EXPECT_DOUBLE_EQ(T.ExperimentProbability(5), 0.25);
  EXPECT_DOUBLE_EQ(T.ExperimentProbability(0), 0.1);
  double Sum = 0;
  for (int32_t r = 0; r < T.ExperimentCount(); ++r) Sum += T.ExperimentProbability(r);
  EXPECT_NEAR(Sum, 1, 1e-15);

  // Disabling "A = 2" disables its three experiments.
  TmvcCustomNode* A1 = T.Root.Children[1].get();
  EXPECT_EQ(A1->Caption, "A = 2");
  EXPECT_EQ(A1->Children[2]->Caption, "B = 1");
  A1->SetEnabled(false);
  // Experiments is a stored table: a changed node flag shows in it only after collecting again.
  T.CollectExperiments();
  EXPECT_EQ(T.Experiments, (TRows{{0, 0}, {0, 1}, {0, 2}}));
  // Only the leaves' own flags count.
  A1->Children[0]->SetEnabled(true);
  T.CollectExperiments();
  EXPECT_EQ(T.Experiments.back(), (std::vector<int32_t>{1, 0}));

  // Fewer probabilities than values: equal shares for the missing ones.
  auto& B = T.Conditions.Items(1);
  // The given 0.2 is kept and the others get 1/3, one share of three values, not (1 - 0.2) / 2 =
  // 0.4. The probabilities of B then no longer add up to 1.
  B.Probabilities = {0.2};
  T.CollectExperiments();
  EXPECT_DOUBLE_EQ(T.ExperimentProbability(2), 0.5 * (1.0 / 3));  // (0, 2)
  EXPECT_DOUBLE_EQ(T.ExperimentProbability(3), 0.5 * 0.2);        // (1, 0)

  // A change of the conditions marks the tree; a condition without values
  // leaves no experiment.
  T.Conditions.Add<TNumberConditionItem>();
  EXPECT_FALSE(T.TreeUpToDate);
  T.RebuildTree();
  T.CollectExperiments();
  EXPECT_EQ(T.ExperimentCount(), 0);

  // Modified and the change event.
  int Changes = 0;
  T.OnChange = [&](TExternalConditionsTemplate*) { ++Changes; };
  T.SetModified(true);
  EXPECT_EQ(Changes, 1);
  // Set before the condition is added: the new item takes its kind from the template.
  T.SetItemKind(1);
  EXPECT_EQ(T.Conditions.Add<TRadioGroupConditionItem>()->ItemKind, 1);
}

// The records of an experiment in the 64-bit layout of the model library.
TEST_F(TemplateTest, ModificationRecordsOfAnExperiment) {
  TExternalConditionsTemplate T;
  Fill(T);
  auto* R = T.Conditions.Add<TRadioGroupConditionItem>();
  R->IdenName = "mu";
  R->ReadNamedValue("[\"dry\", 0.3]");
  // One index gives this condition a single value, so the number of experiments stays 2 x 3 x 1 =
  // 6.
  R->ReadIndexList("[0]");
  static_cast<TIdenConditionItem&>(T.Conditions.Items(0)).IdenName = "speed";
  static_cast<TNumberConditionItem&>(T.Conditions.Items(0)).ValueList.Items = {20, 40};
  T.Update();
  ASSERT_EQ(T.ExperimentCount(), 6);
  // One record per condition, in the order of the conditions. B has no identifier, so its record
  // must carry an empty name, not a null pointer.
  std::vector<ConditionModRec> Recs(3);
  T.GetModifications(2, Recs);  // (0, 2, 0)
  struct TWant {
    const char* Name;
    double Value;
  } Want[] = {{"speed", 20}, {"", 1}, {"mu", 0.3}};
  // The fields are read at fixed byte offsets, not through the members: a 4-byte kind at 0, the
  // name pointer at 8 after padding, the value at 16. A reordered or resized member would still
  // compile but fail here.
  for (size_t i = 0; i < 3; ++i) {
    unsigned char Bytes[sizeof(ConditionModRec)];
    std::memcpy(Bytes, &Recs[i], sizeof Bytes);
    int32_t Kind;
    const char* Name;
    double Value;
    std::memcpy(&Kind, Bytes + 0, 4);
    std::memcpy(&Name, Bytes + 8, 8);
    std::memcpy(&Value, Bytes + 16, 8);
    EXPECT_EQ(Kind, 0);
    ASSERT_NE(Name, nullptr);
    EXPECT_STREQ(Name, Want[i].Name);
    EXPECT_EQ(Value, Want[i].Value);
    // Freed only after the comparisons, because the local Name is a copy of the record's pointer.
    FreeConditionModRec(Recs[i]);
    EXPECT_EQ(Recs[i].Name, nullptr);
  }
}

TEST_F(TemplateTest, MvtFileRoundTripsWithDisabledNodes) {
  TExternalConditionsTemplate T;
  Fill(T);
  auto* R = T.Conditions.Add<TRadioGroupConditionItem>();
  R->Name = "grip";
  R->IdenName = "mu";
  R->ReadNamedValue("[\"dry\", 0.3]");
  R->ReadNamedValue("[\"wet\", 0.1]");
  R->ReadIndexList("[1, 0]");
  T.RebuildTree();
  T.Root.Children[0]->Children[1]->SetEnabled(false);               // (0, 1, -1) and below
  T.Root.Children[1]->Children[2]->Children[0]->SetEnabled(false);  // (1, 2, 0)
  ASSERT_TRUE(T.SaveToFile(Root / "a.mvt"));
  const std::string A = ReadAll(Root / "a.mvt");
  // A node above the leaves fills the undecided places of its row with -1. The child switched off
  // along with it gets its own block, right after its parent.
  EXPECT_NE(A.find("with expnode;\r\n  variant=[0, 1, -1];\r\n  enabled=false;\r\n"
                   "with expnode;\r\n  variant=[0, 1, 0];\r\n"),
            std::string::npos);
  EXPECT_TRUE(
      A.ends_with("with expnode;\r\n  variant=[1, 2, 0];\r\n  enabled=false;\r\n"
                  "with end;\r\n"));

  TExternalConditionsTemplate B;
  ASSERT_TRUE(B.LoadFromFile(Root / "a.mvt")) << Log();
  ASSERT_EQ(B.Conditions.Count(), 3);
  B.CollectExperiments();
  T.CollectExperiments();
  EXPECT_EQ(B.Experiments, T.Experiments);
  // Of 2 x 3 x 2 = 12 leaves, the node (0, 1, -1) takes two and (1, 2, 0) one.
  EXPECT_EQ(B.ExperimentCount(), 12 - 3);
  ASSERT_TRUE(B.SaveToFile(Root / "b.mvt"));
  EXPECT_EQ(ReadAll(Root / "b.mvt"), A);

  // Reading switched off exactly the nodes listed; the parent of (1, 2, 0)
  // stays enabled, and cascading is on again afterwards.
  TmvcCustomNode* P = B.Root.Children[1]->Children[2].get();
  EXPECT_TRUE(P->Enabled());
  EXPECT_FALSE(P->Children[0]->Enabled());
  // P is enabled already, so this also shows that SetEnabled hands the flag down when the node's
  // own flag does not change.
  P->SetEnabled(true);
  EXPECT_TRUE(P->Children[0]->Enabled());
  EXPECT_TRUE(MessageLog->empty()) << Log();
}

TEST_F(TemplateTest, DisabledRootReadsBackWithItsSubtree) {
  TExternalConditionsTemplate T;
  Fill(T);
  T.RebuildTree();
  T.Root.SetEnabled(false);
  ASSERT_TRUE(T.SaveToFile(Root / "r.mvt"));
  const std::string A = ReadAll(Root / "r.mvt");
  // The root has decided no condition, so its row is -1 in each place.
  EXPECT_NE(A.find("with expnode;\r\n  variant=[-1, -1];\r\n  enabled=false;\r\n"),
            std::string::npos);
  TExternalConditionsTemplate B;
  ASSERT_TRUE(B.LoadFromFile(Root / "r.mvt")) << Log();
  B.CollectExperiments();
  EXPECT_EQ(B.ExperimentCount(), 0);
  EXPECT_FALSE(B.Root.Enabled());
  EXPECT_FALSE(B.Root.Children[1]->Children[2]->Enabled());
  // Saving what was read must give the same bytes, so the nodes below the root have to come back
  // disabled too, not just the root.
  ASSERT_TRUE(B.SaveToFile(Root / "r2.mvt"));
  EXPECT_EQ(ReadAll(Root / "r2.mvt"), A);
}

TEST_F(TemplateTest, DamagedFilesKeepTheTreeConsistent) {
  const std::string Conditions =
      "with number; name=\"A\"; listitems=[1, 2];\n"
      "with number; name=\"B\"; loopitems=[3, 0, 1];\n";
  // Experiments tells how far the reading got. In the first case (0, 0) is switched off before the
  // error at [5, 0], and the block for (1, 1) after it is not applied: 6 - 1 = 5, where reading on
  // would give 4. In the second, B has the indices 0 to 2, so 3 is refused and all 6 remain.
  struct TCase {
    const char* What;
    std::string Text;
    int32_t Experiments;  // enabled after the reading
  } Cases[] = {
      {"variant outside the tree",
       Conditions + "with expnode; variant=[0, 0]; enabled=false;\n"
                    "with expnode; variant=[5, 0]; enabled=false;\n"
                    "with expnode; variant=[1, 1]; enabled=false;\n",
       5},
      {"variant too deep", Conditions + "with expnode; variant=[1, 3]; enabled=false;\n", 6},
      {"unknown node key", Conditions + "with expnode; variant=[0, 0]; colour=1;\n", 6},
      {"bad variant", Conditions + "with expnode; variant=[0 0]; enabled=false;\n", 6},
      {"condition after the nodes",
       Conditions + "with expnode; variant=[0, 0]; enabled=false;\nwith number; name=\"C\";\n", 5},
      {"unknown block", Conditions + "with body1;\n", 6},
  };
  for (const TCase& C : Cases) {
    // The temporary stream closes at the end of the statement, so the text is complete on disk
    // before it is loaded.
    std::ofstream(Root / "d.mvt", std::ios::binary) << C.Text;
    TExternalConditionsTemplate T;
    // Emptied for each case, or the line error of an earlier case would satisfy the search below.
    MessageLog->clear();
    EXPECT_FALSE(T.LoadFromFile(Root / "d.mvt")) << C.What;
    EXPECT_NE(Log().find(LoadString(347)), std::string::npos) << C.What << "\n" << Log();
    // Two in each case: a condition that follows the node blocks is refused, so C is not added to
    // a tree already built for A and B.
    ASSERT_EQ(T.Conditions.Count(), 2) << C.What;
    // The tree matches the conditions read and cascades again.
    ASSERT_EQ(T.Root.Children.size(), 2u) << C.What;
    EXPECT_EQ(T.Root.Row.size(), 2u) << C.What;
    // Cascading is off while nodes are read, and has to be restored on the error path as well;
    // otherwise disabling a parent later would leave its leaves enabled.
    EXPECT_TRUE(T.Root.Cascade) << C.What;
    T.CollectExperiments();
    EXPECT_EQ(T.ExperimentCount(), C.Experiments) << C.What;
  }
  TExternalConditionsTemplate T;
  EXPECT_FALSE(T.LoadFromFile(Root / "missing.mvt"));
}

}  // namespace
