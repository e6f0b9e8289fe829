// The base of the optimisation and the response-surface windows: a project
// window over a task (a model copied into the project's folder) that both
// build and use alike. It holds the frame (the pages above "Закрыть"), the
// general page's model row and the task's pages (parameters, identifiers,
// the state pages, integrator, comment), the run page's Start and Stop with
// the protocol, the keys of its controls, and the project it owns. Each
// window adds its own pages and says what it does where the two differ (the
// handlers left pure here, and the hooks).
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "multivariant/Protocol.h"
#include "optimisation/project/ui/TaskPages.h"

class QCloseEvent;
class QEvent;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class TElemListFrm;
class TIdentifierForm;
class TLinSolverForm;
class TNonLinSolverForm;
class TOptimumCalculation;
class TOptimumParameter;
class TPreOptimumParameter;
class TPreliminaryAnalysisProject;
class TRecentList;
class TSimulationForm;
class TSimulatorOptions;
class TStringList;
class TVXSimpleObject;

// What sets a kind of task window apart where the two otherwise do the same:
// the frame's caption, the files of a model copied with it into a new task
// (<name><ext>), and where the folder of a closing window's project is kept
// (the program's option) and listed (the main window's recent projects).
struct TTaskWindowKind {
  QString Caption;
  std::vector<std::string> ModelFiles;
  std::string TSimulatorOptions::*LastProject = nullptr;
  TRecentList TSimulationForm::*RecentProjects = nullptr;
};

// A task window over a project of TProject whose parameters are TParameter.
template <class TProject, class TParameter>
class TTaskProjectWindow : public QWidget, public TProtocolMemo, public TTaskStatePages {
 public:
  ~TTaskProjectWindow() override;

  TProject* Project = nullptr;
  // The simulation subsystem whose identifiers the identifier page shows.
  int32_t IdentifierSubsystem = 1;

  QTabWidget* PageControlMain = nullptr;
  QWidget* tsGeneral = nullptr;
  QWidget* tsRun = nullptr;
  QWidget* tsHierarchy = nullptr;
  QPushButton* btnClose = nullptr;
  // General page.
  QLineEdit* EditModel = nullptr;
  QToolButton* EditModelButton = nullptr;
  QToolButton* btnGeneralSave = nullptr;
  QTabWidget* pcTaskParameters = nullptr;
  QWidget* tsGnParameters = nullptr;
  QWidget* tsGnIdent = nullptr;
  QWidget* tsGnIntegratorParameters = nullptr;
  QWidget* tsComment = nullptr;
  QTreeWidget* ListViewParameters = nullptr;
  QGroupBox* gbForParameters = nullptr;
  // The identifier tree of the parameters page: a pick adds a parameter.
  TElemListFrm* ParameterPicker = nullptr;
  QToolButton* btnAddParameter = nullptr;
  QToolButton* btnDeleteParameter = nullptr;
  QToolButton* btnParRead = nullptr;
  QToolButton* btnParSave = nullptr;
  QLineEdit* ceSubsystem = nullptr;
  QToolButton* ceSubsystemButton = nullptr;
  TIdentifierForm* IdentifierFrame = nullptr;
  TLinSolverForm* LinearSolverFrame = nullptr;
  TNonLinSolverForm* SolverFrame = nullptr;
  QPlainTextEdit* MemoComment = nullptr;
  // Run page.
  QPushButton* btnStart = nullptr;
  QPushButton* btnStop = nullptr;
  QPlainTextEdit* MemoProtocol = nullptr;
  QMenu* pmProtocol = nullptr;

  // Edits a parameter (the parameter dialog when empty); true on OK.
  std::function<bool(TParameter&)> EditParameter;
  // The .par file of btnParReadClick / btnParSaveClick; empty: cancelled.
  // The default asks with the file dialogs.
  TParFileChooser ChooseParFile;

  // The identifier page shows the identifiers of simulation subsystem I.
  void SetIdentifierSubsystem(int32_t I);
  // Frees the identifier tree's list of the parameters page.
  void ModelChanged();
  // The task's model is cleared or closed: nothing of it stays shown.
  void ModelGone();
  // The task becomes a copy of the model of Folder (opened already);
  // false when nothing changed (the same model, or a copy or open that
  // failed).
  bool ChangeTaskModel(const std::string& Folder);
  // Chooses the task's model (EditModel's button and Alt+Down).
  virtual void EditModelButtonClick() = 0;
  virtual void btnAddParameterClick() = 0;
  virtual void btnDeleteParameterClick() = 0;
  virtual void ListViewParametersDblClick() = 0;
  // Enter edits, Insert or + adds, Delete or - deletes.
  void ListViewParametersKeyDown(int Key);
  void ceSubsystemButtonClick();
  virtual void btnParReadClick() = 0;
  void btnParSaveClick();
  void btnGeneralSaveClick();
  virtual void btnStartClick() = 0;
  virtual void btnStopClick() = 0;
  virtual void PageControlMainChange(int Index) = 0;

