/*
 * Edits a control panel at design time: controls are added, moved, resized and deleted with the
 * mouse while an inspector shows the fields of the selected one. Mouse events of the design area,
 * its controls, the eight handles and the three grips meet in one event filter, which turns them
 * into press, move and release calls. SelectItem makes a settings form for the chosen item and
 * docks its fields in the inspector. Those edits go straight to the item, whereas the radio-group
 * dialog works on a copy until OK. Drop the selection before removing its item, because the
 * settings form points to it.
 */
#include "sim/shell/ui/ControlPanelEditor.h"
#include "platform/QtText.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cfloat>
#include <cmath>
#include <filesystem>

#include "apps/common/ui/ElemListFrm.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/ui/ControlPanelForms.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/IntegrationSettings.h"

namespace fs = std::filesystem;

namespace {

// These numbers go to LoadString: the question AskSave puts, and the message for a text that
// ValidPanelText refuses.
constexpr int32_t TextSaveQuestion = 16;
constexpr int32_t TextBadName = 330;

constexpr int32_t TextRadioValues = 11;

// The model's picker list as the element picker's list.
TStringList* ToStringList(const TPickerList* P) {
  // The result is a new list even for a null picker, and sub-lists are converted by recursion. The
  // caller owns it; the settings form frees its list with FreeElemList.
  auto* L = new TStringList;
  if (P == nullptr) return L;
  for (const TPickerLine& Line : P->Lines) {
    if (Line.Sub)
      L->Items.push_back({Line.Text, ToStringList(Line.Sub.get())});
    else
      L->Add(Line.Text, Line.Object);
  }
  return L;
}

QWidget* Square(QWidget* Parent, Qt::CursorShape Cursor, int32_t Tag) {
  auto* W = new QWidget(Parent);
  W->setFixedSize(5, 5);
  // A child widget paints its palette's Window colour only with this flag set; without it the
  // square would not show black.
  W->setAutoFillBackground(true);
  QPalette P = W->palette();
  P.setColor(QPalette::Window, Qt::black);
  W->setPalette(P);
  W->setCursor(Cursor);
  // eventFilter reads this number back to tell the mouse handlers which handle or grip was
  // pressed.
  W->setProperty("vxTag", Tag);
  W->hide();
  return W;
}

}  // namespace

// ---------------------------------------------------------------------------
// TFormCustomVXControl

