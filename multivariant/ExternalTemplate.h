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

class TFamily;

// A node of an experiment tree: one value index per dimension (-1 where the
// dimension is open), the enabled flag and the children. The roots of a
// family's trees carry the family; the nodes below find it through them.
class TmvcCustomNode {
 public:
  virtual ~TmvcCustomNode() = default;
  std::vector<int32_t> Row;
  TFamily* FamilyLink = nullptr;
  std::string Caption;
  TmvcCustomNode* Parent = nullptr;
  std::vector<std::unique_ptr<TmvcCustomNode>> Children;
  // Switching the flag switches the subtree too while this is on.
  bool Cascade = true;

  bool Enabled() const { return FEnabled; }
  // Marks the family's project modified when the flag changes.
  void SetEnabled(bool Flag);
  bool IsLeaf() const;
  // A new child of this node's kind with a copy of the row.
  TmvcCustomNode* AddChild();
  virtual std::unique_ptr<TmvcCustomNode> NewNode() const {
    return std::make_unique<TmvcCustomNode>();
  }
  TFamily* Family() const;
  void Clear() { Children.clear(); }
  void SetRowLength(size_t N) { Row.assign(N, -1); }
  int32_t EnabledLeafCount() const;
  // The leaves at or below the node, in tree order.
  template <class T>
  void AddLeaves(std::vector<T*>& List) {
    if (IsLeaf()) {
      List.push_back(static_cast<T*>(this));
      return;
    }
    for (auto& C : Children) C->AddLeaves(List);
  }
  // The source's flag, then child by child unless the source has fewer.
  void CopyEnabled(const TmvcCustomNode& Source);
  // The node of a row text "[i, j, ...]" (its entries up to the first -1
  // as child numbers); null when the path leads outside the tree.
  // EListParseError or EListConvertError for a text that is no such list.
  TmvcCustomNode* FindByVariant(const std::string& Text);
  TmvcCustomNode* FindByPath(const std::vector<int32_t>& Row);
  void SetCascade(bool Flag);
  // The rows of the leaves below (this node included), depth first; only
  // enabled ones when OnlyEnabled.
  void CollectRows(std::vector<std::vector<int32_t>>& Rows, bool OnlyEnabled) const;
  // The sections of the disabled nodes, this one first, depth first.
  void WriteTo(TStrings& Lines) const { WriteTo(Lines, 0); }
  void WriteTo(TStrings& Lines, int32_t Indent) const;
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
