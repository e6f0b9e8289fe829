#include "optimisation/methods/OptimizationMethod.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/Beep.h"
#include "platform/Messages.h"

double StdDeviation(const TOptDoubleArray& Values) {
  if (Values.empty()) return 0;
  double M = 0;
  for (double V : Values) M += V;
  M /= double(Values.size());
  double S = 0;
  for (double V : Values) S += (V - M) * (V - M);
  return std::sqrt(S / double(Values.size()));
}

void CopyPoint(TOptDoubleArray& Dest, const TOptDoubleArray& Source) { Dest = Source; }

bool SamePoint(const TOptDoubleArray& A, const TOptDoubleArray& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (std::fabs(A[i] - B[i]) > 1e-5) return false;
  return true;
}

TCustomOptimizationMethod::TCustomOptimizationMethod(const TOptDoubleArray* StartPoint,
                                                     const TOptDoubleArray& ASteps,
                                                     const TRestrictionArray& ARestrictions,
                                                     int32_t)
    : Steps(ASteps), Restrictions(ARestrictions) {
  if (StartPoint != nullptr) {
    ParameterCount = int32_t(StartPoint->size());
    Points.push_back(*StartPoint);
  } else {
    ParameterCount = int32_t(Steps.size());
  }
  const size_t N = size_t(ParameterCount);
  LowerBounds.assign(N, -2e11);
  UpperBounds.assign(N, 2e11);
  Ranges.assign(N, 4e11);
  for (size_t i = 0; i < N && i < Restrictions.size(); ++i) {
    if (!Restrictions[i].NoLowerBound) LowerBounds[i] = Restrictions[i].LowerBound;
    if (!Restrictions[i].NoUpperBound) UpperBounds[i] = Restrictions[i].UpperBound;
    Ranges[i] = UpperBounds[i] - LowerBounds[i];
  }
}

void TCustomOptimizationMethod::Execute() {
  Stopped = false;
  ErrorText.clear();
  SearchEnd = seNone;
  CheckEvaluations = CheckCount = 0;
  ValidEvaluationCount = 0;
  FTrialsBefore = TrialCount;
  for (int32_t i = 0; i < ParameterCount && size_t(i) < Steps.size(); ++i)
    if (!(Steps[size_t(i)] > 0)) {
      ErrorText = "The accuracy of parameter " + std::to_string(i + 1) + " must be positive.";
      Stopped = true;
      return;
    }
  Start();
}

bool TCustomOptimizationMethod::InBounds(int32_t i, double X) const {
  if (size_t(i) >= Restrictions.size()) return true;
  const TRestrictionRec& R = Restrictions[size_t(i)];
  if (!R.NoLowerBound && X < R.LowerBound) return false;
  if (!R.NoUpperBound && X > R.UpperBound) return false;
  return true;
}

bool TCustomOptimizationMethod::PointInBounds(const TOptDoubleArray& Point) const {
  for (size_t i = 0; i < Point.size(); ++i)
    if (!InBounds(int32_t(i), Point[i])) return false;
  return true;
}

void TCustomOptimizationMethod::EvaluatePoint(const TOptDoubleArray& Point, double& AValue) {
  AValue = 0;
  ++TrialCount;
  if (!PointInBounds(Point)) {
    AValue = PenaltyValue();
    return;
  }
  if (OnEvaluate) {
    OnEvaluate(Point, AValue);
    ++EvaluationCount;
    if (IsValidValue(AValue)) ++ValidEvaluationCount;
  }
}

void TCustomOptimizationMethod::EvaluateLastPoint() {
  if (Points.size() <= Values.size()) return;
  double V = 0;
  EvaluatePoint(Points.back(), V);
  Values.push_back(V);
}

void TCustomOptimizationMethod::ClampToBounds(TOptDoubleArray& Point) const {
  for (size_t i = 0; i < Point.size() && i < LowerBounds.size(); ++i)
    if (!InBounds(int32_t(i), Point[i]))
      Point[i] = Point[i] < LowerBounds[i] ? LowerBounds[i] : UpperBounds[i];
}

bool TCustomOptimizationMethod::WithinAccuracy(const TOptDoubleArray& A,
                                               const TOptDoubleArray& B) const {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size() && i < Steps.size(); ++i)
    if (!(std::fabs(A[i] - B[i]) <= Steps[i])) return false;
  return true;
}

bool TCustomOptimizationMethod::Confirms(const TOptDoubleArray& End, double FEnd) const {
  if (!WithinAccuracy(End, RestartPoint)) return false;
  const double Gain = Mode == 0 ? RestartValue - FEnd : FEnd - RestartValue;
  return !(Gain > EndCriterion);
}

