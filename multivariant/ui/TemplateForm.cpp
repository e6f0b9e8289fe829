/*
 * Builds the editor of an external-conditions template and carries each user action over to the
 * template it is given. The template holds the data; the three tree widgets are views refilled
 * from it, and experiment rows keep raw pointers to its nodes. Adding or editing a condition
 * updates only the hierarchy view and marks the experiment tree stale; the rebuild waits until the
 * second tab is opened. Switching an experiment on or off goes through one method that changes the
 * node and refills both experiment views. A filling flag separates check-box changes made by the
 * code from those made by the user.
 */
#include "multivariant/ui/TemplateForm.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "multivariant/ComplexConditionItems.h"
#include "multivariant/ui/dmOptimization.h"

namespace {

// Text table ids: the heading of the number column, and the notice shown when a rebuild replaces a
// tree that had disabled experiments.
constexpr int32_t TextNumberColumnTemplateForm = 20026;
constexpr int32_t TextTreeRebuiltTemplateForm = 20027;
// Item data roles for raw pointers: NodeRole holds a TmvcCustomNode in both experiment views,
// ConditionRole a TCustomConditionItem in the hierarchy's top-level rows. Value rows carry
// neither.
constexpr int NodeRole = Qt::UserRole + 1;
constexpr int ConditionRole = Qt::UserRole + 2;

// The button is owned by Parent, but placing it in a layout is left to the caller.
QToolButton* Button(QWidget* Parent, const QString& Text, const QString& Hint) {
  auto* B = new QToolButton(Parent);
  B->setText(Text);
  B->setToolTip(Hint);
  B->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return B;
}

// Enter and Del in the hierarchy: its pop-up's commands.
class TConditionKeys : public QObject {
 public:
  TConditionKeys(QObject* Parent, QAction* AEdit, QAction* ADelete)
      : QObject(Parent), Edit(AEdit), Delete(ADelete) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* E) override {
    if (E->type() == QEvent::KeyPress) {
      const int Key = static_cast<QKeyEvent*>(E)->key();
      QAction* A = Key == Qt::Key_Return || Key == Qt::Key_Enter ? Edit
                   : Key == Qt::Key_Delete                       ? Delete
                                                                 : nullptr;
      // A matched key is consumed even while its action is disabled, so in read-only mode Enter
      // and Del do not fall through to the tree's own key handling.
      if (A) {
        if (A->isEnabled()) A->trigger();
        return true;
      }
    }
    return QObject::eventFilter(Watched, E);
  }

 private:
  QAction* Edit;
  QAction* Delete;
};

// Null both for a null item and for an item without a node pointer, as an unset QVariant yields a
// null void*. Callers therefore need only one test.
TmvcCustomNode* NodeOf(QTreeWidgetItem* I) {
  return I ? static_cast<TmvcCustomNode*>(I->data(0, NodeRole).value<void*>()) : nullptr;
}

}  // namespace

