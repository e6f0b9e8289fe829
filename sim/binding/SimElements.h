// The common ancestors of the simulation elements: the link to the model
// element and its subsystem, two bodies with one attachment point each, the
// force with its Enabled and Stiff switches, and the applied force that
// hands its force to the bodies; the joint record of a simulation subsystem;
// the named vector that animation windows draw; and the registry through
// which the element units make their classes known to the subsystem build.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TBasicElement;
class TJoint;
class TSimQuaternion;
class TSimRigidBody;
class TSimSubsystem;

// The base of every simulation object: its owner element, the model element
// it simulates and the number of the subsystem that holds it.
class TSimBasicElement {
 public:
  explicit TSimBasicElement(TSimBasicElement* AOwner = nullptr) : Owner(AOwner) {}
  virtual ~TSimBasicElement() = default;
  TSimBasicElement(const TSimBasicElement&) = delete;
  TSimBasicElement& operator=(const TSimBasicElement&) = delete;

  // Binds the element to its model element: the model element learns its
  // counterpart, and the subsystem becomes the simulation number of the
  // model object that holds the element (its own number for a model
  // object, 1 when it has neither).
  void AttachModelElement(TBasicElement* AModelElement);

  virtual void Prepare() {}
  virtual void AllocArrays() {}

  TSimBasicElement* Owner = nullptr;
  TBasicElement* ModelElement = nullptr;
  int32_t OwnerSubsystem = 0;
};

using TVec3 = std::array<double, 3>;

// Two bodies, each given by its body number within its subsystem (0 = the
// subsystem frame) and the global number of that subsystem.
class TSimBiLinkElement : public TSimBasicElement {
 public:
  explicit TSimBiLinkElement(TBasicElement* AModelElement);
  // The model element recomputes its derived values; the attachment points
  // are taken anew.
  void Prepare() override;
  // The rotations of both bodies, and the global positions of the points
  // asked for.
  void UpdateAttachPoints(bool Point1, bool Point2);

  std::function<void()> OnStepDone, OnReset;
  int32_t Body1 = 0, Body2 = 0;
  int32_t Subsys1 = 0, Subsys2 = 0;
  int32_t PointIndex1 = -1, PointIndex2 = -1;
  TVec3 Attach1{}, Attach2{};
  TVec3 Pos1{}, Pos2{};
  TSimRigidBody* BodyObj1 = nullptr;
  TSimRigidBody* BodyObj2 = nullptr;
  const double* Rot1 = nullptr;
  const double* Rot2 = nullptr;
  std::array<double, 18> Work{};
};

class TSimForce : public TSimBiLinkElement {
 public:
  explicit TSimForce(TBasicElement* AModelElement) : TSimBiLinkElement(AModelElement) {}
  TVec3 Force{};
  bool Enabled = true;
  bool Stiff = true;
  TVec3 Moment1{}, Moment2{};
  // The three state vectors of a linear force element; false for others.
  virtual bool LinearForceState(double* /*o1*/, double* /*o2*/, double* /*o3*/) const {
    return false;
  }
};

class TSimAppliedForce : public TSimForce {
 public:
  explicit TSimAppliedForce(TBasicElement* AModelElement) : TSimForce(AModelElement) {}
  std::function<void()> Hook;
  virtual void GetAttachPosition(int32_t Index, TVec3& Position) const;
  // The force at the current state, handed to the bodies.
  virtual void Evaluate() = 0;
  virtual void UpdateOutputs() {}
  // Hands Force to body 2 at Attach2 and its opposite to body 1 at Attach1
  // (moments in the receiving body's axes; with WithMoments also Moment1 and
  // Moment2). The subsystem frame receives nothing.
  void ApplyElementForce(bool WithMoments);
};

// The joint record of a simulation subsystem.
class TSimJoint {
 public:
  int32_t CoordCount = 0;
  TJoint* ModelJoint = nullptr;
  int32_t JointType = 0;
  int32_t FirstCoord = 0;  // 0-based position in q
  int32_t Body1 = 0, Body2 = 0;
  int32_t Subsys1 = 0, Subsys2 = 0;
  // Negative when the joint runs against the tree (its bodies swapped): its
  // reaction is reported negated.
  int32_t Direction = 1;
  bool Cut = false;
  bool Coupling = false;
  // A coupling joint whose second body is a body of another subsystem: it
  // closes its loop through the tree's coupling conditions and has its
  // coordinates in this subsystem like any closing joint.
  bool CrossLoop = false;
  // The joint's coordinates are state of this subsystem (tree joints,
  // closing joints, the joints that close a loop across subsystems).
  bool HasState() const { return !Coupling || CrossLoop; }
  int32_t FirstQuaternion = 0;  // 0-based position of e0 in q (fict joints)
  TSimQuaternion* Quaternion = nullptr;
  std::vector<int32_t> Items;
  int32_t JointNumberOffset = 0;
  // The joint's reaction (force and moment about the joint point, global
  // axes) as CalcReactions left it: the load of body 2 and everything below
  // it on body 1.
  std::array<double, 3> ReactionForce{}, ReactionMoment{};

  void SetCoordCount(int32_t N) { CoordCount = N; }
  void SetModelJoint(TJoint* Joint);
};

struct TFixedVector {
  std::string Name;
  int32_t Tag = 0;
  TVec3 Vector{}, Point{};
  int32_t Kind = 0;  // 7: gravity
};

// The classes of simulation elements by model element kind and type: the
// element units register a factory; the subsystem build creates an element
// for every model element whose class is registered and hands it to the
// list the factory names. A kind and type nobody registered creates nothing.
struct TSimElementFactory {
  using TCreate =
      std::function<std::unique_ptr<TSimBasicElement>(TSimSubsystem* S, TBasicElement* Element)>;
  using TKeys = std::function<std::vector<std::string>(TBasicElement& Element)>;
  TSimElementFactory() = default;
  TSimElementFactory(std::string List, TCreate Make, TKeys Keys = {})
      : ListName(std::move(List)), Create(std::move(Make)), ComputedKeys(std::move(Keys)) {}
  std::string ListName;
  std::function<std::unique_ptr<TSimBasicElement>(TSimSubsystem* S, TBasicElement* Element)> Create;
  // The keys of the model element's block that the element computes in a
  // subsystem without a model library, besides those every kind accounts
  // for (lower case; "block.key" for a key of one sub-block only). A key
  // off its default that it does not name refuses such a subsystem: a kind
  // that names none computes none.
  std::function<std::vector<std::string>(TBasicElement& Element)> ComputedKeys;
};
// A list of keys that does not depend on the element.
std::function<std::vector<std::string>(TBasicElement&)> KeyList(std::vector<std::string> Keys);
void RegisterSimElementClass(int32_t Kind, int32_t Type, TSimElementFactory Factory);
const TSimElementFactory* FindSimElementClass(int32_t Kind, int32_t Type);
void ClearSimElementClasses();

// The code of a joint force: f-th force (from 0) of joint j (0-based in the
// model's joint list) on the joint's coordinate c (from 1).
constexpr int32_t JointForceCode(int32_t f, int32_t j, int32_t c) {
  return 11001 + f + 1000 * j + 10000000 * c;
}
