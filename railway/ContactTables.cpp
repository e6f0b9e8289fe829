/*
 * Scans a wheel profile over a rail profile for the point of least gap and tabulates that contact
 * over lateral shift and roll. The table builder lowers the shift millimetre by millimetre for
 * each roll, watches for a leap of the rail coordinate onto the flange, narrows down its shift and
 * stores the branches before and after it separately, as a polynomial or as samples. The jump
 * table does the same for one roll around one shift, with samples alone. The evaluators read a
 * branch back, so they must use the same shift origin and spacing with which it was stored.
 */
#include "railway/ContactTables.h"

#include <algorithm>
#include <cmath>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "railway/RailVehicle.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/GaussJordan.h"

// Read when a table is built, so a later change leaves existing tables as they are.
double DeltaY = 0.01;
std::vector<TContactTable> ContactTables;

namespace {
// Spacing of the stored samples. Builder and evaluator share it, and a sample's shift is
// recomputed from its index, so the two have to agree.
constexpr double TableStep = 0.001;
constexpr double FitTolerance = 1e-6;
constexpr double SingularPivot = 1e-40;
constexpr int32_t TextProfileNoCurve = 10172;

// Coarse scan, then a fine one around its best point. A profile without samples or with a step
// that is not positive yields the default result, recognisable by its Gap of 1000.
TProfileContact ScanProfiles(const TRWProfile& Rail, const TRWProfile& Wheel, double Delta,
                             double Phi, double Alpha, bool Limited) {
  TProfileContact C;
  const auto NR = static_cast<int32_t>(Rail.Ordinates.size());
  const auto NW = static_cast<int32_t>(Wheel.Ordinates.size());
  if (NR == 0 || NW == 0 || Rail.Step <= 0 || Wheel.Step <= 0) return C;
  const double Step = Rail.Step;
  // Number of rail samples per millimetre, the stride of the coarse scan: a step of 0.0005 gives
  // 2. Steps above 0.002 round to 0 and are raised to 1, as the loop would otherwise never
  // advance.
  int32_t K = static_cast<int32_t>(std::lround(0.001 / Step));
  if (K == 0) K = 1;
  int32_t First = 1, Last = NR;
  if (Limited) {
    // With equal steps, rail sample E lies over wheel sample E + D, roll and inclination
    // neglected. Staying within 1..NW gives E from 1 - D to NW - D; for D = -5 the scan starts at
    // sample 6. The clamp keeps the conversion to an integer defined for extreme shifts.
    const double Dd = std::nearbyint((Rail.Origin - Wheel.Origin - Delta) / Wheel.Step);
    const auto D = static_cast<int32_t>(std::clamp(Dd, -1e9, 1e9));
    if (D < 0) First = 1 - D;
    Last = std::min(NR, NW - D);
  }
  // Wheel height found at the previous rail point, kept between calls of Gap. Neighbouring points
  // have similar heights, so it is a good starting value for the next iteration.
  double ZPrev = 0;
  // Gap of the wheel over the rail point at Y (rail height Zr): the wheel
  // coordinate L solves L - Phi zW(L) = Y' - Delta by fixed-point steps.
  auto Gap = [&](double Y, double Zr, double& L) {
    const double Yp = Y + Alpha * Zr, Zp = Zr - Alpha * Y;
    const double Target = Yp - Delta;
    L = Target + Phi * ZPrev;
    double Zw = 0;
    bool Found = false;
    for (int It = 0; It < 11; ++It) {
      Zw = Wheel.HeightAt(L);
      if (std::fabs(L - Phi * Zw - Target) <= 1e-8) {
        Found = true;
        break;
      }
      L = Phi * Zw + Target;
    }
    // Without convergence in 11 steps the roll is dropped from the lateral coordinate, and the
    // height is read again so that it belongs to this L.
    if (!Found) {
      L = Target;
      Zw = Wheel.HeightAt(L);
    }
    ZPrev = Phi * L + Zw;
    return ZPrev - Zp;
  };
  for (int32_t E = First; E <= Last; E += K) {
    const double Y = Rail.Origin + (E - 1) * Step;
    const double Zr = Limited ? Rail.Ordinates[static_cast<size_t>(E - 1)] : Rail.HeightAt(Y);
    double L = 0;
    const double G = Gap(Y, Zr, L);
    // The strict comparison keeps the first of several equal gaps, which is the one with the
    // smallest rail coordinate within this scan.
    if (G < C.Gap) {
      C.Gap = G;
      C.WheelY = L;
      C.RailY = Y;
    }
  }
  // Covers the samples that the stride skipped on both sides of the best point. With K = 2 these
  // are the offsets -2, -1, 0 and 1; offset 2 was already a point of the coarse scan.
  const double Y0 = C.RailY - K * Step;
  for (int32_t M = 0; M < 2 * K; ++M) {
    const double Y = Y0 + M * Step;
    double L = 0;
    const double G = Gap(Y, Rail.HeightAt(Y), L);
    if (G < C.Gap) {
      C.Gap = G;
      C.WheelY = L;
      C.RailY = Y;
    }
  }
  return C;
}

// Curve 0 selects the wheel, any other value the rail.
const TContactFit& FitOf(const TContactTableRow& Row, int32_t Curve, bool Tread) {
  if (Curve == 0) return Tread ? Row.WheelFitBefore : Row.WheelFitAfter;
  return Tread ? Row.RailFitBefore : Row.RailFitAfter;
}

// 1-based index N((h - x)/c - 0.5) + 2, at least 2.
int32_t SampleIndex(double H, double X, double C) {
  const double I = std::nearbyint((H - X) / C - 0.5) + 2;
  return static_cast<int32_t>(std::clamp(I, 2.0, 1e9));
}

// Linear between samples I - 1 and I, and extrapolating when X lies outside them. Needs 2 <= I <=
// number of samples. In the example above the weight of sample 4 is (0.07 - 0.002 - 0.0676) /
// 0.001 = 0.4.
double Tabulated(const TContactFit& F, double H, double X, double C, int32_t I) {
  const auto V = [&](int32_t K) {
    return static_cast<double>(F.Samples[static_cast<size_t>(K - 1)]);
  };
  return V(I - 1) + (V(I) - V(I - 1)) * (H - (I - 2) * C - X) / C;
}

// A fitted branch has a Count but no samples, so its result here is 0.
int32_t SampleCount(const TContactFit& F) {
  return std::min(F.Count, static_cast<int32_t>(F.Samples.size()));
}
}  // namespace

