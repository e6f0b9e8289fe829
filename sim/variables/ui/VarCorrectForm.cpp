/*
 * Asks the user, in a modal dialog, whether a variable is to be deleted, bound to another element
 * or left alone. AskVarCorrection drives it: SetElementKind loads the model's name list and
 * proposes its first element, SetMessage shows the text, and exec runs until a button sets the
 * result code and closes. The popup tree, built anew from the name list at each opening, writes
 * the picked name into ceElement. Closing frees tree and list, but the code and the name stay
 * readable.
 */
#include "sim/variables/ui/VarCorrectForm.h"
#include "platform/QtText.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "elementbase/BasicElement.h"
#include "foundation/LangTable.h"
#include "model/Body.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "sim/variables/VariableInfo.h"

namespace {

// Holds the address of the node's object as an integer; the node does not own the object.
constexpr int ObjectRole = Qt::UserRole;

TObject* NodeObject(const QTreeWidgetItem* Node) {
  return Node != nullptr ? reinterpret_cast<TObject*>(Node->data(0, ObjectRole).value<quintptr>())
                         : nullptr;
}

// A line's text without its "#" or "$" mark.
QString LineText(const std::string& Text) {
  // One mark at most is cut: "Wing#" becomes "Wing", "Wing##" becomes "Wing#". The test for empty
  // text must come first, as back() needs a character.
  if (!Text.empty() && (Text.back() == '#' || Text.back() == '$'))
    return Q(Text.substr(0, Text.size() - 1));
  return Q(Text);
}

// From lets the caller leave out the title line of the top list; sublists are added from their
// first line. The nodes belong to Parent and go with the tree.
void AddLines(QTreeWidgetItem* Parent, const TPickerList& List, size_t From) {
  for (size_t i = From; i < List.Lines.size(); ++i) {
    const TPickerLine& L = List.Lines[i];
    auto* Node = new QTreeWidgetItem(Parent, QStringList{LineText(L.Text)});
    Node->setData(0, ObjectRole, QVariant::fromValue(quintptr(L.Object)));
    if (L.Sub) AddLines(Node, *L.Sub, 0);
  }
}

// The first element of the list (depth first); the base body does not count
// as an element of the model.
TObject* FirstElement(const TPickerList& List) {
  for (const TPickerLine& L : List.Lines) {
    // A line's own object comes before those of its sublist. A line holding Base0 is passed over,
    // but its sublist is still searched.
    if (L.Object != nullptr && L.Object != static_cast<TObject*>(Base0)) return L.Object;
    if (L.Sub)
      if (TObject* E = FirstElement(*L.Sub)) return E;
  }
  return nullptr;
}

}  // namespace

