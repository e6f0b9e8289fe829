#pragma once
// The common 3D window: a GL view with a camera moved by keys, tool buttons
// and menu commands, a grid in one of three planes with the model axes, solid
// or wire drawing, the drawing of graphic objects, points and frames, and the
// picking of the object under a pixel.

#include "elementbase/BasicElement.h"
#include "graphics3d/view/CameraCommands.h"
#include "graphics3d/view/ui/ObjectView.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TInpGraphicObject;
class TAVector;

// A picked point of a point list: the program-wide instance carries the index.
class TSinglePoint : public TBasicElement {
 public:
  TSinglePoint() : TBasicElement(nullptr) {}
  int32_t Index = -1;
};
TSinglePoint& SinglePoint();

// A plane of a grid frame as picking uses it.
struct TGridPlaneRec {
  TVector3 Point{};
  TVector3 Normal{0, 0, 1};
  bool Hit = false;
  TVector3 HitPoint{};
};

// The in-memory state of a view.
struct TAnimationViewRec {
  TMatrix3 Camera{};
  uint8_t Projection = prPerspective;
  TVector3 Target{};
  TColorValue BackColor = 0;
  double CharacteristicSize = 1;
  TGridPlaneRec* GridFrame = nullptr;
  uint8_t ShowAxes = 1;
};

// The 16 x 16 marker images of the windows (an image list stand-in).
const std::vector<QImage>& MarkerImages();
// An image as GL pixels: rows from the bottom up, four signed bytes per pixel,
// colours halved, alpha 0 where the pixel has the top-left pixel's colour.
std::vector<int8_t> IconPixelsOf(const QImage& Image);

// Camera step in percent of the eye distance, shared by every window.
extern int32_t AnWinPercentCameraMove;
// Read at start (default 2) and written back at exit.
void LoadAnimationWindowSettings();
void SaveAnimationWindowSettings();

class TAnimationWindow : public QWidget, public TViewOwner {
 public:
  explicit TAnimationWindow(QWidget* Parent = nullptr);
  ~TAnimationWindow() override;

  // Controls. Without a GL surface on the platform (TGLPaintBox::Available)
  // the window has no PaintBox: a label in its place says why nothing is
  // drawn.
  TGLPaintBox* PaintBox = nullptr;
  QLabel* NoSceneLabel = nullptr;
  // The widget of the scene: the drawing surface or the label.
  QWidget* SceneWidget() const;
  QWidget* PanelTools = nullptr;
  QToolButton *btnLeftRight = nullptr, *btnUpDown = nullptr, *btnZoom = nullptr, *btnRotX = nullptr,
              *btnRotY = nullptr, *BtnRotZ = nullptr, *btnReset = nullptr,
              *btnGraphSwitch = nullptr, *btnZoomPoint = nullptr, *btnCopy = nullptr;
  QMenu* PopupCopy = nullptr;
  QStatusBar* StatusBar = nullptr;
  // The form that hosts the drawing surface: the window itself or another.
  QWidget* OwnerForm = nullptr;
  // Hosts the drawing surface in Form (nil: the window itself); a given
  // form and the window take the view's background colour.
  virtual void SetOwnerForm(QWidget* Form);
  QTimer* Timer1 = nullptr;
  // The popup menu that descendants show; its items by name.
  QMenu* PopupMenu = nullptr;
  QMenu* miView = nullptr;
  QAction *itAxes = nullptr, *miSmoothing = nullptr, *itProjection = nullptr,
          *sItemGabarites = nullptr, *sItemContour = nullptr;
  // The selection-style submenu ("Выделение").
  QMenu* miSelectionStyle = nullptr;
  std::array<QAction*, 7> ViewItems{};
  std::array<QAction*, 4> GridItems{};
  // Ticks the items from the window's state before the menu shows.
  void PopupMenuPopup();

