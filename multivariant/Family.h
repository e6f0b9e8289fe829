// A family of a multi-variant project: one copy of a model in a folder of
// the project, a level of varied identifiers whose values make up its
// experiments, the identifiers bound to the external conditions, the files
// that travel with it, and two trees: the experiment tree over the level's
// values and the result tree over the level and the template's conditions,
// whose leaves carry the state of each computed experiment.
#pragma once

#include <QDomElement>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "multivariant/ExternalTemplate.h"
#include "multivariant/FinishConditions.h"
#include "multivariant/ModificationWays.h"
#include "multivariant/ResultFolders.h"
#include "sim/variables/VariableList.h"

class TMultiVariantCalculation;

// A varied identifier: an explicit value list (kind 0) or a loop (kind 1),
// and further identifiers that take the same value.
class TVariableParameter {
 public:
  std::string Name;
  uint8_t Kind = 0;
  TNumericalValueList ValueList;
  TLoop Loop;
  TStrings Additional;

  TVariableParameter() { Loop.Generate(false); }
  int32_t Count() const { return Kind == 1 ? Loop.Count() : ValueList.Count(); }
  // Value I; past the count the values repeat cyclically.
  double Values(int32_t I) const;
  // "name [v0; v1; ...]" (6 digits), with the count of identifiers that
  // take the value when there are additional ones.
  std::string Caption() const;
  // A loop's values appended to the value list; the kind becomes 0.
  void ConvertToList();
  void Assign(const TVariableParameter& Source);
  void WriteTo(TStrings& Lines, int32_t Indent) const;
};

class TFamilyLevel {
 public:
  std::string Name;
  std::vector<std::unique_ptr<TVariableParameter>> Params;

  TVariableParameter* AddParameter();
  int32_t ParameterCount() const { return int32_t(Params.size()); }
  TVariableParameter& Parameters(int32_t I) const { return *Params.at(size_t(I)); }
  bool IsEmpty() const { return Params.empty(); }
  // The largest value count of the parameters.
  int32_t ValueCount() const;
  // "p=1 | q=10" for value V; empty past the value count.
  std::string ValueText(int32_t V) const;
  void Assign(const TFamilyLevel& Source);
  void DeleteParameter(TVariableParameter* P);
  void MoveParameter(TVariableParameter* P, TFamilyLevel& Target);
  void WriteTo(TStrings& Lines, int32_t Indent) const;
};

// A node of a result tree; a leaf is one experiment.
class TResultNode : public TmvcCustomNode {
 public:
  bool Computed = false;
  std::string ResultName;
  bool Assigned = false;
  bool ResultsFlag = false;
  bool RecordingFlag = false;
  double Duration = 0;
  QDomElement ProgressElement;  // null until stored

  std::unique_ptr<TmvcCustomNode> NewNode() const override {
    return std::make_unique<TResultNode>();
  }
  TResultNode& Child(size_t I) const { return static_cast<TResultNode&>(*Children.at(I)); }
  void SetComputed(bool Flag) { Computed = Flag; }
  void SetComputedRecursive(bool Flag);
  // Computed children count 1; others add their own count.
  int32_t ComputedCount() const;
  double TotalDuration() const;
  bool AllRecorded() const;
  // The experiment's result files, its flags and its progress element.
  void DeleteResults();
  // For every leaf at or below: the result tables (and with recordings the
  // recording files), the flags and the progress element.
  void DeleteResultsRecursive(bool WithRecordings);
};

// One leaf's values as the progress file stores them.
struct TResultLookupEntry {
  TResultNode* Leaf = nullptr;
  std::vector<std::string> Names;
  std::vector<double> Values;
  std::vector<std::string> ComplexNames;
  std::vector<double> ComplexValues;
  bool Taken = false;
};

struct TResultDimension {
  std::string Name;
  THierarchyElement Element;
};

