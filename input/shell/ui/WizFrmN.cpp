/*
 * Binds one model to its window and keeps the pages, the tree, the 3D view and the identifier pane
 * in step. SetModel fills the page table and hangs callbacks on the view and the model;
 * ShowKindPage then switches pages and sets the view's mode from WholeModelView. Insertions
 * finished in the view come back through the callbacks to AddDroppedElement or AddGraphicElements,
 * which bring them into the model. A window on a copy of a sub-model has RootModel set, and on
 * closing FormClose may run WriteBackSubsystem to put the copy's contents into the root model and
 * reconnect the bodies.
 */
#include "input/shell/ui/WizFrmN.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/OwningLists.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "input/forms/ui/BFrcForm.h"
#include "input/forms/ui/BiBdFrm.h"
#include "input/forms/ui/BodyFrm.h"
#include "input/forms/ui/CFrcFrm.h"
#include "input/forms/ui/ConnFrm.h"
#include "input/forms/ui/CoordInfoFrm.h"
#include "input/forms/ui/DListFrm.h"
#include "input/forms/ui/FinFrm.h"
#include "input/forms/ui/GOFrm.h"
#include "input/forms/ui/JointFrm.h"
#include "input/forms/ui/LFrcForm.h"
#include "input/forms/ui/ObjPFrm.h"
#include "input/forms/ui/SFrcForm.h"
#include "input/forms/ui/SubsFrm.h"
#include "input/forms/ui/aFrcFrm.h"
#include "input/model_ext/ModelEdits.h"
#include "input/shell/ui/dmInput.h"
#include "input/shell/ui/editview/DragObjects.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "input/shell/ui/vxMnFrm.h"
#include "model/BiLink.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/Contacts.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/Subsystems.h"
#include "model/Topology.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

// Page 5 (bipolar forces) takes K: Ctrl+Alt+W focuses the view.
const char* const VXPageLetters = "OSGBJKFLCAEIZDP";
TElementPickerHook ElementPickerHook;

void InstallElementPicker() {
  // The hook returns as soon as the picker is shown, so its callbacks outlive this call: OnChoose
  // is captured by copy, and the list made by ChooserListOf is freed only when the picker closes.
  ElementPickerHook = [](QWidget* Owner, const TPickerList& List, const std::string& Caption,
                         const std::function<void(TObject*)>& OnChoose) {
    auto* Picker = new TElemListFrm(Owner);
    Picker->setWindowTitle(QString::fromStdString(Caption));
    Picker->SetList(ChooserListOf(List));
    // A node without an object (a sub-model without identifiers) is no
    // choice; the picker stays open for further choices.
    Picker->OnPick = [OnChoose](QTreeWidget* Tree, bool&) {
      if (void* Data = TElemListFrm::NodeData(Tree->currentItem()); Data != nullptr)
        OnChoose(static_cast<TObject*>(Data));
    };
    Picker->OnPickerClose = [](TElemListFrm* F) { FreeElemList(F->ElemList); };
    const QPoint At = QCursor::pos();
    Picker->PlaceAt(At.x(), At.y());
    Picker->show();
  };
}

namespace {

// Gives thirteen captions in page order: string 260 for page 0, strings 699 to 709 for pages 1 to
// 11, and 579 for page 12, so page 3 gets 701. PageEditModes, WholeModelView, ElementLists and
// PageFormClasses use the same page numbers and must change together with this list.
std::vector<std::string> PageCaptions() {
  std::vector<std::string> R{LoadString(260)};
  for (int32_t Id = 699; Id <= 709; ++Id) R.push_back(LoadString(Id));
  R.push_back(LoadString(579));
  return R;
}

// The edit mode of the 3D view on each page.
constexpr uint8_t PageEditModes[13] = {5, 6, 1, 2, 3, 4, 4, 4, 4, 4, 5, 5, 5};

}  // namespace

