// Sparse polynomial engine: polynomials with double coefficients over
// numbered symbols, their exponents packed nine to a 32-bit word.
//
// Symbol s lies in word (s - 1) / 9 + 1 at digit (s - 1) % 9; the packed value
// of a word is the sum of exponent * 9^digit over its symbols, each exponent
// 0..8. A term keeps only its non-zero words, in descending word index; a
// polynomial keeps its terms in descending term order (CompareTermWords) with
// no two equal word lists, so the constant term stands last. The empty
// polynomial is zero ("nil").
//
// An operation that consumes an operand takes its terms over and leaves the
// caller's polynomial empty; one that keeps an operand leaves it unchanged.
// Results belong to the caller. Operations read the current engine state
// (PolyState()). Bad input (an exponent above 8, a symbol out of range) ends
// the run with ESynthesisError.
#pragma once

#include <cstdint>
#include <vector>

struct ExponentWord {
  int32_t Index = 0;  // word index, at least 1
  int32_t Value = 0;  // packed exponents, greater than 0
  bool operator==(const ExponentWord&) const = default;
};

struct PolyTerm {
  std::vector<ExponentWord> Words;  // descending Index; empty for the constant term
  double Coefficient = 0.0;
};

struct Poly {
  std::vector<PolyTerm> Terms;  // descending term order
  bool IsNil() const { return Terms.empty(); }
};

// Hand-over record of one term to the text writers: the coefficient and the
// factors in word order (descending word index), within a word ascending.
struct TermChunk {
  double Coefficient = 0.0;
  int32_t FactorCount = 0;
  std::vector<int32_t> Symbols;
  std::vector<int32_t> Exponents;
};
using TermChunkList = std::vector<TermChunk>;

// Term order: +1 when A's word list is greater, -1 when smaller, 0 when equal.
int32_t CompareWords(const ExponentWord& A, const ExponentWord& B);
int32_t CompareTermWords(const PolyTerm& A, const PolyTerm& B);
// The exponent of symbol S (>= 1) in a term.
int32_t TermExponent(const PolyTerm& Term, int32_t S);

// Construction and release.
PolyTerm TermInit(double Coefficient);
Poly PolyMonomial(int32_t Index, int32_t Power, double Coefficient);
// Exponents indexed by symbol number 1..N_Global_Symbols (entry 0 unused).
Poly PolyFromExponents(const std::vector<int32_t>& Exponents, double Coefficient);
void WordsFromExponents(PolyTerm& Term, const std::vector<int32_t>& Exponents);
// Kind 1: the sine of angle A; any other kind: its cosine.
Poly PolyCoordinateTerm(int32_t A, int32_t Kind, double Coefficient);
Poly PolySymbolTerm(int32_t Symbol, int32_t Value);
Poly PolyCopy(const Poly& P);
void PolyFree(Poly& P);
void PolyMove(Poly& Src, Poly& Dst);
int32_t PolyTermCount(const Poly& P);
double TermCoefficient(const PolyTerm& Term);

// Arithmetic. Outputs may be the same object as an operand.
void PolyScale(Poly& P, double K);
void PolyAddInto(Poly& A, Poly& B, Poly& R);          // consumes A and B
void PolySum(const Poly& A, const Poly& B, Poly& R);  // keeps A and B
PolyTerm TermMul(const PolyTerm& T, const PolyTerm& U);
std::vector<ExponentWord> MergeWords(const PolyTerm& T, const std::vector<ExponentWord>& B);
void PolyMul(const Poly& A, const Poly& B, Poly& R);  // keeps A and B
bool OrderExceeds(const PolyTerm& Term);
void PolyDropSmall(Poly& P);
void PolyTruncate(Poly& P, int32_t Order);
Poly PolyOrderZeroPart(const Poly& P);
Poly PolyZeroStatePart(const Poly& P);

// Derivatives and trigonometry.
void TermDerivative(const PolyTerm& Term, int32_t S, Poly& R);
void TermDerivativeTimes(const PolyTerm& Term, int32_t S, int32_t Offset, Poly& R);
void PolyDerivative(const Poly& P, int32_t S, Poly& R);
void PolyAngleDerivative(const Poly& P, int32_t A, Poly& R);
void PolyReduceCosSquares(Poly& P);

// Numeric value of P with symbol (or id) s at Values[s]; for checks by value.
double PolyEvaluate(const Poly& P, const std::vector<double>& Values);

// Output.
void PolyToChunks(const Poly& P, TermChunkList& Chunks);
void FreeChunks(TermChunkList& Chunks);
void TermFactors(const PolyTerm& Term, TermChunk& Chunk);
