/*
 * Allocates vectors and matrices in full, lower-triangle or profile form, multiplies them, and
 * solves linear and nonlinear systems. Products and solvers ask TStorage for the stored column
 * range of a row, so one loop serves several forms. Linear solves pass through Solve, which picks
 * elimination or the signed square-root factorization and overwrites both matrix and right-hand
 * side. The Newton solver has a residual routine fill the system, hands it to SolveLinearSystem
 * and steps by the result. A profile row pointer and its First entry must change together, or the
 * row can no longer be addressed or freed.
 */
#include "foundation/DynMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using Ext = long double;

// Blocks come from malloc or calloc, so they must go back through std::free, not delete. Without
// zero the contents are undefined until written.
double* NewBlock(int32_t n, bool zero) {
  if (n <= 0) return nullptr;
  const size_t bytes = size_t(n) * sizeof(double);
  return static_cast<double*>(zero ? std::calloc(size_t(n), sizeof(double)) : std::malloc(bytes));
}

// Profile rows point "First" elements before their block, so that A[i][j]
// addresses column j. The shift goes through integers to keep the pointer
// arithmetic within the block.
double* ShiftRow(double* block, int32_t first) {
  // With first = 3 the result lies 24 bytes before the block, so row[3] is its first double. A
  // null block stays null, which marks an empty row.
  if (!block) return nullptr;
  return reinterpret_cast<double*>(reinterpret_cast<std::uintptr_t>(block) -
                                   std::uintptr_t(first) * sizeof(double));
}
// Inverse of ShiftRow: it recovers the address that std::free needs. It must get the same first
// the row was shifted with, so call it before the First entry changes.
double* RowBlock(double* row, int32_t first) {
  if (!row) return nullptr;
  return reinterpret_cast<double*>(reinterpret_cast<std::uintptr_t>(row) +
                                   std::uintptr_t(first) * sizeof(double));
}

bool IsSymmetricProfile(const int32_t* First, const int32_t* Last) {
  return First && (!Last || Last == First);
}

// The stored columns of one row: f..l, empty when l < f.
struct TRange {
  int32_t f, l;
  bool Holds(int32_t c) const { return f <= c && c <= l; }
};

// How a matrix is stored, and the range of each row.
struct TStorage {
  // Holds the caller's pointers, not copies of the arrays, so Row reflects row exchanges and
  // widened ranges as soon as they are made.
  double** A;
  const int32_t* First;
  const int32_t* Last;
  bool profile, symmetric;
  int32_t cols;  // full storage

  TRange Row(int32_t r) const {
    if (profile) {
      // A null row pointer overrides the index arrays: the range 0..-1 makes loops over the row
      // run zero times, and Holds is false for each column.
      if (!A[r]) return {0, -1};
      return {First[r], symmetric ? r : Last[r]};
    }
    if (symmetric) return {0, r};
    return {0, cols - 1};
  }
};

}  // namespace

// --- allocation -------------------------------------------------------------

void AllocVector(double*& V, int32_t N, bool Zero) { V = NewBlock(N, Zero); }

void FreeVector(double*& V) {
  std::free(V);
  V = nullptr;
}

void ClearVector(double* V, int32_t N) {
  if (V && N > 0) std::memset(V, 0, size_t(N) * sizeof(double));
}

void AllocMatrix(double**& A, int32_t Rows, int32_t Cols, bool Zero) {
  A = nullptr;
  if (Rows <= 0) return;
  if (Cols == DynSquare) Cols = Rows;
  // The table is zeroed so that rows not allocated below are null, which FreeMatrix can pass to
  // std::free without harm.
  A = static_cast<double**>(std::calloc(size_t(Rows), sizeof(double*)));
  if (Cols == 0) return;
  for (int32_t r = 0; r < Rows; ++r) A[r] = NewBlock(Cols < 0 ? r + 1 : Cols, Zero);
}

void FreeMatrix(double**& A, int32_t Rows) {
  if (A)
    for (int32_t r = 0; r < Rows; ++r) std::free(A[r]);
  std::free(A);
  A = nullptr;
}