TVXWizardForm::TVXWizardForm(QWidget* Owner) : TWizardForm(Owner, PageCaptions()) {
  // 1. and 2.: the tabs are hidden; the tree leads to the pages.
  PanelForTabs->hide();
  // Pages 0, 1, 8, 11 and 12 start with the whole model, the others with the element alone.
  // OnViewModeChanged overwrites the entry of the page shown, so a page keeps the mode last chosen
  // on it.
  WholeModelView = {true,  true, false, false, false, false, false,
                    false, true, false, false, true,  true};
  // 4. The identifier pane.
  IdentifierPane = new TIdentifierForm(this);
  IdentifierDock = new QDockWidget(QString::fromStdString(LoadString(697)), this);
  IdentifierDock->setObjectName("IdentifierPane");
  IdentifierDock->setWidget(IdentifierPane);
  IdentifierDock->hide();
  IdentifierPane->OnListChanged = [](TIdentifierList* L) {
    if (dmInputForm != nullptr) dmInputForm->ModelChanged(L);
  };
  IdentifierPane->OnClosed = [this](TIdentifierForm*) { InspectorClosed(IdentifierDock); };
  IdentifierPane->OnSeparateWindow = [this](TIdentifierForm* P) {
    OpenSeparateIdentifierWindow(P);
  };
  // ShowSeparateWindowButton is overridden to do nothing, so a call to it does not bring the
  // button back.
  IdentifierPane->btnSeparateWindow->hide();
  // 5.
  PageLetters = VXPageLetters;
}

TVXWizardForm::~TVXWizardForm() = default;

// A null model goes to the base class only; the callbacks and the page table stay as they were.
// Otherwise the table is filled before ShowKindPage(0) at the end, which needs it to show the
// first page.
void TVXWizardForm::SetModel(TVXSimpleObject* AModel) {
  TWizardForm::SetModel(AModel);
  if (AModel == nullptr) return;
  Model = AModel;
  // A model without a saved view (a new one among them) is seen from above
  // the X-Y plane, as the examples are, not with the grid edge-on: the
  // first click of an insertion reaches the grid.
  if (!AModel->ViewSettingsRead)
    SetStartCamera(TMatrix3{0.5, 0.433, -0.75, 0, 0.866, 0.5, 0.866, -0.25, 0.433});
  RefreshIdentifiers();
  // A link element inserted with two clicks in the view joins the model.
  if (auto* V = dynamic_cast<TInpAnimationWindow*>(View)) {
    // AddDroppedElement builds its own element from E and leaves E to the caller, so E is deleted
    // here whether or not it was accepted.
    V->OnLinkInserted = [this](TBiLinkElement* E) {
      AddDroppedElement(E);
      delete E;
    };
    // A switch of the view is the mode of the page shown.
    V->OnViewModeChanged = [this, V] {
      ViewWholeModel = V->FullView;
      if (CurrentPage >= 0 && size_t(CurrentPage) < WholeModelView.size())
        WholeModelView[size_t(CurrentPage)] = V->FullView;
    };
    // The palettes' pending insertion is placed in the view and completed
    // here; the main window's drag object is used up by it.
    V->DragObjectHook = []() -> TDragElement* {
      // The pointer is only lent: MainForm->DragObject keeps the drag object until
      // OnDragObjectDone resets it.
      return MainForm != nullptr ? MainForm->DragObject.get() : nullptr;
    };
    // Ownership differs between the two kinds. The graphic element is released to
    // AddGraphicElements, which takes it over, while a link element and its picture stay with the
    // drag object and are only copied from. The reset comes last because D is gone after it, and
    // the comparison keeps a different pending insertion from being dropped.
    V->OnDragObjectDone = [this](TDragElement* D) {
      if (dynamic_cast<TDragGE*>(D) != nullptr)
        AddGraphicElements(D->Element.release());
      else if (auto* B = dynamic_cast<TDragBilinkElement*>(D))
        AddDroppedElement(B->Element.get(), B->Picture.get());
      if (MainForm != nullptr && MainForm->DragObject.get() == D) MainForm->DragObject.reset();
    };
    // A body moved with the mouse shows its new place on the bodies page.
    V->OnBodyMoved = [this] { RefreshBodyPage(); };
  }
  // 3. The page table.
  TVXSimpleObject* M = AModel;
  PageFormClasses[0] = [](TWizardForm* W) { return new TObjParamForm(W); };
  // These pointers lead into the model itself, so they hold only for this model, and SetModel
  // fills the table again for another one. Null marks the pages without an element list: 0, 10, 11
  // and 12.
  ElementLists = {nullptr,   &M->Subsystems, &M->GraphicObjects, &M->Bodies, &M->Joints, &M->BFrcs,
                  &M->LFrcs, &M->CFrcs,      &M->AFrcs,          &M->SFrcs,  nullptr,    nullptr,
                  nullptr};
  // The hooks are shared by all model windows and set again whenever this factory runs. That does
  // no harm to other windows, since the lambdas capture nothing and look up the main window or
  // take the wizard as an argument when called.
  PageFormClasses[1] = [](TWizardForm* W) {
    SubsystemFormHooks.ChooseModelFolder = [](std::string& Folder) {
      return dmInputForm != nullptr && dmInputForm->OpenModelDialog(Folder, "input.dat");
    };
    SubsystemFormHooks.OpenSeparate = [](TBasicElement* Holder) {
      if (MainForm != nullptr) MainForm->OpenSubsystemWindow(Holder);
    };
    SubsystemFormHooks.RefreshIdentifiers = [](TWizardForm* Window) {
      if (auto* V = dynamic_cast<TVXWizardForm*>(Window)) V->RefreshIdentifiers();
    };
    return new TSubsystemsForm(W);
  };
  PageFormClasses[2] = [](TWizardForm* W) { return new TGOForm(W); };
  PageFormClasses[3] = [](TWizardForm* W) { return new TBodyForm(W); };
  PageFormClasses[4] = [](TWizardForm* W) { return new TJointForm(W); };
  PageFormClasses[5] = [](TWizardForm* W) { return new TBFrcForm(W); };
  PageFormClasses[6] = [](TWizardForm* W) { return new TLFrcForm(W); };
  PageFormClasses[7] = [](TWizardForm* W) { return new TCFrcForm(W); };
  PageFormClasses[8] = [](TWizardForm* W) { return new TAFrcForm(W); };
  PageFormClasses[9] = [](TWizardForm* W) { return new TsFrcForm(W); };
  PageFormClasses[10] = [](TWizardForm* W) { return new TConnectionForm(W); };
  PageFormClasses[11] = [](TWizardForm* W) { return new TCoordForm(W); };
  PageFormClasses[12] = [](TWizardForm* W) { return new TProtocolForm(W); };
  // 4.
  M->OnSizeChanged = [this](double Size) { SetSceneSize(Size); };
  // The callback reports later changes only, so the present size is applied here once.
  SetSceneSize(M->Size);
  // 5.
  ShowKindPage(0);
}

