#include "sim/analysis/SymmetricEigen.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "elementbase/MessageLog.h"

int32_t NormalizeByLargest(int32_t N, double* V) {
  int32_t At = 0;
  double Max = 0;
  for (int32_t i = 0; i < N; ++i)
    if (std::fabs(V[i]) > Max) {
      Max = std::fabs(V[i]);
      At = i + 1;
    }
  if (At == 0) return 0;
  const double Div = V[At - 1];
  for (int32_t i = 0; i < N; ++i) V[i] /= Div;
  return At;
}

namespace {

struct TQRRansform {
  int32_t I, J;
  double S, C;
};

class TEigenSolver {
 public:
  TEigenSolver(int32_t N, double* Values, double** A, bool Record)
      : N(N), Values(Values), A(A), Record(Record) {}

  // Element (i, j), both from 1.
  double& a(int32_t i, int32_t j) { return A[i - 1][j - 1]; }

  void GivensTridiagonalize(int32_t Lo, int32_t Hi, bool Full) {
    for (int32_t c = Lo; c <= Hi - 2; ++c) {
      const int32_t Last = Full ? Hi : std::min(c + 3, Hi);
      for (int32_t i = c + 2; i <= Last; ++i) {
        if (std::fabs(a(i, c)) <= 1e-19) continue;
        const double r = std::hypot(a(c + 1, c), a(i, c));
        const double C = a(c + 1, c) / r, S = -a(i, c) / r;
        if (Full && Record) Rotations.push_back({i, c + 1, S, C});
        const double h = a(c + 1, c + 1), m = a(i, i), o = a(i, c + 1);
        a(c + 1, c + 1) = C * C * h + S * S * m - 2 * C * S * o;
        a(i, i) = S * S * h + C * C * m + 2 * C * S * o;
        a(i, c + 1) = C * S * (h - m) + o * (C * C - S * S);
        const double Top = a(c + 1, c);
        a(c + 1, c) = C * Top - S * a(i, c);
        a(i, c) = 0;
        for (int32_t j = c + 2; j <= i - 1; ++j) {
          const double Old = a(j, c + 1);
          a(j, c + 1) = C * Old - S * a(i, j);
          a(i, j) = S * Old + C * a(i, j);
        }
        for (int32_t j = i + 1; j <= Hi; ++j) {
          const double Old = a(j, c + 1);
          a(j, c + 1) = C * Old - S * a(j, i);
          a(j, i) = S * Old + C * a(j, i);
        }
      }
    }
    for (int32_t i = Lo + 1; i <= Hi; ++i) {
      a(i - 1, i) = a(i, i - 1);
      for (int32_t j = i + 1; j <= Hi; ++j) a(i - 1, j) = 0;
    }
  }

  void RotateRows(int32_t p, int32_t q, double S, double C, int32_t From, int32_t To) {
    for (int32_t j = From; j <= To; ++j) {
      const double Old = a(p, j);
      a(p, j) = C * Old - S * a(q, j);
      a(q, j) = S * Old + C * a(q, j);
    }
  }
  void RotateColumns(int32_t p, int32_t q, double S, double C, int32_t From, int32_t To) {
    for (int32_t j = From; j <= To; ++j) {
      const double Old = a(j, p);
      a(j, p) = C * Old - S * a(j, q);
      a(j, q) = S * Old + C * a(j, q);
    }
  }

  void QRSweep(int32_t Lo, int32_t Hi, double x) {
    for (int32_t i = Lo; i <= Hi; ++i) a(i, i) -= x;
    std::vector<double> s(size_t(Hi - Lo + 1)), c(s.size());
    for (int32_t i = Lo; i < Hi; ++i) {
      const double r = std::hypot(a(i + 1, i), a(i, i));
      const size_t k = size_t(i - Lo);
      s[k] = r == 0 ? 0 : -a(i + 1, i) / r;
      c[k] = r == 0 ? 1 : a(i, i) / r;
      RotateRows(i, i + 1, s[k], c[k], i, std::min(i + 2, Hi));
    }
    for (int32_t i = Lo; i < Hi; ++i) {
      const size_t k = size_t(i - Lo);
      RotateColumns(i, i + 1, s[k], c[k], std::max(Lo, i - 1), i + 1);
    }
    for (int32_t i = Lo; i <= Hi; ++i) a(i, i) += x;
  }

