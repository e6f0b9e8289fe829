/*
 * Builds the graph window's panels, paints axes, grid and labels, and turns mouse gestures into
 * changes of range or margin. Setters and gestures only mark the picture as stale; the next paint
 * calls DrawGraph, which renews Buffer if needed and copies it to the screen, with the cross-hair
 * and the selection frame laid over the copy. Direct drawing bypasses Buffer and serves images and
 * exports. MouseMode decides which handler gets a mouse event, and each gesture ends by returning
 * to mode 0. Changes between BeginUpdate and EndUpdate are collected into one refresh.
 */
#include "graphs/plot/ui/VXCustomGraphs.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "graphs/plot/GraphRes.h"
#include "graphs/plot/ui/GraphParamForms.h"

namespace {

int32_t RoundInt(double V) { return static_cast<int32_t>(RoundHalfEven(V)); }

std::string CaptionOf(const std::string& Title) {
  std::string C = GraphResString(30004);
  return Title.empty() ? C : C + " - " + Title;
}

// The step of the labels of Axis across Pixels (AutoStep and DefaultStep as
// the graph sets them), its Decade, and the factor of the labels' values
// beside that decade (AutoScale, ScaleExp); false when the axis gets no
// labels: too short, its span empty or endless, or too many steps.
bool AxisLabelStep(const TGraphAxis& Axis, int32_t Pixels, bool AutoStep, double DefaultStep,
                   bool AutoScale, int32_t ScaleExp, double& Step, int32_t& Decade, double& Mult) {
  const double Span = Axis.Max - Axis.Min;
  // The negated test also refuses a NaN span.
  if (Pixels <= 60 || !(Span > 0) || !std::isfinite(Span)) return false;
  double Range = Span;
  int32_t Shift, Code;
  Axis.ComputeStep(AutoStep, Pixels, DefaultStep, Range, Step, Decade, Shift, Code);
  // The factor moves a label from the axis's own decade to the chosen one: with Decade 3 and
  // ScaleExp 2 it is 10, so 5000 is written as 50 beside 10 to the power 2.
  Mult = AutoScale ? 1.0 : std::pow(10.0, Decade - ScaleExp);
  // The limit bounds the label loops, which advance by Step.
  return Step > 0 && Span / Step < 10000;
}

}  // namespace

TGraphPaintBox::TGraphPaintBox(TVXCustomGraphs* Owner) : QWidget(nullptr), Graphs(Owner) {
  // Without tracking Qt sends moves only while a button is held, and the cross-hair and
  // coordinates would not follow a free pointer.
  setMouseTracking(true);
  // Qt need not clear the background, since the picture covers the whole box.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGraphPaintBox::paintEvent(QPaintEvent*) {
  QPainter P(this);
  Graphs->PaintBoxPaint(P);
}

void TGraphPaintBox::resizeEvent(QResizeEvent*) { Graphs->PanelDrawResize(); }

void TGraphPaintBox::mousePressEvent(QMouseEvent* E) {
  QPoint Pt = E->position().toPoint();
  Graphs->MouseDown(E->button(), E->modifiers(), Pt.x(), Pt.y());
}

void TGraphPaintBox::mouseMoveEvent(QMouseEvent* E) {
  QPoint Pt = E->position().toPoint();
  Graphs->MouseMove(E->buttons(), E->modifiers(), Pt.x(), Pt.y());
}

void TGraphPaintBox::mouseReleaseEvent(QMouseEvent* E) {
  QPoint Pt = E->position().toPoint();
  Graphs->MouseUp(E->button(), E->modifiers(), Pt.x(), Pt.y());
}

TVXCustomGraphs::TVXCustomGraphs(QWidget* Parent) : QWidget(Parent) {
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(0, 0, 0, 0);
  PanelParent = new QWidget(this);
  Outer->addWidget(PanelParent);
  auto* PL = new QVBoxLayout(PanelParent);
  PL->setContentsMargins(0, 0, 0, 0);
  PL->setSpacing(0);

  PanelTools = new QWidget(PanelParent);
  PanelTools->setFixedHeight(30);
  auto* TL = new QHBoxLayout(PanelTools);
  TL->setContentsMargins(2, 3, 2, 3);
  auto MakeButton = [&](const char* Text, const char* Hint) {
    auto* B = new QToolButton(PanelTools);
    B->setText(QString::fromUtf8(Text));
    B->setToolTip(QString::fromUtf8(Hint));
    B->setFixedSize(24, 24);
    B->setAutoRaise(true);
    TL->addWidget(B);
    return B;
  };
  BtnLocked = MakeButton("P", "Всплывающая/закрепленная панель");
  BtnLocked->setCheckable(true);
  BtnLocked->setIcon(QIcon(QPixmap::fromImage(GraphDataModule().ImageList[0])));
  BtnCopyClipboard = MakeButton("C", "Копировать изображение в буфер");
  btnFrameSelect = MakeButton("F", "Выделение рамкой");
  btnFrameSelect->setCheckable(true);
  btnScaleBack = MakeButton("<", "");
  btnScaleForward = MakeButton(">", "");
  btnScaleBack->setEnabled(false);
  btnScaleForward->setEnabled(false);
  TL->addStretch();
  // Not pinned: hidden, above the picture, outside the layout.
  PanelTools->hide();
  // The strip lies over the top of the picture, which keeps its place.
  PanelSencetive = new QWidget(PanelParent);
  PanelSencetive->setGeometry(0, 0, PanelParent->width(), 3);
  PanelSencetive->setMouseTracking(true);
  // The strip is a plain widget, so its mouse moves are caught in eventFilter.
  PanelSencetive->installEventFilter(this);

  PanelDraw = new QWidget(PanelParent);
  auto* DL = new QVBoxLayout(PanelDraw);
  DL->setContentsMargins(0, 0, 0, 0);
  PaintBox = new TGraphPaintBox(this);
  PaintBox->setParent(PanelDraw);
  DL->addWidget(PaintBox);
  PL->addWidget(PanelDraw, 1);

  StatusBar = new QWidget(PanelParent);
  auto* SL = new QHBoxLayout(StatusBar);
  SL->setContentsMargins(2, 0, 2, 0);
  const int Widths[5] = {70, 70, 50, 50, 50};
  for (int i = 0; i < 5; ++i) {
    StatusPanels[static_cast<size_t>(i)] = new QLabel(StatusBar);
    StatusPanels[static_cast<size_t>(i)]->setMinimumWidth(Widths[i]);
    // The last field takes the spare width.
    SL->addWidget(StatusPanels[static_cast<size_t>(i)], i == 4 ? 1 : 0);
  }
  PL->addWidget(StatusBar);

  // Installed after the strip and the tool panel exist, because the filter's resize branch uses
  // both.
  PanelParent->installEventFilter(this);
  TimerPullUp = new QTimer(this);
  TimerPullUp->setInterval(200);
  connect(TimerPullUp, &QTimer::timeout, this, [this] { TimerPullUpTimer(); });
  TimerHideCursor = new QTimer(this);
  TimerHideCursor->setInterval(100);
  connect(TimerHideCursor, &QTimer::timeout, this, [this] { TimerHideCursorTimer(); });
  connect(BtnLocked, &QToolButton::clicked, this,
          [this] { SetToolsPinned(BtnLocked->isChecked()); });
  connect(BtnCopyClipboard, &QToolButton::clicked, this, [this] { BtnCopyClipboardClick(); });
  connect(btnFrameSelect, &QToolButton::clicked, this, [this] { btnFrameSelectClick(); });
  connect(btnScaleBack, &QToolButton::clicked, this, [this] { btnScaleBackClick(); });
  connect(btnScaleForward, &QToolButton::clicked, this, [this] { btnScaleForwardClick(); });

  setWindowTitle(QString::fromStdString(CaptionOf(Title)));
  resize(500, 350);
  SetMouseMode(0);
}