TVarCorrectForm::TVarCorrectForm(TVXSimpleObject* Model, QWidget* Parent)
    : QDialog(Parent), FModel(Model) {
  setWindowTitle("Коррекция переменных");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  auto* Main = new QVBoxLayout(this);

  Memo = new QPlainTextEdit(this);
  Memo->setReadOnly(true);
  Memo->setFrameShape(QFrame::NoFrame);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Room for two lines of text: with a line spacing of 16 the memo is 42 pixels high.
  Memo->setFixedHeight(2 * Memo->fontMetrics().lineSpacing() + 10);
  QPalette P = Memo->palette();
  // The background of the window makes the read-only memo look like a label.
  P.setColor(QPalette::Base, palette().color(QPalette::Window));
  Memo->setPalette(P);
  Main->addWidget(Memo);

  RadioGroup1 = new QGroupBox(this);
  auto* Items = new QVBoxLayout(RadioGroup1);
  rbDeleted = new QRadioButton("Элемент удален, удалить переменную", RadioGroup1);
  rbRenamed = new QRadioButton("Элемент переименован - выбрать из списка", RadioGroup1);
  Items->addWidget(rbDeleted);
  Items->addWidget(rbRenamed);
  Main->addWidget(RadioGroup1);

  ceElement = new QLineEdit(this);
  ceElement->setReadOnly(true);
  QAction* Drop = ceElement->addAction(style()->standardIcon(QStyle::SP_ArrowDown),
                                       QLineEdit::TrailingPosition);
  // The filter sees the field's events first; it blocks typing and opens the list on a click in
  // the field.
  ceElement->installEventFilter(this);
  Main->addWidget(ceElement);

  auto* Buttons = new QHBoxLayout;
  btnApply = new QPushButton("Применить", this);
  btnApply->setToolTip("Будет вполнена коррекция списка или переменной");
  btnApply->setDefault(true);
  btnCancel = new QPushButton("Отменить", this);
  btnCancel->setToolTip("Чтение списка прекращается");
  btnIgnore = new QPushButton("Игнорировать", this);
  btnIgnore->setToolTip("Переменная не будет рассчитана");
  Buttons->addStretch();
  for (QPushButton* B : {btnApply, btnCancel, btnIgnore}) Buttons->addWidget(B);
  Main->addLayout(Buttons);

  connect(rbDeleted, &QRadioButton::clicked, this, [this] { RadioGroup1Click(); });
  connect(rbRenamed, &QRadioButton::clicked, this, [this] { RadioGroup1Click(); });
  connect(Drop, &QAction::triggered, this, [this] { ceElementButtonClick(); });
  connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
  // Leaves the result code alone, so it is still the vcCancelled set by FormCreate. Closing the
  // window has the same effect.
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(btnIgnore, &QPushButton::clicked, this, [this] { btnIgnoreClick(); });

  // Needs the radio buttons and ceElement, so it comes after they are created.
  FormCreate();
  resize(420, sizeHint().height());
  // The height comes from the layout, so the size is fixed after the widgets are in place;
  // centring needs that final size.
  setFixedSize(size());
  if (QScreen* S = screen()) move(S->availableGeometry().center() - rect().center());
}

TVarCorrectForm::~TVarCorrectForm() { FormClose(); }

void TVarCorrectForm::FormCreate() {
  FResultCode = vcCancelled;
  rbDeleted->setChecked(true);
  ceElement->setEnabled(false);
}

// May run twice, from done and again from the destructor: the pointer is cleared and an empty list
// stays empty.
void TVarCorrectForm::FormClose() {
  delete FPicker;
  FPicker = nullptr;
  FNameList.reset();
}

// QDialog sends accept, reject and closing the window through done, so the picker and the list are
// freed whichever way the dialog ends.
void TVarCorrectForm::done(int Result) {
  FormClose();
  QDialog::done(Result);
}

void TVarCorrectForm::SetElementKind(int32_t Kind) {
  FElementKind = Kind;
  FNameList = FModel != nullptr ? FModel->GetNameList(Kind, false) : nullptr;
  // Nil without a model, without a list, or when the list has nothing but the base body. The
  // choice is then disabled and stays at its initial "deleted", and ceElement shows a message in
  // place of a name.
  TObject* First = FNameList ? FirstElement(*FNameList) : nullptr;
  if (First == nullptr) {
    FNameList.reset();
    RadioGroup1->setEnabled(false);
    ceElement->setText(Q(LoadString(333)));
  } else {
    RadioGroup1->setEnabled(true);
    // FModel is not nil here, since First can only come from its list.
    ceElement->setText(Q(FModel->FullName(First, false)));
  }
  ceElement->setToolTip(ceElement->text());
}

void TVarCorrectForm::SetMessage(const std::string& Text) { Memo->setPlainText(Q(Text)); }

int32_t TVarCorrectForm::ItemIndex() const {
  // 0 stands for "deleted", 1 for "renamed", -1 for neither button checked.
  return rbDeleted->isChecked() ? 0 : rbRenamed->isChecked() ? 1 : -1;
}

void TVarCorrectForm::SetItemIndex(int32_t Index) {
  (Index == 1 ? rbRenamed : rbDeleted)->setChecked(true);
  // setChecked does not emit clicked, so the handler that enables ceElement is called by hand.
  RadioGroup1Click();
}

