// The editors of the complex conditions of railway models: a list of the
// condition's values (name and content) with buttons that add a value
// through its dialog or delete the selected one.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "multivariant/ComplexConditionItems.h"
#include "multivariant/ui/ConditionForms.h"

class QPushButton;
class QTreeWidget;

class TFormComplexConditionItem : public TFormCustomConditionItem {
 public:
  QPushButton* btnAddValue = nullptr;
  QPushButton* btnDeleteValue = nullptr;
  QTreeWidget* ListView = nullptr;
  // Shows a value dialog modally; true on OK. Empty: the dialog's own exec.
  std::function<bool(QDialog& Dialog)> ExecDialog;

  void ShowItem() override;
  // Rebuilds the list of values; the name being typed stays as it is.
  void FillList();
  // The list as wide as its longest row, within the screen.
  void FitToRows();
  // Opens the value dialog of the form's kind and adds its value on OK.
  void btnAddValueClick();
  // Deletes the selected value.
  void btnDeleteValueClick();
  // The parts of value I's description: its row shows them joined by " | ",
  // its hint by line breaks.
  virtual std::vector<std::string> ValueParts(int32_t I) const = 0;

 protected:
  explicit TFormComplexConditionItem(QWidget* Owner, const char* Caption);
  // The list measured again in the font it is shown in.
  void showEvent(QShowEvent* Event) override;
  bool RunDialog(QDialog& Dialog) const;
  virtual void AddValueWithDialog() = 0;
};

class TFormProfilesConditionItem : public TFormComplexConditionItem {
 public:
  explicit TFormProfilesConditionItem(QWidget* Owner = nullptr);
  std::vector<std::string> ValueParts(int32_t I) const override;

 protected:
  void AddValueWithDialog() override;
};

class TFormTrackProfileConditionItem : public TFormComplexConditionItem {
 public:
  explicit TFormTrackProfileConditionItem(QWidget* Owner = nullptr);
  std::vector<std::string> ValueParts(int32_t I) const override;

 protected:
  void AddValueWithDialog() override;
};

class TFormTrackTypeConditionItem : public TFormComplexConditionItem {
 public:
  explicit TFormTrackTypeConditionItem(QWidget* Owner = nullptr);
  std::vector<std::string> ValueParts(int32_t I) const override;

 protected:
  void AddValueWithDialog() override;
};
