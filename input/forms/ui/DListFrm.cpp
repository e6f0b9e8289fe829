/*
 * Presents a list of model elements as a row of tabs with a name field, buttons to add, copy and
 * delete, and a panel for the details of the current element. A tab change first saves the element
 * being left, then loads the new one through SetCurrentData, which also updates the buttons, the
 * name and, if TreeLinked is set, the model window's tree and view. CurrentData, ElementIndex, the
 * current tab and the list's CurrentIndex describe the same selection and have to be moved
 * together. Changes to the tab bar made by the code run with FTabSignals off, so that they are not
 * taken for a user's choice.
 */
#include "input/forms/ui/DListFrm.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "elementbase/BasicElement.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/OwningLists.h"
#include "input/forms/ui/InpWizrd.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/ModelEvaluator.h"
#include "model/ModelFile.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/Text.h"

TDataListForm::TDataListForm(QWidget* Owner) : TDataForm(Owner) {
  auto* L = new QVBoxLayout(PanelData);
  L->setContentsMargins(2, 2, 2, 2);
  tcDataList = new QTabBar(PanelData);
  tcDataList->setObjectName("tcDataList");
  tcDataList->setExpanding(false);
  tcDataList->setUsesScrollButtons(true);
  L->addWidget(tcDataList);
  Panel2 = new QWidget(PanelData);
  auto* H = new QHBoxLayout(Panel2);
  H->setContentsMargins(0, 0, 0, 0);
  lbName = new QLabel(QString::fromStdString(LoadString(90648)), Panel2);
  edName = new QLineEdit(Panel2);
  edName->setObjectName("edName");
  edName->setMinimumWidth(120);
  btnAdd = new QToolButton(Panel2);
  btnAdd->setText("+");
  btnAdd->setToolTip(QString::fromUtf8("Добавить новый элемент"));
  btnCopy = new QToolButton(Panel2);
  btnCopy->setText("*");
  btnCopy->setToolTip(QString::fromUtf8("Скопировать текущий элемент"));
  btnDelete = new QToolButton(Panel2);
  btnDelete->setText("-");
  btnDelete->setToolTip(QString::fromUtf8("Удалить текущий элемент"));
  H->addWidget(lbName);
  H->addWidget(edName, 1);
  H->addWidget(btnAdd);
  H->addWidget(btnCopy);
  H->addWidget(btnDelete);
  L->addWidget(Panel2);
  PanelForData = new QWidget(PanelData);
  PanelForData->setObjectName("PanelForData");
  new QVBoxLayout(PanelForData);
  PanelForData->layout()->setContentsMargins(0, 0, 0, 0);
  L->addWidget(PanelForData, 1);
  btnDelete->setEnabled(false);
  btnCopy->setEnabled(false);
  // The signal arrives when the tab has already changed, so a refusal means going back. If tab 2
  // is current, tab 4 is clicked and saving fails, SelectTab(2) restores the bar and nothing is
  // loaded.
  connect(tcDataList, &QTabBar::currentChanged, this, [this](int Index) {
    if (!FTabSignals) return;
    if (FLastTab != Index && FLastTab >= 0 && !tcDataListChanging()) {
      SelectTab(FLastTab);
      return;
    }
    FLastTab = Index;
    tcDataListChange();
  });
  // The textEdited signal reports typing but not setText, so loading an element does not pass
  // through edNameChange.
  connect(edName, &QLineEdit::textEdited, this, [this] { edNameChange(); });
  connect(btnAdd, &QToolButton::clicked, this, [this] { btnAddClick(); });
  connect(btnCopy, &QToolButton::clicked, this, [this] { btnCopyClick(); });
  connect(btnDelete, &QToolButton::clicked, this, [this] { btnDeleteClick(); });
  edName->installEventFilter(this);
}

// From here on edNameExit returns at once, so no name is checked or stored while the form is being
// torn down.
TDataListForm::~TDataListForm() { Closing = true; }

