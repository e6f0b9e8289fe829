/*
 * Solves dense systems in place with one shared elimination loop behind three entry points, which
 * differ in the form of the right-hand side and in the answer to a small pivot. Each pivot column
 * is cleared above and below the diagonal, so no back-substitution follows. With several
 * right-hand sides the solution must be read through the table B, whose row addresses may have
 * been exchanged.
 */
#include "sim/solvers/GaussJordan.h"

#include <cmath>
#include <utility>

namespace {

// The answer to a small pivot in column i.
enum class SmallPivot { Stop, SkipWhenRhsSmall, Regularize, RegularizeStrict };

// The right-hand side as a view over either form: one vector b, or the rows of B.
struct Rhs {
  double* b = nullptr;
  double** B = nullptr;
  int32_t m = 1;
  void Swap(int32_t i, int32_t p) const {
    if (B != nullptr)
      std::swap(B[i], B[p]);
    else
      std::swap(b[i], b[p]);
  }
  void Scale(int32_t i, double piv) const {
    if (B != nullptr)
      for (int32_t k = 0; k < m; ++k) B[i][k] /= piv;
    else
      b[i] /= piv;
  }
  void Subtract(int32_t r, int32_t i, double f) const {
    if (B != nullptr)
      for (int32_t k = 0; k < m; ++k) B[r][k] -= B[i][k] * f;
    else
      b[r] -= b[i] * f;
  }
};

void EliminateGaussJordan(double** A, const Rhs& R, int32_t n, int32_t* Ok, double Threshold,
                          SmallPivot Mode) {
  if (Ok != nullptr) *Ok = 1;
  for (int32_t i = 0; i < n; ++i) {
    int32_t p = i;
    for (int32_t r = i + 1; r < n; ++r)
      if (std::fabs(A[r][i]) > std::fabs(A[p][i])) p = r;
    if (std::fabs(A[p][i]) < Threshold) {
      if (Mode == SmallPivot::Stop) {
        if (Ok != nullptr) *Ok = 0;
        return;
      }
      // Only the modes with a single vector get this far, so R.b is not null here. Skipping swaps
      // nothing, and row i is still changed by later pivots.
      if (R.b[p] <= Threshold) continue;  // a column without load: skipped
      if (Mode != SmallPivot::Regularize) {
        if (Ok != nullptr) *Ok = 0;
        return;
      }
      // With b[i] = 5 the pivot becomes 500, and scaling makes b[i] = 0.01 before later columns
      // act on it. Setting p back to i keeps the swap below from moving the new pivot away.
      double piv = 100 * R.b[i];
      if (std::fabs(piv) < Threshold) piv = piv < 0 ? -Threshold : Threshold;
      A[i][i] = piv;
      p = i;
    }
    if (p != i) {
      std::swap(A[i], A[p]);
      R.Swap(i, p);
    }
    // Copied first, because the loop's first pass overwrites A[i][i] with 1; f below is saved for
    // the same reason.
    const double piv = A[i][i];
    for (int32_t j = i; j < n; ++j) A[i][j] /= piv;
    R.Scale(i, piv);
    for (int32_t r = 0; r < n; ++r) {
      if (r == i) continue;
      const double f = A[r][i];
      for (int32_t j = i; j < n; ++j) A[r][j] -= A[i][j] * f;
      R.Subtract(r, i, f);
    }
  }
}

}  // namespace

void GaussJordanSolveMulti(double** A, double** B, int32_t n, int32_t m, int32_t* Ok,
                           double Threshold) {
  EliminateGaussJordan(A, Rhs{nullptr, B, m}, n, Ok, Threshold, SmallPivot::Stop);
}

void GaussJordanSolve(double** A, double* b, int32_t n, int32_t* Ok, double Threshold) {
  EliminateGaussJordan(A, Rhs{b, nullptr, 1}, n, Ok, Threshold, SmallPivot::SkipWhenRhsSmall);
}

void GaussJordanSolveRegularized(double** A, double* b, int32_t n, int32_t* Ok, double Threshold,
                                 bool Strict) {
  EliminateGaussJordan(A, Rhs{b, nullptr, 1}, n, Ok, Threshold,
                       Strict ? SmallPivot::RegularizeStrict : SmallPivot::Regularize);
}
