/*
 * Edits the scales of one criterion: a list on the left, the selected scale's editor on the right.
 * Each scale gets its own TNewFormScale on first showing, kept in FEditors, and only its PanelMain
 * is moved into the dialog and back. Most controls write to the scale at once, but the two limits
 * wait for Apply, so leaving a row or closing first goes through ApplyCurrent, which can refuse.
 * CurrentIndex names the scale on show and must stay in step with the list's row. ScaleList has to
 * be set before Init.
 */
#include "optimisation/hierarchy/ui/newahp_FormAutomaticCriterion.h"
#include "platform/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "platform/Text.h"
#include "sim/solvers/ui/RadioGroup.h"

namespace {
bool ReadNumber(const QLineEdit* Edit, double& Value) {
  QString T = Edit->text().trimmed();
  T.replace(',', '.');
  bool Ok = false;
  Value = T.toDouble(&Ok);
  return Ok && std::isfinite(Value);
}
}  // namespace

// ---------------------------------------------------------------------------
// Scale dialog

TNewFormScale::TNewFormScale(QWidget* Parent) : QWidget(Parent) {
  // All controls sit on PanelMain rather than on the form itself, so that the criterion dialog can
  // take this one panel into its own layout.
  PanelMain = new QWidget(this);
  auto* Top = new QHBoxLayout;
  Top->addWidget(new QLabel("Функционал", PanelMain));
  cbFunctionals = new QComboBox(PanelMain);
  Top->addWidget(cbFunctionals, 1);
  rgEstimationMode = new TRadioGroup(
      "Способ оценки целевой функции",
      {"Непосредственно по значению функционала", "При помощи функции принадлежности"}, PanelMain);
  gbLimits = new QGroupBox("Границы приемлемых значений функционала", PanelMain);
  CalcEditA = new QLineEdit(gbLimits);
  CalcEditA->setToolTip("Левая граница диапазона");
  CalcEditB = new QLineEdit(gbLimits);
  CalcEditB->setToolTip("Правая граница диапазона");
  auto* Limits = new QGridLayout(gbLimits);
  Limits->addWidget(new QLabel("Левая", gbLimits), 0, 0);
  Limits->addWidget(new QLabel("Правая", gbLimits), 0, 2);
  Limits->addWidget(CalcEditA, 1, 0);
  Limits->addWidget(new QLabel("...", gbLimits), 1, 1);
  Limits->addWidget(CalcEditB, 1, 2);
  PanelFunctinonalParameter = new QWidget(PanelMain);
  chkChangeSign = new QCheckBox("Менять знак", PanelFunctinonalParameter);
  chkChangeSign->setToolTip("Включите при решении задач минимизации");
  auto* Explanation = new QLabel(
      "Инструмент предназначен для решения задач максимизации целевой функции. Если решается "
      "задача минимизации выбранного функционала, то необходимо включить флажок \"Менять знак\"",
      PanelFunctinonalParameter);
  Explanation->setWordWrap(true);
  auto* Param = new QVBoxLayout(PanelFunctinonalParameter);
  Param->addWidget(Explanation);
  Param->addWidget(chkChangeSign);
  Param->addStretch(1);
  gbFunctionType = new QGroupBox("Вид функции принадлежности", PanelMain);
  FFunctionGroup = new QButtonGroup(this);
  FFunctionGroup->setExclusive(true);
  auto* Kinds = new QGridLayout(gbFunctionType);
  for (int i = 0; i < 9; ++i) {
    btnF[i] = new QToolButton(gbFunctionType);
    btnF[i]->setText(QString::number(i + 1));
    btnF[i]->setCheckable(true);
    btnF[i]->setMinimumSize(36, 36);
    // Button ids run from 1 to 9 and equal the function kind, leaving 0 for no function. The fifth
    // button (i = 4) gets id 5 and sits in row 1, column 1.
    FFunctionGroup->addButton(btnF[i], i + 1);
    Kinds->addWidget(btnF[i], i / 3, i % 3);
  }
  auto* Main = new QVBoxLayout(PanelMain);
  Main->addLayout(Top);
  Main->addWidget(rgEstimationMode);
  Main->addWidget(gbLimits);
  Main->addWidget(PanelFunctinonalParameter, 1);
  Main->addWidget(gbFunctionType, 1);
  (new QVBoxLayout(this))->addWidget(PanelMain);

  // textActivated, clicked and idClicked come from the user's actions only, so the values set by
  // Fill are not written back to the scale through them.
  connect(cbFunctionals, &QComboBox::textActivated, this, [this] { cbFunctionalsChange(); });
  rgEstimationMode->OnClick = [this] { rgEstimationModeClick(); };
  connect(chkChangeSign, &QCheckBox::clicked, this, [this] { chkChangeSignClick(); });
  connect(FFunctionGroup, &QButtonGroup::idClicked, this, [this](int Id) { btnFClick(Id); });
  connect(CalcEditA, &QLineEdit::returnPressed, this, [this] { Apply(); });
  connect(CalcEditB, &QLineEdit::returnPressed, this, [this] { Apply(); });
}

