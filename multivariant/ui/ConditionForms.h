// The modal forms of the multi-variant data: the editors of the external
// condition items (name, way of change, probabilities with a bar chart),
// the editor of one varied identifier of a family level, and the binding
// of one identifier condition to identifiers of a family's model.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

#include "elementbase/ReadUtil.h"
#include "multivariant/ConditionItems.h"
#include "multivariant/Family.h"

class QBarSeries;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QAction;
class QGroupBox;
class QVBoxLayout;

// The common form of the condition item editors.
class TFormCustomConditionItem : public QDialog {
 public:
  explicit TFormCustomConditionItem(QWidget* Owner = nullptr);

  TCustomConditionItem* Item = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* tsGeneral = nullptr;
  QWidget* tsChanging = nullptr;
  QWidget* tsProbability = nullptr;
  QVBoxLayout* GeneralLayout = nullptr;
  QVBoxLayout* ChangingLayout = nullptr;
  QLineEdit* edName = nullptr;
  QTableWidget* GridProbability = nullptr;
  QMenu* pmGrid = nullptr;
  QChart* Chart = nullptr;
  QChartView* ChartView = nullptr;
  QBarSeries* Series = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnClose = nullptr;

  virtual bool Apply();
  virtual void SetItem(TCustomConditionItem* AItem);
  virtual void ShowItem();
  void btnOKClick();
  void PageControlChange(int Index);
  // False keeps the probabilities page.
  bool PageControlChanging(int From);
  void FillProbabilities();
  bool ReadProbabilities();
  void DrawProbabilities();
  // Stands the bars' value labels upright when the widest is wider than a
  // bar, and lays them flat again when they fit.
  void TurnBarLabels();
  void GridProbabilityEnter();
  void miNormalizeClick();

 private:
  int FPage = 0;
  bool FTurning = false;
};

// An identifier condition: the identifier that takes the values.
class TFormIdenConditionItem : public TFormCustomConditionItem {
 public:
  explicit TFormIdenConditionItem(QWidget* Owner = nullptr);
  QLabel* lIdenName = nullptr;
  QLineEdit* edIden = nullptr;
  QPushButton* edIdenButton = nullptr;
  QLabel* lDefaultValueCaption = nullptr;
  QLabel* lDefaultValue = nullptr;

  bool Apply() override;
  void SetItem(TCustomConditionItem* AItem) override;
  void ShowItem() override;
  void edIdenButtonClick();
  void ShowDefaultValue();
};

// The list of values or the loop of a numeric condition.
class TFormNumberConditionItem : public TFormIdenConditionItem {
 public:
  explicit TFormNumberConditionItem(QWidget* Owner = nullptr);
  QRadioButton* rgTypeList = nullptr;
  QRadioButton* rgTypeLoop = nullptr;
  QStackedWidget* Notebook = nullptr;
  QLineEdit* edValue = nullptr;
  QListWidget* rgValues = nullptr;
  QPushButton* btnAddValue = nullptr;
  QPushButton* btnDeleteValue = nullptr;
  QSpinBox* edIteration = nullptr;
  QLineEdit* edIntervalStart = nullptr;
  QLineEdit* edIntervalEnd = nullptr;

  bool Apply() override;
  void ShowItem() override;
  // The list or the loop of the way of change.
  void ShowValues();
  void rgTypeClick(int Mode);
  // False (text 20081) when edValue holds no number.
  bool btnAddValueClick();
  void btnDeleteValueClick();
  // Enter adds a value other than 0, else it is OK's.
  void edValueChange();
  // Deletes entry Row of the list (Del, the delete button).
  void DeleteValue(int Row);
  // Entry From moves to position To, its probability with it.
  void rgValuesDragDrop(int From, int To);

 private:
  TNumberConditionItem* Number() const;
};

// The named values of a radio condition and the selection among them.
class TFormRadioConditionItem : public TFormIdenConditionItem {
 public:
  explicit TFormRadioConditionItem(QWidget* Owner = nullptr);
  QTableWidget* sgItems = nullptr;
  QPushButton* btnAddItem = nullptr;
  QPushButton* btnDeleteItem = nullptr;
  QComboBox* cbNames = nullptr;
  QListWidget* rgValues = nullptr;
  QPushButton* btnAddValue = nullptr;
  QPushButton* btnDeleteValue = nullptr;
  QPushButton* btnAddAllValues = nullptr;