// Without a track or a vehicle with wheels, the defaults of the record stay in force.
TContactSearch CurrentContactSearch() {
  TContactSearch S;
  if (RailTrack) {
    S.RailInclination = RailTrack->RailInclination;
    S.GaugeDelta = RailTrack->GaugeDelta;
  }
  if (RailVehicle && RailVehicle->WheelCount() > 0)
    S.WheelRadius = RailVehicle->Wheels.GetWheel(0)->WheelRadius;
  return S;
}

TProfileContact FindProfileContact(const TRWProfile& Rail, const TRWProfile& Wheel, double Delta,
                                   double Phi, double Alpha) {
  return ScanProfiles(Rail, Wheel, Delta, Phi, Alpha, false);
}

TProfileContact FindContactPoint(const TRWProfile& Rail, const TRWProfile& Wheel, double Delta,
                                 double Phi, double Alpha) {
  return ScanProfiles(Rail, Wheel, Delta, Phi, Alpha, true);
}

// The turn by Alpha is linearised (sine as Alpha, cosine as 1), which holds for small
// inclinations. The normal is not of unit length, so callers use ratios of its components.
void ContactNormal(const TRWProfile& Rail, double Alpha, double YR, std::array<double, 3>& Point,
                   std::array<double, 3>& Normal) {
  const double Z = Rail.HeightAt(YR), S = Rail.SlopeAt(YR);
  Point = {0, YR + Alpha * Z, Z - Alpha * YR};
  Normal = {0, Alpha - S, 1 + Alpha * S};
}

bool OnFlange(const TRWProfile& Rail, double Alpha, double YR) {
  std::array<double, 3> P{}, N{};
  ContactNormal(Rail, Alpha, YR, P, N);
  // With Alpha = 0.05, a rail slope of -0.5 gives 0.55 / 0.975 = 0.56 and counts as flange, while
  // -0.4 gives 0.45 / 0.98 = 0.46 and does not. Both conditions together also imply a positive
  // n_z.
  return N[1] > 0 && N[1] / N[2] > 0.5;
}

void ContactAngleTerms(const TRWProfile& Rail, double Alpha, double YR, double& Num, double& Den) {
  const double S = Rail.SlopeAt(YR);
  Num = Alpha - S;
  Den = 1 + S * Alpha;
}

