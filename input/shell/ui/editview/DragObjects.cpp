/*
 * Wraps an element that is being inserted, so the view can fill in its bodies and points without
 * knowing its class. The setters go through Link, which is null for an element that is not a
 * two-body link, and then do nothing. TDragGE moves a whole graphic object instead.
 */
#include "input/shell/ui/editview/DragObjects.h"

#include "graphics3d/elements/ElementFormat.h"
#include "model/BiLink.h"
#include "model/GraphicObject.h"

TDragElement::TDragElement(TBasicElement* AElement) : Element(AElement) {}

TDragElement::~TDragElement() = default;

TBiLinkElement* TDragElement::Link() const { return dynamic_cast<TBiLinkElement*>(Element.get()); }

TBody* TDragElement::FirstBody() const {
  TBiLinkElement* L = Link();
  return L == nullptr ? nullptr : L->Body1;
}

void TDragElement::SetFirstBody(TBody* Body) {
  if (TBiLinkElement* L = Link()) L->SetBody1(Body);
}

void TDragElement::SetSecondBody(TBody* Body) {
  if (TBiLinkElement* L = Link()) L->SetBody2(Body);
}

void TDragElement::SetFirstPoint(const TVector3& P) {
  // Point texts count coordinates from 1 while the vector counts from 0, hence i - 1.
  if (TBiLinkElement* L = Link())
    for (int32_t i = 1; i <= 3; ++i) L->SetPointText(1, i, GeneralText(P[int(i - 1)], 15));
}

void TDragElement::SetSecondPoint(const TVector3& P) {
  if (TBiLinkElement* L = Link())
    for (int32_t i = 1; i <= 3; ++i) L->SetPointText(2, i, GeneralText(P[int(i - 1)], 15));
}

TDragGE::TDragGE(TInpGraphicObject* Object) : TDragElement(Object) {}

TInpGraphicObject* TDragGE::Object() const {
  return static_cast<TInpGraphicObject*>(Element.get());
}

void TDragGE::Place(const TVector3& P) {
  TInpGraphicObject* G = Object();
  G->UpdateGeometry();
  for (auto& E : G->Elements) {
    // Shifts are texts that may hold expressions, so they are evaluated before P is added: a shift
    // of "0.5" with P.x = 2 becomes "2.5", and the expression is replaced by its value.
    for (size_t i = 0; i < 3; ++i)
      E->Shift[i] = GeneralText(P[int(i)] + double(E->Evaluator().EvaluateText(E->Shift[i])), 3);
    E->Angle = {0, 0, 0};
  }
  G->UpdateGeometry();
}

TDragBilinkElement::TDragBilinkElement(TBiLinkElement* Link, TInpGraphicObject* APicture)
    : TDragElement(Link), Picture(APicture) {}

TDragBilinkElement::~TDragBilinkElement() = default;