// The angles follow the golden ratio's multiples modulo a right angle, so
// that successive restarts look along well separated directions.
// In units of the accuracies the quadratic is m(u) = g.u + u.H.u / 2, its
// gradient and curvatures taken from the differences of the values one unit
// along each parameter and each pair (minimising sense; in maximising mode
// the values are negated). A parameter on a bound stays where it is. The
// lowest point of m on the unit sphere is
// sought by gradient steps projected onto the sphere, from -g and from
// every axis both ways.
TOptDoubleArray TCustomOptimizationMethod::WayDown(const TOptDoubleArray& End, double FEnd,
                                                   bool Record, TOptDoubleArray* Low,
                                                   double* FLow) {
  const size_t N = End.size();
  const double Sign = Mode == 0 ? 1 : -1;
  if (Low) Low->clear();
  auto F = [&](const TOptDoubleArray& X) {
    double V = 0;
    EvaluatePoint(X, V);
    if (Record) {
      AddPoint(X);
      Values.push_back(V);
    }
    if (Low && FLow && (Low->empty() ? IsBetter(V, FEnd) : IsBetter(V, *FLow)) &&
        std::isfinite(V)) {
      *Low = X;
      *FLow = V;
    }
    return Sign * V;
  };
  const double F0 = Sign * FEnd;
  TOptDoubleArray G(N, 0.0);
  TOptDoubleMatrix H(N, TOptDoubleArray(N, 0.0));
  std::vector<bool> Free(N, false);
  // Near a bound the neighbour on that side lies on the bound, a fraction
  // of an accuracy away (A on the plus side, B on the minus side, in
  // accuracies); a parameter on a bound is only probed inward.
  TOptDoubleArray A(N, 1.0), B(N, 1.0);
  for (size_t i = 0; i < N && i < Steps.size(); ++i) {
    TOptDoubleArray P = End, M = End;
    P[i] = std::min(End[i] + Steps[i], UpperBounds[i]);
    M[i] = std::max(End[i] - Steps[i], LowerBounds[i]);
    A[i] = (P[i] - End[i]) / Steps[i];
    B[i] = (End[i] - M[i]) / Steps[i];
    if (!PointInBounds(End) || !(A[i] > 0.1) || !(B[i] > 0.1)) {
      if (A[i] > 0 && PointInBounds(P)) F(P);
      if (B[i] > 0 && PointInBounds(M)) F(M);
      continue;
    }
    const double FP = F(P) - F0, FM = F(M) - F0;
    if (!std::isfinite(FP) || !std::isfinite(FM)) continue;
    Free[i] = true;
    const double a = A[i], b = B[i];
    G[i] = (b * b * FP - a * a * FM) / (a * b * (a + b));
    H[i][i] = 2 * (b * FP + a * FM) / (a * b * (a + b));
  }
  for (size_t i = 0; i < N; ++i)
    for (size_t j = i + 1; j < N; ++j) {
      if (!Free[i] || !Free[j]) continue;
      TOptDoubleArray P = End;
      P[i] += A[i] * Steps[i];
      P[j] += A[j] * Steps[j];
      if (!PointInBounds(P)) continue;
      const double FP = F(P);
      if (!std::isfinite(FP)) continue;
      H[i][j] = H[j][i] = (FP - F0 - G[i] * A[i] - G[j] * A[j] - H[i][i] * A[i] * A[i] / 2 -
                           H[j][j] * A[j] * A[j] / 2) /
                          (A[i] * A[j]);
    }
  if (Stopped) return {};
  auto Model = [&](const TOptDoubleArray& U) {
    double M = 0;
    for (size_t i = 0; i < N; ++i) {
      M += G[i] * U[i];
      for (size_t j = 0; j < N; ++j) M += U[i] * H[i][j] * U[j] / 2;
    }
    return M;
  };
  auto Normalised = [&](TOptDoubleArray U) {
    double L = 0;
    for (size_t i = 0; i < N; ++i) {
      if (!Free[i]) U[i] = 0;
      L += U[i] * U[i];
    }
    if (!(L > 0) || !std::isfinite(L)) return TOptDoubleArray();
    for (double& u : U) u /= std::sqrt(L);
    return U;
  };
  double Scale = 0;  // the step of the projected gradient: 1 / the largest curvature
  for (size_t i = 0; i < N; ++i)
    for (size_t j = 0; j < N; ++j) Scale += std::fabs(H[i][j]);
  Scale = Scale > 0 ? 1 / Scale : 1;
  TOptDoubleMatrix Starts;
  TOptDoubleArray Down(N);
  for (size_t i = 0; i < N; ++i) Down[i] = -G[i];
  Starts.push_back(Down);
  for (size_t i = 0; i < N; ++i)
    for (double S : {1.0, -1.0}) {
      TOptDoubleArray U(N, 0.0);
      U[i] = S;
      Starts.push_back(U);
    }
  TOptDoubleArray Best;
  double BestM = 0;
  for (const TOptDoubleArray& S : Starts) {
    TOptDoubleArray U = Normalised(S);
    if (U.empty()) continue;
    for (int k = 0; k < 200; ++k) {
      TOptDoubleArray V = U;
      for (size_t i = 0; i < N; ++i) {
        double D = G[i];
        for (size_t j = 0; j < N; ++j) D += H[i][j] * U[j];
        V[i] -= Scale * D;
      }
      V = Normalised(V);
      if (V.empty()) break;
      U = V;
    }
    const double M = Model(U);
    if (M < BestM) BestM = M, Best = U;
  }
  if (Best.empty()) return {};
  for (size_t i = 0; i < N; ++i) Best[i] *= Steps[i];
  return Best;
}

// A step counts as a fall only when it gains more than the end criterion
// scaled to the step's length L in accuracies (at least 1): E (L / 1000)^2.
// A way down that would fall by the end criterion within a thousand
// accuracies is seen from its first step, also where it falls as a parabola
// from a saddle (a step of the accuracy gains its square only); the
// rounding of the values along a flat floor is no way down.
TCustomOptimizationMethod::TDescent TCustomOptimizationMethod::DescendFrom(TOptDoubleArray& X,
                                                                           double& FX,
                                                                           TOptDoubleArray& Lead,
                                                                           bool Record) {
  const int32_t Before = EvaluationCount;
  ++CheckCount;
  auto Done = [&](TDescent D) {
    CheckEvaluations += EvaluationCount - Before;
    return D;
  };
  const size_t N = X.size();
  const double Sign = Mode == 0 ? 1 : -1;
  const double F0 = FX;
  auto Falls = [&](double F, const TOptDoubleArray& P) {
    double L2 = 0;
    for (size_t i = 0; i < N; ++i) L2 += std::pow((P[i] - X[i]) / Steps[i], 2);
    const double MinFall = std::max(EndCriterion * 1e-6 * std::max(L2, 1.0), 1e-12 * std::fabs(FX));
    return std::isfinite(F) && Sign * (FX - F) > MinFall;
  };
  auto Evaluate = [&](const TOptDoubleArray& P, double& V) {
    EvaluatePoint(P, V);
    if (Record) {
      AddPoint(P);
      Values.push_back(V);
    }
  };
  Lead.clear();
  TOptDoubleArray Line;
  for (int32_t Step = 0;; ++Step) {
    if (Stopped || TrialLimitReached()) return Done(dsInterrupted);
    if (Sign * (F0 - FX) > EndCriterion || Step >= DescentStepLimit) return Done(dsFalls);
    if (!Line.empty()) {
      TOptDoubleArray P = X;
      for (size_t i = 0; i < N; ++i) P[i] += Line[i];
      ClampToBounds(P);
      if (P != X) {
        double FP = 0;
        Evaluate(P, FP);
        if (Falls(FP, P)) {
          X = P, FX = FP, Lead = Line;
          for (double& l : Line) l *= 2;
          continue;
        }
      }
    }
    TOptDoubleArray Low;
    double FLow = FX;
    const TOptDoubleArray D = WayDown(X, FX, Record, &Low, &FLow);
    if (Stopped || TrialLimitReached()) return Done(dsInterrupted);
    TOptDoubleArray Best;
    double FBest = FX;
    if (!Low.empty() && Falls(FLow, Low)) Best = Low, FBest = FLow;
    if (!D.empty()) {
      TOptDoubleArray P = X;
      for (size_t i = 0; i < N; ++i) P[i] += D[i];
      ClampToBounds(P);
      if (P != X) {
        double FP = 0;
        Evaluate(P, FP);
        if (Falls(FP, P) && (Best.empty() || IsBetter(FP, FBest))) Best = P, FBest = FP;
      }
    }
    if (Best.empty()) return Done(dsOptimum);
    Line.assign(N, 0.0);
    for (size_t i = 0; i < N; ++i) Line[i] = Best[i] - X[i];
    Lead = Line;
    X = Best, FX = FBest;
  }
}

