/*
 * Carries what is typed in a field to the element shown, and from there to the model and its 3D
 * view. Bound controls are watched by eventFilter, which turns focus, key and mouse events into
 * calls of the handler for that control; for expression edits and names the way leads through
 * RunExit to a virtual exit handler. A handler checks the text, and a change that gets stored is
 * reported through SetModified, which climbs the ParentForm chain. EnterText, FEditing, FInExit
 * and FExitRefused tie these steps together: the text on entry, the field in work, a check that is
 * running and a check that failed.
 */
#include "input/forms/ui/DataFrm.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "elementbase/ReadUtil.h"
#include "elementbase/ReaderChecks.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Parser.h"
#include "foundation/Translator.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/model_ext/ModelEdits.h"
#include "input/model_ext/ModelNames.h"
#include "input/model_ext/ModelWindows.h"
#include "input/model_ext/SynthesisQueries.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

// Both hooks start empty. Code that calls one of their functions tests it first, because calling
// an empty std::function throws.
TInputMainHooks InputMainHooks;
TExpressionEditorHook ExpressionEditorHook;
int32_t TDataForm::ChangeDepth = 0;
int32_t TDataForm::ViewRepaints = 0;

namespace {

bool HasAutoIdentifiers(TVXSimpleObject* M) {
  return M != nullptr && M->Identifiers && M->Identifiers->AutoItems.Count() > 0;
}

// Gives nullptr for a null model and also when the model's window is not a TWizardForm, so callers
// test the result before using it.
TWizardForm* WindowOf(TVXSimpleObject* M) {
  return M == nullptr ? nullptr : dynamic_cast<TWizardForm*>(GetModelWizard(M));
}

bool CanTakeFocus(QWidget* W, bool Closing) { return !Closing && W->isVisible() && W->isEnabled(); }

}  // namespace

// The all-blank case returns early, since substr would throw when started at npos. For " a b"
// followed by a tab, B is 1 and the last kept position is 3, so 3 - 1 + 1 = 3 characters remain:
// "a b".
std::string Trimmed(const std::string& S) {
  const auto B = S.find_first_not_of(" \t\r\n");
  if (B == std::string::npos) return {};
  return S.substr(B, S.find_last_not_of(" \t\r\n") - B + 1);
}

std::string ValueHintLine(double Value) {
  return LoadString(335) + " = " + FormatGeneral(Value, 6);
}

TDataForm::TDataForm(QWidget* Owner) : QWidget(Owner) {
  setWindowFlag(Qt::Window, false);
  hide();
  PanelData = new QWidget(this);
  PanelData->setObjectName("PanelData");
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  L->addWidget(PanelData);
  // FormCreate: find the model window along the owner chain.
  QObject* O = Owner;
  // Climbs from the owner through parents that are widgets and stops at the first model window. A
  // null Owner skips the loop and gets its message further down.
  while (O != nullptr) {
    if (auto* W = dynamic_cast<TWizardForm*>(O)) {
      ModelWindow = W;
      break;
    }
    // Reaching the main window ends the search without a message; ModelWindow then stays nullptr,
    // which is why later code tests it.
    if (InputMainHooks.MainWindow != nullptr && O == InputMainHooks.MainWindow) break;
    QObject* Next = O->parent();
    if (Next != nullptr && Next->isWidgetType()) {
      O = Next;
      continue;
    }
    // The chain ended with neither a model window nor the main window. That is accepted without a
    // message when the topmost widget is itself a data form.
    if (dynamic_cast<TDataForm*>(O) == nullptr)
      ShowMessageBox(std::string("Hi! Form ") + metaObject()->className() +
                         " should be excluded from AutoCreate",
                     mtInformation, TMsgDlgButtons{mbOK});
    break;
  }
  if (Owner == nullptr)
    ShowMessageBox(std::string("Hi! Form ") + metaObject()->className() +
                       " should be excluded from AutoCreate",
                   mtInformation, TMsgDlgButtons{mbOK});
  // A form embedded in another data form takes over that form's model, even when no model window
  // was found; otherwise the window's model is used.
  if (auto* D = dynamic_cast<TDataForm*>(Owner))
    Model = D->Model;
  else if (ModelWindow != nullptr)
    Model = ModelWindow->Model;
}

// Once PanelData has been moved under another parent, Qt no longer deletes it together with the
// form, so it is deleted here. If the new parent has already destroyed it, the QPointer is null
// and nothing is deleted twice.
TDataForm::~TDataForm() {
  Closing = true;
  if (PanelData && PanelData->parent() != this) delete PanelData.data();
}

