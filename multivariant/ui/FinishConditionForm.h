// The editor of a finish-condition set: three rows (variable or model time,
// comparison, limit) joined by OR, the second and third switched by check
// boxes, and buttons to open and save a ".fin" file. Its panel PanelMain is
// docked into a host's tab sheet.
#pragma once

#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>

#include "multivariant/FinishConditions.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QToolButton;
class TCustomVariable;

class TFormFinishCondition : public QWidget {
 public:
  explicit TFormFinishCondition(QWidget* Owner = nullptr);

  QWidget* PanelMain = nullptr;
  std::array<QLineEdit*, 3> ComboEditVar{};
  std::array<QToolButton*, 3> ComboEditButton{};
  std::array<QComboBox*, 3> ComboBoxOpr{};
  std::array<QDoubleSpinBox*, 3> CalcEdit{};
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QLabel* Label0 = nullptr;
  QLabel* Label1 = nullptr;
  QWidget* PanelBottomFinish = nullptr;
  QToolButton* btnOpen = nullptr;
  QToolButton* btnSave = nullptr;

  void SetConditions(TFinishConditions* Set);
  TFinishConditions* Conditions() const { return FSet; }
  void UpdateControls();
  void CheckBox1Click(QCheckBox* Box);
  // The row's condition goes back to model time.
  void ComboEditVar0ButtonClick(int32_t Row);
  bool ComboEditVar0DragOver(const QMimeData* Source) const;
  void ComboEditVar0DragDrop(int32_t Row, const QMimeData* Source);
  void AssignDroppedVariable(int32_t Row, const TCustomVariable& Variable);
  void btnOpenClick();
  void btnSaveClick();
  void SetReadOnly(bool Flag);

  // Moves PanelMain into TabSheet (null: nothing) or back into the form.
  void ShowIn(QWidget* TabSheet);
  void Release();

 private:
  void UpdateRow(int32_t Row);
  TFinishConditions* FSet = nullptr;
  bool FUpdating = false;
};
