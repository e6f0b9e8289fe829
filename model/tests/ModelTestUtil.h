// Helpers of the model tests: a subsystem holder that owns a model object
// (the holder family itself is built elsewhere; the model reaches holders only
// through the element protocol), and builders of small models.
#pragma once

#include <memory>
#include <string>

#include "foundation/Identifiers.h"
#include "model/Body.h"
#include "model/VXObject.h"

class TTestSubsystem : public TBasicElement {
 public:
  int32_t Kind = 0;  // 0 included, 1 external
  std::unique_ptr<TVXSimpleObject> Object;
  explicit TTestSubsystem(TBasicElement* AOwner) : TBasicElement(AOwner) {}
  TBasicElement* GetHeldObject() const override { return Object.get(); }
  int32_t GetHolderKind() const override { return Kind; }
};

inline TVXSimpleObject* AddSubsystem(TVXSimpleObject* Owner, const std::string& Name,
                                     int32_t Kind) {
  auto* H = new TTestSubsystem(Owner);
  H->Name = Name;
  H->Kind = Kind;
  H->Object = std::make_unique<TVXSimpleObject>(Owner);
  H->Object->Holder = H;
  Owner->Subsystems.Add(H);
  return H->Object.get();
}

inline TBody* AddBody(TVXSimpleObject* Model, const std::string& Name) {
  auto* B = new TBody(Model);
  B->Name = Name;
  Model->Bodies.Add(B);
  return B;
}

inline TIdentifier* AddIdent(TVXSimpleObject* Model, const std::string& Name, double Value) {
  return Model->Identifiers->AddIdentifier(Name, true, Value, true, "");
}

// A stand-in for a link element: a joint or force with a picture.
class TTestLink : public TVisualElement {
 public:
  bool External = false;
  bool Complete = true;
  bool Free = false;
  explicit TTestLink(TBasicElement* AOwner) : TVisualElement(AOwner) {}
  bool IsExternalLink() const override { return External; }
  bool IsLinkComplete() const override { return Complete; }
  bool IsFreeLink() const override { return Free; }
};

inline TTestLink* AddLink(TElementList& List, TVXSimpleObject* Model, const std::string& Name) {
  auto* L = new TTestLink(Model);
  L->Name = Name;
  List.Add(L);
  return L;
}
