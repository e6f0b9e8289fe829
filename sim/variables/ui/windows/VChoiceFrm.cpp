/*
 * Builds and runs the wizard window in which a user composes variables of a model and collects
 * them in a container list, ready to be dragged elsewhere. There is one working descriptor per
 * variable kind; the controls of a page write their values into the descriptor of its kind, and
 * the tree at the left supplies the element. Pressing an add button checks that descriptor, copies
 * it into a new variable and puts the variable in the container, which owns it until it is deleted
 * or the window goes. CurrentKind ties page, tree, descriptor and the name and comment edits
 * together, so it has to be set before the tree is filled or the edits are loaded. Construction
 * builds the widgets first, then fills them, and connects the handlers near the end so that the
 * filling does not run them.
 */
#include "sim/variables/ui/windows/VChoiceFrm.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>

#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include "platform/ui/WrappedTabBar.h"

#include "apps/common/ui/ListForm.h"
#include "elementbase/MessageLog.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ui/IconsDataModule.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/Contacts.h"
#include "model/Joints.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/variables/OprList.h"
#include "sim/variables/RailwayHooks.h"
#include "sim/variables/RailwayQuantities.h"
#include "sim/variables/VariableNames.h"
#include "sim/variables/ui/ExprGrid.h"
#include "sim/variables/ui/OperFrm.h"
#include "sim/variables/ui/windows/VarListForm.h"
#include "sim/varmodel/VariableLists.h"

namespace {

// These numbers are passed to LoadString when a text is needed, so the captions built from them
// come from the text table and not from this code.
constexpr int32_t TextUserVectors = 161;
constexpr int32_t TextNoBodies = 162;
constexpr int32_t TextNoForceType = 163;
constexpr int32_t TextStdComment = 190;
constexpr int32_t TextStdName = 191;
constexpr int32_t TextContactBodies = 192;
constexpr int32_t TextPointOfBody = 203;
constexpr int32_t TextNoModel = 426;
constexpr int32_t TextWizardCaption = 457;
constexpr int32_t TextLeft = 479;
constexpr int32_t TextRight = 480;
constexpr int32_t TextSameBody = 508;
constexpr int32_t TextUserVarRange = 509;
constexpr int32_t TextWheelsetItem = 791;
constexpr int32_t TextForce = 797;
constexpr int32_t TextMoment = 796;
constexpr int32_t TextNormalForce = 171;
constexpr int32_t TextElementForce = 475;
constexpr int32_t TextElementMoment = 476;
constexpr int32_t TextKd = 808;
constexpr int32_t TextAdditionalVars = 829;
constexpr int32_t TextWheelsetCombo = 846;
constexpr int32_t TextWheelsets = 10027;
constexpr int32_t TextWheelset = 10088;
// The first of three consecutive texts: FillTree adds 0, 1 and 2 to this number to caption the
// three entries that stand for several wheels at once.
constexpr int32_t TextAllWheels = 10187;

// The position in this list is what gets stored as a descriptor's Component. Position 4, "V", is
// the whole vector: MakeContainerVariable compares Component with 4 to set IsVector, so the order
// must not change.
const QStringList Components{"X", "Y", "Z", "| V |", "V"};
// Same positions as Components. Pages append further items after position 4, and grLfrcTypeClick
// cuts the list to its first four, so new entries belong at the end of a page's own list and not
// in here.
const QStringList ComponentsBar{"X", "Y", "Z", "|V|", "V"};

// The number of the simulation subsystem whose model object is Object; 1
// when none is.
int32_t SubsystemOf(const TObject* Object) {
  // Subsystems are numbered from 1, so slot 0 is passed over. The size test stands before the
  // access because SubsystemCount and the vector's length are separate values.
  for (int32_t s = 1; s <= SubsystemCount && size_t(s) < SimSubsystems.size(); ++s)
    if (SimSubsystems[size_t(s)] && SimSubsystems[size_t(s)]->ModelObject == Object) return s;
  return 1;
}

// May be null; the callers here test the result before they use it.
TVXSimpleObject* RootModel() { return MainObject.Model(); }

// A picker list of the model as the element picker's hierarchical list.
TStringList* ToStringList(const TPickerList* P) {
  // The caller owns the returned list and frees it with FreeElemList, which the callers use
  // because branches hold lists of their own. A null input gives an empty list and not null.
  auto* L = new TStringList;
  if (P == nullptr) return L;
  for (const TPickerLine& Line : P->Lines) {
    // A line with a sublist becomes a branch and passes on only its text; the object pointer is
    // carried by leaves alone.
    if (Line.Sub)
      L->Items.push_back({Line.Text, ToStringList(Line.Sub.get())});
    else
      L->Add(Line.Text, Line.Object);
  }
  return L;
}

// The first leaf of a picker list, depth first.
TObject* FirstLeaf(const TPickerList* P) {
  if (P == nullptr) return nullptr;
  for (const TPickerLine& Line : P->Lines) {
    if (Line.Sub) {
      // A branch without a usable leaf yields null and the search goes on with the next line, so
      // an empty first group does not hide the elements behind it.
      if (TObject* O = FirstLeaf(Line.Sub.get())) return O;
    } else if (Line.Object != nullptr && Line.Object != Base0) {
      // Base0 is passed over, so the preselected element is a real one whenever the list has one.
      return Line.Object;
    }
  }
  return nullptr;
}

// The element kind of the model whose elements the tree of a variable kind
// lists (0: none): the kind a variable of that kind refers to, except kind
// 16, whose page has no element tree of the model.
int32_t TreeElementKind(int32_t Kind) {
  // FillTree builds the tree of this kind itself from the bodies that take part in contacts; the 0
  // returned here is what leads it to that branch.
  if (Kind == 16) return 0;
  const int32_t E = VariableElementKind(Kind);
  // A negative answer means that the kind refers to no element, and it is folded into 0 so that
  // callers have one value to test.
  return E < 0 ? 0 : E;
}

// Supplies the second argument of GetNameList. SelectFirstElement and FillTree both take it from
// here, so for a given element kind the preselected element comes from the same list as the tree.
bool Linked(int32_t ElementKind) {
  return ElementKind == ElementKind::Joints || ElementKind == ElementKind::BipolarForces ||
         ElementKind == ElementKind::LinearForces || ElementKind == ElementKind::GeneralizedForces;
}

// Base0 is answered before the model is asked, so its name is available even with no model; for
// other elements a missing model gives an empty text.
std::string FullNameFromRoot(TObject* E) {
  if (E == Base0) return "Base0";
  TVXSimpleObject* R = RootModel();
  return R != nullptr ? R->FullName(E, true) : "";
}

// Gives the number of entries for the contact point box: 0 for an element that is no contact or
// has no geometry, the number of stored points for a plane-point contact, and 1 for other
// geometries.
int32_t ContactPointCount(TObject* E) {
  auto* C = dynamic_cast<TContFrc*>(E);
  if (C == nullptr || !C->Geometry) return 0;
  if (auto* P = dynamic_cast<TContPlanePoint*>(C->Geometry.get())) return P->Points.Count();
  return 1;
}

}  // namespace

// Drops bytes below 32, so "a\tb" becomes "ab". The cast to unsigned matters where char is signed:
// a UTF-8 byte such as 0xD0 would read as -48 there and Cyrillic letters would be thrown away.
std::string StripControlChars(const std::string& Text) {
  std::string R;
  for (char C : Text)
    if (static_cast<unsigned char>(C) >= 32) R += C;
  return R;
}

// ---------------------------------------------------------------------------
// Helpers

TChoiceGroup::TChoiceGroup(const QString& Caption, const QStringList& AItems, QWidget* Parent,
                           int AColumns)
    : QGroupBox(Caption, Parent), Group(new QButtonGroup(this)), Columns(AColumns) {
  // The layout has to be in place before SetItems runs, because SetItems casts layout() to a grid
  // and adds the buttons to it.
  new QGridLayout(this);
  layout()->setContentsMargins(4, 2, 4, 2);
  layout()->setSpacing(1);
  SetItems(AItems);
  // idClicked reports clicks and not setChecked, so SetItemIndex and SetItems change the display
  // without raising OnClick. Code that selects an item itself must therefore also write the
  // descriptor.
  connect(Group, &QButtonGroup::idClicked, this, [this] {
    if (OnClick) OnClick();
  });
}

// SetItems gives each button its position as id, so the checked id is the item index; it is -1
// while nothing is checked.
int32_t TChoiceGroup::ItemIndex() const { return Group->checkedId(); }

// An index outside the list, such as -1, clears the selection.
void TChoiceGroup::SetItemIndex(int32_t Index) {
  if (Index >= 0 && size_t(Index) < Buttons.size()) {
    Buttons[size_t(Index)]->setChecked(true);
  } else if (QAbstractButton* B = Group->checkedButton()) {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for the moment of clearing and then restored.
    Group->setExclusive(false);
    B->setChecked(false);
    Group->setExclusive(true);
  }
}

QStringList TChoiceGroup::Items() const {
  QStringList L;
  for (auto* B : Buttons) L << B->text();
  return L;
}

void TChoiceGroup::SetItems(const QStringList& AItems) {
  // Read before the buttons are deleted. The selection is put back at the end if the position
  // still exists; otherwise the group is left with nothing checked, and grLfrcTypeClick relies on
  // that to notice the loss.
  const int32_t Old = ItemIndex();
  for (auto* B : Buttons) {
    Group->removeButton(B);
    delete B;
  }
  Buttons.clear();
  auto* G = static_cast<QGridLayout*>(layout());
  // Rows needed, rounded up, after which the items run down the columns. Nine items in 5 columns
  // give (9 + 4) / 5 = 2 rows, and item 3 lands in row 3 % 2 = 1, column 3 / 2 = 1.
  const int Rows = (int(AItems.size()) + Columns - 1) / std::max(Columns, 1);
  for (int i = 0; i < AItems.size(); ++i) {
    auto* B = new QRadioButton(AItems[i], this);
    Group->addButton(B, i);
    G->addWidget(B, i % std::max(Rows, 1), i / std::max(Rows, 1));
    Buttons.push_back(B);
  }
  if (Old >= 0 && Old < int32_t(Buttons.size())) Buttons[size_t(Old)]->setChecked(true);
}

// Changes the caption only, so button, id and selection stay; an index outside the list is
// ignored.
void TChoiceGroup::SetItemText(int32_t Index, const QString& Text) {
  if (Index >= 0 && size_t(Index) < Buttons.size()) Buttons[size_t(Index)]->setText(Text);
}

// ReadOnly bars typing but not setText, so such an edit shows what the button's handler or the
// tree chose.
TButtonEdit::TButtonEdit(QWidget* Parent, bool ReadOnly) : QWidget(Parent) {
  auto* L = new QHBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(0);
  Edit = new QLineEdit(this);
  Edit->setReadOnly(ReadOnly);
  Button = new QToolButton(this);
  Button->setText("…");
  L->addWidget(Edit, 1);
  L->addWidget(Button);
}

void TContainerView::startDrag(Qt::DropActions Actions) {
  // The two form calls must enclose the drag: the first records whether Alt is down, the second
  // acts on that record once the base class call has returned.
  Form->ContainerStartDrag();
  TVXListView::startDrag(Actions);
  Form->ContainerEndDrag();
}

void TContainerView::keyPressEvent(QKeyEvent* E) {
  // Delete removes the selected entries and Ctrl+Delete the whole contents. The key stops here,
  // while other keys go on to the list's own handling.
  if (E->key() == Qt::Key_Delete) {
    Form->DeleteItems(E->modifiers() & Qt::ControlModifier);
    return;
  }
  TVXListView::keyPressEvent(E);
}

// ---------------------------------------------------------------------------
// Creation

TVChoiceFrm::TVChoiceFrm(QWidget* Owner) : QWidget(Owner) {
  // Closing destroys the form, so pointers to it are void after a close; PickElement blocks
  // closing for this reason while it runs.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(640, 520);
  BuildPages();
  FormCreate();
}

