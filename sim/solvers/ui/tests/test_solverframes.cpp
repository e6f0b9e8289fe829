/*
 * Checks the solver frames for non-linear and linear models, which show IntegrationSettings in
 * their controls and write the edits back. A test sets a control and then calls SolverChanged or
 * the control's own handler, as the window would, and looks at three things: the setting, what the
 * control shows afterwards, and the message boxes. Frames read the settings when they are built,
 * so settings are prepared first. Message boxes are silent and answered No unless a test says
 * otherwise.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>
#include <filesystem>
#include <memory>

#include "foundation/LangTable.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/solvers/BdfStep.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/ui/LinSolverForm.h"
#include "sim/solvers/ui/NonLinSolverForm.h"
#include "sim/solvers/ui/SolverFrameSupport.h"

namespace {

class SolverFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
    SetSilentMessageBoxes(true);
    SetSilentAnswer(mrNo);
    TakeSilentMessages();
    IntegrationSettings = TIntegrationSettings();
    // A global outside IntegrationSettings, so it needs a reset of its own.
    RailContactJacobian = false;
  }
  void TearDown() override {
    SetSilentMessageBoxes(false);
    IntegrationSettings = TIntegrationSettings();
  }
  // The texts of the boxes shown since the last call.
  static std::vector<std::string> Boxes() {
    // Taking the messages also empties the store. Many tests therefore call Boxes just to drop
    // what came before the step they check.
    std::vector<std::string> t;
    for (const auto& r : TakeSilentMessages()) t.push_back(r.Text);
    return t;
  }
};

TEST_F(SolverFrameTest, ItemsAndMethodsMapBothWays) {
  struct Case {
    int32_t Method;
    int NonLinItem, LinItem;
  };
  // A method a frame does not list is shown as its item 1.
  const Case cases[] = {{MethodBDF, 0, 1},          {MethodABM, 1, 1},  {MethodRungeKutta4, 1, 0},
                        {MethodGear2, 1, 1},        {MethodPark, 2, 2}, {7, 1, 1},
                        {MethodGearNonLinear, 3, 1}};
  // Both frames are built anew for each method, because the item shown is chosen from the settings
  // at that moment.
  for (const Case& c : cases) {
    IntegrationSettings.Method = c.Method;
    TNonLinSolverForm nl;
    TLinSolverForm lin;
    EXPECT_EQ(nl.rgSolver->ItemIndex(), c.NonLinItem) << c.Method;
    EXPECT_EQ(lin.rgSolver->ItemIndex(), c.LinItem) << c.Method;
  }
  // The same item stands for different methods in the two frames: item 0 is method 0 in the
  // non-linear frame and 2 in the linear one. Only Park, method 5, has item 2 in both.
  const int32_t nonLin[] = {0, 1, 5, 8}, lin[] = {2, 4, 5};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(NonLinItemMethod(i), nonLin[i]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LinItemMethod(i), lin[i]);
  // One past the last item and the -1 of a group without a choice both give -1, not a method.
  EXPECT_EQ(NonLinItemMethod(4), -1);
  EXPECT_EQ(LinItemMethod(-1), -1);
}

TEST_F(SolverFrameTest, NonLinearMethodChangeAsksAndNoRestores) {
  IntegrationSettings.Model.Railway = true;
  TNonLinSolverForm f;
  // The frame itself is never shown, so isVisible would be false for every control. isVisibleTo
  // tells whether the control would appear together with the frame.
  EXPECT_FALSE(f.chkJacobian->isVisibleTo(&f));

  SetSilentAnswer(mrNo);
  f.rgSolver->SetItemIndex(2);
  // With No the choice of Park is undone: the setting stays BDF, the group goes back to item 0,
  // and the tolerance keeps its 0.001 because the cap applies only to an accepted change.
  f.SolverChanged();
  const auto asked = Boxes();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], LoadString(366));
  EXPECT_EQ(IntegrationSettings.Method, MethodBDF);
  EXPECT_EQ(f.rgSolver->ItemIndex(), 0);
  EXPECT_DOUBLE_EQ(IntegrationSettings.Tolerance, 0.001);

  // Yes: Park for a railway model caps the tolerance at 4e-6 and shows the
  // Jacobian switches, the wheel-rail one with the vehicle's value.
  RailContactJacobian = true;
  SetSilentAnswer(mrYes);
  f.rgSolver->SetItemIndex(2);
  f.SolverChanged();
  EXPECT_EQ(IntegrationSettings.Method, MethodPark);
  // The old tolerance 0.001 is above the cap and is cut to 4e-6, in the setting and in the edit.
  EXPECT_DOUBLE_EQ(IntegrationSettings.Tolerance, 4e-6);
  EXPECT_EQ(f.edErrTolerance->text(), "4E-6");
  EXPECT_TRUE(f.chkJacobian->isVisibleTo(&f));
  EXPECT_TRUE(f.chkBlockDiagonalJacobian->isVisibleTo(&f));
  EXPECT_TRUE(f.chkWSetJacobian->isVisibleTo(&f));
  EXPECT_TRUE(f.chkWSetJacobian->isChecked());

  // The same method again asks nothing.
  Boxes();
  f.SolverChanged();
  EXPECT_TRUE(Boxes().empty());
}

// The model is not a railway one here, so the cap is 1e-5 in place of 4e-6: the tolerance goes
// from 0.001 to 1e-5 and the wheel-rail switch stays hidden. Item 3, the non-linear Gear method,
// is capped just as Park is.
TEST_F(SolverFrameTest, ParkToleranceCapOfAnotherModel) {
  TNonLinSolverForm f;
  SetSilentAnswer(mrYes);
  f.rgSolver->SetItemIndex(3);
  f.SolverChanged();
  EXPECT_EQ(IntegrationSettings.Method, MethodGearNonLinear);
  EXPECT_DOUBLE_EQ(IntegrationSettings.Tolerance, 1e-5);
  EXPECT_FALSE(f.chkWSetJacobian->isVisibleTo(&f));
}

TEST_F(SolverFrameTest, NonLinearBadEditsFallBackWithTheirCodes) {
  struct Case {
    const char *EndTime, *Step, *Tol;
    int32_t Method;
    double WantEnd, WantStep, WantTol;
    int Boxes;
  };
  // Each row gives the three edits, the method, the values expected and the number of boxes. End
  // time and output step fall back to 10 and 0.02 whatever the method. The tolerance falls back to
  // 0.001 for BDF and ABM but to 1e-6 for Park and Gear, and each refused edit brings one box.
  const Case cases[] = {
      {"5", " 0.01 ", "1e-4", MethodBDF, 5, 0.01, 1e-4, 0},
      {"0", "abc", "", MethodBDF, 10, 0.02, 0.001, 3},  // 101, 1 with text, 1
      {"2", "0", "0", MethodABM, 2, 0.02, 0.001, 2},    // 100, 102
      {"2", "-1", "x", MethodPark, 2, 0.02, 1e-6, 2},   // a negative step is refused too
      {"2", "0.5", "0", MethodGearNonLinear, 2, 0.5, 1e-6, 1},
  };
  for (const Case& c : cases) {
    // Fresh settings for each row keep a value accepted in one row from hiding a missing fallback
    // in the next.
    IntegrationSettings = TIntegrationSettings();
    IntegrationSettings.Method = c.Method;
    TNonLinSolverForm f;
    Boxes();
    f.seSimulationTime->setValue(QString(c.EndTime).toDouble());
    f.edAnimStep->setText(c.Step);
    f.edErrTolerance->setText(c.Tol);
    f.SolverChanged();
    const auto shown = Boxes();
    EXPECT_EQ(int(shown.size()), c.Boxes) << c.Step << "|" << c.Tol;
    EXPECT_DOUBLE_EQ(IntegrationSettings.EndTime, c.WantEnd);
    EXPECT_DOUBLE_EQ(IntegrationSettings.OutputStep, c.WantStep) << c.Step;
    EXPECT_DOUBLE_EQ(IntegrationSettings.Tolerance, c.WantTol) << c.Tol;
    // The controls must show the value actually taken, not the refused text. The step is compared
    // as a number, so its format does not matter.
    EXPECT_DOUBLE_EQ(f.seSimulationTime->value(), c.WantEnd);
    EXPECT_EQ(f.edAnimStep->text().toDouble(), c.WantStep);
  }
  // The texts: no number names the text; zeros have texts of their own.
  IntegrationSettings = TIntegrationSettings();
  TNonLinSolverForm f;
  Boxes();
  f.edAnimStep->setText("abc");
  f.SolverChanged();
  const auto shown = Boxes();
  ASSERT_EQ(shown.size(), 1u);
  // The box has to quote the text that could not be read.
  EXPECT_NE(shown[0].find("abc"), std::string::npos);
}

TEST_F(SolverFrameTest, MinimumStepsAreClampedAndBadTextResetsTheEdit) {
  // Differs from the 1e-35 expected in the first case, so that case cannot pass on a value left
  // untouched.
  IntegrationSettings.BdfMinStep = 1e-10;
  TNonLinSolverForm f;
  struct Case {
    QLineEdit* Edit;
    const char* Text;
    double* Setting;
    double Want;
    const char* Shown;
  };
  TIntegrationSettings& S = IntegrationSettings;
  // The sign is dropped and the size is held between 1e-35 and 0.01: 0 and 1e-40 become 1e-35, and
  // -0.5 becomes 0.01. The edit shows four significant digits while the setting keeps them all, so
  // -3.14159e-7 is stored as 3.14159e-7 and shown as 3.142E-7.
  const Case cases[] = {
      {f.edBDFMinStep, "0", &S.BdfMinStep, 1e-35, "1E-35"},
      {f.edABMMinStep, "-0.5", &S.AbmMinStep, 0.01, "0.01"},
      {f.edParkMinStep, "-3.14159e-7", &S.ParkMinStep, 3.14159e-7, "3.142E-7"},
      {f.edBDFMinStep, "1e-40", &S.BdfMinStep, 1e-35, "1E-35"},
  };
  for (const Case& c : cases) {
    c.Edit->setText(c.Text);
    // One handler serves the three edits and finds the setting by the edit it is given.
    f.edMinStepExit(c.Edit);
    EXPECT_DOUBLE_EQ(*c.Setting, c.Want) << c.Text;
    EXPECT_EQ(c.Edit->text(), c.Shown) << c.Text;
  }
  Boxes();
  // An unusual value, set just before the bad text, so that any write to the setting would be
  // noticed.
  S.AbmMinStep = 2e-9;
  f.edABMMinStep->setText("step");
  f.edMinStepExit(f.edABMMinStep);
  EXPECT_DOUBLE_EQ(S.AbmMinStep, 2e-9);
  EXPECT_EQ(f.edABMMinStep->text(), "1.0e-12");
  const auto shown = Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("step"), std::string::npos);
}

TEST_F(SolverFrameTest, OrdersAndCountsOutsideTheirRangesTakeFallbacks) {
  TNonLinSolverForm f;
  const TIntegrationSettings& S = IntegrationSettings;
  struct Case {
    QSpinBox* Spin;
    int Value;
    const int32_t* Setting;
    int32_t Want;
  };
  // A start discretization of 11 is out of range and gives 2, not the nearest limit; 7 is taken as
  // it is. The other values lie within their ranges and pass through unchanged.
  const Case cases[] = {
      {f.seBDFMaxOrder, 3, &S.BdfMaxOrder, 3},
      {f.seABMMaxOrder, 4, &S.AbmMaxOrder, 4},
      {f.seIStartDiscretization, 11, &S.ParkStartDiscr, 2},
      {f.seIStartDiscretization, 7, &S.ParkStartDiscr, 7},
      {f.seParkVarMaxIter, 20, &S.ParkMaxIter, 20},
      {f.seParkConstMaxIter, 1, &S.ParkMaxIterConst, 1},
  };
  for (const Case& c : cases) {
    c.Spin->setValue(c.Value);  // valueChanged runs seChange
    EXPECT_EQ(*c.Setting, c.Want) << c.Spin->objectName().toStdString() << " " << c.Value;
  }
  f.rgPredictType->SetItemIndex(0);
  // Choosing the item from code is followed by a direct call of the handler, as a click would do.
  f.rgPredictTypeClick();
  EXPECT_EQ(S.ParkPredict, 0);
  f.chkParkVariableStep->setChecked(false);
  f.chkParkClick();
  EXPECT_FALSE(S.ParkVarStep);
  // Item 0 of this group stands for the null space solver and item 1 for the other one. Both are
  // tried, so a setting stuck at its default would be noticed.
  f.rgSolverType->SetItemIndex(0);
  f.SolverChanged();
  EXPECT_TRUE(S.NullSpace);
  f.rgSolverType->SetItemIndex(1);
  f.SolverChanged();
  EXPECT_FALSE(S.NullSpace);
}

TEST_F(SolverFrameTest, MethodChangeRestartsTreesOnlyInPauseMode) {
  TBdfTree a, b;
  a.Order = 4;
  b.Order = 3;
  // The frames get only a pointer to this list, so it is declared outside the blocks and outlives
  // them.
  std::vector<TBdfTree*> trees{&a, &b};
  SetSilentAnswer(mrYes);
  {
    TNonLinSolverForm f;
    f.SetRunTrees(&trees);
    f.rgSolver->SetItemIndex(1);
    f.SolverChanged();
    EXPECT_EQ(IntegrationSettings.Method, MethodABM);
    // The method has changed to ABM, but outside a pause the trees keep their orders 4 and 3,
    // although the frame knows them.
    EXPECT_EQ(a.Order, 4);
    EXPECT_EQ(b.Order, 3);
  }
  {
    TNonLinSolverForm f;
    f.SetRunTrees(&trees);
    f.SetPauseMode(true);
    f.SolverChanged();  // the method shown at loading: nothing restarts
    EXPECT_EQ(a.Order, 4);
    f.rgSolver->SetItemIndex(0);
    f.SolverChanged();
    // ABM to BDF in pause mode: both trees go back to order 1, not just the first.
    EXPECT_EQ(a.Order, 1);
    EXPECT_EQ(b.Order, 1);
  }
  IntegrationSettings.Model.Linear = true;
  IntegrationSettings.Method = MethodGear2;
  // The previous block left this tree at order 1; 2 makes a restart by the linear frame visible.
  a.Order = 2;
  TLinSolverForm lin;
  lin.SetRunTrees(&trees);
  lin.SetPauseMode(true);
  lin.rgSolver->SetItemIndex(0);
  lin.SolverChanged();
  EXPECT_EQ(IntegrationSettings.Method, MethodRungeKutta4);
  EXPECT_EQ(a.Order, 1);
}

// One edit serves two settings: the constant step for Runge-Kutta and Gear 2, the tolerance for
// Park. The label changes with it. The test follows the edit through changes of method and checks
// that the setting not shown is left alone.
TEST_F(SolverFrameTest, LinearEditHoldsToleranceOrConstantStepByMethod) {
  TIntegrationSettings& S = IntegrationSettings;
  S.Model.Linear = true;
  S.Method = MethodGear2;
  S.ConstantStep = 0.001;
  S.Tolerance = 2e-5;
  TLinSolverForm f;
  EXPECT_EQ(f.edErrTolerance->text(), "0.001");
  EXPECT_EQ(f.lbCStep->text().toStdString(), LoadString(385));
  EXPECT_FALSE(f.chkJacobian->isEnabled());

  // The sign is dropped: -0.002 is stored as a constant step of 0.002.
  f.edErrTolerance->setText("-0.002");
  f.SolverChanged();
  EXPECT_DOUBLE_EQ(S.ConstantStep, 0.002);

  // To Park: no question; the edit shows the tolerance, which stays.
  f.rgSolver->SetItemIndex(2);
  // When this call begins the edit still holds the constant step 0.002. It must not be read as
  // Park's tolerance, which stays 2e-5 and is then shown.
  f.SolverChanged();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(S.Method, MethodPark);
  EXPECT_EQ(f.edErrTolerance->text(), "2E-5");
  EXPECT_EQ(f.lbCStep->text().toStdString(), LoadString(416));
  EXPECT_DOUBLE_EQ(S.Tolerance, 2e-5);
  EXPECT_DOUBLE_EQ(S.ConstantStep, 0.002);
  EXPECT_TRUE(f.chkJacobian->isEnabled());
  f.chkJacobian->setChecked(true);
  f.chkJacobianClick();
  EXPECT_TRUE(S.Jacobian);

  struct Case {
    int Item;
    const char* Text;
    double Tolerance, ConstantStep;
  };
  // No number and 0 give code 1 with the text and the method's fallback.
  const Case cases[] = {{2, "0", 1e-4, 0.002},
                        {2, "zz", 1e-4, 0.002},
                        {0, "0", 1e-4, 0.0005},
                        {1, "junk", 1e-4, 0.0005}};
  for (const Case& c : cases) {
    f.rgSolver->SetItemIndex(c.Item);
    // The method is changed first and its boxes are dropped, so the single box counted below
    // belongs to the bad text.
    f.SolverChanged();
    Boxes();
    f.edErrTolerance->setText(c.Text);
    f.SolverChanged();
    const auto shown = Boxes();
    ASSERT_EQ(shown.size(), 1u) << c.Text;
    EXPECT_NE(shown[0].find(c.Text), std::string::npos);
    EXPECT_DOUBLE_EQ(S.Tolerance, c.Tolerance) << c.Item << c.Text;
    EXPECT_DOUBLE_EQ(S.ConstantStep, c.ConstantStep) << c.Item << c.Text;
    // Item 2 is Park and shows the tolerance; the other items show the constant step.
    EXPECT_EQ(f.edErrTolerance->text().toDouble(), c.Item == 2 ? c.Tolerance : c.ConstantStep);
  }
}

TEST_F(SolverFrameTest, EditLockAndTimeVisibility) {
  TNonLinSolverForm f;
  // Set before locking: the lock passes over the end time when it is not editable, so the spin box
  // keeps the state it had.
  f.TimeEditable = false;
  f.SetEditLocked(true);
  EXPECT_FALSE(f.rgSolver->isEnabled());
  EXPECT_FALSE(f.edAnimStep->isEnabled());
  EXPECT_FALSE(f.seParkConstMaxIter->isEnabled());
  EXPECT_TRUE(f.seSimulationTime->isEnabled());  // not editable anyway: left alone
  f.SetEditLocked(false);
  EXPECT_TRUE(f.rgPredictType->isEnabled());
  f.SetTimeVisible(false);
  EXPECT_FALSE(f.seSimulationTime->isVisibleTo(&f));
  EXPECT_FALSE(f.lbSimulationTime->isVisibleTo(&f));
  // Asked relative to its own tab page, so the answer does not depend on which page is in front.
  EXPECT_TRUE(f.edAnimStep->isVisibleTo(f.TabSheet1));
}

}  // namespace

namespace {

// Pictures of the frames for a look by eye, kept beside the build.
TEST_F(SolverFrameTest, FramesArePictured) {
  // The directory has to exist before saving, because QPixmap::save does not create it and would
  // return false.
  const auto dir = std::filesystem::path(VX_BUILD_ROOT) / "screenshots";
  std::filesystem::create_directories(dir);
  IntegrationSettings.Method = MethodPark;
  TNonLinSolverForm nl;
  nl.resize(520, 360);
  nl.show();
  // Lets the layout settle at the new size before the frame is grabbed.
  QApplication::processEvents();
  EXPECT_TRUE(nl.grab().save(QString::fromStdString((dir / "nonlinsolverform.png").string())));
  // The non-linear frame has a second page, which gets a picture of its own.
  nl.PageControl->setCurrentIndex(1);
  QApplication::processEvents();
  EXPECT_TRUE(nl.grab().save(QString::fromStdString((dir / "nonlinsolverform2.png").string())));
  // The method is still Park, which the linear frame also lists, as its item 2.
  IntegrationSettings.Model.Linear = true;
  TLinSolverForm lin;
  lin.resize(420, 260);
  lin.show();
  QApplication::processEvents();
  EXPECT_TRUE(lin.grab().save(QString::fromStdString((dir / "linsolverform.png").string())));
}

}  // namespace
