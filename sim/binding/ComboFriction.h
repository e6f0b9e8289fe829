// The combined friction models (friction through a massless intermediate
// body tied to the moving point by a spring and a damper; in 1D optionally
// limited by a clearance) and the combined friction element: an axial force
// law along an axis gives the normal force of a friction contact across it.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/binding/ForceElements.h"
#include "sim/binding/FrictionModels.h"

// The integration step the combined models relax their intermediate body
// over: the step of the current evaluation (the run state's step taken).
double FrictionModelStep();

class T1DComboFrictionForce : public T1DFrictionForce {
 public:
  void StepDone() override;
  void Reset() override;
  double Value(double N, double X, double V) override;

  double Y = 0, Yv = 0, SavedY = 0, Anchor = 0;
  bool ClearanceOn = false;
  double GapMin = 0, GapMax = 0;
  uint8_t Contact = 0, SavedContact = 0;  // 0 free, 1 at GapMin, 2 at GapMax
  double K = 0;
};

class T3DComboFrictionForce : public T3DFrictionForce {
 public:
  void StepDone() override;
  void Reset() override;

  simmath::V3 Y{}, Yv{}, SavedY{};

 protected:
  void Evaluate() override;
};

// List name of the combined friction elements in the subsystem.
inline constexpr const char* ComboFrictionList = "ComboFrictions";

class TSimComboFriction : public TSimCustomScalarFrc {
 public:
  explicit TSimComboFriction(TBasicElement* AModelElement);
  bool SetLawKind(int32_t Kind, bool NoLibrary) override;
  void Prepare() override;
  double GetArgument() override { return Argument; }
  void Evaluate() override;
  void ComboStepDone();
  void ComboReset();

  double Mu = 0, Mu0 = 0, Ds = 0, Cs = 0;
  TVec3 Axis{}, FrictionAxis{};
  bool Unilateral = false;
  TVec3 AxialForce{}, FrictionForce{};
  std::unique_ptr<TCustomFrictionForce> Model;
  bool FictBody = false, Flat = false, UseBody1Axes = true;
};

// Registers the combined friction element with the subsystem build.
void InstallComboFriction();
