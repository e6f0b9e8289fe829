// The base of the forms of one elementary transformation of a generalized
// joint: the vector of the transformation, typed as plain numbers or chosen
// along one of the axes, and the type the owner tells the form it edits.
#pragma once

#include "input/forms/ui/DataFrm.h"

class QComboBox;
class QGroupBox;
class QTabWidget;
class TETGeneral;

class TETForm : public TDataForm {
 public:
  explicit TETForm(QWidget* Owner);

  QTabWidget* PageControl = nullptr;
  QGroupBox* gbVector = nullptr;
  TVxEdit *edEX = nullptr, *edEY = nullptr, *edEZ = nullptr;
  QComboBox* cbVector = nullptr;
  // The type of the transformation (ETType), as the owner passed it.
  int32_t TypeIndex = -1;

  // The data of a transformation along or about an axis, or nullptr.
  TETGeneral* General() const;
  void SetCurrentData(TBasicElement* Data) override;
  void SetModified(bool Value) override;
  // An axis component typed (tags 1 to 3): a text the check rejects keeps
  // the focus and stores nothing; a changed number is stored.
  void edNumericExprExit(QObject* Sender) override;
  // Enter in an axis edit: the base key handler, then the commit.
  void EdCExprKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
  virtual void SetTypeIndex(int32_t Type) { TypeIndex = Type; }
  void SetTransformKind(int32_t Kind) { SetTypeIndex(Kind); }
  void cbVectorChange();

 protected:
  // Whether a stored axis change is reported (the constant rotation needs a
  // non-zero axis).
  virtual bool AxisChangeCounts() const { return true; }
  // A page of PageControl with a vertical layout.
  QWidget* AddPage(const QString& Caption);
};
