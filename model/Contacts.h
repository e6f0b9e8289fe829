// Contact geometries: what touches what in a contact force between two
// bodies (a plane against points, a sphere or a circle; two spheres; a
// surface z(x, y) against points, a sphere or a circle), with the contact
// parameters and the shape data as expressions over the model's identifiers,
// their lines in the "with cfrc" block, their keys, copies and checks, and
// the automatic stiffness and damping of a new contact.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "elementbase/BasicElement.h"
#include "foundation/OwningLists.h"
#include "foundation/Vectors.h"
#include "model/BiLink.h"
#include "model/Points.h"

class TContFrc;
class TVX3DPoint;
class TVXSimpleObject;

// Contact types (the contact force's kind).
namespace ContactType {
constexpr int32_t None = -1;
constexpr int32_t PlanePoint = 0;
constexpr int32_t PlaneSphere = 1;
constexpr int32_t PlaneCircle = 2;
constexpr int32_t SphereSphere = 3;
constexpr int32_t ZPoints = 4;
constexpr int32_t ZSphere = 5;
constexpr int32_t ZCircle = 6;
}  // namespace ContactType

// Function types of a surface z(x, y).
namespace SurfaceFunction {
constexpr int32_t Expression = 7;
constexpr int32_t External = 8;
}  // namespace SurfaceFunction

// "notype" for -1 and values outside 0..6.
std::string ContactTypeName(int32_t Type);
// The type of a name (any case); -2 when the name is none of the table.
int32_t ContactTypeByName(const std::string& Name);
// A new geometry of a type with its defaults; nullptr outside 0..6.
class TBasicContact;
TBasicContact* CreateContactGeometry(int32_t Type, TBasicElement* AOwner);

// Every geometry reads its keys through ReadKey (lower-cased key, the value
// as written); a value error leaves its code in Err.
class TBasicContact : public TBasicElement {
 public:
  TContFrc* Force = nullptr;  // the contact force that owns the geometry
  std::string f = "0.25";
  std::string f0 = "0.3";
  std::string cstiff = "1E4";
  std::string cdiss = "100";

  explicit TBasicContact(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TBasicContact(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  bool ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) override;

  // The contact type of the geometry's class.
  virtual int32_t ContactKind() const { return ContactType::None; }
  // Sets the normals that the block reader builds from their components to
  // zero, so that components the text leaves out are 0.
  virtual void ClearNormals() {}

 protected:
  // Dest := Value after the readers' expression check over the model.
  void ReadText(const std::string& Value, int32_t& Err, std::string& Dest);
  double Value(const std::string& Text) const;
};

class TPlaneContact : public TBasicContact {
 public:
  std::string px, py, pz;
  TVector3 Normal{0, 0, 1};
  bool Unlimited = true;
  TVector3 PlanePoint{0, 0, 0};
  TAVector NormalVector;  // the drawn normal
  std::string minx, maxx;

  explicit TPlaneContact(TBasicElement* AOwner) : TBasicContact(AOwner) {
    NormalVector.Visible = true;
  }
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TPlaneContact(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  bool ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void ClearNormals() override { Normal = {0, 0, 0}; }

  const std::string& GetPointText(int32_t I) const;
  void SetPointText(int32_t I, const std::string& Text);
  void SetNormal(const TVector3& V) { Normal = V; }
  void SetNormalComponent(int32_t I, double X) { Normal.Comp(I) = X; }
  void SetUnlimited(bool Value) { Unlimited = Value; }
  // The body that carries the plane: the force's effective second body.
  virtual TBody* GetPlaneBody() const;
  // The drawn normal placed on the plane body in global axes, in red;
  // nullptr without force or plane body.
  TAVector* UpdateNormalVector();

 protected:
  std::string* PointText(int32_t I);
};

class TContPlaneSphere : public TPlaneContact {
 public:
  std::string sx = "0", sy = "0", sz = "0";
  std::string sr = "0.5";
  TVector3 SphereCenter{0, 0, 0};
  double SphereRadius = 0.5;

