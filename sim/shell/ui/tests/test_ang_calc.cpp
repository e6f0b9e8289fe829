// The orientation calculator against formulas written here: elementary
// rotations, the quaternion matrix, Rodrigues' formula and the angular
// velocity of a finite-difference matrix rate; the form's edits and edges.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTableWidget>
#include <QToolBar>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "foundation/LangTable.h"
#include "foundation/Rotations.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/shell/ui/AngCalc.h"
#include "sim/shell/ui/SimulationForm.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

using M3 = std::array<std::array<double, 3>, 3>;

// R_a(t) with the rows of the right-handed rotation about axis a (1..3).
M3 R(int a, double t) {
  M3 M{};
  const int i = a - 1, j = a % 3, k = (a + 1) % 3;
  M[i][i] = 1;
  M[j][j] = M[k][k] = std::cos(t);
  M[j][k] = -std::sin(t);
  M[k][j] = std::sin(t);
  return M;
}
M3 Mul(const M3& A, const M3& B) {
  M3 C{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) C[i][j] += A[i][k] * B[k][j];
  return C;
}
const int Seq[12][3] = {{3, 1, 3}, {1, 2, 3}, {1, 3, 2}, {3, 2, 1}, {3, 1, 2}, {2, 1, 3},
                        {2, 3, 1}, {1, 2, 1}, {1, 3, 1}, {2, 1, 2}, {2, 3, 2}, {3, 2, 3}};
M3 ByHand(int s, double a, double b, double c) {
  return Mul(Mul(R(Seq[s][0], a), R(Seq[s][1], b)), R(Seq[s][2], c));
}
double Diff(const TMatrix3& A, const M3& B) {
  double D = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) D = std::max(D, std::fabs(A(i + 1, j + 1) - B[i][j]));
  return D;
}
double Diff(const TMatrix3& A, const TMatrix3& B) {
  double D = 0;
  for (int k = 0; k < 9; ++k) D = std::max(D, std::fabs(A[k] - B[k]));
  return D;
}

