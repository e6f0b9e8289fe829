/*
 * Keeps criteria in numbered levels and, beside them, what the experts say of them: weights of
 * branches, scales of leaves and estimates. A level lists its criteria and deletes them through
 * the hierarchy, and Link joins criteria of neighbouring levels in both directions. Expert data is
 * tied to criteria by name, so a rename has to be passed on by RenameInOpinions and a change of
 * structure by SyncExpertOpinions. Changes climb from scale to scale list to expert to hierarchy,
 * where SetModified calls OnModified. Dialogs and the structure editor are reached through
 * process-wide hooks, which may be unset.
 */
#include "optimisation/hierarchy/Hierarchy.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "analysis/statistics/Functionals.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "multivariant/ExternalTemplate.h"
#include "platform/Text.h"
#include "sim/variables/VariableList.h"

namespace {

constexpr int32_t TextNoHierarchyEditor = 91109;

}  // namespace

namespace {

// The system clock counts in UTC, so this is the UTC date; around midnight it can differ from the
// local one. It dates a new expert opinion.
std::chrono::year_month_day Today() {
  return std::chrono::year_month_day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
}

}  // namespace

std::string HierarchyNumberText(double X) { return FormatGeneral(X, 15); }

// ---------------------------------------------------------------------------
// Criterion variables

TnewCriterionVariableList::TnewCriterionVariableList() = default;
TnewCriterionVariableList::~TnewCriterionVariableList() = default;

// A group has at most one variable. Setting it again removes the old entry and appends the new
// one, so the group moves to the end and another variable can become the first, which is the one
// BuildCriterionVariableList takes.
void TnewCriterionVariableList::SetVariable(const std::string& GroupName,
                                            const TVariableInfo& Info) {
  const int32_t i = IndexOfGroup(GroupName);
  if (i >= 0) FEntries.erase(FEntries.begin() + i);
  auto Copy = std::make_unique<TVariableInfo>();
  Copy->AssignFrom(Info, -1);
  FEntries.emplace_back(GroupName, std::move(Copy));
}

int32_t TnewCriterionVariableList::IndexOfGroup(const std::string& Name) const {
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (SameText(FEntries[i].first, Name)) return int32_t(i);
  return -1;
}

// ---------------------------------------------------------------------------
// Criteria

TnewHierarchicalNode::TnewHierarchicalNode(TnewAHPHierarchy* Hierarchy,
                                           TnewHierarchicalLevel* Level)
    : FHierarchy(Hierarchy), FName(LoadString(TextNewCriterion)) {
  // A level takes the criterion into its list and deletes it later through RemoveCriterion.
  // Without a level the criterion stands alone, and LevelNumber answers from ReadLevel.
  if (Level != nullptr) Level->AddCriterion(this);
}

// Takes this criterion out of its neighbours' lists so that they hold no dangling pointer. Unlike
// Unlink, it reports no change.
TnewHierarchicalNode::~TnewHierarchicalNode() {
  for (TnewHierarchicalNode* P : FParents) std::erase(P->FChildren, this);
  for (TnewHierarchicalNode* C : FChildren) std::erase(C->FParents, this);
}

// A comma or a double quote is refused and the old name stays. The experts' weights, scales and
// opinions find the criterion by name and are not touched here: they need RenameInOpinions with
// the old name.
bool TnewHierarchicalNode::SetName(const std::string& Name) {
  if (Name.find_first_of(",\"") != std::string::npos) return false;
  FName = Name;
  return true;
}

// The number read earlier stands in while the criterion has no level, so Link can already compare
// positions.
int32_t TnewHierarchicalNode::LevelNumber() const {
  return FLevel != nullptr ? FLevel->Number() : ReadLevel;
}

void TnewHierarchicalNode::SetLevel(TnewHierarchicalLevel* Level) {
  if (Level == FLevel) return;
  if (Level != nullptr)
    Level->AddCriterion(this);
  else
    FLevel = nullptr;
}

// The level numbers decide who is the parent: between levels 1 and 2 the criterion of level 2
// becomes the child, whichever side the call is made on. Equal levels, or levels two or more
// apart, are refused. Both ends record the link, since Unlink and the destructor have to reach the
// other side from either one.
bool TnewHierarchicalNode::Link(TnewHierarchicalNode* Other) {
  if (Other == nullptr || Other == this) return false;
  const int32_t Mine = LevelNumber(), Theirs = Other->LevelNumber();
  if (Theirs == Mine + 1) {
    FChildren.push_back(Other);
    Other->FParents.push_back(this);
  } else if (Mine == Theirs + 1) {
    Other->FChildren.push_back(this);
    FParents.push_back(Other);
  } else {
    return false;
  }
  SetChanged(true);
  return true;
}

// Works from the parent's or the child's side. std::erase returns how many entries went, so a
// criterion that was not linked causes no change mark.
void TnewHierarchicalNode::Unlink(TnewHierarchicalNode* Other) {
  if (std::erase(FChildren, Other) > 0) {
    std::erase(Other->FParents, this);
    SetChanged(true);
  }
  if (std::erase(FParents, Other) > 0) {
    std::erase(Other->FChildren, this);
    SetChanged(true);
  }
}

// Counts paths, not distinct criteria. If A and B under the root share the child C, A and B have
// one descendant each and the root gets (1 + 1) + (1 + 1) = 4.
int32_t TnewHierarchicalNode::DescendantCount() const {
  if (IsLeaf()) return 0;
  int32_t N = 0;
  for (const TnewHierarchicalNode* C : FChildren) N += C->DescendantCount() + 1;
  return N;
}

// Climbs through all parents, as a criterion may have several. Links made by Link lead one level
// up, which ends the recursion. A criterion is not its own ancestor.
bool TnewHierarchicalNode::HasAncestor(const TnewHierarchicalNode* Criterion) const {
  for (const TnewHierarchicalNode* P : FParents)
    if (P == Criterion || P->HasAncestor(Criterion)) return true;
  return false;
}

void TnewHierarchicalNode::SetEvaluativeMode(uint8_t Mode) {
  if (Mode == FEvaluativeMode) return;
  FEvaluativeMode = Mode;
  // Going back to automatic takes the manual marks off the opinions of this name for all experts,
  // older ones included; their estimates stay as they are. FEvaluativeMode is set before, and a
  // call with the present mode has returned already.
  if (Mode == emAutomatic)
    for (int32_t e = 0; e < FHierarchy->ExpertCount(); ++e)
      for (auto& O : FHierarchy->Experts(e)->CriterionOpinions)
        if (SameText(O->CriterionName, FName)) O->Manual = O->Standards = false;
  FHierarchy->SetNeedsEvaluation(true);
}

