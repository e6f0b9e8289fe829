/*
 * Does arithmetic on sparse polynomials held as sorted term lists with packed exponents. Builders
 * turn symbol numbers and exponents into terms; sums and products walk sorted lists in step and
 * combine equal terms, so their operands must arrive sorted. Derivatives and the cosine reduction
 * can produce terms out of order and hand them to an accumulator that sorts at the end. Truncation
 * runs as a multiplication by one and therefore depends on the linear mode of the current engine
 * state. That state also supplies the symbol layout and the zero threshold, so it must be set up
 * first.
 */
#include "input/synthesis/Poly.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "input/synthesis/PolyEngineState.h"
#include "input/synthesis/SynthesisError.h"

namespace {

using S = TPolyEngineState;

// Sums below this are dropped by the merges; fixed, unlike ZeroThreshold.
constexpr double MergeLimit = 1e-15;

const char* const SymbolRangeMessage = "Integrnal error: N_Global_Symbols exceed";

// Symbols count from 1, digits from 0. Symbol 20 gives word 19 / 9 + 1 = 3 and digit 19 % 9 = 1;
// SymbolOf(3, 1) returns 2 * 9 + 1 + 1 = 20.
int32_t WordIndexOf(int32_t Symbol) { return (Symbol - 1) / S::ExponentsPerWord + 1; }
int32_t DigitOf(int32_t Symbol) { return (Symbol - 1) % S::ExponentsPerWord; }
int32_t SymbolOf(int32_t WordIndex, int32_t Digit) {
  return (WordIndex - 1) * S::ExponentsPerWord + Digit + 1;
}

[[noreturn]] void ExponentOverflow(int32_t Symbol) {
  std::string Text("Exponent above ");
  Text.append(std::to_string(S::MaxExponent));
  Text.append(" of symbol ");
  Text.append(PolyState().SymbolLabel(Symbol));
  Text.append(": the polynomial cannot be represented");
  throw ESynthesisError(Text);
}

// The one-word list of Symbol^Exponent.
ExponentWord SymbolWord(int32_t Symbol, int32_t Exponent) {
  // An exponent of 9 would read back as exponent 1 of the next symbol, so it has to stop here,
  // before packing.
  if (Exponent < 0 || Exponent > S::MaxExponent) ExponentOverflow(Symbol);
  return ExponentWord{WordIndexOf(Symbol), Exponent * S::ExponentPowers[DigitOf(Symbol)]};
}

Poly SingleTerm(PolyTerm&& Term) {
  Poly P;
  P.Terms.push_back(std::move(Term));
  return P;
}

// Packed word values added digit by digit; stops the run when a digit sum
// would pass the largest exponent (it would carry into the next symbol).
int32_t AddPacked(int32_t WordIndex, int32_t A, int32_t B) {
  // Cannot overflow: a full word is at most 9^9 - 1 = 387420488, and twice that still fits in 32
  // bits.
  const int32_t Sum = A + B;
  // Once one operand has run out, the other's remaining digits are added to zero and cannot carry,
  // so the check may stop there.
  for (int32_t D = 0; A > 0 && B > 0; ++D) {
    if (A % S::ExponentRadix + B % S::ExponentRadix > S::MaxExponent)
      ExponentOverflow(SymbolOf(WordIndex, D));
    A /= S::ExponentRadix;
    B /= S::ExponentRadix;
  }
  return Sum;
}

// Removes the word at position I when its value has dropped to 0.
void DropEmptyWord(PolyTerm& Term, size_t I) {
  // A word of value 0 must not stay in a term: the comparison would treat the term as different
  // from the same term without that word, and the two would not merge.
  if (Term.Words[I].Value == 0) Term.Words.erase(Term.Words.begin() + static_cast<ptrdiff_t>(I));
}

// Sums terms in the order given, with the rule of a sorted merge: equal terms
// add their coefficients, and a sum below 1e-15 removes the term (a later equal
// term then starts afresh). The result is sorted. Gives the same polynomial as
// merging the terms one by one into a running sum, without the quadratic cost.
class TTermAccumulator {
 public:
  void Add(PolyTerm&& Term) { FItems.push_back(std::move(Term)); }
  // Leaves P empty, so callers can reuse the same polynomial for their next part.
  void Add(Poly&& P) {
    for (PolyTerm& T : P.Terms) FItems.push_back(std::move(T));
    P.Terms.clear();
  }
  Poly Finish() {
    // The sort must be stable: rounding and the dropping of small sums depend on the order in
    // which equal terms are added.
    std::stable_sort(FItems.begin(), FItems.end(), [](const PolyTerm& A, const PolyTerm& B) {
      return CompareTermWords(A, B) > 0;
    });
    Poly R;
    size_t I = 0;
    while (I < FItems.size()) {
      size_t J = I + 1;
      while (J < FItems.size() && CompareTermWords(FItems[I], FItems[J]) == 0) ++J;
      bool Present = false;
      double C = 0.0;
      for (size_t K = I; K < J; ++K) {
        // Coefficients 1, -1, 5e-16 show the rule: the sum 0 clears Present, then 5e-16 starts
        // afresh and is kept. The limit is tested after an addition, so a term without an equal
        // partner stays however small it is.
        if (!Present) {
          C = FItems[K].Coefficient;
          Present = true;
        } else {
          C = C + FItems[K].Coefficient;
          if (std::fabs(C) < MergeLimit) Present = false;
        }
      }
      if (Present) {
        FItems[I].Coefficient = C;
        R.Terms.push_back(std::move(FItems[I]));
      }
      I = J;
    }
    FItems.clear();
    return R;
  }

