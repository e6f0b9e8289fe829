// The data objects of the special forces of kinds cam and spring: a cam
// contact between a profile of the first body and a roller, point or plane of
// the second body, and a coil spring whose stiffnesses are given as texts or
// derived from its wire and coil geometry. The holding special force creates,
// names and owns them; the simulation side evaluates the contact and the
// spring from these data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "elementbase/BasicElement.h"
#include "foundation/Vectors.h"
#include "graphs/curves/Continuum.h"
#include "model/LinearForces.h"
#include "model/Points.h"

class TSpecialFrc;
class TGraphicElement;
class TInpGraphicObject;

// Contact kinds of a cam.
namespace CamContact {
constexpr int32_t Roller = 0;
constexpr int32_t Point = 1;
constexpr int32_t Plane = 2;
}  // namespace CamContact

class TCamForce : public TBasicElement {
 public:
  TSpecialFrc* Force = nullptr;  // the holding special force (not owned)
  int32_t Contact = CamContact::Roller;
  std::string RollerRadius = "0.05";
  double RollerRadiusValue = 0;  // set with the text by SetRollerRadius
  double Angle = 0;              // degrees, turn of the profile frame about E1
  TMatrix3 Rotation;             // the profile frame, rebuilt by SetAngle
  std::string ffr = "0.25";
  std::string ffr0 = "0.3";
  std::string cstiff = "1.0e6";
  std::string cdiss = "1.0e4";
  bool Unilateral = true;
  TVector3 E1{1, 0, 0};
  TVector3 E2{0, 0, 1};
  std::unique_ptr<TContinuum> Profile = std::make_unique<TContinuum>();  // owned, empty at creation
  bool GoFromBody = true;
  TGraphicElement* ProfileElement = nullptr;  // element of the first body's picture (not owned)

  explicit TCamForce(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TCamForce(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;

  void SetContact(int32_t Value) { Contact = Value; }
  // Stores the text and its value over the identifiers of the cam's model.
  void SetRollerRadius(const std::string& Text);
  // Stores the angle and rebuilds Rotation: its first axis is E1, the frame
  // turned about E1 by Degrees.
  void SetAngle(double Degrees);
  // The position of ProfileElement among the elements of the first body's
  // picture that have a constant cross-section profile, from 0; -1 (and no
  // element) when it is not there or there is no such picture.
  int32_t GetProfileIndex();
  // -1 or an index beyond the last such element clears the element.
  void SetProfileIndex(int32_t Index);
  // The placement of the profile's frame: from the profile element of the
  // first body's picture, or the first attachment point with Rotation; with
  // Global in the model's axes.
  void GetProfilePlacement(TVector3& Position, TMatrix3& ARotation, bool Global) const;

  TAVector Vector;  // the drawn vector

 private:
  // The picture of the holding force's first body, or nullptr.
  TInpGraphicObject* FirstBodyPicture() const;
};

// A coil spring between the two bodies of its special force: a linear force
// whose second point lies at the spring's height from the first attachment
// point along a coordinate axis, with stiffnesses given as texts or derived
// from the wire and coil geometry.
class TSpringFrc : public TLFrc {
 public:
  TSpecialFrc* Force = nullptr;  // the holding special force (not owned)
  std::string Height = "1";
  int32_t IAxis = 4;  // 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z
  uint8_t SType = 0;  // 0 linear, 1 nonlinear
  std::string E = "2e+11";
  std::string Mu = "0.3";
  std::string Radius = "0.15";
  std::string Diameter = "0.05";
  std::string NumOfCoil = "10";
  double EVal = 0, MuVal = 0, RadiusVal = 0, DiameterVal = 0, NumOfCoilVal = 0, HeightVal = 0;
  std::string cs, cl, cphi, ca;
  double csVal = 0, clVal = 0, cphiVal = 0, caVal = 0;
  bool BarStiff = false;
  TVector3 AxisVector{0, 0, 0};

  explicit TSpringFrc(TBasicElement* AOwner) : TLFrc(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TSpringFrc(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  void Recalculate() override;

  void SetForce(TSpecialFrc* AForce);
  void SetIAxis(int32_t Value);
  void SetHeight(const std::string& Text);
};

// One key of a spring (lower-cased key). False for a key that is not the
// spring's; a value error leaves its code in Rec.ErrorCode (an iaxis beyond
// 5 is error 9).
bool ReadSpringKey(TSpringFrc& Spring, const std::string& Key, const std::string& Value,
                   TReadUtilRec& Rec);

// The name of a contact kind as the block writes it ("roller", "point",
// "plane"); empty for other values.
std::string CamContactName(int32_t Contact);

// One key of a cam (lower-cased key). False for a key that is not the cam's;
// a value error leaves its code in Rec.ErrorCode.
bool ReadCamKey(TCamForce& Cam, const std::string& Key, const std::string& Value,
                TReadUtilRec& Rec);

// The stiffnesses of a coil spring of round wire from its geometry.
// Inputs: Young's modulus E, Poisson's ratio Mu, wire diameter d, number of
// coils n, coil radius R, the spring's height H (taken as given, >= 0) and
// the static force along the spring's axis e. A radius of 0 counts as 0.15,
// a diameter of 0 as 0.01, a coil number of 0 as 5.
// The axial rate is cl = G d^4 / (8 n D^3) with G = E / (2 (1 + Mu)) and
// D = 2 R. With cl > 0 the loaded height is H + e / cl, and the lateral rate
// cs and the bending rate cphi follow from it; otherwise cs = 0 and cphi
// keeps the value passed in. Values that come out infinite or undefined (a
// Mu of -1, a vanishing divisor) are taken as 0, so no infinite or undefined
// stiffness reaches the model.
struct TSpringRates {
  double cl = 0;
  double cs = 0;
  double cphi = 0;
  double H = 0;  // the loaded height
};
TSpringRates SpringBarRates(double E, double Mu, double d, double n, double R, double H, double e,
                            double LastCphi);