std::string TVarCorrectForm::ElementName() const { return ceElement->text().toStdString(); }

void TVarCorrectForm::RadioGroup1Click() { ceElement->setEnabled(ItemIndex() == 1); }

void TVarCorrectForm::btnApplyClick() {
  // vcKeep tells AskVarCorrection to hand back the name in ceElement; with vcDelete the name is
  // not used.
  FResultCode = ItemIndex() == 1 ? vcKeep : vcDelete;
  done(mrYes);
}

void TVarCorrectForm::btnIgnoreClick() {
  // Differs from vcCancelled, so the caller can tell skipping this variable from cancelling.
  FResultCode = vcNotRebound;
  done(mrIgnore);
}

void TVarCorrectForm::ceElementButtonClick() {
  if (!FNameList || !ceElement->isEnabled()) return;
  // A popup dismissed by a click elsewhere is hidden, not deleted, so the tree of the last opening
  // may still exist.
  delete FPicker;
  FPicker = new QTreeWidget(this);
  FPicker->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  FPicker->setHeaderHidden(true);
  FPicker->setIndentation(19);
  FPicker->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The first line of the model's list is the tree's title.
  const TPickerList& L = *FNameList;
  // The title node gets no object, so PickNode refuses it and the list stays open.
  auto* Title = new QTreeWidgetItem(
      FPicker, QStringList{L.Lines.empty() ? QString() : LineText(L.Lines[0].Text)});
  AddLines(Title, L, 1);
  FPicker->expandAll();
  // Select the element shown in ceElement.
  for (QTreeWidgetItemIterator It(FPicker); *It != nullptr; ++It)
    if (TObject* E = NodeObject(*It);
        E != nullptr && Q(FModel->FullName(E, false)) == ceElement->text())
      FPicker->setCurrentItem(*It);
  connect(FPicker, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* N) { PickNode(N); });
  // One click can emit both signals, depending on the platform's activation setting; PickNode
  // copes with a second call.
  connect(FPicker, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* N) { PickNode(N); });
  // The list starts 2 pixels in from the field's left edge and overlaps its bottom by 2; it is at
  // least 186 pixels wide.
  const QPoint At = ceElement->mapToGlobal(QPoint(2, ceElement->height() - 2));
  FPicker->resize(std::max(186, ceElement->width()), 258);
  FPicker->move(At);
  FPicker->show();
}

bool TVarCorrectForm::PickNode(QTreeWidgetItem* Node) {
  TObject* E = NodeObject(Node);
  if (E == nullptr || FModel == nullptr) return false;
  ceElement->setText(Q(FModel->FullName(E, false)));
  ceElement->setToolTip(ceElement->text());
  if (FPicker != nullptr) {
    // The call comes from the tree's own signal, so deleting it at once would destroy the sender
    // while it is still emitting. Clearing FPicker makes a second call skip this step.
    FPicker->deleteLater();
    FPicker = nullptr;
  }
  return true;
}

bool TVarCorrectForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == ceElement) {
    // Typing is blocked: the element is only picked.
    if (Event->type() == QEvent::KeyPress) return true;
    if (Event->type() == QEvent::MouseButtonPress && ceElement->isEnabled()) {
      ceElementButtonClick();
      // The press is used up here and doesn't reach the line edit.
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

int32_t AskVarCorrection(TVXSimpleObject* Model, int32_t ElementKind, const std::string& Message,
                         std::string& ElementName) {
  TVarCorrectForm Form(Model);
  Form.SetElementKind(ElementKind);
  Form.SetMessage(Message);
  Form.exec();
  // ElementName is written only for vcKeep and keeps the caller's value otherwise. Form is still
  // alive here, and closing has not touched its text.
  if (Form.ResultCode() == vcKeep) ElementName = Form.ElementName();
  return Form.ResultCode();
}

// Registers AskVarCorrection as the hook, so the code that asks through it need not know this
// dialog.
void InstallVarCorrectForm() { SetVarCorrectDialogHook(AskVarCorrection); }