 private:
  std::vector<PolyTerm> FItems;
};

// Keeps TruncationOrder at a value for one call.
class TTruncationOrderScope {
 public:
  explicit TTruncationOrderScope(int32_t Order) : FSaved(PolyState().TruncationOrder) {
    PolyState().TruncationOrder = Order;
  }
  // Also runs when the multiplication inside the scope throws, so the run's own truncation order
  // comes back in that case too.
  ~TTruncationOrderScope() { PolyState().TruncationOrder = FSaved; }

 private:
  int32_t FSaved;
};

Poly ConstantOne() { return SingleTerm(TermInit(1.0)); }

// Tests the upper end alone; callers deal with numbers below 1 themselves.
void CheckSymbolRange(int32_t Symbol) {
  if (Symbol > PolyState().N_Global_Symbols) throw ESynthesisError(SymbolRangeMessage);
}

}  // namespace

int32_t CompareWords(const ExponentWord& A, const ExponentWord& B) {
  if (A.Index != B.Index) return A.Index > B.Index ? 1 : -1;
  if (A.Value != B.Value) return A.Value > B.Value ? 1 : -1;
  return 0;
}

// The first differing word decides, and a list that is a prefix of the other is the smaller one.
// This puts the constant term, with no words, after every other term.
int32_t CompareTermWords(const PolyTerm& A, const PolyTerm& B) {
  const size_t NA = A.Words.size(), NB = B.Words.size();
  for (size_t I = 0;; ++I) {
    if (I == NA && I == NB) return 0;
    if (I == NA) return -1;
    if (I == NB) return 1;
    const int32_t C = CompareWords(A.Words[I], B.Words[I]);
    if (C != 0) return C;
  }
}

// Dividing by 9^digit moves the wanted digit to the front and % 9 cuts off the higher ones: value
// 29 = 2 + 3 * 9 gives 2 for digit 0 and 3 for digit 1. A symbol whose word is missing has
// exponent 0.
int32_t TermExponent(const PolyTerm& Term, int32_t Symbol) {
  if (Symbol < 1) return 0;
  const int32_t W = WordIndexOf(Symbol);
  for (const ExponentWord& Word : Term.Words)
    if (Word.Index == W)
      return (Word.Value / S::ExponentPowers[DigitOf(Symbol)]) % S::ExponentRadix;
  return 0;
}

PolyTerm TermInit(double Coefficient) {
  PolyTerm T;
  T.Coefficient = Coefficient;
  return T;
}

