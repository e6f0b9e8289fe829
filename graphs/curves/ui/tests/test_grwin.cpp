#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPoint>
#include <QPushButton>
#include <QSize>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/ui/tests/UiTest.h"
#include "graphs/curves/ui/GrWin.h"
#include "graphs/plot/ui/GraphParamForms.h"
#include "graphs/plot/ui/VarsListForm.h"
#include "platform/Messages.h"

namespace {

// A plot window whose plot area is W x H pixels.
struct TPlot {
  TGraphWindow* G;
  TPlot(int W, int H) : G(new TGraphWindow) {
    G->setAttribute(Qt::WA_DeleteOnClose, false);
    G->PaintBox->setFixedSize(W + 45, H + 20);
    G->FormResize();
  }
  ~TPlot() { delete G; }
  const TGrWinText* Find(const std::string& T) const {
    for (const TGrWinText& D : G->DrawnTexts)
      if (D.Text == T) return &D;
    return nullptr;
  }
  bool Blue(int X, int Y) const { return G->Buffer.pixel(X, Y) == qRgb(0, 0, 255); }
};

class GraphWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureUiTestApp(); }
  void SetUp() override { SetSilentMessageBoxes(true); }
  void TearDown() override {
    TakeSilentMessages();
    SetSilentMessageBoxes(false);
  }
};

// View 0..11 x -1..1 on a 400 x 200 plot area: X majors every 2 labelled
// 0.2 ... 1 with the factor *10^1, Y every 0.5 without a factor.
TEST_F(GraphWindow, LabelsAndTicksOfTheDefaultView) {
  TPlot P(400, 200);
  P.G->FormPaint();
  const int Left = 40, Top = 10, W = 400, H = 200;
  // y0 = top + ky * YMax + 0.5 = 110.5, rounded half to even.
  const int Row = 110;
  const char* XLabels[] = {"0.2", "0.4", "0.6", "0.8", "1"};
  for (int i = 0; i < 5; ++i) {
    const double x = 2.0 * (i + 1);
    const int PX = static_cast<int>(std::nearbyint(x / 11 * W)) + Left;
    const TGrWinText* T = P.Find(XLabels[i]);
    ASSERT_NE(T, nullptr) << XLabels[i];
    const int L = static_cast<int>(std::string(XLabels[i]).size());
    EXPECT_EQ(T->Pos, QPoint(PX - 7 * (L / 2), Row + 1)) << XLabels[i];
    // The major tick: 5 pixels up from the axis row.
    EXPECT_TRUE(P.Blue(PX, Row - 5)) << PX;
    EXPECT_TRUE(P.Blue(PX, Row - 4)) << PX;
  }
  // Minor ticks at 0.4 steps (2 pixels high), not at 3 pixels.
  const int Minor = static_cast<int>(std::nearbyint(0.4 / 11 * W)) + Left;
  EXPECT_TRUE(P.Blue(Minor, Row - 2));
  EXPECT_FALSE(P.Blue(Minor, Row - 4));
  const TGrWinText* Factor = P.Find("*10");
  ASSERT_NE(Factor, nullptr);
  EXPECT_EQ(Factor->Pos.y(), Row - 18);
  const TGrWinText* Power = nullptr;
  for (const TGrWinText& D : P.G->DrawnTexts)
    if (D.Text == "1" && D.Pos.y() == Row - 24) Power = &D;
  ASSERT_NE(Power, nullptr);
  EXPECT_GT(Power->Pos.x(), Factor->Pos.x());
  EXPECT_LE(Power->Pos.x(), Left + W - 5);
  // Y: 1, 0.5, -0.5, -1 at the axis column x0 = left; 0 gets no label.
  const struct {
    const char* Text;
    double Y;
  } YLabels[] = {{"1", 1}, {"0.5", 0.5}, {"-0.5", -0.5}, {"-1", -1}};
  int YCount = 0;
  for (const TGrWinText& D : P.G->DrawnTexts)
    if (D.Pos.x() < Left && D.Text != "0") ++YCount;
  EXPECT_EQ(YCount, 4);
  for (const auto& Y : YLabels) {
    const int PY = static_cast<int>(std::nearbyint((1 - Y.Y) / 2 * H)) + Top;
    bool Found = false;
    for (const TGrWinText& D : P.G->DrawnTexts)
      if (D.Text == Y.Text && D.Pos == QPoint(Left - 8 * static_cast<int>(D.Text.size()), PY - 8))
        Found = true;
    EXPECT_TRUE(Found) << Y.Text;
    if (PY != Top) {  // the centre cross sits on the top corner
      EXPECT_TRUE(P.Blue(Left + 4, PY)) << Y.Text;
    }
  }
  EXPECT_EQ(P.Find("0.25"), nullptr);
  // Both axes pass through the origin: the "0" beside it.
  const TGrWinText* Zero = P.Find("0");
  ASSERT_NE(Zero, nullptr);
  EXPECT_EQ(Zero->Pos, QPoint(Left - 10, Row + 1));
}

