/*
 * Builds a tree of all combinations of the conditions' values, keeps an enabled flag on each node,
 * and reads and writes conditions and disabled nodes as one statement text. RebuildTree starts
 * from a root row of -1 and fixes one condition per depth; Update then flattens the enabled leaves
 * into Experiments, which the probability and modification queries index. A change of the
 * conditions only clears TreeUpToDate, so the tree has to be rebuilt before its rows can be relied
 * on.
 */
#include "multivariant/ExternalTemplate.h"

#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "multivariant/Family.h"

namespace {

constexpr int32_t TextTemplateUnreadable = 91110;

}  // namespace

namespace {

constexpr int32_t TextAllExperiments = 20046;
// Has to equal the code BlockKeywordCode answers for an expnode block, or LoadFromFile would hand
// node sections to the condition reader.
constexpr int32_t bkExpNode = 40;

}  // namespace

// Only a real change marks the family modified, and nodes of a template tree have no family to
// mark. The cascade runs even when this node's own flag stays the same, because nodes below it may
// differ.
void TmvcCustomNode::SetEnabled(bool Flag) {
  if (Flag != FEnabled)
    if (TFamily* F = Family()) F->SetModified();
  FEnabled = Flag;
  if (Cascade)
    for (auto& C : Children) C->SetEnabled(Flag);
}

// Decided by the row, not by the children: a node with an open index is no leaf even when its
// condition has no values, and an empty row makes the root itself a leaf.
bool TmvcCustomNode::IsLeaf() const {
  for (int32_t I : Row)
    if (I < 0) return false;
  return true;
}

// The child starts with the parent's row, so the caller only fills in the next open index. The
// returned pointer is owned by Children and stays valid while siblings are added.
TmvcCustomNode* TmvcCustomNode::AddChild() {
  Children.push_back(NewNode());
  Children.back()->Parent = this;
  Children.back()->Row = Row;
  Children.back()->Cascade = Cascade;
  return Children.back().get();
}

void TmvcCustomNode::SetCascade(bool Flag) {
  Cascade = Flag;
  for (auto& C : Children) C->SetCascade(Flag);
}

void TmvcCustomNode::CollectRows(std::vector<std::vector<int32_t>>& Rows, bool OnlyEnabled) const {
  if (IsLeaf()) {
    if (!OnlyEnabled || FEnabled) Rows.push_back(Row);
    return;
  }
  for (const auto& C : Children) C->CollectRows(Rows, OnlyEnabled);
}

// Each disabled node gets its own section, and the descent continues below it. With two
// conditions, switching off value 1 of the first writes variant=[1, -1] and, if the cascade was
// on, [1, 0], [1, 1] and so on.
void TmvcCustomNode::WriteTo(TStrings& Lines, int32_t Indent) const {
  if (!FEnabled) {
    const std::string I(size_t(Indent), ' ');
    std::string V;
    for (size_t i = 0; i < Row.size(); ++i) V += (i ? ", " : "") + std::to_string(Row[i]);
    Lines.push_back(I + "with expnode;");
    Lines.push_back(I + "  variant=[" + V + "];");
    Lines.push_back(I + "  enabled=false;");
  }
  for (const auto& C : Children) C->WriteTo(Lines, Indent);
}

TFamily* TmvcCustomNode::Family() const {
  for (const TmvcCustomNode* N = this; N; N = N->Parent)
    if (N->FamilyLink) return N->FamilyLink;
  return nullptr;
}

int32_t TmvcCustomNode::EnabledLeafCount() const {
  if (IsLeaf()) return FEnabled ? 1 : 0;
  int32_t N = 0;
  for (const auto& C : Children) N += C->EnabledLeafCount();
  return N;
}

// The own flag goes first: with Cascade on it overwrites the whole subtree, and the children then
// restore their individual flags. Children are paired by position, so both trees should come from
// the same dimensions.
void TmvcCustomNode::CopyEnabled(const TmvcCustomNode& Source) {
  SetEnabled(Source.Enabled());
  if (Source.Children.size() < Children.size()) return;
  for (size_t i = 0; i < Children.size(); ++i) Children[i]->CopyEnabled(*Source.Children[i]);
}

TmvcCustomNode* TmvcCustomNode::FindByVariant(const std::string& Text) {
  std::vector<int32_t> R;
  TListTokens T(Text);
  T.Expect('[');
  T.Next();
  while (!T.IsSymbol(']')) {
    R.push_back(T.AsInteger());
    T.Next();
    if (T.IsSymbol(']')) break;
    T.Expect(',');
    T.Next();
  }
  return FindByPath(R);
}

