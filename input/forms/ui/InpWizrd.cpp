/*
 * Runs the editor window of one model: a tree of kinds and elements, a tab bar with a tab per
 * kind, a dock pane for the current kind's form, and a view in the centre. Tab changes, tree
 * clicks and letter chords meet in ShowKindPage, which closes the old form, creates the next
 * through PageFormClasses and docks its panel. Tree and pages share CurrentPage, PickedIndex and
 * ElementLists; signals are blocked while code moves the selection, so the two sides don't call
 * each other in circles. FormClose commits edits, asks about unsaved changes and lets go of the
 * model before the close event is accepted.
 */
#include "input/forms/ui/InpWizrd.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/OwningLists.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "input/forms/ui/DListFrm.h"
#include "input/forms/ui/DataFrm.h"
#include "input/model_ext/InputOptions.h"
#include "input/model_ext/ui/NewSymbolsFrm.h"
#include "model/ModelFile.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/NearestShortcut.h"

// Serves both as the inspector's minimum width and as the width DockPanes asks for it.
int32_t PaneWidth = 260;
// Factory shared by the windows. While it is empty a window has no view, and the camera lives in
// FCamera, FTarget and FDistance alone.
std::function<TAnimationWindow*(TWizardForm*)> TWizardForm::ViewClass;

// ---------------------------------------------------------------------------
// The window

TWizardForm::TWizardForm(QWidget* Owner, std::vector<std::string> AKindNames)
    : QMainWindow(Owner, Qt::Window), KindNames(std::move(AKindNames)) {
  // An accepted close event destroys the window, so callbacks that hold its pointer have to be
  // cleared by then.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8("Конструктор"));
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
  setMinimumSize(280, 460);
  FCamera = FCamera0 = TViewGeometry::IdentityMatrix();
  // 1.
  if (InputMainHooks.RegisterWindow) InputMainHooks.RegisterWindow(this);
  // The central part: the tab panel above the view.
  auto* Central = new QWidget(this);
  auto* CL = new QVBoxLayout(Central);
  CL->setContentsMargins(0, 0, 0, 0);
  CL->setSpacing(0);
  PanelForTabs = new QWidget(Central);
  auto* TL = new QVBoxLayout(PanelForTabs);
  TL->setContentsMargins(0, 0, 0, 0);
  TabControl = new QTabBar(PanelForTabs);
  TabControl->setObjectName("TabControl");
  TabControl->setShape(QTabBar::RoundedNorth);
  TL->addWidget(TabControl);
  DrawPaintBox = new QWidget(Central);
  DrawPaintBox->setObjectName("DrawPaintBox");
  auto* DL = new QVBoxLayout(DrawPaintBox);
  DL->setContentsMargins(0, 0, 0, 0);
  CL->addWidget(PanelForTabs);
  // The stretch factor gives the picture the height that the tab panel leaves over.
  CL->addWidget(DrawPaintBox, 1);
  setCentralWidget(Central);
  // 2. The view.
  if (ViewClass) {
    View = ViewClass(this);
    if (View != nullptr) {
      View->setParent(DrawPaintBox);
      DL->addWidget(View);
      KeepViewWidth();
    }
  }
  // 4. The panes.
  Explorer = new TExplorerForm(this);
  Explorer->OnClose = [this](QDockWidget* P) { InspectorClosed(P); };
  Inspector = new TInspectorForm(this);
  Inspector->OnClose = [this](QDockWidget* P) { InspectorClosed(P); };
  // ShowKindPage puts the panel of the current page into this widget's layout.
  InspectorPanel = Inspector->PanelForData;
  Inspector->setMinimumWidth(PaneWidth);
  connect(Explorer, &QDockWidget::dockLocationChanged, this,
          [this] { InspectorEndDock(Explorer); });
  connect(Inspector, &QDockWidget::dockLocationChanged, this,
          [this] { InspectorEndDock(Inspector); });
  connect(Inspector, &QDockWidget::topLevelChanged, this, [this] { InspectorEndDock(Inspector); });
  Inspector->installEventFilter(this);
  Explorer->hide();
  Inspector->hide();
  // 5. The tree.
  Tree = Explorer->ObjectView;
  connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { ObjectViewChange(); });
  connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this] { ObjectViewDblClick(); });
  // A click in the tree is another command: an insertion that runs ends.
  connect(Tree, &QTreeWidget::itemPressed, this, [this] {
    // Mode 2 cancels: the pending template is deleted and nothing is added.
    if (InsertionPending()) SetInsertMode(2);
  });
  Tree->installEventFilter(this);
  // The tree's names read whole as nodes come, go, open and change.
  connect(Tree, &QTreeWidget::itemExpanded, this, [this] { ScheduleFitPanes(); });
  // These two signals come from the tree's model, so Tree->blockSignals doesn't silence them;
  // nodes added while the tree is blocked still lead to a refit.
  connect(Tree->model(), &QAbstractItemModel::rowsInserted, this, [this] { ScheduleFitPanes(); });
  connect(Tree->model(), &QAbstractItemModel::dataChanged, this, [this] { ScheduleFitPanes(); });
  // 6. Pages: a tab and a category node per kind.
  auto* Root = new QTreeWidgetItem(Tree, QStringList(QString::fromStdString(LoadString(260))));
  // The index of a kind is shared by PageForms, PageFormClasses, ElementLists, the tabs and the
  // category nodes. Kind 2 has PageForms[2], tab 2 and the root's third child, so these must keep
  // the same order.
  for (const std::string& K : KindNames) {
    PageForms.emplace_back();
    PageFormClasses.emplace_back();
    ElementLists.push_back(nullptr);
    TabControl->addTab(QString::fromStdString(K));
    new QTreeWidgetItem(Root, QStringList(QString::fromStdString(K)));
  }
  Root->setExpanded(true);
  {
    // The first category becomes current without a signal, because the page factories added above
    // are still empty.
    const bool Was = Tree->blockSignals(true);
    if (Root->childCount() > 0) Tree->setCurrentItem(Root->child(0));
    Tree->blockSignals(Was);
  }
  // Connected after the tabs are in place: adding the first tab makes it current, which would
  // already emit currentChanged.
  connect(TabControl, &QTabBar::currentChanged, this, [this] { TabControlChange(); });
  // Key preview: the keys of the window and of its floating panes.
  qApp->installEventFilter(this);
  // 3.
  Ready = true;
}

