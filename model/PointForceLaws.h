// The force laws given by points: a curve of the force over its argument
// (kind points) and a list of points whose texts are expressions (kind
// points_s); and the reference of a law of kind wfrc to a named force-law
// list of the model.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphs/curves/Continuum.h"
#include "model/ForceLaws.h"

class TBFrcPoints : public TBasicElement {
 public:
  std::unique_ptr<TContinuum> Curve = std::make_unique<TContinuum>();
  uint8_t Argument = 0;  // 0 x, 1 v, 2 t
  std::string Multiplier = "1";

  explicit TBFrcPoints(TBasicElement* AOwner) : TBasicElement(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TBFrcPoints(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
};

class TBFrcPointsSymb : public TBasicElement {
 public:
  TOOList Points;  // TVX3DPoint: x the argument, y the force (texts)
  uint8_t Argument = 0;

  explicit TBFrcPointsSymb(TBasicElement* AOwner) : TBasicElement(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override {
    return new TBFrcPointsSymb(AOwner);
  }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
};

// The argument code of a value: "x" 0, "t" 2, anything else 1 (lower-cased).
uint8_t PointsArgument(const std::string& Value);

// A law of kind wfrc: a holder of a named list (element kind 14).
TBasicElement* CreateListHolder(TBasicElement* Owner);
// True when Law is a holder whose target is Obj.
bool LawHolds(const TBasicElement* Law, const TBasicElement* Obj);

// The keys of the kinds points, points_s and wfrc (see ReadForceLawKey).
bool ReadPointForceLawKey(const std::string& Key, const std::string& Value, int32_t Kind,
                          TBasicElement* Model, TBasicElement*& Law, TReadUtilRec& Rec);
