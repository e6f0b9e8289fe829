// The restriction of a criterion to one value of one external condition:
// the criterion then counts only in the experiments where the condition
// takes that value. Every change is made at once.
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidgetItem;
class TElemListFrm;
class TnewHierarchicalNode;
struct TStringList;

// Language texts: no restriction; the root of the conditions' picker.
constexpr int32_t TextNoRestriction = 20075;
constexpr int32_t TextAllExperiments = 20046;

class TFormExCRestriction : public QDialog {
 public:
  explicit TFormExCRestriction(TnewHierarchicalNode* Criterion, QWidget* Parent = nullptr);
  ~TFormExCRestriction() override;

  TnewHierarchicalNode* Criterion;

  // Shows the criterion's name and restriction.
  void Show();
  // Text 20075 when either number is -1, else the condition's value text.
  std::string RestrictionText(int32_t Condition, int32_t Value) const;

  // Handlers.
  void btnSetRestrictionClick();
  void btnClearRestrictionClick();
  // A node picked: a value (third level) becomes the restriction; the
  // picker closes and its list is freed in any case.
  void ElemPicked(QTreeWidgetItem* Node);

  QLabel* LabelCriterionName;
  QLabel* LabelExCRestriction;
  QPushButton* btnSetRestriction;
  QPushButton* btnClearRestriction;
  QPushButton* btnClose;
  QPointer<TElemListFrm> Picker;

 private:
  TStringList* FList = nullptr;
};