void TVXWizardForm::ShowKindPage(int32_t Index) {
  // Asking for the page already shown does nothing. Code that needs fresh data on the current page
  // has to refresh it itself, as RefreshCheckPage and RefreshBodyPage do.
  if (!Ready || Index == CurrentPage) return;
  TWizardForm::ShowKindPage(Index);
  // The model's page is made anew each time it is shown: it shows the model.
  if (auto* P = dynamic_cast<TObjParamForm*>(PageForm()); P != nullptr && CurrentPage == 0)
    P->ShowModelData();
  RefreshCheckPage();
  if (auto* C = dynamic_cast<TCoordForm*>(PageForm()); C != nullptr && CurrentPage == 11)
    C->FillInfoTree();
  // 5. The view shows the whole model or the page's element as the page
  // keeps it.
  if (CurrentPage >= 0 && size_t(CurrentPage) < WholeModelView.size()) {
    // Copied before the button call, because OnViewModeChanged may write to this same entry. The
    // button is pressed only when the view differs: a page with false here and a view with
    // FullView true gets the press, while equal modes are left alone.
    const bool Whole = WholeModelView[size_t(CurrentPage)];
    ViewWholeModel = Whole;
    if (auto* V = dynamic_cast<TInpAnimationWindow*>(View); V != nullptr && V->FullView != Whole)
      V->btnFull_SingleClick();
    RepaintModelView();
  }
  Inspector->UpdateContents();
}

void TVXWizardForm::RefreshCheckPage() {
  if (CurrentPage != 12) return;
  // The main window's current model comes first; this window's own Model steps in when the hook is
  // not set or returns null.
  TVXSimpleObject* M = InputMainHooks.GetCurrentModel ? InputMainHooks.GetCurrentModel() : nullptr;
  if (M == nullptr) M = Model;
  if (auto* P = dynamic_cast<TProtocolForm*>(PageForm()); P != nullptr && M != nullptr) {
    M->UpdateJointTransforms(nullptr);
    // VerifyLines is a member and outlives the call, so it is emptied to keep lines of an earlier
    // check out of the new report.
    VerifyLines.clear();
    M->Verify(VerifyLines, M->GetName(), M);
    P->WriteModelProtocol(M, VerifyLines);
  }
}

