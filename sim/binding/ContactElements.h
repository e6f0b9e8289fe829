// The contact elements of the simulation: points of body 1 against a plane
// or a surface z(x, y) of body 2, each point with its own stick and slide
// friction state; a sphere or a circle of body 1 against a plane, a sphere
// or a surface of body 2 with a regularised friction; the read-outs of the
// contact results and the contact states of the recording frames.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/binding/PointContact.h"
#include "sim/binding/SimElements.h"

class TContFrc;
class TBasicContact;
class TContPlanePoint;
class TSimSubsystem;

// The list names under which a subsystem keeps its contacts.
inline constexpr const char* PointContactList = "PointContacts";
inline constexpr const char* SphereContactList = "SphereContacts";

// Set by the equilibrium search (sim/analysis): the static equilibrium has
// been found, and the one evaluation that stores the anchors of the
// sticking points. Defined here, below the search, so that contacts read them.
extern bool EquilibriumFound;
extern bool EquilibriumAnchorMode;

// Points of body 1 against a plane of body 2.
class TSimContPlanePoint : public TSimAppliedForce {
 public:
  explicit TSimContPlanePoint(TBasicElement* AModelElement);
  void Prepare() override;
  void Evaluate() override;
  void UpdateOutputs() override;
  // Close contact, at the zero configuration: the plane given in body-1
  // axes is carried into body-2 axes.
  virtual void UpdatePlane();
  void StoreStepState();
  void ResetStates();

  // The recording: four singles per point (normal force, friction force).
  int32_t RecordLength() const { return 4 * int32_t(Points.size()); }
  void WriteState(std::vector<double>& Out) const;
  void ReadState(const double* In);

  TContFrc* Contact = nullptr;
  TContPlanePoint* Geometry = nullptr;
  simmath::V3 PlanePoint{0, 0, 0};  // body-2 axes
  simmath::V3 Normal{0, 0, 1};      // body-2 axes, unit
  double c = 0, d = 0;
  std::vector<std::unique_ptr<TSinglePointContact>> Points;
  double Clearance = 0;
  simmath::V3 Force1{}, Force2{}, MomentSum1{}, MomentSum2{};  // global axes
  simmath::M3 LimitFrame = simmath::Identity();
  uint8_t Unilateral = 1;
  uint8_t Limited = 0;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  double LastOutputTime = 0;

 protected:
  // The plane point and normal (global) that point R meets at its global
  // position G; the plane of the element here.
  virtual void SurfaceAt(TSinglePointContact& R, const simmath::V3& G, simmath::V3& Pp,
                         simmath::V3& n);
  simmath::V3 PlanePointGlobal{}, NormalGlobal{};
};

// Points of body 1 against the surface z(x, y) of body 2 that the model
// library's CalcContFunc answers.
class TSimContZPoint : public TSimContPlanePoint {
 public:
  explicit TSimContZPoint(TBasicElement* AModelElement) : TSimContPlanePoint(AModelElement) {}
  void UpdatePlane() override;
  int32_t SurfaceNumber = 0;
  double h0 = 0;

 protected:
  void SurfaceAt(TSinglePointContact& R, const simmath::V3& G, simmath::V3& Pp,
                 simmath::V3& n) override;
};

// A primitive of body 1 against a plane, a sphere or a surface of body 2:
// normal force from penetration and rate, never pulling, and a friction
// that grows linearly up to the regularisation speed.
class TSimBasicContact : public TSimAppliedForce {
 public:
  explicit TSimBasicContact(TBasicElement* AModelElement);
  void Prepare() override;
  void GetAttachPosition(int32_t Index, TVec3& Position) const override;
  // N >= 0 along n, with friction, to the bodies.
  void ApplyContactForce(double N);
  // The elastic normal force N, damped by the approach speed of body 1's
  // point P1 against body 2's point P2 when Moving (the speed is kept for the
  // friction), applied with the levers from the bodies' origins (body 2's at
  // Origin2) unless it pulls.
  void DampAndApply(double N, bool Moving, const simmath::V3& P1, const simmath::V3& P2,
                    const simmath::V3& Origin2);
  // Everything zero: a disabled element or no contact.
  void ClearOutputs();

  TBasicContact* Geometry = nullptr;
  double c = 0, d = 0, mu = 0, mu0 = 0;
  simmath::V3 GeometryPoint1{}, ContactPoint{}, Lever1{}, Lever2{}, ExtraMoment{};
  simmath::V3 FrictionVector{}, NormalVector{};
  double VReg = 0.01;
  simmath::V3 n{0, 0, 1};
  simmath::V3 RelVelocity{};

 protected:
  double Value(const std::string& Text) const;
  // Velocity (global) of the body point at global position P.
  simmath::V3 VelocityAt(TSimRigidBody* B, const simmath::V3& P) const;
  simmath::V3 Global(TSimRigidBody* B, const simmath::V3& Local) const;
};

