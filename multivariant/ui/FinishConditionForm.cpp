/*
 * Edits a finish-condition set in place: each change of a control is written to the
 * TFinishConditions behind FSet at once, with no apply step. SetConditions supplies that set,
 * which this code uses but never deletes, so it must outlive its use here. UpdateControls carries
 * data the other way, from the set to the controls, and raises FUpdating so that the signals it
 * causes are not taken for user edits. Variables arrive by drag and drop through the row boxes,
 * which hand the mime data back to the form. PanelMain may live under another parent between
 * ShowIn and Release, while the handlers stay with the form.
 */
#include "multivariant/ui/FinishConditionForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cfloat>

#include "foundation/LangTable.h"
#include "multivariant/ui/dmOptimization.h"
#include "sim/variables/CustomVariable.h"
#include "sim/variables/ui/ExprGrid.h"

namespace {

constexpr int32_t TextToModelTime = 20112;
// A bit mask for GetUsage(): usage 6 passes, as 6 & 2 is 2, while usage 5 gives 0 and is refused.
constexpr uint8_t UsageDrawable = 2;

// The mime data holds the drag object's address as decimal text. The number goes to Find instead
// of being cast to a pointer here; a missing format or text that is no number gives null.
TVXCustomDragObject* DragObjectOfMime(const QMimeData* M) {
  if (!M || !M->hasFormat(TExprForm::DragObjectMime)) return nullptr;
  bool Ok = false;
  const qulonglong A = M->data(TExprForm::DragObjectMime).toULongLong(&Ok);
  return Ok ? TVXCustomDragObject::Find(uintptr_t(A)) : nullptr;
}

// The variable box of a row: read-only text that takes dropped variables.
class TVariableBox : public QLineEdit {
 public:
  TVariableBox(TFormFinishCondition* AForm, int32_t ARow, QWidget* Parent)
      : QLineEdit(Parent), Form(AForm), Row(ARow) {
    setReadOnly(true);
    setAcceptDrops(true);
  }

 protected:
  // Enter and move events ask the same question, so the drop cursor does not change while the drag
  // stays over the box.
  void dragEnterEvent(QDragEnterEvent* E) override {
    if (Form->ComboEditVar0DragOver(E->mimeData()))
      E->acceptProposedAction();
    else
      E->ignore();
  }
  void dragMoveEvent(QDragMoveEvent* E) override {
    if (Form->ComboEditVar0DragOver(E->mimeData()))
      E->acceptProposedAction();
    else
      E->ignore();
  }
  void dropEvent(QDropEvent* E) override {
    Form->ComboEditVar0DragDrop(Row, E->mimeData());
    E->acceptProposedAction();
  }

 private:
  TFormFinishCondition* Form;
  int32_t Row;
};

}  // namespace

