/*
 * Edits the weights of a branch's children as percentages in a grid, with a pie chart of their
 * shares on a second tab. The caller sets Weights, calls Init and runs the dialog. Typed cells
 * reach Weights through ApplyGrid, which checks and normalises them when the row changes, on Enter
 * and on OK; the pairwise wizard writes there directly. Weights is thus altered while the dialog
 * is open, and a caller who may need the old values must pass a copy.
 */
#include "optimisation/hierarchy/ui/newahp_FormWeights.h"
#include "platform/QtText.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "optimisation/hierarchy/ui/optFormPaarCompare_v2.h"
#include "platform/Text.h"

namespace {}  // namespace

TNewFormChildrenWeights::TNewFormChildrenWeights(QWidget* Parent) : QDialog(Parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  pcMain = new QTabWidget(this);
  tsWeights = new QWidget;
  tsDiagram = new QWidget;
  pcMain->addTab(tsWeights, "Веса");
  pcMain->addTab(tsDiagram, "Диаграмма");

  StringGrid = new QTableWidget(0, 2, tsWeights);
  StringGrid->setHorizontalHeaderLabels({Q(LoadString(20073)), Q(LoadString(20044))});
  StringGrid->horizontalHeader()->setStretchLastSection(true);
  StringGrid->verticalHeader()->hide();
  btnCompareMatrix = new QPushButton("Сравнить по матрице ППС", tsWeights);
  btnCompareMatrix->setToolTip(
      "Назначить веса с использованием матрицы попарных сравнений, рекомендуется...");
  btnNormalize = new QPushButton("Нормализовать", tsWeights);
  btnNormalize->setToolTip("Нормализовать веса");
  auto* Side = new QVBoxLayout;
  Side->addWidget(btnCompareMatrix);
  Side->addWidget(btnNormalize);
  Side->addStretch(1);
  auto* WeightsPage = new QHBoxLayout(tsWeights);
  WeightsPage->addWidget(StringGrid, 1);
  WeightsPage->addLayout(Side);

  // The chart takes over the series and the view takes over the chart, so none of them is deleted
  // by hand.
  Series1 = new QPieSeries;
  Series1->setName("Веса критериев");
  auto* C = new QChart;
  C->addSeries(Series1);
  C->legend()->hide();
  Chart = new QChartView(C, tsDiagram);
  Chart->setRenderHint(QPainter::Antialiasing);
  (new QVBoxLayout(tsDiagram))->addWidget(Chart);

  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Отменить", this);
  auto* Bottom = new QHBoxLayout;
  Bottom->addStretch(1);
  Bottom->addWidget(btnOK);
  Bottom->addWidget(btnCancel);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(pcMain, 1);
  Main->addLayout(Bottom);
  resize(460, 360);

  // Leaving a cell applies the grid; a cell that is no number keeps the
  // cursor. Enter applies it and shows the result on the chart.
  connect(StringGrid, &QTableWidget::currentCellChanged, this,
          [this](int Row, int, int PreviousRow, int) {
            // Moving within a row applies nothing, and a previous row of -1 means there was no
            // current cell. FApplying blocks the signal that ApplyCells causes by moving the
            // cursor to a bad cell.
            if (!FApplying && PreviousRow >= 0 && Row != PreviousRow) ApplyGrid();
          });
  StringGrid->installEventFilter(this);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(btnNormalize, &QPushButton::clicked, this, [this] { btnNormalizeClick(); });
  connect(btnCompareMatrix, &QPushButton::clicked, this, [this] { btnCompareMatrixClick(); });
}

// Needs Weights to be set and does nothing without it. The expert's name joins the title unless it
// is "default" in any letter case.
void TNewFormChildrenWeights::Init() {
  if (Weights == nullptr) return;
  const TnewExpertOpinion* E = Weights->Owner();
  std::string Caption = Weights->Name;
  if (E != nullptr && !AsciiSameText(E->Name, "default")) Caption += " - " + E->Name;
  setWindowTitle(Q(Caption));
  FillGrid();
  FillChart();
}

void TNewFormChildrenWeights::FillGrid() {
  // Filling can move the current cell; with signals on, that would call ApplyGrid on a half-filled
  // grid.
  const QSignalBlocker Quiet(StringGrid);
  StringGrid->setRowCount(int(Weights->Entries.size()));
  for (size_t i = 0; i < Weights->Entries.size(); ++i) {
    auto* Name = new QTableWidgetItem(Q(Weights->Entries[i].Name));
    Name->setFlags(Name->flags() & ~Qt::ItemIsEditable);
    StringGrid->setItem(int(i), 0, Name);
    // Weights are held as fractions and shown as percentages: 0.25 appears as 25 with two
    // decimals.
    StringGrid->setItem(int(i), 1,
                        new QTableWidgetItem(Q(FormatFixed(Weights->Entries[i].Weight * 100, 2))));
  }
  StringGrid->resizeColumnToContents(0);
}