TFormCustomVXControl::TFormCustomVXControl(TVXCustomControl* AItem, QWidget* Parent)
    : QWidget(Parent), Item(AItem) {
  // All fields sit on this one child widget, not on the form itself, so that the editor can move
  // them into its inspector while the form stays hidden.
  PanelBase = new QWidget(this);
  auto* Form = new QFormLayout(PanelBase);
  Form->setContentsMargins(4, 4, 4, 4);
  // Makes an integer field whose tag ties it to a case of EditXChange; the numbers here and there
  // must agree.
  auto Int = [&](const char* Label, int32_t Tag) {
    auto* S = new QSpinBox(PanelBase);
    S->setRange(-100000, 100000);
    S->setProperty("vxTag", Tag);
    connect(S, &QSpinBox::valueChanged, this, [this, Tag] { EditXChange(Tag); });
    AddRow(Label, S);
    return S;
  };
  EditX = Int("X", 1);
  EditY = Int("Y", 2);
  EditWidth = Int("Ширина", 3);
  EditHeight = Int("Высота", 4);
  EditIndex = Int("Индекс", 5);
  cbEnabled = new QComboBox(PanelBase);
  cbEnabled->addItems({U("Всегда"), U("Перед моделированием"), U("Только при моделировании "),
                       U("В режиме паузы")});
  // Connected after the items are added, because adding the first item to an empty combo box
  // already changes its current index.
  connect(cbEnabled, &QComboBox::currentIndexChanged, this, [this](int I) {
    if (!FShowing) Item->SetEnabledMode(uint8_t(I));
  });
  AddRow("Доступ", cbEnabled);
  cbChangedMode = new QComboBox(PanelBase);
  cbChangedMode->addItems({U("Автоматически"), U("В файле управления")});
  connect(cbChangedMode, &QComboBox::currentIndexChanged, this, [this](int I) {
    if (!FShowing) Item->ChangedMode = uint8_t(I == 1 ? 1 : 0);
  });
  AddRow("Изменения", cbChangedMode);

  // Used only for the kinds whose item is a TVXControlWithText. EditCaption stays null for the
  // others, and ShowItem relies on that before it makes the same cast.
  auto Caption = [&](const char* Label) {
    EditCaption = new QLineEdit(PanelBase);
    // textEdited reports typing but not setText, so filling the field from ShowItem does not write
    // the text back to the item.
    connect(EditCaption, &QLineEdit::textEdited, this, [this] {
      std::string T;
      if (TakeText(EditCaption, T)) static_cast<TVXControlWithText*>(Item)->SetCaption(T);
    });
    AddRow(Label, EditCaption);
  };
  // Makes a combo box whose Apply receives the chosen index, but not while ShowItem is filling the
  // fields.
  auto Combo = [&](const char* Label, QStringList Items, auto Apply) {
    auto* C = new QComboBox(PanelBase);
    C->addItems(Items);
    connect(C, &QComboBox::currentIndexChanged, this, [this, Apply](int I) {
      if (!FShowing) Apply(I);
    });
    AddRow(Label, C);
    return C;
  };
  if (dynamic_cast<TVXIdenControl*>(Item)) {
    ceIdentifier = new QLineEdit(PanelBase);
    connect(ceIdentifier, &QLineEdit::textEdited, this, [this] {
      std::string T;
      if (TakeText(ceIdentifier, T)) static_cast<TVXIdenControl*>(Item)->SetIdentifierName(T);
    });
    auto* Row = new QWidget(PanelBase);
    auto* H = new QHBoxLayout(Row);
    H->setContentsMargins(0, 0, 0, 0);
    H->setSpacing(1);
    H->addWidget(ceIdentifier, 1);
    auto* Pick = new QToolButton(Row);
    Pick->setText("...");
    connect(Pick, &QToolButton::clicked, this, [this] { ShowIdentifierPicker(); });
    H->addWidget(Pick);
    AddRow("Идентифик.", Row);
    // The list is made once, when the form is built. Without a model it stays null and the picker
    // button does nothing.
    if (TVXSimpleObject* M = MainObject.Model())
      IdentifierList = ToStringList(M->GetIdentifierNameList().get());
  }
  switch (Item->Kind()) {
    case TVXControlKind::Label: {
      auto* L = static_cast<TVXLabel*>(Item);
      Caption("Текст");
      ComboWordWrap =
          Combo("Переносы", {U("Нет"), U("Да")}, [L](int I) { L->SetWordWrap(I == 1); });
      // The order shown is left, centre, right, but the stored values are 0, 2, 1: choosing the
      // third entry, index 2, stores 1. ShowItem has to apply the reverse mapping.
      ComboAlignment = Combo("Выравн.", {U("Слева"), U("По центру"), U("Справа")}, [L](int I) {
        L->SetAlignment(uint8_t(I == 1 ? 2 : I == 2 ? 1 : 0));
      });
      // Rows are hidden rather than left out, so ShowItem can fill these fields for a label like
      // for any other kind.
      for (QWidget* W : {static_cast<QWidget*>(EditIndex), static_cast<QWidget*>(cbEnabled),
                         static_cast<QWidget*>(cbChangedMode)})
        Form->setRowVisible(W, false);
      break;
    }
    case TVXControlKind::EditBox:
      seValue = Real("Значение", 10);
      seMinimum = Real("Минимум", 11);
      seMaximum = Real("Максимум", 12);
      seIncrement = Real("Приращен.", 13);
      break;
    case TVXControlKind::CheckBox: {
      auto* C = static_cast<TVXCheckBox*>(Item);
      seValueTurnOn = Real("Включено", 20);
      seValueTurnOff = Real("Выключено", 21);
      Caption("Текст");
      ComboCheckedDefault =
          Combo("Включено", {U("Нет"), U("Да")}, [C](int I) { C->SetChecked(I == 1); });
      break;
    }
    case TVXControlKind::TrackBar: {
      auto* T = static_cast<TVXTrackBar*>(Item);
      seMinimum = Real("Минимум", 11);
      seMaximum = Real("Максимум", 12);
      seValue = Real("Положение", 10);
      seIncrement = Real("Шаг", 13);
      cbChangedEvent = Combo("Реагировать", {U("Всегда"), U("При завершении")},
                             [T](int I) { T->SetEventMode(uint8_t(I)); });
      break;
    }
    case TVXControlKind::Button:
      seValue = Real("Значение", 10);
      Caption("Текст");
      break;
    case TVXControlKind::RadioGroup: {
      auto* R = static_cast<TVXRadioGroup*>(Item);
      ceValues = new QPushButton(Q(LoadString(TextRadioValues)), PanelBase);
      connect(ceValues, &QPushButton::clicked, this, [this, R] {
        TFormVXRadioGroupItems D(R, this);
        // The dialog may have changed the number of buttons, so the ranges of both number fields
        // are taken anew by ShowItem.
        if (D.exec() == QDialog::Accepted) ShowItem();
      });
      AddRow("Значения", ceValues);
      Caption("Заголовок");
      seColumnNumber = new QSpinBox(PanelBase);
      connect(seColumnNumber, &QSpinBox::valueChanged, this, [this, R](int N) {
        if (FShowing) return;
        R->SetColumns(N);
        // A new column count changes where the buttons belong, so they are laid out again at once.
        R->ArrangeButtons();
      });
      AddRow("Столбцов", seColumnNumber);
      seItemIndex = new QSpinBox(PanelBase);
      connect(seItemIndex, &QSpinBox::valueChanged, this, [this, R](int N) {
        if (!FShowing) R->SetItemIndex(N);
      });
      AddRow("Активный", seItemIndex);
      break;
    }
  }
  ShowItem();
}

// The picker goes first because it was given IdentifierList and must not outlive it.
TFormCustomVXControl::~TFormCustomVXControl() {
  delete Picker.data();
  FreeElemList(IdentifierList);
}

// Each call replaces an earlier picker, and the new one shares the form's list instead of taking a
// copy.
void TFormCustomVXControl::ShowIdentifierPicker() {
  if (!IdentifierList) return;
  delete Picker.data();
  Picker = new TElemListFrm(this);
  Picker->SetList(IdentifierList);
  Picker->OnPick = [this](QTreeWidget* Sender, bool& Close) {
    QTreeWidgetItem* Node = Sender->currentItem();
    // Set before the tests below, so the picker is asked to close even if the pick turns out to be
    // unusable.
    Close = true;
    if (Node == nullptr) return;
    // The node data may belong to an object that is not an identifier; the dynamic_cast then gives
    // null and the pick changes nothing.
    auto* Id = dynamic_cast<TIdentifier*>(static_cast<TObject*>(TElemListFrm::NodeData(Node)));
    TVXSimpleObject* M = MainObject.Model();
    if (Id && M) PickIdentifier(Id, M->FullName(Id, false));
  };
  Picker->DropDownUnder(ceIdentifier);
  Picker->show();
}

void TFormCustomVXControl::AddRow(const char* Label, QWidget* Field) {
  static_cast<QFormLayout*>(PanelBase->layout())->addRow(U(Label), Field);
}

