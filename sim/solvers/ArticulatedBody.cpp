#include "sim/solvers/ArticulatedBody.h"
#include "sim/solvers/RunCodes.h"

#include <algorithm>
#include <cmath>

namespace {

using V3 = std::array<double, 3>;
using V6 = std::array<double, 6>;
using M6 = std::array<double, 36>;

V3 Cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The body's spatial inertia at its reference point.
M6 SpatialInertia(const TArticulatedBody& B) {
  M6 P{};
  const double m = B.Mass;
  const V3& c = B.Offset;
  // skew(c)
  const double C[9] = {0, -c[2], c[1], c[2], 0, -c[0], -c[1], c[0], 0};
  for (int i = 0; i < 3; ++i) {
    P[size_t(i * 6 + i)] = m;
    for (int j = 0; j < 3; ++j) {
      P[size_t(i * 6 + 3 + j)] = -m * C[i * 3 + j];   // force from angular acceleration
      P[size_t((3 + i) * 6 + j)] = m * C[i * 3 + j];  // moment from linear acceleration
      double cc = 0;
      for (int k = 0; k < 3; ++k) cc += C[i * 3 + k] * C[k * 3 + j];
      P[size_t((3 + i) * 6 + 3 + j)] = B.Inertia[size_t(i * 3 + j)] - m * cc;
    }
  }
  return P;
}

// Column by column, so that the rows run side by side; every row still sums
// its terms in column order.
V6 Mul(const M6& A, const V6& x) {
  V6 y{};
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 6; ++i) y[size_t(i)] += A[size_t(i * 6 + j)] * x[size_t(j)];
  return y;
}

// A motion of the parent's reference point seen at the child's: the linear
// part gains angular x r.
V6 ShiftMotion(const V6& p, const V3& r) {
  const V3 w{p[3], p[4], p[5]};
  const V3 wr = Cross(w, r);
  return {p[0] + wr[0], p[1] + wr[1], p[2] + wr[2], p[3], p[4], p[5]};
}

// A force at the child's reference point moved to the parent's: the moment
// gains r x force.
V6 ShiftForce(const V6& f, const V3& r) {
  const V3 rf = Cross(r, V3{f[0], f[1], f[2]});
  return {f[0], f[1], f[2], f[3] + rf[0], f[4] + rf[1], f[5] + rf[2]};
}

// P = Base + X^T A X for the motion shift X by r and a symmetric A of which
// only the upper triangle is read, by blocks: with K = skew(r) and A = [TL
// TR; TR^T BR] the shifted matrix is [TL, T'; T'^T, BR - TR^T K + K T'] with
// T' = TR - TL K. Only the upper triangle of the last block is formed; the
// rest is mirrored. Every element of Base gains exactly one term.
void AddShiftedInertia(M6& P, const M6& Base, const M6& A, const V3& r) {
  const double K[9] = {0, -r[2], r[1], r[2], 0, -r[0], -r[1], r[0], 0};
  auto at = [&](int i, int j) { return i <= j ? A[size_t(i * 6 + j)] : A[size_t(j * 6 + i)]; };
  double T[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double tk = 0;
      for (int k = 0; k < 3; ++k) tk += at(i, k) * K[k * 3 + j];
      T[i * 3 + j] = at(i, 3 + j) - tk;
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      P[size_t(i * 6 + j)] = Base[size_t(i * 6 + j)] + at(i, j);
      P[size_t(i * 6 + 3 + j)] = Base[size_t(i * 6 + 3 + j)] + T[i * 3 + j];
      P[size_t((3 + j) * 6 + i)] = Base[size_t((3 + j) * 6 + i)] + T[i * 3 + j];
    }
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) {
      double v = at(3 + i, 3 + j);
      for (int k = 0; k < 3; ++k) v += K[i * 3 + k] * T[k * 3 + j] - at(k, 3 + i) * K[k * 3 + j];
      P[size_t((3 + i) * 6 + 3 + j)] = Base[size_t((3 + i) * 6 + 3 + j)] + v;
      if (j != i) P[size_t((3 + j) * 6 + 3 + i)] = Base[size_t((3 + j) * 6 + 3 + i)] + v;
    }
}

// Whether the body's mass, inertia and offset are those its spatial inertia
// was formed from.
bool SameInertiaSource(const TArticulatedBody& x) {
  const auto& F = x.BodyIAFrom;
  if (F[0] != x.Mass) return false;
  for (int i = 0; i < 9; ++i)
    if (F[size_t(1 + i)] != x.Inertia[size_t(i)]) return false;
  for (int i = 0; i < 3; ++i)
    if (F[size_t(10 + i)] != x.Offset[size_t(i)]) return false;
  return true;
}

