/*
 * Runs the synthesis of a model's equations from a dialog and shows the lines of the run while it
 * works. A press on a synthesis button turns the widgets into the global SyntParam and the
 * AutomaticMethod flag, SynthesizeModified then works on Model and adds lines to Protocol, and a
 * follower copies them to the memo. The radio items are not numbered like the methods: methods 0,
 * 1 and 2 stand at items 1, 3 and 2, and item 0 asks for the automatic choice. FormCreate,
 * PrepareForModel, FormShow and btnGenerateClick each hold part of this mapping, so they must
 * change together.
 */
#include "input/codegen/ui/CompilForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <stdexcept>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "input/codegen/BuildDriver.h"
#include "input/codegen/SynthesizeModified.h"
#include "input/model_ext/InputOptions.h"
#include "input/model_ext/SynthesisQueries.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

TItemRadioGroup::TItemRadioGroup(const QString& Caption, const QStringList& Items, QWidget* Parent)
    : QWidget(Parent) {
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(0, 0, 0, 0);
  FBox = new QGroupBox(Caption, this);
  Outer->addWidget(FBox);
  FLayout = new QVBoxLayout(FBox);
  FButtons = new QButtonGroup(this);
  FButtons->setExclusive(true);
  for (const QString& Item : Items) AddItem(Item);
}

int TItemRadioGroup::Count() const { return int(FButtons->buttons().size()); }

int TItemRadioGroup::ItemIndex() const { return FButtons->checkedId(); }

// An index without a button leaves the present choice as it is, so -1 does not clear the group.
void TItemRadioGroup::SetItemIndex(int Index) {
  if (QAbstractButton* B = FButtons->button(Index)) B->setChecked(true);
}

// Count() is read before the button joins the group, so the new id is the number of earlier items:
// after three items the fourth gets id 3. ItemIndex and SetItemIndex rely on ids that run from 0
// without gaps.
void TItemRadioGroup::AddItem(const QString& Text) {
  auto* B = new QRadioButton(Text, FBox);
  FButtons->addButton(B, Count());
  FLayout->addWidget(B);
}

// Taking an item from the middle would leave a gap: ids 0 and 2 give a Count of 2, and the next
// AddItem would hand out 2 again. When the removed item was the chosen one, ItemIndex gives -1
// until the caller chooses another.
void TItemRadioGroup::RemoveItem(int Index) {
  QAbstractButton* B = FButtons->button(Index);
  if (B == nullptr || Index != Count() - 1) return;  // only the last item goes
  FButtons->removeButton(B);
  delete B;
}

QString TItemRadioGroup::ItemText(int Index) const {
  QAbstractButton* B = FButtons->button(Index);
  return B ? B->text() : QString();
}

// Lines and Memo are kept as plain pointers, so both must outlive the follower. The timer fires
// only while events are processed; code that blocks has to call Sync itself to bring the memo up
// to date.
TProtocolFollower::TProtocolFollower(const TStrings* Lines, QPlainTextEdit* Memo, QObject* Parent)
    : QObject(Parent), FLines(Lines), FMemo(Memo), FTimer(new QTimer(this)) {
  FTimer->setInterval(100);
  connect(FTimer, &QTimer::timeout, this, &TProtocolFollower::Sync);
  FTimer->start();
}

// FShown counts the lines already in the memo. A list shorter than that was emptied in between:
// with 5 shown and 2 in the list, the memo is cleared and both lines are written. A list refilled
// to 5 or more looks like plain growth here, which is why ClearProtocol calls Restart itself.
void TProtocolFollower::Sync() {
  if (FLines->size() < FShown) Restart();
  for (; FShown < FLines->size(); ++FShown)
    FMemo->appendPlainText(QString::fromStdString((*FLines)[FShown]));
}

void TProtocolFollower::Restart() {
  FMemo->clear();
  FShown = 0;
}

namespace {

QPlainTextEdit* MakeMemo(QWidget* Parent) {
  auto* M = new QPlainTextEdit(Parent);
  M->setReadOnly(true);
  QFont F("Courier");
  F.setStyleHint(QFont::Monospace);
  M->setFont(F);
  return M;
}

}  // namespace