// Makes a real-valued field tied by its tag to a case of RealChange. The range is as wide as a
// double allows, so the field itself does not clamp a minimum, maximum or value.
QDoubleSpinBox* TFormCustomVXControl::Real(const char* Label, int32_t Tag) {
  auto* S = new QDoubleSpinBox(PanelBase);
  S->setDecimals(5);
  S->setRange(-DBL_MAX, DBL_MAX);
  S->setProperty("vxTag", Tag);
  connect(S, &QDoubleSpinBox::valueChanged, this, [this, Tag](double V) { RealChange(Tag, V); });
  AddRow(Label, S);
  return S;
}

// Tags 10 to 13 go through TVXIdenControl, and an item of another class is left alone. Tags 20 and
// 21 are given only to the fields of a check box, which is what makes the static casts hold.
void TFormCustomVXControl::RealChange(int32_t Tag, double V) {
  if (FShowing) return;
  auto* I = dynamic_cast<TVXIdenControl*>(Item);
  if (!I) return;
  switch (Tag) {
    case 10:
      I->SetValue(V);
      break;
    case 11:
      I->SetMinValue(V);
      break;
    case 12:
      I->SetMaxValue(V);
      break;
    case 13:
      I->SetIncrement(V);
      break;
    case 20:
      static_cast<TVXCheckBox*>(Item)->SetOnValue(V);
      break;
    case 21:
      static_cast<TVXCheckBox*>(Item)->SetOffValue(V);
      break;
    default:
      break;
  }
}

// Writes one geometry field, or the index kept in Tag, to the item. While ShowItem runs, the
// fields change because the item is being read, so nothing is written.
void TFormCustomVXControl::EditXChange(int32_t Tag) {
  if (FShowing) return;
  switch (Tag) {
    case 1:
      Item->SetLeft(EditX->value());
      break;
    case 2:
      Item->SetTop(EditY->value());
      break;
    case 3:
      Item->SetWidth(EditWidth->value());
      break;
    case 4:
      Item->SetHeight(EditHeight->value());
      break;
    case 5:
      Item->Tag = EditIndex->value();
      break;
    default:
      break;
  }
}

// Returns true if the text may be stored. Otherwise it puts the text back without double quotes,
// shows the message and returns false, upon which the callers leave the item untouched. Typing a
// quote after ab thus puts ab back in the field.
bool TFormCustomVXControl::TakeText(QLineEdit* Field, std::string& Text) {
  Text = Field->text().toStdString();
  if (ValidPanelText(Text)) return true;
  // The double quote is not taken.
  Text.erase(std::remove(Text.begin(), Text.end(), '"'), Text.end());
  const QSignalBlocker Block(Field);
  Field->setText(Q(Text));
  ShowMessageBox(LoadString(TextBadName), mtError, TMsgDlgButtons{mbOK});
  return false;
}

void TFormCustomVXControl::ShowItem() {
  FShowing = true;
  EditX->setValue(Item->GetLeft());
  EditY->setValue(Item->GetTop());
  EditWidth->setValue(Item->GetWidth());
  EditHeight->setValue(Item->GetHeight());
  EditIndex->setValue(Item->Tag);
  // A mode above 3 has no entry in the list, so the combo box is left without a selection.
  cbEnabled->setCurrentIndex(Item->EnabledMode <= 3 ? Item->EnabledMode : -1);
  cbChangedMode->setCurrentIndex(Item->ChangedMode == 1 ? 1 : 0);
  if (EditCaption) EditCaption->setText(Q(static_cast<TVXControlWithText*>(Item)->Caption));
  if (auto* I = dynamic_cast<TVXIdenControl*>(Item)) {
    ceIdentifier->setText(Q(I->IdentifierName));
    if (seValue) seValue->setValue(I->Value);
    if (seMinimum) seMinimum->setValue(I->MinValue);
    if (seMaximum) seMaximum->setValue(I->MaxValue);
    if (seIncrement) seIncrement->setValue(I->Increment);
  }
  if (auto* L = dynamic_cast<TVXLabel*>(Item)) {
    ComboWordWrap->setCurrentIndex(L->WordWrap ? 1 : 0);
    ComboAlignment->setCurrentIndex(L->Alignment == 2 ? 1 : L->Alignment == 1 ? 2 : 0);
  }
  if (auto* C = dynamic_cast<TVXCheckBox*>(Item)) {
    seValueTurnOn->setValue(C->OnValue);
    seValueTurnOff->setValue(C->OffValue);
    ComboCheckedDefault->setCurrentIndex(C->Checked ? 1 : 0);
  }
  if (auto* T = dynamic_cast<TVXTrackBar*>(Item)) cbChangedEvent->setCurrentIndex(T->EventMode);
  if (auto* R = dynamic_cast<TVXRadioGroup*>(Item)) {
    // The ranges come before the values, because a spin box clamps what it is given. A group with
    // no items allows one column and the index -1 only; with four items the ranges are 1 to 4 and
    // -1 to 3.
    seColumnNumber->setRange(1, std::max(1, R->ItemCount()));
    seColumnNumber->setValue(R->Columns);
    seItemIndex->setRange(-1, R->ItemCount() - 1);
    seItemIndex->setValue(R->ItemIndex);
  }
  FShowing = false;
}