// Does nothing while an element is loaded or the form closes, so that filling the controls does
// not count as a change. Otherwise the value, true or false, is passed to the parent forms and to
// the model.
void TDataForm::SetModified(bool Value) {
  if (Loading || Closing) return;
  Modified = Value;
  // Raised before the call to the parent, so that the nested calls see a depth above 1. With a
  // detail form inside a list form, the detail form runs at depth 1 and the list form at 2; when
  // the list form returns, the depth is 1 again and the detail form repaints the view once.
  ++ChangeDepth;
  if (ParentForm != nullptr) ParentForm->SetModified(Value);
  if (ModelWindow != nullptr && ModelWindow->Model != nullptr)
    ModelWindow->Model->SetChanged(Value);
  // The form where the change began decides on the repaint: if its RepaintView is false, the view
  // is not repainted by its parents either, as they ran at a greater depth.
  if (TWizardForm* W = WindowOf(Model); W != nullptr && ChangeDepth == 1 && RepaintView) {
    ++ViewRepaints;
    W->RepaintModelView();
  }
  --ChangeDepth;
}

void TDataForm::HideData(bool Hide) { PanelData->setVisible(!Hide); }

// The former value of Loading is put back rather than false, so a quiet load nested in another one
// does not end the outer one early.
void TDataForm::LoadQuietly(TBasicElement* Data) {
  const bool Was = Loading;
  Loading = true;
  SetCurrentData(Data);
  Loading = Was;
}

// Model is read again from the window on each load, so the form follows a window whose model was
// replaced. Without a window it keeps the model found in the constructor.
void TDataForm::SetCurrentData(TBasicElement* Data) {
  CurrentData = Data;
  if (ModelWindow != nullptr) Model = ModelWindow->Model;
}

void TDataForm::RefreshData() { SetCurrentData(CurrentData); }

// Sets FExitRefused on failure but does not clear it on success; ExprKeyDown and CommitEdit clear
// it before they start a check.
bool TDataForm::CheckEditExpression(const std::string& Text, int32_t Kind,
                                    TVXSimpleObject* AModel) {
  int32_t Pos = 0;
  const bool Ok = CheckExpression(Text, Kind, AModel, true, Pos);
  if (!Ok) FExitRefused = true;
  // Tested whether or not the text passed, so identifiers waiting in AutoItems are asked for after
  // a refused text as well.
  if (HasAutoIdentifiers(AModel))
    if (TWizardForm* W = WindowOf(AModel)) W->AskNewIdentifierValues(true, 0, nullptr);
  return Ok;
}

// The closing state of the parent form counts too, because an embedded form may not be marked as
// closing yet when its list form goes. An edit that cannot take the focus is emptied, so the
// refused text does not stay in a field the user cannot get back to.
void TDataForm::RejectEdit(QLineEdit* Edit) {
  FExitRefused = true;
  if (CanTakeFocus(Edit, Closing || (ParentForm != nullptr && ParentForm->Closing)))
    Edit->setFocus();
  else
    Edit->clear();
}

void TDataForm::RefuseEdit(QLineEdit* Edit) {
  if (Closing)
    Edit->clear();
  else
    RejectEdit(Edit);
}

bool TDataForm::AcceptEditExpression(TVxEdit* Edit) {
  if (CheckEditExpression(Edit->text().toStdString(), Edit->ExpressionType(), Model)) return true;
  RefuseEdit(Edit);
  return false;
}

void TDataForm::ShiftPairExit(QObject* Sender, std::array<std::string, 3>* First,
                              std::array<std::string, 3>* Second) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  if (E == nullptr) return;
  if (!AcceptEditExpression(E)) return;
  ShowValueHint(E);
  const int32_t Tag = E->property("Tag").toInt();
  const std::string T = E->text().toStdString();
  // A null First stands for "no element shown" and Second is not tested, so callers pass both
  // pointers or neither.
  if (First == nullptr || Loading || Tag < 1 || Tag > 6 || T == EnterText) return;
  // Tags 1 to 3 become indexes 0 to 2 of First, tags 4 to 6 the same indexes of Second; Tag 5, for
  // example, is (*Second)[1].
  std::string& Dest = Tag <= 3 ? (*First)[size_t(Tag - 1)] : (*Second)[size_t(Tag - 4)];
  if (Dest == T) return;
  Dest = T;
  EnterText = T;
  SetModified(true);
}

