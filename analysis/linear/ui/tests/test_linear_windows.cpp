// The windows of the linear analysis on two models whose libraries vxinput
// derives and g++ builds: a double pendulum of equal point masses and a
// block on a vertical slide held by a spring and a damper, with a probe
// force element of its own. Everything is checked against closed forms:
// the pendulum's eigenfrequencies, the oscillator's roots and damping
// ratio over a range of its damping, its static deflection m g / k over a
// range of its stiffness, its critical speed, and the probe's hysteresis
// loop and equivalent linear element.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "analysis/linear/ui/FrequencyFrm.h"
#include "analysis/linear/ui/LinForm.h"
#include "analysis/linear/ui/LinRailway.h"
#include "analysis/linear/ui/LinearWindows.h"
#include "analysis/linear/ui/ParLimitsFrm.h"
#include "analysis/linear/ui/RootForm.h"
#include "analysis/linear/ui/fAnalysisForm.h"
#include "apps/common/ui/ElemListFrm.h"
#include "apps/common/ui/ListForm.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"
#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "model/Contacts.h"
#include "model/VXObject.h"
#include "platform/KeyBuffer.h"
#include "platform/Messages.h"
#include "platform/ui/tests/RealEvents.h"
#include "platform/ui/tests/UiTestApp.h"
#include "railway/RailwayConfig.h"
#include "railway/RailwayRun.h"
#include "railway/tests/RailModelSupport.h"
#include "sim/analysis/Equilibrium.h"
#include "sim/analysis/LinearAnalysis.h"
#include "sim/analysis/tests/LinearTestModels.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBodies.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/shell/CustomControlPanel.h"
#include "sim/shell/ModelSession.h"
#include "sim/shell/ui/ControlPanelForms.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/ui/RadioGroup.h"
#include "sim/variables/VariableInfo.h"
#include "sim/varmodel/VariableLists.h"
#include "sim/varmodel/VariableServices.h"

namespace fs = std::filesystem;