// A x for a joint column x, skipping its zero entries: a hinge or a slider
// along an axis has one or two of six. Adding the skipped zero products
// would change no finite sum.
V6 MulColumn(const M6& A, const V6& x) {
  V6 y{};
  for (int j = 0; j < 6; ++j) {
    const double xj = x[size_t(j)];
    if (xj == 0) continue;
    for (int i = 0; i < 6; ++i) y[size_t(i)] += A[size_t(i * 6 + j)] * xj;
  }
  return y;
}

double Dot6(const V6& a, const V6& b) {
  double s = 0;
  for (int i = 0; i < 6; ++i) s += a[size_t(i)] * b[size_t(i)];
  return s;
}

// The body's own bias: its applied loads at the reference point scaled by
// Heff2, less its spatial inertia times the known part of its acceleration.
// Formed once per solve, before the first load of a child is added to it.
void FormBias(TArticulatedBody& x, double Heff2) {
  const V3 m = Cross(x.Offset, x.Force);
  V6 w{x.Force[0],         x.Force[1],         x.Force[2],
       x.Moment[0] + m[0], x.Moment[1] + m[1], x.Moment[2] + m[2]};
  const V6 pk = Mul(x.BodyIA, x.Known);
  for (int i = 0; i < 6; ++i) x.Bias[size_t(i)] = Heff2 * w[size_t(i)] - pk[size_t(i)];
  x.BiasFormed = true;
}

// The inward pass at body x: its joint's factor, projected columns and
// bias, and its articulated inertia and bias added to its parent's. Dofs > 0
// fixes the joint's degrees of freedom at compile time (the same arithmetic).
template <int Dofs>
void InwardStep(std::vector<TArticulatedBody>& B, TArticulatedBody& x, double Heff2,
                int32_t& code) {
  if (!x.BiasFormed) FormBias(x, Heff2);
  const int32_t nd = Dofs > 0 ? Dofs : x.Dof;
  const M6& IA = x.IAFormed ? x.IA : x.BodyIA;
  V6 U[6];
  for (int d = 0; d < nd; ++d) U[d] = MulColumn(IA, x.S[size_t(d)]);
  double* L = x.Factor.data();
  for (int i = 0; i < nd; ++i)
    for (int k = 0; k < nd; ++k) L[i * 6 + k] = Dot6(x.S[size_t(i)], U[k]);
  // Cholesky of D; a pivot below 1e-12 zeroes its column.
  for (int i = 0; i < nd; ++i) {
    double s = L[i * 6 + i];
    for (int j = 0; j < i; ++j) s -= L[i * 6 + j] * L[i * 6 + j];
    if (!(s >= 1e-12)) {
      if (code == 0) code = RunCodeSingularMatrix;
      for (int k = i; k < nd; ++k) L[k * 6 + i] = 0;
      continue;
    }
    L[i * 6 + i] = std::sqrt(s);
    for (int k = i + 1; k < nd; ++k) {
      double v = L[k * 6 + i];
      for (int j = 0; j < i; ++j) v -= L[k * 6 + j] * L[i * 6 + j];
      L[k * 6 + i] = v / L[i * 6 + i];
    }
  }
  // Y = L^-1 U^T and u = L^-1 S^T bias by forward substitution.
  for (int i = 0; i < nd; ++i) {
    const double piv = L[i * 6 + i];
    V6 y = U[i];
    double u = Dot6(x.S[size_t(i)], x.Bias);
    for (int j = 0; j < i; ++j) {
      for (int c = 0; c < 6; ++c) y[size_t(c)] -= L[i * 6 + j] * x.Y[size_t(j)][size_t(c)];
      u -= L[i * 6 + j] * x.U[size_t(j)];
    }
    // One division per pivot: its reciprocal scales the row here and the
    // joint's value in the outward pass.
    const double inv = piv == 0 ? 0.0 : 1.0 / piv;
    if (piv == 0) {
      y.fill(0);
      u = 0;
    } else {
      for (double& v : y) v *= inv;
      u *= inv;
    }
    x.Y[size_t(i)] = y;
    x.U[size_t(i)] = u;
    x.InvPivot[size_t(i)] = inv;
  }
  if (x.Parent < 0) return;
  // The articulated inertia minus the joint's part (symmetric: only its
  // upper triangle is read), formed in IA, which the step no longer needs,
  // and its bias, both moved to the parent.
  V6 ba = x.Bias;
  if (nd == 0) {
    if (!x.IAFormed) x.IA = x.BodyIA;
  } else {
    const M6& From = IA;
    for (int d = 0; d < nd; ++d) {
      const V6& y = x.Y[size_t(d)];
      const M6& Src = d == 0 ? From : x.IA;
      for (int i = 0; i < 6; ++i) {
        ba[size_t(i)] -= y[size_t(i)] * x.U[size_t(d)];
        // Whole rows, side by side: the lower triangle is never read.
        for (int j = 0; j < 6; ++j)
          x.IA[size_t(i * 6 + j)] = Src[size_t(i * 6 + j)] - y[size_t(i)] * y[size_t(j)];
      }
    }
  }
  TArticulatedBody& p = B[size_t(x.Parent)];
  AddShiftedInertia(p.IA, p.IAFormed ? p.IA : p.BodyIA, x.IA, x.R);
  p.IAFormed = true;
  if (!p.BiasFormed) FormBias(p, Heff2);
  const V6 f = ShiftForce(ba, x.R);
  for (int i = 0; i < 6; ++i) p.Bias[size_t(i)] += f[size_t(i)];
}

