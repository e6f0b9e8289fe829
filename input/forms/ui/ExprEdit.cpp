/*
 * Lets the user write one expression in a memo, by typing, by buttons, from a list of names or
 * from a small calculator field. Buttons, names and calculator values all go through InsertText,
 * which also returns the focus to the memo. btnVerifyClick checks the joined text against the
 * model and sets Verified, which Button1Click and done() use to decide the dialog's result. Key
 * and focus handling for the memo, the tree and the calculator runs through eventFilter.
 * InstallExpressionEditor wraps the dialog in a hook, which sets the model, names, kind and text
 * before running it.
 */
#include "input/forms/ui/ExprEdit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>

#include "elementbase/ReaderChecks.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Translator.h"
#include "input/forms/ui/DataFrm.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/model_ext/ModelEdits.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/MessageBoxUi.h"

namespace {

// What a button inserts. Offset moves the caret back from the end of Text, and in mode 1 it also
// marks where the selection goes: -1 in "sin()" is the place between the parentheses.
struct TInsertion {
  const char* Text;
  int32_t Mode;
  int32_t Offset;
};

// The insertion of each button tag; 16 is the exponential function.
const std::map<int32_t, TInsertion>& Insertions() {
  static const std::map<int32_t, TInsertion> Table = {
      {1, {"+", 2, 0}},        {2, {"-", 2, 0}},      {3, {"*", 2, 0}},
      {4, {"/", 2, 0}},        {5, {"()", 1, -1}},    {6, {"sin()", 1, -1}},
      {7, {"cos()", 1, -1}},   {8, {"abs()", 1, -1}}, {9, {"^()", 1, -1}},
      {10, {"sign()", 1, -1}}, {11, {"ln()", 1, -1}}, {12, {"heavi()", 1, -1}},
      {13, {"sqrt()", 1, -1}}, {14, {"pi", 0, 0}},    {15, {"sqr()", 1, -1}},
      {16, {"exp()", 1, -1}}};
  return Table;
}

constexpr int32_t CalculatorTag = 100;

}  // namespace

TSimpleEditForm::TSimpleEditForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Редактирование выражения"));
  auto* Root = new QVBoxLayout(this);
  auto* Buttons = new QWidget(this);
  auto* Grid = new QHBoxLayout(Buttons);
  Grid->setContentsMargins(0, 0, 0, 0);
  Grid->setSpacing(2);
  btnPlus = AddButton(Buttons, "+", 1);
  btnMinus = AddButton(Buttons, "-", 2);
  btnMult = AddButton(Buttons, "*", 3);
  btnDiv = AddButton(Buttons, "/", 4);
  btnBreckets = AddButton(Buttons, "( )", 5);
  btnPow = AddButton(Buttons, "^", 9);
  SpeedButton1 = AddButton(Buttons, "sqr", 15);
  btnSqrt = AddButton(Buttons, "sqrt", 13);
  btnSin = AddButton(Buttons, "sin", 6);
  btnCos = AddButton(Buttons, "cos", 7);
  btnExp = AddButton(Buttons, "exp", 16);
  btnExp->setToolTip(QStringLiteral("exp(x)"));
  btnLn = AddButton(Buttons, "ln", 11);
  btnAbs = AddButton(Buttons, "abs", 8);
  btnSign = AddButton(Buttons, "sign", 10);
  BtnHeavi = AddButton(Buttons, "heavi", 12);
  btnPi = AddButton(Buttons, "pi", 14);
  for (QToolButton* B : {btnPlus, btnMinus, btnMult, btnDiv, btnBreckets, btnPow, SpeedButton1,
                         btnSqrt, btnSin, btnCos, btnExp, btnLn, btnAbs, btnSign, BtnHeavi, btnPi})
    Grid->addWidget(B);
  RxCalcEdit = new QLineEdit(Buttons);
  // The narrow field has no room for a hint inside it: the hint is its tip.
  RxCalcEdit->setToolTip(QString::fromStdString(LoadString(552)));
  RxCalcEdit->installEventFilter(this);
  Grid->addWidget(RxCalcEdit);
  Grid->addStretch(1);
  Root->addWidget(Buttons);

  auto* Splitter1 = new QSplitter(Qt::Horizontal, this);
  Memo = new QPlainTextEdit(Splitter1);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->installEventFilter(this);
  TreeView = new QTreeWidget(Splitter1);
  TreeView->setHeaderHidden(true);
  TreeView->installEventFilter(this);
  // Stays hidden until SetNameList or a check has names to show.
  TreeView->hide();
  connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this] { TreeViewDblClick(); });
  Root->addWidget(Splitter1, 1);

  PopupMenu1 = new QMenu(this);
  N1 = PopupMenu1->addAction(QStringLiteral("Проверить синтаксис"), this, [this] { N1Click(); });
  miClear = PopupMenu1->addAction(QStringLiteral("Очистить"), this, [this] { miClearClick(); });
  Memo->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { PopupMenu1->exec(Memo->mapToGlobal(P)); });

  auto* Bottom = new QHBoxLayout;
  btnVerify = new QPushButton(QStringLiteral("Проверить"), this);
  Button1 = new QPushButton(QStringLiteral("Принять"), this);
  Button2 = new QPushButton(QStringLiteral("Отменить"), this);
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the calculator
  // field would then press one of them.
  Button1->setAutoDefault(false);
  Button2->setAutoDefault(false);
  btnVerify->setAutoDefault(false);
  Bottom->addWidget(btnVerify);
  Bottom->addStretch(1);
  Bottom->addWidget(Button1);
  Bottom->addWidget(Button2);
  Root->addLayout(Bottom);
  connect(btnVerify, &QPushButton::clicked, this, [this] { btnVerifyClick(btnVerify); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { reject(); });

  RxCalcEdit->setFixedWidth(CalcNarrowWidth());
  resize(640, 300);
}