TCompilForm::TCompilForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("CompilForm");
  setWindowTitle("Синтез и компиляция уравнений движения");
  auto* Main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  Main->addWidget(PageControl);

  tsParameters = new QWidget;
  auto* P = new QVBoxLayout(tsParameters);
  auto* Groups = new QHBoxLayout;
  rgSyntForm = new TItemRadioGroup(
      "Метод синтеза уравнений",
      {"Автоопределение", "Прямой ", "Метод составных тел", "Метод отдельных тел"}, tsParameters);
  rgLangForm = new TItemRadioGroup("Язык выходных файлов", {"Pascal", "C++"}, tsParameters);
  rgLangForm->SetItemIndex(0);
  Groups->addWidget(rgSyntForm);
  Groups->addWidget(rgLangForm);
  P->addLayout(Groups);
  auto* Row1 = new QHBoxLayout;
  Label1 = new QLabel("Тип синтезируемых уравнений: ", tsParameters);
  lbEquationType = new QLabel(tsParameters);
  Row1->addWidget(Label1);
  Row1->addWidget(lbEquationType, 1);
  P->addLayout(Row1);
  auto* Row2 = new QHBoxLayout;
  Label2 = new QLabel("Рекомендуемый метод синтеза: ", tsParameters);
  lbRecommendedMethod = new QLabel(tsParameters);
  Row2->addWidget(Label2);
  Row2->addWidget(lbRecommendedMethod, 1);
  P->addLayout(Row2);
  chkJacibian = new QCheckBox("Синтезировать матрицы Якоби", tsParameters);
  chkJacibian->setEnabled(false);  // shows the model's flag only
  chkCompiling = new QCheckBox("Компилировать уравнения", tsParameters);
  chkCompiling->setChecked(true);
  chkRewriteControlFile = new QCheckBox("Переписать файл управления", tsParameters);
  chkSimulation = new QCheckBox("Перейти к модулю моделирования", tsParameters);
  for (QCheckBox* C : {chkJacibian, chkCompiling, chkRewriteControlFile, chkSimulation})
    P->addWidget(C);
  P->addStretch(1);
  PageControl->addTab(tsParameters, "Параметры");

  tsProtocol = new QWidget;
  auto* Pr = new QVBoxLayout(tsProtocol);
  ProtocolMemo = MakeMemo(tsProtocol);
  Pr->addWidget(ProtocolMemo);
  PageControl->addTab(tsProtocol, "Протокол");

  auto* Buttons = new QHBoxLayout;
  btnGenerate = new QPushButton("Синтезировать", this);
  btnGenerate->setToolTip("Синтез уравнений модифицированных подсистем");
  btnGenerateAll = new QPushButton("Синтезировать все", this);
  btnGenerateAll->setToolTip("Синтез уравнений всех подсистем");
  btnQuit = new QPushButton("Выйти", this);
  Buttons->addStretch(1);
  Buttons->addWidget(btnGenerate);
  Buttons->addWidget(btnGenerateAll);
  Buttons->addWidget(btnQuit);
  Main->addLayout(Buttons);

  // Made after ProtocolMemo, which it writes to, and before FormCreate, whose ClearProtocol
  // already calls Restart on it.
  FFollower = new TProtocolFollower(&Protocol, ProtocolMemo, this);
  connect(btnGenerate, &QPushButton::clicked, this, [this] { btnGenerateClick(false); });
  connect(btnGenerateAll, &QPushButton::clicked, this, [this] { btnGenerateClick(true); });
  connect(btnQuit, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  resize(520, 400);
  FormCreate();
}

// Ends the constructor, when no model is set yet, so the method comes from whatever SyntParam
// holds. A value outside 0 to 2 chooses no item.
void TCompilForm::FormCreate() {
  ClearProtocol();
  switch (SyntParam.Method) {
    case 0:
      rgSyntForm->SetItemIndex(1);
      break;
    case 1:
      rgSyntForm->SetItemIndex(3);
      break;
    case 2:
      rgSyntForm->SetItemIndex(2);
      break;
    default:
      break;
  }
  rgSyntForm->setEnabled(true);
  rgLangForm->setEnabled(true);
}

// Call it before the dialog is shown, as FormShow reads the model and the language item set here.
// A null model is stored and the widgets stay as they were.
void TCompilForm::PrepareForModel(TVXSimpleObject* AModel) {
  Model = AModel;
  if (Model == nullptr) return;
  SyntParam.Method = Model->Generation;
  const bool Linear = Model->EqType == 1;
  rgSyntForm->setEnabled(!Linear);
  static const int32_t MethodText[3] = {601, 571, 570};
  const int32_t Recommended = RecommendedMethod(Model);
  // A recommendation outside 0 to 2 would read past the table, so it falls back to the text of
  // method 0.
  lbRecommendedMethod->setText(QString::fromStdString(
      LoadString(MethodText[Recommended >= 0 && Recommended <= 2 ? Recommended : 0])));
  // Indexed by method: a model with Generation 1 gets item 3, separate bodies.
  static const int ItemOfMethod[3] = {1, 3, 2};
  if (SyntParam.Method >= 0 && SyntParam.Method <= 2)
    rgSyntForm->SetItemIndex(ItemOfMethod[SyntParam.Method]);
  // A negative language means the model has none: the options decide, or 0 (Pascal) when there are
  // no options. Values other than 1 also end at the Pascal item.
  int32_t Language = Model->Language;
  if (Language < 0) Language = InputOptions ? InputOptions->DefaultLanguage : 0;
  rgLangForm->SetItemIndex(Language == 1 ? 1 : 0);
  SetProtocolMode(0);
}

void TCompilForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FormShow();
}

