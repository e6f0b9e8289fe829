/*
 * Asks for a preference on each pair of items and turns the answers into weights. Start resets the
 * state and shows pair (0, 1); after that each press of btnMore stores one answer in Matrix and
 * moves to the next pair, until the last one hands the matrix to ComputeResult. A consistent
 * matrix fills Priorities and the result table and sets Finished, and one more press then accepts
 * the dialog. Execute reports the outcome through Accepted rather than through the dialog's result
 * code.
 */
#include "optimisation/hierarchy/ui/optFormPaarCompare_v2.h"
#include "platform/QtText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "platform/Text.h"
#include "sim/solvers/ui/RadioGroup.h"

namespace {}  // namespace

TFormPaarCompare_v2::TFormPaarCompare_v2(QWidget* Parent) : QDialog(Parent) {
  LabelParentName = new QLabel(this);
  QFont Bold = LabelParentName->font();
  Bold.setBold(true);
  LabelParentName->setFont(Bold);
  LabelQuestion = new QLabel(this);
  LabelQuestion->setWordWrap(true);
  // The outer captions stay empty here because ShowPair writes the two item names into them.
  rgWhatBetter = new TRadioGroup(QString(), {QString(), "одинаково значимы", QString()}, this);
  // The captions start at degree 2, so an item's index is its degree minus 2; btnMoreClick relies
  // on this order.
  rgPreferQuality =
      new TRadioGroup(QString(),
                      {"(2) - промежуточное значение", "(3) - слабое предпочтение",
                       "(4) - промежуточное значение", "(5) - существенное предпочтение",
                       "(6) - промежуточное значение", "(7) - очень сильное предпочтение",
                       "(8) - промежуточное значение", "(9) - абсолютное предпочтение"},
                      this);
  sgResults = new QTableWidget(0, 2, this);
  sgResults->setHorizontalHeaderLabels({Q(LoadString(20073)), Q(LoadString(20044))});
  sgResults->horizontalHeader()->setStretchLastSection(true);
  sgResults->verticalHeader()->hide();
  sgResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgResults->hide();
  btnMore = new QPushButton("Дальше >>", this);
  btnMore->setDefault(true);
  btnCancel = new QPushButton("Отменить", this);

  auto* Choices = new QHBoxLayout;
  Choices->addWidget(rgWhatBetter, 1);
  Choices->addWidget(rgPreferQuality, 1);
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(btnMore);
  Buttons->addWidget(btnCancel);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(LabelParentName);
  Main->addWidget(LabelQuestion);
  Main->addLayout(Choices);
  Main->addWidget(sgResults, 1);
  Main->addLayout(Buttons);

  rgWhatBetter->OnClick = [this] { rgWhatBetterClick(); };
  connect(btnMore, &QPushButton::clicked, this, [this] { btnMoreClick(); });
  // Esc and the window's close button cancel as the button does.
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(this, &QDialog::rejected, this, [this] {
    if (!Finished) Accepted = false;
  });
}

void TFormPaarCompare_v2::SetParentName(const std::string& Text) {
  LabelParentName->setText(Q(Text));
  setWindowTitle(Q(Text));
}

void TFormPaarCompare_v2::SetQuestion(const std::string& Text) { LabelQuestion->setText(Q(Text)); }

// Also undoes what ComputeResult left from an earlier run: the button's caption, the visible table
// and Finished.
bool TFormPaarCompare_v2::Start() {
  const size_t n = Names.size();
  if (n == 0) return false;
  Priorities.assign(n, 1.0f / float(n));
  Matrix.assign(n, std::vector<float>(n, 1.0f));
  Finished = false;
  Accepted = false;
  btnMore->setText("Дальше >>");
  sgResults->hide();
  // A single item has no partner, and ShowPair would read Names[1] past the end.
  if (n > 1) ShowPair(0, 1);
  return true;
}

bool TFormPaarCompare_v2::Execute() {
  if (!Start()) return false;
  if (Names.size() == 1) {
    // No pair to ask: the one item takes the whole weight.
    Priorities = {1.0f};
    Accepted = true;
    return true;
  }
  exec();
  return Accepted;
}