// Deletes the page forms that are still open. ShowKindPage and FormClose empty the slot of a page
// they close, so such a page isn't deleted a second time here.
TWizardForm::~TWizardForm() {
  if (InputMainHooks.UnregisterWindow) InputMainHooks.UnregisterWindow(this);
  // The identifier panel's own window goes with this window's children,
  // its panel inside it: nothing is to be shown again then.
  if (IdentifierWindow) IdentifierWindow->OnDestroyed = nullptr;
  for (auto& F : PageForms)
    if (F) delete F.data();
}

QTreeWidgetItem* TWizardForm::RootNode() const { return Tree->topLevelItem(0); }

// Gives nullptr for an index outside the categories, which the callers use as their range check.
QTreeWidgetItem* TWizardForm::CategoryNode(int32_t Category) const {
  QTreeWidgetItem* R = RootNode();
  return R && Category >= 0 && Category < R->childCount() ? R->child(Category) : nullptr;
}

// Gives nullptr before the first page is shown and while a page is being closed, since its slot is
// emptied first.
QWidget* TWizardForm::PageForm() const {
  return CurrentPage >= 0 && CurrentPage < int32_t(PageForms.size())
             ? PageForms[size_t(CurrentPage)].data()
             : nullptr;
}
// The casts give nullptr both for no page and for a page of another type, so one test covers the
// two cases.
TDataForm* TWizardForm::DataPage() const { return dynamic_cast<TDataForm*>(PageForm()); }
TDataListForm* TWizardForm::ListPage() const { return dynamic_cast<TDataListForm*>(PageForm()); }

QWidget* TWizardForm::ViewWidget() const { return View; }

// Stores what is typed but not yet taken over, in cells and then in form fields. False means that
// a form refused its text and the caller should not go on.
bool TWizardForm::CommitEdits() {
  // Cell editors first: a cell's text reaches its grid, whose form takes it.
  for (QAbstractItemView* V : findChildren<QAbstractItemView*>()) {
    // The editor: the child of the view's viewport that holds the focus of
    // its window (also when another window is active).
    QWidget* E = V->window()->focusWidget();
    while (E != nullptr && E->parentWidget() != V->viewport()) E = E->parentWidget();
    QAbstractItemDelegate* D = V->itemDelegateForIndex(V->currentIndex());
    // Views without a focused editor are passed over, and so are persistent editors, which are
    // meant to stay open.
    if (E == nullptr || D == nullptr || V->isPersistentEditorOpen(V->currentIndex())) continue;
    // The text must be committed before the editor is closed, as closing with NoHint doesn't store
    // it.
    emit D->commitData(E);
    emit D->closeEditor(E, QAbstractItemDelegate::NoHint);
  }
  // The first refusal ends the walk; the forms after it aren't asked.
  for (TDataForm* F : findChildren<TDataForm*>())
    if (!F->CommitEdit()) return false;
  return true;
}

void TWizardForm::RepaintModelView() {
  // Counted before the test for a view, so requests to repaint are recorded in a window without
  // one too.
  ++ViewPaints;
  if (View != nullptr) View->RepaintView();
}

// Reads the camera from the view when there is one, because the user may have turned the picture
// since the last SetViewCamera. Otherwise the window's own copy is returned.
void TWizardForm::GetViewCamera(TMatrix3& Rotation, TVector3& Target, double& Distance) const {
  if (View != nullptr && View->View) {
    // The view turns its camera by its camera matrix.
    Rotation = View->CameraMatrix;
    Target = View->View->Target;
    Distance = View->View->Distance;
    return;
  }
  Rotation = FCamera;
  Target = FTarget;
  Distance = FDistance;
}

// Changes the rotation and keeps target and distance. The result is read back as the new baseline,
// so SaveViewSettings doesn't take the start position for a move by the user.
void TWizardForm::SetStartCamera(const TMatrix3& Rotation) {
  TMatrix3 R;
  TVector3 T;
  double D = 0;
  GetViewCamera(R, T, D);
  SetViewCamera(Rotation, T, D);
  GetViewCamera(FCamera0, FTarget0, FDistance0);
}

// Keeps the window's copy and the view in step, so GetViewCamera gives the same answer whether or
// not a view exists.
void TWizardForm::SetViewCamera(const TMatrix3& Rotation, const TVector3& Target, double Distance) {
  FCamera = Rotation;
  FTarget = Target;
  FDistance = Distance;
  if (View != nullptr && View->View) {
    // The rotation is held in two places, the view window and its inner view, and both must get
    // the same matrix.
    View->CameraMatrix = Rotation;
    View->View->CameraRotation = Rotation;
    View->View->Target = Target;
    View->View->Distance = Distance;
  }
}

