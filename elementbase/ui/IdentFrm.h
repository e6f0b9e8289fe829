// The identifier window: one identifier list in a grid, with a tab for all
// identifiers and one per page. Mode 0 edits the list (VxInput's model
// wizard), mode 1 is the tool mode embedded in VxSimul's windows (values
// and comments edited in place), mode 2 is the expression calculator with
// its ".clc" files.
#pragma once

#include <QPointer>
#include <QTableWidget>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/ui/VXComps.h"

class QAction;
class QFrame;
class QMenu;
class QTabBar;
class QTimer;
class QToolButton;
class TDualListDialog;
class TIdentifier;
class TIdentifierList;
class TVXObject;

// How the window reaches the model object that owns a list; the model-
// object unit installs them. Marks the model changed:
extern std::function<void(TVXObject* Owner)> IdentifierOwnerChangedHook;
// Replaces OldName by NewName in the expressions of the model's elements
// (NewName may equal OldName to count the uses); answers the count and a
// report of the elements with their numbers of uses.
extern std::function<int32_t(TVXObject* Owner, const std::string& OldName,
                             const std::string& NewName, std::string& Report)>
    IdentifierUsesHook;

// A value as the grid writes it: 6 significant digits, in the exponent
// format with at least 4 exponent digits when the magnitude is at least
// 10000 or at most 0.0001 (0 always as "0").
std::string IdentValueText(double Value);

// The grid of the window: a table whose row 0 holds the headers.
class TIdentGrid : public QTableWidget {
  Q_OBJECT
 public:
  using QTableWidget::QTableWidget;
  // A cell editor is open.
  bool Editing() const { return state() == EditingState; }
  // Takes the open editor's text into its cell and closes it.
  void CommitEdit();
};

class TIdentifierForm : public QWidget {
  Q_OBJECT
 public:
  explicit TIdentifierForm(QWidget* parent = nullptr);
  ~TIdentifierForm() override;

  TDockedPanel* ParentPanel;
  // The panel's handle in tool mode, where the tool strip is hidden: dragged
  // as the strip is, it floats the panel and docks it back.
  QFrame* DockGrip;
  QFrame* Panel1;
  QToolButton* btnIdenAdd;
  QToolButton* btnIdenEdit;
  QToolButton* SpeedButton1;
  QToolButton* btnAdd;
  QToolButton* btnEdit;
  QToolButton* btnPageSet;
  QToolButton* btnDelete;
  QToolButton* btnIdensRead;
  QToolButton* btnIdensSave;
  QToolButton* btnSeparateWindow;
  QTabBar* tcIdentifiers;
  TIdentGrid* StringGrid;
  QMenu* pupIdentifiers;
  QAction* puAddIdentifier;
  QAction* puAddList;
  QAction* N4;
  QAction* N3;
  QAction* puDeleteIdentifier;
  QAction* puCopyToClipboard;
  QAction* puAddSheet;
  QAction* puEditSheet;
  QAction* puSetSheet;
  QAction* puDeleteSheet;
  QAction* puRemoveIden;
  QMenu* puTools;
  QAction* N5;
  QAction* miSetSelected;
  QAction* miReadFromSubs;
  QAction* IDENTMESSAGE;
  TDualListDialog* DualListDialog;
  QTimer* TimerSearch;
  QAction* CreateNewTab;
  QAction* EditTabName;
  QAction* DeleteTab;
  QAction* AddIden;
  QAction* EditIden;
  QAction* DelIden;
  QAction* InsertIden;

  TIdentifierList* List = nullptr;
  uint8_t Mode = 0;
  bool Modified = false;
  std::function<void(TIdentifierForm*)> OnClosed;
  int32_t HintRow = -1;
  int32_t HintCol = -1;
  std::function<void(const std::string& Name, TIdentifier* Ident, double Value)> OnAssignAll;
  std::function<void(const std::string& Name, TIdentifier* Ident, double Value)> OnAssignSelected;
  std::function<void(int32_t)> OnIdentMessage;
  std::function<void(TIdentifierForm*)> OnAddFromSubsystem;
  bool ReadOnly = false;
  std::function<bool(const std::string& Name)> CanAssign;
  std::function<void(TIdentifierForm*)> OnReadFromSubsystem;
  QPointer<QWidget> DockSite;
  std::function<void(TIdentifierForm*)> OnDockChanged;  // nullptr argument: docked
  std::function<void(TIdentifierForm*)> OnSeparateWindow;
  std::function<void(TIdentifier*)> OnDeleteIdentifier;
  std::function<void(TIdentifier*)> OnNameEdited;
  std::function<void(TIdentifierForm*)> OnHide;
  int32_t EditRow = 0;
  int32_t EditCol = 0;
  std::function<void(TIdentifierList*)> OnListChanged;
  std::string SearchText;
  int32_t DragRow = 0;
  bool DragAllowed = false;
  std::string CalcFileName;
  std::string SubsystemFolder;