// Links the item to an identifier and takes a starting value from it. A check box keeps its own on
// and off values, and a track bar also gets a range built around the value.
void TFormCustomVXControl::PickIdentifier(TIdentifier* Id, const std::string& FullName) {
  auto* I = dynamic_cast<TVXIdenControl*>(Item);
  if (!I || !Id) return;
  const bool Track = Item->Kind() == TVXControlKind::TrackBar;
  // Picking the same identifier again leaves a track bar as it is, so a range set by hand is not
  // replaced.
  if (Track && Q(FullName) == ceIdentifier->text()) return;
  ceIdentifier->setText(Q(FullName));
  I->SetIdentifierName(FullName);
  const double v = Id->GetValue();
  if (Track) {
    // The range runs from zero to twice the value, which puts the position in the middle: 5 passes
    // 10, 0, 5 and -3 passes 0, -6, -3. Zero would give an empty range, so it uses -1 to 1.
    if (v > 0)
      I->SetRange(2 * v, 0, v);
    else if (v == 0)
      I->SetRange(1, -1, 0);
    else
      I->SetRange(0, 2 * v, v);
  } else if (Item->Kind() != TVXControlKind::CheckBox) {
    I->SetValue(v);
  }
  Item->UpdateControl();
  ShowItem();
}

// ---------------------------------------------------------------------------
// TFormVXRadioGroupItems

TFormVXRadioGroupItems::TFormVXRadioGroupItems(TVXRadioGroup* AGroup, QWidget* Parent)
    : QDialog(Parent), Group(AGroup) {
  setWindowTitle(U("Редактирование радио-группы"));
  auto* Box = new QVBoxLayout(this);
  auto* Form = new QFormLayout;
  edName = new QLineEdit(this);
  ceValue = new QDoubleSpinBox(this);
  ceValue->setDecimals(6);
  ceValue->setRange(-DBL_MAX, DBL_MAX);
  Form->addRow(U("Имя элемента"), edName);
  Form->addRow(U("Значение"), ceValue);
  Box->addLayout(Form);
  btnItemAdd = new QPushButton(U("Добавить"), this);
  Box->addWidget(btnItemAdd);
  lvItems = new QTreeWidget(this);
  lvItems->setHeaderLabels({U("Название"), U("Значение")});
  lvItems->setColumnWidth(0, 148);
  lvItems->setColumnWidth(1, 86);
  lvItems->setRootIsDecorated(false);
  lvItems->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvItems->setDragDropMode(QAbstractItemView::InternalMove);
  Box->addWidget(lvItems);
  btnDelete = new QPushButton(U("Удалить"), this);
  Box->addWidget(btnDelete);
  auto* Buttons = new QHBoxLayout;
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton(U("Отменить"), this);
  Buttons->addStretch();
  Buttons->addWidget(btnOK);
  Buttons->addWidget(btnCancel);
  Box->addLayout(Buttons);
  connect(btnItemAdd, &QPushButton::clicked, this, [this] { btnItemAddClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(edName, &QLineEdit::textChanged, this, [this](const QString& T) {
    // Enter adds an item while a name is typed and accepts the dialog while the field is empty.
    btnItemAdd->setDefault(!T.isEmpty());
    btnOK->setDefault(T.isEmpty());
  });
  // A row dragged onto another moves its record there; the list is made
  // again once the model has finished the move.
  connect(lvItems->model(), &QAbstractItemModel::rowsMoved, this, [this] {
    // Rows still carry the indices from the last FillList, so rows reading 2, 0, 1 take the old
    // records 2, 0 and 1 in that order. Items must therefore not change before the loop ends.
    std::vector<TRadioItem> Order;
    for (int i = 0; i < lvItems->topLevelItemCount(); ++i)
      Order.push_back(Items[size_t(lvItems->topLevelItem(i)->data(0, Qt::UserRole).toInt())]);
    Items = Order;
    QTimer::singleShot(0, this, [this] { FillList(); });
  });
  btnOK->setDefault(true);
  CopyRadioItems();
}

// Takes a copy of the group's items; until OK the group itself is not touched, so Cancel has
// nothing to undo.
void TFormVXRadioGroupItems::CopyRadioItems() {
  Items = Group->RadioItems;
  FillList();
}

void TFormVXRadioGroupItems::FillList() {
  // The view must hear of the rows (with the model's signals blocked it
  // shows none and no row can be clicked).
  lvItems->clear();
  for (size_t i = 0; i < Items.size(); ++i) {
    auto* R =
        new QTreeWidgetItem(lvItems, QStringList{Q(Items[i].Name), Q(FormatG15(Items[i].Value))});
    // This index is the link from a row to its record in Items. It goes stale as soon as Items
    // changes, which is why additions and deletions call FillList again.
    R->setData(0, Qt::UserRole, int(i));
    // With drops on a row disabled, a dragged row can go between rows but cannot become the child
    // of another.
    R->setFlags(R->flags() & ~Qt::ItemIsDropEnabled);
  }
}

// An empty name is ignored and one that ValidPanelText refuses brings the message. Longer names
// are cut to 255 characters, and a repeated name is accepted as a further item.
void TFormVXRadioGroupItems::btnItemAddClick() {
  std::string Name = edName->text().toStdString();
  if (Name.empty()) return;
  if (!ValidPanelText(Name)) {
    ShowMessageBox(LoadString(TextBadName), mtError, TMsgDlgButtons{mbOK});
    return;
  }
  Items.push_back({FirstCharacters(Name, 255), ceValue->value()});
  FillList();
  edName->setFocus();
  edName->selectAll();
  // The name stays in the field, so textChanged does not fire and the default button has to be
  // switched here.
  btnOK->setDefault(true);
}

void TFormVXRadioGroupItems::btnDeleteClick() {
  QTreeWidgetItem* R = lvItems->currentItem();
  if (R == nullptr) return;
  Items.erase(Items.begin() + R->data(0, Qt::UserRole).toInt());
  FillList();
}

// Replaces the group's records, then builds the buttons from them and lays them out; arranging
// first would work on the old buttons.
void TFormVXRadioGroupItems::btnOKClick() {
  Group->RadioItems = Items;
  Group->BuildButtons();
  Group->ArrangeButtons();
  accept();
}

void TFormVXRadioGroupItems::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Delete && lvItems->hasFocus()) {
    btnDeleteClick();
    return;
  }
  QDialog::keyPressEvent(Event);
}