// Stores nothing and reports nothing: on true the caller has to put the text into the element and
// call SetModified itself. As EnterText has already moved on, a second call with the same text
// returns false.
bool TDataForm::CommitText(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  if (E == nullptr) return false;
  if (!AcceptEditExpression(E)) return false;
  ShowValueHint(E);
  const std::string T = E->text().toStdString();
  if (Loading || CurrentData == nullptr || T == EnterText) return false;
  EnterText = T;
  return true;
}

void TDataForm::StoreTaggedText(QObject* Sender,
                                const std::function<std::string*(int32_t Tag)>& Dest) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  if (E == nullptr) return;
  if (!AcceptEditExpression(E)) return;
  ShowValueHint(E);
  const std::string T = E->text().toStdString();
  if (Loading || T == EnterText) return;
  // Dest is asked only after the text has passed the check and differs from the entry text. If it
  // gives nullptr, EnterText is left alone and no change is reported.
  std::string* D = Dest(E->property("Tag").toInt());
  if (D == nullptr) return;
  *D = T;
  EnterText = T;
  SetModified(true);
}

bool TDataForm::ReadNumericExit(TVxEdit* Edit, double& Value) {
  const std::string Text = Edit->text().toStdString();
  if (!CheckEditExpression(Text, 5, Model)) {
    RejectEdit(Edit);
    return false;
  }
  if (Loading || Text == EnterText) return false;
  // Moved on before the number is read, so a text that passes the check but does not read as a
  // plain number gives false now and again on the next exit, until it is changed.
  EnterText = Text;
  int32_t Err = 0;
  // Clearing a field that held "3" leaves Err at 0 and returns true with Value 0. When the result
  // is false, Value is not to be used: it may be untouched or come from a failed read.
  Value = TrimText(Text).empty() ? 0 : ReadFloat(Text, Err);
  return Err == 0;
}

void TDataForm::AddApplyCancelRow(QBoxLayout* Layout, QPushButton*& OK, QPushButton*& Cancel,
                                  std::function<void()> OnOK, std::function<void()> OnCancel) {
  auto* Buttons = new QHBoxLayout;
  OK = new QPushButton(QString::fromUtf8("&Применить"), PanelData);
  Cancel = new QPushButton(QString::fromUtf8("&Отменить"), PanelData);
  Buttons->addStretch(1);
  Buttons->addWidget(OK);
  Buttons->addWidget(Cancel);
  Layout->addLayout(Buttons);
  // With the form as context object the connection ends when the form is destroyed, so a late
  // click cannot call into it.
  connect(OK, &QPushButton::clicked, this, std::move(OnOK));
  connect(Cancel, &QPushButton::clicked, this, std::move(OnCancel));
}

// Checks against the edit's own expression type, not a fixed kind. An accepted text updates the
// value hint but is not stored here.
void TDataForm::edConstExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  if (E == nullptr) return;
  if (CheckEditExpression(E->text().toStdString(), E->ExpressionType(), Model)) {
    ShowValueHint(E);
    return;
  }
  if (Closing || (ParentForm != nullptr && ParentForm->Closing)) {
    E->clear();
    return;
  }
  RejectEdit(E);
}

namespace {
// Reject is handed in by the caller because RejectEdit is protected and out of reach for a free
// function, whereas CheckEditExpression is public.
void CheckKind(TDataForm* F, QObject* Sender, int32_t Kind, TVXSimpleObject* M,
               const std::function<void(QLineEdit*)>& Reject) {
  auto* E = dynamic_cast<QLineEdit*>(Sender);
  if (E == nullptr) return;
  if (!F->CheckEditExpression(E->text().toStdString(), Kind, M)) Reject(E);
}
}  // namespace

// This handler and the four after it differ in the kind number given to the check. They take any
// QLineEdit, store nothing and show no value hint.
void TDataForm::edTFuncExit(QObject* Sender) {
  CheckKind(this, Sender, 1, Model, [this](QLineEdit* E) { RejectEdit(E); });
}
void TDataForm::edBFrcExprExit(QObject* Sender) {
  CheckKind(this, Sender, 2, Model, [this](QLineEdit* E) { RejectEdit(E); });
}
void TDataForm::edParGOExprExit(QObject* Sender) {
  CheckKind(this, Sender, 3, Model, [this](QLineEdit* E) { RejectEdit(E); });
}
void TDataForm::edCurveExprExit(QObject* Sender) {
  CheckKind(this, Sender, 4, Model, [this](QLineEdit* E) { RejectEdit(E); });
}
void TDataForm::edNumericExprExit(QObject* Sender) {
  CheckKind(this, Sender, 5, Model, [this](QLineEdit* E) { RejectEdit(E); });
}

