#include "sim/solvers/MassMatrixSolvers.h"

#include <algorithm>
#include <cmath>
#include <vector>

int32_t RhsCount = 1;

namespace {

int32_t ActiveRhsCount() { return std::clamp(RhsCount, 1, 3); }

// Forward and backward substitution with a profile Cholesky factor; false
// (at once) on a tiny diagonal in the forward pass. All vectors are updated
// for a row before the next row.
bool CholeskySubstitution(double* const* L, const RhsTriple& Rhs, int32_t n, const int32_t* Profile,
                          const int32_t* ColProfile) {
  const int32_t m = ActiveRhsCount();
  if (m == 1) {
    // One vector (the step without Jacobian terms): the same operations in
    // the same order, without the loops over the vectors.
    double* b = Rhs.V[0];
    for (int32_t i = 0; i < n; ++i) {
      const double* Li = L[i];
      double s = b[i];
      for (int32_t j = Profile[i]; j < i; ++j) s -= Li[j] * b[j];
      if (std::fabs(Li[i]) < SubstitutionDiagonalMin) {
        b[i] = s;
        return false;
      }
      b[i] = s / Li[i];
    }
    for (int32_t i = n - 1; i >= 0; --i) {
      double s = b[i];
      for (int32_t k = ColProfile[i]; k > i; --k) s -= L[k][i] * b[k];
      b[i] = s / L[i][i];
    }
    return true;
  }
  for (int32_t i = 0; i < n; ++i) {
    const double* Li = L[i];
    for (int32_t r = 0; r < m; ++r) {
      double* b = Rhs.V[r];
      double s = b[i];
      for (int32_t j = Profile[i]; j < i; ++j) s -= Li[j] * b[j];
      b[i] = s;
    }
    if (std::fabs(Li[i]) < SubstitutionDiagonalMin) return false;
    for (int32_t r = 0; r < m; ++r) Rhs.V[r][i] /= Li[i];
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    for (int32_t r = 0; r < m; ++r) {
      double* b = Rhs.V[r];
      double s = b[i];
      for (int32_t k = ColProfile[i]; k > i; --k) s -= L[k][i] * b[k];
      b[i] = s / L[i][i];
    }
  }
  return true;
}

// The diagonal of column i of a Cholesky factor from its pivot x, put into
// A[i][i]: sqrt(x); 0 for a pivot at or below Min, which marks the factor
// singular and zeroes the column from the diagonal down.
inline double CholeskyDiagonal(double** A, int32_t n, int32_t i, double x, double Min,
                               int32_t& Status) {
  if (x <= Min) {
    Status = SolverStatusSingularPivot;
    for (int32_t k = i; k < n; ++k) A[k][i] = 0;
    return 0;
  }
  return A[i][i] = std::sqrt(x);
}

}  // namespace

void CholeskyFactor(double** A, int32_t n, int32_t& Status) {
  Status = SolverStatusOk;
  if (n <= 0) return;
  std::vector<int32_t> used;  // columns j < i with L[i][j] != 0
  used.reserve(n);
  for (int32_t i = 0; i < n; ++i) {
    double* Li = A[i];
    used.clear();
    double x = Li[i];
    for (int32_t j = 0; j < i; ++j)
      if (Li[j] != 0) {
        used.push_back(j);
        x -= Li[j] * Li[j];
      }
    const double d = CholeskyDiagonal(A, n, i, x, DenseCholeskyPivotMin, Status);
    if (d == 0) continue;
    for (int32_t k = i + 1; k < n; ++k) {
      double* Lk = A[k];
      double s = Lk[i];
      for (int32_t j : used) s -= Li[j] * Lk[j];
      Lk[i] = s / d;
    }
  }
}

void RowProfile(double* const* A, int32_t n, int32_t* Profile) {
  for (int32_t i = 0; i < n; ++i) {
    int32_t j = 0;
    while (j < i && A[i][j] == 0) ++j;
    Profile[i] = j;
  }
}

void RefreshRowProfile(double* const* A, int32_t n, int32_t* Profile) {
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = std::max(Profile[i], 0); j < i; ++j)
      if (A[i][j] != 0) {
        Profile[i] = j;
        break;
      }
}

void ColumnProfileFromMatrix(double* const* A, int32_t n, int32_t* ColProfile) {
  for (int32_t i = 0; i < n; ++i) {
    int32_t k = n - 1;
    while (k > i && A[k][i] == 0) --k;
    ColProfile[i] = k;
  }
}

void ColumnProfileFromRows(int32_t n, const int32_t* Profile, int32_t* ColProfile) {
  // Column j reaches down to the last row that starts at or before it. That
  // row can only rise as j falls: one pass from the bottom, not one write
  // per element of the profile (asked at every evaluation).
  int32_t i = n - 1;
  for (int32_t j = n - 1; j >= 0; --j) {
    while (i > j && Profile[i] > j) --i;
    ColProfile[j] = i;
  }
}

void SpreadProfileStart(int32_t n, const int32_t* Source, int32_t* Target) {
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = Source[i]; j <= i; ++j) Target[j] = Source[i];
}