void TnewHierarchicalNode::SetExcIndex(int32_t N) {
  FExcIndex = N;
  SetChanged(true);
}

void TnewHierarchicalNode::SetExcSubIndex(int32_t N) {
  FExcSubIndex = N;
  SetChanged(true);
}

void TnewHierarchicalNode::SetChanged(bool Value) {
  FChanged = Value;
  FHierarchy->SetModified(true);
}

int32_t TnewHierarchicalNode::ImageIndex() const {
  if (!IsLeaf()) return 4;
  return FEvaluativeMode == emManual ? 3 : 5;
}

// A leaf is judged by its own scales, a branch by the scales of its direct children taken
// together. It matters because TnewScaleList::Evaluate adds raw values of mode 0 and normalised
// ones of mode 1 in one sum.
bool TnewHierarchicalNode::HasMixedScaleModes(const TnewExpertOpinion* Expert) const {
  std::vector<uint8_t> Modes;
  auto Collect = [&](const TnewHierarchicalNode* C) {
    if (const TnewScaleList* L = Expert->FindScaleList(C->Name()))
      for (int32_t i = 0; i < L->Count(); ++i) Modes.push_back(L->Items(i)->EstimationMode());
  };
  if (IsLeaf())
    Collect(this);
  else
    for (const TnewHierarchicalNode* C : FChildren) Collect(C);
  // If the modes are not all the same, some two neighbours differ, so looking at pairs is enough:
  // 0, 0, 1 gives true. No mode or a single one gives false.
  return std::adjacent_find(Modes.begin(), Modes.end(), std::not_equal_to<>()) != Modes.end();
}

// ---------------------------------------------------------------------------
// Levels

TnewHierarchicalLevel::TnewHierarchicalLevel(TnewAHPHierarchy* Hierarchy, int32_t Number)
    : FHierarchy(Hierarchy), FNumber(Number) {}

TnewHierarchicalLevel::~TnewHierarchicalLevel() {
  // The hierarchy is not to be called back for a level that is going. The loop below ends because
  // DeleteCriterion comes back to RemoveCriterion, which shortens the list.
  OnChange = nullptr;
  while (!FCriteria.empty()) FHierarchy->DeleteCriterion(FCriteria.back());
}

TnewHierarchicalNode* TnewHierarchicalLevel::FindByName(const std::string& Name) const {
  for (TnewHierarchicalNode* C : FCriteria)
    if (SameText(C->Name(), Name)) return C;
  return nullptr;
}

// A criterion whose level is this one is in the list already.
void TnewHierarchicalLevel::AddCriterion(TnewHierarchicalNode* Criterion) {
  if (Criterion->FLevel != this) FCriteria.push_back(Criterion);
  Criterion->FLevel = this;
  SetChanged(true);
}

// Looked for from the end: a level is emptied from its last criterion.
void TnewHierarchicalLevel::RemoveCriterion(TnewHierarchicalNode* Criterion) {
  const auto It = std::find(FCriteria.rbegin(), FCriteria.rend(), Criterion);
  // The base of a reverse iterator lies one past its element, so the iterator is moved on by one
  // before base() to erase the criterion itself.
  if (It != FCriteria.rend()) FCriteria.erase(std::next(It).base());
  // The criterion ends here, so its links and the root pointer have to be cleared before;
  // DeleteCriterion does that and is the way to remove one.
  delete Criterion;
  SetChanged(true);
}

void TnewHierarchicalLevel::SetChanged(bool Value) {
  FChanged = Value;
  if (Value && OnChange) OnChange();
}

// ---------------------------------------------------------------------------
// Hierarchy: structure

TnewAHPHierarchy::TnewAHPHierarchy() {
  // The root needs level 0 to stand on. The expert is made while there are no criteria, so it
  // starts without weights and scale lists; SyncExpertOpinions brings them later.
  AddLevel();
  FExperts.push_back(std::make_unique<TnewExpertOpinion>(this));
  FExperts.back()->Name = "Default";
  FRoot = new TnewHierarchicalNode(this, FLevels[0].get());
  FRoot->FName = LoadString(TextRootCriterion);
  // A new hierarchy starts unmodified, whatever its building has reported.
  FModified = false;
}

namespace {
// One set of hooks for all hierarchies of the process. The static inside the function is made at
// first use, so hooks can be set during start-up without regard to the order in which statics are
// built.
TStructureEditorHooks& EditorHooks() {
  static TStructureEditorHooks Hooks;
  return Hooks;
}

THierarchyDialogHooks& DialogHooks() {
  static THierarchyDialogHooks Hooks;
  return Hooks;
}
}  // namespace

THierarchyDialogHooks SetHierarchyDialogHooks(THierarchyDialogHooks Hooks) {
  // After the swap the parameter holds the former hooks. They go back to the caller, who can put
  // them in again when done.
  std::swap(DialogHooks(), Hooks);
  return Hooks;
}

// The dialog works on a copy, so cancelling leaves the weights as they were. The copy has no
// OnChange, as Assign does not carry it over, and so the owner of the original hears of the edit
// only after it is accepted.
bool TnewBranchWeights::Edit() {
  if (!DialogHooks().EditWeights) return false;
  TnewBranchWeights Copy(FOwner);
  Copy.Assign(*this);
  if (!DialogHooks().EditWeights(Copy)) return false;
  Assign(Copy);
  SetChanged(true);
  // Weights of children have no notification of their own: the expert's
  // opinion (and so the hierarchy) changed with them.
  if (FOwner != nullptr) FOwner->SetChanged(true);
  return true;
}

bool TnewScaleList::EditCriterion() {
  // The dialog gets the scale list itself, not a copy as in TnewBranchWeights::Edit. Without a
  // dialog the answer is the same as for a cancelled one.
  return DialogHooks().EditCriterion ? DialogHooks().EditCriterion(*this) : false;
}

void TnewExpertOpinionAboutCriterion::EditManual() {
  if (DialogHooks().EditManual) DialogHooks().EditManual(*this);
}

TStructureEditorHooks SetStructureEditorHooks(TStructureEditorHooks Hooks) {
  std::swap(EditorHooks(), Hooks);
  return Hooks;
}

void TnewAHPHierarchy::ShowStructure(void* Control) {
  if (Control == nullptr) return;
  if (EditorHooks().Show)
    EditorHooks().Show(*this, Control);
  else
    AddLogLine(LoadString(TextNoHierarchyEditor));
}

void TnewAHPHierarchy::ReleaseStructure() {
  if (EditorHooks().Release) EditorHooks().Release(*this);
}

