/*
 * Checks the profile window and its rotation dialog by calling their handlers directly, with
 * message boxes silenced and file choices supplied by a hook. Curves are added straight to the
 * window's list, and results are read back as node coordinates, saved text or the texts of the
 * boxes shown. Modal dialogs are driven by a handler registered before the call that opens them.
 * The profile tests read the example files of the source tree, and the last test writes pictures
 * to disk.
 */
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "graphs/curves/ui/RotatFrm.h"
#include "graphs/curves/ui/plotprfl.h"
#include "graphs/curves/ui/tests/EditorTestUtil.h"
#include "graphs/plot/ui/GraphParamForms.h"

namespace fs = std::filesystem;

namespace {

const fs::path Prf = fs::path(VX_SOURCE_ROOT) / "install" / "bin" / "Rw" / "prf";

// Adds a profile window to the plain editor W of the base fixture. P is created after the base has
// silenced the boxes and destroyed before the base removes the file hook and the silence. Deletion
// on close is off because the unique_ptr owns the window; otherwise close() would free it a second
// time.
class ProfileTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    P = std::make_unique<TPlotProfileForm>();
    P->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  void TearDown() override {
    P.reset();
    EditorTest::TearDown();
  }
  std::unique_ptr<TPlotProfileForm> P;
};

TEST_F(ProfileTest, SetUpForProfiles) {
  EXPECT_DOUBLE_EQ(P->XMin, -80);
  EXPECT_DOUBLE_EQ(P->YMax, 10);
  EXPECT_TRUE(P->FunctionOnly);
  EXPECT_TRUE(P->EqualScales);
  // Kind 1 is the one left out by the mask 0x1D, so kind 4 drops from position 4 to 3.
  EXPECT_EQ(P->KindPos[1], -1);
  EXPECT_EQ(P->KindPos[4], 3);
  EXPECT_TRUE(P->HScaleSpeedButton->isEnabled());
  EXPECT_FALSE(P->btnParSave->isEnabled());
  EXPECT_EQ(P->SaveDialog1.Filter, LoadString(10012));
}

// Four turns by 90 degrees about (0, 0) bring every node back; a turn by 0
// changes nothing; a centre that is no number turns nothing.
TEST_F(ProfileTest, RotationAgainstHandValues) {
  TContinuum* C = AddCurve(*P, {{-3, 1}, {0, 0.5}, {2, 2}, {5, 1}}, &TSpline1::ClassRef);
  const std::string Before = TextOf(*C);
  TRotationForm R(P.get());
  R.Continuum = C;
  R.seAngle->setText("90");
  ASSERT_TRUE(R.Button1Click());
  // By hand: X = 0 * -3 - 1 * 1 = -1 and Y = 1 * -3 + 0 * 1 = -3. The tolerance is needed because
  // the cosine of pi / 2 is not exactly 0 in floating point.
  EXPECT_NEAR(C->GetCurve(0)->X(), -1, 1e-12);
  EXPECT_NEAR(C->GetCurve(0)->Y(), -3, 1e-12);
  // Turns add up on the same nodes, so three more clicks complete 360 degrees.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(R.Button1Click());
  const TPts Orig{{-3, 1}, {0, 0.5}, {2, 2}, {5, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(C->GetCurve(k)->X(), Orig[k].first, 1e-12);
    EXPECT_NEAR(C->GetCurve(k)->Y(), Orig[k].second, 1e-12);
  }
  // 30 degrees about (1, 2): (-3, 1) goes to the hand value.
  R.seAngle->setText("30");
  R.edX0->setText("1");
  R.edY0->setText("2");
  ASSERT_TRUE(R.Button1Click());
  // Relative to the centre (1, 2) the node (-3, 1) is (-4, -1), which gives about (-1.964, -0.866)
  // after the turn.
  const double c = std::sqrt(3.0) / 2, s = 0.5;
  EXPECT_NEAR(C->GetCurve(0)->X(), c * -4 - s * -1 + 1, 1e-12);
  EXPECT_NEAR(C->GetCurve(0)->Y(), s * -4 + c * -1 + 2, 1e-12);
  // Starts again from the saved text, free of rounding left by the earlier turns. With angle 0 the
  // cosine is exactly 1 and the sine 0, and these small coordinates survive subtracting and adding
  // the centre unchanged, so the texts can be compared for equality.
  C->LoadFromString(Before);
  R.seAngle->setText("0");
  ASSERT_TRUE(R.Button1Click());
  EXPECT_EQ(TextOf(*C), Before);
  R.seAngle->setText("abc");
  EXPECT_FALSE(R.Button1Click());
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(189)});
  EXPECT_EQ(R.FocusedControl, R.seAngle);
  // Angle and X0 parse this time and the third field fails on its decimal comma, which shows that
  // the focus goes to the field at fault and that no node moves before all fields are read.
  R.seAngle->setText("45");
  R.edY0->setText("1,5");
  EXPECT_FALSE(R.Button1Click());
  EXPECT_EQ(R.FocusedControl, R.edY0);
  EXPECT_EQ(TextOf(*C), Before);
  // The earlier call to Boxes() emptied the list, so this counts only the box for Y0.
  EXPECT_EQ(Boxes().size(), 1u);
}