// ---------------------------------------------------------------------------
// TFormCPEditor

TFormCPEditor::TFormCPEditor(TCustomControlPanel* APanel, QWidget* Parent)
    : QWidget(Parent), Panel(APanel) {
  setWindowTitle(U("Редактирование пульта управления"));
  setObjectName("FormCPEditor");
  // Closing the window also destroys it, so the final cleanup is in the destructor.
  setAttribute(Qt::WA_DeleteOnClose);
  // The editor itself holds the focus while no field has it: Del and Esc
  // are its keys.
  setFocusPolicy(Qt::StrongFocus);
  auto* Box = new QVBoxLayout(this);
  Box->setContentsMargins(0, 0, 0, 0);
  PanelTool = new QToolBar(this);
  Box->addWidget(PanelTool);
  btnOpenCP = PanelTool->addAction(U("Открыть"), this, [this] { btnOpenCPClick(); });
  btnSaveCP = PanelTool->addAction(U("Сохранить"), this, [this] { btnSaveCPClick(); });
  btnSaveAs = PanelTool->addAction(U("Сохранить как..."), this, [this] { btnSaveAsClick(); });
  PanelTool->addSeparator();
  // An action group is exclusive by default, so choosing a kind unchecks the selection button and
  // the other kinds.
  auto* Group = new QActionGroup(this);
  btnCancelAddition = PanelTool->addAction(U("Выбор"), this, [this] { SetAddClass({}); });
  btnCancelAddition->setCheckable(true);
  btnCancelAddition->setChecked(true);
  Group->addAction(btnCancelAddition);
  const char* Hints[6] = {"Добавить текст",         "Добавить поле ввода",
                          "Добавить переключатель", "Добавить бегунок",
                          "Добавить кнопку",        "Добавить группу радио-кнопок"};
  // The buttons name what they add; the hint says it whole. All six stand
  // in the bar at the editor's size, none behind its overflow button.
  const char* Captions[6] = {"Текст", "Поле", "Переключатель", "Бегунок", "Кнопка", "Радио"};
  // The index k is cast to TVXControlKind, so both text tables must keep the order of that
  // enumeration.
  for (int32_t k = 0; k < 6; ++k) {
    btnAdd[size_t(k)] =
        PanelTool->addAction(U(Captions[k]), this, [this, k] { AddClass = TVXControlKind(k); });
    btnAdd[size_t(k)]->setToolTip(U(Hints[k]));
    btnAdd[size_t(k)]->setCheckable(true);
    Group->addAction(btnAdd[size_t(k)]);
  }
  auto* Row = new QHBoxLayout;
  Box->addLayout(Row, 1);
  auto* Area = new QWidget(this);  // the design area and its grips
  Area->setMinimumSize(60, 60);
  Row->addWidget(Area, 1);
  PanelBase = new QWidget(Area);
  PanelBase->setObjectName("PanelBase");
  PanelBase->setAutoFillBackground(true);
  PanelBase->installEventFilter(this);
  // Tags 1 to 8 run row by row: 1 to 3 along the top, 4 left, 5 right, 6 to 8 along the bottom.
  // PlaceHandles and HandleMouseMove depend on this numbering.
  const Qt::CursorShape HandleCursors[8] = {
      Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor,
      Qt::SizeHorCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor,   Qt::SizeFDiagCursor};
  for (int32_t t = 0; t < 8; ++t) {
    Handles[size_t(t)] = Square(PanelBase, HandleCursors[t], t + 1);
    Handles[size_t(t)]->installEventFilter(this);
  }
  // Tag 1 changes the width, 2 both sizes and 3 the height. The grips are children of the
  // surrounding area, so they can overlap the edge of the panel without being cut off.
  const Qt::CursorShape GripCursors[3] = {Qt::SizeHorCursor, Qt::SizeFDiagCursor,
                                          Qt::SizeVerCursor};
  for (int32_t t = 0; t < 3; ++t) {
    Grips[size_t(t)] = Square(Area, GripCursors[t], t + 1);
    Grips[size_t(t)]->installEventFilter(this);
    Grips[size_t(t)]->show();
  }
  gbInspector = new QGroupBox(U("Свойства элемента"), this);
  gbInspector->setMinimumWidth(230);
  new QVBoxLayout(gbInspector);
  Row->addWidget(gbInspector);
  // Never narrower than its tool bar: no button behind the bar's extension.
  PanelTool->ensurePolished();
  setMinimumWidth(PanelTool->sizeHint().width());
  TimerMove = new QTimer(this);
  TimerMove->setSingleShot(true);
  // An item follows the mouse only after the button has been down for 300 ms, so a short click
  // does not shift it.
  TimerMove->setInterval(300);
  connect(TimerMove, &QTimer::timeout, this, [this] { MoveAllowed = true; });
  if (dmSimulation) dmSimulation->RegisterWindow(this);
}

// Item views are destroyed here, while PanelBase, the parent they were created with, still exists.
// Panel is null after CloseFromPanel; the panel is then left alone, and otherwise it is deleted
// only if the editor owns it.
TFormCPEditor::~TFormCPEditor() {
  delete SettingsForm.data();
  if (Panel) {
    if (Panel->Editor == this) Panel->Editor = nullptr;
    for (auto& I : Panel->Items) I->DestroyControl();
    if (OwnsPanel) delete Panel;
  }
  if (dmSimulation) dmSimulation->UnregisterWindow(this);
  if (auto* Sub = qobject_cast<QMdiSubWindow*>(parentWidget())) Sub->deleteLater();
}