int32_t* AllocIndexArray(int32_t N, int32_t Fill) {
  if (N <= 0) return nullptr;
  auto* p = static_cast<int32_t*>(std::malloc(size_t(N) * sizeof(int32_t)));
  std::fill(p, p + N, Fill);
  return p;
}

void FreeIndexArray(int32_t*& P) {
  std::free(P);
  P = nullptr;
}

void AllocProfileMatrix(double**& A, int32_t Rows, int32_t Cols, int32_t Band, int32_t*& First,
                        int32_t*& Last) {
  A = nullptr;
  if (Rows <= 0) return;
  if (Cols == DynSquare) Cols = Rows;
  A = static_cast<double**>(std::calloc(size_t(Rows), sizeof(double*)));
  bool symmetric;
  if (Band >= 0) {
    // The test compares the addresses of the two variables, not their values, because the arrays
    // do not exist yet. When they are one variable, the assignment to First sets Last as well.
    symmetric = &First == &Last;
    First = AllocIndexArray(Rows, 0);
    if (!symmetric) Last = AllocIndexArray(Rows, -1);
    // Integer division: Band 3 gives half = 1, so row 5 holds columns 4..6, cut at the matrix
    // edge.
    const int32_t half = Band / 2;
    for (int32_t r = 0; r < Rows; ++r) {
      First[r] = std::max(0, r - half);
      if (!symmetric) Last[r] = std::min(Cols - 1, r + half);
    }
  } else {
    symmetric = IsSymmetricProfile(First, Last);
    if (!First || (!symmetric && !Last)) return;
  }
  for (int32_t r = 0; r < Rows; ++r) {
    // The clamped start is written back to First because RowBlock later needs exactly the offset
    // used in ShiftRow. A row with l < f keeps its null pointer.
    const int32_t f = std::max(0, First[r]), l = symmetric ? r : Last[r];
    First[r] = f;
    if (l >= f) A[r] = ShiftRow(NewBlock(l - f + 1, true), f);
  }
}

void SetProfileRow(double** A, int32_t Row, int32_t NewFirst, int32_t NewLast, int32_t* First,
                   int32_t* Last, bool Union) {
  if (!A || Row < 0 || !First) return;
  const bool symmetric = IsSymmetricProfile(First, Last);
  const bool exists = A[Row] != nullptr;
  const int32_t of = First[Row], ol = symmetric ? Row : Last[Row];
  int32_t nf = std::max(0, NewFirst), nl = symmetric ? Row : NewLast;
  // An empty old row is left out of the union, since its First and Last entries describe no
  // columns and would only distort the new range.
  if (Union && exists && ol >= of) {
    nf = std::min(nf, of);
    nl = std::max(nl, ol);
  }
  // An unchanged range keeps its block, so values and row pointer stay as they are.
  if (exists && nf == of && nl == ol) return;
  // The new block is zero-filled and only the overlap is copied. Going from columns 2..4 to 3..6
  // keeps columns 3 and 4, drops 2, and leaves 5 and 6 zero.
  double* row = nl >= nf ? ShiftRow(NewBlock(nl - nf + 1, true), nf) : nullptr;
  if (exists && row)
    for (int32_t c = std::max(nf, of); c <= std::min(nl, ol); ++c) row[c] = A[Row][c];
  // The old block is released with the old start, of, and only after its values were copied. First
  // and Last are updated last.
  if (exists) std::free(RowBlock(A[Row], of));
  A[Row] = row;
  First[Row] = nf;
  if (!symmetric) Last[Row] = nl;
}

void FreeProfileMatrix(double**& A, int32_t Rows, int32_t*& First, int32_t*& Last, bool KeepIndex) {
  // The starts in First are needed to find the real block addresses, so the rows go before the
  // index arrays.
  if (A && First)
    for (int32_t r = 0; r < Rows; ++r) std::free(RowBlock(A[r], First[r]));
  std::free(A);
  A = nullptr;
  if (KeepIndex) return;
  // First and Last may be one array, or even one variable.
  int32_t* f = First;
  // Both pointers are saved before the variables are cleared, and compared before the second free,
  // so a shared array is released once.
  int32_t* l = Last;
  First = Last = nullptr;
  std::free(f);
  if (l != f) std::free(l);
}

