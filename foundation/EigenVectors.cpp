/*
 * Turns the eigenvalues of a real square matrix into mode rows. EigenSystem solves for the
 * eigenvalues and hands them to ComputeEigenvectors, which groups equal ones and treats each group
 * in turn: shift the matrix by the eigenvalue, eliminate, and back-substitute for the null
 * vectors. The column order P and the rank link the last two steps, so NullVectors must get
 * exactly what Eliminate left. Grouping rewrites the eigenvalues in place, and mode rows follow
 * that new order. SortedEigenSystem then reorders and scales the finished modes.
 */
#include "foundation/EigenVectors.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "foundation/Complex.h"
#include "foundation/NormMatr.h"

namespace {

using Dense = std::vector<std::vector<double>>;

// Elimination with complete pivoting of the rows x cols matrix W (with D
// its imaginary part when not null); at most a null vectors. P[c]: the
// column of the given matrix now at position c. Returns the rank r.
int32_t Eliminate(Dense& W, Dense* D, int32_t rows, int32_t cols, int32_t a, bool Relative,
                  double tol, double& scale, std::vector<int32_t>& P) {
  const bool Complex = D != nullptr;
  scale = std::fabs(scale);
  tol = std::fabs(tol);
  // Mag gives the squared modulus for complex entries, which saves a root per entry, so both
  // bounds must be squared to compare with it.
  if (Complex) {
    scale *= scale;
    tol *= tol;
  }
  P.resize(size_t(cols));
  for (int32_t c = 0; c < cols; ++c) P[size_t(c)] = c;
  auto Mag = [&](int32_t q, int32_t c) {
    const double x = W[size_t(q)][size_t(c)];
    if (!Complex) return std::fabs(x);
    const double y = (*D)[size_t(q)][size_t(c)];
    return x * x + y * y;
  };
  // Full rank holds unless the loop stops early at some step s, which is then the rank.
  int32_t r = cols;
  for (int32_t s = 0; s < cols && s < rows; ++s) {
    double p = 0;
    int32_t pr = s, pc = s;
    for (int32_t q = s; q < rows; ++q)
      for (int32_t c = s; c < cols; ++c)
        if (Mag(q, c) > p) {
          p = Mag(q, c);
          pr = q;
          pc = c;
        }
    // At the first step the reference size passed in is replaced by the largest entry, provided
    // that entry is not negligible beside it. With scale 100 and p = 1 the ratio 0.01 passes 1e-8,
    // so later pivots are measured against 1 and not 100.
    if ((Complex || Relative) && scale != 0 && s == 0 && p != 0 && p / scale > tol) scale = p;
    bool Significant;
    if (p > scale) {
      scale = p;
      Significant = Complex ? p / scale > tol : p > tol;
    } else {
      Significant = p != 0 && p / scale > tol;
    }
    // A zero pivot ends the elimination in any case: there is nothing left
    // to divide by.
    if ((!Significant && s >= cols - a) || p == 0) {
      r = s;
      break;
    }
    std::swap(W[size_t(s)], W[size_t(pr)]);
    if (Complex) std::swap((*D)[size_t(s)], (*D)[size_t(pr)]);
    // Columns are swapped in every row, finished ones included, because back substitution reads
    // those upper rows in the same column order that P records.
    for (int32_t q = 0; q < rows; ++q) {
      SwapReals(W[size_t(q)][size_t(s)], W[size_t(q)][size_t(pc)]);
      if (Complex) SwapReals((*D)[size_t(q)][size_t(s)], (*D)[size_t(q)][size_t(pc)]);
    }
    std::swap(P[size_t(s)], P[size_t(pc)]);
    const uint16_t Rest = uint16_t(cols - s - 1);
    for (int32_t q = s + 1; q < rows; ++q) {
      auto& Wq = W[size_t(q)];
      auto& Ws = W[size_t(s)];
      if (!Complex) {
        // The pivot is the largest entry left, so this multiplier is at most 1 in size. It is
        // stored in the cleared place below the diagonal, which NullVectors does not read.
        const double h = -Wq[size_t(s)] / Ws[size_t(s)];
        if (h != 0) {
          Wq[size_t(s)] = h;
          VectAddScaled(Rest, Wq.data() + s + 1, Ws.data() + s + 1, h);
        }
      } else {
        auto& Dq = (*D)[size_t(q)];
        auto& Ds = (*D)[size_t(s)];
        double hr, hi;
        // Dividing by the negated pivot puts the minus sign into the multiplier, so the row update
        // below is an addition as in the real case.
        ComplexDiv(Wq[size_t(s)], Dq[size_t(s)], -Ws[size_t(s)], -Ds[size_t(s)], hr, hi);
        if (hr != 0 || hi != 0) {
          Wq[size_t(s)] = hr;
          Dq[size_t(s)] = hi;
          VectAddComplexProduct(Rest, Wq.data() + s + 1, Dq.data() + s + 1, Ws.data() + s + 1,
                                Ds.data() + s + 1, hr, hi);
        }
      }
    }
  }
  if (Complex) scale = std::sqrt(scale);
  return r;
}

using Cx = std::complex<double>;

// The first Count null vectors of the eliminated W (+ i D): U Y = -F for
// the free columns, then [Y; I] moved back to the given column order.
std::vector<std::vector<Cx>> NullVectors(const Dense& W, const Dense* D, int32_t N, int32_t r,
                                         int32_t Count, const std::vector<int32_t>& P) {
  auto At = [&](int32_t q, int32_t c) {
    return Cx(W[size_t(q)][size_t(c)], D ? (*D)[size_t(q)][size_t(c)] : 0.0);
  };
  std::vector<std::vector<Cx>> Y(size_t(r), std::vector<Cx>(size_t(Count), Cx(0.0)));
  for (int32_t q = 0; q < r; ++q)
    for (int32_t i = 0; i < Count; ++i) Y[size_t(q)][size_t(i)] = At(q, r + i);
  for (int32_t q = r - 1; q >= 0; --q) {
    // Pivots before r are nonzero, so the division is defined. The minus sign of -F enters here,
    // which is why the updates of the rows above add. For the single row [2, 4] with r = 1, y = 4
    // * (-1/2) = -2 and the null vector is [-2, 1].
    const Cx f = -1.0 / At(q, q);
    for (Cx& y : Y[size_t(q)]) y *= f;
    for (int32_t p = 0; p < q; ++p) {
      const Cx u = At(p, q);
      if (u != 0.0)
        for (int32_t i = 0; i < Count; ++i) Y[size_t(p)][size_t(i)] += u * Y[size_t(q)][size_t(i)];
    }
  }
  // Vector i sets free column r + i to 1 and the other free columns to 0, which keeps the vectors
  // independent. Writing through P undoes the column swaps.
  std::vector<std::vector<Cx>> V(size_t(Count), std::vector<Cx>(size_t(N), Cx(0.0)));
  for (int32_t i = 0; i < Count; ++i)
    for (int32_t c = 0; c < N; ++c)
      V[size_t(i)][size_t(P[size_t(c)])] =
          c < r ? Y[size_t(c)][size_t(i)] : Cx(c - r == i ? 1.0 : 0.0);
  return V;
}

Dense Shifted(int32_t N, double* const* Rows, double Lambda) {
  Dense W(size_t(N), std::vector<double>(size_t(N), 0.0));
  for (int32_t i = 0; i < N; ++i) {
    for (int32_t j = 0; j < N; ++j) W[size_t(i)][size_t(j)] = Rows[i][j];
    W[size_t(i)][size_t(i)] -= Lambda;
  }
  return W;
}

// Fills the k rows from j on with null vectors of A - Lambda I. Elimination may find fewer than k
// of them, and the spare rows then repeat vectors already found; none at all, or more than k, is a
// failure that writes nothing.
int32_t RealEigenvectors(int32_t N, double* const* Rows, int32_t k, double Lambda, int32_t j,
                         double* const* ModeRows) {
  Dense W = Shifted(N, Rows, Lambda);
  double scale = std::fabs(Lambda);
  std::vector<int32_t> P;
  const int32_t r = Eliminate(W, nullptr, N, N, k, true, 1e-8, scale, P);
  const int32_t m = N - r;
  if (m == 0 || m > k) return 1;
  const auto V = NullVectors(W, nullptr, N, r, m, P);
  auto Put = [&](int32_t Row, int32_t i) {
    for (int32_t c = 0; c < N; ++c) ModeRows[Row][c] = V[size_t(i)][size_t(c)].real();
  };
  // With exactly half the vectors needed, each one fills two adjacent rows: k = 4 and m = 2 give
  // v0, v0, v1, v1. Otherwise the first vector fills the rest: k = 3 and m = 2 give v0, v1, v0.
  if (2 * m == k && m != k) {
    for (int32_t i = 0; i < m; ++i) {
      Put(j + 2 * i, i);
      Put(j + 2 * i + 1, i);
    }
  } else {
    for (int32_t i = 0; i < m; ++i) Put(j + i, i);
    for (int32_t i = m; i < k; ++i) Put(j + i, 0);
  }
  return 0;
}

// Here k counts conjugate pairs, so the group owns 2k rows, and Im comes before Re in the
// parameters. The shift is split into a real part in C and an imaginary part in D, and each null
// vector yields two rows. On a result of 2 the caller clears the rows written here.
int32_t ComplexEigenvectors(int32_t N, double* const* Rows, int32_t k, double Im, double Re,
                            int32_t j, double* const* ModeRows) {
  Dense C = Shifted(N, Rows, Re);
  Dense D(size_t(N), std::vector<double>(size_t(N), 0.0));
  for (int32_t i = 0; i < N; ++i) D[size_t(i)][size_t(i)] = -Im;
  double scale = 0;
  std::vector<int32_t> P;
  const int32_t r = Eliminate(C, &D, N, N, k, false, 1e-7, scale, P);
  if (r == N) return 1;
  const int32_t m = N - r;
  // More null vectors than pairs: the first k of the free block are kept.
  const int32_t Count = std::min(m, k);
  const auto V = NullVectors(C, &D, N, r, Count, P);
  for (int32_t i = 0; i < Count; ++i)
    for (int32_t c = 0; c < N; ++c) {
      ModeRows[j + 2 * i][c] = V[size_t(i)][size_t(c)].real();
      ModeRows[j + 2 * i + 1][c] = V[size_t(i)][size_t(c)].imag();
    }
  return m != k ? 2 : 0;
}

}  // namespace

