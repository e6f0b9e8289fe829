#pragma once
// The dialogs of the trajectory window: the colour and point count of one
// animation vector, and the drawing scales of the vector kinds with the
// arrow's shape.

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <array>

#include "graphs/plot/GraphColors.h"

class TVectorParamForm : public QDialog {
 public:
  explicit TVectorParamForm(QWidget* Parent = nullptr);

  // One entry per standard colour, in their order.
  QComboBox* ColorComboBox = nullptr;
  QLabel* Label2 = nullptr;
  QSpinBox* edPointNumber = nullptr;
  QPushButton* ButtonOk = nullptr;
  QPushButton* btnCancel = nullptr;

  void SetColor(TColor Color);
  TColor GetColor() const;
};

class TVectorScaleFrm : public QDialog {
 public:
  explicit TVectorScaleFrm(QWidget* Parent = nullptr);

  QTabWidget* Pages = nullptr;
  QWidget *tsScale = nullptr, *tsShape = nullptr;
  QLabel* LabelTop = nullptr;
  QDoubleSpinBox *edV = nullptr, *edA = nullptr, *edAngle = nullptr, *edOM = nullptr,
                 *edE = nullptr, *edF = nullptr, *edM = nullptr;
  QDoubleSpinBox *seVectorRad = nullptr, *seArrowRad = nullptr, *seArrowLength = nullptr;
  QPushButton* btnAccept = nullptr;
  QPushButton* btnCancel = nullptr;

  // The working copy of the ten values and the window's array they go back
  // to on Accept.
  std::array<double, 10> Scales{};
  std::array<double, 10>* Target = nullptr;

  void LoadScales(std::array<double, 10>& WindowScales);
  void btnAcceptClick();

 private:
  // The controls of entries 0 to 9.
  std::array<QDoubleSpinBox*, 10> Edits() const;
};