TOptDoubleMatrix TCustomOptimizationMethod::TurnedAxes(int32_t Turn,
                                                       const TOptDoubleArray& Lead) const {
  const size_t N = size_t(ParameterCount);
  TOptDoubleMatrix Axes(N, TOptDoubleArray(N, 0.0));
  for (size_t i = 0; i < N; ++i) Axes[i][i] = 1;
  if (Turn == 0) return Axes;
  double Fraction = std::fmod(0.6180339887498949 * Turn, 1.0);
  for (size_t j = 0; j + 1 < N; ++j) {
    const double Angle = Fraction * std::numbers::pi / 2;
    const double C = std::cos(Angle), S = std::sin(Angle);
    for (TOptDoubleArray& D : Axes) {
      const double A = D[j], B = D[j + 1];
      D[j] = C * A - S * B;
      D[j + 1] = S * A + C * B;
    }
    Fraction = std::fmod(Fraction + 0.6180339887498949, 1.0);
  }
  if (Lead.size() != N) return Axes;
  TOptDoubleArray First(N);
  for (size_t i = 0; i < N; ++i) First[i] = Lead[i] / Steps[i];
  // Gram-Schmidt from the lead; a turned axis that adds too little to the
  // directions made so far is left out (one of them always is).
  TOptDoubleMatrix Made;
  auto Take = [&Made](TOptDoubleArray D) {
    for (const TOptDoubleArray& M : Made) {
      double P = 0;
      for (size_t i = 0; i < D.size(); ++i) P += D[i] * M[i];
      for (size_t i = 0; i < D.size(); ++i) D[i] -= P * M[i];
    }
    double L = 0;
    for (double d : D) L += d * d;
    L = std::sqrt(L);
    if (!(L > 1e-3)) return;
    for (double& d : D) d /= L;
    Made.push_back(D);
  };
  Take(First);
  if (Made.empty()) return Axes;
  for (const TOptDoubleArray& A : Axes)
    if (Made.size() < N) Take(A);
  return Made.size() == N ? Made : Axes;
}

// ---------------------------------------------------------------------------
// Hooke-Jeeves

THookJeevesMethod::THookJeevesMethod(const TOptDoubleArray* StartPoint,
                                     const TOptDoubleArray& ASteps,
                                     const TRestrictionArray& ARestrictions, int32_t PointCount)
    : TCustomOptimizationMethod(StartPoint, ASteps, ARestrictions, PointCount) {
  CurrentSteps.resize(Steps.size());
  for (size_t i = 0; i < Steps.size(); ++i) CurrentSteps[i] = 10 * Steps[i];
}

bool THookJeevesMethod::IsConverged() {
  for (size_t i = 0; i < CurrentSteps.size(); ++i)
    if (CurrentSteps[i] / 0.5 > Steps[i]) return false;
  if (!UseStdDeviation) return true;
  const size_t Need = size_t(ParameterCount) + 1;
  TOptDoubleArray Recent;
  for (size_t k = Values.size(); k-- > 0 && Recent.size() < Need;)
    if (std::fabs(Values[k]) < 1e20) Recent.push_back(Values[k]);
  if (Recent.size() < Need) return false;
  return StdDeviation(Recent) < EndCriterion;
}

void THookJeevesMethod::Start() {
  EvaluateLastPoint();
  if (!Points.empty() && !Values.empty()) AddBasePoint(Points[0], Values[0]);
}

const TOptDoubleArray& THookJeevesMethod::BestPoint() {
  ResultPoint = BasePoints.empty() ? TOptDoubleArray() : BasePoints.back();
  return ResultPoint;
}

void THookJeevesMethod::Execute() {
  TCustomOptimizationMethod::Execute();
  if (!Stopped && !BasePoints.empty()) Search();
  FinishSearch();
}

void THookJeevesMethod::AddBasePoint(const TOptDoubleArray& Point, double AValue) {
  BasePoints.push_back(Point);
  BaseValues.push_back(AValue);
  if (OnNewPoint) OnNewPoint(Point, AValue);
}

void THookJeevesMethod::ReduceSteps() {
  for (double& S : CurrentSteps) S *= 0.5;
}

double THookJeevesMethod::Probe(const TOptDoubleArray& X) {
  AddPoint(X);
  EvaluateLastPoint();
  return Values.back();
}

// The plain search: both sides of every parameter, then one pattern point.
void THookJeevesMethod::Search() {
  while (!IsConverged() && !Stopped) {
    TOptDoubleArray B = BasePoints.back();
    double FB = LastBaseValue();
    for (size_t i = 0; i < B.size() && !Stopped; ++i) {
      TOptDoubleArray X = B;
      X[i] = B[i] + CurrentSteps[i];
      double V = Probe(X);
      if (IsBetter(V, FB)) {
        B = X, FB = V;
        continue;
      }
      if (Stopped) break;
      X[i] = B[i] - CurrentSteps[i];
      V = Probe(X);
      if (IsBetter(V, FB)) B = X, FB = V;
    }
    if (SamePoint(BasePoints.back(), B)) {
      ReduceSteps();
      continue;
    }
    const TOptDoubleArray Prev = BasePoints.back();
    AddBasePoint(B, FB);
    TOptDoubleArray X = B;
    for (size_t i = 0; i < X.size(); ++i) X[i] += B[i] - Prev[i];
    const double V = Probe(X);
    if (IsBetter(V, LastBaseValue())) AddBasePoint(X, V);
  }
}

THookJeevesMethod_Modification1::THookJeevesMethod_Modification1(
    const TOptDoubleArray* StartPoint, const TOptDoubleArray& ASteps,
    const TRestrictionArray& ARestrictions, int32_t PointCount)
    : THookJeevesMethod(StartPoint, ASteps, ARestrictions, PointCount) {
  Directions.assign(size_t(ParameterCount), 1.0);
}

void THookJeevesMethod_Modification1::Explore(TOptDoubleArray& B, double& FB) {
  ExploreAround(BasePoints.back(), LastBaseValue(), B, FB);
}

void THookJeevesMethod_Modification1::ExploreAround(const TOptDoubleArray& Centre, double FCentre,
                                                    TOptDoubleArray& B, double& FB) {
  B = Centre;
  FB = FCentre;
  for (size_t i = 0; i < B.size(); ++i) {
    TOptDoubleArray X = B;
    MoveAlong(X, i, 1);
    double V = Probe(X);
    if (Stopped) return;
    if (IsBetter(V, FB)) {
      B = X, FB = V;
      continue;
    }
    MoveAlong(X, i, -2);
    V = Probe(X);
    if (Stopped) return;
    if (IsBetter(V, FB)) {
      B = X, FB = V;
      Directions[i] = -Directions[i];
    }
  }
}

void THookJeevesMethod_Modification1::MoveAlong(TOptDoubleArray& X, size_t i, double Factor) const {
  if (Pattern.empty()) {
    X[i] += Factor * CurrentSteps[i] * Directions[i];
    return;
  }
  const double Level = Factor * CurrentSteps[i] / Steps[i] * Directions[i];
  for (size_t j = 0; j < X.size(); ++j) X[j] += Level * Pattern[i][j] * Steps[j];
}

bool THookJeevesMethod_Modification1::ExploreMoves(TOptDoubleArray& B, double& FB) {
  Explore(B, FB);
  if (!SamePoint(BasePoints.back(), B)) return true;
  ReduceSteps();
  return false;
}