// Builds all widgets and connections once, with no template yet; handlers that need FTemplate test
// it first. Everything the user edits sits in PanelMain, apart from the close button, so that
// ShowIn can move that panel alone into another window.
TFormExternalConditionsTemplate::TFormExternalConditionsTemplate(QWidget* Owner) : QWidget(Owner) {
  setWindowTitle("Шаблон внешних условий");
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(0, 0, 0, 0);
  PanelMain = new QWidget(this);
  Outer->addWidget(PanelMain);
  auto* Main = new QVBoxLayout(PanelMain);
  auto* Strip = new QHBoxLayout;
  btnOpen = Button(PanelMain, "Открыть", "Открыть шаблон программы экспериментов");
  btnSave = Button(PanelMain, "Сохранить", "Сохранить шаблон программы экспериментов");
  Strip->addWidget(btnOpen);
  Strip->addWidget(btnSave);
  Strip->addStretch();
  Main->addLayout(Strip);
  PageControl = new QTabWidget(PanelMain);
  Main->addWidget(PageControl);

  // Created without a parent because addTab takes it over. The hierarchy must stay tab 0 and the
  // experiments tab 1, since PageControlChange compares against the index.
  tsHierarchy = new QWidget;
  auto* H = new QVBoxLayout(tsHierarchy);
  auto* HButtons = new QHBoxLayout;
  btnAddSmth = Button(tsHierarchy, "Добавить...", QString());
  btnEdit = Button(tsHierarchy, "Редактировать", QString());
  btnDelete = Button(tsHierarchy, "Удалить", QString());
  btnLevelUp = Button(tsHierarchy, "Переместить вверх", QString());
  btnLevelDown = Button(tsHierarchy, "Переместить вниз", QString());
  btnOpenList = Button(tsHierarchy, "Открыть шаблон", "Открыть шаблон внешних условий");
  btnSaveAsList = Button(tsHierarchy, "Сохранить шаблон ", "Сохранить шаблон внешних условий");
  for (QToolButton* B :
       {btnAddSmth, btnEdit, btnDelete, btnLevelUp, btnLevelDown, btnOpenList, btnSaveAsList})
    HButtons->addWidget(B);
  HButtons->addStretch();
  H->addLayout(HButtons);
  tvHierarchy = new QTreeWidget(tsHierarchy);
  tvHierarchy->setHeaderHidden(true);
  H->addWidget(tvHierarchy);
  PageControl->addTab(tsHierarchy, "Иерархия внешних условий");
  pmAdd = new QMenu(this);
  connect(pmAdd->addAction("Идентификатор"), &QAction::triggered, this,
          [this] { btnAddNumberClick(); });
  connect(pmAdd->addAction("Радио группу"), &QAction::triggered, this,
          [this] { btnAddRadioGroupClick(); });
  pmAdd->addSeparator();
  miProfiles = pmAdd->addAction("Профили");
  miPath = pmAdd->addAction("Неровности");
  miTrackType = pmAdd->addAction("Типы пути");
  connect(miProfiles, &QAction::triggered, this, [this] { miProfilesClick(); });
  connect(miPath, &QAction::triggered, this, [this] { miPathClick(); });
  connect(miTrackType, &QAction::triggered, this, [this] { miTrackTypeClick(); });
  connect(btnAddSmth, &QToolButton::clicked, this,
          [this] { pmAdd->popup(btnAddSmth->mapToGlobal(btnAddSmth->rect().bottomLeft())); });
  connect(btnEdit, &QToolButton::clicked, this, [this] { EditHierarchicalElementExecute(); });
  connect(btnDelete, &QToolButton::clicked, this, [this] { DeleteHierarchicalElementExecute(); });
  connect(btnLevelUp, &QToolButton::clicked, this, [this] { btnLevelUpClick(); });
  connect(btnLevelDown, &QToolButton::clicked, this, [this] { btnLevelDownClick(); });
  connect(btnOpenList, &QToolButton::clicked, this, [this] { btnOpenListClick(); });
  connect(btnSaveAsList, &QToolButton::clicked, this, [this] { btnSaveAsListClick(); });
  connect(btnOpen, &QToolButton::clicked, this, [this] { btnOpenClick(); });
  connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });

  tsExperimentTree = new QWidget;
  auto* E = new QVBoxLayout(tsExperimentTree);
  auto* Split = new QSplitter(Qt::Vertical, tsExperimentTree);
  tvExperiments = new QTreeWidget(Split);
  tvExperiments->setHeaderHidden(true);
  lvExperiments = new QTreeWidget(Split);
  lvExperiments->setRootIsDecorated(false);
  lvExperiments->setSelectionBehavior(QAbstractItemView::SelectRows);
  E->addWidget(Split);
  PageControl->addTab(tsExperimentTree, "Дерево внешних условий");
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int I) { PageControlChange(I); });

  PopupMenuExpTree = new QMenu(this);
  // An action group is exclusive by default, so checking one of the two items unchecks the other.
  auto* OnOff = new QActionGroup(PopupMenuExpTree);
  miEnabled = PopupMenuExpTree->addAction("Включен");
  miDisabled = PopupMenuExpTree->addAction("Выключен");
  for (QAction* A : {miEnabled, miDisabled}) {
    A->setCheckable(true);
    OnOff->addAction(A);
  }
  connect(miEnabled, &QAction::triggered, this, [this] { miEnabledClick(); });
  connect(miDisabled, &QAction::triggered, this, [this] { miDisabledClick(); });
  tvExperiments->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tvExperiments, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    // The popup is prepared by hand before it opens, so that its check mark reflects the current
    // node.
    if (!FTemplate || FTemplate->ReadOnly) return;
    PopupMenuExpTreePopup();
    PopupMenuExpTree->popup(tvExperiments->viewport()->mapToGlobal(At));
  });
  PopupMenuHierarchy = new QMenu(this);
  EditHierarchicalElement = PopupMenuHierarchy->addAction("Редактировать");
  // These shortcuts show the keys in the menu. The menu is only popped up and is attached to no
  // widget, so it is the key filter installed below that makes Enter and Del work in the tree.
  EditHierarchicalElement->setShortcut(QKeySequence(Qt::Key_Return));
  DeleteHierarchicalElement = PopupMenuHierarchy->addAction("Удалить");
  DeleteHierarchicalElement->setShortcut(QKeySequence(Qt::Key_Delete));
  connect(EditHierarchicalElement, &QAction::triggered, this,
          [this] { EditHierarchicalElementExecute(); });
  connect(DeleteHierarchicalElement, &QAction::triggered, this,
          [this] { DeleteHierarchicalElementExecute(); });
  // The filter is a child of the tree it watches and is deleted with it.
  tvHierarchy->installEventFilter(
      new TConditionKeys(tvHierarchy, EditHierarchicalElement, DeleteHierarchicalElement));
  tvHierarchy->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tvHierarchy, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    if (!FTemplate || FTemplate->ReadOnly) return;
    PopupMenuHierarchy->popup(tvHierarchy->viewport()->mapToGlobal(At));
  });

  PanelBottom = new QWidget(this);
  auto* Bottom = new QHBoxLayout(PanelBottom);
  Bottom->addStretch();
  btnClose = new QPushButton("Закрыть", PanelBottom);
  Bottom->addWidget(btnClose);
  Outer->addWidget(PanelBottom);
  connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
  connect(lvExperiments, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* I) { lvExperimentsChange(I); });
  PageControl->setCurrentIndex(0);
}

