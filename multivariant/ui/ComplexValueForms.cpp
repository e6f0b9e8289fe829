/*
 * Builds the dialogs that enter one value of a railway condition: a name with four files, or a
 * track type with its numbers. The two file dialogs only hand labels, filters, a start folder and
 * message numbers to a shared base, which builds the rows and checks them on OK. The track dialog
 * keeps its kind in a button group whose ids double as page numbers of the stacked widget. Nothing
 * is stored elsewhere on OK: a dialog ends as accepted with its edits filled, and the values are
 * read from those edits afterwards.
 */
#include "multivariant/ui/ComplexValueForms.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "multivariant/ui/ProjectWindowFrame.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextNoFile = 722;
constexpr int32_t TextTrackNameEmpty = 10108;
constexpr int32_t TextSingleQuote = 10109;

void Error(const std::string& Text) { ShowMessageBox(Text, mtError, TMsgDlgButtons{mbOK}); }

// The template writes names in single quotes as they are: a text holding
// one could not be read back.
bool RefuseQuote(QLineEdit* Edit, const std::string& Text) {
  // True means refused: the edit has the focus and the message has been shown, so the caller has
  // only to return.
  if (Text.find('\'') == std::string::npos) return false;
  Edit->setFocus();
  Error(FormatText(LoadString(TextSingleQuote), {Text}));
  return true;
}

// CurveNames, SecondNames and CurveHints run in the same order as each half of Defaults.
// Reordering one of them puts a label beside the wrong number.
const char* const CurveNames[6] = {"L0", "P11", "S1", "R1", "H1", "P12"};
const char* const SecondNames[6] = {"L", "P21", "S2", "R2", "H2", "P22"};
const char* const CurveHints[6] = {
    "Длина прямой",  "Длина входа в кривую",        "Длина кривой",
    "Радиус кривой", "Возвышение наружного рельса", "Длина выхода из кривой"};

QLineEdit* NumberEdit(QWidget* Parent, double Value, const char* Hint) {
  auto* E = new QLineEdit(QString::number(Value, 'g', 15), Parent);
  E->setToolTip(Hint);
  return E;
}

}  // namespace

std::string TFileNameEdit::FileName() const { return Edit->text().trimmed().toStdString(); }