TnewAHPHierarchy::~TnewAHPHierarchy() {
  // The editor is let go first, while the hierarchy is still whole.
  if (EditorHooks().Free) EditorHooks().Free(*this);
  // Deleting criteria calls SetModified, and a listener must not be handed a hierarchy that is
  // half gone.
  OnModified = nullptr;
  // Every criterion goes: the links go at once, not one by one from the
  // lists of the criteria that stay a little longer.
  for (const auto& L : FLevels)
    for (TnewHierarchicalNode* C : L->FCriteria) {
      C->FChildren.clear();
      C->FParents.clear();
    }
  while (!FLevels.empty()) FLevels.pop_back();
  // The levels have to go before this and inside the destructor's body: their destructors call
  // DeleteCriterion, which still uses the hierarchy's own members.
  FExperts.clear();
}

TnewHierarchicalLevel* TnewAHPHierarchy::AddLevel() {
  // LevelCount() is read before the new level is in the list, so the number equals the position:
  // the first level gets 0.
  FLevels.push_back(std::make_unique<TnewHierarchicalLevel>(this, LevelCount()));
  FLevels.back()->OnChange = [this] { LevelChanged(); };
  return FLevels.back().get();
}

// The criteria of the level go with it, and so do their links. With levels 0, 1 and 2, deleting 1
// makes the old level 2 the new level 1, but its criteria have no parents until they are linked
// again.
void TnewAHPHierarchy::DeleteLevel(TnewHierarchicalLevel* Level) {
  for (size_t i = 0; i < FLevels.size(); ++i)
    if (FLevels[i].get() == Level) {
      // Taken now because the criteria are about to go. Removing an empty level asks for no new
      // evaluation.
      const bool Held = Level->Count() > 0;
      // Out of the list before it goes: its destructor deletes its criteria
      // while the other levels are looked through.
      std::unique_ptr<TnewHierarchicalLevel> Gone = std::move(FLevels[i]);
      FLevels.erase(FLevels.begin() + std::ptrdiff_t(i));
      Gone.reset();
      // The levels below move up with their links: their numbers stay
      // their positions, as the file and the linking rule read them.
      for (size_t k = i; k < FLevels.size(); ++k) FLevels[k]->FNumber = int32_t(k);
      if (Held) SetNeedsEvaluation(true);
      return;
    }
}

// Level 0 stays as an empty level, and there is no root afterwards: the caller has to supply one.
// The levels go from the last one, so numbers and positions agree all the while.
void TnewAHPHierarchy::ClearLevels() {
  while (FLevels.size() > 1) FLevels.pop_back();
  TnewHierarchicalLevel* L0 = FLevels[0].get();
  while (L0->Count() > 0) DeleteCriterion(L0->Items(L0->Count() - 1));
  FRoot = nullptr;
}

// Goes level by level from the top, so parents come before their children. The vector is a copy of
// the pointers and owns nothing; the pointers end with their criteria.
std::vector<TnewHierarchicalNode*> TnewAHPHierarchy::Criteria() const {
  std::vector<TnewHierarchicalNode*> All;
  for (const auto& L : FLevels) All.insert(All.end(), L->FCriteria.begin(), L->FCriteria.end());
  return All;
}

// The keys are folded, so a name has to go through FoldCase before it is looked up. emplace keeps
// the first criterion of a name, which is the one the walk in FindCriterion meets first.
std::unordered_map<std::string, TnewHierarchicalNode*> TnewAHPHierarchy::CriteriaByName() const {
  std::unordered_map<std::string, TnewHierarchicalNode*> Map;
  for (const auto& L : FLevels)
    for (TnewHierarchicalNode* C : L->FCriteria) Map.emplace(FoldCase(C->Name()), C);
  return Map;
}

TnewHierarchicalNode* TnewAHPHierarchy::FindCriterion(const std::string& Name) const {
  for (const auto& L : FLevels)
    if (TnewHierarchicalNode* C = L->FindByName(Name)) return C;
  return nullptr;
}

// Except lets a criterion that is being renamed keep its own name; null tests against all
// criteria.
bool TnewAHPHierarchy::NameExists(const std::string& Name,
                                  const TnewHierarchicalNode* Except) const {
  for (TnewHierarchicalNode* C : Criteria())
    if (C != Except && SameText(C->Name(), Name)) return true;
  return false;
}

// The counter moves forward past names in use and is not set back, so a smaller number freed by a
// deletion is not given again here. With the counter at 3 and numbers 3 and 4 taken the result
// ends in 5. Until a criterion takes that name, a second call returns it again.
std::string TnewAHPHierarchy::NewCriterionName() {
  const std::string Base = LoadString(TextNewCriterion);
  while (NameExists(Base + std::to_string(NextCriterionNumber), nullptr)) ++NextCriterionNumber;
  return Base + std::to_string(NextCriterionNumber);
}

void TnewAHPHierarchy::DeleteCriterion(TnewHierarchicalNode* Criterion) {
  SetModified(true);
  // Asked before the links are cut, since afterwards it would look unlinked. A loose criterion
  // below level 0 has no part in the result, so its removal marks the hierarchy as modified but
  // not as needing evaluation.
  if (Criterion->ParentCount() > 0 || Criterion->ChildCount() > 0 ||
      (Criterion->Level() != nullptr && Criterion->Level()->Number() == 0))
    SetNeedsEvaluation(true);
  // Only the criteria linked to it have it in their lists.
  for (TnewHierarchicalNode* P : std::vector<TnewHierarchicalNode*>(Criterion->FParents))
    P->Unlink(Criterion);
  // Walks a copy, as the loop above does: Unlink takes entries out of this criterion's own list at
  // the same time.
  for (TnewHierarchicalNode* C : std::vector<TnewHierarchicalNode*>(Criterion->FChildren))
    C->Unlink(Criterion);
  // Cleared while the criterion still exists, so that no later comparison is made with a deleted
  // root.
  if (Criterion == FRoot) FRoot = nullptr;
  if (TnewHierarchicalLevel* L = Criterion->Level())
    L->RemoveCriterion(Criterion);
  else
    delete Criterion;
}

// Call it with the name the criterion had before. It changes the names under which the experts'
// data is found, not the criterion's own name.
void TnewAHPHierarchy::RenameInOpinions(const std::string& OldName, const std::string& NewName) {
  for (auto& E : FExperts) E->RenameCriterion(OldName, NewName);
}

void TnewAHPHierarchy::SyncExpertOpinions() {
  for (auto& E : FExperts) E->Sync();
}

// ---------------------------------------------------------------------------
// Result groups and state

void TnewAHPHierarchy::SetGroupCount(int32_t N) { FGroupSizes.resize(size_t(std::max(N, 0)), 0); }

