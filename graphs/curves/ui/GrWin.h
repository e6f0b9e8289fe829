// The plot window: a world rectangle mapped onto a paint box inside fixed
// margins, drawn into an off-screen image with frame, axes, ticks, labels
// with one power-of-ten factor per axis, a dotted grid and the zoom-centre
// cross. Held tool buttons scale and shift the view, frame mode zooms to a
// rectangle drawn with the mouse. The curve editor derives from it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPainter;
class QTimer;
class QVBoxLayout;
class TGraphWindow;

// The paint box of a plot window: hands its events to the window and shows
// the window's off-screen image with the rubber band over it.
class TGrWinPaintBox : public QWidget {
 public:
  explicit TGrWinPaintBox(TGraphWindow* Owner);

 protected:
  void paintEvent(QPaintEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
  void mouseDoubleClickEvent(QMouseEvent* E) override;

 private:
  TGraphWindow* Window;
};

// A tool button that reports its press and release with the mouse button.
class THoldButton : public QToolButton {
 public:
  explicit THoldButton(QWidget* Parent = nullptr) : QToolButton(Parent) {}
  std::function<void(Qt::MouseButton)> OnDown;
  std::function<void()> OnUp;

 protected:
  void mousePressEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
};

// A text the label drawing wrote, with its top-left position.
struct TGrWinText {
  std::string Text;
  QPoint Pos;
};

// What a held button does at each repetition.
enum class THoldAction { None, ScaleX, ScaleY, ScaleXY, MoveX, MoveY, LeftMargin };

class TGraphWindow : public QWidget {
 public:
  explicit TGraphWindow(QWidget* Parent = nullptr);
  ~TGraphWindow() override;

  // Components.
  QWidget* StatusBar = nullptr;
  QLabel* StatusPanels[2] = {nullptr, nullptr};
  QWidget* VXPanel1 = nullptr;
  TGrWinPaintBox* PaintBox = nullptr;
  QWidget* PanelTools = nullptr;
  THoldButton* VScaleSpeedButton = nullptr;
  THoldButton* HScaleSpeedButton = nullptr;
  THoldButton* LeftMoveSpeedButton = nullptr;
  QToolButton* OptionsSpeedButton = nullptr;
  THoldButton* HMoveSpeedButton = nullptr;
  THoldButton* VMoveSpeedButton = nullptr;
  THoldButton* HVScaleSpeedButton = nullptr;
  QToolButton* CopySpeedButton = nullptr;
  QToolButton* Mode2SpeedButton = nullptr;
  QToolButton* ShowAllSpeedButton = nullptr;
  QVBoxLayout* MainLayout = nullptr;
  QWidget* CentralArea = nullptr;  // holds VXPanel1; descendants add beside it

  // View and layout.
  double XMin = 0, XMax = 11, YMin = -1, YMax = 1;
  int32_t TopMargin = 10, BottomMargin = 10, LeftMargin = 40, RightMargin = 5;
  int32_t PlotLeft = 40, PlotTop = 10, PlotWidth = 0, PlotHeight = 0;
  // Mouse mode: 0 normal, 1 frame zoom.
  uint8_t MouseMode = 0;
  QRect FrameRect;  // start corner and current corner
  bool FrameDrawing = false;
  bool FirstFrame = false;
  int32_t CentreX = 0, CentreY = 0;
  bool CentreSet = false;
  bool GridVisible = true;
  int32_t Subdivisions = 5;
  bool FastRedraw = false;
  int32_t UpdateCount = 0;
  bool Updating = false;
  bool ExternFlag = false;
  // The off-screen picture of the paint box.
  QImage Buffer;
  // Texts written by the last painting (labels, factors, the zero).
  std::vector<TGrWinText> DrawnTexts;
  // Rubber rectangles drawn over the picture (frame zoom, editor band).
  QRect RubberRect;
  bool RubberShown = false;
  // The held button's action, its mouse button and its timer (30 ms).
  THoldAction HeldAction = THoldAction::None;
  Qt::MouseButton HeldButton = Qt::NoButton;
  QTimer* HoldTimer = nullptr;
  // The copy dialog: answers mrOk (clipboard), mrYes (text file) or another
  // modal result. Empty: the copy-choice dialog of the graph windows, shown
  // modally at the window's position.
  std::function<int32_t(TGraphWindow*)> RunCopyDialog;