  explicit TContPlaneSphere(TBasicElement* AOwner) : TPlaneContact(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override {
    return new TContPlaneSphere(AOwner);
  }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  bool ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) override;
  int32_t ContactKind() const override { return ContactType::PlaneSphere; }

  const std::string& GetCenterText(int32_t I) const;
  void SetCenterText(int32_t I, const std::string& Text);
  void SetRadiusText(const std::string& Text);
};

class TContPlaneCircle : public TContPlaneSphere {
 public:
  TVector3 CircleNormal{0, 0, 1};

  explicit TContPlaneCircle(TBasicElement* AOwner) : TContPlaneSphere(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override {
    return new TContPlaneCircle(AOwner);
  }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  bool ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) override;
  int32_t ContactKind() const override { return ContactType::PlaneCircle; }
  void ClearNormals() override {
    TPlaneContact::ClearNormals();
    CircleNormal = {0, 0, 0};
  }

  void SetCircleNormalComponent(int32_t I, double X) { CircleNormal.Comp(I) = X; }
};

class TContPlanePoint : public TPlaneContact {
 public:
  bool CloseContact = false;
  bool AutoNormal = false;
  TOOList Points;  // the geometry's points (TVX3DPoint), owned
  std::string clearance;
  std::string dnormalx, dnormaly, dnormalz;
  std::string xmin = "-0.5", xmax = "0.5", ymin = "-0.5", ymax = "0.5";
  double LimitAngle = 0;  // radians
  bool Unilateral = true;

  explicit TContPlanePoint(TBasicElement* AOwner) : TPlaneContact(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override {
    return new TContPlanePoint(AOwner);
  }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  bool ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) override;
  int32_t ContactKind() const override { return ContactType::PlanePoint; }

  virtual void SetCloseContact(bool Value) { CloseContact = Value; }
  // With close contact the plane is on the first body.
  TBody* GetPlaneBody() const override;
  void SetAutoNormal(bool Value) { AutoNormal = Value; }
  // With close contact: the plane passes through the first point and, with
  // the automatic normal, its normal is computed from the first three points
  // with the correction dnormal.
  void UpdateNormal();
  // Appends a point with three coordinate texts.
  TVX3DPoint* AddPoint(const std::string& X, const std::string& Y, const std::string& Z);
  TVX3DPoint* Point(int32_t Index) const;

 private:
  void SavePoints(TStrings& Lines) const;
  void CopyPoints(const TContPlanePoint& Source);
  int32_t RenameInPoints(const std::string& OldName, const std::string& NewName);
  bool ReadPoints(const std::string& Value, int32_t& Err);
};

// The surface part shared by the z geometries.
struct TSurfaceFunction {
  std::string FunctionText;
  int32_t FunctionType = SurfaceFunction::Expression;
  void SetFunctionType(int32_t Type) {
    if (Type != FunctionType) FunctionText.clear();
    FunctionType = Type;
  }
};

class TContZPoints : public TContPlanePoint, public TSurfaceFunction {
 public:
  explicit TContZPoints(TBasicElement* AOwner) : TContPlanePoint(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TContZPoints(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  bool ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) override;
  int32_t ContactKind() const override { return ContactType::ZPoints; }
  void SetCloseContact(bool Value) override {
    CloseContact = Value;
    AutoNormal = false;
  }
  void SetFunctionText(const std::string& Text) { FunctionText = Text; }
};

class TZContact : public TBasicContact, public TSurfaceFunction {
 public:
  uint8_t cftype = 0;  // 0 small, 1 large

