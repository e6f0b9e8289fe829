// Model-side geometry of the 3D editing view: a picked point, the nearest
// point of an element's picture, placing a graphic element, the direction
// arrows of gears, cams, combined friction and plane-circle contacts, and
// the pitch radii of a gear pair for its picture.
#pragma once

#include <cstdint>

#include "foundation/Vectors.h"

class TAVector;
class TBasicElement;
class TBody;
class TCamForce;
class TComboFriction;
class TContPlaneCircle;
class TGearingFRC;
class TGraphicElement;
class TVisualElement;

// A point picked on an element, in model axes; the receiver owns it.
struct TVisualPoint {
  TBasicElement* Element = nullptr;
  TVector3 Point;
  TVisualPoint(const TVector3& APoint, TBasicElement* AElement)
      : Element(AElement), Point(APoint) {}
};

// Arrow colours.
constexpr int32_t ArrowRed = 0x0000FF;
constexpr int32_t ArrowBlue = 0xFF0000;

// The point of the element's picture nearest to P, both in model axes;
// false when the element has no picture or no vertex was found.
bool NearestPointOnElement(const TVisualElement* Element, const TVector3& P, TVector3& Q);
// The distance from P to the nearest vertex of a graphic element (the
// graphic object's frame); 1e20 and Q = (1e20, 1e20, 1e20) without a mesh.
double NearestVertex(const TGraphicElement* Element, const TVector3& P, TVector3& Q);
// The element's origin in the object frame plus its rotation times P.
TVector3 ElementToObject(const TGraphicElement* Element, const TVector3& P);
// Places a graphic element at P: the first shift becomes P (texts with 3
// significant digits), the second shift is cleared.
void SetElementShift(TGraphicElement* Element, const TVector3& P);
// V - (N . V) N for a unit vector N.
TVector3 PlaneProjection(const TVector3& V, const TVector3& N);
// Position + Rotation * P.
TVector3 GlobalBodyPoint(const TBody* Body, const TVector3& P);

// The arrows (nullptr when the body they need is missing or External).
TAVector* ShowAxis(TGearingFRC* Gear, int32_t Which);
TAVector* ShowAxis(TCamForce* Cam, int32_t Which);
TAVector* ShowAxis(TComboFriction* Friction, int32_t Which);
TAVector* ShowNormal(TContPlaneCircle* Contact);

// The two pitch radii of the gear's picture (Value1, Value2) from the
// present positions; both 0 when they cannot be formed.
void UpdateRadii(TGearingFRC* Gear);
