#include "foundation/Eigenproblem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

class TEigenSolver {
 public:
  // The bounds of the solver (a real discriminant taken for 0, a negligible
  // subdiagonal element) are 1e-14 and 1e-12 of a matrix of norm 1 or more;
  // a matrix of a smaller norm scales them with it (Unit, its norm), so that
  // a matrix scaled down keeps its eigenvalues apart.
  TEigenSolver(int32_t N, double** Rows, TEigenvalues& Eig, double Unit)
      : N(N), R(Rows), E(Eig), FUnit(Unit) {}

  bool Solve() {
    ReduceToHessenberg(1, N, true);
    QRDeflate(1, N);
    return !SplitByForce;
  }

 private:
  // What a block remembers between its iterations.
  struct TBlockState {
    int32_t Counter = 0;
    bool ForcedSearch = false;
    double T = 0, D = 0, Corner = 0;  // of the previous iteration
  };

  int32_t N;
  double** R;
  TEigenvalues& E;
  bool SplitByForce = false;
  double FUnit = 1;

  double& A(int32_t i, int32_t j) { return R[i - 1][j - 1]; }

  // Rows p and q := (c h - s l, s h + c l) over columns k0..k1.
  void RotateRows(int32_t p, int32_t q, double c, double s, int32_t k0, int32_t k1) {
    for (int32_t k = k0; k <= k1; ++k) {
      const double h = A(p, k), l = A(q, k);
      A(p, k) = c * h - s * l;
      A(q, k) = s * h + c * l;
    }
  }
  // Columns p and q in the same way over rows k0..k1.
  void RotateColumns(int32_t p, int32_t q, double c, double s, int32_t k0, int32_t k1) {
    for (int32_t k = k0; k <= k1; ++k) {
      const double h = A(k, p), l = A(k, q);
      A(k, p) = c * h - s * l;
      A(k, q) = s * h + c * l;
    }
  }

  // The rotation that clears y against x; both exactly zero leave c = 1,
  // s = 0 (nothing to clear).
  static void Coefficients(double x, double y, double& c, double& s) {
    const double r = std::sqrt(x * x + y * y);
    if (r == 0) {
      c = 1;
      s = 0;
      return;
    }
    c = x / r;
    s = -y / r;
  }

  // Full: every element below the subdiagonal; otherwise the bulge of at
  // most two elements that a double-shift step leaves below it.
  void ReduceToHessenberg(int32_t lo, int32_t hi, bool Full) {
    for (int32_t i = lo; i <= hi - 2; ++i) {
      const int32_t jmax = Full ? hi : std::min(i + 3, hi);
      for (int32_t j = i + 2; j <= jmax; ++j) {
        const double a = A(j, i);
        if (std::fabs(a) <= 1e-19) continue;
        double c, s;
        Coefficients(A(i + 1, i), a, c, s);
        RotateRows(i + 1, j, c, s, i, hi);
        RotateColumns(i + 1, j, c, s, lo, hi);
      }
    }
  }

  // One QR step with the shift subtracted from and added back to the
  // diagonal (the iteration passes 0: an unshifted step).
  void QRStep(int32_t lo, int32_t hi, double Shift) {
    for (int32_t k = lo; k <= hi; ++k) A(k, k) -= Shift;
    std::vector<double> Cs(size_t(N) + 1), Sn(size_t(N) + 1);
    for (int32_t i = lo; i <= hi - 1; ++i) {
      Coefficients(A(i, i), A(i + 1, i), Cs[size_t(i)], Sn[size_t(i)]);
      RotateRows(i, i + 1, Cs[size_t(i)], Sn[size_t(i)], i, hi);
    }
    for (int32_t i = lo; i <= hi - 1; ++i)
      RotateColumns(i, i + 1, Cs[size_t(i)], Sn[size_t(i)], lo, i + 1);
    for (int32_t k = lo; k <= hi; ++k) A(k, k) += Shift;
  }

  void TrailingTraceDet(int32_t hi, double& T, double& D) {
    T = A(hi - 1, hi - 1) + A(hi, hi);
    D = A(hi - 1, hi - 1) * A(hi, hi) - A(hi - 1, hi) * A(hi, hi - 1);
  }

  // One implicit step with the two eigenvalues of the trailing 2x2 block as
  // shifts: the first column of H^2 - T H + D I is turned onto e1, and the
  // bulge is chased back down.
  void DoubleShiftQRStep(int32_t lo, int32_t hi) {
    double T, D;
    TrailingTraceDet(hi, T, D);
    double v[3];
    for (int32_t r = lo; r <= lo + 2; ++r)
      v[r - lo] = A(r, lo) * A(lo, lo) + A(r, lo + 1) * A(lo + 1, lo) - T * A(r, lo);
    v[0] += D;
    for (int32_t q = lo + 1; q <= lo + 2; ++q) {
      double c, s;
      Coefficients(v[0], v[q - lo], c, s);
      RotateRows(lo, q, c, s, lo, hi);
      RotateColumns(lo, q, c, s, lo, hi);
      v[0] = c * v[0] - s * v[q - lo];
    }
    ReduceToHessenberg(lo, hi, false);
  }

