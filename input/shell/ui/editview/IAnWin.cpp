/*
 * Adds model knowledge to the animation window: it copies a model's view settings, holds the
 * handlers that forms install for picks, and keeps the grid planes used for snapping. Model points
 * pass through ToScene before they are drawn as lines, and ModelToScreen carries them on to
 * pixels. Spheres, circles and surfaces are built as short-lived wire elements by
 * DrawTemporaryElement, while curves and frames of linear forces are made of single segments and
 * axes.
 */
#include "input/shell/ui/editview/IAnWin.h"

#include "foundation/NumUtils.h"
#include "graphics3d/elements/ElementMath.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphs/curves/Continuum.h"
#include "input/model_ext/ViewGeometry.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/LinearForces.h"
#include "model/Points.h"
#include "model/VXObject.h"

#include <GL/gl.h>

#include <QLayout>

#include <cmath>
#include <numbers>

using ElementMath::MulMM;
using ElementMath::MulMTV;
using ElementMath::MulMV;

TIAnimationWindow::TIAnimationWindow(QWidget* Parent) : TAnimationWindow(Parent) {
  // A model view is repainted by its model window, not by the global redraw.
  LeaveWindowList();
  EditFocus = new QLineEdit(PanelTools);
  EditFocus->setObjectName("EditFocus");
  // One pixel is enough, since the field is there to hold the keyboard focus; its key presses
  // reach this window through the event filter.
  EditFocus->setFixedSize(1, 1);
  EditFocus->installEventFilter(this);
  // Inside a constructor the call runs this class's own version, not an override, so it cannot
  // touch members of a derived window that do not exist yet.
  SetInsertMode(false);
}

// Model is switched before the settings are copied: TInpAnimationWindow has versions of these
// setters that write a differing value into Model, which must by then be the new one. A null model
// leaves the former settings in place and does not repaint.
void TIAnimationWindow::SetModel(TVXSimpleObject* AModel) {
  Model = AModel;
  if (Model == nullptr) return;
  BeginUpdate();
  SetGridIntensity(Model->AxesSaturation);
  SetGridColor(TColorValue(Model->GridColor));
  SetBackColor(TColorValue(Model->BkgColor));
  SetGridStep(Model->GridStep);
  for (int32_t i = 1; i <= 3; ++i) SetAxisLength(i, Model->GetAxeLength(i));
  SetContourMode(Model->SelectionStyle);
  SetCharacteristicSize(Model->Size);
  EndUpdate();
  FormPaint();
}

void TIAnimationWindow::SetFullView(bool Value) {
  FullView = Value;
  FormPaint();
}

void TIAnimationWindow::SetInsertMode(bool Value) {
  InsertMode = Value;
  if (!Value) HideCrossCursor();
}

void TIAnimationWindow::FocusKeyInput() {
  if (EditFocus && !EditFocus->hasFocus()) EditFocus->setFocus();
}

// An empty handler also clears the owner, so the owner is non-null only together with a handler.
void TIAnimationWindow::SetPickHandler(TPickHandler Handler, const void* Owner) {
  PickHandler = std::move(Handler);
  PickHandlerOwner = PickHandler ? Owner : nullptr;
}

void TIAnimationWindow::ClearPickHandler(const void* Owner) {
  // A form that closes late must not remove the handler another form has installed since.
  if (PickHandlerOwner != Owner) return;
  PickHandler = nullptr;
  PickHandlerOwner = nullptr;
}

void TIAnimationWindow::SetPointOnElementHandler(TPointHandler Handler, const void* Owner) {
  PointOnElementHandler = std::move(Handler);
  PointOnElementOwner = PointOnElementHandler ? Owner : nullptr;
}

void TIAnimationWindow::ClearPointOnElementHandler(const void* Owner) {
  if (PointOnElementOwner != Owner) return;
  PointOnElementHandler = nullptr;
  PointOnElementOwner = nullptr;
}

// The planes keep the order of the list, with objects other than TGrid left out. Code that picks a
// plane by its index, such as the click on an axis in TInpAnimationWindow, depends on that order.
void TIAnimationWindow::SetGridFrameList(const std::vector<TObject*>& Grids) {
  GridPlanes.clear();
  for (TObject* O : Grids)
    if (auto* G = dynamic_cast<TGrid*>(O)) {
      TGridPlaneRec R;
      R.Point = G->Origin;
      R.Normal = G->Normal;
      GridPlanes.push_back(R);
    }
  GridFrames = &GridPlanes;
  // The current plane may point into the vector just refilled, so it is dropped; the caller has to
  // choose one again.
  GridFrame = nullptr;
}

void TIAnimationWindow::SnapToGrid(TVector3& Point) const {
  if (GridFrame == nullptr || !GridFrame->Hit) return;
  const double step = GridStep;
  // A model may hold a zero grid step: rounding to it would give NaN.
  if (!(step > 0) || !std::isfinite(step)) return;
  // The incoming Point is replaced, not rounded. With a step of 1 a hit coordinate of 0.7 gives 2
  // * 0.7 = 1.4, rounded to 1, hence 0.5; with a step of 0.2 a coordinate of 0.37 gives 3.7,
  // rounded to 4, hence 0.4.
  Point = GridFrame->HitPoint;
  // nearbyint rounds halves to the even neighbour.
  // (+ 0.0 turns a rounded -0 into 0.)
  for (int i = 0; i < 3; ++i) Point[i] = step * std::nearbyint(2 * Point[i] / step) / 2 + 0.0;
}

