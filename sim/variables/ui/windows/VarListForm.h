// The window of a variable list: one tab per page, the page's variables in a
// report list, the page tools, the list file commands, the abscissa box, the
// page-settings panel and the value table of the selected variables. Its
// main panel can be docked into another window. Also the list operations
// that act on the window (ShowForm, ReleasePanel, OpenResultList) and the
// two small forms it uses: the interval dialog and the page-settings panel.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "sim/variables/VariableList.h"
#include "sim/variables/ui/VXListView.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabBar;
class QToolButton;
class TVarListForm;

// How the windows of variables are shown and how they leave the program's
// window list; installed by the main window. Without ShowChild a window is
// shown as a top-level window; without UnregisterWindow nothing is told.
struct TVariableWindowHooks {
  std::function<void(QWidget* Window)> ShowChild;
  std::function<void(QWidget* Window)> RegisterWindow;
  std::function<void(QWidget* Window)> UnregisterWindow;
  // The one-line input dialog (caption, prompt, text): false when cancelled.
  std::function<bool(const std::string& Caption, const std::string& Prompt, std::string& Text)>
      InputQuery;
};
TVariableWindowHooks SetVariableWindowHooks(TVariableWindowHooks Hooks);
const TVariableWindowHooks& VariableWindowHooks();

// The interval panel "Настройки интервала": the interval [minimum;
// maximum] of the abscissa with its switch in the group box gbFilter, which
// the result wizards embed; shown alone it is a modal dialog.
class TFormVarListFilter : public QDialog {
 public:
  explicit TFormVarListFilter(QWidget* Parent = nullptr);
  QGroupBox* gbFilter = nullptr;
  QCheckBox* cbFilter = nullptr;
  QLineEdit* ceFilter_Min = nullptr;
  QLineEdit* ceFilter_Max = nullptr;
  QLabel *l1 = nullptr, *l2 = nullptr, *l3 = nullptr;
  QPushButton* btnApplyEx = nullptr;  // "Применить" of the embedded panel
  QPushButton* BtnOK = nullptr;
  QPushButton* BtnCancel = nullptr;
  // Called when an edit or the switch is left (Enter in an edit too).
  std::function<void(QObject* Sender)> OnChange;
  // Called by btnApplyEx.
  std::function<void(QObject* Sender)> OnApply;
  // While set no apply button is offered (the owner fills the controls).
  bool Quiet = true;

  void cbFilterClick();
  void ceFilter_MinChange();
  void ceFilter_MinExit(QObject* Sender);
  void btnApplyExClick();
  // False, with the focus in the minimum and the error box of text 18,
  // when the minimum exceeds the maximum.
  bool Validate();
  void BtnOKClick();
};

// The page-settings panel: functional, unit and filter of a page, edited
// in place, and the menu that assigns one of them to every page.
class TGroupParamForm : public QWidget {
 public:
  explicit TGroupParamForm(QWidget* Owner);
  QWidget* PanelForGroupParams = nullptr;
  QComboBox* cbFunctional = nullptr;
  QComboBox* cbUnit = nullptr;
  QCheckBox* cbUseFilter = nullptr;
  QPushButton* btnFilterParams = nullptr;  // "Параметры"
  QMenu* PopupMenu1 = nullptr;
  QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr;  // tags 0, 1, 2
  // The assign-to-all handler, called with the menu item.
  std::function<void(QObject* Sender)> OnAssignToAll;
  // Called after the user changed a setting of the current page.
  std::function<void(QObject* Sender)> OnChange;
  // The filter dialog of the page (a test seam): edits the settings given,
  // false when cancelled; empty: the filter dialog.
  std::function<bool(TFilterParams& Params)> EditFilter;

  // Shows the page's settings. The functional is found by its name
  // without regard to case or blanks; a name no functional has becomes
  // the first functional. Without a page the panel takes no input.
  void SetPage(TVarPageInfo* Page);
  TVarPageInfo* Page() const { return FPage; }
  void cbFunctionalChange();
  void cbUnitChange();
  void cbUseFilterClick();
  void btnFilterParamsClick();

 private:
  TVarPageInfo* FPage = nullptr;
  bool FUpdating = false;
  void Changed(QObject* Sender);
};

class TVarListForm : public QWidget {
 public:
  explicit TVarListForm(QWidget* Owner = nullptr);
  ~TVarListForm() override;

