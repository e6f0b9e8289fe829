// The pairwise comparison wizard: for every pair of items the user says
// which one is preferable and to what degree on the 1-to-9 scale; the
// answers form a reciprocal matrix whose priority vector becomes the
// weights when the matrix is consistent enough.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "optimisation/hierarchy/PairwiseCompare.h"

class QLabel;
class QPushButton;
class QTableWidget;
class TRadioGroup;

// Language texts of the wizard.
constexpr int32_t TextPairNoAnswer = 20078;
constexpr int32_t TextPairFinish = 20079;
constexpr int32_t TextPairInconsistent = 20080;

class TFormPaarCompare_v2 : public QDialog {
 public:
  explicit TFormPaarCompare_v2(QWidget* Parent = nullptr);

  // The items to compare, in order; set before Execute.
  std::vector<std::string> Names;

  void SetParentName(const std::string& Text);
  void SetQuestion(const std::string& Text);
  // False at once for no items; one item has priority 1 without a
  // question; otherwise the questions run modally. True when a consistent
  // result was accepted.
  bool Execute();
  // What Execute does before the form runs: equal priorities, a matrix of
  // ones, the first pair shown. False for no items.
  bool Start();
  int32_t PriorityCount() const { return int32_t(Priorities.size()); }
  float Priority(int32_t i) const { return Priorities.at(size_t(i)); }

  // Handlers.
  void btnMoreClick();
  void btnCancelClick();
  void rgWhatBetterClick();

  QLabel* LabelParentName;
  QLabel* LabelQuestion;
  TRadioGroup* rgWhatBetter;
  TRadioGroup* rgPreferQuality;
  QPushButton* btnMore;
  QPushButton* btnCancel;
  QTableWidget* sgResults;

  // State of the questions.
  TSingleMatrix Matrix;
  TSingleArray Priorities;
  int32_t CurrentI = 0, CurrentJ = 1;
  bool Finished = false;
  bool Accepted = false;

 private:
  void ShowPair(int32_t i, int32_t j);
  void ComputeResult();
};
