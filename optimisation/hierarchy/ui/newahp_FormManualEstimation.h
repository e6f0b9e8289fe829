// Manual estimation of a criterion's alternatives by the expert: pairwise
// comparison of all alternatives, or estimation against standards (named
// reference levels, weighed by pairwise comparison and then assigned to the
// alternatives; an alternative's estimate is its standard's weight,
// normalised over the alternatives).
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "multivariant/ResultFolders.h"

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class TnewExpertOpinionAboutCriterion;

// Language texts of the standards wizard.
constexpr int32_t TextStdNext = 20083;
constexpr int32_t TextStdBack = 20084;
constexpr int32_t TextStdDefaultName = 20085;
constexpr int32_t TextStdDuplicate = 20086;
constexpr int32_t TextStdQuestion = 20107;

class TFormStandardEstimation : public QDialog {
 public:
  explicit TFormStandardEstimation(QWidget* Parent = nullptr);

  // Filled by the caller before Execute.
  std::vector<std::string> AlternativeCaptions;
  std::string CriterionName;
  std::vector<std::string> StandardNames;
  TSingleArray StandardWeights;
  std::vector<int32_t> StandardIndices;  // one per alternative, -1 none
  // The result.
  TSingleArray Estimates;
  int32_t Step = 1;
  bool Accepted = false;

  // False at once without alternatives or when the names and weights
  // differ in number; otherwise Start and the modal wizard: the accepted
  // flag.
  bool Execute();
  // What Execute does before the window runs.
  bool Start();
  int32_t EstimateCount() const { return int32_t(Estimates.size()); }
  float Estimate(int32_t i) const { return Estimates.at(size_t(i)); }

  // Handlers.
  void btnAddStandardClick();
  // The end of editing the name of standard Row.
  void StandardEdited(int32_t Row, const std::string& Text);
  void btnDelStandardClick();
  void btnWeightStandardsClick();
  void btnMoreClick();
  void btnBackClick();
  void btnCancelClick();
  // Step 2: the next standard for the alternative of data row Row (from 0).
  void dgComparisonDblClick(int32_t Row);
  // Enter or Space: the next standard for every selected row.
  void AdvanceSelected();
  void SetToAll(int32_t Standard);
  void SetToSelected(int32_t Standard);
  std::string NewStandardName() const;
  void UpdateButtons();
  // Keys: Insert, Delete, Enter (rename) and Ctrl+Enter (weigh) in the
  // list of standards; Enter or Space (next standard) and Ctrl+A (all rows)
  // in the grid. True when the key was taken.
  bool lvStandardsKeyDown(int Key, Qt::KeyboardModifiers Modifiers);
  bool dgComparisonKeyDown(int Key, Qt::KeyboardModifiers Modifiers);

  QStackedWidget* Notebook;
  QLabel* PanelStdHeader;
  QToolButton* btnAddStandard;
  QToolButton* btnDelStandard;
  QToolButton* btnWeightStandards;
  QTreeWidget* lvStandards;
  QLabel* Panel1;
  QTableWidget* dgComparison;
  QMenu* PopupMenuStandards;
  QMenu* miSet2All;
  QMenu* miSet2Selected;
  QPushButton* btnBack;
  QPushButton* btnMore;
  QPushButton* btnCancel;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FillStandards();
  void FillGrid();
  void RebuildMenus();
  int32_t NextStandard(int32_t Index) const;
  bool WeightsFit() const;
  bool IndicesFit() const;
  bool FFilling = false;
};

class TNewFormManualExpertEstimation : public QDialog {
 public:
  explicit TNewFormManualExpertEstimation(QWidget* Parent = nullptr);

  void SetOpinion(TnewExpertOpinionAboutCriterion* Opinion);
  TnewExpertOpinionAboutCriterion* Opinion() const { return FOpinion; }
  // The captions of the opinion's alternatives, in alternative order.
  std::vector<std::string> AlternativeCaptions() const;

  void btnPairwiseComparisonClick();
  void btnStandardClick();

  QLabel* lCriterionName;
  QPushButton* btnPairwiseComparison;
  QPushButton* btnStandard;
  QPushButton* btnClose;

 private:
  TnewExpertOpinionAboutCriterion* FOpinion = nullptr;
};

// The manual estimation dialog modally on Opinion.
void ExecManualEstimationDialog(TnewExpertOpinionAboutCriterion& Opinion);