  explicit TZContact(TBasicElement* AOwner) : TBasicContact(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TZContact(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  bool ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void SetFunctionText(const std::string& Text) { FunctionText = Text; }
};

class TContZSphere : public TZContact {
 public:
  std::string zsx = "0", zsy = "0", zsz = "0";
  std::string zsr = "0.5";
  TVector3 SphereCenter{0, 0, 0};
  double SphereRadius = 0.5;

  explicit TContZSphere(TBasicElement* AOwner) : TZContact(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TContZSphere(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  bool ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) override;
  int32_t ContactKind() const override { return ContactType::ZSphere; }

  const std::string& GetCenterText(int32_t I) const;
  void SetCenterText(int32_t I, const std::string& Text);
  void SetRadiusText(const std::string& Text);
};

class TContZCircle : public TContZSphere {
 public:
  TVector3 CircleNormal{0, 0, 1};

  explicit TContZCircle(TBasicElement* AOwner) : TContZSphere(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TContZCircle(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  bool ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) override;
  int32_t ContactKind() const override { return ContactType::ZCircle; }
  void ClearNormals() override { CircleNormal = {0, 0, 0}; }

  void SetCircleNormalComponent(int32_t I, double X) { CircleNormal.Comp(I) = X; }
};

class TContSphereSphere : public TBasicContact {
 public:
  std::string s1x = "0", s1y = "0", s1z = "0";
  std::string s2x = "0", s2y = "0", s2z = "0";
  std::string s1r = "0.5", s2r = "0.5";
  TVector3 Sphere1Center{0, 0, 0};
  double Sphere1Radius = 0.5;
  TVector3 Sphere2Center{0, 0, 0};
  double Sphere2Radius = 0.5;

  explicit TContSphereSphere(TBasicElement* AOwner) : TBasicContact(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override {
    return new TContSphereSphere(AOwner);
  }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  bool ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) override;
  int32_t ContactKind() const override { return ContactType::SphereSphere; }

  const std::string& GetCenter1Text(int32_t I) const;
  const std::string& GetCenter2Text(int32_t I) const;
  void SetCenter1Text(int32_t I, const std::string& Text);
  void SetCenter2Text(int32_t I, const std::string& Text);
  void SetRadius1Text(const std::string& Text);
  void SetRadius2Text(const std::string& Text);
};

// True for a key that some contact geometry reads (so a block may hold it
// for a geometry of another type).
bool IsContactGeometryKey(const std::string& Key);

// The automatic stiffness and damping texts of a contact whose heavier body
// has mass M: the stiffness M (2 pi 30)^2 and the damping 0.6 pi 30 M of a
// 30 Hz contact, or 9e7 and 3e5 when M is not positive; three significant
// digits.
void ContactParametersFromMass(double M, std::string& Stiffness, std::string& Damping);

// A contact force: a link element whose contact geometry, chosen by its
// type, tells what touches what.
class TContFrc : public TBiLinkElement {
 public:
  std::unique_ptr<TBasicContact> Geometry;
  bool Reversed = false;  // the two bodies are in the current order
  // Run-time flags of the open model, kept out of the model file: a
  // switched-off contact applies no force; the friction of a sticking one
  // never breaks away (and, at an equilibrium, holds the tangential motion
  // by its sticking stiffness). The .chc file holds the switched-on flags.
  uint8_t SwitchedOn = 1;
  uint8_t Sticking = 0;

  explicit TContFrc(TBasicElement* AOwner);
  void SetName(const std::string& AName) override;
  void SetOwner(TBasicElement* AOwner) override;
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TContFrc(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  void Scan(const TScanProc& Proc, void* Data) override;
  void SetKind(int32_t AKind) override;
  // Stiffness and damping of a 30 Hz contact of the heavier body, and the
  // spheres of the bodies' pictures for the sphere types.
  void InitFromBodies() override;
  int32_t GetElementKind() const override { return ElementKind::ContactForces; }
};

constexpr int32_t bkCfrc = 10;

// Reads one "with cfrc" block (after its opening) into a new contact force
// of Model; the result is the code of the next block opening (its statement
// in Next), 0 after a shown error. Keys of another geometry than the block's
// type are passed over.
int32_t ReadCfrcBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next);
