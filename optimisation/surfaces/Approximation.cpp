/*
 * Fits a second-order polynomial to one value per design point and searches it for a stationary
 * point and extrema. A caller sets the parameter count, reads the design points, passes values in
 * the same order, then evaluates or searches; the first evaluation after new values runs the fit.
 * Fitting goes from design to regression matrix to normal equations to coefficients, and
 * DesignBuilt, Fitted and StationaryDone tell which results still hold. Maxima come from a
 * recursion over the faces of the box, and minima from a second surface fitted to the negated
 * values.
 */
#include "optimisation/surfaces/Approximation.h"

#include <algorithm>
#include <cmath>

#include "foundation/DynMatrix.h"
#include "foundation/LangTable.h"

namespace {

template <class T>
std::unique_ptr<TCustomApproximation> MakeApproximation() {
  return std::make_unique<T>();
}

}  // namespace

// The result fits 32 bits up to K = 12 (479001600).
int32_t Factorial(int32_t K) {
  int32_t R = 1;
  for (int32_t i = 2; i <= K; ++i) R *= i;
  return R;
}

int32_t BinomialCoefficient(int32_t A, int32_t B) {
  // For A = 1, B = 2 this is 1 / (1 * 2) = 0.5, which rounds to 0: one parameter has no
  // interaction terms.
  const double V = double(Factorial(A)) / (double(Factorial(A - B)) * double(Factorial(B)));
  return int32_t(std::nearbyint(V));
}

// One point reached on several faces of the box is computed on each of
// them and its coordinates can differ in the last bits: points agree when
// every coordinate does within 1e-9 of its size (at least 1e-9).
bool PointInList(const TRealArray& Point, const TArrayOfRealArray& Points) {
  auto Same = [&Point](const TRealArray& P) {
    if (P.size() != Point.size()) return false;
    for (size_t j = 0; j < P.size(); ++j) {
      const double Scale = std::max({1.0, std::fabs(P[j]), std::fabs(Point[j])});
      // The negated comparison makes a NaN coordinate count as different.
      if (!(std::fabs(P[j] - Point[j]) <= 1e-9 * Scale)) return false;
    }
    return true;
  };
  return std::any_of(Points.begin(), Points.end(), Same);
}

void AppendPoint(const TRealArray& Point, TArrayOfRealArray& Points) { Points.push_back(Point); }

// ---------------------------------------------------------------------------

void TCustomApproximation::SetParameterCount(int32_t N) {
  ParamCount = N;
  DesignBuilt = false;
  Fitted = false;
}

double TCustomApproximation::Evaluate(const TRealArray&) {
  // Overrides call this first to bring the coefficients up to date, then compute their own result.
  if (!Fitted) {
    Fit();
    Fitted = true;
  }
  return 0;
}

void TCustomApproximation::SetValues(const TRealArray& AValues) {
  Values = AValues;
  // StationaryDone can stay set here: StationaryPoint refits before it looks at its cache, and the
  // fit clears the flag.
  Fitted = false;
}

const TRealArray& TCustomApproximation::DesignPoint(int32_t Index) {
  if (!DesignBuilt) BuildDesign();
  return Design[size_t(Index)];
}

void TCustomApproximation::NextFactorialPoint(const TRealArray& Source, TRealArray& Target) {
  Target = Source;
  // Turns the last +1 into -1 and resets what follows to +1, so (1, -1) gives (-1, 1). A point of
  // all -1 comes back unchanged.
  for (size_t k = Target.size(); k-- > 0;)
    if (Target[k] == 1) {
      Target[k] = -1;
      for (size_t j = k + 1; j < Target.size(); ++j) Target[j] = 1;
      return;
    }
}

// ---------------------------------------------------------------------------

TSecondOrderApproximation::TSecondOrderApproximation() {
  // A derived constructor runs later and puts its own class here, so helper surfaces get the class
  // of the object that makes them.
  PartClass = &MakeApproximation<TSecondOrderApproximation>;
}

void TSecondOrderApproximation::SetParameterCount(int32_t N) {
  TCustomApproximation::SetParameterCount(N);
  const size_t M = size_t(std::max(N, 0));
  BLinear.assign(M, 0.0);
  BSquare.assign(M, 0.0);
  BCross.assign(M, TRealArray(M, 0.0));
  StationaryDone = false;
}

int32_t TSecondOrderApproximation::DesignPointCount() const {
  if (ParamCount < 0) return 0;
  // Factorial points, two star points per parameter and the centre: 4 + 4 + 1 = 9 for two
  // parameters.
  return (1 << ParamCount) + 2 * ParamCount + 1;
}

bool TSecondOrderApproximation::HasStationaryPoint() {
  TRealArray X;
  return StationaryPoint(X);
}

void TSecondOrderApproximation::Fit() {
  if (!DesignBuilt) BuildDesign();
}

