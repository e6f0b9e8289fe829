/*
 * Shows the values of a condition item as rows of a two-column list and lets the user add and
 * delete them. The base form owns the cycle: fill the list from Item, run an add or delete, then
 * fill it again, so that the rows follow what Item holds. Derived forms supply two steps,
 * splitting one value into its labelled parts and asking for a new value in a dialog. Item is the
 * shared state, and each derived form casts it to the concrete type it expects, so form and item
 * type must match. A row's position in the list is also the index of its value.
 */
#include "multivariant/ui/ComplexConditionForms.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

#include "foundation/LangTable.h"
#include "multivariant/ui/ComplexValueForms.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextLeftProfile = 10092;
constexpr int32_t TextRightProfile = 10093;
constexpr int32_t TextLeftRail = 10094;
constexpr int32_t TextRightRail = 10095;
constexpr int32_t TextStraight = 10020;
constexpr int32_t TextCurve = 10021;
constexpr int32_t TextSCurve = 10022;

// A file as a row shows it: its name without the folder.
std::string Bare(const std::string& F) { return "=..\\" + fs::path(F).filename().string(); }

// The separator goes before each part but the first, so "a", "b" with " | " gives "a | b", one
// part stays bare and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& Parts, const char* Separator) {
  std::string S;
  for (size_t i = 0; i < Parts.size(); ++i) S += (i ? Separator : "") + Parts[i];
  return S;
}

// Insert adds a value, Delete deletes the selected one.
class TListKeys : public QObject {
 public:
  // The form is also the QObject parent, so Qt deletes this filter with the form and FForm needs
  // no release of its own.
  explicit TListKeys(TFormComplexConditionItem* Form) : QObject(Form), FForm(Form) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress) {
      const int Key = static_cast<QKeyEvent*>(Event)->key();
      if (Key == Qt::Key_Insert) {
        FForm->btnAddValueClick();
        // Returning true ends the event here, so the list's own key handling doesn't see it.
        return true;
      }
      if (Key == Qt::Key_Delete) {
        FForm->btnDeleteValueClick();
        return true;
      }
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  TFormComplexConditionItem* FForm;
};

}  // namespace

TFormComplexConditionItem::TFormComplexConditionItem(QWidget* Owner, const char* Caption)
    : TFormCustomConditionItem(Owner) {
  setWindowTitle(Caption);
  auto* Buttons = new QHBoxLayout;
  ChangingLayout->addLayout(Buttons);
  btnAddValue = new QPushButton("Добавить", tsChanging);
  btnDeleteValue = new QPushButton("Удалить", tsChanging);
  Buttons->addWidget(btnAddValue);
  Buttons->addWidget(btnDeleteValue);
  Buttons->addStretch();
  ListView = new QTreeWidget(tsChanging);
  ListView->setColumnCount(2);
  ListView->setRootIsDecorated(false);
  ListView->setHeaderHidden(true);
  // Each column as wide as its longest text (an S-curve's twelve parts
  // read whole); the list scrolls sideways instead of cutting a row.
  ListView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Without this the last column would be stretched to the view's width instead of keeping the
  // width of its text.
  ListView->header()->setStretchLastSection(false);
  ListView->setTextElideMode(Qt::ElideNone);
  ListView->installEventFilter(new TListKeys(this));
  ChangingLayout->addWidget(ListView, 1);
  connect(btnAddValue, &QPushButton::clicked, this, [this] { btnAddValueClick(); });
  connect(btnDeleteValue, &QPushButton::clicked, this, [this] { btnDeleteValueClick(); });
}

void TFormComplexConditionItem::ShowItem() {
  TFormCustomConditionItem::ShowItem();
  FillList();
}