  // 1: an unshifted step; 2 or 3: a double-shift step, when the corner
  // element or the trailing block's trace and determinant have begun to
  // settle.
  int32_t ChooseShiftStrategy(int32_t hi, TBlockState& B) {
    double T, D;
    TrailingTraceDet(hi, T, D);
    const double Corner = A(hi, hi);
    int32_t Result = 1;
    if (B.Counter == 1)
      Result = 1;
    else if (std::fabs(B.Corner - Corner) < 0.33 * std::fabs(B.Corner))
      Result = 2;
    else if (std::fabs(B.D - D) + (B.T - T) * (B.T - T) < 0.2 * (std::fabs(B.D) + B.T * B.T))
      Result = 3;
    B.T = T;
    B.D = D;
    B.Corner = Corner;
    return Result;
  }

  void QRDeflate(int32_t lo, int32_t hi) {
    double* Re = E.Re.data() - 1;
    double* Im = E.Im.data() - 1;
    if (hi == lo) {
      Re[lo] = A(lo, lo);
      Im[lo] = 0;
      return;
    }
    if (hi == lo + 1) {
      const double a11 = A(lo, lo), a22 = A(hi, hi), a12 = A(lo, hi), a21 = A(hi, lo);
      const double h = (a11 - a22) * (a11 - a22) * 0.25 + a12 * a21;
      const double o = std::fabs(h) < 1e-14 * FUnit * FUnit ? 0.0 : std::sqrt(std::fabs(h));
      const double t = (a11 + a22) / 2;
      if (h >= 0) {
        Re[lo] = t + o;
        Re[hi] = t - o;
        Im[lo] = Im[hi] = 0;
      } else {
        Re[lo] = Re[hi] = t;
        Im[lo] = o;
        Im[hi] = -o;
      }
      return;
    }
    TBlockState B;
    for (;;) {
      int32_t Split = 0;
      if (!B.ForcedSearch) {
        for (int32_t i = lo; i <= hi - 1 && Split == 0; ++i)
          if (std::fabs(A(i + 1, i)) <= 1e-12 * FUnit) Split = i;
      } else {
        double Smallest = 1e100;
        Split = hi - 1;
        for (int32_t i = lo; i <= hi - 1; ++i)
          if (std::fabs(A(i + 1, i)) < Smallest) {
            Smallest = std::fabs(A(i + 1, i));
            Split = i;
          }
        SplitByForce = true;
      }
      if (Split != 0) {
        QRDeflate(lo, Split);
        QRDeflate(Split + 1, hi);
        return;
      }
      ++B.Counter;
      if (B.Counter > 1000) B.ForcedSearch = true;
      if (B.Counter > 20 || ChooseShiftStrategy(hi, B) == 1)
        QRStep(lo, hi, 0.0);
      else
        DoubleShiftQRStep(lo, hi);
    }
  }
};

}  // namespace

bool SolveEigenproblem(int32_t N, double** Rows, TEigenvalues& Eig) {
  const size_t n = size_t(std::max(N, 0));
  Eig.Re.assign(n, 0.0);
  Eig.Im.assign(n, 0.0);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      if (!std::isfinite(Rows[i][j])) {
        Eig.Re.assign(n, std::numeric_limits<double>::quiet_NaN());
        Eig.Im.assign(n, std::numeric_limits<double>::quiet_NaN());
        return false;
      }
  if (n == 0) return true;
  double Norm = 0;
  for (size_t i = 0; i < n; ++i) {
    double Row = 0;
    for (size_t j = 0; j < n; ++j) Row += std::fabs(Rows[i][j]);
    Norm = std::max(Norm, Row);
  }
  bool Ok = TEigenSolver(N, Rows, Eig, Norm > 0 && Norm < 1 ? Norm : 1.0).Solve();
  for (size_t i = 0; i < n; ++i)
    if (!std::isfinite(Eig.Re[i]) || !std::isfinite(Eig.Im[i])) Ok = false;
  return Ok;
}

bool SolveEigenproblem(int32_t n, MatrCalcMatrix A, double* Re, double* Im) {
  TEigenvalues Eig;
  const bool Ok = SolveEigenproblem(n, MatrixRows(A), Eig);
  for (size_t i = 0; i < size_t(std::max(n, 0)); ++i) {
    Re[i] = Eig.Re[i];
    Im[i] = Eig.Im[i];
  }
  return Ok;
}