bool TSecondOrderApproximation::StationaryPoint(TRealArray& X) {
  const int32_t N = ParamCount;
  if (N <= 0) return false;
  // Called for its side effect, the fit; the value is dropped.
  if (!Fitted) Evaluate(TRealArray(size_t(N), 0.0));
  for (double B : BSquare)
    if (B == 0) return false;
  if (!StationaryDone) {
    // The gradient b_j + 2 b_jj x_j + sum over i != j of b_ij x_i = 0.
    double** M = nullptr;
    AllocMatrix(M, N, DynSquare, true);
    TRealArray Rhs(static_cast<size_t>(N));
    for (int32_t j = 0; j < N; ++j) {
      M[j][j] = 2 * BSquare[size_t(j)];
      Rhs[size_t(j)] = -BLinear[size_t(j)];
      // Only the lower triangle of BCross is read and mirrored. With b = (1, -2), squares (1, 2)
      // and interaction 3 the system is 2x + 3y = -1, 3x + 4y = 2, giving (10, -7).
      for (int32_t i = j + 1; i < N; ++i) M[i][j] = M[j][i] = BCross[size_t(i)][size_t(j)];
    }
    const bool Ok = SolveLinearSystem(N, M, Rhs.data(), 1e-12);
    // Freed before Ok is tested, so the failure path releases the matrix too.
    FreeMatrix(M, N);
    if (!Ok) return false;
    Stationary = Rhs;
    StationaryDone = true;
  }
  X = Stationary;
  return true;
}

bool TSecondOrderApproximation::StationaryPointInside(double Bound) {
  TRealArray X;
  if (!StationaryPoint(X)) return false;
  for (double V : X)
    if (!(V > -Bound && V < Bound)) return false;
  return true;
}

void TSecondOrderApproximation::FindMaxima(TArrayOfRealArray& Points) {
  FindMaximaInBox(Points, CodedBound());
}

void TSecondOrderApproximation::FindMaximaInBox(TArrayOfRealArray& Points, double A) {
  Points.clear();
  if (ParamCount == 1) {
    TRealArray S;
    const bool HasS = StationaryPoint(S);
    const double F1 = Evaluate({A}), F2 = Evaluate({-A});
    if (HasS) {
      const double F0 = Evaluate(S);
      // The stationary point may be a minimum or lie outside, so it must be inside and beat both
      // ends. For 0.4x - x^2 it is 0.2, with value 0.04 against negative values at both ends.
      if (F0 > F1 && F0 > F2 && S[0] > -A && S[0] < A) {
        Points.push_back(S);
        return;
      }
    }
    if (std::fabs(F1 - F2) <= 1e-10) {
      Points.push_back({A});
      Points.push_back({-A});
    } else {
      Points.push_back({F1 > F2 ? A : -A});
    }
    return;
  }
  if (ParamCount < 1 || PartClass == nullptr) return;
  // The faces of the box, each searched over the same half-width A (its
  // edges and, at the end of the recursion, the vertices included) by an
  // approximation of one parameter fewer fitted to this surface's values on
  // the face; a quadratic's restriction to a face is fitted exactly.
  std::unique_ptr<TCustomApproximation> Sub = PartClass();
  auto* Face = dynamic_cast<TSecondOrderApproximation*>(Sub.get());
  if (Face == nullptr) return;
  Face->SetParameterCount(ParamCount - 1);
  const int32_t SubN = Face->DesignPointCount();
  TArrayOfRealArray Candidates;
  for (int32_t O = 0; O < ParamCount; ++O)
    for (double U = -A; 1.5 * A > U; U += 2 * A) {
      auto Lift = [O, U](const TRealArray& P) {
        TRealArray X = P;
        // Puts the fixed coordinate back at position O: with O = 1 and U = -1, (0.3) becomes (0.3,
        // -1).
        X.insert(X.begin() + O, U);
        return X;
      };
      TRealArray FaceValues(static_cast<size_t>(SubN));
      for (int32_t k = 0; k < SubN; ++k)
        FaceValues[size_t(k)] = Evaluate(Lift(Face->DesignPoint(k)));
      // One Face object serves all the faces: its design stays, and new values force a refit.
      Face->SetValues(FaceValues);
      TArrayOfRealArray Found;
      // A is handed down because the face's own CodedBound differs: about 0.762 for one parameter
      // against 1 for two.
      Face->FindMaximaInBox(Found, A);
      for (const TRealArray& P : Found) AppendPoint(Lift(P), Candidates);
    }
  // A successful check has just filled Stationary. A saddle or minimum may enter the list too; the
  // comparison of values below sorts it out.
  if (StationaryPointInside(A)) AppendPoint(Stationary, Candidates);
  TRealArray CandidateValues;
  double Best = -1e11;
  for (const TRealArray& P : Candidates) {
    CandidateValues.push_back(Evaluate(P));
    if (CandidateValues.back() > Best) Best = CandidateValues.back();
  }
  for (size_t k = 0; k < Candidates.size(); ++k)
    if (std::fabs(CandidateValues[k] - Best) < 1e-10 && CandidateValues[k] > -1e11 &&
        !PointInList(Candidates[k], Points))
      AppendPoint(Candidates[k], Points);
}

