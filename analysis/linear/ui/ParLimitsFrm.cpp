/*
 * Collects the settings of a study over one model identifier: the identifier, its two limits and
 * the number of points. The controls sit on a data panel that can be moved to another page while
 * this object keeps the state. Picking an identifier resets both limits and lists its namesakes
 * from the subsystems; later edits flow from the fields into Left, Right and N.
 * ApplyToLinkedIdentifiers copies the identifier's current value to the ticked namesakes, so that
 * value has to be set before the call.
 */
#include "analysis/linear/ui/ParLimitsFrm.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>

#include "apps/common/ui/ElemListFrm.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ModelSearch.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/variables/VariableInfo.h"
#include "sim/variables/ui/VXListView.h"
#include "sim/varmodel/VariableLists.h"

// The getter installed by InstallLinearAnalysisWindows reads this at each call, so a new value
// stored here shows up at the next read.
double SteadyParameter = 0;

namespace {

// General format with 10 significant digits.
QString General10(double X) { return QString::number(X, 'g', 10); }

// Spaces are dropped before parsing, so "1 000" gives 1000. Text that is no number in the C
// locale, such as "0,5" or an empty field, yields Default.
double NumberOfParLimitsFrm(const QLineEdit* E, double Default) {
  bool Ok = false;
  const double X = E->text().trimmed().replace(' ', "").toDouble(&Ok);
  return Ok ? X : Default;
}

// The model's picker list as the element picker's list.
TStringList* PickerStrings(const TPickerList* P) {
  // The result is a new tree, one nested list per submenu, which the caller has to release; a null
  // picker list gives an empty list, not null.
  auto* L = new TStringList;
  if (P == nullptr) return L;
  for (const TPickerLine& Line : P->Lines) {
    if (Line.Sub)
      L->Items.push_back({Line.Text, PickerStrings(Line.Sub.get())});
    else
      L->Add(Line.Text, Line.Object);
  }
  return L;
}

}  // namespace

TParLimitsFrm::TParLimitsFrm(QWidget* Parent) : QWidget(Parent) {
  DataPanel = new QWidget(this);
  // The panel may end up under another parent and be destroyed with it; the guard then reads null,
  // which keeps the destructor from deleting it twice.
  PanelGuard = DataPanel;
  auto* H = new QHBoxLayout(DataPanel);
  H->setContentsMargins(2, 2, 2, 2);
  auto* Split = new QSplitter(Qt::Horizontal, DataPanel);
  H->addWidget(Split);

  gbParameter = new QGroupBox(U("Зависимость от параметра"), Split);
  auto* G = new QGridLayout(gbParameter);
  G->addWidget(new QLabel(U("Идентификатор"), gbParameter), 0, 0);
  auto* IdentRow = new QHBoxLayout;
  ceIdentifier = new QLineEdit(gbParameter);
  ceIdentifier->setReadOnly(true);
  ceIdentifierButton = new QToolButton(gbParameter);
  ceIdentifierButton->setText("...");
  IdentRow->addWidget(ceIdentifier);
  IdentRow->addWidget(ceIdentifierButton);
  G->addLayout(IdentRow, 0, 1, 1, 2);
  G->addWidget(new QLabel(U("Границы"), gbParameter), 1, 0);
  ceLeftLimit = new QLineEdit("0", gbParameter);
  ceLeftLimit->setToolTip(U("Начальное значение идентификатора при расчете"));
  ceRightLimit = new QLineEdit("0", gbParameter);
  ceRightLimit->setToolTip(U("Конечное значение идентификатора при расчете"));
  G->addWidget(ceLeftLimit, 1, 1);
  G->addWidget(ceRightLimit, 1, 2);
  G->addWidget(new QLabel(U("Разбивка"), gbParameter), 2, 0);
  senPoints = new QDoubleSpinBox(gbParameter);
  senPoints->setDecimals(1);
  senPoints->setRange(0, 100000);
  senPoints->setValue(N);
  senPoints->setToolTip(U("Число точек расчета зависимости равновесия от выбранного параметра"));
  G->addWidget(senPoints, 2, 1);
  chkStore = new QCheckBox(U("Запоминать координаты и идентификаторы"), gbParameter);
  G->addWidget(chkStore, 3, 0, 1, 3);

  lvVars = new TVXListView(Split);
  lvVars->setHeaderHidden(true);
  lvVars->setToolTip(
      U("Перетащите переменную с помощью мыши \r\nв графическое окно для построения графиков "
        "\r\nзависимости от выбранного идентификатора \r\nзначений других переменых "
        "(координат, сил)."));
  lvVars->setDragEnabled(true);

  PanelForList = new QWidget(Split);
  auto* PL = new QVBoxLayout(PanelForList);
  PL->setContentsMargins(0, 0, 0, 0);
  LinkedList = new QListWidget(PanelForList);
  PL->addWidget(LinkedList);
  // One pixel wide keeps the list out of sight until SetIdentifier finds namesakes to show.
  PanelForList->setMaximumWidth(1);

  // FormCreate: no identifier, the hint, the variable of the parameter.
  ceIdentifier->clear();
  ceIdentifier->setToolTip(Q(LoadString(112)));
  SteadyParam = std::make_unique<TCustomVariable>();
  auto* Info = new TVariableInfo;
  Info->Kind = 1001;
  Info->Name = "SteadyParam";
  Info->Comment = LoadString(880);
  SteadyParam->SetInfo(Info);
  SteadyParam->Name = "SteadyParam";
  SteadyParam->Comment = LoadString(880);
  // The simulation's handlers (those the data module attaches).
  AttachVariableHandlers(*SteadyParam);
  auto* Item = new QTreeWidgetItem(lvVars, QStringList{Q(LoadString(884))});
  TVXListView::SetVariable(Item, SteadyParam.get());

  // Connected last, so filling the fields above does not run the handlers on a half-built form.
  connect(ceIdentifierButton, &QToolButton::clicked, this, [this] { ceIdentifierButtonClick(); });
  OpenPickerOnClick(ceIdentifier, [this] { ceIdentifierButtonClick(); });
  for (QLineEdit* E : {ceLeftLimit, ceRightLimit})
    connect(E, &QLineEdit::editingFinished, this, [this] { GetProcessDataExit(); });
  connect(senPoints, &QDoubleSpinBox::valueChanged, this, [this] { GetProcessDataExit(); });
}

