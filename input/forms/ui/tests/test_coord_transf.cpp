// The coordinate transformation tool against rotations built here: a body
// turned about z, random placements and the way back, Base0 on both sides,
// refused numbers and another model.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include "foundation/ui/tests/ScreenShots.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "apps/common/ui/ElemListFrm.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "input/forms/ui/CoordTransf.h"
#include "input/forms/ui/DataFrm.h"
#include "model/Body.h"
#include "model/ModelServices.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

// Rotation by Angle about the unit axis N (Rodrigues), by rows.
TMatrix3 AxisRotation(const double N[3], double Angle) {
  const double c = std::cos(Angle), s = std::sin(Angle), t = 1 - c;
  const double x = N[0], y = N[1], z = N[2];
  TMatrix3 M;
  const double R[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                          {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                          {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) M(i + 1, j + 1) = R[i][j];
  return M;
}

}  // namespace

class CoordTransfTest : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    EnsureWidgetApp();
    InstallModelServices();
    CreateGlobalBodies();
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
    Main = std::make_unique<QWidget>();
    InputMainHooks.MainWindow = Main.get();
    Model = std::make_unique<TVXSimpleObject>(nullptr);
    Model->SetName("tool");
    for (const char* N : {"first", "second"}) {
      auto* B = new TBody(Model.get());
      B->SetName(N);
      Model->Bodies.Add(B);
      Bodies.push_back(B);
    }
    Form = new TCoordTransfForm(Main.get());
    Form->setAttribute(Qt::WA_DeleteOnClose, false);
    Form->SetModel(Model.get());
  }
  void TearDown() override {
    delete Form;
    InputMainHooks.MainWindow = nullptr;
    Main.reset();
    Model.reset();
    QApplication::processEvents();
    // The form was made under the main window: no warning about its owner.
    EXPECT_TRUE(TakeSilentMessages().empty());
    TRegistryTestFixture::TearDown();
  }
  void Enter(TVxEdit* X, TVxEdit* Y, TVxEdit* Z, const TVector3& V) {
    TVxEdit* E[] = {X, Y, Z};
    for (int i = 0; i < 3; ++i) {
      Form->edExprEnter(E[i]);
      E[i]->setText(QString::number(V.Comp(i + 1), 'g', 17));
      Form->edNumericExprExit(E[i]);
    }
  }
  TVector3 Shown(TVxEdit* X, TVxEdit* Y, TVxEdit* Z) {
    return {X->text().toDouble(), Y->text().toDouble(), Z->text().toDouble()};
  }
  std::unique_ptr<QWidget> Main;
  std::unique_ptr<TVXSimpleObject> Model;
  std::vector<TBody*> Bodies;
  TCoordTransfForm* Form = nullptr;
};

TEST_F(CoordTransfTest, BothBodiesBase0CopyTheValuesUnchanged) {
  EXPECT_EQ(Form->Body1, Base0);
  EXPECT_EQ(Form->Body2, Base0);
  EXPECT_EQ(Form->ceBody1->text().toStdString(), "Base0");
  for (int Kind : {0, 1}) {
    (Kind == 0 ? Form->rbPoint : Form->rbVector)->setChecked(true);
    Form->rgTransformationTypeClick();
    EXPECT_EQ(Form->TransformKind, Kind);
    Enter(Form->edX1, Form->edY1, Form->edZ1, {1.5, -2, 3.25});
    Form->SpeedButtonClick(0);
    EXPECT_EQ(Form->edX2->text().toStdString(), "1.5");
    EXPECT_EQ(Form->edY2->text().toStdString(), "-2");
    EXPECT_EQ(Form->edZ2->text().toStdString(), "3.25");
    Enter(Form->edX2, Form->edY2, Form->edZ2, {7, 8, 9});
    Form->SpeedButtonClick(1);
    EXPECT_EQ(Form->edX1->text().toStdString(), "7");
    EXPECT_EQ(Form->edZ1->text().toStdString(), "9");
  }
}

TEST_F(CoordTransfTest, ABodyTurnedAboutZAndLiftedGivesTheHandValues) {
  TBody* B = Bodies[0];
  const double Z[3] = {0, 0, 1};
  B->Rotation = AxisRotation(Z, M_PI / 2);
  B->Position = {0, 0, 2};
  Form->BodyChosen(B);  // the chooser of the first body (tag 0)
  EXPECT_EQ(Form->Body1, B);
  EXPECT_EQ(Form->ceBody1->text().toStdString(), "first");
  Enter(Form->edX1, Form->edY1, Form->edZ1, {1, 0, 0});
  Form->SpeedButtonClick(0);
  const TVector3 P = Shown(Form->edX2, Form->edY2, Form->edZ2);
  EXPECT_NEAR(P.x, 0, 1e-12);
  EXPECT_NEAR(P.y, 1, 1e-12);
  EXPECT_NEAR(P.z, 2, 1e-12);
  Form->rbVector->setChecked(true);
  Form->rgTransformationTypeClick();
  Form->SpeedButtonClick(0);
  const TVector3 V = Shown(Form->edX2, Form->edY2, Form->edZ2);
  EXPECT_NEAR(V.x, 0, 1e-12);
  EXPECT_NEAR(V.y, 1, 1e-12);
  EXPECT_NEAR(V.z, 0, 1e-12);
  // Back into the body: the vector (0, 1, 0) of Base0 is the body's x axis.
  Form->SpeedButtonClick(1);
  const TVector3 Back = Shown(Form->edX1, Form->edY1, Form->edZ1);
  EXPECT_NEAR(Back.x, 1, 1e-12);
  EXPECT_NEAR(Back.y, 0, 1e-12);
}

