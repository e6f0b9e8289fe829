#pragma once
// The editing view of a model window: the whole model or the selected
// element drawn by edit mode (graphic object, body, joint, link element,
// subsystem), clicks that select the element under the mouse, bodies moved
// with the mouse in the grid plane with their undo, and the preview picture
// written when a model is saved.

#include "input/shell/ui/editview/IAnWin.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QString>
#include <QTimer>

#include <string>
#include <vector>

class TBiLinkElement;
class TDragElement;
class TBody;
class TContFrc;
class TLFrc;
class TSpecialFrc;
class TGraphicElement;
class TJoint;
class TVXSimpleObject;

// One of the three global axes as a pick element (Axis 1 X, 2 Y, 3 Z).
class TAxisElement : public TBasicElement {
 public:
  explicit TAxisElement(int32_t AAxis) : TBasicElement(nullptr), Axis(AAxis) {}
  int32_t Axis;
};
// The program-wide axis elements, 1 to 3.
TAxisElement* AxisElement(int32_t Axis);

// The program's cursors by table index (1000 body, 1003 linear force, 1004
// bipolar force, 1005 subsystem, 1006 to 1008 the axes X to Z, 1009 move,
// 1010 rotate, 1011 zoom, 1012 zoom to a point); installed by VxInput's
// data module. Without it the view shows the arrow for them.
extern std::function<QCursor(int32_t Index)> ViewCursorHook;

// The status texts of an insertion where nothing a click could take is
// under the mouse: for an element between two bodies neither a body nor the
// grid plane, for a body or graphic object to place no grid plane.
constexpr int32_t TextNoBodyNorGrid = 91700, TextGridNotHit = 91701;

class TInpAnimationWindow : public TIAnimationWindow {
 public:
  explicit TInpAnimationWindow(QWidget* Parent = nullptr);
  ~TInpAnimationWindow() override;

  // Drawn only while the model is open in a model window.
  bool NeedsModelWindow = false;
  // Icon switches of the pop-up menu: only the centres of mass at start.
  bool ShowJoints = false, ShowGeneralForces = false, ShowSpecialForces = false,
       ShowLinearForces = false, ShowCentresOfMass = true, ShowConnectionPoints = false;
  // The tool button of the object/element switch, down in the object view.
  QToolButton* btnFull_Single = nullptr;
  // Switches between the whole model (object view) and the selected element
  // (element view); the button, the menu and OnViewModeChanged follow.
  void btnFull_SingleClick() override;
  // Told after each switch (the model window keeps the mode of its page).
  std::function<void()> OnViewModeChanged;
  // Connection points are being picked: every body shows its points.
  bool ConnectionPointMode = false;
  // While Owner (the connection page) follows, connection picking is on
  // exactly in the element view; letting go switches it off.
  void FollowConnectionMode(const void* Owner, bool Follow);
  const void* ConnectionModeOwner = nullptr;
  // Bodies may be dragged with the mouse.
  bool CanDrag = false;
  // The menu items the view adds to the pop-up menu.
  QMenu* N12 = nullptr;
  QAction *N13 = nullptr, *N14 = nullptr, *N15 = nullptr, *miConnectionPoints = nullptr,
          *miShowSFrc = nullptr, *miShowCenterMass = nullptr, *miObjectMode = nullptr,
          *miElementMode = nullptr, *Topology1 = nullptr, *miCanDrag = nullptr, *miFix = nullptr;
  // The element under the cursor when the pop-up menu opened.
  TBasicElement* PopupElement = nullptr;
  // Ticks the view's items before the menu shows.
  void InpPopupMenuPopup();
  void miCanDragClick();
  // Toggles the fixed flag of the graphic element under the menu.
  void miFixClick();
  // Told the new can-drag flag when the menu item changes it.
  std::function<void(bool)> CanDragChanged;
  // Called at the start of every frame (the model window's state).
  std::function<void()> BeforeDraw;
  // Told when the view's background colour (the pop-up menu's colour
  // dialog) went into the model: the model window shows it on its
  // parameters page.
  std::function<void()> BackColorChanged;
  // Delete typed in the view (the model window deletes its tree's element).
  std::function<void()> OnDeleteKey;
  // Called with the element a click selects (the model window's selection).
  std::function<void(TBasicElement*)> OnSelectElement;

  void SetSelectedElement(TBasicElement* Element) override;
  void SetModel(TVXSimpleObject* AModel) override;
  void SetEditMode(uint8_t Mode) override;
  // The mode taken without a repaint (the frame being drawn takes it).
  void TakeEditMode(uint8_t Mode);
  // The scene settings: the view's, and the model's when they differ (the
  // model is then marked changed).
  void SetContourMode(uint8_t Mode) override;
  void SetGridIntensity(float Percent) override;
  void SetGridColor(TColorValue Color) override;
  void SetBackColor(TColorValue Color) override;
  void SetAxisLength(int32_t Axis, double Fraction) override;
  void SetGridStep(double Step) override;