namespace {

constexpr double G = 9.81;
constexpr double L = 0.8;  // the pendulum's lengths
constexpr double Mass = 2, K = 8, C = 0.4;

// Two point masses 1 on hinges about y, each 0.8 below its hinge.
const char* const DoublePendulum = DoublePendulumModel;

// A block of mass m on a vertical slide, a spring k and a damper c = p - v0
// to the ground, gravity down; the probe (-kb x - cb v) is idle while kb
// and cb are 0.
const std::string Oscillator = SlideOscillatorModel(
    "  cnst=(m, 2);\n  cnst=(k, 8);\n  cnst=(v0, 0, \"speed\");\n"
    "  cnst=(p, 0.4);\n  cnst=(c, p-v0);\n  cnst=(kb, 0);\n  cnst=(cb, 0);\n",
    "m",
    "with bfrc; name=\"probe\"; type=expression; bd1=\"Base0\"; bd2=\"block\"; \n"
    "  ro1z=1; \n  expression=-kb*x-cb*v; \n");

double Cell(QTableWidget* G, int r, int c) {
  const QTableWidgetItem* I = G->item(r, c);
  return I ? I->text().toDouble() : NAN;
}
QString CellText(QTableWidget* G, int r, int c) {
  const QTableWidgetItem* I = G->item(r, c);
  return I ? I->text() : QString();
}

std::string ReadAll(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// The texts of the boxes answered since the last call.
std::vector<std::string> Boxes() {
  std::vector<std::string> T;
  for (const TMessageBoxRequest& R : TakeSilentMessages()) T.push_back(R.Text);
  return T;
}

class LinearWindowsTest : public RunBindingTest {
 protected:
  static void SetUpTestSuite() {
    Models = std::make_unique<TTempFolder>();
    GenerateModelLibrary(Models->Path / "double", DoublePendulum);
    GenerateModelLibrary(Models->Path / "oscillator", Oscillator);
  }
  static void TearDownTestSuite() { Models.reset(); }

  void SetUp() override {
    RunBindingTest::SetUp();
    EnsureWidgetApp();
    InstallLinearAnalysis();
    InstallLinearAnalysisWindows();
    InstallVariableServices();
    Saved = {EqRelaxation, EqDXStep, EqError, double(EqNMaxIteration)};
    SavedBreak = EqBreakBySingularJacobian;
    TakeSilentMessages();
    TKeyBuffer::Instance().Clear();
  }
  void TearDown() override {
    Form.reset();
    FreeLinearizedMatrices();
    MainObject.CloseModel();
    EqRelaxation = Saved[0];
    EqDXStep = Saved[1];
    EqError = Saved[2];
    EqNMaxIteration = int32_t(Saved[3]);
    EqBreakBySingularJacobian = SavedBreak;
    TKeyBuffer::Instance().Clear();
    RunBindingTest::TearDown();
  }
  TSimSubsystem& Open(const std::string& Name) {
    EXPECT_TRUE(fs::exists(Models->Path / Name / "VxTask.so"));
    EXPECT_TRUE(MainObject.OpenModelFolder(Models->Path / Name));
    EXPECT_EQ(SubsystemCount, 1);
    return *SimSubsystems[1];
  }
  static TIdentifier* Ident(const std::string& Name) {
    return MainObject.Model()->Identifiers->FindByName(Name);
  }
  // The identifier set and passed to the library.
  static void SetIdent(const std::string& Name, double Value) {
    Ident(Name)->SetValue(Value);
    IdentifiersChanged();
  }
  TLinForm& NewForm() {
    Form = std::make_unique<TLinForm>();
    return *Form;
  }
  // The parameter range of a study: the identifier Id from Left to Right
  // in N points.
  static void SetRange(TLinForm& F, const char* Id, double Left, double Right, int32_t N) {
    F.ParLimits->SetIdentifier(Ident(Id));
    F.ParLimits->SetLeftLimit(Left);
    F.ParLimits->SetRightLimit(Right);
    F.ParLimits->SetPointCount(N);
  }
  // The main window shown (Wide: at 1024 x 700) with the model Name opened
  // through its open path.
  static bool OpenInMain(TSimulationForm& F, const fs::path& Folder, bool Wide = false) {
    F.show();
    if (Wide) F.resize(1024, 700);
    return F.OpenObject(Folder.string(), false, false);
  }
  // The linear analysis window the main window's command opens; the boxes
  // said so far are taken.
  static TLinForm* OpenLinearAnalysis(TSimulationForm& F) {
    F.Item("miLinearAnalysis")->trigger();
    QApplication::processEvents();
    Boxes();
    return LinForm;
  }
  // The force-element analysis window the main window's command opens in
  // its area.
  static TfAnalysisForm* OpenForceAnalysis(TSimulationForm& F) {
    F.Item("mifAnalysis")->trigger();
    for (QMdiSubWindow* S : F.MdiArea->subWindowList())
      if (auto* A = dynamic_cast<TfAnalysisForm*>(S->widget())) return A;
    return nullptr;
  }
  // The linear analysis window closed, then the main window.
  static void CloseBoth(TSimulationForm& F, QWidget* L) {
    ASSERT_TRUE(L->close());
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(F.close());
  }
  // The force-element analysis's graphs deleted, "Выйти" clicked, then the
  // main window closed.
  static void ExitForceAnalysis(TSimulationForm& F, TfAnalysisForm* W) {
    for (QPointer<TVXVarGraphs>& G : W->Windows) delete G.data();
    W->Button1->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(F.close());
  }

  static std::unique_ptr<TTempFolder> Models;
  std::unique_ptr<TLinForm> Form;
  std::vector<double> Saved;
  bool SavedBreak = false;
};
std::unique_ptr<TTempFolder> LinearWindowsTest::Models;

// The two swinging modes of a double pendulum of equal masses and lengths:
// w^2 = (g / l)(2 -+ sqrt 2), shown in hertz in the "Re" column; an
// inverted pendulum (gravity up) shows its rates in "Im".
TEST_F(LinearWindowsTest, FrequencyPageShowsTheDoublePendulumsEigenfrequencies) {
  Open("double");
  TLinForm& F = NewForm();
  F.PageControlChange(F.PageControl->indexOf(F.tsFrequencies));
  TFrequencyFrm& Fr = *F.FrequencyFrm;
  ASSERT_EQ(Fr.N, 2);
  QTableWidget* Grid = Fr.FreqGrid;
  EXPECT_EQ(CellText(Grid, 0, 1), "Re");
  EXPECT_EQ(CellText(Grid, 0, 2), "Im");
  for (int r = 1; r <= 2; ++r) {
    const double w = std::sqrt(G / L * (2 + (r == 1 ? -1 : 1) * std::sqrt(2.0)));
    EXPECT_NEAR(Cell(Grid, r, 1) / (w / (2 * M_PI)), 1.0, 1e-5) << r;
    EXPECT_TRUE(CellText(Grid, r, 2).isEmpty());
    EXPECT_EQ(CellText(Grid, r, 0), QString::number(r));
  }
  // A state the model cannot evaluate: text 121, back to the equilibrium
  // page.
  Boxes();
  const std::vector<double> Q0 = SimSubsystems[1]->Coords;
  SimSubsystems[1]->Coords[0] = NAN;
  F.PageControl->setCurrentWidget(F.tsFrequencies);
  F.PageControl->setCurrentWidget(F.tsInitials);
  F.PageControl->setCurrentWidget(F.tsFrequencies);
  EXPECT_EQ(F.PageControl->currentWidget(), F.tsSteadyCalc);
  const std::vector<std::string> B = Boxes();
  ASSERT_FALSE(B.empty());
  EXPECT_EQ(B.back(), LoadString(121));
  SimSubsystems[1]->Coords = Q0;
  // No scalar force element: the force-analysis command opens nothing.
  auto Forms = [] {
    int n = 0;
    for (QWidget* W : QApplication::topLevelWidgets())
      if (dynamic_cast<TfAnalysisForm*>(W) != nullptr) ++n;
    return n;
  };
  SimulationCommandHooks.ForceAnalysis();
  EXPECT_EQ(Forms(), 0);
  // Upside down: both directions unstable, their rates under "Im".
  SimSubsystems[1]->Coords[0] = M_PI;
  SimSubsystems[1]->Coords[1] = 0.01;
  ASSERT_TRUE(Fr.Compute());
  for (int r = 1; r <= 2; ++r) {
    EXPECT_TRUE(CellText(Grid, r, 1).isEmpty()) << r;
    EXPECT_GT(Cell(Grid, r, 2), 0) << r;
  }
  const double Rates[] = {std::sqrt(G / L * (2 + std::sqrt(2.0))),
                          std::sqrt(G / L * (2 - std::sqrt(2.0)))};
  EXPECT_NEAR(Cell(Grid, 1, 2) / (Rates[0] / (2 * M_PI)), 1.0, 1e-5);
  EXPECT_NEAR(Cell(Grid, 2, 2) / (Rates[1] / (2 * M_PI)), 1.0, 1e-5);
}

// The roots of m x'' + c x' + k x = 0, and as damped frequency and damping
// ratio: Omega = Im / 2 pi, Beta(%) = 100 c / (2 sqrt(k m)).
TEST_F(LinearWindowsTest, RootsPageShowsTheDampedOscillatorsRootsAndDampingRatio) {
  Open("oscillator");
  TLinForm& F = NewForm();
  TFrequencyFrm& Fr = *F.FrequencyFrm;
  Fr.rgOption->SetItemIndex(1);
  Fr.rgOptionClick();
  ASSERT_EQ(Fr.Mode, 1);
  ASSERT_EQ(Fr.N, 2);
  const double Sigma = -C / (2 * Mass), Omega = std::sqrt(K / Mass - Sigma * Sigma);
  QTableWidget* Grid = Fr.FreqGrid;
  for (int r = 1; r <= 2; ++r) {
    EXPECT_NEAR(Cell(Grid, r, 1) / Sigma, 1.0, 1e-5);
    EXPECT_NEAR(std::fabs(Cell(Grid, r, 2)) / Omega, 1.0, 1e-5);
  }
  EXPECT_GT(Cell(Grid, 1, 2), 0);  // the positive imaginary part first
  Fr.PopupMenuPopup();
  EXPECT_TRUE(Fr.miDampingRatio->isVisible());
  Fr.miDampingRatioClick();
  EXPECT_TRUE(Fr.miDampingRatio->isChecked());
  EXPECT_EQ(CellText(Grid, 0, 1), "Omega");
  EXPECT_EQ(CellText(Grid, 0, 2), "Beta(%)");
  const double Beta = 100 * C / (2 * std::sqrt(K * Mass));
  EXPECT_NEAR(Cell(Grid, 1, 1), Omega / (2 * M_PI), 1e-5);
  EXPECT_NEAR(Cell(Grid, 2, 1), -Omega / (2 * M_PI), 1e-5);
  EXPECT_NEAR(Cell(Grid, 1, 2), Beta, 1e-4);
  EXPECT_NEAR(Cell(Grid, 2, 2), Beta, 1e-4);
  // Back to the undamped frequency: sqrt(k / m) / 2 pi.
  Fr.rgOption->SetItemIndex(0);
  Fr.rgOptionClick();
  ASSERT_EQ(Fr.N, 1);
  EXPECT_NEAR(Cell(Grid, 1, 1), std::sqrt(K / Mass) / (2 * M_PI), 1e-6);
  Fr.PopupMenuPopup();
  EXPECT_FALSE(Fr.miDampingRatio->isVisible());
}

// The damping-ratio view orders the rows by |Im| (a zero root and a real
// root first, then the pair side by side) and shows "0" for a zero root.
TEST_F(LinearWindowsTest, DampingRatioViewOrdersRootsByDampedFrequency) {
  TFrequencyFrm Fr;
  Fr.Mode = 1;
  Fr.N = 4;
  const double Re[] = {-0.5, -0.5, 0, -3}, Im[] = {10, -10, 0, 0};
  CreateVector(Fr.Re, 4);
  CreateVector(Fr.Im, 4);
  for (int i = 0; i < 4; ++i) {
    VectorData(Fr.Re)[i] = Re[i];
    VectorData(Fr.Im)[i] = Im[i];
  }
  Fr.SetDampingRatioView(true);
  EXPECT_EQ(Fr.RowOrder, (std::vector<int32_t>{2, 3, 0, 1}));
  QTableWidget* Grid = Fr.FreqGrid;
  EXPECT_EQ(CellText(Grid, 1, 1), "0");
  EXPECT_EQ(CellText(Grid, 1, 2), "0");
  EXPECT_NEAR(Cell(Grid, 2, 2), 100, 1e-9);  // a real decaying root
  EXPECT_NEAR(Cell(Grid, 3, 1), 1.59155, 1e-5);
  EXPECT_NEAR(Cell(Grid, 4, 1), -1.59155, 1e-5);
  EXPECT_NEAR(Cell(Grid, 3, 2), 4.99376, 1e-5);
  EXPECT_NEAR(Cell(Grid, 4, 2), 4.99376, 1e-5);
  // The selected row names the root behind it.
  Fr.FreqGrid->setCurrentCell(3, 0);
  EXPECT_EQ(Fr.SelectedMode(), 1);
}

// The frequency file, byte for byte, in both modes; the clipboard text; a
// file that cannot be written leaves the old one alone.
TEST_F(LinearWindowsTest, FrequencyFileAndClipboardText) {
  const struct {
    double X;
    const char* Text;
  } Numbers[] = {{12.5, " 1.25000000000000E+0001"},
                 {-0.5, "-5.00000000000000E-0001"},
                 {0, " 0.00000000000000E+0000"},
                 {1e-300, " 1.00000000000000E-0300"},
                 {-123456.789, "-1.23456789000000E+0005"}};
  for (const auto& N : Numbers) EXPECT_EQ(FrequencyNumber(N.X), N.Text) << N.X;

  TFrequencyFrm Fr;
  Fr.Mode = 1;
  Fr.N = 2;
  CreateVector(Fr.Re, 2);
  CreateVector(Fr.Im, 2);
  VectorData(Fr.Re)[0] = 12.5;
  VectorData(Fr.Re)[1] = -0.5;
  VectorData(Fr.Im)[0] = 10;
  VectorData(Fr.Im)[1] = 0;
  const fs::path File = Temp.Path / "roots.txt";
  ASSERT_TRUE(Fr.WriteFrequencyFile(File));
  EXPECT_EQ(ReadAll(File), LoadString(125) +
                               "\r\n"
                               "  1   1.25000000000000E+0001   1.00000000000000E+0001\r\n"
                               "  2  -5.00000000000000E-0001   0.00000000000000E+0000\r\n");
  EXPECT_EQ(Fr.ClipboardText(), "12.5  10\n\r-0.5  0\n\r");
  // Undamped: the frequencies in hertz.
  Fr.Mode = 0;
  VectorData(Fr.Re)[0] = 2 * M_PI * 4;
  VectorData(Fr.Re)[1] = 2 * M_PI * 0.25;
  ASSERT_TRUE(Fr.WriteFrequencyFile(File));
  EXPECT_EQ(ReadAll(File), LoadString(124) +
                               "\r\n"
                               "  1   4.00000000000000E+0000\r\n"
                               "  2   2.50000000000000E-0001\r\n");
  // A folder in the way of the file: reported, nothing replaced.
  const std::string Before = ReadAll(File);
  fs::create_directories(Temp.Path / "dir.txt");
  EXPECT_FALSE(Fr.WriteFrequencyFile(Temp.Path / "dir.txt"));
  EXPECT_TRUE(fs::is_directory(Temp.Path / "dir.txt"));
  EXPECT_EQ(ReadAll(File), Before);
  EXPECT_FALSE(MessageLog->empty());
}

// The root locus of the damped oscillator over c = 0 .. 2 * 2 sqrt(k m) in
// 11 points: a complex pair up to critical damping (c = 8, a double root),
// real pairs beyond; the identifier gets its value back.
TEST_F(LinearWindowsTest, RootLocusOfTheDampedOscillatorAgainstItsDamping) {
  Open("oscillator");
  TLinForm& F = NewForm();
  ASSERT_NE(F.RootForm, nullptr);
  TRootForm& R = *F.RootForm;
  F.PageControlChange(F.PageControl->indexOf(F.tsRootLocus));
  EXPECT_EQ(R.n, 1);
  const double Crit = 2 * std::sqrt(K * Mass);
  SetRange(F, "p", 0, 2 * Crit, 11);
  R.rgRootType->SetItemIndex(1);
  R.rgRootTypeClick();
  R.btnRootRunClick();
  ASSERT_EQ(R.RowsDone, 11);
  ASSERT_NE(R.GraphWindow, nullptr);
  EXPECT_TRUE(R.btnAuto->isEnabled());
  for (int i = 1; i <= 11; ++i) {
    const double c = 2 * Crit * (i - 1) / 10;
    const std::complex<double> D = std::sqrt(std::complex<double>(c * c - 4 * Mass * K));
    std::vector<std::complex<double>> Want = {(-c + D) / (2 * Mass), (-c - D) / (2 * Mass)};
    std::vector<std::complex<double>> Got = {
        {MatrixRows(R.ReTable)[i - 1][0], MatrixRows(R.ImTable)[i - 1][0]},
        {MatrixRows(R.ReTable)[i - 1][1], MatrixRows(R.ImTable)[i - 1][1]}};
    auto Less = [](auto a, auto b) {
      return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
    };
    std::sort(Want.begin(), Want.end(), Less);
    std::sort(Got.begin(), Got.end(), Less);
    const double Tol = i == 6 ? 1e-4 : 1e-6;
    for (int j = 0; j < 2; ++j)
      EXPECT_LT(std::abs(Got[size_t(j)] - Want[size_t(j)]), Tol * std::abs(Want[size_t(j)]))
          << "step " << i << " root " << j;
  }
  EXPECT_DOUBLE_EQ(Ident("p")->GetValue(), C);
  // One curve of 2 x 11 points.
  ASSERT_EQ(R.GraphWindow->VariableCount(), 1);
  EXPECT_EQ(R.GraphWindow->GetVariable(0)->Curve->Count(), 22);
  // The marker steps along the locus: row 1 + 3, its roots on the marker.
  R.seManualStep->setValue(3);
  R.btnStepWiseClick();
  ASSERT_NE(R.Marker, nullptr);
  EXPECT_EQ(R.StepPosition, 4);
  EXPECT_FLOAT_EQ((*R.Marker->Curve->XValues)[0], float(MatrixRows(R.ReTable)[3][0]));
  EXPECT_FLOAT_EQ((*R.Marker->Curve->YValues)[1], float(MatrixRows(R.ImTable)[3][1]));
  // Past the last row the position wraps.
  R.seManualStep->setValue(9);
  R.btnStepWiseClick();
  EXPECT_EQ(R.StepPosition, 2);
  // The automatic animation runs until the graph window is closed.
  R.TrackBar->setValue(R.TrackBar->maximum());
  EXPECT_EQ(R.DelayFactor, 1);
  QTimer::singleShot(100, R.GraphWindow.data(), [&R] { delete R.GraphWindow.data(); });
  R.btnAutoClick();
  EXPECT_FALSE(R.Animating);
  EXPECT_EQ(R.btnAuto->text().toStdString(), LoadString(92));
  EXPECT_EQ(R.GraphWindow, nullptr);
  EXPECT_EQ(R.Marker, nullptr);
  EXPECT_FALSE(R.btnAuto->isEnabled());
  // A new run: a new window; closing it ends the marker's life with it.
  R.btnRootRunClick();
  ASSERT_NE(R.GraphWindow, nullptr);
  R.btnStepWiseClick();
  ASSERT_NE(R.Marker, nullptr);
  delete R.GraphWindow.data();
  EXPECT_EQ(R.GraphWindow, nullptr);
  EXPECT_EQ(R.Marker, nullptr);
  EXPECT_FALSE(R.btnAuto->isEnabled());
  EXPECT_FALSE(R.btnStepWise->isEnabled());
  R.btnStepWiseClick();  // nothing to move, nothing freed twice

  // A run that fails on its way (the mass reaches 0 at step 3): no graph,
  // rows 3 on zero, and the mass back at its value from before the run.
  SetRange(F, "m", 2, 0, 3);
  R.btnRootRunClick();
  EXPECT_EQ(R.GraphWindow, nullptr);
  EXPECT_FALSE(R.btnAuto->isEnabled());
  EXPECT_EQ(R.RowsDone, 2);
  EXPECT_EQ(MatrixRows(R.ReTable)[2][0], 0.0);
  EXPECT_DOUBLE_EQ(Ident("m")->GetValue(), Mass);
  EXPECT_EQ(AnalysisMode, 0);
  EXPECT_FALSE(F.Busy);
}

// Frequencies against k: sqrt(k / m); a cancel before step 4 keeps steps
// 1..3; draw type 1 adds the curves of the next run; the input errors
// leave the tables as they were.
TEST_F(LinearWindowsTest, FrequencyLocusCancelDrawTypesAndInputErrors) {
  Open("oscillator");
  TLinForm& F = NewForm();
  TRootForm& R = *F.RootForm;
  F.PageControlChange(F.PageControl->indexOf(F.tsRootLocus));
  // No identifier chosen: 87.
  R.btnRootRunClick();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{LoadString(87)}));
  SetRange(F, "k", 4, 40, 10);
  R.edListOfFreq->setText("1");
  R.rgDrawType->SetItemIndex(1);
  R.rgDrawTypeClick();
  R.btnRootRunClick();
  ASSERT_EQ(R.RowsDone, 10);
  for (int i = 1; i <= 10; ++i)
    EXPECT_NEAR(MatrixRows(R.ReTable)[i - 1][0] / std::sqrt((4 + 4 * (i - 1)) / Mass), 1.0, 1e-6)
        << i;
  EXPECT_DOUBLE_EQ(Ident("k")->GetValue(), K);
  ASSERT_NE(R.GraphWindow, nullptr);
  TVXDragDropGraphs* W = R.GraphWindow;
  EXPECT_EQ(W->VariableCount(), 1);
  EXPECT_EQ(W->GetVariable(0)->GetColor(), LinearGraphColors[1]);

  // A key during step 3, answered Yes: the run ends after it, in the same
  // window (draw type 1) as a second curve.
  R.OnStep = [](int32_t Step) {
    if (Step == 3) {
      TKeyBuffer::Instance().PushKey(Qt::Key_Escape, true);
      QueueSilentAnswer(mrYes);
    }
  };
  R.btnRootRunClick();
  R.OnStep = nullptr;
  EXPECT_EQ(R.RowsDone, 3);
  ASSERT_EQ(R.GraphWindow, W);
  ASSERT_EQ(W->VariableCount(), 2);
  EXPECT_EQ(W->GetVariable(1)->Curve->Count(), 3);
  EXPECT_DOUBLE_EQ(Ident("k")->GetValue(), K);
  Boxes();

  // The bad inputs: the tables stay as they are.
  const std::vector<double> Before = {MatrixRows(R.ReTable)[0][0], MatrixRows(R.ReTable)[2][0]};
  const struct {
    const char* List;
    double Left, Right;
    int32_t Text;
  } Bad[] = {{"0", 4, 40, 81},
             {"2", 4, 40, 81},
             {"1-", 4, 40, 81},
             {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 4, 40, 82},
             {"1", 5, 5, 83}};
  for (const auto& B : Bad) {
    R.edListOfFreq->setText(B.List);
    F.ParLimits->SetLeftLimit(B.Left);
    F.ParLimits->SetRightLimit(B.Right);
    R.btnRootRunClick();
    const std::string Want = B.Text == 82 ? FormatText(LoadString(82), {"15"}) : LoadString(B.Text);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Want})) << B.List;
    EXPECT_EQ(MatrixRows(R.ReTable)[0][0], Before[0]);
    EXPECT_EQ(MatrixRows(R.ReTable)[2][0], Before[1]);
    EXPECT_EQ(W->VariableCount(), 2);
  }
  // A point count of 1 becomes 2; "1,1" is the frequency 1 once.
  F.ParLimits->SetLeftLimit(4);
  F.ParLimits->SetRightLimit(40);
  F.ParLimits->SetPointCount(1);
  R.edListOfFreq->setText("1,1");
  R.btnRootRunClick();
  EXPECT_EQ(F.ParLimits->N, 2);
  EXPECT_EQ(R.Numbers, (std::vector<int32_t>{1}));
  EXPECT_EQ(R.RowsDone, 2);
}