  QPointer<QWidget> PanelMain;
  QWidget* PanelTools = nullptr;
  QToolButton *btnSave = nullptr, *btnNewPage = nullptr, *btnDelPage = nullptr,
              *btnChangeName = nullptr, *btnCancel = nullptr, *btnOpen = nullptr,
              *btnShowAdditionalPanel = nullptr;
  QLineEdit* edTrgName = nullptr;
  QTabBar* TabControl = nullptr;
  TVXListView* ListView = nullptr;
  QWidget* PanelForGroupParams = nullptr;
  QWidget* PanelAbscissa = nullptr;
  QGroupBox* gbAbscissa = nullptr;
  QLineEdit* ceAbscissa = nullptr;
  QToolButton* ceAbscissaButton = nullptr;
  QMenu* PopupMenuCopyTo = nullptr;
  QAction *miLoadFromFile = nullptr, *miSaveToFile = nullptr, *miAddSheet = nullptr,
          *miEditSheet = nullptr, *miDeleteSheet = nullptr, *miSeparator = nullptr,
          *miCopyToBuffer = nullptr, *miSaveToTextFile = nullptr, *miSeparator1 = nullptr,
          *miIntervalOption = nullptr;

  TVariableList* List = nullptr;
  std::function<void(TVarListForm*)> OnClose;
  bool Locked = false;
  TGroupParamForm* GroupForm = nullptr;
  bool Modified = false;
  std::string TargetName;
  // The interval dialog (a test seam): false when cancelled.
  std::function<bool(TFormVarListFilter& Dialog)> ExecIntervalDialog;

  void SetList(TVariableList* AList);
  void UpdateView();
  void ShowPage(int32_t Index);
  bool LoadList(const std::string& FileName);
  void DeletePage();
  void AddCopy(TCustomVariable* Variable);
  void AddVariable(TCustomVariable* Variable);
  void LockEditing(bool On);
  void ShowEditTools(bool On);
  void DisableCommands(bool On);
  void ShowPageSettings(bool On);
  std::string GetValuesText() const;
  void ApplyPageSettingToAll(QObject* Sender);
  // The list's state applied to the tools (ReadOnly, CompactView).
  void ApplyListState();

  // Handlers.
  void btnNewPageClick();
  void btnChangeNameClick();
  void btnSaveClick();
  // False when nothing was loaded.
  bool btnOpenClick();
  void btnCancelClick();
  void btnShowAdditionalPanelClick();
  void TabControlChange();
  bool ListViewDragOver(const TVXCustomDragObject* D) const;
  void ListViewDragDrop(TVXCustomDragObject* D);
  // The Delete key: true when rows were deleted.
  bool ListViewDeleteRows();
  void ListViewStartDrag();
  bool ceAbscissaDragOver(const TVXCustomDragObject* D) const;
  void ceAbscissaDragDrop(TVXCustomDragObject* D);
  void ceAbscissaButtonClick();
  void edTrgNameExit();
  void edTrgNameEnter();
  void PopupMenuCopyToPopup();
  void miCopyToBufferClick();
  // False when the file could not be written (said in a box).
  bool miSaveToTextFileClick();
  void miIntervalOptionClick();
  // The closing question: false keeps the window open.
  bool FormCloseQuery();
  // Detaches and frees what the window alone holds and calls OnClose.
  void FormClose();
  bool SaveList();

 protected:
  void closeEvent(QCloseEvent* E) override;
  void showEvent(QShowEvent* E) override;

 private:
  bool FClosed = false;
};

// The window of List (created when it has none, its OnFormCreate called);
// with Parent its main panel is docked into Parent (a window whose panel a
// host destroyed is made anew), else the window is shown as a child of the
// main window.
TVarListForm* ShowForm(TVariableList& List, QWidget* Parent = nullptr);
// Puts the main panel back into the list's window.
void ReleasePanel(TVariableList& List);
// A new window of List asks for a recorded result list (.tgr) and shows it;
// false when the dialog was cancelled or the file refused.
bool OpenResultList(TVariableList& List);
// The window commands: a new, empty list (or a result list chosen in the
// open dialog) held by its window alone. Nil when no result list was chosen
// and in a batch run.
TVarListForm* OpenVariableListWindow(bool Results);
// Installs the list's window hooks and the recording list's pages of the
// inspector and the pause window. May be called again without effect.
void InstallVariableListWindows();
// The program-wide recording list docked on the pages "Переменные объекта".
void InstallRecordingListPages();