void TSecondOrderApproximation::FindMinima(TArrayOfRealArray& Points) {
  Points.clear();
  if (PartClass == nullptr) return;
  std::unique_ptr<TCustomApproximation> Negated = PartClass();
  Negated->SetParameterCount(ParamCount);
  TRealArray V = Values;
  // The fit is linear in the values, so negating them negates the surface and its maxima are this
  // surface's minima. Coefficients assigned directly, without Values, play no part here.
  for (double& v : V) v = -v;
  Negated->SetValues(V);
  Negated->FindMaxima(Points);
}

void TSecondOrderApproximation::GridNodeToPoint(const TIntArray& Node, int32_t Levels,
                                                TRealArray& Point) const {
  const double A = CodedBound();
  // Dividing by Levels, not Levels - 1, leaves out the upper bound: A = 1 with 4 levels gives -1,
  // -0.5, 0 and 0.5.
  const double Step = 2 * A / Levels;
  Point.resize(Node.size());
  for (size_t j = 0; j < Node.size(); ++j) Point[j] = Node[j] * Step - A;
}

bool TSecondOrderApproximation::NextGridNode(TIntArray& Node, int32_t Levels) {
  // With 3 levels (0, 2) steps to (1, 0). The last node is left as it is.
  for (size_t k = Node.size(); k-- > 0;)
    if (Node[k] < Levels - 1) {
      ++Node[k];
      for (size_t j = k + 1; j < Node.size(); ++j) Node[j] = 0;
      return true;
    }
  return false;
}

void TSecondOrderApproximation::GridSearch(TArrayOfRealArray& Points, int32_t Levels, bool Maxima) {
  Points.clear();
  if (ParamCount <= 0 || Levels <= 0) return;
  TIntArray Node(size_t(ParamCount), 0);
  TRealArray P;
  GridNodeToPoint(Node, Levels, P);
  double Best = Evaluate(P);
  Points.push_back(P);
  while (NextGridNode(Node, Levels)) {
    GridNodeToPoint(Node, Levels, P);
    const double F = Evaluate(P);
    // A strictly better value empties the list; the equality test below then adds this node, as it
    // does for exact ties.
    if (Maxima ? F > Best : F < Best) {
      Points.clear();
      Best = F;
    }
    if (F == Best) Points.push_back(P);
  }
}

void TSecondOrderApproximation::GridMaxima(TArrayOfRealArray& Points, int32_t Levels) {
  GridSearch(Points, Levels, true);
}

void TSecondOrderApproximation::GridMinima(TArrayOfRealArray& Points, int32_t Levels) {
  GridSearch(Points, Levels, false);
}

bool TSecondOrderApproximation::Validate() {
  // Tested first because DesignPointCount gives 2, not 0, for zero parameters.
  if (ParamCount <= 0) {
    ErrorText = LoadString(20366);
    return false;
  }
  if (size_t(DesignPointCount()) != Values.size()) {
    ErrorText = LoadString(20367);
    return false;
  }
  Fit();
  return true;
}

// ---------------------------------------------------------------------------

TOCAPApproximation::TOCAPApproximation() {
  PartClass = &MakeApproximation<TOCAPApproximation>;
  Name = LoadString(20369);
}

TOCAPApproximation::~TOCAPApproximation() { FreeRegressionMatrix(); }

void TOCAPApproximation::FreeRegressionMatrix() {
  // Uses the row count stored at allocation, since ParamCount may have changed since then.
  if (Matrix != nullptr) FreeMatrix(Matrix, FMatrixRows);
  Matrix = nullptr;
  FMatrixRows = 0;
}

void TOCAPApproximation::SetParameterCount(int32_t N) {
  TSecondOrderApproximation::SetParameterCount(N);
  // Done at once because CodedBound returns Alpha, and grid nodes are placed with it before any
  // evaluation builds the design.
  ComputeStarDistance();
}

void TOCAPApproximation::ComputeStarDistance() {
  const int32_t N = ParamCount;
  const double Points = DesignPointCount();
  // Alpha makes the centred square columns orthogonal to one another, and S, the mean of x_j^2
  // over the design, makes them orthogonal to the constant column. For two parameters Alpha =
  // sqrt(sqrt(9) - 2) = 1 and S = (4 + 2) / 9 = 0.667.
  Alpha = std::sqrt(std::sqrt(std::pow(2.0, N - 2) * Points) - std::pow(2.0, N - 1));
  MeanSquare = (std::pow(2.0, N) + 2 * Alpha * Alpha) / Points;
}