void TNewFormScale::Fill() {
  if (Scale == nullptr) return;
  FFilling = true;
  cbFunctionals->clear();
  for (const std::string& N : Functionals) cbFunctionals->addItem(Q(N));
  // Stays -1, an empty choice, when the scale's functional is not among those offered.
  int Found = -1;
  for (size_t i = 0; i < Functionals.size(); ++i)
    if (Functionals[i] == Scale->FunctionalName()) Found = int(i);
  cbFunctionals->setCurrentIndex(Found);
  ShowMode();
  CalcEditA->setText(Q(FormatGeneral(Scale->A(), 15)));
  CalcEditB->setText(Q(FormatGeneral(Scale->B(), 15)));
  ShowFunctionButtons();
  chkChangeSign->setChecked(Scale->ChangeSign());
  FFilling = false;
}

void TNewFormScale::ShowMode() {
  const int Mode = Scale->EstimationMode();
  // Modes 0 and 1 match the two radio items; a higher mode selects neither. The limits and
  // function kinds belong to mode 1, and every other mode shows the sign panel instead.
  rgEstimationMode->SetItemIndex(Mode <= 1 ? Mode : -1);
  gbLimits->setVisible(Mode == 1);
  gbFunctionType->setVisible(Mode == 1);
  PanelFunctinonalParameter->setVisible(Mode != 1);
}

void TNewFormScale::ShowFunctionButtons() {
  const TAnaliticEstimationFunction* F = Scale->EstimationFunction();
  const int Kind = F != nullptr ? int(F->Kind) : 0;
  // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
  // while the states are set. Without this, kind 0 could not clear the last choice.
  FFunctionGroup->setExclusive(false);
  for (int i = 0; i < 9; ++i) btnF[i]->setChecked(i + 1 == Kind);
  FFunctionGroup->setExclusive(true);
}

void TNewFormScale::cbFunctionalsChange() {
  if (FFilling || Scale == nullptr) return;
  Scale->SetFunctionalName(cbFunctionals->currentText().toStdString());
  if (OnFunctionalChange) OnFunctionalChange();
}

void TNewFormScale::rgEstimationModeClick() {
  // With no item selected the index is -1, which the cast below would turn into mode 255.
  if (Scale == nullptr || rgEstimationMode->ItemIndex() < 0) return;
  Scale->SetEstimationMode(uint8_t(rgEstimationMode->ItemIndex()));
  ShowMode();
}

void TNewFormScale::chkChangeSignClick() {
  if (Scale != nullptr) Scale->SetChangeSign(chkChangeSign->isChecked());
}

void TNewFormScale::btnFClick(int32_t Tag) {
  if (Scale == nullptr) return;
  Scale->SetEstimationFunction(CreateEstimationFunction(Tag));
  // The buttons are set again from the scale, so they show the function it now holds.
  ShowFunctionButtons();
}

bool TNewFormScale::Apply() {
  if (Scale == nullptr) return true;
  double A = 0, B = 0;
  // Both limits must be numbers and the left strictly less: 2 and 3 pass, 2 and 2 do not. Neither
  // is stored until both pass, so a refusal leaves the scale's old range whole.
  if (!ReadNumber(CalcEditA, A) || !ReadNumber(CalcEditB, B) || !(A < B)) {
    LoggedMessageDlg(LoadString(TextBadRange), mtError, TMsgDlgButtons{mbOK});
    CalcEditA->setFocus();
    return false;
  }
  Scale->SetA(A);
  Scale->SetB(B);
  return true;
}

// ---------------------------------------------------------------------------
// Criterion dialog