TEST(AngleCalculatorConversions, SequencesQuaternionAxisAngleAndRates) {
  std::mt19937 Gen(7);
  std::uniform_real_distribution<double> U(-Pi, Pi);
  for (int s = 0; s < 12; ++s) {
    for (int n = 0; n < 50; ++n) {
      const double a = U(Gen), b = U(Gen) / 2.2 + (Seq[s][0] == Seq[s][2] ? Pi / 2 : 0), c = U(Gen);
      const M3 H = ByHand(s, a, b, c);
      TMatrix3 A;
      AnglesToMatrix(A, s, 0, a, b, c);
      ASSERT_LT(Diff(A, H), 1e-12) << s;
      // Angles back and the matrix again.
      double p1, p2, p3;
      MatrixToAngles(A, s, p1, p2, p3);
      TMatrix3 A2;
      AnglesToMatrix(A2, s, 0, p1, p2, p3);
      EXPECT_LT(Diff(A2, H), 1e-12) << s;

      // The quaternion of A gives A again; q by hand from axis and angle.
      const TVector3 W{0.3 * a, -0.7 * b, 1.1 * c};
      TQuaternionRec Q;
      MatrixToQuaternion(A, W, Q);
      TMatrix3 AQ;
      TVector3 WQ;
      QuaternionToMatrix(Q, AQ, WQ);
      EXPECT_LT(Diff(AQ, H), 1e-12) << s;
      EXPECT_NEAR(WQ.x, W.x, 1e-12);
      EXPECT_NEAR(WQ.z, W.z, 1e-12);
      EXPECT_GE(Q.Q[0], 0);

      // Axis and angle: Rodrigues' rotation by theta about e gives A.
      TAxisAngleRec X;
      MatrixToAxisAngleRec(A, W, X);
      EXPECT_GE(X.E.z, 0);
      const double ct = std::cos(X.Theta), st = std::sin(X.Theta);
      const double e[3] = {X.E.x, X.E.y, X.E.z};
      M3 Rod{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) Rod[i][j] = (i == j ? ct : 0) + (1 - ct) * e[i] * e[j];
      Rod[0][1] -= st * e[2], Rod[1][0] += st * e[2];
      Rod[0][2] += st * e[1], Rod[2][0] -= st * e[1];
      Rod[1][2] -= st * e[0], Rod[2][1] += st * e[0];
      // The axis of a turn near 180 degrees comes from square roots: a few
      // digits fewer.
      EXPECT_LT(Diff(A, Rod), 1e-10) << s;
      TMatrix3 AX;
      AxisAngleRecToMatrix(X, AX);
      EXPECT_LT(Diff(AX, H), 1e-12) << s;

      // omega from the angle rates equals the omega of the matrix rate:
      // Adot A^T is the skew matrix of omega (central differences).
      const std::array<double, 3> Phi{a, b, c}, DPhi{0.4, -1.3, 0.9};
      const TVector3 WR = AngleRatesToOmega(s, Phi, DPhi);
      const double h = 1e-5;
      const M3 P = ByHand(s, a + h * DPhi[0], b + h * DPhi[1], c + h * DPhi[2]);
      const M3 M = ByHand(s, a - h * DPhi[0], b - h * DPhi[1], c - h * DPhi[2]);
      M3 Dot{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) Dot[i][j] = (P[i][j] - M[i][j]) / (2 * h);
      M3 Ht{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) Ht[i][j] = H[j][i];
      const M3 Sk = Mul(Dot, Ht);
      EXPECT_NEAR(WR.x, Sk[2][1], 1e-8);
      EXPECT_NEAR(WR.y, Sk[0][2], 1e-8);
      EXPECT_NEAR(WR.z, Sk[1][0], 1e-8);
      // The rates back from omega, and omega from the quaternion rates.
      const auto DR = OmegaToAngleRates(s, Phi, WR);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(DR[size_t(k)], DPhi[size_t(k)], 1e-10) << s;
      TQuaternionRec QR;
      MatrixToQuaternion(A, WR, QR);
      TVector3 WFromQ;
      TMatrix3 Unused;
      QuaternionToMatrix(QR, Unused, WFromQ);
      EXPECT_NEAR(WFromQ.y, WR.y, 1e-10);
    }
  }
}

class AngleCalculatorFormTest : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    EnsureWidgetApp();
    LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  }
};