// The row [1, 0, -1] leads to child 1, then to its child 0, and stops there. An empty row or a
// leading -1 gives this node itself.
TmvcCustomNode* TmvcCustomNode::FindByPath(const std::vector<int32_t>& R) {
  TmvcCustomNode* N = this;
  for (int32_t K : R) {
    if (K < 0) break;
    if (size_t(K) >= N->Children.size()) return nullptr;
    N = N->Children[size_t(K)].get();
  }
  return N;
}

bool TmvcCustomNode::HasDisabledLeaf() const {
  if (IsLeaf()) return !FEnabled;
  for (const auto& C : Children)
    if (C->HasDisabledLeaf()) return true;
  return false;
}

TExternalConditionsTemplate::TExternalConditionsTemplate() {
  Root.Caption = LoadString(TextAllExperiments);
  // The handler captures this, which ties it to the one object; the class forbids copying.
  Conditions.OnChange = [this](TConditionList*) { ConditionsChanged(); };
}

// Brings every flag back to enabled. Cascade is set on the root before building because AddChild
// hands it down.
void TExternalConditionsTemplate::RebuildTree() {
  Root.Children.clear();
  Root.Row.assign(size_t(Conditions.Count()), -1);
  Root.SetCascade(true);
  Root.SetEnabled(true);
  BuildTree(Root);
  TreeUpToDate = true;
}

// Fixes the first open index of the row and recurses. Conditions with 2 and 3 values give 2
// children with 3 leaves each, 6 combinations in all.
void TExternalConditionsTemplate::BuildTree(TmvcCustomNode& Node) {
  size_t i = 0;
  while (i < Node.Row.size() && Node.Row[i] >= 0) ++i;
  if (i >= Node.Row.size() || int32_t(i) >= Conditions.Count()) return;
  const TCustomConditionItem& C = Conditions.Items(int32_t(i));
  for (int32_t j = 0; j < C.ValueCount(); ++j) {
    TmvcCustomNode* Child = Node.AddChild();
    Child->Row = Node.Row;
    Child->Row[i] = j;
    Child->Caption = C.Name + " = " + C.ValueText(j);
    BuildTree(*Child);
  }
}

// Builds only a tree without children and does not look at TreeUpToDate, so call RebuildTree first
// after the conditions changed.
void TExternalConditionsTemplate::Update() {
  if (Root.Children.empty()) RebuildTree();
  CollectExperiments();
}

void TExternalConditionsTemplate::CollectExperiments() {
  Experiments.clear();
  // Without conditions the root counts as a leaf and would add one empty row; the table stays
  // empty instead, which families take as having no condition part.
  if (!Root.IsLeaf()) Root.CollectRows(Experiments, true);
}

// Product over the conditions, such as 0.5 * 0.2 = 0.1. An index outside the table gives 1, so
// without conditions the factor is neutral.
double TExternalConditionsTemplate::ExperimentProbability(int32_t R) const {
  if (R < 0 || R >= ExperimentCount()) return 1;
  const std::vector<int32_t>& Row = Experiments[size_t(R)];
  double P = 1;
  for (size_t i = 0; i < Row.size() && int32_t(i) < Conditions.Count(); ++i)
    P *= Conditions.Items(int32_t(i)).Probability(Row[i]);
  return P;
}

void TExternalConditionsTemplate::GetModifications(int32_t R,
                                                   std::vector<ConditionModRec>& Recs) const {
  if (R < 0 || R >= ExperimentCount()) return;
  const std::vector<int32_t>& Row = Experiments[size_t(R)];
  for (size_t i = 0; i < Row.size() && i < Recs.size() && int32_t(i) < Conditions.Count(); ++i)
    Conditions.Items(int32_t(i)).GetModification(Recs[i], Row[i]);
}

void TExternalConditionsTemplate::SetItemKind(uint8_t Kind) {
  ItemKind = Kind;
  Conditions.ItemKind = Kind;
}

void TExternalConditionsTemplate::SetModified(bool Flag) {
  Modified = Flag;
  if (OnChange) OnChange(this);
}

// The condition list leaves out its own end statement, since the node sections still follow and
// the text may close only once.
void TExternalConditionsTemplate::WriteTo(TStrings& Lines) const {
  Conditions.WriteTo(&Lines, false);
  Root.WriteTo(Lines);
  Lines.push_back("with end;");
}

bool TExternalConditionsTemplate::SaveToFile(const std::filesystem::path& FileName) const {
  TStrings Lines;
  WriteTo(Lines);
  return StoreLinesCrLf(Lines, FileName);
}