TVChoiceFrm::~TVChoiceFrm() {
  // The variables of the container go with it.
  for (int i = Container->topLevelItemCount() - 1; i >= 0; --i)
    delete TVXListView::VariableOf(Container->topLevelItem(i));
  Container->clear();
  // pcDataChange moves the operations palette into the left panel while the expression page is
  // shown. If the form goes in that state, the palette is handed back to the form it belongs to,
  // so that it is destroyed with its owner and not with the panel.
  if (ExprForm != nullptr && ExprForm->Palette != nullptr &&
      ExprForm->Palette->pcOperations->parent() != ExprForm->Palette) {
    ExprForm->Palette->pcOperations->setParent(ExprForm->Palette);
    ExprForm->Palette->layout()->addWidget(ExprForm->Palette->pcOperations);
  }
  FreeElemList(TreeList);
  // The body-set list keeps the names it was given; they go with the wizard.
  if (BodySetForm != nullptr) {
    TStringList* Names = BodySetForm->Items;
    // The form's pointer is cleared before the names are freed, because the form itself lives on
    // until the base class destroys its children and would otherwise still refer to the freed
    // list.
    BodySetForm->Items = nullptr;
    FreeElemList(Names);
  }
  // closeEvent may already have unregistered the window; FClosing makes sure the hook runs once,
  // whichever of the two ways the form ends.
  if (!FClosing) {
    FClosing = true;
    if (VariableWindowHooks().UnregisterWindow) VariableWindowHooks().UnregisterWindow(this);
  }
}