// The outward pass at body x: its joint's values and its acceleration.
template <int Dofs>
void OutwardStep(const std::vector<TArticulatedBody>& B, TArticulatedBody& x, double* Dq) {
  const int32_t nd = Dofs > 0 ? Dofs : x.Dof;
  const V6 in = x.Parent >= 0 ? ShiftMotion(B[size_t(x.Parent)].Unknown, x.R) : V6{};
  const double* L = x.Factor.data();
  double y[6];
  for (int i = 0; i < nd; ++i) y[i] = x.U[size_t(i)] - Dot6(x.Y[size_t(i)], in);
  for (int i = nd - 1; i >= 0; --i) {
    double v = y[i];
    for (int k = i + 1; k < nd; ++k) v -= L[k * 6 + i] * y[k];
    y[i] = v * x.InvPivot[size_t(i)];
  }
  V6 out = in;
  for (int d = 0; d < nd; ++d) {
    Dq[x.First + d] = y[d];
    for (int i = 0; i < 6; ++i) out[size_t(i)] += y[d] * x.S[size_t(d)][size_t(i)];
  }
  x.Unknown = out;
}

}  // namespace

int32_t ArticulatedCorrection(TArticulatedTree& T, double Heff2, const double* R1, double* Dq) {
  int32_t code = 0;
  auto& B = T.Bodies;
  const size_t n = B.size();
  // Known part of the scaled accelerations and the body biases.
  for (size_t b = 0; b < n; ++b) {
    TArticulatedBody& x = B[b];
    V6 known;
    for (int i = 0; i < 6; ++i) known[size_t(i)] = Heff2 * x.Kinematic[size_t(i)];
    for (int d = 0; d < x.Dof; ++d)
      for (int i = 0; i < 6; ++i) known[size_t(i)] -= R1[x.First + d] * x.S[size_t(d)][size_t(i)];
    if (x.Parent >= 0) {
      const V6 p = ShiftMotion(B[size_t(x.Parent)].Known, x.R);
      for (int i = 0; i < 6; ++i) known[size_t(i)] += p[size_t(i)];
    }
    x.Known = known;
    if (!x.BodyIAValid || !SameInertiaSource(x)) {
      x.BodyIA = SpatialInertia(x);
      x.BodyIAFrom[0] = x.Mass;
      std::copy(x.Inertia.begin(), x.Inertia.end(), x.BodyIAFrom.begin() + 1);
      std::copy(x.Offset.begin(), x.Offset.end(), x.BodyIAFrom.begin() + 10);
      x.BodyIAValid = true;
    }
    // The articulated inertia starts as the body's own: IA is formed when
    // the first child adds to it. The body's bias is formed in the inward
    // pass, where its products fill the time the pass waits on its chain.
    x.IAFormed = false;
    x.BiasFormed = false;
  }
  // Articulated inertias and biases, leaves first.
  for (size_t b = n; b-- > 0;) {
    TArticulatedBody& x = B[b];
    if (x.Dof == 1)
      InwardStep<1>(B, x, Heff2, code);
    else
      InwardStep<0>(B, x, Heff2, code);
  }
  // Joint values and the unknown part of the accelerations, root first.
  for (size_t b = 0; b < n; ++b) {
    TArticulatedBody& x = B[b];
    if (x.Dof == 1)
      OutwardStep<1>(B, x, Dq);
    else
      OutwardStep<0>(B, x, Dq);
  }
  return code;
}

void ArticulatedBodyAccelerations(const TArticulatedTree& T, const double* A,
                                  std::vector<std::array<double, 6>>& Acc) {
  const auto& B = T.Bodies;
  Acc.assign(B.size(), V6{});
  for (size_t b = 0; b < B.size(); ++b) {
    const TArticulatedBody& x = B[b];
    V6 a = x.Kinematic;
    for (int d = 0; d < x.Dof; ++d)
      for (int i = 0; i < 6; ++i) a[size_t(i)] += A[x.First + d] * x.S[size_t(d)][size_t(i)];
    if (x.Parent >= 0) {
      const V6 p = ShiftMotion(Acc[size_t(x.Parent)], x.R);
      for (int i = 0; i < 6; ++i) a[size_t(i)] += p[size_t(i)];
    }
    Acc[b] = a;
  }
}