  void DoubleShiftStep(int32_t Lo, int32_t Hi) {
    const double s = a(Hi - 1, Hi - 1) + a(Hi, Hi);
    const double p = a(Hi - 1, Hi - 1) * a(Hi, Hi) - a(Hi - 1, Hi) * a(Hi, Hi - 1);
    double x[3];
    for (int32_t k = 0; k < 3; ++k)
      x[k] = a(Lo + k, Lo) * a(Lo, Lo) + a(Lo + k, Lo + 1) * a(Lo + 1, Lo) - s * a(Lo + k, Lo);
    x[0] += p;
    for (int32_t k = 1; k <= 2; ++k) {
      const double r = std::hypot(x[0], x[k]);
      if (r == 0) continue;
      const double S = -x[k] / r, C = x[0] / r;
      RotateRows(Lo, Lo + k, S, C, Lo, Hi);
      RotateColumns(Lo, Lo + k, S, C, Lo, Hi);
      x[0] = C * x[0] - S * x[k];
    }
    GivensTridiagonalize(Lo, Hi, false);
  }

  // An off-diagonal element small enough to split the block there: below
  // 1e-10, or lost against its diagonal neighbours in double precision.
  bool Negligible(int32_t i) {
    const double e = std::fabs(a(i + 1, i));
    return e <= 1e-10 || e <= std::numeric_limits<double>::epsilon() *
                                  (std::fabs(a(i, i)) + std::fabs(a(i + 1, i + 1)));
  }

  void TridiagonalQR(int32_t Lo, int32_t Hi) {
    if (Failed) return;
    if (Hi == Lo) {
      Values[Lo - 1] = a(Lo, Lo);
      return;
    }
    if (Hi == Lo + 1) {
      const double x = a(Lo, Lo), y = a(Hi, Hi);
      const double D = (x - y) * (x - y) / 4 + a(Lo, Hi) * a(Hi, Lo);
      const double r = D >= 0 ? std::sqrt(D) : 0;
      // A negative discriminant only comes from rounding: both roots at the mean.
      Values[Lo - 1] = (x + y) / 2 + r;
      Values[Hi - 1] = (x + y) / 2 - r;
      return;
    }
    int32_t Steps = 0;
    const int32_t MaxSteps = 30 * (Hi - Lo + 1);
    double sPrev = 0, pPrev = 0, dPrev = 0;
    for (;;) {
      for (int32_t i = Lo; i < Hi; ++i)
        if (Negligible(i)) {
          TridiagonalQR(Lo, i);
          TridiagonalQR(i + 1, Hi);
          return;
        }
      if (++Steps > MaxSteps || !std::isfinite(a(Hi, Hi))) {
        Failed = true;
        return;
      }
      // The shift: none for the first steps, the last diagonal element once
      // it settles, a double shift while the trailing 2 x 2 block settles.
      const double s = a(Hi - 1, Hi - 1) + a(Hi, Hi);
      const double p = a(Hi - 1, Hi - 1) * a(Hi, Hi) - a(Hi - 1, Hi) * a(Hi, Hi - 1);
      const double d = a(Hi, Hi);
      int32_t Choice = 1;
      if (Steps >= 2) {
        if (std::fabs(dPrev - d) < 0.33 * std::fabs(dPrev))
          Choice = 2;
        else if (0.2 * (std::fabs(pPrev) + sPrev * sPrev) >
                 std::fabs(pPrev - p) + (sPrev - s) * (sPrev - s))
          Choice = 3;
      }
      sPrev = s;
      pPrev = p;
      dPrev = d;
      if (Choice == 1)
        QRSweep(Lo, Hi, 0);
      else if (Choice == 2)
        QRSweep(Lo, Hi, a(Hi, Hi));
      else
        DoubleShiftStep(Lo, Hi);
    }
  }