  void SetIdentifierList(TIdentifierList* AList);
  void SetMode(uint8_t AMode);
  void UpdateTabs();
  void RefreshGrid();
  void SetReadOnly(bool Value);
  void SelectCell(int32_t Col, int32_t Row);
  void AddIdentifierCopy(TIdentifier* Identifier);
  void ShowPage(int32_t Tab);
  int32_t CurrentTab() const;
  // The identifier shown in grid row Row, or nullptr.
  TIdentifier* IdentifierOfRow(int32_t Row) const;
  // The text of a grid cell (row 0: the headers).
  std::string CellText(int32_t Row, int32_t Col) const;
  // The hint of a cell: the identifier's definition and value.
  std::string CellHint(int32_t Row, int32_t Col) const;
  bool IsEditableCell(int32_t Col, int32_t Row) const;

  void FormCreate();
  // Closes the window as its close button does; false when it stays.
  bool FormClose();
  void tcIdentifiersChange();
  void AddIdenExecute();
  void InsertIdenExecute();
  void EditIdenExecute();
  bool IdenModify(TIdentifier* Identifier, int32_t Focus);
  void StringGridDblClick();
  bool CanDeleteIdentifier(TIdentifier* Identifier);
  void DelIdenExecute();
  void puRemoveIdenClick();
  void puCopyToClipboardClick();
  void CreateNewTabExecute();
  void EditTabNameExecute();
  void DeleteTabExecute();
  void puSetSheetClick();
  void SetPageMembers(int32_t Tab);
  void pupIdentifiersPopup();
  void puAddListClick();
  void puToolsPopup();
  void N5Click();
  void miSetSelectedClick();
  void miReadFromSubsClick();
  void IDENTMESSAGEClick();
  void btnSeparateWindowClick();
  void btnIdensSaveClick();
  void btnIdensReadClick();
  // Keys of the grid; true when the key was used.
  bool StringGridKeyDown(int Key, Qt::KeyboardModifiers Shift);
  // A typed character; true when it was swallowed.
  bool StringGridKeyPress(QChar Key);
  void TimerSearchTimer();
  void StringGridMouseMove(int32_t Row, int32_t Col);
  bool StringGridDragOver(int32_t TargetRow) const;
  void StringGridDragDrop(int32_t TargetRow);
  // Tool mode: takes over the cell left and prepares the new one; false
  // when the cell left holds no number (the new cell is then refused).
  bool StringGridSelectCell(int32_t Col, int32_t Row);
  void StringGridExit();
  // A press in the grid: remembers the row a drag starts from (left
  // button) or makes the row current (right button).
  void StringGridMouseDown(Qt::MouseButton Button, int32_t Row, int32_t Col, const QPoint& Pos);
  // Docking: the panel is about to leave its place (a host's panel
  // becomes the dock site it can return to).
  void ParentPanelStartDock();
  // The panel ended in a floating window (Floating) or back in a panel.
  void ParentPanelEndDock(bool Floating);
  // Moves the panel into a floating window of its own, and back into the
  // dock site (or this window).
  void FloatPanel();
  void DockPanelBack();
  class QDockWidget* FloatingWindow = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillRow(int32_t Row, TIdentifier* Ident);
  void FitColumns();
  void ListChanged();
  void OwnerChanged();
  bool TakeOverCell(int32_t Col, int32_t Row, bool Refuse);
  bool ValueOfText(const std::string& Text, double& Value);
  std::vector<TIdentifier*> TabIdentifiers(int32_t Tab) const;
  bool OnPageTab() const { return CurrentTab() > 0; }
  void UpdateEditOptions(int32_t Col, int32_t Row);
  QPointer<TDockedPanel> FPanel;
  QPointer<TIdentGrid> FGrid;
  QObject* FViewport = nullptr;  // compared only: the grid may be going
  bool FSelecting = false;
  bool FDragging = false;
  QPoint FPressPos;
  // Where the tool strip of the panel was pressed (global), to drag the
  // panel out into a window of its own and back; null when not pressed.
  QPoint FPanelPress;
};
