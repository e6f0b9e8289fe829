#include "optimisation/methods/OptimizationMethod.h"

#include <cmath>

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
  if (!PointInBounds(Point)) {
    AValue = PenaltyValue();
    return;
  }
  if (OnEvaluate) {
    OnEvaluate(Point, AValue);
    ++EvaluationCount;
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
  if (!BasePoints.empty()) Search();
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
  B = BasePoints.back();
  FB = LastBaseValue();
  for (size_t i = 0; i < B.size(); ++i) {
    TOptDoubleArray X = B;
    X[i] = B[i] + CurrentSteps[i] * Directions[i];
    double V = Probe(X);
    if (Stopped) return;
    if (IsBetter(V, FB)) {
      B = X, FB = V;
      continue;
    }
    X[i] -= 2 * CurrentSteps[i] * Directions[i];
    V = Probe(X);
    if (Stopped) return;
    if (IsBetter(V, FB)) {
      B = X, FB = V;
      Directions[i] = -Directions[i];
    }
  }
}

void THookJeevesMethod_Modification1::Search() {
  while (!IsConverged() && !Stopped) {
    TOptDoubleArray B;
    double FB = 0;
    Explore(B, FB);
    if (SamePoint(BasePoints.back(), B)) {
      ReduceSteps();
      continue;
    }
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

void THookJeevesMethod_Modification2::PatternMove(const TOptDoubleArray& Prev) {
  const TOptDoubleArray& B = BasePoints.back();
  TOptDoubleArray D(B.size());
  for (size_t i = 0; i < D.size(); ++i) D[i] = B[i] - Prev[i];
  // Pattern moves: repeated while they improve, each step growing.
  for (int32_t k = 1;; ++k) {
    TOptDoubleArray X = BasePoints.back();
    for (size_t i = 0; i < X.size(); ++i) X[i] += D[i];
    const double V = Probe(X);
    if (Stopped) return;
    if (!IsBetter(V, LastBaseValue())) break;
    AddBasePoint(X, V);
    for (double& d : D) d *= 2.0 * (k + 1);
  }
}