// Clears both choices, so every pair needs a fresh answer before btnMoreClick lets it pass.
void TFormPaarCompare_v2::ShowPair(int32_t i, int32_t j) {
  CurrentI = i;
  CurrentJ = j;
  rgPreferQuality->setEnabled(true);
  rgWhatBetter->SetItemIndex(-1);
  rgPreferQuality->SetItemIndex(-1);
  rgWhatBetter->Item(0)->setText(Q(Names[size_t(i)]));
  rgWhatBetter->Item(2)->setText(Q(Names[size_t(j)]));
}

// Equal items have no degree of preference. A degree chosen earlier stays selected but is ignored
// for this answer.
void TFormPaarCompare_v2::rgWhatBetterClick() {
  rgPreferQuality->setEnabled(rgWhatBetter->ItemIndex() != 1);
}

void TFormPaarCompare_v2::btnMoreClick() {
  // With the result on show, the press only confirms it and Matrix is no longer written.
  if (Finished) {
    Accepted = true;
    accept();
    return;
  }
  const int Side = rgWhatBetter->ItemIndex();
  const int Degree = rgPreferQuality->ItemIndex();
  if (Side < 0 || (Side != 1 && Degree < 0)) {
    LoggedMessageDlg(LoadString(TextPairNoAnswer), mtWarning, TMsgDlgButtons{mbOK});
    return;
  }
  const size_t i = size_t(CurrentI), j = size_t(CurrentJ);
  // Index 1 gives d = 3: if the first item is preferred, Matrix[i][j] becomes 3 and Matrix[j][i]
  // 1/3. For equal items d goes unused, as Degree may be -1.
  const float d = float(Degree + 2);
  if (Side == 1) {
    Matrix[i][j] = Matrix[j][i] = 1;
  } else if (Side == 0) {
    Matrix[i][j] = d;
    Matrix[j][i] = 1 / d;
  } else {
    Matrix[j][i] = d;
    Matrix[i][j] = 1 / d;
  }
  const int32_t n = int32_t(Names.size());
  // Pairs run row by row above the diagonal: three items give (0,1), (0,2), (1,2), and the last is
  // recognised by i = n - 2, j = n - 1.
  if (CurrentI + 1 == n - 1 && CurrentJ == n - 1)
    ComputeResult();
  else if (CurrentJ < n - 1)
    ShowPair(CurrentI, CurrentJ + 1);
  else
    ShowPair(CurrentI + 1, CurrentI + 2);
}

void TFormPaarCompare_v2::ComputeResult() {
  TSingleArray P;
  bool Consistent = false;
  PriorityVector(Matrix, P, Consistent);
  if (!Consistent) {
    if (LoggedMessageDlg(LoadString(TextPairInconsistent), mtWarning,
                         TMsgDlgButtons{mbYes, mbNo}) == mrYes) {
      // Again from the first pair; the earlier answers stay until answered anew.
      ShowPair(0, 1);
    } else {
      Accepted = false;
      // Priorities still holds the equal shares from Start, since it is replaced only by a
      // consistent result.
      reject();
    }
    return;
  }
  Priorities = P;
  btnMore->setText(Q(LoadString(TextPairFinish)));
  sgResults->setRowCount(int(Names.size()));
  for (size_t r = 0; r < Names.size(); ++r) {
    sgResults->setItem(int(r), 0, new QTableWidgetItem(Q(Names[r])));
    // Shown as a percentage: 0.6 appears as 60.00.
    sgResults->setItem(int(r), 1, new QTableWidgetItem(Q(FormatFixed(double(P[r]) * 100, 2))));
  }
  sgResults->resizeColumnToContents(0);
  // Room for every row (up to ten) without scrolling.
  int H = sgResults->horizontalHeader()->sizeHint().height() + 2 * sgResults->frameWidth();
  for (int r = 0; r < std::min(sgResults->rowCount(), 10); ++r) H += sgResults->rowHeight(r);
  sgResults->setMinimumHeight(H);
  sgResults->show();
  adjustSize();
  // Set last, and only for a consistent matrix; it switches btnMoreClick from recording answers to
  // accepting.
  Finished = true;
}

// Cancelling after the result is shown leaves the computed Priorities in place, so callers must go
// by Execute's return value.
void TFormPaarCompare_v2::btnCancelClick() {
  Accepted = false;
  reject();
}