// Keeps a plain pointer and never deletes the template, so the caller must keep it alive while it
// is set here. Null is allowed and empties the views.
void TFormExternalConditionsTemplate::SetTemplate(TExternalConditionsTemplate* Template) {
  FTemplate = Template;
  RefreshAll();
}

void TFormExternalConditionsTemplate::RefreshAll() {
  FillHierarchy();
  FillExperimentTree();
  FillExperimentList();
}

// Top-level rows are made in the order of Conditions, and this must stay so: editing, deleting and
// moving use the row index as the index into Conditions.
void TFormExternalConditionsTemplate::FillHierarchy() {
  tvHierarchy->clear();
  if (!FTemplate) return;
  for (int32_t i = 0; i < FTemplate->Conditions.Count(); ++i)
    AddConditionNode(FTemplate->Conditions.Items(i));
}

// Appends at the end, so for a new condition it fits only when that condition is also last in
// Conditions.
void TFormExternalConditionsTemplate::AddConditionNode(TCustomConditionItem& Item) {
  auto* Top = new QTreeWidgetItem(tvHierarchy, {QString::fromStdString(Item.Name)});
  Top->setData(0, ConditionRole, QVariant::fromValue(static_cast<void*>(&Item)));
  for (int32_t j = 0; j < Item.ValueCount(); ++j)
    new QTreeWidgetItem(Top, {QString::fromStdString(Item.ValueText(j))});
}