  int32_t CameraAction = 0;
  int32_t GridPlane = 1;
  uint8_t ContourMode = 1;
  bool ShowAxes = true;
  int32_t UpdateCount = 0;
  float AxesSaturation = 100;
  TColorValue GridColor = 0xFF0000;
  TColorValue BackColor = 0xEFEBF5;
  bool WorldAxisRotation = false;
  bool FineStep = false;
  double GridStep = 0.5;
  bool PickEnabled = false;
  TVector3 SceneOrigin{};
  double CharacteristicSize = 1;
  bool OwnsView = true;
  int32_t Solid = 1;
  TMatrix3 CameraMatrix = TViewGeometry::IdentityMatrix();
  std::array<double, 3> AxisLengths{3, 3, 3};
  TMaterial GridMaterial, AxesMaterial;
  std::vector<TGridPlaneRec>* GridFrames = nullptr;
  TGridPlaneRec* GridFrame = nullptr;
  std::unique_ptr<TObjectView> View;
  std::function<void(TBasicElement*)> OnElementPick;
  // Called when the window goes, after it has left the window list.
  std::function<void(TAnimationWindow*)> OnClose;
  // The form whose handler OnElementPick holds: a form clears the handler
  // only while it is still its own.
  const void* ElementPickOwner = nullptr;
  void SetOnElementPick(std::function<void(TBasicElement*)> Handler, const void* Owner = nullptr) {
    OnElementPick = std::move(Handler);
    ElementPickOwner = OnElementPick ? Owner : nullptr;
  }
  void ClearOnElementPick(const void* Owner) {
    if (ElementPickOwner == Owner) SetOnElementPick(nullptr);
  }
  // Takes the window out of the list of open animation windows (views that
  // the global redraw must not reach).
  void LeaveWindowList();
  // Hook of descendants that keep window variables; empty here.
  virtual void GetMemWinVars() {}
  // The cross cursor, drawn inverting the picture after the scene: style 0
  // a cross of +-6 pixels, 1 full-width and full-height lines.
  struct TCrossCursor {
    bool Visible = false;
    int X = 0, Y = 0, Style = 0;
  } CrossCursor;
  void ShowCrossCursor(int X, int Y, int Style);
  void HideCrossCursor();
  // The picture to the clipboard or to a .bmp file.
  void CopyToClipboard();
  bool CopyToFile(const QString& Path);
  // "В файл...": the picture into a .bmp file the user names; a file that
  // cannot be written is said.
  void CopyToChosenFile();
  // GL pixels of each marker image.
  std::vector<std::vector<int8_t>> IconPixels;
  // Frames drawn (for tests and the status of a window).
  int32_t FramesDrawn = 0;

  // Painting.
  void FormPaint();
  void RepaintView() override { FormPaint(); }
  virtual void DrawScene() {}
  bool BeginScene();
  void EndScene();
  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate() {
    if (UpdateCount > 0) --UpdateCount;
  }
  void FormResize();
  // The picture of the view, painted now.
  QImage Grab();

  // Setters.
  virtual void SetCharacteristicSize(double Size);
  virtual void SetShowAxes(bool Flag) { ShowAxes = Flag; }
  virtual void SetContourMode(uint8_t Mode);
  virtual void SetGridIntensity(float Percent);
  virtual void SetGridColor(TColorValue Color);
  virtual void SetBackColor(TColorValue Color);
  virtual void SetAxisLength(int32_t Axis, double Fraction);
  double GetAxisLength(int32_t Axis) const { return AxisLengths[size_t(Axis - 1)]; }
  virtual void SetGridStep(double Step) { GridStep = Step; }
  void SetGridPlane(int32_t Plane);
  void SetGridFrame(TGridPlaneRec* Frame);
  void SetPickEnabled(bool Flag) { PickEnabled = Flag; }
  bool GetSmoothing() const { return View ? View->Smoothing : true; }
  void SetSmoothing(bool Flag);
  void SetFieldOfViewAndRepaint(double Degrees);
  virtual void GetViewState(TAnimationViewRec& Rec) const;
  virtual void SetViewState(const TAnimationViewRec& Rec);
  // One key of the view as the run configuration keeps it: the camera rows
  // a11..a33, the target tpx..tpz, "perspective" (and its old spelling
  // "persvective"; only the orthographic projection is written),
  // "clipleft" (the orthographic half width) and "bgcolor". False for any
  // other key; a bad number sets Err and changes nothing.
  bool ReadViewKey(const std::string& Key, const std::string& Value, int32_t& Err);