void THookJeevesMethod_Modification1::Search() {
  while (!IsConverged() && !Stopped) {
    TOptDoubleArray B;
    double FB = 0;
    if (!ExploreMoves(B, FB)) continue;
    const TOptDoubleArray Prev = BasePoints.back();
    AddBasePoint(B, FB);
    PatternMove(Prev);
  }
}

void THookJeevesMethod_Modification1::PatternMove(const TOptDoubleArray& Prev) {
  const TOptDoubleArray& B = BasePoints.back();
  TOptDoubleArray X = B;
  for (size_t i = 0; i < X.size(); ++i) X[i] += B[i] - Prev[i];
  const double V = Probe(X);
  if (IsBetter(V, LastBaseValue())) AddBasePoint(X, V);
}

// The classical pattern search: after an exploration that moves the base,
// the pattern point repeats the move and the exploration runs around it; the
// pattern is kept, and the next pattern point steps from the result, only
// when that exploration improves on the base. Otherwise the search explores
// around the base again, and the steps shrink only when that fails too.
void THookJeevesMethod_Modification2::PatternSearch() {
  while (!IsConverged() && !Stopped && !TrialLimitReached()) {
    TOptDoubleArray B;
    double FB = 0;
    if (!ExploreMoves(B, FB)) continue;
    for (;;) {
      const TOptDoubleArray Prev = BasePoints.back();
      AddBasePoint(B, FB);
      TOptDoubleArray P = B;
      for (size_t i = 0; i < P.size(); ++i) P[i] += B[i] - Prev[i];
      const double FP = Probe(P);
      if (Stopped || TrialLimitReached()) return;
      ExploreAround(P, FP, B, FB);
      // A pattern that leads back to the base (rounding can make that look
      // better) is no progress either.
      if (Stopped || !IsBetter(FB, LastBaseValue()) || SamePoint(B, BasePoints.back())) break;
    }
  }
}

// Steps along the parameters settle wherever no move along an axis
// improves, which on a narrow valley across the axes is a slope, and on a
// saddle as well: the end is confirmed by the search from there with its
// initial steps along turned directions, and accepted once such a restart
// ends within the accuracy of where it began.
// A confirmed end is then checked by the descent from it (DescendFrom); a
// descent that falls by more than the end criterion goes on as a restart
// from where it got to, along its last move.
void THookJeevesMethod_Modification2::Search() {
  RestartCount = 0;
  SearchEnd = seNone;
  for (;;) {
    PatternSearch();
    if (Stopped || TrialLimitReached() || !IsConverged() || BasePoints.empty()) {
      SearchEnd = InterruptedEnd(seIterationLimit);
      return;
    }
    TOptDoubleArray End = BasePoints.back();
    double FEnd = LastBaseValue();
    TOptDoubleArray Lead;
    if (RestartCount > 0 && Confirms(End, FEnd)) {
      const TDescent D = DescendFrom(End, FEnd, Lead, true);
      if (IsBetter(FEnd, LastBaseValue())) AddBasePoint(End, FEnd);
      if (D != dsFalls) {
        SearchEnd = D == dsOptimum ? seOptimum : InterruptedEnd(seIterationLimit);
        return;
      }
    }
    if (RestartCount == RestartLimit) {
      SearchEnd = seRestartLimit;
      return;
    }
    RestartPoint = End;
    RestartValue = FEnd;
    Pattern = TurnedAxes(++RestartCount, Lead.empty() ? WayDown(End, FEnd, true) : Lead);
    for (size_t i = 0; i < CurrentSteps.size(); ++i) CurrentSteps[i] = 10 * Steps[i];
    Directions.assign(Directions.size(), 1.0);
  }
}

// ---------------------------------------------------------------------------
// Nelder-Mead

TNelderMeadMethod::TNelderMeadMethod(const TOptDoubleArray* StartPoint,
                                     const TOptDoubleArray& ASteps,
                                     const TRestrictionArray& ARestrictions, int32_t PointCount)
    : TCustomOptimizationMethod(StartPoint, ASteps, ARestrictions, PointCount) {}

void TNelderMeadMethod::InitSimplex() {
  const size_t N = size_t(ParameterCount);
  VertexCount = ParameterCount + 1;
  Order.assign(N + 1, 0);
  Vertices.assign(N + 1, TOptDoubleArray(N, 0.0));
  VertexValues.assign(N + 1, 0.0);
  if (!Points.empty()) Vertices[0] = Points[0];
  for (size_t i = 0; i < N; ++i) {
    Vertices[i + 1] = Vertices[0];
    Vertices[i + 1][i] += 10 * Steps[i];
  }
}

void TNelderMeadMethod::Start() {
  for (size_t k = 0; k < Vertices.size(); ++k) {
    if (Stopped) return;
    EvaluatePoint(Vertices[k], VertexValues[k]);
  }
  // Vertex 0 is the start point: its value belongs to the first entry of
  // the history, so the values stay beside their points.
  if (Points.size() > Values.size() && !Vertices.empty()) Values.push_back(VertexValues[0]);
}

void TNelderMeadMethod::Execute() {
  if (Vertices.empty()) InitSimplex();  // made without Create
  TCustomOptimizationMethod::Execute();
  if (!Stopped) Search();
  FinishSearch();
}

void TNelderMeadMethod::SortVertices(TOptIntegerArray& AOrder) const {
  const size_t M = VertexValues.size();
  TOptDoubleArray Work = VertexValues;
  AOrder.resize(M);
  for (size_t i = 0; i < M; ++i) AOrder[i] = int32_t(i);
  for (size_t Pass = 0; Pass < M; ++Pass)
    for (size_t j = 0; j + 1 < M; ++j)
      if (IsBetter(Work[j + 1], Work[j])) {
        std::swap(Work[j], Work[j + 1]);
        std::swap(AOrder[j], AOrder[j + 1]);
      }
}

void TNelderMeadMethod::ReplaceWorst(const TOptDoubleArray& Point, double AValue) {
  const size_t W = size_t(Order.back());
  Vertices[W] = Point;
  VertexValues[W] = AValue;
  if (OnNewPoint) OnNewPoint(Point, AValue);
}

int32_t TNelderMeadMethod::BestIndex() const {
  int32_t B = 0;
  for (size_t i = 1; i < VertexValues.size(); ++i)
    if (IsBetter(VertexValues[i], VertexValues[size_t(B)])) B = int32_t(i);
  return B;
}

double TNelderMeadMethod::BestValue() {
  return VertexValues.empty() ? 0 : VertexValues[size_t(BestIndex())];
}

const TOptDoubleArray& TNelderMeadMethod::BestPoint() {
  ResultPoint.assign(size_t(ParameterCount), 0.0);
  if (!Vertices.empty()) ResultPoint = Vertices[size_t(BestIndex())];
  return ResultPoint;
}

