/*
 * Two modal dialogs each edit one parameter record: one a start value, accuracy and optional
 * bounds, the other two limits plus the same-named identifiers to set with it. ShowParameter
 * copies the record into the controls, a pick or typing changes only the dialog, and TakeValues
 * writes back after OK has passed Validate, so a cancelled dialog leaves the record untouched.
 * Identifiers are looked up in the model currently open in MainObject, and without one the current
 * value stays blank. The first dialog keeps names with the root model's name in front, the second
 * without it.
 */
#include "optimisation/project/ui/OptParameterForms.h"
#include "platform/QtText.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/MessageLog.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "model/VXObject.h"
#include "multivariant/ui/ProjectPickers.h"
#include "multivariant/ui/ProjectWindowFrame.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ModelSearch.h"

namespace {

// Numbers of texts in the string table. This first text also serves as a marker: both Validate
// methods compare the name field with it to find that nothing was picked.
constexpr int32_t TextNotChosenOptParameterForms = 20300;
constexpr int32_t TextNoValue = 20301;
constexpr int32_t TextOptHint = 20307;
constexpr int32_t TextChooseName = 20308;
constexpr int32_t TextAccuracy = 20309;
constexpr int32_t TextBounds = 20310;
constexpr int32_t TextRange = 20311;
constexpr int32_t TextNameUsed = 20334;
constexpr int32_t TextPreHint = 20335;
constexpr int32_t TextPreChooseName = 20336;

QString NumberText(double X) { return Q(FormatGeneral(X, 15)); }

// The number of an edit; 0 for a text that is none.
double Number(const QLineEdit* E) {
  // The whole trimmed text must be a number: "1.5" gives 1.5, while "1.5x" gives 0. The test of
  // End against the start catches empty text, where End already points at the terminating zero.
  const std::string S = TrimText(E->text().toStdString());
  char* End = nullptr;
  const double X = std::strtod(S.c_str(), &End);
  return End != S.c_str() && *End == '\0' ? X : 0;
}

// The identifier of the open model by its full name (with the root model's
// name when WithRoot); null when there is none.
TIdentifier* ModelIdentifier(const std::string& Name, bool WithRoot) {
  // The cast turns a failed search and an object of another type into the same null, so callers
  // need only one check.
  TVXSimpleObject* M = MainObject.Model();
  if (M == nullptr || Name.empty()) return nullptr;
  return dynamic_cast<TIdentifier*>(M->FindByFullName(ElementKind::Identifiers, Name, WithRoot));
}

void Warn(int32_t Text, QWidget* Focus) {
  LoggedMessageDlg(LoadString(Text), mtWarning, TMsgDlgButtons{mbOK});
  if (Focus) Focus->setFocus();
}

// Alt+Down in the name field presses its pick button, as its hint says.
class TAltDownPicks : public QObject {
 public:
  // The edit is the filter's parent and deletes it; the button is only borrowed and belongs to the
  // same dialog.
  TAltDownPicks(QLineEdit* Edit, QToolButton* Button) : QObject(Edit), FButton(Button) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress) {
      const auto* K = static_cast<QKeyEvent*>(Event);
      if (K->key() == Qt::Key_Down && (K->modifiers() & Qt::AltModifier)) {
        FButton->click();
        // True ends the handling here, so the line edit doesn't see the key press as well.
        return true;
      }
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  QToolButton* FButton;
};

// The top of a parameter dialog D: its title, the parameter's name with
// the pick button and its current value; the dialog's layout.
QVBoxLayout* ParameterDialogTop(QDialog* D, QLineEdit*& Name, QToolButton*& Pick, QLabel*& Value) {
  // Fills the caller's three pointers with widgets that D owns. The pick button's click is left
  // unconnected: each constructor connects it to its own handler, and the other ways to open the
  // picker all go through that click.
  D->setWindowTitle("Параметр для оптимизации");
  auto* Outer = new QVBoxLayout(D);
  Outer->addWidget(new QLabel("Параметр", D));
  auto* Row = new QHBoxLayout;
  Name = new QLineEdit(D);
  Name->setReadOnly(true);
  Name->setToolTip("Параметр для оптимизации (Alt+Down)");
  Pick = new QToolButton(D);
  Pick->setText("...");
  Pick->setToolTip("Выберите параметр для оптимизации");
  Row->addWidget(Name, 1);
  Row->addWidget(Pick);
  // The read-only name opens the picker as its button does: on Alt+Down, a
  // click or a double click.
  Name->installEventFilter(new TAltDownPicks(Name, Pick));
  // Captures a copy of the pointer, as the reference parameter itself is gone once this function
  // returns.
  OpenPickerOnClick(Name, [Pick] { Pick->click(); });
  Outer->addLayout(Row);
  Outer->addWidget(new QLabel("Текущее значение", D));
  Value = new QLabel(D);
  Outer->addWidget(Value);
  return Outer;
}

// The parameter's name into Edit (with the hint Hint in its tool tip) and
// the current value of its identifier into Value; for no name, the texts
// of nothing chosen.
void ShowParameterName(QLineEdit* Edit, QLabel* Value, int32_t Hint, const std::string& Name,
                       bool WithRoot) {
  // The tool tip stays as it was here; only a real name replaces it.
  if (Name.empty()) {
    Edit->setText(Q(LoadString(TextNotChosenOptParameterForms)));
    Value->setText(Q(LoadString(TextNoValue)));
    return;
  }
  Edit->setText(Q(Name));
  Edit->setToolTip(Q(LoadString(Hint) + " - " + Name));
  TIdentifier* Id = ModelIdentifier(Name, WithRoot);
  Value->setText(Id ? NumberText(Id->GetValue()) : QString());
}

// Opens the picker just under the edit and as wide as it. Callers take an empty result as no
// choice.
std::string PickFor(QLineEdit* Edit) {
  const QPoint P = Edit->mapToGlobal(QPoint(0, Edit->height()));
  return PickIdentifierName(P.x(), P.y(), Edit->width());
}

}  // namespace