TEST_F(GraphWindow, AxesOnThePlotEdgeForPositiveRanges) {
  TPlot P(300, 200);
  P.G->SetView(2, 8, 1, 5);
  P.G->FormPaint();
  // Steps of 1 on both axes; the X ticks rise from the bottom edge, the Y
  // ticks run right from the left edge, the labels sit below and left.
  const int TickX = static_cast<int>(std::nearbyint(1.0 / 6 * 300)) + 40;  // x = 3
  EXPECT_TRUE(P.Blue(TickX, 206));
  EXPECT_FALSE(P.Blue(TickX + 1, 206));
  const TGrWinText* L3 = P.Find("0.3");  // factor *10^1
  ASSERT_NE(L3, nullptr);
  EXPECT_EQ(L3->Pos.y(), 211);
  const int TickY = static_cast<int>(std::nearbyint(3.0 / 4 * 200)) + 10;  // y = 2
  EXPECT_TRUE(P.Blue(43, TickY));
  bool Y2 = false;  // "0.2" with the factor *10^1, left of the Y axis
  for (const TGrWinText& D : P.G->DrawnTexts)
    if (D.Text == "0.2" && D.Pos == QPoint(40 - 8 * 3, TickY - 8)) Y2 = true;
  EXPECT_TRUE(Y2);
  EXPECT_EQ(P.Find("0"), nullptr);
  // A plot area of 60 pixels gets no ticks or labels on that axis.
  TPlot Q(60, 200);
  Q.G->FormPaint();
  for (const TGrWinText& D : Q.G->DrawnTexts) EXPECT_LT(D.Pos.x(), 40) << D.Text;
}

TEST_F(GraphWindow, StepRulesOfBothAxes) {
  EXPECT_DOUBLE_EQ(TGraphWindow::AxisStep(false, 11, 400), 2);
  EXPECT_DOUBLE_EQ(TGraphWindow::AxisStep(true, 2, 200), 0.5);
  // Below 0.3 the Y span is scaled up; X keeps spans from 0.1.
  EXPECT_DOUBLE_EQ(TGraphWindow::AxisStep(true, 0.2, 200), 0.05);
  EXPECT_DOUBLE_EQ(TGraphWindow::AxisStep(false, 0.2, 400), 0.1);
  EXPECT_EQ(TGraphWindow::LabelPower(0, 11), 1);
  EXPECT_EQ(TGraphWindow::LabelPower(-1, 1), 0);
  EXPECT_EQ(TGraphWindow::LabelPower(0, 0.002), -3);
}

TEST_F(GraphWindow, PixelToWorldRoundsToAPowerOfTenOfThePixel) {
  TPlot P(400, 200);
  double X, Y;
  // u = 11/400 = 0.0275 -> k = 0.01; v = 0.01 -> l = 0.01.
  P.G->PixelToWorld(40 + 137, 10 + 33, X, Y);
  EXPECT_DOUBLE_EQ(X, 0.01 * std::nearbyint(137 * 0.0275 / 0.01));
  EXPECT_DOUBLE_EQ(Y, 0.01 * std::nearbyint((1 - 33 * 0.01) / 0.01));
  int PX, PY;
  P.G->WorldToPixel(PX, PY, 5.5, 0);
  EXPECT_EQ(PX, 240);
  EXPECT_EQ(PY, 110);
  EXPECT_EQ(TGraphWindow::SafeRound(3e9L), 2147483646);
  EXPECT_EQ(TGraphWindow::SafeRound(-3e9L), -2147483646);
  EXPECT_EQ(TGraphWindow::SafeRound(2.5L), 2);
}

