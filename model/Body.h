// Bodies of a model: the base of every element with a picture, the rigid
// body with its points and mass data, the automatic mass, centre of mass and
// inertia from the body's picture, and the "with body" block.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Vectors.h"
#include "model/Points.h"
#include "model/VXObject.h"

class TRigidBodyData;

// An element that may show a picture: an index into its model's graphic
// objects, -1 for none. Link elements (joints and forces) derive from it and
// answer the model's questions about them through the virtual operations
// below; the defaults are those of an element that links nothing.
class TVisualElement : public TBasicElement {
 public:
  int32_t GraphicIndex = -1;

  explicit TVisualElement(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  virtual void SetGraphicIndex(int32_t Index);

  // Link elements: links to a body outside its description file.
  virtual bool IsExternalLink() const { return false; }
  // Link elements: both bodies are set.
  virtual bool IsLinkComplete() const { return true; }
  // Joints: imposes no constraint between its bodies.
  virtual bool IsFreeLink() const { return false; }
  // Link elements: recompute the numbers derived from the element's texts.
  virtual void Recalculate() {}
};

// What the joint family gives the bodies: a body's own six-degree joint to
// Base0 and the stored initial values of its six coordinates (1..3 shifts
// along x, y, z, 4..6 rotations about x, y, z). Installed by the joint unit.
// Create makes the joint with the body's model object as owner: six degrees
// of freedom, first body Base0, second body the body, named with the body's
// name, marked as a body joint, tree weight 10000; the body owns it.
struct TBodyJointServices {
  std::function<TVisualElement*(TBody* Body)> Create;
  std::function<double(const TVisualElement* Joint, int32_t Coordinate)> GetInitial;
  std::function<void(TVisualElement* Joint, int32_t Coordinate, double Value)> SetInitial;
  // Whether the joint is a cut joint: the body's other joints place it.
  std::function<bool(const TVisualElement* Joint)> IsCut;
};
extern TBodyJointServices BodyJointServices;

class TBody : public TVisualElement {
 public:
  uint8_t Kind = 0;  // 1 rigid, 2 "wset", 3 "wsetrotat", 4 (no text form); other: no mass data
  bool Settled = false;
  // Display of the body in the animation windows (not written to files):
  // shown at all, and drawn as a wire frame in every window.
  bool Shown = true;
  bool Wire = false;
  // Told when the body's image was removed from the model (an editor form
  // that shows the body sets it; not copied, not written).
  std::function<void(TBody* Body)> OnImageRemoved;
  TVector3 Position;
  TMatrix3 Rotation;
  std::unique_ptr<TList1> AttachedJoints;
  double TreeDistance = 10000000;
  TBody* TreeParent = nullptr;
  TBasicElement* TreeJoint = nullptr;
  TOOList ContactPoints;   // TVX3DPoint, owned by the body
  TOOList OrientedPoints;  // TVX3DOrientedPoint
  std::unique_ptr<TRigidBodyData> BodyData;
  std::unique_ptr<TVisualElement> BodyJoint;
  // A drag with the mouse (empty outside one): the joint coordinates moved,
  // their joints, the point to reach (model axes), the picked point (body
  // axes) and the coordinates before the drag.
  std::vector<double*> DragCoordinates;
  std::vector<TBasicElement*> DragJoints;
  TVector3 DragTarget, DragAnchor;
  std::vector<double> SavedCoordinates;

  explicit TBody(TBasicElement* AOwner);
  ~TBody() override;
  TBasicElement* Create(TBasicElement* AOwner) const override;
  void SetOwner(TBasicElement* AOwner) override;
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  void SetGraphicIndex(int32_t Index) override;

  void SetKind(uint8_t AKind);
  double GetMass() const;
  bool FindSphere(double& R, TVector3& C) const;
  void ReadPoints(const std::string& Value, TReadUtilRec& Rec, bool Named, TPointClass PointClass);
  // Creates the body joint (through BodyJointServices); false when the joint
  // family is not installed.
  bool CreateBodyJoint();
  // The model object that holds the body.
  TVXSimpleObject* Model() const;
};

class TRigidBodyData : public TBasicElement {
 public:
  bool AutoCalcInertia = false;
  TBody* Body = nullptr;
  std::string m, ixx, ixy, ixz, iyy, iyz, izz;
  // The added mass matrix texts, row by row (upper triangle used); nullptr
  // when there is none.
  std::unique_ptr<std::array<std::array<std::string, 6>, 6>> am;
  std::string rcx, rcy, rcz;
  TVector3 Center;

  explicit TRigidBodyData(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override;
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  void Evaluate() override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;

  const std::string& GetCenterText(int32_t I) const;
  void SetCenterText(int32_t I, const std::string& Text);
  void SetAutoCalcInertia(bool Value);
  void ComputeInertia();
  // The value of a text over the model's identifiers (an empty text is 0).
  double ValueOf(const std::string& Text) const;
};

// The levels of the mass checks of the model check: true reports zero mass
// (zero moments of inertia) as an error, false as a warning.
struct TMassCheckLevels {
  bool ZeroMassIsError = false;
  bool ZeroInertiaMomentIsError = false;
  bool operator==(const TMassCheckLevels&) const = default;
};
// The levels the check reads: the input program's options while it keeps
// them (StartInputOptions installs them); null, both warnings, otherwise.
extern const TMassCheckLevels* MassCheckLevels;

// Reads a "with body" block (after its opening) into a new body of the
// model; the result is the code of the next block opening (its statement in
// Next), 0 after an error.
int32_t ReadBodyBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next);

// Where the simulator computes a body: Base0 gives number 0 in subsystem 1;
// any other body its 1-based place among its model object's bodies and that
// object's simulation subsystem index.
void GetBodySimAddress(const TBody* Body, int32_t& Number, int32_t& Subsystem);

// Creates the global bodies Base0 and External when they do not exist yet.
void CreateGlobalBodies();
