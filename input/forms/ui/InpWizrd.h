// The base of VxInput's model window: one page per element kind with its
// page form shown in the docked inspector, the element tree in the docked
// explorer, the identifier pane, the 3D view of the model, keyboard
// navigation between pages and elements, the insert mode of the palettes,
// the view lines of the model's description and the question for values
// of new identifiers.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "elementbase/BasicElement.h"
#include "foundation/Vectors.h"
#include "input/forms/ui/ExplorerFrm.h"
#include "input/forms/ui/IdentOnTop.h"
#include "input/forms/ui/InspectorFrm.h"
#include "input/model_ext/ModelWindows.h"

class QTabBar;
class QKeyEvent;
class QTreeWidget;
class QTreeWidgetItem;
class TAnimationWindow;
class TDataForm;
class TDataListForm;
class TIdentifierForm;
class TOOList;
class TVXSimpleObject;

// The standard width of the panes, measured once at start-up.
extern int32_t PaneWidth;

class TWizardForm : public QMainWindow, public TModelWindowLink {
  Q_OBJECT
 public:
  // KindNames: the page captions, filled by the descendant.
  TWizardForm(QWidget* Owner, std::vector<std::string> AKindNames);
  ~TWizardForm() override;

  // Controls.
  QWidget* DrawPaintBox = nullptr;
  QWidget* PanelForTabs = nullptr;
  QTabBar* TabControl = nullptr;

  TVXSimpleObject* Model = nullptr;
  std::vector<std::string> KindNames;
  std::string PageLetters;
  // The page form of a kind: made with the window as owner.
  using TPageFormClass = std::function<QWidget*(TWizardForm*)>;
  std::vector<TPageFormClass> PageFormClasses;
  std::vector<TOOList*> ElementLists;
  std::vector<QPointer<QWidget>> PageForms;
  int32_t CurrentPage = -1;
  int32_t PickedIndex = -1;
  QTreeWidget* Tree = nullptr;
  TExplorerForm* Explorer = nullptr;
  TInspectorForm* Inspector = nullptr;
  QWidget* InspectorPanel = nullptr;
  TIdentifierForm* IdentifierPane = nullptr;
  QDockWidget* IdentifierDock = nullptr;
  QPointer<TIdentStayOnTopForm> IdentifierWindow;
  TAnimationWindow* View = nullptr;
  // Makes the 3D view of a window; empty: the window has no view.
  static std::function<TAnimationWindow*(TWizardForm*)> ViewClass;
  int32_t RootPage = 0;
  std::string CaptionText;
  TErrorLines VerifyLines;
  TBasicElement* InsertTemplate = nullptr;
  std::function<void(QObject*)> PageCloseHook;
  bool Ready = false;
  bool Closing = false;
  bool Closed = false;
  bool SelectingFromTree = false;
  bool TreeLocked = false;
  bool Docking = false;
  bool PanesDocked = false;
  // What the page forms set for the view: its edit mode, the selected
  // element, the insert state and the dragging of bodies.
  uint8_t ViewEditMode = 0;
  TBasicElement* ViewSelected = nullptr;
  bool ViewInserting = false;
  bool CanDragBodies = true;
  // Brings the view to the state above at once (the editing view installs
  // it): a prompt of an insertion that ended leaves the status line then.
  std::function<void()> SyncView;
  // An insertion runs: a template to place or the view in insert mode.
  bool InsertionPending() const { return ViewInserting || InsertTemplate != nullptr; }
  int32_t ViewPaints = 0;

