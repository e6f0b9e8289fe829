/*
 * Shows a plot window whose view is a world rectangle, XMin to XMax by YMin to YMax, mapped onto
 * the paint box inside four pixel margins. Mouse events and held tool buttons change the view, the
 * margins or the zoom centre and then ask for a repaint; the paint event redraws the whole picture
 * into Buffer and copies it to the screen. Both mapping directions, the axes and the clipping read
 * the same limits and margins, so a change takes effect in all of them at the next paint.
 */
#include "graphs/curves/ui/GrWin.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "graphs/plot/ui/GraphParamForms.h"
#include "graphs/plot/ui/VarsListForm.h"
#include "platform/Messages.h"

namespace {

constexpr int32_t TextEmptyPlotView = 91105;

}  // namespace

namespace {

// Pascal's Round: to the nearest integer, halves to even.
int64_t RoundEven(double V) {
  // NaN and infinities become 0, since converting them to an integer is undefined.
  if (!std::isfinite(V)) return 0;
  double R = std::nearbyint(V);
  // 9.2e18 lies just below 2^63, about 9.223e18, so the values that reach the cast fit into 64
  // bits.
  if (R > 9.2e18) return INT64_MAX;
  if (R < -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(R);
}

// The __extension__ prefix lets the non-standard 128-bit type pass in pedantic builds.
__extension__ using TWide = __int128;

// Saturates instead of wrapping: 5e9 gives 2147483647. Halves go to even, so 150.5 gives 150.
int32_t Round32(double V) {
  int64_t R = RoundEven(V);
  return static_cast<int32_t>(std::clamp<int64_t>(R, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---------------------------------------------------------------------------
// Paint box and hold buttons

TGrWinPaintBox::TGrWinPaintBox(TGraphWindow* Owner) : QWidget(Owner), Window(Owner) {
  // Without tracking, Qt sends move events only while a button is down, and the coordinates in the
  // status bar would stop following the pointer.
  setMouseTracking(true);
  // Tells Qt that the paint event covers the whole widget, so the background is not erased first
  // and does not flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Drawing goes to Window->Buffer first and then to the widget. The rubber frame is drawn on the
// widget only, so it never gets into the picture that the copy command takes from Buffer.
void TGrWinPaintBox::paintEvent(QPaintEvent*) {
  Window->FormPaint();
  QPainter P(this);
  P.drawImage(0, 0, Window->Buffer);
  if (Window->RubberShown) {
    P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    P.setPen(QPen(Qt::white, 1, Qt::DotLine));
    P.setBrush(Qt::NoBrush);
    P.drawRect(Window->RubberRect);
  }
}

void TGrWinPaintBox::resizeEvent(QResizeEvent*) { Window->FormResize(); }

void TGrWinPaintBox::mousePressEvent(QMouseEvent* E) {
  QPoint P = E->position().toPoint();
  Window->PaintBoxMouseDown(E->button(), E->modifiers(), P.x(), P.y());
}

void TGrWinPaintBox::mouseMoveEvent(QMouseEvent* E) {
  QPoint P = E->position().toPoint();
  Window->PaintBoxMouseMove(E->buttons(), E->modifiers(), P.x(), P.y());
}

void TGrWinPaintBox::mouseReleaseEvent(QMouseEvent* E) {
  QPoint P = E->position().toPoint();
  Window->PaintBoxMouseUp(E->button(), E->modifiers(), P.x(), P.y());
}

void TGrWinPaintBox::mouseDoubleClickEvent(QMouseEvent*) { Window->PaintBoxDblClick(); }

// The base class handles the press first, so the button keeps its normal look. Both callbacks may
// be empty and are tested before the call.
void THoldButton::mousePressEvent(QMouseEvent* E) {
  QToolButton::mousePressEvent(E);
  if (OnDown) OnDown(E->button());
}

// OnUp is not told which button went up: releasing either one ends the hold.
void THoldButton::mouseReleaseEvent(QMouseEvent* E) {
  QToolButton::mouseReleaseEvent(E);
  if (OnUp) OnUp();
}

// ---------------------------------------------------------------------------
// Creation

TGraphWindow::TGraphWindow(QWidget* Parent) : QWidget(Parent) {
  // Qt deletes the window once a close is accepted, so it must live on the heap, and pointers to
  // it must not be used after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(U("Graph Window"));
  MainLayout = new QVBoxLayout(this);
  MainLayout->setContentsMargins(0, 0, 0, 0);
  MainLayout->setSpacing(0);
  PanelTools = new QWidget(this);
  auto* TL = new QHBoxLayout(PanelTools);
  TL->setContentsMargins(2, 2, 2, 2);
  TL->setSpacing(1);
  VScaleSpeedButton = AddHoldButton("↕", U("Y scaling"), THoldAction::ScaleY);
  HScaleSpeedButton = AddHoldButton("↔", U("X scaling"), THoldAction::ScaleX);
  // Replaces the handler that AddHoldButton has just installed, so a press here goes through
  // HScaleSpeedButtonMouseDown; the release still ends in EndHold.
  HScaleSpeedButton->OnDown = [this](Qt::MouseButton B) { HScaleSpeedButtonMouseDown(B); };
  LeftMoveSpeedButton = AddHoldButton("|←", U("Shift left side"), THoldAction::LeftMargin);
  OptionsSpeedButton = AddToolButton("≡", U("Axes"));
  HMoveSpeedButton = AddHoldButton("⇆", U("Left / right"), THoldAction::MoveX);
  VMoveSpeedButton = AddHoldButton("⇅", U("Up / down"), THoldAction::MoveY);
  HVScaleSpeedButton = AddHoldButton("⤢", U("X and Y scaling"), THoldAction::ScaleXY);
  CopySpeedButton = AddToolButton("Копир.", U("Copy"));
  Mode2SpeedButton = AddToolButton("[ ]", U("Frame mode"));
  Mode2SpeedButton->setCheckable(true);
  ShowAllSpeedButton = AddToolButton("Всё", U("Default view"));
  TL->addStretch();
  PanelTools->hide();
  MainLayout->addWidget(PanelTools);
  CentralArea = new QWidget(this);
  auto* CL = new QHBoxLayout(CentralArea);
  CL->setContentsMargins(0, 0, 0, 0);
  CL->setSpacing(0);
  VXPanel1 = new QWidget(CentralArea);
  VXPanel1->setAutoFillBackground(true);
  auto* PL = new QVBoxLayout(VXPanel1);
  PL->setContentsMargins(0, 0, 0, 0);
  // The constructor needs the window itself, because the box forwards its events there; only
  // afterwards is the box moved into its panel.
  PaintBox = new TGrWinPaintBox(this);
  PaintBox->setParent(VXPanel1);
  PL->addWidget(PaintBox);
  CL->addWidget(VXPanel1, 1);
  MainLayout->addWidget(CentralArea, 1);
  StatusBar = new QWidget(this);
  auto* SL = new QHBoxLayout(StatusBar);
  SL->setContentsMargins(2, 1, 2, 1);
  StatusPanels[0] = new QLabel(StatusBar);
  StatusPanels[0]->setFixedWidth(150);
  StatusPanels[1] = new QLabel(StatusBar);
  StatusPanels[1]->setMinimumWidth(100);
  SL->addWidget(StatusPanels[0]);
  SL->addWidget(StatusPanels[1], 1);
  MainLayout->addWidget(StatusBar);
  HoldTimer = new QTimer(this);
  // While a button is held, HoldRepeat runs about 33 times a second.
  HoldTimer->setInterval(30);
  connect(HoldTimer, &QTimer::timeout, this, [this] { HoldRepeat(); });
  connect(OptionsSpeedButton, &QToolButton::clicked, this, [this] { OptionsSpeedButtonClick(); });
  connect(CopySpeedButton, &QToolButton::clicked, this, [this] { CopySpeedButtonClick(); });
  // Qt flips a checkable button before it emits clicked, so isChecked already gives the new state.
  // The setChecked calls made from code do not emit clicked and so do not come back here.
  connect(Mode2SpeedButton, &QToolButton::clicked, this, [this] {
    if (Mode2SpeedButton->isChecked())
      Mode2SpeedButtonClick();
    else
      Mode1SpeedButtonClick();
  });
  connect(ShowAllSpeedButton, &QToolButton::clicked, this, [this] { ShowAllSpeedButtonClick(); });
  PaintBox->resize(400, 300);
  // Must follow the creation of the widgets, since FormCreate unchecks Mode2SpeedButton.
  TGraphWindow::FormCreate();
}

TGraphWindow::~TGraphWindow() = default;

// The handlers capture Action by value, so each button keeps its own action after this call
// returns. Buttons line up on the panel in the order of the calls.
THoldButton* TGraphWindow::AddHoldButton(const char* Text, const QString& Hint,
                                         THoldAction Action) {
  auto* B = new THoldButton(PanelTools);
  B->setText(U(Text));
  B->setToolTip(Hint);
  B->setAutoRaise(true);
  B->OnDown = [this, Action](Qt::MouseButton Button) { StartHold(Action, Button); };
  B->OnUp = [this] { EndHold(); };
  PanelTools->layout()->addWidget(B);
  return B;
}

QToolButton* TGraphWindow::AddToolButton(const char* Text, const QString& Hint) {
  auto* B = new QToolButton(PanelTools);
  B->setText(U(Text));
  B->setToolTip(Hint);
  B->setAutoRaise(true);
  PanelTools->layout()->addWidget(B);
  return B;
}

// Puts the view, margins, mouse mode and update counter into their starting state. With a 400 by
// 300 paint box the plot area is then 355 by 280 pixels, the size used in the examples below.
void TGraphWindow::FormCreate() {
  SetView(0, 11, -1, 1);
  TopMargin = 10;
  BottomMargin = 10;
  LeftMargin = 40;
  RightMargin = 5;
  GridVisible = true;
  Subdivisions = 5;
  FastRedraw = false;
  MouseMode = 0;
  Mode2SpeedButton->setChecked(false);
  CentreX = CentreY = 0;
  CentreSet = false;
  UpdateCount = 0;
  Updating = false;
}

// Ends a running hold first, so that the timer does not go on changing the view of a closing
// window.
void TGraphWindow::closeEvent(QCloseEvent* E) {
  EndHold();
  E->accept();
}

// ---------------------------------------------------------------------------
// View and mapping

void TGraphWindow::SetView(double AXMin, double AXMax, double AYMin, double AYMax) {
  // The limits are stored unchecked; PaintGraph deals with empty and upside-down ones when it
  // draws.
  XMin = AXMin;
  XMax = AXMax;
  YMin = AYMin;
  YMax = AYMax;
}

int32_t TGraphWindow::PaintWidth() const { return PaintBox->width(); }
int32_t TGraphWindow::PaintHeight() const { return PaintBox->height(); }

// Rounds to a pixel number and keeps extreme values inside 32 bits: 3e9 gives 2147483646, NaN
// gives 0.
int32_t TGraphWindow::SafeRound(long double V) {
  if (std::isnan(V)) return 0;
  if (std::fabs(V) <= 2147483646.0L) return static_cast<int32_t>(std::nearbyintl(V));
  return V < 0 ? -2147483646 : 2147483646;
}

// Converts a pixel to world coordinates and rounds them to a power of ten near the size of one
// pixel, so that readouts and frame corners get short numbers. In the starting view a pixel is
// 11/355 = 0.031 wide, whose logarithm -1.51 rounds to -2, so k is 0.01 and pixel column 100 gives
// 1.859, rounded to 1.86.
void TGraphWindow::PixelToWorld(int32_t PX, int32_t PY, double& X, double& Y) const {
  const int32_t W = PaintWidth() - LeftMargin - RightMargin;
  const int32_t H = PaintHeight() - TopMargin - BottomMargin;
  double u = W != 0 ? (XMax - XMin) / W : 0;
  // The pixel size must stay positive, because its logarithm is taken below. The negated test also
  // catches NaN.
  if (!(u > 0)) u = 1e-10;
  double v = H != 0 ? (YMax - YMin) / H : 0;
  if (!(v > 0)) v = 1e-10;
  X = XMin + u * (PX - LeftMargin);
  Y = YMax - v * (PY - TopMargin);
  const double k = std::pow(10.0, static_cast<double>(RoundEven(std::log10(u))));
  const double l = std::pow(10.0, static_cast<double>(RoundEven(std::log10(v))));
  X = k * static_cast<double>(RoundEven(X / k));
  Y = l * static_cast<double>(RoundEven(Y / l));
  if (!std::isfinite(X) || !std::isfinite(Y)) X = Y = 0;
}

// The reverse of PixelToWorld, without its decimal rounding. An empty span makes the division give
// infinity or NaN, which SafeRound turns into a limit or 0.
void TGraphWindow::WorldToPixel(int32_t& PX, int32_t& PY, double X, double Y) const {
  const long double W = PaintWidth() - LeftMargin - RightMargin;
  const long double H = PaintHeight() - TopMargin - BottomMargin;
  PX = SafeRound((X - XMin) * W / (static_cast<long double>(XMax) - XMin) + LeftMargin);
  PY = SafeRound((YMax - Y) * H / (static_cast<long double>(YMax) - YMin) + TopMargin);
}

// Cuts a segment to the plot rectangle in place and returns false, with the arguments untouched,
// if nothing of it is inside. Mind the parameter order: X1, X2, Y2, Y1. The ends are sorted by x
// for the side edges, then by y for the top and bottom, and go back to the caller's order at the
// end.
bool TGraphWindow::ClipSegment(int32_t& X1, int32_t& X2, int32_t& Y2, int32_t& Y1) const {
  const int64_t L = LeftMargin, T = TopMargin;
  const int64_t R = L + (PaintWidth() - LeftMargin - RightMargin);
  const int64_t B = T + (PaintHeight() - TopMargin - BottomMargin);
  int64_t ax = X1, ay = Y1, bx = X2, by = Y2;
  const bool SwappedX = ax > bx;
  if (SwappedX) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  // Also rejects upright segments beside the plot, so at the left cut ax < L <= bx holds and the
  // divisor bx - ax is positive.
  if (bx < L || ax > R) return false;
  // Cuts at the side edges in wide integers: pixel values reach 2^31, their
  // products 2^64.
  if (ax < L) {
    // Interpolates from the right end: a segment from (0, 0) to (100, 100) with L = 40 gives (0 -
    // 100) * 60 / 100 + 100 = 40.
    ay = static_cast<int64_t>(TWide(ay - by) * (bx - L) / (bx - ax) + by);
    ax = L;
  }
  if (bx > R) {
    by = static_cast<int64_t>(TWide(by - ay) * (R - ax) / (bx - ax) + ay);
    bx = R;
  }
  // The side cuts may have changed the y values, so the order by y is decided only now.
  const bool SwappedY = ay > by;
  if (SwappedY) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  if (by < T || ay > B) return false;
  if (ay < T) {
    ax = SafeRound(static_cast<long double>(bx - ax) * (T - ay) / (by - ay) + ax);
    ay = T;
  }
  if (by > B) {
    bx = SafeRound(static_cast<long double>(bx - ax) * (B - ay) / (by - ay) + ax);
    by = B;
  }
  // Each swap exchanged whole end points, so repeating it restores the direction in which the
  // caller passed the segment.
  if (SwappedY) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  if (SwappedX) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  X1 = static_cast<int32_t>(ax);
  Y1 = static_cast<int32_t>(ay);
  X2 = static_cast<int32_t>(bx);
  Y2 = static_cast<int32_t>(by);
  return true;
}

// Mode 0 sets the zoom centre by a click, mode 1 drags a frame. The button is kept in step with
// the mode.
void TGraphWindow::SetMouseMode(uint8_t M) {
  MouseMode = M;
  Mode2SpeedButton->setChecked(M == 1);
}

void TGraphWindow::BeginUpdate() {
  Updating = true;
  ++UpdateCount;
}

// Calls nest, and only the outermost one repaints. A surplus call resets the counter to 0, so it
// cannot go negative and upset later pairs.
void TGraphWindow::EndUpdate() {
  --UpdateCount;
  if (UpdateCount <= 0) {
    UpdateCount = 0;
    Updating = false;
    Repaint();
  }
}

// Only schedules a paint event; Qt merges several requests made before it runs into one.
void TGraphWindow::Repaint() { PaintBox->update(); }

// ---------------------------------------------------------------------------
// Painting

double TGraphWindow::AxisStep(bool IsY, double Span, int32_t Pixels) {
  double d = Span;
  int32_t e = 0;
  if (d >= 10) {
    while (d >= 10) {
      d *= 0.1;
      ++e;
    }
  } else if (d < (IsY ? 0.3 : 0.1) && d > 0) {
    while (d < 1) {
      d *= 10;
      --e;
    }
  }
  int32_t n = static_cast<int32_t>(RoundEven(10 * d));
  // Keeps the division below from dividing by zero when the span is tiny.
  if (n < 1) n = 1;
  const int32_t q = Pixels / n;
  int32_t f;
  if (!IsY)
    f = q > 40 ? 1 : q > 20 ? 2 : q > 8 ? 5 : q > 4 ? 10 : q > 2 ? 20 : n - 1;
  else
    f = q > 30 ? 1 : q > 15 ? 2 : q > 6 ? 5 : q > 3 ? 10 : 2 * q > 3 ? 20 : n;
  if (f < 1) f = 1;
  return std::pow(10.0, e) * f * 0.1;
}

// Gives the power of ten taken out of the labels of an axis. For 0 to 11 the logarithm 1.04 rounds
// to 1, so 2 is labelled 0.2 and the axis gets a factor of 10 to the power 1. A range of zeros
// gives 0.
int32_t TGraphWindow::LabelPower(double Min, double Max) {
  const double M = std::max(std::fabs(Min), std::fabs(Max));
  if (!(M > 0) || !std::isfinite(M)) return 0;
  return static_cast<int32_t>(RoundEven(std::log10(M)));
}

void TGraphWindow::Text(QPainter& P, int32_t X, int32_t Y, const std::string& S) {
  P.drawText(QRect(X, Y, 400, 40), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(S));
  // DrawnTexts keeps each string with its position; PaintGraph empties the list first, so it
  // describes the latest picture only.
  DrawnTexts.push_back({S, QPoint(X, Y)});
}

void TGraphWindow::FormPaint() { PaintGraph(); }

bool TGraphWindow::PaintGraph() {
  // Written as a negation so that NaN limits count as bad too; for x the isfinite test does the
  // same.
  const bool BadY = !(std::fabs(YMax - YMin) >= 1e-20);
  const bool BadX = !(XMax != XMin) || !std::isfinite(XMax - XMin);
  if (BadY || BadX) {
    // An empty view is reported once until it becomes drawable again, after
    // the painting (a box must not open inside it).
    if (!FBadSpanReported) {
      FBadSpanReported = true;
      // Passing this as the context drops the message if the window is destroyed before the event
      // loop gets to it.
      QTimer::singleShot(0, this, [] {
        LoggedMessageDlg(LoadString(TextEmptyPlotView), mtWarning, TMsgDlgButtons{mbOK});
      });
    }
    // Buffer is left alone, so the screen goes on showing the last picture drawn.
    return false;
  }
  FBadSpanReported = false;
  if (YMax < YMin) {
    // Both old values are saved before the first setter runs, as it overwrites one of them.
    const double OldMax = YMax, OldMin = YMin;
    SetYMin(OldMax);
    SetYMax(OldMin);
  }
  // At least one pixel each way, since a QPainter cannot work on an empty image.
  if (Buffer.size() != PaintBox->size())
    Buffer = QImage(std::max(1, PaintWidth()), std::max(1, PaintHeight()), QImage::Format_RGB32);
  DrawnTexts.clear();
  QPainter P(&Buffer);
  // Points to a local painter, so it is valid only during this call and is cleared before the
  // return.
  FCanvas = &P;
  QFont F = P.font();
  F.setPixelSize(10);
  P.setFont(F);
  P.fillRect(Buffer.rect(), Qt::white);
  PlotLeft = LeftMargin;
  PlotTop = TopMargin;
  PlotWidth = PaintWidth() - LeftMargin - RightMargin;
  PlotHeight = PaintHeight() - TopMargin - BottomMargin;
  P.setBrush(Qt::NoBrush);
  // Comes before the frame, axes and grid, which are therefore drawn on top of it.
  DrawUnderlay(P);
  const QPen AxisPen(Qt::blue, 1, Qt::SolidLine);
  P.setPen(AxisPen);
  P.drawRect(PlotLeft, PlotTop, PlotWidth, PlotHeight);
  double dx = XMax - XMin, dy = YMax - YMin;
  if (dx == 0) dx = 0.1;
  if (dy == 0) dy = 0.1;
  const double kx = PlotWidth / dx, ky = PlotHeight / dy;
  // x0 and y0 are the pixel position of world zero. In the starting view they are 40 and 10 + 140
  // * 1 + 0.5 = 150.5, which rounds to row 150.
  const double x0 = PlotLeft - kx * XMin;
  const double y0 = PlotTop + ky * YMax + 0.5;
  // A positive product means both limits have the same sign and zero is out of view; the axis then
  // lies on the bottom or left edge. A limit of exactly 0 still counts as visible.
  const int32_t AxisRow = YMin * YMax > 0 ? PlotTop + PlotHeight : Round32(y0);
  const int32_t AxisCol = XMin * XMax > 0 ? PlotLeft : Round32(x0);
  P.drawLine(PlotLeft, AxisRow, PlotLeft + PlotWidth, AxisRow);
  P.drawLine(AxisCol, PlotTop, AxisCol, PlotTop + PlotHeight);
  if (PlotWidth > 60) DrawXAxis(P, AxisRow);
  if (PlotHeight > 60) DrawYAxis(P, AxisCol);
  P.setPen(QPen(Qt::blue));
  // The axis routines leave out the label at zero, so the two axes share this one, drawn only when
  // both zeros are in view.
  if (!FastRedraw && XMin * XMax <= 0 && YMin * YMax <= 0)
    Text(P, Round32(x0) - 10, Round32(y0) + 1, "0");
  P.setPen(QPen(Qt::red, 1));
  // The centre is stored relative to the plot corner, so the red cross moves along when the left
  // margin changes. Until the first click it sits in the top left corner.
  const int32_t CX = PlotLeft + CentreX, CY = PlotTop + CentreY;
  P.drawLine(CX - 5, CY, CX + 5, CY);
  P.drawLine(CX, CY - 5, CX, CY + 5);
  FCanvas = nullptr;
  return true;
}

void TGraphWindow::DrawXAxis(QPainter& P, int32_t AxisRow) {
  const QPen AxisPen(Qt::blue, 1, Qt::SolidLine), GridPen(Qt::blue, 1, Qt::DotLine);
  const double Step = AxisStep(false, XMax - XMin, PlotWidth);
  const int32_t Pow = LabelPower(XMin, XMax);
  // During a fast redraw, ticks are left out if the axis lies too close to the top of the plot.
  const bool Ticks = !FastRedraw || AxisRow >= PlotTop + 22;
  const int32_t Right = PlotLeft + PlotWidth;
  auto Pixel = [&](double V) { return Round32((V - XMin) / (XMax - XMin) * PlotWidth) + PlotLeft; };
  int32_t PrevRight = -10000;
  // Starts about one step before the left edge, so that the small ticks ahead of the first label
  // are drawn too. In the starting view k runs from -1 to 6, that is x from -2 to 12, and the
  // range tests drop what lies outside. The fixed bound ends the loop even if the step is
  // extremely small against the limits.
  const int64_t K0 = RoundEven(XMin / Step) - 1;
  for (int64_t k = K0; k < K0 + 100000; ++k) {
    // Multiplying anew each time avoids the rounding error that repeated addition would pile up.
    const double x = k * Step;
    if (x - Step > XMax) break;
    if (Ticks) {
      P.setPen(AxisPen);
      for (int32_t i = 1; i < Subdivisions; ++i) {
        const int32_t PX = Pixel(x + i * Step / Subdivisions);
        if (PX >= PlotLeft && PX <= Right) P.drawLine(PX, AxisRow, PX, AxisRow - 2);
      }
    }
    // True only for the tick at zero, whose label PaintGraph draws. The test stands after the
    // small ticks, so those following zero are kept.
    if (!(std::fabs(x / Step) > 0.5)) continue;
    const int32_t PX = Pixel(x);
    if (PX < PlotLeft || PX > Right) continue;
    // Lines that fall on the frame are skipped, so that dots do not cover its solid sides.
    if (GridVisible && PX != PlotLeft && PX != Right) {
      P.setPen(GridPen);
      P.drawLine(PX, PlotTop + 1, PX, PlotTop + PlotHeight - 5);
    }
    if (Ticks) {
      P.setPen(AxisPen);
      P.drawLine(PX, AxisRow, PX, AxisRow - 5);
    }
    if (!FastRedraw) {
      std::string S = FormatGeneral(x * std::pow(10.0, -Pow), 11);
      if (S.empty()) S = "0";
      // Estimates half the label width at 7 pixels per character: "0.2" gives 7 * (3 / 2) = 7. A
      // label that would run into the previous one is left out, while its tick stays.
      const int32_t Half = 7 * (static_cast<int32_t>(S.size()) / 2);
      if (PX - Half - 1 > PrevRight) {
        P.setPen(AxisPen);
        Text(P, PX - Half, AxisRow + 1, S);
        PrevRight = PX + Half;
      }
    }
  }
  if (Pow != 0) {
    P.setPen(AxisPen);
    const std::string Ps = std::to_string(Pow);
    const QFontMetrics M(P.font());
    const int32_t W = M.horizontalAdvance(QString::fromStdString("*10" + Ps));
    const int32_t X = PlotLeft + PlotWidth - W - 5;
    Text(P, X, AxisRow - 18, "*10");
    // Drawn 6 pixels higher than "*10", so that the number reads as an exponent.
    Text(P, X + M.horizontalAdvance(QStringLiteral("*10")), AxisRow - 24, Ps);
  }
}

void TGraphWindow::DrawYAxis(QPainter& P, int32_t AxisCol) {
  const QPen AxisPen(Qt::blue, 1, Qt::SolidLine), GridPen(Qt::blue, 1, Qt::DotLine);
  const double Step = AxisStep(true, YMax - YMin, PlotHeight);
  const int32_t Pow = LabelPower(YMin, YMax);
  const int32_t Bottom = PlotTop + PlotHeight;
  auto Pixel = [&](double V) { return Round32((YMax - V) / (YMax - YMin) * PlotHeight) + PlotTop; };
  // Runs downwards from about one step above the top. In the starting view the step is 0.5, so k
  // goes from 3 to -3, y from 1.5 to -1.5.
  const int64_t K0 = RoundEven(YMax / Step) + 1;
  for (int64_t k = K0; k > K0 - 100000; --k) {
    const double y = k * Step;
    if (y + Step < YMin) break;
    P.setPen(AxisPen);
    for (int32_t i = 1; i < Subdivisions; ++i) {
      const int32_t PY = Pixel(y - i * Step / Subdivisions);
      // A fast redraw leaves the top strip of the axis free of ticks.
      if (PY >= PlotTop && PY <= Bottom && (!FastRedraw || PY >= PlotTop + 18))
        P.drawLine(AxisCol, PY, AxisCol + 3, PY);
    }
    if (!(std::fabs(y / Step) > 0.5)) continue;
    const int32_t PY = Pixel(y);
    if (PY < PlotTop || PY > Bottom) continue;
    if (GridVisible && PY != PlotTop && PY != Bottom && (!FastRedraw || PY >= PlotTop + 17)) {
      P.setPen(GridPen);
      P.drawLine(PlotLeft + 5, PY, PlotLeft + PlotWidth, PY);
    }
    P.setPen(AxisPen);
    if (!FastRedraw || PY >= PlotTop + 18) P.drawLine(AxisCol, PY, AxisCol + 5, PY);
    if (!FastRedraw) {
      std::string S = FormatGeneral(y * std::pow(10.0, -Pow), 11);
      if (S.empty()) S = "0";
      // Moves the label left by 8 pixels per character so that it ends near the axis: "0.5" starts
      // 24 pixels to the left of it.
      Text(P, AxisCol - 8 * static_cast<int32_t>(S.size()), PY - 8, S);
    }
  }
  if (Pow != 0) {
    P.setPen(AxisPen);
    const QFontMetrics M(P.font());
    Text(P, AxisCol + 10, PlotTop + 15, "*10");
    Text(P, AxisCol + 10 + M.horizontalAdvance(QStringLiteral("*10")), PlotTop + 11,
         std::to_string(Pow));
  }
}

void TGraphWindow::FormResize() {
  Buffer = QImage(std::max(1, PaintWidth()), std::max(1, PaintHeight()), QImage::Format_RGB32);
  Buffer.fill(Qt::white);
  // The limits are handed back unchanged, so resizing stretches the same view over the new area.
  SetView(XMin, XMax, YMin, YMax);
}

// ---------------------------------------------------------------------------
// Tools

void TGraphWindow::StartHold(THoldAction Action, Qt::MouseButton Button) {
  if (Button != Qt::LeftButton && Button != Qt::RightButton) return;
  HeldAction = Action;
  HeldButton = Button;
  // The first step happens at once, so even a short click has an effect. The action and button
  // must be set before, because HoldRepeat reads them.
  HoldRepeat();
  HoldTimer->start();
}

void TGraphWindow::HoldRepeat() {
  if (HeldAction == THoldAction::None) return;
  const bool Left = HeldButton == Qt::LeftButton;
  // The left button shrinks the visible span and so zooms in, the right one widens it.
  const double s = Left ? 1 / 1.05 : 1.05;
  const int32_t W = PaintWidth() - LeftMargin - RightMargin;
  const int32_t H = PaintHeight() - TopMargin - BottomMargin;
  auto ScaleX = [&] {
    if (!CentreSet) {
      // Without a chosen centre the middle stays fixed: one left step turns 0 to 11 into about
      // 0.262 to 10.738.
      const double Mid = (XMin + XMax) / 2, Half = s * (XMax - XMin) / 2;
      SetView(Mid - Half, Mid + Half, YMin, YMax);
    } else {
      const double c = XMin + (XMax - XMin) * CentreX / (W != 0 ? W : 1);
      // Keeps c at its pixel, because its distance to both limits is scaled by s. With c = 2 a
      // left step turns 0 to 11 into about 0.095 to 10.571, and c stays at 2/11 of the width.
      SetView(XMin + (1 - s) * (c - XMin), XMax - (XMax - c) * (1 - s), YMin, YMax);
    }
  };
  auto ScaleY = [&] {
    if (!CentreSet) {
      const double Mid = (YMin + YMax) / 2, Half = s * (YMax - YMin) / 2;
      SetView(XMin, XMax, Mid - Half, Mid + Half);
    } else {
      // CentreY counts pixels down from the top, hence the subtraction from YMax.
      const double c = YMax - (YMax - YMin) * CentreY / (H != 0 ? H : 1);
      SetView(XMin, XMax, YMin + (1 - s) * (c - YMin), YMax - (YMax - c) * (1 - s));
    }
  };
  switch (HeldAction) {
    case THoldAction::ScaleX:
      ScaleX();
      break;
    case THoldAction::ScaleY:
      ScaleY();
      break;
    case THoldAction::ScaleXY:
      ScaleX();
      ScaleY();
      break;
    case THoldAction::MoveX: {
      // The left button raises both limits by 3 percent of the span, 0 to 11 becoming 0.33 to
      // 11.33, so the picture moves left.
      const double a = (Left ? 0.03 : -0.03) * (XMax - XMin);
      SetView(XMin + a, XMax + a, YMin, YMax);
      break;
    }
    case THoldAction::MoveY: {
      // The left button lowers both limits, so the picture moves up.
      const double a = (Left ? -0.03 : 0.03) * (YMax - YMin);
      SetView(XMin, XMax, YMin + a, YMax + a);
      break;
    }
    case THoldAction::LeftMargin:
      // The margin shrinks while it is above 5, ending at 4 when it starts from 40, and grows up
      // to half the width of the paint box.
      if (Left && LeftMargin > 5)
        LeftMargin -= 2;
      else if (!Left && LeftMargin < PaintWidth() / 2)
        LeftMargin += 2;
      break;
    case THoldAction::None:
      break;
  }
  // Labels are skipped while the button is held, to keep up with the timer; EndHold clears the
  // flag and repaints in full.
  FastRedraw = true;
  Repaint();
}

void TGraphWindow::EndHold() {
  // Makes the call harmless when nothing is held, as on an ordinary close.
  if (HeldAction == THoldAction::None) return;
  HoldTimer->stop();
  HeldAction = THoldAction::None;
  HeldButton = Qt::NoButton;
  FastRedraw = false;
  Repaint();
}

void TGraphWindow::OptionsSpeedButtonClick() {
  TGrWinParamFrm D(this);
  D.XMin->SetValue(XMin);
  D.XMax->SetValue(XMax);
  D.YMin->SetValue(YMin);
  D.YMax->SetValue(YMax);
  D.Grid->setChecked(GridVisible);
  if (D.exec() == QDialog::Accepted) {
    // The dialog's values reach the view only when it is accepted; OptionsChanged is called once
    // both the limits and the grid flag are in place.
    SetView(D.XMin->Value(), D.XMax->Value(), D.YMin->Value(), D.YMax->Value());
    GridVisible = D.Grid->isChecked();
    OptionsChanged();
  }
  Repaint();
}

void TGraphWindow::CopySpeedButtonClick() {
  int32_t R = mrCancel;
  // If RunCopyDialog is set, it replaces the built-in dialog and must return the same kind of
  // result code.
  if (RunCopyDialog) {
    R = RunCopyDialog(this);
  } else {
    TGrWindCopyFrm D(this);
    D.move(mapToGlobal(QPoint(0, 0)));
    D.exec();
    R = D.ModalResult;
  }
  // A plot window has no text form of its data: both choices copy the picture.
  if (R != mrOk && R != mrYes) return;
  // Redraws directly instead of waiting for a paint event, so Buffer matches the current view.
  FormPaint();
  if (QClipboard* C = QApplication::clipboard())
    C->setImage(Buffer.copy(0, 0, PaintWidth(), PaintHeight()));
}

// ---------------------------------------------------------------------------
// Mouse

void TGraphWindow::PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t X,
                                     int32_t Y) {
  GraphMouseDown(Button, X, Y);
}

void TGraphWindow::PaintBoxMouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, int32_t X,
                                     int32_t Y) {
  GraphMouseMove(X, Y);
}

void TGraphWindow::PaintBoxMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t X,
                                   int32_t Y) {
  GraphMouseUp(Button, X, Y);
}

void TGraphWindow::GraphMouseDown(Qt::MouseButton Button, int32_t X, int32_t Y) {
  if (Button != Qt::LeftButton) return;
  // Depending on the mode, a left click either sets the fixed point for later scaling or starts a
  // frame of zero size at the pointer.
  if (MouseMode == 0) {
    CentreX = X - LeftMargin;
    CentreY = Y - TopMargin;
    CentreSet = true;
    Repaint();
  } else if (MouseMode == 1) {
    FrameRect = QRect(QPoint(X, Y), QPoint(X, Y));
    FrameDrawing = true;
    FirstFrame = true;
  }
}

void TGraphWindow::GraphMouseMove(int32_t X, int32_t Y) {
  double WX, WY;
  PixelToWorld(X, Y, WX, WY);
  const std::string A = FormatGeneral(WX, 15), B = FormatGeneral(WY, 15);
  StatusPanels[1]->setText(
      A.empty() || B.empty() ? QString() : QString::fromStdString("( " + A + " ; " + B + " )"));
  if (FrameDrawing) {
    // Only the second corner follows the pointer, the first stays where the drag began. Dragging
    // up or left makes the rectangle inverted, so a normalized copy is used for drawing.
    FrameRect.setBottomRight(QPoint(X, Y));
    FirstFrame = false;
    RubberRect = FrameRect.normalized();
    RubberShown = true;
    PaintBox->update();
  }
}

void TGraphWindow::GraphMouseUp(Qt::MouseButton Button, int32_t X, int32_t Y) {
  if (Button != Qt::LeftButton || MouseMode != 1) return;
  if (FrameDrawing) {
    FrameDrawing = false;
    RubberShown = false;
    FrameRect.setBottomRight(QPoint(X, Y));
    const int32_t L = std::min(FrameRect.left(), X), R = std::max(FrameRect.left(), X);
    const int32_t T = std::min(FrameRect.top(), Y), B = std::max(FrameRect.top(), Y);
    // A click without a drag, or a frame with no width or height, leaves the view as it is.
    if (L != R && T != B) {
      double X0, Y0, X1, Y1;
      // Pixel rows grow downwards, so the bottom left corner gives both lower limits. Both corners
      // are converted before SetView, since the conversion uses the old view. In the starting view
      // a frame from (100, 80) to (200, 220) gives x from 1.86 to 4.96 and y from -0.5 to 0.5.
      PixelToWorld(L, B, X0, Y0);
      PixelToWorld(R, T, X1, Y1);
      SetView(X0, X1, Y0, Y1);
    }
  }
  // Frame mode lasts for one drag: even an empty frame returns to mode 0 and releases the button.
  SetMouseMode(0);
  Repaint();
}