TNewFormAutoCriterion::TNewFormAutoCriterion(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("Критерий");
  auto* PanelLeft = new QWidget;
  btnAddFunctional = new QToolButton(PanelLeft);
  btnAddFunctional->setText("+");
  btnAddFunctional->setToolTip("Добавить функционал");
  btnDeleteFunctional = new QToolButton(PanelLeft);
  btnDeleteFunctional->setText("−");
  btnDeleteFunctional->setToolTip("Удалить функционал");
  btnSetWeights = new QToolButton(PanelLeft);
  btnSetWeights->setText("%");
  btnSetWeights->setToolTip("Назначить веса функционалам");
  ListView = new QListWidget(PanelLeft);
  auto* PanelTopBtns = new QHBoxLayout;
  for (QToolButton* B : {btnAddFunctional, btnDeleteFunctional, btnSetWeights})
    PanelTopBtns->addWidget(B);
  PanelTopBtns->addStretch(1);
  auto* Left = new QVBoxLayout(PanelLeft);
  Left->addLayout(PanelTopBtns);
  Left->addWidget(ListView, 1);
  PanelRight = new QWidget;
  LabelNoScale = new QLabel("Нет ни одного функционала...", PanelRight);
  LabelNoScale->setAlignment(Qt::AlignCenter);
  (new QVBoxLayout(PanelRight))->addWidget(LabelNoScale);
  auto* Splitter1 = new QSplitter(this);
  Splitter1->addWidget(PanelLeft);
  Splitter1->addWidget(PanelRight);
  Splitter1->setStretchFactor(1, 1);
  btnClose = new QPushButton("Закрыть", this);
  // Enter in a range field applies the range; it must not press "Закрыть".
  btnClose->setAutoDefault(false);
  auto* Bottom = new QHBoxLayout;
  Bottom->addStretch(1);
  Bottom->addWidget(btnClose);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(Splitter1, 1);
  Main->addLayout(Bottom);
  resize(640, 420);

  connect(btnAddFunctional, &QToolButton::clicked, this, [this] { btnAddFunctionalClick(); });
  connect(btnDeleteFunctional, &QToolButton::clicked, this, [this] { btnDeleteFunctionalClick(); });
  connect(btnSetWeights, &QToolButton::clicked, this, [this] { btnSetWeightsClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  // Delete in the list deletes the selected scale.
  auto* DeleteKey = new QShortcut(QKeySequence(Qt::Key_Delete), ListView);
  DeleteKey->setContext(Qt::WidgetShortcut);
  connect(DeleteKey, &QShortcut::activated, this, [this] { btnDeleteFunctionalClick(); });
  connect(ListView, &QListWidget::currentRowChanged, this, [this](int Row) {
    // The list has already moved when this runs. If the current limits are refused, the row is put
    // back with signals blocked, so that the return does not start another selection.
    if (Row != CurrentIndex && !SelectRow(Row)) {
      const QSignalBlocker Quiet(ListView);
      ListView->setCurrentRow(CurrentIndex);
    }
  });
}

TNewFormAutoCriterion::~TNewFormAutoCriterion() {
  // The panel on show is a child of PanelRight. It goes back to its editor so that the two are
  // destroyed together, which needs ScaleList to be still alive here.
  if (ScaleList != nullptr && CurrentIndex >= 0 && CurrentIndex < ScaleList->Count())
    ReleaseEditor(ScaleList->Items(CurrentIndex));
}

void TNewFormAutoCriterion::Init() {
  Changed = false;
  setWindowTitle(Q(ScaleList->Name()));
  RefreshList();
  // Selecting the row opens the first editor through the currentRowChanged handler.
  if (ListView->count() > 0) ListView->setCurrentRow(0);
}

void TNewFormAutoCriterion::RefreshList() {
  // Rows are rewritten in place to keep the selection, and surplus ones are cut from the end:
  // three rows for two scales get two new texts and lose the third. Blocked signals keep this from
  // switching editors.
  const QSignalBlocker Quiet(ListView);
  for (int32_t i = 0; i < ScaleList->Count(); ++i) {
    const std::string Caption = ScaleList->Items(i)->Caption();
    if (i < ListView->count())
      ListView->item(i)->setText(Q(Caption));
    else
      ListView->addItem(Q(Caption));
  }
  while (ListView->count() > ScaleList->Count()) delete ListView->takeItem(ListView->count() - 1);
}

// Null for an index outside the list and for a scale whose editor has not been made yet.
TNewFormScale* TNewFormAutoCriterion::Editor(int32_t Index) const {
  if (ScaleList == nullptr || Index < 0 || Index >= ScaleList->Count()) return nullptr;
  const auto It = FEditors.find(ScaleList->Items(Index));
  return It != FEditors.end() ? It->second.get() : nullptr;
}

void TNewFormAutoCriterion::ShowEditor(TnewCustomScale* Scale) {
  std::unique_ptr<TNewFormScale>& E = FEditors[Scale];
  if (!E) {
    E = std::make_unique<TNewFormScale>();
    E->OnFunctionalChange = [this] {
      Changed = true;
      RefreshList();
    };
  }
  E->Scale = Scale;
  // Asked for at each showing, because the choices in other scales may have changed since the last
  // one.
  E->Functionals = ScaleList->FreeFunctionals(Scale);
  E->Fill();
  // Adding the panel to this layout makes it a child of PanelRight; ReleaseEditor undoes that.
  PanelRight->layout()->addWidget(E->PanelMain);
  E->PanelMain->show();
  LabelNoScale->hide();
}

void TNewFormAutoCriterion::ReleaseEditor(TnewCustomScale* Scale) {
  const auto It = FEditors.find(Scale);
  if (It == FEditors.end()) return;
  PanelRight->layout()->removeWidget(It->second->PanelMain);
  // Changing the parent also hides the panel, and its editor owns it again.
  It->second->PanelMain->setParent(It->second.get());
  LabelNoScale->show();
}

// Switches without applying the limits of the scale being left; SelectRow does that first. An
// index of -1 leaves no editor on show.
void TNewFormAutoCriterion::ShowScale(int32_t Index) {
  if (CurrentIndex >= 0 && CurrentIndex < ScaleList->Count())
    ReleaseEditor(ScaleList->Items(CurrentIndex));
  CurrentIndex = Index;
  if (Index >= 0 && Index < ScaleList->Count()) ShowEditor(ScaleList->Items(Index));
}

bool TNewFormAutoCriterion::ApplyCurrent() {
  TNewFormScale* E = Editor(CurrentIndex);
  return E == nullptr || E->Apply();
}

bool TNewFormAutoCriterion::SelectRow(int32_t Row) {
  if (Row == CurrentIndex) return true;
  // A refusal stops here, before anything has moved, so the old editor stays open for correction.
  if (!ApplyCurrent()) return false;
  ShowScale(Row);
  const QSignalBlocker Quiet(ListView);
  ListView->setCurrentRow(Row);
  return true;
}

void TNewFormAutoCriterion::btnAddFunctionalClick() {
  if (ScaleList->AddScale() != nullptr) {
    RefreshList();
    Changed = true;
  }
  // If the open scale's limits are refused, the new scale stays in the list but is not selected.
  if (ListView->count() > 0) SelectRow(ListView->count() - 1);
}

void TNewFormAutoCriterion::btnDeleteFunctionalClick() {
  const int32_t Row = ListView->currentRow();
  if (Row < 0 || Row >= ScaleList->Count()) return;
  // The first scale's editor in place of this one (none when it is the only one).
  ShowScale(Row == 0 ? (ScaleList->Count() > 1 ? 1 : -1) : 0);
  TnewCustomScale* Gone = ScaleList->Items(Row);
  ReleaseEditor(Gone);
  // The editor goes before its scale, because it holds a pointer to the scale and FEditors is
  // keyed by that pointer.
  FEditors.erase(Gone);
  ScaleList->DeleteScale(Row);
  // Rows after the deleted one move up. Deleting row 0 of three showed scale 1, which is now 0;
  // deleting row 2 showed scale 0, which keeps its number.
  if (CurrentIndex > Row) --CurrentIndex;
  {
    // Taking an item out can move the current row, and the handler would then act on a
    // half-updated list.
    const QSignalBlocker Quiet(ListView);
    delete ListView->takeItem(Row);
    ListView->setCurrentRow(CurrentIndex);
  }
  Changed = true;
  RefreshList();
}

void TNewFormAutoCriterion::btnSetWeightsClick() {
  // Weights are offered only for two or more scales.
  if (ScaleList->Count() > 1 && ScaleList->Weights.Edit()) {
    Changed = true;
    RefreshList();
  }
}

void TNewFormAutoCriterion::btnCloseClick() {
  if (ApplyCurrent()) accept();
}

void TNewFormAutoCriterion::reject() {
  // Esc and the window's close button ask the same as Close.
  if (ApplyCurrent()) QDialog::reject();
}

// The result of exec is not used: edits go straight into List, and Esc does not take them back.
// The caller gets Changed instead, set by adding or deleting a scale, by accepted weights and by a
// change of functional.
bool ExecCriterionDialog(TnewScaleList& List) {
  TNewFormAutoCriterion F;
  F.ScaleList = &List;
  F.Init();
  F.exec();
  return F.Changed;
}
