// The linear force element: force and moment on body 2 from the deflection
// (or the relative velocity) of its attachment frame against a neutral
// point given in body-1 axes, through 6x6 stiffness or damping matrices,
// with preload and an optional bilinear second branch; the opposite load on
// body 1. Registered with the subsystem build for both types.
#pragma once

#include <array>

#include "sim/binding/SimElements.h"

class TLFrc;

inline constexpr const char* LinearForceList = "LinearForces";

class TSimLFrc : public TSimAppliedForce {
 public:
  explicit TSimLFrc(TBasicElement* AModelElement);
  void Prepare() override;
  void Evaluate() override;
  bool LinearForceState(double* o1, double* o2, double* o3) const override;
  // With the model's autodetection2: point 2 where the neutral point ro2
  // lies while every coordinate is zero, here and in the model element.
  void PlaceSecondPoint();

  TLFrc* Model = nullptr;
  bool Autodetection = false;
  // The point placed at the zero configuration, kept over a preparation.
  bool SecondPointPlaced = false;
  TVec3 PlacedPoint{};
  bool Damping = false;  // type diss: the matrices act on velocities
  std::array<double, 9> Ctt{}, Ctr{}, Crt{}, Crr{}, Btt{}, Btr{}, Brt{}, Brr{};
  std::array<bool, 8> NonZero{};  // Ctt, Ctr, Crt, Crr, Btt, Btr, Brt, Brr
  // F0, T0: the preload force and moment (fx..fz, tx..tz, body-1 axes),
  // which the equations of a model library add for both types.
  TVec3 ro2{}, F0{}, T0{}, n{};
  std::array<double, 9> R0{1, 0, 0, 0, 1, 0, 0, 0, 1};
  double h = 0, s0 = 0, e0 = 0, k1 = 0, k2 = 0;
  bool Bilinear = false;
  TVec3 Deflection{}, Rotation{};
};

// The keys of a linear force's block that TSimLFrc computes.
std::vector<std::string> LinearForceComputedKeys();

// The coil spring of a special force: axial, lateral, bending and torsional
// stiffness about the spring's axis with the lateral-bending coupling.
class TSpringFrc;
inline constexpr const char* SpringList = "Springs";

class TSimSpring : public TSimAppliedForce {
 public:
  explicit TSimSpring(TBasicElement* AModelElement);
  void Prepare() override;
  void Evaluate() override;
  // As the linear force's, for the element whose bodies and points the
  // spring takes.
  void PlaceSecondPoint();

  TSpringFrc* Spring = nullptr;
  bool Autodetection = false;
  bool SecondPointPlaced = false;
  TVec3 PlacedPoint{};
  TVec3 ro2{}, F0{};
  std::array<double, 9> R0{1, 0, 0, 0, 1, 0, 0, 0, 1};
  double c = 0, cl = 0, cs = 0, cphi = 0, ca = 0;
  int32_t IAxis = 4;
};

// The force of an external link, computed by the subsystem's model library
// (ExtFrcCalc) and handed to the body pair; Number counts the external
// forces of the subsystem from 1.
inline constexpr const char* ExternalForceList = "ExternalForces";

class TSimExternalFrc : public TSimAppliedForce {
 public:
  TSimExternalFrc(TBasicElement* AModelElement, int32_t ANumber)
      : TSimAppliedForce(AModelElement), Number(ANumber) {}
  void Evaluate() override;
  int32_t Number = 0;
  // The subsystem is attached through a connection point: the bodies change
  // roles.
  bool Swapped = false;
};

void InstallLinearForceElements();