  void Orthogonalize(double* x, double** V, int32_t k, int32_t g) {
    std::vector<double> c(size_t(g) + 1);
    for (int32_t r = 1; r <= g; ++r) {
      const double* v = V[k - r - 1];
      double xv = 0, vv = 0;
      for (int32_t i = 0; i < N; ++i) {
        xv += x[i] * v[i];
        vv += v[i] * v[i];
      }
      c[size_t(r)] = vv != 0 ? xv / vv : 0;
    }
    for (int32_t r = 1; r <= g; ++r)
      for (int32_t i = 0; i < N; ++i) x[i] -= c[size_t(r)] * V[k - r - 1][i];
    NormalizeByLargest(N, x);
  }

  void InverseIteration(double** V) {
    if (N == 1) {
      V[0][0] = 1;
      return;
    }
    std::vector<double> u(size_t(N) + 1), l(size_t(N) + 1), Copy(size_t(N) + 1);
    // A vector these steps miss is computed again by RepairVectors, and
    // one that stays wrong is reported by CheckPairs.
    auto Message = [](int32_t, double) {};
    int32_t Pos = 1;
    while (Pos <= N) {
      const int32_t First = Pos, Size = Group[size_t(Pos)];
      int32_t k = First, Accepted = 0;
      std::vector<int32_t> Excluded;
      for (int32_t t = 0;; ++t) {
        const double Lambda = Values[k - 1];
        double* x = V[k - 1] - 1;  // x[1..N]
        for (int32_t i = 1; i <= N; ++i) x[i] = 0;
        u[1] = d[1] - Lambda;
        for (int32_t i = 1; i <= N - 1; ++i) {
          l[size_t(i)] = u[size_t(i)] != 0 ? e[size_t(i)] / u[size_t(i)] : 0;
          u[size_t(i) + 1] = d[size_t(i) + 1] - Lambda - l[size_t(i)] * l[size_t(i)] * u[size_t(i)];
        }
        int32_t j = 0;
        double Smallest = 1e100;
        for (int32_t i = 1; i <= N; ++i) {
          bool Out = false;
          for (int32_t Ex : Excluded) Out = Out || Ex == i;
          if (!Out && std::fabs(u[size_t(i)]) < Smallest) {
            Smallest = std::fabs(u[size_t(i)]);
            j = i;
          }
        }
        if (j == 0) {  // every start tried
          Message(k, std::numeric_limits<double>::quiet_NaN());
          break;
        }
        x[j] = 1;
        auto Back = [&] {
          for (int32_t i = N - 1; i >= 1; --i) x[i] -= l[size_t(i)] * x[i + 1];
        };
        Back();
        NormalizeByLargest(N, x + 1);
        if (k != First) Orthogonalize(x + 1, V, k, k - First);
        double diff = 1.0;
        int32_t m = 1;
        for (int32_t Counter = 0; (diff > 0 && diff < 1.5 && Counter < 10) || Counter < N / 80;
             ++Counter) {
          for (int32_t i = 1; i <= N; ++i) Copy[size_t(i)] = x[i];
          for (int32_t i = 1; i <= N - 1; ++i) x[i + 1] -= l[size_t(i)] * x[i];
          for (int32_t i = 1; i <= N; ++i)
            x[i] = u[size_t(i)] != 0 ? x[i] / u[size_t(i)] : (i == j ? 1e30 : 0);
          Back();
          m = NormalizeByLargest(N, x + 1);
          if (k != First) Orthogonalize(x + 1, V, k, k - First);
          diff = 0;
          for (int32_t i = 1; i <= N; ++i) diff = std::max(diff, std::fabs(x[i] - Copy[size_t(i)]));
        }
        if (m < 1) m = 1;
        // Residual of T x = lambda x in the largest component.
        double y = d[size_t(m)] * x[m];
        if (m > 1) y += e[size_t(m) - 1] * x[m - 1];
        if (m < N) y += e[size_t(m)] * x[m + 1];
        double err = std::fabs(Lambda - y / x[m]);
        if (std::fabs(Lambda) > 1) err /= std::fabs(Lambda);
        if (!(err <= 1e-9)) {
          if (t >= N || t > 20) {
            Message(k, err);
            break;
          }
          Excluded.push_back(j);
          continue;
        }
        if (k != First) {
          double Dot = 0;
          for (int32_t i = 0; i < N; ++i) Dot += x[i + 1] * V[k - 2][i];
          if (std::fabs(Dot) > 1) {
            Excluded.push_back(j);
            if (t < N && t <= 20) continue;
            Message(k, err);
          }
        }
        if (++Accepted >= Size) break;
        Excluded.push_back(j);
        ++k;
        if (t >= N || t > 20) {
          Message(k, err);
          break;
        }
      }
      Pos = First + Size;
    }
  }

