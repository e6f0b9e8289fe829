// Base of every graph window: a plot with margins on a paint box, two axes
// with grid, ticks and labels, a status bar, the mouse gestures that pan,
// zoom, select a frame and drag the plot's borders, and a zoom history. The
// curves are drawn by subclasses through DrawContents.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphs/plot/GraphAxis.h"

class QLabel;
class QPainter;
class QToolButton;
class QTimer;
class TVXCustomGraphs;

// The paint box: hands paint, resize and mouse events to its window.
class TGraphPaintBox : public QWidget {
 public:
  explicit TGraphPaintBox(TVXCustomGraphs* Owner);

 protected:
  void paintEvent(QPaintEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;

 private:
  TVXCustomGraphs* Graphs;
};

// One view of the zoom history.
struct TGraphView {
  double XMin, XMax, YMin, YMax;
};

// A text written by the label drawing, with its rectangle (for checks of the
// layout).
struct TDrawnText {
  std::string Text;
  QRect Rect;
};

class TVXCustomGraphs : public QWidget, public TGraphAxesOwner {
 public:
  explicit TVXCustomGraphs(QWidget* Parent = nullptr);
  ~TVXCustomGraphs() override;

  // Components.
  QWidget* PanelParent = nullptr;
  QWidget* PanelDraw = nullptr;
  TGraphPaintBox* PaintBox = nullptr;
  QWidget* StatusBar = nullptr;
  std::array<QLabel*, 5> StatusPanels{};
  QWidget* PanelTools = nullptr;
  QToolButton* BtnLocked = nullptr;
  QToolButton* BtnCopyClipboard = nullptr;
  QToolButton* btnFrameSelect = nullptr;
  QToolButton* btnScaleBack = nullptr;
  QToolButton* btnScaleForward = nullptr;
  // A 3-pixel strip at the top: the pointer over it slides the hidden tool
  // panel in; TimerPullUp hides it again once the pointer has left it.
  QWidget* PanelSencetive = nullptr;
  QTimer* TimerPullUp = nullptr;
  QTimer* TimerHideCursor = nullptr;

  // Fields.
  bool GridVisible = true;
  // The window refuses dragged variables (windows that embed it set this).
  bool RejectDrops = false;
  bool NeedsRedraw = true;
  // Points were appended that the kept picture does not show yet.
  bool PointsAppended = false;
  std::string Title;
  std::function<void(TVXCustomGraphs*)> OnTitleChange;
  int32_t ViewIndex = 0;
  std::function<void(TVXCustomGraphs*, Qt::KeyboardModifiers, int, int)> OnPlotMouseMove;
  // Told when the window closes.
  std::function<void(TVXCustomGraphs*)> OnWindowClose;
  std::string YAxisTitle, XAxisTitle;
  bool SolidGrid = false;
  int32_t FontSize = 7;
  int32_t AxesWidth = 1;
  int32_t FrameWidth = 2;
  QColor ForeColor = Qt::blue;
  QColor BackColor = Qt::white;
  int32_t DragAxis = 2;
  bool SkipMouseMove = false;
  int32_t UpdateCount = 0;
  QImage Buffer;
  int32_t TopMargin = 15, BottomMargin = 15, LeftMargin = 30, RightMargin = 15;
  int32_t XMinorDivisions = 5, YMinorDivisions = 5;
  QPoint SelectStart;
  int32_t BorderPress = 0, BorderMarginAtPress = 0;
  int32_t DraggedBorder = 4;
  bool Selecting = false;
  bool FirstRubberBand = false;
  QPoint LastMouse;
  double ZoomCentreX = 0.0, ZoomCentreY = 0.0;
  QPoint CrossHair;
  bool CrossHairHidden = true;
  int32_t MouseMode = 0;
  bool ToolsPinned = false;
  std::function<void(TVXCustomGraphs*, Qt::MouseButton)> OnSelectDown;
  std::function<void(TVXCustomGraphs*, QPoint, int, int)> OnSelectMove;
  std::function<void(TVXCustomGraphs*, QPoint, int, int)> OnSelectUp;
  bool Moved = false;
  // Set while the window lets pending messages run on its activation.
  bool InActivate = false;
  std::vector<TGraphView> Views;
  int32_t DrawnWidth = 0, DrawnHeight = 0;
  bool TicksVisible = true;
  bool ShowScaleFactors = true;
  bool AutoStepX = true, AutoStepY = true;
  bool AutoScaleX = true, AutoScaleY = true;
  double StepX = 0.1, StepY = 0.1;
  int32_t ScaleExpX = 0, ScaleExpY = 0;
  // Texts written by the last label drawing.
  std::vector<TDrawnText> DrawnTexts;
  // Page margins in centimetres and the orientation for printing.
  double PrintMarginLeft = 3.0, PrintMarginRight = 1.0, PrintMarginBottom = 2.0,
         PrintMarginTop = 1.0;
  bool PrintLandscape = true;

  // Drawing.
  virtual void DrawGraph(QPainter* Canvas, int32_t Height, int32_t Width, bool Direct);
  virtual void DrawContents(QPainter& Canvas);
  bool IsUpdating() const { return UpdateCount != 0; }
  virtual void BeginUpdate() { ++UpdateCount; }
  virtual void EndUpdate();
  void RedrawGraph();
  virtual void Refresh();
  void Rescale();
  // The picture drawn afresh into an image of the paint box's size.
  QImage RenderImage();
  void CopyToClipboard();

