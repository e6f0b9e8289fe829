// The template of external conditions: the tree of every combination of
// the conditions' values, on which single experiments or whole branches
// are switched off, the table of the enabled experiments with their
// probabilities, and the template file (.mvt).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "multivariant/ConditionList.h"

// A node of an experiment tree: one value index per condition (-1 where the
// condition is open), the enabled flag and the children.
class TmvcCustomNode {
 public:
  std::vector<int32_t> Row;
  std::string Caption;
  TmvcCustomNode* Parent = nullptr;
  std::vector<std::unique_ptr<TmvcCustomNode>> Children;
  // Switching the flag switches the subtree too while this is on.
  bool Cascade = true;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Flag);
  bool IsLeaf() const;
  TmvcCustomNode* AddChild();
  void SetCascade(bool Flag);
  // The rows of the leaves below (this node included), depth first; only
  // enabled ones when OnlyEnabled.
  void CollectRows(std::vector<std::vector<int32_t>>& Rows, bool OnlyEnabled) const;
  // The sections of the disabled nodes, this one first, depth first.
  void WriteTo(TStrings& Lines) const;
  // True when some leaf below is disabled.
  bool HasDisabledLeaf() const;

 private:
  bool FEnabled = true;
};

class TExternalConditionsTemplate {
 public:
  TmvcCustomNode Root;
  TConditionList Conditions;
  bool TreeUpToDate = false;
  bool ReadOnly = false;
  uint8_t ItemKind = 0;
  bool Modified = false;
  std::function<void(TExternalConditionsTemplate* Sender)> OnChange;
  std::vector<std::vector<int32_t>> Experiments;

  TExternalConditionsTemplate();
  TExternalConditionsTemplate(const TExternalConditionsTemplate&) = delete;
  TExternalConditionsTemplate& operator=(const TExternalConditionsTemplate&) = delete;

  void Clear() { Conditions.Clear(); }
  void RebuildTree();
  void BuildTree(TmvcCustomNode& Node);
  void Update();
  void CollectExperiments();
  int32_t ExperimentCount() const { return int32_t(Experiments.size()); }
  double ExperimentProbability(int32_t R) const;
  // Record i of Recs (one per condition, supplied by the caller) gets
  // condition i's modification for its value in experiment R; free them
  // with FreeConditionModRec.
  void GetModifications(int32_t R, std::vector<ConditionModRec>& Recs) const;
  void ConditionsChanged() { TreeUpToDate = false; }
  void SetItemKind(uint8_t Kind);
  void SetModified(bool Flag);
  void SetReadOnly(bool Flag) { ReadOnly = Flag; }

  void WriteTo(TStrings& Lines) const;
  // Writes the file through a temporary name; false, with a logged message
  // naming the path, on failure.
  bool SaveToFile(const std::filesystem::path& FileName) const;
  // Reads a .mvt file. False when the file is missing or its text has an
  // error (one error box; what was read stays, the tree stays consistent:
  // a variant that leads outside the tree is such an error).
  bool LoadFromFile(const std::filesystem::path& FileName);

  // The node that a variant row names: its leading entries up to the first
  // -1 are child numbers from the root; null when they lead outside.
  TmvcCustomNode* NodeOfRow(const std::vector<int32_t>& Row);
};