TEST(ParseIntegerListTest, ListsRangesAndErrors) {
  const struct {
    const char* Text;
    int32_t Max;
    std::vector<int32_t> Values;
    int32_t Err;
  } Cases[] = {
      {"1, 3-5", 15, {1, 3, 4, 5}, 0},
      {"4-2", 15, {4, 3, 2}, 0},
      {"2..-1", 15, {2, 1, 0, -1}, 0},
      {"-3..2", 15, {-3, -2, -1, 0, 1, 2}, 0},
      {"1,2,", 15, {1, 2}, 0},
      {"1,1,2", 15, {1, 1, 2}, 0},
      {" +7 ", 15, {7}, 0},
      {"3-3", 15, {3}, 0},
      {"", 15, {}, 1},
      {"1-", 15, {1}, 1},
      {"-2-4", 15, {-2}, 1},
      {"1-3-5", 15, {1, 2, 3}, 1},
      {"-+1", 15, {}, 1},
      {"1;2", 15, {1}, 1},
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
       15,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
       2},
      {"1-20", 15, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 2},
      {"1", 0, {}, 3},
  };
  for (const auto& C : Cases) {
    std::string S = C.Text;
    std::vector<int32_t> V;
    int32_t Err = -1, Count = -1;
    ParseIntegerList(S, V, C.Max, Err, Count);
    EXPECT_EQ(Err, C.Err) << C.Text;
    EXPECT_EQ(V, C.Values) << C.Text;
    EXPECT_EQ(Count, int32_t(C.Values.size())) << C.Text;
  }
  // 32767 is the largest number; the digit that would pass it ends it.
  std::string S = "327670";
  std::vector<int32_t> V;
  int32_t Err = 0, Count = 0;
  ParseIntegerList(S, V, 15, Err, Count);
  EXPECT_EQ(Err, 1);
  EXPECT_EQ(V, (std::vector<int32_t>{32767}));
}

// The equilibrium study over k: the deflection m g / k at every point and
// the steady parameter carrying k; a cancel at point 3 keeps points 1-2
// and, with chkStore off, gives k and the start state back.
TEST_F(LinearWindowsTest, EquilibriumStudyOverTheStiffness) {
  TSimSubsystem& S = Open("oscillator");
  TLinForm& F = NewForm();
  SetRange(F, "k", 100, 1000, 10);
  F.ParLimits->chkStore->setChecked(true);
  std::vector<double> Ks, Qs, Steady;
  // A trajectory window that shows a picked body's information: not while
  // the study runs, again after it.
  TIntTrajectoryWindow T;
  int Picks = 0;
  T.SetOnElementPick([&](TBasicElement*) { ++Picks; });
  std::vector<bool> PickDuring;
  F.OnPointDone = [&](int32_t) {
    Ks.push_back(Ident("k")->GetValue());
    Qs.push_back(S.Coords[0]);
    Steady.push_back(SteadyParamValue());
    PickDuring.push_back(bool(T.OnElementPick));
  };
  // A graph window of the slide's coordinate against "SteadyParam" (which
  // becomes the abscissa when it is dropped).
  TVXDragDropGraphs W;
  W.AddDroppedVariable(*F.ParLimits->SteadyParam);
  auto* Q = new TCustomGraphVar;
  auto* Info = new TVariableInfo;
  Info->Kind = vkCoordinate;
  Info->IElem = 1;
  Info->Index = 1;
  Info->Name = "q";
  Q->SetInfo(Info);
  AttachVariableHandlers(*Q);
  W.AddVariable(Q, true);
  RegisterGraphWindow(&W);
  S.Coords[0] = 0.1;
  F.btnSteadyStartClick();
  UnregisterGraphWindow(&W);
  ASSERT_EQ(W.VariableCount(), 2);
  const TGraphCurve& Abscissa = *W.GetVariable(0)->Curve;
  ASSERT_TRUE(Abscissa.IsAbscissa());
  ASSERT_EQ(Abscissa.Count(), 10);
  ASSERT_EQ(Q->Curve->Count(), 10);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_FLOAT_EQ((*Abscissa.YValues)[i], float(100 + 100 * i));
    EXPECT_FLOAT_EQ((*Q->Curve->YValues)[i], float(-Mass * G / (100 + 100 * double(i))));
  }
  if (const char* Env = std::getenv("VX_SCREENS_DIR"); Env && *Env) {
    W.resize(560, 380);
    W.show();
    W.FullView();
    QApplication::processEvents();
    SaveScreen(W, "linear_equilibrium_study.png", true);
  }
  ASSERT_EQ(Qs.size(), 10u);
  EXPECT_EQ(PickDuring, std::vector<bool>(10, false));
  ASSERT_TRUE(bool(T.OnElementPick));
  T.OnElementPick(nullptr);
  EXPECT_EQ(Picks, 1);
  for (size_t i = 0; i < 10; ++i) {
    const double k = 100 + 100 * double(i);
    EXPECT_NEAR(Ks[i], k, 1e-9);
    EXPECT_NEAR(Steady[i], k, 1e-9);
    EXPECT_NEAR(Qs[i], -Mass * G / k, 1e-9) << i;
  }
  // Kept: the last point's state and k.
  EXPECT_NEAR(S.Coords[0], -Mass * G / 1000, 1e-9);
  EXPECT_DOUBLE_EQ(Ident("k")->GetValue(), 1000);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{LoadString(95)}));
  EXPECT_EQ(F.lbProcess->text().toStdString(), LoadString(95));
  EXPECT_EQ(AnalysisMode, 0);

  // A key after point 2, answered OK at point 3: points 1 and 2 remain;
  // chkStore off puts k and the state from before the run back.
  SetIdent("k", K);
  F.ParLimits->chkStore->setChecked(false);
  S.Coords[0] = 0.1;
  Qs.clear();
  F.OnPointDone = [&](int32_t Point) {
    Qs.push_back(S.Coords[0]);
    if (Point == 1) {
      TKeyBuffer::Instance().PushKey(Qt::Key_Escape, true);
      QueueSilentAnswer(mrOk);
    }
  };
  F.btnSteadyStartClick();
  EXPECT_EQ(Qs.size(), 2u);
  EXPECT_DOUBLE_EQ(Ident("k")->GetValue(), K);
  EXPECT_EQ(S.Coords[0], 0.1);
  EXPECT_TRUE(F.btnSteadyStart->isEnabled());
}

// A single equilibrium: text 94, no study; with chkStore off the state from
// before the run comes back (it is saved at the start of every run). A
// failing point of a study puts the state after the first equilibrium back
// and ends the study.
TEST_F(LinearWindowsTest, SingleEquilibriumAndAFailingStudyPoint) {
  TSimSubsystem& S = Open("oscillator");
  TLinForm& F = NewForm();
  S.Coords[0] = 0.1;
  F.ParLimits->chkStore->setChecked(true);
  F.btnSteadyStartClick();
  EXPECT_NEAR(S.Coords[0], -Mass * G / K, 1e-9);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{LoadString(94)}));
  S.Coords[0] = 0.1;
  F.ParLimits->chkStore->setChecked(false);
  F.btnSteadyStartClick();
  EXPECT_EQ(S.Coords[0], 0.1);
  Boxes();

  // k = 100, 0, -100: the search fails at k = 0 (a singular Jacobian).
  F.chkBreakBySingularJacobian->setChecked(true);
  EXPECT_TRUE(EqBreakBySingularJacobian);
  SetRange(F, "k", 100, -100, 3);
  F.ParLimits->chkStore->setChecked(true);
  int32_t Points = 0;
  F.OnPointDone = [&](int32_t) { ++Points; };
  S.Coords[0] = 0.1;
  F.btnSteadyStartClick();
  EXPECT_EQ(Points, 1);
  // The state after the first equilibrium, at the k from before the run.
  EXPECT_NEAR(S.Coords[0], -Mass * G / K, 1e-9);
}

// The parameter-range frame: the picked identifier with its path and
// value, the point count rounded, the linked identifiers that follow only
// when there are two or more of them.
TEST_F(LinearWindowsTest, ParameterRangeFrameAndLinkedIdentifiers) {
  Open("oscillator");
  TParLimitsFrm P;
  P.IdentifierSelected(Ident("k"), "oscillator");
  EXPECT_EQ(P.ceIdentifier->text(), "oscillator.k");
  EXPECT_EQ(P.Identifier, Ident("k"));
  EXPECT_EQ(P.Left, K);
  EXPECT_EQ(P.ceRightLimit->text(), "8");
  EXPECT_EQ(P.ceIdentifier->toolTip().toStdString(), LoadString(112) + "\n\rk (8)");
  // Defined once in the model: no linked list.
  EXPECT_TRUE(P.Linked.empty());
  EXPECT_EQ(P.PanelForList->maximumWidth(), 1);
  P.senPoints->setValue(7.6);
  P.GetProcessDataExit();
  EXPECT_EQ(P.N, 8);
  P.ceLeftLimit->setText("2.5");
  P.GetProcessDataExit();
  EXPECT_EQ(P.Left, 2.5);

  // Two identifiers of the same name elsewhere, both checked, follow the
  // chosen one; a single checked one does not.
  TIdentifierList Other(nullptr);
  TIdentifier* A = Other.AddIdentifier("k", true, 1, true, "");
  TIdentifier* B = Other.AddIdentifier("k2", true, 2, true, "");
  auto Link = [&](std::vector<TIdentifier*> Ids) {
    P.LinkedList->clear();
    P.Linked = Ids;
    for (TIdentifier* I : Ids) {
      auto* Item = new QListWidgetItem(QString::fromStdString(I->Name), P.LinkedList);
      Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
      Item->setCheckState(Qt::Checked);
    }
  };
  Link({A});
  Ident("k")->SetValue(30);
  P.ApplyToLinkedIdentifiers();
  EXPECT_EQ(A->GetValue(), 1);
  Link({A, B});
  P.LinkedList->item(1)->setCheckState(Qt::Unchecked);
  P.ApplyToLinkedIdentifiers();
  EXPECT_EQ(A->GetValue(), 30);
  EXPECT_EQ(B->GetValue(), 2);
  // The same identifier again keeps the list and its marks.
  P.SetIdentifier(Ident("k"));
  EXPECT_EQ(P.LinkedList->count(), 2);
  EXPECT_EQ(P.LinkedList->item(0)->checkState(), Qt::Checked);
  // The library reads the chosen value: the equilibrium at k = 30.
  ASSERT_TRUE(CalcEquilibrium(1, false, false, false, nullptr, false, true));
  EXPECT_NEAR(SimSubsystems[1]->Coords[0], -Mass * G / 30, 1e-9);
}

// The settings of the search: clamped as they are entered.
TEST_F(LinearWindowsTest, EquilibriumSettingsAreClamped) {
  Open("oscillator");
  TLinForm& F = NewForm();
  const struct {
    QLineEdit* Edit;
    const char* Text;
    double* Target;
    double Want;
  } Cases[] = {
      {F.edRelaxation, "5", &EqRelaxation, 1},     {F.edRelaxation, "0.001", &EqRelaxation, 0.01},
      {F.edRelaxation, "0.5", &EqRelaxation, 0.5}, {F.ceError, "0", &EqError, 1e-20},
      {F.ceError, "1e-6", &EqError, 1e-6},         {F.ceDXStep, "0", &EqDXStep, 1e-20},
      {F.ceDXStep, "-1e-30", &EqDXStep, 1e-20},    {F.ceDXStep, "-0.001", &EqDXStep, -0.001}};
  for (const auto& C : Cases) {
    C.Edit->setText(C.Text);
    if (C.Edit == F.edRelaxation) F.edRelaxationButtonClick();
    if (C.Edit == F.ceError) F.ceErrorChange();
    if (C.Edit == F.ceDXStep) F.ceDXStepChange();
    EXPECT_EQ(*C.Target, C.Want) << C.Text;
  }
  // The model object picked: its name and its identifiers.
  F.ceSubsystem->clear();
  F.SubsystemSelected(MainObject.Model());
  EXPECT_EQ(F.ceSubsystem->text(), "oscillator");
  EXPECT_EQ(F.ceSubsystem->toolTip().toStdString(), LoadString(428) + ": oscillator");
  // Without an animation window the mode animation cannot start.
  F.FrequencyFrm->AnimationWindowCount = [] { return size_t(0); };
  F.FormActivate();
  EXPECT_FALSE(F.FrequencyFrm->StartButton->isEnabled());
  F.FrequencyFrm->AnimationWindowCount = [] { return size_t(1); };
  F.FormActivate();
  EXPECT_TRUE(F.FrequencyFrm->StartButton->isEnabled());
  F.seNMaxIteration->setValue(0);
  EXPECT_EQ(EqNMaxIteration, 1);
  F.seNMaxIteration->setValue(40);
  EXPECT_EQ(EqNMaxIteration, 40);
  // A close while a calculation runs is refused and remembered.
  F.Busy = true;
  EXPECT_FALSE(F.FormClose());
  EXPECT_TRUE(F.CloseRequested);
  F.Busy = false;
  EXPECT_TRUE(F.FormClose());
}

