// The page of the model as a whole (page 0 of the model window): type,
// folder, gravity direction, equation type, characteristic size, scene
// image, the increments of the editing view and the view settings.
#pragma once

#include "input/forms/ui/DataFrm.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QToolButton;

class TObjParamForm : public TDataForm {
  Q_OBJECT
 public:
  explicit TObjParamForm(QWidget* Owner);

  QTabWidget* PageControl1 = nullptr;
  QGroupBox* rgObjType = nullptr;
  QButtonGroup* ObjTypeButtons = nullptr;
  QLabel* lbObjectPath = nullptr;
  TVxEdit *edGravityX = nullptr, *edGravityY = nullptr, *edGravityZ = nullptr;
  QGroupBox* rgEquationsType = nullptr;
  QButtonGroup* EquationsTypeButtons = nullptr;
  QDoubleSpinBox* RxSpinEdit1 = nullptr;
  QComboBox* comboGO = nullptr;
  QDoubleSpinBox *seLinearIncrement = nullptr, *seAngleIncrement = nullptr;
  QPushButton* Button1 = nullptr;
  QGroupBox* rgSelection = nullptr;
  QButtonGroup* SelectionButtons = nullptr;
  QToolButton *shBackgroundColor = nullptr, *shGridColor = nullptr;
  QSlider* tbAxeSaturation = nullptr;
  QToolButton* sbSetDefaults = nullptr;
  QMenu* puSetDefaults = nullptr;
  QCheckBox* chkCanDrag = nullptr;
  // The form is being filled: the selection-style handler does nothing.
  bool Filling = false;

  void SetCurrentData(TBasicElement* Data) override;
  void ShowModelData();

  void rgObjTypeClick(int32_t Index);
  void SpinEditChanged(QObject* Sender) override;
  void Button1Click();
  void edConstExprExit(QObject* Sender) override;
  void rgEquationsTypeClick(int32_t Index);
  void rgSelectionClick(int32_t Index);
  void comboGOChange(int32_t Index);
  // A colour chosen for the background (Which 0) or the grid (1).
  void SetShapeColor(int32_t Which, int32_t Color);
  void ShapeMouseDown(int32_t Which);
  void tbAxeSaturationChange(int32_t Position);
  // "Фон", "Сетка", "Оси", "Все" of the defaults menu (0..3).
  void SetDefaultsClick(int32_t Item);
  void chkCanDragClick(bool Checked);

 private:
  void ShowColors();
  bool FLastCheckOk = true;
};
