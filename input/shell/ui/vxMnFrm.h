// VxInput's main window: the start of the program with the batch run of
// its command line, and the owner of the open models: new, open, save,
// close, the recent-model list, the current model.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "input/codegen/InputBatch.h"
#include "sim/shell/RecentList.h"

class QAction;
class QButtonGroup;
class QTabWidget;
class QToolButton;
class TDragElement;
class QMenu;
class QToolBar;
class TBasicElement;
class TCompilForm;
class TCoordTransfForm;
class TWindowListForm;
class TEdit_Main;
class THTMLForm;
class TIdentifierForm;
class TInpGraphicObject;
class TVXSimpleObject;
class TVXWizardForm;

// The product key of the programs' settings.
extern const char* const InputProductKey;  // "\Software\Tarnex Software\VX\3.0"

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  // Runs the creation with the program's arguments (without the program
  // name). In a batch mode the batch runs here and Terminated is set.
  explicit TMainForm(const std::vector<std::string>& Args, QWidget* Parent = nullptr);
  ~TMainForm() override;

  // Menu and buttons.
  QMenu *miFile = nullptr, *miReopen = nullptr;
  QAction *miNew = nullptr, *miOpen = nullptr, *miSave = nullptr, *miSaveAs = nullptr,
          *miCloseModel = nullptr, *miExit = nullptr;
  QAction *miFENew = nullptr, *miFEOpen = nullptr, *miFEImport = nullptr;
  QToolBar* CommandPanel = nullptr;
  QMenu* miTools = nullptr;
  QAction *miCheckData = nullptr, *miSynthesis = nullptr, *miCompile = nullptr,
          *miModeling = nullptr, *miWindowList = nullptr;
  // The window list (Alt+0), one at a time; it follows the data module's
  // list of open windows through WindowListHooks while it exists.
  TWindowListForm* WindowListForm = nullptr;
  QList<QWidget*> WindowListItems;
  void miWindowListClick();
  // The force-element wizard (hidden item): a new window each time.
  QAction* miFrcWizard = nullptr;
  class TFrcWizardForm* miFrcWizardClick();
  // The text editor (Ctrl+E), one at a time, in the data module's list of
  // windows while it is open.
  QAction* miEditor = nullptr;
  TEdit_Main* Editor = nullptr;
  TEdit_Main* ShowEditor();
  // The control file or project (Alt+C): with the environment option the
  // generated source folder is opened (Pascal: with its project files),
  // otherwise the control file opens in the text editor.
  QAction* miControlFile = nullptr;
  // The expression calculator: a new calculator window each time, in the
  // data module's list of windows while it is open.
  QAction* miCalculator = nullptr;
  TIdentifierForm* miCalculatorClick();
  // The inspector (F12), explorer (F11) and identifier (Alt+I) panes of the
  // current model's window.
  QAction *miInspector = nullptr, *miExplorer = nullptr, *miIdentifiers = nullptr;
  // Pane 0 inspector, 1 explorer, 2 identifiers; false without a model window.
  bool ShowModelPane(int32_t Pane);
  // The options dialog (F10), made on first use, shown modally.
  QAction* miOptions = nullptr;
  // Help: the five lessons (pendulum, wheelset, coin on a plane, wheeled
  // robot, crank with connecting rod) and the About box.
  QMenu *miHelp = nullptr, *miLessons = nullptr;
  QAction* miAbout = nullptr;
  // The lesson pane, one at a time, docked in the main window.
  QPointer<THTMLForm> HTMLForm;
  // Shows lesson Topic (1 to 5) in the lesson pane; without the installed
  // page the message that the help is not installed. The pane or nullptr.
  THTMLForm* ShowLesson(int32_t Topic);
  void miAboutClick();
  // The element listing of the current model: written to n<name>.txt in the
  // model folder (the temporary folder when that does not exist) and opened
  // in the text editor. The file, or empty without a model.
  QAction* miElementFile = nullptr;
  std::string miElementFileClick();
  // The coordinate transformation tool, one at a time, on the current model.
  QAction* miCoordTransf = nullptr;
  QPointer<TCoordTransfForm> CoordTransfForm;
  TCoordTransfForm* miCoordTransfClick();
  void miControlFileClick();
  // The graphic converter window, one at a time.
  QAction* N7 = nullptr;
  // Writes vxtask.dof and vxtask.dsk into the model's Pascal folder.
  void WriteIDEProjectFiles(TVXSimpleObject* Model);
  // Opens a folder in the desktop's file manager (replaced by tests).
  std::function<bool(const std::string& Folder)> OpenFolder;
  // The synthesis dialog, made on first use.
  TCompilForm* CompilForm = nullptr;
  // Starts a program detached with its argument list; true when it started
  // (replaced by tests).
  std::function<bool(const std::string& Program, const std::vector<std::string>& Args)>
      StartProgram;

  // The check (F7), the synthesis (F8), the build (Ctrl+F9) and the start of
  // the simulation program on the current model (F9).
  void btnVerifyClick();
  void btnEquationsClick();
  void btnCompileClick();
  void btnSimulationClick();
  // The compiler check before a build of Model's output language.
  bool CheckCompiler(TVXSimpleObject* Model);
  // The folder of the simulation program: this program's own folder.
  std::filesystem::path ProgramDir;
  // The simulation program in ProgramDir.
  std::string SimulationProgram() const;

  // State.
  TInputCommandLine Cmd;
  std::string StartModelPath;
  std::string BatchLogName;
  bool ShowProgress = false;
  bool SynthesizeAll = false;
  bool ReopenedAtStart = false;
  bool ClosingFlag = false;
  // The batch ran (or the program is to end at once) and its exit code.
  bool Terminated = false;
  int32_t ExitCode = 0;
  TRecentList MRUManager{"MRInputProjects"};
  std::vector<std::string> DefaultBodyNames, DefaultForceNames;
  std::vector<TInpGraphicObject*> ForceLawPictures;
  // Models created and not saved yet.
  std::set<const TVXSimpleObject*> NeverSaved;

  TVXSimpleObject* GetCurrentModel() const { return FCurrentModel; }
  void SetCurrentModel(TVXSimpleObject* Model);
  void NewModel();
  void OpenModelClick();
  bool OpenModel(const std::string& Folder, const std::string& FileName);
  void CloseModel(TVXSimpleObject* Model, bool FreeWindow);
  // The fields being edited in Model's window reach the model; false when
  // one refused its text.
  bool CommitModelEdits(TVXSimpleObject* Model);
  void SaveClick();
  bool SaveAs();
  bool SaveModelAndPicture();
  void AddLibraryFolder(const std::string& Folder);
  // Opens a copy of an included sub-model in a window of its own; the root
  // model's window is disabled meanwhile.
  TVXWizardForm* OpenSubsystemWindow(TBasicElement* Subsystem);
  // The element palettes: one page per family (bodies, joints, forces,
  // contacts, graphic elements; the resistances page is hidden), each with a
  // cancel button that is down while nothing is being inserted.
  enum TPalette : int32_t {
    palBodies,
    palJoints,
    palForces,
    palContacts,
    palGraphics,
    palResistances
  };
  QTabWidget* pcComponents = nullptr;
  QToolBar* PalettePanel = nullptr;
  // The palettes in their band: shown only while a model is current.
  QAction* PaletteAction = nullptr;
  struct TPalettePage {
    QButtonGroup* Group = nullptr;
    QToolButton* Cancel = nullptr;
    std::vector<QToolButton*> Buttons;  // by their tags
  };
  std::vector<TPalettePage> PalettePages;
  // The pending insertion, one at a time.
  std::unique_ptr<TDragElement> DragObject;
  // The model window whose view a palette button switched, and whether
  // that view showed the whole model before.
  QPointer<TVXWizardForm> FViewBeforeInsertion;
  bool FFullViewBeforeInsertion = true;
  // The button with Tag on Page: prepares the insertion of its element.
  void PaletteButtonClick(int32_t Page, int32_t Tag);
  // A page's cancel button: the insertion ends without a change.
  void PaletteCancelClick();
  // Normal cursor, and every page's cancel button down.
  void ResetPaletteButtons();
  // Ends an insertion that runs in any model window, without a change;
  // every command of the menu and Esc call it.
  void EndInsertion();
  void OpenRecent(int32_t Index);
  void RebuildRecentMenu();
  // Shows a model window below the band of the main window, over the rest
  // of the screen (the main window stays visible above it).
  void PlaceModelWindow(QWidget* W);
  // The keys of the menu commands, shared with a model window.
  void ShareCommandKeys(QWidget* W);
  // The window of an open model.
  TVXWizardForm* WindowOf(const TVXSimpleObject* Model) const;
  // The first activation: opens the start model.
  void FirstActivation();
  // The close of the program: the save questions, then every model closed;
  // false when cancelled.
  bool FormClose();

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void FormCreate(const std::vector<std::string>& Args);
  void RunBatch();
  void UpdateCommands();
  // Verifies Model; an invalid one is reported (error 210) and its window
  // shows the check page.
  bool VerifyModel(TVXSimpleObject* Model);
  // Makes Model current even when it is already (captions, menus, panes).
  void ApplyCurrentModel(TVXSimpleObject* Model);
  void AddRecentOnClose(const TVXSimpleObject* Model);
  // The name of an open model that includes Folder as an external
  // sub-model, or empty.
  std::string IncludingModel(const std::string& Folder) const;
  TVXSimpleObject* FCurrentModel = nullptr;
  int FFixedHeight = 0;
  bool FActivated = false;
  bool FDestroyed = false;
};

extern TMainForm* MainForm;

// Moves a window that is partly off its screen (its title bar above the top,
// say) into the screen's free area.
void KeepOnScreen(QWidget* W);

// True when Folder is the folder of an external sub-model of M at any level.
bool ModelIncludesFolder(const TVXSimpleObject* M, const std::string& Folder);