void GroupEigenvalues(int32_t N, TEigenvalues& Eig, std::vector<int32_t>& G, double Unit) {
  auto& Re = Eig.Re;
  auto& Im = Eig.Im;
  G.assign(size_t(N), 0);
  // Both halves of a nearly real pair lose their imaginary part together, and the extra step skips
  // the partner; a lone leftover half would later be taken for a complex value.
  for (int32_t k = 0; k < N; ++k)
    if (Im[size_t(k)] != 0 && std::fabs(Im[size_t(k)]) < 1e-6 * std::fabs(Re[size_t(k)])) {
      Im[size_t(k)] = 0;
      if (k + 1 < N) Im[size_t(k) + 1] = 0;
      ++k;
    }
  int32_t g = 0, pos = -1;
  while (pos < N - 1) {
    ++pos;
    ++g;
    G[size_t(pos)] = g;
    const double zr = Re[size_t(pos)], zi = Im[size_t(pos)];
    // pos marks the last place of the current group, so for a pair it moves on to the conjugate.
    if (zi != 0 && pos + 1 < N) G[size_t(++pos)] = -g;
    const double za = std::hypot(zr, zi);
    int32_t j = pos + 1;
    while (j < N) {
      const bool JComplex = Im[size_t(j)] != 0;
      const int32_t w = JComplex && j + 1 < N ? 2 : 1;
      const double rho = std::hypot(Re[size_t(j)], Im[size_t(j)]);
      const double d = std::hypot(Re[size_t(j)] - zr, std::fabs(Im[size_t(j)]) - std::fabs(zi));
      // Real values never join complex ones. With Unit = 1, 0.5 and 0.5000005 are equal by the
      // absolute bound, and 1000 and 1000.0005 by the relative one (5e-7), but 1000 and 1000.002
      // stay apart (2e-6).
      const bool Same =
          JComplex == (zi != 0) && ((rho < Unit && d < 1e-6 * Unit) ||
                                    (za == 0 && d < 1e-6 * Unit) || (za != 0 && d / za < 1e-6));
      if (!Same) {
        j += w;
        continue;
      }
      // Entries between the group and the match move up by w, last first so that none is
      // overwritten before it is read. For 3, 5, 3 the 5 moves to the end and the result is 3, 3,
      // 5.
      for (int32_t q = j - 1; q > pos; --q) {
        Re[size_t(q + w)] = Re[size_t(q)];
        Im[size_t(q + w)] = Im[size_t(q)];
        G[size_t(q + w)] = G[size_t(q)];
      }
      Re[size_t(pos) + 1] = zr;
      Im[size_t(pos) + 1] = zi;
      G[size_t(pos) + 1] = g;
      if (w == 2) {
        Re[size_t(pos) + 2] = zr;
        Im[size_t(pos) + 2] = -zi;
        G[size_t(pos) + 2] = -g;
      }
      pos += w;
      j += w;
    }
  }
}

