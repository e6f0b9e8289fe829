// The hierarchy of criteria that ranks the alternatives of a project: a goal
// (the root) on level 0 and criteria on the levels below; a leaf is estimated
// from a result variable through scales of plug-in functionals, or by the
// expert; every other criterion adds up its children's estimates with the
// expert's weights. The expert opinion holds the weights, scales and
// estimates. The text form is the .ahp file (multi.ahp, optimum.ahp,
// prelim.ahp).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "multivariant/ResultFolders.h"
#include "optimisation/hierarchy/EstimationFunctions.h"

class TVariableInfo;
class TVariableList;
class TExternalConditionsTemplate;
class TnewAHPHierarchy;
class TnewHierarchicalLevel;
class TnewExpertOpinion;
class TnewScaleList;

// Language texts of the hierarchy.
constexpr int32_t TextNewCriterion = 20089;
constexpr int32_t TextRootCriterion = 20088;
constexpr int32_t TextLevelNumber = 20074;
constexpr int32_t TextNoFreeFunctional = 20430;
// A manual criterion whose estimates were given for other result groups or
// condition experiments.
constexpr int32_t TextManualSizeMismatch = 20452;

// A hierarchy file that cannot be read as a whole: its name and line.
class EHierarchyFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The result variable of a criterion in each result group.
class TnewCriterionVariableList {
 public:
  TnewCriterionVariableList();
  ~TnewCriterionVariableList();
  TnewCriterionVariableList(const TnewCriterionVariableList&) = delete;
  TnewCriterionVariableList& operator=(const TnewCriterionVariableList&) = delete;

  // Replaces the entry of GroupName (or appends one) with a copy of Info.
  void SetVariable(const std::string& GroupName, const TVariableInfo& Info);
  int32_t IndexOfGroup(const std::string& Name) const;  // -1 when absent
  int32_t Count() const { return int32_t(FEntries.size()); }
  const std::string& GroupName(int32_t i) const { return FEntries.at(size_t(i)).first; }
  TVariableInfo* Variables(int32_t i) const { return FEntries.at(size_t(i)).second.get(); }
  void SaveToText(TStrings& Lines, int32_t Indent) const;

 private:
  std::vector<std::pair<std::string, std::unique_ptr<TVariableInfo>>> FEntries;
};

// Estimation modes of a leaf.
constexpr uint8_t emAutomatic = 0;
constexpr uint8_t emManual = 1;

class TnewHierarchicalNode {
 public:
  // A criterion named by text 20089; added to Level when given.
  TnewHierarchicalNode(TnewAHPHierarchy* Hierarchy, TnewHierarchicalLevel* Level);
  ~TnewHierarchicalNode();
  TnewHierarchicalNode(const TnewHierarchicalNode&) = delete;
  TnewHierarchicalNode& operator=(const TnewHierarchicalNode&) = delete;

  TnewAHPHierarchy* Hierarchy() const { return FHierarchy; }
  const std::string& Name() const { return FName; }
  // False, nothing changed, for a name with a comma or a double quote (the
  // file's comma-separated lists could not hold it).
  bool SetName(const std::string& Name);
  TnewHierarchicalLevel* Level() const { return FLevel; }
  // The number of its level; while a file is read, the number read (-1).
  int32_t LevelNumber() const;
  void SetLevel(TnewHierarchicalLevel* Level);

  // Joins this criterion and Other when their levels differ by exactly 1:
  // Other becomes a child (or a parent, when it lies above). False otherwise.
  bool Link(TnewHierarchicalNode* Other);
  void Unlink(TnewHierarchicalNode* Other);
  int32_t ChildCount() const { return int32_t(FChildren.size()); }
  TnewHierarchicalNode* Children(int32_t i) const { return FChildren.at(size_t(i)); }
  int32_t ParentCount() const { return int32_t(FParents.size()); }
  TnewHierarchicalNode* Parents(int32_t i) const { return FParents.at(size_t(i)); }
  bool IsLeaf() const { return FChildren.empty(); }
  int32_t DescendantCount() const;
  bool HasAncestor(const TnewHierarchicalNode* Criterion) const;