void TVXWizardForm::KindPageShown() {
  // PageEditModes has entries 0 to 12, so an index outside them must leave before the lookup. On
  // page 4, for example, the data page gets ViewMode 3.
  if (CurrentPage < 0 || CurrentPage >= 13) return;
  if (auto* D = DataPage()) D->ViewMode = PageEditModes[CurrentPage];
  if (CurrentPage == 0) {
    // The model page sets the window's own ViewEditMode, to the same 5 the table holds for page 0.
    // An existing selection is kept; only an empty one becomes the model.
    ViewEditMode = 5;
    if (ViewSelected == nullptr) ViewSelected = Model;
  }
}

void TVXWizardForm::SetCaption(const std::string& Text) {
  TWizardForm::SetCaption(Text);
  // Page 0 is looked up in PageForms rather than through PageForm(), so its data is renewed even
  // while another page is in front. If the form does not exist, the cast gives null and nothing
  // happens.
  if (auto* P = dynamic_cast<TObjParamForm*>(PageForms[0].data())) P->ShowModelData();
}

void TVXWizardForm::PaneShown(QDockWidget* Pane) {
  TWizardForm::PaneShown(Pane);
  if (Pane == IdentifierDock && IdentifierDock->isFloating()) IdentifierDock->raise();
}

void TVXWizardForm::SelectElement(TBasicElement* Element) {
  if (Element == nullptr || Model == nullptr) return;
  // An element of an included sub-model stands for that sub-model.
  Element = EntryOfModel(Element, Model);
  if (Element == nullptr) return;
  // Only sub-models are handled here; other elements go to the base class. The index is stored in
  // the list before the tree node is selected: the third sub-model gives I = 2 and the node
  // SelectTreeNode(1, 2).
  if (Model->Subsystems.IndexOf(Element) < 0) {
    TWizardForm::SelectElement(Element);
    return;
  }
  const int32_t I = Model->Subsystems.IndexOf(Element);
  Model->Subsystems.CurrentIndex = I;
  SelectTreeNode(1, I);
}

void TVXWizardForm::AskNewIdentifierValues(bool ClearAuto, int32_t Mode, TRenameCallback Callback) {
  TWizardForm::AskNewIdentifierValues(ClearAuto, Mode, std::move(Callback));
  if (Model != nullptr) {
    IdentifierPane->SetIdentifierList(Model->Identifiers.get());
    IdentifierPane->ShowPage(0);
    // Pending events are handled before the row count is read, so that a waiting update of the
    // grid is not missed. Without a current cell currentColumn() is -1, hence the lower limit of 0
    // below.
    ProcessMessages();
    // The new identifiers stand last: the grid shows its last row.
    if (QTableWidget* G = IdentifierPane->StringGrid; G != nullptr && G->rowCount() > 0)
      G->setCurrentCell(G->rowCount() - 1, std::max(G->currentColumn(), 0));
  }
}

void TVXWizardForm::DockPanes() {
  if (FDocked) return;
  // Set before the base call, so that a nested call during docking returns at once too.
  FDocked = true;
  TWizardForm::DockPanes();
}

bool TVXWizardForm::FormKeyDown(int Key, Qt::KeyboardModifiers Shift) {
  if (TWizardForm::FormKeyDown(Key, Shift)) return true;
  // The last drag in the view is undone; a beep tells that more remain.
  if (IsUndoKey(Key, Shift)) {
    // Without an editing view the undo key is left unhandled. With one it counts as handled even
    // if nothing was there to undo; the list is tested after Undo, so the beep speaks of the drags
    // still left.
    auto* V = dynamic_cast<TInpAnimationWindow*>(View);
    if (V == nullptr) return false;
    V->Undo();
    if (!V->UndoList.empty()) QApplication::beep();
    return true;
  }
  if (Key == Qt::Key_Escape) {
    CancelInsert();
    return true;
  }
  // Only these three modifiers are compared, so the keypad flag does not spoil the match, while
  // Ctrl+Alt+Shift+1 is refused.
  const auto Mods = Shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  if (Mods == (Qt::ControlModifier | Qt::AltModifier) &&
      (Key == Qt::Key_1 || Key == Qt::Key_2 || Key == Qt::Key_T))
    return TwoBodyFormKey(Key);
  return false;
}

