// A multi-variant project: one or more families (copies of models) computed
// over every combination of the values of their varied identifiers crossed
// with the combinations of the external conditions. The project owns its
// folder (multi.mvc, multi.mvt, comments.mvc, protocol.mvc, progress.xml and
// one folder per family), the families, the template, the protocol, the
// progress document and the run state. It reaches its window only through
// TMultiVariantObserver, so that it runs without widgets.
#pragma once

#include <QDomDocument>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "multivariant/ExternalTemplate.h"
#include "multivariant/Family.h"
#include "multivariant/ProjectHierarchy.h"
#include "multivariant/Protocol.h"

class QLocalServer;
class QLocalSocket;
class QProcess;
class QTimer;

// What the project tells its window; every call may be left unanswered.
class TMultiVariantObserver {
 public:
  virtual ~TMultiVariantObserver() = default;
  virtual void ModifiedChanged(bool /*Modified*/) {}
  virtual void RunningChanged(bool /*Running*/) {}
  virtual void ProgressChanged(int32_t /*Done*/, int32_t /*Enabled*/) {}
  // An experiment is about to be computed (its result name is set).
  virtual void ExperimentStarting(TFamily& /*F*/, TResultNode& /*Leaf*/) {}
  virtual void ResultsChanged() {}
};

class TMultiVariantCalculation {
 public:
  TStrings Comments;
  TCommentsRead CommentsRead;
  std::filesystem::path ProjectFolder;
  std::vector<std::unique_ptr<TFamily>> FamilyList;
  TMultiVariantObserver* Observer = nullptr;
  TExternalConditionsTemplate Template;
  // The hierarchy of criteria that compares the results; none while no
  // hierarchy factory is installed.
  std::unique_ptr<TProjectHierarchy> Hierarchy;
  TStrings CheckMessages;
  TStrings RunMessages;
  bool StopRequested = false;
  bool Modified = false;
  TCustomProtocol Protocol;
  bool Running = false;
  bool SaveXva = false;
  bool SteadyStart = false;
  QDomDocument Progress;
  QDomElement ProgressRoot;
  const std::string RootElementName = "Experiments";
  TResultNode* CurrentExperiment = nullptr;
  TFamily* CurrentFamily = nullptr;
  // A file of the project did not read whole at the last open (multi.mvc,
  // multi.mvt, progress.xml, a family's .var): the progress
  // document is matched but never pruned or written, and no result file is
  // deleted by a reload or a run.
  bool ProjectFilesDamaged = false;
  // progress.xml existed at the last load; why it did not read (empty: it
  // read whole or there was none).
  bool ProgressFound = false;
  std::string ProgressDamage;
  // The damaged progress entries (family and file name) already reported.
  std::set<std::string> ReportedProgressEntries;
  // Why the last write of progress.xml failed (empty after a good one).
  std::string ProgressWriteError;
  // The experiments of the running run that could not be stored, said once
  // more in a box when the run ends (its messages are logged, not shown).
  std::string StoreFailures;
  // The simulation program of the runs; empty: <install root>/bin/vxsimul.
  std::string SimulProgram;
  // The longest time one experiment may run, milliseconds (< 0: no limit).
  int32_t ExperimentTimeLimit = -1;
  // Runs through the calculation server (the window's distributed check
  // box), its program (empty: <install root>/bin/vxcserver), its number of
  // parallel runs (0: its default), the host list and the job it runs.
  bool ClusterCalculation = false;
  std::string ServerProgram;
  int32_t ServerJobs = 0;
  // The host list of GNU parallel (empty: the server's local pool).
  std::string ServerHostFile;
  std::string ServerJobId;

  TMultiVariantCalculation();
  ~TMultiVariantCalculation();
  TMultiVariantCalculation(const TMultiVariantCalculation&) = delete;
  TMultiVariantCalculation& operator=(const TMultiVariantCalculation&) = delete;

  // Project folder and files.
  void SetProjectFolder(const std::filesystem::path& Folder);
  // False when the folder is no project folder or a file of the project
  // did not read whole: a reader error (line error 347), a list that ends
  // at no "]", a file cut before its "with end;" (90950), a progress.xml
  // that does not load (91600). What was read stays, and nothing on disk
  // changes: no progress entry is pruned, no result file deleted. Opened
  // whole, the files of experiments that progress.xml does not name (a run
  // broken off before it recorded them) are removed.
  bool OpenProject(const std::filesystem::path& Folder);
  // False when a file could not be written.
  bool SaveProject();
  void ClearProject();
  void WriteMainSection(TStrings& Lines) const;
  bool ReadProjectFile(const std::filesystem::path& File);