class TFamily {
 public:
  TMultiVariantCalculation* Project;
  std::string FolderName;
  std::string Name;
  std::vector<std::unique_ptr<TFamilyLevel>> LevelList;
  TmvcCustomNode ExperimentRoot;
  TResultNode ResultRoot;
  bool TreeCurrent = false;
  // One per kind of family file: parameters, initial conditions, railway,
  // finish conditions, run configuration, variables.
  bool Changed[6] = {false, false, false, false, false, false};
  std::vector<TStrings> ConditionLinks;
  std::vector<TStrings> PendingLinks;
  TStrings PostedFiles;
  TFinishConditions FinishConditions;
  TVariableList Variables;
  TIntTable ExperimentTable;
  std::vector<TResultDimension> Dimensions;
  std::vector<TResultNode*> RunLeaves;
  int32_t RunPosition = -1;
  int32_t LastResultNumber = 0;
  std::vector<TResultLookupEntry> Lookup;
  // Where the next search of the lookup starts: after the entry taken last
  // (the progress file lists the experiments in the order of the tree).
  size_t LookupNext = 0;

  explicit TFamily(TMultiVariantCalculation* AProject);
  TFamily(const TFamily&) = delete;
  TFamily& operator=(const TFamily&) = delete;

  int32_t LevelCount() const { return int32_t(LevelList.size()); }
  TFamilyLevel& Levels(int32_t I) const { return *LevelList.at(size_t(I)); }
  // A new level, or null (warning 20435) when the family has one.
  TFamilyLevel* AddLevel();
  void DeleteLevel(TFamilyLevel* L);
  bool HasEmptyLevel() const;
  std::string ExperimentCaption(int32_t J) const;
  // Takes a family folder name: trimmed, a trailing "/" removed. It must
  // be one folder name inside the project folder (no separator, not "."
  // or "..", not empty); false, nothing taken, otherwise. A family without
  // a name is named after it.
  bool SetFolder(const std::string& Text);
  // <project folder>/<folder name>
  std::filesystem::path FolderPath() const;
  // <folder path>/<folder name><Ext>
  std::filesystem::path FamilyFile(const std::string& Ext) const;
  void SetModified();
  void WriteTo(TStrings& Lines, int32_t Indent) const;
  void ParseNames(const std::string& Text);
  void SyncConditionLinks(const TConditionList& Conditions);
  void CopyLevelsFrom(const TFamily& Source);
  void CopyEnabledFrom(const TFamily& Source);

  // Experiment tree and table.
  void RebuildTree();
  void BuildExperimentSubtree(TmvcCustomNode& Node);
  void BuildExperimentTable();
  int32_t FindExperiment(const TIntRow& Row) const;
  int32_t ExperimentCount() const { return int32_t(ExperimentTable.size()); }

  // Result tree.
  void BuildResultDimensions();
  int32_t DimensionIndex(int32_t Kind, int32_t Index) const;
  bool SplitRow(const TIntRow& Row, TIntRow& LevelPart, TIntRow& ConditionPart) const;
  // Rebuilds the tree over the dimensions, drops the disabled combinations
  // and reloads this family's progress.
  void RebuildResultTree();
  TResultNode* FindResultNode(const TIntRow& Row);
  TResultNode* ExperimentResultNode(int32_t J, int32_t K);
  TResultNode* FirstComputedExperiment();

  // Run queue: the leaves, the run position and the last result number;
  // the files of experiments prepared by an earlier run and never stored
  // are removed first.
  void PrepareRun();
  void RemoveStaleRunFiles();
  // Removes the files of every experiment number (<n>.par, .rwc, .txt,
  // .out and the result files) that is not among Stored, the result names
  // progress.xml gives the family: what a run left that was broken off
  // before it recorded them. The number of experiments removed.
  int32_t RemoveUnrecordedFiles(const std::set<std::string>& Stored);
  // Moves the files of the experiment number Number (its parameters, its
  // run output and its results) to the stem "unstored-<n>" (with "-2",
  // "-3"... when that is taken), a name no clean-up of experiment numbers
  // touches: results whose progress entry could not be written. The stem
  // given, or empty when no file was there to move.
  std::string SetResultsAside(const std::string& Number);
  TResultNode* NextPendingExperiment();
  TResultNode* FindRunLeafByNumber(int32_t N);

