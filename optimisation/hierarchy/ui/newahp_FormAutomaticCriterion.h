// The criterion dialog of an automatic criterion: its scales (one plug-in
// functional each) with their weights, added, deleted and weighed; the scale
// dialog of the selected scale docked in its right half. The scale dialog
// edits one scale: its functional, estimation mode, range, sign and
// estimation function.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TRadioGroup;
class TnewCustomScale;
class TnewScaleList;

// Language text of a range whose left bound is not below the right one.
constexpr int32_t TextBadRange = 20082;

class TNewFormScale : public QWidget {
 public:
  explicit TNewFormScale(QWidget* Parent = nullptr);

  TnewCustomScale* Scale = nullptr;  // not owned
  // Called after the functional changed (the criterion dialog's list
  // shows the scale's new caption).
  std::function<void()> OnFunctionalChange;
  std::vector<std::string> Functionals;  // the names it may offer

  void Fill();
  void ShowMode();
  void ShowFunctionButtons();
  // Stores the range when the left bound is below the right one; otherwise
  // the error box of text 20082, the left edit focused, the scale's range
  // unchanged and false.
  bool Apply();

  // Handlers.
  void cbFunctionalsChange();
  void rgEstimationModeClick();
  void chkChangeSignClick();
  void btnFClick(int32_t Tag);

  QWidget* PanelMain;
  QComboBox* cbFunctionals;
  TRadioGroup* rgEstimationMode;
  QGroupBox* gbLimits;
  QLineEdit* CalcEditA;
  QLineEdit* CalcEditB;
  QWidget* PanelFunctinonalParameter;
  QCheckBox* chkChangeSign;
  QGroupBox* gbFunctionType;
  QToolButton* btnF[9];

 private:
  QButtonGroup* FFunctionGroup;
  bool FFilling = false;
};

class TNewFormAutoCriterion : public QDialog {
 public:
  explicit TNewFormAutoCriterion(QWidget* Parent = nullptr);
  ~TNewFormAutoCriterion() override;

  TnewScaleList* ScaleList = nullptr;  // set before Init; not owned
  int32_t CurrentIndex = -1;           // the scale whose editor is docked
  bool Changed = false;

  void Init();
  void RefreshList();
  // Docks the editor of scale Index (-1: none) in place of the current one.
  void ShowScale(int32_t Index);
  // Selecting a row: the current scale's range is applied first; false,
  // the selection kept, when it is refused.
  bool SelectRow(int32_t Row);
  // The scale editor of scale Index (created on its first docking), or null.
  TNewFormScale* Editor(int32_t Index) const;

  // Handlers.
  void btnAddFunctionalClick();
  void btnDeleteFunctionalClick();
  void btnSetWeightsClick();
  void btnCloseClick();

  QListWidget* ListView;
  QToolButton* btnAddFunctional;
  QToolButton* btnDeleteFunctional;
  QToolButton* btnSetWeights;
  QWidget* PanelRight;
  QLabel* LabelNoScale;
  QPushButton* btnClose;

 protected:
  void reject() override;

 private:
  bool ApplyCurrent();
  void ShowEditor(TnewCustomScale* Scale);
  void ReleaseEditor(TnewCustomScale* Scale);
  std::map<const TnewCustomScale*, std::unique_ptr<TNewFormScale>> FEditors;
};

// The criterion dialog modally on List: true when it changed the list.
bool ExecCriterionDialog(TnewScaleList& List);