int32_t TnewAHPHierarchy::AlternativeCount() const {
  int32_t N = 0;
  for (int32_t S : FGroupSizes) N += S;
  return N;
}

TVariableList* TnewAHPHierarchy::GroupVariables(int32_t i) const {
  return OnGetGroupVariables ? OnGetGroupVariables(i) : nullptr;
}

std::string TnewAHPHierarchy::GetResultFile(int32_t i, int32_t j, int32_t k) const {
  return OnGetResultFile ? OnGetResultFile(i, j, k) : std::string();
}

int32_t TnewAHPHierarchy::ConditionExperimentCount() const {
  // 0 without a template. Resize and FitsHierarchy raise it to 1, so estimates have one column
  // even without conditions.
  return Template != nullptr ? Template->ExperimentCount() : 0;
}

void TnewAHPHierarchy::SetModified(bool Value) {
  // The flag is set before the callback, so a listener already sees the new state. Clearing it is
  // silent.
  FModified = Value;
  if (Value && OnModified) OnModified(this);
}

void TnewAHPHierarchy::SetNeedsEvaluation(bool Value) {
  FNeedsEvaluation = Value;
  // A pending evaluation implies a modified hierarchy. Clearing the mark leaves the modified flag
  // alone.
  if (Value) SetModified(true);
}

// ---------------------------------------------------------------------------
// Validation

bool TnewAHPHierarchy::Validate(std::vector<std::string>* Messages) const {
  // Only the first expert's opinion is checked. The result depends on Incomplete alone, so a
  // hierarchy with nothing but warnings still passes.
  const TnewExpertOpinion* E = FExperts.front().get();
  int32_t Errors = 0, Warnings = 0;
  bool Incomplete = false;
  auto Say = [&](int32_t Text, const std::vector<std::string>& Args) {
    // Messages may be null when the caller wants just the answer; the checks run the same way.
    if (Messages) Messages->push_back(FormatText(LoadString(Text), Args));
  };
  for (const TnewHierarchicalNode* C : Criteria()) {
    const std::string& N = C->Name();
    if (C->IsLeaf()) {
      // A leaf takes part if it hangs under a parent or is the root itself. A loose one outside
      // level 0 gives a warning and does not make the hierarchy incomplete.
      if (C->ParentCount() > 0 || C == FRoot) {
        if (C->EvaluativeMode() == emAutomatic) {
          const TnewScaleList* L = E->FindScaleList(N);
          if (L == nullptr || L->Count() == 0) {
            Say(20420, {N});
            ++Errors;
            Incomplete = true;
          }
          for (const std::string& G : GroupNames)
            if (C->CriterionVariables.IndexOfGroup(G) < 0) {
              // Counted per group: an automatic leaf lacking variables for two of three groups
              // adds two errors. The message leaves out the group's name when there is just one
              // group.
              ++Errors;
              Incomplete = true;
              if (GroupNames.size() == 1)
                Say(20421, {N});
              else
                Say(20422, {N, G});
            }
        } else if (const auto* O = E->FindCriterionOpinion(N);
                   O != nullptr && O->Manual && !O->FitsHierarchy()) {
          // Estimates given for other groups or conditions than the present.
          Say(TextManualSizeMismatch, {N});
          ++Errors;
          Incomplete = true;
        }
      } else if (C->LevelNumber() != 0) {
        Say(20419, {N});
        ++Warnings;
      }
      if (C->HasMixedScaleModes(E)) {
        Say(20447, {N});
        ++Warnings;
      }
    } else {
      const TnewBranchWeights* W = E->FindBranchWeights(N);
      if (W == nullptr || W->Entries.empty()) {
        Say(20423, {});
        Incomplete = true;
      } else if (W->AllEqual()) {
        Say(20424, {N});
        ++Warnings;
      }
      if (C->HasMixedScaleModes(E)) {
        Say(20447, {N});
        ++Warnings;
      }
    }
  }
  if (Messages) {
    Say(20425, {std::to_string(Errors), std::to_string(Warnings)});
    Say(Incomplete ? 20427 : 20426, {});
  }
  return !Incomplete;
}

uint32_t TnewAHPHierarchy::CriterionStateColour(const TnewHierarchicalNode* C,
                                                const TnewExpertOpinion* E) const {
  return StateColour(C, C->IsLeaf() ? nullptr : E->FindBranchWeights(C->Name()),
                     C->IsLeaf() ? E->FindScaleList(C->Name()) : nullptr);
}

// Gives the same colours as CriterionStateColour for one criterion after another, but reads the
// expert's lists once into maps instead of searching them for each criterion. Both ways end in
// StateColour, so a change of the rules belongs there.
std::unordered_map<const TnewHierarchicalNode*, uint32_t> TnewAHPHierarchy::CriterionStateColours(
    const TnewExpertOpinion* E) const {
  // The first weights and scale list of each name, as the lookups by name
  // find them.
  std::unordered_map<std::string, const TnewBranchWeights*> Weights;
  for (const auto& W : E->BranchWeights) Weights.emplace(FoldCase(W->Name), W.get());
  std::unordered_map<std::string, const TnewScaleList*> Scales;
  for (const auto& L : E->ScaleLists) Scales.emplace(FoldCase(L->Name()), L.get());
  std::unordered_map<const TnewHierarchicalNode*, uint32_t> Colours;
  for (const auto& Level : FLevels)
    for (const TnewHierarchicalNode* C : Level->FCriteria) {
      const std::string Key = FoldCase(C->Name());
      const TnewBranchWeights* W = nullptr;
      const TnewScaleList* L = nullptr;
      if (!C->IsLeaf()) {
        if (const auto It = Weights.find(Key); It != Weights.end()) W = It->second;
      } else if (const auto It = Scales.find(Key); It != Scales.end()) {
        L = It->second;
      }
      Colours.emplace(C, StateColour(C, W, L));
    }
  return Colours;
}

// W is looked at for a branch and L for a leaf, and callers pass null for the other one. The order
// of the leaf tests counts: a leaf without a parent is orange even if its scales are missing as
// well.
uint32_t TnewAHPHierarchy::StateColour(const TnewHierarchicalNode* C, const TnewBranchWeights* W,
                                       const TnewScaleList* L) const {
  if (!C->IsLeaf()) {
    if (W == nullptr || W->Entries.empty()) return HierarchyRed;
    // AllEqual is true for a single entry too, so the size is asked first: one child with weight 1
    // is green, two with 0.5 each are orange.
    return W->Entries.size() > 1 && W->AllEqual() ? HierarchyOrange : HierarchyGreen;
  }
  if (C->ParentCount() == 0 && C != FRoot) return HierarchyOrange;
  // Manual estimates need neither scales nor variables, so the tests below are left out.
  if (C->EvaluativeMode() == emManual) return HierarchyGreen;
  if (L == nullptr || L->Count() == 0) return HierarchyRed;
  for (const std::string& G : GroupNames)
    if (C->CriterionVariables.IndexOfGroup(G) < 0) return HierarchyRed;
  return HierarchyGreen;
}