bool TNelderMeadMethod::IsConverged() {
  if (!(StdDeviation(VertexValues) < EndCriterion)) return false;
  if (!UseParameterCoincidence) return true;
  const size_t N = size_t(ParameterCount);
  TOptDoubleArray C(N, 0.0);
  for (const TOptDoubleArray& V : Vertices)
    for (size_t i = 0; i < N; ++i) C[i] += V[i];
  for (double& c : C) c /= double(Vertices.size());
  for (const TOptDoubleArray& V : Vertices)
    for (size_t i = 0; i < N; ++i)
      if (!(std::fabs(V[i] - C[i]) <= 2 * Steps[i])) return false;
  return true;
}

double TNelderMeadMethod::Probe(const TOptDoubleArray& X) {
  AddPoint(X);
  EvaluateLastPoint();
  return Values.back();
}

TOptDoubleArray TNelderMeadMethod::CentroidWithoutWorst() const {
  const size_t N = size_t(ParameterCount);
  const size_t M = Order.size();
  TOptDoubleArray C(N, 0.0);
  for (size_t j = 0; j + 1 < M; ++j)
    for (size_t i = 0; i < N; ++i) C[i] += Vertices[size_t(Order[j])][i];
  for (double& c : C) c /= double(M - 1);
  return C;
}

void TNelderMeadMethod::Shrink() {
  const size_t Best = size_t(Order[0]);
  for (size_t k = 0; k < Vertices.size(); ++k) {
    if (k == Best) continue;
    if (Stopped) return;
    for (size_t i = 0; i < Vertices[k].size(); ++i)
      Vertices[k][i] = Vertices[Best][i] + Contraction * (Vertices[k][i] - Vertices[Best][i]);
    VertexValues[k] = Probe(Vertices[k]);
    if (OnNewPoint) OnNewPoint(Vertices[k], VertexValues[k]);
  }
}

// With the parameter test the end of a search is checked by a fresh simplex
// around its best vertex (as the first one, each vertex 10 steps along one
// parameter, backwards where forwards leaves the bounds): the search ends
// when that simplex settles within the accuracy of where it began. A simplex
// that has flattened against a bound, or collapsed on a slope, settles
// elsewhere and the search goes on from there, RestartLimit times at most.
// A confirmed end is then checked by the descent from it (DescendFrom): the
// search ends there only when the descent stays within the end criterion,
// and goes on from where a falling descent got to. Without the parameter
// test the values' agreement ends the search unchecked (seUnconfirmed).
void TNelderMeadMethod::Search() {
  RestartCount = 0;
  SearchEnd = seNone;
  for (;;) {
    if (!SimplexSearch() || TrialLimitReached()) {
      SearchEnd = InterruptedEnd(seIterationLimit);
      return;
    }
    if (!UseParameterCoincidence) {
      SearchEnd = seUnconfirmed;
      return;
    }
    const size_t Best = size_t(BestIndex());
    TOptDoubleArray B = Vertices[Best];
    double FB = VertexValues[Best];
    TOptDoubleArray Lead;
    if (Restarted && Confirms(B, FB)) {
      const TDescent D = DescendFrom(B, FB, Lead, true);
      if (IsBetter(FB, VertexValues[Best])) {
        Vertices[Best] = B;
        VertexValues[Best] = FB;
        if (OnNewPoint) OnNewPoint(B, FB);
      }
      if (D != dsFalls) {
        SearchEnd = D == dsOptimum ? seOptimum : InterruptedEnd(seIterationLimit);
        return;
      }
    }
    if (RestartCount == RestartLimit) {
      SearchEnd = seRestartLimit;
      return;
    }
    ++RestartCount;
    Restarted = true;
    RestartPoint = B;
    RestartValue = FB;
    Vertices[0] = B;
    VertexValues[0] = FB;
    RestartLead = Lead.empty() ? WayDown(B, FB, true) : Lead;
    RestartAround(B);
  }
}

// Along the axes, or with a way down from B, along the axes turned to lead
// with it (10 steps each, clamped to the bounds).
void TNelderMeadMethod::RestartAround(const TOptDoubleArray& B) {
  if (!RestartLead.empty()) {
    const TOptDoubleMatrix Axes = TurnedAxes(RestartCount, RestartLead);
    for (size_t k = 0; k < B.size(); ++k) {
      if (Stopped) return;
      TOptDoubleArray V = B;
      for (size_t i = 0; i < V.size(); ++i) V[i] += 10 * Axes[k][i] * Steps[i];
      ClampToBounds(V);
      Vertices[k + 1] = V;
      VertexValues[k + 1] = Probe(V);
    }
    return;
  }
  for (size_t i = 0; i < B.size(); ++i) {
    if (Stopped) return;
    TOptDoubleArray V = B;
    V[i] += 10 * Steps[i];
    if (!InBounds(int32_t(i), V[i]) && InBounds(int32_t(i), B[i] - 10 * Steps[i]))
      V[i] = B[i] - 10 * Steps[i];
    Vertices[i + 1] = V;
    VertexValues[i + 1] = Probe(V);
  }
}

// Every trial point is clamped to the bounds, so a simplex that meets a bound
// slides along it instead of scoring the penalty there and contracting away
// from an optimum on the bound. A contraction that is worse than the point it
// should improve (the reflection outside, the worst vertex inside) shrinks
// the whole simplex toward its best vertex instead of being adopted.
bool TNelderMeadMethod::SimplexSearch() {
  const size_t N = size_t(ParameterCount);
  const size_t M = Vertices.size();
  if (M < 2) return false;
  auto Combine = [this, N](double A, const TOptDoubleArray& P, double B, const TOptDoubleArray& Q) {
    TOptDoubleArray X(N);
    for (size_t i = 0; i < N; ++i) X[i] = A * P[i] + B * Q[i];
    ClampToBounds(X);
    return X;
  };
  for (;;) {
    if (Stopped || TrialLimitReached()) return false;
    SortVertices(Order);
    const TOptDoubleArray W = Vertices[size_t(Order[M - 1])];
    const double FBest = VertexValues[size_t(Order[0])];
    const double FSecondWorst = VertexValues[size_t(Order[M - 2])];
    const double FWorst = VertexValues[size_t(Order[M - 1])];
    const TOptDoubleArray C = CentroidWithoutWorst();
    Probe(C);  // recorded for the history only
    const TOptDoubleArray R = Combine(1 + Reflection, C, -Reflection, W);
    const double FR = Probe(R);
    if (IsBetter(FR, FBest)) {
      const TOptDoubleArray E = Combine(Expansion, R, 1 - Expansion, C);
      const double FE = Probe(E);
      if (IsBetter(FE, FBest))
        ReplaceWorst(E, FE);
      else
        ReplaceWorst(R, FR);
    } else if (IsBetter(FR, FSecondWorst)) {
      ReplaceWorst(R, FR);
    } else {
      // Outside contraction when the reflection beats the worst vertex,
      // inside otherwise.
      const bool Outside = IsBetter(FR, FWorst);
      const double Beta = Outside ? 1 + Contraction : 1 - Contraction;
      const TOptDoubleArray K = Combine(1 - Beta, W, Beta, C);
      const double FK = Probe(K);
      if (Outside ? !IsBetter(FR, FK) : IsBetter(FK, FWorst))
        ReplaceWorst(K, FK);
      else
        Shrink();
    }
    if (IsConverged()) return true;
  }
}