// The critical speed against p, where the damping c = p - v0 vanishes at
// v0 = p: the search's bisection stops at 0.01. A second study draws a
// curve of the next colour in the same window.
TEST_F(LinearWindowsTest, CriticalSpeedAgainstAnIdentifier) {
  Open("oscillator");
  TLinForm& F = NewForm();
  SetRange(F, "p", 20, 50, 4);
  F.btnStartVelClick();
  ASSERT_NE(F.StabilityWindow, nullptr);
  TVXDragDropGraphs* W = F.StabilityWindow;
  ASSERT_EQ(W->VariableCount(), 1);
  TCustomGraphVar* V = W->GetVariable(0);
  ASSERT_EQ(V->Curve->Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const double p = 20 + 10 * i;
    EXPECT_FLOAT_EQ((*V->Curve->XValues)[size_t(i)], float(p));
    EXPECT_NEAR((*V->Curve->YValues)[size_t(i)], p, 0.011) << p;
  }
  EXPECT_EQ(V->GetColor(), LinearGraphColors[1]);
  EXPECT_DOUBLE_EQ(Ident("p")->GetValue(), C);
  // The second study is cancelled in the search of step 4 (a key, the
  // question answered OK): steps 1 to 3 are drawn in the next colour.
  F.ParLimits->SetPointCount(10);
  F.OnPointDone = [](int32_t Point) {
    if (Point == 2) {
      TKeyBuffer::Instance().PushKey(Qt::Key_Escape, true);
      BatchMode = 0;  // the question is asked (and answered silently)
      QueueSilentAnswer(mrOk);
    }
  };
  F.btnStartVelClick();
  BatchMode = 1;
  ASSERT_EQ(W->VariableCount(), 2);
  EXPECT_EQ(W->GetVariable(1)->Curve->Count(), 3);
  EXPECT_EQ(W->GetVariable(1)->GetColor(), LinearGraphColors[2]);
  EXPECT_EQ(F.edVelValue->text().toStdString(), LoadString(816));
  EXPECT_DOUBLE_EQ(Ident("p")->GetValue(), C);
  EXPECT_TRUE(F.isEnabled());
  EXPECT_FALSE(F.Busy);
  delete W;
  EXPECT_EQ(F.StabilityWindow, nullptr);
}

// The probe as a spring-damper kb, cb: its loop over one period encloses
// pi cb w A^2; its dynamic stiffness, equivalent damping and phase over 20
// frequencies are kb, cb and atan(cb w / kb).
TEST_F(LinearWindowsTest, ForceElementAnalysisOfASpringDamper) {
  Open("oscillator");
  const double kb = 40, cb = 3, A = 0.05, f = 1.5;
  SetIdent("kb", kb);
  SetIdent("cb", cb);
  // The command opens the window of a model with scalar force elements.
  SimulationCommandHooks.ForceAnalysis();
  int Opened = 0;
  for (QWidget* T : QApplication::topLevelWidgets())
    if (auto* Win = dynamic_cast<TfAnalysisForm*>(T)) {
      ++Opened;
      EXPECT_TRUE(Win->isVisible());
      Win->close();  // frees itself
    }
  EXPECT_EQ(Opened, 1);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto Form = std::make_unique<TfAnalysisForm>();
  ASSERT_EQ(Form->cbForce->count(), 1);
  EXPECT_EQ(Form->cbForce->currentText(), "probe");
  Form->seNPoints->setValue(1001);
  Form->seAmplitude->setValue(A);
  Form->seX0->setValue(0.5);
  Form->seFrequency->setValue(f);
  Form->btnSingleFreqClick();
  ASSERT_EQ(Form->Windows.size(), 1u);
  QPointer<TVXVarGraphs> W = Form->Windows[0].data();
  ASSERT_EQ(W->VariableCount(), 1);
  const TGraphCurve& Loop = *W->GetVariable(0)->Curve;
  double Area = 0;
  for (int i = 0; i + 1 < Loop.Count(); ++i)
    Area += 0.5 * (double((*Loop.YValues)[size_t(i)]) + (*Loop.YValues)[size_t(i + 1)]) *
            (double((*Loop.XValues)[size_t(i + 1)]) - (*Loop.XValues)[size_t(i)]);
  const double w = 2 * M_PI * f;
  EXPECT_NEAR(std::fabs(Area) / (M_PI * cb * w * A * A), 1.0, 1e-3);

  Form->seNPoints->setValue(20);
  Form->seMin->setValue(0.5);
  Form->seMax->setValue(10);
  for (int Kind = 0; Kind < 3; ++Kind) {
    Form->rgStiffPhase->SetItemIndex(Kind);
    Form->btnFreqDepClick();
    const TGraphCurve& Curve = *W->GetVariable(W->VariableCount() - 1)->Curve;
    ASSERT_EQ(Curve.Count(), 20);
    for (int i = 0; i < 20; ++i) {
      const double fi = (*Curve.XValues)[size_t(i)], y = (*Curve.YValues)[size_t(i)];
      EXPECT_NEAR(fi, 0.5 + 9.5 * i / 19, 1e-5);
      const double Want = Kind == 0   ? kb
                          : Kind == 1 ? cb
                                      : std::atan(cb * 2 * M_PI * fi / kb) * 180 / M_PI;
      EXPECT_NEAR(std::fabs(y) / Want, 1.0, 2e-3) << Kind << " " << fi;
    }
  }
  EXPECT_EQ(W->VariableCount(), 4);
  EXPECT_EQ(Form->Windows.size(), 1u);
  // A point count below 2 becomes 2; after the window is closed a new one.
  Form->seNPoints->setValue(1);
  delete W.data();
  EXPECT_TRUE(Form->Windows.empty());
  Form->btnSingleFreqClick();
  EXPECT_EQ(Form->seNPoints->value(), 2);
  ASSERT_EQ(Form->Windows.size(), 1u);
  QPointer<TVXVarGraphs> W2 = Form->Windows[0].data();
  EXPECT_EQ(W2->GetVariable(0)->Curve->Count(), 2);
  // The form goes first; its window closes later without reaching it.
  Form.reset();
  delete W2.data();
  EXPECT_TRUE(W2.isNull());
}

// The second mode of the double pendulum (undamped) animated: every frame
// puts the coordinates at x0 + F sin t mode with F from the amplitude bar.
TEST_F(LinearWindowsTest, ModeAnimationMovesTheCoordinatesAlongTheMode) {
  TSimSubsystem& S = Open("double");
  TLinForm& F = NewForm();
  F.PageControlChange(F.PageControl->indexOf(F.tsFrequencies));
  TFrequencyFrm& Fr = *F.FrequencyFrm;
  ASSERT_EQ(Fr.N, 2);
  const std::vector<double> X0 = S.Coords;
  const double Mode[] = {MatrixRows(Fr.Modes)[1][0], MatrixRows(Fr.Modes)[1][1]};
  // The second mode: the masses swing against each other, their absolute
  // angles 1 : -sqrt 2, so the relative angle of the second hinge is
  // -(1 + sqrt 2) times the first.
  EXPECT_NEAR(Mode[1] / Mode[0], -(1 + std::sqrt(2.0)), 1e-5);
  Fr.AmplitudeTrack->setValue(20);
  Fr.SpeedTrack->setValue(50);
  const double Amp = std::pow(1.2, 4) * 0.1;
  Fr.AnimationWindowCount = [] { return size_t(1); };
  std::vector<std::vector<double>> Frames;
  std::vector<double> Phases;
  // The bodies are placed at the displaced coordinates: the masses hang
  // l cos below their hinges along the absolute angles.
  double WorstPlacement = 0;
  Fr.OnFrame = [&](double t) {
    Frames.push_back(S.Coords);
    Phases.push_back(t);
    const double a1 = S.Coords[0], a2 = S.Coords[0] + S.Coords[1];
    const TVec3& P1 = S.Bodies[1]->Position();  // Bodies[0] is the ground
    const TVec3& P2 = S.Bodies[2]->Position();
    WorstPlacement =
        std::max({WorstPlacement, std::fabs(P1[2] + L * std::cos(a1)),
                  std::fabs(std::fabs(P1[0]) - L * std::fabs(std::sin(a1))),
                  std::fabs(P2[2] + L * (std::cos(a1) + std::cos(a2))),
                  std::fabs(std::fabs(P2[0]) - L * std::fabs(std::sin(a1) + std::sin(a2)))});
    if (Frames.size() == 6) Fr.Animating = false;
  };
  Fr.FreqGrid->setCurrentCell(2, 0);
  // Enter on the grid starts the animation of the selected row's mode.
  QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(Fr.FreqGrid, &Enter);
  ASSERT_EQ(Frames.size(), 6u);
  for (size_t k = 0; k < Frames.size(); ++k) {
    EXPECT_NEAR(Phases[k], double(k) * 1.5 * 1.5 * M_PI / 10, 1e-12);
    for (int j = 0; j < 2; ++j)
      EXPECT_NEAR(Frames[k][size_t(j)], X0[size_t(j)] + Amp * std::sin(Phases[k]) * Mode[j], 1e-7)
          << k << " " << j;
  }
  EXPECT_LT(WorstPlacement, 1e-9);
  // Afterwards the pendulum is back at its reference state.
  EXPECT_EQ(S.Coords, X0);
  EXPECT_TRUE(Fr.Idle);
  EXPECT_EQ(Fr.StartButton->text().toStdString(), LoadString(122));
  // The option switched while the animation runs: the radio button stays
  // until the animation has ended, then the roots are computed.
  Frames.clear();
  Fr.OnFrame = [&](double) {
    Frames.push_back(S.Coords);
    if (Frames.size() == 2) {
      Fr.rgOption->SetItemIndex(1);
      Fr.rgOptionClick();
      EXPECT_EQ(Fr.rgOption->ItemIndex(), 0);
    }
  };
  Fr.StartButtonClick();
  EXPECT_EQ(Frames.size(), 2u);
  EXPECT_EQ(Fr.Mode, 1);
  EXPECT_EQ(Fr.rgOption->ItemIndex(), 1);
  EXPECT_EQ(Fr.N, 4);
  // A close of the window while the animation runs is refused; the window
  // closes once the animation has ended.
  bool Refused = false;
  Fr.OnFrame = [&](double) { Refused = !F.FormClose(); };
  bool OwnerClosed = false;
  Fr.OnCloseOwner = [&] { OwnerClosed = true; };
  Fr.StartButtonClick();
  EXPECT_TRUE(Refused);
  EXPECT_TRUE(OwnerClosed);
  EXPECT_TRUE(F.CloseRequested);
  Fr.CloseRequested = false;
  Fr.OnFrame = [&](double) { Frames.push_back(S.Coords); };
  // A key ends the animation at once; so does having no animation window.
  Frames.clear();
  TKeyBuffer::Instance().PushKey(Qt::Key_Escape, true);
  Fr.StartButtonClick();
  EXPECT_TRUE(Frames.empty());
  TKeyBuffer::Instance().Clear();
  Fr.AnimationWindowCount = [] { return size_t(0); };
  Fr.StartButtonClick();
  EXPECT_TRUE(Frames.empty());
}

}  // namespace