// The window to show or delete: the MDI subwindow around the editor if there is one, else the
// editor itself.
QWidget* TFormCPEditor::Frame() {
  if (auto* Sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return Sub;
  return this;
}

// Must follow CreateVisual, because without a view there is no widget to watch. The filter goes on
// the inner widgets too, since a mouse event is delivered to the innermost child under the
// pointer.
void TFormCPEditor::WireItem(TVXCustomControl* Item) {
  Item->OnChange = [this](TVXCustomControl*) { PlaceHandles(); };
  auto* V = dynamic_cast<TQtControlView*>(Item->Control());
  if (!V || !V->Widget()) return;
  V->Widget()->installEventFilter(this);
  for (QWidget* C : V->Widget()->findChildren<QWidget*>()) C->installEventFilter(this);
  if (auto* Check = dynamic_cast<TVXCheckBox*>(Item))
    Item->OnEditorClick = [Check](TVXCustomControl*) { Check->RestoreChecked(); };
}

// Fits the editor to the current panel. Old views are dropped and new ones made on PanelBase, so
// this has to run again after a different file has been loaded.
void TFormCPEditor::AttachPanel() {
  AddClass.reset();
  SetDesignSize(Panel->Width, Panel->Height);
  for (auto& I : Panel->Items) {
    I->Mode = 0;
    I->DestroyControl();
    I->CreateVisual(std::make_unique<TQtControlView>(I.get(), PanelBase));
    I->Control()->SetVisible(true);
    WireItem(I.get());
  }
  SetSaveEnabled(Panel->IsModified());
  setFocus(Qt::OtherFocusReason);  // no control keeps it
}

void TFormCPEditor::SetDesignSize(int32_t Width, int32_t Height) {
  PanelBase->setGeometry(0, 0, Width, Height);
  PlaceGrips();
}

void TFormCPEditor::SetSaveEnabled(bool Enabled) { btnSaveCP->setEnabled(Enabled); }

// Centres the 5-pixel squares on the right edge, the corner and the bottom edge. A panel of 400 by
// 300 at y = 0 puts them at (398, 148), (398, 298) and (198, 298).
void TFormCPEditor::PlaceGrips() {
  const int32_t W = PanelBase->width(), H = PanelBase->height(), T = PanelBase->y();
  Grips[0]->move(W - 2, T + H / 2 - 2);
  Grips[1]->move(W - 2, T + H - 2);
  Grips[2]->move(W / 2 - 2, T + H - 2);
  for (QWidget* G : Grips) G->raise();
}

// An empty kind ends adding and checks the selection button again. setChecked does not emit
// triggered, so this does not call itself.
void TFormCPEditor::SetAddClass(std::optional<TVXControlKind> Kind) {
  AddClass = Kind;
  if (!Kind) btnCancelAddition->setChecked(true);
}

// Selecting the same item again returns at once and keeps its settings form. The handles are
// placed here but not shown; the mouse release does that.
void TFormCPEditor::SelectItem(TVXCustomControl* Item) {
  if (Item == Selected) return;
  if (SettingsForm) {
    // The docked fields go back into their form, which is freed with them.
    SettingsForm->PanelBase->setParent(SettingsForm);
    delete SettingsForm.data();
  }
  Selected = Item;
  if (!Item) {
    HideHandles();
    return;
  }
  SettingsForm = new TFormCustomVXControl(Item, this);
  SettingsForm->hide();
  gbInspector->layout()->addWidget(SettingsForm->PanelBase);
  SettingsForm->PanelBase->show();
  PlaceHandles();
}

// Puts the handles on the corners and edge middles of the selected control, in tag order. For
// bounds 10, 20, 100, 40 the first lies at (8, 18), the second at (58, 18) and the eighth at (108,
// 58). Visibility is not changed.
void TFormCPEditor::PlaceHandles() {
  if (!Selected || !Selected->Control()) return;
  int32_t L, T, W, H;
  Selected->Control()->GetBounds(L, T, W, H);
  const QPoint P[8] = {{L - 2, T - 2},
                       {L + W / 2 - 2, T - 2},
                       {L + W - 2, T - 2},
                       {L - 2, T + H / 2 - 2},
                       {L + W - 2, T + H / 2 - 2},
                       {L - 2, T + H - 2},
                       {L + W / 2 - 2, T + H - 2},
                       {L + W - 2, T + H - 2}};
  for (size_t i = 0; i < 8; ++i) Handles[i]->move(P[i]);
}

// Raised each time, because a control created later is stacked above the handles.
void TFormCPEditor::ShowHandles() {
  for (QWidget* H : Handles) {
    H->raise();
    H->show();
  }
}

void TFormCPEditor::HideHandles() {
  for (QWidget* H : Handles) H->hide();
}

// With a kind chosen, the click adds one control at that point and returns to selecting, so every
// further control needs its button again. Otherwise a click on the bare panel clears the
// selection.
void TFormCPEditor::PanelBaseMouseDown(QPoint Local) {
  if (AddClass) {
    TVXCustomControl* I =
        Panel->AddControl(NewVXControl(*AddClass, 0, Local.x(), Local.y(), false, Panel));
    I->CreateVisual(std::make_unique<TQtControlView>(I, PanelBase));
    I->Control()->SetVisible(true);
    WireItem(I);
    SetAddClass({});
    return;
  }
  SelectItem(nullptr);
  setFocus(Qt::OtherFocusReason);  // no control keeps it
}

// Starts a possible drag. Points are kept in screen coordinates because the widget moves under the
// mouse, which would shift its local coordinates during the drag.
void TFormCPEditor::StdMouseDown(TVXCustomControl* Item, QPoint Screen) {
  HideHandles();
  SelectItem(Item);
  Dragging = true;
  LastPoint = Screen;
  TimerMove->start();
}

// Moves during the delay are ignored but LastPoint stays at the press. Pressed at x = 100 and
// first accepted at x = 110, the item jumps by the full 10 and so keeps its place under the
// pointer.
void TFormCPEditor::StdMouseMove(QPoint Screen) {
  if (!MoveAllowed || !Dragging || !Selected) return;
  const QPoint D = Screen - LastPoint;
  Selected->SetLeft(Selected->GetLeft() + D.x());
  Selected->SetTop(Selected->GetTop() + D.y());
  LastPoint = Screen;
}

void TFormCPEditor::StdMouseUp() {
  PlaceHandles();
  ShowHandles();
  // The position may have changed during the drag, so the inspector reads the item again.
  if (SettingsForm) SettingsForm->ShowItem();
  Dragging = false;
  MoveAllowed = false;
  // Stopped so that a timer started by a short click cannot allow moving after the button is up.
  TimerMove->stop();
}

// Runs after StdMouseUp on each release over an item, dragged or not. The focus returns to the
// editor so that Del and Esc reach it.
void TFormCPEditor::StdClick(TVXCustomControl* Item) {
  SelectItem(Item);
  ShowHandles();
  Dragging = false;
  setFocus(Qt::OtherFocusReason);  // no control keeps it
  if (Item && Item->OnEditorClick) Item->OnEditorClick(Item);
}

void TFormCPEditor::HandleMouseDown(int32_t Tag, QPoint Screen) {
  Resizing = true;
  ResizeTag = Tag;
  LastPoint = Screen;
}

void TFormCPEditor::HandleMouseMove(QPoint Screen) {
  if (!Resizing || !Selected) return;
  const int32_t dx = Screen.x() - LastPoint.x(), dy = Screen.y() - LastPoint.y();
  const int32_t t = ResizeTag;
  // Handles on the left move the edge and take the same amount off the width, so the right edge
  // stays: left 50 and width 100 with dx = 10 become 60 and 90, still ending at 150. The top
  // handles do likewise with the height.
  if (t == 1 || t == 4 || t == 6) {
    Selected->SetLeft(Selected->GetLeft() + dx);
    Selected->SetWidth(Selected->GetWidth() - dx);
  }
  if (t == 1 || t == 2 || t == 3) {
    Selected->SetTop(Selected->GetTop() + dy);
    Selected->SetHeight(Selected->GetHeight() - dy);
  }
  if (t == 3 || t == 5 || t == 8) Selected->SetWidth(Selected->GetWidth() + dx);
  if (t == 6 || t == 7 || t == 8) Selected->SetHeight(Selected->GetHeight() + dy);
  LastPoint = Screen;
}

void TFormCPEditor::HandleMouseUp() {
  PlaceHandles();
  ShowHandles();
  if (SettingsForm) SettingsForm->ShowItem();
  Resizing = false;
}

// ResizeTag and LastPoint are shared with the handles; PanelResizing and Resizing tell which of
// the two drags is running.
void TFormCPEditor::GripMouseDown(int32_t Tag, QPoint Screen) {
  PanelResizing = true;
  ResizeTag = Tag;
  LastPoint = Screen;
}

// Resizes only the design area, never below 50 in the direction being dragged: a width of 60 with
// dx = -30 stops at 50. The panel itself learns its size in GripMouseUp.
void TFormCPEditor::GripMouseMove(QPoint Screen) {
  if (!PanelResizing) return;
  const int32_t dx = Screen.x() - LastPoint.x(), dy = Screen.y() - LastPoint.y();
  QSize S = PanelBase->size();
  if (ResizeTag == 1 || ResizeTag == 2) S.setWidth(std::max(50, S.width() + dx));
  if (ResizeTag == 2 || ResizeTag == 3) S.setHeight(std::max(50, S.height() + dy));
  PanelBase->resize(S);
  PlaceGrips();
  LastPoint = Screen;
}

void TFormCPEditor::GripMouseUp() {
  PanelResizing = false;
  // Both sizes are read first: the panel's new width sizes the design area
  // again with the old height.
  const QSize S = PanelBase->size();
  Panel->SetWidth(S.width());
  Panel->SetHeight(S.height());
}

void TFormCPEditor::DeleteSelected() {
  TVXCustomControl* I = Selected;
  if (!I) return;
  // Clears Selected and deletes the settings form while the item still exists; the pointer was
  // copied above because this call resets it.
  SelectItem(nullptr);
  Panel->RemoveControl(I);
}

bool TFormCPEditor::SaveTo(const std::string& Path) {
  std::string Error;
  if (Panel->SaveToFile(Path, &Error)) return true;
  ShowMessageBox(Error, mtError, TMsgDlgButtons{mbOK});
  return false;
}

// Starts from the folder and name of the current file, or from the panel's folder and the name
// Default when it has none.
void TFormCPEditor::btnSaveAsClick() {
  std::string Dir = Panel->Folder, Name = Panel->FileName.empty()
                                              ? "Default"
                                              : fs::path(Panel->FileName).filename().string();
  if (!Panel->FileName.empty()) Dir = fs::path(Panel->FileName).parent_path().string();
  if (!SaveFileDialog(Dir, Name, "*.cp", 0)) return;
  fs::path P = fs::path(Dir) / Name;
  // A name without an extension gets one, so desk becomes desk.cp; desk.txt stays as typed.
  if (P.extension().empty()) P += ".cp";
  SaveTo(P.string());
}

void TFormCPEditor::btnSaveCPClick() {
  if (Panel->FileName.empty())
    btnSaveAsClick();
  else
    SaveTo(Panel->FileName);
}

// Returns true if the caller may go on and discard the panel's contents: nothing was modified, the
// user answered No, or saving succeeded.
bool TFormCPEditor::AskSave() {
  if (!Panel->IsModified()) return true;
  const int32_t R = ShowMessageBox(LoadString(TextSaveQuestion), mtConfirmation,
                                   TMsgDlgButtons{mbYes, mbNo, mbCancel});
  if (R == mrCancel) return false;
  if (R == mrYes) {
    if (Panel->FileName.empty()) {
      btnSaveAsClick();
      // The save dialog reports no result, so a panel still marked as modified counts as not
      // saved, for instance after a cancel.
      return !Panel->IsModified();
    }
    return SaveTo(Panel->FileName);
  }
  return true;
}

void TFormCPEditor::OpenFile(const std::string& Path) {
  if (!AskSave()) return;
  SetAddClass({});
  // Done before loading, so that neither Selected nor the settings form keeps pointing to an item
  // of the previous contents.
  SelectItem(nullptr);
  Panel->LoadFromFile(Path);
  AttachPanel();
}

void TFormCPEditor::btnOpenCPClick() {
  std::string Dir = Panel->Folder, Name;
  if (!Panel->FileName.empty()) {
    Dir = fs::path(Panel->FileName).parent_path().string();
    Name = fs::path(Panel->FileName).filename().string();
  }
  if (OpenFileDialog(Dir, Name, "*.cp", "", true, 0)) OpenFile((fs::path(Dir) / Name).string());
}

void TFormCPEditor::ShowWindow() {
  Frame()->show();
  show();
}

// Lets the panel close its editor without the save question. Clearing Panel keeps the destructor
// away from the panel, and the frame is fetched first because no member may be used after delete
// this.
void TFormCPEditor::CloseFromPanel() {
  FClosingFromPanel = true;
  OwnsPanel = false;
  Panel = nullptr;
  QWidget* F = Frame();
  delete this;
  if (F != this) delete F;
}

// When the user closes the window, a cancelled save question keeps it open. Otherwise the
// selection goes first, then the views, then the panel's items, so nothing is left pointing to a
// freed item.
void TFormCPEditor::closeEvent(QCloseEvent* Event) {
  if (Panel && !FClosingFromPanel) {
    if (!AskSave()) {
      Event->ignore();
      return;
    }
    SelectItem(nullptr);
    for (auto& I : Panel->Items) I->DestroyControl();
    Panel->Clear();
    Panel->SetFileName("");
  }
  QWidget::closeEvent(Event);
}

// Reached only by keys that the focused widget did not use itself, so Delete inside a text field
// goes on editing the text.
void TFormCPEditor::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape) {
    SetAddClass({});
    return;
  }
  if (Event->key() == Qt::Key_Delete && Selected) {
    DeleteSelected();
    return;
  }
  QWidget::keyPressEvent(Event);
}