// Leaves the update state open, so redraw requests during the remaining teardown return early.
TVXCustomGraphs::~TVXCustomGraphs() { UpdateCount = 1; }

void TVXCustomGraphs::closeEvent(QCloseEvent* E) {
  // Qt deletes the window once the close is accepted, so a window that can be closed has to live
  // on the heap.
  setAttribute(Qt::WA_DeleteOnClose);
  E->accept();
  // The link to the frame is cut before OnWindowClose runs, so no activation reaches a window that
  // is going away.
  if (FFollowedFrame != nullptr) FFollowedFrame->disconnect(this);
  FFollowedFrame = nullptr;
  if (OnWindowClose) OnWindowClose(this);
}

void TVXCustomGraphs::showEvent(QShowEvent* E) {
  QWidget::showEvent(E);
  // As a child of the main window's area it follows the activation of its
  // frame.
  auto* Frame = qobject_cast<QMdiSubWindow*>(parentWidget());
  // Showing the window again in the same frame must not connect the handler twice. A new frame
  // replaces the old one.
  if (Frame == nullptr || Frame == FFollowedFrame) return;
  if (FFollowedFrame != nullptr) FFollowedFrame->disconnect(this);
  FFollowedFrame = Frame;
  connect(Frame, &QMdiSubWindow::windowStateChanged, this,
          [this](Qt::WindowStates Old, Qt::WindowStates New) {
            // Other state changes, such as maximizing, arrive here too; comparing old and new lets
            // only a real change of activation through.
            if ((New & Qt::WindowActive) && !(Old & Qt::WindowActive)) FormActivate();
            if (!(New & Qt::WindowActive) && (Old & Qt::WindowActive)) FormDeactivate();
          });
}

bool TVXCustomGraphs::eventFilter(QObject* Watched, QEvent* E) {
  if (Watched == PanelSencetive && E->type() == QEvent::MouseMove) PanelSencetiveMouseMove();
  // The strip and the unpinned tool panel keep the width of the window.
  if (Watched == PanelParent && E->type() == QEvent::Resize) {
    PanelSencetive->setGeometry(0, 0, PanelParent->width(), 3);
    PanelSencetive->raise();
    if (PanelTools->isVisible() && !ToolsPinned) PanelTools->raise();
    if (!ToolsPinned) PanelTools->setFixedWidth(std::max(1, PanelParent->width() - 2));
  }
  // The events are watched, not consumed, so layout and mouse handling go on as usual.
  return QWidget::eventFilter(Watched, E);
}

void TVXCustomGraphs::PanelSencetiveMouseMove() {
  if (ToolsPinned || PanelTools->isVisible()) return;
  RemoveCrossHair();
  // Slides down from above the top in steps of 5 pixels.
  const int H = PanelTools->height();
  PanelTools->setFixedWidth(std::max(1, PanelParent->width() - 2));
  PanelTools->move(1, -H);
  PanelTools->show();
  PanelTools->raise();
  // With a height of 30 the top runs through -25, -20 and so on to 0. The event loop does not run
  // meanwhile, so repaint paints each step at once.
  for (int i = 1; i <= H / 5; ++i) {
    PanelTools->move(1, 5 * i - H);
    PanelTools->repaint();
    QThread::msleep(1);
  }
  // From here on the timer checks whether the pointer has left the panel, and hides it then.
  TimerPullUp->start();
}

void TVXCustomGraphs::TimerPullUpTimer() {
  if (!PanelTools->isVisible()) {
    TimerPullUp->stop();
    return;
  }
  if (ToolsPinned) return;
  const QPoint P = PanelTools->mapFromGlobal(QCursor::pos());
  // Three pixels of tolerance keep the panel from vanishing when the pointer just grazes its edge.
  if (P.x() < -3 || P.y() < -3 || P.x() > PanelTools->width() + 3 ||
      P.y() > PanelTools->height() + 3) {
    PanelTools->hide();
    TimerPullUp->stop();
    update();
    RedrawGraph();
  }
}

// Inside an MDI area the current subwindow counts, since isActiveWindow would be true for all
// children of the active main window.
bool TVXCustomGraphs::IsActiveForm() const {
  if (const auto* Frame = qobject_cast<const QMdiSubWindow*>(parentWidget()))
    return Frame->mdiArea() != nullptr && Frame->mdiArea()->currentSubWindow() == Frame;
  return isActiveWindow();
}

void TVXCustomGraphs::FormActivate() {
  const QPoint P = PaintBox->mapFromGlobal(QCursor::pos());
  if (P.x() * P.y() <= 0) return;
  // The move the activation brings is not taken as a gesture.
  InActivate = true;
  QCoreApplication::processEvents();
  InActivate = false;
}

void TVXCustomGraphs::FormDeactivate() {
  RemoveCrossHair();
  PaintBox->unsetCursor();
}

QFont TVXCustomGraphs::GraphFont() const {
  // One fixed font for all graphs, sized in pixels from the point size at
  // 96 dots per inch, so that text widths do not depend on the screen.
  QFont F(QStringLiteral("DejaVu Sans"));
  F.setStyleHint(QFont::SansSerif);
  // 9 points become 12 pixels. The lower limit of 1 is there because Qt does not accept a pixel
  // size of 0.
  F.setPixelSize(std::max(1, RoundInt(FontSize * 96.0 / 72.0)));
  return F;
}

QString TVXCustomGraphs::StatusText(int32_t Panel) const {
  return StatusPanels[static_cast<size_t>(Panel)]->text();
}

// Both corners belong to the rectangle, so right() is the frame's column itself. It is built from
// the paint box size, which mouse positions refer to.
QRect TVXCustomGraphs::GetPlotRect() const {
  return QRect(QPoint(DrawnLeftMargin(), TopMargin),
               QPoint(PaintWidth - DrawnRightMargin(), PaintHeight - BottomMargin));
}

// Updates can be nested, and only the outermost end refreshes. One EndUpdate too many resets the
// counter to 0 instead of leaving it negative.
void TVXCustomGraphs::EndUpdate() {
  if (--UpdateCount < 1) {
    UpdateCount = 0;
    Refresh();
  }
}

// Only requests a paint; the drawing itself happens later in PaintBoxPaint. During an update the
// request is dropped, because EndUpdate makes its own.
void TVXCustomGraphs::RedrawGraph() {
  if (IsUpdating()) return;
  NeedsRedraw = true;
  PaintBox->update();
}

void TVXCustomGraphs::Refresh() { RedrawGraph(); }

// Also takes the cross-hair away, as its place no longer matches the values after a change of
// scale.
void TVXCustomGraphs::Rescale() {
  if (IsUpdating()) return;
  NeedsRedraw = true;
  RemoveCrossHair();
  PaintBox->update();
}

void TVXCustomGraphs::SetTitle(const std::string& S) {
  if (S == Title) return;
  Title = S;
  setWindowTitle(QString::fromStdString(CaptionOf(Title)));
  if (OnTitleChange) OnTitleChange(this);
}

