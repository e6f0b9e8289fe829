// Linear and generalized forces: link elements between two bodies whose
// force is given directly as numbers. A linear force is a spring set over the
// relative translation and rotation of its attachment points (a 6x6
// stiffness or damping matrix, a second matrix of a bilinear set, a
// stationary force and moment, a frame of up to three rotations); a
// generalized force is a force and a moment given by six expressions with a
// reference body. The "with lfrc" and "with afrc" blocks and their readers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/BiLink.h"

class TVXSimpleObject;

// Types of a linear force.
namespace LinearForceType {
constexpr int32_t Elast = 0;
constexpr int32_t Diss = 1;
}  // namespace LinearForceType

class TLFrc : public TBiLinkElement {
 public:
  bool Autocomputing = false;
  std::array<std::string, 3> Point2Text;        // a point in the first body's frame
  std::array<int32_t, 3> Axis{0, 0, 0};         // 1 X, 2 Y, 3 Z, 0 none
  std::array<double, 3> Angle{0, 0, 0};         // degrees
  TMatrix3 Rotation;                            // E3 E2 E1, rebuilt by UpdateOrientation
  std::array<std::array<std::string, 6>, 6> C;  // C[I-1][J-1] is cIJ
  std::array<std::array<std::string, 6>, 6> B;  // second stage of a bilinear set
  std::array<std::string, 6> ForceText;         // fx, fy, fz, tx, ty, tz
  TVector3 Point2{0, 0, 0};
  bool Bilinear = false;
  std::string DHeight = "0.1";
  bool Autodetection2 = false;

  explicit TLFrc(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TLFrc(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  void SetKind(int32_t AKind) override;
  void Recalculate() override;
  void InitFromBodies() override {}
  int32_t GetElementKind() const override { return ElementKind::LinearForces; }

  double GetAngle(int32_t N) const { return Angle[size_t(N - 1)]; }
  void SetAngle(int32_t N, double Degrees);
  int32_t GetAxis(int32_t N) const { return Axis[size_t(N - 1)]; }
  void SetAxis(int32_t N, int32_t AAxis);
  const std::string& GetPoint2Text(int32_t N) const { return Point2Text[size_t(N - 1)]; }
  void SetPoint2Text(int32_t N, const std::string& Text);
  void SetAutocomputing(bool Value);
  void UpdateOrientation();

 protected:
  // The frame's rotations as "axisN=...; angleN=...; " on a line of two
  // blanks, for every N whose axis and angle are not 0; nothing when none.
  void SaveFrame(TStrings& Lines) const;
};

class TAFrc : public TBiLinkElement {
 public:
  TBody* RefBody = nullptr;
  int32_t RefBodyCode = BodyCode::None;
  std::array<std::string, 6> ForceText;

  explicit TAFrc(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TAFrc(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  void InitFromBodies() override {}
  int32_t GetElementKind() const override { return ElementKind::GeneralizedForces; }

  void SetRefBody(TBody* Body);
};

// The keys of the six force texts.
extern const std::array<const char*, 6> ForceTextKeys;

// Block codes.
constexpr int32_t bkAfrc = 9;
constexpr int32_t bkLfrc = 12;

// Read one "with lfrc" / "with afrc" block (after its opening) into a new
// element of Model's list; the result is the code of the next block opening
// (its statement in Next), 0 after a shown error.
int32_t ReadLfrcBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next);
int32_t ReadAfrcBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next);