TParLimitsFrm::~TParLimitsFrm() {
  // The data panel lives on the page it was moved to; it goes with the
  // frame (its list items point at the variable).
  if (PanelGuard != nullptr) delete PanelGuard.data();
}

void TParLimitsFrm::ceIdentifierButtonClick() {
  TVXSimpleObject* M = MainObject.Model();
  if (M == nullptr) return;
  // The picker shows this list until it closes, so it is freed only after the message loop below
  // ends.
  TStringList* List = PickerStrings(M->GetIdentifierNameList().get());
  QPointer<TElemListFrm> Picker = new TElemListFrm(nullptr);
  Picker->SetList(List);
  Picker->OnPick = [this](QTreeWidget* T, bool& Close) {
    QTreeWidgetItem* Node = T->currentItem();
    // A row that carries no identifier, such as a subsystem heading, fails the cast and leaves
    // Close untouched, so the click picks nothing.
    auto* Id = dynamic_cast<TIdentifier*>(static_cast<TObject*>(TElemListFrm::NodeData(Node)));
    if (Id == nullptr) return;
    std::string Path;
    // Walks from the picked row up to the root, putting each parent's text in front: for a row
    // under B, itself under A, Path becomes "B" and then "A.B".
    for (QTreeWidgetItem* P = Node ? Node->parent() : nullptr; P != nullptr; P = P->parent()) {
      std::string Text = P->text(0).toStdString();
      Path = Path.empty() ? Text : Text + "." + Path;
    }
    IdentifierSelected(Id, Path);
    Close = true;
  };
  Picker->DropDownUnder(ceIdentifier);
  Picker->show();
  while (Picker != nullptr && Picker->isVisible()) ProcessMessages();
  FreeElemList(List);
}

// Both limits start at the identifier's present value: with 5 the range is 5 to 5 until the user
// edits it. A null identifier keeps the former selection.
void TParLimitsFrm::IdentifierSelected(TIdentifier* Ident, const std::string& Path) {
  if (Ident == nullptr) return;
  const std::string Name = Ident->Name;
  ceIdentifier->setText(Q(Path.empty() ? Name : Path + "." + Name));
  SetIdentifier(Ident);
  const double Value = Ident->GetValue();
  SetLeftLimit(Value);
  SetRightLimit(Value);
  ceIdentifier->setToolTip(Q(LoadString(112) + "\n\r" + Name + " (") + General10(Value) + ")");
}