void TVXCustomGraphs::SetXAxisTitle(const std::string& S) {
  if (S == XAxisTitle) return;
  XAxisTitle = S;
  RedrawGraph();
}

void TVXCustomGraphs::SetYAxisTitle(const std::string& S) {
  if (S == YAxisTitle) return;
  YAxisTitle = S;
  RedrawGraph();
}

void TVXCustomGraphs::SetFontSize(int32_t N) {
  FontSize = N;
  Refresh();
}

void TVXCustomGraphs::SetTopMargin(int32_t M) {
  TopMargin = M;
  // Set here as well because Rescale returns early during an update, and the change of margin
  // would otherwise go unrecorded. The other margin setters do the same.
  NeedsRedraw = true;
  Rescale();
}
void TVXCustomGraphs::SetBottomMargin(int32_t M) {
  BottomMargin = M;
  NeedsRedraw = true;
  Rescale();
}
void TVXCustomGraphs::SetLeftMargin(int32_t M) {
  LeftMargin = M;
  NeedsRedraw = true;
  Rescale();
}
void TVXCustomGraphs::SetRightMargin(int32_t M) {
  RightMargin = M;
  NeedsRedraw = true;
  Rescale();
}

void TVXCustomGraphs::SetToolsPinned(bool V) {
  ToolsPinned = V;
  BtnLocked->setChecked(V);
  BtnLocked->setIcon(QIcon(QPixmap::fromImage(GraphDataModule().ImageList[V ? 1 : 0])));
  auto* L = static_cast<QVBoxLayout*>(PanelParent->layout());
  if (V) {
    // Pinned: at the top, above the picture, always shown.
    TimerPullUp->stop();
    // Loose, the panel has a fixed width, which is a minimum and a maximum at once. Both must be
    // lifted before the layout can stretch it.
    PanelTools->setMinimumWidth(0);
    PanelTools->setMaximumWidth(QWIDGETSIZE_MAX);
    // The index test keeps a second call with the same value from inserting the panel twice.
    if (L->indexOf(PanelTools) < 0) L->insertWidget(0, PanelTools);
    PanelTools->show();
  } else {
    // Loose above the picture; it goes once the pointer has left it.
    if (L->indexOf(PanelTools) >= 0) L->removeWidget(PanelTools);
    PanelTools->setFixedWidth(std::max(1, PanelParent->width() - 2));
    PanelTools->move(1, 0);
    PanelTools->raise();
    // A panel unpinned while visible needs the timer, or nothing would hide it.
    if (PanelTools->isVisible()) TimerPullUp->start();
  }
}

void TVXCustomGraphs::SetEqualScale(bool V) {
  if (V == EqualScale) return;
  EqualScale = V;
  ApplyEqualScale(0);
  NeedsRedraw = true;
  PaintBox->update();
}

void TVXCustomGraphs::PanelDrawResize() {
  PaintWidth = PaintBox->width();
  PaintHeight = PaintBox->height();
  Buffer = QImage(std::max(1, PaintWidth), std::max(1, PaintHeight), QImage::Format_RGB32);
  // No margin may take more than a quarter of its direction: at a width of 320 a left margin of
  // 100 becomes 80. The stored margin itself is cut, so it stays at 80 when the window grows
  // again.
  if (LeftMargin > PaintWidth / 4) SetLeftMargin(PaintWidth / 4);
  if (RightMargin > PaintWidth / 4) SetRightMargin(PaintWidth / 4);
  if (TopMargin > PaintHeight / 4) SetTopMargin(PaintHeight / 4);
  if (BottomMargin > PaintHeight / 4) SetBottomMargin(PaintHeight / 4);
  NeedsRedraw = true;
  if (EqualScale) ApplyEqualScale(0);
}

// ---- drawing ----