// ---------------------------------------------------------------------------
// Optimisation parameter

TFormOptParameter::TFormOptParameter(QWidget* Owner) : QDialog(Owner) {
  QVBoxLayout* Outer = ParameterDialogTop(this, EditParameterName, btnPick, LabelDefaultValue);
  auto* Grid = new QGridLayout;
  Grid->addWidget(new QLabel("Начальное приближение", this), 0, 0);
  ceInitialValue = new QLineEdit(this);
  Grid->addWidget(ceInitialValue, 0, 1);
  Grid->addWidget(new QLabel("Точность", this), 1, 0);
  ceAccuracy = new QLineEdit(this);
  Grid->addWidget(ceAccuracy, 1, 1);
  Outer->addLayout(Grid);
  // Builds one bound's group. Each pair of radio buttons has its own group box as parent, so the
  // lower and upper choices exclude each other only within their pair. The connected handlers
  // capture just this, because the locals end with the constructor.
  auto Bound = [&](const char* Title, QRadioButton*& None, QRadioButton*& Number,
                   QLineEdit*& Edit) {
    auto* G = new QGroupBox(Title, this);
    auto* L = new QHBoxLayout(G);
    None = new QRadioButton("нет", G);
    Number = new QRadioButton("число", G);
    Edit = new QLineEdit(G);
    L->addWidget(None);
    L->addWidget(Number);
    L->addWidget(Edit);
    connect(None, &QRadioButton::clicked, this, [this] { RangeClick(); });
    connect(Number, &QRadioButton::clicked, this, [this] { RangeClick(); });
    Outer->addWidget(G);
  };
  Bound("Нижняя граница", rbLowerNone, rbLowerNumber, ceLowerRange);
  Bound("Верхняя граница", rbUpperNone, rbUpperNumber, ceUpperRange);
  AddOkCancel(this, Outer, btnOK, btnCancel);
  connect(btnPick, &QToolButton::clicked, this, [this] { EditParameterNameButtonClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Expects P.Name to start with the root model's name, hence the true in the lookup.
void TFormOptParameter::ShowParameter(const TOptimumParameter& P) {
  ShowParameterName(EditParameterName, LabelDefaultValue, TextOptHint, P.Name, true);
  ceInitialValue->setText(NumberText(P.StartValue));
  ceAccuracy->setText(NumberText(P.Accuracy));
  rbLowerNone->setChecked(P.Restriction.NoLowerBound);
  rbLowerNumber->setChecked(!P.Restriction.NoLowerBound);
  ceLowerRange->setText(NumberText(P.Restriction.LowerBound));
  rbUpperNone->setChecked(P.Restriction.NoUpperBound);
  rbUpperNumber->setChecked(!P.Restriction.NoUpperBound);
  ceUpperRange->setText(NumberText(P.Restriction.UpperBound));
  // Setting the buttons from code emits no clicked signal, so the edits must be enabled or
  // disabled explicitly.
  RangeClick();
}

// A disabled edit keeps its text, so switching to "нет" and back doesn't lose the number.
void TFormOptParameter::RangeClick() {
  ceLowerRange->setEnabled(rbLowerNumber->isChecked());
  ceUpperRange->setEnabled(rbUpperNumber->isChecked());
}

// Name comes without the root, which is put in front for display and storage: root "Plant" and
// pick "Pump.K" give "Plant.Pump.K". The lookup uses the short form and so passes false.
void TFormOptParameter::IdentifierPicked(const std::string& Name) {
  if (Name.empty()) return;
  const std::string Root = MainObject.Model() ? MainObject.Model()->GetName() : std::string();
  const std::string Full = Root.empty() ? Name : Root + "." + Name;
  EditParameterName->setText(Q(Full));
  EditParameterName->setToolTip(Q(LoadString(TextOptHint) + " - " + Full));
  TIdentifier* Id = ModelIdentifier(Name, false);
  const double V = Id ? Id->GetValue() : 0;
  LabelDefaultValue->setText(Id ? NumberText(V) : QString());
  ceInitialValue->setText(NumberText(V));
  // The accuracy starts at a hundredth of the value's size: -50 gives 0.5. A value of 0 gives 0,
  // which Validate refuses until the user enters a positive one.
  ceAccuracy->setText(NumberText(std::fabs(V) / 100));
}

void TFormOptParameter::EditParameterNameButtonClick() {
  IdentifierPicked(PickFor(EditParameterName));
}

bool TFormOptParameter::Validate() {
  if (EditParameterName->text() == Q(LoadString(TextNotChosenOptParameterForms))) {
    Warn(TextChooseName, EditParameterName);
    return false;
  }
  // Written as a negation so that NaN is refused too, along with zero, negative numbers and text
  // that is no number.
  if (!(Number(ceAccuracy) > 0)) {
    Warn(TextAccuracy, ceAccuracy);
    return false;
  }
  // The bounds are compared only when both are in force. The interval must be at least one
  // accuracy wide: 0 to 0.5 with accuracy 1 is refused, and so are equal bounds, since the
  // accuracy is already known to be positive.
  if (rbLowerNumber->isChecked() && rbUpperNumber->isChecked()) {
    const double L = Number(ceLowerRange), U = Number(ceUpperRange);
    if (L > U) {
      Warn(TextBounds, ceLowerRange);
      return false;
    }
    if (U - L < Number(ceAccuracy)) {
      Warn(TextRange, ceUpperRange);
      return false;
    }
  }
  return true;
}

void TFormOptParameter::btnOKClick() {
  if (Validate()) done(QDialog::Accepted);
}

// Call only after Validate: the name is read from the field, which shows the "not chosen" text
// until something is picked. A bound's number is stored even when its flag says there is none, so
// it reappears the next time.
void TFormOptParameter::TakeValues(TOptimumParameter& P) const {
  P.Name = EditParameterName->text().toStdString();
  P.StartValue = Number(ceInitialValue);
  P.Accuracy = Number(ceAccuracy);
  P.Restriction.NoLowerBound = !rbLowerNumber->isChecked();
  P.Restriction.LowerBound = Number(ceLowerRange);
  P.Restriction.NoUpperBound = !rbUpperNumber->isChecked();
  P.Restriction.UpperBound = Number(ceUpperRange);
}

// ---------------------------------------------------------------------------
// Response-surface parameter

TFormPreOptParameter::TFormPreOptParameter(QWidget* Owner) : QDialog(Owner) {
  QVBoxLayout* Outer = ParameterDialogTop(this, EditParameterName, btnPick, LabelDefaultValue);
  gbLimits = new QGroupBox("Границы", this);
  auto* LL = new QGridLayout(gbLimits);
  LL->addWidget(new QLabel("левая", gbLimits), 0, 0);
  ceLowerRange = new QLineEdit(gbLimits);
  LL->addWidget(ceLowerRange, 0, 1);
  LL->addWidget(new QLabel("правая", gbLimits), 1, 0);
  ceUpperRange = new QLineEdit(gbLimits);
  LL->addWidget(ceUpperRange, 1, 1);
  Outer->addWidget(gbLimits);
  gbSubsystems = new QGroupBox("Устанавливать также", this);
  auto* SL = new QVBoxLayout(gbSubsystems);
  chkIdents = new QListWidget(gbSubsystems);
  SL->addWidget(chkIdents);
  Outer->addWidget(gbSubsystems);
  AddOkCancel(this, Outer, btnOK, btnCancel);
  connect(btnPick, &QToolButton::clicked, this, [this] { EditParameterNameButtonClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Keeps a pointer to P, which must outlive the dialog's use. The pick goes into ChosenName, so
// P.Name still holds the old name for comparison.
void TFormPreOptParameter::ShowParameter(TPreOptimumParameter& P) {
  Parameter = &P;
  ChosenName = P.Name;
  ShowParameterName(EditParameterName, LabelDefaultValue, TextPreHint, ChosenName, false);
  ceLowerRange->setText(NumberText(P.LowerLimit));
  ceUpperRange->setText(NumberText(P.UpperLimit));
  InitIdentCheckList();
}

// Rebuilds the list of further identifiers from ChosenName, searching by the part after the last
// dot: "Pump.K" is looked up as "K".
void TFormPreOptParameter::InitIdentCheckList() {
  chkIdents->clear();
  std::string Short = ChosenName;
  const size_t Dot = Short.rfind('.');
  if (Dot != std::string::npos) Short = Short.substr(Dot + 1);
  const TStrings Items = ChosenName.empty() ? TStrings() : FindIdentifierInSubsystems(Short);
  bool Own = false;
  for (const std::string& I : Items) Own = Own || IsOwnIdentifierItem(ChosenName, I);
  // The list is worth showing only if the chosen identifier is among the items and at least one
  // other is too. When hidden it is already empty, so TakeValues then stores no further names.
  if (!Own || Items.size() < 2) {
    gbSubsystems->hide();
    adjustSize();
    return;
  }
  // For a newly picked name every row starts checked; for the record's own name, only the rows
  // stored in AlsoSet. Names are compared without regard to case, and picking the original name
  // again brings back its stored checks.
  const bool NewChoice =
      Parameter == nullptr || LowerText(ChosenName) != LowerText(Parameter->Name);
  for (const std::string& I : Items) {
    if (IsOwnIdentifierItem(ChosenName, I)) continue;
    auto* W = new QListWidgetItem(Q(I), chkIdents);
    W->setFlags(W->flags() | Qt::ItemIsUserCheckable);
    bool Checked = NewChoice;
    if (!NewChoice && Parameter != nullptr)
      for (const std::string& A : Parameter->AlsoSet)
        Checked = Checked || LowerText(A) == LowerText(ItemIdentifierName(I));
    W->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
  }
  gbSubsystems->show();
  adjustSize();
}

// Returns false for an empty pick or a name the owner finds in another parameter; the dialog then
// keeps its previous choice. The limits are not changed by a pick.
bool TFormPreOptParameter::IdentifierPicked(const std::string& Name) {
  if (Name.empty()) return false;
  if (Parameter != nullptr && Parameter->Owner != nullptr &&
      Parameter->Owner->FindOther(Name, Parameter) != nullptr) {
    LoggedMessageDlg(FormatText(LoadString(TextNameUsed), {Name}), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  // Must come before InitIdentCheckList, which works from ChosenName.
  ChosenName = Name;
  ShowParameterName(EditParameterName, LabelDefaultValue, TextPreHint, Name, false);
  InitIdentCheckList();
  return true;
}

void TFormPreOptParameter::EditParameterNameButtonClick() {
  IdentifierPicked(PickFor(EditParameterName));
}

bool TFormPreOptParameter::Validate() {
  if (EditParameterName->text() == Q(LoadString(TextNotChosenOptParameterForms))) {
    Warn(TextPreChooseName, EditParameterName);
    return false;
  }
  // Equal limits pass. Text that is no number counts as 0 in this comparison.
  if (Number(ceLowerRange) > Number(ceUpperRange)) {
    Warn(TextBounds, ceLowerRange);
    return false;
  }
  return true;
}

void TFormPreOptParameter::btnOKClick() {
  if (Validate()) done(QDialog::Accepted);
}

void TFormPreOptParameter::TakeValues(TPreOptimumParameter& P) const {
  // Taken from ChosenName and not from the field, which may show a placeholder text.
  P.Name = ChosenName;
  P.LowerLimit = Number(ceLowerRange);
  P.UpperLimit = Number(ceUpperRange);
  // The old names go first, so an unchecked row or a hidden list really removes them.
  P.AlsoSet.clear();
  for (int i = 0; i < chkIdents->count(); ++i)
    if (chkIdents->item(i)->checkState() == Qt::Checked)
      P.AlsoSet.push_back(ItemIdentifierName(chkIdents->item(i)->text().toStdString()));
}

// Returns true only after OK; otherwise P is unchanged.
bool EditOptimumParameter(TOptimumParameter& P) {
  TFormOptParameter F;
  F.ShowParameter(P);
  if (F.exec() != QDialog::Accepted) return false;
  F.TakeValues(P);
  return true;
}

// The dialog holds a pointer to P while it is open, and being local it is gone before the caller
// can dispose of P.
bool EditPreOptimumParameter(TPreOptimumParameter& P) {
  TFormPreOptParameter F;
  F.ShowParameter(P);
  if (F.exec() != QDialog::Accepted) return false;
  F.TakeValues(P);
  return true;
}