class TSimPlaneContact : public TSimBasicContact {
 public:
  explicit TSimPlaneContact(TBasicElement* AModelElement);
  void Prepare() override;
  simmath::V3 PlanePoint{}, PlaneNormal{0, 0, 1};  // body-2 axes
  uint8_t XLimited = 0;
  double minx = 0, maxx = 0;

 protected:
  // The plane point and normal in global axes.
  void GlobalPlane(simmath::V3& Pp, simmath::V3& nn) const;
};

class TSimSpherePlaneContact : public TSimPlaneContact {
 public:
  using TSimPlaneContact::TSimPlaneContact;
  void Prepare() override;
  void Evaluate() override;
  simmath::V3 Centre{};
  double R = 0, RSmall = 0;
  simmath::V3 RelAngularVelocity{};
};

class TSimCirclePlaneContact : public TSimSpherePlaneContact {
 public:
  explicit TSimCirclePlaneContact(TBasicElement* AModelElement);
  void AllocArrays() override { Flat = 0; }
  void Evaluate() override;
  simmath::V3 Axis{0, 0, 1};  // body-1 axes, unit
  uint8_t Flat = 0;
};

class TSimSphereSphereContact : public TSimBasicContact {
 public:
  using TSimBasicContact::TSimBasicContact;
  void Prepare() override;
  void Evaluate() override;
  simmath::V3 Centre1{}, Centre2{};
  double R1 = 0, R2 = 0;
};

class TSimZContact : public TSimBasicContact {
 public:
  using TSimBasicContact::TSimBasicContact;
  double LastX = 0, LastY = 0;
  uint8_t Iterated = 0;
  int32_t SurfaceNumber = 0;
};

class TSimZSphereContact : public TSimZContact {
 public:
  using TSimZContact::TSimZContact;
  void Prepare() override;
  void Evaluate() override;
  simmath::V3 Centre{};
  double R = 0;
  int32_t Passes = 0;  // of the last foot-point search
};

// A cam: a plane profile on body 1 (in the y-z plane of the profile frame,
// x the cam axis) and a roller, point or plane follower on body 2; the point
// and plane followers with the stick-or-slide friction of the point contacts.
class TCamForce;
class TCustomContinuum;
inline constexpr const char* CamList = "Cams";

class TSimCam : public TSimAppliedForce {
 public:
  explicit TSimCam(TBasicElement* AModelElement);
  ~TSimCam() override;
  void Prepare() override;
  void Evaluate() override;
  void GetAttachPosition(int32_t Index, TVec3& Position) const override;

  TSinglePointContact Friction;
  TCamForce* Cam = nullptr;
  double c = 0, d = 0, mu = 0, mu0 = 0;
  simmath::V3 ContactPoint{}, FrictionVector{}, NormalVector{};
  double R = 0;
  simmath::V3 e1{1, 0, 0}, e2{0, 0, 1};
  simmath::M3 M = simmath::Identity();
  int32_t Kind = 0;
  uint8_t Unilateral = 1;
  TCustomContinuum* Profile = nullptr;
  // The profile origin on body 1 and the follower point on body 2 (the
  // attachment points move to the contact for the force's hand-over).
  simmath::V3 ProfileOrigin{}, FollowerPoint{};

 private:
  // The Jacobian blocks of an acting contact with normal n, tangential
  // relative velocity vt and normal force N (global axes).
  void AddJacobianBlocks(const simmath::V3& n, const simmath::V3& vt, double N);
  std::unique_ptr<TCustomContinuum> OwnProfile;  // a cross-section of the body's picture
};

// Kinds of GetContactVectors.
namespace ContactVectorKind {
constexpr int32_t Total = 0, Normal = 1, Friction = 2, Power = 3, Work = 4;
}

// The point and vector of a contact's result: Element is the model contact
// force; PointIndex 0 the mean of all points with the summed vector, k the
// k-th point (from 1).
void GetContactVectors(TBasicElement* Element, int32_t Kind, int32_t PointIndex, TVec3& Point,
                       TVec3& Vector);
// The force and moment sums of all point contacts on a body.
void GetBodyContactForce(int32_t Body, int32_t Subsystem, TVec3& Force, TVec3& Moment);
// Normal and friction vectors of every point in contact that touches the body.
void CollectContactForceVectors(int32_t Body, int32_t Subsystem, std::vector<TFixedVector>& List);
// The same vectors in the argument order of the variables' vector sets.
inline void AddBodyContactVectors(std::vector<TFixedVector>& List, int32_t ibody, int32_t isubs) {
  CollectContactForceVectors(ibody, isubs, List);
}
// The loads of the point contacts between body A and body B.
void GetContactPairLoads(int32_t BodyA, int32_t SubsA, int32_t BodyB, int32_t SubsB, TVec3& FA,
                         TVec3& MA, TVec3& FB, TVec3& MB);

// Block 4 of a recording frame: the states of every point contact of every
// subsystem, in subsystem and list order.
int32_t ContactRecordLength();
void WriteContactStates(std::vector<double>& Out);
void ReadContactStates(const double* In);

// Registers the contact classes with the subsystem build.
void InstallContactElements();