std::string TnewAHPHierarchy::GetCriterionHint(const TnewHierarchicalNode* C) const {
  // The hint shows the first expert's view, the same opinion that Validate checks.
  const TnewExpertOpinion* E = FExperts.front().get();
  std::vector<std::string> Lines;
  if (C->IsLeaf() && C->EvaluativeMode() == emAutomatic) {
    Lines.push_back(LoadString(20437));
    if (const TnewScaleList* L = E->FindScaleList(C->Name()))
      for (int32_t i = 0; i < L->Count(); ++i) Lines.push_back(L->Items(i)->Description());
    const TnewCriterionVariableList& V = C->CriterionVariables;
    if (V.Count() == 1)
      Lines.push_back(LoadString(20429) + " " + V.Variables(0)->Name);
    else
      for (int32_t i = 0; i < V.Count(); ++i)
        Lines.push_back(FormatText(LoadString(20439), {V.GroupName(i)}) + " " +
                        V.Variables(i)->Name);
  } else if (C->IsLeaf()) {
    Lines.push_back(LoadString(20438));
  } else if (const TnewBranchWeights* W = E->FindBranchWeights(C->Name());
             W != nullptr && !W->Entries.empty()) {
    Lines.push_back(LoadString(20428));
    for (const TWeightEntry& X : W->Entries)
      Lines.push_back("  " + X.Name + ": " + FormatFixed(X.Weight * 100, 3) + "%");
  }
  if (C->HasRestriction() && Template != nullptr) {
    const TConditionList& L = Template->Conditions;
    std::string Value;
    // ExcIndex picks a condition of the template and ExcSubIndex one of its values. Both are
    // tested because the template may hold fewer conditions or values than they ask for: an
    // unknown condition leaves the text empty, an unknown value leaves it at "name=".
    if (C->ExcIndex() >= 0 && C->ExcIndex() < L.Count()) {
      const TCustomConditionItem& I = L.Items(C->ExcIndex());
      const bool Known = C->ExcSubIndex() >= 0 && C->ExcSubIndex() < I.ValueCount();
      Value = I.GetName() + "=" + (Known ? I.ValueText(C->ExcSubIndex()) : std::string());
    }
    Lines.push_back(LoadString(20442) + " " + Value);
  }
  std::string S;
  for (size_t i = 0; i < Lines.size(); ++i) S += (i ? "\r\n" : "") + Lines[i];
  return S;
}

std::vector<TnewAHPHierarchy::TLevelNodeEntry> TnewAHPHierarchy::GetLevelNodeLists() const {
  std::vector<TLevelNodeEntry> Lists;
  for (int32_t l = 0; l < LevelCount(); ++l) {
    // The reference stays good for this turn, as Lists does not grow again before the next one.
    // The text counts levels from 1, while their numbers start at 0.
    TLevelNodeEntry& Level = Lists.emplace_back();
    Level.Text = LoadString(TextLevelNumber) + " " + std::to_string(l + 1) + "$";
    const TnewHierarchicalLevel* L = Levels(l);
    for (int32_t c = 0; c < L->Count(); ++c)
      Level.Children.push_back({L->Items(c)->Name() + "#", L->Items(c), {}});
  }
  return Lists;
}

bool TnewAHPHierarchy::BuildCriterionVariableList(std::unique_ptr<TVariableList>& List) const {
  // Returns before touching List, so the caller's list stays as it was.
  if (VariablesFromGroupLists) return false;
  if (!List) List = std::make_unique<TVariableList>();
  List->Clear();
  // The variables go to page 0, so one has to exist even if the list came without pages.
  if (List->Pages.empty()) List->Pages.push_back(std::make_unique<TVarPageInfo>());
  List->Pages[0]->Name = "Default";
  for (TnewHierarchicalNode* C : Criteria())
    if (C->CriterionVariables.Count() > 0) {
      auto* Info = new TVariableInfo;
      // A criterion contributes the variable of its first group, however many groups it has.
      Info->AssignFrom(*C->CriterionVariables.Variables(0), -1);
      AddVariableToPage(*List->Pages[0], Info);
    }
  return true;
}

// ---------------------------------------------------------------------------
// Branch weights

void TnewBranchWeights::Assign(const TnewBranchWeights& Other) {
  // Copies the contents only. The owner, OnChange and the changed mark stay with the target, so
  // weights that take over an edited copy still report to their own list.
  Name = Other.Name;
  Entries = Other.Entries;
  NamesText = Other.NamesText;
  WeightsText = Other.WeightsText;
}

void TnewBranchWeights::AddEntry(const std::string& ItemName, double Weight) {
  Entries.push_back({FirstCharacters(ItemName, 255), Weight});
}

// -1 means there is no such entry, because 0 can be a real weight.
double TnewBranchWeights::WeightOf(const std::string& ItemName) const {
  for (const TWeightEntry& E : Entries)
    if (SameText(E.Name, ItemName)) return E.Weight;
  return -1;
}

// Compares neighbours with a tolerance of 1e-10, so rounding in the last digits does not count as
// a difference. No entry or a single one is taken as equal.
bool TnewBranchWeights::AllEqual() const {
  for (size_t i = 1; i < Entries.size(); ++i)
    if (std::fabs(Entries[i].Weight - Entries[i - 1].Weight) >= 1e-10) return false;
  return true;
}

bool TnewBranchWeights::Normalize() {
  double Sum = 0;
  for (const TWeightEntry& E : Entries) Sum += E.Weight;
  // An empty list also sums to 0. In these cases the weights are left untouched; otherwise 2 and 6
  // become 0.25 and 0.75. No change is reported, so that is up to the caller.
  if (Sum == 0 || !std::isfinite(Sum)) return false;
  for (TWeightEntry& E : Entries) E.Weight /= Sum;
  return true;
}

void TnewBranchWeights::SetChanged(bool Value) {
  FChanged = Value;
  if (Value && OnChange) OnChange();
}

// ---------------------------------------------------------------------------
// Scales

TnewCustomScale::TnewCustomScale(TnewScaleList* Owner)
    : FOwner(Owner), FFunction(CreateEstimationFunction(1)) {}