Poly PolyMonomial(int32_t Index, int32_t Power, double Coefficient) {
  // This test precedes the range check, so a coefficient below ZeroThreshold gives nil even for an
  // Index that would otherwise throw.
  if (std::fabs(Coefficient) < PolyState().ZeroThreshold) return {};
  CheckSymbolRange(Index);
  if (std::fabs(Coefficient) < MergeLimit) return {};
  PolyTerm T = TermInit(Coefficient);
  // Index 0 or less gives the constant Coefficient. Power 0 does the same, because its packed
  // value is 0 and no word is stored.
  if (Index > 0) {
    const ExponentWord W = SymbolWord(Index, Power);
    if (W.Value != 0) T.Words.push_back(W);
  }
  return SingleTerm(std::move(T));
}

void WordsFromExponents(PolyTerm& Term, const std::vector<int32_t>& Exponents) {
  Term.Words.clear();
  // Counting down yields the words in descending index order and brings the symbols of one word
  // together, so comparing with the last word is enough to join them. The loop ends at symbol 1;
  // entry 0 is not read.
  for (size_t I = Exponents.size(); I-- > 1;) {
    const int32_t Symbol = static_cast<int32_t>(I);
    if (Exponents[I] == 0) continue;
    CheckSymbolRange(Symbol);
    const ExponentWord W = SymbolWord(Symbol, Exponents[I]);
    if (!Term.Words.empty() && Term.Words.back().Index == W.Index)
      Term.Words.back().Value += W.Value;
    else
      Term.Words.push_back(W);
  }
}

Poly PolyFromExponents(const std::vector<int32_t>& Exponents, double Coefficient) {
  if (std::fabs(Coefficient) < MergeLimit) return {};
  PolyTerm T = TermInit(Coefficient);
  WordsFromExponents(T, Exponents);
  return SingleTerm(std::move(T));
}

Poly PolyCoordinateTerm(int32_t A, int32_t Kind, double Coefficient) {
  if (std::fabs(Coefficient) < MergeLimit) return {};
  const TPolyEngineState& St = PolyState();
  // With T = 3 and R = 2, the sine of angle 1 is symbol 6 + 4 + 1 = 11 and its cosine 6 + 6 + 1 =
  // 13.
  const int32_t Base = 2 * St.TransSymbolCount + (Kind == 1 ? 2 : 3) * St.RotSymbolCount;
  const int32_t Symbol = Base + A;
  // The symbol range alone would not catch a bad angle: the sine of angle R + 1 has the number of
  // the cosine of angle 1.
  if (A < 1 || A > St.RotSymbolCount) throw ESynthesisError(SymbolRangeMessage);
  CheckSymbolRange(Symbol);
  PolyTerm T = TermInit(Coefficient);
  T.Words.push_back(SymbolWord(Symbol, 1));
  return SingleTerm(std::move(T));
}

// Value is the coefficient; the exponent is fixed at 1. A Symbol below 1 gives a constant. There
// is no threshold or range test here, so Value 0 still yields one term.
Poly PolySymbolTerm(int32_t Symbol, int32_t Value) {
  PolyTerm T = TermInit(static_cast<double>(Value));
  if (Symbol >= 1) T.Words.push_back(SymbolWord(Symbol, 1));
  return SingleTerm(std::move(T));
}

Poly PolyCopy(const Poly& P) { return P; }

void PolyFree(Poly& P) {
  P.Terms.clear();
  P.Terms.shrink_to_fit();
}

void PolyMove(Poly& Src, Poly& Dst) {
  // Without this test, moving a polynomial onto itself would end with its terms cleared.
  if (&Src == &Dst) return;
  Dst.Terms = std::move(Src.Terms);
  Src.Terms.clear();
}

int32_t PolyTermCount(const Poly& P) { return static_cast<int32_t>(P.Terms.size()); }

double TermCoefficient(const PolyTerm& Term) { return Term.Coefficient; }

// A factor below 1e-15 in magnitude turns P into nil. Otherwise all terms stay, even those whose
// product becomes tiny; PolyDropSmall removes such terms.
void PolyScale(Poly& P, double K) {
  if (std::fabs(K) < MergeLimit) {
    PolyFree(P);
    return;
  }
  for (PolyTerm& T : P.Terms) T.Coefficient *= K;
}

