// The evaluation of the alternatives: automatic leaves from the result files
// through their scales, the other criteria as weighted sums of their
// children, the conditions combined with their probabilities.
#include <algorithm>

#include "multivariant/ExternalTemplate.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "platform/Messages.h"
#include "sim/variables/VariableList.h"

// Refreshes, for each automatic leaf, where its variable stands in each group's present variable
// list. A group without a list gives column -1 and a column count of 0.
void TnewAHPHierarchy::UpdateCriterionVariableIndices() {
  for (TnewHierarchicalNode* C : Criteria()) {
    if (!C->IsLeaf() || C->EvaluativeMode() != emAutomatic) continue;
    for (int32_t k = 0; k < C->CriterionVariables.Count() && k < GroupCount(); ++k) {
      // The entry is looked up by group name because its position e in the leaf's own list can
      // differ from the group number k.
      const int32_t e = k < int32_t(GroupNames.size())
                            ? C->CriterionVariables.IndexOfGroup(GroupNames[size_t(k)])
                            : -1;
      if (e < 0) continue;
      TVariableInfo* Info = C->CriterionVariables.Variables(e);
      const TVariableList* L = GroupVariables(k);
      Info->ColumnCount = L ? L->TotalCount() : 0;
      Info->Column = L ? L->IndexOfVariable(*Info) : -1;
    }
  }
}

void TnewAHPHierarchy::Evaluate(const std::function<void()>& Progress) {
  // Every child gets a weight and every opinion the present sizes first.
  SyncExpertOpinions();
  // Manual opinions keep the sizes they have, so loops over a child's arrays must go on checking
  // the child's own sizes too.
  for (auto& E : FExperts)
    for (auto& O : E->CriterionOpinions)
      if (!O->Manual && !O->FitsHierarchy()) O->Resize();
  UpdateCriterionVariableIndices();
  for (auto& E : FExperts) E->Evaluate(Progress);
  SetNeedsEvaluation(false);
}

void TnewExpertOpinion::Evaluate(const std::function<void()>& Progress) {
  ProcessMessages();
  // FReached collects the opinions that the walk from the root meets, and only these are averaged.
  // It is emptied before the walk so that nothing from an earlier run is added again.
  FReached.clear();
  if (FHierarchy->Root() != nullptr) EvaluateCriterion(FHierarchy->Root()->Name(), Progress);
  AverageOverConditions();
  FReached.clear();
  ProcessMessages();
  if (Progress) Progress();
}

