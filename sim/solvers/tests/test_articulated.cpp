// The articulated-body solver against the same tree's mass-matrix form: the
// joint-space mass matrix M = sum J_b^T P_b J_b and force Q = sum J_b^T (w_b -
// P_b k_b) formed from every body's Jacobian, solved densely, and the
// correction R1 + heff^2 M^-1 Q.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/solvers/ArticulatedBody.h"

namespace {

using V3 = std::array<double, 3>;
using V6 = std::array<double, 6>;

V3 Cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A motion at point a seen at point b.
V6 Move(const V6& m, const V3& From, const V3& To) {
  const V3 d{To[0] - From[0], To[1] - From[1], To[2] - From[2]};
  const V3 wd = Cross(V3{m[3], m[4], m[5]}, d);
  return {m[0] + wd[0], m[1] + wd[1], m[2] + wd[2], m[3], m[4], m[5]};
}

V6 Revolute(V3 e) { return {0, 0, 0, e[0], e[1], e[2]}; }
V6 Prismatic(V3 e) { return {e[0], e[1], e[2], 0, 0, 0}; }

// A branched tree of six bodies with revolute, prismatic and two-axis
// joints, offset centres of mass, full inertia tensors, applied loads and
// velocity-product accelerations.
TArticulatedTree SampleTree() {
  TArticulatedTree T;
  struct TDef {
    int Parent;
    std::vector<V6> Columns;
    V3 R;
  };
  const TDef defs[] = {
      {-1, {Revolute({0, 0, 1})}, {0.1, 0, 0}},
      {0, {Revolute({0, 1, 0}), Revolute({1, 0, 0})}, {0.5, 0.1, -0.2}},
      {1, {Prismatic({0.6, 0, 0.8})}, {0, 0.4, 0}},
      {0, {Revolute({0.6, 0.8, 0})}, {-0.3, 0.2, 0.1}},
      {3, {Revolute({0, 0, 1}), Prismatic({1, 0, 0}), Revolute({0, 1, 0})}, {0.2, -0.5, 0.3}},
      {1, {Revolute({0, 0.8, 0.6})}, {0.1, 0.1, 0.4}},
  };
  int first = 0;
  int k = 0;
  for (const TDef& d : defs) {
    TArticulatedBody b;
    b.Parent = d.Parent;
    b.Dof = int32_t(d.Columns.size());
    b.First = first;
    first += b.Dof;
    for (size_t i = 0; i < d.Columns.size(); ++i) b.S[i] = d.Columns[i];
    b.R = d.R;
    b.Mass = 1.0 + 0.3 * k;
    b.Inertia = {0.02 + 0.01 * k, 0.001, -0.002, 0.001, 0.03, 0.0015, -0.002, 0.0015, 0.025};
    b.Offset = {0.05 * k, -0.1, 0.02 * (k % 3)};
    b.Force = {0.3 * k, -9.81 * b.Mass, 0.1};
    b.Moment = {0.01, -0.02 * k, 0.05};
    b.Kinematic = {0.1 * k, -0.2, 0.05, 0.01 * k, 0.03, -0.02};
    T.Bodies.push_back(b);
    ++k;
  }
  return T;
}

// Every body's velocity-product acceleration and Jacobian at its origin
// (from the origins summed along the tree): J_b has the columns of every
// joint on the body's path to the ground, moved to the body's origin.
struct TBodyJacobians {
  std::vector<V6> Kinematic;
  std::vector<std::vector<V6>> J;
};

TBodyJacobians Jacobians(const TArticulatedTree& T, size_t n) {
  const size_t nb = T.Bodies.size();
  std::vector<V3> origin(nb);
  TBodyJacobians G{std::vector<V6>(nb), std::vector<std::vector<V6>>(nb, std::vector<V6>(n, V6{}))};
  for (size_t b = 0; b < nb; ++b) {
    const TArticulatedBody& x = T.Bodies[b];
    const V3 po = x.Parent >= 0 ? origin[size_t(x.Parent)] : V3{0, 0, 0};
    origin[b] = {po[0] + x.R[0], po[1] + x.R[1], po[2] + x.R[2]};
    G.Kinematic[b] = x.Kinematic;
    if (x.Parent >= 0) {
      const V6 p = Move(G.Kinematic[size_t(x.Parent)], po, origin[b]);
      for (int i = 0; i < 6; ++i) G.Kinematic[b][size_t(i)] += p[size_t(i)];
    }
    for (int a = int(b); a >= 0; a = T.Bodies[size_t(a)].Parent) {
      const TArticulatedBody& y = T.Bodies[size_t(a)];
      for (int d = 0; d < y.Dof; ++d)
        G.J[b][size_t(y.First + d)] = Move(y.S[size_t(d)], origin[size_t(a)], origin[b]);
    }
  }
  return G;
}

// The mass-matrix form of the same tree: dq = R1 + heff^2 M^-1 Q.
std::vector<double> DenseCorrection(const TArticulatedTree& T, double Heff2,
                                    const std::vector<double>& R1) {
  const size_t nb = T.Bodies.size();
  const size_t n = R1.size();
  const TBodyJacobians G = Jacobians(T, n);
  const std::vector<V6>& kin = G.Kinematic;
  std::vector<double> M(n * n, 0.0), Q(n, 0.0);
  for (size_t b = 0; b < nb; ++b) {
    const TArticulatedBody& x = T.Bodies[b];
    const std::vector<V6>& J = G.J[b];
    // Spatial inertia at the origin, applied wrench.
    const V3 c = x.Offset;
    const double m = x.Mass;
    auto P = [&](const V6& acc) {
      const V3 a{acc[0], acc[1], acc[2]}, w{acc[3], acc[4], acc[5]};
      const V3 ac = Cross(w, c);
      const V3 f{m * (a[0] + ac[0]), m * (a[1] + ac[1]), m * (a[2] + ac[2])};
      V3 Iw{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) Iw[size_t(i)] += x.Inertia[size_t(i * 3 + j)] * w[size_t(j)];
      const V3 cf = Cross(c, f);
      return V6{f[0], f[1], f[2], Iw[0] + cf[0], Iw[1] + cf[1], Iw[2] + cf[2]};
    };
    const V3 cf = Cross(c, x.Force);
    const V6 wr{x.Force[0],          x.Force[1],          x.Force[2],
                x.Moment[0] + cf[0], x.Moment[1] + cf[1], x.Moment[2] + cf[2]};
    const V6 pk = P(kin[b]);
    for (size_t i = 0; i < n; ++i) {
      double q = 0;
      for (int r = 0; r < 6; ++r) q += J[i][size_t(r)] * (wr[size_t(r)] - pk[size_t(r)]);
      Q[i] += q;
      for (size_t j = 0; j < n; ++j) {
        const V6 pj = P(J[j]);
        double s = 0;
        for (int r = 0; r < 6; ++r) s += J[i][size_t(r)] * pj[size_t(r)];
        M[i * n + j] += s;
      }
    }
  }
  // Gaussian elimination with partial pivoting.
  for (size_t c = 0; c < n; ++c) {
    size_t p = c;
    for (size_t r = c + 1; r < n; ++r)
      if (std::fabs(M[r * n + c]) > std::fabs(M[p * n + c])) p = r;
    for (size_t k = 0; k < n; ++k) std::swap(M[c * n + k], M[p * n + k]);
    std::swap(Q[c], Q[p]);
    for (size_t r = c + 1; r < n; ++r) {
      const double f = M[r * n + c] / M[c * n + c];
      for (size_t k = c; k < n; ++k) M[r * n + k] -= f * M[c * n + k];
      Q[r] -= f * Q[c];
    }
  }
  std::vector<double> a(n);
  for (size_t r = n; r-- > 0;) {
    double s = Q[r];
    for (size_t k = r + 1; k < n; ++k) s -= M[r * n + k] * a[k];
    a[r] = s / M[r * n + r];
  }
  std::vector<double> dq(n);
  for (size_t i = 0; i < n; ++i) dq[i] = R1[i] + Heff2 * a[i];
  return dq;
}

TEST(ArticulatedBody, CorrectionEqualsTheMassMatrixForm) {
  for (const double Heff2 : {1.0, 2.5e-5}) {
    TArticulatedTree T = SampleTree();
    std::vector<double> R1(9);
    for (size_t i = 0; i < R1.size(); ++i) R1[i] = 1e-3 * (double(i) - 4);
    const std::vector<double> expected = DenseCorrection(T, Heff2, R1);
    std::vector<double> dq(R1.size(), 99.0);
    EXPECT_EQ(ArticulatedCorrection(T, Heff2, R1.data(), dq.data()), 0);
    for (size_t i = 0; i < dq.size(); ++i)
      EXPECT_NEAR(dq[i], expected[i], 1e-10 * std::max(1.0, std::fabs(expected[i]))) << i;
  }
}

// A massless leaf on a hinge has no joint-space inertia: run code 58, its
// value 0, the rest of the tree still solved.
TEST(ArticulatedBody, SingularJointSpaceMatrixGivesCode58) {
  TArticulatedTree T = SampleTree();
  TArticulatedBody leaf;
  leaf.Parent = 2;
  leaf.First = 9;
  leaf.S[0] = Revolute({0, 0, 1});
  leaf.R = {0, 0, 0.3};
  T.Bodies.push_back(leaf);
  std::vector<double> R1(10, 0.0), dq(10, 99.0);
  EXPECT_EQ(ArticulatedCorrection(T, 1.0, R1.data(), dq.data()), 58);
  EXPECT_EQ(dq[9], 0.0);
  TArticulatedTree Plain = SampleTree();
  const std::vector<double> expected = DenseCorrection(Plain, 1.0, std::vector<double>(9, 0.0));
  for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(dq[i], expected[i], 1e-10) << i;
}

// The bodies' accelerations are the Jacobian form kin_b + J_b a, for the
// accelerations of a correction and for arbitrary ones.
TEST(ArticulatedBody, BodyAccelerationsEqualTheJacobianForm) {
  TArticulatedTree T = SampleTree();
  std::vector<double> solved(9), R1(9, 0.0);
  ASSERT_EQ(ArticulatedCorrection(T, 1.0, R1.data(), solved.data()), 0);
  std::vector<double> arbitrary(9);
  for (size_t i = 0; i < 9; ++i) arbitrary[i] = std::sin(1.0 + double(i)) * 3;
  const TBodyJacobians G = Jacobians(T, 9);
  for (const std::vector<double>& a : {solved, arbitrary}) {
    std::vector<std::array<double, 6>> acc;
    ArticulatedBodyAccelerations(T, a.data(), acc);
    ASSERT_EQ(acc.size(), T.Bodies.size());
    for (size_t b = 0; b < acc.size(); ++b)
      for (size_t r = 0; r < 6; ++r) {
        double expected = G.Kinematic[b][r];
        for (size_t i = 0; i < 9; ++i) expected += G.J[b][i][r] * a[i];
        EXPECT_NEAR(acc[b][r], expected, 1e-12 * std::max(1.0, std::fabs(expected)))
            << "body " << b << " row " << r;
      }
  }
}

}  // namespace