void TnewCustomScale::SetFunctionalName(const std::string& Name) {
  FFunctionalName = Name;
  // The weight of the scale keeps its name, so the file names the scale's
  // weight by the functional the scale now uses.
  const int32_t i = IndexInList();
  // Scales and weights belong together by position. A scale that AddNamedScale has just appended
  // has no entry yet; RebuildWeights makes it a moment later with the name set here.
  if (i >= 0 && size_t(i) < FOwner->Weights.Entries.size())
    FOwner->Weights.Entries[size_t(i)].Name = FirstCharacters(Name, 255);
}

// Starts the chain that ends at the hierarchy: scale, scale list, expert, then SetModified. The
// setters below call it on a real change, so entering the same value again marks nothing.
void TnewCustomScale::Modify() {
  FModified = true;
  if (FOwner) FOwner->SetModified(true);
}

void TnewCustomScale::SetA(double Value) {
  if (Value != FA) {
    FA = Value;
    Modify();
  }
}

void TnewCustomScale::SetB(double Value) {
  if (Value != FB) {
    FB = Value;
    Modify();
  }
}

void TnewCustomScale::SetChangeSign(bool Value) {
  if (Value != FChangeSign) {
    FChangeSign = Value;
    Modify();
  }
}

void TnewCustomScale::SetEstimationMode(uint8_t Value) {
  if (Value != FEstimationMode) {
    FEstimationMode = Value;
    Modify();
  }
}

// Takes the function over. Null is accepted: in mode 1 Evaluate then leaves the estimates at 0.
void TnewCustomScale::SetEstimationFunction(std::unique_ptr<TAnaliticEstimationFunction> Function) {
  FFunction = std::move(Function);
  Modify();
}

int32_t TnewCustomScale::IndexInList() const { return FOwner ? FOwner->IndexOf(this) : -1; }

std::string TnewCustomScale::Caption() const {
  const int32_t i = IndexInList();
  // A scale outside a list, or one without a weight entry yet, is shown with weight 0.
  const double W = i >= 0 && size_t(i) < FOwner->Weights.Entries.size()
                       ? FOwner->Weights.Entries[size_t(i)].Weight
                       : 0;
  return FFunctionalName + " - " + FormatFixed(W * 100, 1) + "%";
}

std::string TnewCustomScale::Description() const {
  const int32_t i = IndexInList();
  // Without a list there is no weight to describe, so the text is empty.
  if (i < 0) return std::string();
  const double W =
      size_t(i) < FOwner->Weights.Entries.size() ? FOwner->Weights.Entries[size_t(i)].Weight : 0;
  std::string S = FFunctionalName + " - " + FormatFixed(W * 100, 2) + "%; ";
  if (FEstimationMode == 0) {
    S += LoadString(20440);
    if (FChangeSign) S += " " + LoadString(20441);
  } else {
    S += LoadString(20448) + "; " + LoadString(20449) + " [" + FormatGeneral(FA, 15) + ".." +
         FormatGeneral(FB, 15) + "]";
  }
  return S;
}

TSingleArray TnewCustomScale::Evaluate(const TAlternativeDataList& Data) const {
  const size_t N = Data.size();
  TSingleArray V(N), E(N, 0.0f);
  for (size_t i = 0; i < N; ++i) {
    uint8_t Status = 0;
    V[i] = float(CallFunctional(FFunctionalName, Data[i].X, Data[i].Y, &Status));
  }
  if (FEstimationMode == 0) {
    // Mode 0 keeps the raw values. With the sign changed, 3 and 5 become -3 and -5, so the smaller
    // value has the larger estimate.
    for (size_t i = 0; i < N; ++i) E[i] = FChangeSign ? -V[i] : V[i];
  } else if (FEstimationMode == 1) {
    for (size_t i = 0; i < N; ++i) {
      // Values outside [A, B] keep the 0 they started with. With A = 10 and B = 20 the value 15 is
      // brought to 0.5 for the curve. If A equals B, a value equal to both gives 0 / 0, which the
      // function turns into 0.
      if (V[i] < FA || V[i] > FB || FFunction == nullptr) continue;
      E[i] = float(FFunction->Evaluate((double(V[i]) - FA) / (FB - FA)));
    }
    NormalizeSingleArray(E);
  }
  return E;
}

TnewScaleList::TnewScaleList(TnewExpertOpinion* Owner) : Weights(Owner), FOwner(Owner) {
  // The callback holds this object's address, so a scale list must stay where it is; the expert
  // keeps its lists behind unique_ptr.
  Weights.OnChange = [this] { ScaleWeightsChanged(); };
}

void TnewScaleList::SetName(const std::string& Name) {
  FName = Name;
  Weights.Name = Name;
}

int32_t TnewScaleList::IndexOf(const TnewCustomScale* Scale) const {
  for (size_t i = 0; i < FScales.size(); ++i)
    if (FScales[i].get() == Scale) return int32_t(i);
  return -1;
}

TnewCustomScale* TnewScaleList::FindScale(const std::string& FunctionalName) const {
  for (const auto& S : FScales)
    if (SameText(S->FunctionalName(), FunctionalName)) return S.get();
  return nullptr;
}

// Takes the first functional that has no scale in this list, so this way a functional is not used
// twice. When none is left, the user gets a message and the caller null.
TnewCustomScale* TnewScaleList::AddScale() {
  TFunctionalList& F = FunctionalList();
  for (int32_t i = 0; i < F.Count(); ++i)
    if (FindScale(F.Names(i)) == nullptr) return AddNamedScale(F.Names(i));
  LoggedMessageDlg(LoadString(TextNoFreeFunctional), mtError, TMsgDlgButtons{mbOK});
  return nullptr;
}

// Adding a scale resets the weights of the whole list to even shares, including those edited
// before. The name is taken as given, without looking for a scale that has it already.
TnewCustomScale* TnewScaleList::AddNamedScale(const std::string& FunctionalName) {
  FScales.push_back(std::make_unique<TnewCustomScale>(this));
  FScales.back()->SetFunctionalName(FunctionalName);
  SetModified(true);
  RebuildWeights();
  return FScales.back().get();
}

// Index has to be a valid position; it is not checked. The remaining scales share the weight
// evenly afterwards.
void TnewScaleList::DeleteScale(int32_t Index) {
  FScales.erase(FScales.begin() + Index);
  SetModified(true);
  RebuildWeights();
}

void TnewScaleList::RebuildWeights() {
  Weights.Name = FName;
  Weights.Entries.clear();
  // Entries follow the order of the scales, which Evaluate and the captions rely on. Four scales
  // get 0.25 each; with none the loop does not run, so nothing is divided by 0.
  for (const auto& S : FScales) Weights.AddEntry(S->FunctionalName(), 1.0 / double(FScales.size()));
}