void TDataForm::edFunctionNameExit(QObject* Sender) {
  auto* E = dynamic_cast<QLineEdit*>(Sender);
  if (E == nullptr) return;
  const std::string T = E->text().toStdString();
  if (IsIdentifierText(T) && !IsReservedWord(T)) return;
  // The refusal is recorded here since no expression check runs for names. An empty text that
  // fails the test gets the message but not the focus.
  FExitRefused = true;
  if (!T.empty()) RejectEdit(E);
  // The message uses the copy T, so it still names the refused text when RejectEdit has just
  // emptied the edit.
  ShowMessageBox(FormatText(LoadString(212), {T}), mtError, TMsgDlgButtons{mbOK});
}

void TDataForm::ShowValueHint(TVxEdit* Edit) {
  if (ModelWindow == nullptr || Model == nullptr) return;
  // An expression of t, x, v or p has no value of its own.
  const TExpressionType K = Edit->ExpressionType();
  if (K != etConstant && K != etNumeric && K != etAdvancedConst) return;
  const double V = EvaluateText(Model->Identifiers.get(), Edit->text().toStdString());
  const std::string Line = ValueHintLine(V);
  const std::string Prefix = LoadString(335) + " = ";
  std::string Hint = Edit->toolTip().toStdString();
  // A tooltip that is empty or holds just an earlier value line is replaced as a whole; any other
  // text is kept and the value goes below it.
  if (Hint.empty() || Hint.starts_with(Prefix)) {
    Hint = Line;
  } else {
    // Cuts off the value line of the previous exit before the new one is added. A tooltip "Length"
    // thus gains one value line, and later exits exchange that line instead of piling up more.
    const size_t P = Hint.find("\n\r" + Prefix);
    if (P != std::string::npos) Hint.erase(P);
    Hint += "\n\r" + Line;
  }
  Edit->setToolTip(QString::fromStdString(Hint));
}

// The form has one EnterText for all its fields, so it describes the field entered last and has to
// be renewed whenever another one takes the focus.
void TDataForm::edExprEnter(QObject* Sender) {
  if (auto* E = dynamic_cast<QLineEdit*>(Sender)) EnterText = E->text().toStdString();
}

void TDataForm::RunExit(QObject* Sender, TEditKind Kind) {
  switch (Kind) {
    case TEditKind::Const:
      edConstExprExit(Sender);
      break;
    case TEditKind::Time:
      edTFuncExit(Sender);
      break;
    case TEditKind::BFrc:
      edBFrcExprExit(Sender);
      break;
    case TEditKind::ParGO:
      edParGOExprExit(Sender);
      break;
    case TEditKind::Curve:
      edCurveExprExit(Sender);
      break;
    case TEditKind::Numeric:
      edNumericExprExit(Sender);
      break;
    case TEditKind::FunctionName:
      edFunctionNameExit(Sender);
      break;
  }
}

void TDataForm::ExprKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift, TEditKind Kind) {
  auto* E = dynamic_cast<QLineEdit*>(Sender);
  if (E == nullptr) return;
  if (Key == Qt::Key_Backspace && (Shift & Qt::AltModifier)) {
    E->undo();
  } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    // While FInExit is set, the focus-out caused by an error box or by the handler moving the
    // focus does not run the same check a second time. The old value is restored because the call
    // may come from inside another exit.
    const bool Was = FInExit;
    FInExit = true;
    // Cleared first, so that the test after RunExit speaks of this run and not of an earlier
    // refusal.
    FExitRefused = false;
    RunExit(Sender, Kind);
    FInExit = Was;
    // A refused text is not the field's text on entry: the text it had
    // before stays the one a later commit is compared with.
    if (!FExitRefused) EnterText = E->text().toStdString();
  }
}

