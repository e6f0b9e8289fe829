// The structure of a hierarchy, its expert opinion kept in step with it,
// the scales on their own, and the validation.
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/statistics/Functionals.h"
#include "foundation/LangTable.h"
#include "optimisation/hierarchy/tests/HierarchyTestSupport.h"
#include "sim/variables/VariableList.h"

namespace {

class Structure : public HierarchyTest {
 protected:
  static std::vector<std::string> Messages(const TnewAHPHierarchy& H, bool& Complete) {
    std::vector<std::string> M;
    Complete = H.Validate(&M);
    return M;
  }
  static std::string Text(int32_t N, const std::vector<std::string>& Args = {}) {
    return FormatText(LoadString(N), Args);
  }
  static bool Has(const std::vector<std::string>& M, const std::string& S) {
    return std::find(M.begin(), M.end(), S) != M.end();
  }
};

TEST_F(Structure, NewHierarchyLinksNamesAndDeletion) {
  TnewAHPHierarchy H;
  EXPECT_EQ(H.LevelCount(), 1);
  EXPECT_EQ(H.Root()->Name(), LoadString(TextRootCriterion));
  ASSERT_EQ(H.ExpertCount(), 1);
  EXPECT_EQ(H.Experts(0)->Name, "Default");
  EXPECT_FALSE(H.Modified());

  // Names: the counter skips names in use and stays; no comma or quote.
  auto* C1 = Add(H, 1, H.NewCriterionName(), {H.Root()});
  EXPECT_EQ(C1->Name(), LoadString(TextNewCriterion) + "1");
  EXPECT_EQ(H.NewCriterionName(), LoadString(TextNewCriterion) + "2");
  EXPECT_EQ(H.NextCriterionNumber, 2);
  EXPECT_FALSE(C1->SetName("a,b"));
  EXPECT_FALSE(C1->SetName("say \"x\""));
  EXPECT_EQ(C1->Name(), LoadString(TextNewCriterion) + "1");
  EXPECT_TRUE(H.NameExists(LoadString(TextNewCriterion) + "1", nullptr));
  EXPECT_FALSE(H.NameExists(C1->Name(), C1));
  EXPECT_TRUE(H.Modified());

  // Links only between adjacent levels.
  auto* Deep = Add(H, 3, "Deep");
  EXPECT_FALSE(C1->Link(Deep));
  auto* L2 = Add(H, 2, "L2", {C1});
  EXPECT_TRUE(L2->Link(Deep));  // the upper one takes it as child
  EXPECT_EQ(Deep->Parents(0), L2);
  EXPECT_TRUE(Deep->HasAncestor(H.Root()));
  EXPECT_EQ(H.Root()->DescendantCount(), 3);
  EXPECT_EQ(H.Root()->ImageIndex(), 4);
  EXPECT_EQ(Deep->ImageIndex(), 5);
  L2->Unlink(Deep);
  EXPECT_EQ(Deep->ParentCount(), 0);
  EXPECT_TRUE(L2->IsLeaf());

  // Deleting the only child makes the parent an automatic leaf without a
  // scale: 20420.
  H.SetNeedsEvaluation(false);
  H.DeleteCriterion(L2);
  EXPECT_TRUE(H.NeedsEvaluation());
  EXPECT_TRUE(C1->IsLeaf());
  bool Complete = true;
  EXPECT_TRUE(Has(Messages(H, Complete), Text(20420, {C1->Name()})));
  EXPECT_FALSE(Complete);

  // Deleting an inner level deletes its criteria and unlinks them.
  auto* Mid = Add(H, 2, "Mid", {C1});
  EXPECT_TRUE(Mid->Link(Deep));
  H.DeleteLevel(H.Levels(2));
  EXPECT_EQ(H.FindCriterion("Mid"), nullptr);
  EXPECT_TRUE(C1->IsLeaf());
  EXPECT_EQ(Deep->ParentCount(), 0);
}

// The expert opinion: equal weights at first, rebuilt when the count
// changes, renamed in place when it does not.
TEST_F(Structure, ExpertOpinionFollowsTheStructure) {
  TnewAHPHierarchy H;
  for (const char* N : {"A", "B", "C"}) Add(H, 1, N, {H.Root()});
  TnewExpertOpinion E(&H);
  ASSERT_EQ(E.BranchWeights.size(), 1u);
  for (const TWeightEntry& W : E.BranchWeights[0]->Entries) EXPECT_DOUBLE_EQ(W.Weight, 1.0 / 3);
  EXPECT_EQ(E.ScaleLists.size(), 3u);

  Weights(H, H.Root()->Name(), {0.5, 0.3, 0.2});
  H.FindCriterion("B")->SetName("Bee");
  H.SyncExpertOpinions();
  const TnewBranchWeights* W = H.Experts(0)->FindBranchWeights(H.Root()->Name());
  EXPECT_EQ(W->WeightOf("Bee"), 0.3);
  EXPECT_EQ(W->WeightOf("B"), -1);
  // A rename in the opinions follows the criterion's weights and scales.
  Add(H, 2, "A1", {H.FindCriterion("A")});
  H.SyncExpertOpinions();
  H.Experts(0)->AddCriterionOpinion("A");
  H.RenameInOpinions("A", "Ay");
  EXPECT_NE(H.Experts(0)->FindBranchWeights("Ay"), nullptr);
  EXPECT_NE(H.Experts(0)->FindCriterionOpinion("Ay"), nullptr);
  EXPECT_EQ(H.Experts(0)->FindBranchWeights("A"), nullptr);
  H.RenameInOpinions("Ay", "A");
  Add(H, 1, "D", {H.Root()});
  H.SyncExpertOpinions();
  ASSERT_EQ(W->Entries.size(), 4u);
  for (const TWeightEntry& X : W->Entries) EXPECT_EQ(X.Weight, 0.25);

  TnewBranchWeights Z(nullptr);
  Z.AddEntry("x", 0);
  Z.AddEntry("y", 0);
  EXPECT_FALSE(Z.Normalize());
  EXPECT_EQ(Z.Entries[0].Weight, 0);
  Z.Entries[0].Weight = 1;
  Z.Entries[1].Weight = 3;
  EXPECT_TRUE(Z.Normalize());
  EXPECT_EQ(Z.Entries[1].Weight, 0.75);
}

// Scales on their own: the hand cases of both modes, a single alternative,
// the list's weighted mean, and the weights reset when a scale is added.
TEST_F(Structure, ScalesAndScaleLists) {
  static auto Value = [](const double*, const double* Y, int32_t, double* R, uint8_t* S) {
    *R = Y[0];
    *S = 1;
  };
  TFunctionalList& F = FunctionalList();
  if (F.IndexOf("First") < 0) F.Add("First", +Value, "test");
  auto Data = [](std::vector<float> V) {
    TAlternativeDataList D;
    for (float v : V) D.push_back({{0}, {v}});
    return D;
  };
  TnewScaleList L(nullptr);
  L.SetName("Leaf");
  TnewCustomScale* S = L.AddNamedScale("First");
  S->SetEstimationMode(0);
  S->SetChangeSign(true);
  EXPECT_EQ(S->Evaluate(Data({3, 5})), (TSingleArray{-3, -5}));
  S->SetEstimationMode(1);
  S->SetA(0);
  S->SetB(10);
  S->SetEstimationFunction(CreateEstimationFunction(3));
  const TSingleArray E = S->Evaluate(Data({2, 6, 12}));
  EXPECT_NEAR(E[0], 0.25, 1e-7);
  EXPECT_NEAR(E[1], 0.75, 1e-7);
  EXPECT_EQ(E[2], 0);
  EXPECT_EQ(S->Evaluate(Data({4})), TSingleArray{1});
  EXPECT_EQ(S->Evaluate(Data({-4})), TSingleArray{0});
  EXPECT_TRUE(S->Evaluate({}).empty());
  // A functional that is not loaded gives 0.
  TnewCustomScale* Missing = L.AddNamedScale("NotLoaded");
  Missing->SetEstimationMode(0);
  EXPECT_EQ(Missing->Evaluate(Data({7})), TSingleArray{0});
  // Two scales weighted 0.5: the mean; a third resets the weights to 1/3.
  Missing->SetFunctionalName("First");
  EXPECT_EQ(L.Weights.Entries.size(), 2u);
  const TSingleArray M = L.Evaluate(Data({2, 6}));
  EXPECT_NEAR(M[0], 0.5 * 0.25 + 0.5 * 2, 1e-6);
  L.AddNamedScale("Third");
  for (const TWeightEntry& W : L.Weights.Entries) EXPECT_DOUBLE_EQ(W.Weight, 1.0 / 3);
  L.DeleteScale(2);
  // Every loaded functional in use: AddScale refuses with text 20430.
  TnewScaleList Full(nullptr);
  while (Full.AddScale() != nullptr) ASSERT_LE(Full.Count(), F.Count());
  EXPECT_EQ(Full.Count(), F.Count());
  ASSERT_FALSE(MessageLog->empty());
  EXPECT_NE(MessageLog->back().find(LoadString(TextNoFreeFunctional)), std::string::npos);
  EXPECT_TRUE(Full.FreeFunctionals(nullptr).empty());
  EXPECT_EQ(Full.FreeFunctionals(Full.Items(0)),
            std::vector<std::string>{Full.Items(0)->FunctionalName()});
}

TEST_F(Structure, ValidationTable) {
  // Root alone: complete once it has a scale and a variable for every group.
  TnewAHPHierarchy H;
  const std::string R = H.Root()->Name();
  bool Complete = true;
  EXPECT_TRUE(Has(Messages(H, Complete), Text(20420, {R})));
  EXPECT_FALSE(Complete);
  Scale(H, R, "First", 3);
  EXPECT_TRUE(H.IsComplete());
  H.GroupNames = {"Default"};
  EXPECT_TRUE(Has(Messages(H, Complete), Text(20421, {R})));
  EXPECT_FALSE(Complete);
  Variable(H.Root(), "Default", "u");
  EXPECT_TRUE(H.IsComplete());
  H.GroupNames = {"Default", "Rear"};
  auto M = Messages(H, Complete);
  EXPECT_TRUE(Has(M, Text(20422, {R, "Rear"})));
  EXPECT_TRUE(Has(M, Text(20425, {"1", "0"})));
  EXPECT_TRUE(Has(M, Text(20427)));
  Variable(H.Root(), "Rear", "u");
  EXPECT_TRUE(Has(Messages(H, Complete), Text(20426)));
  EXPECT_TRUE(Complete);

  // A goal with two leaves: missing weights make it incomplete without an
  // error; equal weights warn; a leaf without parents below level 0 and a
  // level without criteria only warn or say nothing.
  TnewAHPHierarchy G;
  auto* A = Add(G, 1, "A", {G.Root()});
  auto* B = Add(G, 1, "B", {G.Root()});
  Scale(G, "A", "First", 3);
  Scale(G, "B", "First", 0);
  G.Experts(0)->BranchWeights.clear();
  M = Messages(G, Complete);
  EXPECT_FALSE(Complete);
  EXPECT_TRUE(Has(M, Text(20423)));
  EXPECT_TRUE(Has(M, Text(20425, {"0", "1"})));  // the mixed modes below the goal
  EXPECT_TRUE(Has(M, Text(20447, {G.Root()->Name()})));
  G.SyncExpertOpinions();
  M = Messages(G, Complete);
  EXPECT_TRUE(Complete);
  EXPECT_TRUE(Has(M, Text(20424, {G.Root()->Name()})));
  Weights(G, G.Root()->Name(), {0.7, 0.3});
  G.AddLevel();
  auto* Orphan = Add(G, 3, "Orphan");
  Scale(G, "Orphan", "First", 3);
  M = Messages(G, Complete);
  EXPECT_TRUE(Complete);
  EXPECT_TRUE(Has(M, Text(20419, {"Orphan"})));
  EXPECT_FALSE(Has(M, Text(20424, {G.Root()->Name()})));
  // A manual leaf needs nothing.
  G.DeleteCriterion(Orphan);
  G.Experts(0)->FindScaleList("B")->DeleteScale(0);
  EXPECT_FALSE(G.IsComplete());
  B->SetEvaluativeMode(emManual);
  EXPECT_TRUE(G.IsComplete());
  EXPECT_EQ(A->ImageIndex(), 5);
  EXPECT_EQ(B->ImageIndex(), 3);
}

// The criterion variables gathered into one list for the runs.
TEST_F(Structure, CriterionVariableList) {
  TnewAHPHierarchy H;
  auto* A = Add(H, 1, "A", {H.Root()});
  auto* B = Add(H, 1, "B", {H.Root()});
  Add(H, 1, "C", {H.Root()});
  Variable(A, "Default", "u");
  Variable(B, "Default", "v");
  Variable(B, "Other", "w");
  std::unique_ptr<TVariableList> L;
  ASSERT_TRUE(H.BuildCriterionVariableList(L));
  ASSERT_EQ(L->Pages.size(), 1u);
  EXPECT_EQ(L->Pages[0]->Name, "Default");
  ASSERT_EQ(L->Count(), 2);
  EXPECT_EQ(L->GetVariable(0)->Name, "u");
  EXPECT_EQ(L->GetVariable(1)->Name, "v");
  H.VariablesFromGroupLists = true;
  EXPECT_FALSE(H.BuildCriterionVariableList(L));
}

// The picker's list of criteria by level: levels counted from 1 with text
// 20074 and "$", criteria by name with "#", each carrying its criterion;
// an empty level keeps its entry.
TEST_F(Structure, LevelNodeListsForThePicker) {
  TnewAHPHierarchy H;
  auto* A = Add(H, 1, "A", {H.Root()});
  auto* B = Add(H, 1, "B", {H.Root()});
  H.AddLevel();
  const std::vector<TnewAHPHierarchy::TLevelNodeEntry> L = H.GetLevelNodeLists();
  ASSERT_EQ(L.size(), 3u);
  const std::string Level = LoadString(20074);
  EXPECT_EQ(Level, "Уровень");
  for (size_t l = 0; l < L.size(); ++l) {
    EXPECT_EQ(L[l].Text, Level + " " + std::to_string(l + 1) + "$");
    EXPECT_EQ(L[l].Criterion, nullptr);
  }
  ASSERT_EQ(L[0].Children.size(), 1u);
  EXPECT_EQ(L[0].Children[0].Text, H.Root()->Name() + "#");
  EXPECT_EQ(L[0].Children[0].Criterion, H.Root());
  ASSERT_EQ(L[1].Children.size(), 2u);
  EXPECT_EQ(L[1].Children[0].Text, "A#");
  EXPECT_EQ(L[1].Children[0].Criterion, A);
  EXPECT_EQ(L[1].Children[1].Text, "B#");
  EXPECT_EQ(L[1].Children[1].Criterion, B);
  EXPECT_TRUE(L[2].Children.empty());
}

}  // namespace

