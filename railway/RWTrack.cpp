/*
 * Answers where the centre line of a straight, curve or S-curve runs, and what cant, gauge
 * widening and curvature it has at a path coordinate. InitTrackSections copies one track's keys
 * into module state and fills a table of section ends; a query then finds its section and
 * evaluates that section's formula in the frame of the previous section's end. Queries therefore
 * need that call first, and later edits of the track stay unseen until it is repeated. Friction
 * lookup, irregularity loading and the widening rule work without the table.
 */
#include "railway/RWTrack.h"

#include <cmath>
#include <numbers>

double SmoothLength = 4;
std::array<TTrackSectionRecord, 8> TrackSectionTable;

namespace {
constexpr double Deg = std::numbers::pi / 180.0;
// The curve keys the section table was built from.
struct TKeys {
  double P11 = 0, S1 = 0, H1 = 0, R1 = 1, P12 = 0, DY1 = 0;
  double L = 0, P21 = 0, S2 = 0, H2 = 0, R2 = 1, P22 = 0, DY2 = 0;
  double K1 = 0, K2 = 0;
  bool SCurve = false;
} Keys;
}  // namespace

// R = 300, the default of R1 and R2, falls into the middle class, so DY1 and DY2 start at 0.01;
// setting the radii later does not update them.
TRWTrack::TRWTrack()
    : SideFrictionAngle1(30 * Deg),
      SideFrictionAngle2(40 * Deg),
      DY1(GaugeWidening(300)),
      DY2(GaugeWidening(300)) {}

double TRWTrack::ParameterAt(int32_t Kind, double X) const {
  const TCustomContinuum* C = nullptr;
  double V = 0;
  switch (Kind) {
    case 0:
      C = &FrictionLeftCurve;
      V = FrictionLeft;
      break;
    case 1:
      C = &FrictionLeftSideCurve;
      V = FrictionLeftSide;
      break;
    case 2:
      C = &FrictionRightCurve;
      V = FrictionRight;
      break;
    case 3:
      C = &FrictionRightSideCurve;
      V = FrictionRightSide;
      break;
    default:
      return 0;
  }
  if (C->Count() >= 2) return const_cast<TCustomContinuum*>(C)->FunctionValue(0, X);
  return V;
}

bool TRWTrack::LoadIrregularity(const std::string& FileName, int32_t N) {
  switch (N) {
    case 0:
      return IrrLeftZ.LoadFromFile(FileName);
    case 1:
      return IrrRightZ.LoadFromFile(FileName);
    case 2:
      return IrrLeftY.LoadFromFile(FileName);
    case 3:
      return IrrRightY.LoadFromFile(FileName);
    default:
      return false;
  }
}

// Stepwise by radius, with both 300 and 350 in the middle class. R is a magnitude: a negative one
// would land in the tightest class.
double TRWTrack::GaugeWidening(double R) {
  if (R < 300) return 0.015;
  if (R <= 350) return 0.01;
  return 0;
}

namespace {

// Local point (along, across) and heading change of sections 2..8 at u.
void LocalPoint(int32_t Index, double U, double& Ua, double& V, double& DT) {
  const TKeys& K = Keys;
  Ua = U;
  V = 0;
  DT = 0;
  switch (Index) {
    case 2: {
      const double Phi = U / K.R1;
      Ua = K.R1 * std::sin(Phi);
      V = K.R1 * (std::cos(Phi) - 1);
      DT = -Phi;
      break;
    }
    case 3:
      // Curvature falls linearly from 1 / R1 to zero at U = P12; DT is the arctangent of the slope
      // of V, so both lines must change together.
      V = U * U / (2 * K.R1) * (U / (3 * K.P12) - 1);
      DT = -std::atan(U / K.R1 * (1 - U / (2 * K.P12)));
      break;
    case 5:
      V = K.K2 * U * U * U;
      DT = std::atan(3 * K.K2 * U * U);
      break;
    case 6: {
      const double Phi = U / K.R2;
      Ua = K.R2 * std::sin(Phi);
      V = K.R2 * (1 - std::cos(Phi));
      DT = Phi;
      break;
    }
    case 7:
      V = -U * U / (2 * K.R2) * (U / (3 * K.P22) - 1);
      DT = std::atan(U / K.R2 * (1 - U / (2 * K.P22)));
      break;
    default:
      break;
  }
}

void SetRecord(int32_t I, int32_t Section, double S) {
  // The point is computed from record Section - 1, so records must be filled in rising order.
  auto& R = TrackSectionTable[static_cast<size_t>(I)];
  R.S = S;
  TrackSectionGeometry(Section, true, S, R.X, R.Y, R.Heading);
  R.Sin = std::sin(R.Heading);
  R.Cos = std::cos(R.Heading);
}

double SectionStart(int32_t Index) {
  return Index <= 1 ? 0 : TrackSectionTable[static_cast<size_t>(Index - 1)].S;
}

// Parabola that meets the ramp's slope H / P at D = 2 Ls: with H = 0.09, P = 50 and Ls = 4 it
// gives 0.0072 at D = 8, the ramp's own value 4 m past the joint.
double Blend(double D, double H, double Ls, double P) { return D * D / 4 * H / (Ls * P); }

}  // namespace

