// The detail form of generalized joints: the chain of elementary
// transformations as tabs named after their type and axis, the type of the
// current one, insertion before it, and its own form below.
#pragma once

#include <array>
#include <functional>

#include "input/forms/ui/DListFrm.h"

class QComboBox;
class TET;
class TETForm;

class TGeneralJointForm : public TDataListForm {
 public:
  explicit TGeneralJointForm(QWidget* Owner);

  QLabel* lbETType = nullptr;
  QComboBox* cbETType = nullptr;
  QToolButton* btnInsert = nullptr;
  int32_t CurrentType = -1;
  // The transformation forms: 0 constant translation, 1 constant rotation,
  // 2 function of time, 3 degree of freedom.
  std::array<std::function<TETForm*(QWidget* Owner)>, 4> DetailFormClasses;

  TET* Current() const;
  void SetCurrentData(TBasicElement* Element) override;
  void SetModified(bool Value) override;
  void btnDeleteClick() override;
  void UpdateList() override {}
  void SetElementList(TOOList* List) override;
  void btnAddClick();
  void btnInsertClick();
  void cbETTypeChange();
  void SetETType(int32_t Index);
  // "TC", "TV", "TT", "RV", "RT" or "RC" with the axis letter of a vector
  // along one axis; language text 722 without data.
  std::string ETCaption(TBasicElement* Element) const;
  // The form class of a transformation type (0 to 3), -1 for none.
  static int32_t DetailFormClassOf(int32_t Type);

 private:
  void ShowCaption(TET* E);
};