QToolButton* TSimpleEditForm::AddButton(QWidget* Parent, const QString& Caption, int32_t Tag) {
  auto* B = new QToolButton(Parent);
  B->setText(Caption);
  // A click must not take the focus by itself. If the calculator has it, InsertText first inserts
  // the button's text and then focuses the memo, which triggers RxCalcEditExit, so the
  // calculator's value lands at the caret after that text.
  B->setFocusPolicy(Qt::NoFocus);
  FTags[B] = Tag;
  connect(B, &QToolButton::clicked, this, [this, B] { BtnClick(B); });
  return B;
}

int32_t TSimpleEditForm::CalcNarrowWidth() const {
  // The edit shrinks to its button: one character's width plus the frame.
  return RxCalcEdit->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 4;
}

void TSimpleEditForm::SetNameList(const std::vector<std::string>& List) {
  TreeView->clear();
  for (const std::string& S : List)
    TreeView->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(S)}));
  TreeView->setVisible(!List.empty());
}

// For a constant, division, power, pi and the listed functions are switched off; MemoKeyPress
// refuses the typed '/' and '^' to match.
void TSimpleEditForm::SetExpressionKind(int32_t AKind) {
  Kind = AKind;
  const bool Full = Kind != etConstant;
  for (QToolButton* B :
       {btnDiv, btnSin, btnCos, btnLn, btnAbs, btnPow, BtnHeavi, btnExp, btnPi, btnSign, btnSqrt})
    B->setEnabled(Full);
}

std::string TSimpleEditForm::Expression() const {
  std::string S;
  // Lines "a+" and "b" give "a+b". Error positions from the check count in this joined text, not
  // in the memo's document.
  for (QTextBlock B = Memo->document()->begin(); B.isValid(); B = B.next())
    S += B.text().toStdString();
  return S;
}

void TSimpleEditForm::SetExpression(const std::string& Text) {
  Memo->setPlainText(QString::fromStdString(Text));
  // The caret goes to the end, so a first insertion continues the expression instead of preceding
  // it.
  QTextCursor C = Memo->textCursor();
  C.movePosition(QTextCursor::End);
  Memo->setTextCursor(C);
}

