/*
 * Ties a criterion to a condition and value index of the hierarchy's template and shows the pair
 * as text. The constructor only builds the widgets; Show fills the labels from the criterion.
 * Setting a restriction runs in two steps: the button handler turns the template's conditions into
 * a string list and shows a picker, and ElemPicked later writes the choice and frees the list. The
 * picker and the list thus outlive the click, and the form has to clear them away itself.
 */
#include "optimisation/hierarchy/ui/mvcExCRestrictionForm.h"
#include "platform/QtText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "apps/common/ui/ElemListFrm.h"
#include "foundation/LangTable.h"
#include "multivariant/ExternalTemplate.h"
#include "optimisation/hierarchy/Hierarchy.h"

namespace {
// Points into the template, so the caller must not free it. It is null when the hierarchy has no
// template, which callers test before use.
const TConditionList* ConditionsOf(const TnewHierarchicalNode* C) {
  const TExternalConditionsTemplate* T = C->Hierarchy()->Template;
  return T != nullptr ? &T->Conditions : nullptr;
}
}  // namespace

TFormExCRestriction::TFormExCRestriction(TnewHierarchicalNode* ACriterion, QWidget* Parent)
    : QDialog(Parent), Criterion(ACriterion) {
  setWindowTitle("Ограничение по внешним условиям");
  LabelCriterionName = new QLabel(this);
  LabelExCRestriction = new QLabel(this);
  auto* Panel1 = new QLabel(
      "Учитывать данный критерий в иерархии только в случае реализации указанного внешнего "
      "условия",
      this);
  Panel1->setWordWrap(true);
  Panel1->setFrameShape(QFrame::StyledPanel);
  btnSetRestriction = new QPushButton("Установить", this);
  btnSetRestriction->setToolTip("Установить ограничение");
  btnClearRestriction = new QPushButton("Сбросить", this);
  btnClearRestriction->setToolTip("Сбросить ограничение");
  btnClose = new QPushButton("Закрыть", this);
  auto* Grid = new QGridLayout;
  Grid->addWidget(new QLabel("Критерий:", this), 0, 0);
  Grid->addWidget(LabelCriterionName, 0, 1);
  Grid->addWidget(new QLabel("Внешнее условие:", this), 1, 0);
  Grid->addWidget(LabelExCRestriction, 1, 1);
  Grid->setColumnStretch(1, 1);
  auto* Buttons = new QHBoxLayout;
  Buttons->addWidget(btnSetRestriction);
  Buttons->addWidget(btnClearRestriction);
  Buttons->addStretch(1);
  Buttons->addWidget(btnClose);
  auto* Main = new QVBoxLayout(this);
  Main->addLayout(Grid);
  Main->addWidget(Panel1);
  Main->addLayout(Buttons);
  connect(btnSetRestriction, &QPushButton::clicked, this, [this] { btnSetRestrictionClick(); });
  connect(btnClearRestriction, &QPushButton::clicked, this, [this] { btnClearRestrictionClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { accept(); });
}

TFormExCRestriction::~TFormExCRestriction() {
  // The picker's callbacks belong to this form, so they are dropped before it is deleted. The list
  // is freed after the picker that was given it.
  if (Picker) {
    Picker->OnPick = nullptr;
    Picker->OnPickerClose = nullptr;
    delete Picker.data();
  }
  FreeElemList(FList);
}

std::string TFormExCRestriction::RestrictionText(int32_t Condition, int32_t Value) const {
  const TConditionList* L = ConditionsOf(Criterion);
  // A condition index past the list also reads as no restriction: with two conditions, index 2
  // gives the text and never reaches ValueText.
  if (Condition == -1 || Value == -1 || L == nullptr || Condition >= L->Count())
    return LoadString(TextNoRestriction);
  return L->ValueText(Condition, Value);
}

void TFormExCRestriction::Show() {
  LabelCriterionName->setText(Q(Criterion->Name()));
  LabelExCRestriction->setText(Q(RestrictionText(Criterion->ExcIndex(), Criterion->ExcSubIndex())));
}

void TFormExCRestriction::btnSetRestrictionClick() {
  const TConditionList* L = ConditionsOf(Criterion);
  if (L == nullptr) return;
  // A picker left from an earlier click goes first, since it was given the list freed on the next
  // line.
  if (Picker) delete Picker.data();
  FreeElemList(FList);
  FList = new TStringList;
  FList->Add(LoadString(TextAllExperiments) + "$");
  for (int32_t i = 0; i < L->Count(); ++i) {
    auto* Values = new TStringList;
    const TCustomConditionItem& C = L->Items(i);
    for (int32_t v = 0; v < C.ValueCount(); ++v) Values->Add(L->ValueText(i, v) + "#");
    FList->AddBranch(C.GetName(), Values);
  }
  Picker = new TElemListFrm(nullptr);
  // A pick of the root or of a condition closes the picker as well.
  Picker->PickBranches = true;
  Picker->OnPick = [this](QTreeWidget* Sender, bool& Close) {
    ElemPicked(Sender->currentItem());
    Close = false;  // closed by ElemPicked
  };
  Picker->SetList(FList);
  const QPoint P = btnSetRestriction->mapToGlobal(QPoint(0, 0));
  Picker->PlaceAt(P.x() - 2, P.y());
  Picker->show();
}

void TFormExCRestriction::ElemPicked(QTreeWidgetItem* Node) {
  // Only a node with a parent and a grandparent but nothing above is a value. Its row numbers
  // become the indices, so the tree must keep the order in which the list was built: the third
  // value of the second condition stores sub-index 2 and index 1.
  if (Node != nullptr && Node->parent() != nullptr && Node->parent()->parent() != nullptr &&
      Node->parent()->parent()->parent() == nullptr) {
    QTreeWidgetItem* Condition = Node->parent();
    Criterion->SetExcSubIndex(Condition->indexOfChild(Node));
    Criterion->SetExcIndex(Condition->parent()->indexOfChild(Condition));
    LabelExCRestriction->setText(
        Q(RestrictionText(Criterion->ExcIndex(), Criterion->ExcSubIndex())));
  }
  // The picker may be running this from its own pick event: it is only
  // closed here, never cleared.
  if (Picker) {
    // The picker object still exists after close, so it must let go of the list that is freed
    // below.
    Picker->ElemList = nullptr;
    Picker->close();
  }
  FreeElemList(FList);
}

void TFormExCRestriction::btnClearRestrictionClick() {
  // Both numbers go to -1, the pair that RestrictionText shows as no restriction.
  Criterion->SetExcSubIndex(-1);
  Criterion->SetExcIndex(-1);
  LabelExCRestriction->setText(Q(LoadString(TextNoRestriction)));
}