void TDataForm::EdCExprKeyDown(QObject* S, int K, Qt::KeyboardModifiers M) {
  ExprKeyDown(S, K, M, TEditKind::Const);
}
void TDataForm::EdTExprKeyDown(QObject* S, int K, Qt::KeyboardModifiers M) {
  ExprKeyDown(S, K, M, TEditKind::Time);
}
void TDataForm::EdNExprKeyDown(QObject* S, int K, Qt::KeyboardModifiers M) {
  ExprKeyDown(S, K, M, TEditKind::Numeric);
}
void TDataForm::EdBFrcPascalExprKeyDown(QObject* S, int K, Qt::KeyboardModifiers M) {
  ExprKeyDown(S, K, M, TEditKind::BFrc);
}
void TDataForm::EdParGOPascalExprKeyDown(QObject* S, int K, Qt::KeyboardModifiers M) {
  ExprKeyDown(S, K, M, TEditKind::ParGO);
}
void TDataForm::EdCurvePascalExprKeyDown(QObject* S, int K, Qt::KeyboardModifiers M) {
  ExprKeyDown(S, K, M, TEditKind::Curve);
}
void TDataForm::EdFunctionNameKeyDown(QObject* S, int K, Qt::KeyboardModifiers M) {
  ExprKeyDown(S, K, M, TEditKind::FunctionName);
}

void TDataForm::EditExpression(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  if (E == nullptr || E->isReadOnly() || !ExpressionEditorHook) return;
  std::vector<std::string> Names;
  const std::string T = "t (" + LoadString(662) + ")";
  switch (E->ExpressionType()) {
    case etTimeFunction:
      Names.push_back(T);
      break;
    case etBFrcExpression:
      Names = {T, "x (" + LoadString(406) + "/" + LoadString(661) + ")",
               "v (" + LoadString(407) + ")"};
      break;
    case etParGoExpression:
      Names = {"p1 (" + LoadString(664), "p2 (" + LoadString(664)};
      break;
    case etCurveExpression:
      Names = {"p"};
      break;
    default:
      break;
  }
  // The identifiers offered and the model passed to the editor are those of the main window's
  // current model, asked for at each call. Without one, just the argument names chosen above are
  // offered.
  TVXSimpleObject* Current =
      InputMainHooks.GetCurrentModel ? InputMainHooks.GetCurrentModel() : nullptr;
  if (Current != nullptr && Current->Identifiers)
    for (int32_t i = 0; i < Current->Identifiers->Count(); ++i) {
      TIdentifier* Id = Current->Identifiers->Identifier(i);
      Names.push_back(Id->Comment.empty() ? std::string(Id->Name)
                                          : std::string(Id->Name) + "(" + Id->Comment + ")");
    }
  std::string Text = E->text().toStdString();
  // A cancelled editor leaves the edit and the element as they were.
  if (!ExpressionEditorHook(Text, E->ExpressionType(), Current, Names)) return;
  E->setText(QString::fromStdString(Text));
  // Setting the text from code causes no focus event, so the exit handler is run here. An edit
  // that was never bound, like the temporary one of ConstStringGridDblClick, is skipped and its
  // caller does the checking.
  auto It = FEdits.find(E);
  if (It != FEdits.end()) RunExit(E, It->second);
}

bool TDataForm::ComboBoxKeyDown(QComboBox* Combo, int Key) {
  switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Combo->showPopup();
      return true;
    // Up and Down are consumed even when nothing moves, so the combo box's own key handling cannot
    // change the choice while the list is closed.
    case Qt::Key_Up:
      if (Combo->view()->isVisible() && Combo->currentIndex() > 0)
        Combo->setCurrentIndex(Combo->currentIndex() - 1);
      return true;
    case Qt::Key_Down:
      if (!Combo->view()->isVisible())
        Combo->showPopup();
      else if (Combo->currentIndex() < Combo->count() - 1)
        Combo->setCurrentIndex(Combo->currentIndex() + 1);
      return true;
    case Qt::Key_Delete:
      // Deselects the item. Qt emits activated for choices made by the user, not for
      // setCurrentIndex, so it is emitted by hand with -1 to tell the handlers that the choice was
      // removed.
      Combo->setCurrentIndex(-1);
      Combo->setPlaceholderText(QString::fromStdString(LoadString(722)));
      emit Combo->activated(-1);
      return true;
    default:
      // Typing into a combo box is suppressed.
      return Key >= Qt::Key_Space && Key <= Qt::Key_AsciiTilde;
  }
}

void TDataForm::ComboBoxDblClick(QComboBox* Combo) { Combo->showPopup(); }

void TDataForm::SpinEditKeyDown(QAbstractSpinBox* Spin, int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) SpinEditExit(Spin);
}

// The spin edit is entered in FCommitting just for the length of the call, so SpinEditChanged can
// tell a commit from a mere step by asking SpinCommit. Keeping a set lets other spin edits changed
// by that handler still read as not committing.
void TDataForm::SpinEditExit(QAbstractSpinBox* Spin) {
  FCommitting.insert(Spin);
  SpinEditChanged(Spin);
  FCommitting.erase(Spin);
}