  // The frame and its parts.
  void DrawScene() override;
  void DrawObject(TVXSimpleObject* Object);
  // The scene picture of a sub-model at the sub-model's placement.
  void DrawSubsystemScene(TVXSimpleObject* Sub);
  void DrawBody(TBody* Body);
  // The joints page's second image of a cut joint's second body, where the
  // joint's initial transform on the first body would put it.
  void DrawCutJointImage(TJoint* J, TVXSimpleObject* Object);
  void DrawGraphicObjectView();
  void DrawBodyView();
  void DrawJointView();
  void DrawLinkView();
  void DrawSubsystemView();
  // A contact's geometry in its own view: the points of a plane-point
  // contact, the plane's normal, the circle, the spheres and a surface
  // given by an expression.
  void DrawContactGeometry(TContFrc* Force);
  // A special force's own view: the axes of a combined friction with its
  // two points, a cam's axes, profile and second point, a gear's axes and
  // pitch circles, a spring as a linear force.
  void DrawSpecialForce(TSpecialFrc* Force);
  // The linear-force data of a spring given the force's bodies and points;
  // nullptr for other special forces.
  static TLFrc* SpringData(TSpecialFrc* Force);
  void DrawPointList(TBody* Body, bool Global);
  // The points of an ASC graphic element through the element's and the
  // object's placements, each picking the shared single point with its
  // number.
  void DrawGraphicElementPoints(TGraphicElement* Element, TInpGraphicObject* Object);
  // The element of the graphic-object view last clicked: highlighted, with
  // its vertices or numbered points shown.
  TGraphicElement* CurrentGraphicElement = nullptr;
  // Drag of a graphic element in the graphic-object view (not undone).
  TGraphicElement* DragElement = nullptr;
  bool ElementMoved = false;
  // Told when a dragged graphic element was released at a new place.
  std::function<void(TGraphicElement*)> OnGraphicElementMoved;
  // The graphic object a body shows, or nullptr.
  TInpGraphicObject* BodyImage(const TBody* Body) const;
  // The first drawing failure of a sequence of frames, logged once.
  std::string LastDrawError;
  int32_t DrawErrorsLogged = 0;

  // The two panels of the status line: a prompt or the coordinates under
  // the mouse (0), and what is under it (1).
  QLabel *StatusPanel0 = nullptr, *StatusPanel1 = nullptr;
  void SetStatusText(const std::string& Text);
  // Leaving the insert mode takes its prompt off the status line.
  void SetInsertMode(bool Value) override;
  // The prompts of the insertion by mouse that runs: the first shows, and
  // each end chosen removes one.
  std::vector<std::string> InsertPrompts;
  // The template model that the model window inserts (nullptr: none); a
  // click on the grid plane inserts its first body there and tells
  // OnTemplateInserted, which ends the insertion.
  std::function<TVXSimpleObject*()> InsertTemplateModel;
  std::function<void(TBody*)> OnTemplateInserted;
  // The status texts for the mouse at X, Y when nothing is dragged: during
  // an insertion the prompt and the point a click would take, otherwise
  // what is under the mouse (a body also the picked point, globally, or in
  // body axes with Shift, or its position with Ctrl).
  void ShowMouseStatus(Qt::KeyboardModifiers Mods, int X, int Y);
  // The paint box's cursor for what is under the mouse (nullptr: what a
  // drag would do to the camera).
  void ShowMouseCursor(TBasicElement* Picked, Qt::KeyboardModifiers Mods);
  // The element the status line last described.
  TBasicElement* StatusElement = nullptr;
  // " (x : y : z )" with 3 significant digits.
  static std::string PositionText(const TVector3& P);

  // The global axes once more while picking, each under its axis element.
  void DrawPickableAxes();
  // The element under a pixel (top left origin), nullptr for empty space.
  TBasicElement* PickAt(int32_t X, int32_t Y);
  using TAnimationWindow::PickAt;