namespace {

// One frame of the double pendulum's second mode in an animation window
// (under a display): the masses, drawn as balls, leave the picture of the
// reference state; the frame goes to linear_mode_frame.png.
TEST_F(LinearWindowsTest, ModeAnimationFrameInAnAnimationWindow) {
  // A GL window needs a display (the offscreen platform cannot show one).
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "run under xvfb-run";
  std::string Text = DoublePendulum;
  Text.replace(Text.find("with body1;"), 0,
               "with images;\n  OBJECT;\n    name=\"ball\";\n   ELLIPSOID;\n"
               "    VisibleSide=vsFront;\n    material=14540253,16777215,0,0,10,1;\n"
               "    width=1;\n    abc=0.1,0.1,0.1;\n    nm=20; nl=15;\nend;\n");
  for (const char* B : {"name=\"upper\"; ", "name=\"lower\"; "})
    Text.replace(Text.find(B) + std::strlen(B), 0, "igrobj=1; ");
  const fs::path Folder = Models->Path / "double_pictures";
  if (!fs::exists(Folder / "VxTask.so")) GenerateModelLibrary(Folder, Text);
  TSimSubsystem& S = Open("double_pictures");
  TLinForm& F = NewForm();
  F.PageControlChange(F.PageControl->indexOf(F.tsFrequencies));
  TFrequencyFrm& Fr = *F.FrequencyFrm;
  ASSERT_EQ(Fr.N, 2);
  auto W = std::make_unique<TIntAnimationWindow>();
  W->LoadModelScene(MainObject.Model());
  W->GridPlane = 3;  // the x-z plane the masses swing in
  W->ShowAxes = true;
  if (W->PaintBox == nullptr) GTEST_SKIP() << "no GL surface (run under xvfb-run)";
  W->PaintBox->setFixedSize(400, 400);
  W->show();
  W->Grab();
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  W->View->SetProjection(prOrthographic);
  W->View->OrthoHalfWidth = 1.8;
  W->View->ApplyProjection();
  W->CameraView(4);  // x to the right, z up
  RedrawAllAnimations();
  const QImage Rest = W->Grab();
  const std::vector<double> X0 = S.Coords;
  Fr.AmplitudeTrack->setValue(60);
  Fr.SpeedTrack->setValue(50);
  QImage Frame;
  double Phase = 0;
  std::vector<double> Shown;
  Fr.OnFrame = [&](double t) {
    // The third frame: t = 0.45 pi, near the largest swing.
    if (t < 0.4 * M_PI) return;
    Frame = W->Grab();
    Phase = t;
    Shown = S.Coords;
    Fr.Animating = false;
  };
  Fr.FreqGrid->setCurrentCell(2, 0);
  Fr.StartButtonClick();
  ASSERT_FALSE(Frame.isNull());
  const double Amp = std::pow(1.6, 4) * 0.1;
  const double Mode[] = {MatrixRows(Fr.Modes)[1][0], MatrixRows(Fr.Modes)[1][1]};
  for (size_t j = 0; j < 2; ++j)
    EXPECT_NEAR(Shown[j], X0[j] + Amp * std::sin(Phase) * Mode[j], 1e-7);
  int Changed = 0;
  for (int y = 0; y < Frame.height(); ++y)
    for (int x = 0; x < Frame.width(); ++x) Changed += Frame.pixel(x, y) != Rest.pixel(x, y);
  EXPECT_GT(Changed, 200);
  const char* Env = std::getenv("VX_SCREENS_DIR");
  const fs::path Out = Env && *Env ? Env : fs::path(VX_BUILD_ROOT) / "screens";
  fs::create_directories(Out);
  SaveScreen(Frame, "linear_mode_frame.png");
  W.reset();
}

// A picture of a page of the window for the screenshots (only when
// VX_SCREENS_DIR names their folder).
void SavePage(TLinForm& F, QWidget* Page, const std::string& Name) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  if (Env == nullptr || *Env == 0) return;
  F.resize(640, 520);
  F.PageControl->setCurrentWidget(Page);
  F.show();
  QApplication::processEvents();
  SaveScreen(F, Name, true);
}

// The coned wheelset (a railway vehicle): the "Колесо/Рельс" page holds
// the railway configuration form's data panel; chkFixWheelsets shows and
// sets the vehicle's wheelset flag. Opened without a run before, the window
// prepares the vehicle, so the equilibrium finds the wheels carrying it.
// The critical-speed study frees the wheelsets for its search (the
// fixation springs change the state matrix) and gives the flag back; its
// "Выполнить расчет" is clicked on the stability page.
TEST_F(LinearWindowsTest, RailwayPagesAndTheCriticalSpeedOfTheConedWheelset) {
  if (railtest::BuiltModel().empty()) GTEST_SKIP() << "the model library was not built";
  InstallRailwayVehicle();
  const fs::path Folder = Temp.Path / "wheelset_cone";
  ASSERT_NO_FATAL_FAILURE(railtest::OpenBuiltWheelset(Folder));
  ASSERT_TRUE(IsRailwayModel);
  TLinForm& F = NewForm();
  EXPECT_TRUE(F.PageControl->isTabVisible(F.PageControl->indexOf(F.tsRailWheel)));
  EXPECT_TRUE(F.PageControl->isTabVisible(F.PageControl->indexOf(F.tsStability)));
  ASSERT_NE(F.RWParForm, nullptr);
  // The form's data panel with its page control of the configuration.
  EXPECT_FALSE(F.tsRailWheel->findChildren<QTabWidget*>().isEmpty());
  EXPECT_EQ(F.PageControl->tabText(F.PageControl->indexOf(F.tsRailWheel)).toStdString(),
            "Колесо/Рельс");
  ASSERT_TRUE(WheelsetsFixed());
  EXPECT_TRUE(F.chkFixWheelsets->isChecked());
  F.chkFixWheelsets->setChecked(false);
  EXPECT_FALSE(WheelsetsFixed());
  F.chkFixWheelsets->setChecked(true);
  EXPECT_TRUE(WheelsetsFixed());
  SavePage(F, F.tsRailWheel, "linear_railway_page.png");

  // The wheelset's state matrix with the wheelsets held and free: the
  // fixation springs change it (the flag matters to the search).
  auto MaxRe = [](bool Fixed) {
    SetWheelsetsFixed(Fixed);
    AnalysisMode = 3;
    EXPECT_TRUE(CalcEquilibrium(1, true, false, false, nullptr, true, true));
    AnalysisMode = 2;
    double Re = 0;
    IsLinearlyStable(&Re);
    AnalysisMode = 0;
    return Re;
  };
  const double ReFree = MaxRe(false), ReHeld = MaxRe(true);
  EXPECT_GT(std::fabs(ReFree - ReHeld), 1e-6 * (std::fabs(ReFree) + std::fabs(ReHeld)));
  SetWheelsetsFixed(false);
  AnalysisMode = 3;
  ASSERT_TRUE(CalcEquilibrium(1, true, false, false, nullptr, true, true));
  AnalysisMode = 2;
  const double Limit = FindStabilityLimit();
  AnalysisMode = 0;
  SetIdent("v0", 5);
  SetWheelsetsFixed(true);

  // Over the speed identifier in two points: every point's search runs
  // with the wheelsets free and finds the limit of the free wheelset; the
  // flag and the identifier come back.
  SetRange(F, "v0", 5, 6, 2);
  std::vector<bool> Free;
  F.OnPointDone = [&](int32_t) { Free.push_back(!WheelsetsFixed()); };
  // "Выполнить расчет" of the stability page, clicked.
  F.resize(900, 700);
  F.show();
  QApplication::processEvents();
  QTabBar* Tabs = F.PageControl->tabBar();
  QTest::mouseClick(Tabs, Qt::LeftButton, Qt::NoModifier,
                    Tabs->tabRect(F.PageControl->indexOf(F.tsStability)).center());
  QApplication::processEvents();
  ASSERT_EQ(F.PageControl->currentWidget(), F.tsStability);
  QTest::mouseClick(F.btnStartVel, Qt::LeftButton);
  EXPECT_EQ(Free, std::vector<bool>({true, true}));
  EXPECT_TRUE(WheelsetsFixed());
  EXPECT_EQ(AnalysisMode, 0);
  EXPECT_DOUBLE_EQ(Ident("v0")->GetValue(), 5);
  for (const std::string& B : Boxes()) EXPECT_EQ(B, LoadString(95));
  ASSERT_NE(F.StabilityWindow, nullptr);
  ASSERT_EQ(F.StabilityWindow->VariableCount(), 1);
  bool Ok = false;
  EXPECT_NEAR(F.edVelValue->text().toDouble(&Ok), Limit, 1e-3 * (1 + Limit));
  EXPECT_TRUE(Ok) << F.edVelValue->text().toStdString();
}

// The 2 kg block on its two slides with two contacts: its point on the
// floor (plane z = 0, stiffness 1e5, sticking stiffness 1e5) and a wall
// (plane x = -1).
std::string ContactBlock() {
  return SlidingBlockText() +
         "with cfrc; name=\"floor\"; type=plane_point; bd1=\"block\"; bd2=\"Base0\"; "
         "reverse=true; \n    f=0.3; f0=0.3; cstiff=1E5; cdiss=800; \n    ez= 1.; \n"
         "    points={\n      '0' '0' '0' \n    };\n"
         "with cfrc; name=\"wall\"; type=plane_point; bd1=\"block\"; bd2=\"Base0\"; "
         "reverse=true; \n    f=0.3; f0=0.3; cstiff=1E5; cdiss=800; \n    ex= 1.; \n"
         "    px=-1; \n    points={\n      '0' '0' '0' \n    };\n"
         "with end;\n";
}

TContFrc* ContactOf(int32_t i) {
  return dynamic_cast<TContFrc*>(
      MainObject.Model()->ElementByIndex(i, ElementKind::ContactForces, true));
}

// The contact pages list the contacts by their full names with their flags;
// the check marks go into the elements; the switches go to a .chc file of
// one byte per contact and come back from it; a file of another length
// (65) or none (462) changes nothing. A model without contacts has no
// contact page.
TEST_F(LinearWindowsTest, ContactPagesCarryTheSwitchesAndTheChcFile) {
  const fs::path Folder = Models->Path / "contacts";
  if (!fs::exists(Folder / "VxTask.so")) GenerateModelLibrary(Folder, ContactBlock());
  Open("contacts");
  TLinForm& F = NewForm();
  ASSERT_TRUE(F.PageControl->isTabVisible(F.PageControl->indexOf(F.tsContacts)));
  QListWidget* On = F.ContactSwitchList->CheckListBox1;
  QListWidget* Stick = F.ContactStickList->CheckListBox1;
  ASSERT_EQ(On->count(), 2);
  ASSERT_EQ(Stick->count(), 2);
  ASSERT_EQ(F.ContactElements.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(On->item(i)->text().toStdString(), MainObject.Model()->FullName(ContactOf(i), true));
    EXPECT_EQ(On->item(i)->checkState(), Qt::Checked);
    EXPECT_EQ(Stick->item(i)->checkState(), Qt::Unchecked);
  }
  EXPECT_NE(On->item(1)->text().toStdString().find("wall"), std::string::npos);

  On->item(1)->setCheckState(Qt::Unchecked);
  Stick->item(0)->setCheckState(Qt::Checked);
  EXPECT_EQ(ContactOf(0)->SwitchedOn, 1);
  EXPECT_EQ(ContactOf(1)->SwitchedOn, 0);
  EXPECT_EQ(ContactOf(0)->Sticking, 1);
  EXPECT_EQ(ContactOf(1)->Sticking, 0);
  SavePage(F, F.tsContacts, "linear_contact_switches.png");

  const fs::path Chc = Temp.Path / "switches.chc";
  std::string Offered, Answer = Chc.string();
  SetFileDialogHook([&](const TFileDialogRequest& R, std::string& Chosen) {
    Offered = R.FileName;
    Chosen = Answer;
    return true;
  });
  F.miSaveContactFlags->trigger();
  EXPECT_EQ(Offered, "contacts.chc");
  EXPECT_EQ(ReadAll(Chc), std::string("\x01\x00", 2));

  // Read back over other switches.
  On->item(0)->setCheckState(Qt::Unchecked);
  On->item(1)->setCheckState(Qt::Checked);
  F.miReadContactFlags->trigger();
  EXPECT_EQ(ContactOf(0)->SwitchedOn, 1);
  EXPECT_EQ(ContactOf(1)->SwitchedOn, 0);
  EXPECT_EQ(On->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(On->item(1)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(Boxes().empty());

  // Written back by the form's own writer over the file, once the user
  // lets it be replaced, the file is the same bytes.
  QueueSilentAnswer(mrYes);
  F.SaveContactFlags();
  EXPECT_EQ(ReadAll(Chc), std::string("\x01\x00", 2));
  const std::vector<std::string> Asked = Boxes();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], FormatText(LoadString(224), {Chc.string()}));

  {
    std::ofstream(Temp.Path / "short.chc", std::ios::binary) << '\0';
    Answer = (Temp.Path / "short.chc").string();
    F.ReadContactFlags();
    const std::vector<std::string> B = Boxes();
    ASSERT_EQ(B.size(), 1u);
    EXPECT_EQ(B[0], FormatText(LoadString(65), {"short.chc"}));
    Answer = (Temp.Path / "none.chc").string();
    F.ReadContactFlags();
    const std::vector<std::string> B2 = Boxes();
    ASSERT_EQ(B2.size(), 1u);
    EXPECT_EQ(B2[0], FormatText(LoadString(462), {"none.chc"}));
    EXPECT_EQ(ContactOf(0)->SwitchedOn, 1);
    EXPECT_EQ(ContactOf(1)->SwitchedOn, 0);
  }
  SetFileDialogHook({});

  // The model's own switches, <model name>.chc in its folder, are read when
  // its session is restored; a file of another length changes nothing.
  std::ofstream(Folder / "contacts.chc", std::ios::binary) << std::string("\x00\x01", 2);
  EXPECT_TRUE(RestoreSession(Folder));
  fs::remove(Folder / "contacts.chc");
  EXPECT_EQ(ContactOf(0)->SwitchedOn, 0);
  EXPECT_EQ(ContactOf(1)->SwitchedOn, 1);
  EXPECT_FALSE(MainObject.ReadChcFile(Temp.Path / "short.chc"));
  EXPECT_FALSE(MainObject.ReadChcFile(Temp.Path / "none.chc"));
  EXPECT_EQ(ContactOf(0)->SwitchedOn, 0);
  EXPECT_EQ(ContactOf(1)->SwitchedOn, 1);

  Form.reset();
  MainObject.CloseModel();
  Open("double");
  TLinForm& F2 = NewForm();
  EXPECT_FALSE(F2.PageControl->isTabVisible(F2.PageControl->indexOf(F2.tsContacts)));
}