  // Lookup of stored experiments.
  void BuildResultLookup();
  TResultNode* TakeResultLeaf(const std::vector<std::string>& Names,
                              const std::vector<double>& Values,
                              const std::vector<double>& ComplexValues,
                              const std::vector<std::string>& ComplexNames);
  void ClearResultLookup() { Lookup.clear(); }
  // True when the stored values of a progress element (identifier values
  // Names = Values, the other conditions' checksums) are those of an
  // experiment of the family that is switched off, in its tree of
  // alternatives or in the template's condition combinations: its stored
  // results are kept for when it is switched on again.
  bool IsSwitchedOffExperiment(const std::vector<std::string>& Names,
                               const std::vector<double>& Values,
                               const std::vector<double>& ComplexValues,
                               const std::vector<std::string>& ComplexNames) const;

  void DeleteResults(bool WithRecordings) { ResultRoot.DeleteResultsRecursive(WithRecordings); }
  bool AllRecorded() const { return ResultRoot.AllRecorded(); }
  // Removes the family's progress elements and every experiment's files.
  void DeleteAllResults();

  // Loads the variable list from the family's .var (tolerant: no check
  // against a model); false, with the reason shown, when the file exists
  // and did not read whole (a reader error, or cut before its "with end;").
  bool LoadVariables();
  // Writes the variable list to the family's .var and, for the family the
  // project window shows, the open model's run configuration to its .icf.
  void SaveVariablesAndSession(bool Current);

  // The checks of the settings of the open model (the family's model)
  // against the family's files: unchanged, nothing happens; changed while
  // experiments are computed (and not Force), the user is asked whether
  // the results are invalid (Yes: file written, results deleted; Ignore:
  // file written, results kept; No: file kept). Invalidated tells a Yes.
  void UpdateParameterFile(bool Force, bool& Invalidated);
  void UpdateInitialConditionFiles(bool Force, bool& Invalidated);
  // Railway models only (the railway configuration's writer installed):
  // the configuration in force against the family's .rwc.
  void UpdateRailwayConfigFile(bool Force, bool& Invalidated);
  // A railway model's data files (profiles, irregularities) named by the
  // configuration in force become the posted files that a calculation
  // server receives; a change marks the project modified.
  void UpdatePostedFiles();
  void UpdateFinishConditionFile(bool Force, bool& Invalidated);
  void UpdateSessionFile(bool Force, bool& Invalidated);
  void UpdateVariableFile(bool Force, bool& Invalidated);
  // The checks whose change flag is set or whose kind (1 parameters ... 6
  // variables) is asked for, in order; after a Yes the next are written
  // without a question.
  void UpdateChangedFiles(int32_t Kind);

  // Plays the leaf's recording back through the open model (the family's
  // model): the identifier values of the recorded run first; with a list of
  // variables that is not empty, they are recorded into <result name>.tgr
  // (started from the family's .var). The code of the replay (0: done).
  int32_t ReplayExperiment(const TResultNode& Leaf, bool ShowEndMessage, const TVariableList* List);
  // Every given experiment, without end messages.
  void ReplayAllExperiments(const std::vector<TResultNode*>& Leaves, const TVariableList* List);
  // The parameter file of the leaf's experiment, <result name>.par in the
  // family folder: the family's .par with the values of the varied
  // identifiers and of the identifier conditions put in; Description gets
  // the values set. False when the file cannot be written.
  bool ApplyExperiment(const TResultNode& Leaf, std::string& Description);

 private:
  void BuildResultSubtree(TResultNode& Node);
  // Removes the nodes below whose levels or conditions name no experiment
  // of the family or of the template.
  bool PruneResultTree(TResultNode& Node);
};

// Makes the family's model the open model unless it is open already; its
// variable list is then checked against the model.
bool OpenFamilyModel(TFamily& F);
// The family's model is the open model.
bool FamilyModelOpen(const TFamily& F);

// Splits at commas, each piece trimmed (an empty text gives one empty name).
void ParseNameList(const std::string& Text, TStrings& Names);
bool SameStringSets(const TStrings& A, const TStrings* B);
// Values in the general format with 6 significant digits.
std::string GeneralFloatText6(double X);
// The result files of an experiment: <stem> with these extensions.
extern const std::array<const char*, 6> ResultExtensions;
// A result name as the run gives it: a decimal experiment number of one to
// nine digits. Nothing else is ever joined to a family folder as a result.
bool IsResultNumber(const std::string& Name);