// With no selection the mode is ignored: "sin()" with offset -1 at position 3 puts the caret at 3
// + 5 - 1 = 7, between the parentheses. With "x" selected, mode 1 gives "sin(x)", and mode 2 with
// "+" gives "+(x)".
void TSimpleEditForm::InsertText(const std::string& Text, int32_t Mode, int32_t Offset) {
  const QString T = QString::fromStdString(Text);
  QTextCursor C = Memo->textCursor();
  if (!C.hasSelection()) {
    const int Pos = C.position();
    C.insertText(T);
    C.setPosition(std::max(0, Pos + int(T.size()) + Offset));
  } else {
    const QString Sel = C.selectedText();
    QString Put = T;
    if (Mode == 1)
      Put = T.left(T.size() + Offset) + Sel + T.mid(T.size() + Offset);
    else if (Mode == 2)
      Put = T + "(" + Sel + ")";
    C.insertText(Put);  // the selection is replaced; nothing stays selected
  }
  Memo->setTextCursor(C);
  Memo->setFocus();
}

void TSimpleEditForm::BtnClick(QAbstractButton* Sender) {
  auto It = FTags.find(Sender);
  if (It == FTags.end()) return;
  auto I = Insertions().find(It->second);
  if (I != Insertions().end()) InsertText(I->second.Text, I->second.Mode, I->second.Offset);
}

void TSimpleEditForm::TreeViewDblClick() {
  QTreeWidgetItem* Item = TreeView->currentItem();
  if (Item == nullptr) return;
  QString S = Item->text(0);
  // Nodes may read "name(comment)"; only the part before the parenthesis belongs in the
  // expression.
  const int Paren = S.indexOf('(');
  if (Paren >= 0) S = S.left(Paren);
  InsertText(S.trimmed().toStdString(), 0, 0);
}

bool TSimpleEditForm::MemoKeyPress(QChar Key) const {
  const char16_t C = Key.unicode();
  // Tested before the general list below, which would accept both characters.
  if (Kind == etConstant && (C == '/' || C == '^')) return false;
  if (C == '\b' || C == '\r' || C == '\n' || C == ' ') return true;
  if ((C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z')) return true;
  return QStringLiteral("()*+-./^_").contains(Key);
}

bool TSimpleEditForm::MemoKeyDown(int Key, Qt::KeyboardModifiers Shift) {
  if (!(Shift & Qt::AltModifier)) return false;
  if (Key == Qt::Key_Backspace) {
    Memo->undo();
    return true;
  }
  if (Key == Qt::Key_V) {
    btnVerifyClick(nullptr);
    return true;
  }
  return false;
}

// A null Sender, as passed by the menu, Alt+V and Button1Click, suppresses the success message. On
// failure with a known position the caret moves to the error. In either case, identifiers the
// model has collected in AutoItems are then offered for values and added to the tree.
void TSimpleEditForm::btnVerifyClick(QObject* Sender) {
  const std::string Text = Expression();
  int32_t Pos = -1;
  if (CheckExpression(Text, Kind, Model, true, Pos)) {
    Verified = true;
    if (Sender != nullptr) ShowMessageBox(LoadString(553), mtInformation, {mbOK});
  } else if (Pos >= 0) {
    // Converts an offset in the joined text into a document position. For lines "ab" and "cd" and
    // offset 3, the first line gives Sum 2, the second gives 4 and stops the loop with Before 1,
    // so the caret goes to 3 + 1 = 4, between "c" and "d".
    Pos = std::min<int32_t>(Pos, int32_t(Text.size()));
    int32_t Sum = 0, Before = 0;
    for (QTextBlock B = Memo->document()->begin(); B.isValid(); B = B.next(), ++Before) {
      Sum += int32_t(B.text().size());
      if (Sum >= Pos) break;
    }
    // Each line break before the error's line counts one character here.
    QTextCursor C = Memo->textCursor();
    // The last valid caret position is one less than characterCount(), which also counts the final
    // paragraph separator.
    C.setPosition(std::min<int32_t>(Pos + Before, Memo->document()->characterCount() - 1));
    Memo->setTextCursor(C);
  }
  if (Model != nullptr && Model->Identifiers && Model->Identifiers->AutoItems.Count() > 0) {
    if (auto* W = dynamic_cast<TWizardForm*>(GetModelWizard(Model)))
      W->AskNewIdentifierValues(false, 0, nullptr);
    TIdentifierList* L = Model->Identifiers.get();
    for (int32_t i = 0; i < L->AutoItems.Count(); ++i) {
      auto* Id = static_cast<TIdentifier*>(L->AutoItems.Get(i));
      const std::string Name(Id->Name);
      // An identifier "k" with the comment "rate" is shown as "k(rate)", the form that
      // TreeViewDblClick cuts back to "k".
      const std::string Node = Id->Comment.empty() ? Name : Name + "(" + Id->Comment + ")";
      TreeView->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(Node)}));
    }
    TreeView->show();
    // Emptied only after the wizard and the tree have used the items; otherwise the next check
    // would add the same nodes again.
    L->AutoItems.Clear();
  }
  Memo->setFocus();
}