// At the equilibrium a sticking contact holds the block along the floor by
// its sticking stiffness: with the wall switched off, the floor's point
// gives the block the frequency sqrt(cstiff / m) / 2 pi along x as along z;
// without sticking nothing holds it along x.
TEST_F(LinearWindowsTest, AStickingContactHoldsTheBlockAtTheEquilibrium) {
  const fs::path Folder = Models->Path / "contacts";
  if (!fs::exists(Folder / "VxTask.so")) GenerateModelLibrary(Folder, ContactBlock());
  const double f = std::sqrt(1e5 / 2) / (2 * M_PI);
  for (const bool Sticking : {false, true}) {
    SCOPED_TRACE(Sticking ? "sticking" : "sliding");
    Open("contacts");
    TLinForm& F = NewForm();
    F.ContactSwitchList->CheckListBox1->item(1)->setCheckState(Qt::Unchecked);
    if (Sticking) F.ContactStickList->CheckListBox1->item(0)->setCheckState(Qt::Checked);
    F.PageControlChange(F.PageControl->indexOf(F.tsFrequencies));
    TFrequencyFrm& Fr = *F.FrequencyFrm;
    ASSERT_EQ(Fr.N, 2);
    std::vector<double> Re{Cell(Fr.FreqGrid, 1, 1), Cell(Fr.FreqGrid, 2, 1)};
    std::sort(Re.begin(), Re.end());
    EXPECT_NEAR(Re[1] / f, 1.0, 1e-3);
    if (Sticking)
      EXPECT_NEAR(Re[0] / f, 1.0, 1e-3);
    else
      EXPECT_LT(std::fabs(Re[0]), 1e-3 * f);
    Form.reset();
    FreeLinearizedMatrices();
    MainObject.CloseModel();
  }
}

// The pictures of the windows: the equilibrium page, the frequencies page
// in both views, a root locus with its marker and a hysteresis loop.
TEST_F(LinearWindowsTest, WindowsRenderForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  const fs::path Out = Env && *Env ? Env : fs::path(VX_BUILD_ROOT) / "screens";
  fs::create_directories(Out);
  auto Save = [&](QWidget* W, const std::string& Name) {
    W->show();
    QApplication::processEvents();
    SaveScreen(*W, Name, true);
  };
  Open("double");
  {
    TLinForm& F = NewForm();
    F.resize(640, 520);
    Save(&F, "linear_equilibrium_page.png");
    F.PageControl->setCurrentWidget(F.tsFrequencies);
    Save(&F, "linear_frequencies_page.png");
    F.FrequencyFrm->rgOption->SetItemIndex(1);
    F.FrequencyFrm->rgOptionClick();
    F.FrequencyFrm->SetDampingRatioView(true);
    Save(&F, "linear_roots_damping_ratio.png");
    Form.reset();
  }
  MainObject.CloseModel();
  Open("oscillator");
  TLinForm& F = NewForm();
  F.resize(640, 520);
  F.PageControl->setCurrentWidget(F.tsRootLocus);
  F.ParLimits->IdentifierSelected(Ident("p"), "oscillator");
  F.ParLimits->SetLeftLimit(0);
  F.ParLimits->SetRightLimit(16);
  F.ParLimits->SetPointCount(41);
  F.RootForm->rgRootType->SetItemIndex(1);
  F.RootForm->rgRootTypeClick();
  Save(&F, "linear_root_locus_page.png");
  F.RootForm->btnRootRunClick();
  ASSERT_NE(F.RootForm->GraphWindow, nullptr);
  F.RootForm->seManualStep->setValue(12);
  F.RootForm->btnStepWiseClick();
  Save(F.RootForm->GraphWindow, "linear_root_locus.png");
  SetIdent("kb", 40);
  SetIdent("cb", 3);
  TfAnalysisForm A;
  A.seNPoints->setValue(200);
  A.seAmplitude->setValue(0.05);
  A.seFrequency->setValue(1.5);
  Save(&A, "linear_force_analysis.png");
  A.btnSingleFreqClick();
  ASSERT_EQ(A.Windows.size(), 1u);
  A.Windows[0]->resize(560, 380);
  Save(A.Windows[0], "linear_hysteresis_loop.png");
}

// The main window does not close while its linear-analysis window is open:
// text 879, the window stays; once the analysis window has gone it closes.
TEST_F(LinearWindowsTest, MainWindowStaysWhileTheLinearAnalysisIsOpen) {
  TSimulationForm F({});
  ASSERT_TRUE(OpenInMain(F, Models->Path / "double"));
  ASSERT_NE(OpenLinearAnalysis(F), nullptr);
  EXPECT_FALSE(F.close());
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(879)});
  EXPECT_TRUE(F.isVisible());
  EXPECT_TRUE(MainObject.IsOpen());
  CloseBoth(F, LinForm);
}

// The page "Идентификаторы" of the linear analysis, opened by the main
// window's command and chosen with a click on its tab, shows the model's
// identifiers in the identifier window's tool mode, inside the page and
// not as a window of its own; its tool menu can carry an identifier into
// other subsystems. The control panel's player waits while the analysis
// is open.
TEST_F(LinearWindowsTest, IdentifierPageShowsTheModelsIdentifiers) {
  TSimulationForm F({});
  ASSERT_TRUE(OpenInMain(F, Models->Path / "oscillator"));
  auto* Player = new TFormCPPlayer;
  Player->Panel = &RunTimeControlPanel();
  RunTimeControlPanel().Player = Player;
  QPointer<TFormCPPlayer> PlayerAlive(Player);
  EXPECT_TRUE(Player->isEnabled());
  F.Item("miLinearAnalysis")->trigger();
  ASSERT_NE(LinForm, nullptr);
  TLinForm& L = *LinForm;
  EXPECT_FALSE(Player->isEnabled());

  QTabBar* Tabs = L.PageControl->tabBar();
  const int Page = L.PageControl->indexOf(L.tsIdentifiers);
  ASSERT_TRUE(L.PageControl->isTabVisible(Page));
  const QPoint At = Tabs->tabRect(Page).center();
  for (const QEvent::Type T : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent E(T, QPointF(At), QPointF(Tabs->mapToGlobal(At)), Qt::LeftButton,
                  T == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Tabs, &E);
  }
  QApplication::processEvents();
  ASSERT_EQ(L.PageControl->currentWidget(), L.tsIdentifiers);
  TIdentifierForm& I = *L.IdentForm;
  EXPECT_EQ(I.Mode, 1);
  EXPECT_FALSE(I.isVisible());
  EXPECT_TRUE(I.ParentPanel->isVisible());
  EXPECT_TRUE(L.tsIdentifiers->isAncestorOf(I.ParentPanel));
  EXPECT_GT(I.ParentPanel->height(), 50);
  // Every identifier of the model has its row.
  std::vector<std::string> Names;
  for (int r = 1; r < I.StringGrid->rowCount(); ++r) Names.push_back(I.CellText(r, 0));
  for (const char* N : {"m", "k", "v0", "p", "c", "kb", "cb"})
    EXPECT_NE(std::find(Names.begin(), Names.end(), N), Names.end()) << N;
  EXPECT_TRUE(I.OnAssignSelected && I.OnAssignAll && I.CanAssign);

  ASSERT_TRUE(L.close());
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ASSERT_FALSE(PlayerAlive.isNull());
  EXPECT_TRUE(Player->isEnabled());
  RunTimeControlPanel().Player = nullptr;
  delete Player;
  EXPECT_TRUE(F.close());
}

// What the look at an element picker found: whether one showed, and
// whether it listed an entry starting with Shows.
struct TPickerLook {
  QString Shows;
  int Opened = 0;
  bool Listed = false;
  int Tries = 0;
};

// Looks every 10 ms (at most 100 times) for a shown element picker; the
// first found is looked at and hidden, which ends its loop.
void LookAtPicker(const std::shared_ptr<TPickerLook>& S) {
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* P = dynamic_cast<TElemListFrm*>(W); P && P->isVisible()) {
      ++S->Opened;
      S->Listed =
          !P->TreeView1->findItems(S->Shows, Qt::MatchStartsWith | Qt::MatchRecursive).isEmpty();
      P->hide();
      return;
    }
  if (++S->Tries < 100) QTimer::singleShot(10, [S] { LookAtPicker(S); });
}

// The read-only fields with a picker button of the linear analysis (the
// identifier of the parameter range, the subsystem of the equilibrium
// page) open their picker on a click and on a double click too, as the
// button does.
TEST_F(LinearWindowsTest, PickerFieldsOpenTheirPickerOnAClick) {
  TSimulationForm F({});
  ASSERT_TRUE(OpenInMain(F, Models->Path / "oscillator"));
  ASSERT_NE(OpenLinearAnalysis(F), nullptr);
  TLinForm& L = *LinForm;
  struct TField {
    const char* Name;
    QLineEdit* Edit;
    const char* Shows;  // an entry its picker lists
  };
  const TField Fields[] = {{"identifier", L.ParLimits->ceIdentifier, "k"},
                           {"subsystem", L.ceSubsystem, "oscillator"}};
  for (const TField& Fd : Fields)
    for (const bool Double : {false, true}) {
      SCOPED_TRACE(std::string(Fd.Name) + (Double ? ", double click" : ", click"));
      // The picker, once it shows, is looked at and closed (a picker that
      // never shows is given up after a second).
      auto State = std::make_shared<TPickerLook>();
      State->Shows = Fd.Shows;
      QTimer::singleShot(0, [State] { LookAtPicker(State); });
      QWidget* E = Fd.Edit;
      ASSERT_TRUE(E->isVisible());
      const QPoint At = E->rect().center();
      const std::vector<QEvent::Type> Events =
          Double ? std::vector<QEvent::Type>{QEvent::MouseButtonDblClick}
                 : std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
      for (const QEvent::Type T : Events) {
        QMouseEvent Ev(T, QPointF(At), QPointF(E->mapToGlobal(At)), Qt::LeftButton,
                       T == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                       Qt::NoModifier);
        QApplication::sendEvent(E, &Ev);
      }
      EXPECT_EQ(State->Opened, 1);
      EXPECT_TRUE(State->Listed);
      State->Tries = 100;
    }
  CloseBoth(F, &L);
}

// A press and a release of the left button at At of W: by default its
// middle, on a radio button or a check box its mark (the middle of a wide
// button may lie beyond its short text).
void Click(QWidget* W, QPoint At = {}) {
  if (At.isNull())
    At = qobject_cast<QRadioButton*>(W) || qobject_cast<QCheckBox*>(W)
             ? QPoint(W->height() / 2, W->height() / 2)
             : W->rect().center();
  QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, At);
}

// A click on the tab of Page.
void ClickTab(QTabWidget* Pages, QWidget* Page) {
  QTabBar* Tabs = Pages->tabBar();
  Click(Tabs, Tabs->tabRect(Pages->indexOf(Page)).center());
  QApplication::processEvents();
}

// Clicks the first entry starting with Name in the element picker that
// shows, once it shows (looked for every 10 ms, at most a second).
void PickWhenShown(const QString& Name, int* Opened, int Tries = 0) {
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* P = dynamic_cast<TElemListFrm*>(W); P && P->isVisible()) {
      ++*Opened;
      const QList<QTreeWidgetItem*> Found =
          P->TreeView1->findItems(Name, Qt::MatchStartsWith | Qt::MatchRecursive);
      if (Found.isEmpty()) {
        P->hide();
        return;
      }
      P->TreeView1->scrollToItem(Found[0]);
      Click(P->TreeView1->viewport(), P->TreeView1->visualItemRect(Found[0]).center());
      return;
    }
  if (Tries < 100)
    QTimer::singleShot(10, [Name, Opened, Tries] { PickWhenShown(Name, Opened, Tries + 1); });
}