void TVXCustomGraphs::DrawGraph(QPainter* Canvas, int32_t Height, int32_t Width, bool Direct) {
  // During an update nothing is painted except a direct drawing that has a canvas.
  if (IsUpdating() && (!Direct || !Canvas)) return;
  // The fresh picture has no cross-hair. PaintBoxPaint saves the flag before the call and sets it
  // again afterwards.
  CrossHairHidden = true;
  if (Direct || NeedsRedraw || PointsAppended) {
    if (!Direct && (Buffer.width() != Width || Buffer.height() != Height))
      Buffer = QImage(std::max(1, Width), std::max(1, Height), QImage::Format_RGB32);
    QPainter Own;
    QPainter* P = Canvas;
    if (!Direct) {
      Own.begin(&Buffer);
      P = &Own;
    }
    if (P) {
      // Set before the label room is measured, since that depends on the drawn width. After a
      // direct drawing of another size these differ from Buffer, and DrawNewPoints() of the curve
      // window then waits for a full redraw.
      DrawnWidth = Width;
      DrawnHeight = Height;
      P->save();
      P->fillRect(0, 0, Width, Height, BackColor);
      P->setFont(GraphFont());
      // Y labels come first: the room they take on the left moves and narrows the plot, and with
      // it the columns of the X labels measured next.
      MakeRoomForYLabels(QFontMetrics(P->font()));
      MakeRoomForLastXLabel(QFontMetrics(P->font()));
      QRect Frame(QPoint(DrawnLeftMargin(), TopMargin),
                  QPoint(Width - DrawnRightMargin(), Height - BottomMargin));
      P->setBrush(Qt::NoBrush);
      P->setPen(QPen(ForeColor, FrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      P->drawRect(Frame);
      // A failing curve or label must not leave a half-drawn picture
      // behind: the frame and background stay, the rest is dropped.
      try {
        DrawGridAndTicks(*P);
        P->save();
        DrawContents(*P);
        P->restore();
        DrawLabels(*P);
      } catch (...) {
        P->fillRect(Frame.adjusted(1, 1, -1, -1), BackColor);
      }
      // The frame is drawn a second time because curves and filled label boxes may have covered
      // it.
      P->setBrush(Qt::NoBrush);
      P->setPen(QPen(ForeColor, AxesWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      P->drawRect(Frame);
      P->restore();
      // A drawing into another canvas leaves the kept picture as it was.
      if (!Direct) {
        NeedsRedraw = false;
        PointsAppended = false;
      }
    }
  }
  if (!Direct && Canvas) Canvas->drawImage(0, 0, Buffer);
}

void TVXCustomGraphs::DrawContents(QPainter&) {}

void TVXCustomGraphs::PaintBoxPaint(QPainter& P) {
  // The cross-hair is kept over the picture, not on the screen: a paint
  // from the buffer draws it again where it stands.
  const bool CrossHairShown = !CrossHairHidden;
  DrawGraph(&P, PaintBox->height(), PaintBox->width(), false);
  CrossHairHidden = !CrossHairShown;
  // The cross-hair is drawn over the picture, inverting what lies below.
  if (!CrossHairHidden) {
    // Exclusive-or with white flips the colour bits, so the lines show on light and dark ground
    // alike. They go onto the screen painter, and Buffer stays free of them.
    P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    P.setPen(QPen(Qt::white, 1));
    P.drawLine(DrawnLeftMargin() + 1, CrossHair.y(), PaintWidth - DrawnRightMargin() - 2,
               CrossHair.y());
    P.drawLine(CrossHair.x(), TopMargin + 1, CrossHair.x(), PaintHeight - BottomMargin - 2);
  }
  // The first move clears FirstRubberBand, so a press without movement shows no frame.
  if (MouseMode == 3 && Selecting && !FirstRubberBand) {
    P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    P.setPen(QPen(Qt::white, 1, Qt::DotLine));
    P.setBrush(Qt::NoBrush);
    P.drawRect(QRect(SelectStart, LastMouse).normalized());
  }
}

// Draws directly, so the image carries neither cross-hair nor selection frame and the kept picture
// stays as it is.
QImage TVXCustomGraphs::RenderImage() {
  QImage Img(std::max(1, PaintWidth), std::max(1, PaintHeight), QImage::Format_RGB32);
  QPainter P(&Img);
  DrawGraph(&P, Img.height(), Img.width(), true);
  return Img;
}

void TVXCustomGraphs::CopyToClipboard() {
  QImage Img = RenderImage();
  if (QClipboard* C = QApplication::clipboard()) C->setImage(Img);
}

// Grid lines and ticks are placed with the same step as the labels. Zero gets neither here, as the
// axis line stands there.
void TVXCustomGraphs::DrawGridAndTicks(QPainter& P) {
  const int32_t PW = DrawnPlotWidth(), PH = DrawnPlotHeight();
  const double XMin = XAxis.Min, XMax = XAxis.Max, YMin = YAxis.Min, YMax = YAxis.Max;
  const double XSpan = XMax - XMin, YSpan = YMax - YMin;
  if (!(XSpan > 0) || !(YSpan > 0) || !std::isfinite(XSpan) || !std::isfinite(YSpan)) return;
  const double kx = PW / XSpan, ky = PH / YSpan;
  // X0 and Y0 are the pixels of the value zero. With Y from -10 to 30 over 400 pixels and a top
  // margin of 20, Y0 is 20 + 300 + 0.5 = 320.5.
  const double X0 = DrawnLeftMargin() - XMin * kx, Y0 = TopMargin + YMax * ky + 0.5;
  // When zero lies outside the range, the axis line moves to the bottom edge, or to the left edge
  // for Y. The clamp keeps the conversion to an integer in range when zero is far away.
  const int32_t AxisY = YMin * YMax > 0 ? TopMargin + PH : RoundInt(std::clamp(Y0, -1e6, 1e6));
  const int32_t AxisX = XMin * XMax > 0 ? DrawnLeftMargin() : RoundInt(std::clamp(X0, -1e6, 1e6));
  // A decade always has the minor marks 1 to 9. The field itself is changed, so the value stays
  // after a switch back to a linear axis.
  if (XAxis.Logarithmic) XMinorDivisions = 10;
  if (YAxis.Logarithmic) YMinorDivisions = 10;
  const QPen AxesPen(ForeColor, AxesWidth, Qt::SolidLine, Qt::FlatCap);
  QPen GridPen(ForeColor, 1, SolidGrid ? Qt::SolidLine : Qt::DotLine, Qt::FlatCap);
  // Lines leave out their end point.
  auto Line = [&P](int x1, int y1, int x2, int y2) {
    if (x1 == x2)
      P.drawLine(x1, y1, x2, y2 > y1 ? y2 - 1 : y2 + 1);
    else
      P.drawLine(x1, y1, x2 > x1 ? x2 - 1 : x2 + 1, y2);
  };
  P.setPen(AxesPen);
  Line(DrawnLeftMargin(), AxisY, DrawnLeftMargin() + PW, AxisY);
  Line(AxisX, TopMargin, AxisX, TopMargin + PH);
  auto PX = [&](double x) {
    return DrawnLeftMargin() + RoundInt(std::clamp(PW * (x - XMin) / XSpan, -1e6, 1e6));
  };
  auto PY = [&](double y) {
    return TopMargin + RoundInt(std::clamp(PH * (YMax - y) / YSpan, -1e6, 1e6));
  };
  if (PW > 60) {
    double Range = XSpan, Step;
    int32_t Decade, Shift, Code;
    XAxis.ComputeStep(AutoStepX, PW, StepX, Range, Step, Decade, Shift, Code);
    if (Step > 0 && XSpan / Step < 10000) {
      const double Sub = XMinorDivisions > 1 ? Step / XMinorDivisions : Step;
      // Starts a step early and ends a step late, so that the minor ticks of the cut intervals at
      // both ends are drawn too. With XMin = 3 and Step = 10 the first H is -10.
      for (double H = RoundHalfEven(XMin / Step) * Step - Step; H - Step <= XMax; H += Step) {
        P.setPen(AxesPen);
        for (int A = 1; A <= XMinorDivisions - 1; ++A) {
          // On a logarithmic axis the minor marks fill the decade below H: for H = 2, A = 8 gives
          // 1 + log10(2) = 1.301, the place of 20.
          double x = XAxis.Logarithmic ? H - 1 + std::log10(10.0 - A) : H + A * Sub;
          int px = PX(x);
          // X ticks rise from the axis line, so they are left out when it runs within 22 pixels of
          // the top.
          if (px >= DrawnLeftMargin() && px <= DrawnLeftMargin() + PW && TicksVisible &&
              AxisY >= TopMargin + 22)
            Line(px, AxisY, px, AxisY - 2);
        }
        int px = PX(H);
        // H is a multiple of Step, so this leaves out zero alone, and does so even when repeated
        // addition has left it slightly off.
        if (std::fabs(H / Step) > 0.5 && px >= DrawnLeftMargin() && px <= DrawnLeftMargin() + PW) {
          if (GridVisible && px != DrawnLeftMargin() && px != DrawnLeftMargin() + PW) {
            P.setPen(GridPen);
            Line(px, TopMargin + 1, px, TopMargin + PH);
          }
          P.setPen(AxesPen);
          if (TicksVisible && AxisY >= TopMargin + 22) Line(px, AxisY, px, AxisY - 5);
        }
      }
    }
  }
  if (PH > 60) {
    double Range = YSpan, Step;
    int32_t Decade, Shift, Code;
    YAxis.ComputeStep(AutoStepY, PH, StepY, Range, Step, Decade, Shift, Code);
    if (Step > 0 && YSpan / Step < 10000) {
      const double Sub = YMinorDivisions > 1 ? Step / YMinorDivisions : Step;
      // Runs from the top downwards, again with a step to spare at both ends.
      for (double H = RoundHalfEven(YMax / Step) * Step + Step; H + Step >= YMin; H -= Step) {
        P.setPen(AxesPen);
        for (int D = 1; D <= YMinorDivisions - 1; ++D) {
          // Here the logarithmic marks lie above H: for H = 1, D = 2 gives 1.301. Linear marks lie
          // below it.
          double y = YAxis.Logarithmic ? H + std::log10(static_cast<double>(D)) : H - D * Sub;
          int py = PY(y);
          // The topmost 18 pixels stay free of ticks; DrawLabels writes the Y title and factor
          // there.
          if (py >= TopMargin && py <= TopMargin + PH && TicksVisible && py >= TopMargin + 18)
            Line(AxisX, py, AxisX + 3, py);
        }
        int py = PY(H);
        if (std::fabs(H / Step) > 0.5 && py >= TopMargin && py <= TopMargin + PH) {
          if (GridVisible && py != TopMargin && py != TopMargin + PH && py >= TopMargin + 17) {
            P.setPen(GridPen);
            Line(DrawnLeftMargin(), py, DrawnLeftMargin() + PW, py);
          }
          P.setPen(AxesPen);
          if (TicksVisible && py >= TopMargin + 18) Line(AxisX, py, AxisX + 5, py);
        }
      }
    }
  }
}

// Each text is also recorded in DrawnTexts with its box. Filled first clears the box to the
// background colour, so grid lines and curves do not run through the text.
void TVXCustomGraphs::DrawText(QPainter& P, int32_t Left, int32_t Top, const std::string& Text,
                               bool Filled) {
  QString S = QString::fromStdString(Text);
  QFontMetrics M(P.font());
  QRect R(Left, Top, M.horizontalAdvance(S), M.height());
  if (Filled) P.fillRect(R, BackColor);
  P.setPen(ForeColor);
  P.drawText(R, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, S);
  DrawnTexts.push_back({Text, R});
}

// Computes the labels without drawing them, so that measuring and drawing work from the same list.
// They run from left to right, and Decade returns the power of ten split off: 2500 with Decade 3
// is passed on as 2.5. An empty list means the axis gets no labels.
std::vector<TVXCustomGraphs::TXLabel> TVXCustomGraphs::XLabels(int32_t& Decade) const {
  std::vector<TXLabel> Labels;
  Decade = 0;
  const int32_t PW = DrawnPlotWidth();
  const double XMin = XAxis.Min, XMax = XAxis.Max, XSpan = XMax - XMin;
  double Step = 0, Mult = 1;
  if (!AxisLabelStep(XAxis, PW, AutoStepX, StepX, AutoScaleX, ScaleExpX, Step, Decade, Mult))
    return Labels;
  for (double H = RoundHalfEven(XMin / Step) * Step - Step; H - Step <= XMax; H += Step) {
    const int32_t px = DrawnLeftMargin() + RoundInt(std::clamp(PW * (H - XMin) / XSpan, -1e6, 1e6));
    if (std::fabs(H / Step) > 0.5 && px >= DrawnLeftMargin() && px <= DrawnLeftMargin() + PW)
      Labels.push_back({px, FormatGraphNumber(H * std::pow(10.0, -Decade) * Mult)});
  }
  return Labels;
}

// The counterpart for Y, from top to bottom. It does not depend on the left margin, so the room on
// the left can be worked out from it in one pass.
std::vector<TVXCustomGraphs::TYLabel> TVXCustomGraphs::YLabels(int32_t& Decade) const {
  std::vector<TYLabel> Labels;
  Decade = 0;
  const int32_t PH = DrawnPlotHeight();
  const double YMin = YAxis.Min, YMax = YAxis.Max, YSpan = YMax - YMin;
  double Step = 0, Mult = 1;
  if (!AxisLabelStep(YAxis, PH, AutoStepY, StepY, AutoScaleY, ScaleExpY, Step, Decade, Mult))
    return Labels;
  for (double H = RoundHalfEven(YMax / Step) * Step + Step; H + Step >= YMin; H -= Step) {
    const int32_t py = TopMargin + RoundInt(std::clamp(PH * (YMax - H) / YSpan, -1e6, 1e6));
    if (std::fabs(H / Step) > 0.5 && py >= TopMargin && py <= TopMargin + PH)
      Labels.push_back({py, FormatGraphNumber(H * std::pow(10.0, -Decade) * Mult)});
  }
  return Labels;
}

void TVXCustomGraphs::MakeRoomForYLabels(const QFontMetrics& M) {
  LabelRoomLeft = 0;
  int32_t Decade = 0, Widest = 0;
  for (const TYLabel& L : YLabels(Decade))
    Widest = std::max(Widest, M.horizontalAdvance(QString::fromStdString(L.Text)));
  // A label stands 4 pixels left of the axis, which lies at the plot's left
  // edge or right of it; one pixel more keeps its first column inside.
  const int32_t Over = Widest + 5 - LeftMargin;
  // Never more than a quarter of the drawing.
  if (Over > 0) LabelRoomLeft = std::min(Over, std::max(0, DrawnWidth / 4 - LeftMargin));
}

// Must agree with AxisY in DrawLabels, because it decides beforehand whether the X labels will
// hang inside the plot.
int32_t TVXCustomGraphs::XAxisRow() const {
  const int32_t PH = DrawnPlotHeight();
  const double YMin = YAxis.Min, YMax = YAxis.Max, YSpan = YMax - YMin;
  if (YMin * YMax > 0 || YAxis.Logarithmic || !(YSpan > 0)) return TopMargin + PH;
  return RoundInt(std::clamp(TopMargin + YMax * (PH / YSpan) + 0.5, -1e6, 1e6));
}

void TVXCustomGraphs::MakeRoomForLastXLabel(const QFontMetrics& M) {
  LabelRoomRight = 0;
  // Labels that hang inside the plot (the X axis crosses it) keep inside
  // the frame instead.
  if (XAxisRow() + 3 < TopMargin + DrawnPlotHeight()) return;
  // A narrower plot may step differently: a few rounds settle it.
  for (int Round = 0; Round < 4; ++Round) {
    int32_t Decade = 0;
    const std::vector<TXLabel> Labels = XLabels(Decade);
    if (Labels.empty()) return;
    const TXLabel& L = Labels.back();
    const int32_t W = M.horizontalAdvance(QString::fromStdString(L.Text));
    // How far the centred label passes the last column: at column 590 with a width of 30 in a
    // drawing 600 wide, 590 - 15 + 30 - 599 = 6 pixels.
    const int32_t Over = L.X - W / 2 + W - (DrawnWidth - 1);
    if (Over <= 0) return;
    // Never more than a quarter of the drawing.
    const int32_t Room = std::min(LabelRoomRight + Over, std::max(0, DrawnWidth / 4 - RightMargin));
    if (Room == LabelRoomRight) return;
    LabelRoomRight = Room;
  }
}

// Runs after the curves, so the filled boxes keep the numbers readable. It starts the list of
// drawn texts anew and also writes the exponents into the status bar.
void TVXCustomGraphs::DrawLabels(QPainter& P) {
  DrawnTexts.clear();
  const int32_t PW = DrawnPlotWidth(), PH = DrawnPlotHeight();
  const double XMin = XAxis.Min, XMax = XAxis.Max, YMin = YAxis.Min, YMax = YAxis.Max;
  const double XSpan = XMax - XMin, YSpan = YMax - YMin;
  if (!(XSpan > 0) || !(YSpan > 0) || !std::isfinite(XSpan) || !std::isfinite(YSpan)) return;
  const QFontMetrics M(P.font());
  auto W = [&M](const std::string& S) { return M.horizontalAdvance(QString::fromStdString(S)); };
  const int32_t TH = M.height();
  const double kx = PW / XSpan, ky = PH / YSpan;
  const double X0 = DrawnLeftMargin() - XMin * kx, Y0 = TopMargin + YMax * ky + 0.5;
  // On a logarithmic Y axis the X labels stay at the bottom edge, since the value 0 there is an
  // exponent and no true zero.
  const int32_t AxisY =
      (YMin * YMax > 0 || YAxis.Logarithmic) ? TopMargin + PH : RoundInt(std::clamp(Y0, -1e6, 1e6));
  const int32_t AxisX = (XMin * XMax > 0 || XAxis.Logarithmic)
                            ? DrawnLeftMargin()
                            : RoundInt(std::clamp(X0, -1e6, 1e6));
  if (PW > 60) {
    int32_t Decade = 0;
    // Far enough to the left for the first label to pass the gap test.
    int32_t LastRight = -10000;
    // Labels that hang inside the plot (the X axis crosses it) keep clear
    // of the frame's side lines, which are drawn over them.
    const bool Inside = AxisY + 3 < TopMargin + PH;
    const int32_t Clear = FrameWidth / 2 + 2;
    for (const TXLabel& L : XLabels(Decade)) {
      // Centred on its column (the right margin leaves room for the last
      // one), never past the right edge of the drawing.
      int32_t Left = std::min(L.X - W(L.Text) / 2, DrawnWidth - W(L.Text) - 1);
      if (Inside) {
        Left = std::min(Left, DrawnLeftMargin() + PW - Clear - W(L.Text) - 1);
        Left = std::max(Left, DrawnLeftMargin() + Clear + 1);
      }
      // A label closer than 5 pixels to the one before is left out, so crowded labels thin out
      // instead of overlapping.
      if (Left - 5 > LastRight) {
        DrawText(P, Left, AxisY + 3, L.Text, true);
        LastRight = Left + W(L.Text);
      }
    }
    // With automatic scale the exponent is the decade of the labels, otherwise the one set by the
    // user. An exponent of 0 would be a factor of 1 and is not written.
    const int32_t E = AutoScaleX ? Decade : ScaleExpX;
    if (E != 0 && ShowScaleFactors) {
      std::string Es = std::to_string(E);
      std::string Tail = XAxisTitle.empty() ? "" : ", " + XAxisTitle;
      int32_t Wd = W("*10") + W(Es) + W(Tail);
      int32_t Left = DrawnLeftMargin() + PW - Wd - 5;
      DrawText(P, Left, AxisY - TH - 3, "*10", true);
      // The exponent stands half a line higher than "*10", as a superscript.
      DrawText(P, Left + W("*10"), AxisY - TH - 3 - TH / 2, Es, true);
      if (!XAxisTitle.empty()) DrawText(P, Left + W("*10") + W(Es), AxisY - 18, Tail, true);
    } else if (!XAxisTitle.empty()) {
      DrawText(P, DrawnLeftMargin() + PW - W(XAxisTitle) - 5, AxisY - 18, XAxisTitle, true);
    }
    StatusPanels[2]->setText(E != 0 ? QStringLiteral("Ex=%1").arg(E) : QString());
  }
  if (PH > 60) {
    int32_t Decade = 0;
    for (const TYLabel& L : YLabels(Decade))
      DrawText(P, AxisX - W(L.Text) - 4, L.Y - TH / 2, L.Text, true);
    const int32_t E = AutoScaleY ? Decade : ScaleExpY;
    if (E != 0 && ShowScaleFactors) {
      std::string Es = std::to_string(E);
      DrawText(P, AxisX + 10, TopMargin + 15 - TH, "*10", true);
      DrawText(P, AxisX + 10 + W("*10"), TopMargin + 11 - TH, Es, true);
      if (!YAxisTitle.empty())
        DrawText(P, AxisX + 10 + W("*10") + W(Es), TopMargin + 15 - TH, ", " + YAxisTitle, true);
    } else if (!YAxisTitle.empty()) {
      DrawText(P, AxisX + 10, TopMargin + 15 - TH, YAxisTitle, true);
    }
    StatusPanels[3]->setText(E != 0 ? QStringLiteral("Ey=%1").arg(E) : QString());
  }
  const int32_t W0 = W("0");
  // A range that merely touches zero counts as well, for instance 0 to 10.
  const bool ZeroY = YMin * YMax <= 0, ZeroX = XMin * XMax <= 0;
  if (XAxis.Logarithmic || YAxis.Logarithmic) {
    if (XAxis.Logarithmic) {
      if (ZeroY) DrawText(P, DrawnLeftMargin() - W0 - 3, static_cast<int32_t>(Y0) - 5, "0", false);
      if (ZeroX) DrawText(P, static_cast<int32_t>(X0) - W0 - 3, TopMargin + PH + 3, "0", false);
    }
  } else if (ZeroX && ZeroY) {
    DrawText(P, RoundInt(X0) - W0 - 3, RoundInt(Y0) + 3, "0", true);
  } else if (ZeroY) {
    DrawText(P, DrawnLeftMargin() - W0 - 3, RoundInt(Y0) + 3, "0", true);
  } else if (ZeroX) {
    DrawText(P, RoundInt(X0) - W0 - 3, TopMargin + PH + 3, "0", true);
  }
}

// ---- pixel mapping ----

void TVXCustomGraphs::PixelToGraph(int32_t PX, int32_t PY, double& X, double& Y) const {
  double u = (XAxis.Max - XAxis.Min) / PlotWidth();
  if (!(u > 0)) u = 1e-10;
  double v = (YAxis.Max - YAxis.Min) / PlotHeight();
  if (!(v > 0) || !std::isfinite(u) || !std::isfinite(v)) {
    X = Y = 0;
    return;
  }
  auto RoundTo = [](double Val, double Unit) {
    // Rounds to a power of ten finer than one pixel, which drops digits the pointer cannot
    // resolve: at 0.5 per pixel, log10 gives -0.301, less 1 and rounded -1, so values are
    // multiples of 0.1.
    double Q = std::pow(10.0, RoundHalfEven(std::log10(Unit) - 1));
    return RoundHalfEven(Val / Q) * Q;
  };
  X = RoundTo(XAxis.Min + u * (PX - DrawnLeftMargin()), u);
  Y = RoundTo(YAxis.Max - v * (PY - TopMargin), v);
  if (!std::isfinite(X) || !std::isfinite(Y)) X = Y = 0;
}

// Expects values in axis units. An undefined quotient counts as 0, and the clamp keeps points far
// outside convertible to integers while they still lie off the plot in the right direction.
void TVXCustomGraphs::GraphToPixel(int32_t& PX, int32_t& PY, double X, double Y) const {
  double DX = PlotWidth() / (XAxis.Max - XAxis.Min) * (X - XAxis.Min);
  double DY = PlotHeight() / (YAxis.Max - YAxis.Min) * (YAxis.Max - Y);
  if (std::isnan(DX)) DX = 0;
  if (std::isnan(DY)) DY = 0;
  PX = DrawnLeftMargin() + RoundInt(std::clamp(DX, -2000.0, 2000.0));
  PY = TopMargin + RoundInt(std::clamp(DY, -2000.0, 2000.0));
}

// Returns 0 inside, 1 on the border and 2 outside, with T as the tolerance in pixels. Border is 0
// left, 1 right, 2 top, 3 bottom, and stays 4 unless the border is hit.
int32_t TVXCustomGraphs::HitTestFrame(int32_t X, int32_t Y, const QRect& R, int32_t T,
                                      int32_t& Border) {
  const int32_t L = R.left(), Rt = R.left() + R.width() - 1 + 1, Tp = R.top(),
                B = R.top() + R.height();
  Border = 4;
  if (Tp + T < Y && Y < B - T && L + T < X && X < Rt - T) return 0;
  if (Y < Tp - T || Y > B + T || X < L - T || X > Rt + T) return 2;
  const int32_t D[4] = {std::abs(X - L), std::abs(X - Rt), std::abs(Y - Tp), std::abs(Y - B)};
  int32_t Best = 0;
  for (int32_t i = 1; i < 4; ++i)
    if (D[i] <= D[Best]) Best = i;
  Border = Best;
  return 1;
}

// ---- zoom history ----

void TVXCustomGraphs::PushView() {
  TGraphView V{XAxis.Min, XAxis.Max, YAxis.Min, YAxis.Max};
  btnScaleBack->setEnabled(true);
  if (Views.empty() || ViewIndex == static_cast<int32_t>(Views.size()) - 1) {
    Views.push_back(V);
    ViewIndex = static_cast<int32_t>(Views.size()) - 1;
  } else {
    Views.insert(Views.begin() + ViewIndex + 1, V);
    ++ViewIndex;
  }
  btnScaleForward->setEnabled(ViewIndex < static_cast<int32_t>(Views.size()) - 1);
}

void TVXCustomGraphs::GoToView(int32_t I) {
  if (Views.empty()) return;
  // An index past either end stops at the first or last view.
  ViewIndex = std::clamp(I, 0, static_cast<int32_t>(Views.size()) - 1);
  const TGraphView& V = Views[static_cast<size_t>(ViewIndex)];
  BeginUpdate();
  // With equal scale the larger span is set last, the order FullView uses too.
  if (EqualScale && V.XMax - V.XMin > V.YMax - V.YMin) {
    YAxis.SetRange(true, V.YMin, V.YMax);
    XAxis.SetRange(true, V.XMin, V.XMax);
  } else {
    XAxis.SetRange(true, V.XMin, V.XMax);
    YAxis.SetRange(true, V.YMin, V.YMax);
  }
  EndUpdate();
  btnScaleBack->setEnabled(ViewIndex > 0);
  btnScaleForward->setEnabled(ViewIndex < static_cast<int32_t>(Views.size()) - 1);
}

// ---- mouse ----

void TVXCustomGraphs::SetMouseMode(int32_t M) {
  MouseMode = M;
  switch (M) {
    case 0:
      // 2 means that no axis is locked. Coming back to mode 0 thus ends the lock a Ctrl drag has
      // set.
      DragAxis = 2;
      break;
    case 1:
    case 2:
      // The saved ranges are the base ZoomAxis returns to at each move.
      XAxis.SaveRange();
      YAxis.SaveRange();
      RemoveCrossHair();
      Moved = false;
      break;
    case 3:
      Selecting = false;
      Moved = false;
      break;
    case 4:
      RemoveCrossHair();
      Moved = false;
      break;
    default:
      break;
  }
}

void TVXCustomGraphs::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                                int32_t Y) {
  if (MouseMode == 3)
    FrameSelectMDown(Button, X, Y);
  else
    MouseMoveMDown(Button, Shift, X, Y);
}

void TVXCustomGraphs::MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int32_t X,
                                int32_t Y) {
  switch (MouseMode) {
    case 0:
      MouseMoveMMove(Shift, X, Y);
      break;
    case 1:
      FrameMoveMMove(Shift, X, Y);
      break;
    case 2:
      FrameZoomMMove(Buttons, Shift, X, Y);
      break;
    case 3:
      FrameSelectMMove(X, Y);
      break;
    case 4:
      BorderMoveMMove(X, Y);
      break;
    default:
      break;
  }
}

void TVXCustomGraphs::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
  switch (MouseMode) {
    case 1:
      FrameMoveMUp();
      break;
    case 2:
      FrameZoomMUp();
      break;
    case 3:
      FrameSelectMUp(X, Y);
      break;
    case 4:
      BorderMoveMUp();
      break;
    default:
      break;
  }
}

void TVXCustomGraphs::MouseMoveMDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                                     int32_t Y) {
  int32_t Border = 4;
  switch (HitTestFrame(X, Y, GetPlotRect(), 1, Border)) {
    case 0:
      if (Button == Qt::LeftButton && (Shift & Qt::ShiftModifier)) {
        StartFrameSelect(nullptr, nullptr, [](TVXCustomGraphs* G, QPoint S, int PX, int PY) {
          G->FrameSelectUp(S, PX, PY);
        });
        // This press has already been delivered, so it is passed on by hand to start the
        // selection.
        FrameSelectMDown(Button, X, Y);
      } else if (Button == Qt::LeftButton) {
        LastMouse = QPoint(X, Y);
        SetMouseMode(1);
      } else if (Button == Qt::RightButton) {
        LastMouse = QPoint(X, Y);
        // The centre is fixed at the press; read later, it would wander with the changing axes.
        PixelToGraph(X, Y, ZoomCentreX, ZoomCentreY);
        SetMouseMode(2);
      }
      break;
    case 1:
      DraggedBorder = Border;
      BorderPress = (Border <= 1) ? X : Y;
      // The margin is kept together with the press position, so BorderMoveMMove works from the
      // start of the drag and no rounding adds up.
      BorderMarginAtPress = Border == 0   ? LeftMargin
                            : Border == 1 ? RightMargin
                            : Border == 2 ? TopMargin
                                          : BottomMargin;
      SetMouseMode(4);
      break;
    default:
      break;
  }
}