namespace {

// The editor's outline colours and hints, and the editor hook.
TEST_F(Structure, ColoursHintsAndEditorHook) {
  TnewAHPHierarchy H;
  H.GroupNames = {"Default"};
  const TnewExpertOpinion* E = H.Experts(0);
  auto* A = Add(H, 1, "A", {H.Root()});
  H.SyncExpertOpinions();
  // One child with its weight: green, while the validation warns.
  EXPECT_EQ(H.CriterionStateColour(H.Root(), E), HierarchyGreen);
  std::vector<std::string> M;
  H.Validate(&M);
  EXPECT_NE(std::find(M.begin(), M.end(), FormatText(LoadString(20424), {H.Root()->Name()})),
            M.end());
  EXPECT_EQ(H.CriterionStateColour(A, E), HierarchyRed);  // no scale
  Scale(H, "A", "First", 3, 0, 2);
  EXPECT_EQ(H.CriterionStateColour(A, E), HierarchyRed);  // no variable
  Variable(A, "Default", "u");
  EXPECT_EQ(H.CriterionStateColour(A, E), HierarchyGreen);
  EXPECT_EQ(H.GetCriterionHint(A), LoadString(20437) + "\r\n" +
                                       H.Experts(0)->FindScaleList("A")->Items(0)->Description() +
                                       "\r\n" + LoadString(20429) + " u");
  EXPECT_NE(H.GetCriterionHint(A).find("First - 100.00%; "), std::string::npos);
  EXPECT_NE(H.GetCriterionHint(A).find(" [0..2]"), std::string::npos);
  auto* B = Add(H, 1, "B", {H.Root()});
  Weights(H, H.Root()->Name(), {0.5, 0.5});
  EXPECT_EQ(H.CriterionStateColour(H.Root(), E), HierarchyOrange);
  Weights(H, H.Root()->Name(), {0.25, 0.75});
  EXPECT_EQ(H.GetCriterionHint(H.Root()), LoadString(20428) + "\r\n  A: 25.000%\r\n  B: 75.000%");
  B->SetEvaluativeMode(emManual);
  EXPECT_EQ(H.CriterionStateColour(B, E), HierarchyGreen);
  EXPECT_EQ(H.GetCriterionHint(B), LoadString(20438));
  H.Root()->Unlink(B);
  EXPECT_EQ(H.CriterionStateColour(B, E), HierarchyOrange);
  H.Experts(0)->FindBranchWeights(H.Root()->Name())->Entries.clear();
  EXPECT_EQ(H.CriterionStateColour(H.Root(), E), HierarchyRed);

  // Without an editor: nothing for no control, a log line otherwise.
  H.ShowStructure(nullptr);
  EXPECT_TRUE(MessageLog->empty());
  int Dummy = 0;
  H.ShowStructure(&Dummy);
  EXPECT_EQ(MessageLog->size(), 1u);
  TnewAHPHierarchy* Shown = nullptr;
  void* Into = nullptr;
  auto Old = SetStructureEditorHooks({[&](TnewAHPHierarchy& X, void* C) {
                                        Shown = &X;
                                        Into = C;
                                      },
                                      {},
                                      {}});
  H.ShowStructure(&Dummy);
  EXPECT_EQ(Shown, &H);
  EXPECT_EQ(Into, &Dummy);
  SetStructureEditorHooks(std::move(Old));
}

}  // namespace
