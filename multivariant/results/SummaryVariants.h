// The variants of a multi-variant project whose results are compared: every
// computed experiment of every family, under each combination of external
// conditions of the template, with its display text and result list file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TMultiVariantCalculation;
class TResultNode;

struct TSummaryVariant {
  int32_t Family = 0;
  int32_t Experiment = 0;  // row of the family's table of experiments
  std::string Text;
  std::string ResultFile;       // <family folder>/<result name>.tgr
  TResultNode* Node = nullptr;  // the experiment's result node
};

struct TSummaryVariants {
  std::vector<TSummaryVariant> Items;
  // Element f: the number of variants of families 0 .. f together.
  std::vector<int32_t> FamilyEnds;
  // The family of variant K: the first whose end exceeds K; 0 when none.
  int32_t FamilyOfVariant(int32_t K) const;
};

// Families in order, each family's experiments in order; an experiment
// counts once per row of the template's table of experiments (once, with
// every condition at its first value, when the table has at most one row),
// and only when its result node exists and is computed.
TSummaryVariants BuildSummaryVariants(TMultiVariantCalculation& Project);