// Segments with ends far outside: the cut ends lie on the edges, at the
// points a floating computation gives (side cuts truncate, top and bottom
// cuts round).
TEST_F(GraphWindow, ClipSegmentOfHugePixelValues) {
  TPlot P(400, 200);
  const int64_t L = 40, R = 440, T = 10, B = 210;
  struct {
    int32_t X1, Y1, X2, Y2;
  } Cases[] = {{-2000000000, 100, 2000000000, 150},
               {-2000000000, -1999999880, 2000000000, 2000000120},
               {-2147483646, -2147483646, 2147483646, 2147483646},
               {100, -2000000000, 300, 2000000000},
               {2000000000, 120, -2000000000, 60}};
  for (const auto& C : Cases) {
    int32_t X1 = C.X1, Y1 = C.Y1, X2 = C.X2, Y2 = C.Y2;
    ASSERT_TRUE(P.G->ClipSegment(X1, X2, Y2, Y1));
    // Expected: the exact line through the ends, clipped in long double.
    auto YAt = [&](long double X) {
      return C.Y1 + ((long double)C.Y2 - C.Y1) * (X - C.X1) / ((long double)C.X2 - C.X1);
    };
    auto XAt = [&](long double Y) {
      return C.X1 + ((long double)C.X2 - C.X1) * (Y - C.Y1) / ((long double)C.Y2 - C.Y1);
    };
    for (auto [X, Y] : {std::pair{X1, Y1}, std::pair{X2, Y2}}) {
      EXPECT_GE(X, L);
      EXPECT_LE(X, R);
      EXPECT_GE(Y, T);
      EXPECT_LE(Y, B);
      if (Y == T || Y == B)
        EXPECT_NEAR(X, XAt(Y), 1.0) << X << "," << Y;
      else
        EXPECT_NEAR(Y, YAt(X), 1.0) << X << "," << Y;
    }
    // The ends come back in the order they came in.
    EXPECT_EQ(X1 <= X2, C.X1 <= C.X2);
  }
  // The first case exactly: a horizontal-ish cut at both sides.
  int32_t X1 = -2000000000, Y1 = 100, X2 = 2000000000, Y2 = 150;
  ASSERT_TRUE(P.G->ClipSegment(X1, X2, Y2, Y1));
  EXPECT_EQ(X1, 40);
  EXPECT_EQ(X2, 440);
  // The left cut first, the right cut from the cut end (truncating division).
  const int64_t Y1Cut = (100LL - 150) * (2000000000LL - 40) / 4000000000LL + 150;
  EXPECT_EQ(Y1, Y1Cut);
  EXPECT_EQ(Y2, (150 - Y1Cut) * (440 - 40) / (2000000000LL - 40) + Y1Cut);
  // Outside and a point.
  int32_t a = 0, b = 30, c = 5, d = 5;
  EXPECT_FALSE(P.G->ClipSegment(a, b, d, c));
  a = b = 100;
  c = d = 100;
  EXPECT_TRUE(P.G->ClipSegment(a, b, d, c));
}

TEST_F(GraphWindow, HeldScaleAboutTheMiddleAndAboutTheCentre) {
  TPlot P(400, 200);
  P.G->SetView(0, 10, -1, 1);
  P.G->StartHold(THoldAction::ScaleX, Qt::LeftButton);
  P.G->HoldRepeat();
  EXPECT_TRUE(P.G->FastRedraw);
  P.G->EndHold();
  EXPECT_FALSE(P.G->FastRedraw);
  const double s = 1 / 1.05;
  EXPECT_NEAR(P.G->XMax - P.G->XMin, 10 * s * s, 1e-12);
  EXPECT_NEAR(P.G->XMin + P.G->XMax, 10, 1e-12);
  // A click at X = 2 sets the centre: the left button narrows towards it.
  P.G->SetView(0, 10, -1, 1);
  P.G->PaintBoxMouseDown(Qt::LeftButton, {}, 40 + 80, 50);
  ASSERT_TRUE(P.G->CentreSet);
  P.G->StartHold(THoldAction::ScaleX, Qt::LeftButton);
  P.G->HoldRepeat();
  P.G->HoldRepeat();
  P.G->EndHold();
  EXPECT_NEAR(P.G->XMax - P.G->XMin, 10 * s * s * s, 1e-12);
  EXPECT_NEAR((2 - P.G->XMin) / (P.G->XMax - P.G->XMin), 0.2, 1e-12);
  // The right button widens away from it.
  P.G->StartHold(THoldAction::ScaleX, Qt::RightButton);
  P.G->EndHold();
  EXPECT_NEAR(P.G->XMax - P.G->XMin, 10 * s * s, 1e-12);
  // Moving: left shifts X by 3 % of the span.
  P.G->SetView(0, 10, -1, 1);
  P.G->StartHold(THoldAction::MoveX, Qt::LeftButton);
  P.G->EndHold();
  EXPECT_NEAR(P.G->XMin, 0.3, 1e-12);
  // A middle button does nothing and holds nothing.
  P.G->StartHold(THoldAction::MoveY, Qt::MiddleButton);
  EXPECT_EQ(P.G->HeldAction, THoldAction::None);
}