  static std::string Format(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }

  bool Run(bool WantVectors, double** Vectors, std::string* Error) {
    for (int32_t i = 1; i <= N; ++i)
      for (int32_t j = 1; j <= i; ++j)
        if (!std::isfinite(a(i, j))) {
          if (Error) *Error = "the matrix holds a value that is not a finite number";
          return false;
        }
    if (WantVectors) {
      Original.assign(size_t(N), std::vector<double>(size_t(N)));
      for (int32_t i = 1; i <= N; ++i)
        for (int32_t j = 1; j <= i; ++j)
          Original[size_t(i - 1)][size_t(j - 1)] = Original[size_t(j - 1)][size_t(i - 1)] = a(i, j);
    }
    GivensTridiagonalize(1, N, true);
    d.assign(size_t(N) + 1, 0);
    e.assign(size_t(N) + 1, 0);
    for (int32_t i = 1; i <= N; ++i) d[size_t(i)] = a(i, i);
    for (int32_t i = 1; i < N; ++i) e[size_t(i)] = a(i + 1, i);
    TridiagonalQR(1, N);
    if (Failed) {
      if (Error) *Error = "the QR iteration did not converge";
      return false;
    }
    // Ascending, then the groups of equal eigenvalues.
    for (int32_t Pass = 1; Pass < N; ++Pass)
      for (int32_t i = 0; i + 1 < N; ++i)
        if (Values[i] > Values[i + 1]) std::swap(Values[i], Values[i + 1]);
    Group.assign(size_t(N) + 1, 0);
    for (int32_t i = 1; i <= N;) {
      int32_t j = i + 1;
      while (j <= N && std::fabs(Values[j - 1] - Values[i - 1]) < 1e-10) ++j;
      Group[size_t(i)] = j - i;
      i = j;
    }
    if (WantVectors) {
      InverseIteration(Vectors);
      RepairVectors(Vectors);
      for (int32_t k = 0; k < N; ++k) {
        double* x = Vectors[k] - 1;
        for (size_t r = Rotations.size(); r-- > 0;) {
          const TQRRansform& R = Rotations[r];
          const double t = x[R.J];
          x[R.J] = R.C * t + R.S * x[R.I];
          x[R.I] = -R.S * t + R.C * x[R.I];
        }
        NormalizeByLargest(N, Vectors[k]);
      }
      return CheckPairs(Vectors, Error);
    }
    return true;
  }

  // The norm of T (largest row sum).
  double TridiagonalNorm() const {
    double M = 0;
    for (int32_t i = 1; i <= N; ++i) {
      double r = std::fabs(d[size_t(i)]);
      if (i > 1) r += std::fabs(e[size_t(i) - 1]);
      if (i < N) r += std::fabs(e[size_t(i)]);
      M = std::max(M, r);
    }
    return M;
  }

  // |T x - lambda x| / |x| (x from 0).
  double TridiagonalResidual(const double* x, double Lambda) const {
    double R = 0, L = 0;
    for (int32_t i = 1; i <= N; ++i) {
      double y = (d[size_t(i)] - Lambda) * x[i - 1];
      if (i > 1) y += e[size_t(i) - 1] * x[i - 2];
      if (i < N) y += e[size_t(i)] * x[i];
      R += y * y;
      L += x[i - 1] * x[i - 1];
    }
    return L > 0 ? std::sqrt(R / L) : std::numeric_limits<double>::infinity();
  }

  double Cosine(const double* x, const double* y) const {
    double xy = 0, xx = 0, yy = 0;
    for (int32_t i = 0; i < N; ++i) xy += x[i] * y[i], xx += x[i] * x[i], yy += y[i] * y[i];
    return xx > 0 && yy > 0 ? std::fabs(xy) / std::sqrt(xx * yy) : 1;
  }