void TVXCustomGraphs::MouseMoveMMove(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
  // Swallows exactly one move, then clears itself.
  if (SkipMouseMove) {
    SkipMouseMove = false;
    return;
  }
  if (GetPlotRect().contains(X, Y)) {
    double GX, GY;
    PixelToGraph(X, Y, GX, GY);
    StatusPanels[0]->setText(QString::number(GX, 'g', 15));
    StatusPanels[1]->setText(QString::number(GY, 'g', 15));
  } else {
    StatusPanels[0]->clear();
    StatusPanels[1]->clear();
  }
  UpdateCursor(X, Y);
  // No move arrives once the pointer has left the box, so a timer watches for that and removes the
  // cross-hair.
  TimerHideCursor->start();
  if (OnPlotMouseMove) OnPlotMouseMove(this, Shift, X, Y);
}

void TVXCustomGraphs::FrameMoveMMove(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
  double X1, Y1, X0, Y0;
  PixelToGraph(X, Y, X1, Y1);
  // Both positions are converted with the same ranges, so their difference is the distance in axis
  // units. LastMouse then moves on, and each event shifts by its own part only.
  PixelToGraph(LastMouse.x(), LastMouse.y(), X0, Y0);
  const double dX = X1 - X0, dY = Y1 - Y0;
  if (Shift & Qt::ControlModifier) {
    // Under Ctrl the first movement picks the axis with the larger change, and the choice holds
    // for the following moves.
    if (DragAxis == 2) DragAxis = std::fabs(dX) >= std::fabs(dY) ? 0 : 1;
    if (DragAxis == 0)
      XAxis.Shift(-dX);
    else
      YAxis.Shift(-dY);
  } else if (DragAxis == 2) {
    // The range moves against the pointer, so the picture goes with it: dragging right by 2 units
    // lowers both limits by 2.
    XAxis.Shift(-dX);
    YAxis.Shift(-dY);
  } else {
    YAxis.Shift(-dY);
  }
  NeedsRedraw = true;
  PaintBox->update();
  LastMouse = QPoint(X, Y);
  Moved = true;
  if (!InActivate) UpdateCursor(X, Y);
}