// Creates the widgets and gives them their fixed properties. No handlers are connected here and no
// model data is read; FormCreate does both and depends on the widgets and tags made here.
void TVChoiceFrm::BuildPages() {
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(2, 2, 2, 2);
  auto* Top = new QHBoxLayout;
  Outer->addLayout(Top, 3);
  PanelForList = new QWidget(this);
  PanelForList->setMinimumWidth(190);
  new QVBoxLayout(PanelForList);
  PanelForList->layout()->setContentsMargins(0, 0, 0, 0);
  auto* Right = new QVBoxLayout;
  Top->addWidget(PanelForList, 2);
  Top->addLayout(Right, 3);
  pcData = new QTabWidget(this);
  pcData->setObjectName("pcData");
  // The page kinds in as many rows as they need, none behind scroll arrows.
  pcDataBar = new TWrappedTabBar(pcData, this);
  Right->addWidget(pcDataBar);
  Right->addWidget(pcData, 1);

  // The tag is the number of the variable kind that the page edits; PageKind reads it back. The
  // '&' marks are taken out of the captions, so "К&оординаты" appears as "Координаты".
  auto Page = [&](const char* Caption, int32_t Tag) {
    auto* W = new QWidget;
    W->setProperty("tag", Tag);
    new QVBoxLayout(W);
    W->layout()->setContentsMargins(4, 4, 4, 4);
    W->layout()->setSpacing(2);
    pcData->addTab(W, QString::fromUtf8(Caption).remove('&'));
    return W;
  };
  auto Add = [](QWidget* P, QWidget* W) {
    P->layout()->addWidget(W);
    return W;
  };
  // Puts a label and the widget in one row and makes the row the widget's parent, so the widget
  // may be created with the page as its parent first.
  auto Labeled = [&](QWidget* P, const char* Label, QWidget* W) {
    auto* Row = new QWidget(P);
    auto* L = new QHBoxLayout(Row);
    L->setContentsMargins(0, 0, 0, 0);
    L->addWidget(new QLabel(Label, Row));
    W->setParent(Row);
    L->addWidget(W, 1);
    Add(P, Row);
    return Row;
  };
  auto Edit = [](QWidget* P) {
    auto* E = new QLineEdit(P);
    E->setReadOnly(true);
    return E;
  };
  auto Stretch = [](QWidget* P) { static_cast<QVBoxLayout*>(P->layout())->addStretch(); };

  tsCoord = Page("К&оординаты", 0);
  DerTG = new TChoiceGroup("", {"Координата", "Скорость", "Ускорение"}, tsCoord);
  Add(tsCoord, DerTG);
  edCoorVars = Edit(tsCoord);
  Labeled(tsCoord, "Координата:", edCoorVars);
  Stretch(tsCoord);

  tsRelAngularVar = Page("У&гл. перем.", 10);
  AngVTypeGroup =
      new TChoiceGroup("", {"Вект. поворота", "Угл. скорость", "Угл. ускорение"}, tsRelAngularVar);
  Add(tsRelAngularVar, AngVTypeGroup);
  AngVCompGroup = new TChoiceGroup("Компонента", Components, tsRelAngularVar, 5);
  Add(tsRelAngularVar, AngVCompGroup);
  AngVBd2Edit = new TButtonEdit(tsRelAngularVar, true);
  Labeled(tsRelAngularVar, "Второе тело:", AngVBd2Edit);
  AngVBdRefEdit = new TButtonEdit(tsRelAngularVar, true);
  Labeled(tsRelAngularVar, "СК:", AngVBdRefEdit);
  CheckBox2 = new QCheckBox("Использовать ориентацию при нулевых коорд.", tsRelAngularVar);
  CheckBox2->setChecked(true);
  Add(tsRelAngularVar, CheckBox2);
  edAngVars = Edit(tsRelAngularVar);
  Labeled(tsRelAngularVar, "Тело:", edAngVars);
  Stretch(tsRelAngularVar);

  tsReactions = Page("Р&еакции", 2);
  RRadioGroup1 = new TChoiceGroup("", {"Сила", "Момент"}, tsReactions, 2);
  Add(tsReactions, RRadioGroup1);
  RRadioGroup2 = new TChoiceGroup("Компонента", Components, tsReactions, 5);
  Add(tsReactions, RRadioGroup2);
  RBdRefEdit = new TButtonEdit(tsReactions, true);
  Labeled(tsReactions, "СК:", RBdRefEdit);
  cbRFrcAddonBody = new QComboBox(tsReactions);
  Labeled(tsReactions, "Действует на:", cbRFrcAddonBody);
  edReacVars = Edit(tsReactions);
  Labeled(tsReactions, "Шарнир:", edReacVars);
  Stretch(tsReactions);

  tsRelLinVar = Page("Лин. &перем.", 11);
  RLinVarRG1 = new TChoiceGroup("", {"r", "v", "a", "r12", "v12", "a12"}, tsRelLinVar, 6);
  Add(tsRelLinVar, RLinVarRG1);
  RLinVarRG2 = new TChoiceGroup("Компонента", Components, tsRelLinVar, 5);
  Add(tsRelLinVar, RLinVarRG2);
  {
    auto* Pts = new QWidget(tsRelLinVar);
    auto* G = new QGridLayout(Pts);
    G->setContentsMargins(0, 0, 0, 0);
    const char* Names[3] = {"x", "y", "z"};
    for (int i = 0; i < 6; ++i) {
      PointEdits[size_t(i)] = new QLineEdit("0", Pts);
      // The tags 1 to 6 tell ROChange which value an edit holds: 1 to 3 are x, y and z of the
      // first point, 4 to 6 those of the second.
      PointEdits[size_t(i)]->setProperty("tag", i + 1);
    }
    G->addWidget(new QLabel("Точка 1:", Pts), 0, 0);
    for (int i = 0; i < 3; ++i) {
      G->addWidget(new QLabel(Names[i], Pts), 0, 1 + 2 * i);
      G->addWidget(PointEdits[size_t(i)], 0, 2 + 2 * i);
    }
    PanelPoint2 = new QWidget(Pts);
    auto* G2 = new QHBoxLayout(PanelPoint2);
    G2->setContentsMargins(0, 0, 0, 0);
    G2->addWidget(new QLabel("Точка 2:", PanelPoint2));
    for (int i = 3; i < 6; ++i) {
      G2->addWidget(new QLabel(Names[i - 3], PanelPoint2));
      // The last three edits move to a panel of their own, so that the second point can be hidden
      // and shown as a whole.
      PointEdits[size_t(i)]->setParent(PanelPoint2);
      G2->addWidget(PointEdits[size_t(i)]);
    }
    // The panel spans seven columns because the row above uses columns 0 to 6: the label, then a
    // name and an edit for each axis, the last edit in column 2 + 2 * 2 = 6.
    G->addWidget(PanelPoint2, 1, 0, 1, 7);
    Add(tsRelLinVar, Pts);
  }
  // The named fields point to the same six widgets as PointEdits, so the order in that array
  // decides which one is which.
  RxCalcEdit = PointEdits[0];
  RyCalcEdit = PointEdits[1];
  RzCalcEdit = PointEdits[2];
  R2xCalcEdit = PointEdits[3];
  R2yCalcEdit = PointEdits[4];
  R2zCalcEdit = PointEdits[5];
  RLinBd2Edit = new TButtonEdit(tsRelLinVar, true);
  Labeled(tsRelLinVar, "Второе тело:", RLinBd2Edit);
  RLinBdRefEdit = new TButtonEdit(tsRelLinVar, true);
  Labeled(tsRelLinVar, "СК:", RLinBdRefEdit);
  edLinVars = Edit(tsRelLinVar);
  Labeled(tsRelLinVar, "Тело:", edLinVars);
  Stretch(tsRelLinVar);

  tsLoco = Page("Ж.-&д. экипаж", 12);
  lvLoco = new QTreeWidget(tsLoco);
  lvLoco->setColumnCount(2);
  lvLoco->setHeaderLabels({"Имя", "Комментарий"});
  lvLoco->setRootIsDecorated(false);
  lvLoco->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Add(tsLoco, lvLoco);
  PanelLoco = new QWidget(tsLoco);
  // This panel is hidden and put in no layout; wheelset and side are also offered by the tree,
  // where ApplyTreeChoice writes the same two descriptor values.
  PanelLoco->hide();
  LocoCombo1 = new QComboBox(PanelLoco);
  RGLoco1 = new TChoiceGroup("", {"левое", "правое"}, PanelLoco, 2);

  tsAFrc = Page("А&кт.силы", 7);
  RGAFrc1 = new TChoiceGroup("", {"Сила", "Момент"}, tsAFrc, 2);
  Add(tsAFrc, RGAFrc1);
  RGAFrc2 = new TChoiceGroup("Компонента", Components, tsAFrc, 5);
  Add(tsAFrc, RGAFrc2);
  AFrcBdRefEdit = new TButtonEdit(tsAFrc, true);
  Labeled(tsAFrc, "СК:", AFrcBdRefEdit);
  cbAFrcAddonBody = new QComboBox(tsAFrc);
  Labeled(tsAFrc, "Действует на:", cbAFrcAddonBody);
  edAfrcVars = Edit(tsAFrc);
  Labeled(tsAFrc, "Сила:", edAfrcVars);
  Stretch(tsAFrc);

  tsBFrc = Page("Б&ипол.силы", 8);
  RGBFrc1 = new TChoiceGroup("Компонента", ComponentsBar + QStringList{"L", "VL"}, tsBFrc, 7);
  Add(tsBFrc, RGBFrc1);
  ceFrcBDRef = new TButtonEdit(tsBFrc, true);
  Labeled(tsBFrc, "СК:", ceFrcBDRef);
  cbBFrcAddonBody = new QComboBox(tsBFrc);
  Labeled(tsBFrc, "Действует на:", cbBFrcAddonBody);
  edBfrcVars = Edit(tsBFrc);
  Labeled(tsBFrc, "Сила:", edBfrcVars);
  Stretch(tsBFrc);

  tsLFrc = Page("Л&ин.силы", 9);
  grLfrcType = new TChoiceGroup("", {"Сила", "Момент", "dR(V)", "dPI(Omega)"}, tsLFrc, 4);
  Add(tsLFrc, grLfrcType);
  RGLFrc1 = new TChoiceGroup("Компонента", ComponentsBar + QStringList{"К.Д."}, tsLFrc, 6);
  Add(tsLFrc, RGLFrc1);
  LFrcBdRefEdit = new TButtonEdit(tsLFrc, true);
  Labeled(tsLFrc, "СК:", LFrcBdRefEdit);
  cbLFrcActsOnBody = new QComboBox(tsLFrc);
  lbLFrcActsOnBody = new QLabel("Действует на:", tsLFrc);
  {
    auto* Row = new QWidget(tsLFrc);
    auto* L = new QHBoxLayout(Row);
    L->setContentsMargins(0, 0, 0, 0);
    lbLFrcActsOnBody->setParent(Row);
    cbLFrcActsOnBody->setParent(Row);
    L->addWidget(lbLFrcActsOnBody);
    L->addWidget(cbLFrcActsOnBody, 1);
    Add(tsLFrc, Row);
  }
  edLFrcVars = Edit(tsLFrc);
  Labeled(tsLFrc, "Сила:", edLFrcVars);
  Stretch(tsLFrc);

  tsUvars = Page("U&ser", 4);
  // The tab order matters: PageKind and pcUserVarsChange take index 1 as kind 18 and other indexes
  // as kind 4.
  pcUserVars = new QTabWidget(tsUvars);
  Add(tsUvars, pcUserVars);
  tsUserVars = new QWidget;
  new QVBoxLayout(tsUserVars);
  tsUserVars->layout()->addWidget(
      new QLabel("Номер элемента массива UserVars (1..1001)", tsUserVars));
  seUserVars = new QSpinBox(tsUserVars);
  // The box takes a wide range, negative numbers included; UVarsEditChange turns the value into
  // its absolute value and checks it against UserVariableCount.
  seUserVars->setMinimum(-1000000);
  seUserVars->setMaximum(1000000);
  tsUserVars->layout()->addWidget(seUserVars);
  static_cast<QVBoxLayout*>(tsUserVars->layout())->addStretch();
  pcUserVars->addTab(tsUserVars, "UserVars");
  tsUserVectors = new QWidget;
  new QVBoxLayout(tsUserVectors);
  edVectorName = Edit(tsUserVectors);
  tsUserVectors->layout()->addWidget(edVectorName);
  static_cast<QVBoxLayout*>(tsUserVectors->layout())->addStretch();
  pcUserVars->addTab(tsUserVectors, "Векторы");

  tsExpression = Page("Выражение", 5);
  ExprPanel = new QWidget(tsExpression);
  new QVBoxLayout(ExprPanel);
  ExprPanel->layout()->setContentsMargins(0, 0, 0, 0);
  Add(tsExpression, ExprPanel);
  ExprStatusBar = new QStatusBar(tsExpression);
  Add(tsExpression, ExprStatusBar);

  tsIdentifiers = Page("Иде&нтиф.", 14);
  edIdentVars = Edit(tsIdentifiers);
  Labeled(tsIdentifiers, "Идентификатор:", edIdentVars);
  Stretch(tsIdentifiers);

  tsGearing = Page("Спец.силы", 15);
  // The two captions stay empty until SetSpecialForceTypes fills them for the type of the chosen
  // force.
  gbSFrcLocalType = new TChoiceGroup("", {"", ""}, tsGearing, 2);
  Add(tsGearing, gbSFrcLocalType);
  rgTireForceType = new TChoiceGroup(
      "", {"Fx", "Fy", "Fz", "Mx", "My", "Mz", "S", "Alpha", "Gamma"}, tsGearing, 5);
  Add(tsGearing, rgTireForceType);
  rgSfrcComponent = new TChoiceGroup("Компонента", ComponentsBar, tsGearing, 6);
  Add(tsGearing, rgSfrcComponent);
  ceGearBDRef = new TButtonEdit(tsGearing, true);
  Labeled(tsGearing, "СК:", ceGearBDRef);
  cbGearActsOnBody = new QComboBox(tsGearing);
  Labeled(tsGearing, "Действует на:", cbGearActsOnBody);
  edGearVars = Edit(tsGearing);
  Labeled(tsGearing, "Сила:", edGearVars);
  Stretch(tsGearing);

  tsContactForce = Page("&Конт.силы", 16);
  // Index 0 is kind 16 and index 1 is kind 17; PageKind and pcCFRCChange depend on this order.
  pcCFRC = new QTabWidget(tsContactForce);
  Add(tsContactForce, pcCFRC);
  tsBodyContact = new QWidget;
  tsBodyContact->setProperty("tag", 16);
  new QVBoxLayout(tsBodyContact);
  rgContactVariable = new TChoiceGroup(
      "", {"Векторы контактных сил", "Главный вектор", "Главный момент"}, tsBodyContact);
  tsBodyContact->layout()->addWidget(rgContactVariable);
  rgCForceActsOn = new TChoiceGroup("", {"на выбранное тело", "со стороны тела"}, tsBodyContact, 2);
  tsBodyContact->layout()->addWidget(rgCForceActsOn);
  panelCFrcSingleData = new QWidget(tsBodyContact);
  {
    auto* L = new QHBoxLayout(panelCFrcSingleData);
    L->setContentsMargins(0, 0, 0, 0);
    L->addWidget(new QLabel("Точка:", panelCFrcSingleData));
    edCFrcPointX = new QLineEdit("0", panelCFrcSingleData);
    edCFrcPointY = new QLineEdit("0", panelCFrcSingleData);
    edCFrcPointZ = new QLineEdit("0", panelCFrcSingleData);
    int Tag = 1;
    for (QLineEdit* E : {edCFrcPointX, edCFrcPointY, edCFrcPointZ}) {
      E->setProperty("tag", Tag++);
      L->addWidget(E);
    }
  }
  tsBodyContact->layout()->addWidget(panelCFrcSingleData);
  edCBodyVars = Edit(tsBodyContact);
  tsBodyContact->layout()->addWidget(edCBodyVars);
  pcCFRC->addTab(tsBodyContact, "Тело");
  tsCSingleFrc = new QWidget;
  tsCSingleFrc->setProperty("tag", 17);
  new QVBoxLayout(tsCSingleFrc);
  grCSingleFrcType = new TChoiceGroup("", {"Главный вектор", "Отдельная сила"}, tsCSingleFrc, 2);
  tsCSingleFrc->layout()->addWidget(grCSingleFrcType);
  {
    auto* Row = new QWidget(tsCSingleFrc);
    auto* L = new QHBoxLayout(Row);
    L->setContentsMargins(0, 0, 0, 0);
    lbCFrcIndex = new QLabel("Точка контакта:", Row);
    cbCFrcIndex = new QComboBox(Row);
    L->addWidget(lbCFrcIndex);
    L->addWidget(cbCFrcIndex, 1);
    tsCSingleFrc->layout()->addWidget(Row);
  }
  rgCFrcType = new TChoiceGroup("", {"R", "N", "Ffr", "W", "A"}, tsCSingleFrc, 5);
  tsCSingleFrc->layout()->addWidget(rgCFrcType);
  edCSingleVars = Edit(tsCSingleFrc);
  tsCSingleFrc->layout()->addWidget(edCSingleVars);
  pcCFRC->addTab(tsCSingleFrc, "Контакт");
  // This group and the reference edit below it lie outside the inner tabs and serve both contact
  // kinds, which is why their handlers write the descriptors of 16 and 17 together.
  rgCFrcComponent = new TChoiceGroup("Компонента", Components, tsContactForce, 5);
  Add(tsContactForce, rgCFrcComponent);
  ceCFrcBodyRef = new TButtonEdit(tsContactForce, true);
  Labeled(tsContactForce, "СК:", ceCFrcBodyRef);
  Stretch(tsContactForce);

  tsVectorBlocks = Page("Все силы", 19);
  {
    auto* G = new QGroupBox("Множества векторов", tsVectorBlocks);
    auto* L = new QVBoxLayout(G);
    const char* Captions[5] = {"Активные", "Реакции", "Инерции", "", ""};
    for (int i = 0; i < 5; ++i) {
      VectorSetChecks[size_t(i)] = new QCheckBox(Captions[i], G);
      // VectorSetClick stores box number tag in Conditions[tag - 1]. The last two boxes have no
      // caption and are hidden, and MakeContainerVariable looks at the first three values only.
      VectorSetChecks[size_t(i)]->setProperty("tag", i + 1);
      L->addWidget(VectorSetChecks[size_t(i)]);
      if (i >= 3) VectorSetChecks[size_t(i)]->hide();
    }
    Add(tsVectorBlocks, G);
  }
  chkApplied = VectorSetChecks[0];
  chkReaction = VectorSetChecks[1];
  chkInertia = VectorSetChecks[2];
  Stretch(tsVectorBlocks);

  tsJFrc = Page("Ш.силы", 21);
  rgJFrcType = new TChoiceGroup("", {"Сила", "Момент"}, tsJFrc, 2);
  Add(tsJFrc, rgJFrcType);
  rgJFrcComponent = new TChoiceGroup("Компонента", Components, tsJFrc, 5);
  Add(tsJFrc, rgJFrcComponent);
  ceJFrcBdRef = new TButtonEdit(tsJFrc, true);
  Labeled(tsJFrc, "СК:", ceJFrcBdRef);
  cbJFrcActsOnBody = new QComboBox(tsJFrc);
  Labeled(tsJFrc, "Действует на:", cbJFrcActsOnBody);
  edJFrc = Edit(tsJFrc);
  Labeled(tsJFrc, "Шарнир:", edJFrc);
  Stretch(tsJFrc);

  tsLocoRelativeTrack = Page("СК пути", 22);
  rgTrackKinemType = new TChoiceGroup(
      "", {"Координата", "Скорость", "Ускорение", "Угл.коорд.", "Угл.скорость", "Угл.ускор."},
      tsLocoRelativeTrack, 3);
  Add(tsLocoRelativeTrack, rgTrackKinemType);
  rgTrackKinemComponent = new TChoiceGroup("", {"X", "Y", "Z"}, tsLocoRelativeTrack, 3);
  Add(tsLocoRelativeTrack, rgTrackKinemComponent);
  {
    auto* Row = new QWidget(tsLocoRelativeTrack);
    auto* L = new QHBoxLayout(Row);
    L->setContentsMargins(0, 0, 0, 0);
    seRTX = new QLineEdit("0", Row);
    seRTY = new QLineEdit("0", Row);
    seRTZ = new QLineEdit("0", Row);
    int Tag = 1;
    for (QLineEdit* E : {seRTX, seRTY, seRTZ}) {
      E->setProperty("tag", Tag++);
      L->addWidget(E);
    }
    Add(tsLocoRelativeTrack, Row);
  }
  chkUncompensatedAcc = new QCheckBox("Непогашенное ускорение", tsLocoRelativeTrack);
  chkUncompensatedAcc->setChecked(true);
  Add(tsLocoRelativeTrack, chkUncompensatedAcc);
  edLocoRelativeTrack = Edit(tsLocoRelativeTrack);
  Labeled(tsLocoRelativeTrack, "Тело:", edLocoRelativeTrack);
  Stretch(tsLocoRelativeTrack);

  // Name, comment, the two add buttons.
  auto* Names = new QGridLayout;
  VIdentEdit = new TButtonEdit(this, false);
  VIdentEdit->Edit->setMaxLength(255);
  CommentEdit = new TButtonEdit(this, false);
  Names->addWidget(new QLabel("Имя:", this), 0, 0);
  Names->addWidget(VIdentEdit, 0, 1);
  Names->addWidget(new QLabel("Комментарий:", this), 1, 0);
  Names->addWidget(CommentEdit, 1, 1);
  AddBtn = new QPushButton("Добавить", this);
  AddStdBtn = new QPushButton("Добавить стандартную", this);
  Names->addWidget(AddBtn, 0, 2);
  Names->addWidget(AddStdBtn, 1, 2);
  Right->addLayout(Names);

  Container = new TContainerView(this, this);
  Container->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Container->setContextMenuPolicy(Qt::CustomContextMenu);
  Container->setMaximumHeight(110);
  Outer->addWidget(Container, 1);
  pmContainer = new QMenu(this);
  miDelete = pmContainer->addAction("Удалить");
  miDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  miClear = pmContainer->addAction("Очистить");
  miClear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  miSelectAll = pmContainer->addAction("Выделить все");
  miSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
}

// The page of a kind's element edit, the kind a page edits.
QLineEdit* TVChoiceFrm::PageEdit(int32_t Kind) const {
  switch (Kind) {
    case 0:
      return edCoorVars;
    case 2:
      return edReacVars;
    case 7:
      return edAfrcVars;
    case 8:
      return edBfrcVars;
    case 9:
      return edLFrcVars;
    case 10:
      return edAngVars;
    case 11:
      return edLinVars;
    case 14:
      return edIdentVars;
    case 15:
      return edGearVars;
    case 16:
      return edCBodyVars;
    case 17:
      return edCSingleVars;
    case 18:
      return edVectorName;
    case 21:
      return edJFrc;
    case 22:
      return edLocoRelativeTrack;
    // Kinds such as 4, 5, 12 and 19 have no edit that shows a tree element. FillTree keeps the
    // null in ElementEdit and ApplyTreeChoice tests for it.
    default:
      return nullptr;
  }
}