// Gives null for a missing list or an index out of range, including the -1 that an empty tab bar
// reports.
TBasicElement* TDataListForm::ElementAt(int32_t Index) const {
  if (Elements == nullptr || Index < 0 || Index >= Elements->Count()) return nullptr;
  return static_cast<TBasicElement*>(Elements->Get(Index));
}

// Moves the tab without saving or loading. The previous flag is restored rather than set to true,
// so a caller that has signals off keeps them off.
void TDataListForm::SelectTab(int32_t Index) {
  const bool Was = FTabSignals;
  FTabSignals = false;
  tcDataList->setCurrentIndex(Index);
  FTabSignals = Was;
  // Read back from the bar, because an index it does not accept leaves the current tab unchanged.
  FLastTab = tcDataList->currentIndex();
}

void TDataListForm::SetButtons() {
  auto* E = CurrentData;
  btnCopy->setEnabled(E != nullptr && E->Copyable);
  btnDelete->setEnabled(E != nullptr && E->Deletable);
  btnAdd->setEnabled(bool(ElementClass));
}

void TDataListForm::ShowDataPanels(bool Show) {
  PanelForData->setVisible(Show);
  edName->setVisible(Show);
  lbName->setVisible(Show);
}

void TDataListForm::SetCurrentData(TBasicElement* Element) {
  TDataForm::SetCurrentData(Element);
  if (Element != nullptr) {
    SetButtons();
    // Fewer tabs than elements means that one was just added to the list, and its tab is made
    // here. The add and copy buttons depend on this.
    if (Elements != nullptr && tcDataList->count() < Elements->Count()) {
      tcDataList->addTab(QString::fromStdString(Element->GetName()));
      SelectTab(tcDataList->count() - 1);
    }
    edName->setText(QString::fromStdString(Element->GetName()));
    ElementIndex = Elements ? Elements->IndexOf(Element) : -1;
    // When the selection came from the tree, it is not sent back there.
    if (TreeLinked && ModelWindow != nullptr && !ModelWindow->SelectingFromTree)
      ModelWindow->SelectTreeNode(TreeCategory, ElementIndex);
  } else {
    btnDelete->setEnabled(false);
    btnCopy->setEnabled(false);
    if (TreeLinked && ModelWindow != nullptr) ModelWindow->SelectTreeNode(TreeCategory, -1);
  }
  if (TreeLinked && ModelWindow != nullptr) ModelWindow->SetViewSelection(CurrentData);
}

// Existing tabs are reused: going from 5 elements to 3 removes two tabs and renames the other
// three. Setting the same list again does nothing.
void TDataListForm::SetElementList(TOOList* List) {
  if (List == Elements) return;
  const int32_t N = List ? List->Count() : 0;
  // Adding or removing tabs can change the current one, which would otherwise save and load while
  // Elements still points to the old list.
  FTabSignals = false;
  while (tcDataList->count() > N) tcDataList->removeTab(tcDataList->count() - 1);
  for (int32_t i = 0; i < N; ++i) {
    const QString Name =
        QString::fromStdString(static_cast<TBasicElement*>(List->Get(i))->GetName());
    if (i < tcDataList->count())
      tcDataList->setTabText(i, Name);
    else
      tcDataList->addTab(Name);
  }
  FTabSignals = true;
  // Set once the tabs match the new list and before loading, since SetCurrentData compares the tab
  // count with Elements and looks up the index there.
  Elements = List;
  if (N == 0) {
    LoadQuietly(nullptr);
    if (TreeLinked && ModelWindow != nullptr) ModelWindow->SelectTreeNode(TreeCategory, -1);
  } else {
    // An unusable stored index falls back to the first element: with 3 elements and a stored 5,
    // element 0 is loaded and the stored index becomes -1.
    const int32_t I = List->CurrentIndex >= 0 && List->CurrentIndex < N ? List->CurrentIndex : 0;
    if (List->CurrentIndex >= N) List->CurrentIndex = -1;
    LoadQuietly(ElementAt(I));
  }
  ShowDataPanels(N > 0);
  if (Elements != nullptr && Elements->CurrentIndex != -1)
    SelectTab(Elements->CurrentIndex);
  else
    FLastTab = tcDataList->currentIndex();
  SetButtons();
}