void TParLimitsFrm::SetIdentifier(TIdentifier* Ident) {
  // Picking the same identifier again keeps the list and its check marks.
  if (Ident == Identifier) return;
  if (Identifier != nullptr) {
    LinkedList->clear();
    Linked.clear();
  }
  Identifier = Ident;
  if (Ident == nullptr) return;
  std::vector<TObject*> Objects;
  const TStrings Names = FindIdentifierInSubsystems(Ident->Name, &Objects);
  for (size_t i = 0; i < Names.size() && i < Objects.size(); ++i) {
    auto* Other = dynamic_cast<TIdentifier*>(Objects[i]);
    if (Other == nullptr || Other == Ident) continue;
    // Row i of LinkedList and Linked[i] must describe the same identifier, because
    // ApplyToLinkedIdentifiers pairs them by index; add or remove them together.
    auto* Item = new QListWidgetItem(Q(Names[i]), LinkedList);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    Item->setCheckState(Qt::Unchecked);
    Linked.push_back(Other);
  }
  // The list gets the width right of the identifier field: a 600 pixel panel with the field's edge
  // at 250 allows 350, and never less than 1.
  if (Linked.empty())
    PanelForList->setMaximumWidth(1);
  else
    PanelForList->setMaximumWidth(
        std::max(1, DataPanel->width() - ceIdentifier->geometry().right()));
}

void TParLimitsFrm::ApplyToLinkedIdentifiers() {
  if (Identifier == nullptr) return;
  // A single linked identifier does not follow (only lists of two and more).
  if (Linked.size() > 1) {
    const double Value = Identifier->GetValue();
    // Only ticked rows follow, and an identifier that already has the value is not written again.
    for (size_t i = 0; i < Linked.size(); ++i)
      if (LinkedList->item(int(i))->checkState() == Qt::Checked && Linked[i]->GetValue() != Value)
        Linked[i]->SetValue(Value);
  }
  // The change is announced even when no linked identifier was written; without the simulation
  // module the global function does it.
  if (dmSimulation != nullptr)
    dmSimulation->IdentifiersChanged();
  else
    ::IdentifiersChanged();
}

// Any one edit rereads all three inputs. A limit that cannot be parsed keeps its previous value,
// and a fractional point count is rounded, 10.5 becoming 11.
void TParLimitsFrm::GetProcessDataExit() {
  Left = NumberOfParLimitsFrm(ceLeftLimit, Left);
  Right = NumberOfParLimitsFrm(ceRightLimit, Right);
  N = int32_t(std::lround(senPoints->value()));
}

// The field shows ten significant digits while Left keeps full precision: 1/3 appears as
// 0.3333333333, and that shorter number replaces Left at the next GetProcessDataExit.
void TParLimitsFrm::SetLeftLimit(double X) {
  Left = X;
  ceLeftLimit->setText(General10(X));
}

void TParLimitsFrm::SetRightLimit(double X) {
  Right = X;
  ceRightLimit->setText(General10(X));
}

void TParLimitsFrm::SetPointCount(int32_t Count) {
  N = Count;
  // Without the blocker, setValue would trigger GetProcessDataExit, which rereads the limit fields
  // as well and takes N back from the box.
  const QSignalBlocker B(senPoints);
  senPoints->setValue(Count);
}

bool TParLimitsFrm::StoreChecked() const { return chkStore->isChecked(); }

// An existing layout of Host is reused; otherwise one without margins is made. A null Host leaves
// the panel where it is.
void TParLimitsFrm::MoveDataPanel(QWidget* Host) {
  if (Host == nullptr) return;
  if (Host->layout() == nullptr) {
    auto* L = new QVBoxLayout(Host);
    L->setContentsMargins(0, 0, 0, 0);
  }
  DataPanel->setParent(Host);
  Host->layout()->addWidget(DataPanel);
  // Changing a widget's parent hides it in Qt, so it has to be shown again.
  DataPanel->show();
}

void TParLimitsFrm::SetVariableListVisible(bool Visible) { lvVars->setVisible(Visible); }