void InitTrackSections(TRWTrack& T) {
  for (auto& R : TrackSectionTable) R = {0, 0, 0, 0, 0, 1};
  if (T.R1 == 0) T.R1 = 1;
  if (T.R2 == 0) T.R2 = 1;
  // These lengths serve as divisors; the tiny value leaves a section of practically no length.
  for (double* P : {&T.P11, &T.P21, &T.P12, &T.P22})
    if (*P == 0) *P = 1e-10;
  // The cubic K1 S^3 has the second derivative S / (R1 P11), which reaches 1 / R1 just where the
  // arc begins.
  T.K1 = 1.0 / 6.0 / T.R1 / T.P11;
  if (T.P11 < 1 || T.P12 < 1) T.H1 = 0;
  if (T.P21 < 1 || T.P22 < 1) T.H2 = 0;
  // SetRecord reads Keys, so they must be set first; K2 follows below, before record 5 needs it.
  Keys = {T.P11, T.S1, T.H1, T.R1,  T.P12, T.DY1, T.L, T.P21,
          T.S2,  T.H2, T.R2, T.P22, T.DY2, T.K1,  0.0, T.SCurve};
  SetRecord(1, 1, T.P11);
  SetRecord(2, 2, T.P11 + T.S1);
  SetRecord(3, 3, TrackSectionTable[2].S + T.P12);
  if (!T.SCurve) {
    // Equal ends make sections 4 to 7 unreachable, so the path goes from section 3 directly into
    // section 8.
    for (size_t I = 4; I < 8; ++I) TrackSectionTable[I] = TrackSectionTable[3];
    return;
  }
  SetRecord(4, 4, TrackSectionTable[3].S + T.L);
  T.K2 = 1.0 / 6.0 / T.R2 / T.P21;
  Keys.K2 = T.K2;
  SetRecord(5, 5, TrackSectionTable[4].S + T.P21);
  SetRecord(6, 6, TrackSectionTable[5].S + T.S2);
  SetRecord(7, 7, TrackSectionTable[6].S + T.P22);
}

int32_t TrackSectionIndex(double S) {
  if (S <= 0) return 0;
  for (int32_t I = 1; I <= 7; ++I)
    if (S < TrackSectionTable[static_cast<size_t>(I)].S) return I;
  return 8;
}

void TrackSectionGeometry(int32_t Index, bool WithHeading, double S, double& X, double& Y,
                          double& Heading) {
  if (Index <= 0) {
    X = S;
    Y = 0;
    Heading = 0;
    return;
  }
  if (Index == 1) {
    X = S;
    Y = -Keys.K1 * S * S * S;
    if (WithHeading) Heading = -std::atan(3 * Keys.K1 * S * S);
    return;
  }
  if (Index > 8) Index = 8;
  const auto& R0 = TrackSectionTable[static_cast<size_t>(Index - 1)];
  double Ua, V, DT;
  LocalPoint(Index, S - R0.S, Ua, V, DT);
  X = R0.X + Ua * R0.Cos - V * R0.Sin;
  Y = R0.Y + Ua * R0.Sin + V * R0.Cos;
  if (WithHeading || Index == 4 || Index == 8) Heading = R0.Heading + DT;
}

double TrackLateralOffset(double S, double D) {
  double X1, Y1, T1, X2, Y2, T2;
  TrackSectionGeometry(TrackSectionIndex(S), true, S, X1, Y1, T1);
  TrackSectionGeometry(TrackSectionIndex(S + D), false, S + D, X2, Y2, T2);
  // Projects the chord between the two points on the normal of the heading at S. T2 is not used,
  // as the second call may leave it unset.
  return -std::sin(T1) * (X2 - X1) + std::cos(T1) * (Y2 - Y1);
}