// The rotation button opens the dialog on the first curve, and nothing
// without a curve.
TEST_F(ProfileTest, RotationButtonOpensTheDialog) {
  int Shown = 0;
  // With no curve the call must return before exec(): no handler is registered yet that could
  // close a dialog.
  P->HScaleSpeedButtonMouseDown(Qt::LeftButton);
  TContinuum* C = AddCurve(*P, {{0, 1}, {1, 1}});
  // Runs while exec() blocks inside the button handler, so it has to end with reject() or the test
  // would hang. The centre keeps its default (0, 0), and 180 degrees take (1, 1) to (-1, -1).
  WhenModal<QDialog>([&](QDialog* D) {
    auto* R = static_cast<TRotationForm*>(D);
    ++Shown;
    EXPECT_EQ(R->Continuum, C);
    R->seAngle->setText("180");
    R->Button1Click();
    R->reject();
  });
  P->HScaleSpeedButtonMouseDown(Qt::LeftButton);
  EXPECT_EQ(Shown, 1);
  EXPECT_NEAR(C->GetCurve(1)->X(), -1, 1e-12);
  EXPECT_TRUE(std::fabs(P->XMax - P->XMin) > 0) << "the view was not scaled";
}

// Opening a rail profile switches the window to rails; the installed
// example profiles read as functions of the lateral coordinate.
TEST_F(ProfileTest, OpeningARailProfileSwitchesToRails) {
  ASSERT_EQ(P->rgProfileType->ItemIndex(), 0);
  // Stands in for the file dialog: it supplies the path, and true means that the user accepted.
  SetFileDialogHook([](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = (Prf / "standard.rpf").string();
    return true;
  });
  P->Open1Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  EXPECT_EQ(P->rgProfileType->ItemIndex(), 1);
  EXPECT_EQ(P->SaveDialog1.Filter, LoadString(10011));
  ASSERT_EQ(P->Curves.Count(), 1);
  EXPECT_EQ(P->Inspector->Continuum(), P->Curves.Continuum(0));
  for (const char* F : {"standard.wpf", "standard.rpf"}) {
    TContinuumList L;
    ASSERT_TRUE(L.LoadFromFile((Prf / F).string())) << F;
    ASSERT_EQ(L.Count(), 1);
    TCustomContinuum* C = L.GetContinuum(0);
    ASSERT_GT(C->Count(), 5);
    // Strictly growing X is what makes the nodes a function y(x); two nodes at the same X would
    // already fail.
    for (int k = 1; k < C->Count(); ++k) EXPECT_GT(C->GetCurve(k)->X(), C->GetCurve(k - 1)->X());
  }
}

TEST_F(ProfileTest, CancelOnCloseKeepsTheWindow) {
  AddCurve(*P, {{0, 1}, {1, 1}});
  P->SetModified(true);
  P->show();
  // Answers are queued before close() because the question about the modified curves is asked
  // inside it. Cancel keeps the window open, and No lets it close with the changes unsaved.
  QueueSilentAnswer(mrCancel);
  EXPECT_FALSE(P->close());
  EXPECT_TRUE(P->isVisible());
  QueueSilentAnswer(mrNo);
  EXPECT_TRUE(P->close());
}

// Pictures for review: the editor with a closed spline curve and its
// selection box, the profile window with the wheel profile.
TEST_F(ProfileTest, WindowsRenderForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  // An unset and an empty variable both lead to the screens folder of the build tree.
  const fs::path Dir = Env && *Env ? Env : fs::path(VX_BUILD_ROOT) / "screens";
  fs::create_directories(Dir);
  TPlotWindow E;
  E.setAttribute(Qt::WA_DeleteOnClose, false);
  TContinuum* C = AddCurve(E, {{0, 0}, {4, -1}, {6, 2}, {3, 4}, {-1, 3}}, &TSpline2::ClassRef);
  // Repeats the first node at (0, 0), so the curve already ends where it begins when it is marked
  // closed.
  C->Add(new TSpline2(0, 0));
  C->SetClosed(true);
  AddCurve(E, {{7, 0}, {9, 1}, {10, -1}});
  // The selection box checked below needs selected nodes.
  for (int k = 0; k < C->Count(); ++k) C->GetCurve(k)->Selected = true;
  E.resize(900, 600);
  E.show();
  // Lets the new window size reach the layout before the scale is reset to fit the curves.
  QApplication::processEvents();
  E.ResetScaleSpeedButtonClick();
  E.Inspector->SetContinuum(C);
  QApplication::processEvents();
  E.FormPaint();
  EXPECT_TRUE(E.SelBoxShown);
  SaveScreen(E, "curves_editor.png", true);
  SetFileDialogHook([](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = (Prf / "standard.wpf").string();
    return true;
  });
  P->resize(900, 600);
  P->show();
  QApplication::processEvents();
  P->Open1Click();
  P->DeselectAll();
  P->SetView(-80, 80, -40, 20);
  QApplication::processEvents();
  SaveScreen(*P, "curves_profile.png", true);
  P->SetModified(false);
  E.SetModified(false);
}

}  // namespace