// Pages with inner tabs answer by the inner tab, since one outer page stands for two kinds there.
// With no page the answer is 11, the kind the form starts with.
int32_t TVChoiceFrm::PageKind(QWidget* Page) const {
  if (Page == tsContactForce) return pcCFRC->currentIndex() == 1 ? 17 : 16;
  if (Page == tsUvars) return pcUserVars->currentIndex() == 1 ? 18 : 4;
  return Page != nullptr ? Page->property("tag").toInt() : 11;
}

// Writes the standard name and comment into the descriptor only; callers that want them on screen
// copy them into the edits themselves.
void TVChoiceFrm::SetStandardTexts(int32_t Kind) {
  TVariableInfo& I = Info(Kind);
  MakeVariableName(Kind, I, I.Name);
  MakeVariableComment(Kind, I, I.Comment);
}

// Fills the finished widgets in an order that matters: descriptors before the first elements,
// first elements before the standard names made from them, and the handlers after all this, so
// that setting initial values triggers nothing.
void TVChoiceFrm::FormCreate() {
  // 1. The railway quantities.
  FillRailwayNamingLists();
  const int32_t Rows = RailwayRowsOffered();
  for (int32_t r = 0; r < Rows; ++r) {
    const TRailwayQuantity R = RailwayQuantityRow(r);
    auto* Item = new QTreeWidgetItem(lvLoco, QStringList{Q(R.CodeWord), Q(R.Description)});
    // The row carries its quantity's code as item data; lvLocoChange reads it from there, so the
    // order of the rows is free.
    Item->setData(0, Qt::UserRole, R.Code);
    // A row without a code word is a heading: shown in bold, not selectable, and also refused as
    // current row by lvLocoChanging.
    if (R.CodeWord.empty()) {
      Item->setFlags(Qt::ItemIsEnabled);
      QFont F = Item->font(1);
      F.setBold(true);
      Item->setFont(1, F);
    }
  }
  const bool Railway = RailVehiclePresent();
  // Pages are hidden and not removed, so their widgets stay valid and indexOf still finds them.
  auto ShowPage = [&](QWidget* Page, bool On) { pcData->setTabVisible(pcData->indexOf(Page), On); };
  if (!Railway) {
    ShowPage(tsLoco, false);
    ShowPage(tsLocoRelativeTrack, false);
  }
  // 2.
  AltDown = false;
  Closable = true;
  setWindowTitle(Q(LoadString(TextWizardCaption)));
  CurrentKind = 11;
  // 3. The working descriptors.
  for (int32_t k = 0; k < WizardKindCount; ++k) {
    // The position in the array is the kind number. The descriptors must exist before the Info
    // calls further down.
    Infos[size_t(k)] = std::make_unique<TVariableInfo>();
    Infos[size_t(k)]->Kind = k;
  }
  // 4. The expression editor.
  ExprForm = new TExprForm(this);
  ExprForm->hide();
  ExprForm->HintBar = ExprStatusBar;
  ExprForm->SetParentPanel(ExprPanel);
  ExprForm->SetMode(1);
  // 5. First elements and pages.
  TVXSimpleObject* Root = RootModel();
  if (MainObject.TotalCoordinates() > 0) {
    // Finds the first subsystem that has states. If that is number 2, the edit shows "2.1", the
    // same "subsystem.coordinate" form that the tree uses and ApplyTreeChoice takes apart.
    for (int32_t s = 1; s <= SubsystemCount; ++s)
      if (SimSubsystems[size_t(s)] && SimSubsystems[size_t(s)]->NState > 0) {
        Info(0).Subs = s;
        Info(0).IElem = 1;
        edCoorVars->setText(Q(std::to_string(s) + ".1"));
        break;
      }
  } else {
    ShowPage(tsCoord, false);
  }
  SelectFirstElement(2, ElementKind::Joints, edReacVars, RBdRefEdit, cbRFrcAddonBody);
  seUserVars->setValue(Info(4).IElem);
  pcUserVars->setTabVisible(1, !UserVectors.empty());
  if (!UserVectors.empty()) edVectorName->setText(Q(UserVectors[0].Name));
  // SelectFirstElement returns false when the model has no element of the kind, and the page is
  // then hidden because it would have nothing to offer.
  ShowPage(tsAFrc, SelectFirstElement(7, ElementKind::GeneralizedForces, edAfrcVars, AFrcBdRefEdit,
                                      cbAFrcAddonBody));
  ShowPage(tsBFrc, SelectFirstElement(8, ElementKind::BipolarForces, edBfrcVars, ceFrcBDRef,
                                      cbBFrcAddonBody));
  ShowPage(tsLFrc, SelectFirstElement(9, ElementKind::LinearForces, edLFrcVars, LFrcBdRefEdit,
                                      cbLFrcActsOnBody));
  SelectFirstElement(10, ElementKind::Bodies, edAngVars, AngVBdRefEdit, nullptr);
  AngVBd2Edit->setText(Q(LoadString(TextPointOfBody)));
  // Matches CheckBox2, which BuildPages leaves checked; setting the box from code does not run its
  // handler, so the descriptor is given the value here.
  Info(10).LocTypeAdv = 1;
  SelectFirstElement(11, ElementKind::Bodies, edLinVars, RLinBdRefEdit, nullptr);
  RLinBd2Edit->setText(Q(LoadString(TextPointOfBody)));
  if (Railway) {
    RGLoco1->SetItemIndex(Info(12).Component);
    const int32_t n = RailWheelCount();
    ShowPage(tsLoco, n > 0);
    // Wheelsets are numbered from 1 and the box from 0, hence the - 1 below when the descriptor's
    // element is selected.
    for (int32_t i = 1; i <= n; ++i)
      LocoCombo1->addItem(Q(LoadString(TextWheelsetCombo) + " " + std::to_string(i)));
    LocoCombo1->setCurrentIndex(Info(12).IElem - 1);
  }
  ShowPage(tsIdentifiers,
           SelectFirstElement(14, ElementKind::Identifiers, edIdentVars, nullptr, nullptr));
  const bool Special =
      SelectFirstElement(15, ElementKind::SpecialForces, edGearVars, ceGearBDRef, cbGearActsOnBody);
  ShowPage(tsGearing, Special);
  if (Special)
    if (auto* E = dynamic_cast<TBiLinkElement*>(SelectedElements[15]))
      ApplySpecialForceType(E->Kind);
  const bool Contacts =
      SelectFirstElement(17, ElementKind::ContactForces, edCSingleVars, ceCFrcBodyRef, nullptr);
  ShowPage(tsContactForce, Contacts);
  // Kind 16 takes a body and not a contact. It gets no reference edit here, because the page has
  // one for both kinds and the call for kind 17 has just filled it.
  SelectFirstElement(16, ElementKind::Bodies, edCBodyVars, nullptr, nullptr);
  panelCFrcSingleData->hide();
  pcCFRC->setCurrentIndex(0);
  // One entry per check box, all off, in agreement with the unchecked boxes. At least one of the
  // first three has to be set before a variable of this kind can be added.
  Info(19).Conditions.assign(5, 0);
  SelectFirstElement(21, ElementKind::Joints, edJFrc, ceJFrcBdRef, cbJFrcActsOnBody);
  if (Railway) {
    Info(22).LocTypeAdv = 1;
    ShowPage(tsLocoRelativeTrack, true);
    SelectFirstElement(22, ElementKind::Bodies, edLocoRelativeTrack, nullptr, nullptr);
  }
  for (int i = 0; i < pcData->count(); ++i) {
    // Hidden pages are passed over, so standard texts are made just for kinds that the user can
    // reach by a page.
    if (!pcData->isTabVisible(i)) continue;
    QWidget* P = pcData->widget(i);
    if (P == tsContactForce) {
      SetStandardTexts(16);
      SetStandardTexts(17);
    } else if (P == tsUvars) {
      SetStandardTexts(4);
      if (!UserVectors.empty()) SetStandardTexts(18);
    } else {
      SetStandardTexts(P->property("tag").toInt());
    }
  }
  // The radio groups start at their descriptors' values.
  DerTG->SetItemIndex(0);
  // SetItemIndex does not raise OnClick, so only the display is set here; it agrees with the
  // descriptors as long as their types and components start at 0.
  for (TChoiceGroup* G : {AngVTypeGroup,
                          RRadioGroup1,
                          RLinVarRG1,
                          RGAFrc1,
                          grLfrcType,
                          rgContactVariable,
                          rgCForceActsOn,
                          grCSingleFrcType,
                          rgCFrcType,
                          rgJFrcType,
                          rgTrackKinemType,
                          gbSFrcLocalType,
                          rgTireForceType,
                          AngVCompGroup,
                          RRadioGroup2,
                          RLinVarRG2,
                          RGAFrc2,
                          RGBFrc1,
                          RGLFrc1,
                          rgSfrcComponent,
                          rgCFrcComponent,
                          rgJFrcComponent,
                          rgTrackKinemComponent})
    G->SetItemIndex(0);
  PanelPoint2->hide();
  // 6. Name and comment.
  VIdentEdit->setText(Q(Info(11).Name));
  CommentEdit->setText(Q(Info(11).Comment));
  VIdentEdit->Button->setToolTip(Q(LoadString(TextStdName)));
  CommentEdit->Button->setToolTip(Q(LoadString(TextStdComment)));
  // 7. The element tree.
  ElementTree = new TElemListFrm(this);
  // Only the form's tree view is used: it moves into the left panel while the form itself stays
  // hidden and must not free itself.
  ElementTree->FreeOnClose = false;
  ElementTree->hide();
  ElementTree->TreeView1->setParent(PanelForList);
  PanelForList->layout()->addWidget(ElementTree->TreeView1);
  ElementTree->TreeView1->show();
  ElementTree->OnPick = [this](QTreeWidget*, bool&) { TreeSelect(); };
  SelectedText.clear();
  // 8.
  if (IconsDataModule) setWindowIcon(IconsDataModule->Icon(4));
  // 9. The bodies of the body sets.
  if (Root != nullptr) {
    Root->UpdateLists(false);
    // The list goes to BodySetForm when there are bodies and is freed by the destructor then; with
    // no bodies it is deleted right here.
    auto* Names = new TStringList;
    for (int32_t s = 1; s <= SubsystemCount; ++s) {
      TVXSimpleObject* M = SimSubsystems[size_t(s)]->ModelObject;
      if (M == nullptr) continue;
      for (int32_t i = 0; i < M->BodyIndexList.Count(); ++i) {
        auto* B = static_cast<TObject*>(static_cast<TBasicElement*>(M->BodyIndexList.Get(i)));
        BodyNames.emplace_back(FullNameFromRoot(B), B);
        Names->Add(BodyNames.back().first, B);
      }
    }
    if (!BodyNames.empty()) {
      BodySetForm = new TListForm(this);
      BodySetForm->hide();
      BodySetForm->PlainNames = true;
      BodySetForm->SetItems(Names);
      BodySetForm->CheckListBox1->setParent(PanelForList);
      PanelForList->layout()->addWidget(BodySetForm->CheckListBox1);
      // The check list shares the left panel with the tree; FillTree shows it for kinds 19 and 20.
      BodySetForm->CheckListBox1->hide();
    } else {
      delete Names;
    }
  }

  // The handlers.
  connect(pcData, &QTabWidget::currentChanged, this, [this] { pcDataChange(); });
  connect(pcCFRC, &QTabWidget::currentChanged, this, [this] { pcCFRCChange(); });
  connect(pcUserVars, &QTabWidget::currentChanged, this, [this] { pcUserVarsChange(); });
  for (TChoiceGroup* G : {DerTG, AngVTypeGroup, RRadioGroup1, RGAFrc1, rgJFrcType, rgTrackKinemType,
                          gbSFrcLocalType, rgTireForceType, rgCForceActsOn})
    G->OnClick = [this, G] { TypeGroupClick(G); };
  for (TChoiceGroup* G :
       {AngVCompGroup, RRadioGroup2, RLinVarRG2, RGAFrc2, RGBFrc1, RGLFrc1, rgSfrcComponent,
        rgCFrcComponent, rgJFrcComponent, rgTrackKinemComponent, RGLoco1})
    G->OnClick = [this, G] { ComponentGroupClick(G); };
  RLinVarRG1->OnClick = [this] { RLinVarRG1Click(); };
  grLfrcType->OnClick = [this] { grLfrcTypeClick(); };
  rgContactVariable->OnClick = [this] { rgContactVariableClick(); };
  grCSingleFrcType->OnClick = [this] { rgCSingleFrcTypeClick(); };
  rgCFrcType->OnClick = [this] { rgCFrcTypeClick(); };
  // activated reports choices made by the user, not setCurrentIndex, so filling the box from code
  // does not run the handler.
  connect(cbCFrcIndex, &QComboBox::activated, this, [this] { cbCFrcIndexChange(); });
  for (QComboBox* C : {cbRFrcAddonBody, cbAFrcAddonBody, cbBFrcAddonBody, cbLFrcActsOnBody,
                       cbGearActsOnBody, cbJFrcActsOnBody})
    connect(C, &QComboBox::activated, this, [this, C] { cbFrcActsOnBodyChange(C); });
  // The value is taken over when editing ends, by Enter or by leaving the field, and not at each
  // keystroke, so half-typed numbers are not stored.
  for (QLineEdit* E : PointEdits)
    connect(E, &QLineEdit::editingFinished, this, [this, E] { ROChange(E); });
  for (QLineEdit* E : {edCFrcPointX, edCFrcPointY, edCFrcPointZ, seRTX, seRTY, seRTZ})
    connect(E, &QLineEdit::editingFinished, this, [this, E] { ROChange(E); });
  connect(LocoCombo1, &QComboBox::activated, this, [this] { LocoCombo1Change(); });
  connect(seUserVars, &QSpinBox::editingFinished, this, [this] { UVarsEditChange(); });
  for (QCheckBox* C : VectorSetChecks)
    connect(C, &QCheckBox::clicked, this, [this, C] { VectorSetClick(C); });
  connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
  connect(chkUncompensatedAcc, &QCheckBox::clicked, this, [this] { chkUncompensatedAccClick(); });
  for (TButtonEdit* E : {AngVBd2Edit, RLinBd2Edit})
    connect(E->Button, &QToolButton::clicked, this, [this, E] { Bd2EditButtonClick(E); });
  for (TButtonEdit* E : {AngVBdRefEdit, RBdRefEdit, RLinBdRefEdit, AFrcBdRefEdit, ceFrcBDRef,
                         LFrcBdRefEdit, ceGearBDRef, ceJFrcBdRef})
    connect(E->Button, &QToolButton::clicked, this, [this, E] { BdRefEditButtonClick(E); });
  connect(ceCFrcBodyRef->Button, &QToolButton::clicked, this,
          [this] { ceCFrcBodyRefButtonClick(); });
  connect(VIdentEdit->Button, &QToolButton::clicked, this, [this] { VIdentEditButtonClick(); });
  connect(CommentEdit->Button, &QToolButton::clicked, this, [this] { CommentEditButtonClick(); });
  connect(VIdentEdit->Edit, &QLineEdit::textChanged, this,
          [this](const QString& T) { VIdentEdit->Edit->setToolTip(T); });
  connect(CommentEdit->Edit, &QLineEdit::textChanged, this,
          [this](const QString& T) { CommentEdit->Edit->setToolTip(T); });
  connect(lvLoco, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* Cur, QTreeWidgetItem* Prev) {
            // A heading may not become the current row. The list is set back to the row before it
            // with signals blocked, since otherwise the step back would arrive here as another
            // change.
            if (Cur != nullptr && !lvLocoChanging(lvLoco->indexOfTopLevelItem(Cur))) {
              const QSignalBlocker B(lvLoco);
              lvLoco->setCurrentItem(Prev);
              return;
            }
            lvLocoChange();
          });
  connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(AddStdBtn, &QPushButton::clicked, this, [this] { AddStdBtnClick(); });
  connect(miDelete, &QAction::triggered, this, [this] { miDeleteClick(); });
  connect(miClear, &QAction::triggered, this, [this] { miClearClick(); });
  connect(miSelectAll, &QAction::triggered, this, [this] { miSelectAllClick(); });
  connect(Container, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    pmContainerPopup();
    pmContainer->popup(Container->viewport()->mapToGlobal(P));
  });

  // The filter is what brings Ctrl+Down in the body edits and Ctrl+Enter in the name and comment
  // edits to the form; an edit left out here does not react to them.
  for (TButtonEdit* B : BodyEdits()) B->Edit->installEventFilter(this);
  for (TButtonEdit* B : {VIdentEdit, CommentEdit}) B->Edit->installEventFilter(this);
  // The page of relative linear kinematics is shown first.
  {
    // The page handler is held back because its work is done already: CurrentKind is 11 and name
    // and comment are loaded, so only the tree remains to be filled.
    const QSignalBlocker B(pcData);
    pcData->setCurrentWidget(tsRelLinVar);
  }
  FillTree();
}