  // Virtual operations, in their order.
  virtual void InspectorEndDock(QDockWidget* Pane);
  virtual void SetModel(TVXSimpleObject* AModel);
  virtual void ShowKindPage(int32_t Index);
  virtual void SetCaption(const std::string& Text);
  virtual void InspectorClosed(QDockWidget* Pane);
  virtual void BeginTreeChange() {}
  virtual void SaveViewSettings(TStrings& Lines);
  virtual void PaneShown(QDockWidget* Pane);
  virtual void SelectElement(TBasicElement* Element);
  // Mode 1 lets the names be changed too; Callback then hears each changed
  // name (old, new), so that the caller renames it in its own texts.
  using TRenameCallback =
      std::function<void(const std::string& OldName, const std::string& NewName)>;
  virtual void AskNewIdentifierValues(bool ClearAuto, int32_t Mode, TRenameCallback Callback);
  virtual void KindPageShown() {}
  virtual void ShowFloatingPanes(bool Visible);
  virtual void ShowSeparateWindowButton();
  virtual void SetModified(bool Value);
  virtual void DockPanes();
  // The left panes are at least as wide as the tree's names and the
  // identifier grid's columns need (up to a bound), so that they read whole;
  // run after the tree or the grid changed.
  void FitPanes();
  void ScheduleFitPanes();
  // The least width of the view: its widest button, and no less than
  // MinViewWidth for its picture.
  void KeepViewWidth();
  static constexpr int MinViewWidth = 200;
  bool FFitScheduled = false;
  bool FGridWatched = false;

  // Handlers.
  // The close of the window; false when it stays open.
  virtual bool FormClose();
  // A key of the window (key preview); true when consumed.
  virtual bool FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
  // Ctrl+Z or Alt+Backspace.
  static bool IsUndoKey(int Key, Qt::KeyboardModifiers Shift);
  // A text field with typing of its own to undo (a spin edit always).
  static bool TextUndoAvailable(const QWidget* W);
  void TabControlChange();
  void ObjectViewChange();
  void ObjectViewDblClick();
  void ObjectViewKeyDown(int Key);

  // The tree.
  void RebuildTree();
  void FillCategory(int32_t Category, TOOList* List);
  void AddTreeNode(int32_t Category, const std::string& Name);
  void DeleteTreeNode(int32_t Category, int32_t Index);
  void RenameTreeNode(int32_t Category, int32_t Index, const std::string& Name);
  void SelectTreeNode(int32_t Category, int32_t Index);
  QTreeWidgetItem* RootNode() const;
  QTreeWidgetItem* CategoryNode(int32_t Category) const;

  void SetSceneSize(double Size);
  void SetWindowEnabled(bool Enabled);
  void StartInsert(TBasicElement* Template);
  void SetInsertMode(int32_t Mode);
  void OpenSeparateIdentifierWindow(TIdentifierForm* Pane);
  virtual void AfterModelOpened() {}

  // What the user typed into the window and has not left yet reaches the
  // model: an open cell editor of a grid gives its text to its cell, and
  // the field being edited of each element form runs its exit handler.
  // False when a field refused its text (its message shown, the focus back
  // in it): the command that asked stops.
  bool CommitEdits();

  // The page form shown, as a data form or a list form (nullptr otherwise).
  QWidget* PageForm() const;
  TDataForm* DataPage() const;
  TDataListForm* ListPage() const;
  // The view: its widget, repaint, selection and camera.
  QWidget* ViewWidget() const;
  void RepaintModelView();
  void SetViewSelection(TBasicElement* Element) { ViewSelected = Element; }
  void GetViewCamera(TMatrix3& Rotation, TVector3& Target, double& Distance) const;
  void SetViewCamera(const TMatrix3& Rotation, const TVector3& Target, double Distance);
  // The camera of a model that has no saved view; left unmoved, it is not
  // written with the model.
  void SetStartCamera(const TMatrix3& Rotation);

  // TModelWindowLink.
  void SetTabControlMultiLine(bool MultiLine) override;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // A key with Alt (no Ctrl) that reached a text field of the window: the
  // window's command of that key runs and nothing is typed; true when the
  // key is taken so.
  bool AltChordInField(QWidget* Field, const QKeyEvent* Key);
  void closeEvent(QCloseEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void ActOnNode(QTreeWidgetItem* Item);

 private:
  TMatrix3 FCamera;
  TVector3 FTarget;
  double FDistance = 10;
  // The camera as the model gave it, to see whether the view was moved.
  TMatrix3 FCamera0;
  TVector3 FTarget0;
  double FDistance0 = 10;
};