// Accumulates the power sums of x and solves for the coefficients, lowest power first. A false
// result can still come with coefficients in C, namely when the system was solved but a residual
// reaches Tol.
bool FitContactSamples(int32_t D, const double* Y, int32_t M, double X0, double H, double Tol,
                       std::array<double, 12>& C) {
  C.fill(0);
  const int32_t N = D + 1;
  // Fewer samples than coefficients leave the system singular.
  if (D < 0 || D > 11 || M < N) return false;
  // Degree 11 is the highest allowed, and its matrix needs the sums of x^0 to x^22, hence 23
  // entries.
  std::array<double, 23> Pow{};
  std::array<double, 12> B{};
  for (int32_t I = 0; I < M; ++I) {
    const double X = X0 + I * H;
    double P = 1;
    for (int32_t K = 0; K <= 2 * D; ++K) {
      Pow[static_cast<size_t>(K)] += P;
      if (K <= D) B[static_cast<size_t>(K)] += Y[I] * P;
      P *= X;
    }
  }
  // Entry (i, j) of the normal matrix is the sum of x^(i+j), so the power sums fill it directly.
  // The solver takes row pointers and leaves the solution in B.
  std::array<std::array<double, 12>, 12> A{};
  std::array<double*, 12> Rows{};
  for (int32_t I = 0; I < N; ++I) {
    for (int32_t J = 0; J < N; ++J)
      A[static_cast<size_t>(I)][static_cast<size_t>(J)] = Pow[static_cast<size_t>(I + J)];
    Rows[static_cast<size_t>(I)] = A[static_cast<size_t>(I)].data();
  }
  int32_t Ok = 0;
  GaussJordanSolve(Rows.data(), B.data(), N, &Ok, SingularPivot);
  if (!Ok) return false;
  for (int32_t K = 0; K < N; ++K) {
    if (!std::isfinite(B[static_cast<size_t>(K)])) return false;
    C[static_cast<size_t>(K)] = B[static_cast<size_t>(K)];
  }
  // Checks the polynomial against the samples themselves, because a solved system says nothing
  // about how well the curve follows them.
  double Worst = 0;
  for (int32_t I = 0; I < M; ++I) {
    const double X = X0 + I * H;
    double V = 0;
    for (int32_t K = D; K >= 0; --K) V = V * X + C[static_cast<size_t>(K)];
    Worst = std::max(Worst, std::fabs(V - Y[I]));
  }
  return Worst < Tol;
}

// The coefficients are stored even when the fit misses the tolerance; TableMode tells the
// evaluator which form to use. Clearing the samples first keeps those of an earlier fit from
// surviving next to a polynomial.
void StoreContactFit(int32_t Degree, int32_t Count, const double* Samples, TContactFit& Fit,
                     double Tol, double Step, double X0) {
  Fit.Samples.clear();
  Fit.Count = Count;
  Fit.Degree = Degree;
  std::array<double, 12> C{};
  const bool Ok = FitContactSamples(Degree, Samples, Count, X0, Step, Tol, C);
  Fit.Coefficients = C;
  Fit.TableMode = Ok ? 0 : 1;
  if (!Ok) Fit.Samples.assign(Samples, Samples + std::max(Count, 0));
}

void StoreJumpSamples(int32_t Degree, int32_t Count, const double* Samples, TContactFit& Fit) {
  Fit.Samples.assign(Samples, Samples + std::max(Count, 0));
  Fit.Count = Count;
  Fit.Degree = Degree;
  Fit.TableMode = 1;
}