// Turns a model object into the subsystem number, element number and text that a descriptor needs.
// On false the three outputs are untouched, so callers can return at once without undoing
// anything; a null element or a missing model gives false.
bool TVChoiceFrm::ApplyElement(TObject* E, int32_t EKind, int32_t& Subs, int32_t& IElem,
                               std::string& Text) const {
  TVXSimpleObject* Root = RootModel();
  if (E == nullptr || Root == nullptr) return false;
  if (E == Base0) {
    Subs = 1;
    // Base0 has number 0, which is therefore a valid result; PickElement uses a negative number
    // for "nothing picked".
    IElem = 0;
    Text = "Base0";
    return true;
  }
  if (auto* Id = dynamic_cast<TIdentifier*>(E)) {
    TIdentifierList* L = Id->Owner;
    if (L == nullptr) return false;
    auto* M = dynamic_cast<TVXSimpleObject*>(L->Owner);
    Subs = SubsystemOf(M);  // the identifiers of a subsystem's own model object
    IElem = 0;
    // The number of an identifier is its position in the owner's list counted from 1, so the third
    // one gets 3; 0 remains if the list does not contain it.
    for (int32_t i = 0; i < L->Count(); ++i)
      if (L->Identifier(i) == Id) IElem = i + 1;
    Text = (M != nullptr ? Root->GetObjectPrefix(M, false) : "") + std::string(Id->Name);
    return true;
  }
  auto* B = dynamic_cast<TBasicElement*>(E);
  if (B == nullptr) return false;
  // Numbered as the model library numbers the elements of its subsystem
  // (included subsystems counted).
  const std::string Name = Root->FullName(B, false);
  int32_t I = -1, Sub = -1;
  // The element is looked up by its full name within its kind; a result other than 0 is treated as
  // not found.
  if (VxService::GetElementIndexByName(EKind, Name.c_str(), &I, &Sub) != 0) return false;
  Subs = Sub;
  IElem = I;
  Text = Name;
  return true;
}

// Fills the box that SelectFirstElement registered for the kind; a kind without a box is left
// alone. An element that does not link two bodies leaves the items as they were.
void TVChoiceFrm::FillActsOn(int32_t Kind, TObject* Element) {
  QComboBox* C = ActsOnBoxes[size_t(Kind)];
  if (C == nullptr) return;
  C->setEnabled(true);
  if (auto* L = dynamic_cast<TBiLinkElement*>(Element)) {
    C->clear();
    // The order of the two items carries meaning: cbFrcActsOnBodyChange stores 1 for Body1 and 2
    // for the second body.
    C->addItem(Q(FullNameFromRoot(L->Body1)));
    C->addItem(Q(FullNameFromRoot(L->GetBody2())));
    C->setCurrentIndex(0);
  }
}

bool TVChoiceFrm::SelectFirstElement(int32_t Kind, int32_t EKind, QLineEdit* Edit,
                                     TButtonEdit* RefEdit, QComboBox* ActsOn) {
  TVXSimpleObject* Root = RootModel();
  if (Root == nullptr) return false;
  const auto List = Root->GetNameList(EKind, Linked(EKind));
  TObject* E = FirstLeaf(List.get());
  // Nothing has been changed up to here, so for a model without such elements the descriptor and
  // the edits stay as they were.
  if (E == nullptr) return false;
  SelectedElements[size_t(Kind)] = E;
  TVariableInfo& I = Info(Kind);
  std::string Text;
  int32_t Subs = 1, IElem = 1;
  ApplyElement(E, EKind, Subs, IElem, Text);
  if (Edit != nullptr) Edit->setText(Q(Text));
  I.IElem = EKind == ElementKind::Identifiers ? IElem : 1;
  I.Subs = Subs;
  if (auto* Id = dynamic_cast<TIdentifier*>(E)) {
    // For an identifier the standard name is its own full text and the comment its own comment.
    I.Name = Text;
    I.Comment = Id->Comment;
  }
  // Has to come before FillActsOn, which finds the box through this array. cbFrcActsOnBodyChange
  // uses it as well to get from a box back to its kind.
  ActsOnBoxes[size_t(Kind)] = ActsOn;
  FillActsOn(Kind, E);
  if (RefEdit != nullptr) RefEdit->setText(Q(LoadString(TextPointOfBody)));
  return true;
}

// ---------------------------------------------------------------------------
// Pages

void TVChoiceFrm::ShowDataPage(QWidget* Page) {
  // setCurrentWidget reports no change when the page is current already, so the handler is called
  // directly to refresh the page in that case too.
  if (pcData->currentWidget() == Page)
    pcDataChange();
  else
    pcData->setCurrentWidget(Page);
}

void TVChoiceFrm::pcDataChange() {
  QWidget* Page = pcData->currentWidget();
  // The palette of the expression editor goes back to the editor.
  if (ExprForm->Palette->pcOperations->parent() != ExprForm->Palette) {
    ExprForm->Palette->pcOperations->setParent(ExprForm->Palette);
    ExprForm->Palette->layout()->addWidget(ExprForm->Palette->pcOperations);
  }
  AddBtn->setEnabled(true);
  // Must precede FillTree and the loading of the edits, which both work on CurrentKind.
  CurrentKind = PageKind(Page);
  if (Page == tsLoco) {
    // A single railway variable needs one wheel, so the button stays off until ApplyTreeChoice
    // sees one chosen. The button for standard variables is not affected and also accepts the
    // entries for several wheels.
    AddBtn->setEnabled(false);
    lvLoco->resizeColumnToContents(0);
    lvLoco->resizeColumnToContents(1);
    lvLoco->setColumnWidth(0, lvLoco->columnWidth(0) + 15);
    lvLoco->setColumnWidth(1, lvLoco->columnWidth(1) + 15);
    if (lvLoco->currentItem() == nullptr && lvLoco->topLevelItemCount() > 1)
      lvLoco->setCurrentItem(lvLoco->topLevelItem(1));
  }
  if (Page == tsExpression) {
    ElementTree->TreeView1->hide();
    ExprForm->Palette->pcOperations->setParent(PanelForList);
    PanelForList->layout()->addWidget(ExprForm->Palette->pcOperations);
    ExprForm->Palette->pcOperations->show();
  } else {
    // Shown here for the ordinary case; FillTree hides the tree again for the kinds that use the
    // body check list.
    ElementTree->TreeView1->show();
  }
  FillTree();
  // The edits show what the descriptor holds. Text typed by the user is not written back to it, so
  // a name that was typed but not added is replaced on a page change.
  VIdentEdit->setText(Q(Info(CurrentKind).Name));
  CommentEdit->setText(Q(Info(CurrentKind).Comment));
  VIdentEdit->setEnabled(true);
  CommentEdit->setEnabled(true);
}

void TVChoiceFrm::pcCFRCChange() {
  if (pcCFRC->currentIndex() == 0) {
    CurrentKind = 16;
    // The point is needed for the main vector and main moment (types 1 and 2) but not for type 0.
    panelCFrcSingleData->setVisible(Info(16).LocType != 0);
  } else {
    CurrentKind = 17;
    rgCFrcComponent->show();
    grCSingleFrcType->SetItemIndex(0);
    // Selecting the item above does not raise OnClick, so the type is reset in the descriptor by
    // hand. The tab thus opens with the main vector each time.
    Info(17).LocType = 0;
  }
  FillTree();
  VIdentEdit->setText(Q(Info(CurrentKind).Name));
  CommentEdit->setText(Q(Info(CurrentKind).Comment));
}