void TSimpleEditForm::Button1Click() {
  btnVerifyClick(nullptr);
  // While Verified is false the dialog stays open, so the user can correct the expression.
  if (Verified) accept();
}

void TSimpleEditForm::done(int Result) {
  // Once checked, the expression is taken however the editor is closed.
  QDialog::done(Verified ? int(QDialog::Accepted) : Result);
}

void TSimpleEditForm::miClearClick() { Memo->clear(); }

bool TSimpleEditForm::CalculatorValue(double& Value) const {
  std::string T = RxCalcEdit->text().trimmed().toStdString();
  if (T.empty()) return false;
  TExprError Err;
  // The list holds no model identifiers, so the text is evaluated without the model's names.
  TIdentifierList Empty(nullptr);
  // Value is written even when the translation fails, so callers may use it only after a true
  // result.
  Value = TranslateExpression(&Empty, T, nullptr, Err, false);
  return Err.Code == 0;
}

void TSimpleEditForm::RxCalcEditEnter() { RxCalcEdit->setFixedWidth(100); }

void TSimpleEditForm::RxCalcEditExit() {
  RxCalcEdit->setFixedWidth(CalcNarrowWidth());
  double V = 0;
  // A text that is no number leaves the memo as it is; a selection is
  // replaced by the value.
  if (CalculatorValue(V)) InsertText(FormatGeneral(V, 8), 0, 0);
}

// Returning true swallows the event before the watched widget sees it; what is not handled here
// goes on to QDialog.
bool TSimpleEditForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Memo && Event->type() == QEvent::KeyPress) {
    auto* K = static_cast<QKeyEvent*>(Event);
    // Shortcuts come before the character filter, because an Alt combination may carry a printable
    // character that would otherwise be judged as typed text.
    if (MemoKeyDown(K->key(), K->modifiers())) return true;
    const QString T = K->text();
    // Keys without exactly one printable character, such as arrows and Backspace, bypass the
    // filter and keep their normal effect.
    if (T.size() == 1 && T[0].isPrint() && !MemoKeyPress(T[0])) return true;
  } else if (Watched == TreeView && Event->type() == QEvent::KeyPress) {
    auto* K = static_cast<QKeyEvent*>(Event);
    if (K->key() == Qt::Key_Return || K->key() == Qt::Key_Enter) {
      TreeViewDblClick();
      return true;
    }
  } else if (Watched == RxCalcEdit) {
    if (Event->type() == QEvent::FocusIn) RxCalcEditEnter();
    if (Event->type() == QEvent::FocusOut) RxCalcEditExit();
    // Escape here only leaves the field. Moving the focus runs RxCalcEditExit, so a valid value is
    // still inserted, and consuming the key keeps it from reaching keyPressEvent, which would
    // close the dialog.
    if (Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
      Memo->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

void TSimpleEditForm::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape) {
    // reject() ends in done(), so after a successful check Escape accepts the expression too.
    reject();
    return;
  }
  QDialog::keyPressEvent(Event);
}

// The hook runs the dialog modally and returns true only when it was accepted. On false the
// caller's Text is left unchanged.
void InstallExpressionEditor() {
  ExpressionEditorHook = [](std::string& Text, TExpressionType Kind, TVXSimpleObject* Model,
                            const std::vector<std::string>& Names) {
    TSimpleEditForm F(LastingActiveWindow());
    F.Model = Model;
    F.SetNameList(Names);
    F.SetExpressionKind(Kind);
    F.SetExpression(Text);
    if (F.exec() != QDialog::Accepted) return false;
    Text = F.Expression();
    return true;
  };
}