  // The inverse iteration above splits T - lambda I where a pivot is exactly
  // 0 and judges its vector by one component, so it can return a vector
  // that is no eigenvector at all (the middle value of a chain of equal
  // springs) or the same vector twice within a repeated value. Every vector
  // is therefore checked by its whole residual and, within a cluster of
  // close values, by its angle to the vectors accepted before it; one that
  // fails is computed again by inverse iteration on the LU factors of
  // T - lambda I with row exchanges, a vanishing pivot replaced by eps |T|,
  // orthogonalised against the accepted vectors of its cluster.
  void RepairVectors(double** V) {
    const double Norm = TridiagonalNorm();
    if (!(Norm > 0)) {  // the zero matrix: the unit vectors
      for (int32_t k = 0; k < N; ++k)
        for (int32_t i = 0; i < N; ++i) V[k][i] = i == k ? 1 : 0;
      return;
    }
    const double Tol = ResidualTolerance * Norm;
    const double Gap = 1e-3 * Norm;
    int32_t First = 0;  // the first member of the present cluster
    for (int32_t k = 0; k < N; ++k) {
      if (k > 0 && Values[k] - Values[k - 1] > Gap) First = k;
      bool Good = TridiagonalResidual(V[k], Values[k]) <= Tol;
      for (int32_t m = First; m < k && Good; ++m) Good = Cosine(V[k], V[m]) <= 1e-10;
      if (Good) continue;
      SoundVector(Values[k], V, First, k, V[k]);
    }
  }

  // Inverse iteration for the value Lambda into x, orthogonal to the rows
  // First..Upto-1 of V; whether its residual and angles hold.
  bool SoundVector(double Lambda, double** V, int32_t First, int32_t Upto, double* x) {
    const size_t n = size_t(N);
    const double Norm = TridiagonalNorm();
    const double Tiny = std::numeric_limits<double>::epsilon() * Norm;
    // (T - Lambda I) P = L U with U upper triangular of bandwidth 3.
    std::vector<double> U0(n, 0), U1(n, 0), U2(n, 0), Lm(n, 0);
    std::vector<bool> Swapped(n, false);
    // The row being eliminated: its elements in the columns i, i + 1 (the
    // next one is always 0 when a step begins).
    double Diag = d[1] - Lambda, Super = n > 1 ? e[1] : 0;
    for (size_t i = 0; i + 1 < n; ++i) {
      const double Sub = e[i + 1];  // row i + 1, column i
      const double RowDiag = d[i + 2] - Lambda, RowSuper = i + 2 < n ? e[i + 2] : 0;
      if (std::fabs(Sub) > std::fabs(Diag)) {
        Swapped[i] = true;
        const double m = Diag / Sub;
        Lm[i] = m;
        U0[i] = Sub, U1[i] = RowDiag, U2[i] = RowSuper;
        Diag = Super - m * RowDiag;
        Super = -m * RowSuper;
      } else {
        const double m = Diag != 0 ? Sub / Diag : 0;
        Lm[i] = m;
        U0[i] = Diag, U1[i] = Super;
        Diag = RowDiag - m * Super;
        Super = RowSuper;
      }
    }
    U0[n - 1] = Diag;
    for (size_t i = 0; i < n; ++i)
      if (std::fabs(U0[i]) < Tiny) U0[i] = U0[i] < 0 ? -Tiny : Tiny;
    auto Solve = [&](std::vector<double>& y) {
      for (size_t i = 0; i + 1 < n; ++i) {
        if (Swapped[i]) std::swap(y[i], y[i + 1]);
        y[i + 1] -= Lm[i] * y[i];
      }
      for (size_t i = n; i-- > 0;) {
        double s = y[i];
        if (i + 1 < n) s -= U1[i] * y[i + 1];
        if (i + 2 < n) s -= U2[i] * y[i + 2];
        y[i] = s / U0[i];
      }
    };
    auto Orthogonal = [&](std::vector<double>& y) {
      for (int Twice = 0; Twice < 2; ++Twice)
        for (int32_t m = First; m < Upto; ++m) {
          double yv = 0, vv = 0;
          for (size_t i = 0; i < n; ++i) yv += y[i] * V[m][i], vv += V[m][i] * V[m][i];
          if (vv > 0)
            for (size_t i = 0; i < n; ++i) y[i] -= yv / vv * V[m][i];
        }
      double L = 0;
      for (double v : y) L = std::max(L, std::fabs(v));
      if (!(L > 0) || !std::isfinite(L)) return false;
      for (double& v : y) v /= L;
      return true;
    };
    const double Tol = ResidualTolerance * Norm;
    const double Tight = 4 * std::numeric_limits<double>::epsilon() * double(N) * Norm;
    for (int32_t Attempt = 0; Attempt < 4; ++Attempt) {
      std::vector<double> y(n);
      // A start with a part along every eigenvector: values that no
      // structure of the matrix repeats.
      for (size_t i = 0; i < n; ++i)
        y[i] = 1 + 0.5 * std::sin(double(i + 1) * (1.6180339887 + double(Attempt)) + double(Upto));
      if (!Orthogonal(y)) continue;
      bool Good = false;
      for (int32_t It = 0; It < 8; ++It) {
        Solve(y);
        if (!Orthogonal(y)) break;
        const double Res = TridiagonalResidual(y.data(), Lambda);
        Good = It >= 1 && Res <= Tol;
        if (Good && Res <= Tight) break;
      }
      for (int32_t m = First; m < Upto && Good; ++m) Good = Cosine(y.data(), V[m]) <= 1e-10;
      if (Good) {
        for (size_t i = 0; i < n; ++i) x[i] = y[i];
        return true;
      }
    }
    return false;
  }