void TVChoiceFrm::pcUserVarsChange() {
  CurrentKind = pcUserVars->currentIndex() == 1 ? 18 : 4;
  FillTree();
  VIdentEdit->setText(Q(Info(CurrentKind).Name));
  CommentEdit->setText(Q(Info(CurrentKind).Comment));
}

// Stores the clicked type in the descriptor and updates the controls whose use depends on it.
void TVChoiceFrm::TypeGroupClick(TChoiceGroup* Sender) {
  const int32_t I = Sender->ItemIndex();
  if (Sender == rgCForceActsOn) {
    // This group does not choose a type but the acting side, kept in LocTypeAdv, so that the type
    // chosen in rgContactVariable is not overwritten.
    Info(16).LocTypeAdv = I;
    return;
  }
  // Both groups of the special forces write the same field; ApplySpecialForceType shows at most
  // one of them at a time. The other groups sit on the page of the current kind.
  const int32_t Kind = Sender == gbSFrcLocalType || Sender == rgTireForceType ? 15 : CurrentKind;
  Info(Kind).LocType = I;
  if (Sender == AngVTypeGroup) CheckBox2->setVisible(I == 0);
  if (Sender == rgTrackKinemType)
    chkUncompensatedAcc->setVisible(I == 2 && Info(22).Component == 1);
}

void TVChoiceFrm::ComponentGroupClick(TChoiceGroup* Sender) {
  const int32_t I = Sender->ItemIndex();
  if (Sender == rgCFrcComponent) {
    // Both contact kinds share this group, so both descriptors follow it, whichever inner tab is
    // open.
    Info(16).Component = Info(17).Component = I;
    return;
  }
  const int32_t Kind = Sender == RGLoco1 ? 12 : CurrentKind;
  Info(Kind).Component = I;
  if (Sender == rgTrackKinemComponent)
    chkUncompensatedAcc->setVisible(Info(22).LocType == 2 && I == 1);
}

void TVChoiceFrm::RLinVarRG1Click() {
  Info(11).LocType = RLinVarRG1->ItemIndex();
  // Types 3 to 5 (r12, v12, a12) relate two points; the first three types use the first point
  // alone.
  PanelPoint2->setVisible(Info(11).LocType >= 3);
}

void TVChoiceFrm::grLfrcTypeClick() {
  const int32_t I = grLfrcType->ItemIndex();
  // Types 0 and 1 are the force and the moment, which act on a body and have six components. Types
  // 2 and 3 have neither the choice of the body nor the last two components.
  if (I <= 1) {
    cbLFrcActsOnBody->show();
    lbLFrcActsOnBody->show();
    // The items are rebuilt only if the sixth is missing, that is, after a change back from type 2
    // or 3; the chosen component keeps its position.
    if (RGLFrc1->Count() < 6) RGLFrc1->SetItems(ComponentsBar + QStringList{Q(LoadString(TextKd))});
  } else {
    cbLFrcActsOnBody->hide();
    lbLFrcActsOnBody->hide();
    RGLFrc1->SetItems(ComponentsBar.mid(0, 4));
    // SetItems keeps a position that still exists. If it was 4 or 5 nothing is checked now, so Z
    // (position 2) is chosen and stored in the descriptor as well.
    if (RGLFrc1->ItemIndex() < 0) {
      RGLFrc1->SetItemIndex(2);
      Info(9).Component = 2;
    }
  }
  Info(9).LocType = I;
}

void TVChoiceFrm::rgContactVariableClick() {
  Info(16).LocType = rgContactVariable->ItemIndex();
  panelCFrcSingleData->setVisible(Info(16).LocType != 0);
}

void TVChoiceFrm::rgCSingleFrcTypeClick() {
  Info(17).LocType = grCSingleFrcType->ItemIndex();
  auto* C = dynamic_cast<TContFrc*>(SelectedElements[17]);
  // The choice of a point is offered for a separate force of a contact whose PointText[1][0] is
  // empty. With no contact selected the cast gives null and the box stays hidden.
  const bool Single = Info(17).LocType == 1 && C != nullptr && C->PointText[1][0].empty();
  lbCFrcIndex->setVisible(Single);
  cbCFrcIndex->setVisible(Single);
  if (Single) {
    cbCFrcIndex->clear();
    for (int32_t i = 1; i <= ContactPointCount(C); ++i) cbCFrcIndex->addItem(QString::number(i));
    cbCFrcIndex->setCurrentIndex(0);
    // setCurrentIndex does not run cbCFrcIndexChange, so the descriptor is set to the first point
    // here; points are counted from 1.
    Info(17).Index = 1;
  }
}

void TVChoiceFrm::rgCFrcTypeClick() { Info(17).LocTypeAdv = rgCFrcType->ItemIndex(); }

void TVChoiceFrm::cbCFrcIndexChange() { Info(17).Index = cbCFrcIndex->currentIndex() + 1; }

// The kind is found through the box and not through CurrentKind. Box positions 0 and 1 become
// ActsOn 1 and 2.
void TVChoiceFrm::cbFrcActsOnBodyChange(QComboBox* Sender) {
  for (int32_t k = 0; k < WizardKindCount; ++k)
    if (ActsOnBoxes[size_t(k)] == Sender) Info(k).ActsOn = Sender->currentIndex() + 1;
}

void TVChoiceFrm::ROChange(QLineEdit* Sender) {
  double V = 0;
  // Text that is not a number is ignored and the descriptor keeps its last valid value.
  if (!ParseFloat(S(Sender->text()), V)) return;
  const int32_t Tag = Sender->property("tag").toInt();
  int32_t Kind = CurrentKind;
  // These edits belong to a fixed kind, so the value goes there even if editing ends because the
  // user has already moved to another page or tab.
  if (Sender == edCFrcPointX || Sender == edCFrcPointY || Sender == edCFrcPointZ) Kind = 16;
  if (Sender == seRTX || Sender == seRTY || Sender == seRTZ) Kind = 22;
  if (std::find(PointEdits.begin(), PointEdits.end(), Sender) != PointEdits.end()) Kind = 11;
  // Tag 5, for example, is above 3 and so means the second point, and (5 - 1) % 3 = 1 picks its y.
  TVector3& P = Tag <= 3 ? Info(Kind).Point1 : Info(Kind).Point2;
  const int32_t Axis = (Tag - 1) % 3;
  (Axis == 0 ? P.x : Axis == 1 ? P.y : P.z) = V;
}

void TVChoiceFrm::LocoCombo1Change() { Info(12).IElem = LocoCombo1->currentIndex() + 1; }

void TVChoiceFrm::UVarsEditChange() {
  // A negative entry counts as its absolute value, so -7 is stored as 7. Zero passes here and is
  // caught in MakeContainerVariable.
  const int32_t V = std::abs(seUserVars->value());
  Info(4).IElem = V;
  if (V > UserVariableCount - 1) {
    ShowMessageBox(LoadString(TextUserVarRange), mtError, {mbOK});
    // Too large a number is reported and both the box and the descriptor go back to 1, so they do
    // not differ.
    seUserVars->setValue(1);
    Info(4).IElem = 1;
    seUserVars->setFocus();
  }
}

void TVChoiceFrm::VectorSetClick(QCheckBox* Sender) {
  const int32_t Tag = Sender->property("tag").toInt();
  auto& C = Info(19).Conditions;
  // Makes room for all five boxes first, so that the write by tag stays within the vector whatever
  // length it had.
  if (C.size() < 5) C.resize(5, 0);
  C[size_t(Tag - 1)] = Sender->isChecked() ? 1 : 0;
}

void TVChoiceFrm::CheckBox2Click() { Info(10).LocTypeAdv = CheckBox2->isChecked() ? 1 : 0; }

void TVChoiceFrm::chkUncompensatedAccClick() {
  Info(22).LocTypeAdv = chkUncompensatedAcc->isChecked() ? 1 : 0;
}

void TVChoiceFrm::Bd2EditButtonClick(TButtonEdit* Sender) {
  TVariableInfo& I = Info(Sender == AngVBd2Edit ? 10 : 11);
  // PickElement writes body and subsystem only if the user picked one; a cancelled pick leaves the
  // descriptor and the edit alone.
  PickElement(1, I.Bd2, Sender, I.ISubs2);
}

void TVChoiceFrm::BdRefEditButtonClick(TButtonEdit* Sender) {
  TVariableInfo& I = Info(CurrentKind);
  PickElement(1, I.BdRef, Sender, I.SubRef);
}

void TVChoiceFrm::ceCFrcBodyRefButtonClick() {
  TVariableInfo& I = Info(16);
  if (PickElement(1, I.BdRef, ceCFrcBodyRef, I.SubRef)) {
    // The contact page has one reference edit for two kinds, so a successful pick is copied to the
    // second descriptor.
    Info(17).BdRef = I.BdRef;
    Info(17).SubRef = I.SubRef;
  }
}

void TVChoiceFrm::VIdentEditButtonClick() {
  TVariableInfo& I = Info(CurrentKind);
  // Builds the name anew from the current settings and replaces whatever stood in the edit.
  MakeVariableName(CurrentKind, I, I.Name);
  VIdentEdit->setText(Q(I.Name));
}

void TVChoiceFrm::CommentEditButtonClick() {
  TVariableInfo& I = Info(CurrentKind);
  MakeVariableComment(CurrentKind, I, I.Comment);
  CommentEdit->setText(Q(I.Comment));
}

std::vector<TButtonEdit*> TVChoiceFrm::BodyEdits() const {
  // FormCreate installs the event filter on these edits and eventFilter compares against them, so
  // a new body edit needs an entry here to react to the keyboard.
  return {AngVBd2Edit, AngVBdRefEdit, RBdRefEdit,  RLinBd2Edit, RLinBdRefEdit, AFrcBdRefEdit,
          ceFrcBDRef,  LFrcBdRefEdit, ceGearBDRef, ceJFrcBdRef, ceCFrcBodyRef};
}

// Ctrl+Down opens the body picker by clicking the edit's button. True tells the event filter that
// the key has been used.
bool TVChoiceFrm::ceCoordKeyDown(TButtonEdit* Sender, int Key, Qt::KeyboardModifiers Modifiers) {
  if (Key != Qt::Key_Down || !(Modifiers & Qt::ControlModifier)) return false;
  Sender->Button->click();
  return true;
}

bool TVChoiceFrm::VIdentEditKeyDown(TButtonEdit* Sender, int Key, Qt::KeyboardModifiers Modifiers) {
  if ((Key != Qt::Key_Return && Key != Qt::Key_Enter) || !(Modifiers & Qt::ControlModifier))
    return false;
  if (Sender == VIdentEdit)
    VIdentEditButtonClick();
  else
    CommentEditButtonClick();
  return true;
}

bool TVChoiceFrm::eventFilter(QObject* Watched, QEvent* E) {
  if (E->type() == QEvent::KeyPress) {
    auto* K = static_cast<QKeyEvent*>(E);
    for (TButtonEdit* B : BodyEdits())
      if (Watched == B->Edit) return ceCoordKeyDown(B, K->key(), K->modifiers());
    for (TButtonEdit* B : {VIdentEdit, CommentEdit})
      if (Watched == B->Edit) return VIdentEditKeyDown(B, K->key(), K->modifiers());
  }
  return QWidget::eventFilter(Watched, E);
}

void TVChoiceFrm::lvLocoChange() {
  QTreeWidgetItem* Item = lvLoco->currentItem();
  // A code is stored only while the railway page is shown, so changes in the list made at other
  // times leave the descriptor alone.
  if (pcData->currentWidget() == tsLoco && Item != nullptr)
    Info(12).LocType = Item->data(0, Qt::UserRole).toInt();
}

// Refuses the heading rows, which have an empty first column, and rows that do not exist.
bool TVChoiceFrm::lvLocoChanging(int32_t Row) const {
  QTreeWidgetItem* Item = lvLoco->topLevelItem(Row);
  return Item != nullptr && !Item->text(0).isEmpty();
}

// With Ctrl held, four key codes copy the code word of the current row, the first column and not
// the description. Returning true keeps keyPressEvent from passing the key on.
bool TVChoiceFrm::lvLocoKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
  if (!(Modifiers & Qt::ControlModifier)) return false;
  if (Key != 67 && Key != 99 && Key != 209 && Key != 241) return false;
  QTreeWidgetItem* Item = lvLoco->currentItem();
  if (Item == nullptr || Item->text(1).isEmpty()) return false;
  QApplication::clipboard()->setText(Item->text(0));
  return true;
}

