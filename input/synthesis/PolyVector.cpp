/*
 * Computes dot, cross and matrix products of polynomial vectors and builds the symbolic matrix of
 * a rotation about a constant axis. The products accumulate in fresh polynomials through
 * SumOfProducts3 or CrossComponent, and results are moved to the output last, so an output may
 * also be an operand. RotationMatrix first chooses sine, cosine and 1 - cosine as symbols, series
 * or numbers, and then fills the nine entries by one formula.
 */
#include "input/synthesis/PolyVector.h"

#include <cmath>
#include <utility>

#include "input/synthesis/PolyEngineState.h"
#include "input/synthesis/SynthesisError.h"

namespace {

// Sum over k of Left(k) * Right(k), accumulated in index order.
template <typename L, typename R>
Poly SumOfProducts3(L&& Left, R&& Right) {
  Poly Acc, P;
  for (int K = 0; K < 3; ++K) {
    PolyMul(Left(K), Right(K), P);
    PolyAddInto(Acc, P, Acc);
  }
  return Acc;
}

// Two-component dot product (A1 B1 + A2 B2), B2 negated on a copy.
Poly CrossComponent(const Poly& A1, const Poly& A2, const Poly& B1, const Poly& B2) {
  // Subtraction is done by scaling a copy by -1, since the operand is const and serves another
  // component as well.
  Poly MinusB2 = PolyCopy(B2);
  PolyScale(MinusB2, -1.0);
  Poly Acc, P;
  PolyMul(A1, B1, P);
  PolyAddInto(Acc, P, Acc);
  PolyMul(A2, MinusB2, P);
  PolyAddInto(Acc, P, Acc);
  return Acc;
}

// K * P as a new polynomial (nil when |K| < 1e-15).
Poly Scaled(const Poly& P, double K) {
  Poly R = PolyCopy(P);
  PolyScale(R, K);
  return R;
}

// KV * V + KW * W.
Poly Combine(double KV, const Poly& V, double KW, const Poly& W) {
  Poly A = Scaled(V, KV), B = Scaled(W, KW), R;
  PolyAddInto(A, B, R);
  return R;
}

}  // namespace

void FreeVector(PolyVector& V) {
  for (Poly& P : V) PolyFree(P);
}

void FreeMatrix(PolyMatrix& M) {
  for (Poly& P : M) PolyFree(P);
}

void VecDot(const PolyVector& A, const PolyVector& B, Poly& R) {
  R = SumOfProducts3([&](int K) -> const Poly& { return A[K]; },
                     [&](int K) -> const Poly& { return B[K]; });
}

void VecCross(const PolyVector& A, const PolyVector& B, PolyVector& C) {
  // Built aside because C may be A or B: writing C[0] early would spoil the operands of the second
  // and third components.
  PolyVector Out;
  Out[0] = CrossComponent(A[1], A[2], B[2], B[1]);
  Out[1] = CrossComponent(A[2], A[0], B[0], B[2]);
  Out[2] = CrossComponent(A[0], A[1], B[1], B[0]);
  C = std::move(Out);
}

void MatMul(const PolyMatrix& A, const PolyMatrix& B, PolyMatrix& C) {
  PolyMatrix Out;
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J)
      Out[3 * I + J] = SumOfProducts3([&](int K) -> const Poly& { return A[3 * I + K]; },
                                      [&](int K) -> const Poly& { return B[3 * K + J]; });
  C = std::move(Out);
}

void MatTransMul(const PolyMatrix& A, const PolyMatrix& B, PolyMatrix& C) {
  PolyMatrix Out;
  // Reading A by columns forms the transposed product without building the transpose.
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J)
      Out[3 * I + J] = SumOfProducts3([&](int K) -> const Poly& { return A[3 * K + I]; },
                                      [&](int K) -> const Poly& { return B[3 * K + J]; });
  C = std::move(Out);
}

void MatVecMul(int32_t Transposed, const PolyMatrix& M, const PolyVector& V, PolyVector& R) {
  PolyVector Out;
  for (int I = 0; I < 3; ++I)
    Out[I] = SumOfProducts3(
        [&](int K) -> const Poly& { return Transposed == 0 ? M[3 * I + K] : M[3 * K + I]; },
        [&](int K) -> const Poly& { return V[K]; });
  R = std::move(Out);
}