namespace {

// Columns factored together: eight, two doubles to a vector register.
constexpr int32_t CholeskyBlock = 8;
// From this order on the blocked factor is the faster: below it the
// column-by-column factor's rows already overlap in the processor (measured
// on AMD EPYC: 30-60 % slower blocked at 8-16 coordinates, even at 32,
// 20-35 % faster from 48 on).
constexpr int32_t BlockedCholeskyMinOrder = 40;
using TPair = double __attribute__((vector_size(16)));

// Column by column: each column's diagonal, then its elements in the rows
// below, each sum in the order of j.
void ColumnCholeskyFactor(double** A, int32_t n, int32_t& Status, const int32_t* Profile) {
  for (int32_t i = 0; i < n; ++i) {
    double* Li = A[i];
    const int32_t p = Profile[i];
    double x = Li[i];
    for (int32_t j = p; j < i; ++j) x -= Li[j] * Li[j];
    const double d = CholeskyDiagonal(A, n, i, x, ProfileCholeskyPivotMin, Status);
    if (d == 0) continue;
    // Two rows at a time where both start at or before the column's own
    // start: two sums in flight, each still in the order of j.
    int32_t k = i + 1;
    for (; k + 1 < n && Profile[k] <= p && Profile[k + 1] <= p; k += 2) {
      double* Lk = A[k];
      double* Lm = A[k + 1];
      double s = Lk[i], t = Lm[i];
      for (int32_t j = p; j < i; ++j) {
        s -= Li[j] * Lk[j];
        t -= Li[j] * Lm[j];
      }
      Lk[i] = s / d;
      Lm[i] = t / d;
    }
    for (; k < n; ++k) {
      if (Profile[k] > i) continue;  // row k has no element in column i
      double* Lk = A[k];
      double s = Lk[i];
      for (int32_t j = std::max(Profile[k], p); j < i; ++j) s -= Li[j] * Lk[j];
      Lk[i] = s / d;
    }
  }
}

// Column-blocked: for a block of columns c..c+w-1 the earlier columns' part
// of every sum (j < c) is formed first, for all w columns of a row at once,
// from a copy of the block's rows side by side (the panel) in four vector
// accumulators; then the block's columns are finished one by one, each over
// all rows below it (so that the rows' divisions overlap). Every element
// still subtracts its products in the order of j, as the column-by-column
// factor does; the panel's zeros before a row's profile only subtract exact
// zeros, so the factor is the same.
void BlockedCholeskyFactor(double** A, int32_t n, int32_t& Status, const int32_t* Profile) {
  constexpr int32_t B = CholeskyBlock;
  thread_local std::vector<double> PanelStore, PartStore;
  if (PartStore.size() < size_t(n) * B) PartStore.resize(size_t(n) * B);
  // Once: each use of a thread's own vector is a call.
  double* const G = PartStore.data();
  for (int32_t c = 0; c < n; c += B) {
    const int32_t w = std::min(B, n - c);
    int32_t lo = c;
    for (int32_t b = 0; b < w; ++b) lo = std::min(lo, Profile[c + b]);
    // The panel: row j - lo holds column j of the block's rows.
    if (PanelStore.size() < size_t(c - lo) * B) PanelStore.resize(size_t(c - lo) * B);
    double* const W = PanelStore.data();
    for (int32_t j = lo; j < c; ++j) {
      double* P = W + size_t(j - lo) * B;
      for (int32_t b = 0; b < B; ++b) P[b] = b < w && j >= Profile[c + b] ? A[c + b][j] : 0.0;
    }
    // Row k's first m elements in the block less their earlier columns'
    // part, into G row k - c.
    for (int32_t k = c; k < n; ++k) {
      const int32_t Pk = Profile[k];
      if (Pk >= c + w) continue;  // no element in the block's columns
      const double* Lk = A[k];
      const int32_t m = std::min(w, k - c + 1);
      TPair s[B / 2];
#pragma GCC unroll 8
      for (int32_t h = 0; h < B / 2; ++h)
        s[h] = TPair{2 * h < m ? Lk[c + 2 * h] : 0.0, 2 * h + 1 < m ? Lk[c + 2 * h + 1] : 0.0};
      for (int32_t j = std::max(Pk, lo); j < c; ++j) {
        const double* P = W + size_t(j - lo) * B;
        const TPair l = {Lk[j], Lk[j]};
#pragma GCC unroll 8
        for (int32_t h = 0; h < B / 2; ++h) {
          TPair q;
          __builtin_memcpy(&q, P + 2 * h, sizeof q);
          s[h] -= l * q;
        }
      }
      __builtin_memcpy(G + size_t(k - c) * B, s, sizeof s);
    }
    // The block's columns, each over the rows below it.
    for (int32_t b = 0; b < w; ++b) {
      const int32_t i = c + b;
      double* Li = A[i];
      const int32_t p = Profile[i];
      double x = G[size_t(b) * B + size_t(b)];
      for (int32_t j = std::max(p, c); j < i; ++j) x -= Li[j] * Li[j];
      const double d = CholeskyDiagonal(A, n, i, x, ProfileCholeskyPivotMin, Status);
      if (d == 0) continue;
      const int32_t from = std::max(p, c);
      for (int32_t k = i + 1; k < n; ++k) {
        if (Profile[k] > i) continue;  // row k has no element in column i
        double* Lk = A[k];
        double t = G[size_t(k - c) * B + size_t(b)];
        for (int32_t j = std::max(Profile[k], from); j < i; ++j) t -= Li[j] * Lk[j];
        Lk[i] = t / d;
      }
    }
  }
}

}  // namespace