// Returning false makes the signal handler go back to the previous tab. With no current element
// there is nothing to save and the change is allowed.
bool TDataListForm::tcDataListChanging() {
  if (CurrentData == nullptr) return true;
  if (!SaveToElement(CurrentData)) return false;
  if (edName->isVisible()) edName->setFocus();
  return true;
}

void TDataListForm::tcDataListChange() {
  if (Elements == nullptr) return;
  const int32_t I = tcDataList->currentIndex();
  Elements->CurrentIndex = I;
  LoadQuietly(ElementAt(I));
  tcDataList->setFocus();
}

void TDataListForm::SelectElementAt(int32_t Index) {
  if (Index == ElementIndex || Elements == nullptr || Elements->Count() == 0) return;
  // Set before loading, so a nested call with the same index returns at the top.
  ElementIndex = Index;
  LoadQuietly(ElementAt(Index));
  if (Index >= 0 && Index < tcDataList->count()) {
    SelectTab(Index);
    Elements->CurrentIndex = Index;
  }
}

// Typing changes the tab's text but not the element, which gets its name in edNameExit.
void TDataListForm::edNameChange() {
  const int32_t I = tcDataList->currentIndex();
  if (CurrentData != nullptr && I >= 0) tcDataList->setTabText(I, edName->text());
}

void TDataListForm::edNameKeyDown(int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) edNameExit();
}

// Puts the stored name back in the tab as well as the field, because edNameChange has already
// shown the typed one there.
void TDataListForm::RestoreName() {
  if (CurrentData == nullptr) return;
  const QString Old = QString::fromStdString(CurrentData->GetName());
  edName->setText(Old);
  if (tcDataList->currentIndex() >= 0) tcDataList->setTabText(tcDataList->currentIndex(), Old);
  if (edName->isVisible()) edName->setFocus();
}

void TDataListForm::edNameExit() {
  if (Closing) return;
  const std::string Text = edName->text().toStdString();
  const std::string Trimmed = TrimText(Text);
  // A double quote is refused even when NameCheck is off; the tests for an empty or repeated name
  // depend on that flag.
  if (Trimmed.find('"') != std::string::npos) {
    ShowReadError(221, "\"", 1);
    RestoreName();
    return;
  }
  if (CurrentData == nullptr) return;
  if (NameCheck) {
    if (Trimmed.empty()) {
      ShowReadError(208, Text, 1);
      RestoreName();
      return;
    }
    for (int32_t i = 0; Elements != nullptr && i < Elements->Count(); ++i) {
      TBasicElement* E = ElementAt(i);
      if (E != CurrentData && SameText(E->GetName(), Trimmed)) {
        ShowReadError(206, Text, 1);
        RestoreName();
        return;
      }
    }
  }
  // An unchanged name does not mark the model as modified, so merely passing through the field has
  // no effect on it.
  if (Text != CurrentData->GetName()) {
    SetModified(true);
    CurrentData->SetName(Text);
    if (TreeLinked && ModelWindow != nullptr)
      ModelWindow->RenameTreeNode(TreeCategory, ElementIndex, Text);
  }
  // The element's tab shows its name however the name was set (typed, or
  // made by the form from the element's bodies).
  if (const int32_t I = Elements != nullptr ? Elements->IndexOf(CurrentData) : -1;
      I >= 0 && I < tcDataList->count())
    tcDataList->setTabText(I, QString::fromStdString(CurrentData->GetName()));
}

// With the prefix "Body", "Body12" gives 12, while the bare "Body" and names with another
// beginning give -1.
int32_t TDataListForm::NameNumber(const std::string& Name) const {
  const std::string T = TrimText(Name);
  if (NamePrefix.empty() || T.size() <= NamePrefix.size()) return -1;
  if (!SameText(T.substr(0, NamePrefix.size()), NamePrefix)) return -1;
  const std::string Rest = T.substr(NamePrefix.size());
  int32_t Err = 0;
  const int32_t N = ReadInt(Rest, Err);
  return Err == 0 ? N : -1;
}

