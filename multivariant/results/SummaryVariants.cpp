/*
 * Lists the computed results of a project as one flat sequence, going through families, then
 * experiments, then rows of external conditions. The running totals in FamilyEnds lead from a
 * position in that sequence back to its family.
 */
#include "multivariant/results/SummaryVariants.h"

#include "multivariant/MultiVariantProject.h"

// With ends 3, 3, 5 the variant 3 belongs to family 2, as family 1 has none.
int32_t TSummaryVariants::FamilyOfVariant(int32_t K) const {
  for (size_t f = 0; f < FamilyEnds.size(); ++f)
    if (FamilyEnds[f] > K) return int32_t(f);
  return 0;
}

TSummaryVariants BuildSummaryVariants(TMultiVariantCalculation& Project) {
  TSummaryVariants V;
  const TIntTable& Rows = Project.Template.Experiments;
  const int32_t Conditions = Project.Template.Conditions.Count();
  for (int32_t f = 0; f < Project.FamilyCount(); ++f) {
    TFamily& F = Project.Families(f);
    for (int32_t i = 0; i < F.ExperimentCount(); ++i) {
      const std::string Text = F.ExperimentCaption(i);
      auto Add = [&](const TIntRow& Full, const std::string& VariantText) {
        TResultNode* N = F.FindResultNode(Full);
        if (!N || !N->Computed || N->ResultName.empty()) return;
        V.Items.push_back(
            {f, i, VariantText, (F.FolderPath() / (N->ResultName + ".tgr")).string(), N});
      };
      const TIntRow& Levels = F.ExperimentTable[size_t(i)];
      if (Rows.size() <= 1) {
        TIntRow Full = Levels;
        // Node keys are the levels followed by the condition values: levels 1, 0 with two
        // conditions give 1, 0, 0, 0.
        Full.insert(Full.end(), size_t(Conditions), 0);
        Add(Full, Text);
      } else {
        for (const TIntRow& R : Rows) {
          TIntRow Full = Levels;
          Full.insert(Full.end(), R.begin(), R.end());
          Add(Full, Text + Project.Template.Conditions.ExperimentText(R));
        }
      }
    }
    // Added even for a family without variants, so the index stays the family number.
    V.FamilyEnds.push_back(int32_t(V.Items.size()));
  }
  return V;
}