void ProfileCholeskyFactor(double** A, int32_t n, int32_t& Status, const int32_t* Profile) {
  Status = SolverStatusOk;
  if (n <= 0) return;
  if (n >= BlockedCholeskyMinOrder)
    BlockedCholeskyFactor(A, n, Status, Profile);
  else
    ColumnCholeskyFactor(A, n, Status, Profile);
}

void ProfileCholeskySolve(double** A, const RhsTriple& Rhs, int32_t n, int32_t& Status,
                          const int32_t* Profile, int32_t* ColProfile, bool RebuildColumns) {
  ProfileCholeskyFactor(A, n, Status, Profile);
  if (RebuildColumns) ColumnProfileFromRows(n, Profile, ColProfile);
  if (Status != SolverStatusOk) return;
  if (!CholeskySubstitution(A, Rhs, n, Profile, ColProfile)) Status = SolverStatusTinyDiagonal;
}

void ProfileCholeskySubstitute(double* const* L, const RhsTriple& Rhs, int32_t n, int32_t& Status,
                               const int32_t* Profile, int32_t* ColProfile, bool RebuildColumns) {
  if (RebuildColumns) ColumnProfileFromMatrix(L, n, ColProfile);
  if (!CholeskySubstitution(L, Rhs, n, Profile, ColProfile)) Status = SolverStatusTinyDiagonal;
}

void InvertLowerTriangle(double** L, int32_t n) {
  // Row i of the inverse needs the inverted rows above it and the original
  // row i from column j on, which the ascending j loop has not yet replaced.
  for (int32_t i = 0; i < n; ++i) {
    double* Li = L[i];
    const double d = Li[i];
    const bool tiny = std::fabs(d) <= TriangleInverseDiagonalMin;
    for (int32_t j = 0; j < i; ++j) {
      double s = 0;
      for (int32_t k = j; k < i; ++k) s -= Li[k] * L[k][j];
      Li[j] = tiny ? 0 : s / d;
    }
    Li[i] = tiny ? 0 : 1 / d;
  }
}

void ProfileLUFactor(double** A, int32_t n, int32_t& Status, const int32_t* RowStart,
                     const int32_t* ColStart) {
  Status = SolverStatusOk;
  if (n <= 0) return;
  for (int32_t i = 0; i < n; ++i) {
    double* Ai = A[i];
    const int32_t r = RowStart[i];
    const int32_t c = ColStart[i];
    double x = Ai[i];
    for (int32_t k = std::max(r, c); k < i; ++k) x -= Ai[k] * A[k][i];
    if (x == 0) {
      Status = SolverStatusSingularPivot;
      Ai[i] = 1;
      for (int32_t k = i + 1; k < n; ++k) A[k][i] = 0;
      continue;
    }
    Ai[i] = x;
    for (int32_t k = i + 1; k < n; ++k) {
      if (RowStart[k] <= i) {  // L[k][i]
        double* Ak = A[k];
        double s = Ak[i];
        for (int32_t j = std::max(RowStart[k], c); j < i; ++j) s -= Ak[j] * A[j][i];
        Ak[i] = s / x;
      }
      if (ColStart[k] <= i) {  // U[i][k]
        double s = Ai[k];
        for (int32_t j = std::max(r, ColStart[k]); j < i; ++j) s -= Ai[j] * A[j][k];
        Ai[k] = s;
      }
    }
  }
}

void ProfileLUSolve(double** A, const RhsTriple& Rhs, int32_t n, int32_t& Status, int32_t* RowStart,
                    int32_t* ColStart) {
  RowProfile(A, n, RowStart);
  for (int32_t i = 0; i < n; ++i) {
    int32_t k = 0;
    while (k < i && std::fabs(A[k][i]) == 0) ++k;
    ColStart[i] = k;
  }
  ProfileLUFactor(A, n, Status, RowStart, ColStart);
  if (Status != SolverStatusOk) return;
  const int32_t m = ActiveRhsCount();
  for (int32_t r = 0; r < m; ++r) {
    double* b = Rhs.V[r];
    for (int32_t i = 0; i < n; ++i) {
      double s = b[i];
      for (int32_t j = RowStart[i]; j < i; ++j) s -= A[i][j] * b[j];
      b[i] = s;
    }
    for (int32_t i = n - 1; i >= 0; --i) {
      double s = b[i];
      for (int32_t j = i + 1; j < n; ++j) s -= A[i][j] * b[j];
      b[i] = s / A[i][i];
    }
  }
}