  bool Apply() override;
  void ShowItem() override;
  // Stores data row R (from 1); false with the cell focused and the error.
  bool StoreRow(int R);
  void ActionElementAddExecute();
  void ActionElementDeleteExecute();
  void btnAddValueClick();
  void btnAddAllValuesClick();
  void btnDeleteValueClick();
  // Entry From of the selection moves to position To.
  void rgValuesDragDrop(int From, int To);

 private:
  TRadioGroupConditionItem* Radio() const;
  void ShowSelection();
};

// The editor of the condition item's kind; null for a kind without one.
std::unique_ptr<TFormCustomConditionItem> MakeConditionItemEditor(TCustomConditionItem& Item);
// Shows the item's editor modally; true on OK.
bool EditConditionItem(TCustomConditionItem& Item);

// The values of one varied identifier; the form edits a working copy that
// OK hands back to the parameter.
class TFormParamModification : public QDialog {
 public:
  explicit TFormParamModification(QWidget* Owner = nullptr);

  TVariableParameter* EditedParameter = nullptr;
  TVariableParameter WorkingCopy;
  TStrings Occurrences;

  QLabel* lParamName = nullptr;
  QLineEdit* EditParamValue = nullptr;
  QLabel* lMissing = nullptr;
  QRadioButton* rgTypeList = nullptr;
  QRadioButton* rgTypeLoop = nullptr;
  QStackedWidget* Notebook = nullptr;
  QListWidget* rgValues = nullptr;
  QPushButton* btnDeleteValue = nullptr;
  QLineEdit* edValue = nullptr;
  QPushButton* btnAddValue = nullptr;
  QSpinBox* edIteration = nullptr;
  QLineEdit* edIntervalStart = nullptr;
  QLineEdit* edIntervalEnd = nullptr;
  QGroupBox* gbSubsystems = nullptr;
  QListWidget* chkIdents = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

  void SetParameter(TVariableParameter* Parameter);
  void ShowParameter();
  void FillValues();
  void FillLoop();
  void rgTypeClick(int Kind);
  bool btnAddValueClick();
  void btnDeleteValueClick();
  // Enter adds a value other than 0, else it is OK's.
  void edValueChange();
  // Del on the list: deletes entry Row.
  void rgValuesDelete(int Row);
  // A drag of entry From onto entry To moves it there.
  void rgValuesDragDrop(int From, int To);
  // Takes the form's values into the parameter; false (code 1 shown, the
  // focus on the edit) when a loop field holds no number.
  virtual bool Apply();
  void btnOkClick();
};

// Edits the parameter in the form, modally; true on OK. Replaceable so
// that the project window's handlers run without a modal loop.
extern std::function<bool(TVariableParameter& Parameter)> EditVariableParameter;

// Which identifiers of a family's model take the value of an identifier
// condition: the family's list of identifier names for the condition, added
// from the identifier picker at the mouse and deleted, by the two buttons,
// the pop-up menu or Insert and Delete on the list.
class TFormFamilyCondition : public QDialog {
 public:
  explicit TFormFamilyCondition(QWidget* Owner = nullptr);

  TFamily* Family = nullptr;
  const TConditionList* Conditions = nullptr;
  int32_t ConditionIndex = -1;
  bool Modified = false;
  QLabel* LabelConditionName = nullptr;
  QListWidget* lvIdentifiers = nullptr;
  QToolButton* btnIdenAdd = nullptr;
  QToolButton* btnIdenDel = nullptr;
  QPushButton* btnClose = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* miAddIden = nullptr;
  QAction* miDelIden = nullptr;

  void Setup(TFamily* AFamily, const TConditionList* AConditions, int32_t Index);
  void btnIdenAddClick();
  void btnIdenDelClick();
  // Escape closes as "Закрыть" does: the changes are already the family's.
  void reject() override;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TStrings* Links();
};

// The family's binding of condition Index, modally; true when it changed.
extern std::function<bool(TFamily& Family, const TConditionList& Conditions, int32_t Index)>
    EditFamilyCondition;
