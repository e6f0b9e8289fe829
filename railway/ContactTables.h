// Profile contact tables: for a pair of wheel and rail profile, 50 rows
// over the roll of the wheelset, each holding the contact coordinates on
// both profiles as functions of the lateral shift, found by scanning the
// sampled profiles, and where the contact jumps to the flange. Also the
// on-line record of a rail profile that evolves along the track.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "railway/ContactTableRow.h"
#include "railway/RWProfile.h"

constexpr int32_t ContactTableRows = 50;
using TContactTable = std::array<TContactTableRow, ContactTableRows>;

// Jump of the rail contact coordinate between two shifts above which a jump
// to the flange is suspected (never below 0.001).
extern double DeltaY;
// One table per distinct pair of profiles.
extern std::vector<TContactTable> ContactTables;

// What a table depends on besides the profiles.
struct TContactSearch {
  double RailInclination = 0.05;
  double GaugeDelta = -0.003;
  double WheelRadius = 0.46;  // of the vehicle's first wheel
};
// The track's inclination and gauge and the first wheel's radius.
TContactSearch CurrentContactSearch();

struct TProfileContact {
  double WheelY = 0, RailY = 0, Gap = 1000;
};

// The contact of the wheel shifted by Delta and rolled by Phi on the rail
// turned by Alpha: the least vertical gap over the rail samples, scanned in
// millimetre steps and refined sample by sample around the best one.
TProfileContact FindProfileContact(const TRWProfile& Rail, const TRWProfile& Wheel, double Delta,
                                   double Phi, double Alpha);
// The same restricted to the rail samples that lie over the wheel's.
TProfileContact FindContactPoint(const TRWProfile& Rail, const TRWProfile& Wheel, double Delta,
                                 double Phi, double Alpha);

// The contact point (0, y, z) on the turned rail at YR and its normal.
void ContactNormal(const TRWProfile& Rail, double Alpha, double YR, std::array<double, 3>& Point,
                   std::array<double, 3>& Normal);
// The contact at YR lies on the flange: n_y > 0 and n_y / n_z > 0.5.
bool OnFlange(const TRWProfile& Rail, double Alpha, double YR);
// Numerator Alpha - s and denominator 1 + s Alpha of the contact angle's
// tangent at YR (s the rail slope).
void ContactAngleTerms(const TRWProfile& Rail, double Alpha, double YR, double& Num, double& Den);

// Least squares polynomial of degree D through Y[0..M-1] at X0 + i H by the
// normal equations. True when solved and every residual is below Tol.
// A singular system leaves C at zero.
bool FitContactSamples(int32_t D, const double* Y, int32_t M, double X0, double H, double Tol,
                       std::array<double, 12>& C);
// Fits the samples; kept as samples (TableMode 1) where the fit fails.
void StoreContactFit(int32_t Degree, int32_t Count, const double* Samples, TContactFit& Fit,
                     double Tol, double Step, double X0);
// Keeps the samples as they are (TableMode 1), without a fit.
void StoreJumpSamples(int32_t Degree, int32_t Count, const double* Samples, TContactFit& Fit);

// Fills a table from the two profiles; false (text 10172, run code 1000)
// when a profile has no samples, the rows then left empty.
bool BuildContactTable(TContactTable& Table, const TRWProfile& Rail, const TRWProfile& Wheel,
                       const TContactSearch& S);
bool BuildContactTable(int32_t Number, const TRWProfile& Rail, const TRWProfile& Wheel);

// Value at the shift X of the row's wheel (Curve 0) or rail (Curve 1)
// coordinate: the branch before the flange jump when Tread, else after it.
double EvaluateStoredCurve(const TContactTableRow& Row, int32_t Curve, double X, bool Tread);
// The same on a contact-jump record (its samples, its own step).
double EvaluateProfileCurve(const TContactTableRow& Row, int32_t Curve, double X, bool Tread);