  TFamily* AddFamily();
  TFamily& Families(int32_t I) const { return *FamilyList.at(size_t(I)); }
  int32_t FamilyCount() const { return int32_t(FamilyList.size()); }
  int32_t IndexOfFamily(const TFamily* F) const;
  TFamily* FindFamilyByName(const std::string& Name) const;
  // Removes the family with its progress elements (its folder stays).
  void DeleteFamily(TFamily* F);
  void SetModified(bool Flag);
  void SetSaveXva(bool Flag) { SaveXva = Flag; }
  void SetSteadyStart(bool Flag) { SteadyStart = Flag; }
  bool CheckProject();
  void ApplyTemplateChanges();
  void ConditionAdded();
  void ConditionDeleted(int32_t Index);

  // What the hierarchy of criteria asks of the project (families I from 0):
  // a family's variables, the result table of its experiment J under the
  // condition combination K (empty when there is none) and the caption of
  // its experiment J.
  const TVariableList* GetFamilyVariables(int32_t I) const;
  std::string GetExperimentResultFile(int32_t I, int32_t J, int32_t K);
  std::string GetExperimentCaption(int32_t I, int32_t J) const;
  // The hierarchy's groups from the families and the template.
  void SetupHierarchyGroups();

  // Family folders.
  bool IsFamilyNameFree(const std::string& Name) const;
  bool IsFamilyFolderFree(const std::string& Folder) const;
  bool MakeUniqueFamilyName(const std::string& Name, std::string& NewName) const;
  bool MakeUniqueFamilyNames(const std::string& Name, const std::string& Folder,
                             std::string& NewFolder, std::string& NewName) const;
  std::string ProjectName() const;
  // A new family folder from a model folder; false, with nothing left
  // behind and a log line naming the file, when a model file could not be
  // copied.
  bool CopyModelToFamily(const std::filesystem::path& Source, const std::string& FolderName,
                         bool AllowInside);
  bool CopyFamilyFolder(const std::filesystem::path& Source, const std::filesystem::path& Target);
  // Copies the project into the new folder and continues there; a family
  // that fails keeps the project in its old folder (error 20113).
  bool SaveProjectAs(const std::filesystem::path& NewFolder);

  // Progress document.
  void LoadProgress();
  // Writes progress.xml (replaced whole or not at all); false, with the
  // reason in ProgressWriteError, when it could not be written. Flush false
  // leaves the new file to the system's own write-back (a server run's
  // reports; the run's end writes it once more, flushed).
  bool SaveProgress(bool Flush = true);
  // Stores the computed experiment Leaf. When progress.xml cannot be
  // written the experiment is not stored: its entry goes, it is no longer
  // computed, its files are set aside under a name no clean-up removes
  // (TFamily::SetResultsAside) and the failure is said (91622): in the
  // protocol, and in a box, at once or when the running run ends. False
  // then.
  bool WriteProgressEntry(TFamily& F, TResultNode& Leaf);
  // The two halves of WriteProgressEntry, for several experiments stored by
  // one write: the entry of Leaf appended to the document, and what follows
  // when the write failed (the entry E goes, the files are set aside, the
  // failure is said).
  QDomElement AppendProgressEntry(TFamily& F, const TResultNode& Leaf);
  void ProgressEntryNotStored(TFamily& F, TResultNode& Leaf, QDomElement E);
  void ReloadProgress(TFamily* F);
  void ReadProgressEntry(QDomElement E);
  void RemoveFamilyProgress(const std::string& Name);
  // False, with the entries left under the old name and the failure shown,
  // when progress.xml could not be written: under a family name that the
  // project file does not hold, the entries would be pruned at the next
  // open and the family's results removed with them.
  bool RenameFamilyProgress(const std::string& OldName, const std::string& NewName);
  // Removes in every family folder the files of the experiments whose
  // numbers progress.xml does not name, said in the protocol (91604).
  void RemoveUnrecordedFiles();

  // Local run.
  int32_t EnabledExperimentCount() const;
  int32_t DoneExperimentCount() const;
  bool AllDone() const { return EnabledExperimentCount() == DoneExperimentCount(); }
  bool FindNextExperiment();
  void UpdateExperimentTrees();
  void SetRunning(bool Flag);
  void SetStopRequest(bool Flag);
  // Computes every pending experiment; false when a family model could not
  // be opened or an experiment failed.
  bool Run();
  void ClearAllResults();
  bool EstimateRemainingTime(int32_t& Hours, int32_t& Minutes, int32_t& Seconds) const;