void SwapMatrixRows(double** A, int32_t I, int32_t J, int32_t* First, int32_t* Last) {
  if (!A || I == J || I < 0 || J < 0) return;
  std::swap(A[I], A[J]);
  if (First) std::swap(First[I], First[J]);
  // With a shared array a second exchange would undo the first, hence the comparison.
  if (Last && Last != First) std::swap(Last[I], Last[J]);
}

// --- products ----------------------------------------------------------------

void DynMatVecMul(double** A, const double* x, double* y, int32_t Rows, int32_t Cols,
                  const int32_t* First, const int32_t* Last) {
  if (!A || !x || !y || Rows <= 0) return;
  if (Cols == DynSquare) Cols = Rows;
  const bool profile = First != nullptr;
  const bool symmetric = profile ? IsSymmetricProfile(First, Last) : Cols < 0;
  const TStorage s{A, First, Last, profile, symmetric, Cols};
  if (!symmetric) {
    for (int32_t r = 0; r < Rows; ++r) {
      const TRange g = s.Row(r);
      Ext sum = 0;
      // Products are summed in long double and rounded once when stored. A row without columns
      // gives 0.
      for (int32_t c = g.f; c <= g.l; ++c) sum += Ext(A[r][c]) * x[c];
      y[r] = double(sum);
    }
    return;
  }
  // Lower triangle: each stored (r, c), c < r, also stands for (c, r).
  for (int32_t r = 0; r < Rows; ++r) y[r] = 0;
  // Row r adds its own dot product to y[r] and the mirrored entries to the earlier y[c]. For the
  // stored rows (2) and (1, 3) with x = (1, 2): row 0 gives y[0] = 2, row 1 adds 1*2 to it and
  // gives y[1] = 1 + 6, so y = (4, 7).
  for (int32_t r = 0; r < Rows; ++r) {
    const TRange g = s.Row(r);
    Ext sum = 0;
    for (int32_t c = g.f; c <= g.l; ++c) {
      sum += Ext(A[r][c]) * x[c];
      if (c < r) y[c] += A[r][c] * x[r];
    }
    y[r] += double(sum);
  }
}

void DynMatMul(double** A, double** B, double** C, int32_t Rows, int32_t ColsA, int32_t ColsB,
               const int32_t* First, const int32_t* Last) {
  if (!A || !B || !C || Rows <= 0) return;
  // ColsA is resolved first because the default for ColsB is taken from it.
  if (ColsA == DynSquare) ColsA = Rows;
  if (ColsB == DynSquare) ColsB = std::abs(ColsA);
  const bool profile = First != nullptr;
  if ((profile && IsSymmetricProfile(First, Last)) || (!profile && ColsA < 0)) return;
  const TStorage s{A, First, Last, profile, false, ColsA};
  if (ColsB >= 0) {
    for (int32_t r = 0; r < Rows; ++r) {
      const TRange g = s.Row(r);
      for (int32_t j = 0; j < ColsB; ++j) {
        Ext sum = 0;
        // C must not share storage with A or B: its elements are written while both are still
        // being read.
        for (int32_t c = g.f; c <= g.l; ++c) sum += Ext(A[r][c]) * B[c][j];
        C[r][j] = double(sum);
      }
    }
    return;
  }
  // C := A B A^T with B symmetric (lower triangle of n rows): T = A B row by
  // row, then C[r][q] = T[r] . A[q] for q <= r.
  const int32_t n = -ColsB;
  // Reads the symmetric B at either side of the diagonal from its lower triangle; B[i][j] with j >
  // i is not stored.
  auto b = [&](int32_t i, int32_t j) { return i >= j ? B[i][j] : B[j][i]; };
  // Holds one row of A B at a time, so the triple product needs n extra doubles instead of a whole
  // matrix.
  double* t = NewBlock(n, true);
  for (int32_t r = 0; r < Rows; ++r) {
    const TRange g = s.Row(r);
    for (int32_t j = 0; j < n; ++j) {
      Ext sum = 0;
      for (int32_t c = g.f; c <= g.l; ++c) sum += Ext(A[r][c]) * b(c, j);
      t[j] = double(sum);
    }
    for (int32_t q = 0; q <= r; ++q) {
      const TRange h = s.Row(q);
      Ext sum = 0;
      for (int32_t d = h.f; d <= h.l; ++d) sum += Ext(t[d]) * A[q][d];
      C[r][q] = double(sum);
    }
  }
  std::free(t);
}