  uint8_t EvaluativeMode() const { return FEvaluativeMode; }
  // Switching back to automatic clears the manual and standards flags of
  // the criterion's opinions, so estimates given for the manual mode stop
  // counting.
  void SetEvaluativeMode(uint8_t Mode);

  int32_t ExcIndex() const { return FExcIndex; }
  int32_t ExcSubIndex() const { return FExcSubIndex; }
  void SetExcIndex(int32_t N);
  void SetExcSubIndex(int32_t N);
  bool HasRestriction() const { return FExcIndex != -1 && FExcSubIndex != -1; }

  bool Changed() const { return FChanged; }
  void SetChanged(bool Value);
  // 4 with children, 3 a manual leaf, 5 an automatic leaf.
  int32_t ImageIndex() const;
  bool HasMixedScaleModes(const TnewExpertOpinion* Expert) const;

  TnewCriterionVariableList CriterionVariables;
  // While a file is read: the level number and the children names read.
  int32_t ReadLevel = -1;
  std::string ChildrenText;

  void SaveToText(TStrings& Lines, int32_t Indent) const;

 private:
  friend class TnewAHPHierarchy;
  friend class TnewHierarchicalLevel;
  TnewAHPHierarchy* FHierarchy;
  TnewHierarchicalLevel* FLevel = nullptr;
  std::string FName;
  std::vector<TnewHierarchicalNode*> FChildren, FParents;
  uint8_t FEvaluativeMode = emAutomatic;
  int32_t FExcIndex = -1, FExcSubIndex = -1;
  bool FChanged = false;
};

class TnewHierarchicalLevel {
 public:
  TnewHierarchicalLevel(TnewAHPHierarchy* Hierarchy, int32_t Number);
  // Deletes its criteria through the hierarchy's DeleteCriterion.
  ~TnewHierarchicalLevel();
  TnewHierarchicalLevel(const TnewHierarchicalLevel&) = delete;
  TnewHierarchicalLevel& operator=(const TnewHierarchicalLevel&) = delete;

  int32_t Number() const { return FNumber; }
  int32_t Count() const { return int32_t(FCriteria.size()); }
  TnewHierarchicalNode* Items(int32_t i) const { return FCriteria.at(size_t(i)); }
  TnewHierarchicalNode* FindByName(const std::string& Name) const;
  void AddCriterion(TnewHierarchicalNode* Criterion);
  // Removes and frees the criterion.
  void RemoveCriterion(TnewHierarchicalNode* Criterion);
  void SetChanged(bool Value);
  std::function<void()> OnChange;

 private:
  friend class TnewAHPHierarchy;
  friend class TnewHierarchicalNode;
  TnewAHPHierarchy* FHierarchy;
  int32_t FNumber;
  std::vector<TnewHierarchicalNode*> FCriteria;
  bool FChanged = false;
};

// Weights of the items of a criterion (its children, or the scales of a
// scale list), by name.
struct TWeightEntry {
  std::string Name;  // at most 255 characters
  double Weight = 0;
};

class TnewBranchWeights {
 public:
  explicit TnewBranchWeights(TnewExpertOpinion* Owner) : FOwner(Owner) {}
  void Assign(const TnewBranchWeights& Other);

  std::string Name;
  std::vector<TWeightEntry> Entries;
  std::string NamesText, WeightsText;  // the lists while a file is read
  std::function<void()> OnChange;

  TnewExpertOpinion* Owner() const { return FOwner; }
  void AddEntry(const std::string& Name, double Weight);
  // The children weights dialog on a copy; on OK the copy is taken over and
  // the weights are marked changed. False (nothing changed) otherwise.
  bool Edit();
  // The weight of the entry of that name (case ignored); -1 when none.
  double WeightOf(const std::string& ItemName) const;
  bool AllEqual() const;
  // Divides every weight by their sum; a sum of 0 leaves them and answers
  // false.
  bool Normalize();
  bool Changed() const { return FChanged; }
  void SetChanged(bool Value);
  // The entries from the two texts, split at commas in step; the last name
  // takes the rest of the weights. Raises EHierarchyFileError when a weight
  // is missing or no number; nothing changes then.
  void ParseTexts();
  void SaveToText(TStrings& Lines, int32_t Indent) const;