void TFormExternalConditionsTemplate::FillExperimentTree() {
  tvExperiments->clear();
  if (!FTemplate) return;
  // Held in a std::function so that the lambda can call itself. A null Parent puts the root at the
  // top level; each child is then added below the item of its parent node.
  std::function<void(TmvcCustomNode&, QTreeWidgetItem*)> Add = [&](TmvcCustomNode& N,
                                                                   QTreeWidgetItem* Parent) {
    auto* I = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(tvExperiments);
    I->setText(0, QString::fromStdString(N.Caption));
    I->setData(0, NodeRole, QVariant::fromValue(static_cast<void*>(&N)));
    // The pictures: enabled / disabled, inner node / experiment.
    const bool Leaf = N.IsLeaf() && &N != &FTemplate->Root;
    // The image index is 0 for an enabled inner node, 1 for a disabled one, 2 for an enabled
    // experiment and 3 for a disabled one. A root without children counts as an inner node, so an
    // empty template shows no experiment picture.
    I->setIcon(0, dmOptimization().AlternativeTreeImage((Leaf ? 2 : 0) + (N.Enabled() ? 0 : 1)));
    for (auto& C : N.Children) Add(*C, I);
  };
  Add(FTemplate->Root, nullptr);
  tvExperiments->expandAll();
}

