#pragma once
// The model view base of VxInput: an animation window that knows a model, an
// edit mode and a selected element and switches between the whole model and
// the element view, with VxInput's own operations on top of the animation
// window: the forms' pick handlers, the grid planes of the model, snapping,
// the projection of a model point to a pixel and drawing of lines, frames,
// wire spheres and circles.

#include "graphics3d/view/ui/AnimationWindow.h"
#include "input/model_ext/ViewGeometry.h"

#include <QLineEdit>

#include <functional>
#include <vector>

class TVXSimpleObject;
class TCustomContinuum;
class TLFrc;

class TIAnimationWindow : public TAnimationWindow {
 public:
  explicit TIAnimationWindow(QWidget* Parent = nullptr);

  TVXSimpleObject* Model = nullptr;
  bool FullView = false;
  bool InsertMode = false;
  uint8_t EditMode = 0;
  TBasicElement* SelectedElement = nullptr;
  bool ElementMode = true;
  // Takes keys after a click on the view.
  QLineEdit* EditFocus = nullptr;

  virtual void SetSelectedElement(TBasicElement* Element) { SelectedElement = Element; }
  virtual void SetModel(TVXSimpleObject* AModel);
  virtual void SetEditMode(uint8_t Mode) { EditMode = Mode; }
  // The object/element switch: the whole model or the selected element.
  virtual void btnFull_SingleClick() { SetFullView(!FullView); }
  void SetFullView(bool Value);
  virtual void SetInsertMode(bool Value);
  void FocusKeyInput();

  // The picked point a form asks for (a TSinglePoint or a point of a body);
  // the owner is the form that set it.
  using TPickHandler = std::function<void(TBasicElement* Point)>;
  TPickHandler PickHandler;
  const void* PickHandlerOwner = nullptr;
  void SetPickHandler(TPickHandler Handler, const void* Owner);
  // Clears the handler only while it is still Owner's.
  void ClearPickHandler(const void* Owner);
  // The point on an element where the user clicked (model axes); the
  // receiver owns it. Cleared, like the pick handler, only while it is
  // still Owner's.
  using TPointHandler = std::function<void(TVisualPoint* Point)>;
  TPointHandler PointOnElementHandler;
  const void* PointOnElementOwner = nullptr;
  void SetPointOnElementHandler(TPointHandler Handler, const void* Owner);
  void ClearPointOnElementHandler(const void* Owner);

  // The grid planes of the model (its three TGrid, X-Y, Y-Z, Z-X).
  void SetGridFrameList(const std::vector<TObject*>& Grids);
  std::vector<TGridPlaneRec> GridPlanes;
  // The current grid plane's hit point rounded to half the grid step; no
  // change without a plane, without a hit, or with a step that is not a
  // positive number.
  void SnapToGrid(TVector3& Point) const;
  // The pixel of the paint box where a model point is drawn; perspective
  // leaves X, Y unchanged for a point at the camera's depth.
  void ModelToScreen(const TVector3& Point, int32_t& X, int32_t& Y) const;
  // Scene coordinates of a model point.
  TVector3 ToScene(const TVector3& Point) const;

  // Drawing, inside a frame. A and B are scene coordinates.
  void DrawSceneSegment(const TVector3& A, const TVector3& B, float Width, TColorValue Colour);
  void DrawOrientedPoint(const TVector3& Position, const TMatrix3& Orientation, int32_t Icon,
                         TBasicElement* Point);
  void DrawSphere(const TVector3& Centre, TBasicElement* Owner, double Radius);
  void DrawCircle(const TVector3& Centre, TVector3 Normal, TBasicElement* Owner, double Radius);
  // A plane curve lying in the local plane x = 0 (its points (0, x(s), y(s))),
  // turned by Orientation and shifted by Origin: Segments white lines through
  // the points at s = i * length / Segments and one back to the start.
  // Nothing for an empty curve, a curve of length 0 or a negative count.
  void DrawCurve(TCustomContinuum* Curve, const TVector3& Origin, int32_t Segments,
                 const TMatrix3& Orientation);
  // The surface z = Expression(p1, p2) over x = p1, y = p2, both running
  // from minus to plus the characteristic size in 25 steps, as a wire
  // surface shifted by Position.
  void DrawSurface(const TVector3& Position, const std::string& Expression, TBasicElement* Owner);
  // A linear force of kind 0 with both bodies: icon 3 at its point (given in
  // body 1's axes), a white line from its first attachment point to that
  // point with body 1's frame there, and the second frame at the second
  // attachment point (or at the connection point) unless the force links
  // outside its model to no point. Everything drawn picks the force.
  void DrawLinearForce(TLFrc* Force);
  // Segments drawn by DrawSceneSegment (a counter for the tests).
  int32_t SegmentsDrawn = 0;

 protected:
  void DrawTemporaryElement(int32_t Kind, const std::function<void(TGraphicElement&)>& Setup,
                            const TVector3& Position, const TMatrix3& Rotation,
                            TBasicElement* Owner);
};