// Rebuilds all rows, which also drops the current selection. With no Item the list is left empty
// and its minimum width stays as it was.
void TFormComplexConditionItem::FillList() {
  ListView->clear();
  if (!Item) return;
  for (int32_t i = 0; i < Item->ValueCount(); ++i) {
    const std::vector<std::string> Parts = ValueParts(i);
    auto* R = new QTreeWidgetItem(ListView);
    R->setText(0, QString::fromStdString(Item->ValueText(i)));
    R->setText(1, QString::fromStdString(Joined(Parts, " | ")));
    // A straight track (one part) has no hint.
    if (Parts.size() > 1) {
      const QString Hint = QString::fromStdString(Joined(Parts, "\n\r"));
      R->setToolTip(0, Hint);
      R->setToolTip(1, Hint);
    }
  }
  FitToRows();
}

// Measures again before the form appears, because font, style or screen may differ from when the
// rows were filled.
void TFormComplexConditionItem::showEvent(QShowEvent* Event) {
  FitToRows();
  TFormCustomConditionItem::showEvent(Event);
}

void TFormComplexConditionItem::FitToRows() {
  // The list asks for the room of its longest row (within its screen), so
  // that the form opens wide enough to show it whole.
  int Need = 2 * ListView->frameWidth() +
             ListView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListView);
  ListView->ensurePolished();
  // Each cell as wide as its delegate asks, in the list's font.
  QStyleOptionViewItem O;
  // A delegate's size hint depends on the font and style in the option, so these are copied from
  // the list before any cell is measured.
  O.initFrom(ListView);
  O.font = ListView->font();
  O.fontMetrics = QFontMetrics(ListView->font());
  O.features = QStyleOptionViewItem::HasDisplay;
  const QAbstractItemModel* M = ListView->model();
  for (int c = 0; c < ListView->columnCount(); ++c) {
    int Column = 0;
    for (int r = 0; r < M->rowCount(); ++r) {
      const QModelIndex I = M->index(r, c);
      Column = std::max(Column, ListView->itemDelegateForIndex(I)->sizeHint(O, I).width());
    }
    // Widths add up over the columns: cells of 120 and 300 pixels add 122 + 302 = 424 to the frame
    // and scroll bar already in Need.
    Need += Column + 2;
  }
  // With no screen at all, Room equals Need and sets no limit. On a screen 1920 wide Room is 1840,
  // so a wider list scrolls. The outer max keeps the minimum width from going negative when less
  // than 80 pixels are available.
  QScreen* S = screen() ? screen() : QGuiApplication::primaryScreen();
  const int Room = S ? S->availableGeometry().width() - 80 : Need;
  ListView->setMinimumWidth(std::max(0, std::min(Need, Room)));
}

// ExecDialog, when set, takes the place of the modal exec() and its result alone decides whether
// the value is added.
bool TFormComplexConditionItem::RunDialog(QDialog& Dialog) const {
  return ExecDialog ? ExecDialog(Dialog) : Dialog.exec() == QDialog::Accepted;
}

// The list is refilled even after a cancelled dialog, so the selection is lost in that case too.
void TFormComplexConditionItem::btnAddValueClick() {
  if (!Item) return;
  AddValueWithDialog();
  FillList();
}

// Does nothing without a selected row. The index is taken before FillList, which destroys the row
// R points to. An Item of neither type below keeps its values.
void TFormComplexConditionItem::btnDeleteValueClick() {
  QTreeWidgetItem* R = ListView->currentItem();
  if (!Item || !R || ListView->topLevelItemCount() == 0) return;
  const int32_t I = ListView->indexOfTopLevelItem(R);
  if (auto* S = dynamic_cast<TStringGroupConditionItem*>(Item))
    S->DeleteValue(I);
  else if (auto* T = dynamic_cast<TTrackTypeConditionItem*>(Item))
    T->DeleteValue(I);
  FillList();
}

// ---------------------------------------------------------------------------

TFormProfilesConditionItem::TFormProfilesConditionItem(QWidget* Owner)
    : TFormComplexConditionItem(Owner, "Профили") {}

// Needs Item to be a TStringGroupConditionItem with four strings per row; at() throws on an index
// outside the values.
std::vector<std::string> TFormProfilesConditionItem::ValueParts(int32_t I) const {
  const auto& Row = static_cast<TStringGroupConditionItem*>(Item)->ValueStrings.at(size_t(I));
  return {LoadString(TextLeftProfile) + Bare(Row[0]), LoadString(TextRightProfile) + Bare(Row[1]),
          LoadString(TextLeftRail) + Bare(Row[2]), LoadString(TextRightRail) + Bare(Row[3])};
}

