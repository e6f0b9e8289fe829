// An optimisation project: a project folder (optimum.opt, optimum.mvt,
// optimum.ahp, comments.opt, protocol.opt) with a task folder holding a
// copy of the model. Start runs the chosen search, maximising Evaluate:
// every point is applied to the task's model, run in batch and turned into
// one number by the hierarchy of criteria (or, under external conditions,
// by the model library's estimation routine weighted by the experiments'
// probabilities).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "elementbase/ReadUtil.h"
#include "multivariant/ExternalTemplate.h"
#include "multivariant/FinishConditions.h"
#include "multivariant/Protocol.h"
#include "multivariant/ResultFolders.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "optimisation/methods/OptimizationMethod.h"
#include "optimisation/project/OptParameters.h"
#include "sim/variables/VariableList.h"

// The worst value a maximising search can meet.
constexpr double WorstCriterionValue = -1e20;

class TOptimumCalculation {
 public:
  std::filesystem::path ProjectFolder;  // without a trailing separator
  std::string TaskName;
  TStrings Comments;
  TCommentsRead CommentsRead;
  TOptimumParameterList Parameters;
  TExternalConditionsTemplate Template;
  TFinishConditions FinishConditions;
  TVariableList Variables;
  TCustomProtocol Protocol;
  std::unique_ptr<TCustomOptimizationMethod> Method;
  float EndStdDev = 0.01f;
  bool HJUseStdDev = false;
  // The simplex methods stop only when their vertices have come together as
  // well: agreeing values alone stop them on a flat stretch of the criterion,
  // far from its optimum.
  bool NMUseParCoin = true;
  bool CUseParCoin = true;
  int32_t ComplexPointCount = 0;
  // The complex method's seed (< 0: the time of day).
  int64_t ComplexSeed = -1;
  bool RewriteResultFile = true;
  int32_t ResultFileCount = 0;
  uint8_t CriterionKind = 1;
  bool StopRequested = false;
  // The search of the window's method choice: 0 Hooke-Jeeves, 1
  // Nelder-Mead, 2 complex, 3 Powell.
  int32_t MethodChoice = 0;
  TnewAHPHierarchy Hierarchy;
  // The messages of the runs of the present search (the message log while
  // it runs).
  TStrings RunMessages;
  // Called after every evaluation with the point and its value.
  std::function<void(const TOptDoubleArray& Point, double Value)> OnEvaluated;

  TOptimumCalculation();
  ~TOptimumCalculation();
  TOptimumCalculation(const TOptimumCalculation&) = delete;
  TOptimumCalculation& operator=(const TOptimumCalculation&) = delete;

  void SetProjectFolder(const std::filesystem::path& Folder);
  std::filesystem::path TaskFolder() const { return ProjectFolder / TaskName; }
  std::filesystem::path TaskFile(const std::string& Ext) const {
    return TaskFolder() / (TaskName + Ext);
  }
  // Opens the project of Folder and its task's model. False when the folder
  // holds no optimum.opt, when a file of the project has an error (the
  // reader's box names the file and the line; the project is left empty,
  // without a folder, so that nothing is saved over the file) or when the
  // task's model does not open.
  bool OpenProject(const std::filesystem::path& Folder);
  // Writes the project's files and the task's files; false when one was not
  // written (or there is no folder).
  bool SaveProject();
  void WriteMainSection(TStrings& Strings) const;
  // Reads optimum.opt; false after an error (shown).
  bool ReadMainFile(const std::filesystem::path& File);

  // The lines of what keeps the project from running (no task, no
  // parameter, more than two parameters, a parameter without both bounds
  // for the complex method, a criterion that cannot be evaluated); empty
  // when it can run.
  TStrings CheckProject();
  // Runs the search of MethodChoice; false, with the reasons logged, when
  // the project cannot run.
  bool Start();
  // Method := the search of MethodChoice from the parameters' start values,
  // with the project's settings, maximising; its objective is left to the
  // caller. False when there is no such method.
  bool CreateMethod();
  // The objective of the search (maximised).
  void Evaluate(const TOptDoubleArray& Point, double& Value);
  // Puts the task's files back and sets the point's values (and the
  // values of experiment Experiment, when there is one); false, the box
  // shown naming the identifier, when a parameter cannot be set.
  bool ApplyParameters(const TOptDoubleArray& Point, int32_t Experiment, bool Log);
  void ApplyConditionValues(int32_t Experiment, std::string& Text);
  // The model library's estimate of one experiment under the records.
  void CallEstimationFunction(int32_t Count, ConditionModRec* Records,
                              const std::string& ResultFile, std::string& Message, bool& OK,
                              double& Value);
  // Whether the criterion can be evaluated and can vary from point to
  // point; Message gives the reasons when not.
  bool CheckCriterion(std::string& Message);
  // Rebuilds the template's experiment table (its tree first when the
  // conditions changed).
  void UpdateExperiments();
  void Stop();
  void StopFromModel() { Stop(); }
  std::string ResultText() const;
  // How the present search ended, for the protocol: at an end checked as an
  // optimum (with the evaluations the check took), without the check, at a
  // limit of its method or stopped; empty when there is no method.
  std::string EndText() const;
  std::string ProjectName() const;
  bool HasTask() const { return !TaskName.empty(); }
  bool MoreThanOneParameter() const { return Parameters.Count() > 1; }
  void PrepareHierarchy();
  TVariableList* VariableListOfGroup(int32_t) { return &Variables; }
  // The result file of an alternative under an experiment: the file the
  // present run writes; between runs results.tgr, or in the non-rewriting
  // mode <alternative>_<experiment>.tgr.
  std::string ResultFileName(int32_t Group, int32_t Alternative, int32_t Experiment) const;

 private:
  TOptDoubleArray FSteps;
  TRestrictionArray FRestrictions;
  std::filesystem::path FRunResultFile;
  void Reset();
  // The result file of the next run (Experiment < 0: none).
  std::filesystem::path NextResultFile(int32_t Experiment) const;
  bool PrepareRecording(int32_t Experiment);
};

// The program's optimisation project (at most one); null when none.
extern TOptimumCalculation* OptimumProject;
// Connects the model libraries' stop request to OptimumProject.
void InstallOptimumProjectStop();
