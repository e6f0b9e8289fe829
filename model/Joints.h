// Joints: the link element that gives the second body its freedom relative
// to the first. A joint owns one data object made for its type: a chain of
// elementary transformations (rotational, translational, six-degree and
// general joints) or the data of a fictitious or a rod joint. The joint's
// transform maps the second body's axes into the first's (x1 = r + A x2).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/BiLink.h"
#include "model/ElementaryTransforms.h"
#include "model/JointTransforms.h"

// Joint types (Kind of the link element).
namespace JointType {
constexpr int32_t NoType = -1;
constexpr int32_t Rotat = 0;
constexpr int32_t Transl = 1;
constexpr int32_t SixDof = 2;
constexpr int32_t Comm = 3;
constexpr int32_t Fict = 4;
constexpr int32_t Rod = 5;
constexpr int32_t Spher = 6;
constexpr int32_t Cont = 8;
}  // namespace JointType

// The type name as the description file writes it ("notype" for others).
std::string JointTypeName(int32_t Kind);
// The type of a name, exact and case-sensitive; any other name sets the
// reader's error 5 and gives -1.
int32_t JointTypeByName(const std::string& Name, TReadUtilRec& Rec);

class TJoint;

// The base of the data objects of joints. Its link part holds the joint's
// bodies and, for most types, the attachment texts of the sub-blocks.
class TJointData : public TBiLinkElement {
 public:
  explicit TJointData(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TJointData(AOwner); }
  // The data objects carry no body checks of their own (the joint does).
  bool IsJointData() const override { return true; }
  void InitFromBodies() override {}

  // The transform from the first body up to the last coordinate, every
  // coordinate at its initial value. Base: zero and identity.
  virtual void GetFixedTransform(TVector3& P, TMatrix3& M);
  // Whether the data imposes no constraint between the bodies.
  virtual bool IsFree() { return false; }
};

// A chain of elementary transformations from the first body to the second.
class TGeneralizedJoint : public TJointData {
 public:
  int32_t JointKind = 0;
  TETList Transformations;

  explicit TGeneralizedJoint(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override {
    return new TGeneralizedJoint(AOwner);
  }
  void SetName(const std::string& AName) override;
  void SetOwner(TBasicElement* AOwner) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  void Scan(const TScanProc& Proc, void* Data) override;
  void GetFixedTransform(TVector3& P, TMatrix3& M) override;
  bool IsFree() override { return FreeCount() == 6; }

  // Empties the list; for the kinds with attachment points (0, 1, 2, 5, 6)
  // two constant translations hold the points of the first and second body.
  virtual void SetJointKind(int32_t Kind);
  // The end items take the data's attachment texts.
  virtual void SyncEndTransforms();
  // Active tv and rv transformations.
  int32_t FreeCount() const {
    MakeItems();
    return ChainFreeCount(Transformations);
  }
  int32_t Count() const {
    MakeItems();
    return Transformations.Count();
  }
  TET* Item(int32_t Index) const {
    MakeItems();
    return Transformations.GetItem(Index);
  }
  // A new transformation of the type with the data's owner and name.
  TET* NewItem(int32_t Type);
  // Makes the items whose making a derived data object put off until they
  // are first asked for (Count, Item, FreeCount and TJoint::Chain ask);
  // nothing when the list is made.
  void MakeItems() const {
    if (ItemsDeferred) const_cast<TGeneralizedJoint*>(this)->MakeDeferredItems();
  }
  // True while the items are not made yet: the list is empty and the data
  // holds what the items will hold.
  bool HasDeferredItems() const { return ItemsDeferred; }

  // The active transformations (those with data) by type, as the topology
  // analysis counts them; items that are put off are counted from the data
  // without making them.
  struct TTransformCounts {
    int32_t Items = 0;                  // all items, as Count()
    int32_t Variable = 0;               // tv, rv
    int32_t Driven = 0;                 // tt, rt
    int32_t Translations = 0;           // tv, tt
    int32_t Rotations = 0;              // rv, rt
    int32_t VariableRotations = 0;      // rv
    int32_t LinearizableVariables = 0;  // tv, rv that may be linearised
    int32_t LinearizableRotations = 0;  // rv that may be linearised
    int32_t LawVariables = 0;           // tv, rv with a force law
  };
  virtual TTransformCounts TransformCounts() const;

 protected:
  bool ItemsDeferred = false;
  bool HasEndPoints() const;
  // Fills the list from the data and clears ItemsDeferred.
  virtual void MakeDeferredItems() { ItemsDeferred = false; }
};

// A chain with two axis vectors E1 and E2.
class T2VectorJoint : public TGeneralizedJoint {
 public:
  TVector3 E1, E2;