void TFormProfilesConditionItem::AddValueWithDialog() {
  TFormProfileSet D(this);
  if (!RunDialog(D)) return;
  // The files are stored in the order ValueParts labels them: left and right profile, then left
  // and right rail. Change both together, or names appear under the wrong label.
  static_cast<TStringGroupConditionItem*>(Item)->AddValue(
      D.EditNickName->text().trimmed().toStdString(),
      {D.Files[0].FileName(), D.Files[1].FileName(), D.Files[2].FileName(), D.Files[3].FileName()});
}

TFormTrackProfileConditionItem::TFormTrackProfileConditionItem(QWidget* Owner)
    : TFormComplexConditionItem(Owner, "Неровности пути") {}

// The first two strings are the (Z) files, the last two the (Y) files, left rail before right in
// each pair.
std::vector<std::string> TFormTrackProfileConditionItem::ValueParts(int32_t I) const {
  const auto& Row = static_cast<TStringGroupConditionItem*>(Item)->ValueStrings.at(size_t(I));
  return {LoadString(TextLeftRail) + "(Z)" + Bare(Row[0]),
          LoadString(TextRightRail) + "(Z)" + Bare(Row[1]),
          LoadString(TextLeftRail) + "(Y)" + Bare(Row[2]),
          LoadString(TextRightRail) + "(Y)" + Bare(Row[3])};
}

void TFormTrackProfileConditionItem::AddValueWithDialog() {
  TFormTrackProfileSet D(this);
  if (!RunDialog(D)) return;
  static_cast<TStringGroupConditionItem*>(Item)->AddValue(
      D.EditNickName->text().trimmed().toStdString(),
      {D.Files[0].FileName(), D.Files[1].FileName(), D.Files[2].FileName(), D.Files[3].FileName()});
}

TFormTrackTypeConditionItem::TFormTrackTypeConditionItem(QWidget* Owner)
    : TFormComplexConditionItem(Owner, "Типы пути") {}

std::vector<std::string> TFormTrackTypeConditionItem::ValueParts(int32_t I) const {
  const TTrackItem& T = static_cast<TTrackTypeConditionItem*>(Item)->Tracks(I);
  static const char* const Keys[12] = {
      "L0=", "P11=", "S1=", "R1=", "H1=", "P12=", "L=", "P21=", "S2=", "R2=", "H2=", "P22="};
  // Kind decides how many numbers are shown: a curve gives a title and 6 numbers, so 7 parts, an
  // S-curve gives 13, and any other kind only the title. Keys must keep the order of T.Numbers.
  const size_t N = T.Kind == 1 ? 6 : T.Kind == 2 ? 12 : 0;
  std::vector<std::string> Parts = {LoadString(T.Kind == 1   ? TextCurve
                                               : T.Kind == 2 ? TextSCurve
                                                             : TextStraight)};
  for (size_t k = 0; k < N; ++k) Parts.push_back(Keys[k] + TrackNumberText(double(T.Numbers[k])));
  return Parts;
}

void TFormTrackTypeConditionItem::AddValueWithDialog() {
  TFormTrackType D(this);
  if (!RunDialog(D)) return;
  std::array<double, 12> N{};
  // When Numbers returns false nothing is added, although the dialog was accepted.
  if (!D.Numbers(N)) return;
  auto T = std::make_unique<TTrackItem>();
  T->Kind = uint8_t(D.Kind());
  // All twelve are stored whatever the kind, narrowed to float, so a typed 0.1 is kept only to
  // float precision.
  for (size_t k = 0; k < 12; ++k) T->Numbers[k] = float(N[k]);
  // Ownership of the track passes to the call; T is not to be used after it.
  static_cast<TTrackTypeConditionItem*>(Item)->AddTrackType(
      D.EditNickName->text().trimmed().toStdString(), std::move(T));
}