void TrackRadiusAt(double S, double& Radius, double& CurvatureRate) {
  const int32_t I = TrackSectionIndex(S);
  CurvatureRate = 0;
  if (I == 2) {
    Radius = -Keys.R1;
    return;
  }
  if (I == 6) {
    Radius = Keys.R2;
    return;
  }
  double X, Y, T0, TP, TM;
  TrackSectionGeometry(I, true, S, X, Y, T0);
  TrackSectionGeometry(I, true, S + 0.001, X, Y, TP);
  TrackSectionGeometry(I, true, S - 0.001, X, Y, TM);
  Radius = std::fabs(TP - T0) > 1e-10 ? 0.001 / (TP - T0) : 1e10;
  CurvatureRate = (TM - 2 * T0 + TP) * 1e6;
  if (std::fabs(CurvatureRate) > 0.001) CurvatureRate = 0;
}

double TrackCantAt(double S, double& Widening) {
  const TKeys& K = Keys;
  const int32_t I = TrackSectionIndex(S);
  const double Ls = SmoothLength;
  const double U = S - SectionStart(I);
  const bool C1 = K.H1 > 1e-5, C2 = K.H2 > 1e-5;
  double H = 0;
  Widening = 0;
  // Rise over P, hold on the arc of length Sa, fall over Q, each joint
  // blended by a parabola over 2 Ls.
  auto Rise = [&](double U1, double Hc, double P) {
    // At U1 = 0 the blend has already run Ls, its first half lying in the section before. Rise
    // ends and Hold begins at Hc - Blend(Ls, ...), so the two join without a step.
    if (U1 < Ls) return Blend(Ls + U1, Hc, Ls, P);
    if (U1 > P - Ls) return Hc - Blend(Ls - U1 + P, Hc, Ls, P);
    return Hc * U1 / P;
  };
  auto Hold = [&](double U1, double Hc, double P, double Sa, double Q) {
    if (U1 < Ls) return Hc - Blend(Ls - U1, Hc, Ls, P);
    if (U1 > Sa - Ls) return Hc - Blend(U1 - Sa + Ls, Hc, Ls, Q);
    return Hc;
  };
  auto Fall = [&](double U1, double Hc, double Q) {
    if (U1 < Ls) return Hc - Blend(Ls + U1, Hc, Ls, Q);
    if (U1 > Q - Ls) return Blend(Ls + Q - U1, Hc, Ls, Q);
    return (1 - U1 / Q) * Hc;
  };
  if (C1 || C2) {
    switch (I) {
      case 0:
        if (S + Ls > 0) H = Blend(Ls + S, K.H1, Ls, K.P11);
        break;
      case 1:
        if (C1) H = Rise(S, K.H1, K.P11);
        break;
      case 2:
        if (C1) H = Hold(U, K.H1, K.P11, K.S1, K.P12);
        break;
      case 3:
        if (C1) H = Fall(U, K.H1, K.P12);
        break;
      case 4:
        if (U < Ls && C1)
          H = Blend(Ls - U, K.H1, Ls, K.P12);
        else if (U > K.L - Ls && C2)
          H = -Blend(U - K.L + Ls, K.H2, Ls, K.P21);
        break;
      case 5:
        if (C2) H = -Rise(U, K.H2, K.P21);
        break;
      case 6:
        if (C2) H = -Hold(U, K.H2, K.P21, K.S2, K.P22);
        break;
      case 7:
        if (C2) H = -Fall(U, K.H2, K.P22);
        break;
      default:
        // Section 8 follows section 7 on an S-curve and section 3 otherwise, so the tail of the
        // blend takes that section's keys.
        if (U < Ls) H = K.SCurve ? -Blend(Ls - U, K.H2, Ls, K.P22) : Blend(Ls - U, K.H1, Ls, K.P12);
        break;
    }
  }
  // Widening ramps linearly without blends and stays zero in sections 0, 4 and 8.
  if (std::fabs(K.DY1) > 1e-5 || std::fabs(K.DY2) > 1e-5) {
    switch (I) {
      case 1:
        Widening = K.DY1 * U / K.P11;
        break;
      case 2:
        Widening = K.DY1;
        break;
      case 3:
        Widening = (1 - U / K.P12) * K.DY1;
        break;
      case 5:
        Widening = K.DY2 * U / K.P21;
        break;
      case 6:
        Widening = K.DY2;
        break;
      case 7:
        Widening = (1 - U / K.P22) * K.DY2;
        break;
      default:
        break;
    }
  }
  return H;
}
