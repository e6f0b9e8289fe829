// Friction models that a model library creates for itself through the
// services: a 1D model (the sticking and sliding contact record of the
// friction law) and its 3D twin working on vectors. The models live in the
// program-wide list of extra objects: after every accepted step they commit
// their state (StepDone), when the trees reset they forget it (Reset), and
// closing the model clears the list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "modellib/VxLibIface.h"
#include "sim/binding/ScalarForces.h"
#include "sim/binding/SimMath.h"

class TCustomFrictionForce {
 public:
  virtual ~TCustomFrictionForce() = default;
  virtual void Init(double C, double D, double Mu, double Mu0) = 0;
  virtual void StepDone() = 0;
  virtual void Reset() = 0;
};

class T1DFrictionForce : public TCustomFrictionForce {
 public:
  void Init(double C, double D, double Mu, double Mu0) override;
  void StepDone() override;
  void Reset() override;
  // Friction force for normal force N, position X and velocity V.
  virtual double Value(double N, double X, double V);
  Friction1DState State;
};

// One 3D contact: the vector twin of Friction1DState.
struct Friction3DState {
  bool Active = false, Stick = false;
  double Mu = 0, Mu0 = 0, D = 0, C = 0;
  simmath::V3 VPrev{}, V{};
  double N = 0;
  simmath::V3 X{}, X0{}, F{}, F0{};
  bool SavedStick = false, SavedActive = false;
  simmath::V3 SavedF{};
};
// One evaluation from the committed state; the result is S.F.
void EvalFriction3D(Friction3DState& S);

class T3DFrictionForce : public TCustomFrictionForce {
 public:
  void Init(double C, double D, double Mu, double Mu0) override;
  void StepDone() override;
  void Reset() override;
  // The coefficients replace those of Init; F and Stick receive the result.
  virtual void Calc(const simmath::V3& V, const simmath::V3& X, double Mu, double Mu0, double N,
                    simmath::V3& F, bool& Stick);
  Friction3DState State;

 protected:
  // One evaluation of State at the values Calc set; the result is State.F.
  virtual void Evaluate() { EvalFriction3D(State); }
};

// The program-wide list of extra objects, numbered from 1 by the services.
extern std::vector<std::unique_ptr<TCustomFrictionForce>> ExtraObjects;
void StepDoneExtraObjects();
void ResetExtraObjects();
void ClearExtraObjects();

// Puts the friction and dense-solver services into their slots.
void InstallFrictionServices();

namespace VxService {
// Kind 0: a 1D model, 1: a 3D model; the model's number (from 1), or -1 for
// another kind.
integer CreateFrictionForce(real_ Mu, real_ Mu0, real_ C, real_ D, integer Kind);
// The force of 1D model n; 0 for a number outside the list. A 3D model is
// refused with error 1003 "FrictionForceValue".
real_ FrictionForceValue(integer n, real_ Normal, real_ X, real_ V);
// The force and stick flag of 3D model n; zero and false for a number
// outside the list. A 1D model is refused with error 1003 "Friction3DForce".
void Friction3DForce(integer n, real_ Mu, real_ Mu0, real_ Normal, const real_* V, const real_* X,
                     real_* F, uint8_t* Stick);
}  // namespace VxService