// --- linear solver ---------------------------------------------------------------

namespace {

// The right-hand side: one vector (M == nullptr) or NRHS columns of a matrix.
struct TRhs {
  // Exactly one of v and M is used; M decides, and nrhs matters only with M. Exchanging rows of M
  // swaps pointers in the caller's table, so a row pointer kept elsewhere may then refer to
  // another row.
  double* v;
  double** M;
  int32_t nrhs;

  void SwapRows(int32_t i, int32_t p) {
    if (M)
      std::swap(M[i], M[p]);
    else
      std::swap(v[i], v[p]);
  }
  // row j += m * row i
  void AddRow(int32_t j, int32_t i, double m) {
    if (M)
      for (int32_t c = 0; c < nrhs; ++c) M[j][c] += m * M[i][c];
    else
      v[j] += m * v[i];
  }
};

// For profile matrices: bounds that let the loops over rows stop at the last
// row that can hold a column, so that a band matrix costs O(N band) rather
// than O(N^2). MinFirst[j]: smallest first column of rows j..N-1 (beyond:
// none); MaxLast[k]: largest last column of rows 0..k.
struct TRowBounds {
  const TStorage& s;
  int32_t n;
  std::vector<int32_t> MinFirst, MaxLast;

  TRowBounds(const TStorage& st, int32_t N) : s(st), n(N) {
    if (!s.profile) return;
    // The extra entry at index N is the "no rows left" sentinel, which lets the update read q + 1
    // for the last row. First = 0, 0, 1, 2 gives MinFirst = 0, 0, 1, 2, max, so a scan of column 0
    // stops at row 2.
    MinFirst.assign(size_t(N) + 1, std::numeric_limits<int32_t>::max());
    UpdateMinFirst(0, N - 1);
  }
  int32_t FirstOf(int32_t r) const {
    return s.A[r] ? s.First[r] : std::numeric_limits<int32_t>::max();
  }
  // Recomputes MinFirst for the rows lo..hi (after an exchange of rows).
  void UpdateMinFirst(int32_t lo, int32_t hi) {
    // Entries above lo need no update after an exchange within lo..hi: their minimum runs over the
    // same set of rows as before.
    if (!s.profile) return;
    for (int32_t q = hi; q >= lo; --q)
      MinFirst[size_t(q)] = std::min(FirstOf(q), MinFirst[size_t(q) + 1]);
  }
  // Must run after the elimination, because row exchanges and fill-in change the Last entries it
  // is built from.
  void BuildMaxLast() {
    if (!s.profile) return;
    MaxLast.assign(size_t(n), -1);
    int32_t m = -1;
    for (int32_t k = 0; k < n; ++k) MaxLast[size_t(k)] = m = std::max(m, s.Row(k).l);
  }
  // No row from j on holds column c.
  bool NoneBelow(int32_t j, int32_t c) const { return s.profile && MinFirst[size_t(j)] > c; }
  // No row up to k holds column c.
  bool NoneAbove(int32_t k, int32_t c) const { return s.profile && MaxLast[size_t(k)] < c; }
};

// Solves the upper triangle from the last unknown up. Once an unknown is known, its column is
// subtracted from the rows above, which must store that column. The diagonal is divided by without
// a test, so the factorization must have accepted each pivot.
void BackSubstitute(int32_t N, double** A, const TStorage& s, TRhs& b, TRowBounds& bounds) {
  bounds.BuildMaxLast();
  for (int32_t i = N - 1; i >= 0; --i) {
    const double d = A[i][i];
    if (!b.M) {
      const double xi = b.v[i] / d;
      b.v[i] = xi;
      if (xi != 0)
        for (int32_t k = i - 1; k >= 0 && !bounds.NoneAbove(k, i); --k)
          if (s.Row(k).Holds(i)) b.v[k] -= xi * A[k][i];
    } else {
      for (int32_t c = 0; c < b.nrhs; ++c) b.M[i][c] /= d;
      for (int32_t c = 0; c < b.nrhs; ++c) {
        const double xi = b.M[i][c];
        if (xi == 0) continue;
        for (int32_t k = i - 1; k >= 0 && !bounds.NoneAbove(k, i); --k)
          if (s.Row(k).Holds(i)) b.M[k][c] -= A[k][i] * xi;
      }
    }
  }
}

// Elimination with the multipliers kept below the diagonal, so a later call can replay them on a
// new right-hand side. Such a call needs A, First, Last and Pivots as the successful factorization
// left them.
bool SolveGeneral(int32_t N, double** A, TRhs& b, double Tolerance, int32_t* First, int32_t* Last,
                  int32_t Flags, int32_t* Pivots, int32_t Cols) {
  TStorage s{A, First, Last, First != nullptr, false, Cols};
  if (s.profile && !Last) return false;
  TRowBounds bounds(s, N);
  if (Flags & slvSolveOnly) {
    // Replay the stored row order, then the stored multipliers.
    if (!Pivots) return false;
    // All exchanges can precede the multipliers because SwapMatrixRows moved whole rows, earlier
    // multipliers included, into their final order. The exchanges must run in ascending order:
    // Pivots = 2, 2, 2 swaps rows 0 and 2, then 1 and 2.
    for (int32_t i = 0; i < N; ++i)
      if (Pivots[i] != i) b.SwapRows(i, Pivots[i]);
    for (int32_t i = 0; i < N; ++i)
      for (int32_t j = i + 1; j < N && !bounds.NoneBelow(j, i); ++j)
        if (s.Row(j).Holds(i) && A[j][i] != 0) b.AddRow(j, i, A[j][i]);
    BackSubstitute(N, A, s, b, bounds);
    return true;
  }
  double largest = -1;
  const double tol = std::fabs(Tolerance);
  for (int32_t i = 0; i < N; ++i) {
    // a. pivot search; on equal magnitudes the upper row wins
    int32_t p = -1;
    double e = -1;
    // Without slvPivoting only the diagonal row is examined, so a zero there ends the solve even
    // if a lower row could serve.
    const int32_t lastRow = (Flags & slvPivoting) ? N - 1 : i;
    for (int32_t j = i; j <= lastRow && !bounds.NoneBelow(j, i); ++j) {
      if (!s.Row(j).Holds(i)) continue;
      const double a = std::fabs(A[j][i]);
      if (a > e) e = a, p = j;
    }
    // No candidate row stores this column, so it counts as a zero pivot.
    if (p < 0) e = 0;
    // The threshold compares with the largest pivot so far, the current one included. After a
    // pivot of 100, a tolerance of 0.001 rejects a pivot of 0.05, whose ratio is 0.0005.
    largest = std::max(largest, e);
    // b. singular, or relatively too small
    if (e == 0 || e / largest <= tol) return false;
    if (Pivots) Pivots[i] = p;
    // d. row exchange
    if (p != i) {
      SwapMatrixRows(A, i, p, First, Last);
      b.SwapRows(i, p);
      // Must follow the exchange, since it reads the First entries in their new places.
      bounds.UpdateMinFirst(i, p);
    }
    // e. elimination below the pivot
    const int32_t endCol = s.profile ? Last[i] : Cols - 1;
    for (int32_t j = i + 1; j < N && !bounds.NoneBelow(j, i); ++j) {
      if (!s.Row(j).Holds(i)) continue;
      // The multiplier is stored with its sign and takes the place of the eliminated entry: pivot
      // 4 above entry 2 gives -0.5, so rows are added, here and in the replay.
      const double m = -A[j][i] / A[i][i];
      if (m == 0) continue;
      A[j][i] = m;
      // The pivot row may reach further right than row j, so row j is widened first to hold the
      // fill-in. With pivot columns 0..3 and row columns 0..2, column 3 is added as zero. This
      // replaces the block, so A[j] must be fetched afterwards.
      if (s.profile && Last[j] < Last[i]) SetProfileRow(A, j, First[j], Last[i], First, Last, true);
      double* rj = A[j];
      const double* ri = A[i];
      for (int32_t c = i + 1; c <= endCol; ++c) rj[c] += m * ri[c];
      b.AddRow(j, i, m);
    }
  }
  BackSubstitute(N, A, s, b, bounds);
  return true;
}

// A = L S L^T with S a diagonal of signs (the sign of each stored L[i][i]).
bool SignedSquareRootFactor(int32_t N, double** A, const TStorage& s) {
  bool ok = true;
  const TRowBounds bounds(s, N);
  auto sign = [&](int32_t k) { return A[k][k] < 0 ? -1.0L : 1.0L; };
  for (int32_t i = 0; i < N; ++i) {
    const TRange gi = s.Row(i);
    if (!gi.Holds(i)) {
      ok = false;
      continue;
    }
    Ext d = A[i][i];
    for (int32_t k = gi.f; k < i; ++k) d -= sign(k) * Ext(A[i][k]) * A[i][k];
    // An absolute limit, independent of the scale of A. The cleared column adds nothing to later
    // sums, and the substitution sets this unknown to 0.
    if (std::fabs(d) < 1e-21L) {
      // Zero pivot: column i is cleared from row i down.
      for (int32_t k = i; k < N && !bounds.NoneBelow(k, i); ++k)
        if (s.Row(k).Holds(i)) A[k][i] = 0;
      ok = false;
      continue;
    }
    const double lii = d > 0 ? double(std::sqrt(d)) : -double(std::sqrt(-d));
    A[i][i] = lii;
    for (int32_t k = i + 1; k < N && !bounds.NoneBelow(k, i); ++k) {
      const TRange gk = s.Row(k);
      if (!gk.Holds(i)) continue;
      Ext sum = A[k][i];
      // Starts at the later of the two row starts, because a product with an unstored element is
      // zero.
      for (int32_t l = std::max(gk.f, gi.f); l < i; ++l) sum -= sign(l) * Ext(A[k][l]) * A[i][l];
      A[k][i] = double(sum / lii);
    }
  }
  return ok;
}

// Three passes: the lower triangle, the signs, then the transposed triangle. With the factor -2;
// -1, 2 and b = (-2, 5) they give (-1, 2), (1, 2) and the solution (1, 1).
void SquareRootSubstitution(int32_t N, double** A, const TStorage& s, double* b) {
  // The limit applies to the root, not the pivot. The smallest accepted pivot, 1e-21, has a root
  // of about 3e-11, so an accepted pivot is not mistaken for a cleared one.
  auto empty = [&](int32_t i) { return !s.Row(i).Holds(i) || std::fabs(A[i][i]) < 1e-12; };
  for (int32_t i = 0; i < N; ++i) {
    if (empty(i)) {
      b[i] = 0;
      continue;
    }
    const TRange g = s.Row(i);
    Ext sum = b[i];
    for (int32_t k = g.f; k < i; ++k) sum -= Ext(A[i][k]) * b[k];
    b[i] = double(sum / std::fabs(A[i][i]));
  }
  for (int32_t i = 0; i < N; ++i)
    if (s.Row(i).Holds(i) && A[i][i] < 0) b[i] = -b[i];
  for (int32_t i = N - 1; i >= 0; --i) {
    if (empty(i)) {
      b[i] = 0;
      continue;
    }
    const double xi = b[i] / std::fabs(A[i][i]);
    b[i] = xi;
    const TRange g = s.Row(i);
    // Row i of the factor is column i of its transpose, so subtracting along the row reaches the
    // earlier unknowns without searching columns.
    for (int32_t k = g.f; k < i; ++k) b[k] -= A[i][k] * xi;
  }
}

bool Solve(int32_t N, double** A, TRhs& b, double Tolerance, int32_t* First, int32_t* Last,
           int32_t Flags, int32_t* Pivots, int32_t Cols) {
  if (N < 1 || !A || (!b.v && !b.M)) return false;
  if (Cols < 1) Cols = N;
  Cols = std::max(Cols, N);
  // Index arrays take precedence: when First is given, slvSymmetric has no influence. The
  // symmetric path uses neither Tolerance nor Pivots.
  const bool symmetric =
      First ? IsSymmetricProfile(First, Last) : (!Last && (Flags & slvSymmetric));
  if (!symmetric) return SolveGeneral(N, A, b, Tolerance, First, Last, Flags, Pivots, Cols);
  const TStorage s{A, First, Last, First != nullptr, true, N};
  // The substitution runs even when this is false, so B is overwritten in that case too, with
  // zeros for the unknowns whose pivot was cleared.
  const bool ok = SignedSquareRootFactor(N, A, s);
  if (!b.M) {
    SquareRootSubstitution(N, A, s, b.v);
  } else {
    // The substitution works on a contiguous vector, while a column of B is spread over its rows,
    // so each column is copied out and back.
    double* col = NewBlock(N, false);
    for (int32_t c = 0; c < b.nrhs; ++c) {
      for (int32_t r = 0; r < N; ++r) col[r] = b.M[r][c];
      SquareRootSubstitution(N, A, s, col);
      for (int32_t r = 0; r < N; ++r) b.M[r][c] = col[r];
    }
    std::free(col);
  }
  return ok;
}

}  // namespace