TEST_F(AngleCalculatorFormTest, EditsAndEdges) {
  TAngCalculatorForm F;
  EXPECT_EQ(F.cbAngleTypes->count(), 12);
  EXPECT_EQ(F.cbAngleTypes->currentText().toStdString(), "Cardan (1,2,3)");
  EXPECT_FALSE(F.btnAccept->isVisible());

  // Cardan (1,2,3) at phi2 = 90 degrees: phi3 = 0, the rotation in phi1.
  F.AngleEdited(0, 30);
  F.AngleEdited(2, 20);
  F.AngleEdited(1, 90);
  EXPECT_NEAR(F.Phi[1], Pi / 2, 1e-12);
  EXPECT_EQ(F.Phi[2], 0);
  EXPECT_NEAR(F.Phi[0], 50 * Pi / 180, 1e-7);
  EXPECT_NEAR(F.seAngle[0]->value(), 50, 1e-6);

  // q0 = 0.5 alone normalises to (1, 0, 0, 0).
  F.SetQuaternion(TQuaternionRec{{0, 0, 0, 0}, {0, 0, 0, 0}, -1});
  F.QuaternionEdited(0, 0.5);
  EXPECT_EQ(F.Quaternion.Q, (std::array<double, 4>{1, 0, 0, 0}));
  EXPECT_LT(Diff(F.A, ByHand(1, 0, 0, 0)), 1e-15);

  // 90 degrees about -z: the axis (0, 0, 1) and 270 degrees, shown so.
  F.AxisEdited(2, 1);
  F.ThetaEdited(90);
  EXPECT_LT(Diff(F.A, R(3, Pi / 2)), 1e-12);
  TQuaternionRec Q{{std::sqrt(0.5), 0, 0, -std::sqrt(0.5)}, {0, 0, 0, 0}, -1};
  F.SetQuaternion(Q);
  EXPECT_LT(Diff(F.A, R(3, -Pi / 2)), 1e-12);
  EXPECT_NEAR(F.AxisAngle.E.z, 1, 1e-12);
  EXPECT_NEAR(F.AxisAngle.Theta, 1.5 * Pi, 1e-12);
  EXPECT_NEAR(F.seAngleTheta->value(), 270, 1e-6);
  EXPECT_NEAR(F.seE[2]->value(), 1, 1e-8);
  // The grid shows a column of A in each row.
  EXPECT_EQ(F.StringGrid1->item(0, 1)->text().toStdString(), "-1");

  // Degrees to radians: the orientation stays, the angles are shown / (180/pi).
  const TMatrix3 Before = F.A;
  const double Shown = F.seAngle[0]->value();
  F.rbRadian->setChecked(true);
  EXPECT_EQ(F.UnitFactor, 1);
  EXPECT_LT(Diff(F.A, Before), 1e-15);
  EXPECT_NEAR(F.seAngle[0]->value(), Shown * Pi / 180, 1e-7);
  EXPECT_NEAR(F.seAngle[1]->maximum(), Pi / 2, 1e-8);
  F.rbDegree->setChecked(true);

  // A sequence change and back gives the same angles.
  F.SequenceChosen(1);
  F.AngleEdited(0, 10);
  F.AngleEdited(1, -35);
  F.AngleEdited(2, 70);
  F.AngleRateEdited(1, 0.5);
  const auto Phi = F.Phi, DPhi = F.DPhi;
  F.cbAngleTypes->setCurrentIndex(0);
  EXPECT_EQ(F.Sequence, 0);
  EXPECT_EQ(F.seAngle[1]->minimum(), 0);
  F.cbAngleTypes->setCurrentIndex(1);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(F.Phi[k], Phi[k], 1e-12);
    EXPECT_NEAR(F.DPhi[k], DPhi[k], 1e-12);
  }

  // The accept button calls back with the form.
  int Accepted = 0;
  F.OnAccept = [&](TAngCalculatorForm* W) { Accepted += W == &F; };
  F.btnAccept->click();
  EXPECT_EQ(Accepted, 1);
}

// The menu item and its tool button are enabled in a new main window and
// open one calculator between them.
TEST_F(AngleCalculatorFormTest, TheMainWindowKeepsOneCalculator) {
  TSimulationForm Main({});
  for (const char* N : {"miAngleCalculator", "tbtnOrientation"}) {
    ASSERT_TRUE(Main.Item(N)->isEnabled()) << N;
    Main.Item(N)->trigger();
  }
  int Count = 0;
  for (QMdiSubWindow* S : Main.MdiArea->subWindowList())
    Count += dynamic_cast<TAngCalculatorForm*>(S->widget()) != nullptr;
  EXPECT_EQ(Count, 1);
}

TEST_F(AngleCalculatorFormTest, CalculatorWindowsRenderForTheScreenshots) {
  TAngCalculatorForm F;
  F.SequenceChosen(0);
  F.AngleEdited(0, 30);
  F.AngleEdited(1, 45);
  F.AngleEdited(2, -60);
  F.AngleRateEdited(0, 0.5);
  F.resize(F.sizeHint());
  F.show();
  QApplication::processEvents();
  const QImage Image = F.grab().toImage();
  EXPECT_GT(Image.width(), 200);
  if (const char* Out = std::getenv("VX_SCREENS_DIR")) {
    std::filesystem::create_directories(Out);
    SaveScreen(Image, "vxsimul_orientation_calculator.png", &F);
  }
}

}  // namespace
