// The track under the railway vehicle: irregularities, rail profiles with
// their evolution along the path, elastic properties, friction and the keys
// of the track geometry (straight, curve, S-curve).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "graphs/curves/Continuum.h"
#include "railway/RWIrregularity.h"
#include "railway/RWProfile.h"

class TRWTrack {
 public:
  TRWTrack();
  TRWTrack(const TRWTrack&) = delete;
  TRWTrack& operator=(const TRWTrack&) = delete;

  // Friction coefficient of a kind (0 tread left, 1 side left, 2 tread right,
  // 3 side right) at path coordinate X: the kind's curve when it has a
  // segment, else the constant; 0 for any other kind.
  double ParameterAt(int32_t Kind, double X) const;
  // Loads irregularity number N (0 left z, 1 right z, 2 left y, 3 right y).
  bool LoadIrregularity(const std::string& FileName, int32_t N);
  // Gauge widening of a curve of radius R.
  static double GaugeWidening(double R);

  double ScaleY = 1;
  double ScaleZ = 1;
  TRWIrregularity IrrLeftZ, IrrRightZ, IrrLeftY, IrrRightY;
  TRailProfile RailProfileLeft, RailProfileRight;
  double RailInclination = 0.05;
  double GaugeDelta = -0.003;
  double StiffnessY = 1.8e7;
  double DampingY = 1e5;
  double StiffnessZ = 4.4e7;
  double DampingZ = 4e5;
  double StiffnessPhi = 6.6e5;
  double RailRollLever = 0.14;
  double FrictionLeft = 0.25, FrictionRight = 0.25;
  double FrictionLeftSide = 0.25, FrictionRightSide = 0.25;
  TCustomContinuum FrictionLeftCurve, FrictionRightCurve;
  TCustomContinuum FrictionLeftSideCurve, FrictionRightSideCurve;
  double SideFrictionAngle1;
  double SideFrictionAngle2;
  double L0 = 10;
  bool SCurve = false;
  double P11 = 50, S1 = 200, H1 = 0.09, R1 = 300, P12 = 50;
  double L = 50;
  double P21 = 50, H2 = 0.09, R2 = 300, S2 = 200, P22 = 50;
  double DY1, DY2;
  double K1 = 0, K2 = 0;  // derived by InitTrackSections
  bool RailVisible = false;
  std::array<double, 9> FrameRotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<double, 3> FramePosition{0, 0, 0};
  std::vector<int32_t> RailProfileIndexLeft, RailProfileIndexRight;
  std::vector<double> RailProfilePositionLeft, RailProfilePositionRight;
};

// Half-length of the cant blends at the joints of the track sections (m).
extern double SmoothLength;

// One record of the section table: where section i ends and the centre
// line's point and heading there.
struct TTrackSectionRecord {
  double S = 0, X = 0, Y = 0, Heading = 0, Sin = 0, Cos = 1;
};
extern std::array<TTrackSectionRecord, 8> TrackSectionTable;

// Builds the section table from the curve keys of Track (zero radii and
// transitions replaced, cants of too short transitions dropped, stored back
// in Track). The other routines answer from the keys of the last call.
void InitTrackSections(TRWTrack& Track);
// Section number 0..8 of path coordinate S (measured from the first
// transition's start).
int32_t TrackSectionIndex(double S);
// Centre-line point (and heading) at S by the formula of section Index.
void TrackSectionGeometry(int32_t Index, bool WithHeading, double S, double& X, double& Y,
                          double& Heading);
// Offset of the centre line at S + D across the track at S.
double TrackLateralOffset(double S, double D);
// Signed radius (negative bends towards -Y) and rate of curvature at S.
void TrackRadiusAt(double S, double& Radius, double& CurvatureRate);
// Cant at S (m); Widening gets the gauge widening there.
double TrackCantAt(double S, double& Widening);