// The point is taken relative to the scene origin, scaled and then turned. With the origin at zero
// and a characteristic size of 4, (2, 0, 0) becomes (0.5, 0, 0) before the turn. The size must not
// be zero.
TVector3 TIAnimationWindow::ToScene(const TVector3& Point) const {
  return MulMV(SceneFrameMatrix(), VecScaled(VecDiff(Point, SceneOrigin), 1 / CharacteristicSize));
}

void TIAnimationWindow::ModelToScreen(const TVector3& Point, int32_t& X, int32_t& Y) const {
  if (!View || !PaintBox) return;
  const int32_t W = PaintBox->width(), H = PaintBox->height();
  // From here on c is in camera axes, measured from the camera's target.
  const TVector3 c = VecDiff(MulMTV(CameraMatrix, ToScene(Point)), View->Target);
  if (View->Projection == prOrthographic) {
    const double halfW = View->OrthoHalfWidth;
    // The half height follows from the width so that both directions have one scale. With W = 400
    // and halfW = 2, c.x = 1 lands 100 pixels right of the middle, at 300. Pixel rows count
    // downwards, so Y is subtracted.
    const double halfH = W > 0 ? H * halfW / W : View->OrthoHalfHeight;
    X = int32_t(std::lround(W / 2.0 * c.x / halfW)) + W / 2;
    Y = H / 2 - int32_t(std::lround(H / 2.0 * c.y / halfH));
    return;
  }
  // The camera stands at distance D from the target along its z axis, so d is the depth of the
  // point. Scaling by D / d carries it to the plane through the target, where half the picture's
  // height covers D * t. With H = 200, a 90 degree field, D = 5, c.y = 1 and c.z = 0 the offset is
  // 20 pixels and Y is 80.
  const double D = View->Distance, d = D - c.z;
  if (std::fabs(d) < 1e-4) return;
  const double t = std::tan(View->FieldOfView / 2 * std::numbers::pi / 180);
  const double aspect = H > 0 ? double(W) / H : View->Aspect;
  X = int32_t(std::lround(c.x * D / d * (W / 2.0) / (t * D * aspect))) + W / 2;
  Y = H / 2 - int32_t(std::lround(c.y * D / d * (H / 2.0) / (D * t)));
}

void TIAnimationWindow::DrawSceneSegment(const TVector3& A, const TVector3& B, float Width,
                                         TColorValue Colour) {
  if (!View->FrameOk) return;
  ++SegmentsDrawn;
  TMaterial m;
  ColorToGLColor(m.Diffuse, Colour);
  m.Diffuse[3] = 1;
  // The emission carries the colour, so a line shows it even where no light falls.
  m.Emission = m.Diffuse;
  m.Specular = TGLColor{0, 0, 0, 1};
  if (!View->FeedbackMode) m.Apply();
  glLineWidth(Width);
  glBegin(GL_LINES);
  glVertex3dv(A.Data());
  glVertex3dv(B.Data());
  glEnd();
  glLineWidth(1);
}

void TIAnimationWindow::DrawOrientedPoint(const TVector3& Position, const TMatrix3& Orientation,
                                          int32_t Icon, TBasicElement* Point) {
  DrawPoint(Position, Point, Icon);
  DrawAxes(ToScene(Position), Orientation);
}

void TIAnimationWindow::DrawTemporaryElement(int32_t Kind,
                                             const std::function<void(TGraphicElement&)>& Setup,
                                             const TVector3& Position, const TMatrix3& Rotation,
                                             TBasicElement* Owner) {
  if (!View->FrameOk) return;
  // The object lives on the stack and is gone on return, so nothing is added to the model. Setup
  // has to run before BuildMesh, which makes the mesh from the parameters.
  TInpGraphicObject G(Owner);
  MatIdentity(G.Rotation);
  TGraphicElement* E = G.AddElement(Kind);
  Setup(*E);
  E->SetWired(true);
  E->BuildMesh();
  DrawGraphicObject(&G, Rotation, Position, false, false, nullptr);
}

void TIAnimationWindow::DrawSphere(const TVector3& Centre, TBasicElement* Owner, double Radius) {
  // The element's parameters are texts, so the radius is written out with 15 digits to lose next
  // to nothing.
  const std::string r = FormatGeneral(Radius, 15);
  DrawTemporaryElement(
      gekEllipsoid,
      [&](TGraphicElement& E) {
        auto* p = E.ParamsAs<IEldRec>();
        p->abc = {r, r, r};
        p->nm = 10;
        p->nl = 7;
      },
      Centre, TViewGeometry::IdentityMatrix(), Owner);
}