bool TDataListForm::IsNameFree(const std::string& Name) const {
  for (int32_t i = 0; Elements != nullptr && i < Elements->Count(); ++i)
    if (SameText(ElementAt(i)->GetName(), Name)) return false;
  return true;
}

// Element must already be the last in the list. The loop stops before it, so the name it has now
// does not reserve a number. If 1, 2 and 4 are used the new element gets 3; numbers below 1 are
// ignored.
void TDataListForm::AssignDefaultName(TBasicElement* Element) {
  if (NamePrefix.empty() || Elements == nullptr) return;
  std::set<int32_t> Used;
  for (int32_t i = 0; i + 1 < Elements->Count(); ++i) {
    const int32_t N = NameNumber(ElementAt(i)->GetName());
    if (N > 0) Used.insert(N);
  }
  int32_t N = 1;
  while (Used.count(N)) ++N;
  const std::string Name = NamePrefix + std::to_string(N);
  Element->SetName(Name);
  if (TreeLinked && ModelWindow != nullptr) ModelWindow->AddTreeNode(TreeCategory, Name);
}

void TDataListForm::btnAddClick() {
  // A name still being edited belongs to the old element, so it is stored before the current
  // element changes.
  if (edName->hasFocus()) edNameExit();
  if (ModelWindow == nullptr || ModelWindow->Model == nullptr || !ElementClass ||
      Elements == nullptr)
    return;
  TBasicElement* E = ElementClass(ModelWindow->Model);
  Elements->Add(E);
  if (OnElementAdded) OnElementAdded(E, true);
  UpdateList();
  if (edName->isVisible()) edName->setFocus();
  ProcessMessages();
  AssignDefaultName(E);
  // The name is assigned first so that the tab made while loading can show it. Loading is skipped
  // if an earlier step has already made E current.
  if (CurrentData != E) LoadQuietly(E);
  ShowDataPanels(true);
  // Read after loading, when the new element's tab exists and is selected.
  Elements->CurrentIndex = tcDataList->currentIndex();
  SetModified(true);
  SetButtons();
}

void TDataListForm::btnCopyClick() {
  if (edName->hasFocus()) edNameExit();
  if (CurrentData == nullptr || !CurrentData->Copyable || Elements == nullptr) return;
  if (edName->isVisible()) edName->setFocus();
  // The clone then goes through the same steps as a new element, and AssignDefaultName replaces
  // its copied name if there is a NamePrefix.
  TBasicElement* E = CurrentData->Clone();
  Elements->Add(E);
  if (OnElementAdded) OnElementAdded(E, true);
  UpdateList();
  AssignDefaultName(E);
  if (CurrentData != E) LoadQuietly(E);
  ShowDataPanels(true);
  Elements->CurrentIndex = tcDataList->currentIndex();
  SetModified(true);
  SetButtons();
}