void TOCAPApproximation::BuildDesign() {
  Fitted = false;
  if (DesignBuilt) return;
  ComputeStarDistance();
  const size_t N = size_t(ParamCount);
  const size_t Count = size_t(DesignPointCount());
  const size_t Factorials = size_t(1) << N;
  // Rows start at zero, so the star loop sets one coordinate per row and the last row stays the
  // centre. Values must follow this order: factorial, star pairs, centre.
  Design.assign(Count, TRealArray(N, 0.0));
  Design[0].assign(N, 1.0);
  for (size_t r = 1; r < Factorials; ++r) NextFactorialPoint(Design[r - 1], Design[r]);
  for (size_t j = 0; j < N; ++j) {
    Design[Factorials + 2 * j][j] = Alpha;
    Design[Factorials + 2 * j + 1][j] = -Alpha;
  }
  DesignBuilt = true;
}

void TOCAPApproximation::Fit() {
  TSecondOrderApproximation::Fit();
  BuildRegressionMatrix();
  SolveCoefficients();
  // Set last, because BuildDesign clears it.
  Fitted = true;
}

void TOCAPApproximation::BuildRegressionMatrix() {
  const int32_t N = ParamCount;
  const int32_t Rows = DesignPointCount();
  // Interactions, linear terms, constant and squares: 1 + 2 + 1 + 2 = 6 for two parameters.
  TermCount = BinomialCoefficient(N, 2) + N + 1 + N;
  FreeRegressionMatrix();
  AllocMatrix(Matrix, Rows, TermCount, true);
  FMatrixRows = Rows;
  for (int32_t r = 0; r < Rows; ++r) {
    const TRealArray& X = Design[size_t(r)];
    double* Row = Matrix[r];
    int32_t c = 0;
    // The column order (constant, linear, interactions, squares) must match the order in which
    // SolveCoefficients unpacks C.
    Row[c++] = 1;
    for (int32_t j = 0; j < N; ++j) Row[c++] = X[size_t(j)];
    for (int32_t i = 1; i < N; ++i)
      for (int32_t j = 0; j < i; ++j) Row[c++] = X[size_t(i)] * X[size_t(j)];
    for (int32_t j = 0; j < N; ++j) Row[c++] = X[size_t(j)] * X[size_t(j)] - MeanSquare;
  }
}

void TOCAPApproximation::SolveCoefficients() {
  const int32_t N = ParamCount;
  const int32_t Rows = FMatrixRows;
  const int32_t P = TermCount;
  // The normal equations (M^T M) b = M^T y.
  double** T = nullptr;
  double** A = nullptr;
  double* Y = nullptr;
  double* C = nullptr;
  AllocMatrix(T, P, Rows, true);
  AllocMatrix(A, P, P, true);
  AllocVector(Y, Rows, true);
  AllocVector(C, P, true);
  for (int32_t r = 0; r < Rows; ++r) {
    // Missing values count as 0 and surplus ones are ignored; Validate is where the count is
    // checked.
    Y[r] = size_t(r) < Values.size() ? Values[size_t(r)] : 0.0;
    for (int32_t c = 0; c < P; ++c) T[c][r] = Matrix[r][c];
  }
  DynMatVecMul(T, Y, C, P, Rows, nullptr, nullptr);
  DynMatMul(T, Matrix, A, P, Rows, P, nullptr, nullptr);
  // C goes in as the right-hand side and is read back as the coefficients.
  SolveLinearSystem(P, A, C);
  int32_t k = 0;
  B0 = C[k++];
  for (int32_t j = 0; j < N; ++j) BLinear[size_t(j)] = C[k++];
  for (int32_t i = 1; i < N; ++i)
    for (int32_t j = 0; j < i; ++j) BCross[size_t(i)][size_t(j)] = C[k++];
  for (int32_t j = 0; j < N; ++j) BSquare[size_t(j)] = C[k++];
  FreeMatrix(T, P);
  FreeMatrix(A, P);
  FreeVector(Y);
  FreeVector(C);
  // The cached stationary point belonged to the previous coefficients.
  StationaryDone = false;
}

double TOCAPApproximation::Evaluate(const TRealArray& X) {
  TCustomApproximation::Evaluate(X);
  const size_t N = size_t(ParamCount);
  // B0 is not the value at the origin, which is B0 - S * sum b_jj, because the squares are centred
  // by the same S as in the fit.
  double F = B0;
  for (size_t j = 0; j < N; ++j) F += BLinear[j] * X[j] + BSquare[j] * (X[j] * X[j] - MeanSquare);
  for (size_t i = 1; i < N; ++i)
    for (size_t j = 0; j < i; ++j) F += BCross[i][j] * X[i] * X[j];
  return F;
}
