// Elementary transformations: the links of the chain that makes up the data
// of the rotational, translational, six-degree and general joints. Each is a
// constant translation by three expressions, a translation along or a
// rotation about an axis by a joint coordinate or by a function of time, or a
// rotation by a constant angle. A coordinate transformation may carry a joint
// force law acting along its coordinate.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "elementbase/BasicElement.h"
#include "foundation/Vectors.h"
#include "model/ForceLawLists.h"
#include "model/TimeFunctions.h"

// Transformation types as the description file names them.
namespace ETType {
constexpr int32_t None = -1;
constexpr int32_t tc = 0;  // constant translation by three expressions
constexpr int32_t tv = 1;  // translation along the axis by a joint coordinate
constexpr int32_t tt = 2;  // translation along the axis by a function of time
constexpr int32_t rv = 3;  // rotation about the axis by a joint coordinate
constexpr int32_t rt = 4;  // rotation about the axis by a function of time
constexpr int32_t rc = 5;  // rotation about the axis by a constant angle
}  // namespace ETType

extern const std::array<const char*, 6> ETTypeNames;
// The name of a type; "notype" outside 0..5.
std::string ETTypeName(int32_t Type);
// The type of a name in any case; -1 for an unknown name.
int32_t ETTypeByName(const std::string& Name);

// The data classes of the types.
enum class TETDataClass { None, Tc, Tvrv, Ttrt, Rc };

// tc: a translation by the vector of three expressions.
class TETtc : public TBasicElement {
 public:
  std::array<std::string, 3> CoordText;
  TVector3 CoordValue;

  explicit TETtc(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TETtc(AOwner); }
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines&, const std::string&, TBasicElement*) override {}
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;

  // I is 1..3 (x, y, z); other values give the empty text or do nothing.
  std::string GetCoordText(int32_t I) const;
  // Stores the text and evaluates it over the identifiers of the model.
  void SetCoordText(int32_t I, const std::string& Text);
  void Recalculate();
};

// The axis and the stored value of the types other than tc.
class TETGeneral : public TBasicElement {
 public:
  TVector3 Axis{1, 0, 0};
  TVector3 UnitAxis{1, 0, 0};  // the normalised axis, prepared before a run
  double Coord0 = 0;           // initial coordinate (length; degrees), rc's angle in degrees

  explicit TETGeneral(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TETGeneral(AOwner); }
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
};

class TETrc : public TETGeneral {
 public:
  explicit TETrc(TBasicElement* AOwner) : TETGeneral(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TETrc(AOwner); }
};

// tt and rt: the value is a function of the model time.
class TETttrt : public TETGeneral {
 public:
  std::unique_ptr<TTimeFunction> TimeFunction;
  std::unique_ptr<TModelEvaluator> Evaluator;  // the compiled function, none until compiled

  explicit TETttrt(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TETttrt(AOwner); }
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;

  int32_t GetFunctionType() const { return TimeFunction->Kind; }
  void SetFunctionType(int32_t Kind) { TimeFunction->SetKind(Kind); }
  bool CompileTimeFunctionExpression();
  // The current compiled function (compiled anew when the text or the
  // model's identifiers changed).
  TModelEvaluator* CurrentEvaluator();
};

// tv and rv: a joint coordinate, with an optional joint force law.
class TETtvrv : public TETGeneral {
 public:
  std::unique_ptr<TBasicElement> ForceLaw;

  explicit TETtvrv(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TETtvrv(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  void Scan(const TScanProc& Proc, void* Data) override;

  int32_t GetForceLawType() const;
  // A new law of the kind (the transformation's owner and name); kinds
  // without a law class here leave no law.
  void SetForceLawType(int32_t Kind);
  // Adds the law under Prefix + ".force" + N (a list law its entries).
  void AddForceLaw(const std::string& Prefix, TLawNameList& List, int32_t N) const;
  // Drops a law that is a holder of Element.
  void ReleaseHolder(TBasicElement* Element);
};

// One elementary transformation.
class TET : public TBasicElement {
 public:
  int32_t Type = ETType::None;
  bool Active = true;
  std::unique_ptr<TBasicElement> Data;
  bool CanLinear = true;

  explicit TET(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TET(AOwner); }
  void SetName(const std::string& AName) override;
  void SetOwner(TBasicElement* AOwner) override;
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  void Scan(const TScanProc& Proc, void* Data) override;

  static TETDataClass GetDataClass(int32_t AType);
  // Changes the type; the data object is replaced only when the data class
  // changes (tv and rv, tt and rt share theirs).
  void SetType(int32_t AType);

  // The data in its class, or nullptr.
  TETtc* Tc() const { return dynamic_cast<TETtc*>(Data.get()); }
  TETGeneral* General() const { return dynamic_cast<TETGeneral*>(Data.get()); }
  TETtvrv* Tvrv() const { return dynamic_cast<TETtvrv*>(Data.get()); }
  TETttrt* Ttrt() const { return dynamic_cast<TETttrt*>(Data.get()); }
  // True for tv and rv with data.
  bool IsCoordinate() const {
    return (Type == ETType::tv || Type == ETType::rv) && Data != nullptr;
  }
};

// The owning list of transformations, ordered from the first body to the second.
class TETList : public TOOList {
 public:
  TET* GetItem(int32_t Index) const { return static_cast<TET*>(Get(Index)); }
};

// The rotation that turns E2 onto E1: Coord0 := minus the angle between them
// in degrees (0..180) and Axis := the unit vector of E1 x E2; when the vectors
// are parallel (or one is zero) the axis is (1, 0, 0) for an angle below one
// degree and (-1, 0, 0) otherwise.
void AlignmentRotation(const TVector3& E1, const TVector3& E2, double& Coord0, TVector3& Axis);

// Fills UnitAxis of every transformation with an axis from its Axis (the
// simulation does so before a run).
void PrepareUnitAxes(const TETList& List);

// Block codes of the joint blocks.
constexpr int32_t bkJoint = 2;
constexpr int32_t bkEt = 3;
constexpr int32_t bkFict = 5;
constexpr int32_t bkRod = 6;
constexpr int32_t bkJnt1dof = 19;
constexpr int32_t bkJnt6dof = 20;

// Reads one "with et" block (after its opening) into a new transformation of
// Model appended to List. The result is the code of the block opening that
// follows (after the entries of a "with frclist" of the item's list law),
// its statement in Next; 0 after an error (shown, the reader's ErrorFlag set).
int32_t ReadETBlock(TReadUtilRec& Rec, TETList& List, TBasicElement* Model, std::string& Next);