int32_t ComputeEigenvectors(int32_t N, double* const* Rows, TEigenvalues& Eig,
                            double* const* ModeRows, std::vector<int32_t>& G, bool) {
  for (int32_t i = 0; i < N; ++i) VectZero(ModeRows[i], uint16_t(N));
  // Eigenvalues below the unit count as equal within 1e-6 of the unit, above
  // it within 1e-6 of their size. The unit is the matrix's norm, up to 1:
  // a matrix scaled down keeps its groups, while the distinct slow
  // eigenvalues of a stiff matrix (large norm) stay apart.
  double Norm = 0;
  for (int32_t i = 0; i < N; ++i) {
    double Row = 0;
    for (int32_t k = 0; k < N; ++k) Row += std::fabs(Rows[i][k]);
    Norm = std::max(Norm, Row);
  }
  GroupEigenvalues(N, Eig, G, Norm > 0 && Norm < 1 ? Norm : 1.0);
  double SumIm = 0;
  for (double x : Eig.Im) SumIm += x * x;
  int32_t j = 0;
  while (j < N) {
    const int32_t g = G[size_t(j)];
    int32_t k = 0, End = j;
    // Only positive marks count towards k, while End passes both signs: marks g, -g, g, -g give k
    // = 2 and four rows.
    while (End < N && std::abs(G[size_t(End)]) == g) {
      if (G[size_t(End)] == g) ++k;
      ++End;
    }
    const int32_t Code =
        SumIm != 0 && Eig.Im[size_t(j)] != 0
            ? ComplexEigenvectors(N, Rows, k, Eig.Im[size_t(j)], Eig.Re[size_t(j)], j, ModeRows)
            : RealEigenvectors(N, Rows, k, Eig.Re[size_t(j)], j, ModeRows);
    if (Code != 0) {
      for (int32_t i = j; i < N; ++i) VectZero(ModeRows[i], uint16_t(N));
      return Code;
    }
    j = End;
  }
  return 0;
}

