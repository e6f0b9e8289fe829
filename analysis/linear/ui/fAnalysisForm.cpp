/*
 * Examines one scalar force law of the model under an imposed oscillation x = x0 + ampl*sin(om*t).
 * One button plots the force over a cycle at a single frequency, the other plots a
 * frequency-dependent quantity between two limits. Both read the shared amplitude, centre and
 * point count, compute their arrays and add a curve to the window that GraphWindow supplies, so
 * repeated studies can be compared there. Open windows are tracked in two parallel lists, Windows
 * and WindowObjects, which must change together.
 */
#include "analysis/linear/ui/fAnalysisForm.h"
#include "platform/QtText.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "elementbase/BasicElement.h"
#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "platform/ui/HostedWindow.h"
#include "sim/analysis/HarmonicResponse.h"
#include "sim/binding/ForceElements.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/ui/RadioGroup.h"

namespace {

// Decimals and range are set before the value, because the box rounds and clamps what it is given:
// 100 set first would be cut to the default maximum of 99.99.
QDoubleSpinBox* Spin(QWidget* Parent, double Value, double Min, double Max, int Decimals = 4) {
  auto* S = new QDoubleSpinBox(Parent);
  S->setDecimals(Decimals);
  S->setRange(Min, Max);
  S->setValue(Value);
  return S;
}

}  // namespace

std::vector<TScalarForceEntry> ModelScalarForces() {
  // The laws as the open model registered them: every element's law and
  // every member of a law list by its own name.
  std::vector<TScalarForceEntry> L;
  for (const auto& [Name, Law] : MainObject.LawNames) L.push_back({Name, Law});
  return L;
}