  // Mouse on the paint box. In the object view a click selects or starts a
  // camera or body drag; in the element view a picked single point goes to
  // the pick handler, a body point clicked with the right button too, and a
  // left click on another element gives the point-on-element handler the
  // clicked point in model axes.
  void PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Mods, int X, int Y) override;
  void InpMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods, int X, int Y);
  void InpMouseUp(int X, int Y);
  // Insertion of a link element by two clicks: body 1 and its point, then
  // body 2 and its point (empty space: Base0 at the grid point). The element
  // goes to OnLinkInserted when both are chosen; the model window's handler
  // adds a copy to the model and frees the element.
  TBiLinkElement* InsertLink = nullptr;
  int32_t InsertStep = 0;
  std::function<void(TBiLinkElement*)> OnLinkInserted;
  void BeginLinkInsert(TBiLinkElement* Element);
  // The main window's pending insertion from its palettes (nullptr: none),
  // consulted while the view is in insert mode: a joint, force or contact is
  // placed by two clicks as above, a graphic object by one click on the
  // grid plane. OnDragObjectDone receives it when it is complete; the model
  // window then adds it to the model. Both are set by the model window.
  std::function<TDragElement*()> DragObjectHook;
  std::function<void(TDragElement*)> OnDragObjectDone;
  TDragElement* PendingDragObject() const;
  // An element between two bodies is being placed (the whole model is then
  // drawn, whatever the view shows otherwise).
  bool LinkInsertRunning() const;
  // Told after each step of a body drag.
  std::function<void()> OnBodyMoved;
  // Drag of a body: the body moved (the chain's root when the clicked body
  // hangs on a body with its own joint, else the clicked body), the root
  // (nullptr: none), the grid point where the drag began and where the
  // dragged point (the root's position, or the clicked point) stood then.
  TBody* DragBody = nullptr;
  TBody* DragRoot = nullptr;
  TVector3 DragPlaneStart, DragObjectStart;
  bool DragMoved = false;
  // One entry per finished drag: every body's placement and every joint's
  // coordinates of the model as they were before it, with the body-joint
  // structure they belong to. The values go back by their place in that
  // structure, so an entry applies only while the structure is the same;
  // once bodies, joints, their chains or the sub-models change, every entry
  // is dropped and nothing is written.
  struct TUndoEntry {
    std::vector<std::vector<double>> Coordinates;
    std::vector<const void*> Structure;
    std::vector<std::string> Names;
  };
  std::vector<TUndoEntry> UndoList;
  void Undo();
  // Empties the undo list when the model's structure is not the one its
  // entries were taken from; true when it was emptied.
  bool DropStaleUndo();
  void CancelDrag();
  // Repaints made by Undo (for tests and the status).
  int32_t UndoRepaints = 0;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // A click of an insertion that found neither a body nor the grid plane
  // says why nothing was placed.
  void SayGridNotHit(bool Linking);
  // Drops the mouse moves still waiting for the paint box: the posted ones,
  // and those delivered before the event loop runs again.
  void DropQueuedMoves();
  bool FDroppingMoves = false;
  // A left press on an element that a form's element-pick handler takes:
  // the handler gets it at the release, when the press did not become a
  // drag (a menu opened at the press would take the release as a choice).
  TBasicElement* FPendingPick = nullptr;
  int FPendingPickX = 0, FPendingPickY = 0;
  void PendingPickAt(TBasicElement* Element, int X, int Y);
  bool ModelIsOpen() const;
  void ElementViewClick(Qt::MouseButton Button, TBasicElement* Picked, const TVector3& P);
  // A picked point (a body's point in its axes) in model axes, whatever
  // frame the element view draws in.
  TVector3 PickedToModel(TBasicElement* Picked, const TVector3& P) const;
  void InsertClick(Qt::KeyboardModifiers Mods, int X, int Y);
  void DragObjectClick(TDragElement* Drag, Qt::KeyboardModifiers Mods, int X, int Y);
  // Chooses the body and point of end Step + 1 of Link at the pixel; the
  // new step (Step again when nothing was chosen).
  int32_t PlaceLinkEnd(TBiLinkElement* Link, int32_t Step, std::vector<std::string>& Prompts,
                       Qt::KeyboardModifiers Mods, int X, int Y);
  bool Selected(const TBasicElement* E) const;
  TUndoEntry TakeCoordinates() const;
  bool PutCoordinates(const TUndoEntry& Entry);
  TUndoEntry FDragStart;
  TVector3 FElementPlaneStart, FElementStart;
  bool FNoCursor = false;
  bool FTellingBodyMoved = false;
};

// Renders a model off screen and writes its preview picture.
class TSaveAnimationWindow : public TInpAnimationWindow {
 public:
  explicit TSaveAnimationWindow(QWidget* Parent = nullptr);
  // Fills while the picture is written (0 to 100, by 3 every 3 ms).
  QProgressBar* ProgressBar = nullptr;
  QTimer* Timer1 = nullptr;
  void Timer1Timer();
  enum TSaveResult { srSaved, srNotRendered, srNotWritten };
  // Writes the model's whole view as "object.bmp" in Folder through a
  // temporary file; no picture is left when it cannot be rendered or written.
  TSaveResult SavePicture(TVXSimpleObject* AModel, const QString& Folder);
};