 private:
  friend class TnewAHPHierarchy;
  TnewExpertOpinion* FOwner;
  bool FChanged = false;
};

// The result variable of one alternative: abscissa and values.
struct TAlternativeData {
  std::vector<float> X, Y;
};
using TAlternativeDataList = std::vector<TAlternativeData>;

class TnewCustomScale {
 public:
  explicit TnewCustomScale(TnewScaleList* Owner);

  TnewScaleList* Owner() const { return FOwner; }
  const std::string& FunctionalName() const { return FFunctionalName; }
  // The weights of the owner's scales name it alike.
  void SetFunctionalName(const std::string& Name);
  uint8_t EstimationMode() const { return FEstimationMode; }
  bool ChangeSign() const { return FChangeSign; }
  double A() const { return FA; }
  double B() const { return FB; }
  TAnaliticEstimationFunction* EstimationFunction() const { return FFunction.get(); }
  void SetA(double Value);
  void SetB(double Value);
  void SetChangeSign(bool Value);
  void SetEstimationMode(uint8_t Value);
  // Takes the function (null: none) and marks the scale modified.
  void SetEstimationFunction(std::unique_ptr<TAnaliticEstimationFunction> Function);
  bool Modified() const { return FModified; }
  int32_t IndexInList() const;
  std::string Caption() const;
  std::string Description() const;

  // One estimate per alternative: mode 0 the functional's value (negated on
  // request); mode 1 the estimation function over a..b, normalised to sum 1.
  TSingleArray Evaluate(const TAlternativeDataList& Data) const;
  void SaveToText(TStrings& Lines, int32_t Indent) const;

 private:
  void Modify();
  TnewScaleList* FOwner;
  std::string FFunctionalName;
  uint8_t FEstimationMode = 1;
  bool FChangeSign = false;
  double FA = 0, FB = 1;
  std::unique_ptr<TAnaliticEstimationFunction> FFunction;
  bool FModified = false;
};

class TnewScaleList {
 public:
  explicit TnewScaleList(TnewExpertOpinion* Owner);

  TnewExpertOpinion* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Name);
  int32_t Count() const { return int32_t(FScales.size()); }
  TnewCustomScale* Items(int32_t i) const { return FScales.at(size_t(i)).get(); }
  int32_t IndexOf(const TnewCustomScale* Scale) const;
  TnewCustomScale* FindScale(const std::string& FunctionalName) const;
  // A new scale on the first loaded functional that no scale of the list
  // uses; none free: the error box of text 20430 and null.
  TnewCustomScale* AddScale();
  // A new scale on the functional of that name, loaded or not (the file
  // reader keeps the user's scales whatever is loaded).
  TnewCustomScale* AddNamedScale(const std::string& FunctionalName);
  void DeleteScale(int32_t Index);
  void RebuildWeights();
  // The loaded functionals that the other scales of the list do not use.
  std::vector<std::string> FreeFunctionals(const TnewCustomScale* Scale) const;
  std::string Description() const;
  // The criterion dialog on this list, modal; true when it changed the list.
  bool EditCriterion();
  // Sum over the scales of weight × the scale's estimates.
  TSingleArray Evaluate(const TAlternativeDataList& Data) const;
  bool Modified() const { return FModified; }
  void SetModified(bool Value);
  void ScaleWeightsChanged();

  TnewBranchWeights Weights;
  void SaveToText(TStrings& Lines, int32_t Indent) const;

 private:
  TnewExpertOpinion* FOwner;
  std::string FName;
  std::vector<std::unique_ptr<TnewCustomScale>> FScales;
  bool FModified = false;
};

// An expert's opinion about one criterion: the estimates of the alternatives
// per condition experiment and over them, their rank orders and, for a
// manual criterion, the standards.
class TnewExpertOpinionAboutCriterion {
 public:
  TnewExpertOpinionAboutCriterion(TnewAHPHierarchy* Hierarchy, const std::string& CriterionName);