// ---------------------------------------------------------------------------
// Complex

TComplexMethod::TComplexMethod(const TOptDoubleArray* StartPoint, const TOptDoubleArray& ASteps,
                               const TRestrictionArray& ARestrictions, int32_t PointCount,
                               int64_t Seed)
    : TNelderMeadMethod(StartPoint, ASteps, ARestrictions, PointCount) {
  VertexCount = PointCount;
  Reflection = 1.3;
  if (Seed >= 0) {
    RandSeed = uint32_t(Seed);
  } else {
    using namespace std::chrono;
    const auto Now = system_clock::now().time_since_epoch();
    RandSeed = uint32_t(duration_cast<milliseconds>(Now).count() % 86400000);
  }
}

double TComplexMethod::NextRandom() {
  FRandState = FRandState * 134775813u + 1u;
  return double(FRandState) / 4294967296.0;
}

void TComplexMethod::InitSimplex() {
  const size_t N = size_t(ParameterCount);
  if (VertexCount <= 0) VertexCount = ParameterCount + 2;
  const size_t M = size_t(VertexCount);
  Order.assign(M, 0);
  Vertices.assign(M, TOptDoubleArray(N, 0.0));
  VertexValues.assign(M, 0.0);
  if (!Points.empty()) Vertices[0] = Points[0];
  FRandState = RandSeed;
  for (size_t k = 1; k < M; ++k)
    for (size_t i = 0; i < N; ++i) Vertices[k][i] = LowerBounds[i] + NextRandom() * Ranges[i];
}

void TComplexMethod::Search() {
  IterationCount = 0;
  TNelderMeadMethod::Search();
}

// The other points of the fresh complex are drawn within ten steps of the
// best point on either side, inside the bounds.
void TComplexMethod::RestartAround(const TOptDoubleArray& B) {
  for (size_t k = 1; k < Vertices.size(); ++k) {
    if (Stopped) return;
    TOptDoubleArray V = B;
    // Ten steps down the way from B, when there is one, is the first point.
    if (k == 1 && !RestartLead.empty())
      for (size_t i = 0; i < V.size(); ++i) V[i] += 10 * RestartLead[i];
    else
      for (size_t i = 0; i < V.size(); ++i) V[i] += (2 * NextRandom() - 1) * 10 * Steps[i];
    ClampToBounds(V);
    Vertices[k] = V;
    VertexValues[k] = Probe(V);
  }
}

bool TComplexMethod::SimplexSearch() {
  const size_t N = size_t(ParameterCount);
  const size_t M = Vertices.size();
  if (M < 2) return false;
  auto CountUp = [this] {
    if (++IterationCount <= 500) return true;
    SystemBeep();
    return false;
  };
  auto TowardCentroid = [N](TOptDoubleArray& P, const TOptDoubleArray& C) {
    for (size_t i = 0; i < N; ++i) P[i] = C[i] + 0.5 * (P[i] - C[i]);
  };
  while (!IsConverged()) {
    if (Stopped || TrialLimitReached() || !CountUp()) return false;
    SortVertices(Order);
    const TOptDoubleArray& W = Vertices[size_t(Order[M - 1])];
    const TOptDoubleArray C = CentroidWithoutWorst();
    TOptDoubleArray P(N);
    for (size_t i = 0; i < N; ++i) P[i] = C[i] + Reflection * (C[i] - W[i]);
    // The halving reaches the bounds only when the centroid is inside them;
    // a start point outside them can pull it out, so the halving is bounded.
    for (int Halvings = 0; !PointInBounds(P); ++Halvings) {
      if (Halvings == 60) {
        ClampToBounds(P);
        break;
      }
      TowardCentroid(P, C);
    }
    double FP = Probe(P);
    if (!IsBetter(FP, VertexValues[size_t(Order[M - 2])])) {
      if (!CountUp()) return false;
      TowardCentroid(P, C);
      ClampToBounds(P);
      FP = Probe(P);
      // Still no better than the worst point: the complex shrinks toward its
      // best point instead of taking a worse one.
      if (!IsBetter(FP, VertexValues[size_t(Order[M - 1])])) {
        Shrink();
        continue;
      }
    }
    ReplaceWorst(P, FP);
  }
  return !Stopped;
}

// ---------------------------------------------------------------------------
// Powell's methods

TQuadraticPawellMethod::TQuadraticPawellMethod(const TOptDoubleArray* StartPoint,
                                               const TOptDoubleArray& ASteps,
                                               const TRestrictionArray& ARestrictions,
                                               int32_t PointCount)
    : TCustomOptimizationMethod(StartPoint, ASteps, ARestrictions, PointCount) {}

void TQuadraticPawellMethod::Execute() {
  HasResult = false;
  TCustomOptimizationMethod::Execute();
  if (!Stopped && !Values.empty()) QuadraticSearch();
  FinishSearch();
}

double TQuadraticPawellMethod::Probe(double X) {
  AddPoint({X});
  EvaluateLastPoint();
  return Values.back();
}

void TQuadraticPawellMethod::SetResult(double X, double F) {
  ResultPoint.assign(1, X);
  ResultValue = F;
  HasResult = true;
}

// The end of a parabola search is a minimum of the line only when the
// points one accuracy to either side of it are no better: a stationary
// point of the parabola can be a flat inflection of the function (x^4 - 3x^3
// at 0), where the parabolas settle although the values fall beyond it. A
// better side point becomes X1 (and F1), from which the search brackets
// anew. Sides outside the bounds are not tried.
bool TQuadraticPawellMethod::Settled(double XB, double FB) {
  const double A = Steps[0];
  const int32_t Before = EvaluationCount;
  ++CheckCount;
  struct TCounted {
    int32_t& Sum;
    const int32_t& Now;
    int32_t Before;
    ~TCounted() { Sum += Now - Before; }
  } Counted{CheckEvaluations, EvaluationCount, Before};
  double XS = XB, FS = FB;
  for (const double X : {XB - A, XB + A}) {
    if (Stopped || TrialLimitReached()) return true;
    if (!InBounds(0, X)) continue;
    ProcessMessages();
    if (Stopped) return true;
    const double F = Probe(X);
    if (IsBetter(F, FS)) XS = X, FS = F;
  }
  if (Stopped || XS == XB) return true;
  X1 = XS;
  F1 = FS;
  return false;
}