  void SetTitle(const std::string& S);
  void SetXAxisTitle(const std::string& S);
  void SetYAxisTitle(const std::string& S);
  void SetFontSize(int32_t N);
  void SetTopMargin(int32_t M);
  void SetBottomMargin(int32_t M);
  void SetLeftMargin(int32_t M);
  void SetRightMargin(int32_t M);
  void SetEqualScale(bool V);
  // These five do not redraw.
  void SetForeColor(const QColor& C) { ForeColor = C; }
  void SetBackColor(const QColor& C) { BackColor = C; }
  void SetAxesWidth(int32_t W) { AxesWidth = W; }
  void SetFrameWidth(int32_t W) { FrameWidth = W; }
  void SetSolidGrid(bool V) { SolidGrid = V; }
  // Pins the tool panel at the top (shown) or lets it slide in (hidden).
  void SetToolsPinned(bool V);

  // Rectangles and sizes.
  // PaintWidth and PaintHeight (of the axes owner) hold the paint box's size.
  int32_t PlotWidth() const { return PaintWidth - DrawnLeftMargin() - DrawnRightMargin(); }
  int32_t PlotHeight() const { return PaintHeight - TopMargin - BottomMargin; }
  QRect GetPlotRect() const;
  int32_t DrawnPlotWidth() const { return DrawnWidth - DrawnLeftMargin() - DrawnRightMargin(); }
  // Pixels that the last drawing added to the right margin, so that the X
  // label at the plot's right edge, centred on its tick, fits in the
  // drawing; and the right margin so widened.
  int32_t LabelRoomRight = 0;
  int32_t DrawnRightMargin() const { return RightMargin + LabelRoomRight; }
  // Pixels that the last drawing added to the left margin, so that the
  // widest Y label, minus sign included, fits left of the plot; and the left
  // margin so widened (the plot, the pixel mapping and the mouse use it).
  int32_t LabelRoomLeft = 0;
  int32_t DrawnLeftMargin() const { return LeftMargin + LabelRoomLeft; }
  int32_t DrawnPlotHeight() const { return DrawnHeight - TopMargin - BottomMargin; }

  void PixelToGraph(int32_t PX, int32_t PY, double& X, double& Y) const;
  void GraphToPixel(int32_t& PX, int32_t& PY, double X, double Y) const;
  // 0 inside, 1 on a border (Border 0 left, 1 right, 2 top, 3 bottom), 2
  // outside (Border 4).
  static int32_t HitTestFrame(int32_t X, int32_t Y, const QRect& R, int32_t Tolerance,
                              int32_t& Border);

  // Zoom history.
  void PushView();
  void GoToView(int32_t I);

  // Mouse modes and their handlers.
  void SetMouseMode(int32_t M);
  void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  void MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  void MouseMoveMDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  void MouseMoveMMove(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  void FrameMoveMMove(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  void FrameMoveMUp();
  void FrameZoomMMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  virtual void FrameZoomMUp();
  void StartFrameSelect(std::function<void(TVXCustomGraphs*, Qt::MouseButton)> Down,
                        std::function<void(TVXCustomGraphs*, QPoint, int, int)> Move,
                        std::function<void(TVXCustomGraphs*, QPoint, int, int)> Up);
  void FrameSelectMDown(Qt::MouseButton Button, int32_t X, int32_t Y);
  void FrameSelectMMove(int32_t X, int32_t Y);
  void FrameSelectMUp(int32_t X, int32_t Y);
  void FrameSelectUp(QPoint Start, int32_t X, int32_t Y);
  void BorderMoveMMove(int32_t X, int32_t Y);
  void BorderMoveMUp();
  void PanelDrawResize();
  void RemoveCrossHair();
  void UpdateCursor(int32_t X, int32_t Y);

  void BtnCopyClipboardClick() { CopyToClipboard(); }
  void btnFrameSelectClick();
  void btnScaleBackClick() { GoToView(ViewIndex - 1); }
  void btnScaleForwardClick() { GoToView(ViewIndex + 1); }
  void TimerHideCursorTimer();
  // The pointer over the strip: the hidden tool panel slides in.
  void PanelSencetiveMouseMove();
  void TimerPullUpTimer();
  // The window became the active one, or stopped being it (also when the
  // application is activated or deactivated with it in front).
  void FormActivate();
  void FormDeactivate();
  // The window is the one in front: the current child of its area, or the
  // active window.
  bool IsActiveForm() const;

  QString StatusText(int32_t Panel) const;
  QFont GraphFont() const;

 protected:
  void closeEvent(QCloseEvent* E) override;
  void showEvent(QShowEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  friend class TGraphPaintBox;
  // The child frame whose activation the window follows (none: not yet).
  QWidget* FFollowedFrame = nullptr;
  void PaintBoxPaint(QPainter& P);
  void DrawGridAndTicks(QPainter& P);
  void DrawLabels(QPainter& P);
  // The X labels of the drawn plot: each tick's pixel column and text.
  struct TXLabel {
    int32_t X;
    std::string Text;
  };
  std::vector<TXLabel> XLabels(int32_t& Decade) const;
  // Widens LabelRoomRight until the last X label fits in the drawing.
  void MakeRoomForLastXLabel(const QFontMetrics& M);
  // The texts of the Y labels of the drawn plot, top to bottom, with the
  // pixel row of each.
  struct TYLabel {
    int32_t Y;
    std::string Text;
  };
  std::vector<TYLabel> YLabels(int32_t& Decade) const;
  // Widens LabelRoomLeft so that the widest Y label fits left of the plot.
  void MakeRoomForYLabels(const QFontMetrics& M);
  // The row of the X axis line, on which the X labels hang.
  int32_t XAxisRow() const;
  void DrawText(QPainter& P, int32_t Left, int32_t Top, const std::string& Text, bool Filled);
  void ZoomAxis(TGraphAxis& A, double C, double F, bool In);
};