bool TVXWizardForm::TwoBodyFormKey(int Key) {
  // Only on the page of a two-body element with an element shown.
  auto* F = dynamic_cast<TTwoBodyForm*>(PageForm());
  // False leaves the key unhandled in FormKeyDown, so a page of another type, or one without a
  // current element, does not swallow it.
  if (F == nullptr || F->tcDataList->currentIndex() < 0 || F->Link() == nullptr) return false;
  if (Key == Qt::Key_T) {
    if (!F->cbElementType->isVisible() || !F->cbElementType->isEnabled()) return false;
    F->cbElementType->setFocus(Qt::ShortcutFocusReason);
    F->cbElementType->showPopup();
    return true;
  }
  QLineEdit* Field = Key == Qt::Key_1 ? F->ceBody1 : F->ceBody2;
  // In the field itself its own keys open the choice.
  if (Field->hasFocus() || !Field->isVisible() || !Field->isEnabled()) return false;
  // The body field's key for its choice of bodies.
  QKeyEvent Down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  // sendEvent delivers at once and does not take the event over, so both events may live on the
  // stack. With postEvent they would have to be allocated.
  QApplication::sendEvent(Field, &Down);
  QKeyEvent Up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(Field, &Up);
  return true;
}

void TVXWizardForm::CancelInsert() { SetInsertMode(2); }

void TVXWizardForm::RefreshBodyPage() {
  if (CurrentPage == 3)
    if (auto* L = ListPage()) L->RefreshData();
  ProcessMessages();
}

void TVXWizardForm::RefreshIdentifiers() {
  if (Model == nullptr) return;
  IdentifierPane->SetIdentifierList(Model->Identifiers.get());
  // The callback is cleared as well as set, so a model that has lost its last sub-model stops
  // offering the choice. ElementPickerHook is tested here, so it must be installed before this
  // runs, or the pane goes without the choice until the next refresh.
  if (Model->Subsystems.Count() > 0 && ElementPickerHook)
    IdentifierPane->OnAddFromSubsystem = [this](TIdentifierForm*) { PickSubsystemIdentifier(); };
  else
    IdentifierPane->OnAddFromSubsystem = nullptr;
}

std::shared_ptr<TPickerList> TVXWizardForm::SubsystemIdentifierList() const {
  // The title first, then each sub-model with its identifiers below it.
  auto L = std::make_shared<TPickerList>();
  // Without a model the list holds this title line alone.
  L->Lines.push_back({LoadString(697) + "$", nullptr, nullptr});
  if (Model != nullptr)
    for (auto& [Obj, Kind] : Model->SubsystemObjects())
      L->Lines.push_back({Obj->GetName() + "$", nullptr, Obj->GetIdentifierNameList()});
  return L;
}

void TVXWizardForm::PickSubsystemIdentifier() {
  if (!ElementPickerHook || Model == nullptr) return;
  const auto L = SubsystemIdentifierList();
  // The picker may outlive this window, so the callback holds a QPointer, which turns null when
  // the window is destroyed. A chosen object that is not a TIdentifier is ignored.
  ElementPickerHook(this, *L, LoadString(697),
                    [Self = QPointer<TVXWizardForm>(this)](TObject* Chosen) {
                      auto* Id = dynamic_cast<TIdentifier*>(Chosen);
                      if (Self != nullptr && Id != nullptr && Self->IdentifierPane != nullptr)
                        Self->IdentifierPane->AddIdentifierCopy(Id);
                    });
}

void TVXWizardForm::AddGraphicElements(TBasicElement* GraphicObject) {
  // This method owns GraphicObject from here on: a TInpGraphicObject goes with Source at whichever
  // return is taken, and an object of another class is deleted at once.
  std::unique_ptr<TInpGraphicObject> Source(dynamic_cast<TInpGraphicObject*>(GraphicObject));
  if (Source == nullptr && GraphicObject != nullptr) delete GraphicObject;
  // The page is switched before the target is sought, because ListPage() below must be the list of
  // graphic objects.
  ShowKindPage(2);
  if (Model == nullptr || Source == nullptr) return;
  // The graphic object chosen on the page, else the last one.
  TInpGraphicObject* Target = nullptr;
  if (TDataListForm* L = ListPage(); L != nullptr && L->ElementIndex >= 0)
    Target = dynamic_cast<TInpGraphicObject*>(L->ElementAt(L->ElementIndex));
  if (Target == nullptr && Model->GraphicObjects.Count() > 0)
    Target = Model->GraphicObjects.Object(Model->GraphicObjects.Count() - 1);
  if (Target == nullptr) return;
  // The parts are moved over, so Source no longer holds them when it is destroyed. They get the
  // target's owner first. A target with two parts and a source with three end as one object with
  // five.
  for (auto& E : Source->Elements) {
    E->SetOwner(Target->Owner);
    Target->Elements.push_back(std::move(E));
  }
  Target->UpdateGeometry();
  Model->SetChanged(true);
  SetInsertMode(0);
}

