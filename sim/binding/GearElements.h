// The gearing: two bodies whose rotations about their own axes are coupled
// like two gear wheels in mesh. The mesh geometry (pitch radii, the mesh
// direction) comes from the current positions; the wheel angles are
// followed as increments over the last accepted step, and their difference
// at the pitch circles (the transmission error, less half the backlash)
// gives a normal tooth force from a stiffness and a damping; for parallel
// axes the flanks add a separating force.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "sim/binding/SimConstraints.h"
#include "sim/binding/SimElements.h"

class TGearingFRC;

// List name of the gearings in the subsystem.
inline constexpr const char* GearingList = "Gearings";

// Run codes of a gearing whose geometry cannot be set up.
namespace GearRunCodes {
constexpr int32_t InternalRatioOne = 60;
constexpr int32_t ZeroRatio = 61;
}  // namespace GearRunCodes

class TSimGearing : public TSimAppliedForce {
 public:
  explicit TSimGearing(TBasicElement* AModelElement);
  ~TSimGearing() override;
  void Prepare() override;
  void Evaluate() override;
  // Both bodies in the gearing's own subsystem.
  bool IsInternalGearing() const;
  // Pitch radii and the directions to the mesh point from the current
  // positions; the wheel angles start again from 0.
  void InitGearGeometry();
  void SaveGearState();

  TGearingFRC* Data = nullptr;
  TVec3 E1{}, E2{};
  double SavedAngle1 = 0, SavedAngle2 = 0, Angle1 = 0, Angle2 = 0;
  double R1 = 0, R2 = 0;
  TVec3 N1{}, N2{}, W1{}, W2{};
  TVec3 MeshDir{};
  std::array<double, 9> SavedRot2{1, 0, 0, 0, 1, 0, 0, 0, 1};
  double Ratio = 0;
  double Backlash = 0, Cstiff = 0, Cdiss = 0;
  double GearAngle = 0, FrictionAngle = 0;
  bool External = true;
  double ToothForce = 0, SeparatingForce = 0, Error = 0, ErrorRate = 0;
  bool ParallelAxes = true;
  // The gear-mesh condition on the same element; the subsystem puts it into
  // its constraint list for the assembly.
  std::unique_ptr<TSimCutGearing> MeshConstraint;
};

// Registers the gearing with the subsystem build.
void InstallGearing();