void TWizardForm::SetTabControlMultiLine(bool MultiLine) {
  TabControl->setUsesScrollButtons(!MultiLine);
  TabControl->setExpanding(false);
}

// ---------------------------------------------------------------------------
// Model and pages

void TWizardForm::SetModel(TVXSimpleObject* AModel) {
  Model = AModel;
  if (InputOptions != nullptr) SetTabControlMultiLine(InputOptions->MultiLineConstructor);
  if (Model == nullptr) return;
  if (View != nullptr) {
    View->SetBackColor(TColorValue(Model->BkgColor));
    View->SetCharacteristicSize(Model->Size);
  }
  // The handler captures this window, so FormClose has to clear it before the window is destroyed.
  Model->OnSave = [this](TStrings& Lines) { SaveViewSettings(Lines); };
  if (Model->ViewSettingsRead)
    SetViewCamera(Model->CameraRotation, Model->CameraTarget, Model->CameraDistance);
  // The baseline is taken after the model's stored camera is applied. A model that is opened and
  // saved without a move then compares as unmoved.
  GetViewCamera(FCamera0, FTarget0, FDistance0);
}

void TWizardForm::ShowKindPage(int32_t Index) {
  // Calls made while the constructor is still running are ignored.
  if (!Ready) return;
  // The hook belongs to the page shown before; it is dropped even when Index is the current page.
  PageCloseHook = nullptr;
  if (Index != CurrentPage && Index >= 0 && Index < int32_t(PageForms.size())) {
    // Identifiers collected automatically on the page being left are asked for now, before the
    // next page opens.
    if (Model != nullptr && Model->Identifiers && Model->Identifiers->AutoItems.Count() > 0)
      AskNewIdentifierValues(true, 0, nullptr);
    if (QWidget* Old = PageForm()) {
      // The slot is emptied before the form closes, so code run by the closing sees no current
      // page instead of a half-closed one.
      PageForms[size_t(CurrentPage)] = nullptr;
      if (auto* D = dynamic_cast<TDataForm*>(Old)) {
        // The form lets go of the element list first, as the list stays in ElementLists and
        // outlives the page.
        if (auto* LF = dynamic_cast<TDataListForm*>(D)) LF->Elements = nullptr;
        D->FormClose();
        if (D->PanelData) D->PanelData->hide();
      } else {
        Old->hide();
        // Deletion is deferred because the call may come from an event of the page itself.
        Old->deleteLater();
      }
    }
    // A kind without a factory falls back to page 0. If Index is 3 and PageFormClasses[3] is
    // empty, page 0 is created and shown.
    CurrentPage = PageFormClasses[size_t(Index)] ? Index : 0;
    if (!PageForms[size_t(CurrentPage)] && PageFormClasses[size_t(CurrentPage)])
      PageForms[size_t(CurrentPage)] = PageFormClasses[size_t(CurrentPage)](this);
    KindPageShown();
    QWidget* F = PageForm();
    if (auto* D = dynamic_cast<TDataForm*>(F)) {
      // Loading marks the values set below as coming from the program rather than from the user.
      D->Loading = true;
      InspectorPanel->layout()->addWidget(D->PanelData);
      D->PanelData->show();
      if (auto* L = dynamic_cast<TDataListForm*>(D)) {
        L->TreeLinked = true;
        L->TreeCategory = CurrentPage;
        TOOList* List = ElementLists[size_t(CurrentPage)];
        // PickedIndex is set when the page is opened from an element node. It must be in the list
        // before SetElementList, so that the form opens on that element; with -1 the list keeps
        // its own index.
        if (List != nullptr && PickedIndex >= 0) List->CurrentIndex = PickedIndex;
        L->SetElementList(List);
      } else {
        SelectTreeNode(CurrentPage, -1);
      }
      D->Loading = false;
      // Read after the list is set, since that is what decides the form's current element.
      ViewEditMode = D->ViewMode;
      ViewSelected = ViewEditMode != 0 ? D->CurrentData : nullptr;
    } else if (F != nullptr) {
      ViewEditMode = 5;
      ViewSelected = nullptr;
      SelectTreeNode(CurrentPage, -1);
      InspectorPanel->layout()->addWidget(F);
      F->show();
    }
    if (CurrentPage < TabControl->count()) {
      // After the fallback to page 0 the clicked tab may differ from CurrentPage. The tab is set
      // back silently, so no second page change starts.
      const bool Was = TabControl->blockSignals(true);
      TabControl->setCurrentIndex(CurrentPage);
      TabControl->blockSignals(Was);
    }
  }
  Inspector->UpdateContents();
}

void TWizardForm::TabControlChange() {
  const int I = TabControl->currentIndex();
  // The index is -1 when the bar has no current tab, and equals CurrentPage when the page has
  // already followed.
  if (I != CurrentPage && I >= 0) ShowKindPage(I);
}

void TWizardForm::SetCaption(const std::string& Text) {
  CaptionText = Text;
  setWindowTitle(QString::fromStdString(Text));
  if (InputMainHooks.WindowCaptionChanged) InputMainHooks.WindowCaptionChanged(this);
}