TmvcCustomNode* TExternalConditionsTemplate::NodeOfRow(const std::vector<int32_t>& Row) {
  TmvcCustomNode* N = &Root;
  for (int32_t K : Row) {
    if (K < 0) break;
    if (size_t(K) >= N->Children.size()) return nullptr;
    N = N->Children[size_t(K)].get();
  }
  return N;
}

// Conditions must come before the nodes, whose variants are child numbers in the tree built from
// them. Every way out leaves a tree built from the conditions read so far.
bool TExternalConditionsTemplate::LoadFromFile(const std::filesystem::path& FileName) {
  Clear();
  TStrings Lines;
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(FileName, Ec) || !LoadTextFile(FileName, &Lines)) {
    AddLogLine(FormatText(LoadString(TextTemplateUnreadable), {FileName.string()}));
    RebuildTree();
    return false;
  }
  if (!CheckTextBytes(FileName)) {
    RebuildTree();
    return false;
  }
  const TReadFileScope Reading(FileName);
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  bool NodesRead = false;
  TDistinctSections Nodes;
  bool Ok = true;
  std::string S;
  ReadStatement(R, S);
  // S holds the next unprocessed statement at the top of each round, because a section ends by
  // reading the opener of the following one.
  for (;;) {
    if (R.ErrorFlag != 0) {
      Ok = false;
      break;
    }
    S = TrimText(S);
    R.LastStatement = S;
    if (!S.starts_with("with ")) {
      StopAtStatement(R, 8);
      Ok = false;
      break;
    }
    std::string Keyword = S.substr(5);
    LowerNoBlanks(Keyword);
    const int32_t Code = BlockKeywordCode(Keyword);
    if (Code == bkEnd) break;
    if (Code == bkExpNode) {
      // The first node section shows that the conditions are complete, so the tree can be built.
      // Cascade goes off because the file names each disabled node separately, and a branch's flag
      // must not spread to enabled nodes below it.
      if (!NodesRead) {
        RebuildTree();
        Root.SetCascade(false);
        NodesRead = true;
      }
      // Taken now because reading the section's statements moves the line on.
      const int32_t Line = ReadLineNow();
      const std::string Opening = S;
      std::string Variant;
      TmvcCustomNode* Current = nullptr;
      for (;;) {
        ReadStatement(R, S);
        if (R.ErrorFlag != 0) break;
        S = TrimText(S);
        // The node's address is the id, so [1] and [1, -1] count as the same node. A refused claim
        // stops R, which the error test after this loop picks up.
        if (S.starts_with("with ")) {
          // A node switched twice: the file says two things of it.
          if (Current)
            Nodes.Claim(R, std::to_string(reinterpret_cast<uintptr_t>(Current)), Line,
                        Opening + " variant=" + Variant + ";");
          break;
        }
        std::string Key, Value;
        SplitStatement(S, Key, Value, R);
        if (R.ErrorFlag != 0) {
          ShowLineError(R);
          break;
        }
        if (Key == "variant") {
          Variant = TrimText(Value);
          std::vector<int32_t> Row;
          try {
            TListTokens T(Value);
            T.Expect('[');
            T.Next();
            while (T.Current().Kind == TListToken::tkInteger) {
              Row.push_back(T.AsInteger());
              T.Next();
              if (T.IsSymbol(']')) break;
              T.Expect(',');
              T.Next();
            }
            T.Expect(']');
          } catch (const std::exception&) {
            StopAtStatement(R, 1);
            break;
          }
          Current = NodeOfRow(Row);
          // A row of another tree: rejected, the tree stays as it is.
          if (!Current) {
            StopAtStatement(R, 1);
            break;
          }
        } else if (Key == "enabled") {
          // Acts only after a variant has chosen the node, the order in which WriteTo puts the two
          // keys.
          if (Current) Current->SetEnabled(Value == "true");
        } else {
          StopAtStatement(R, 7);
          break;
        }
      }
      if (R.ErrorFlag != 0) {
        Ok = false;
        break;
      }
      continue;
    }
    // Conditions after the node sections would not match the tree built.
    if (NodesRead) {
      StopAtStatement(R, 8);
      Ok = false;
      break;
    }
    const int32_t Read = Conditions.ReadConditionSection(R, Code, S, true);
    if (Read < 0) {
      Ok = false;
      break;
    }
    if (Read == 0) {
      StopAtStatement(R, 8);
      Ok = false;
      break;
    }
  }
  // Covers a file without node sections and an error before the first one. Cascade is then turned
  // on again, so that later switches act on whole branches.
  if (!NodesRead) RebuildTree();
  Root.SetCascade(true);
  // An empty or cut-off template lacks the writer's "with end;".
  return Ok && CheckEndStatement(Lines, FileName);
}