  std::string CriterionName;
  bool Manual = false;
  bool Standards = false;
  std::vector<std::pair<int32_t, int32_t>> AlternativeMap;  // group, index in the group
  std::vector<TSingleArray> PerCondition;                   // N rows of C columns
  TSingleArray Estimates;                                   // N
  std::vector<int32_t> Rank;                                // best first
  std::vector<std::vector<int32_t>> PerConditionRank;       // N rows (rank) of C columns
  std::vector<std::string> StandardNames;
  TSingleArray StandardWeights;
  std::vector<int32_t> StandardIndices;
  int32_t ExcIndex = -1, ExcSubIndex = -1;

  int32_t AlternativeCount() const { return int32_t(Estimates.size()); }
  int32_t ConditionCount() const {
    return PerCondition.empty() ? 0 : int32_t(PerCondition[0].size());
  }
  // Sizes of N alternatives and C columns from the hierarchy, contents reset
  // as at creation (estimates 1/N, the rest zero).
  void Resize();
  bool FitsHierarchy() const;
  void UpdateRanks();
  void SortAlternatives();
  void RankPerCondition();
  void ApplyStandards();
  void ApplyRestrictionNormalisation();
  // The manual estimation dialog on this opinion, modal.
  void EditManual();
  TnewAHPHierarchy* Hierarchy() const { return FHierarchy; }
  void SaveToText(TStrings& Lines, int32_t Indent) const;

 private:
  friend class TnewAHPHierarchy;
  TnewAHPHierarchy* FHierarchy;
};

class TnewExpertOpinion {
 public:
  explicit TnewExpertOpinion(TnewAHPHierarchy* Hierarchy);

  TnewAHPHierarchy* Hierarchy() const { return FHierarchy; }
  std::string Name;
  std::string Position;
  std::chrono::year_month_day Date;
  std::vector<std::unique_ptr<TnewBranchWeights>> BranchWeights;
  std::vector<std::unique_ptr<TnewScaleList>> ScaleLists;
  std::vector<std::unique_ptr<TnewExpertOpinionAboutCriterion>> CriterionOpinions;

  void InitFromHierarchy();
  void Sync();
  TnewBranchWeights* AddBranchWeights(const std::string& Name);
  void UpdateBranchWeights(const std::string& Name);
  // The weights Weights brought in line with the children of Criterion.
  void UpdateBranchWeights(TnewBranchWeights& Weights, const TnewHierarchicalNode& Criterion);
  TnewBranchWeights* FindBranchWeights(const std::string& Name) const;
  TnewScaleList* FindScaleList(const std::string& Name) const;
  // The last opinion of that name.
  TnewExpertOpinionAboutCriterion* FindCriterionOpinion(const std::string& Name) const;
  TnewExpertOpinionAboutCriterion* AddCriterionOpinion(const std::string& Name);
  void RenameCriterion(const std::string& OldName, const std::string& NewName);
  bool Changed() const { return FChanged; }
  void SetChanged(bool Value);

  void Evaluate(const std::function<void()>& Progress);
  void EvaluateCriterion(const std::string& Name, const std::function<void()>& Progress);
  void AverageOverConditions();
  void SaveToText(TStrings& Lines, int32_t Indent) const;

 private:
  friend class TnewAHPHierarchy;
  // New weights Name of the children of C (none without C), equal shares.
  std::unique_ptr<TnewBranchWeights> NewBranchWeights(const std::string& Name,
                                                      const TnewHierarchicalNode* C);
  TnewAHPHierarchy* FHierarchy;
  bool FChanged = false;
  std::vector<TnewExpertOpinionAboutCriterion*> FReached;  // during an evaluation
};

class TnewAHPHierarchy {
 public:
  TnewAHPHierarchy();
  ~TnewAHPHierarchy();
  TnewAHPHierarchy(const TnewAHPHierarchy&) = delete;
  TnewAHPHierarchy& operator=(const TnewAHPHierarchy&) = delete;