TFormFinishCondition::TFormFinishCondition(QWidget* Owner) : QWidget(Owner) {
  setWindowTitle("Условия завершения");
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(0, 0, 0, 0);
  PanelMain = new QWidget(this);
  Outer->addWidget(PanelMain);
  auto* Main = new QVBoxLayout(PanelMain);
  auto* Grid = new QGridLayout;
  Main->addLayout(Grid);
  CheckBox1 = new QCheckBox(PanelMain);
  CheckBox2 = new QCheckBox(PanelMain);
  Label0 = new QLabel("ИЛИ", PanelMain);
  Label1 = new QLabel("ИЛИ", PanelMain);
  for (int32_t k = 0; k < 3; ++k) {
    // Condition rows take grid rows 0, 2 and 4, which leaves 1 and 3 for the OR labels.
    const int GridRow = 2 * k;
    ComboEditVar[size_t(k)] = new TVariableBox(this, k, PanelMain);
    ComboEditVar[size_t(k)]->setMinimumWidth(240);
    ComboEditButton[size_t(k)] = new QToolButton(PanelMain);
    ComboEditButton[size_t(k)]->setText("t");
    ComboEditButton[size_t(k)]->setToolTip(QString::fromStdString(LoadString(TextToModelTime)));
    ComboBoxOpr[size_t(k)] = new QComboBox(PanelMain);
    // The order is part of the data: the index is stored as Opcode, so ">=" is 1 and "<=" is 3.
    // Reordering the entries would change the meaning of existing conditions.
    ComboBoxOpr[size_t(k)]->addItems({">", ">=", "<", "<="});
    CalcEdit[size_t(k)] = new QDoubleSpinBox(PanelMain);
    CalcEdit[size_t(k)]->setDecimals(10);
    // The default range of a spin box ends at 99.99 and would clamp larger limits.
    CalcEdit[size_t(k)]->setRange(-DBL_MAX, DBL_MAX);
    // Without keyboard tracking a half-typed number does not reach the set; the value comes on
    // Enter, on loss of focus or from the arrows.
    CalcEdit[size_t(k)]->setKeyboardTracking(false);
    if (k == 1) Grid->addWidget(CheckBox1, GridRow, 0);
    if (k == 2) Grid->addWidget(CheckBox2, GridRow, 0);
    Grid->addWidget(ComboEditVar[size_t(k)], GridRow, 1);
    Grid->addWidget(ComboEditButton[size_t(k)], GridRow, 2);
    Grid->addWidget(ComboBoxOpr[size_t(k)], GridRow, 3);
    Grid->addWidget(CalcEdit[size_t(k)], GridRow, 4);
    if (k < 2) Grid->addWidget(k == 0 ? Label0 : Label1, GridRow + 1, 1);
    connect(ComboEditButton[size_t(k)], &QToolButton::clicked, this,
            [this, k] { ComboEditVar0ButtonClick(k); });
    connect(ComboBoxOpr[size_t(k)], &QComboBox::currentIndexChanged, this, [this, k](int I) {
      // Index -1 means no operator is selected; stored as uint8_t it would become 255, so it is
      // skipped.
      if (FSet && !FUpdating && I >= 0) FSet->Items(k).Opcode = uint8_t(I);
    });
    connect(CalcEdit[size_t(k)], &QDoubleSpinBox::valueChanged, this, [this, k](double V) {
      if (FSet && !FUpdating) FSet->Items(k).Value = V;
    });
  }
  // toggled also fires when the program sets the box, hence the FUpdating test; UpdateControls
  // calls CheckBox1Click itself.
  connect(CheckBox1, &QCheckBox::toggled, this, [this] {
    if (!FUpdating) CheckBox1Click(CheckBox1);
  });
  connect(CheckBox2, &QCheckBox::toggled, this, [this] {
    if (!FUpdating) CheckBox1Click(CheckBox2);
  });
  PanelBottomFinish = new QWidget(PanelMain);
  auto* Bottom = new QHBoxLayout(PanelBottomFinish);
  btnOpen = new QToolButton(PanelBottomFinish);
  btnOpen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  btnOpen->setToolTip("Открыть файл с условиями завершения");
  btnSave = new QToolButton(PanelBottomFinish);
  btnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  btnSave->setToolTip("Сохранить в файл");
  Bottom->addWidget(btnOpen);
  Bottom->addWidget(btnSave);
  Bottom->addStretch();
  Main->addWidget(PanelBottomFinish);
  Main->addStretch();
  connect(btnOpen, &QToolButton::clicked, this, [this] { btnOpenClick(); });
  connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
}

// With null the controls keep their last contents, and edits no longer have a set to change.
void TFormFinishCondition::SetConditions(TFinishConditions* Set) {
  FSet = Set;
  UpdateControls();
}

// Needs a non-null FSet and a Row from 0 to 2; the callers see to both.
void TFormFinishCondition::UpdateRow(int32_t Row) {
  const TFinishCondition& C = FSet->Items(Row);
  const QString Caption = QString::fromStdString(C.GetCaption());
  ComboEditVar[size_t(Row)]->setText(Caption);
  ComboEditVar[size_t(Row)]->setToolTip(Caption);
  // An opcode outside the list shows no operator.
  ComboBoxOpr[size_t(Row)]->setCurrentIndex(C.Opcode <= 3 ? C.Opcode : -1);
  CalcEdit[size_t(Row)]->setValue(C.Value);
}

void TFormFinishCondition::UpdateControls() {
  if (!FSet) return;
  // setCurrentIndex, setValue and setChecked emit change signals. Unmuted, they would write
  // displayed values back: a limit of 1e-12 shows as 0 with ten decimals, and that 0 would replace
  // it in the set.
  FUpdating = true;
  UpdateRow(0);
  CheckBox1->setChecked(FSet->Items(1).Enabled);
  CheckBox2->setEnabled(FSet->Items(1).Enabled);
  UpdateRow(1);
  // Called directly because the toggled handler is muted now, and setChecked emits nothing when
  // the state stays the same. The row's widgets would otherwise keep their old enabled state.
  CheckBox1Click(CheckBox1);
  CheckBox2->setChecked(FSet->Items(2).Enabled);
  UpdateRow(2);
  CheckBox1Click(CheckBox2);
  FUpdating = false;
}

