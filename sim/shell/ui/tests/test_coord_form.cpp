// The initial-conditions panel on the example four-bar (its built-in
// bodies): stepping the crank keeps the loop closed, the other angles follow
// the circle intersection of the links, and the cell edits and zeroing.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QApplication>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "model/ModelTime.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/ui/tests/FindTyped.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/binding/ui/SimWindowServices.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/AngCalc.h"
#include "sim/shell/ui/CoordFrm.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/StateFiles.h"
#include "sim/solvers/XvFile.h"
#include "sim/solvers/ui/IntegrationForm.h"

namespace fs = std::filesystem;

namespace {

constexpr double La = 0.2, Lb = 0.5, Lc = 0.4, Ld = 0.45;

// A registry store of the test's own while it lives (the main window
// writes its settings when it goes).
struct TOwnStore {
  std::string Old;
  explicit TOwnStore(const fs::path& Dir) {
    if (const char* O = std::getenv("XDG_CONFIG_HOME")) Old = O;
    setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
    TRegistryStore::ResetDefault();
  }
  ~TOwnStore() {
    if (Old.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", Old.c_str(), 1);
    TRegistryStore::ResetDefault();
  }
};

class CoordFormTest : public RunBindingTest {
 protected:
  void SetUp() override {
    RunBindingTest::SetUp();
    EnsureWidgetApp();
    const fs::path F = Temp.Path / "fourbar";
    fs::create_directories(F);
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "fourbar" / "input.dat", F / "input.dat",
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    S = SimSubsystems[1].get();
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
  }
  void TearDown() override {
    SetSilentMessageBoxes(false);
    MainObject.CloseModel();
    TreeList.clear();
    ModelTime = 0;
    RunBindingTest::TearDown();
  }
  // The gap of the loop from the three tree angles by hand: the crank's end
  // B, the coupler's end C = B + b (cos(q1 + q2), sin(q1 + q2)) and the
  // rocker's end D = (d, 0) + c (cos q3, sin q3).
  double Gap() const {
    const double q1 = S->Coords[0], q2 = S->Coords[1], q3 = S->Coords[2];
    const double Cx = La * std::cos(q1) + Lb * std::cos(q1 + q2),
                 Cy = La * std::sin(q1) + Lb * std::sin(q1 + q2);
    return std::hypot(Cx - (Ld + Lc * std::cos(q3)), Cy - Lc * std::sin(q3));
  }
  // The rocker angle of the closed loop for a crank angle (the intersection
  // of the circles about B with b and about (d, 0) with c, the branch of
  // the example's start).
  static double RockerAngle(double th1) {
    const double Bx = La * std::cos(th1), By = La * std::sin(th1);
    const double dx = Ld - Bx, dy = -By, e = std::hypot(dx, dy);
    const double along = (Lb * Lb - Lc * Lc + e * e) / (2 * e);
    const double h = std::sqrt(Lb * Lb - along * along);
    const double Cx = Bx + along * dx / e - h * dy / e, Cy = By + along * dy / e + h * dx / e;
    return std::atan2(Cy, Cx - Ld);
  }
  // Closes the four-bar and opens the model Folder instead.
  void Reopen(const fs::path& Folder) {
    MainObject.CloseModel();
    TreeList.clear();
    ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
    S = SimSubsystems[1].get();
  }
  TSimSubsystem* S = nullptr;
};

TEST_F(CoordFormTest, SteppingTheCrankKeepsTheLoopClosed) {
  TAutoCoordForm F;
  // The four hinge angles, the cut hinge marked.
  ASSERT_EQ(F.StringGrid1->rowCount(), 4);
  EXPECT_EQ(F.StringGrid1->item(0, 0)->text().toStdString(), "1.1");
  EXPECT_EQ(F.RowKind[0], 1);
  EXPECT_NE(F.StringGrid1->item(3, 5)->text().toStdString().find("(cut)"), std::string::npos);
  F.Assemble();
  ASSERT_LT(Gap(), 1e-10);

  // Held "+" on the crank: timer ticks driven here.
  F.StringGrid1->cellClicked(0, 2);
  ASSERT_TRUE(F.RowStep[0]);
  F.SetAngularStep(0.05);
  F.Direction = 1;
  for (int Tick = 1; Tick <= 6; ++Tick) {
    const double Before = S->Coords[0];
    F.Tick();
    EXPECT_NEAR(S->Coords[0], Before + 0.05, 1e-12) << Tick;
    EXPECT_LT(Gap(), 1e-10) << Tick;
    EXPECT_NEAR(S->Coords[2], RockerAngle(S->Coords[0]), 1e-9) << Tick;
    EXPECT_EQ(F.StringGrid1->item(0, 3)->text().toStdString(),
              QString::number(S->Coords[0], 'g', 12).toStdString());
  }
}

TEST_F(CoordFormTest, CellsZeroingAndTheModelTime) {
  TAutoCoordForm F;
  // A text that is not a number: text 411, the value stays.
  const double Before = S->Velocities[1];
  F.StringGrid1->item(1, 4)->setText("abc");
  EXPECT_FALSE(F.ApplyCell(1, 4));
  EXPECT_TRUE(LogHas(LoadString(411)));
  EXPECT_EQ(S->Velocities[1], Before);
  // An empty cell is 0.
  S->Velocities[1] = 0.7;
  F.StringGrid1->item(1, 4)->setText("");
  EXPECT_TRUE(F.ApplyCell(1, 4));
  EXPECT_EQ(S->Velocities[1], 0);

  // Zeroing the velocities answered Cancel: the rows refilled, unchanged.
  // (The questions are boxes here, answered silently, not logged.)
  const uint8_t Batch = BatchMode;
  BatchMode = 0;
  S->Velocities[0] = 1.25;
  SetSilentAnswer(mrCancel);
  F.btnVloc0Click();
  EXPECT_EQ(S->Velocities[0], 1.25);
  EXPECT_EQ(F.StringGrid1->item(0, 4)->text().toStdString(), "1.25");
  SetSilentAnswer(mrYes);
  F.btnVloc0Click();
  EXPECT_EQ(S->Velocities[0], 0);
  EXPECT_EQ(TakeSilentMessages().size(), 2u);
  BatchMode = Batch;

  // With the model time other than 0 the rows show no values.
  ModelTime = 0.5;
  F.FillGrid();
  EXPECT_EQ(F.StringGrid1->rowCount(), 4);
  EXPECT_TRUE(F.StringGrid1->item(0, 3)->text().isEmpty());
  EXPECT_TRUE(F.StringGrid1->item(0, 0)->text().isEmpty());
}

TEST_F(CoordFormTest, InitialConditionAndFixationFilesComeBackBitForBit) {
  TAutoCoordForm F;
  const fs::path Xv = Temp.Path / "fourbar" / "initial.xv";
  const fs::path Fix = Temp.Path / "fourbar" / "fourbar.fix";
  std::string Offered;
  SetFileDialogHook([&](const TFileDialogRequest& R, std::string& Chosen) {
    Offered = R.FileName;
    Chosen =
        (R.DefaultExt == "fix" || R.Filter.find("fix") != std::string::npos ? Fix : Xv).string();
    return true;
  });
  S->Coords[0] = 1.0 / 3;
  S->Velocities[2] = -2.0 / 7;
  const std::vector<double> Q = S->Coords, V = S->Velocities;
  // Marks of column 1: the crank fixed, the cut hinge not fixable.
  F.StringGrid1->cellClicked(0, 1);
  F.StringGrid1->cellClicked(3, 2);
  F.StringGrid1->cellClicked(3, 1);
  EXPECT_EQ(S->Fixation[0], 1);
  EXPECT_FALSE(F.RowStep[3]);
  F.btnSaveXvClick();
  EXPECT_EQ(Offered, "initial.xv");
  F.SaveFixationClick();
  EXPECT_EQ(Offered, "fourbar.fix");
  ASSERT_TRUE(fs::exists(Xv));
  ASSERT_TRUE(fs::exists(Fix));

  std::fill(S->Coords.begin(), S->Coords.end(), 0.5);
  std::fill(S->Velocities.begin(), S->Velocities.end(), 0.5);
  F.StringGrid1->cellClicked(0, 1);
  EXPECT_EQ(S->Fixation[0], 0);
  F.btnReadXVClick();
  F.ReadFixationClick();
  SetFileDialogHook({});
  EXPECT_EQ(std::memcmp(S->Coords.data(), Q.data(), Q.size() * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(S->Velocities.data(), V.data(), V.size() * sizeof(double)), 0);
  EXPECT_EQ(S->Fixation[0], 1);
  EXPECT_EQ(F.StringGrid1->item(0, 3)->text().toStdString(),
            QString::number(1.0 / 3, 'g', 12).toStdString());
}

TEST_F(CoordFormTest, AnAssemblyThatCannotCloseRestoresTheStateAnsweredNo) {
  // Links too short to reach the rocker's ground hinge: the loop cannot
  // close; the question (code 20) is answered No in this unattended test.
  MainObject.CloseModel();
  TreeList.clear();
  const fs::path F = Temp.Path / "short";
  fs::create_directories(F);
  std::ifstream In(fs::path(VX_SOURCE_ROOT) / "examples" / "fourbar" / "input.dat");
  std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  for (auto [From, To] :
       {std::pair<std::string, std::string>{"(b, 0.5,", "(b, 0.05,"}, {"(c, 0.4,", "(c, 0.05,"}}) {
    const size_t P = Text.find(From);
    ASSERT_NE(P, std::string::npos);
    Text.replace(P, From.size(), To);
  }
  std::ofstream(F / "input.dat") << Text;
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  S = SimSubsystems[1].get();
  TAutoCoordForm Form;
  S->Velocities[0] = 0.3;
  const std::vector<double> Q = S->Coords, V = S->Velocities;
  Form.Assemble();
  EXPECT_EQ(std::memcmp(S->Coords.data(), Q.data(), Q.size() * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(S->Velocities.data(), V.data(), V.size() * sizeof(double)), 0);
  std::string Question;
  GetErrorText(20, Question);
  ASSERT_FALSE(Question.empty());
  EXPECT_TRUE(LogHas(Question.substr(0, 20)));
  EXPECT_FALSE(Form.Computing);
}

TEST_F(CoordFormTest, InitialConditionsWindowsRenderForTheScreenshots) {
  TAutoCoordForm F;
  F.Assemble();
  F.StringGrid1->cellClicked(0, 2);
  F.StringGrid1->cellClicked(2, 1);
  F.resize(760, 240);
  F.show();
  QApplication::processEvents();
  // A read-only host: no edits, no step buttons.
  F.SetReadOnly(true);
  EXPECT_FALSE(F.btnPlus->isEnabled());
  F.StringGrid1->cellClicked(1, 2);
  EXPECT_FALSE(F.RowStep[1]);
  F.SetReadOnly(false);
  const QImage Image = F.grab().toImage();
  EXPECT_GT(Image.width(), 500);
  if (const char* Out = std::getenv("VX_SCREENS_DIR")) {
    fs::create_directories(Out);
    SaveScreen(Image, "vxsimul_initial_conditions.png", &F, true);
  }
}

// A read-only host: the pop-up menu offers nothing that changes the state,
// and its commands, reached anyway, change nothing.
TEST_F(CoordFormTest, ReadOnlyPopupCommandsChangeNothing) {
  TAutoCoordForm F;
  const uint8_t Batch = BatchMode;
  BatchMode = 0;
  SetSilentAnswer(mrYes);
  S->Coords[0] = 0.4;
  S->Velocities[0] = 1.5;
  F.FillGrid();
  F.SetReadOnly(true);
  emit F.puCoordinates->aboutToShow();
  for (QAction* A : {F.miZeroCoordinates, F.miZeroVelocities, F.miMessage, F.miInputXv,
                     F.miReadFixation, F.miQuaternion})
    EXPECT_FALSE(A->isEnabled()) << A->text().toStdString();
  const std::vector<double> Q = S->Coords, V = S->Velocities;
  F.btnCoor0Click();
  F.btnVloc0Click();
  F.ReadInputXvClick();
  F.btnMessageClick();
  EXPECT_EQ(S->Coords, Q);
  EXPECT_EQ(S->Velocities, V);
  EXPECT_TRUE(TakeSilentMessages().empty());  // no question was asked
  // Writable again: the same menu offers them and zeroing acts.
  F.SetReadOnly(false);
  emit F.puCoordinates->aboutToShow();
  EXPECT_TRUE(F.miZeroVelocities->isEnabled());
  F.btnVloc0Click();
  EXPECT_EQ(S->Velocities[0], 0);
  BatchMode = Batch;
}

// The marks by click and by Enter, and a value taken with Enter.
TEST_F(CoordFormTest, MarksAndValuesByClickAndEnter) {
  TAutoCoordForm F;
  F.btnCloseChains->setChecked(false);
  auto Enter = [&F](int Row, int Column) {
    F.StringGrid1->setCurrentCell(Row, Column);
    QKeyEvent Key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(F.StringGrid1, &Key);
  };
  // A coordinate fixed otherwise (flag 2): a click takes its stepping mark
  // away and leaves the flag; Enter makes it the user's fixation.
  S->Fixation[1] = 2;
  F.FillGrid();
  F.RowStep[1] = true;
  F.StringGrid1->cellClicked(1, 1);
  EXPECT_EQ(S->Fixation[1], 2);
  EXPECT_FALSE(F.RowStep[1]);
  Enter(1, 1);
  EXPECT_EQ(S->Fixation[1], 1);
  EXPECT_EQ(F.StringGrid1->item(1, 1)->text().toStdString(), " ");
  Enter(1, 1);
  EXPECT_EQ(S->Fixation[1], 0);
  // Enter on the stepping column toggles its mark; the cut hinge's
  // coordinate (beyond the tree's) takes neither mark.
  Enter(0, 2);
  EXPECT_TRUE(F.RowStep[0]);
  EXPECT_EQ(F.StringGrid1->item(0, 2)->text().toStdString(), "  ");
  F.StringGrid1->cellClicked(3, 2);
  Enter(3, 2);
  EXPECT_FALSE(F.RowStep[3]);
  EXPECT_TRUE(F.StringGrid1->item(3, 2)->text().isEmpty());
  // A value typed and taken is stored at once, without leaving the cell.
  F.StringGrid1->item(0, 3)->setText(" 0.125 ");
  EXPECT_EQ(S->Coords[0], 0.125);
  EXPECT_EQ(F.StringGrid1->item(0, 3)->text().toStdString(), "0.125");
}

TEST_F(CoordFormTest, DegreesOfFreedomHintsAndInputXv) {
  TAutoCoordForm F;
  // The planar loop: three hinge angles less two independent closure
  // equations. No included subsystems: no picker.
  F.Assemble();
  EXPECT_EQ(F.DegreesOfFreedom(), 1);
  EXPECT_EQ(F.StatusBar1->text().toStdString(), LoadString(100) + " = 1");
  EXPECT_TRUE(F.ceSubsystem->isHidden());
  EXPECT_EQ(F.ceSubsystem->text().toStdString(), MainObject.Model()->GetName());

  // The hints of the columns; the description column names the row.
  const int32_t Texts[5] = {126, 127, 128, 97, 98};
  for (int32_t C = 0; C < 5; ++C) {
    EXPECT_FALSE(LoadString(Texts[C]).empty()) << C;
    EXPECT_EQ(F.CellHint(2, C), LoadString(Texts[C])) << C;
    EXPECT_EQ(F.StringGrid1->item(2, C)->toolTip().toStdString(), LoadString(Texts[C])) << C;
  }
  EXPECT_EQ(F.CellHint(-1, 5), LoadString(99));
  EXPECT_EQ(F.CellHint(1, 5), F.StringGrid1->item(1, 5)->text().toStdString());

  // input.xv of the model folder comes back without a dialog; without the
  // file nothing is said and nothing changes.
  const fs::path Folder = Temp.Path / "fourbar";
  S->Coords[1] = 2.0 / 3;
  S->Velocities[0] = -1.0 / 9;
  const std::vector<double> Q = S->Coords, V = S->Velocities;
  ASSERT_EQ(SaveInitialConditions(Folder, "input.xv", OpenModelStates()), 0);
  std::fill(S->Coords.begin(), S->Coords.end(), 0.25);
  F.ReadInputXvClick();
  EXPECT_EQ(std::memcmp(S->Coords.data(), Q.data(), Q.size() * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(S->Velocities.data(), V.data(), V.size() * sizeof(double)), 0);
  EXPECT_EQ(F.StringGrid1->item(1, 3)->text().toStdString(),
            QString::number(2.0 / 3, 'g', 12).toStdString());
  fs::remove(Folder / "input.xv");
  TakeSilentMessages();
  F.ReadInputXvClick();
  EXPECT_TRUE(TakeSilentMessages().empty());
  EXPECT_EQ(std::memcmp(S->Coords.data(), Q.data(), Q.size() * sizeof(double)), 0);
}

// A body on a fictitious joint with a free translation along x, turned 90
// degrees about z: its rows, the step of an orientation parameter, and the
// parameters handed to the orientation calculator and accepted back.
TEST_F(CoordFormTest, OrientationParametersAndTheCalculator) {
  const fs::path Folder = Temp.Path / "fict";
  WriteModel(Folder, "type=mbs; eqtype=nonlinear;",
             "$ Bodies\nwith body1; name=\"b\"; m=1; ixx=1; iyy=1; izz=1;\n"
             "$ Joints\nwith joint1; name=\"f\"; type=fict; bd1=\"Base0\"; bd2=\"b\";\n"
             "  with fict; ez=1; angle=90; x0=0.5; fixed=yz;\n");
  Reopen(Folder);
  ASSERT_EQ(S->NCoords, 5);
  TAutoCoordForm F;
  EXPECT_FALSE(F.btnSteady->isVisible());  // quaternions: no equilibrium here
  ASSERT_EQ(F.StringGrid1->rowCount(), 5);
  EXPECT_EQ(F.RowKind, (std::vector<int32_t>{0, 2, 3, 4, 5}));
  EXPECT_EQ(F.RowCoord, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  const char* Names[5] = {"f 1c", "f q1", "f q2", "f q3", "f q4"};
  for (int R = 0; R < 5; ++R)
    EXPECT_EQ(F.StringGrid1->item(R, 5)->text().toStdString(), Names[R]) << R;

  // Kind 2 with a linear step of 5 moves by 0.1 per tick; the translation
  // by the whole step.
  F.btnCloseChains->setChecked(false);
  F.SetLinearStep(5);
  F.StringGrid1->cellClicked(0, 2);
  F.StringGrid1->cellClicked(1, 2);
  const double X = S->Coords[0], E0 = S->Coords[1];
  F.Direction = -1;
  F.Tick();
  F.Tick();
  EXPECT_DOUBLE_EQ(S->Coords[0], X - 10);
  EXPECT_NEAR(S->Coords[1], E0 - 0.2, 1e-15);
  S->Coords[0] = X;
  S->Coords[1] = E0;
  F.FillGrid();

  // Only a right click on an orientation row offers the calculator; it gets
  // the group from its first parameter.
  // The main window keeps its settings in a store of this test's own.
  const TOwnStore Store(Temp.Path / "config");
  TSimulationForm Main({});
  F.GridRightClick(0);
  EXPECT_FALSE(F.miQuaternion->isEnabled());
  // (The joint's start values carry roots of rounded zeros, 5e-9.)
  const double r = std::sqrt(0.5);
  for (size_t K = 0; K < 4; ++K) S->Coords[1 + K] = K == 0 ? r : (K == 3 ? -r : 0.0);
  S->Velocities[3] = 0.5;
  F.GridRightClick(3);
  ASSERT_TRUE(F.miQuaternion->isEnabled());
  EXPECT_EQ(F.QuaternionCoord, 2);
  TAngCalculatorForm* C = F.OpenQuaternionCalculator();
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C, OpenAngleCalculator());
  EXPECT_FALSE(C->btnAccept->isHidden());
  // (The calculator shows the parameters it derives from the matrix: the
  // roots of its rounded zeros leave components of 1e-8.)
  for (size_t K = 0; K < 4; ++K) {
    EXPECT_NEAR(C->Quaternion.Q[K], S->Coords[1 + K], 1e-7) << K;
    EXPECT_NEAR(C->Quaternion.DQ[K], K == 2 ? 0.5 : 0.0, 1e-7) << K;
  }
  // The matrix shown turns x onto -y (the joint's angle about z).
  EXPECT_NEAR(C->A(2, 1), -1, 1e-12);

  // Another orientation accepted: the joint's parameters and rates, the
  // rows refilled.
  TQuaternionRec Q;
  Q.Q = {0.5, 0.5, 0.5, 0.5};
  C->SetQuaternion(Q);
  C->btnAccept->click();
  for (size_t K = 0; K < 4; ++K) {
    EXPECT_NEAR(S->Coords[1 + K], 0.5, 1e-15) << K;
    EXPECT_NEAR(S->Velocities[1 + K], C->Quaternion.DQ[K], 1e-15) << K;
  }
  EXPECT_EQ(F.StringGrid1->item(4, 3)->text().toStdString(), "0.5");
  // Closing the panel leaves the calculator without its accept button.
  F.close();
  EXPECT_TRUE(C->btnAccept->isHidden());
  EXPECT_FALSE(C->OnAccept);
}

// A pendulum of mass 2 on a hinge about y, its centre 1 below the hinge,
// with a constant side force F = 0.25 m g along x besides its weight (the
// field of gravity leans by it): it rests where the moments of the two
// cancel, q = -atan2(F, m g). Its user unit answers the initial message by
// setting the hinge's rate to 0.25.
TEST_F(CoordFormTest, EquilibriumAndInitialMessageOfAGeneratedPendulum) {
  const fs::path Folder = Temp.Path / "pushed";
  ASSERT_TRUE(GenerateModelLibrary(
      Folder,
      "with main; version=30; type=mbs; eqtype = nonlinear; autogravity=true;\n"
      "with const;\n  cnst=(m, 2);\n  with egravity; gravityx=0.25; gravityz=-1.0;\n"
      "with body1; name=\"bob\";\n  m=m; ixx=0.01; iyy=0.01; izz=0.01;\n"
      "with joint1; name=\"hinge\"; type=rotat; bd1=\"Base0\"; bd2=\"bob\";\n"
      "  with jnt1dof;\n  ro2z=1;\n  e1y= 1.; e2y= 1.;\n"
      "with end;\n"));
  std::string Unit = ReadUserUnit(Folder, false);
  ASSERT_TRUE(InsertAfter(Unit, "void UserCalc(", "WhatDo = NOTHING;",
                          "\n    if (_VXMessage == 100) _v[0] = 0.25;"));
  ASSERT_TRUE(WriteUserUnit(Folder, false, Unit));
  fs::remove(Folder / "VxTask.so");
  ASSERT_TRUE(RunModelInput(Folder, {"/C", "/L1"}).Ok());
  ASSERT_TRUE(fs::exists(Folder / "VxTask.so"));
  Reopen(Folder);
  ASSERT_FALSE(S->NoLibrary);
  TAutoCoordForm F;
  ASSERT_FALSE(F.btnSteady->isHidden());
  ASSERT_TRUE(F.btnSteady->isEnabled());

  S->Coords[0] = 0.3;
  S->Velocities[0] = 0.1;
  ASSERT_TRUE(F.btnSteadyClick());
  const double Rest = -std::atan2(0.25 * 2 * 9.81, 2 * 9.81);
  EXPECT_NEAR(S->Coords[0], Rest, 1e-8);
  EXPECT_EQ(F.StringGrid1->item(0, 3)->text().toStdString(),
            QString::number(S->Coords[0], 'g', 12).toStdString());
  EXPECT_EQ(S->Fixation[0], 0);

  F.btnMessageClick();
  EXPECT_EQ(S->Velocities[0], 0.25);
  EXPECT_EQ(F.StringGrid1->item(0, 4)->text().toStdString(), "0.25");
}

// The picker of the model's subsystems on the example with an included arm:
// the rows of the whole model and of the arm alone.
TEST_F(CoordFormTest, SubsystemPickerChoosesTheRows) {
  const fs::path Folder = Temp.Path / "rotated";
  fs::create_directories(Folder);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "with_subsystem_rotated" / "input.dat",
                Folder / "input.dat");
  Reopen(Folder);
  TAutoCoordForm F;
  EXPECT_FALSE(F.ceSubsystem->isHidden());
  ASSERT_EQ(F.StringGrid1->rowCount(), 3);
  EXPECT_EQ(F.StringGrid1->item(0, 5)->text().toStdString(), "turn 1a");
  EXPECT_EQ(F.StringGrid1->item(2, 5)->text().toStdString(), "arm_unit.elbow 1a");
  EXPECT_NE(F.ceSubsystem->toolTip().toStdString().find(LoadString(428) + ": "), std::string::npos);

  // Enter drops the picker down; other keys are ignored.
  QKeyEvent A(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(F.ceSubsystem, &A);
  EXPECT_EQ(F.Picker, nullptr);
  EXPECT_TRUE(F.ceSubsystem->text().endsWith("rotated"));
  QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(F.ceSubsystem, &Enter);
  ASSERT_NE(F.Picker, nullptr);
  EXPECT_GE(F.Picker->width(), F.ceSubsystem->width());
  TVXSimpleObject* Arm = MainObject.Model()->SubsystemObjects()[0].first;
  F.Picker->SelectData(static_cast<TObject*>(Arm));
  F.Picker->TreeView1Click();
  QApplication::processEvents();
  EXPECT_EQ(F.Subsystem, Arm);
  ASSERT_EQ(F.StringGrid1->rowCount(), 2);
  EXPECT_EQ(F.StringGrid1->item(0, 5)->text().toStdString(), "shoulder 1a");
  EXPECT_EQ(F.StringGrid1->item(1, 5)->text().toStdString(), "elbow 1a");
  // The arm's coordinates are those of the model's subsystem.
  EXPECT_EQ(F.RowSubs, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(F.RowCoord, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(F.ceSubsystem->text().toStdString(),
            MainObject.Model()->GetName() + "." + Arm->GetName());
  F.SetSubsystem(nullptr);
  EXPECT_EQ(F.StringGrid1->rowCount(), 0);
  EXPECT_FALSE(F.ElemList);
}

// The inspector of the main window shows the panel of the open model on
// its initial-conditions page.
TEST_F(CoordFormTest, TheInspectorPageHoldsThePanel) {
  const TOwnStore Store(Temp.Path / "config");
  InstallSimWindowServices();
  {
    TSimulationForm Main({});
    Main.miSymulationClick();
    ASSERT_NE(IntegrationForm, nullptr);
    const QList<TAutoCoordForm*> Forms = FindTyped<TAutoCoordForm>(IntegrationForm->tsInitials);
    ASSERT_EQ(Forms.size(), 1);
    auto* Panel = Forms.front();
    ASSERT_NE(Panel, nullptr);
    EXPECT_EQ(Panel->PanelParent->parentWidget(), IntegrationForm->tsInitials);
    ASSERT_EQ(Panel->StringGrid1->rowCount(), 4);
    EXPECT_EQ(Panel->StringGrid1->item(0, 3)->text().toStdString(),
              QString::number(S->Coords[0], 'g', 12).toStdString());
    delete IntegrationForm;
  }
  // Without the main window the page stays empty.
  EXPECT_FALSE(IntegrationFormServices.InitialConditionsPanel);
}

}  // namespace