// Runs at each show, because the allowed methods and the user's unit depend on the model and may
// have changed. Comparing Count() with 3 and 4 keeps a repeated show from adding or removing the
// separate bodies item twice.
void TCompilForm::FormShow() {
  PageControl->setCurrentWidget(tsParameters);
  if (Model == nullptr) return;
  const bool Allowed = ArticulatedAllowed(Model);
  if (Allowed && rgSyntForm->Count() == 3) {
    rgSyntForm->AddItem(QString::fromStdString(LoadString(571)));
  } else if (!Allowed && rgSyntForm->Count() == 4) {
    // Read before the removal, after which the index would be -1. Both the choice and a stored
    // method 1 then move to composite bodies, item 2 and method 2.
    const bool WasChosen = rgSyntForm->ItemIndex() == 3;
    rgSyntForm->RemoveItem(3);
    if (SyntParam.Method == 1) SyntParam.Method = 2;
    if (WasChosen) rgSyntForm->SetItemIndex(2);
  }
  const int32_t Language = rgLangForm->ItemIndex() == 1 ? 1 : 0;
  // With the error code a failing file query gives false instead of throwing, and the box is
  // hidden.
  std::error_code Ec;
  chkRewriteControlFile->setVisible(
      std::filesystem::is_regular_file(UserUnitFile(*Model, Language), Ec));
  chkJacibian->setChecked(false);  // the model keeps no Jacobian flag of its own
  lbEquationType->setText(QString::fromStdString(LoadString(Model->EqType == 1 ? 680 : 681)));
}

void TCompilForm::btnGenerateClick(bool All) {
  PageControl->setCurrentWidget(tsProtocol);
  // Lets the protocol page be drawn before the long run takes over the thread.
  ProcessMessages();
  SyntParam.RewriteControlFile =
      chkRewriteControlFile->isVisibleTo(this) && chkRewriteControlFile->isChecked();
  SyntParam.OutputLanguage = static_cast<uint8_t>(rgLangForm->ItemIndex() == 1 ? 1 : 0);
  // Item 0 leaves SyntParam.Method alone and passes the decision on through AutomaticMethod. With
  // no item chosen both keep their earlier values.
  switch (rgSyntForm->ItemIndex()) {
    case 0:
      AutomaticMethod = true;
      break;
    case 1:
      SyntParam.Method = 0;
      AutomaticMethod = false;
      break;
    case 2:
      SyntParam.Method = 2;
      AutomaticMethod = false;
      break;
    case 3:
      SyntParam.Method = 1;
      AutomaticMethod = false;
      break;
    default:
      break;
  }
  // Checked after the settings are stored: without a model a press still updates SyntParam, but
  // starts nothing and leaves LastResult unchanged.
  if (Model == nullptr) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Messages handled during the run could deliver another click, so the buttons are disabled to
  // keep a second run from starting inside the first.
  for (QPushButton* B : {btnGenerate, btnGenerateAll, btnQuit}) B->setEnabled(false);
  // Undoes the disabled buttons and the wait cursor when the function is left. Override cursors
  // are stacked in Qt, so each set needs exactly one restore.
  struct TRestore {
    TCompilForm* F;
    ~TRestore() {
      for (QPushButton* B : {F->btnGenerate, F->btnGenerateAll, F->btnQuit}) B->setEnabled(true);
      QApplication::restoreOverrideCursor();
      F->FFollower->Sync();
    }
  } Restore{this};
  // Nothing may leave an event handler: an unexpected fault of the run is
  // reported as its failure.
  try {
    LastResult =
        SynthesizeModified(*Model, Protocol, AutomaticMethod, chkCompiling->isChecked(), All);
  } catch (const std::exception& E) {
    LastResult = false;
    Protocol.push_back(E.what());
    LoggedMessageDlg(E.what(), mtError, TMsgDlgButtons{mbOK});
  }
  // Shows the last lines now, without waiting for the timer, so they are in the memo before
  // OnSimulation starts.
  FFollower->Sync();
  if (chkSimulation->isChecked() && OnSimulation) OnSimulation();
}

void TCompilForm::btnCancelClick() {
  close();
  ClearProtocol();
}

// The list and the follower's count must be reset together, or lines of a new run could be taken
// for ones already shown.
void TCompilForm::ClearProtocol() {
  Protocol.clear();
  FFollower->Restart();
}

// Any mode other than 1 gives the parameters view. The page is chosen last, after the tab's
// visibility is settled.
void TCompilForm::SetProtocolMode(int32_t Mode) {
  const bool Params = Mode != 1;
  PageControl->setTabVisible(PageControl->indexOf(tsParameters), Params);
  btnGenerate->setVisible(Params);
  btnGenerateAll->setVisible(Params);
  PageControl->setCurrentWidget(Params ? tsParameters : tsProtocol);
}

// Lines stays with the caller and must live as long as the window, since Follower reads it on each
// timer tick.
TGenerationProcessForm::TGenerationProcessForm(const TStrings* Lines, QWidget* Parent)
    : QDialog(Parent) {
  setObjectName("GenerationProcessForm");
  setWindowTitle("Синтез/компиляция уравнений");
  auto* L = new QVBoxLayout(this);
  ProcessMemo = MakeMemo(this);
  L->addWidget(ProcessMemo);
  Follower = new TProtocolFollower(Lines, ProcessMemo, this);
  resize(520, 320);
}