bool BuildContactTable(TContactTable& Table, const TRWProfile& Rail, const TRWProfile& Wheel,
                       const TContactSearch& S) {
  // Done before the profiles are checked, so a failed build does not leave the rows of an earlier
  // pair.
  for (auto& Row : Table) Row = TContactTableRow{};
  for (const TRWProfile* P : {&Rail, &Wheel}) {
    if (P->Ordinates.empty()) {
      LoggedMessageDlg(FormatText(LoadString(TextProfileNoCurve), {P->FileName}), mtError,
                       TMsgDlgButtons{mbOK});
      SetRunCode(RunCodes::StoppedByModel);
      return false;
    }
  }
  const double Alpha = S.RailInclination;
  const double Dy = std::max(DeltaY, 0.001);
  auto Find = [&](double Delta, double Phi) {
    return FindProfileContact(Rail, Wheel, Delta, Phi, Alpha);
  };
  // A large step of the rail coordinate alone is not enough, since the contact can also leap
  // within the tread; the new point must lie on the flange too.
  auto Jumped = [&](const TProfileContact& C, double Previous) {
    return C.RailY - Previous > Dy && OnFlange(Rail, Alpha, C.RailY);
  };
  // Half range: from the first jump to the flange at roll 0, with room for
  // the gauge and a margin.
  double H = 0.07;
  {
    double Delta = 0, Previous = 0;
    for (int32_t I = 0; I < 140; ++I) {
      const TProfileContact C = Find(Delta, 0);
      if (I > 0 && Jumped(C, Previous)) {
        // A first jump at -0.006 with a gauge delta of -0.003 gives 0.006 + 0.006 + 0.015 = 0.027.
        // Without a jump within 140 steps the range stays at 0.07.
        H = std::fabs(Delta) + 2 * std::fabs(S.GaugeDelta) + 0.015;
        break;
      }
      Previous = C.RailY;
      Delta -= TableStep;
    }
  }
  // The shifts run from H to one step beyond -H: H = 0.07 gives 142 values, from 0.07 to -0.071.
  const int32_t N = static_cast<int32_t>(std::lround(H / TableStep)) * 2 + 2;
  std::vector<double> WheelY(static_cast<size_t>(N)), RailY(static_cast<size_t>(N));
  double Previous = 0;
  for (int32_t K = 0; K < ContactTableRows; ++K) {
    TContactTableRow& Row = Table[static_cast<size_t>(K)];
    // The 50 rows cover rolls from -0.025 to 0.024.
    const double Phi = -0.025 + 0.001 * K;
    Row.StartShift = static_cast<float>(H);
    Row.Roll = static_cast<float>(Phi);
    Row.FlangeShift = static_cast<float>(-H);
    double Delta = H;
    int32_t J = 0;
    for (int32_t I = 1; I <= N; ++I) {
      TProfileContact C = Find(Delta, Phi);
      // The first shift of a row has no predecessor, as Previous still belongs to the row before.
      // Once a flange is found the test is off, so a row records one jump.
      if (!Row.HasFlange && I > 1 && Jumped(C, Previous)) {
        Row.HasFlange = true;
        // Back to the last shift before the jump, from where the fine steps start. Previous keeps
        // the coordinate of that shift throughout, so each fine step is compared with the same
        // reference.
        Delta += TableStep;
        C = Find(Delta, Phi);
        Row.WheelBefore = static_cast<float>(C.WheelY);
        Row.RailBefore = static_cast<float>(C.RailY);
        // Steps of 0.01 mm up to the jump; where none is met within the
        // millimetre the last point stands for it.
        for (int32_t T = 0; T < 100; ++T) {
          Delta -= 1e-5;
          C = Find(Delta, Phi);
          const bool Grew = C.RailY - Previous > Dy;
          if (Grew && OnFlange(Rail, Alpha, C.RailY)) break;
          if (!Grew) {
            Row.WheelBefore = static_cast<float>(C.WheelY);
            Row.RailBefore = static_cast<float>(C.RailY);
          }
        }
        std::array<double, 3> P{}, Nn{};
        ContactNormal(Rail, Alpha, C.RailY, P, Nn);
        // The normal's n_y / n_z is the tangent of the contact angle, here multiplied by the wheel
        // radius, plus half the wheel coordinate at the flange.
        Row.FlangeValue = static_cast<float>(S.WheelRadius * Nn[1] / Nn[2] + C.WheelY / 2);
        Row.FlangeShift = static_cast<float>(Delta);
        Row.WheelAtFlange = static_cast<float>(C.WheelY);
        Row.RailAtFlange = static_cast<float>(C.RailY);
        // The branch before the jump has to be stored now, because the samples after it overwrite
        // the same buffers from index 0. Its polynomial is in the shift itself, as the origin
        // passed is StartShift.
        StoreContactFit(3, I - 1, WheelY.data(), Row.WheelFitBefore, FitTolerance, -TableStep,
                        Row.StartShift);
        StoreContactFit(3, I - 1, RailY.data(), Row.RailFitBefore, FitTolerance, -TableStep,
                        Row.StartShift);
      }
      if (!Row.HasFlange) {
        WheelY[static_cast<size_t>(I - 1)] = C.WheelY;
        RailY[static_cast<size_t>(I - 1)] = C.RailY;
      } else {
        // The shift now continues in millimetres from the jump, off the grid of the first branch,
        // so this branch needs its own origin.
        if (J == 0) Row.FirstAfterShift = static_cast<float>(Delta);
        WheelY[static_cast<size_t>(J)] = C.WheelY;
        RailY[static_cast<size_t>(J)] = C.RailY;
        ++J;
        if (J == 25 || I == N) {
          // Origin 0 makes this polynomial one in the distance from FirstAfterShift, which the
          // evaluator subtracts. Degree 5 needs at least 6 samples; with fewer the fit fails and
          // the samples are kept.
          StoreContactFit(5, J, WheelY.data(), Row.WheelFitAfter, FitTolerance, -TableStep, 0);
          StoreContactFit(5, J, RailY.data(), Row.RailFitAfter, FitTolerance, -TableStep, 0);
        }
      }
      Previous = C.RailY;
      Delta -= TableStep;
    }
    if (!Row.HasFlange) {
      // N - 1 samples end at -H and leave out the extra shift beyond it, for H = 0.07 the 141
      // values from 0.07 to -0.07.
      StoreContactFit(10, N - 1, WheelY.data(), Row.WheelFitBefore, FitTolerance, -TableStep,
                      Row.StartShift);
      StoreContactFit(10, N - 1, RailY.data(), Row.RailFitBefore, FitTolerance, -TableStep,
                      Row.StartShift);
    }
  }
  return true;
}