  std::string Name;
  int32_t NextCriterionNumber = 1;
  std::vector<std::string> GroupNames;
  TExternalConditionsTemplate* Template = nullptr;  // not owned
  bool VariablesFromGroupLists = false;
  bool ManualEstimationAllowed = true;
  // Layout of the editor's drawing, in pixels: the distance of the levels,
  // a criterion's circle and the smallest distance of two circles' centres.
  int32_t LevelPitch = 50;
  int32_t CriterionHeight = 30;
  int32_t CriterionWidth = 30;
  int32_t MinimumPitch = 20;

  std::function<TVariableList*(int32_t Group)> OnGetGroupVariables;
  std::function<std::string(int32_t Group, int32_t Index, int32_t Condition)> OnGetResultFile;
  std::function<std::string(int32_t Group, int32_t Index)> OnGetAlternativeCaption;
  std::function<void(TnewAHPHierarchy*)> OnModified;

  // Structure.
  int32_t LevelCount() const { return int32_t(FLevels.size()); }
  TnewHierarchicalLevel* Levels(int32_t i) const { return FLevels.at(size_t(i)).get(); }
  TnewHierarchicalLevel* AddLevel();
  void DeleteLevel(TnewHierarchicalLevel* Level);
  void ClearLevels();
  TnewHierarchicalNode* Root() const { return FRoot; }
  TnewHierarchicalNode* FindCriterion(const std::string& Name) const;
  bool NameExists(const std::string& Name, const TnewHierarchicalNode* Except) const;
  std::string NewCriterionName();
  void DeleteCriterion(TnewHierarchicalNode* Criterion);
  void RenameInOpinions(const std::string& OldName, const std::string& NewName);
  void SyncExpertOpinions();
  // Every criterion, level by level.
  std::vector<TnewHierarchicalNode*> Criteria() const;
  // The criteria by name folded as SameText folds it: the first of each
  // name, level by level, as FindCriterion finds it.
  std::unordered_map<std::string, TnewHierarchicalNode*> CriteriaByName() const;

  int32_t ExpertCount() const { return int32_t(FExperts.size()); }
  TnewExpertOpinion* Experts(int32_t i) const { return FExperts.at(size_t(i)).get(); }

  // Result groups.
  void SetGroupCount(int32_t N);
  int32_t GroupCount() const { return int32_t(FGroupSizes.size()); }
  void SetGroupSize(int32_t i, int32_t N) { FGroupSizes.at(size_t(i)) = N; }
  int32_t GroupSize(int32_t i) const { return FGroupSizes.at(size_t(i)); }
  int32_t AlternativeCount() const;
  TVariableList* GroupVariables(int32_t i) const;
  std::string GetResultFile(int32_t i, int32_t j, int32_t k) const;
  int32_t ConditionExperimentCount() const;

  // State.
  bool Modified() const { return FModified; }
  void SetModified(bool Value);
  bool NeedsEvaluation() const { return FNeedsEvaluation; }
  void SetNeedsEvaluation(bool Value);
  void LevelChanged() { SetModified(true); }

  // Complete: nothing keeps the hierarchy from being evaluated (warnings
  // aside). Messages, when a list is given, name every finding.
  bool Validate(std::vector<std::string>* Messages) const;
  bool IsComplete() const { return Validate(nullptr); }
  // Outline colour of a criterion in the editor (RGB, red in the high byte):
  // green when it can be evaluated, orange when it is left out or its
  // weights are all equal, red when something is missing.
  uint32_t CriterionStateColour(const TnewHierarchicalNode* Criterion,
                                const TnewExpertOpinion* Expert) const;
  // The same for every criterion at once, each name looked up once.
  std::unordered_map<const TnewHierarchicalNode*, uint32_t> CriterionStateColours(
      const TnewExpertOpinion* Expert) const;
  // The lines (CR LF) of the criterion's hint: its mode, scales, variables,
  // weights and restriction.
  std::string GetCriterionHint(const TnewHierarchicalNode* Criterion) const;
  // Puts the structure editor into Control (a window of the caller's
  // toolkit); nothing without a control. Through the editor hooks; a log
  // line while no editor is installed.
  void ShowStructure(void* Control);
  void ReleaseStructure();