// The pages "Частоты" and "Годограф" of the linear analysis window that the
// main window's command opens, driven by clicks and keys only, one table
// per form: each row acts on one control and checks what the user sees.
TEST_F(LinearWindowsTest, FrequencyAndLocusPagesTakeClicksAndKeys) {
  TSimulationForm F({});
  ASSERT_TRUE(OpenInMain(F, Models->Path / "oscillator", true));
  QPointer<TLinForm> L = OpenLinearAnalysis(F);
  ASSERT_FALSE(L.isNull());
  L->resize(900, 700);
  QApplication::processEvents();
  Boxes();
  const double Sigma = -C / (2 * Mass), Omega = std::sqrt(K / Mass - Sigma * Sigma);
  const double Beta = 100 * C / (2 * std::sqrt(K * Mass));
  struct TStep {
    const char* What;
    std::function<void()> Act;
    std::function<void()> Check;
  };
  auto Run = [](const std::vector<TStep>& Steps) {
    for (const TStep& S : Steps) {
      SCOPED_TRACE(S.What);
      S.Act();
      QApplication::processEvents();
      S.Check();
    }
  };
  // The frequency page's pop-up menu, opened by a right click on the grid:
  // the visibility of "Частота + доля демпфирования", then Pick clicked (or
  // the menu closed by Esc without one).
  bool DampingShown = false;
  auto PopUp = [&](TFrequencyFrm& Fr, QAction* Pick) {
    QTimer::singleShot(0, [&DampingShown, &Fr, Pick] {
      auto* M = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (M == nullptr) return;
      DampingShown = Fr.miDampingRatio->isVisible();
      if (Pick != nullptr && Pick->isVisible())
        Click(M, M->actionGeometry(Pick).center());
      else
        QTest::keyClick(M, Qt::Key_Escape);
    });
    QWidget* V = Fr.FreqGrid->viewport();
    const QPoint At = Fr.FreqGrid->visualItemRect(Fr.FreqGrid->item(1, 1)).center();
    QContextMenuEvent E(QContextMenuEvent::Mouse, At, V->mapToGlobal(At));
    QApplication::sendEvent(V, &E);
    QApplication::processEvents();
  };

  ClickTab(L->PageControl, L->tsFrequencies);
  ASSERT_EQ(L->PageControl->currentWidget(), L->tsFrequencies);
  TFrequencyFrm& Fr = *L->FrequencyFrm;
  QTableWidget* Grid = Fr.FreqGrid;
  Run({{"the page opens on the undamped frequency", [] {},
        [&] {
          EXPECT_EQ(Fr.Mode, 0);
          ASSERT_EQ(Fr.N, 1);
          EXPECT_NEAR(Cell(Grid, 1, 1), std::sqrt(K / Mass) / (2 * M_PI), 1e-6);
        }},
       {"\"Корни характеристического уравнения\" clicked", [&] { Click(Fr.rgOption->Item(1)); },
        [&] {
          EXPECT_EQ(Fr.Mode, 1);
          ASSERT_EQ(Fr.N, 2);
          EXPECT_NEAR(Cell(Grid, 1, 1) / Sigma, 1.0, 1e-5);
          EXPECT_NEAR(Cell(Grid, 1, 2) / Omega, 1.0, 1e-5);
        }},
       {"\"Частота + доля демпфирования\" from the grid's menu",
        [&] { PopUp(Fr, Fr.miDampingRatio); },
        [&] {
          EXPECT_TRUE(DampingShown);
          EXPECT_TRUE(Fr.miDampingRatio->isChecked());
          EXPECT_EQ(CellText(Grid, 0, 1), "Omega");
          EXPECT_NEAR(Cell(Grid, 1, 1), Omega / (2 * M_PI), 1e-5);
          EXPECT_NEAR(Cell(Grid, 1, 2), Beta, 1e-4);
        }},
       {"\"Тип корней\" \"f/Dratio\" clicked", [&] { Click(Fr.RadioGroup1->Item(1)); },
        [&] { EXPECT_TRUE(Fr.RootKindFrequency); }},
       {"\"Собственные частоты (Гц)\" clicked", [&] { Click(Fr.rgOption->Item(0)); },
        [&] {
          EXPECT_EQ(Fr.Mode, 0);
          ASSERT_EQ(Fr.N, 1);
          EXPECT_EQ(CellText(Grid, 0, 1), "Re");
          EXPECT_NEAR(Cell(Grid, 1, 1), std::sqrt(K / Mass) / (2 * M_PI), 1e-6);
        }},
       {"the grid's menu of the undamped frequencies", [&] { PopUp(Fr, Fr.miDampingRatio); },
        [&] { EXPECT_FALSE(DampingShown); }},
       {"the grid's menu: \"Копировать в буфер\"",
        [&] {
          QApplication::clipboard()->clear();
          PopUp(Fr, Fr.miCopyToClipboard);
        },
        [&] {
          const QString Copied = QApplication::clipboard()->text();
          EXPECT_FALSE(Copied.isEmpty());
          EXPECT_EQ(Copied.toStdString(), Fr.ClipboardText());
        }},
       // No animation window is open: the animation ends at once.
       {"Enter on the grid's row",
        [&] {
          Grid->setFocus();
          Grid->setCurrentCell(1, 0);
          QTest::keyClick(Grid, Qt::Key_Return);
        },
        [&] {
          EXPECT_FALSE(Fr.Animating);
          EXPECT_TRUE(Fr.Idle);
          EXPECT_EQ(Fr.StartButton->text().toStdString(), LoadString(122));
        }},
       {"\"Показать\" clicked", [&] { Click(Fr.StartButton); },
        [&] {
          EXPECT_FALSE(Fr.Animating);
          EXPECT_EQ(Fr.StartButton->text().toStdString(), LoadString(122));
        }}});

  ClickTab(L->PageControl, L->tsRootLocus);
  ASSERT_EQ(L->PageControl->currentWidget(), L->tsRootLocus);
  TRootForm& R = *L->RootForm;
  TParLimitsFrm& P = *L->ParLimits;
  int Opened = 0;
  const double Crit = 2 * std::sqrt(K * Mass);
  auto Type = [](QLineEdit* E, const QString& Text) {
    E->setFocus();
    E->selectAll();
    QTest::keyClick(E, Qt::Key_Delete);
    QTest::keyClicks(E, Text);
    QTest::keyClick(E, Qt::Key_Return);
  };
  Run({{"the page prepares the locus", [] {},
        [&] {
          EXPECT_EQ(R.n, 1);
          EXPECT_TRUE(R.PanelForParam->isAncestorOf(P.DataPanel));
          EXPECT_TRUE(R.edListOfFreq->isVisible());
          EXPECT_FALSE(R.rgRootAnimation->isVisible());
        }},
       {"\"Выполнить расчет\" without an identifier", [&] { Click(R.btnRootRun); },
        [&] { EXPECT_EQ(Boxes(), (std::vector<std::string>{LoadString(87)})); }},
       {"the identifier picked in its field's picker",
        [&] {
          QTimer::singleShot(0, [&Opened] { PickWhenShown("p=", &Opened); });
          Click(P.ceIdentifier);
        },
        [&] {
          EXPECT_EQ(Opened, 1);
          EXPECT_EQ(P.Identifier, Ident("p"));
        }},
       {"the limits and the point count typed",
        [&] {
          Type(P.ceLeftLimit, "0");
          Type(P.ceRightLimit, QString::number(2 * Crit));
          P.senPoints->setFocus();
          P.senPoints->selectAll();
          QTest::keyClicks(P.senPoints, "11");
          QTest::keyClick(P.senPoints, Qt::Key_Return);
        },
        [&] {
          EXPECT_EQ(P.Left, 0);
          EXPECT_DOUBLE_EQ(P.Right, 2 * Crit);
          EXPECT_EQ(P.N, 11);
        }},
       {"\"Корни\" clicked", [&] { Click(R.rgRootType->Item(1)); },
        [&] {
          EXPECT_TRUE(R.rgRootAnimation->isVisible());
          EXPECT_FALSE(R.edListOfFreq->isVisible());
          EXPECT_FALSE(R.btnAuto->isEnabled());
        }},
       {"\"Выполнить расчет\" of the root locus", [&] { Click(R.btnRootRun); },
        [&] {
          EXPECT_EQ(R.RowsDone, 11);
          ASSERT_NE(R.GraphWindow, nullptr);
          EXPECT_EQ(R.GraphWindow->GetVariable(0)->Curve->Count(), 22);
          EXPECT_TRUE(R.btnAuto->isEnabled());
          EXPECT_TRUE(R.btnStepWise->isEnabled());
          EXPECT_DOUBLE_EQ(Ident("p")->GetValue(), C);
        }},
       {"\"Пошагово\" through 3 values",
        [&] {
          R.seManualStep->setFocus();
          R.seManualStep->selectAll();
          QTest::keyClicks(R.seManualStep, "3");
          Click(R.btnStepWise);
        },
        [&] {
          ASSERT_NE(R.Marker, nullptr);
          EXPECT_EQ(R.StepPosition, 4);
          EXPECT_FLOAT_EQ((*R.Marker->Curve->XValues)[0], float(MatrixRows(R.ReTable)[3][0]));
        }},
       {"the marker's pace at its fastest by End",
        [&] {
          R.TrackBar->setFocus();
          QTest::keyClick(R.TrackBar, Qt::Key_End);
        },
        [&] { EXPECT_EQ(R.DelayFactor, 1); }},
       {"\"Авто\" clicked, its graph window closed while the marker runs",
        [&] {
          QTimer::singleShot(100, R.GraphWindow.data(), [&R] { delete R.GraphWindow.data(); });
          Click(R.btnAuto);
        },
        [&] {
          EXPECT_FALSE(R.Animating);
          EXPECT_EQ(R.btnAuto->text().toStdString(), LoadString(92));
          EXPECT_EQ(R.GraphWindow, nullptr);
          EXPECT_EQ(R.Marker, nullptr);
        }},
       {"\"В новом окне\" clicked", [&] { Click(R.rgDrawType->Item(2)); },
        [&] { EXPECT_EQ(R.DrawType, 2); }},
       {"\"Частоты\" clicked", [&] { Click(R.rgRootType->Item(0)); },
        [&] {
          EXPECT_TRUE(R.edListOfFreq->isVisible());
          EXPECT_FALSE(R.rgRootAnimation->isVisible());
          EXPECT_FALSE(R.btnAuto->isEnabled());
          EXPECT_EQ(R.GraphWindow, nullptr);
        }},
       {"a frequency number out of range typed and run",
        [&] {
          Type(R.edListOfFreq, "2");
          Click(R.btnRootRun);
        },
        [&] { EXPECT_EQ(Boxes(), (std::vector<std::string>{LoadString(81)})); }},
       {"frequency 1 typed and run",
        [&] {
          Type(R.edListOfFreq, "1");
          Click(R.btnRootRun);
        },
        [&] {
          EXPECT_EQ(R.Numbers, (std::vector<int32_t>{1}));
          EXPECT_EQ(R.RowsDone, 11);
          EXPECT_NEAR(MatrixRows(R.ReTable)[0][0], std::sqrt(K / Mass), 1e-6);
          ASSERT_NE(R.GraphWindow, nullptr);
          EXPECT_EQ(R.GraphWindow->VariableCount(), 1);
        }}});
  for (QMdiSubWindow* S : F.MdiArea->subWindowList())
    if (dynamic_cast<TVXDragDropGraphs*>(S->widget())) delete S;
  CloseBoth(F, L);
}