void PolyAddInto(Poly& A, Poly& B, Poly& R) {
  // Both lists are taken out before R is written, so R may be A or B. A and B themselves must be
  // two objects: given the same one twice, the second list would already be empty and the result
  // would be A, not 2A.
  std::vector<PolyTerm> TA = std::move(A.Terms), TB = std::move(B.Terms);
  A.Terms.clear();
  B.Terms.clear();
  std::vector<PolyTerm> Out;
  Out.reserve(TA.size() + TB.size());
  size_t I = 0, J = 0;
  while (I < TA.size() && J < TB.size()) {
    const int32_t C = CompareTermWords(TA[I], TB[J]);
    if (C > 0) {
      Out.push_back(std::move(TA[I++]));
    } else if (C < 0) {
      Out.push_back(std::move(TB[J++]));
    } else {
      const double Sum = TA[I].Coefficient + TB[J].Coefficient;
      // When the sum is too small, neither term is written but both positions still advance, so
      // the pair vanishes.
      if (std::fabs(Sum) >= MergeLimit) {
        TA[I].Coefficient = Sum;
        Out.push_back(std::move(TA[I]));
      }
      ++I;
      ++J;
    }
  }
  for (; I < TA.size(); ++I) Out.push_back(std::move(TA[I]));
  for (; J < TB.size(); ++J) Out.push_back(std::move(TB[J]));
  R.Terms = std::move(Out);
}

// Same merge as PolyAddInto, but on copies of the terms. Building in Out and assigning last lets R
// be A or B, and A and B may be one object.
void PolySum(const Poly& A, const Poly& B, Poly& R) {
  std::vector<PolyTerm> Out;
  Out.reserve(A.Terms.size() + B.Terms.size());
  size_t I = 0, J = 0;
  while (I < A.Terms.size() && J < B.Terms.size()) {
    const int32_t C = CompareTermWords(A.Terms[I], B.Terms[J]);
    if (C > 0) {
      Out.push_back(A.Terms[I++]);
    } else if (C < 0) {
      Out.push_back(B.Terms[J++]);
    } else {
      const double Sum = A.Terms[I].Coefficient + B.Terms[J].Coefficient;
      if (std::fabs(Sum) >= MergeLimit) {
        Out.push_back(A.Terms[I]);
        Out.back().Coefficient = Sum;
      }
      ++I;
      ++J;
    }
  }
  for (; I < A.Terms.size(); ++I) Out.push_back(A.Terms[I]);
  for (; J < B.Terms.size(); ++J) Out.push_back(B.Terms[J]);
  R.Terms = std::move(Out);
}

// Multiplies the symbol parts of two terms: words found in one list are copied, words found in
// both have their exponents added. Both inputs must be in descending index order, and the result
// is too. An exponent sum above 8 throws.
std::vector<ExponentWord> MergeWords(const PolyTerm& T, const std::vector<ExponentWord>& B) {
  const std::vector<ExponentWord>& A = T.Words;
  std::vector<ExponentWord> Out;
  Out.reserve(A.size() + B.size());
  size_t I = 0, J = 0;
  while (I < A.size() && J < B.size()) {
    if (A[I].Index > B[J].Index) {
      Out.push_back(A[I++]);
    } else if (A[I].Index < B[J].Index) {
      Out.push_back(B[J++]);
    } else {
      Out.push_back(ExponentWord{A[I].Index, AddPacked(A[I].Index, A[I].Value, B[J].Value)});
      ++I;
      ++J;
    }
  }
  for (; I < A.size(); ++I) Out.push_back(A[I]);
  for (; J < B.size(); ++J) Out.push_back(B[J]);
  return Out;
}

PolyTerm TermMul(const PolyTerm& T, const PolyTerm& U) {
  PolyTerm R;
  R.Coefficient = T.Coefficient * U.Coefficient;
  R.Words = MergeWords(T, U.Words);
  return R;
}

