// Force elements on scalar laws: the bipolar force (along the line between
// two body points) and the joint force (in one joint coordinate), with the
// two services through which a model library fetches the joint forces.
#pragma once

#include <cstdint>
#include <memory>

#include "modellib/VxLibIface.h"
#include "sim/binding/ScalarForces.h"
#include "sim/binding/SimElements.h"

class TSimSubsystem;

// The list names under which the subsystem keeps these elements.
inline constexpr const char* BipolarForceList = "BipolarForces";
inline constexpr const char* JointForceList = "JointForces";

class TSimCustomScalarFrc : public TSimAppliedForce {
 public:
  explicit TSimCustomScalarFrc(TBasicElement* AModelElement) : TSimAppliedForce(AModelElement) {}
  void Prepare() override;
  void Evaluate() override {}
  // Makes the law of the kind; a kind without a law class leaves the element
  // disabled and false.
  virtual bool SetLawKind(int32_t Kind, bool NoLibrary);
  virtual double GetArgument() = 0;

  int32_t LawKind = -1;
  double Argument = 0, Rate = 0;
  double LawForce = 0, LawDx = 0, LawDv = 0;
  TBasicElement* LawData = nullptr;
  int32_t Number = 0;
  std::unique_ptr<TBasicScalarForce> Law;
};

class TSimBipolarFrc : public TSimCustomScalarFrc {
 public:
  explicit TSimBipolarFrc(TBasicElement* AModelElement);
  bool SetLawKind(int32_t Kind, bool NoLibrary) override;
  double GetArgument() override;
  void Evaluate() override;
};

class TSimJointFrc : public TSimCustomScalarFrc {
 public:
  TSimJointFrc(TSimSubsystem* S, TBasicElement* AModelElement, int32_t Code);
  bool SetLawKind(int32_t Kind, bool NoLibrary) override;
  double GetArgument() override;
  void Evaluate() override;
  // Follows its joint's coordinates when the subsystem places its
  // additional variables before the cut joints' coordinates.
  void ShiftCoordinate();
  int32_t CoordIndex = 0;  // from 1
  TSimSubsystem* Subsystem = nullptr;
  TSimJoint* Joint = nullptr;  // the joint record of its coordinate
  int32_t JointCoord = 0;      // the coordinate within the joint, from 1
};

// Registers the element classes with the subsystem build.
void InstallForceElements();

namespace VxService {
void InitJFrc(integer isubs);
void GetJFrc(integer isubs, integer k, real_& value);
}  // namespace VxService
