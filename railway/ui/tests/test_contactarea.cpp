// The contact-patch window: the picture of one patch against its data, pixel
// by pixel, and the layout of the wheels' rows.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRgb>
#include <QString>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/LangTable.h"
#include "model/PathCoordinate.h"
#include "platform/ui/tests/UiTestApp.h"
#include "railway/ContactPatch.h"
#include "railway/CreepForces.h"
#include "railway/tests/RailTestSupport.h"
#include "railway/ui/ContactAreaForm.h"
#include "sim/solvers/RunState.h"

namespace {

bool IsBlack(QRgb C) { return qRed(C) < 80 && qGreen(C) < 80 && qBlue(C) < 80; }
bool IsRed(QRgb C) { return qRed(C) > 200 && qGreen(C) < 60 && qBlue(C) < 60; }
bool IsSilver(QRgb C) { return qRed(C) == 192 && qGreen(C) == 192 && qBlue(C) == 192; }
bool IsWhite(QRgb C) { return C == qRgb(255, 255, 255); }

// A tread contact of 50 kN whose creepage leaves the patch partly in slip.
TContactPatch PartlySlipping() {
  TContactPatch P;
  P.RollRadius = 0.46;
  P.WheelRadiusY = 1e12;
  P.RailRadiusY = 0.3;
  P.Normal = 50000;
  P.Xi = 0.0012;
  P.Eta = 0.0005;
  FastSimPatch(P, true);
  return P;
}

struct TRunning {
  TRunning() { RunState.Running = true; }
  ~TRunning() { RunState.Running = false; }
};

struct TPatchFixture : ::testing::Test {
  void SetUp() override {
    EnsureWidgetApp();
    // The captions are language texts: read the table, whatever ran before.
    ASSERT_TRUE(LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    Saved = ContactParams;
    ContactParams.FrictionCoeff = 0.3;
  }
  void TearDown() override { ContactParams = Saved; }
  TContactParams Saved;
};

}  // namespace

// Elements in adhesion are silver and those in slip white, exactly after
// the slip flags; the ellipse has the semi-axes times the scale; nothing is
// drawn outside a run.
TEST_F(TPatchFixture, PictureFollowsThePatchData) {
  const TContactPatch P = PartlySlipping();
  int Slip = 0, Stick = 0;
  for (const auto& S : P.SlipFlags)
    for (bool F : S) (F ? Slip : Stick)++;
  ASSERT_GT(Slip, 10);
  ASSERT_GT(Stick, 10);
  const double G = 25000;  // pixels per metre
  QImage Img(int(2 * P.SemiAxisB * G) + 160, int(2 * P.SemiAxisA * G) + 80, QImage::Format_RGB32);
  const int Cx = Img.width() / 2, Cy = Img.height() / 2;

  // Outside a run: white, without a caption.
  DrawContactPatch(Img, P, 0, PatchShow::Patches | PatchShow::Breakdown, 1e-3, G);
  for (int Y = 0; Y < Img.height(); Y += 3)
    for (int X = 0; X < Img.width(); X += 3) ASSERT_TRUE(IsWhite(Img.pixel(X, Y)));

  TRunning Run;
  // The breakdown with arrows too short to reach a quarter of an element.
  DrawContactPatch(Img, P, 0, PatchShow::Breakdown, 1e-9, G);
  const double W = P.StripWidth * G;
  for (size_t I = 0; I < P.ElementPositions.size(); ++I) {
    const double H = P.ElementLengths[I] * G;
    ASSERT_GT(H, 8);
    for (size_t K = 0; K < P.ElementPositions[I].size(); ++K) {
      const auto& E = P.ElementPositions[I][K];
      const int X = int(std::lround(Cx + G * E[1] - W / 4));
      const int Y = int(std::lround(Cy + G * E[0] - H / 4));
      const QRgb C = Img.pixel(X, Y);
      if (P.SlipFlags[I][K])
        EXPECT_TRUE(IsWhite(C)) << I << " " << K;
      else
        EXPECT_TRUE(IsSilver(C)) << I << " " << K;
    }
  }
  // The ellipse alone: its extreme black pixels on the axes.
  DrawContactPatch(Img, P, 0, PatchShow::Patches, 1e-9, G);
  int Left = -1, Right = -1, Top = -1, Bottom = -1;
  for (int X = 60; X < Img.width(); ++X)
    if (IsBlack(Img.pixel(X, Cy))) {
      if (Left < 0) Left = X;
      Right = X;
    }
  for (int Y = 25; Y < Img.height(); ++Y)
    if (IsBlack(Img.pixel(Cx, Y))) {
      if (Top < 0) Top = Y;
      Bottom = Y;
    }
  EXPECT_NEAR(Cx - Left, P.SemiAxisB * G, 1.5);
  EXPECT_NEAR(Right - Cx, P.SemiAxisB * G, 1.5);
  EXPECT_NEAR(Cy - Top, P.SemiAxisA * G, 1.5);
  EXPECT_NEAR(Bottom - Cy, P.SemiAxisA * G, 1.5);
  // The wheel caption.
  int Dark = 0;
  for (int Y = 0; Y < 20; ++Y)
    for (int X = 0; X < 50; ++X) Dark += IsBlack(Img.pixel(X, Y));
  EXPECT_GT(Dark, 5);
}

// With the force scale of 10 kN over a half width of 200 pixels a creep
// force of 5 kN is a red line of 100 pixels with a head; 8 pixels get none.
TEST_F(TPatchFixture, ForceArrowAndItsHead) {
  TRunning Run;
  QImage Img(400, 300, QImage::Format_RGB32);
  const int Cx = 200, Cy = 150;
  const double F = 200 / (10 * 1000.0);
  TContactPatch P;
  P.Fy = 5000;
  DrawContactPatch(Img, P, 0, 0, F, 5000);
  EXPECT_TRUE(IsRed(Img.pixel(Cx + 50, Cy)));
  EXPECT_TRUE(IsRed(Img.pixel(Cx + 99, Cy)));
  EXPECT_FALSE(IsRed(Img.pixel(Cx + 103, Cy)));
  EXPECT_TRUE(IsRed(Img.pixel(Cx + 94, Cy + 3)));
  EXPECT_TRUE(IsRed(Img.pixel(Cx + 94, Cy - 3)));
  EXPECT_FALSE(IsRed(Img.pixel(Cx + 50, Cy + 3)));
  P.Fy = 400;  // 8 pixels
  DrawContactPatch(Img, P, 0, 0, F, 5000);
  EXPECT_TRUE(IsRed(Img.pixel(Cx + 7, Cy)));
  EXPECT_FALSE(IsRed(Img.pixel(Cx + 2, Cy + 3)));
  EXPECT_FALSE(IsRed(Img.pixel(Cx + 2, Cy - 3)));
}

// Six wheels: six items (the last wheel first) and six rows, wheel 1 at the
// bottom; the scales from the panel's half width; no checked wheel leaves
// the layout alone; a second opening finds the open window.
TEST_F(TPatchFixture, RowsOfTheWheels) {
  railtest::TConfigFixture Cfg;
  for (int I = 0; I < 4; ++I) RailVehicle->Wheels.Add();
  IsRailwayModel = true;
  bool Created = false;
  TContactAreaForm* Form = OpenContactAreaWindow(Created);
  ASSERT_TRUE(Created);
  EXPECT_TRUE(ContactPatchDetails);
  ASSERT_EQ(Form->clbRWheels->count(), 6);
  EXPECT_EQ(Form->clbRWheels->item(0)->text().toStdString(), LoadString(846) + " 6");
  EXPECT_EQ(Form->clbRWheels->item(5)->text().toStdString(), LoadString(846) + " 1");
  ASSERT_EQ(Form->Rows.size(), 6u);
  Form->MainPanel->resize(400, 600);
  Form->MainPanelResize();
  EXPECT_EQ(Form->HalfWidth, 200);
  EXPECT_EQ(Form->RowHeight, 100);
  EXPECT_EQ(Form->Rows[0].Panel->geometry(), QRect(0, 500, 400, 100));
  EXPECT_EQ(Form->Rows[5].Panel->geometry(), QRect(0, 0, 400, 100));
  EXPECT_EQ(Form->Rows[0].RightPanel->geometry(), QRect(200, 0, 200, 100));
  EXPECT_EQ(Form->Rows[0].Side1->Tag, 1);
  EXPECT_EQ(Form->Rows[2].Side2->Tag, 2 * 256 + 2);
  Form->DrawPatchBox(Form->Rows[0].Side1);
  EXPECT_DOUBLE_EQ(Form->GeoScale, 200 / 0.04);  // 2 cm of patch: 100 pixels
  EXPECT_DOUBLE_EQ(Form->ForceScale, 200 / 1e4);
  // Wheel 6 unchecked: five rows share the height.
  Form->clbRWheels->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(Form->RowHeight, 120);
  EXPECT_TRUE(Form->Rows[5].Panel->isHidden());
  EXPECT_EQ(Form->Rows[0].Panel->geometry(), QRect(0, 480, 400, 120));
  for (int I = 1; I < 5; ++I) Form->clbRWheels->item(I)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(Form->RowHeight, 600);
  EXPECT_EQ(Form->Rows[0].Panel->geometry(), QRect(0, 0, 400, 600));
  Form->clbRWheels->item(5)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(Form->RowHeight, 600);
  EXPECT_EQ(Form->Rows[0].Panel->geometry(), QRect(0, 0, 400, 600));
  bool Again = true;
  EXPECT_EQ(OpenContactAreaWindow(Again), Form);
  EXPECT_FALSE(Again);
  delete Form;
  EXPECT_EQ(ContactAreaWindow, nullptr);
  EXPECT_FALSE(ContactPatchDetails);
  IsRailwayModel = false;
}

// The caption of a patch picture shows its whole name (not cut at 50
// pixels), and the window of one wheel opens with rows of about square
// patch boxes.
TEST_F(TPatchFixture, CaptionAndWindowShowTheirContent) {
  TRunning Running;
  QImage Img(300, 200, QImage::Format_RGB32);
  DrawContactPatch(Img, TContactPatch{}, 0, 0, 1, 1);
  QPainter P(&Img);
  const int Needed =
      P.fontMetrics().horizontalAdvance(QString::fromStdString(LoadString(846) + " 1"));
  P.end();
  int Right = 0;
  for (int Y = 0; Y < 20; ++Y)
    for (int X = 0; X < Img.width(); ++X)
      if (IsBlack(Img.pixel(X, Y))) Right = std::max(Right, X);
  EXPECT_GT(Needed, 50);
  EXPECT_GE(Right, Needed - 8);

  railtest::TConfigFixture Cfg;
  IsRailwayModel = true;
  bool Created = false;
  TContactAreaForm* Form = OpenContactAreaWindow(Created);
  ASSERT_TRUE(Created);
  EXPECT_GE(Form->height(), 250);
  EXPECT_GE(Form->width(), 500);
  delete Form;
  IsRailwayModel = false;
}