// The parabola through the three points leads to its vertex while it opens
// the way of the search (upward when minimising); a parabola that opens the
// other way has its vertex at the worst place on the line, so the search
// steps instead beyond its best point, away from the farthest of the other
// two, by that distance (the steps grow while the values keep improving).
// Every line search ends after IterationLimit parabolas, whatever the
// function.
void TQuadraticPawellMethod::QuadraticSearch() {
  const double A = Steps[0];
  const double H = StepFactor;
  X1 = Points[0][0];
  F1 = Values[0];
  ProcessMessages();
  if (Stopped) return;
  // A bracket from X1; a side point better than the end of the parabolas
  // starts a new one from there.
  for (int32_t Iteration = 0;;) {
    X2 = X1 + 0.5 * H * A;
    F2 = Probe(X2);
    ProcessMessages();
    if (Stopped) return;
    X3 = IsBetter(F2, F1) ? X1 + H * A : X1 - 0.5 * H * A;
    F3 = Probe(X3);
    for (;; ++Iteration) {
      // The best of the three; of equal values the first of 1, 2, 3.
      double XB = X1, FB = F1;
      if (IsBetter(F2, FB)) XB = X2, FB = F2;
      if (IsBetter(F3, FB)) XB = X3, FB = F3;
      if (Iteration >= IterationLimit || TrialLimitReached()) {
        SetResult(XB, FB);
        SearchEnd = InterruptedEnd(seIterationLimit);
        return;
      }
      const double D = (F2 - F1) / (X2 - X1);
      const double Q = ((F3 - F1) / (X3 - X1) - D) / (X3 - X2);
      TOptDoubleArray XM{(X1 + X2) / 2 - D / (2 * Q)};
      if (std::isinf(XM[0])) {
        // Values on a line: the sign of the vanishing curvature is chance,
        // so an infinite vertex is sent the way the values improve.
        XM[0] = std::copysign(HUGE_VAL, Mode == 0 ? -D : D);
      } else if (Mode == 0 ? Q < 0 : Q > 0) {
        const double XF = std::fabs(X1 - XB) >= std::fabs(X2 - XB)
                              ? (std::fabs(X1 - XB) >= std::fabs(X3 - XB) ? X1 : X3)
                              : (std::fabs(X2 - XB) >= std::fabs(X3 - XB) ? X2 : X3);
        XM[0] = XB + (XB - XF);
      }
      ClampToBounds(XM);
      // Three values on a line: no vertex that a bound could catch.
      if (!std::isfinite(XM[0])) {
        SetResult(XB, FB);
        SearchEnd = seUnconfirmed;
        return;
      }
      // The vertex within the accuracy of the best point ends the
      // parabolas; it is evaluated unless it is that point within a
      // hundredth of the accuracy, and the better of the two is the end: the
      // line's minimum to a fraction of the accuracy, so that the cycles of
      // the connected directions see moves smaller than their steps. A
      // vertex that repeats one of the three points adds nothing: the best
      // point is the end.
      const bool Repeats = XM[0] == X1 || XM[0] == X2 || XM[0] == X3;
      if (Repeats || std::fabs(XB - XM[0]) < A) {
        if (!Repeats && std::fabs(XB - XM[0]) > 0.01 * A) {
          ProcessMessages();
          if (Stopped) return;
          const double FM = Probe(XM[0]);
          if (IsBetter(FM, FB)) XB = XM[0], FB = FM;
        }
        const bool AtMinimum = Settled(XB, FB);
        if (Stopped) return;
        if (!AtMinimum) break;
        SetResult(XB, FB);
        SearchEnd = InterruptedEnd(seOptimum);
        return;
      }
      ProcessMessages();
      if (Stopped) return;
      const double FM = Probe(XM[0]);
      // The worst of the three; of equal values the first of 1, 2, 3.
      double* XW = &X1;
      double* FW = &F1;
      if (IsBetter(*FW, F2)) XW = &X2, FW = &F2;
      if (IsBetter(*FW, F3)) XW = &X3, FW = &F3;
      *XW = XM[0];
      *FW = FM;
    }
  }
}

bool TPawellsConnectedDirectionMethod::IsConverged() {
  if (Points.size() < 2 || !FreshCycle) return false;
  const TOptDoubleArray& A = Points[Points.size() - 1];
  const TOptDoubleArray& B = Points[Points.size() - 2];
  for (size_t i = 0; i < A.size(); ++i)
    if (!(std::fabs(A[i] - B[i]) <= Steps[i])) return false;
  return true;
}

void TPawellsConnectedDirectionMethod::Start() {
  const size_t N = size_t(ParameterCount);
  LineSearcher = nullptr;
  TrialPoint.assign(N, 0.0);
  LineOrigin.assign(N, 0.0);
  EvaluateLastPoint();
  Directions.assign(N, TOptDoubleArray(N, 0.0));
  for (size_t i = 0; i < N; ++i) Directions[i][i] = 1;
}

void TPawellsConnectedDirectionMethod::Execute() {
  TCustomOptimizationMethod::Execute();
  if (!Stopped && !Values.empty()) ConnectedDirectionSearch();
  FinishSearch();
}

void TPawellsConnectedDirectionMethod::Stop() {
  TCustomOptimizationMethod::Stop();
  if (LineSearcher != nullptr) LineSearcher->Stop();
}

void TPawellsConnectedDirectionMethod::PointOnLine(const TOptDoubleArray& Origin,
                                                   const TOptDoubleArray& Direction, double T,
                                                   TOptDoubleArray& Point) {
  Point.resize(Origin.size());
  for (size_t i = 0; i < Origin.size(); ++i) Point[i] = Origin[i] + T * Direction[i];
}

void TPawellsConnectedDirectionMethod::LineObjective(const TOptDoubleArray& TPoint,
                                                     double& AValue) {
  PointOnLine(LineOrigin, Directions[size_t(DirectionIndex)], TPoint[0], TrialPoint);
  EvaluatePoint(TrialPoint, AValue);
}

void TPawellsConnectedDirectionMethod::LineSearch(int32_t Dir, const TOptDoubleArray& X,
                                                  TOptDoubleArray& XOut, double& F) {
  DirectionIndex = Dir;
  LineOrigin = X;
  const TOptDoubleArray D = Directions[size_t(Dir)];
  // The interval of t that keeps X + t d inside the bounds: a negative
  // component swaps which bound limits t from below and which from above.
  TRestrictionArray TLimits(1);
  TRestrictionRec& TR = TLimits[0];
  TOptDoubleArray TSteps{0.0};
  bool HaveStep = false;
  auto Lower = [&TR](double T) {
    if (TR.NoLowerBound || T > TR.LowerBound) TR.LowerBound = T;
    TR.NoLowerBound = false;
  };
  auto Upper = [&TR](double T) {
    if (TR.NoUpperBound || T < TR.UpperBound) TR.UpperBound = T;
    TR.NoUpperBound = false;
  };
  for (size_t i = 0; i < D.size(); ++i) {
    if (D[i] == 0) continue;
    const TRestrictionRec R = i < Restrictions.size() ? Restrictions[i] : TRestrictionRec{};
    if (!R.NoLowerBound) {
      const double T = (R.LowerBound - X[i]) / D[i];
      D[i] > 0 ? Lower(T) : Upper(T);
    }
    if (!R.NoUpperBound) {
      const double T = (R.UpperBound - X[i]) / D[i];
      D[i] > 0 ? Upper(T) : Lower(T);
    }
    const double S = std::fabs(Steps[i] / D[i]);
    if (!HaveStep || S < TSteps[0]) TSteps[0] = S, HaveStep = true;
  }
  const TOptDoubleArray T0{0.0};
  TQuadraticPawellMethod Searcher(&T0, TSteps, TLimits);
  Searcher.Mode = Mode;
  // The line's trial points are this search's: they share its limit.
  Searcher.TrialLimit = std::max(TrialLimit - TrialCount, 0);
  Searcher.OnEvaluate = [this](const TOptDoubleArray& P, double& V) { LineObjective(P, V); };
  LineSearcher = &Searcher;
  Searcher.Execute();
  if (!Stopped && Searcher.HasResult) {
    PointOnLine(X, D, Searcher.BestPoint()[0], XOut);
    F = Searcher.BestValue();
  }
  LineSearcher = nullptr;
}