// Index i ties everything together: label, filter, title, edit and the entry of FMissing all
// belong to file i, so the arrays must keep one order.
TFormFileSet::TFormFileSet(QWidget* Owner, const char* Caption,
                           const std::array<const char*, 4>& Labels,
                           const std::array<const char*, 4>& Filters,
                           const std::array<const char*, 4>& Titles, const std::string& Folder,
                           int32_t EmptyName, std::array<int32_t, 4> Missing)
    : QDialog(Owner), FEmptyName(EmptyName), FMissing(Missing) {
  setWindowTitle(Caption);
  auto* V = new QVBoxLayout(this);
  auto* Form = new QFormLayout;
  EditNickName = new QLineEdit(this);
  Form->addRow("Наименование", EditNickName);
  for (size_t i = 0; i < 4; ++i) {
    TFileNameEdit& F = Files[i];
    F.Filter = Filters[i];
    F.Title = Titles[i];
    F.Folder = Folder;
    auto* Row = new QHBoxLayout;
    F.Edit = new QLineEdit(this);
    F.Edit->setPlaceholderText(QString::fromStdString(LoadString(TextNoFile)));
    F.Button = new QToolButton(this);
    F.Button->setText("...");
    Row->addWidget(F.Edit);
    Row->addWidget(F.Button);
    Form->addRow(Labels[i], Row);
    // The index is captured by value and the entry is looked up on each click, because the
    // reference F ends with its loop pass while Files lives as long as the dialog.
    connect(F.Button, &QToolButton::clicked, this, [this, i] {
      TFileNameEdit& E = Files[i];
      TFileDialogRequest R;
      R.Title = E.Title;
      R.Dir = E.Folder;
      R.Filter = E.Filter;
      std::string S;
      // A cancelled dialog or an empty result leaves the name already in the edit.
      if (RunFileDialog(R, S) && !S.empty()) E.Edit->setText(QString::fromStdString(S));
    });
  }
  V->addLayout(Form);
  AddOkCancel(this, V, btnOk, btnCancel);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Checks run from cheap to costly and stop at the first failure: empty name, quotes in the name,
// quotes in the files, then the disk. One message appears per click, and the dialog stays open
// until all of them pass.
void TFormFileSet::btnOkClick() {
  if (EditNickName->text().trimmed().isEmpty()) {
    EditNickName->setFocus();
    Error(LoadString(FEmptyName));
    return;
  }
  if (RefuseQuote(EditNickName, EditNickName->text().toStdString())) return;
  for (const TFileNameEdit& F : Files)
    if (RefuseQuote(F.Edit, F.FileName())) return;
  std::error_code Ec;
  for (size_t i = 0; i < 4; ++i) {
    const std::string F = Files[i].FileName();
    // The overload with an error code reports an unreadable path as "no regular file" instead of
    // throwing. Ec itself is not examined; a directory or a missing file gives the same message.
    if (F.empty() || !fs::is_regular_file(F, Ec)) {
      Files[i].Edit->setFocus();
      Error(FormatText(LoadString(FMissing[i]), {F}));
      return;
    }
  }
  done(QDialog::Accepted);
}

TFormProfileSet::TFormProfileSet(QWidget* Owner)
    : TFormFileSet(Owner, "Новый набор профилей",
                   {"Левое колесо", "Правое колесо", "Левый рельс", "Правый рельс"},
                   {"Профиль колеса (*.wpf)|*.wpf", "Профиль колеса (*.wpf)|*.wpf",
                    "Профиль рельса (*.rpf)|*.rpf", "Профиль рельса (*.rpf)|*.rpf"},
                   {"Профиль колесной пары", "Профиль колесной пары", "Профиль левого рельса",
                    "Профиль правого рельса"},
                   (fs::path(InstallRoot) / "bin" / "rw" / "prf").string(), 10015,
                   {10024, 10024, 10026, 10026}) {}

TFormTrackProfileSet::TFormTrackProfileSet(QWidget* Owner)
    : TFormFileSet(Owner, "Неровности пути",
                   {"Левый рельс (Z)", "Правый рельс (Z)", "Левый рельс (Y)", "Правый рельс (Y)"},
                   {"Неровность пути (*.way)|*.way", "Неровность пути (*.way)|*.way",
                    "Неровность пути (*.way)|*.way", "Неровность пути (*.way)|*.way"},
                   {"Неровности левого рельса (Z)", "Неровности правого рельса (Z)",
                    "Неровности левого рельса (Y)", "Неровности правого рельса (Y)"},
                   (fs::path(InstallRoot) / "bin" / "rw").string(), 10106,
                   {10016, 10016, 10016, 10016}) {}

// The radio buttons get ids 0, 1 and 2, and the pages are added in the same order, so SetKind uses
// one number for both. A new kind needs its button and its page at the same position.
TFormTrackType::TFormTrackType(QWidget* Owner) : QDialog(Owner) {
  setWindowTitle("Новый тип пути");
  auto* V = new QVBoxLayout(this);
  auto* Name = new QHBoxLayout;
  Name->addWidget(new QLabel("Наименование", this));
  EditNickName = new QLineEdit(this);
  Name->addWidget(EditNickName);
  V->addLayout(Name);
  auto* G = new QGroupBox("Тип", this);
  auto* GL = new QHBoxLayout(G);
  rgTrackType = new QButtonGroup(this);
  const char* Kinds[3] = {"Прямая", "Кривая", "S-образная кривая"};
  for (int i = 0; i < 3; ++i) {
    auto* R = new QRadioButton(Kinds[i], G);
    rgTrackType->addButton(R, i);
    GL->addWidget(R);
  }
  V->addWidget(G);
  Notebook = new QStackedWidget(this);
  Notebook->addWidget(new QLabel("Без параметров"));
  auto* P1 = new QWidget;
  auto* F1 = new QFormLayout(P1);
  for (int i = 0; i < 6; ++i) {
    Curve[size_t(i)] = NumberEdit(P1, Defaults[size_t(i)], CurveHints[i]);
    F1->addRow(CurveNames[i], Curve[size_t(i)]);
  }
  Notebook->addWidget(P1);
  auto* P2 = new QWidget;
  auto* H2 = new QHBoxLayout(P2);
  for (int Part = 0; Part < 2; ++Part) {
    auto* Box = new QGroupBox(Part == 0 ? "Первый участок" : "Второй участок", P2);
    auto* F = new QFormLayout(Box);
    for (int i = 0; i < 6; ++i) {
      // K runs through both halves of SCurve and Defaults: Part 1 with i = 2 gives 8, the curve
      // length of the second section, preset to 200.
      const size_t K = size_t(Part * 6 + i);
      SCurve[K] = NumberEdit(Box, Defaults[K], CurveHints[i]);
      F->addRow(Part == 0 ? CurveNames[i] : SecondNames[i], SCurve[K]);
    }
    H2->addWidget(Box);
  }
  Notebook->addWidget(P2);
  V->addWidget(Notebook);
  AddOkCancel(this, V, btnOK, btnCancel, "Отмена");
  connect(rgTrackType, &QButtonGroup::idClicked, this, [this](int I) { SetKind(I); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  // Comes last because it needs both the buttons and the pages; it makes the straight track the
  // starting kind.
  SetKind(0);
}

// Checking a button from code does not emit idClicked, so this does not call itself again through
// the connection. An unknown K leaves the checked button as it was.
void TFormTrackType::SetKind(int K) {
  if (QAbstractButton* B = rgTrackType->button(K)) B->setChecked(true);
  Notebook->setCurrentIndex(K);
}

// checkedId gives -1 while no button is checked; that counts as a straight track.
int TFormTrackType::Kind() const { return std::max(rgTrackType->checkedId(), 0); }

void TFormTrackType::btnOKClick() {
  if (EditNickName->text().trimmed().isEmpty()) {
    EditNickName->setFocus();
    Error(LoadString(TextTrackNameEmpty));
    return;
  }
  if (RefuseQuote(EditNickName, EditNickName->text().toStdString())) return;
  std::array<double, 12> N{};
  // Called for its check alone: N is local and dropped, so whoever needs the numbers calls Numbers
  // again after the dialog has closed.
  if (!Numbers(N)) return;
  done(QDialog::Accepted);
}

bool TFormTrackType::Numbers(std::array<double, 12>& N) const {
  // Starting from the defaults fills the places that are not read. For a curve, Count is 6, so
  // N[6] to N[11] stay 10, 50, 200, 300, 0.09, 60.
  N = Defaults;
  const int K = Kind();
  const size_t Count = K == 1 ? 6 : (K == 2 ? 12 : 0);
  for (size_t i = 0; i < Count; ++i) {
    QLineEdit* E = K == 1 ? Curve[i] : SCurve[i];
    bool Ok = false;
    // A decimal comma is accepted as well as a point: "0,09" is read as 0.09.
    const double X = E->text().trimmed().replace(',', '.').toDouble(&Ok);
    // On failure N already holds the fields read before the bad one, so the caller must not use it
    // after false.
    if (!Ok) {
      E->setFocus();
      Error(LoadString(20081));
      return false;
    }
    N[i] = X;
  }
  return true;
}