namespace {

// Every body of a model object and of its included sub-models.
void CollectBodies(TVXSimpleObject* M, std::vector<TBody*>& Out) {
  for (int32_t i = 0; i < M->Bodies.Count(); ++i)
    Out.push_back(static_cast<TBody*>(M->Bodies.Element(i)));
  // The recursion follows nested sub-models, own bodies first: a model with three bodies that
  // includes one with two yields five.
  for (const auto& [Sub, Kind] : M->SubsystemObjects()) CollectBodies(Sub, Out);
}

}  // namespace

void TVXWizardForm::WriteBackSubsystem() {
  auto* H = dynamic_cast<TSubsystem*>(EditedSubsystem);
  TVXSimpleObject* Sub = H ? H->AnyModel() : nullptr;
  if (Sub == nullptr || RootModel == nullptr || Model == nullptr) return;
  // a. The placement stays that of the sub-model.
  Model->Position = Sub->Position;
  // The placement goes from the sub-model into the copy, not the other way round, because ElAssign
  // below carries the copy over the sub-model.
  Model->Rotation = Sub->Rotation;
  // b. The root's elements let go of the old bodies, keeping their numbers.
  std::vector<TBody*> Old;
  // The old bodies must be gathered and released from the root's elements before Clear() empties
  // the sub-model. The pointers in Old are not used after that.
  CollectBodies(Sub, Old);
  for (TBody* B : Old) ClearBodyReferences(RootModel, B);
  // c. The sub-model takes the copy's contents, detached meanwhile.
  Sub->Clear();
  RootModel->UpdateLists(true);
  // The sub-model's links to its surroundings are saved here and put back after ElAssign, so that
  // it takes new contents but keeps its place in the root model.
  TBasicElement* Owner = Sub->Owner;
  TBasicElement* Holder = Sub->Holder;
  Sub->Owner = nullptr;
  Sub->Holder = nullptr;
  Sub->ElAssign(Model, true);
  Sub->Owner = Owner;
  Sub->Holder = Holder;
  RootModel->UpdateLists(true);
  // The elements released in step b find their bodies again among the new ones in Sub, so this has
  // to follow both ElAssign and the list update.
  RebindBodies(RootModel, Sub);
  RootModel->SetChanged(true);
  RootModel->Refresh();
  RootModel->UpdateJointTransforms(nullptr);
  RootModel->SetSize(RootModel->Size);
  // d. A root window on the sub-model page shows the entry again.
  if (auto* W = dynamic_cast<TVXWizardForm*>(GetModelWizard(RootModel)); W && W->CurrentPage == 1)
    if (TDataListForm* L = W->ListPage()) L->RefreshData();
}

bool TVXWizardForm::FormClose() {
  // An ordinary model window has no root model and closes the usual way; the rest concerns a
  // window on a copy.
  if (RootModel == nullptr) return TWizardForm::FormClose();
  const bool ProgramClosing = InputMainHooks.IsClosing && InputMainHooks.IsClosing();
  // Open edits are committed before IsChanged is read, so that the last entry counts as a change.
  // A refused commit keeps the window open. When the whole program is closing, both the commit and
  // the question are skipped and nothing is written back.
  if (!ProgramClosing && !CommitEdits()) return false;
  if (!ProgramClosing && Model != nullptr && Model->IsChanged && EditedSubsystem != nullptr) {
    const int32_t A = LoggedMessageDlg(
        FormatText(LoadString(654), {EditedSubsystem->GetName(), RootModel->GetName()}),
        mtConfirmation, TMsgDlgButtons{mbYes, mbNo});
    if (A == mrYes) WriteBackSubsystem();
  }
  // The copy itself is never saved.
  if (Model != nullptr) Model->IsChanged = false;
  // Kept in a local so that the step after the base call does not read a member of a window that
  // is closing. The root's window is enabled whatever the base call returns.
  TVXSimpleObject* Root = RootModel;
  const bool Closed = TWizardForm::FormClose();
  if (auto* W = dynamic_cast<TVXWizardForm*>(GetModelWizard(Root))) W->SetWindowEnabled(true);
  return Closed;
}