// Adds up the exponents of the symbols marked 1 in LinearisedSymbols; other symbols count nothing.
// With limit 2, a^2 * b exceeds it if both are marked (2 + 1 = 3), but not if b alone is (1).
bool OrderExceeds(const PolyTerm& Term) {
  const TPolyEngineState& St = PolyState();
  const int32_t Limit = St.TruncationOrder;
  const size_t Known = St.LinearisedSymbols.size();
  int32_t Sum = 0;
  for (const ExponentWord& W : Term.Words) {
    int32_t V = W.Value;
    for (int32_t D = 0; V > 0; ++D, V /= S::ExponentRadix) {
      const int32_t E = V % S::ExponentRadix;
      if (E == 0) continue;
      const int32_t Symbol = SymbolOf(W.Index, D);
      // A symbol beyond the count or the mark table is treated as unmarked instead of being read
      // out of bounds.
      if (Symbol <= St.N_Global_Symbols && static_cast<size_t>(Symbol) < Known &&
          St.LinearisedSymbols[Symbol] == 1) {
        Sum += E;
        if (Sum > Limit) return true;
      }
    }
  }
  return Sum > Limit;
}

void PolyMul(const Poly& A, const Poly& B, Poly& R) {
  if (A.IsNil() || B.IsNil()) {
    PolyFree(R);
    return;
  }
  const Poly* Short = &A;
  const Poly* Long = &B;
  if (A.Terms.size() > B.Terms.size()) std::swap(Short, Long);
  // TruncationOrder has no effect unless LinearMode is on; otherwise every product is kept.
  const bool Truncate = PolyState().LinearMode;
  // Multiplying by one fixed term keeps the order of the other operand, so its order carries over
  // to the result. No coefficient is compared with the merge limit on this path.
  if (Short->Terms.size() == 1) {
    // One row: already sorted, nothing to merge.
    std::vector<PolyTerm> Row;
    Row.reserve(Long->Terms.size());
    for (const PolyTerm& U : Long->Terms) {
      PolyTerm P = TermMul(Short->Terms[0], U);
      if (Truncate && OrderExceeds(P)) continue;
      Row.push_back(std::move(P));
    }
    R.Terms = std::move(Row);
    return;
  }
  // The rows (the products of one term of the shorter operand with every term
  // of the longer one, from its last term back to its first) are each sorted;
  // a k-way merge takes equal terms in row order, as merging the rows one by
  // one into the running sum would.
  struct TCursor {
    size_t Row;   // 0 for the first row merged
    size_t Next;  // next term of the longer operand
    PolyTerm Term;
  };
  const size_t Rows = Short->Terms.size();
  auto RowTerm = [&](size_t Row) -> const PolyTerm& { return Short->Terms[Rows - 1 - Row]; };
  // Moves the cursor to its next product that survives the truncation.
  auto Advance = [&](TCursor& C) {
    // Each row keeps just its current product in memory. False means the row is used up, and the
    // caller then drops the cursor.
    while (C.Next < Long->Terms.size()) {
      C.Term = TermMul(RowTerm(C.Row), Long->Terms[C.Next++]);
      if (!(Truncate && OrderExceeds(C.Term))) return true;
    }
    return false;
  };
  // Heap order: the greater term first, at equal terms the earlier row.
  auto Later = [](const TCursor& A, const TCursor& B) {
    const int32_t C = CompareTermWords(A.Term, B.Term);
    return C != 0 ? C < 0 : A.Row > B.Row;
  };
  std::vector<TCursor> Heap;
  Heap.reserve(Rows);
  for (size_t Row = 0; Row < Rows; ++Row) {
    TCursor C{Row, 0, {}};
    if (Advance(C)) Heap.push_back(std::move(C));
  }
  std::make_heap(Heap.begin(), Heap.end(), Later);
  std::vector<PolyTerm> Out;
  Out.reserve(Long->Terms.size() * 2);
  PolyTerm Cur;
  // Open says that Cur holds the words of a group of equal products; Present says that the group's
  // sum currently counts. A sum that cancels clears Present but keeps Cur, so later equal products
  // are still recognised and restart the sum.
  bool Open = false, Present = false;
  while (!Heap.empty()) {
    // pop_heap moves the greatest cursor to the back, where its term can be taken and replaced
    // without disturbing the rest of the heap.
    std::pop_heap(Heap.begin(), Heap.end(), Later);
    TCursor& Top = Heap.back();
    if (Open && CompareTermWords(Top.Term, Cur) == 0) {
      if (!Present) {
        Cur.Coefficient = Top.Term.Coefficient;
        Present = true;
      } else {
        const double Sum = Cur.Coefficient + Top.Term.Coefficient;
        if (std::fabs(Sum) < MergeLimit)
          Present = false;
        else
          Cur.Coefficient = Sum;
      }
    } else {
      // A product with different words closes the group. Because the products leave the heap in
      // descending order, no later one can belong to it, and Out is filled already sorted.
      if (Open && Present) Out.push_back(std::move(Cur));
      Cur = std::move(Top.Term);
      Open = Present = true;
    }
    // The cursor now holds a smaller product or none. It is either sifted back in from the last
    // place or removed there.
    if (Advance(Top))
      std::push_heap(Heap.begin(), Heap.end(), Later);
    else
      Heap.pop_back();
  }
  if (Open && Present) Out.push_back(std::move(Cur));
  // Written last, because the cursors read the operands until the heap is empty; this is what lets
  // R be A or B.
  R.Terms = std::move(Out);
}

