// The force-element analysis window: one scalar force element of the open
// model driven harmonically, x = x0 + ampl sin(w t), drawn as its force
// against the coordinate or the velocity over one period, or as dynamic
// stiffness, equivalent damping, phase or response amplitude against the
// excitation frequency.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QPushButton;
class TBasicScalarForce;
class TRadioGroup;
class TVXVarGraphs;

// The scalar force laws of the open model by the names they are registered
// under (members of a law list each on its own): name and law.
struct TScalarForceEntry {
  std::string Name;
  TBasicScalarForce* Law = nullptr;
};
std::vector<TScalarForceEntry> ModelScalarForces();

class TfAnalysisForm : public QWidget {
 public:
  // FormCreate.
  explicit TfAnalysisForm(QWidget* Parent = nullptr);
  // FormDestroy.
  ~TfAnalysisForm() override;

  QDoubleSpinBox *seAmplitude = nullptr, *seNPoints = nullptr, *seX0 = nullptr,
                 *seFrequency = nullptr, *seMin = nullptr, *seMax = nullptr;
  TRadioGroup* rgXV = nullptr;
  TRadioGroup* rgStiffPhase = nullptr;
  QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
  QPushButton *btnSingleFreq = nullptr, *btnFreqDep = nullptr, *Button1 = nullptr;
  QComboBox* cbForce = nullptr;
  // The graph windows of this form; only the first is used.
  std::vector<QPointer<TVXVarGraphs>> Windows;
  // The same windows as objects, for their destroyed signal.
  std::vector<QObject*> WindowObjects;
  std::vector<TScalarForceEntry> Forces;

  void btnSingleFreqClick();
  void btnFreqDepClick();
  void GraphWindowClosed(QObject* Window);

 private:
  TVXVarGraphs* GraphWindow();
  int PointCount();
};