std::vector<std::string> TnewScaleList::FreeFunctionals(const TnewCustomScale* Scale) const {
  std::vector<std::string> Free;
  TFunctionalList& F = FunctionalList();
  for (int32_t i = 0; i < F.Count(); ++i) {
    const TnewCustomScale* User = FindScale(F.Names(i));
    // The functional of Scale itself stays in the list, so a choice offered for that scale
    // includes its present one. With null the list holds just the unused ones.
    if (User == nullptr || User == Scale) Free.push_back(F.Names(i));
  }
  return Free;
}

std::string TnewScaleList::Description() const {
  std::string S;
  for (size_t i = 0; i < FScales.size(); ++i) {
    if (i > 0) S += "\r\n";
    S += FScales[i]->Description();
  }
  return S;
}

TSingleArray TnewScaleList::Evaluate(const TAlternativeDataList& Data) const {
  TSingleArray R(Data.size(), 0.0f);
  for (size_t s = 0; s < FScales.size(); ++s) {
    const TSingleArray E = FScales[s]->Evaluate(Data);
    // The weight is taken by position, and a scale without an entry counts as 0. Weights 0.75 and
    // 0.25 with estimates 0.4 and 0.8 give 0.3 + 0.2 = 0.5.
    const float W = s < Weights.Entries.size() ? float(Weights.Entries[s].Weight) : 0.0f;
    for (size_t i = 0; i < R.size(); ++i) R[i] += W * E[i];
  }
  return R;
}

void TnewScaleList::SetModified(bool Value) {
  FModified = Value;
  if (Value && FOwner) FOwner->SetChanged(true);
}

void TnewScaleList::ScaleWeightsChanged() {
  if (FOwner) FOwner->SetChanged(true);
}

// ---------------------------------------------------------------------------
// Opinion about a criterion

TnewExpertOpinionAboutCriterion::TnewExpertOpinionAboutCriterion(TnewAHPHierarchy* Hierarchy,
                                                                 const std::string& Name)
    : CriterionName(Name), FHierarchy(Hierarchy) {
  Resize();
}

// Drops the previous estimates and ranks and starts from the hierarchy's present size: a row for
// each alternative and a column for each experiment of the conditions, one column at least.
void TnewExpertOpinionAboutCriterion::Resize() {
  const int32_t N = FHierarchy->AlternativeCount();
  const int32_t C = std::max(FHierarchy->ConditionExperimentCount(), 1);
  PerCondition.assign(size_t(N), TSingleArray(size_t(C), 0.0f));
  // Equal shares to begin with, so four alternatives get 0.25 each.
  Estimates.assign(size_t(N), N > 0 ? 1.0f / float(N) : 0.0f);
  Rank.assign(size_t(N), 0);
  PerConditionRank.assign(size_t(N), std::vector<int32_t>(size_t(C), 0));
  // Lists the alternatives group after group, in step with the rows above: group sizes 2 and 1
  // give (0, 0), (0, 1), (1, 0).
  AlternativeMap.clear();
  for (int32_t g = 0; g < FHierarchy->GroupCount(); ++g)
    for (int32_t l = 0; l < FHierarchy->GroupSize(g); ++l) AlternativeMap.emplace_back(g, l);
}

// Compares sizes, not contents. Without alternatives there is no row to read a condition count
// from, so it is not asked.
bool TnewExpertOpinionAboutCriterion::FitsHierarchy() const {
  return AlternativeCount() == FHierarchy->AlternativeCount() &&
         int32_t(PerCondition.size()) == AlternativeCount() &&
         (AlternativeCount() == 0 ||
          ConditionCount() == std::max(FHierarchy->ConditionExperimentCount(), 1));
}

void TnewExpertOpinionAboutCriterion::UpdateRanks() {
  SortAlternatives();
  RankPerCondition();
}

void TnewExpertOpinionAboutCriterion::SortAlternatives() {
  SortIndicesByValue(Estimates, Rank, false);
}

void TnewExpertOpinionAboutCriterion::RankPerCondition() {
  const size_t N = PerCondition.size();
  // The width is read from the first row, so the rows must have the same length.
  const size_t C = N > 0 ? PerCondition[0].size() : 0;
  PerConditionRank.assign(N, std::vector<int32_t>(C, 0));
  TSingleArray Column(N);
  std::vector<int32_t> Order;
  for (size_t k = 0; k < C; ++k) {
    // The estimates lie by alternative, but the sorting takes one array, so the column of
    // condition k is copied out first.
    for (size_t i = 0; i < N; ++i) Column[i] = PerCondition[i][k];
    SortIndicesByValue(Column, Order, false);
    // The first index is the place in the order found for condition k, not the alternative.
    for (size_t r = 0; r < N; ++r) PerConditionRank[r][k] = Order[r];
  }
}

void TnewExpertOpinionAboutCriterion::ApplyStandards() {
  for (size_t i = 0; i < Estimates.size(); ++i) {
    // An alternative names its standard by index. A missing index, -1 or one past the weights
    // gives 0: indices 1, 0, -1 with weights 0.5 and 1 give 1, 0.5 and 0 before normalising.
    const int32_t s = i < StandardIndices.size() ? StandardIndices[i] : -1;
    Estimates[i] = s >= 0 && size_t(s) < StandardWeights.size() ? StandardWeights[size_t(s)] : 0.0f;
  }
  NormalizeSingleArray(Estimates);
  Manual = true;
  Standards = true;
}

// Sums the probability of the experiments in which condition ExcIndex has the value ExcSubIndex
// and divides the estimates by it. Probabilities 0.1 and 0.15 give S = 0.25 and a factor of 4. The
// factor goes on all columns, and a second call would apply it again.
void TnewExpertOpinionAboutCriterion::ApplyRestrictionNormalisation() {
  const TExternalConditionsTemplate* T = FHierarchy->Template;
  if (ExcIndex == -1 || ExcSubIndex == -1 || T == nullptr) return;
  double S = 0;
  for (int32_t k = 0; k < T->ExperimentCount(); ++k) {
    const auto& Row = T->Experiments[size_t(k)];
    if (ExcIndex >= 0 && size_t(ExcIndex) < Row.size() && Row[size_t(ExcIndex)] == ExcSubIndex)
      S += T->ExperimentProbability(k);
  }
  // No experiment matches, or those that do have no probability: the estimates stay, and the
  // division below is avoided.
  if (S <= 0) return;
  const float F = float(1 / S);
  for (TSingleArray& Row : PerCondition)
    for (float& V : Row) V *= F;
}

// ---------------------------------------------------------------------------
// Expert opinion

