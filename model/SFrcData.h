// Data objects of the special forces: a gear contact, a combined friction
// with its optional friction and torque laws, and a tire, with their lines in
// the "with sfrc" block, their keys, copies and checks; the type names of
// special forces and the reader of the axle-law blocks of a combined
// friction. The cam and the spring are in CamSpring.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "elementbase/BasicElement.h"
#include "foundation/Vectors.h"
#include "model/BiLink.h"
#include "model/ForceLawLists.h"
#include "model/Points.h"

class TSpecialFrc;
class TVXSimpleObject;

// Special-force types.
namespace SpecialForceType {
constexpr int32_t None = -1;
constexpr int32_t Gear = 0;
constexpr int32_t ComboFriction = 1;
constexpr int32_t Cam = 2;
constexpr int32_t Spring = 3;
constexpr int32_t Tire = 4;
}  // namespace SpecialForceType

// "gear", "combofriction", "cam", "spring", "tire"; "notype" otherwise.
std::string SpecialForceTypeName(int32_t Type);
// Exact and case-sensitive; any other name gives -1 and sets the reader's
// error 10 and its error flag.
int32_t SpecialForceTypeByName(const std::string& Name, TReadUtilRec& Rec);

// Block codes of the axle-law blocks.
constexpr int32_t bkAxleFrc = 55;
constexpr int32_t bkAxleTrq = 56;

class TGearingFRC : public TBasicElement {
 public:
  TSpecialFrc* Force = nullptr;
  double Value1 = 0, Value2 = 0;  // filled by the input program, not written
  TVector3 E1{1, 0, 0};
  TVector3 E2{1, 0, 0};
  std::string gearratio = "1";
  std::string clearance = "0";
  std::string cstiff = "1.0e6";
  std::string cdiss = "1.0e4";
  bool External = true;  // false: an internal gear
  TAVector Vector;
  std::string frictionangle = "3";
  std::string gearangle = "22.767";

  explicit TGearingFRC(TBasicElement* AOwner) : TBasicElement(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TGearingFRC(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
};

class TComboFriction : public TBasicElement {
 public:
  TSpecialFrc* Force = nullptr;
  TVector3 E{0, 0, 1};
  TVector3 EF{0, 1, 0};
  std::string ffr = "0.25";
  std::string ffr0 = "0.3";
  std::string cstiff = "1.0e6";
  std::string cdiss = "1.0e4";
  bool Unilateral = false;
  bool FictBody = false;
  TAVector Vector;
  std::unique_ptr<TBasicElement> FrictionLaw;
  std::unique_ptr<TBasicElement> TorqueLaw;
  bool Flat = false;
  bool Clearance = false;
  std::string dxmin = "-1", dymin = "-1", dxmax = "1", dymax = "1";
  bool ClearanceForFict = false;
  std::string clearancestiff = "1.0e6";
  std::string clearancediss = "1.0e4";
  bool SC1 = true;

  explicit TComboFriction(TBasicElement* AOwner) : TBasicElement(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TComboFriction(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  void Scan(const TScanProc& Proc, void* Data) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;

  int32_t GetFrictionLawType() const { return GetForceLawType(FrictionLaw.get()); }
  int32_t GetTorqueLawType() const { return GetForceLawType(TorqueLaw.get()); }
  // A new law of the kind (0 to 9 and 12) named with the data's name when the
  // kind differs from the current one; other kinds leave none.
  void SetFrictionLawType(int32_t Kind);
  void SetTorqueLawType(int32_t Kind);
  // The friction law under FullName + ".force" and the torque law under
  // FullName + ".torque"; a list law adds its entries under that name, "."
  // and the entry's name.
  void AddForceLaws(const std::string& FullName, TLawNameList& List) const;
  // Drops a law that is a holder of Obj.
  void ReleaseReference(const TBasicElement* Obj);

 private:
  void SetLaw(std::unique_ptr<TBasicElement>& Law, int32_t Kind);
};

class TTireForce : public TBasicElement {
 public:
  std::array<std::string, 3> PointText;
  TVector3 E{0, 1, 0};
  TVector3 Point{0, 0, 0};
  TSpecialFrc* Force = nullptr;

  explicit TTireForce(TBasicElement* AOwner) : TBasicElement(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TTireForce(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;

  const std::string& GetPointText(int32_t N) const { return PointText[size_t(N - 1)]; }
  void SetPointText(int32_t N, const std::string& Text);
};

// The data object of a type, owned by Owner; nullptr for -1 and values
// outside 0..4.
TBasicElement* CreateSpecialForceData(int32_t Type, TBasicElement* Owner);
// Zeroes the direction vectors of a data object, so that the components a
// block leaves out read as 0.
void ClearSpecialForceVectors(TBasicElement* Data);

// One data key of a special force of Type (lower-cased key). False when
// there is no data or the key is refused; a value error leaves its code in
// Rec.ErrorCode.
bool ReadSpecialForceKey(const std::string& Key, const std::string& Value, int32_t Type,
                         TBasicElement* Data, TReadUtilRec& Rec);

// Reads one "with axlefrc" (Code 55) or "with axletrq" (56) block of a
// combined friction after its opening: frctype sets the law of the block to
// a kind and makes it the current law, other keys go to the current law (a
// "with frclist" statement reads list entries into it); a key that the
// special force's AttachKey accepts sets an attachment text. The result is
// the code of the statement that ends the block (its text in Next), 0 after
// a shown error.
using TAttachKeyReader =
    std::function<bool(const std::string& Key, const std::string& Value, int32_t& Err)>;
int32_t ReadAxleLawBlock(int32_t Code, TComboFriction& Data, const TAttachKeyReader& AttachKey,
                         TReadUtilRec& Rec, std::string& Next);

// A special force: a link element between two bodies whose behaviour comes
// from its data object, chosen by its type.
class TSpecialFrc : public TBiLinkElement {
 public:
  std::unique_ptr<TBasicElement> Data;

  explicit TSpecialFrc(TBasicElement* AOwner);
  void SetName(const std::string& AName) override;
  void SetOwner(TBasicElement* AOwner) override;
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TSpecialFrc(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  void Evaluate() override;
  void Scan(const TScanProc& Proc, void* Data) override;
  void SetKind(int32_t AKind) override;
  void Recalculate() override;
  void AddForceLaws(TLawNameList& List) override;
  void ReleaseReference(TBasicElement* Element) override;
  void InitFromBodies() override {}
  int32_t GetElementKind() const override { return ElementKind::SpecialForces; }
};

constexpr int32_t bkSfrc = 33;

// Reads one "with sfrc" block (after its opening) with the axle-law blocks
// that follow it into a new special force of Model; the result is the code
// of the next block opening (its statement in Next), 0 after a shown error.
int32_t ReadSfrcBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next);
