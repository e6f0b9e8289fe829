// Wheel and rail profiles: the cross-section contour of a wheel (.wpf) or a
// rail head (.rpf), read as one plane curve in millimetres (lateral
// coordinate, height) and sampled on a 0.1 mm grid in metres for the
// contact geometry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphs/curves/Continuum.h"
#include "railway/ContactTableRow.h"

class TRWProfile {
 public:
  TRWProfile();
  virtual ~TRWProfile();
  TRWProfile(const TRWProfile&) = delete;
  TRWProfile& operator=(const TRWProfile&) = delete;

  // FileName := Name; Name := the file name without folder and extension.
  void SetFileName(const std::string& N);
  // Reads and samples a profile file; false when it is found nowhere (the
  // profile unchanged) or cannot be read or sampled (reported, no samples).
  bool LoadFromFile(const std::string& N);
  // Samples Curve on the 0.1 mm grid; with Derivatives also slopes and radii.
  bool Sample(bool Derivatives);
  // Height, slope and radius of curvature at the lateral coordinate X (m).
  double HeightAt(double X) const;
  double SlopeAt(double X) const;
  double RadiusAt(double X) const;

  std::string FileName;
  std::unique_ptr<TCustomContinuum> Curve;
  std::vector<float> Ordinates;
  std::vector<float> Slopes;
  std::vector<float> Radii;
  float Origin = 0;
  float Step = 0;
  std::string Name;
  bool WithDerivatives = false;
};

class TRailProfile : public TRWProfile {
 public:
  TRailProfile() = default;
  // Contact points come from the profile contact tables rather than from
  // an on-line search.
  bool UseTables = true;
  // The contact-jump record of the on-line contact: one row built for the
  // current wheel profile, roll and shift (profiles that evolve).
  std::vector<TContactTableRow> JumpTable;
  // Fills JumpTable[0] over 21 shifts from Shift + 0.01 down, with the rail
  // turned by Inclination (the track's when not given).
  void BuildJumpTable(const TRWProfile& Wheel, double Roll, double Shift);
  void BuildJumpTable(const TRWProfile& Wheel, double Roll, double Shift, double Inclination);
  // Nodes of the interpolated profile of a rail profile evolution.
  std::vector<double> PointsX;
  std::vector<double> PointsY;
};