// The step is taken from the model at each call, so a changed increment is picked up. Spin edits
// with whole numbers are left as they are.
void TDataForm::SpinEditEnterLinear(QAbstractSpinBox* Spin) {
  if (auto* D = dynamic_cast<QDoubleSpinBox*>(Spin);
      D && ModelWindow != nullptr && ModelWindow->Model != nullptr)
    D->setSingleStep(ModelWindow->Model->LinearIncrement);
}

void TDataForm::SpinEditEnterAngular(QAbstractSpinBox* Spin) {
  if (auto* D = dynamic_cast<QDoubleSpinBox*>(Spin);
      D && ModelWindow != nullptr && ModelWindow->Model != nullptr)
    D->setSingleStep(ModelWindow->Model->AngleIncrement);
}

void TDataForm::ConstStringGridKeyDown(QTableWidget* Grid, int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) ConstStringGridExit(Grid);
}

void TDataForm::ConstStringGridExit(QTableWidget* Grid) { ConstStringGridVerifyCell(Grid); }

// Leaving the cell is refused as long as its pending text fails the check.
void TDataForm::ConstStringGridSelectCell(QTableWidget* Grid, int, int, bool& CanSelect) {
  CanSelect = ConstStringGridVerifyCell(Grid);
}

// Remembers one cell only, so a pending edit has to be verified before another cell is edited.
void TDataForm::ConstStringGridSetEditText(QTableWidget*, int ACol, int ARow) {
  CellEdited = true;
  EditCol = ACol;
  EditRow = ARow;
}

bool TDataForm::ConstStringGridVerifyCell(QTableWidget* Grid) {
  bool Result = true;
  if (CellEdited) {
    // Row 0 of a grid with a header row is its fixed row.
    const bool FixedRow = EditRow < 0;
    // A negative row has no cell to check; the edit counts as accepted and goes straight to
    // ApplyEdits.
    if (!FixedRow) {
      QTableWidgetItem* It = Grid->item(EditRow, EditCol);
      const std::string Text = It ? It->text().toStdString() : std::string();
      bool Ok = true;
      // A column listed in both sets must pass both checks; the time check is not run once the
      // constant check has failed.
      if (ConstColumns.count(EditCol)) Ok = CheckEditExpression(Text, etAdvancedConst, Model);
      if (Ok && TimeColumns.count(EditCol)) Ok = CheckEditExpression(Text, etTimeFunction, Model);
      Result = Ok;
    }
    if (Result) {
      // CellEdited is cleared after ApplyEdits, so an override still finds the flag and the cell
      // position. After a refusal the flag stays set, and the next verification checks the same
      // cell again.
      ApplyEdits();
      CellEdited = false;
    } else {
      Grid->setCurrentCell(EditRow, EditCol);
      Grid->setFocus();
    }
  }
  if (HasAutoIdentifiers(Model))
    if (TWizardForm* W = WindowOf(Model)) W->AskNewIdentifierValues(true, 0, nullptr);
  return Result;
}

void TDataForm::ConstStringGridDblClick(QTableWidget* Grid) {
  const int Col = Grid->currentColumn(), Row = Grid->currentRow();
  if (Row < 0 || (!ConstColumns.count(Col) && !TimeColumns.count(Col))) return;
  // The temporary edit lends the cell the expression editor. Being a local object, it removes
  // itself from the form's children when the method ends.
  TVxEdit Temp(this);
  QTableWidgetItem* It = Grid->item(Row, Col);
  Temp.setText(It ? It->text() : QString());
  // A column in both sets is opened as a time function.
  Temp.SetExpressionType(TimeColumns.count(Col) ? etTimeFunction : etAdvancedConst);
  EditExpression(&Temp);
  if (It == nullptr) Grid->setItem(Row, Col, It = new QTableWidgetItem);
  // The text has to be in the item before the exit runs, because ConstStringGridVerifyCell reads
  // it from there. A cancelled editor puts the old text back, which is then verified like a new
  // one.
  It->setText(Temp.text());
  ConstStringGridSetEditText(Grid, Col, Row);
  ConstStringGridExit(Grid);
}