  // Virtual operations in their order.
  virtual void FormPaint();
  virtual void FormResize();
  virtual void CopySpeedButtonClick();
  virtual void FormCreate();
  virtual void SetExternFlag(bool Value) { ExternFlag = Value; }
  virtual void BeginUpdate();
  virtual void SpareHook() {}
  virtual void DrawUnderlay(QPainter&) {}
  virtual void EndUpdate();
  virtual void OptionsChanged() {}

  void SetXMin(double V) { SetView(V, XMax, YMin, YMax); }
  void SetXMax(double V) { SetView(XMin, V, YMin, YMax); }
  void SetYMin(double V) { SetView(XMin, XMax, V, YMax); }
  void SetYMax(double V) { SetView(XMin, XMax, YMin, V); }
  void SetView(double AXMin, double AXMax, double AYMin, double AYMax);
  void PixelToWorld(int32_t PX, int32_t PY, double& X, double& Y) const;
  void WorldToPixel(int32_t& PX, int32_t& PY, double X, double Y) const;
  static int32_t SafeRound(long double V);
  // Clips the segment (X1, Y1)-(X2, Y2) to the plot area, edges included;
  // false when nothing of it lies inside.
  bool ClipSegment(int32_t& X1, int32_t& X2, int32_t& Y2, int32_t& Y1) const;
  void SetMouseMode(uint8_t M);
  void Mode1SpeedButtonClick() { SetMouseMode(0); }
  void Mode2SpeedButtonClick() { SetMouseMode(1); }
  QPainter* PaintCanvas() const { return FCanvas; }
  int32_t PaintWidth() const;
  int32_t PaintHeight() const;
  virtual void ShowAllSpeedButtonClick() {}
  void OptionsSpeedButtonClick();
  // Repaints the paint box (the picture is drawn afresh).
  void Repaint();

  // Held buttons: the press starts the repetitions, the release ends them.
  virtual void HScaleSpeedButtonMouseDown(Qt::MouseButton Button) {
    StartHold(THoldAction::ScaleX, Button);
  }
  void StartHold(THoldAction Action, Qt::MouseButton Button);
  // One repetition of the held action (the timer calls it every 30 ms).
  void HoldRepeat();
  void EndHold();

  // Mouse in the plot; X and Y are paint-box pixels.
  virtual void PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                                 int32_t Y);
  virtual void PaintBoxMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int32_t X,
                                 int32_t Y);
  virtual void PaintBoxMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                               int32_t Y);
  virtual void PaintBoxDblClick() {}
  // The plot window's own handlers, for descendants that add to them.
  void GraphMouseDown(Qt::MouseButton Button, int32_t X, int32_t Y);
  void GraphMouseMove(int32_t X, int32_t Y);
  void GraphMouseUp(Qt::MouseButton Button, int32_t X, int32_t Y);

  // The step rule of an axis: the major step and the label factor's power.
  static double AxisStep(bool IsY, double Span, int32_t Pixels);
  static int32_t LabelPower(double Min, double Max);

 protected:
  void closeEvent(QCloseEvent* E) override;
  // Draws the axes, ticks, labels and cross into Buffer; false when the view
  // cannot be drawn.
  bool PaintGraph();
  THoldButton* AddHoldButton(const char* Text, const QString& Hint, THoldAction Action);
  QToolButton* AddToolButton(const char* Text, const QString& Hint);
  QPainter* FCanvas = nullptr;

 private:
  void DrawXAxis(QPainter& P, int32_t AxisRow);
  void DrawYAxis(QPainter& P, int32_t AxisCol);
  void Text(QPainter& P, int32_t X, int32_t Y, const std::string& S);
  bool FBadSpanReported = false;
};