bool BuildContactTable(int32_t Number, const TRWProfile& Rail, const TRWProfile& Wheel) {
  if (Number < 0) return false;
  if (static_cast<size_t>(Number) >= ContactTables.size())
    ContactTables.resize(static_cast<size_t>(Number) + 1);
  return BuildContactTable(ContactTables[static_cast<size_t>(Number)], Rail, Wheel,
                           CurrentContactSearch());
}

double EvaluateStoredCurve(const TContactTableRow& Row, int32_t Curve, double X, bool Tread) {
  const TContactFit& F = FitOf(Row, Curve, Tread);
  if (F.TableMode == 0) {
    // The tread polynomial takes the shift itself, the flange one the distance from the first
    // shift after the jump, matching the origins used when they were fitted.
    const double X0 = Tread ? 0.0 : static_cast<double>(Row.FirstAfterShift);
    const double U = X - X0;
    double V = 0;
    for (int32_t K = std::clamp(F.Degree, 0, 11); K >= 0; --K)
      V = V * U + F.Coefficients[static_cast<size_t>(K)];
    return V;
  }
  const int32_t N = SampleCount(F);
  if (N == 0) return 0;
  if (N == 1) return F.Samples[0];
  const double H = Tread ? Row.StartShift : Row.FirstAfterShift;
  int32_t I = SampleIndex(H, X, TableStep);
  // Past the last sample the recorded jump point serves as a further support, which need not lie
  // on the grid. On the tread branch, with the last sample at -0.005 and the jump at -0.0056, X =
  // -0.0053 gives D = 0.0006 and a weight of 0.0003 / 0.0006 = 0.5. When both shifts coincide the
  // jump value is returned, avoiding a division by zero.
  if (I > N && Row.HasFlange) {
    const double A = F.Samples[static_cast<size_t>(N - 1)];
    const double Jc = Curve == 0 ? (Tread ? Row.WheelBefore : Row.WheelAtFlange)
                                 : (Tread ? Row.RailBefore : Row.RailAtFlange);
    const double S = Row.FlangeShift;
    const double D = H - (N - 1) * TableStep - S;
    return D == 0 ? Jc : A + (Jc - A) * (D + (S - X)) / D;
  }
  I = std::min(I, N);
  return Tabulated(F, H, X, TableStep, I);
}

// Reads samples alone and ignores TableMode, so a branch stored as a polynomial gives 0. Beyond
// the last sample it extrapolates from the last pair and does not use the jump point.
double EvaluateProfileCurve(const TContactTableRow& Row, int32_t Curve, double X, bool Tread) {
  const TContactFit& F = FitOf(Row, Curve, Tread);
  const int32_t N = SampleCount(F);
  if (N == 0) return 0;
  if (N == 1) return F.Samples[0];
  // Rows of a contact table leave ShiftStep at 0 and fall back to the common spacing.
  const double C = Row.ShiftStep > 0 ? Row.ShiftStep : TableStep;
  const double H = Tread ? Row.StartShift : Row.FirstAfterShift;
  const int32_t I = std::min(SampleIndex(H, X, C), N);
  return Tabulated(F, H, X, C, I);
}