// The argument isn't used: a call refreshes the page's data and marks the model changed, whatever
// value is passed.
void TWizardForm::SetModified(bool) {
  if (TDataForm* D = DataPage()) D->RefreshData();
  if (Model != nullptr) Model->SetChanged(true);
}

// ---------------------------------------------------------------------------
// Tree

void TWizardForm::RebuildTree() {
  if (Model != nullptr) SetCaption(FormatText(LoadString(686), {Model->GetName()}));
  // Deleting nodes moves the tree's current item; without the block that would open pages while
  // the tree is half built.
  const bool Was = Tree->blockSignals(true);
  for (int32_t C = 0; C < int32_t(KindNames.size()); ++C) {
    QTreeWidgetItem* N = CategoryNode(C);
    while (N && N->childCount() > 0) delete N->takeChild(0);
    if (ElementLists[size_t(C)] != nullptr) FillCategory(C, ElementLists[size_t(C)]);
  }
  Tree->blockSignals(Was);
}

// Child i of the category stands for element i of the list. ActOnNode, DeleteTreeNode and
// RenameTreeNode rely on this order.
void TWizardForm::FillCategory(int32_t Category, TOOList* List) {
  QTreeWidgetItem* N = CategoryNode(Category);
  if (N == nullptr || List == nullptr) return;
  for (int32_t i = 0; i < List->Count(); ++i)
    new QTreeWidgetItem(
        N,
        QStringList(QString::fromStdString(static_cast<TBasicElement*>(List->Get(i))->GetName())));
}

// The node goes to the end of its category, so the new element must be the last of its list as
// well.
void TWizardForm::AddTreeNode(int32_t Category, const std::string& Name) {
  QTreeWidgetItem* N = CategoryNode(Category);
  if (N == nullptr) return;
  auto* I = new QTreeWidgetItem(N, QStringList(QString::fromStdString(Name)));
  const bool Was = Tree->blockSignals(true);
  Tree->setCurrentItem(I);
  Tree->blockSignals(Was);
}

void TWizardForm::DeleteTreeNode(int32_t Category, int32_t Index) {
  QTreeWidgetItem* N = CategoryNode(Category);
  if (N == nullptr || Index < 0 || Index >= N->childCount()) return;
  const bool Was = Tree->blockSignals(true);
  // takeChild detaches the node and hands over its ownership, so it has to be deleted here.
  delete N->takeChild(Index);
  Tree->blockSignals(Was);
}

void TWizardForm::RenameTreeNode(int32_t Category, int32_t Index, const std::string& Name) {
  QTreeWidgetItem* N = CategoryNode(Category);
  if (N == nullptr || Index < 0 || Index >= N->childCount()) return;
  // The new text makes the tree's model emit dataChanged, which schedules a refit of the pane for
  // a longer name.
  N->child(Index)->setText(0, QString::fromStdString(Name));
}

// An Index below 0 selects the category node itself, and one past the last child is ignored.
// Selecting an element also opens it, as a click would.
void TWizardForm::SelectTreeNode(int32_t Category, int32_t Index) {
  QTreeWidgetItem* N = CategoryNode(Category);
  if (N == nullptr) return;
  QTreeWidgetItem* Item = Index < 0 ? N : (Index < N->childCount() ? N->child(Index) : nullptr);
  if (Item == nullptr) return;
  const bool Was = Tree->blockSignals(true);
  Tree->setCurrentItem(Item);
  Tree->blockSignals(Was);
  // A click on it, unless the page already shows that element.
  if (TreeLocked || Index < 0) return;
  TDataListForm* L = ListPage();
  // This test ends the loop in which a page selects its node and the node would open the page
  // again.
  if (Category == CurrentPage && L != nullptr && L->ElementIndex == Index) return;
  ActOnNode(Item);
}

void TWizardForm::ObjectViewChange() {
  if (TreeLocked || TreeReactionsSuppressed) return;
  // Waiting events are handled first, and ObjectViewDblClick then asks the tree for its current
  // item, which those events may have changed.
  ProcessMessages();
  ObjectViewDblClick();
}

void TWizardForm::ObjectViewDblClick() {
  if (TreeReactionsSuppressed) return;
  PickedIndex = -1;
  // Selection changes in a window that isn't visible open no page.
  if (!isVisible()) return;
  ActOnNode(Tree->currentItem());
}

// The depth of the node decides: the root opens RootPage, a category its page, an element its page
// with that element. The third element of the second category gives PickedIndex 2 and
// ShowKindPage(1).
void TWizardForm::ActOnNode(QTreeWidgetItem* Item) {
  PickedIndex = -1;
  if (Item == nullptr) return;
  QTreeWidgetItem* P = Item->parent();
  if (P == nullptr) {
    ShowKindPage(RootPage);
  } else if (P->parent() == nullptr) {
    ShowKindPage(P->indexOfChild(Item));
  } else {
    const int32_t OldPage = CurrentPage;
    PickedIndex = P->indexOfChild(Item);
    // The flag covers just the page change, so code run by it can tell that the tree started it.
    SelectingFromTree = true;
    ShowKindPage(RootNode()->indexOfChild(P));
    SelectingFromTree = false;
    bool ElementChanged = false;
    TDataListForm* L = ListPage();
    // Needed when the page was already open, as ShowKindPage then leaves the list alone. A freshly
    // opened page has taken PickedIndex itself.
    if (L != nullptr && L->ElementIndex != PickedIndex) {
      L->SelectElementAt(PickedIndex);
      ElementChanged = true;
    }
    // A new page repaints the view; a new element on the same page does so when the form asks for
    // it through RepaintView.
    if (CurrentPage != OldPage || (ElementChanged && L != nullptr && L->RepaintView))
      RepaintModelView();
    // Reset so that a later tab click opens its list at the list's own index and not at this one.
    PickedIndex = -1;
  }
  Inspector->UpdateContents();
}