// Sorts a copy, because grid row i must remain entry i. Labels are rounded one by one, so three
// equal weights read 33% each and add up to 99.
void TNewFormChildrenWeights::FillChart() {
  Series1->clear();
  // Slices in ascending order of their weights.
  std::vector<TWeightEntry> Sorted = Weights->Entries;
  std::stable_sort(Sorted.begin(), Sorted.end(), [](const TWeightEntry& A, const TWeightEntry& B) {
    return A.Weight < B.Weight;
  });
  double Sum = 0;
  for (const TWeightEntry& E : Sorted) Sum += E.Weight;
  for (const TWeightEntry& E : Sorted) {
    // With a sum of 0 the labels show 0% instead of dividing by zero.
    const double Share = Sum != 0 ? E.Weight / Sum : 0;
    QPieSlice* S =
        Series1->append(Q(E.Name + " " + std::to_string(int(std::lround(Share * 100))) + "%"),
                        std::max(E.Weight, 0.0));
    S->setLabelVisible(true);
  }
}

bool TNewFormChildrenWeights::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == StringGrid && Event->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    // A successful apply consumes Enter, so the default OK button does not close the dialog and
    // the new chart can be seen.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && ApplyGrid()) {
      FillChart();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

// Guards ApplyCells against being entered twice. A nested call returns true without reading
// anything; the outer call gives the real verdict.
bool TNewFormChildrenWeights::ApplyGrid() {
  if (Weights == nullptr || FApplying) return true;
  FApplying = true;
  const bool Ok = ApplyCells();
  FApplying = false;
  return Ok;
}

// Reads the cells from the top and stops at the first bad one, with the cursor placed on it. Rows
// above it are already stored by then, not yet normalised, until a later apply succeeds.
bool TNewFormChildrenWeights::ApplyCells() {
  for (size_t i = 0; i < Weights->Entries.size(); ++i) {
    const QTableWidgetItem* Cell = StringGrid->item(int(i), 1);
    QString Text = Cell != nullptr ? Cell->text().trimmed() : QString();
    // Accepts both decimal signs: "12,5" is read as 12.5. An empty or absent cell fails the
    // conversion and counts as no number.
    Text.replace(',', '.');
    bool Ok = false;
    const double V = Text.toDouble(&Ok);
    // A negative weight is refused as a sum of 0 is: it would take a
    // negative share of its parent (a pie slice of -50 %).
    const bool Number = Ok && std::isfinite(V);
    if (!Number || V < 0) {
      StringGrid->setCurrentCell(int(i), 1);
      StringGrid->setFocus();
      LoggedMessageDlg(LoadString(Number ? TextWeightNegative : TextNotANumber), mtError,
                       TMsgDlgButtons{mbOK});
      return false;
    }
    // Stores the percentage as typed, 30 rather than 0.3; the entries are fractions again only
    // after Normalize below.
    Weights->Entries[i].Weight = V;
  }
  if (!Weights->Normalize()) {
    LoggedMessageDlg(LoadString(TextWeightsSumZero), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  return true;
}

void TNewFormChildrenWeights::btnNormalizeClick() {
  Weights->Normalize();
  FillGrid();
}

void TNewFormChildrenWeights::btnCompareMatrixClick() {
  TFormPaarCompare_v2 Wizard(this);
  Wizard.SetParentName(Weights->Name);
  // Names go in by entry order, so priority i belongs to entry i.
  for (const TWeightEntry& E : Weights->Entries) Wizard.Names.push_back(E.Name);
  if (Wizard.Execute())
    for (int32_t i = 0; i < Wizard.PriorityCount() && size_t(i) < Weights->Entries.size(); ++i)
      Weights->Entries[size_t(i)].Weight = Wizard.Priority(i);
  FillGrid();
  FillChart();
}

// A refused cell or sum keeps the dialog open for correction.
void TNewFormChildrenWeights::btnOKClick() {
  if (ApplyGrid()) accept();
}

void TNewFormChildrenWeights::btnCancelClick() {
  FCancelled = true;
  // The qualified call matters: the overridden reject() leads back here and would recurse without
  // end.
  QDialog::reject();
}

// Escape arrives here, so it cancels exactly as the button does.
void TNewFormChildrenWeights::reject() { btnCancelClick(); }

// After a cancel the cells are not checked, so bad input cannot hold the dialog open.
bool TNewFormChildrenWeights::FormCloseQuery() { return FCancelled || ApplyGrid(); }

void TNewFormChildrenWeights::closeEvent(QCloseEvent* Event) {
  // The window's close button cancels: the copy is dropped, whatever the cells hold.
  FCancelled = true;
  QDialog::closeEvent(Event);
}

// True only after OK with valid weights. On false Weights may still hold edits applied meanwhile,
// so the caller should discard what it passed in.
bool ExecChildrenWeightsDialog(TnewBranchWeights& Weights) {
  TNewFormChildrenWeights F;
  F.Weights = &Weights;
  F.Init();
  return F.exec() == QDialog::Accepted;
}