TfAnalysisForm::TfAnalysisForm(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle(U("Анализ силовых элементов"));
  auto* V = new QVBoxLayout(this);
  cbForce = new QComboBox(this);
  V->addWidget(cbForce);
  auto* G = new QGridLayout;
  G->addWidget(new QLabel(U("Амплитуда"), this), 0, 0);
  seAmplitude = Spin(this, 0.01, 0, 1e6);
  seAmplitude->setToolTip(U("Амплитуда кинематического возмущения\r\n x=x0+ampl*sin(om*t)"));
  G->addWidget(seAmplitude, 0, 1);
  G->addWidget(new QLabel(U("N точек"), this), 1, 0);
  seNPoints = Spin(this, 100, -1e6, 1e6, 1);
  seNPoints->setToolTip(U("Число точек на периоде колебаний"));
  G->addWidget(seNPoints, 1, 1);
  G->addWidget(new QLabel("x0", this), 2, 0);
  seX0 = Spin(this, 0, -1e6, 1e6);
  seX0->setToolTip(U("Центр колебаний \r\nx=x0+ampl*sin(om*t)"));
  G->addWidget(seX0, 2, 1);
  rgXV = new TRadioGroup("", {"x", "v"}, this);
  rgXV->SetItemIndex(0);
  G->addWidget(rgXV, 0, 2, 3, 1);
  V->addLayout(G);

  GroupBox1 = new QGroupBox(U("Сила-координата/скорость"), this);
  auto* G1 = new QHBoxLayout(GroupBox1);
  G1->addWidget(new QLabel(U("Частота"), GroupBox1));
  seFrequency = Spin(GroupBox1, 1, 0, 1e6);
  G1->addWidget(seFrequency);
  btnSingleFreq = new QPushButton(U("Построить"), GroupBox1);
  G1->addWidget(btnSingleFreq);
  V->addWidget(GroupBox1);

  GroupBox2 = new QGroupBox(U("Дин. жесткость, демпф., фаза, амплитуда"), this);
  GroupBox2->setToolTip(
      U("Динамичаскяа жесткость: K\r\nЭквивалентное демпфирование: C\r\nСдвиг фазы (угол "
        "демпфирования, градусы): delta\r\nАмплитуда отклика: F"));
  auto* G2 = new QHBoxLayout(GroupBox2);
  seMin = Spin(GroupBox2, 0.1, 0, 1e6);
  seMax = Spin(GroupBox2, 10, 0, 1e6);
  G2->addWidget(seMin);
  G2->addWidget(new QLabel(U("<  Частота  <"), GroupBox2));
  G2->addWidget(seMax);
  rgStiffPhase = new TRadioGroup("", {"K", "C", "delta", "F"}, GroupBox2);
  rgStiffPhase->SetItemIndex(0);
  G2->addWidget(rgStiffPhase);
  btnFreqDep = new QPushButton(U("Построить"), GroupBox2);
  G2->addWidget(btnFreqDep);
  V->addWidget(GroupBox2);
  Button1 = new QPushButton(U("Выйти"), this);
  V->addWidget(Button1);

  // The list is read once, here. Combo box row i stands for Forces[i], and both button handlers
  // rely on that, so neither may be sorted or filtered alone.
  Forces = ModelScalarForces();
  for (const TScalarForceEntry& F : Forces) cbForce->addItem(QString::fromStdString(F.Name));
  if (!Forces.empty()) cbForce->setCurrentIndex(0);
  if (dmSimulation != nullptr) dmSimulation->RegisterWindow(this);

  connect(btnSingleFreq, &QPushButton::clicked, this, [this] { btnSingleFreqClick(); });
  connect(btnFreqDep, &QPushButton::clicked, this, [this] { btnFreqDepClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { CloseHostedWindow(this); });
}

TfAnalysisForm::~TfAnalysisForm() {
  // A graph window that stays open no longer reaches this form.
  for (QPointer<TVXVarGraphs>& W : Windows)
    if (W != nullptr) disconnect(W, nullptr, this, nullptr);
  Windows.clear();
  WindowObjects.clear();
  if (dmSimulation != nullptr) dmSimulation->UnregisterWindow(this);
}

// Raises a count below 2 and writes it back, so the box shows what is used: -5 becomes 2. The box
// allows one decimal, and 2.5 is rounded to 3.
int TfAnalysisForm::PointCount() {
  if (seNPoints->value() < 2) seNPoints->setValue(2);
  return int(std::lround(seNPoints->value()));
}

// Returns the oldest window still open, so new curves join earlier ones, and creates one if none
// is left.
TVXVarGraphs* TfAnalysisForm::GraphWindow() {
  // A window pointer turns null when its window is destroyed. Its partner in WindowObjects is
  // erased with it, or the same index would mean different windows.
  while (!Windows.empty() && Windows.front() == nullptr) {
    Windows.erase(Windows.begin());
    WindowObjects.erase(WindowObjects.begin());
  }
  if (!Windows.empty()) return Windows.front();
  TVXVarGraphs* W = nullptr;
  // The main window is asked first; if it is absent or gives no window of the needed kind, a
  // separate top-level one is made that deletes itself on closing.
  if (SimulationForm != nullptr) W = dynamic_cast<TVXVarGraphs*>(SimulationForm->NewGraphWindow());
  if (W == nullptr) {
    W = new TVXDragDropGraphs;
    W->setAttribute(Qt::WA_DeleteOnClose);
    W->show();
  }
  // A widget says it is destroyed while its own classes are already gone:
  // it is known from here on by its object pointer only.
  QObject* const Key = W;
  connect(W, &QObject::destroyed, this, [this, Key] { GraphWindowClosed(Key); });
  Windows.emplace_back(W);
  WindowObjects.push_back(W);
  return W;
}

// Looks the window up by its plain address, as the guarded pointer in Windows may already be null
// by now. Running from the end keeps the indexes still to be visited valid after an erase.
void TfAnalysisForm::GraphWindowClosed(QObject* Window) {
  // Its pointer is not asked of the closing window: the widget is half gone.
  for (size_t i = WindowObjects.size(); i-- > 0;)
    if (WindowObjects[i] == Window) {
      WindowObjects.erase(WindowObjects.begin() + std::ptrdiff_t(i));
      Windows.erase(Windows.begin() + std::ptrdiff_t(i));
    }
  if (dmSimulation != nullptr) dmSimulation->UnregisterWindow(static_cast<QWidget*>(Window));
}

void TfAnalysisForm::btnSingleFreqClick() {
  const int i = cbForce->currentIndex();
  // With no force laws the combo box has index -1, and the click does nothing.
  if (i < 0 || size_t(i) >= Forces.size()) return;
  const int N = PointCount();
  // The length of F carries the number of points into the calculation; X and V go in empty and
  // come back as possible abscissas. With "v" chosen the force is drawn over velocity instead of
  // displacement.
  std::vector<float> F(static_cast<size_t>(N)), X, V;
  HysteresisLoop(*Forces[size_t(i)].Law, F, X, seFrequency->value(), seX0->value(),
                 seAmplitude->value(), V);
  TVXVarGraphs* W = GraphWindow();
  W->BeginUpdate();
  W->AddArrays(rgXV->ItemIndex() == 1 ? V : X, F, Forces[size_t(i)].Name, 0, true, false, 0);
  W->FullView();
  W->EndUpdate();
  W->raise();
}

void TfAnalysisForm::btnFreqDepClick() {
  const int i = cbForce->currentIndex();
  if (i < 0 || size_t(i) >= Forces.size()) return;
  const int N = PointCount();
  const int Kind = rgStiffPhase->ItemIndex();
  // R is sized to the point count, while Phase and Freq are left for the call to fill.
  std::vector<float> R(static_cast<size_t>(N)), Phase, Freq;
  EquivalentLinearization(*Forces[size_t(i)].Law, R, Phase, seMin->value(), seMax->value(),
                          seX0->value(), seAmplitude->value(), Freq, Kind);
  TVXVarGraphs* W = GraphWindow();
  W->BeginUpdate();
  // Kind follows the order K, C, delta, F of the radio group. Item 2, the phase shift, is drawn
  // from Phase; the other three come from R, whose content depends on the Kind passed to the
  // calculation. Reordering the items would break this.
  W->AddArrays(Freq, Kind == 2 ? Phase : R, Forces[size_t(i)].Name, 0, true, false, 0);
  W->FullView();
  W->EndUpdate();
  W->raise();
}
