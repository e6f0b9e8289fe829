// Symbolic vector algebra: products checked against numeric products at
// random points, and the elementary rotation matrix against the textbook
// rotation (axis-angle formula), whose transpose it must be.
#include <gtest/gtest.h>

#include <cmath>

#include "input/synthesis/PolyVector.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/tests/PolyTestSupport.h"

namespace {

using Mat3 = std::array<double, 9>;

// Compares symbolic vector and matrix operations with the same operations done on numbers. Random
// polynomials are combined symbolically, Values evaluates operands and results at one point, and
// the two must agree within rounding. Matrices are stored by rows, so entry (I, J) has index 3 * I
// + J. Rotation matrices are compared with the transpose of Rodrigues, for which a test must first
// put matching sines and cosines into the point.
class PolyVectorTest : public PolyTest {
 protected:
  PolyVector RandomVector(const std::vector<int32_t>& Symbols) {
    return {RandomPoly(3, Symbols), RandomPoly(2, Symbols), RandomPoly(3, Symbols)};
  }
  PolyMatrix RandomMatrix(const std::vector<int32_t>& Symbols) {
    PolyMatrix M;
    for (Poly& P : M) P = RandomPoly(3, Symbols);
    return M;
  }
  static Mat3 Values(const PolyMatrix& M, const std::vector<double>& X) {
    Mat3 R;
    for (int I = 0; I < 9; ++I) R[I] = Evaluate(M[I], X);
    return R;
  }
  static std::array<double, 3> Values(const PolyVector& V, const std::vector<double>& X) {
    return {Evaluate(V[0], X), Evaluate(V[1], X), Evaluate(V[2], X)};
  }
  // The textbook rotation by Angle about the unit axis E: vectors turn by it.
  static Mat3 Rodrigues(const double* E, double Angle) {
    const double C = std::cos(Angle), S = std::sin(Angle), V = 1 - C;
    const double X = E[0], Y = E[1], Z = E[2];
    return {C + X * X * V,     X * Y * V - Z * S, X * Z * V + Y * S,
            Y * X * V + Z * S, C + Y * Y * V,     Y * Z * V - X * S,
            Z * X * V - Y * S, Z * Y * V + X * S, C + Z * Z * V};
  }
  // Symbol 0 stands for a constant term. PolyMonomial returns nil for a zero coefficient, so a
  // zero component is nil and not a term with coefficient 0.
  static PolyVector ConstantVector(double A, double B, double C) {
    return {PolyMonomial(0, 0, A), PolyMonomial(0, 0, B), PolyMonomial(0, 0, C)};
  }
  // Checks that M is the transpose of R and orthonormal.
  static void ExpectTransposedRotation(const Mat3& M, const Mat3& R) {
    // The comparison with R fixes the direction of turning, which orthonormal rows alone would
    // not: the inverse rotation has them too.
    for (int I = 0; I < 3; ++I)
      for (int J = 0; J < 3; ++J) {
        EXPECT_NEAR(M[3 * I + J], R[3 * J + I], 1e-14) << I << "," << J;
        double Dot = 0;
        for (int K = 0; K < 3; ++K) Dot += M[3 * I + K] * M[3 * J + K];
        EXPECT_NEAR(Dot, I == J ? 1.0 : 0.0, 1e-14);
      }
  }
};

TEST_F(PolyVectorTest, ProductsAgreeWithNumericProducts) {
  const std::vector<int32_t> Symbols{1, 2, 9, 11, 17};
  for (int Round = 0; Round < 10; ++Round) {
    PolyVector A = RandomVector(Symbols), B = RandomVector(Symbols), C;
    PolyMatrix M = RandomMatrix(Symbols), N = RandomMatrix(Symbols), MN, MtN;
    const std::vector<double> X = RandomPoint();
    // Operand values are taken before any product, since A and M are overwritten at the end of the
    // round.
    const auto a = Values(A, X), b = Values(B, X);
    const Mat3 m = Values(M, X), n = Values(N, X);

    Poly Dot;
    VecDot(A, B, Dot);
    EXPECT_NEAR(Evaluate(Dot, X), a[0] * b[0] + a[1] * b[1] + a[2] * b[2], 1e-11);
    VecCross(A, B, C);
    const auto c = Values(C, X);
    EXPECT_NEAR(c[0], a[1] * b[2] - a[2] * b[1], 1e-11);
    EXPECT_NEAR(c[1], a[2] * b[0] - a[0] * b[2], 1e-11);
    EXPECT_NEAR(c[2], a[0] * b[1] - a[1] * b[0], 1e-11);

    MatMul(M, N, MN);
    MatTransMul(M, N, MtN);
    const Mat3 mn = Values(MN, X), mtn = Values(MtN, X);
    for (int I = 0; I < 3; ++I)
      for (int J = 0; J < 3; ++J) {
        double P = 0, Q = 0;
        for (int K = 0; K < 3; ++K) {
          P += m[3 * I + K] * n[3 * K + J];
          // Here the first factor is read down its column I, which is the product with M
          // transposed.
          Q += m[3 * K + I] * n[3 * K + J];
        }
        EXPECT_NEAR(mn[3 * I + J], P, 1e-11);
        EXPECT_NEAR(mtn[3 * I + J], Q, 1e-11);
      }

    // M^T v is M v with the transposed matrix, term for term.
    PolyMatrix Mt;
    for (int I = 0; I < 3; ++I)
      for (int J = 0; J < 3; ++J) Mt[3 * I + J] = M[3 * J + I];
    PolyVector R1, R2;
    // Flag 1 multiplies by the transpose of the matrix, flag 0 by the matrix as given.
    MatVecMul(1, M, A, R1);
    MatVecMul(0, Mt, A, R2);
    for (int I = 0; I < 3; ++I) EXPECT_EQ(PolyText(R1[I]), PolyText(R2[I]));
    const auto r = Values(R1, X);
    EXPECT_NEAR(r[0], m[0] * a[0] + m[3] * a[1] + m[6] * a[2], 1e-11);

    // Outputs may be operands.
    VecCross(A, B, A);
    // Component 2 needs a[0] and a[1], so it would be wrong if the first results were stored in A
    // before all operands were read.
    EXPECT_NEAR(Values(A, X)[2], c[2], 1e-11);
    MatMul(M, N, M);
    // Entry 4 uses m[3], which an early write of entry 3 would have destroyed.
    EXPECT_NEAR(Values(M, X)[4], mn[4], 1e-11);
  }
}

TEST_F(PolyVectorTest, NilComponentsAreZero) {
  PolyVector X = ConstantVector(1, 0, 0), Y = ConstantVector(0, 1, 0), Z;
  VecCross(X, Y, Z);
  EXPECT_TRUE(Z[0].IsNil());
  EXPECT_TRUE(Z[1].IsNil());
  EXPECT_EQ(PolyText(Z[2]), "1");

  // Each of the first two products has a nil factor, so only s3 * 2*s4 remains.
  PolyVector A{MakePoly({{1, {{1, 1}}}}), Poly{}, MakePoly({{1, {{3, 1}}}})};
  PolyVector B{Poly{}, MakePoly({{1, {{2, 1}}}}), MakePoly({{2, {{4, 1}}}})};
  Poly R;
  VecDot(A, B, R);
  EXPECT_EQ(PolyText(R), "2*s3*s4");
  FreeVector(A);
  EXPECT_TRUE(A[0].IsNil() && A[2].IsNil());
}

TEST_F(PolyVectorTest, RotationMatrixEdgeCases) {
  // Angle 1 of the layout: position s3, sine s9, cosine s11.
  PolyVector Axis = ConstantVector(0, 0, 2);
  PolyMatrix M;
  // The axis has length 2, yet the entries hold s9 and s11 with factor 1, so the axis is
  // normalised inside. The sine is positive above the diagonal because the result is the
  // transposed rotation.
  RotationMatrix(3, 3, Axis, false, 0, M, 0.0);
  const char* Expected[9] = {"1*s11", "1*s9", "nil", "-1*s9", "1*s11", "nil", "nil", "nil", "1"};
  for (int I = 0; I < 9; ++I) EXPECT_EQ(PolyText(M[I]), Expected[I]) << I;

  Axis = ConstantVector(1, 0, 0);
  // With the flag set, sine and cosine are replaced by their expansions to second order: s3 for
  // the sine and 1 - s3^2/2 for the cosine.
  RotationMatrix(3, 3, Axis, true, 0, M, 0.0);
  EXPECT_EQ(PolyText(M[0]), "1");
  EXPECT_EQ(PolyText(M[4]), "-0.5*s3^2 + 1");
  EXPECT_EQ(PolyText(M[5]), "1*s3");
  EXPECT_EQ(PolyText(M[7]), "-1*s3");
  EXPECT_EQ(PolyText(M[8]), "-0.5*s3^2 + 1");

  Axis = ConstantVector(0.3, -2, 1);
  // No coordinate, no identifier pair and angle 0 give the exact identity whatever the axis;
  // indices 0, 4 and 8 are the diagonal.
  RotationMatrix(0, 5, Axis, false, 0, M, 0.0);
  for (int I = 0; I < 9; ++I) EXPECT_EQ(PolyText(M[I]), I % 4 == 0 ? "1" : "nil") << I;
}

TEST_F(PolyVectorTest, RotationMatrixIsTheTransposedTextbookRotation) {
  std::uniform_real_distribution<double> U(-3, 3);
  for (int Round = 0; Round < 20; ++Round) {
    // The axis is passed with its random length, while the reference formula gets the unit vector.
    double E[3] = {U(Rng), U(Rng), U(Rng)};
    const double Angle = U(Rng);
    const double Len = std::sqrt(E[0] * E[0] + E[1] * E[1] + E[2] * E[2]);
    const double Unit[3] = {E[0] / Len, E[1] / Len, E[2] / Len};
    const Mat3 R = Rodrigues(Unit, Angle);
    std::vector<double> X = RandomPoint();

    // A numeric constant angle.
    PolyVector Axis = ConstantVector(E[0], E[1], E[2]);
    PolyMatrix M;
    RotationMatrix(0, 5, Axis, false, 0, M, Angle);
    ExpectTransposedRotation(Values(M, X), R);

    // A joint coordinate: angle 2 (position s4, sine s10, cosine s12).
    Axis = ConstantVector(E[0], E[1], E[2]);
    RotationMatrix(4, 3, Axis, false, 0, M, 0.0);
    X[4] = Angle;
    // SetAngles brings the sine and cosine entries in line with the new s4; without it they would
    // still belong to the old random angle.
    SetAngles(X);
    ExpectTransposedRotation(Values(M, X), R);
    // Symbolically orthonormal once cos^2 is replaced: M^T M = I.
    PolyMatrix MtM;
    // Entries of M hold the cosine at most to the first power, so this product has at most cos^2
    // and one reduction per entry is enough. What remains is the unit diagonal plus rounding
    // residue.
    MatTransMul(M, M, MtM);
    for (int I = 0; I < 9; ++I) {
      PolyReduceCosSquares(MtM[I]);
      for (const PolyTerm& T : MtM[I].Terms) {
        if (T.Words.empty())
          EXPECT_NEAR(T.Coefficient, I % 4 == 0 ? 1.0 : 0.0, 1e-14);
        else
          EXPECT_LT(std::fabs(T.Coefficient), 1e-14);
      }
    }

    // A constant angle given by identifiers: cosine s18, sine s19.
    State.TrigSymbolUsed.assign(21, 0);
    Axis = ConstantVector(E[0], E[1], E[2]);
    // Index 17 names the pair after it, cosine first: s18 and s19. Joint coordinates have the sine
    // first.
    RotationMatrix(0, 5, Axis, false, 17, M, 0.0);
    EXPECT_EQ(State.TrigSymbolUsed[18], 1);
    EXPECT_EQ(State.TrigSymbolUsed[19], 1);
    X[18] = std::cos(Angle);
    X[19] = std::sin(Angle);
    ExpectTransposedRotation(Values(M, X), R);
  }
}

TEST_F(PolyVectorTest, ZeroAxisEndsTheRunNamingTheJoint) {
  PolyVector Axis = ConstantVector(0, 0, 0);
  PolyMatrix M;
  try {
    // The last argument is put in front of the message, so the user learns which joint has the bad
    // axis.
    RotationMatrix(3, 3, Axis, false, 0, M, 0.0, "joint hinge2");
    FAIL() << "a zero axis was accepted";
  } catch (const ESynthesisError& E) {
    EXPECT_STREQ(E.what(),
                 "joint hinge2: Internal error : zero vector of rotation. Object equations will be "
                 "incorrect!");
  }
  // Tiny terms are removed from the caller's axis first; what is left is zero.
  Axis = {Poly{}, Poly{}, Poly{}};
  // The term is stored directly because PolyMonomial would already drop so small a coefficient.
  Axis[1].Terms = {PolyTerm{{}, 1e-16}};
  EXPECT_THROW(RotationMatrix(0, 5, Axis, false, 0, M, 1.0), ESynthesisError);
  EXPECT_TRUE(Axis[1].IsNil());
  // A pair index whose symbols lie beyond the model is refused.
  Axis = ConstantVector(1, 0, 0);
  // Index 19 would need s20 and s21, and the model ends at s20.
  EXPECT_THROW(RotationMatrix(0, 5, Axis, false, 19, M, 0.0), ESynthesisError);
}

}  // namespace