void TIAnimationWindow::DrawCircle(const TVector3& Centre, TVector3 Normal, TBasicElement* Owner,
                                   double Radius) {
  const double n = VecLength(Normal);
  if (n > 0) Normal = VecScaled(Normal, 1 / n);
  // The rotation about e = z x Normal that turns z onto Normal.
  const TVector3 e{-Normal.y, Normal.x, 0};
  const double s = VecLength(e);
  TMatrix3 R = TViewGeometry::IdentityMatrix();
  // s is the sine and Normal.z the cosine of the angle between z and Normal. For Normal = (1, 0,
  // 0) the axis is (0, 1, 0) and the angle 90 degrees, which carries z onto x. With s = 0 the
  // normal lies along z or is zero, and the identity serves, as a circle looks the same from both
  // sides.
  if (s > 0) {
    const double a = std::atan2(s, Normal.z), c = std::cos(a), sn = std::sin(a);
    const TVector3 k = VecScaled(e, 1 / s);
    const double K[3][3] = {{0, -k.z, k.y}, {k.z, 0, -k.x}, {-k.y, k.x, 0}};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        R(i, j) = (i == j ? c : 0) + sn * K[i - 1][j - 1] + (1 - c) * k[i - 1] * k[j - 1];
  }
  const std::string r = FormatGeneral(Radius, 15);
  DrawTemporaryElement(
      gekEllipse,
      [&](TGraphicElement& E) {
        auto* p = E.ParamsAs<IEllRec>();
        p->a = r;
        p->b = r;
        p->n = 20;
      },
      Centre, R, Owner);
}

void TIAnimationWindow::DrawCurve(TCustomContinuum* Curve, const TVector3& Origin, int32_t Segments,
                                  const TMatrix3& Orientation) {
  if (Curve == nullptr || Curve->Count() == 0 || Segments < 0) return;
  const double L = Curve->ParamLength();
  if (L == 0) return;
  auto at = [&](double S) {
    double x = 0, y = 0;
    Curve->PointAtParam(0, S, x, y);
    return ToScene(VecSum(Origin, MulMV(Orientation, TVector3{0, x, y})));
  };
  const TVector3 start = at(0);
  TVector3 last = start;
  for (int32_t i = 1; i <= Segments; ++i) {
    // i * L is computed first and is a double, so no integer division occurs. With L = 8 and 4
    // segments the points lie at 2, 4, 6 and 8, and the line after the loop closes the figure,
    // which makes five lines.
    const TVector3 next = at(i * L / Segments);
    DrawSceneSegment(last, next, 2, 0xFFFFFF);
    last = next;
  }
  DrawSceneSegment(last, start, 2, 0xFFFFFF);
}

void TIAnimationWindow::DrawSurface(const TVector3& Position, const std::string& Expression,
                                    TBasicElement* Owner) {
  const double S = CharacteristicSize;
  DrawTemporaryElement(
      gekParametrical,
      [&](TGraphicElement& E) {
        auto* p = E.ParamsAs<IParRec>();
        p->x = "p1";
        p->y = "p2";
        p->z = Expression;
        p->p1min = p->p2min = -S;
        p->p1max = p->p2max = S;
        p->np1 = p->np2 = 25;
      },
      Position, TViewGeometry::IdentityMatrix(), Owner);
}

void TIAnimationWindow::DrawLinearForce(TLFrc* Force) {
  if (!View->FrameOk || Force == nullptr || Force->Kind != 0) return;
  TBody* b1 = Force->Body1;
  TBody* b2 = Force->GetBody2();
  if (b1 == nullptr || b2 == nullptr) return;
  // The base body's points are already in model axes.
  auto global = [](const TBody* B, const TVector3& P) {
    return B == Base0 ? P : GlobalBodyPoint(B, P);
  };
  auto orientation = [](const TBody* B) {
    return B == Base0 ? TViewGeometry::IdentityMatrix() : B->Rotation;
  };
  // DrawPoint makes the force the pick name of what follows.
  const TVector3 p = global(b1, Force->Point2);
  DrawPoint(p, Force, 3);
  DrawSceneSegment(ToScene(global(b1, Force->PointVector[0])), ToScene(p), 1, 0xFFFFFF);
  DrawAxes(ToScene(p), orientation(b1));
  // An outside link without a connection point has no known place for the second frame, so drawing
  // ends after the first.
  if (Force->IsExternalLink() && Force->ConnectionPoint == nullptr && b2 == External) return;
  if (TVX3DOrientedPoint* C = Force->ConnectionPoint) {
    auto* body = dynamic_cast<TBody*>(C->Owner);
    TVector3 v;
    C->Evaluate(v);
    // A connection point on a body is given in that body's axes and is turned and moved with it;
    // one without a body is used as it stands.
    const TMatrix3 R = body ? MulMM(orientation(body), C->Orientation) : C->Orientation;
    DrawAxes(ToScene(body ? global(body, v) : v), R);
    return;
  }
  DrawAxes(ToScene(global(b2, Force->PointVector[1])), MulMM(orientation(b2), Force->Rotation));
}