bool EigenSystem(MatrCalcMatrix A, MatrCalcVector& Re, MatrCalcVector& Im, MatrCalcMatrix& Modes) {
  const int32_t N = SizeOfMatrix(A);
  LetVectorBeThis(Re, N);
  LetVectorBeThis(Im, N);
  LetMatrixBeThis(Modes, N, N);
  MatrCalcMatrix W = nullptr;
  CreateMatrix(W, N, N);
  CopyMatrix(A, W);
  TEigenvalues Eig;
  const bool Found = SolveEigenproblem(N, MatrixRows(W), Eig);
  // The solver overwrote W with its reduced form, so the matrix must be restored before null
  // vectors are sought.
  CopyMatrix(A, W);
  std::vector<int32_t> G;
  const int32_t Code = ComputeEigenvectors(N, MatrixRows(W), Eig, MatrixRows(Modes), G, false);
  DeleteMatrix(W);
  // Copied only after ComputeEigenvectors, whose regrouping may have moved values; earlier copies
  // could disagree with the rows of Modes.
  VectCopy(Eig.Re.data(), VectorData(Re), uint16_t(N));
  VectCopy(Eig.Im.data(), VectorData(Im), uint16_t(N));
  return Found && Code == 0;
}

bool SortedEigenSystem(MatrCalcMatrix A, MatrCalcVector& Re, MatrCalcVector& Im,
                       MatrCalcMatrix& Modes) {
  MatrCalcVector Re0 = nullptr, Im0 = nullptr;
  MatrCalcMatrix Modes0 = nullptr;
  const bool Ok = EigenSystem(A, Re0, Im0, Modes0);
  const int32_t N = SizeOfMatrix(A);
  LetVectorBeThis(Re, N);
  LetVectorBeThis(Im, N);
  LetMatrixBeThis(Modes, N, N);
  double* r0 = VectorData(Re0);
  double* i0 = VectorData(Im0);
  double* r = VectorData(Re);
  double* im = VectorData(Im);
  double** M0 = MatrixRows(Modes0);
  double** M = MatrixRows(Modes);
  const uint16_t Half = uint16_t(N / 2);
  for (int32_t i = 0; i < N;) {
    int32_t k = -1;
    // Picks the largest real part not yet taken, with -1e30 marking used entries. The strict
    // comparison keeps the first of equals, so a pair is met at its positive imaginary half and
    // not at the conjugate behind it.
    for (int32_t q = 0; q < N; ++q)
      if (r0[q] != -1e30 && (k < 0 || r0[q] > r0[k])) k = q;
    if (k < 0) k = 0;
    r[i] = r0[k];
    im[i] = i0[k];
    VectCopy(M0[k], M[i], uint16_t(N));
    r0[k] = -1e30;
    int32_t Width = 1;
    double s2 = VectDot(Half, M[i], M[i]);
    if (im[i] > 0 && i + 1 < N && k + 1 < N) {
      r[i + 1] = r[i];
      im[i + 1] = i0[k + 1];
      VectCopy(M0[k + 1], M[i + 1], uint16_t(N));
      r0[k + 1] = -1e30;
      // Both rows of a pair share one factor, which preserves the ratio of real to imaginary part.
      // First halves of 3 and 4 with N = 2 give s2 = 25 and a factor of 0.2 for both rows.
      s2 += VectDot(Half, M[i + 1], M[i + 1]);
      Width = 2;
    }
    const double s = std::sqrt(s2);
    const double f = s <= 1e-20 ? 1.0 : 1.0 / s;
    for (int32_t w = 0; w < Width; ++w) VectScale(uint16_t(N), M[i + w], f);
    i += Width;
  }
  DeleteVector(Re0);
  DeleteVector(Im0);
  DeleteMatrix(Modes0);
  return Ok;
}
