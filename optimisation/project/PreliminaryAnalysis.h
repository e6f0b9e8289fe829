// A preliminary-analysis (response-surface) project: the points of an
// orthogonal central composite design over one or two parameters, each run
// once in batch on the task's model and recorded; the run can stop and go
// on where it stopped (also after the project was closed, through
// recovery.dat); the recorded runs are replayed for the criterion of the
// hierarchy, and the second-order approximation is fitted to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "elementbase/ReadUtil.h"
#include "multivariant/FinishConditions.h"
#include "multivariant/Protocol.h"
#include "multivariant/ResultFolders.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "optimisation/project/OptParameters.h"
#include "optimisation/surfaces/Approximation.h"
#include "sim/variables/VariableList.h"

class TPreliminaryAnalysisProject {
 public:
  TStrings Comments;
  TCommentsRead CommentsRead;
  std::filesystem::path Folder;  // without a trailing separator
  std::string TaskName;
  TPreOptimumParameterList Parameters;
  TFinishConditions FinishConditions;
  TVariableList Variables;
  TCustomProtocol Protocol;
  TRealArray CriterionValues;
  int32_t ComputedCount = 0;
  bool StopRequested = false;
  TStrings RunMessages;
  int32_t CurrentPoint = 0;
  bool Running = false;
  std::unique_ptr<TOCAPApproximation> Approximation;
  bool ApproximationReady = false;
  TRealArray StationaryCoded, StationaryValues;
  TArrayOfRealArray MaximaCoded, MaximaValues;
  TnewAHPHierarchy Hierarchy;
  std::unique_ptr<TVariableList> CriterionVariables;
  bool UseHierarchy = true;
  // Called when the running state or the progress changed.
  std::function<void()> OnProgress;

  TPreliminaryAnalysisProject();
  ~TPreliminaryAnalysisProject();
  TPreliminaryAnalysisProject(const TPreliminaryAnalysisProject&) = delete;
  TPreliminaryAnalysisProject& operator=(const TPreliminaryAnalysisProject&) = delete;

  void SetProjectFolder(const std::filesystem::path& AFolder);
  std::filesystem::path TaskFolder() const { return Folder / TaskName; }
  std::filesystem::path TaskFile(const std::string& Ext) const {
    return TaskFolder() / (TaskName + Ext);
  }
  // Opens the project of AFolder and its task's model; false when there is
  // no prelim.opt, when a file has an error (shown with its line; the
  // project is left empty and without a folder) or the model does not open.
  bool OpenProject(const std::filesystem::path& AFolder);
  bool SaveProject();
  void WriteMainSection(TStrings& Lines) const;
  bool ReadMainFile(const std::filesystem::path& File);

  // Runs the remaining design points; false when the project cannot run
  // (reasons logged) or a run failed.
  bool Run();
  void ClearResults();
  bool CheckProject(TStrings& Lines) const;
  bool HasTask() const { return !TaskName.empty(); }
  int32_t ParameterCount() const { return Parameters.Count(); }
  int32_t PointCount() const;
  bool AllComputed() const { return ComputedCount >= PointCount(); }
  std::string ProjectName() const;
  // The progress label: text 20024, the computed points, "/" and the count.
  std::string ProgressText() const;
  void SetRunning(bool On);
  void SetStopRequest(bool On);
  void PointDone();
  // recovery.dat: the number of computed points.
  bool SaveRecovery();
  void LoadRecovery();
  void DeleteRecovery();

  // Parameter j's value at coded coordinate X, and back.
  double FromCodedValue(int32_t J, double X) const;
  double ToCodedValue(int32_t J, double Value) const;
  // The value of parameter J at design point K.
  double DesignValue(int32_t K, int32_t J);

  // Replays the recorded runs into the criterion results k_ahp.tgr.
  void EvaluateKeyPoints();
  bool KeyPointResultsExist() const;
  bool CriterionReady() const;
  void BuildCriterionVariables();
  void CollectCriterionValues();
  bool ComputeApproximation();
  std::string KeyPointResultFile(int32_t K) const;

 private:
  std::unique_ptr<class TProjectRunScope> FRunScope;
  void Reset();
};
