// The children weights dialog: the weights with which a criterion combines
// its children (or a criterion its scales), typed in a grid as numbers on
// any scale and normalised, or found by pairwise comparison; a pie chart
// shows them.
#pragma once

#include <QDialog>

class QChartView;
class QPieSeries;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TnewBranchWeights;

// Language texts of the dialog.
constexpr int32_t TextNotANumber = 20081;
constexpr int32_t TextWeightsSumZero = 20453;
constexpr int32_t TextWeightNegative = 20503;

class TNewFormChildrenWeights : public QDialog {
 public:
  explicit TNewFormChildrenWeights(QWidget* Parent = nullptr);

  // The weights edited (the caller's copy, not owned); set before Init.
  TnewBranchWeights* Weights = nullptr;

  void Init();
  void FillGrid();
  void FillChart();
  // Every cell of the weight column into the weights, then normalised.
  // False at the first cell that is no number (made current, text 20081)
  // or when the weights add up to 0 (text 20453).
  bool ApplyGrid();
  void btnNormalizeClick();
  void btnCompareMatrixClick();
  void btnOKClick();
  void btnCancelClick();
  // Whether the window may close now: never while a cell is no number,
  // unless it is cancelled.
  bool FormCloseQuery();

  QTabWidget* pcMain;
  QWidget* tsWeights;
  QWidget* tsDiagram;
  QTableWidget* StringGrid;
  QPushButton* btnCompareMatrix;
  QPushButton* btnNormalize;
  QChartView* Chart;
  QPieSeries* Series1;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void reject() override;

 private:
  bool ApplyCells();
  bool FCancelled = false;
  bool FApplying = false;
};

// The dialog modally on Weights: true for OK.
bool ExecChildrenWeightsDialog(TnewBranchWeights& Weights);