void PolyDropSmall(Poly& P) {
  std::erase_if(P.Terms, [](const PolyTerm& T) { return std::fabs(T.Coefficient) < MergeLimit; });
}

void PolyTruncate(Poly& P, int32_t Order) {
  TTruncationOrderScope Scope(Order);
  Poly R;
  // Multiplying by 1 changes no coefficient but passes each term through OrderExceeds. With
  // LinearMode off nothing is dropped.
  PolyMul(P, ConstantOne(), R);
  PolyMove(R, P);
}

// In linear mode order 0 leaves the terms that contain no marked symbol at all.
Poly PolyOrderZeroPart(const Poly& P) {
  TTruncationOrderScope Scope(0);
  Poly R;
  PolyMul(P, ConstantOne(), R);
  return R;
}

Poly PolyZeroStatePart(const Poly& P) {
  const TPolyEngineState& St = PolyState();
  // Symbols up to LastSine take the value 0 and the cosines after them the value 1. With T = 3 and
  // R = 2 these are symbols 1 to 12 and 13 to 14; higher symbols stay as factors.
  const int32_t LastSine = 2 * St.TransSymbolCount + 3 * St.RotSymbolCount;
  const int32_t LastCosine = 2 * St.TransSymbolCount + 4 * St.RotSymbolCount;
  Poly X = PolyCopy(P);
  for (PolyTerm& T : X.Terms) {
    bool Zeroed = false;
    for (size_t I = 0; I < T.Words.size() && !Zeroed;) {
      ExponentWord& W = T.Words[I];
      // The digits are read from a copy, since W.Value changes while they are being walked.
      int32_t V = W.Value;
      for (int32_t D = 0; V > 0; ++D, V /= S::ExponentRadix) {
        const int32_t E = V % S::ExponentRadix;
        if (E == 0) continue;
        const int32_t Symbol = SymbolOf(W.Index, D);
        if (Symbol <= LastSine) {
          // One factor of value 0 makes the whole product 0, so the term's other factors need no
          // look.
          T.Coefficient = 0.0;
          Zeroed = true;
          break;
        }
        // Taking the cosine's digit out of the word is the same as multiplying by 1, whatever its
        // exponent.
        if (Symbol <= LastCosine) W.Value -= E * S::ExponentPowers[D];
      }
      if (!Zeroed && W.Value == 0)
        DropEmptyWord(T, I);
      else
        ++I;
    }
  }
  TTruncationOrderScope Scope(0);
  Poly R;
  PolyMul(X, ConstantOne(), R);
  return R;
}