TEST_F(GraphWindow, FrameZoomAndItsZeroExtent) {
  TPlot P(400, 200);
  P.G->SetView(0, 10, -1, 1);
  P.G->Mode2SpeedButtonClick();
  P.G->PaintBoxMouseDown(Qt::LeftButton, {}, 40, 10);
  P.G->PaintBoxMouseMove(Qt::LeftButton, {}, 240, 110);
  EXPECT_TRUE(P.G->RubberShown);
  P.G->PaintBoxMouseUp(Qt::LeftButton, {}, 240, 110);
  EXPECT_DOUBLE_EQ(P.G->XMin, 0);
  EXPECT_DOUBLE_EQ(P.G->XMax, 5);
  EXPECT_DOUBLE_EQ(P.G->YMin, 0);
  EXPECT_DOUBLE_EQ(P.G->YMax, 1);
  EXPECT_EQ(P.G->MouseMode, 0);
  P.G->Mode2SpeedButtonClick();
  P.G->PaintBoxMouseDown(Qt::LeftButton, {}, 100, 50);
  P.G->PaintBoxMouseUp(Qt::LeftButton, {}, 100, 50);
  EXPECT_DOUBLE_EQ(P.G->XMax, 5);
  EXPECT_EQ(P.G->MouseMode, 0);
}

// An empty range draws nothing and is reported once, not at every paint.
TEST_F(GraphWindow, EmptyRangeDrawsNothingAndReportsOnce) {
  TPlot P(400, 200);
  P.G->FormPaint();
  const QImage Before = P.G->Buffer;
  P.G->SetView(0, 10, 1, 1);
  P.G->FormPaint();
  P.G->FormPaint();
  P.G->SetView(3, 3, -1, 1);
  P.G->FormPaint();
  QApplication::processEvents();
  EXPECT_EQ(TakeSilentMessages().size(), 1u);
  EXPECT_EQ(P.G->Buffer, Before);
}

TEST_F(GraphWindow, OptionsDialogTakesOverTheBounds) {
  TPlot P(400, 200);
  WhenModal<QDialog>([](QDialog* D) {
    auto* F = static_cast<TGrWinParamFrm*>(D);
    F->XMin->SetValue(-3);
    F->XMax->SetValue(7);
    F->Grid->setChecked(false);
    F->ApplyBtnClick();
  });
  P.G->OptionsSpeedButtonClick();
  EXPECT_DOUBLE_EQ(P.G->XMin, -3);
  EXPECT_DOUBLE_EQ(P.G->XMax, 7);
  EXPECT_FALSE(P.G->GridVisible);
}

// The copy button asks through the copy-choice dialog: either choice puts
// the picture on the clipboard, the cancel button leaves the clipboard alone.
TEST_F(GraphWindow, CopyButtonAsksAndCopiesThePicture) {
  TPlot P(400, 200);
  P.G->FormPaint();
  struct TCase {
    int32_t Button;  // 0 clipboard, 1 text file, 2 cancel
    bool Copied;
  };
  for (const TCase C : {TCase{0, true}, TCase{1, true}, TCase{2, false}}) {
    SCOPED_TRACE(C.Button);
    QApplication::clipboard()->setImage(QImage(1, 1, QImage::Format_RGB32));
    WhenModal<QDialog>([&](QDialog* D) {
      auto* F = static_cast<TGrWindCopyFrm*>(D);
      QPushButton* B[] = {F->ClipBtn, F->SaveTxtBtn, F->ExitBtn};
      B[C.Button]->click();
    });
    P.G->CopySpeedButtonClick();
    const QImage Got = QApplication::clipboard()->image();
    EXPECT_EQ(Got.size(), C.Copied
                              ? P.G->Buffer.copy(0, 0, P.G->PaintWidth(), P.G->PaintHeight()).size()
                              : QSize(1, 1));
  }
}

}  // namespace