TEST_F(CoordTransfTest, RandomPlacementsMatchTheRotationsAndGoBack) {
  std::mt19937 Gen(20261215);
  std::uniform_real_distribution<double> U(-1, 1);
  auto RandomPlacement = [&](TBody* B) {
    double N[3] = {U(Gen), U(Gen), U(Gen)};
    const double L = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    for (double& c : N) c /= L;
    B->Rotation = AxisRotation(N, M_PI * U(Gen));
    B->Position = {5 * U(Gen), 5 * U(Gen), 5 * U(Gen)};
  };
  Form->ChooserTag = 0;
  Form->BodyChosen(Bodies[0]);
  Form->ChooserTag = 1;
  Form->BodyChosen(Bodies[1]);
  ASSERT_EQ(Form->Body2, Bodies[1]);
  for (int Case = 0; Case < 20; ++Case) {
    const int Kind = Case % 2;
    Form->TransformKind = Kind;
    RandomPlacement(Bodies[0]);
    RandomPlacement(Bodies[1]);
    const TVector3 In{U(Gen), U(Gen), U(Gen)};
    // Expected: A2^T (r1 + A1 x - r2) for a point, A2^T A1 x for a vector.
    const TMatrix3 &A1 = Bodies[0]->Rotation, &A2 = Bodies[1]->Rotation;
    double G[3];
    for (int i = 1; i <= 3; ++i) {
      G[i - 1] = A1(i, 1) * In.x + A1(i, 2) * In.y + A1(i, 3) * In.z;
      if (Kind == 0) G[i - 1] += Bodies[0]->Position.Comp(i) - Bodies[1]->Position.Comp(i);
    }
    TVector3 Out, Back;
    Form->Transform(Bodies[0], Bodies[1], In, Out);
    for (int i = 1; i <= 3; ++i)
      EXPECT_NEAR(Out.Comp(i), A2(1, i) * G[0] + A2(2, i) * G[1] + A2(3, i) * G[2], 1e-12)
          << "case " << Case << " axis " << i;
    Form->Transform(Bodies[1], Bodies[0], Out, Back);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(Back.Comp(i), In.Comp(i), 1e-12) << Case;
  }
  // Another kind leaves the result as it was.
  Form->TransformKind = 2;
  TVector3 Untouched{4, 5, 6};
  Form->Transform(Bodies[0], Bodies[1], {1, 1, 1}, Untouched);
  EXPECT_EQ(Untouched.y, 5);
}

TEST_F(CoordTransfTest, RefusedNumbersAreNotUsedAndAnotherModelResetsTheBodies) {
  Enter(Form->edX1, Form->edY1, Form->edZ1, {1, 2, 3});
  // A text that is no number is refused by the check and keeps the old value.
  Form->edExprEnter(Form->edY1);
  Form->edY1->setText("2+");
  Form->edNumericExprExit(Form->edY1);
  EXPECT_FALSE(TakeSilentMessages().empty());
  Form->SpeedButtonClick(0);
  EXPECT_EQ(Form->edY2->text().toStdString(), "2");
  // A chooser pick that is not a body changes nothing.
  Form->ChooserTag = 0;
  Form->BodyChosen(Model.get());
  EXPECT_EQ(Form->Body1, Base0);
  Form->BodyChosen(Bodies[1]);
  EXPECT_EQ(Form->Body1, Bodies[1]);
  // The chooser of the second body lists the model's bodies; a pick sets it.
  Form->ceBody2KeyDown(Qt::Key_Down);
  ASSERT_NE(Form->Chooser, nullptr);
  EXPECT_EQ(Form->ChooserTag, 1);
  Form->Chooser->SelectData(Bodies[0]);
  ASSERT_NE(Form->Chooser->TreeView1->currentItem(), nullptr);
  bool CloseIt = false;
  Form->Chooser->OnPick(Form->Chooser->TreeView1, CloseIt);
  EXPECT_TRUE(CloseIt);
  EXPECT_EQ(Form->Body2, Bodies[0]);
  EXPECT_EQ(Form->ceBody2->text().toStdString(), "first");
  // The same model keeps the bodies; another one resets both to Base0.
  Form->SetModel(Model.get());
  EXPECT_EQ(Form->Body1, Bodies[1]);
  TVXSimpleObject Other(nullptr);
  Form->SetModel(&Other);
  EXPECT_EQ(Form->Body1, Base0);
  EXPECT_EQ(Form->ceBody1->text().toStdString(), "Base0");
  ASSERT_TRUE(Form->BodyList);
  Form->SetModel(nullptr);
  EXPECT_FALSE(Form->BodyList);
}

// A picture for review: the tool after converting a point of a turned body.
TEST_F(CoordTransfTest, ToolRendersForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  const fs::path Out = Env && *Env ? Env : fs::path(VX_BUILD_ROOT) / "screens";
  fs::create_directories(Out);
  const double Z[3] = {0, 0, 1};
  Bodies[0]->Rotation = AxisRotation(Z, M_PI / 2);
  Bodies[0]->Position = {0, 0, 2};
  Form->BodyChosen(Bodies[0]);
  Enter(Form->edX1, Form->edY1, Form->edZ1, {1, 0, 0});
  Form->SpeedButtonClick(0);
  Form->show();
  QApplication::processEvents();
  SaveScreen(*Form, "vxinput_coord_transf.png");
}
