// What a palette button of VxInput's main window hands to the editing view:
// the element to insert (owned until the model window copies it), the hint
// lines the view shows while the user picks, and what the view must pick.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/Vectors.h"

class TBasicElement;
class TBiLinkElement;
class TBody;
class TInpGraphicObject;

class TDragElement {
 public:
  // Takes Element over.
  explicit TDragElement(TBasicElement* AElement);
  virtual ~TDragElement();
  TDragElement(const TDragElement&) = delete;
  TDragElement& operator=(const TDragElement&) = delete;

  std::unique_ptr<TBasicElement> Element;
  std::vector<std::string> Hints;
  // Empty, or "SelectSphere": the view picks a sphere of a graphic object.
  std::string PickMode;

  // The two bodies and points of a two-body element (nothing for others).
  TBody* FirstBody() const;
  void SetFirstBody(TBody* Body);
  void SetSecondBody(TBody* Body);
  // The point texts of the element: each coordinate in general format with
  // 15 significant digits.
  void SetFirstPoint(const TVector3& P);
  void SetSecondPoint(const TVector3& P);

 private:
  TBiLinkElement* Link() const;
};

// A graphic object to be placed on a body.
class TDragGE : public TDragElement {
 public:
  explicit TDragGE(TInpGraphicObject* Object);
  TInpGraphicObject* Object() const;
  // Each element's shift becomes P plus its evaluated shift (3 significant
  // digits); its turns are cleared.
  void Place(const TVector3& P);
};

// A joint, bipolar force or contact, with the picture that shows it.
class TDragBilinkElement : public TDragElement {
 public:
  TDragBilinkElement(TBiLinkElement* Link, TInpGraphicObject* APicture);
  ~TDragBilinkElement() override;
  std::unique_ptr<TInpGraphicObject> Picture;
};