void TDataListForm::btnDeleteClick() {
  if (CurrentData != nullptr && Elements != nullptr &&
      ShowMessageBox(FormatText(LoadString(651), {CurrentData->GetName()}), mtConfirmation,
                     TMsgDlgButtons{mbYes, mbCancel}) == mrYes) {
    TBasicElement* E = CurrentData;
    // Called while the element is still alive and in the list, so the handler can examine it.
    if (OnElementDeleting) OnElementDeleting(E, true);
    // Taken before removal, because the tab, the tree node and the choice of the next element
    // depend on the old position.
    const int32_t Index = Elements->IndexOf(E);
    FTabSignals = false;
    if (Index >= 0 && Index < tcDataList->count()) tcDataList->removeTab(Index);
    FTabSignals = true;
    if (TreeLinked && ModelWindow != nullptr) ModelWindow->DeleteTreeNode(TreeCategory, Index);
    // The type has to be found before Remove frees the element; the result is needed later for the
    // links.
    const bool Links = dynamic_cast<TBody*>(E) != nullptr ||
                       dynamic_cast<TBiLinkElement*>(E) != nullptr ||
                       dynamic_cast<TSubsystem*>(E) != nullptr;
    // Cleared before the element is freed, so that nothing below saves to it or reads it as the
    // current one.
    CurrentData = nullptr;
    auto* Owner = dynamic_cast<TVXSimpleObject*>(OwningModelObject(E));
    Elements->Remove(E);  // frees it
    // The model's lists of all bodies and joints still hold the freed
    // element: they are made again before anything walks them.
    if (Owner != nullptr) Owner->UpdateLists(false);
    if (ModelWindow != nullptr && ModelWindow->Model != nullptr && ModelWindow->Model != Owner)
      ModelWindow->Model->UpdateLists(false);
    // E has been freed by now: a handler may compare the pointer but must not read through it.
    if (OnElementRemoved) OnElementRemoved(E, true);
    if (Elements->Count() > 0) {
      // The element that moves into the gap becomes current. Deleting index 0 of 3 selects 0
      // again; deleting the last, index 2, gives min(2, 1) = 1.
      const int32_t Next = std::min(Index, Elements->Count() - 1);
      SelectTab(Next);
      LoadQuietly(ElementAt(Next));
    } else {
      ShowDataPanels(false);
      LoadQuietly(nullptr);
      if (DetailForm != nullptr) {
        DetailForm->FormClose();
        DetailForm = nullptr;
      }
      ElementIndex = -1;
    }
    // Runs after the lists are rebuilt, and just for bodies, two-body links and sub-systems.
    if (Links && ModelWindow != nullptr && ModelWindow->Model != nullptr)
      RemoveStaleLinks(ModelWindow->Model);
    SetModified(true);
  }
  // Also reached when the question is answered with Cancel, where it leaves the selection as it
  // was.
  if (Elements != nullptr) Elements->CurrentIndex = tcDataList->currentIndex();
  SetButtons();
}

void TDataListForm::RefreshData() {
  // Loading is raised on this form and on the detail form, so that handlers which test it do not
  // take refilled controls for edits.
  Loading = true;
  TDataForm::RefreshData();
  if (DetailForm != nullptr) {
    DetailForm->Loading = true;
    DetailForm->SetCurrentData(DetailForm->CurrentData);
    DetailForm->Loading = false;
  }
  Loading = false;
}

void TDataListForm::FormClose() {
  if (DetailForm != nullptr) {
    // Set before the focus moves to the name field, because that move can make a field of the
    // detail form lose focus and run its exit handling.
    DetailForm->Closing = true;
    if (edName->isVisible()) edName->setFocus();
    DetailForm->FormClose();
    DetailForm = nullptr;
  }
  TDataForm::FormClose();
}

bool TDataListForm::CommitEdit() {
  if (EditedField() != edName || Closing) return TDataForm::CommitEdit();
  const std::string Text = edName->text().toStdString();
  edNameExit();
  // A refused name has been replaced by the old one in edNameExit, so a stored name that differs
  // from the typed text reports failure.
  return CurrentData == nullptr || CurrentData->GetName() == Text;
}

bool TDataListForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == edName) {
    if (Event->type() == QEvent::FocusIn) SetEditedField(edName);
    if (Event->type() == QEvent::FocusOut) {
      edNameExit();
      const Qt::FocusReason Why = static_cast<QFocusEvent*>(Event)->reason();
      // Switching to another window or opening a popup keeps the name as the edited field, since
      // the focus is expected to return.
      if (EditedField() == edName && Why != Qt::ActiveWindowFocusReason &&
          Why != Qt::PopupFocusReason)
        SetEditedField(nullptr);
    }
    if (Event->type() == QEvent::KeyPress) {
      const int Key = static_cast<QKeyEvent*>(Event)->key();
      // Swallowing the key keeps spaces from being typed into a name.
      if (Key == Qt::Key_Space) return true;
      edNameKeyDown(Key);
    }
  }
  return TDataForm::eventFilter(Watched, Event);
}