void TVXCustomGraphs::FrameMoveMUp() { SetMouseMode(0); }

void TVXCustomGraphs::ZoomAxis(TGraphAxis& A, double C, double F, bool In) {
  // Starts again from the saved range, so the factor belongs to the whole drag and does not
  // multiply from move to move. With 0 to 10, C = 4 and F = 2, zooming in gives 2 to 7 and zooming
  // out -4 to 16; C keeps its place on screen.
  A.RestoreRange();
  double Lo = In ? C + (A.Min - C) / F : C + (A.Min - C) * F;
  double Hi = In ? C + (A.Max - C) / F : C + (A.Max - C) * F;
  A.SetRange(true, Lo, Hi);
}

void TVXCustomGraphs::FrameZoomMMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift,
                                     int32_t X, int32_t Y) {
  // Covers a release that never reached this widget: without the right button the gesture is over.
  if (!(Buttons & Qt::RightButton)) {
    SetMouseMode(0);
    return;
  }
  const int32_t dx = X - LastMouse.x(), dy = LastMouse.y() - Y;
  // Each pixel adds two percent, so 50 pixels double or halve the span. Right and up zoom in, left
  // and down zoom out.
  const double fX = 1 + 0.02 * std::abs(dx), fY = 1 + 0.02 * std::abs(dy);
  if ((Shift & Qt::ControlModifier) && !EqualScale) {
    if (DragAxis == 2) DragAxis = std::abs(dx) < std::abs(dy) ? 1 : 0;
    if (DragAxis == 0 && dx != 0) ZoomAxis(XAxis, ZoomCentreX, fX, dx > 0);
    if (DragAxis == 1 && dy != 0) ZoomAxis(YAxis, ZoomCentreY, fY, dy > 0);
  } else {
    if (dx != 0) ZoomAxis(XAxis, ZoomCentreX, fX, dx > 0);
    // With equal scale the horizontal movement alone sets the zoom.
    if (!EqualScale && dy != 0) ZoomAxis(YAxis, ZoomCentreY, fY, dy > 0);
  }
  NeedsRedraw = true;
  PaintBox->update();
  UpdateCursor(X, Y);
  Moved = true;
}