void TDataForm::ConstStringGridMouseMove(QTableWidget* Grid, int X, int Y) {
  const int Row = Grid->rowAt(Y), Col = Grid->columnAt(X);
  // The hint is worked out on entering a cell, not on each move within it, which spares evaluating
  // the expression again and again.
  if (Row >= 0 && Col >= 0 && (Col != HintCol || Row != HintRow)) {
    QToolTip::hideText();
    QTableWidgetItem* It = Grid->item(Row, Col);
    const std::string Text = It ? It->text().trimmed().toStdString() : std::string();
    std::string Hint;
    if (Text.empty()) {
      Hint.clear();
    } else if (ConstColumns.count(Col)) {
      // A plain number gets no hint, as its value line would merely repeat it; an expression shows
      // its value. Other columns show the cell's full text.
      if (!IsNumberText(Text) && ModelWindow != nullptr && Model != nullptr)
        Hint = ValueHintLine(EvaluateText(Model->Identifiers.get(), Text));
    } else {
      Hint = Text;
    }
    Grid->setToolTip(QString::fromStdString(Hint));
  }
  // Stored also when the mouse is over no cell (-1), so coming back to the same cell builds its
  // hint anew.
  HintCol = Col;
  HintRow = Row;
}

void TDataForm::FillNameCombo(QComboBox* Combo, const std::vector<std::string>& Names,
                              const std::string& FirstItem) {
  Combo->clear();
  if (!FirstItem.empty()) Combo->addItem(QString::fromStdString(FirstItem));
  for (const std::string& N : Names) Combo->addItem(QString::fromStdString(N));
}

// "Base0" takes index 0, so Names[0] is found at index 1: subtract one to get from the combo index
// back to the list.
void TDataForm::FillBodyCombo(QComboBox* Combo, const std::vector<std::string>& Names) {
  FillNameCombo(Combo, Names, "Base0");
}

QWidget* TDataForm::GetModelView() {
  if (InputMainHooks.MainWindow == nullptr || !InputMainHooks.GetCurrentModel) return nullptr;
  TWizardForm* W = WindowOf(InputMainHooks.GetCurrentModel());
  return W ? W->ViewWidget() : nullptr;
}

// The panel is hidden separately because it may sit under another parent. deleteLater keeps the
// form alive until control returns to the event loop; with Closing set, SetModified and CommitEdit
// do nothing in the meantime.
void TDataForm::FormClose() {
  Closing = true;
  if (PanelData) PanelData->hide();
  deleteLater();
}

void TDataForm::closeEvent(QCloseEvent* Event) {
  Closing = true;
  QWidget::closeEvent(Event);
}

bool TDataForm::CommitEdit() {
  // FEditing is a QPointer, so a field destroyed since it took the focus reads as null and there
  // is nothing to commit.
  QObject* W = FEditing;
  if (W == nullptr || Closing) return true;
  FExitRefused = false;
  if (auto It = FEdits.find(W); It != FEdits.end()) {
    const bool Was = FInExit;
    FInExit = true;
    RunExit(W, It->second);
    FInExit = Was;
  } else if (auto* S = dynamic_cast<QAbstractSpinBox*>(W)) {
    // Turns the typed text into the spin edit's value first; without it the commit could work with
    // the value from before the typing.
    S->interpretText();
    SpinEditExit(S);
  }
  return !FExitRefused;
}

void TDataForm::BindEdit(QLineEdit* Edit, TEditKind Kind) {
  FEdits[Edit] = Kind;
  Edit->installEventFilter(this);
  if (auto* V = dynamic_cast<TVxEdit*>(Edit)) {
    connect(V, &TVxEdit::ButtonClick, this, [this, V] { ChooseIdentifier(V); });
    // Decided once, at binding: the editor hook must be installed before the form binds its edits,
    // or their buttons stay disabled.
    V->Button()->setEnabled(bool(ExpressionEditorHook));
  }
}

// Spin edits and combo boxes need no map entry, since eventFilter recognises them by their type.
void TDataForm::BindSpinEdit(QAbstractSpinBox* Spin) { Spin->installEventFilter(this); }

void TDataForm::BindComboBox(QComboBox* Combo) { Combo->installEventFilter(this); }

void TDataForm::BindConstGrid(QTableWidget* Grid) {
  // Mouse events of a table arrive at its viewport, so the viewport is watched and serves as the
  // key that leads back to the grid. Mouse tracking delivers moves without a pressed button, which
  // the cell hints need.
  FGrids[Grid->viewport()] = Grid;
  Grid->viewport()->setMouseTracking(true);
  Grid->viewport()->installEventFilter(this);
}

