// Force laws with a memory: the elastic friction law and the elasto-plastic
// law, whose memory z is an additional variable integrated with the
// coordinates (the law gives dz/dt), the two-branch hysteresis law and the
// absorber of an automatic coupler, which keep theirs in their own fields
// and commit it after every accepted step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/binding/ScalarForces.h"

class TDiffScalarFrc : public TBasicScalarForce {
 public:
  explicit TDiffScalarFrc(TBasicElement* ALaw) : TBasicScalarForce(ALaw) {}
  // Writes dz/dt; the number of additional variables.
  virtual int32_t GetDerivative(double& dz) = 0;
  virtual void AddJacobian(double* /*Matrix*/) {}
  // z and its integral: the entries StateIndex of the subsystem's velocity
  // and coordinate arrays as the model is evaluated now; LocalZ and
  // LocalIntegral while the law has no place among them.
  double StateValue() const;
  double StateIntegral() const;

  int32_t StateIndex = 0;  // from 1; 0: not placed
  int32_t StateCount = 1;
  double JacX = 0, JacZ = 0;
  double X = 0, V = 0;
  double LocalZ = 0, LocalIntegral = 0;
};

class TEFrictionScalarFrc : public TDiffScalarFrc {
 public:
  explicit TEFrictionScalarFrc(TBasicElement* ALaw);
  void Prepare() override;
  void GetForce(double& F, double& dFdx, double x, double v, double t, double& dFdv) override;
  int32_t GetDerivative(double& dz) override;
  // The spring-damper at its frozen z, limited to the sliding force Mu N.
  double GetValue(double x, double v, double t, double Frequency, double Amplitude) override;
  // The velocity of the slider relative to the ground.
  double SlipVelocity(double v, double z) const;
  void Commit();
  void ResetState();
  // The iteration-matrix term of a sliding contact at Diagonal.
  void AddElasticFrictionJacobian(double& Diagonal, double heff, double heff2) const;

  double N = 0, Mu = 0, Mu0 = 0, D = 0, C = 0;
  double SavedZ = 0, SavedF = 0, F = 0, SavedRate = 0, SlipRate = 0;
  bool SavedStick = true, Stick = true, DeformationForm = true;
};

class TEPlastScalarFrc : public TDiffScalarFrc {
 public:
  explicit TEPlastScalarFrc(TBasicElement* ALaw);
  void Prepare() override;
  void GetForce(double& F, double& dFdx, double x, double v, double t, double& dFdv) override;
  int32_t GetDerivative(double& dz) override;
  // The steady-state response of the spring C in series with the damper D
  // to Amplitude sin(w t), w = 2 pi Frequency; x and v are not used.
  double GetValue(double x, double v, double t, double Frequency, double Amplitude) override;
  void AddPlasticJacobian(double& Diagonal, double heff);

  double C = 0, D = 0, D2 = 0, V1 = 0, W = 0, LastRate = 0, X0 = 0;
  bool X0Set = false;
  double Eps = 0.01;
  bool Active = true;
};

class TElastFrictionScalarFrc : public TBasicScalarForce {
 public:
  explicit TElastFrictionScalarFrc(TBasicElement* ALaw);
  void Prepare() override;
  void GetForce(double& F, double& dFdx, double x, double v, double t, double& dFdv) override;
  // The force at x taken from the free length (x + L0), committed at once.
  double GetValue(double x, double v, double t, double Frequency, double Amplitude) override;
  void Commit();
  void ResetState();

  double Mu = 0, Mu0 = 0, L0 = 0, C = 0, D = 0;
  double Q = 0, SavedQ = 0, S = 0, SavedS = 0;
  int32_t SavedState = 1, State = 1;
  double F = 0, SavedF = 0;
};

class TAbsorbScalarFrc : public TBasicScalarForce {
 public:
  explicit TAbsorbScalarFrc(TBasicElement* ALaw);
  void Prepare() override;
  void GetForce(double& F, double& dFdx, double x, double v, double t, double& dFdv) override;
  void Commit();
  void ResetState();
  void AbsorberConstants();
  // Force of one absorber at deformation u and rate w; s1 and s2 enter
  // committed and leave updated.
  double AbsorberForce(double u, double w, double uprev, double& s1, double& s2) const;

  double Clearance = 0, MaxStroke = 0, PreInterference = 0, CBody = 0, CRelaxFr = 0, CStiff = 0;
  double CDissWork = 0, CDissClearance = 0, L1Stage = 0, FfrBasic = 0, FfrAux = 0;
  double Alpha = 0, Beta = 0, Gamma = 0, Theta = 0, Length = 0;
  double Nn = 1, Clr = 0;
  double K1 = 0, K2 = 0, K3 = 0, K4 = 0, K5 = 0, K6 = 0, K7 = 0, K8 = 0;
  double U = 0, Uprev = 0, S1 = 0, S2 = 0, S1c = 0, S2c = 0;
};

class TSimCustomScalarFrc;
class TSimSubsystem;

// The laws with an additional variable of an element: its own law of kind 2
// or 4, or the members of its law list that are such laws, in order.
void CollectDiffLaws(TSimCustomScalarFrc& Element, std::vector<TDiffScalarFrc*>& List);
// Gives the laws of the subsystem's bipolar forces their places after the
// tree coordinates and declares their count (again after a rebuild).
void PlaceForceLawVariables(TSimSubsystem& S);
// dz/dt of every such law of the subsystem, from Rhs[0] on in place order.
void ForceLawEquations(TSimSubsystem& S, double* Rhs);

// The laws' terms of the tree's iteration matrix (rows of NT doubles) on
// the diagonal of their variables, with the Jacobian switch on.
void AddForceLawJacobians(TSimSubsystem& S, double** Rows, int32_t NT);

// The law of one of the kinds above; null for any other kind.
std::unique_ptr<TBasicScalarForce> MakeStateLaw(int32_t Kind, TBasicElement* LawData);