namespace {

// |det| of the square matrix whose rows are Rows (unit vectors): the volume
// they span, 0 when they are dependent. Elimination with partial pivoting.
double SpannedVolume(TOptDoubleMatrix Rows) {
  const size_t N = Rows.size();
  double Det = 1;
  for (size_t c = 0; c < N; ++c) {
    size_t P = c;
    for (size_t r = c + 1; r < N; ++r)
      if (std::fabs(Rows[r][c]) > std::fabs(Rows[P][c])) P = r;
    if (Rows[P][c] == 0) return 0;
    std::swap(Rows[P], Rows[c]);
    Det *= Rows[c][c];
    for (size_t r = c + 1; r < N; ++r) {
      const double H = Rows[r][c] / Rows[c][c];
      for (size_t k = c; k < N; ++k) Rows[r][k] -= H * Rows[c][k];
    }
  }
  return std::fabs(Det);
}

}  // namespace

// Powell's conjugate directions. A cycle minimises along the n directions
// from its own start S; its displacement X - S becomes the last direction
// (the first one is dropped) and one more line search along it ends the
// cycle. Two minima along a direction, as the start and the end of a cycle
// are along the previous cycle's new direction, differ by a direction
// conjugate to it, so on a quadratic the search ends after n cycles. A new
// direction with almost nothing along the dropped one would leave the
// directions dependent and the search confined to a subspace: the
// directions are then reset to the unit vectors. A cycle that moves no
// coordinate by more than its step only ends the search when it began with
// the unit vectors; otherwise the directions are reset and one more cycle
// decides, so a search stalled on worn directions goes on.
void TPawellsConnectedDirectionMethod::ConnectedDirectionSearch() {
  constexpr double MinVolume = 1e-8;
  const size_t N = size_t(ParameterCount);
  TOptDoubleArray X = Points[0];
  double F = Values[0];
  auto SearchAlong = [&](size_t k) {
    TOptDoubleArray XOut = X;
    LineSearch(int32_t(k), X, XOut, F);
    X = XOut;
  };
  auto ResetDirections = [&] {
    for (size_t j = 0; j < N; ++j) {
      Directions[j].assign(N, 0.0);
      Directions[j][j] = 1;
    }
  };
  bool Fresh = true;  // the directions are the unit vectors
  RestartCount = 0;
  for (;;) {
    const TOptDoubleArray S = X;
    for (size_t k = 0; k < N && !TrialLimitReached(); ++k) {
      if (Stopped) return;
      SearchAlong(k);
    }
    if (Stopped) return;
    TOptDoubleArray D(N);
    double Len = 0;
    for (size_t i = 0; i < N; ++i) D[i] = X[i] - S[i], Len += D[i] * D[i];
    Len = std::sqrt(Len);
    FreshCycle = Fresh;
    // No displacement gives no direction: the directions stay as they are.
    if (Len > 0 && !TrialLimitReached()) {
      for (double& d : D) d /= Len;
      for (size_t j = 1; j < N; ++j) Directions[j - 1] = Directions[j];
      Directions[N - 1] = D;
      Fresh = false;
      SearchAlong(N - 1);
      if (Stopped) return;
      if (SpannedVolume(Directions) < MinVolume) ResetDirections(), Fresh = true;
    }
    AddPoint(X);
    Values.push_back(F);
    if (Points.size() == 2 || IsBetter(F, BestValueSoFar)) {
      BestValueSoFar = F;
      ResultPoint = X;
    }
    if (Stopped || TrialLimitReached()) return;
    if (IsConverged()) {
      // Line searches along the axes settle wherever none of them falls,
      // which on a narrow valley across the axes is a slope: the end is
      // confirmed by a cycle of turned directions from there, accepted once
      // such a restart ends within the accuracy of where it began, and then
      // checked by the descent from it (DescendFrom); a falling descent goes
      // on as a restart from where it got to.
      TOptDoubleArray Lead;
      if (RestartCount > 0 && Confirms(X, F)) {
        const TDescent Descent = DescendFrom(X, F, Lead, false);
        if (IsBetter(F, BestValueSoFar)) {
          BestValueSoFar = F;
          ResultPoint = X;
        }
        if (Descent != dsFalls) {
          SearchEnd = Descent == dsOptimum ? seOptimum : InterruptedEnd(seIterationLimit);
          return;
        }
      }
      if (RestartCount == RestartLimit) {
        SearchEnd = seRestartLimit;
        return;
      }
      RestartPoint = X;
      RestartValue = F;
      Directions = TurnedAxes(++RestartCount, Lead.empty() ? WayDown(X, F, false) : Lead);
      for (TOptDoubleArray& D : Directions) {
        double L = 0;
        for (size_t i = 0; i < N; ++i) D[i] *= Steps[i], L += D[i] * D[i];
        for (double& d : D) d /= std::sqrt(L);
      }
      Fresh = true;
      continue;
    }
    bool Moved = false;
    for (size_t i = 0; i < N; ++i) Moved = Moved || !(std::fabs(X[i] - S[i]) <= Steps[i]);
    if (!Moved && !Fresh) ResetDirections(), Fresh = true;
  }
}

std::unique_ptr<TCustomOptimizationMethod> CreateOptimizationMethod(
    int32_t Choice, const TOptDoubleArray& StartPoint, const TOptDoubleArray& ASteps,
    const TRestrictionArray& ARestrictions, int32_t PointCount) {
  using M = TCustomOptimizationMethod;
  switch (Choice) {
    case 0:
      return M::Create<THookJeevesMethod_Modification2>(&StartPoint, ASteps, ARestrictions);
    case 1:
      return M::Create<TNelderMeadMethod>(&StartPoint, ASteps, ARestrictions);
    case 2:
      return M::Create<TComplexMethod>(&StartPoint, ASteps, ARestrictions, PointCount);
    case 3:
      if (StartPoint.size() > 1)
        return M::Create<TPawellsConnectedDirectionMethod>(&StartPoint, ASteps, ARestrictions);
      return M::Create<TQuadraticPawellMethod>(&StartPoint, ASteps, ARestrictions);
    default:
      return nullptr;
  }
}