// Climbs from the widget to its nearest ancestor marked with vxItem, so a click on an inner part
// of a control finds the whole control. Returns null if PanelBase or the top is reached first.
TVXCustomControl* TFormCPEditor::ItemOf(QObject* W) const {
  for (QObject* O = W; O != nullptr && O != PanelBase; O = O->parent()) {
    const QVariant V = O->property("vxItem");
    if (V.isValid()) return static_cast<TVXCustomControl*>(V.value<void*>());
  }
  return nullptr;
}

bool TFormCPEditor::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type T = Event->type();
  // A quick second press arrives as a double click, not as a press. It is swallowed for items
  // below, so it starts no new drag.
  if (T != QEvent::MouseButtonPress && T != QEvent::MouseMove && T != QEvent::MouseButtonRelease &&
      T != QEvent::MouseButtonDblClick)
    return QWidget::eventFilter(Watched, Event);
  // The cast is valid because the four types let through above are delivered as QMouseEvent.
  auto* M = static_cast<QMouseEvent*>(Event);
  const QPoint Screen = M->globalPosition().toPoint();
  if (Watched == PanelBase) {
    if (T == QEvent::MouseButtonPress) PanelBaseMouseDown(M->position().toPoint());
    return true;
  }
  const int32_t Tag = Watched->property("vxTag").toInt();
  for (QWidget* H : Handles)
    if (Watched == H) {
      if (T == QEvent::MouseButtonPress) HandleMouseDown(Tag, Screen);
      if (T == QEvent::MouseMove) HandleMouseMove(Screen);
      if (T == QEvent::MouseButtonRelease) HandleMouseUp();
      return true;
    }
  for (QWidget* G : Grips)
    if (Watched == G) {
      if (T == QEvent::MouseButtonPress) GripMouseDown(Tag, Screen);
      if (T == QEvent::MouseMove) GripMouseMove(Screen);
      if (T == QEvent::MouseButtonRelease) GripMouseUp();
      return true;
    }
  if (TVXCustomControl* I = ItemOf(Watched)) {
    if (T == QEvent::MouseButtonPress) StdMouseDown(I, Screen);
    if (T == QEvent::MouseMove) StdMouseMove(Screen);
    if (T == QEvent::MouseButtonRelease) {
      // The order matters: StdMouseUp ends the drag and refreshes the fields, then StdClick runs
      // the item's own editor action.
      StdMouseUp();
      StdClick(I);
    }
    return true;  // in design mode the controls themselves do nothing
  }
  return QWidget::eventFilter(Watched, Event);
}

// Opens an editor on a new, empty panel. If ShowEditor leaves the panel without one, nobody else
// holds it and it is deleted here.
void ShowNewPanelEditor(const std::string& Folder) {
  auto* P = new TCustomControlPanel;
  P->SetFolder(Folder);
  P->ShowEditor();
  if (!P->Editor) delete P;
}