// Works depth first: children are evaluated before their parent sums them. Values go into
// PerCondition, with a row per alternative and a column per condition; AverageOverConditions later
// folds them into Estimates.
void TnewExpertOpinion::EvaluateCriterion(const std::string& Name,
                                          const std::function<void()>& Progress) {
  TnewExpertOpinionAboutCriterion* O = FindCriterionOpinion(Name);
  if (O == nullptr) O = AddCriterionOpinion(Name);
  const TnewHierarchicalNode* C = FHierarchy->FindCriterion(Name);
  if (C == nullptr) return;
  // A criterion linked under two parents is evaluated twice but must be listed once, since
  // averaging adds to Estimates and a second entry would double them.
  if (std::find(FReached.begin(), FReached.end(), O) == FReached.end()) FReached.push_back(O);
  if (!O->Manual) FillSingleArray(O->Estimates, 0);
  O->ExcIndex = C->ExcIndex();
  O->ExcSubIndex = C->ExcSubIndex();
  const size_t N = O->PerCondition.size();
  const size_t Cols = N > 0 ? O->PerCondition[0].size() : 0;

  if (!C->IsLeaf()) {
    for (int32_t c = 0; c < C->ChildCount(); ++c)
      EvaluateCriterion(C->Children(c)->Name(), Progress);
    for (TSingleArray& Row : O->PerCondition) FillSingleArray(Row, 0);
    const TnewBranchWeights* W = FindBranchWeights(Name);
    for (int32_t c = 0; c < C->ChildCount(); ++c) {
      const std::string& ChildName = C->Children(c)->Name();
      const TnewExpertOpinionAboutCriterion* CO = FindCriterionOpinion(ChildName);
      if (CO == nullptr) continue;
      // Weights 0.6 and 0.4 on children valued 0.5 and 1.0 give 0.3 + 0.4 = 0.7. Without branch
      // weights a child adds nothing.
      const float w = W ? float(W->WeightOf(ChildName)) : 0.0f;
      if (!CO->Manual) {
        for (size_t i = 0; i < N && i < CO->PerCondition.size(); ++i)
          for (size_t k = 0; k < Cols && k < CO->PerCondition[i].size(); ++k)
            O->PerCondition[i][k] += w * CO->PerCondition[i][k];
      } else {
        for (size_t i = 0; i < N && i < CO->Estimates.size(); ++i)
          O->Estimates[i] += w * CO->Estimates[i];
      }
    }
  } else if (C->EvaluativeMode() == emAutomatic && !O->Manual) {
    const TExternalConditionsTemplate* T = FHierarchy->Template;
    const TnewScaleList* Scales = FindScaleList(Name);
    for (size_t k = 0; k < Cols; ++k) {
      bool Zero = false;
      if (C->ExcIndex() != -1 && T != nullptr && k < T->Experiments.size()) {
        const auto& Row = T->Experiments[k];
        // A restricted criterion counts only in conditions whose row holds its sub-index. With
        // ExcIndex 2 and ExcSubIndex 1, row {0,3,1} is evaluated and {0,3,0} gets zeros; a row too
        // short for the index is evaluated.
        Zero = C->ExcIndex() >= 0 && size_t(C->ExcIndex()) < Row.size() &&
               Row[size_t(C->ExcIndex())] != C->ExcSubIndex();
      }
      if (Zero) {
        for (size_t i = 0; i < N; ++i) O->PerCondition[i][k] = 0;
        continue;
      }
      TAlternativeDataList Data(N);
      // j numbers the alternatives across the groups: with group sizes 2 and 3, the second group
      // starts at j = 2. It advances in the loop header, so a skipped alternative still keeps its
      // slot.
      size_t j = 0;
      for (int32_t g = 0; g < FHierarchy->GroupCount(); ++g)
        for (int32_t l = 0; l < FHierarchy->GroupSize(g); ++l, ++j) {
          ProcessMessages();
          if (j >= N || g >= int32_t(FHierarchy->GroupNames.size())) continue;
          const int32_t e = C->CriterionVariables.IndexOfGroup(FHierarchy->GroupNames[size_t(g)]);
          if (e < 0) continue;
          TVariableInfo Copy;
          Copy.AssignFrom(*C->CriterionVariables.Variables(e), -1);
          Copy.SetFileName(FHierarchy->GetResultFile(g, l, int32_t(k)));
          const TVariableList* L = FHierarchy->GroupVariables(g);
          Copy.ColumnCount = L ? L->TotalCount() : 0;
          Copy.Column = L ? L->IndexOfVariable(Copy) : -1;
          Copy.ReadResultValues(Data[j].X, Data[j].Y);
        }
      // The scales receive all alternatives of one condition together, so Data must be filled
      // completely first.
      const TSingleArray E = Scales ? Scales->Evaluate(Data) : TSingleArray(N, 0.0f);
      for (size_t i = 0; i < N && i < E.size(); ++i) O->PerCondition[i][k] = E[i];
    }
    O->ApplyRestrictionNormalisation();
  }
  if (Progress) Progress();
}

void TnewExpertOpinion::AverageOverConditions() {
  const TExternalConditionsTemplate* T = FHierarchy->Template;
  for (TnewExpertOpinionAboutCriterion* O : FReached) {
    if (O->Manual) continue;
    for (size_t i = 0; i < O->PerCondition.size() && i < O->Estimates.size(); ++i)
      for (size_t k = 0; k < O->PerCondition[i].size(); ++k) {
        // Probabilities 0.25 and 0.75 with values 0.8 and 0.4 give 0.2 + 0.3 = 0.5. Without a
        // template each condition counts with weight 1, which makes a plain sum.
        const float P = T != nullptr ? float(T->ExperimentProbability(int32_t(k))) : 1.0f;
        O->Estimates[i] += P * O->PerCondition[i][k];
      }
  }
  for (auto& O : CriterionOpinions) O->UpdateRanks();
}
