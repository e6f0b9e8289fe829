// Small value-style helpers over polynomials, vectors and matrices used by
// the kinematics and dynamics steps, and the text-file access of the
// temporary polynomial files (a file that cannot be opened or read ends the
// run with an input/output error naming it).
#pragma once

#include <filesystem>
#include <fstream>

#include "input/synthesis/FactorTree.h"
#include "input/synthesis/PolyVector.h"

namespace synt {

inline Poly Mul(const Poly& A, const Poly& B) {
  Poly R;
  PolyMul(A, B, R);
  return R;
}
// Acc := Acc + X (X consumed).
inline void AddTo(Poly& Acc, Poly&& X) { PolyAddInto(Acc, X, Acc); }
inline void AddTo(PolyVector& Acc, PolyVector&& X) {
  for (size_t i = 0; i < 3; ++i) AddTo(Acc[i], std::move(X[i]));
}
inline PolyVector Copy(const PolyVector& V) {
  PolyVector R;
  for (size_t i = 0; i < 3; ++i) R[i] = PolyCopy(V[i]);
  return R;
}
inline PolyMatrix Copy(const PolyMatrix& M) {
  PolyMatrix R;
  for (size_t i = 0; i < 9; ++i) R[i] = PolyCopy(M[i]);
  return R;
}
inline PolyVector Scaled(PolyVector V, double K) {
  for (Poly& P : V) PolyScale(P, K);
  return V;
}
inline PolyVector Times(const PolyVector& V, const Poly& P) {
  PolyVector R;
  for (size_t i = 0; i < 3; ++i) PolyMul(V[i], P, R[i]);
  return R;
}
inline PolyVector Sum(const PolyVector& A, const PolyVector& B) {
  PolyVector R;
  for (size_t i = 0; i < 3; ++i) PolySum(A[i], B[i], R[i]);
  return R;
}
inline PolyVector MatVec(const PolyMatrix& M, const PolyVector& V) {
  PolyVector R;
  MatVecMul(0, M, V, R);
  return R;
}
inline PolyVector MatTVec(const PolyMatrix& M, const PolyVector& V) {
  PolyVector R;
  MatVecMul(1, M, V, R);
  return R;
}
inline PolyVector Cross(const PolyVector& A, const PolyVector& B) {
  PolyVector R;
  VecCross(A, B, R);
  return R;
}
inline Poly Dot(const PolyVector& A, const PolyVector& B) {
  Poly R;
  VecDot(A, B, R);
  return R;
}
// True when a term of P holds a cosine symbol squared or higher (only such
// polynomials change under the cos^2 reduction).
bool HasCosineSquare(const Poly& P);
inline void Reduce(Poly& P) {
  if (HasCosineSquare(P)) PolyReduceCosSquares(P);
}
inline void Reduce(PolyVector& V) {
  for (Poly& P : V) Reduce(P);
}
inline void Collect(PolyVector& V) {
  for (Poly& P : V) PolyCollectFactors(P);
}
inline void Collect(PolyMatrix& M) {
  for (Poly& P : M) PolyCollectFactors(P);
}
inline bool IsZero(const PolyVector& V) { return V[0].IsNil() && V[1].IsNil() && V[2].IsNil(); }
inline PolyMatrix Transposed(const PolyMatrix& M) {
  PolyMatrix R;
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 3; ++k) R[3 * i + k] = PolyCopy(M[3 * k + i]);
  return R;
}
inline PolyMatrix Identity() {
  PolyMatrix M;
  for (size_t i = 0; i < 3; ++i) M[4 * i] = PolyMonomial(0, 0, 1.0);
  return M;
}

// Opens File for writing (replacing it) or reading; raises ESynthesisError.
std::ofstream CreateTempFile(const std::filesystem::path& File);
std::ifstream OpenTempFile(const std::filesystem::path& File);
// Writes a number line / reads one; the end of the file or a line that is no
// whole number raises ESynthesisError naming File.
void WriteNumberLine(std::ostream& Out, int32_t N);
int32_t ReadNumberLine(std::istream& In, const std::filesystem::path& File);
// Checks that Out is still good after writing; raises ESynthesisError.
void CheckWritten(std::ostream& Out, const std::filesystem::path& File);
// The file's input/output error.
// The synthesis's input/output failure on File: language text Text with the
// file and, when Err is a system error code, its reason in the table's words.
[[noreturn]] void FileError(const std::filesystem::path& File, int32_t Text, int Err = 0);
// The texts of those failures.
constexpr int32_t TextSyntCannotWrite = 93810;
constexpr int32_t TextSyntCannotRead = 93811;
constexpr int32_t TextSyntFileEnds = 93812;
constexpr int32_t TextSyntNumberExpected = 93813;
constexpr int32_t TextSyntCannotReplace = 93814;
constexpr int32_t TextSyntCannotOpen = 93815;
constexpr int32_t TextSyntCannotAppend = 93816;
constexpr int32_t TextSyntCannotCreate = 93817;

}  // namespace synt