  // The criteria by level for the element picker: one entry per level, its
  // text "Уровень" (text 20074), a blank, the level's number counted from 1
  // and "$", over one entry per criterion, its name and "#", carrying it.
  struct TLevelNodeEntry {
    std::string Text;
    TnewHierarchicalNode* Criterion = nullptr;
    std::vector<TLevelNodeEntry> Children;
  };
  std::vector<TLevelNodeEntry> GetLevelNodeLists() const;

  // Fills List (made when null) with the criterion variables, one page
  // "Default"; false when the variables come from the groups' lists.
  bool BuildCriterionVariableList(std::unique_ptr<TVariableList>& List) const;

  // Evaluation.
  void Evaluate(const std::function<void()>& Progress = nullptr);
  void UpdateCriterionVariableIndices();

  // File. SaveToFile raises EHierarchyFileError when the file cannot be
  // written. LoadFromFile reads into an empty hierarchy and takes it over:
  // true when the whole file was read; false after a statement error (the
  // line error shown, what was read before it kept). A file that cannot be
  // read, has no root, a criterion without level, bad weights, a bad
  // efindex or a bad bracketed list raise EHierarchyFileError naming the
  // file and the line, and leave this hierarchy unchanged.
  void SaveToFile(const std::string& FileName) const;
  void SaveToStrings(TStrings& Lines) const;
  bool LoadFromFile(const std::string& FileName);
  void AfterLoad(std::vector<TnewHierarchicalNode*>& Read);
  void BuildLevels(std::vector<TnewHierarchicalNode*>& Read);

 private:
  // The colour of C given its weights W (a criterion with children) or its
  // scale list L (a leaf), null when it has none.
  uint32_t StateColour(const TnewHierarchicalNode* C, const TnewBranchWeights* W,
                       const TnewScaleList* L) const;
  friend class TnewHierarchicalNode;
  friend class TnewHierarchicalLevel;
  void TakeContents(TnewAHPHierarchy& Other);
  std::vector<std::unique_ptr<TnewHierarchicalLevel>> FLevels;
  std::vector<std::unique_ptr<TnewExpertOpinion>> FExperts;
  TnewHierarchicalNode* FRoot = nullptr;
  std::vector<int32_t> FGroupSizes;
  bool FModified = false;
  bool FNeedsEvaluation = false;
};

// Outline colours of the editor.
constexpr uint32_t HierarchyRed = 0xFF0000;
constexpr uint32_t HierarchyGreen = 0x008000;
constexpr uint32_t HierarchyOrange = 0xFDA544;

// The structure editor, installed by the editor's window unit: Show puts the
// editor of the hierarchy into the control (creating it once), Release gives
// its panel back, Free destroys it with the hierarchy.
struct TStructureEditorHooks {
  std::function<void(TnewAHPHierarchy&, void* Control)> Show;
  std::function<void(TnewAHPHierarchy&)> Release;
  std::function<void(TnewAHPHierarchy&)> Free;
};
// Returns the hooks installed before.
TStructureEditorHooks SetStructureEditorHooks(TStructureEditorHooks Hooks);

// The dialogs of the hierarchy, installed by its window unit with the
// structure editor: the children weights (on the copy Edit hands over; true
// for OK), the criterion dialog of a scale list (true when changed) and the
// manual estimation of an opinion. Unset: the edits change nothing.
struct THierarchyDialogHooks {
  std::function<bool(TnewBranchWeights&)> EditWeights;
  std::function<bool(TnewScaleList&)> EditCriterion;
  std::function<void(TnewExpertOpinionAboutCriterion&)> EditManual;
};
// Returns the hooks installed before.
THierarchyDialogHooks SetHierarchyDialogHooks(THierarchyDialogHooks Hooks);

// Text of a real number in the file: general format, 15 digits.
std::string HierarchyNumberText(double X);