  // TProtocolMemo
  void SetLines(const TStrings& Lines) override;
  void AddLine(const std::string& Line) override;

 protected:
  // The frame of Kind with its close button; the pages come from the window.
  TTaskProjectWindow(QWidget* Owner, const TTaskWindowKind& Kind);

  // Building, in the window's order. The general page's model row in
  // General (returned, for more buttons): "Модель:", EditModel with its
  // hint and EditModelButton.
  QHBoxLayout* AddModelRow(QVBoxLayout* General, const QString& Hint, const QString& ButtonHint);
  // The task's pages in pcTaskParameters (added to General, hidden until
  // a task shows): the parameters (AddHint, Columns; a pick of the tree
  // gives its name to Picked), the identifiers (the editor's panel in a
  // panel of its own, IdentifierPanel, when asked for), the state pages,
  // the integrator and the comment. Returns the parameters page's splitter.
  QSplitter* AddTaskPages(QVBoxLayout* General, const QString& AddHint, const QStringList& Columns,
                          const std::function<void(const std::string&)>& Picked,
                          QWidget** IdentifierPanel = nullptr);
  // btnStart "Запустить" and btnStop "Остановить" (disabled) made in Page.
  void AddRunButtons(QWidget* Page);
  // MemoProtocol in Box, its menu's clearing item named ClearName.
  void AddProtocol(QGroupBox* Box, const char* ClearName);
  // The hidden page "Функция цели" that is not built in this version.
  void AddUnbuiltHierarchyPage();
  // Ends the building: first pages, subsystem 1, the window registered with
  // the program's window list, its size.
  void FinishBuilding();

  // The window takes AProject and owns it from now on: the protocol shows
  // in MemoProtocol and the comments in MemoComment. False for none.
  bool AdoptProject(TProject* AProject);
  // The task's model is followed: when it is cleared or closed, ModelGone.
  void BindTaskModel();
  // EditModel shows the task's name, or that there is none.
  void ShowTaskName();
  // One row of ListViewParameters a parameter.
  void ShowParameterRows();
  // The parameter picker's tree of M's identifiers, M's name in the
  // subsystem edit, subsystem 1 shown.
  void ShowTaskSubsystems(TVXSimpleObject* M);
  // The railway page (for a railway model), the initial state of M and the
  // project's finish conditions.
  void ShowTaskState(TVXSimpleObject* M);
  // The solver frame of the model's kind, with the present settings.
  void ShowTaskSolvers();
  // The texts of a parameter's row.
  virtual QStringList ParameterRow(const TParameter& P) const = 0;
  // Edits P, added last to the project's parameters: on OK its row is
  // added, otherwise it is removed again. True on OK.
  bool KeepEditedParameter(TParameter& P);
  // Edits the selected row's parameter; on OK the row is refreshed.
  void EditSelectedParameter();
  // Deletes the selected row and its parameter; false when none is selected.
  bool DeleteSelectedParameter();
  // Clears the protocol (memo and file).
  void ClearProtocol();
  // Chooses the task's model; Refill shows the task again when nothing
  // changed.
  void ChooseModel(const std::function<void()>& Refill);
  // After ChangeTaskModel made the new task's model the task's (parameters
  // cleared): the window shows it.
  virtual void TaskModelChanged() = 0;
  // A run goes on, which uses the window to its end: it does not close.
  virtual bool RunGoing() const = 0;
  // In the window's destructor, after its own: lets go of the task's pages
  // and the project, frees it and closes the task's model.
  void ReleaseTask();

  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  TStringList* FPickerList = nullptr;
  // The window fills its controls: their edits are not the user's.
  bool FUpdating = false;

 private:
  std::unique_ptr<TProject> FOwned;
  TTaskWindowKind FKind;
  // The selected row of ListViewParameters, -1 for none.
  int SelectedParameter() const;
};

extern template class TTaskProjectWindow<TOptimumCalculation, TOptimumParameter>;
extern template class TTaskProjectWindow<TPreliminaryAnalysisProject, TPreOptimumParameter>;