// Lowers the exponent by one and multiplies by the old one: 3 * x^2 gives 6 * x. R is nil if the
// symbol does not occur. R is emptied first, so Term must not be one of R's own terms.
void TermDerivative(const PolyTerm& Term, int32_t Symbol, Poly& R) {
  PolyFree(R);
  if (Symbol < 1) return;
  const int32_t W = WordIndexOf(Symbol), D = DigitOf(Symbol);
  for (size_t I = 0; I < Term.Words.size(); ++I) {
    if (Term.Words[I].Index != W) continue;
    const int32_t E = (Term.Words[I].Value / S::ExponentPowers[D]) % S::ExponentRadix;
    if (E == 0) return;
    PolyTerm T = Term;
    T.Coefficient = E * Term.Coefficient;
    T.Words[I].Value -= S::ExponentPowers[D];
    DropEmptyWord(T, I);
    R.Terms.push_back(std::move(T));
    return;
  }
}

// One chain-rule step: the derivative by Symbol times the symbol Offset places further on. The
// product goes through PolyMul, so linear mode may truncate it to nil.
void TermDerivativeTimes(const PolyTerm& Term, int32_t Symbol, int32_t Offset, Poly& R) {
  TermDerivative(Term, Symbol, R);
  if (R.IsNil()) return;
  Poly M = PolyMonomial(Symbol + Offset, 1, 1.0);
  PolyMul(R, M, R);
}

void PolyDerivative(const Poly& P, int32_t Symbol, Poly& R) {
  if (P.IsNil() || Symbol <= 0) {
    PolyFree(R);
    return;
  }
  const TPolyEngineState& St = PolyState();
  // Only a derivative by the time symbol needs the chain rule, because the time functions depend
  // on it without containing it.
  const bool Chain = St.TimeSymbol > 0 && Symbol == St.TimeSymbol;
  TTermAccumulator Acc;
  Poly D;
  for (const PolyTerm& U : P.Terms) {
    if (Chain) {
      for (const int32_t K : St.TimeFunctions) {
        if (K <= 0) continue;
        // The value k contributes its derivative times symbol k + 1, the first derivative k + 1
        // contributes times k + 2. With k = 5, 2 * s5^2 gives 4 * s5 * s6. Symbol k + 2 has no
        // successor and is not differentiated here.
        TermDerivativeTimes(U, K, 1, D);
        Acc.Add(std::move(D));
        TermDerivativeTimes(U, K + 1, 1, D);
        Acc.Add(std::move(D));
      }
    }
    TermDerivative(U, Symbol, D);
    Acc.Add(std::move(D));
  }
  R = Acc.Finish();
}

// Total derivative by angle A, which occurs directly and inside its sine and cosine: dP/dposition
// + cos * dP/dsin - sin * dP/dcos. For sin * cos this gives cos^2 - sin^2.
void PolyAngleDerivative(const Poly& P, int32_t A, Poly& R) {
  if (P.IsNil() || A == 0) {
    PolyFree(R);
    return;
  }
  const TPolyEngineState& St = PolyState();
  const int32_t T = St.TransSymbolCount, Rot = St.RotSymbolCount;
  const int32_t Position = T + A, Sine = 2 * T + 2 * Rot + A, Cosine = 2 * T + 3 * Rot + A;
  const Poly CosineTerm = PolyMonomial(Cosine, 1, 1.0);
  const Poly MinusSineTerm = PolyMonomial(Sine, 1, -1.0);
  TTermAccumulator Acc;
  Poly D, Part, Product;
  for (const PolyTerm& U : P.Terms) {
    TermDerivative(U, Position, D);
    TermDerivative(U, Sine, Part);
    if (!Part.IsNil()) {
      PolyMul(CosineTerm, Part, Product);
      // D is operand and result at once, and Product is left empty for the next use.
      PolyAddInto(Product, D, D);
    }
    TermDerivative(U, Cosine, Part);
    if (!Part.IsNil()) {
      PolyMul(MinusSineTerm, Part, Product);
      PolyAddInto(Product, D, D);
    }
    Acc.Add(std::move(D));
  }
  R = Acc.Finish();
}