// The equilibrium page of the window the main window's command opens, and
// the force-element analysis of its other command, by clicks and keys: the
// relaxation typed is clamped to [0.01, 1], the criterion, the Jacobian
// step and the iterations typed are kept at their least, the singular
// Jacobian's box follows its clicks, "Выполнить расчет" finds the
// oscillator's rest -m g / k (text 94), and "Построить" of the frequency
// dependence draws the probe's dynamic stiffness kb and damping cb.
TEST_F(LinearWindowsTest, TheEquilibriumAndForceAnalysisPagesTakeClicksAndKeys) {
  TSimulationForm F({});
  ASSERT_TRUE(OpenInMain(F, Models->Path / "oscillator", true));
  QPointer<TLinForm> L = OpenLinearAnalysis(F);
  ASSERT_FALSE(L.isNull());
  ClickTab(L->PageControl, L->tsSteadyCalc);
  ASSERT_EQ(L->PageControl->currentWidget(), L->tsSteadyCalc);
  auto Type = [](QLineEdit* E, const QString& Text) {
    E->setFocus();
    E->selectAll();
    QTest::keyClicks(E, Text);
    QTest::keyClick(E, Qt::Key_Return);
  };
  // Each setting typed into its field, and the value the analysis takes.
  QLineEdit* Iterations = L->seNMaxIteration->findChild<QLineEdit*>();
  const auto Taken = [&](QLineEdit* E) -> double {
    if (E == L->edRelaxation) return EqRelaxation;
    if (E == L->ceError) return EqError;
    if (E == L->ceDXStep) return EqDXStep;
    return EqNMaxIteration;
  };
  const struct {
    QLineEdit* Edit;
    const char* Text;
    double Want;
  } Typed[] = {{L->edRelaxation, "5", 1},   {L->edRelaxation, "0.001", 0.01},
               {L->edRelaxation, "1", 1},   {L->ceError, "0", 1e-20},
               {L->ceError, "1e-9", 1e-9},  {L->ceDXStep, "-1e-30", 1e-20},
               {L->ceDXStep, "1e-7", 1e-7}, {Iterations, "0", 1},
               {Iterations, "40", 40}};
  for (const auto& T : Typed) {
    Type(T.Edit, T.Text);
    QApplication::processEvents();
    EXPECT_EQ(Taken(T.Edit), T.Want) << T.Text << " typed";
  }
  // "singular Jacobian" box clicked twice.
  const bool Was = EqBreakBySingularJacobian;
  Click(L->chkBreakBySingularJacobian);
  EXPECT_NE(EqBreakBySingularJacobian, Was);
  Click(L->chkBreakBySingularJacobian);
  EXPECT_EQ(EqBreakBySingularJacobian, Was);
  // "Выполнить расчет" clicked.
  TSimSubsystem& S = *SimSubsystems[1];
  S.Coords[0] = 0.1;
  L->ParLimits->chkStore->setChecked(true);
  Click(L->btnSteadyStart);
  QApplication::processEvents();
  EXPECT_NEAR(S.Coords[0], -Mass * G / K, 1e-9);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{LoadString(94)}));
  ASSERT_TRUE(L->close());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  const double kb = 40, cb = 3;
  SetIdent("kb", kb);
  SetIdent("cb", cb);
  QPointer<TfAnalysisForm> W = OpenForceAnalysis(F);
  ASSERT_FALSE(W.isNull());
  W->seNPoints->setValue(20);
  W->seAmplitude->setValue(0.05);
  W->seX0->setValue(0.5);
  W->seMin->setValue(0.5);
  W->seMax->setValue(10);
  for (const int Kind : {0, 1}) {
    SCOPED_TRACE(Kind);
    Click(W->rgStiffPhase->Item(Kind));
    Click(W->btnFreqDep);
    ASSERT_EQ(W->Windows.size(), 1u);
    TVXVarGraphs* G = W->Windows.front();
    ASSERT_NE(G, nullptr);
    const TGraphCurve& Curve = *G->GetVariable(G->VariableCount() - 1)->Curve;
    ASSERT_EQ(Curve.Count(), 20);
    for (int i = 0; i < 20; i += 19)
      EXPECT_NEAR(std::fabs((*Curve.YValues)[size_t(i)]) / (Kind == 0 ? kb : cb), 1.0, 2e-3) << i;
  }
  ExitForceAnalysis(F, W);
}

// The force-element analysis offers every law of the model by its full
// name, the members of a law list one by one as "list:entry", and draws each
// law's own harmonic response: picked with the keyboard in the window that
// the main window's command opens, the plastic member of the list draws the
// steady state of its spring C in series with its damper D under A sin(w t),
// F = -(C D w A / (C^2 + (D w)^2)) (D w sin(w t) + C cos(w t)), and the
// hysteresis law of free length 1 (linear: ffr = ffr0 = 0) its line
// F = -C D / (C + D) (x - x0 taken from the free length) through the mean.
TEST_F(LinearWindowsTest, ForceAnalysisReachesEveryLawByItsFullName) {
  const fs::path M = Temp.Path / "laws";
  fs::create_directories(M);
  const std::string Ends = "bd1=\"Base0\"; bd2=\"block\"; ro1x=-1;\n";
  WriteModel(M, "type=mbs; autogravity=false;",
             "with body1; name=\"block\"; m=1; ixx=1; iyy=1; izz=1;\n"
             "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"block\";\n"
             "with jnt1dof; e1x=1; e2x=1;\n"
             "with bfrc; name=\"flow\"; type=eplast; " +
                 Ends +
                 "  c=300; d=20; d2=0; v1=0;\n"
                 "with bfrc; name=\"rub\"; type=efrict; " +
                 Ends +
                 "  n=10; ffr=0.5; ffr0=0.6; c=1000; d=5;\n"
                 "with bfrc; name=\"hyst\"; type=efrict2; " +
                 Ends +
                 "  ffr=0; ffr0=0; c=200; d=100; l0=1;\n"
                 "with bfrc; name=\"set\"; type=frclist; " +
                 Ends +
                 "  with frclist;\n"
                 "  with sbfrc; name=\"soft\"; type=linear; leveltype =0; argument=x;\n"
                 "  k=50; x0=0;\n"
                 "  with sbfrc; name=\"plastic\"; type=eplast; leveltype =0;\n"
                 "  c=400; d=30; d2=0; v1=0;\n");
  TSimulationForm F({});
  ASSERT_TRUE(OpenInMain(F, M));
  QPointer<TfAnalysisForm> W = OpenForceAnalysis(F);
  ASSERT_FALSE(W.isNull());
  QStringList Names;
  for (int i = 0; i < W->cbForce->count(); ++i) Names << W->cbForce->itemText(i);
  for (const char* Name : {"flow", "rub", "hyst", "set", "set:soft", "set:plastic"})
    EXPECT_TRUE(Names.contains(Name)) << Name << " in " << Names.join(",").toStdString();
  EXPECT_EQ(Names.size(), 6);

  const double A = 0.05, f = 1.5, w = 2 * M_PI * f;
  const int N = 101;
  W->seAmplitude->setValue(A);
  W->seNPoints->setValue(N);
  W->seX0->setValue(0.2);
  W->seFrequency->setValue(f);
  // One loop of the chosen law: the window's graph after a click on
  // "Построить".
  auto Loop = [&](const QString& Name) -> const TGraphCurve* {
    W->cbForce->setFocus();
    QTest::keyClick(W->cbForce, Qt::Key_Home);
    for (int i = 0; i < W->cbForce->count() && W->cbForce->currentText() != Name; ++i)
      QTest::keyClick(W->cbForce, Qt::Key_Down);
    EXPECT_EQ(W->cbForce->currentText(), Name);
    QTest::mouseClick(W->btnSingleFreq, Qt::LeftButton);
    if (W->Windows.empty() || W->Windows.front() == nullptr) return nullptr;
    TVXVarGraphs* G = W->Windows.front();
    return G->VariableCount() > 0 ? G->GetVariable(G->VariableCount() - 1)->Curve.get() : nullptr;
  };
  const TGraphCurve* P = Loop("set:plastic");
  ASSERT_NE(P, nullptr);
  ASSERT_EQ(P->Count(), N);
  const double C = 400, Dw = 30 * w;
  for (int i = 0; i < N; i += 10) {
    const double t = double(i) / (N - 1) / f;
    const double Fi =
        -(C * Dw * A / (C * C + Dw * Dw)) * (Dw * std::sin(w * t) + C * std::cos(w * t));
    EXPECT_NEAR((*P->YValues)[size_t(i)], Fi, 1e-4) << i;
    EXPECT_NEAR((*P->XValues)[size_t(i)], 0.2 + A * std::sin(w * t), 1e-6) << i;
  }
  const TGraphCurve* H = Loop("hyst");
  ASSERT_NE(H, nullptr);
  ASSERT_EQ(H->Count(), N);
  for (int i = 0; i < N; i += 10)
    EXPECT_NEAR((*H->YValues)[size_t(i)], -200.0 * 100 / 300 * (*H->XValues)[size_t(i)], 1e-4) << i;
  ExitForceAnalysis(F, W);
}

// "Записать .par" and "Читать .par" of the equilibrium page through the
// system's file dialogs, the name typed and Enter: the identifiers written,
// changed and read back; a file with a line that sets nothing is read with
// that line said as a warning; a file that is no parameter file is refused
// with its text and changes nothing; Esc in the dialog changes nothing.
TEST_F(LinearWindowsTest, TheParameterFileButtonsWriteAndReadThroughTheDialogs) {
  TSimulationForm F({});
  ASSERT_TRUE(OpenInMain(F, Models->Path / "oscillator", true));
  QPointer<TLinForm> L = OpenLinearAnalysis(F);
  ASSERT_FALSE(L.isNull());
  ClickTab(L->PageControl, L->tsSteadyCalc);
  ASSERT_TRUE(L->btnParRead->isVisible() && L->btnParSave->isVisible());
  TIdentifier* Kid = MainObject.Model()->Identifiers->FindByName("k");
  ASSERT_NE(Kid, nullptr);
  const fs::path Folder = Models->Path / "oscillator";
  // The window as a user has it: its boxes and dialogs shown.
  std::vector<std::string> Asked;
  const bool Silent = SilentMessageBoxes();
  const uint8_t Batch = BatchMode;
  BatchMode = 0;
  SetSilentMessageBoxes(false);
  const TMessageBoxHook OldBox = SetMessageBoxHook([&](const TMessageBoxRequest& Q) {
    Asked.push_back(Q.Text);
    TMessageBoxAnswer R;
    R.ModalResult = mrYes;
    return R;
  });
  // Button clicked, its file dialog given Name typed and Key.
  const auto Through = [&](QPushButton* Button, const fs::path& Name, Qt::Key Key) {
    Asked.clear();
    bool Shown = false;
    QTimer Poll;
    Poll.setInterval(20);
    QObject::connect(&Poll, &QTimer::timeout, [&] {
      auto* D = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (D == nullptr || !D->isVisible()) return;
      Poll.stop();
      // The dialog opens in the model's folder, where every file of the
      // rows lies: the user types the file's name. (A whole path typed from
      // its first "/" makes the dialog change folder as the keys arrive.)
      EXPECT_EQ(fs::path(D->directory().absolutePath().toStdString()), Name.parent_path());
      Shown = TypeIntoFileDialog(D, QString::fromStdString(Name.filename().string()), Key);
      if (D->isVisible()) D->reject();
    });
    Poll.start();
    Click(Button);
    QApplication::processEvents();
    EXPECT_TRUE(Shown);
  };
  const auto Write = [](const fs::path& P, const std::string& Text) {
    std::ofstream(P, std::ios::binary) << Text;
  };
  struct TRow {
    const char* What;
    std::function<void()> Act;
    double K;                        // k after the row
    std::vector<std::string> Boxes;  // what the row said
  };
  const fs::path Damaged = Folder / "damaged.par", Other = Folder / "other.par";
  const std::vector<TRow> Rows = {
      {"Записать .par as ident.par",
       [&] { Through(L->btnParSave, Folder / "ident.par", Qt::Key_Return); },
       8,
       {}},
      {"k changed, Читать .par, Esc",
       [&] {
         Kid->SetValue(20);
         Through(L->btnParRead, Folder / "ident.par", Qt::Key_Escape);
       },
       20,
       {}},
      {"Читать .par of ident.par",
       [&] { Through(L->btnParRead, Folder / "ident.par", Qt::Key_Return); },
       8,
       {}},
      {"Читать .par of a file with a line that sets nothing",
       [&] {
         Write(Damaged, "par\nk = 11\nnosuch = 3\n");
         Through(L->btnParRead, Damaged, Qt::Key_Return);
       },
       11,
       {FormatText(LoadString(93502), {Damaged.string(), "3", "nosuch = 3"})}},
      {"Читать .par of a file that is no parameter file",
       [&] {
         Write(Other, "xyz\nk = 12\n");
         Through(L->btnParRead, Other, Qt::Key_Return);
       },
       11,
       {LoadString(521)}},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.What);
    R.Act();
    EXPECT_EQ(Kid->GetValue(), R.K);
    EXPECT_EQ(Asked, R.Boxes);
  }
  // The written file is the parameter file of the model's values.
  const std::string Text = ReadAll(Folder / "ident.par");
  EXPECT_EQ(Text.rfind("par", 0), 0u) << Text;
  EXPECT_NE(Text.find("k = 8"), std::string::npos) << Text;
  SetMessageBoxHook(OldBox);
  SetSilentMessageBoxes(Silent);
  BatchMode = Batch;
  for (const fs::path& P : {Folder / "ident.par", Damaged, Other}) fs::remove(P);
  CloseBoth(F, L);
}

// "Выйти" of the force-element analysis window, opened in the main window's
// area by its command, closes the window with its sub-window's frame.
TEST_F(LinearWindowsTest, ForceAnalysisExitClosesItsFrame) {
  TSimulationForm F({});
  ASSERT_TRUE(OpenInMain(F, Models->Path / "oscillator"));
  QPointer<TfAnalysisForm> W = OpenForceAnalysis(F);
  ASSERT_FALSE(W.isNull());
  QPointer<QWidget> Frame = W->parentWidget();
  const size_t Listed = F.Module->WindowList.size();
  W->Button1->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(W.isNull());
  EXPECT_TRUE(Frame.isNull());
  EXPECT_TRUE(F.MdiArea->subWindowList().isEmpty());
  EXPECT_EQ(F.Module->WindowList.size(), Listed - 1);
}

}  // namespace