bool SolveLinearSystem(int32_t N, double** A, double* B, double Tolerance, int32_t* First,
                       int32_t* Last, int32_t Flags, int32_t* Pivots, int32_t Cols) {
  TRhs b{B, nullptr, 0};
  return Solve(N, A, b, Tolerance, First, Last, Flags, Pivots, Cols);
}

bool SolveLinearSystem(int32_t N, double** A, double** B, int32_t NRHS, double Tolerance,
                       int32_t* First, int32_t* Last, int32_t Flags, int32_t* Pivots,
                       int32_t Cols) {
  if (NRHS < 1) return false;
  TRhs b{nullptr, B, NRHS};
  return Solve(N, A, b, Tolerance, First, Last, Flags, Pivots, Cols);
}

// --- nonlinear solver ----------------------------------------------------------------

bool SolveNonlinearSystem(TResidualProc Residual, int32_t N, double* X, TNonlinearSetupProc Setup,
                          void* UserData) {
  if (!Residual || N < 1 || !X) return false;
  TNonlinearSettings st;
  st.N = N;
  st.UserData = UserData;
  if (Setup) Setup(st, UserData);

  // Ownership is noted before anything is allocated; afterwards the pointers no longer tell which
  // buffers belong to the caller and must not be freed here.
  const bool ownX = !st.X, ownF = !st.F, ownJ = !st.J;
  if (ownX) AllocVector(st.X, N, true);
  if (ownF) AllocVector(st.F, N, true);
  int32_t* first = st.First;
  int32_t* last = st.Last;
  if (ownJ) {
    if (first)
      AllocProfileMatrix(st.J, N, N, -1, first, last);
    else
      AllocMatrix(st.J, N, N, true);
  }
  double* fh = nullptr;
  // Iteration runs on the work vector, while X is written only when a residual improves.
  std::memcpy(st.X, X, size_t(N) * sizeof(double));

  if (st.Attempts < 1) st.Attempts = 1;
  st.Tolerance = std::fabs(st.Tolerance);
  // A tolerance above 1 is read as a reduction factor: 1000 becomes 0.001.
  if (st.Tolerance > 1) st.Tolerance = 1 / st.Tolerance;
  if (st.MaxStall < 1) st.MaxStall = 5;

  // Copies the pointers as they are now, so it must come after the Jacobian is allocated.
  const TStorage js{
      st.J, st.First, st.Last, st.First != nullptr, IsSymmetricProfile(st.First, st.Last), N};
  // The solver exchanges and widens profile rows; each Newton step starts
  // again from the caller's profile, so that row j is equation j.
  std::vector<int32_t> profileFirst, profileLast;
  if (js.profile) {
    profileFirst.assign(st.First, st.First + N);
    if (!js.symmetric) profileLast.assign(st.Last, st.Last + N);
  }
  auto clearJ = [&] {
    if (js.profile && !js.symmetric)
      for (int32_t r = 0; r < N; ++r)
        SetProfileRow(st.J, r, profileFirst[r], profileLast[r], st.First, st.Last, false);
    for (int32_t r = 0; r < N; ++r) {
      const TRange g = js.Row(r);
      for (int32_t c = g.f; c <= g.l; ++c) st.J[r][c] = 0;
    }
  };

  double best = 1e300, firstResidual = -1;
  int32_t stall = 0;
  bool restart = false;
  for (;;) {
    if (restart) {
      // Attempts counts starts, so a value of 1 ends the loop at the first request for a restart.
      // The break comes before the resets, leaving best and firstResidual for the return value.
      if (--st.Attempts <= 0) break;
      best = 1e300;
      firstResidual = -1;
      stall = 0;
      restart = false;
    }
    // The factorization of the last step is still in J: clear it so that a
    // residual routine that fills only the non-zero entries finds zeros.
    clearJ();
    st.Step = 0;
    Residual(st.X, st.F, st.J, st, UserData);
    ++st.Evaluations;
    // Saved because the residual routine receives the settings again during the difference
    // quotients and may alter Step.
    const double step = st.Step;
    if (step != 0) {
      if (!fh) AllocVector(fh, N, true);
      for (int32_t i = 0; i < N; ++i) {
        // The step is relative to the unknown, with the bare step for a zero unknown: at step
        // 1e-6, X = 200 moves by 2e-4 and X = 0 by 1e-6.
        double h = st.X[i] * step;
        if (h == 0) h = step;
        const double xi = st.X[i];
        st.X[i] = xi + h;
        Residual(st.X, fh, nullptr, st, UserData);
        // Restores the saved value, since subtracting h again could leave a rounding error.
        st.X[i] = xi;
        for (int32_t j = 0; j < N; ++j)
          if (js.Row(j).Holds(i)) st.J[j][i] = (fh[j] - st.F[j]) / h;
      }
      st.Step = step;
    }
    Ext sum = 0;
    for (int32_t j = 0; j < N; ++j) sum += Ext(st.F[j]) * st.F[j];
    // Dividing by N makes the measure independent of the number of equations: F = (3, 4) gives the
    // root of 12.5, about 3.54.
    const double R = double(std::sqrt(sum / N));
    if (firstResidual < 0) firstResidual = R;
    if (R < best) {
      best = R;
      std::memcpy(X, st.X, size_t(N) * sizeof(double));
      // Testing for zero first avoids 0 / 0 when the starting point already solves the system.
      if (R == 0 || (st.Tolerance != 0 && R / firstResidual <= st.Tolerance)) break;
      stall = 0;
    } else if (++stall > st.MaxStall) {
      restart = true;
      continue;
    }
    // On success F holds the Newton correction instead of the residual, and J holds the
    // factorization.
    if (!SolveLinearSystem(N, st.J, st.F, 0.0, st.First, st.Last, slvPivoting)) {
      restart = true;
      continue;
    }
    double factor = 1;
    if (st.Damping) st.Damping(st.F, factor, UserData);
    // Brings whatever Damping returned into the range 0 to 1: the sign is dropped, 0 becomes 1,
    // and 4 becomes 0.25.
    factor = std::fabs(factor);
    if (factor == 0) factor = 1;
    if (factor > 1) factor = 1 / factor;
    for (int32_t i = 0; i < N; ++i) st.X[i] -= factor * st.F[i];
  }

  FreeVector(fh);
  if (ownX) FreeVector(st.X);
  if (ownF) FreeVector(st.F);
  if (ownJ) {
    if (first)
      FreeProfileMatrix(st.J, N, first, last, true);
    else
      FreeMatrix(st.J, N);
  }
  // An exact solution counts as reached whatever the first residual was.
  if (best == 0) return true;
  if (st.Tolerance != 0) return best / firstResidual <= st.Tolerance;
  return best < firstResidual;
}