// Copies the box's state into the condition's Enabled flag and into the widgets of its row. The
// first box also governs whether the second can be clicked. Row 0 has no box, so its controls are
// not switched here.
void TFormFinishCondition::CheckBox1Click(QCheckBox* Box) {
  if (!FSet) return;
  const bool On = Box->isChecked();
  if (Box == CheckBox1) {
    FSet->Items(1).Enabled = On;
    for (QWidget* W : std::initializer_list<QWidget*>{
             ComboEditVar[1], ComboEditButton[1], ComboBoxOpr[1], CalcEdit[1], Label0, CheckBox2})
      W->setEnabled(On);
  } else if (Box == CheckBox2) {
    FSet->Items(2).Enabled = On;
    for (QWidget* W : std::initializer_list<QWidget*>{Label1, ComboEditVar[2], ComboEditButton[2],
                                                      ComboBoxOpr[2], CalcEdit[2]})
      W->setEnabled(On);
  }
}

void TFormFinishCondition::ComboEditVar0ButtonClick(int32_t Row) {
  if (!FSet || Row < 0 || Row > 2) return;
  // Just the variable is dropped; the row keeps its operator and limit. The caption is then read
  // again from the set, so that the box shows what the condition now stands for.
  FSet->Items(Row).Variable.reset();
  const QString Caption = QString::fromStdString(FSet->Items(Row).GetCaption());
  ComboEditVar[size_t(Row)]->setText(Caption);
  ComboEditVar[size_t(Row)]->setToolTip(Caption);
}

// A drag that began in this form is refused. Otherwise one drawable item among those dragged is
// enough to accept the whole drag.
bool TFormFinishCondition::ComboEditVar0DragOver(const QMimeData* Source) const {
  const TVXCustomDragObject* D = DragObjectOfMime(Source);
  if (!D || D->Sender == this) return false;
  for (const TCustomVariable* V : D->Items)
    if (V && (V->GetUsage() & UsageDrawable)) return true;
  return false;
}

void TFormFinishCondition::ComboEditVar0DragDrop(int32_t Row, const QMimeData* Source) {
  const TVXCustomDragObject* D = DragObjectOfMime(Source);
  if (!D) return;
  // Each drawable item is assigned to the same Row in turn, so when several are dropped the last
  // one with an Info() is what the row shows.
  for (const TCustomVariable* V : D->Items)
    if (V && (V->GetUsage() & UsageDrawable)) AssignDroppedVariable(Row, *V);
}

// A variable without Info() is ignored, as the set is given the info and not the variable itself.
// The text comes from the set's caption afterwards, which keeps box and condition in step.
void TFormFinishCondition::AssignDroppedVariable(int32_t Row, const TCustomVariable& Variable) {
  if (!FSet || !Variable.Info() || Row < 0 || Row > 2) return;
  FSet->SetVariable(Row, *Variable.Info());
  const QString Caption = QString::fromStdString(FSet->Items(Row).GetCaption());
  ComboEditVar[size_t(Row)]->setText(Caption);
  ComboEditVar[size_t(Row)]->setToolTip(Caption);
}

void TFormFinishCondition::btnOpenClick() {
  if (!FSet) return;
  const std::filesystem::path P =
      dmOptimization().Execute(dmOptimization().OpenDialogFinishCondition, this);
  // An empty path means no file was chosen; the set and the controls stay as they are.
  if (P.empty()) return;
  FSet->LoadFromFile(P);
  // Loading changes the set behind the controls, so they must all be filled again.
  UpdateControls();
}

void TFormFinishCondition::btnSaveClick() {
  if (!FSet) return;
  const std::filesystem::path P =
      dmOptimization().Execute(dmOptimization().SaveDialogFinishCondition, this);
  if (!P.empty()) FSet->SaveToFile(P);
}

void TFormFinishCondition::SetReadOnly(bool Flag) {
  // Disabling the panel greys its children without losing their own states: rows switched off by a
  // check box are still off when the panel is enabled again.
  PanelMain->setEnabled(!Flag);
  btnOpen->setEnabled(!Flag);
  btnSave->setEnabled(!Flag);
}

void TFormFinishCondition::ShowIn(QWidget* TabSheet) {
  if (!TabSheet) return;
  UpdateControls();
  PanelMain->setParent(TabSheet);
  // A tab sheet without a layout gets one, since the panel is placed through it; an existing
  // layout is reused.
  if (!TabSheet->layout()) new QVBoxLayout(TabSheet);
  TabSheet->layout()->addWidget(PanelMain);
  // setParent hides a widget, so the panel has to be shown again.
  PanelMain->show();
}

// Must run before the host destroys its tab sheet: Qt deletes children with their parent, which
// would take PanelMain along and leave this form's pointers dangling. Calling it while the panel
// is at home does nothing.
void TFormFinishCondition::Release() {
  if (PanelMain->parent() == this) return;
  PanelMain->setParent(this);
  layout()->addWidget(PanelMain);
}