void TVXCustomGraphs::FrameZoomMUp() { SetMouseMode(0); }

void TVXCustomGraphs::StartFrameSelect(std::function<void(TVXCustomGraphs*, Qt::MouseButton)> Down,
                                       std::function<void(TVXCustomGraphs*, QPoint, int, int)> Move,
                                       std::function<void(TVXCustomGraphs*, QPoint, int, int)> Up) {
  // A second call while selecting cancels the selection, which makes the tool button a toggle.
  if (MouseMode == 3) {
    btnFrameSelect->setChecked(false);
    SetMouseMode(0);
    return;
  }
  OnSelectDown = std::move(Down);
  OnSelectMove = std::move(Move);
  OnSelectUp = std::move(Up);
  SetMouseMode(3);
}

void TVXCustomGraphs::FrameSelectMDown(Qt::MouseButton Button, int32_t X, int32_t Y) {
  Selecting = true;
  FirstRubberBand = true;
  SelectStart = QPoint(X, Y);
  LastMouse = SelectStart;
  if (OnSelectDown) OnSelectDown(this, Button);
}

void TVXCustomGraphs::FrameSelectMMove(int32_t X, int32_t Y) {
  if (Selecting) {
    FirstRubberBand = false;
    LastMouse = QPoint(X, Y);
    Moved = true;
    PaintBox->update();
    if (OnSelectMove) OnSelectMove(this, SelectStart, X, Y);
  }
  UpdateCursor(X, Y);
}