// ---------------------------------------------------------------------------
// The element tree

void TVChoiceFrm::FillTree() {
  TVXSimpleObject* Root = RootModel();
  const bool BodySet = CurrentKind == 19 || CurrentKind == 20;
  if (BodySetForm != nullptr) BodySetForm->CheckListBox1->setVisible(BodySet);
  // On the expression page the operations palette takes the tree's place, so the tree's visibility
  // is not touched there.
  if (pcData->currentWidget() != tsExpression) ElementTree->TreeView1->setVisible(!BodySet);
  FreeElemList(TreeList);
  TreeList = new TStringList;
  const int32_t EKind = TreeElementKind(CurrentKind);
  if (Root != nullptr && EKind != 0) {
    const auto P = Root->GetNameList(EKind, Linked(EKind));
    // The empty list made above is replaced by the converted one, so it is deleted first; TreeList
    // is the form's only hold on it.
    delete TreeList;
    TreeList = ToStringList(P.get());
  } else if (CurrentKind == 0) {
    TreeList->Add(Root != nullptr ? Root->GetName() : "");
    for (int32_t s = 1; s <= SubsystemCount; ++s) {
      auto* G = dynamic_cast<TSimGeneralSubsystem*>(SimSubsystems[size_t(s)].get());
      if (G == nullptr) continue;
      for (const auto& J : G->Joints) {
        const std::string Name = J->ModelJoint != nullptr ? J->ModelJoint->GetName() : "";
        if (J->CoordCount <= 0) {
          // A joint without coordinates is listed for information. ApplyTreeChoice finds no
          // "number.number" in such an entry and ignores it.
          TreeList->Add(Name + ": 0 dof");
          continue;
        }
        auto* Sub = new TStringList;
        // Coordinates are numbered through the subsystem: with FirstCoord 6 and three coordinates,
        // the joint in subsystem 2 lists 2.7, 2.8 and 2.9.
        for (int32_t k = 1; k <= J->CoordCount; ++k)
          Sub->Add(std::to_string(s) + "." + std::to_string(J->FirstCoord + k) + "#");
        TreeList->AddBranch(Name, Sub);
      }
      if (const int32_t n = G->AdditionalVarCount(); n > 0) {
        auto* Sub = new TStringList;
        // The additional variables are the last n coordinates: of 20 coordinates with n = 2 these
        // are 19 and 20.
        for (int32_t k = G->NCoords - n + 1; k <= G->NCoords; ++k)
          Sub->Add(std::to_string(s) + "." + std::to_string(k) + "#");
        TreeList->AddBranch(LoadString(TextAdditionalVars), Sub);
      }
    }
  } else if (CurrentKind == 12) {
    TreeList->Add(LoadString(TextWheelsets));
    // Positions count here: the first three entries stand for several wheels, then left and right
    // follow for each wheelset. ApplyTreeChoice and AddStdBtnClick compute wheelset and side from
    // the position.
    for (int32_t t = 0; t < 3; ++t) TreeList->Add(LoadString(TextAllWheels + t) + "#");
    for (int32_t i = 1; i <= RailWheelCount(); ++i)
      for (int32_t Side : {TextLeft, TextRight})
        TreeList->Add(LoadString(TextWheelset) + std::to_string(i) + " " + LoadString(Side) + "#");
  } else if (CurrentKind == 16 && Root != nullptr) {
    TreeList->Add(LoadString(TextContactBodies));
    std::vector<TObject*> Seen;
    const auto P = Root->GetNameList(ElementKind::ContactForces, false);
    // Collects the bodies of contacts at any depth of the list. A std::function is used because
    // the lambda has to call itself for sublists.
    std::function<void(const TPickerList*)> Walk = [&](const TPickerList* L) {
      for (const TPickerLine& Line : L->Lines) {
        if (Line.Sub) Walk(Line.Sub.get());
        auto* C = dynamic_cast<TBiLinkElement*>(Line.Object);
        if (C == nullptr || !C->PointText[1][0].empty()) continue;
        for (TObject* B : {static_cast<TObject*>(C->GetBody2()), static_cast<TObject*>(C->Body1)}) {
          if (B == nullptr || B == Base0 || B == External) continue;
          // A body that takes part in several contacts is listed once, at its first appearance.
          if (std::find(Seen.begin(), Seen.end(), B) != Seen.end()) continue;
          Seen.push_back(B);
          TreeList->Add(FullNameFromRoot(B) + "#", B);
        }
      }
    };
    Walk(P.get());
  } else if (CurrentKind == 18) {
    TreeList->Add(LoadString(TextUserVectors));
    for (const auto& V : UserVectors) TreeList->Add(V.Name + "#");
  }
  ElementTree->SetList(TreeList);
  // Keeps the edit that ApplyTreeChoice updates in step with the kind just shown.
  ElementEdit = PageEdit(CurrentKind);
  if (CurrentKind == 12) {
    QTreeWidgetItem* R = ElementTree->TreeView1->topLevelItem(0);
    if (R != nullptr && R->childCount() > 3) {
      // Child 3 is the left wheel of the first wheelset, the first entry for a single wheel.
      // Signals are blocked so that making it current is not taken for a choice by the user.
      const QSignalBlocker B(ElementTree->TreeView1);
      ElementTree->TreeView1->setCurrentItem(R->child(3));
    }
  } else if (TObject* E = SelectedElements[size_t(CurrentKind)]) {
    // Returns to the element last chosen for this kind, so that changing pages does not lose the
    // choice.
    ElementTree->SelectData(E);
  }
}

bool TVChoiceFrm::SelectTreeText(const std::string& Text) {
  for (QTreeWidgetItemIterator It(ElementTree->TreeView1); *It; ++It)
    if ((*It)->text(0).toStdString() == Text) {
      {
        // Signals are blocked and TreeSelect is called by hand, so the choice is applied once,
        // also when the node was current already. The first node with the text wins; with no match
        // nothing changes and the result is false.
        const QSignalBlocker B(ElementTree->TreeView1);
        ElementTree->TreeView1->setCurrentItem(*It);
      }
      TreeSelect();
      return true;
    }
  return false;
}

bool TVChoiceFrm::SelectTreeData(TObject* Data) {
  for (QTreeWidgetItemIterator It(ElementTree->TreeView1); *It; ++It)
    if (TElemListFrm::NodeData(*It) == Data) {
      {
        const QSignalBlocker B(ElementTree->TreeView1);
        ElementTree->TreeView1->setCurrentItem(*It);
      }
      TreeSelect();
      return true;
    }
  return false;
}

void TVChoiceFrm::TreeSelect() {
  // The name and comment follow the choice while they are the standard ones
  // of the choice before: a name the user typed stays, and a second variable
  // of another element does not repeat the first one's name.
  const int32_t Kind = CurrentKind;
  TVariableInfo& I = Info(Kind);
  std::string OldName, OldComment;
  // Must be made before ApplyTreeChoice changes the descriptor. If the edit differs from this
  // text, the user typed something of their own and it is kept.
  MakeVariableName(Kind, I, OldName);
  MakeVariableComment(Kind, I, OldComment);
  const bool NameFollows = S(VIdentEdit->text()) == OldName;
  const bool CommentFollows = S(CommentEdit->text()) == OldComment;
  ApplyTreeChoice();
  if (Kind != CurrentKind) return;
  std::string NewName, NewComment;
  MakeVariableName(Kind, I, NewName);
  MakeVariableComment(Kind, I, NewComment);
  if (NameFollows && NewName != OldName) {
    I.Name = NewName;
    VIdentEdit->setText(Q(NewName));
  }
  if (CommentFollows && NewComment != OldComment) {
    I.Comment = NewComment;
    CommentEdit->setText(Q(NewComment));
  }
}

// Writes the current node into the descriptor of the current kind and shows it in the page's edit.
// Nodes that stand for no element, such as groups, change nothing.
void TVChoiceFrm::ApplyTreeChoice() {
  QTreeWidgetItem* Node = ElementTree->TreeView1->currentItem();
  if (Node == nullptr) return;
  TVariableInfo& I = Info(CurrentKind);
  QTreeWidgetItem* Root = ElementTree->TreeView1->topLevelItem(0);
  if (CurrentKind == 12) {
    if (Node->parent() != Root) return;
    const int32_t n = Root->indexOfChild(Node);
    if (n < 3) {
      // An entry for several wheels is no single variable, so the ordinary add button goes off;
      // AddStdBtnClick handles these entries.
      AddBtn->setEnabled(false);
      return;
    }
    // Reverses the order made in FillTree: position 6 gives wheelset (6 - 3) / 2 + 1 = 2 and side
    // (6 - 3) % 2 = 1, the right one.
    I.IElem = (n - 3) / 2 + 1;
    I.Component = (n - 3) % 2;
    AddBtn->setEnabled(true);
    return;
  }
  if (CurrentKind == 18) {
    if (Node->parent() != Root) return;
    const int32_t n = Root->indexOfChild(Node);
    I.IElem = n + 1;
    I.Name = SelectedText = S(Node->text(0));
    edVectorName->setText(Node->text(0));
    return;
  }
  if (CurrentKind == 0) {
    const std::string T = S(Node->text(0));
    const size_t Dot = T.find('.');
    int32_t s = 0, k = 0;
    // Only a leaf of the form "2.7" is accepted, giving subsystem 2 and coordinate 7. Both halves
    // must be numbers, so a joint name that happens to contain a dot is turned away too.
    if (Node->childCount() != 0 || Dot == std::string::npos || !ParseInt(T.substr(0, Dot), s) ||
        !ParseInt(T.substr(Dot + 1), k))
      return;
    I.Subs = s;
    I.IElem = k;
    SelectedText = T;
    edCoorVars->setText(Q(T));
    edCoorVars->setToolTip(Q(T));
    return;
  }
  auto* E = static_cast<TObject*>(TElemListFrm::NodeData(Node));
  int32_t Subs = 1, IElem = 0;
  std::string Text;
  // TreeElementKind gives 0 for kind 16 although its nodes are bodies, so the element kind is
  // named here for the lookup.
  const int32_t EKind = CurrentKind == 16 ? ElementKind::Bodies : TreeElementKind(CurrentKind);
  if (!ApplyElement(E, EKind, Subs, IElem, Text)) return;
  I.Subs = Subs;
  I.IElem = IElem;
  if (auto* Id = dynamic_cast<TIdentifier*>(E)) {
    I.Name = Text;
    I.Comment = Id->Comment;
  }
  if (CurrentKind == 15)
    if (auto* L = dynamic_cast<TBiLinkElement*>(E)) ApplySpecialForceType(L->Kind);
  SelectedText = Text;
  if (ElementEdit != nullptr) {
    ElementEdit->setText(Q(Text));
    ElementEdit->setToolTip(Q(Text));
  }
  SelectedElements[size_t(CurrentKind)] = E;
  FillActsOn(CurrentKind, E);
  // The points on offer depend on the contact, so their box is shown or hidden and filled anew for
  // the new element.
  if (CurrentKind == 17) rgCSingleFrcTypeClick();
}

void TVChoiceFrm::SetSpecialForceTypes(int32_t Type) {
  const int32_t Texts[3][2] = {{TextForce, TextMoment},
                               {TextNormalForce, TextMoment},
                               {TextElementForce, TextElementMoment}};
  // Only types 1 to 3 have a pair of captions; for other types the old ones stay, and
  // ApplySpecialForceType hides the group.
  if (Type < 1 || Type > 3) return;
  gbSFrcLocalType->SetItemText(0, Q(LoadString(Texts[Type - 1][0])));
  gbSFrcLocalType->SetItemText(1, Q(LoadString(Texts[Type - 1][1])));
}

// Type 4 shows the nine tire quantities, types 1 to 3 the pair of captioned buttons, and any other
// type neither. SetItems keeps the chosen component where its position still exists.
void TVChoiceFrm::ApplySpecialForceType(int32_t Type) {
  SetSpecialForceTypes(Type);
  rgTireForceType->setVisible(Type == 4);
  gbSFrcLocalType->setVisible(Type >= 1 && Type <= 3);
  if (Type == 3)
    rgSfrcComponent->SetItems(ComponentsBar + QStringList{Q(LoadString(TextKd))});
  else
    rgSfrcComponent->SetItems(ComponentsBar);
}