  explicit T2VectorJoint(TBasicElement* AOwner) : TGeneralizedJoint(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new T2VectorJoint(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
};

// The one-degree joint: the six-item chain of a rotational or translational
// joint, its coordinate about or along E1 (item 1), a constant angle about
// E1 (2), a shift along E1 (3), the turn of E2 onto E1 (4) between the two
// attachment points (0 and 5).
class T1dofJoint : public T2VectorJoint {
 public:
  bool Driven = false;
  double ConstX = 0;
  double ConstAngle = 0;

  explicit T1dofJoint(TBasicElement* AOwner) : T2VectorJoint(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new T1dofJoint(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  // The six items of a rotational or translational joint that is not
  // driven are made when first asked for: the joints of a large model are
  // read and written without them.
  void SetJointKind(int32_t Kind) override;
  void SyncEndTransforms() override;
  TTransformCounts TransformCounts() const override;
  bool IsFree() override { return !ItemsDeferred && TGeneralizedJoint::IsFree(); }

  // Item 1, the coordinate (nullptr while the list is not built); asking
  // for it makes the items.
  TET* Coordinate() const { return Count() > 1 ? Item(1) : nullptr; }
  TBasicElement* GetForceLaw() const;
  int32_t GetForceLawType() const;
  void SetForceLawType(int32_t Kind);
  bool GetCanLinear() const;
  void SetCanLinear(bool Value);
  double GetInitialCoord() const;
  void SetInitialCoord(double Value);
  TTimeFunction* GetTimeFunction() const;
  int32_t GetFunctionType() const;
  void SetFunctionType(int32_t Kind);
  void SetDriven(bool Value);

 protected:
  void MakeDeferredItems() override;

 private:
  // Item 1's initial coordinate and linearisation flag while the items are
  // not made.
  double DeferredCoord0 = 0;
  bool DeferredCanLinear = true;
};

// The joint element.
class TJoint : public TBiLinkElement {
 public:
  int32_t CoordCount = 0;
  int32_t Direction = 1;
  int32_t ExtraCoords = 0;
  int32_t TreeCoordCount = 0;
  int32_t DrivenCount = 0;
  int32_t CutConstraints = 0;
  bool Cut = false;
  bool DefaultWeld = false;
  bool IsBodyJoint = false;
  TVector3 JointPoint;
  double Weight = 0;
  double GivenWeight = 0;
  std::unique_ptr<TJointData> Data;
  TVector3 Translation;
  TMatrix3 Rotation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  TVector3 Velocity, AngularVelocity, Acceleration, AngularAcceleration;
  std::vector<TCoordinateAxis> CoordinateAxes;
  std::vector<double> CoordinateForces;
  // The simulation's state at the joint's first coordinate; not owned.
  const double* StateValues = nullptr;
  const double* StateVelocities = nullptr;
  const double* StateAccelerations = nullptr;  // may be absent
  const double* StoredValues = nullptr;
  const double* StoredVelocities = nullptr;

  explicit TJoint(TBasicElement* AOwner);
  ~TJoint() override;
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TJoint(AOwner); }
  void SetName(const std::string& AName) override;
  void SetOwner(TBasicElement* AOwner) override;
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  void Scan(const TScanProc& Proc, void* AData) override;
  void SetKind(int32_t AKind) override;
  void SetBody1(TBody* Body) override;
  void SetBody2(TBody* Body) override;
  void Recalculate() override;
  void ReleaseReference(TBasicElement* Element) override;
  void InitFromBodies() override;
  virtual void AddJointForceLaws(TLawNameList& List);
  int32_t GetElementKind() const override { return ElementKind::Joints; }
  // A cut joint whose data imposes no constraint; the model leaves it out.
  bool IsFreeLink() const override { return IsFreeCut(); }

  void SetCut(bool Value);
  bool IsFreeCut() const;
  int32_t CoordinateCount(bool IncludeCut) const;
  void AllocCoordinates();
  void GetEndTranslation(bool First, TVector3& V) const;
  void ComposeInitialTransform();
  void ComposeCurrentTransform(bool Stored, bool WithAcceleration);

  // The chain of the data, its items made.
  TGeneralizedJoint* Chain() const {
    auto* G = dynamic_cast<TGeneralizedJoint*>(Data.get());
    if (G != nullptr) G->MakeItems();
    return G;
  }
  // The chain of the data as it is: a chain whose items are not made yet
  // has none.
  TGeneralizedJoint* ChainAsIs() const { return dynamic_cast<TGeneralizedJoint*>(Data.get()); }
};

class TJointList : public TOOList {
 public:
  TJoint* GetItem(int32_t Index) const { return static_cast<TJoint*>(Get(Index)); }
};

// Whether the current model-library call carries predicted accelerations
// (its UserVars.APredVector is set); the simulation's binding installs it.
// Unset: no coordinate accelerations enter the current composition.
extern std::function<bool()> PredictedAccelerationsGiven;

// The keys of a two-vector data object: the attachment keys (identifier
// mode), then "e1x" ... "e2z".
bool ReadAxisVectorKey(const std::string& Key, const std::string& Value, T2VectorJoint& Data,
                       TReadUtilRec& Rec);

// Reads one "with joint" block (after its opening) with its sub-blocks into a
// new joint appended to the model's joints; the result is the code of the
// block that follows (its statement in Next), 0 after an error.
int32_t ReadJointBlock(TReadUtilRec& Rec, TVXSimpleObject* Model, std::string& Next);

// A joint's name as the reader's messages give it: its own, or while it has
// none its place in its model's joints, the name the reader gives it.
std::string JointReadName(const TJoint& Joint);

// Installs what the joint family gives the bodies and the model object: the
// bodies' own joints and their initial values, the topology analysis and the
// joint transforms with the placement of the bodies. Idempotent; the
// programs call it at start-up.
void InstallJointServices();

// Reads a "with jnt1dof" block (after its opening) into the joint's
// one-degree data; the result is the code of the block that follows (its
// statement in Next), 0 after an error.
int32_t ReadJnt1dofBlock(TReadUtilRec& Rec, TJoint& Joint, std::string& Next);

// The statements of a joint's sub-block: Key is called for each key
// statement and answers false for an unknown key (error 3); an error left in
// the reader stops the reading. The result is the code of the next block
// opening (its statement in Next), 0 after an error.
int32_t ReadJointSubBlock(
    TReadUtilRec& Rec, std::string& Next,
    const std::function<bool(const std::string& Key, const std::string& Value)>& Key);