void TVXCustomGraphs::FrameSelectMUp(int32_t X, int32_t Y) {
  // The mode is reset before the callback, so that the callback may start a new mode without
  // having it overwritten.
  SetMouseMode(0);
  Selecting = false;
  if (OnSelectUp) OnSelectUp(this, SelectStart, X, Y);
}

void TVXCustomGraphs::FrameSelectUp(QPoint Start, int32_t X, int32_t Y) {
  // The first selection also stores the view before the zoom, so that there is something to go
  // back to.
  if (Views.empty()) PushView();
  btnFrameSelect->setChecked(false);
  double X1, Y1, X2, Y2;
  PixelToGraph(Start.x(), Start.y(), X1, Y1);
  // Both corners are converted before either axis changes, since the conversion depends on the
  // current ranges.
  PixelToGraph(X, Y, X2, Y2);
  XAxis.SetRange(true, X1, X2);
  YAxis.SetRange(true, Y1, Y2);
  NeedsRedraw = true;
  PaintBox->update();
  PushView();
}

void TVXCustomGraphs::btnFrameSelectClick() {
  StartFrameSelect(nullptr, nullptr,
                   [](TVXCustomGraphs* G, QPoint S, int X, int Y) { G->FrameSelectUp(S, X, Y); });
  // StartFrameSelect may have started or cancelled the mode, so the button is set from the result.
  btnFrameSelect->setChecked(MouseMode == 3);
}

void TVXCustomGraphs::BorderMoveMMove(int32_t X, int32_t Y) {
  // Margins stay below a quarter of the window, in line with PanelDrawResize. A position beyond
  // the limits is ignored and the margin keeps its last value.
  const int32_t W4 = PaintWidth / 4, H4 = PaintHeight / 4;
  switch (DraggedBorder) {
    case 0: {
      // Pressed at 40 with a margin of 40, a pointer at 60 gives 60. For the right and bottom
      // borders the sign is reversed, as those margins grow towards the left and the top.
      int32_t M = X + BorderMarginAtPress - BorderPress;
      if (M >= 0 && M < W4) SetLeftMargin(M);
      break;
    }
    case 1: {
      int32_t M = BorderMarginAtPress + BorderPress - X;
      if (M > 0 && M < W4) SetRightMargin(M);
      break;
    }
    case 2: {
      int32_t M = Y + BorderMarginAtPress - BorderPress;
      if (M >= 0 && M < H4) SetTopMargin(M);
      break;
    }
    case 3: {
      int32_t M = BorderMarginAtPress + BorderPress - Y;
      if (M > 0 && M < H4) SetBottomMargin(M);
      break;
    }
    default:
      break;
  }
  NeedsRedraw = true;
  PaintBox->update();
  Moved = true;
}

void TVXCustomGraphs::BorderMoveMUp() { SetMouseMode(0); }

void TVXCustomGraphs::RemoveCrossHair() {
  if (IsUpdating()) return;
  // Repaints only if the cross-hair was showing; the paint itself comes later and already sees the
  // flag set below.
  if (!CrossHairHidden) PaintBox->update();
  CrossHairHidden = true;
}

void TVXCustomGraphs::UpdateCursor(int32_t X, int32_t Y) {
  int32_t Border = 4;
  switch (HitTestFrame(X, Y, GetPlotRect(), 1, Border)) {
    case 0:
      // The pointer is hidden inside the plot because the cross-hair takes its place.
      PaintBox->setCursor(Qt::BlankCursor);
      CrossHair = QPoint(X, Y);
      CrossHairHidden = false;
      PaintBox->update();
      break;
    case 1:
      RemoveCrossHair();
      PaintBox->setCursor(Border <= 1 ? Qt::SplitHCursor : Qt::SplitVCursor);
      break;
    default:
      RemoveCrossHair();
      PaintBox->unsetCursor();
      break;
  }
}

void TVXCustomGraphs::TimerHideCursorTimer() {
  QPoint P = PaintBox->mapFromGlobal(QCursor::pos());
  // The top limit is 3 because the sensitive strip covers the first three rows when the tool panel
  // is loose.
  if (P.x() < 0 || P.x() > PaintWidth || P.y() < 3 || P.y() > PaintHeight) {
    RemoveCrossHair();
    TimerHideCursor->stop();
  }
}
