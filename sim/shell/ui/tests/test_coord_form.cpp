// The initial-conditions panel on the example four-bar (its built-in
// bodies): stepping the crank keeps the loop closed, the other angles follow
// the circle intersection of the links, and the cell edits and zeroing.
#include <gtest/gtest.h>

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

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "model/ModelTime.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/shell/ui/CoordFrm.h"

namespace fs = std::filesystem;

namespace {

constexpr double La = 0.2, Lb = 0.5, Lc = 0.4, Ld = 0.45;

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
    EXPECT_TRUE(Image.save(
        QString::fromStdString((fs::path(Out) / "vxsimul_initial_conditions.png").string())));
  }
}

}  // namespace