// Setting texts and check states on inserted rows emits itemChanged, which would reach
// lvExperimentsChange as if the user had clicked. FFilling stays set for the whole refill to stop
// that.
void TFormExternalConditionsTemplate::FillExperimentList() {
  FFilling = true;
  lvExperiments->clear();
  if (FTemplate) {
    QStringList Header{QString::fromStdString(LoadString(TextNumberColumnTemplateForm))};
    for (int32_t i = 0; i < FTemplate->Conditions.Count(); ++i)
      Header << QString::fromStdString(FTemplate->Conditions.Items(i).Name);
    lvExperiments->setColumnCount(int(Header.size()));
    lvExperiments->setHeaderLabels(Header);
    int32_t Number = 0;
    // Walks depth first and makes rows for leaves only, so the numbers follow the order of the
    // tree. Disabled experiments are numbered too, hence switching one off does not renumber the
    // others.
    std::function<void(TmvcCustomNode&)> Add = [&](TmvcCustomNode& N) {
      if (!N.IsLeaf()) {
        for (auto& C : N.Children) Add(*C);
        return;
      }
      // A childless root is a leaf by structure but no experiment, so an empty tree gives an empty
      // list.
      if (&N == &FTemplate->Root) return;
      auto* I = new QTreeWidgetItem(lvExperiments);
      I->setText(0, QString::number(++Number));
      // Row[c] is the value index chosen for condition c. Column 0 holds the number and check box,
      // so condition c goes to column c + 1: with Row = {1, 0}, column 1 shows the second value of
      // the first condition and column 2 the first value of the second.
      for (size_t c = 0; c < N.Row.size(); ++c)
        I->setText(int(c) + 1, QString::fromStdString(
                                   FTemplate->Conditions.Items(int32_t(c)).ValueText(N.Row[c])));
      I->setFlags((I->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
      I->setCheckState(0, N.Enabled() ? Qt::Checked : Qt::Unchecked);
      I->setData(0, NodeRole, QVariant::fromValue(static_cast<void*>(&N)));
    };
    Add(FTemplate->Root);
  }
  FFilling = false;
}

// The rebuild is put off until the experiment tab is opened, so a series of edits costs one
// rebuild.
void TFormExternalConditionsTemplate::PageControlChange(int Index) {
  if (Index != 1 || !FTemplate || FTemplate->TreeUpToDate) return;
  // Read before RebuildTree, because the notice is about switched-off experiments in the old tree.
  const bool SomeDisabled = FTemplate->Root.HasDisabledLeaf();
  FTemplate->RebuildTree();
  // Both views hold pointers to nodes of the tree just rebuilt, so they must be refilled before
  // anything reads NodeRole again.
  FillExperimentTree();
  FillExperimentList();
  if (SomeDisabled)
    LoggedMessageDlg(LoadString(TextTreeRebuiltTemplateForm), mtInformation, TMsgDlgButtons{mbOK});
}

// itemChanged reports any change of a row, not only a click on its box, so the check state is
// compared with the node and nothing happens when they agree.
void TFormExternalConditionsTemplate::lvExperimentsChange(QTreeWidgetItem* Item) {
  TmvcCustomNode* N = NodeOf(Item);
  if (FFilling || !N || !FTemplate) return;
  const bool Checked = Item->checkState(0) == Qt::Checked;
  if (FTemplate->ReadOnly) {
    // While read-only, the click has already changed the box, so it is set back from the node; the
    // flag keeps this correction from calling the handler again.
    FFilling = true;
    Item->setCheckState(0, N->Enabled() ? Qt::Checked : Qt::Unchecked);
    FFilling = false;
    return;
  }
  if (Checked != N->Enabled()) SetNodeEnabled(*N, Checked);
}

// Both views are refilled because a change at an inner node can alter the picture and check box of
// many experiments. Refilling clears the widgets, so item pointers taken before this call are dead
// after it, while node pointers remain usable.
void TFormExternalConditionsTemplate::SetNodeEnabled(TmvcCustomNode& Node, bool Flag) {
  Node.SetEnabled(Flag);
  FillExperimentTree();
  FillExperimentList();
  if (FTemplate) FTemplate->SetModified(true);
}

// Shared by the add commands, which differ only in the item type T. The item enters Conditions
// before the editor opens, and gets its row only once accepted.
template <class T>
void TFormExternalConditionsTemplate::AddCondition() {
  if (!FTemplate) return;
  T* Item = FTemplate->Conditions.Add<T>();
  Item->ItemKind = FTemplate->ItemKind;
  // A cancelled editor takes the new item out again and returns before the template is marked
  // modified. Without an editor the item is accepted with its initial values.
  if (EditItem && !EditItem(*Item)) {
    FTemplate->Conditions.Remove(Item);
    return;
  }
  AddConditionNode(*Item);
  FTemplate->TreeUpToDate = false;
  FTemplate->SetModified(true);
}

void TFormExternalConditionsTemplate::btnAddNumberClick() { AddCondition<TNumberConditionItem>(); }
void TFormExternalConditionsTemplate::btnAddRadioGroupClick() {
  AddCondition<TRadioGroupConditionItem>();
}
void TFormExternalConditionsTemplate::miProfilesClick() { AddCondition<TProfileConditionItem>(); }
void TFormExternalConditionsTemplate::miPathClick() { AddCondition<TTrackProfileConditionItem>(); }
void TFormExternalConditionsTemplate::miTrackTypeClick() {
  AddCondition<TTrackTypeConditionItem>();
}

// Climbs from a value row to its condition, so selecting the third value of the second condition
// gives 1. Returns -1 when nothing is selected.
int32_t TFormExternalConditionsTemplate::SelectedCondition() const {
  QTreeWidgetItem* I = tvHierarchy->currentItem();
  while (I && I->parent()) I = I->parent();
  return I ? tvHierarchy->indexOfTopLevelItem(I) : -1;
}

void TFormExternalConditionsTemplate::EditHierarchicalElementExecute() {
  const int32_t i = SelectedCondition();
  if (!FTemplate || i < 0) return;
  TCustomConditionItem& Item = FTemplate->Conditions.Items(i);
  // Cancelling leaves the row, the tree state and the modified mark untouched.
  if (EditItem && !EditItem(Item)) return;
  QTreeWidgetItem* Top = tvHierarchy->topLevelItem(i);
  Top->setText(0, QString::fromStdString(Item.Name));
  // The number of values may have changed, so all value rows are replaced. takeChildren only
  // detaches them, which is why they are deleted here.
  qDeleteAll(Top->takeChildren());
  for (int32_t j = 0; j < Item.ValueCount(); ++j)
    new QTreeWidgetItem(Top, {QString::fromStdString(Item.ValueText(j))});
  FTemplate->TreeUpToDate = false;
  FTemplate->SetModified(true);
}

void TFormExternalConditionsTemplate::DeleteHierarchicalElementExecute() {
  const int32_t i = SelectedCondition();
  if (!FTemplate || i < 0) return;
  FTemplate->Conditions.Remove(&FTemplate->Conditions.Items(i));
  // takeTopLevelItem hands the row over to the caller; deleting it also deletes its value rows.
  // Index i is still right because the widget has not changed since it was computed.
  delete tvHierarchy->takeTopLevelItem(i);
  FTemplate->SetModified(true);
}

// Moves only when a condition row itself is current; a value row or the first condition does
// nothing.
void TFormExternalConditionsTemplate::btnLevelUpClick() {
  QTreeWidgetItem* I = tvHierarchy->currentItem();
  if (!FTemplate || !I || I->parent()) return;
  const int i = tvHierarchy->indexOfTopLevelItem(I);
  if (i < 1) return;
  FTemplate->Conditions.Move(i, i - 1);
  // The row is taken out before it is inserted. From A, B, C with i = 2, taking C leaves A, B, and
  // inserting at 1 gives A, C, B.
  tvHierarchy->insertTopLevelItem(i - 1, tvHierarchy->takeTopLevelItem(i));
  tvHierarchy->setCurrentItem(I);
}

void TFormExternalConditionsTemplate::btnLevelDownClick() {
  QTreeWidgetItem* I = tvHierarchy->currentItem();
  if (!FTemplate || !I || I->parent()) return;
  const int i = tvHierarchy->indexOfTopLevelItem(I);
  if (i < 0 || i + 1 >= tvHierarchy->topLevelItemCount()) return;
  FTemplate->Conditions.Move(i, i + 1);
  // The target index counts after the removal, so i + 1 is one step down. From A, B, C with i = 0,
  // taking A leaves B, C, and inserting at 1 gives B, A, C.
  tvHierarchy->insertTopLevelItem(i + 1, tvHierarchy->takeTopLevelItem(i));
  // Taking the row out moved the current item elsewhere; setting it back lets repeated clicks
  // carry the same condition further.
  tvHierarchy->setCurrentItem(I);
}

void TFormExternalConditionsTemplate::btnOpenClick() {
  if (FTemplate && OpenTemplateWithDialog(*FTemplate, this)) RefreshAll();
}

void TFormExternalConditionsTemplate::btnSaveClick() {
  if (FTemplate) SaveTemplateWithDialog(*FTemplate, this);
}

void TFormExternalConditionsTemplate::btnOpenListClick() {
  if (FTemplate && OpenConditionListWithDialog(FTemplate->Conditions, this)) FillHierarchy();
}

void TFormExternalConditionsTemplate::btnSaveAsListClick() {
  if (FTemplate) SaveConditionListWithDialog(FTemplate->Conditions, this);
}

void TFormExternalConditionsTemplate::PopupMenuExpTreePopup() {
  const TmvcCustomNode* N = NodeOf(tvExperiments->currentItem());
  miEnabled->setVisible(N);
  miDisabled->setVisible(N);
  // setChecked does not emit triggered, so preparing the menu never switches a node.
  if (N) (N->Enabled() ? miEnabled : miDisabled)->setChecked(true);
}

void TFormExternalConditionsTemplate::miEnabledClick() {
  if (TmvcCustomNode* N = NodeOf(tvExperiments->currentItem());
      N && FTemplate && !FTemplate->ReadOnly)
    SetNodeEnabled(*N, true);
}

void TFormExternalConditionsTemplate::miDisabledClick() {
  if (TmvcCustomNode* N = NodeOf(tvExperiments->currentItem());
      N && FTemplate && !FTemplate->ReadOnly)
    SetNodeEnabled(*N, false);
}

// Saving the whole template stays possible, so btnSave is not in the list. The flag is also stored
// in the template, where the context menus and check boxes look it up; call this after
// SetTemplate, as without a template only the controls change.
void TFormExternalConditionsTemplate::SetReadOnly(bool Flag) {
  for (QToolButton* B : {btnAddSmth, btnEdit, btnDelete, btnOpenList, btnSaveAsList, btnLevelUp,
                         btnLevelDown, btnOpen})
    B->setEnabled(!Flag);
  EditHierarchicalElement->setEnabled(!Flag);
  DeleteHierarchicalElement->setEnabled(!Flag);
  if (FTemplate) FTemplate->ReadOnly = Flag;
}

// Without a panel the form opens as its own window. Otherwise PanelMain moves into Panel, which
// then owns it, and the close button stays behind. The form must outlive its use there, because
// the connections end when it is destroyed.
void TFormExternalConditionsTemplate::ShowIn(QWidget* Panel) {
  if (!Panel) {
    show();
    return;
  }
  PanelMain->setParent(Panel);
  if (!Panel->layout()) new QVBoxLayout(Panel);
  Panel->layout()->addWidget(PanelMain);
  // setParent hides a widget, so the panel has to be shown again.
  PanelMain->show();
}