void TRailProfile::BuildJumpTable(const TRWProfile& Wheel, double Roll, double Shift) {
  BuildJumpTable(Wheel, Roll, Shift, RailTrack ? RailTrack->RailInclination : 0.05);
}

void TRailProfile::BuildJumpTable(const TRWProfile& Wheel, double Roll, double Shift,
                                  double Inclination) {
  constexpr double Hs = 0.001;
  if (JumpTable.empty()) JumpTable.resize(1);
  TContactTableRow& Row = JumpTable[0];
  const double Dy = std::max(DeltaY, 0.001);
  // Rounds the shift to whole millimetres and starts 10 above it, so the 21 steps reach 10 below:
  // 0.0034 gives 0.013 down to -0.007.
  const double S0 = (std::nearbyint(Shift / Hs) + 10) * Hs;
  Row.ShiftStep = Hs;
  Row.StartShift = static_cast<float>(S0);
  Row.Roll = static_cast<float>(Roll);
  Row.FlangeShift = -0.07f;
  Row.HasFlange = false;
  double Previous = 0, Delta = S0;
  int32_t J = 0;
  std::array<double, 141> WheelY{}, RailY{};
  auto Find = [&](double D) { return FindContactPoint(*this, Wheel, D, Roll, Inclination); };
  auto Jumped = [&](const TProfileContact& C) {
    double Num = 0, Den = 1;
    ContactAngleTerms(*this, Inclination, C.RailY, Num, Den);
    return C.RailY - Previous > Dy && Num > 0 && Num / Den > 0.5;
  };
  for (int32_t I = 1; I <= 21; ++I) {
    TProfileContact C = Find(Delta);
    // Jumps are accepted at negative shifts alone, unlike in the contact table.
    if (!Row.HasFlange && I > 1 && Delta < 0 && Jumped(C)) {
      Row.HasFlange = true;
      // The jumped point stands for the flange until the bisection meets one.
      Row.WheelAtFlange = static_cast<float>(C.WheelY);
      Row.RailAtFlange = static_cast<float>(C.RailY);
      Delta += Hs;
      C = Find(Delta);
      Row.WheelBefore = static_cast<float>(C.WheelY);
      Row.RailBefore = static_cast<float>(C.RailY);
      // Hi stays on the side before the jump and Lo on the side after it. Halving 0.001 until it
      // is below 1e-5 takes 7 searches, against up to 100 for the fine steps of the contact table.
      double Hi = Delta, Lo = Delta - Hs;
      while (Hi - Lo >= 1e-5) {
        Delta = (Hi + Lo) / 2;
        C = Find(Delta);
        if (Jumped(C)) {
          Lo = Delta;
          Row.WheelAtFlange = static_cast<float>(C.WheelY);
          Row.RailAtFlange = static_cast<float>(C.RailY);
        } else {
          Hi = Delta;
          Row.WheelBefore = static_cast<float>(C.WheelY);
          Row.RailBefore = static_cast<float>(C.RailY);
        }
        Row.FlangeShift = static_cast<float>(Delta);
      }
      // The last midpoint may lie before the jump, so the first sample of the flange branch is
      // taken from the latest point that had jumped.
      C.WheelY = Row.WheelAtFlange;
      C.RailY = Row.RailAtFlange;
      // Must precede the reuse of the buffers below. The degree is merely recorded, as no fit is
      // made.
      StoreJumpSamples(3, I - 1, WheelY.data(), Row.WheelFitBefore);
      StoreJumpSamples(3, I - 1, RailY.data(), Row.RailFitBefore);
    }
    if (!Row.HasFlange) {
      WheelY[static_cast<size_t>(I - 1)] = C.WheelY;
      RailY[static_cast<size_t>(I - 1)] = C.RailY;
    } else {
      if (J == 0) Row.FirstAfterShift = static_cast<float>(Delta);
      WheelY[static_cast<size_t>(J)] = C.WheelY;
      RailY[static_cast<size_t>(J)] = C.RailY;
      ++J;
      if (I == 21) {
        StoreJumpSamples(5, J, WheelY.data(), Row.WheelFitAfter);
        StoreJumpSamples(5, J, RailY.data(), Row.RailFitAfter);
      }
    }
    Previous = C.RailY;
    Delta -= Hs;
  }
  if (!Row.HasFlange) {
    StoreJumpSamples(10, 20, WheelY.data(), Row.WheelFitBefore);
    StoreJumpSamples(10, 20, RailY.data(), Row.RailFitBefore);
  }
}