// Looks for a grid viewport first, then for a bound edit, and last goes by type for spin edits and
// combo boxes. Returning true keeps the event from the control itself.
bool TDataForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (auto G = FGrids.find(Watched); G != FGrids.end()) {
    QTableWidget* Grid = G->second;
    if (Event->type() == QEvent::MouseButtonDblClick || Event->type() == QEvent::MouseMove) {
      const QPoint At = static_cast<QMouseEvent*>(Event)->position().toPoint();
      const int Row = Grid->rowAt(At.y()), Col = Grid->columnAt(At.x());
      if (Event->type() == QEvent::MouseMove) {
        ConstStringGridMouseMove(Grid, At.x(), At.y());
      } else if (Row >= 0 && (ConstColumns.count(Col) || TimeColumns.count(Col))) {
        // The editor instead of the cell's own: the text comes back checked.
        Grid->setCurrentCell(Row, Col);
        ConstStringGridDblClick(Grid);
        return true;
      }
    }
    return QWidget::eventFilter(Watched, Event);
  }
  auto It = FEdits.find(Watched);
  if (It != FEdits.end()) {
    if (Event->type() == QEvent::FocusIn) {
      // Coming back from another window or a menu to the field being edited
      // keeps its entry text: what was typed before is still to be checked.
      const Qt::FocusReason Why = static_cast<QFocusEvent*>(Event)->reason();
      const bool Back = (Why == Qt::ActiveWindowFocusReason || Why == Qt::PopupFocusReason) &&
                        FEditing == Watched;
      if (!Back) edExprEnter(Watched);
      FEditing = Watched;
    } else if (Event->type() == QEvent::FocusOut) {
      // Leaving the edit checks it; the focus that goes to another window
      // (the error box of the check itself, a menu) does not leave it.
      const Qt::FocusReason Why = static_cast<QFocusEvent*>(Event)->reason();
      if (Why != Qt::ActiveWindowFocusReason && Why != Qt::PopupFocusReason && !FInExit) {
        FInExit = true;
        RunExit(Watched, It->second);
        FInExit = false;
        // If the check put the focus back, the field is still being edited and stays in FEditing,
        // so a later CommitEdit checks it again.
        if (FEditing == Watched && QApplication::focusWidget() != Watched) FEditing = nullptr;
      }
    } else if (Event->type() == QEvent::MouseButtonDblClick &&
               It->second != TEditKind::FunctionName) {
      // A double click opens the expression editor on the field, as its
      // button does; a field that takes no editing keeps the word selection.
      auto* V = dynamic_cast<TVxEdit*>(Watched);
      if (V != nullptr && !V->isReadOnly() && V->isEnabled() && ExpressionEditorHook) {
        EdCExprDblClick(V);
        return true;
      }
    } else if (Event->type() == QEvent::KeyPress) {
      auto* K = static_cast<QKeyEvent*>(Event);
      const bool Enter = K->key() == Qt::Key_Return || K->key() == Qt::Key_Enter;
      const bool Undo = K->key() == Qt::Key_Backspace && (K->modifiers() & Qt::AltModifier);
      // Both keys are consumed here: Enter has already run the exit handler, and passing
      // Alt+Backspace on could undo a second time.
      if (Enter || Undo) {
        ExprKeyDown(Watched, K->key(), K->modifiers(), It->second);
        return true;
      }
    }
    return QWidget::eventFilter(Watched, Event);
  }
  if (auto* S = dynamic_cast<QAbstractSpinBox*>(Watched)) {
    if (Event->type() == QEvent::FocusIn) FEditing = Watched;
    if (Event->type() == QEvent::FocusOut) {
      // Unlike an expression edit, a spin edit commits on every loss of focus, even to another
      // window or a menu; in those two cases it merely remains the field being edited.
      SpinEditExit(S);
      const Qt::FocusReason Why = static_cast<QFocusEvent*>(Event)->reason();
      if (FEditing == Watched && Why != Qt::ActiveWindowFocusReason && Why != Qt::PopupFocusReason)
        FEditing = nullptr;
    }
    // The key is not consumed, so the spin edit still handles it after the commit.
    if (Event->type() == QEvent::KeyPress)
      SpinEditKeyDown(S, static_cast<QKeyEvent*>(Event)->key());
  } else if (auto* C = dynamic_cast<QComboBox*>(Watched)) {
    if (Event->type() == QEvent::KeyPress &&
        ComboBoxKeyDown(C, static_cast<QKeyEvent*>(Event)->key()))
      return true;
    if (Event->type() == QEvent::MouseButtonDblClick) ComboBoxDblClick(C);
  }
  return QWidget::eventFilter(Watched, Event);
}