// Applies cos^2 = 1 - sin^2 once per angle to each term with a cosine exponent of 2 or more. cos^3
// becomes cos - cos * sin^2; cos^4 becomes cos^2 - cos^2 * sin^2, so one call lowers an exponent
// by 2 at most.
void PolyReduceCosSquares(Poly& P) {
  const TPolyEngineState& St = PolyState();
  const int32_t T = St.TransSymbolCount, Rot = St.RotSymbolCount;
  // The first term is the greatest; if it has no words, P is a plain constant and holds no cosine.
  if (P.IsNil() || P.Terms.front().Words.empty() || Rot < 1) return;
  for (int32_t A = 1; A <= Rot; ++A) {
    const int32_t Cosine = 2 * T + 3 * Rot + A, Sine = 2 * T + 2 * Rot + A;
    const int32_t W = WordIndexOf(Cosine), D = DigitOf(Cosine);
    PolyTerm MinusSineSquare = TermInit(-1.0);
    MinusSineSquare.Words.push_back(SymbolWord(Sine, 2));
    TTermAccumulator Acc;
    for (size_t K = P.Terms.size(); K-- > 0;) {
      PolyTerm U = std::move(P.Terms[K]);
      bool Reduced = false;
      for (size_t I = 0; I < U.Words.size(); ++I) {
        if (U.Words[I].Index != W) continue;
        if ((U.Words[I].Value / S::ExponentPowers[D]) % S::ExponentRadix >= 2) {
          U.Words[I].Value -= 2 * S::ExponentPowers[D];
          DropEmptyWord(U, I);
          Reduced = true;
        }
        break;
      }
      // U has already lost cos^2 and serves for both parts, so the product must be formed before U
      // is moved away. A sine exponent of 7 or 8 throws here, as adding 2 would pass 8.
      if (Reduced) Acc.Add(TermMul(U, MinusSineSquare));
      Acc.Add(std::move(U));
    }
    P = Acc.Finish();
  }
}

// Values needs an entry for each symbol that occurs; at() throws if the table is too short. Nil
// gives 0.
double PolyEvaluate(const Poly& P, const std::vector<double>& Values) {
  double Sum = 0.0;
  for (const PolyTerm& T : P.Terms) {
    double V = T.Coefficient;
    for (const ExponentWord& W : T.Words) {
      int32_t X = W.Value;
      for (int32_t D = 0; X > 0; ++D, X /= S::ExponentRadix)
        for (int32_t E = X % S::ExponentRadix; E > 0; --E) V *= Values.at(SymbolOf(W.Index, D));
    }
    Sum += V;
  }
  return Sum;
}

// Fills the factors only; the coefficient is left to the caller. Value 29 in word 2 gives symbols
// 10 and 11 with exponents 2 and 3.
void TermFactors(const PolyTerm& Term, TermChunk& Chunk) {
  Chunk.FactorCount = 0;
  Chunk.Symbols.clear();
  Chunk.Exponents.clear();
  for (const ExponentWord& W : Term.Words) {
    int32_t V = W.Value;
    for (int32_t D = 0; V > 0; ++D, V /= S::ExponentRadix) {
      const int32_t E = V % S::ExponentRadix;
      if (E == 0) continue;
      Chunk.Symbols.push_back(SymbolOf(W.Index, D));
      Chunk.Exponents.push_back(E);
      ++Chunk.FactorCount;
    }
  }
}

void PolyToChunks(const Poly& P, TermChunkList& Chunks) {
  Chunks.clear();
  const double Threshold = PolyState().ZeroThreshold;
  for (const PolyTerm& T : P.Terms) {
    // Written as a negated "greater than", this also skips a NaN coefficient and one exactly equal
    // to the threshold.
    if (!(std::fabs(T.Coefficient) > Threshold)) continue;
    TermChunk C;
    C.Coefficient = T.Coefficient;
    TermFactors(T, C);
    Chunks.push_back(std::move(C));
  }
}

void FreeChunks(TermChunkList& Chunks) {
  Chunks.clear();
  Chunks.shrink_to_fit();
}