// ---------------------------------------------------------------------------
// The body picker

bool TVChoiceFrm::PickElement(int32_t Kind, int32_t& Index, TButtonEdit* Edit, int32_t& Subsystem) {
  TVXSimpleObject* Root = RootModel();
  // The form stays usable while the loop runs, so a second request is refused as long as a pop-up
  // is open.
  if (Root == nullptr || PickerForm != nullptr) return false;
  SelectedText.clear();
  // closeEvent refuses to close while this is false. Without it the form could be closed from
  // within the loop and be deleted while this method is still running on it.
  Closable = false;
  TStringList* List = ToStringList(Root->GetNameList(ElementKind::Bodies, false).get());
  QEventLoop Loop;
  PickerForm = new TElemListFrm(this);
  PickerForm->SetList(List);
  PickerForm->OnPick = [this](QTreeWidget* Sender, bool& Close) { PickerSelect(Sender, Close); };
  // The handler refers to the local Loop, so this method must not return before the pop-up has
  // closed. Clearing PickerForm also permits the next pick.
  PickerForm->OnPickerClose = [this, &Loop](TElemListFrm*) {
    PickerForm = nullptr;
    Loop.quit();
  };
  // Marks "nothing picked". Zero will not do for that, because it is the number of Base0, so the
  // test after the loop is for >= 0.
  PickedIndex = -2;
  PickKind = uint8_t(Kind);
  PickerForm->DropDownUnder(Edit->Edit);
  PickerForm->show();
  // The message loop runs until the pop-up has closed.
  if (PickerForm != nullptr) Loop.exec();
  const bool Picked = PickedIndex >= 0;
  if (Picked) {
    Index = PickedIndex;
    Subsystem = PickedSubsystem;
    Edit->setText(Q(PickedText));
    Edit->Edit->setToolTip(Q(PickedText));
  }
  Closable = true;
  // Freed only now because the pop-up was filled from this list.
  FreeElemList(List);
  return Picked;
}

void TVChoiceFrm::PickerSelect(QTreeWidget* Sender, bool& Close) {
  QTreeWidgetItem* Node = Sender->currentItem();
  if (Node == nullptr) return;
  auto* E = static_cast<TObject*>(TElemListFrm::NodeData(Node));
  int32_t Subs = 1, Index = 0;
  std::string Text;
  if (ApplyElement(E, ElementKind::Bodies, Subs, Index, Text)) {
    PickedSubsystem = Subs;
    PickedIndex = Index;
    PickedText = Text;
    // The pop-up closes only on a body; a click on a group node leaves it open for another try.
    Close = true;
  }
}

// ---------------------------------------------------------------------------
// Adding

TCustomVariable* TVChoiceFrm::ContainerVariable(int32_t Index) const {
  return TVXListView::VariableOf(Container->topLevelItem(Index));
}

int32_t TVChoiceFrm::ContainerCount() const { return Container->topLevelItemCount(); }

// Checks the descriptor of the kind, copies it into a new variable and adds that to the container.
// On false nothing was added, and the unique_ptr disposes of the variable begun here.
bool TVChoiceFrm::MakeContainerVariable(int32_t Kind) {
  auto V = std::make_unique<TCustomVariable>();
  TVariableInfo& I = Info(Kind);
  switch (Kind) {
    case 2:
    case 10:
    case 11:
    case 21:
      // For these kinds component 4 means the whole vector. It is worked out again on each call,
      // because the component may have changed since the last variable was added.
      I.IsVector = I.Component == 4;
      break;
    default:
      break;
  }
  if (Kind == 4 && (I.IElem == 0 || I.IElem > UserVariableCount - 1)) {
    std::string T = LoadString(TextUserVarRange);
    // The limit is put into the message in place of %d: with a count of 500 the text names 499.
    if (const size_t P = T.find("%d"); P != std::string::npos)
      T.replace(P, 2, std::to_string(UserVariableCount - 1));
    ShowMessageBox(T, mtError, {mbOK});
    // The wrong number is replaced and the method goes on, so in this case the variable is added
    // with element 1.
    I.IElem = 1;
  }
  int32_t Row = 0;
  if (Kind == 5) {
    Row = ExprForm->ExprGrid->currentRow();
    if (Row < 1 || Row > ExprForm->List->Count() || ExprForm->List->Line(Row - 1)->Code == ocEmpty)
      return false;
  }
  // The second body may not be the body itself.
  if ((Kind == 10 || Kind == 11) && I.Bd2 == I.IElem && I.ISubs2 == I.Subs) {
    ShowMessageBox(LoadString(TextSameBody), mtError, {mbOK});
    return false;
  }
  if (Kind == 19) {
    // Without bodies there is no check list, which comes out as an empty set and is refused like
    // one with nothing ticked.
    I.BodySet = BodySetForm != nullptr ? BodySetForm->GetCheckedIndices() : std::vector<int32_t>{};
    if (I.BodySet.empty()) {
      ShowMessageBox(LoadString(TextNoBodies), mtError, {mbOK});
      return false;
    }
    // The length is tested first because the three accesses after it need at least three entries.
    if (I.Conditions.size() < 3 ||
        (I.Conditions[0] == 0 && I.Conditions[1] == 0 && I.Conditions[2] == 0)) {
      ShowMessageBox(LoadString(TextNoForceType), mtError, {mbOK});
      return false;
    }
  }
  I.UpdateElementNames();
  auto* N = new TVariableInfo;
  V->SetInfo(N);
  AttachVariableHandlers(*V);
  // The variable gets a descriptor object of its own, so the page can go on changing its working
  // descriptor for the next variable.
  N->AssignFrom(I, -1);
  if (Kind == 5) {
    // The expression comes from the editor's current row and not from the working descriptor, so
    // the list that came with the assignment is deleted before it is replaced.
    delete N->OprList;
    N->OprList = ExprForm->List->Clone(Row);
  }
  // Name and comment are taken from the edits, as the user sees them, and not from the descriptor.
  // Callers that want other texts must set the edits first.
  N->Name = StripControlChars(S(VIdentEdit->text()));
  N->Comment = StripControlChars(S(CommentEdit->text()));
  // From here on the container holds the variable; DeleteItems and the destructor delete it.
  AddEntry(V.release());
  return true;
}

void TVChoiceFrm::AddEntry(TCustomVariable* V) {
  auto* Item = new QTreeWidgetItem(Container);
  Item->setText(0, Q(V->Info()->Name));
  Item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
  // The row holds the plain pointer, so code that removes a row must delete its variable as well,
  // as DeleteItems does.
  TVXListView::SetVariable(Item, V);
}

void TVChoiceFrm::AddBtnClick() { MakeContainerVariable(CurrentKind); }

void TVChoiceFrm::AddStdBtnClick() {
  TVariableInfo& I = Info(CurrentKind);
  QTreeWidgetItem* Node = ElementTree->TreeView1->currentItem();
  QTreeWidgetItem* Root = ElementTree->TreeView1->topLevelItem(0);
  // Position of the chosen entry under the first top-level node, or -1 if nothing or a node
  // elsewhere is chosen.
  const int32_t Leaf =
      Node != nullptr && Node->parent() == Root && Root != nullptr ? Root->indexOfChild(Node) : -1;
  auto AddStandard = [&] {
    // The order matters: the standard texts are made from the descriptor's present values, then go
    // into the edits, and from there MakeContainerVariable takes them.
    SetStandardTexts(CurrentKind);
    VIdentEdit->setText(Q(I.Name));
    CommentEdit->setText(Q(I.Comment));
    AddBtnClick();
  };
  // Position 0 adds both sides of every wheelset, 1 the left and 2 the right sides. With 4
  // wheelsets, position 0 asks for 8 variables and position 2 for 4. The quantity with
  // RailwayPathCode is left out and added once below.
  if (CurrentKind == 12 && Leaf >= 0 && Leaf < 3 && I.LocType != RailwayPathCode) {
    for (int32_t n = 1; n <= RailWheelCount(); ++n) {
      I.IElem = n;
      if (Leaf == 0) {
        for (int32_t c : {0, 1}) {
          I.Component = c;
          AddStandard();
        }
      } else {
        I.Component = Leaf - 1;
        AddStandard();
      }
    }
    return;
  }
  AddStandard();
}

void TVChoiceFrm::DeleteItems(bool All) {
  // Runs backwards because taking a row out moves the later ones up. The variable is deleted
  // before its row, as the pointer to it is read from the row.
  for (int i = Container->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* Item = Container->topLevelItem(i);
    if (!All && !Item->isSelected()) continue;
    delete TVXListView::VariableOf(Item);
    delete Container->takeTopLevelItem(i);
  }
}

// Alt counts as it stands when the drag starts, so letting go of it during the drag does not
// change the outcome.
void TVChoiceFrm::ContainerStartDrag() { RemoveAfterDrag = AltDown; }

void TVChoiceFrm::ContainerEndDrag() {
  // With Alt the drag moves the entries instead of leaving them: the selected rows go once it is
  // over.
  if (RemoveAfterDrag) DeleteItems(false);
  RemoveAfterDrag = false;
}

void TVChoiceFrm::miSelectAllClick() { Container->selectAll(); }

void TVChoiceFrm::pmContainerPopup() {
  miDelete->setEnabled(!Container->selectedItems().isEmpty());
  miClear->setEnabled(Container->topLevelItemCount() > 0);
}

// ---------------------------------------------------------------------------
// Activation, keys and closing

void TVChoiceFrm::FormActivate() {
  const int32_t n = RailVehiclePresent() ? RailWheelCount() : 0;
  // The box is filled again only if the number of wheelsets has changed while the window was
  // inactive; otherwise its selection stays.
  if (n > 0 && LocoCombo1->count() != n) {
    LocoCombo1->clear();
    for (int32_t i = 1; i <= n; ++i)
      LocoCombo1->addItem(Q(LoadString(TextWheelsetItem) + " " + std::to_string(i)));
  }
}

// If Alt is released in another window this form gets no key release, so the flag is cleared here;
// otherwise the next drag would remove its entries.
void TVChoiceFrm::FormDeactivate() { AltDown = false; }

bool TVChoiceFrm::event(QEvent* E) {
  // Activation is only observed: the event still goes to the base class for its normal handling.
  if (E->type() == QEvent::WindowActivate) FormActivate();
  if (E->type() == QEvent::WindowDeactivate) FormDeactivate();
  return QWidget::event(E);
}

void TVChoiceFrm::keyPressEvent(QKeyEvent* E) {
  AltDown = E->modifiers() & Qt::AltModifier;
  // The copy keys of the railway list are tried first; a key used there does not go on to the base
  // class.
  if (lvLoco->hasFocus() && lvLocoKeyDown(E->key(), E->modifiers())) return;
  QWidget::keyPressEvent(E);
}

void TVChoiceFrm::keyReleaseEvent(QKeyEvent* E) {
  AltDown = E->modifiers() & Qt::AltModifier;
  QWidget::keyReleaseEvent(E);
}

void TVChoiceFrm::closeEvent(QCloseEvent* E) {
  // Never while a picker waits for its pop-up.
  if (!Closable) {
    E->ignore();
    return;
  }
  // Unregisters at once on closing and not only in the destructor, which may run later; the flag
  // tells the destructor that it has been done.
  if (!FClosing) {
    FClosing = true;
    if (VariableWindowHooks().UnregisterWindow) VariableWindowHooks().UnregisterWindow(this);
  }
  E->accept();
}

// Opens a new wizard window, or returns null in a batch run or when no model is open. The window
// deletes itself on closing, so the returned pointer is good only until then.
TVChoiceFrm* OpenVariableWizard() {
  if (BatchMode != 0) return nullptr;  // no window in a batch run
  if (!MainObject.IsOpen()) {
    ShowMessageBox(LoadString(TextNoModel), mtError, {mbOK});
    return nullptr;
  }
  auto* F = new TVChoiceFrm;
  // Registered before it is shown; closeEvent or the destructor undoes this through the matching
  // hook. Hooks that are not set are passed over, and without ShowChild the form appears as an
  // ordinary window.
  if (VariableWindowHooks().RegisterWindow) VariableWindowHooks().RegisterWindow(F);
  if (VariableWindowHooks().ShowChild)
    VariableWindowHooks().ShowChild(F);
  else
    F->show();
  return F;
}