  // Every pair against the matrix as given: |A v - lambda v| within the
  // tolerance of |A| |v|, and every two vectors orthogonal. A pair that
  // fails is reported and the call fails with it.
  bool CheckPairs(double** V, std::string* Error) {
    double Norm = 0;
    for (const auto& Row : Original) {
      double s = 0;
      for (double x : Row) s += std::fabs(x);
      Norm = std::max(Norm, s);
    }
    const double Tol = 4 * ResidualTolerance * Norm;
    for (int32_t k = 0; k < N; ++k) {
      double R = 0, L = 0;
      for (int32_t i = 0; i < N; ++i) {
        double y = -Values[k] * V[k][i];
        for (int32_t j = 0; j < N; ++j) y += Original[size_t(i)][size_t(j)] * V[k][j];
        R += y * y;
        L += V[k][i] * V[k][i];
      }
      const double Res = L > 0 ? std::sqrt(R / L) : std::numeric_limits<double>::infinity();
      bool Good = Res <= Tol;
      for (int32_t m = 0; m < k && Good; ++m) Good = Cosine(V[k], V[m]) <= 1e-8;
      if (Good) continue;
      const std::string Text = "Cannot compute the eigenvector " + std::to_string(k + 1) +
                               ", Frequency=" + Format(Values[k]) +
                               " Error = " + Format(Norm > 0 ? Res / Norm : Res);
      LoggedMessageDlg(Text, mtInformation, {mbOK});
      if (Error) *Error = Text;
      return false;
    }
    return true;
  }

 private:
  int32_t N;
  double* Values;
  double** A;
  bool Record;
  bool Failed = false;
  std::vector<TQRRansform> Rotations;
  std::vector<double> d, e;
  std::vector<int32_t> Group;
  // The matrix as given (with vectors wanted), for the check of the pairs.
  std::vector<std::vector<double>> Original;
  // A pair holds when |T x - lambda x| <= this times |T| |x|: the
  // eigenvalues themselves are as exact as the split of the QR iteration
  // at 1e-10 makes them.
  static constexpr double ResidualTolerance = 1e-10;
};

}  // namespace

bool SymmetricEigen(int32_t N, double* Values, double** A, bool WantVectors, double** Vectors,
                    std::string* Error) {
  if (N < 1) return true;
  TEigenSolver S(N, Values, A, WantVectors);
  return S.Run(WantVectors, Vectors, Error);
}