  // Run through the calculation server.
  // Writes netjob.txt, starts the server and prepares the pending
  // experiments (<n>.par), which the server takes as they are written
  // until it is told that the job is prepared; false when the server could
  // not be started.
  bool RunOnServer();
  bool WriteNetJob();
  bool StartCalculationServer();
  bool IsServerRun() const { return Running && ClusterCalculation; }
  // A message of the server: an experiment of family WParam (1-based) with
  // the result number LParam is finished, its run having taken DurationMs
  // (0: not known); WParam 65536 and above: the job has ended.
  void ServerMessage(uint32_t WParam, uint32_t LParam, double DurationMs = 0);
  // One message of the server (as ServerMessage takes it).
  struct TServerReport {
    uint32_t WParam = 0;
    uint32_t LParam = 0;
    double DurationMs = 0;
  };
  // The messages the server sent together, in their order: the experiments
  // they report computed are stored by one write of progress.xml.
  void ServerMessages(const std::vector<TServerReport>& Reports);
  // The server program is installed (the distributed check box is enabled).
  static bool CalculationServerAvailable();
  // The running server's process id; 0 when none runs.
  int64_t ServerProcessId() const;
  // The server process has ended (Code: its exit code, -1 when it was
  // killed): the experiments it finished are taken from their files and a
  // run still going ends, said in the protocol.
  void ServerEnded(int32_t Code);

 private:
  std::unique_ptr<QLocalServer> ServerListener;
  std::unique_ptr<QProcess> ServerProcess;
  // When the server run started and how many experiments were computed
  // then: the time left of a server run follows the time it has taken.
  std::chrono::steady_clock::time_point ServerRunStart;
  int32_t ServerRunDoneAtStart = 0;
  bool StartServerListener();
  // Every parameter file of the server run is written: the server is told
  // over its connection (now, or when it connects).
  bool ServerPrepared = false;
  void SayServerPrepared();
  // Takes the complete lines the server wrote to the socket S.
  void TakeServerLines(QLocalSocket* S);
  // The experiments reported computed and not yet stored, with their
  // entries in the progress document and the server's text of each.
  struct TReportedExperiment {
    TFamily* Family = nullptr;
    TResultNode* Leaf = nullptr;
    QDomElement Entry;
    std::string Number;
    std::string Text;
  };
  std::vector<TReportedExperiment> ReportedExperiments;
  // Stores the reported experiments by one write of progress.xml, not
  // flushed to disk, and says each in the protocol.
  void StoreReportedExperiments();
  // Stores them now when the last store is long enough ago, else at the
  // end of the wait (or at the run's end, whichever comes first). Each
  // store writes the whole document: spaced by at least
  // ProgressStoreMinMs, and by twenty times the last write's time, the
  // writes of a long run take a bounded share of it and not a time that
  // grows with the square of its experiments.
  void StoreReportedExperimentsSoon();
  static constexpr int64_t ProgressStoreMinMs = 500;
  std::unique_ptr<QTimer> ProgressStoreTimer;
  std::chrono::steady_clock::time_point LastProgressStore;
  std::chrono::steady_clock::duration ProgressStoreGap{};
  // progress.xml was written without a flush during the server run.
  bool ProgressUnflushed = false;
  // The server run is over: the running state is left (progress.xml
  // flushed with it) and the observer told.
  void EndServerRun();

  // Runs the current experiment; its exit code and the lines it logged.
  int32_t RunExperiment(TFamily& F, TResultNode& Leaf, TStrings& Messages);
};

// The user's host list of the calculation server (GNU parallel's
// --sshloginfile), vxcserver.hosts in the settings folder; used by server
// runs when it exists and the project names none.
std::filesystem::path UserServerHostFile();
// The size of every file <Base>.*; -1 when there is none.
int64_t ResultFilesSize(const std::filesystem::path& Base);
// The output of a server run: true (an error) when the file holds the
// error prefix or is missing; Text holds its lines or why it is missing.
bool ReadServerOutput(const std::filesystem::path& Path, std::string& Text);
// The text as a finite number; 0 and Error set when it is none.
double TextToReal(const std::string& Text, bool& Error);