  // Camera.
  void DoCameraAction();
  void RunCameraCommand(int32_t Command);
  void CameraView(int32_t Tag);
  void SetStandardGrid(int32_t Tag);
  // A tool button pressed (Right: the opposite direction) and released.
  void ToolButtonDown(QToolButton* Button, bool Right, Qt::KeyboardModifiers Mods);
  void ToolButtonUp();
  void FormKeyDown(int Key, Qt::KeyboardModifiers Mods);
  void FormKeyUp(Qt::KeyboardModifiers Mods);
  // The paint box's mouse-mode cursor: 1009 move, 1010 rotate, 1011 zoom,
  // 1012 zoom to a point; 0 the default cross.
  int32_t PaintBoxCursor = 0;
  void SetPaintBoxCursor(int32_t Id);
  // Mouse on the paint box (pixels from its top left). The base mouse-down
  // zooms towards the point in zoom-point mode or with Alt+Shift; descendants
  // start a drag by setting Dragging and the last position.
  virtual void PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Mods, int X, int Y);
  virtual void PaintBoxMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods, int X,
                                 int Y);
  void PaintBoxMouseUp();
  // Ten steps turning the camera towards the pixel and zooming in (or out).
  void ZoomTowards(int X, int Y, bool In);
  // The parameters dialog.
  virtual void SetAWndParams();
  bool Dragging = false;
  bool ZoomPointMode = false;
  bool RotateMode = true;
  int LastMouseX = 0, LastMouseY = 0;

  // Scene drawing (inside DrawScene, between BeginScene and EndScene).
  void DrawGrid();
  void DrawGraphicObject(TInpGraphicObject* Graphic, TMatrix3 Rotation, TVector3 Position,
                         bool Selected, bool DrawAxes, TBasicElement* Name);
  void DrawElementOrObject(TGraphicElement* Element, const TMatrix3& Rotation,
                           const TVector3& Position, TBasicElement* Name, bool DrawCorners);
  void DrawStretchedObject(TInpGraphicObject* Graphic, const TVector3& From,
                           const TVector3& Direction, TBasicElement* Name, bool Selected);
  void DrawPoint(const TVector3& Position, TBasicElement* Name, int32_t IconIndex);
  void DrawAxes(const TVector3& Position, const TMatrix3& Rotation);
  // Units per characteristic size of the seven vector kinds, then the arrow
  // shape: head length, head radius, shaft radius (scene units).
  std::array<double, 10> VectorScales{1, 10, 0.1, 1, 10, 100, 100, 0.2, 0.05, 0.025};
  // A drawn vector as an arrow from its origin (plus offset), Vector / Scale
  // scene units long (at most 200), coloured with its colour, named Name.
  void DrawVector(TAVector* Vector, TBasicElement* Name);
  // Reshapes an arrow object (head, shaft and, for moments, a ring) for
  // the length L with the arrow shape of VectorScales.
  void ShapeArrow(TInpGraphicObject* Arrow, double L) const;
  // A joint or force element drawn as its graphic object stretched from its
  // first attachment point to its second; nothing without a graphic object
  // or either body.
  void DrawJoint(TBasicElement* Element, bool Selected);

  // The object under the pixel (X, Y from the top left of the paint box) with
  // its point in P (a body's point in its own axes), or nil.
  virtual TBasicElement* PickAt(int32_t X, int32_t Y, TVector3& P, TGridPlaneRec* Frame = nullptr);
  // Values of the feedback buffer, kept for later picks.
  static int32_t FeedbackBufferSize;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void PaintFrame();
  // The container in a host form, and whether the drawing surface still
  // exists (a host form may have been destroyed first).
  QPointer<QWidget> FHost;
  QPointer<TGLPaintBox> FPaintBoxAlive;
  // Forgets a drawing surface that was destroyed with its host form.
  void CheckSurface();
  void DrawCrossCursor();
  void SyncView();
  void ApplyMaterial(TMaterial& M);
  // The turn M (viewing axis onto the pixel's direction) and the new target
  // of a perspective view looking through the pixel.
  void TurnTowardsPixel(double X, double Y, TMatrix3& M, TVector3& Goal) const;
};

// The global position of a point given in a body's axes, for the links the
// windows draw, false when the service does not know the body. Empty or
// false: the body's own position and rotation are used (the points of Base0
// are global). The simulation shell sets the simulated bodies' point
// transformation.
extern std::function<bool(const TBasicElement* Body, const TVector3& Local, TVector3& Global)>
    BodyPointService;
// Set by the simulation shell: an element linking outside its model object
// without a complete link is not drawn.
extern bool SkipIncompleteExternalLinks;

// Repaints every open animation window.
void RedrawAnimationWindows();
const std::vector<TAnimationWindow*>& OpenAnimationWindows();