void RotationMatrix(int32_t A, int32_t Kind, PolyVector& E, bool SmallAngle, int32_t PairIndex,
                    PolyMatrix& M, double X, const std::string& Owner) {
  TPolyEngineState& St = PolyState();
  double e[3];
  for (int I = 0; I < 3; ++I) {
    PolyDropSmall(E[I]);
    // The axis has to be constant: the leading coefficient alone is taken, and an empty component
    // counts as zero.
    e[I] = E[I].IsNil() ? 0.0 : E[I].Terms.front().Coefficient;
  }
  if (e[0] == 0.0 && e[1] == 0.0 && e[2] == 0.0) {
    std::string Text =
        "Internal error : zero vector of rotation. Object equations will be incorrect!";
    if (!Owner.empty()) Text.insert(0, Owner + ": ");
    throw ESynthesisError(Text);
  }
  // The direction alone matters, so an axis of another length will do: (0, 3, 4) becomes (0, 0.6,
  // 0.8). E itself is not rescaled.
  const double Length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  for (double& C : e) C /= Length;

  Poly Sin, Cos, Vers;  // S, C and V = 1 - C
  const Poly One = PolySymbolTerm(0, 1);
  if (Kind == 3 || Kind == 4) {
    if (!SmallAngle) {
      // Angle numbers start after the translation symbols: with 5 of these, A = 7 selects the sine
      // and cosine of angle 2.
      const int32_t B = A - St.TransSymbolCount;
      Sin = PolyCoordinateTerm(B, 1, 1.0);
      Cos = PolyCoordinateTerm(B, 0, 1.0);
      PolySum(One, Scaled(Cos, -1.0), Vers);
    } else {
      Sin = PolyMonomial(A, 1, 1.0);
      // Kept to second order: without q^2 / 2 the derivative of the cosine would lose its -q.
      Vers = PolyMonomial(A, 2, 0.5);
      PolySum(One, Scaled(Vers, -1.0), Cos);
    }
  } else if (PairIndex == 0) {
    Sin = PolyMonomial(0, 1, std::sin(X));
    Cos = PolyMonomial(0, 1, std::cos(X));
    Vers = PolyMonomial(0, 1, 1.0 - std::cos(X));
  } else {
    if (PairIndex < 0 || PairIndex + 2 > St.N_Global_Symbols)
      throw ESynthesisError("Integrnal error: N_Global_Symbols exceed");
    // Symbols count from 1, so the flags need one element more than there are symbols; new ones
    // start at 0.
    if (St.TrigSymbolUsed.size() < static_cast<size_t>(St.N_Global_Symbols) + 1)
      St.TrigSymbolUsed.resize(static_cast<size_t>(St.N_Global_Symbols) + 1, 0);
    St.TrigSymbolUsed[PairIndex + 1] = 1;
    St.TrigSymbolUsed[PairIndex + 2] = 1;
    Sin = PolyMonomial(PairIndex + 2, 1, 1.0);
    Cos = PolyMonomial(PairIndex + 1, 1, 1.0);
    PolySum(One, Scaled(Cos, -1.0), Vers);
  }

  // For the axis (0, 0, 1) the rows come out as (C, S, 0), (-S, C, 0) and (0, 0, 1), the last
  // entry from V + C = 1.
  const double e1 = e[0], e2 = e[1], e3 = e[2];
  PolyMatrix Out;
  Out[0] = Combine(e1 * e1, Vers, 1.0, Cos);
  Out[1] = Combine(e1 * e2, Vers, e3, Sin);
  Out[2] = Combine(e1 * e3, Vers, -e2, Sin);
  Out[3] = Combine(e1 * e2, Vers, -e3, Sin);
  Out[4] = Combine(e2 * e2, Vers, 1.0, Cos);
  Out[5] = Combine(e2 * e3, Vers, e1, Sin);
  Out[6] = Combine(e1 * e3, Vers, e2, Sin);
  Out[7] = Combine(e2 * e3, Vers, -e1, Sin);
  Out[8] = Combine(e3 * e3, Vers, 1.0, Cos);
  M = std::move(Out);
}