TnewExpertOpinion::TnewExpertOpinion(TnewAHPHierarchy* Hierarchy)
    : Date(Today()), FHierarchy(Hierarchy) {
  InitFromHierarchy();
}

// Adds without looking for entries that are there already, so it suits an opinion that is still
// empty; Sync is the one to call later. Manual leaves get no scale list.
void TnewExpertOpinion::InitFromHierarchy() {
  if (FHierarchy->LevelCount() == 0) return;
  for (TnewHierarchicalNode* C : FHierarchy->Criteria()) {
    if (!C->IsLeaf()) {
      auto W = std::make_unique<TnewBranchWeights>(this);
      W->Name = C->Name();
      for (int32_t i = 0; i < C->ChildCount(); ++i)
        W->AddEntry(C->Children(i)->Name(), 1.0 / C->ChildCount());
      BranchWeights.push_back(std::move(W));
    } else if (C->EvaluativeMode() == emAutomatic) {
      ScaleLists.push_back(std::make_unique<TnewScaleList>(this));
      ScaleLists.back()->SetName(C->Name());
    }
  }
}

// The weights and scale lists are looked up by name through maps made once
// (the first of each name, as the lookups by name find it).
void TnewExpertOpinion::Sync() {
  std::unordered_map<std::string, TnewBranchWeights*> Weights;
  for (const auto& W : BranchWeights) Weights.emplace(FoldCase(W->Name), W.get());
  std::unordered_set<std::string> Scales;
  for (const auto& L : ScaleLists) Scales.insert(FoldCase(L->Name()));
  // Made from the same criteria that are walked below, so the lookup with at() finds each name.
  const auto ByName = FHierarchy->CriteriaByName();
  for (TnewHierarchicalNode* C : FHierarchy->Criteria()) {
    const std::string Key = FoldCase(C->Name());
    if (!C->IsLeaf()) {
      // The weights of a name follow the first criterion of that name.
      const TnewHierarchicalNode& First = *ByName.at(Key);
      const auto W = Weights.find(Key);
      if (W != Weights.end()) {
        // Nothing is removed by Sync: weights and scale lists whose criterion is gone or has
        // changed its kind stay in the opinion.
        UpdateBranchWeights(*W->second, First);
      } else {
        BranchWeights.push_back(NewBranchWeights(C->Name(), &First));
        // Entered in the map as well, so another branch of the same name finds these weights
        // instead of getting a second set.
        Weights.emplace(Key, BranchWeights.back().get());
      }
    } else if (C->EvaluativeMode() == emAutomatic && Scales.insert(Key).second) {
      ScaleLists.push_back(std::make_unique<TnewScaleList>(this));
      ScaleLists.back()->SetName(C->Name());
    }
  }
}

TnewBranchWeights* TnewExpertOpinion::AddBranchWeights(const std::string& Name) {
  // Existing weights come back unchanged. A name without a criterion gets weights with no entries.
  if (TnewBranchWeights* W = FindBranchWeights(Name)) return W;
  BranchWeights.push_back(NewBranchWeights(Name, FHierarchy->FindCriterion(Name)));
  return BranchWeights.back().get();
}

std::unique_ptr<TnewBranchWeights> TnewExpertOpinion::NewBranchWeights(
    const std::string& Name, const TnewHierarchicalNode* C) {
  auto W = std::make_unique<TnewBranchWeights>(this);
  W->Name = Name;
  if (C != nullptr)
    for (int32_t i = 0; i < C->ChildCount(); ++i)
      W->AddEntry(C->Children(i)->Name(), 1.0 / C->ChildCount());
  return W;
}

void TnewExpertOpinion::UpdateBranchWeights(const std::string& Name) {
  TnewBranchWeights* W = FindBranchWeights(Name);
  const TnewHierarchicalNode* C = FHierarchy->FindCriterion(Name);
  if (W == nullptr || C == nullptr) return;
  UpdateBranchWeights(*W, *C);
}

// Entries belong to children by position. With the same number of children the weights stay and
// just the names are renewed, so 0.7 and 0.3 survive a rename. With another number the weights
// start over evenly: a third child makes them 1/3 each.
void TnewExpertOpinion::UpdateBranchWeights(TnewBranchWeights& Weights,
                                            const TnewHierarchicalNode& Criterion) {
  TnewBranchWeights* W = &Weights;
  const TnewHierarchicalNode* C = &Criterion;
  if (int32_t(W->Entries.size()) == C->ChildCount()) {
    for (int32_t i = 0; i < C->ChildCount(); ++i)
      W->Entries[size_t(i)].Name = FirstCharacters(C->Children(i)->Name(), 255);
  } else {
    W->Entries.clear();
    for (int32_t i = 0; i < C->ChildCount(); ++i)
      W->AddEntry(C->Children(i)->Name(), 1.0 / C->ChildCount());
  }
}

TnewBranchWeights* TnewExpertOpinion::FindBranchWeights(const std::string& Name) const {
  for (const auto& W : BranchWeights)
    if (SameText(W->Name, Name)) return W.get();
  return nullptr;
}

TnewScaleList* TnewExpertOpinion::FindScaleList(const std::string& Name) const {
  for (const auto& L : ScaleLists)
    if (SameText(L->Name(), Name)) return L.get();
  return nullptr;
}

TnewExpertOpinionAboutCriterion* TnewExpertOpinion::FindCriterionOpinion(
    const std::string& Name) const {
  // Searched from the end because AddCriterionOpinion appends without replacing, so the newest
  // opinion of a name is the one in force.
  for (auto It = CriterionOpinions.rbegin(); It != CriterionOpinions.rend(); ++It)
    if (SameText((*It)->CriterionName, Name)) return It->get();
  return nullptr;
}

TnewExpertOpinionAboutCriterion* TnewExpertOpinion::AddCriterionOpinion(const std::string& Name) {
  CriterionOpinions.push_back(std::make_unique<TnewExpertOpinionAboutCriterion>(FHierarchy, Name));
  return CriterionOpinions.back().get();
}

// Renames the entries that the lookups find for the old name. In the parent's branch weights the
// child keeps its old name until Sync or UpdateBranchWeights renews the entries.
void TnewExpertOpinion::RenameCriterion(const std::string& OldName, const std::string& NewName) {
  if (auto* O = FindCriterionOpinion(OldName)) O->CriterionName = NewName;
  if (auto* W = FindBranchWeights(OldName)) W->Name = NewName;
  if (auto* L = FindScaleList(OldName)) L->SetName(NewName);
}

void TnewExpertOpinion::SetChanged(bool Value) {
  FChanged = Value;
  if (Value) FHierarchy->SetModified(true);
}