void TWizardForm::ObjectViewKeyDown(int Key) {
  if (Key != Qt::Key_Delete) return;
  QTreeWidgetItem* I = Tree->currentItem();
  // The root and the category nodes can't be deleted with the key; an element node has a parent
  // and a grandparent.
  if (I == nullptr || I->parent() == nullptr || I->parent()->parent() == nullptr) return;
  TDataListForm* L = ListPage();
  // The deletion acts on the page's current element, which follows the tree's selection, and is
  // refused for elements marked as not deletable.
  if (L != nullptr && L->CurrentData != nullptr && L->CurrentData->Deletable) {
    L->btnDeleteClick();
    // Focus returns to the tree, so Delete can be pressed again for the next element.
    Tree->setFocus();
  }
}

// Looks through the lists in the order of the kinds and takes the first that holds the element. An
// element found in none of them changes nothing.
void TWizardForm::SelectElement(TBasicElement* Element) {
  if (Element == nullptr) return;
  for (size_t K = 0; K < ElementLists.size(); ++K) {
    TOOList* L = ElementLists[K];
    if (L == nullptr) continue;
    const int32_t I = L->IndexOf(Element);
    if (I >= 0) {
      // Set before the tree selection, because the page opened by it reads the list's current
      // index.
      L->CurrentIndex = I;
      SelectTreeNode(int32_t(K), I);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Keys

bool TWizardForm::FormKeyDown(int Key, Qt::KeyboardModifiers Shift) {
  const bool CtrlAlt = (Shift & Qt::ControlModifier) && (Shift & Qt::AltModifier);
  // W (the view) and X (the tree) keep their meaning before any page letter.
  if (Key == Qt::Key_W && CtrlAlt) {
    if (View != nullptr) View->setFocus();
    return true;
  }
  if (Key == Qt::Key_X && CtrlAlt) {
    if (Tree->isVisible()) Tree->setFocus();
    return true;
  }
  // The limits keep the key within printable ASCII, so the conversion to char loses nothing. The
  // position of the letter in PageLetters is the page index: with "ABC", B opens page 1.
  if (CtrlAlt && Key >= 0x21 && Key < 0x7f) {
    const size_t P = PageLetters.find(char(std::toupper(Key)));
    if (P != std::string::npos) {
      ShowKindPage(int32_t(P));
      return true;
    }
  }
  TDataListForm* L = ListPage();
  if (L == nullptr) return false;
  QTabBar* T = L->tcDataList;
  // Last is -1 for an empty list, and the tests below then let the key pass on.
  const int Last = T->count() - 1;
  const bool Keypad = Shift & Qt::KeypadModifier;
  switch (Key) {
    // End and Down go to the last element, Home and Up to the first, Left and Right by one. A key
    // that would move nothing returns false and stays available to others.
    case Qt::Key_End:
    case Qt::Key_Down:
      if (Keypad && Key == Qt::Key_Down) break;
      if (T->currentIndex() != Last && Last >= 0) {
        T->setCurrentIndex(Last);
        return true;
      }
      break;
    case Qt::Key_Home:
    case Qt::Key_Up:
      if (T->currentIndex() > 0) {
        T->setCurrentIndex(0);
        return true;
      }
      break;
    case Qt::Key_Left:
      // A tab bar with the focus moves on arrow keys by itself; handling them here too would
      // interfere with that.
      if (T->currentIndex() > 0 && !T->hasFocus()) {
        T->setCurrentIndex(T->currentIndex() - 1);
        return true;
      }
      break;
    case Qt::Key_Right:
      if (T->currentIndex() < Last && !T->hasFocus()) {
        T->setCurrentIndex(T->currentIndex() + 1);
        return true;
      }
      break;
    case Qt::Key_N:
      if ((Shift & Qt::ControlModifier) && (Shift & Qt::AltModifier) && T->currentIndex() >= 0) {
        L->edName->setFocus();
        return true;
      }
      break;
    case Qt::Key_Asterisk:
      if (Keypad) {
        // The qualified name calls the base version directly, even if the form overrides it; the
        // same holds for adding below.
        L->TDataListForm::btnCopyClick();
        return true;
      }
      break;
    case Qt::Key_Plus:
      if (Keypad) {
        L->TDataListForm::btnAddClick();
        return true;
      }
      break;
    case Qt::Key_Minus:
      if (Keypad) {
        L->btnDeleteClick();
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}

bool TWizardForm::IsUndoKey(int Key, Qt::KeyboardModifiers Shift) {
  // Other modifiers such as the keypad flag are masked out, and the rest must match exactly:
  // Ctrl+Z is taken, Ctrl+Shift+Z is not.
  const auto Mods = Shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  return (Key == Qt::Key_Z && Mods == Qt::ControlModifier) ||
         (Key == Qt::Key_Backspace && Mods == Qt::AltModifier);
}

// Tells whether a field should keep the undo key for itself. A spin box counts as having text to
// undo whatever its state; widgets other than these text fields don't.
bool TWizardForm::TextUndoAvailable(const QWidget* W) {
  if (auto* E = qobject_cast<const QLineEdit*>(W)) return !E->isReadOnly() && E->isUndoAvailable();
  if (auto* E = qobject_cast<const QTextEdit*>(W)) return E->document()->isUndoAvailable();
  if (auto* E = qobject_cast<const QPlainTextEdit*>(W)) return E->document()->isUndoAvailable();
  return qobject_cast<const QAbstractSpinBox*>(W) != nullptr;
}

bool TWizardForm::AltChordInField(QWidget* Field, const QKeyEvent* Key) {
  const auto M = Key->modifiers();
  // Ctrl or Meta together with Alt is left to the other key handling, as is a key that yields no
  // printable character.
  if (!(M & Qt::AltModifier) || (M & (Qt::ControlModifier | Qt::MetaModifier))) return false;
  if (Key->text().isEmpty() || !Key->text().at(0).isPrint()) return false;
  const bool Typed = Field->inherits("QLineEdit") || Field->inherits("QAbstractSpinBox") ||
                     Field->inherits("QTextEdit") || Field->inherits("QPlainTextEdit") ||
                     Field->inherits("QComboBox");
  if (!Typed) return false;
  // A key with Alt that reaches a field was not taken as a shortcut (the
  // window was not the active one): it is still the command's key, and its
  // letter is never typed.
  const QKeySequence Seq(Key->keyCombination());
  // The search starts at the field, so an action near it wins over one of the window.
  QAction* A = NearestShortcutAction(Field, Seq);
  if (A == nullptr) A = NearestShortcutAction(this, Seq);
  if (A != nullptr) A->activate(QAction::Trigger);
  // The key is used up even when no action matched.
  return true;
}

// The filter sits on the application, so it sees keys for widgets of other windows too and must
// first sort out its own. Alt chords come first, then Delete in the tree, undo, Esc, and last the
// general window keys.
bool TWizardForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress && Watched->isWidgetType()) {
    auto* W = static_cast<QWidget*>(Watched);
    QWidget* Top = W->window();
    // A floating pane is a top-level window of its own, so its widgets don't report this window as
    // theirs.
    if (Top == this || Top == Inspector || Top == Explorer) {
      auto* K = static_cast<QKeyEvent*>(Event);
      if (AltChordInField(W, K)) return true;
      if (Watched == Tree && K->key() == Qt::Key_Delete) {
        ObjectViewKeyDown(K->key());
        return true;
      }
      // Keys with Ctrl+Alt are the window's everywhere; the tab moves and
      // the numeric-pad commands only outside edits, where they would be
      // typed text.
      const auto M = K->modifiers();
      // The undo keys undo the last drag in the view from anywhere in the
      // window, unless a text field has typing of its own to undo.
      if (IsUndoKey(K->key(), M) && !TextUndoAvailable(W) && FormKeyDown(K->key(), M)) return true;
      // Esc ends an insertion wherever the focus is (the tree, a field).
      if (K->key() == Qt::Key_Escape && M == Qt::NoModifier && InsertionPending() &&
          FormKeyDown(K->key(), M))
        return true;
      const bool Chord = (M & Qt::ControlModifier) && (M & Qt::AltModifier);
      // Trees and tables count as edits here, since arrows, Home and End already move within them.
      const bool InEdit = W->inherits("QLineEdit") || W->inherits("QAbstractSpinBox") ||
                          W->inherits("QComboBox") || W->inherits("QTextEdit") ||
                          W->inherits("QTreeView") || W->inherits("QTableView");
      if ((Chord || !InEdit) && FormKeyDown(K->key(), M)) return true;
    }
  }
  return QMainWindow::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------
// Panes

void TWizardForm::InspectorEndDock(QDockWidget* Pane) {
  // Restores the minimum width when the inspector is docked again; while it floats its size is
  // left alone.
  if (Pane == Inspector && !Inspector->isFloating()) Inspector->setMinimumWidth(PaneWidth);
}

void TWizardForm::InspectorClosed(QDockWidget*) {}

void TWizardForm::PaneShown(QDockWidget* Pane) {
  if (Pane == nullptr) return;
  Pane->show();
  // A floating pane may already be visible behind other windows, where show alone wouldn't bring
  // it forward.
  if (Pane->isFloating()) Pane->raise();
}

// Covers the explorer and the identifier dock. The floating inspector is handled by
// SetWindowEnabled instead.
void TWizardForm::ShowFloatingPanes(bool Visible) {
  for (QDockWidget* P : {static_cast<QDockWidget*>(Explorer), IdentifierDock})
    if (P != nullptr && P->isFloating()) P->setVisible(Visible);
}

void TWizardForm::ShowSeparateWindowButton() {
  if (IdentifierPane != nullptr) IdentifierPane->btnSeparateWindow->show();
}

// Docks the panes once. Docking also stops a nested call and keeps changeEvent from switching the
// current model while the layout is moving.
void TWizardForm::DockPanes() {
  if (PanesDocked || Docking) return;
  Docking = true;
  addDockWidget(Qt::LeftDockWidgetArea, Explorer);
  Explorer->show();
  addDockWidget(Qt::RightDockWidgetArea, Inspector);
  Inspector->show();
  if (IdentifierDock != nullptr) {
    addDockWidget(Qt::LeftDockWidgetArea, IdentifierDock);
    // The explorer must already be docked, as it is the pane being split: the identifiers go below
    // it.
    splitDockWidget(Explorer, IdentifierDock, Qt::Vertical);
    IdentifierDock->show();
  }
  resizeDocks({Inspector}, {PaneWidth}, Qt::Horizontal);
  Docking = false;
  PanesDocked = true;
  // The flag keeps the grid from being connected twice, which would schedule refits needlessly.
  if (IdentifierPane != nullptr && !FGridWatched) {
    FGridWatched = true;
    QAbstractItemModel* G = IdentifierPane->StringGrid->model();
    connect(G, &QAbstractItemModel::rowsInserted, this, [this] { ScheduleFitPanes(); });
    connect(G, &QAbstractItemModel::dataChanged, this, [this] { ScheduleFitPanes(); });
  }
  ScheduleFitPanes();
}

// Gathers many changes into one FitPanes. If 200 nodes are added in one go, the first sets the
// flag, the rest return at once, and the fit runs when control is back in the event loop.
void TWizardForm::ScheduleFitPanes() {
  if (FFitScheduled) return;
  FFitScheduled = true;
  QTimer::singleShot(0, this, [this] {
    FFitScheduled = false;
    FitPanes();
  });
}

void TWizardForm::KeepViewWidth() {
  // The view's buttons keep their texts, in further rows when the view is
  // narrow; the picture keeps a width of its own.
  if (View != nullptr && View->PanelTools != nullptr)
    View->setMinimumWidth(std::max(View->PanelTools->minimumSizeHint().width(), MinViewWidth));
}

void TWizardForm::FitPanes() {
  KeepViewWidth();
  const int Most = 360;
  const int Bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // What a pane takes beside its view's viewport, with room for a vertical
  // scroll bar that may come.
  const auto Fit = [&](QDockWidget* Pane, QAbstractScrollArea* View, int Need) {
    if (Pane == nullptr || !Pane->isVisible() || Pane->isFloating()) return;
    // Frame, headers and a visible scroll bar make up the difference. With a pane of 260, a
    // viewport of 240 and a hidden bar of 16, Beside is 20 + 16 = 36; a Need of 300 gives 336, and
    // one of 400 is cut to 360.
    int Beside = Pane->width() - View->viewport()->width();
    if (!View->verticalScrollBar()->isVisible()) Beside += Bar;
    const int Width = std::min(Most, Need + Beside);
    // The minimum width is raised but not lowered here, so the pane doesn't shrink when long names
    // go.
    if (Width > Pane->minimumWidth()) Pane->setMinimumWidth(Width);
  };
  // The cast reaches sizeHintForColumn through the base class, where it is public; QTreeView
  // declares it protected.
  Fit(Explorer, Tree, static_cast<QAbstractItemView*>(Tree)->sizeHintForColumn(0));
  if (IdentifierPane != nullptr) {
    // The grid's columns take the width of their texts, the titles of its
    // first row among them, within bounds: a title is never cut.
    QTableWidget* G = IdentifierPane->StringGrid;
    for (int c = 0; c < G->columnCount(); ++c) {
      G->resizeColumnToContents(c);
      // A column that needs 20 pixels gets 40, and one that needs 300 gets 240.
      G->setColumnWidth(c, std::clamp(G->columnWidth(c), 40, 240));
    }
    int Columns = 0;
    for (int c = 0; c < G->columnCount(); ++c)
      if (!G->isColumnHidden(c)) Columns += G->columnWidth(c);
    Fit(IdentifierDock, G, Columns);
  }
}

void TWizardForm::OpenSeparateIdentifierWindow(TIdentifierForm* Pane) {
  IdentifierPane = Pane;
  IdentifierWindow = new TIdentStayOnTopForm(this);
  // Adding the pane to the layout makes it a child of the new window, so it is taken out of its
  // former place.
  IdentifierWindow->layout()->addWidget(Pane);
  Pane->btnSeparateWindow->hide();
  // Called from the window's destructor, before QWidget deletes the children, so the pane and its
  // button still exist at that point.
  IdentifierWindow->OnDestroyed = [this] { ShowSeparateWindowButton(); };
  IdentifierWindow->show();
}

void TWizardForm::SetWindowEnabled(bool Enabled) {
  setEnabled(Enabled);
  if (isVisible()) {
    raise();
    RepaintModelView();
  }
  // A floating inspector is hidden while the window is disabled and shown again with it.
  if (Inspector->isFloating()) Inspector->setVisible(Enabled);
}

void TWizardForm::SetSceneSize(double Size) {
  if (View != nullptr) View->SetCharacteristicSize(Size);
  RepaintModelView();
}

// The window owns Template from here on: modes 0 and 2 of SetInsertMode delete it. With nullptr no
// insertion is started.
void TWizardForm::StartInsert(TBasicElement* Template) {
  InsertTemplate = Template;
  if (Template != nullptr) SetInsertMode(1);
}

// Mode 1 starts an insertion, 2 cancels it and 0 finishes it. Other values change nothing but
// still reach SyncView.
void TWizardForm::SetInsertMode(int32_t Mode) {
  switch (Mode) {
    case 1:
      ViewInserting = true;
      break;
    case 2:
      ViewInserting = false;
      delete InsertTemplate;
      InsertTemplate = nullptr;
      // The main window's pending element goes with the insertion.
      if (InputMainHooks.InsertionCancelled) InputMainHooks.InsertionCancelled();
      if (InputMainHooks.ResetPaletteButtons) InputMainHooks.ResetPaletteButtons();
      break;
    case 0:
      ViewInserting = false;
      // With a template the insertion has added to the model, so the tree is rebuilt and the last
      // body is reported as changed. Without one there is nothing new to show.
      if (InsertTemplate != nullptr) {
        RebuildTree();
        if (Model != nullptr && Model->Bodies.Count() > 0)
          Model->ElementChanged(Model->Bodies.Element(Model->Bodies.Count() - 1));
      }
      delete InsertTemplate;
      InsertTemplate = nullptr;
      RepaintModelView();
      if (InputMainHooks.ResetPaletteButtons) InputMainHooks.ResetPaletteButtons();
      break;
    default:
      break;
  }
  // Called after the switch, so the view takes over the final state and no template that has been
  // deleted.
  if (SyncView) SyncView();
}

// ---------------------------------------------------------------------------
// Identifiers and view settings

void TWizardForm::AskNewIdentifierValues(bool ClearAuto, int32_t Mode, TRenameCallback Callback) {
  // With nothing to ask, the function returns before SetChanged, so the model isn't marked as
  // changed.
  if (Model == nullptr || !Model->Identifiers || Model->Identifiers->AutoItems.Count() == 0) return;
  // Nobody answers a dialog in a silent run: the new identifiers keep 0.
  if (!SilentMessageBoxes() && !InBatchMode()) {
    TNewSymbolsFrm F(this);
    F.SetModel(Model);
    F.SetRenameAllowed(Mode == 1);
    F.OnRename = std::move(Callback);
    // The dialog gets the list itself and not a copy, so the list may be cleared just after exec
    // has returned.
    F.SetItems(&Model->Identifiers->AutoItems);
    F.exec();
  }
  if (ClearAuto) Model->Identifiers->AutoItems.Clear();
  // Reached in silent runs too, where no dialog was shown.
  Model->SetChanged(true);
}

// Runs from the model's OnSave and adds the camera lines when the view was moved or the model had
// such lines before.
void TWizardForm::SaveViewSettings(TStrings& Lines) {
  TMatrix3 R;
  TVector3 T;
  double D = 0;
  GetViewCamera(R, T, D);
  // Exact comparison works here because an untouched camera still holds the very numbers the
  // baseline was copied from.
  bool Moved = D != FDistance0;
  for (int i = 0; i < 9; ++i) Moved = Moved || R[i] != FCamera0[i];
  for (int i = 0; i < 3; ++i) Moved = Moved || T[i] != FTarget0[i];
  // A model whose view was never set and is not moved keeps its text.
  if (!Moved && (Model == nullptr || !Model->ViewSettingsRead)) return;
  WriteViewLines(Lines, R, T, D);
  if (Model == nullptr) return;
  // From now on the model counts as having view settings, so later saves write them even without
  // another move.
  Model->ViewSettingsRead = true;
  Model->CameraRotation = R;
  Model->CameraTarget = T;
  Model->CameraDistance = D;
}

// ---------------------------------------------------------------------------
// Closing and activation

bool TWizardForm::FormClose() {
  // A field that refuses what was typed into it keeps the window open.
  if (!(InputMainHooks.IsClosing && InputMainHooks.IsClosing()) && !CommitEdits()) return false;
  // Set before the hook and the dialog, so that activation changes they cause don't make this
  // model current again.
  Closing = true;
  if (PageCloseHook) PageCloseHook(this);
  // When the whole application is closing, the window asks nothing and leaves its page and model
  // attached.
  if (InputMainHooks.IsClosing && InputMainHooks.IsClosing()) return true;
  if (Model != nullptr && Model->IsChanged) {
    const int32_t A = LoggedMessageDlg(FormatText(LoadString(195), {Model->GetName()}), mtWarning,
                                       TMsgDlgButtons{mbYes, mbNo, mbCancel});
    // Cancel takes Closing back, since the window goes on working.
    if (A == mrCancel) {
      Closing = false;
      return false;
    }
    // Saving must come before OnSave is cleared below, or the view settings would not be written.
    // With No, the changes are dropped.
    if (A == mrYes) Model->SaveModel();
  }
  if (QWidget* F = PageForm()) {
    PageForms[size_t(CurrentPage)] = nullptr;
    if (auto* D = dynamic_cast<TDataForm*>(F)) {
      D->Closing = true;
      // The form is separated from the list before it is deleted, so its destructor doesn't work
      // on the model's elements.
      if (auto* L = dynamic_cast<TDataListForm*>(D)) L->Elements = nullptr;
    }
    delete F;
  }
  if (Model != nullptr) Model->OnSave = nullptr;
  // The hook gets the model while the pointer is still set; afterwards this window no longer
  // refers to it.
  if (InputMainHooks.CloseModel) InputMainHooks.CloseModel(Model, false);
  Model = nullptr;
  Closed = true;
  return true;
}

void TWizardForm::closeEvent(QCloseEvent* Event) {
  // Closed covers a FormClose that was called directly beforehand, so the questions aren't asked
  // twice. Ignoring the event keeps the window open.
  if (Closed || FormClose())
    Event->accept();
  else
    Event->ignore();
}

void TWizardForm::changeEvent(QEvent* Event) {
  // Activating the window makes its model the current one, except while it is closing or its panes
  // are being docked.
  if (Event->type() == QEvent::ActivationChange && isActiveWindow() && Model != nullptr &&
      !Closing && !Docking && InputMainHooks.SetCurrentModel)
    InputMainHooks.SetCurrentModel(Model);
  QMainWindow::changeEvent(Event);
}