TBasicElement* TVXWizardForm::AddDroppedElement(TBasicElement* Element, TBasicElement* Picture) {
  auto* Link = dynamic_cast<TBiLinkElement*>(Element);
  if (Link == nullptr || Model == nullptr) return nullptr;
  // Each return after this point must call EndUpdate first, or the view is left with an unbalanced
  // BeginUpdate.
  if (View != nullptr) View->BeginUpdate();
  Element->SetOwner(Model);
  int32_t Page = -1, Kind = 0;
  std::string Prefix;
  // A missing body gives an empty part of the name: a joint between "2" and "3" gets the prefix
  // "j2_3", one with only the first body "j2_". Bipolar forces use the dropped element's name
  // instead.
  const std::string B1 = Link->Body1 ? Link->Body1->GetName() : std::string();
  const std::string B2 = Link->Body2 ? Link->Body2->GetName() : std::string();
  if (dynamic_cast<TJoint*>(Element) != nullptr) {
    Page = 4;
    Kind = ElementKind::Joints;
    Prefix = "j" + B1 + "_" + B2;
  } else if (dynamic_cast<TBFrc*>(Element) != nullptr) {
    Page = 5;
    Kind = ElementKind::BipolarForces;
    Prefix = Element->GetName();
  } else if (dynamic_cast<TContFrc*>(Element) != nullptr) {
    Page = 7;
    Kind = ElementKind::ContactForces;
    Prefix = "c" + B1 + "_" + B2;
  } else {
    if (View != nullptr) View->EndUpdate();
    return nullptr;
  }
  // The page comes first, because ListPage() and the add button below must belong to the list that
  // receives the element.
  ShowKindPage(Page);
  TDataListForm* L = ListPage();
  TOOList* List = ElementLists[size_t(Page)];
  if (L == nullptr || List == nullptr) {
    if (View != nullptr) View->EndUpdate();
    return nullptr;
  }
  // The page adds an element of the dropped element's class.
  const auto OldClass = L->ElementClass;
  // The old value is put back right after the click, because this lambda holds Element, which the
  // caller may delete once the method returns.
  L->ElementClass = [Element](TBasicElement* Owner) { return Element->Create(Owner); };
  L->btnAddClick();
  L->ElementClass = OldClass;
  // The click is expected to append, so the new element is the last one; the tree calls below rely
  // on the same position, List->Count() - 1.
  auto* New = static_cast<TBasicElement*>(List->Last());
  New->ElAssign(Element, false);
  // The name is emptied before a unique one is sought, so that the new element's own name does not
  // count as already taken.
  New->SetName("");
  New->SetName(UniqueElementName(Model, Kind, Prefix));
  if (auto* NL = dynamic_cast<TBiLinkElement*>(New)) NL->InitFromBodies();
  if (Page == 4) {
    Model->UpdateLists(true);
    Model->UpdateJointTransforms(nullptr);
  }
  if (auto* G = dynamic_cast<TInpGraphicObject*>(Picture)) {
    // The picture is copied, so the caller keeps its own. The copy must be in the list before its
    // index is taken: with four graphic objects present it becomes number 4, counted from 0.
    auto* Copy = static_cast<TInpGraphicObject*>(G->Create(Model));
    Copy->ElAssign(G, false);
    Copy->SetName(New->GetName());
    Model->GraphicObjects.Add(Copy);
    if (auto* V = dynamic_cast<TVisualElement*>(New))
      V->SetGraphicIndex(Model->GraphicObjects.Count() - 1);
    AddTreeNode(2, Copy->GetName());
  }
  // The page was filled by the click, before the element got its contents and final name, so the
  // form, the tab and the tree node are all brought up to date here.
  L->LoadQuietly(New);
  L->tcDataList->setTabText(L->tcDataList->currentIndex(), QString::fromStdString(New->GetName()));
  RenameTreeNode(Page, List->Count() - 1, New->GetName());
  SelectTreeNode(Page, List->Count() - 1);
  Model->SetChanged(true);
  if (View != nullptr) View->EndUpdate();
  SetInsertMode(0);
  return New;
}
