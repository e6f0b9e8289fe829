/*
 * Translates the joints, bodies, forces and typed expressions of a model into the polynomials and
 * numbered symbols of the synthesis. BuildSyntModel first counts symbols, which fixes the layout
 * of coordinates, velocities, sines and cosines, and then runs the translators, joints first.
 * Results go to the shared state S, while C keeps the running counters and the name-to-symbol map
 * of the current translation. TExprParser turns an expression text into a polynomial and requests
 * symbols as it meets names. Two helpers open the synthesis's text files and report the system's
 * reason when that fails.
 */
#include "input/synthesis/ModelTranslation.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numbers>
#include <set>
#include <unordered_map>

#include "elementbase/MessageLog.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "graphics3d/elements/ElementModel.h"
#include "graphics3d/elements/GraphicElement.h"
#include "input/codegen/VXPolyglot.h"
#include "input/model_ext/SynthesisQueries.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/SyntValidate.h"
#include "input/synthesis/SynthesisModel.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/Contacts.h"
#include "model/ForceLawLists.h"
#include "model/ForceLaws.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/LinearForces.h"
#include "model/Points.h"
#include "model/SFrcData.h"
#include "model/SpecialJoints.h"
#include "model/Subsystems.h"
#include "model/Topology.h"
#include "platform/Messages.h"
#include "platform/SystemText.h"
#include "platform/Text.h"

namespace {

TSynthesisState& S = SynthesisState;

// The counters of one translation.
struct TCounters {
  int32_t Symbol = 0;  // last symbol given
  int32_t SymbolBound = 0;
  // Slots handed out so far. RegisterCoordinate checks them against S.T() and S.R(), the sizes
  // fixed by ComputeSymbolCounts.
  int32_t Trans = 0, Angle = 0;
  // Coordinates already taken by tree joints and by cut joints; the cut value starts at DofCount,
  // so cut coordinates follow all tree coordinates.
  int32_t TreeOffset = 0, CutOffset = 0;
  int32_t TreeNumber = 0, CutNumber = 0;
  int32_t Driven = 0;
  int32_t JointForce = 0, Quaternion = 0;
  // Free cuts passed so far in the joint order; they are subtracted from the joint index when a
  // force id is formed.
  int32_t FreeCuts = 0;
  // The translational slots of w1 and w2, 0 until an expression first uses them.
  int32_t W1 = 0, W2 = 0;
  bool LinearizeAll = false;                       // every coordinate is linearised for this run
  std::unordered_map<std::string, int32_t> Names;  // symbol of each name given
  std::set<int32_t> Identifiers;                   // symbols of model identifiers and reciprocals
  std::unordered_map<std::string, int32_t> Reciprocals;
};
TCounters C;

TVXPolyglot& Em() { return S.Emitter(); }
std::string Member(const std::string& Name) { return Em().PtrMember("_", Name); }
std::string Index(const std::string& Name, const TVXStrings& Indices) {
  return Em().IndexExpr(Name, Indices);
}
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

[[noreturn]] void Overflow() {
  // Text 298 takes the model name in place of its first %s. If the lookup yields no text, a fixed
  // English sentence is used, so the error is not blank.
  std::string Text = LoadString(298);
  const size_t P = Text.find("%s");
  const std::string Name = S.CurrentModel != nullptr ? S.CurrentModel->GetName() : std::string();
  if (P != std::string::npos) Text.replace(P, 2, Name);
  if (Text.empty()) Text = "Too many symbols in the equations " + Name;
  throw ESymbolOverflow(Text);
}

// The next symbol, named Name. Symbols counted in the bound take the numbers
// up to it; reciprocals and typed connection-array references (Extra), which
// the bound does not count, take numbers above it and extend the table.
int32_t NewSymbol(const std::string& Name, bool Extra = false) {
  int32_t Symbol = 0;
  if (Extra) {
    // SymbolBound keeps the value that BuildSyntModel took from the first count, so the two ranges
    // never meet. With a bound of 100 the first extra symbol is 101 and the next 102, while
    // counted symbols go on filling the places up to 100.
    Symbol = S.N_Global_Symbols() + 1;
    S.Engine.SetGlobalSymbolCount(Symbol);
  } else {
    // Tested before the counter moves: the count is an upper bound, and going past it would run
    // into numbers that belong to the extra symbols.
    if (C.Symbol + 1 > C.SymbolBound) Overflow();
    Symbol = ++C.Symbol;
  }
  S.Engine.SymbolNames[size_t(Symbol)] = Name;
  C.Names[Name] = Symbol;
  return Symbol;
}

Poly SymbolPoly(int32_t Symbol) { return PolySymbolTerm(Symbol, 1); }
// A value below 1e-12 in magnitude becomes the empty polynomial, the form of zero that IsNil and
// the division check look for.
Poly Constant(double X) { return std::fabs(X) < 1e-12 ? Poly{} : PolyMonomial(0, 0, X); }

// ---------------------------------------------------------------------------
// Expression translation

class TExprParser {
 public:
  // A recursive descent over the text with blanks and tabs removed: Sum calls Product, Product
  // calls Power, Power calls Factor, and Factor goes back to Sum inside parentheses. Each step
  // leaves FPos on the first character it did not use. Context supplies the identifiers and may be
  // null; Owner serves as the prefix of error messages.
  TExprParser(const std::string& Text, TVXSimpleObject* Context, const std::string& Owner)
      : FOriginal(Text), FContext(Context), FOwner(Owner) {
    for (char c : Text)
      if (c != ' ' && c != '\t') FS += c;
  }

  Poly Parse() {
    // An empty field counts as zero, not as an error.
    if (FS.empty()) return {};
    Poly P = Sum();
    // The whole text has to be used up. In "a)b" Sum stops at the parenthesis, and the rest is
    // reported instead of being dropped.
    if (FPos < FS.size()) {
      const char c = FS[FPos];
      if (std::string("+-*/^()._").find(c) == std::string::npos && !IsIdentChar(c))
        Fail(std::string("the character '") + c + "' cannot be translated");
      Fail("unexpected " + Quoted(FS.substr(FPos)));
    }
    return P;
  }

  // Quotes the text as typed, not the stripped one. ParseSyntExpression recognises a finished
  // message by the words " in the expression ", so the two must be changed together.
  [[noreturn]] void Fail(const std::string& Why) const {
    throw ESynthesisError((FOwner.empty() ? std::string() : FOwner + ": ") + Why +
                          " in the expression " + Quoted(FOriginal));
  }

 private:
  std::string FOriginal, FS;
  size_t FPos = 0;
  TVXSimpleObject* FContext;
  std::string FOwner;

  char Peek() const { return FPos < FS.size() ? FS[FPos] : '\0'; }
  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsIdentChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

  Poly Sum() {
    Poly P = Product();
    while (Peek() == '+' || Peek() == '-') {
      const bool Minus = Peek() == '-';
      ++FPos;
      Poly Q = Product();
      if (Minus) PolyScale(Q, -1.0);
      // The sum goes to a fresh polynomial and is then moved into P, so terms are gathered from
      // left to right.
      Poly R;
      PolyAddInto(P, Q, R);
      P = std::move(R);
    }
    return P;
  }

  Poly Product() {
    Poly P = Power();
    while (Peek() == '*' || Peek() == '/') {
      const bool Div = Peek() == '/';
      // Marks where the divisor starts, so that an error can quote just that part. A quotient is a
      // product with the reciprocal, taken from left to right: 2/4*x is 2 * 0.25 * x = 0.5 x.
      const size_t Start = FPos + 1;
      ++FPos;
      Poly Q = Power();
      if (Div) Q = Reciprocal(Q, FS.substr(Start, FPos - Start));
      Poly R;
      PolyMul(P, Q, R);
      P = std::move(R);
    }
    return P;
  }

  // a ^ b ^ c is (a ^ b) ^ c; exponents are whole numbers 0..8.
  Poly Power() {
    Poly P = Factor();
    while (Peek() == '^') {
      ++FPos;
      const size_t Start = FPos;
      Poly E = Factor();
      const std::string Text = FS.substr(Start, FPos - Start);
      double X = 0;
      // The exponent may be any factor that folds to a number, such as (1+2). Zero arrives as the
      // empty polynomial, leaves X at 0 and gives the result 1, whatever the base.
      if (E.Terms.size() > 1 || (E.Terms.size() == 1 && !E.Terms[0].Words.empty()))
        Fail("the power " + Quoted(Text) + " is not a number");
      if (!E.IsNil()) X = E.Terms[0].Coefficient;
      if (X != std::floor(X) || X < 0 || X > 8)
        Fail("the power " + Quoted(Text) + " is not a whole number from 0 to 8");
      Poly R = PolyMonomial(0, 0, 1.0);
      for (int n = 0; n < int(X); ++n) {
        Poly T;
        PolyMul(R, P, T);
        R = std::move(T);
      }
      P = std::move(R);
    }
    return P;
  }

  Poly Factor() {
    const char c = Peek();
    if (c == '+') {
      ++FPos;
      return Factor();
    }
    if (c == '-') {
      ++FPos;
      Poly P = Factor();
      PolyScale(P, -1.0);
      return P;
    }
    if (c == '(') {
      ++FPos;
      Poly P = Sum();
      if (Peek() != ')') Fail("a \")\" is missing");
      ++FPos;
      return P;
    }
    if (IsDigit(c) || c == '.') return Number();
    if (IsLetter(c) || c == '_') return Name();
    if (c == '\0') Fail("the expression ends too early");
    Fail(std::string("the character '") + c + "' cannot be translated");
  }

  Poly Number() {
    const size_t Start = FPos;
    while (IsDigit(Peek())) ++FPos;
    if (Peek() == '.') {
      ++FPos;
      while (IsDigit(Peek())) ++FPos;
    }
    // The exponent is taken only if a digit follows the letter and its optional sign. In "3e+x"
    // FPos stays on the e, the check below finds "3e" longer than the number read, and the text is
    // refused.
    if (Peek() == 'e' || Peek() == 'E') {
      size_t j = FPos + 1;
      if (j < FS.size() && (FS[j] == '+' || FS[j] == '-')) ++j;
      if (j < FS.size() && IsDigit(FS[j])) {
        while (j < FS.size() && IsDigit(FS[j])) ++j;
        FPos = j;
      }
    }
    // The number must end here: "1.5.2" or "2x" is no number.
    size_t End = FPos;
    while (End < FS.size() && (IsIdentChar(FS[End]) || FS[End] == '.')) ++End;
    const std::string Text = FS.substr(Start, End - Start);
    double X = 0;
    if (End != FPos || !ParseSyntNumber(Text, X))
      Fail("the number " + Quoted(Text) + " is not valid");
    return Constant(X);
  }

  // The order of the tests settles which meaning a word has. A following parenthesis is refused as
  // a function call and a bracket starts an array reference. pi and e come next, in either case,
  // so an identifier of that name is not reached. Identifiers of the context come before t, w1 and
  // w2 and so hide them.
  Poly Name() {
    const size_t Start = FPos;
    while (IsIdentChar(Peek())) ++FPos;
    std::string Word = FS.substr(Start, FPos - Start);
    if (Peek() == '(')
      Fail("the function call " + Quoted(Word + "(...)") +
           " cannot be translated; define an identifier for it");
    if (Peek() == '[') {  // a connection-array reference
      const size_t Close = FS.find(']', FPos);
      // Takes all bracket groups that follow directly, as in a[1][2]. If a closing bracket is
      // missing, the rest of the text becomes part of the reference.
      size_t End = Close == std::string::npos ? FS.size() : Close + 1;
      while (End < FS.size() && FS[End] == '[') {
        const size_t Next = FS.find(']', End);
        End = Next == std::string::npos ? FS.size() : Next + 1;
      }
      const std::string Ref = FS.substr(Start, End - Start);
      FPos = End;
      TConnArrayRef R;
      if (!ParseConnArrayRef(Ref, R))
        Fail(Quoted(Ref) + " is not a reference to a connection array with whole-number indices");
      // Typed references are not counted in the bound: they extend the table.
      const std::string Ref2 = Index(R.Prefix, R.Indices);
      // Looked up by its rendered text, so a reference typed twice gets one symbol.
      auto It = C.Names.find(Ref2);
      return SymbolPoly(It != C.Names.end() ? It->second : NewSymbol(Ref2, true));
    }
    const std::string Lower = AsciiLower(Word);
    if (Lower == "pi") return Constant(std::numbers::pi);
    if (Lower == "e") return Constant(std::numbers::e);
    if (FContext != nullptr && FContext->Identifiers != nullptr)
      if (TIdentifier* I = FContext->Identifiers->FindByName(Word))
        return SymbolPoly(IdentifierSymbol(TrimSpaces(I->Name)));
    if (Word == "t") {
      if (S.Engine.TimeSymbol == 0) S.Engine.TimeSymbol = NewSymbol("t");
      return SymbolPoly(S.Engine.TimeSymbol);
    }
    if (Word == "w1" || Word == "w2")
      return SymbolPoly(AdditionalCoordinate(Word == "w1" ? C.W1 : C.W2));
    Fail("the name " + Quoted(Word) + " is unknown");
  }

  int32_t IdentifierSymbol(const std::string& Own) {
    // The name is the subsystem prefix plus the identifier's own name. Each part between dots is
    // checked by itself, since it becomes a name in the generated source: for "a.b.m" these are a,
    // b and m.
    const std::string Path = GetSubsystemPrefix(FContext) + Own;
    size_t Start = 0;
    for (;;) {
      const size_t Dot = Path.find('.', Start);
      const std::string Part = Path.substr(Start, Dot - Start);
      const std::string Fault = SourceNameFault(Part);
      if (!Fault.empty())
        Fail("the name " + Quoted(Part) + " cannot be a name of the generated source: " + Fault);
      if (Dot == std::string::npos) break;
      Start = Dot + 1;
    }
    const int32_t Symbol = NamedSymbol(Member(Path));
    // Recorded so that Reciprocal accepts this symbol in a divisor.
    C.Identifiers.insert(Symbol);
    return Symbol;
  }

  int32_t AdditionalCoordinate(int32_t& Slot);

  // 1 / Q: a number folds into the coefficient, a polynomial of identifiers
  // becomes a symbol of its own, anything else is refused.
  Poly Reciprocal(const Poly& Q, const std::string& Text) {
    if (Q.IsNil()) Fail("division by zero (" + Quoted(Text) + ")");
    if (Q.Terms.size() == 1 && Q.Terms[0].Words.empty())
      return Constant(1.0 / Q.Terms[0].Coefficient);
    TermChunkList Chunks;
    // The chunks list the symbols of each term. One symbol outside C.Identifiers, such as a
    // coordinate or the time, is enough to refuse the divisor.
    PolyToChunks(Q, Chunks);
    for (const TermChunk& Ch : Chunks)
      for (int32_t s : Ch.Symbols)
        if (C.Identifiers.count(s) == 0)
          Fail("the divisor " + Quoted(Text) +
               " holds more than numbers and identifiers; define an identifier for it");
    // ChunksToText is used here just to form a name, so the operation counters are put back to
    // what they were before it.
    const int32_t SavedAdd = AdditionCount, SavedMul = MultiplicationCount;
    std::string Body = ChunksToText(Chunks);
    AdditionCount = SavedAdd;
    MultiplicationCount = SavedMul;
    // A lone identifier gives (1.0/m); a coefficient, a power, a product or a sum gets its own
    // parentheses, as in (1.0/(...)), so that the division covers all of it.
    const bool Single = Chunks.size() == 1 && Chunks[0].FactorCount == 1 &&
                        Chunks[0].Exponents[0] == 1 && Chunks[0].Coefficient == 1.0;
    const std::string Name = std::string("(1.0/") + (Single ? Body : "(" + Body + ")") + ")";
    auto It = C.Reciprocals.find(Name);
    int32_t Symbol = 0;
    // The rendered text is the key, so equal divisors share a symbol. A new one also counts as an
    // identifier, which lets a quotient such as a/b stand in a later divisor.
    if (It != C.Reciprocals.end()) {
      Symbol = It->second;
    } else {
      Symbol = NewSymbol(Name, true);
      C.Reciprocals[Name] = Symbol;
      C.Identifiers.insert(Symbol);
    }
    return SymbolPoly(Symbol);
  }
};

// ---------------------------------------------------------------------------
// Coordinates

void SetCoordSymbol(int32_t n, int32_t Value) {
  // A number past the size set by BuildSyntModel extends the table; the places in between hold 0,
  // which is no symbol number.
  if (n >= int32_t(S.CoordSymbols.size())) S.CoordSymbols.resize(size_t(n) + 1, 0);
  S.CoordSymbols[size_t(n)] = Value;
}

void Name(int32_t Symbol, const std::string& Text) {
  S.Engine.SymbolNames[size_t(Symbol)] = Text;
  C.Names[Text] = Symbol;
}

// Registers coordinate n of the kind whose counter is at its new value.
void RegisterCoordinate(bool Translational, int32_t n, bool Offset) {
  std::string IndexText = std::to_string(n);
  // A coordinate of a cut joint is addressed relative to _NAV[_isubs]: number 7 gives the index
  // text "7+" followed by that element.
  if (Offset) IndexText += "+" + Index("_NAV", {"_isubs"});
  // The block of 2T + 4R symbols runs: T positions, R angles, T velocities, R angular rates, R
  // sines, R cosines. With T = 3 and R = 2, translation 1 has position 1 and velocity 6; angle 1
  // has position 4, rate 9, sine 11 and cosine 13, and the block ends at 14.
  const int32_t T = S.T(), R = S.R();
  if (Translational) {
    const int32_t k = C.Trans;
    if (k < 1 || k > T)
      throw ESynthesisError("Internal error: translational coordinate " + std::to_string(k) +
                            " lies outside the symbol layout");
    SetCoordSymbol(n, k);
    Name(k, Index("_x", {IndexText}));
    Name(k + T + R, Index("_v", {IndexText}));
  } else {
    const int32_t a = C.Angle;
    if (a < 1 || a > R)
      throw ESynthesisError("Internal error: angle " + std::to_string(a) +
                            " lies outside the symbol layout");
    // The minus sign tells an angle slot from a translational one; the linearised output skips
    // coordinates on this ground.
    SetCoordSymbol(n, -a);
    Name(T + a, Index("_x", {IndexText}));
    Name(2 * T + R + a, Index("_v", {IndexText}));
    Name(2 * T + 2 * R + a, Member("_s" + std::to_string(n)));
    Name(2 * T + 3 * R + a, Member("_c" + std::to_string(n)));
  }
}

int32_t TExprParser::AdditionalCoordinate(int32_t& Slot) {
  // The first use of w1 or w2 takes the next translational slot and the next cut coordinate
  // number; later uses return the slot kept in the counter. The call fails once all T slots are
  // taken.
  if (Slot == 0) {
    if (C.Trans + 1 > S.T()) Fail("there is no room for the additional coordinate");
    ++C.Trans;
    ++C.CutNumber;
    RegisterCoordinate(true, C.CutNumber, false);
    Slot = C.Trans;
  }
  return Slot;
}

// ---------------------------------------------------------------------------
// Counts

struct TCounts {
  // T0 and R0 count translational and rotational elements before linearisation, L the coordinates
  // to linearise and Lr the rotations among them, J the coordinates with a force law, F the uncut
  // Fict joints, D the rods and A the bodies with automatic inertia.
  int32_t T0 = 0, R0 = 0, L = 0, Lr = 0, J = 0, F = 0, D = 0, A = 0;
};

std::vector<TJoint*> ModelJoints(TVXSimpleObject* M) {
  std::vector<TJoint*> R;
  const int32_t N = M->ElementCount(ElementKind::Joints, false);
  // An element of another type is kept as nullptr, so that positions here equal positions in the
  // model's list.
  for (int32_t i = 0; i < N; ++i)
    R.push_back(dynamic_cast<TJoint*>(M->ElementByIndex(i, ElementKind::Joints, false)));
  return R;
}

std::vector<TBody*> ModelBodies(TVXSimpleObject* M) {
  std::vector<TBody*> R;
  const int32_t N = M->ElementCount(ElementKind::Bodies, false);
  for (int32_t i = 0; i < N; ++i)
    R.push_back(dynamic_cast<TBody*>(M->ElementByIndex(i, ElementKind::Bodies, false)));
  return R;
}

TCounts ComputeSymbolCounts(TVXSimpleObject* M) {
  AnalyzeTopology(M, false);
  TCounts K;
  // Cleared on each call, because BuildSyntModel may count a second time after the linearisation
  // question.
  S.DofCount = S.JointCoordCount = S.DrivenETCount = S.CutEquationCount = 0;
  for (TJoint* J : ModelJoints(M)) {
    if (J == nullptr || J->IsFreeCut()) continue;
    const int32_t Coords = J->CoordinateCount(true);
    S.JointCoordCount += Coords;
    // Tree coordinates are counted in DofCount as well as in JointCoordCount; those of cut joints
    // are counted in the latter alone.
    if (!J->Cut) S.DofCount += Coords;
    S.CutEquationCount += J->Cut ? J->CutConstraints : 0;
    if (TGeneralizedJoint* G = J->Chain()) {
      for (int32_t i = 0; i < G->Count(); ++i) {
        TET* E = G->Item(i);
        if (E == nullptr || !E->Active || E->Data == nullptr) continue;
        switch (E->Type) {
          case ETType::tv:
          case ETType::tt:
            ++K.T0;
            break;
          case ETType::rv:
          case ETType::rt:
            ++K.R0;
            break;
        }
        if (E->Type == ETType::tt || E->Type == ETType::rt) ++S.DrivenETCount;
        if (E->IsCoordinate()) {
          if (E->CanLinear || C.LinearizeAll) {
            ++K.L;
            if (E->Type == ETType::rv) ++K.Lr;
          }
          if (E->Tvrv() != nullptr && E->Tvrv()->ForceLaw != nullptr) ++K.J;
        }
      }
    } else if (J->Kind == JointType::Fict) {
      K.T0 += Coords;
      if (!J->Cut) ++K.F;
    } else if (J->Kind == JointType::Rod) {
      ++K.D;
    }
  }
  std::vector<TBody*> Bodies = ModelBodies(M);
  for (TBody* B : Bodies)
    if (B != nullptr && B->Kind >= 1 && B->Kind <= 4 && B->BodyData && B->BodyData->AutoCalcInertia)
      ++K.A;
  S.BodyCount = int32_t(Bodies.size());
  S.JointCount = M->ElementCount(ElementKind::Joints, false);
  S.BiForceCount = M->ElementCount(ElementKind::BipolarForces, false);
  // A railway vehicle's expressions may use the two additional coordinates
  // w1 and w2; their translational slots are kept free for them.
  if (M->ObjectType == 1) K.T0 += 2;
  // An upper bound on counted symbols. R0 + 2 T0 opens the coordinate block, which the 3 R0 added
  // below completes. Each body needs 6 for force and moment, each F 12 for nine rotation and three
  // vector entries, each rod 3 for its length and two derivatives, each A 10 for mass, centre and
  // six inertia entries; the final 1 is the time.
  int32_t Sym = M->IdentifierCount() + K.R0 + 2 * K.T0 + S.BiForceCount + 3 * K.J +
                3 * S.DrivenETCount + 6 * S.BodyCount + 12 * K.F + 3 * K.D + 10 * K.A + 1;
  Sym += 2 * S.BiForceCount;
  // Room for the symbols that CreateAPredTerms makes under the same condition; the two tests have
  // to agree.
  if (S.SynthesisMethod != 1) Sym += S.DofCount;
  Sym += 2 * S.BiForceCount;
  int32_t T = K.T0, R = K.R0;
  if (S.Engine.LinearMode) {
    // A linearised rotation moves from R to T, since it needs no sine and cosine, and so saves two
    // symbols. With T0 = 5, R0 = 4 and Lr = 3, T is 8 and R is 1; the block 2T + 4R is 20, the
    // same as 2 * 5 + 4 + 3 * 4 - 2 * 3.
    T = K.T0 + K.Lr;
    R = K.R0 - K.Lr;
    Sym += 3 * K.R0 - 2 * K.Lr;
  } else {
    Sym += 3 * K.R0;
  }
  S.Engine.SetGlobalSymbolCount(Sym);
  S.Engine.TransSymbolCount = T;
  S.Engine.RotSymbolCount = R;
  S.CoordSymbolCount = 2 * T + 4 * R;
  S.MassMatrixSize = S.DofCount;
  return K;
}

// ---------------------------------------------------------------------------
// Functions

template <typename TList>
bool FindSameFunction(const TList& List, const TVXFunction& F, size_t* Found = nullptr) {
  // The last entry is left out because callers append the new function before they search;
  // otherwise it would match itself. Writing i + 1 < size also holds for an empty list, where size
  // - 1 would wrap around.
  for (size_t i = 0; i + 1 < List.size(); ++i)
    if (List[i]->Name == F.Name && List[i]->Model == F.Model) {
      if (Found != nullptr) *Found = i;
      return true;
    }
  return false;
}

void CheckFunctionText(int32_t Kind, const std::string& Text, TVXSimpleObject* Model, uint8_t Mode,
                       const std::string& Owner) {
  // Kind 1 is a function name that goes into the generated source as it stands, so it has to pass
  // the name check. Other kinds are run through the expression check.
  if (Kind == 1) {
    const std::string Fault = SourceNameFault(Text);
    if (!Fault.empty())
      throw ESynthesisError(Owner + ": the function name " + Quoted(Text) +
                            " cannot be a name of the generated source: " + Fault);
    return;
  }
  // UserExpressionText is called for its checks and its result is dropped. The mode and the lookup
  // model are globals, so they are put back on the normal path and again when the check throws.
  const uint8_t SavedMode = IdentifierMode;
  TVXSimpleObject* SavedModel = LookupModel;
  IdentifierMode = Mode;
  LookupModel = Model;
  try {
    UserExpressionText(Text, Owner);
  } catch (...) {
    IdentifierMode = SavedMode;
    LookupModel = SavedModel;
    throw;
  }
  IdentifierMode = SavedMode;
  LookupModel = SavedModel;
}

void RegisterForceFunction(int32_t Id, int32_t LawKind, TVXSimpleObject* Model, TBasicElement* Law,
                           TBasicElement* Source, const std::string& Owner) {
  auto F = std::make_unique<TForceFunction>();
  F->ForceId = Id;
  F->Model = Model;
  F->Source = Source;
  if (LawKind == ForceLaw::Expression) {
    auto* E = dynamic_cast<TBFrcExpression*>(Law);
    // A law object of an unexpected type yields an empty text instead of a null access.
    const std::string Text = E != nullptr ? E->Expression : std::string();
    CheckFunctionText(0, Text, Model, 2, Owner);
    F->Kind = 0;
    SetFunctionName(*F, Text);
  } else {
    auto* E = dynamic_cast<TBFrcExternal*>(Law);
    const std::string Name = E != nullptr ? E->ForceName : std::string();
    CheckFunctionText(1, Name, Model, 2, Owner);
    F->Kind = 1;
    SetFunctionName(*F, Name);
  }
  S.ForceFunctions.push_back(std::move(F));
  // Set after the append, as FindSameFunction expects the new function at the end of the list.
  S.ForceFunctions.back()->Duplicate = FindSameFunction(S.ForceFunctions, *S.ForceFunctions.back());
}

// A law of kind 7 or 8, or such entries of a list, registered with Id.
void RegisterLaw(int32_t Id, TBasicElement* Law, TVXSimpleObject* Model, TBasicElement* Source,
                 const std::string& Owner) {
  // Laws of other kinds register nothing. Entries of a list are taken one level deep, and all of
  // them carry the Id of the list's owner.
  const int32_t Kind = GetForceLawType(Law);
  if (Kind == ForceLaw::Expression || Kind == ForceLaw::External) {
    RegisterForceFunction(Id, Kind, Model, Law, Source, Owner);
  } else if (Kind == ForceLaw::List) {
    auto* L = static_cast<TBFrcList*>(Law);
    for (int32_t i = 0; i < L->Count(); ++i) {
      TBFrcSingle* E = L->Entry(i);
      if (E == nullptr) continue;
      const int32_t K = GetForceLawType(E->Law.get());
      if (K == ForceLaw::Expression || K == ForceLaw::External)
        RegisterForceFunction(Id, K, Model, E->Law.get(), Source, Owner);
    }
  }
}

// The three symbols of a time function (or those of the same named function
// met before for the same model).
TTimeFunctionS& RegisterTimeFunction(const TTimeFunction* Source, int32_t Driven,
                                     TVXSimpleObject* Model, TBasicElement* Element,
                                     const std::string& Owner) {
  // The returned reference points to an object owned by a unique_ptr, so it stays valid when
  // S.TimeFunctions grows. A null Source is accepted and gives kind 0 with an empty text that is
  // not checked.
  auto F = std::make_unique<TTimeFunctionS>();
  F->DrivenCoordinate = Driven;
  F->Model = Model;
  F->Source = Element;
  // The writers' kinds: 0 expression, 1 named user function, 2 schedule,
  // 3 file of samples (read through the simulator's file-function service).
  const int32_t Kind = Source != nullptr && Source->Kind >= TTimeFunction::tfExternal &&
                               Source->Kind <= TTimeFunction::tfFile
                           ? Source->Kind
                           : 0;
  F->Kind = Kind;
  const std::string Text = Source == nullptr
                               ? std::string()
                               : (Kind == 1 ? Source->FunctionName
                                            : (Kind == 3 ? Source->FileName : Source->Expression));
  if (Source != nullptr && (Source->Kind == TTimeFunction::tfExpression || Kind == 1))
    CheckFunctionText(Kind, Text, Model, 1, Owner);
  if (Kind == 2) {
    // The rows in pairs: each end time and expression passes the checks of
    // an expression.
    const size_t Rows = std::min(Source->ScheduleTimes.size(), Source->ScheduleValues.size());
    // Piece serves as a scratch function: SetFunctionName brings each text into the form in which
    // function names are kept, and the result is stored.
    for (size_t i = 0; i < Rows; ++i) {
      CheckFunctionText(0, Source->ScheduleTimes[i], Model, 1, Owner);
      CheckFunctionText(0, Source->ScheduleValues[i], Model, 1, Owner);
      TVXFunction Piece;
      SetFunctionName(Piece, Source->ScheduleTimes[i]);
      F->PieceBounds.push_back(Piece.Name);
      SetFunctionName(Piece, Source->ScheduleValues[i]);
      F->PieceTexts.push_back(Piece.Name);
    }
  }
  SetFunctionName(*F, Kind == 2 ? std::string() : Text);
  S.TimeFunctions.push_back(std::move(F));
  TTimeFunctionS& New = *S.TimeFunctions.back();
  size_t Found = 0;
  // Only named functions are shared. A repeat keeps its own entry in the list but takes over the
  // polynomials and the symbol of the first one, so no new symbols are made.
  if (Kind == 1 && FindSameFunction(S.TimeFunctions, New, &Found)) {
    const TTimeFunctionS& Old = *S.TimeFunctions[Found];
    New.Duplicate = true;
    New.Value = PolyCopy(Old.Value);
    New.Derivative1 = PolyCopy(Old.Derivative1);
    New.Derivative2 = PolyCopy(Old.Derivative2);
    New.Symbol = Old.Symbol;
    return New;
  }
  // The number is the position in S.TimeFunctions, repeats included: if the second of three
  // functions is a repeat, the third is still _timefunc3. The function and its two derivatives get
  // three consecutive symbols.
  const std::string k = std::to_string(S.TimeFunctions.size());
  New.Symbol = NewSymbol(Member("_timefunc" + k));
  New.Value = SymbolPoly(New.Symbol);
  New.Derivative1 = SymbolPoly(NewSymbol(Member("_timefunc" + k + "_1")));
  New.Derivative2 = SymbolPoly(NewSymbol(Member("_timefunc" + k + "_2")));
  S.Engine.TimeFunctions.push_back(New.Symbol);
  return New;
}

// ---------------------------------------------------------------------------
// Joints

PolyVector PointVector(TVXSimpleObject* Context, const std::array<std::string, 3>& Texts,
                       const std::string& Owner) {
  PolyVector V;
  for (size_t a = 0; a < 3; ++a) V[a] = ParseSyntExpression(Texts[a], Context, Owner);
  return V;
}

void Negate(PolyVector& V) {
  for (Poly& P : V) PolyScale(P, -1.0);
}

int32_t BodyNumber(TBody* B) { return S.CurrentModel->BodyIndex(B); }

// The connection point of a link whose model object is the model's own (the
// link reaches a body of an included level through it), else nullptr.
TVX3DOrientedPoint* OwnConnection(TBiLinkElement* Link) {
  if (!IsOwnLinkConnection(S.CurrentModel, Link)) return nullptr;
  return Link->ConnectionPoint;
}

// The coordinates of a point, over the identifiers of the model of its body.
PolyVector PointCoordinates(TVX3DPoint* P, const std::string& Owner) {
  auto* B = dynamic_cast<TBody*>(P->GetOwner());
  TVXSimpleObject* Context = B != nullptr ? B->Model() : S.CurrentModel;
  PolyVector V;
  for (int32_t a = 1; a <= 3; ++a)
    V[size_t(a - 1)] = ParseSyntExpression(P->GetCoordText(a), Context, Owner);
  return V;
}

std::string ElementName(TBasicElement* E) {
  return E != nullptr ? S.CurrentModel->FullName(E, false) : std::string();
}

// The text of a polynomial as the name of a symbol that stands for it: a
// negative one in parentheses, so that it stays one factor wherever the
// name is put.
std::string SymbolText(const Poly& P) {
  const std::string Text = PolyToText(P);
  return !Text.empty() && Text[0] == '-' ? "(" + Text + ")" : Text;
}

// Fills Rec.Chain with the joint's active elements, from the last to the first if the joint is
// reversed. Symbol slots are handed out in this same walk, so it must visit the elements that
// ComputeSymbolCounts counted and treat them alike. TransBase and RotBase keep the counters from
// before the chain; its own slots start one above them.
void TranslateChain(TJoint* J, int32_t j0, JointSRec& Rec, TVXSimpleObject* Context,
                    const std::string& Owner) {
  TGeneralizedJoint* G = J->Chain();
  Rec.TransBase = C.Trans;
  Rec.RotBase = C.Angle;
  const int32_t Count = G->Count();
  int32_t LawIndex = 0;
  const bool LinearMode = S.Engine.LinearMode;
  for (int32_t p = 0; p < Count; ++p) {
    const int32_t i = Rec.Reversed ? Count - 1 - p : p;
    TET* E = G->Item(i);
    if (E == nullptr || !E->Active || E->Data == nullptr) continue;
    ETSRec R;
    R.Kind = E->Type;
    // Linearisation marks: tv and rv keep theirs in linear mode.
    if ((R.Kind == ETType::tv || R.Kind == ETType::rv) && LinearMode) {
      if (C.LinearizeAll) E->CanLinear = true;  // the model keeps the mark
      R.Linearised = E->CanLinear ? 1 : 0;
      if (!E->CanLinear) S.NotAllLinearised = true;
    }
    if (R.Kind == ETType::tc) {
      if (TETtc* D = E->Tc()) R.Vector = PointVector(Context, D->CoordText, Owner);
      // In other joints than Comm the last shift of the list is turned round. If the joint is
      // reversed, the sign is changed once more further down, so that this shift ends up as it was
      // typed.
      if (J->Kind != JointType::Comm && i == Count - 1) Negate(R.Vector);
    } else if (TETGeneral* D = E->General()) {
      // The axis as a unit vector, as the simulation's own kinematics take
      // it: a translation moves by its coordinate, not by the coordinate
      // times the length of the axis typed. A zero axis stays zero (the
      // model check refuses it).
      const double L =
          std::sqrt(D->Axis[0] * D->Axis[0] + D->Axis[1] * D->Axis[1] + D->Axis[2] * D->Axis[2]);
      for (size_t a = 0; a < 3; ++a)
        R.Vector[a] = Constant(L > 0 ? D->Axis[int(a)] / L : D->Axis[int(a)]);
      // Degrees become radians: 90 gives pi/2, and a reversed joint stores -pi/2.
      if (R.Kind == ETType::rc) R.Angle = D->Coord0 * std::numbers::pi_v<long double> / 180;
    }
    if (R.Kind == ETType::tv || R.Kind == ETType::tt) ++C.Trans;
    // A linearised rotation draws on the translational slots, in line with the shift of Lr from R
    // to T in ComputeSymbolCounts. Advancing the wrong counter would end in the layout error of
    // RegisterCoordinate.
    if (R.Kind == ETType::rv) (R.Linearised ? ++C.Trans : ++C.Angle);
    if (R.Kind == ETType::rt) ++C.Angle;
    if (R.Kind == ETType::tv || R.Kind == ETType::rv) {
      // Tree coordinates number from 1 and cut ones from DofCount + 1, so numbers stay unique even
      // when the two sorts of joint alternate in the order.
      const int32_t n = Rec.Cut ? ++C.CutNumber : ++C.TreeNumber;
      R.Coordinate = n;
      const bool Trans = R.Kind == ETType::tv || R.Linearised;
      RegisterCoordinate(Trans, n, Rec.Cut != 0);
      if (R.Linearised) {
        // Marks both the position symbol and its velocity, which lies T + R higher.
        S.Engine.LinearisedSymbols[size_t(C.Trans)] = 1;
        S.Engine.LinearisedSymbols[size_t(C.Trans + S.T() + S.R())] = 1;
      }
      TETtvrv* D = E->Tvrv();
      if (D != nullptr && D->ForceLaw != nullptr) {
        ++LawIndex;
        ++C.JointForce;
        R.JointForce = SymbolPoly(NewSymbol(Member("_jf" + std::to_string(C.JointForce))));
        // With j0 = 2, one free cut already passed and the first law of the joint, the id is (2 -
        // 1) * 1000 + 11000 + 1 = 12001. LawIndex counts coordinates with a law, not all elements.
        const int32_t Id = (j0 - C.FreeCuts) * 1000 + 11000 + LawIndex;
        RegisterLaw(Id, D->ForceLaw.get(), Context, J, Owner);
      }
    }
    if (R.Kind == ETType::tt || R.Kind == ETType::rt) {
      // C.Driven starts at JointCoordCount, so driven elements get table places behind all joint
      // coordinates.
      const int32_t m = ++C.Driven;
      R.Aux = m;
      SetCoordSymbol(m, R.Kind == ETType::tt ? C.Trans : -C.Angle);
      TTimeFunctionS& F = RegisterTimeFunction(
          E->Ttrt() != nullptr ? E->Ttrt()->TimeFunction.get() : nullptr, m, Context, J, Owner);
      R.TimeValue = PolyCopy(F.Value);
      R.TimeDerivative1 = PolyCopy(F.Derivative1);
      R.TimeDerivative2 = PolyCopy(F.Derivative2);
      // A reversed joint runs its transformations backwards: the driven
      // value, its rate and its acceleration all change sign, so that the
      // turn, its sine and cosine and the angular velocity agree.
      if (Rec.Reversed) {
        PolyScale(R.TimeValue, -1.0);
        PolyScale(R.TimeDerivative1, -1.0);
        PolyScale(R.TimeDerivative2, -1.0);
      }
      // A driven element has no state variable, so its slots are named by the text of the time
      // function instead of _x and _v. The names are made after the sign change above and so carry
      // the minus of a reversed joint.
      if (R.Kind == ETType::tt) {
        // The translation's position and velocity are the function's value
        // and first derivative.
        Name(C.Trans, SymbolText(R.TimeValue));
        Name(C.Trans + S.T() + S.R(), SymbolText(R.TimeDerivative1));
      } else {
        const int32_t T = S.T(), Rr = S.R(), a = C.Angle;
        Name(2 * T + 2 * Rr + a, Member("_s" + std::to_string(m)));
        Name(2 * T + 3 * Rr + a, Member("_c" + std::to_string(m)));
        Name(T + a, SymbolText(R.TimeValue));
        Name(2 * T + Rr + a, SymbolText(R.TimeDerivative1));
      }
    }
    if (Rec.Reversed) {
      // Shifts and fixed angles change sign when the chain is run backwards; they are the constant
      // part of the joint.
      if (R.Kind == ETType::tc) Negate(R.Vector);
      R.Angle = -R.Angle;
    }
    Rec.Chain.push_back(std::move(R));
  }
  // Adds the shift to the connection point at the end of the second body: last and negated in a
  // normal joint, first and unchanged in a reversed one, the same signs that a last tc element
  // gets above.
  if (TVX3DOrientedPoint* Point = OwnConnection(J)) {
    ETSRec R;
    R.Kind = ETType::tc;
    R.Vector = PointCoordinates(Point, Owner);
    if (Rec.Reversed) {
      Rec.Chain.insert(Rec.Chain.begin(), std::move(R));
    } else {
      Negate(R.Vector);
      Rec.Chain.push_back(std::move(R));
    }
  }
}

void TranslateJoints(TVXSimpleObject* M) {
  std::vector<TJoint*> Joints = ModelJoints(M);
  const int32_t N = int32_t(Joints.size());
  S.JointSRecs.clear();
  // Index 0 stays unused, so records are numbered from 1, unlike SyntJoints below, which starts at
  // 0.
  S.JointSRecs.resize(size_t(N) + 1);
  // The joint sequence first, then every joint it leaves out, in list order.
  std::vector<int32_t> Order;
  std::vector<bool> Taken(size_t(N), false);
  for (int32_t Entry : M->JointSeq) {
    const int32_t j = Entry - 1;
    // JointSeq entries count from 1. A number out of range or met twice would leave a joint
    // untranslated or translated twice, so it ends the run.
    if (j < 0 || j >= N || Taken[size_t(j)])
      throw ESynthesisError("The joint sequence of the model names joint " + std::to_string(Entry) +
                            (j >= 0 && j < N ? " twice" : ", which does not exist"));
    Taken[size_t(j)] = true;
    Order.push_back(j);
  }
  for (int32_t j = 0; j < N; ++j)
    if (!Taken[size_t(j)]) Order.push_back(j);
  // The joint tables are indexed by list position, like JointSRecs.
  S.SyntJoints.clear();
  S.SyntJoints.resize(size_t(N));
  for (int32_t p = 0; p < N; ++p) {
    const int32_t j0 = Order[size_t(p)];
    TJoint* J = Joints[size_t(j0)];
    // A free cut keeps an empty record and a null entry in SyntJoints, so the list positions of
    // the other joints do not move.
    if (J == nullptr || J->IsFreeCut()) {
      ++C.FreeCuts;
      continue;
    }
    S.SyntJoints[size_t(j0)] = std::make_unique<tSyntJoint>();
    JointSRec& Rec = S.JointSRecs[size_t(j0) + 1];
    const std::string Owner = "joint " + Quoted(ElementName(J));
    auto* Context = dynamic_cast<TVXSimpleObject*>(J->GetOwner());
    if (Context == nullptr) Context = M;
    Rec.Joint = J;
    // Joints with a chain are given a kind of at most 3, and the tests below use Kind <= 3 for
    // them.
    Rec.Kind = J->Chain() != nullptr ? std::min(J->Kind, 3) : J->Kind;
    Rec.Body1 = BodyNumber(J->Body1);
    Rec.Body2 = BodyNumber(J->GetBody2());
    // Read before the bodies are swapped, so it refers to the second body as the model gives it.
    Rec.External = Rec.Body2 == BodyCode::External ? 1 : 0;
    const int32_t Coords = J->CoordinateCount(true);
    // -1 stands for a joint without coordinates, so that in BodyPath it differs from 0, a joint
    // that is not on the path.
    Rec.CoordCount = Coords > 0 ? Coords : -1;
    Rec.Reversed = J->Direction < 0 ? 1 : 0;
    // For a tree joint the body reached through it must now be Body2 and the one before it Body1:
    // BodyJoint is filled by Body2 and ComputeBodyPaths steps on to Body1.
    if (Rec.Reversed) std::swap(Rec.Body1, Rec.Body2);
    Rec.Cut = J->Cut ? 1 : 0;
    if (J->Cut && Rec.Kind <= 3) {
      // The offset is what precedes the joint's coordinates: with DofCount 6 the first cut joint
      // gets 6, and its coordinates are 7 and up. Tree joints start from 0.
      Rec.CoordOffset = C.CutOffset;
      C.CutOffset += std::max(Coords, 0);
    } else if (!J->Cut) {
      Rec.CoordOffset = C.TreeOffset;
      C.TreeOffset += std::max(Coords, 0);
      // Body2 may be a code for no model body, so the range is tested before it is used as an
      // index.
      if (Rec.Body2 >= 0 && Rec.Body2 < int32_t(S.BodyJoint.size()))
        S.BodyJoint[size_t(Rec.Body2)] = j0 + 1;
    }
    Rec.SecondFlag = (Rec.Kind <= 3 && Rec.External && Coords > 0) ? 0 : 1;
    if (J->Chain() != nullptr) {
      TranslateChain(J, j0, Rec, Context, Owner);
    } else if (J->Kind == JointType::Fict) {
      auto* F = dynamic_cast<TFictJoint*>(J->Data.get());
      const int32_t c = F != nullptr ? F->CoordinateCount() : 0;
      if (c > 0) {
        // All c coordinates take translational slots, and RotBase points just before the last
        // four. With C.Trans = 10 and c = 7, slots 11 to 13 are followed by 14 to 17, and RotBase
        // is 13.
        Rec.TransBase = C.Trans;
        Rec.RotBase = C.Trans + c - 4;
        const int32_t q = ++C.Quaternion;
        for (int32_t k = 1; k <= c; ++k) {
          ++C.Trans;
          // TreeNumber is raised after the loop, so k runs from the old value. None of these
          // coordinates belongs to a cut joint, hence no offset.
          RegisterCoordinate(true, C.TreeNumber + k, false);
        }
        C.TreeNumber += c;
        auto Q = std::make_unique<TQuaternionData>();
        Q->Point1 = PointVector(Context, J->PointText[0], Owner);
        Q->Point2 = PointVector(Context, J->PointText[1], Owner);
        const std::string qs = std::to_string(q);
        for (int32_t r = 1; r <= 3; ++r) {
          for (int32_t c2 = 1; c2 <= 3; ++c2)
            Q->BaseRotation[size_t(3 * (r - 1) + c2 - 1)] = SymbolPoly(NamedSymbol(
                Index("_bQuaternion", {"_isubs", qs, std::to_string(r), std::to_string(c2)})));
          Q->BaseVector[size_t(r - 1)] =
              SymbolPoly(NamedSymbol(Index("_eQuaternion", {"_isubs", qs, std::to_string(r)})));
        }
        Rec.Quaternion = std::move(Q);
      }
    } else if (J->Kind == JointType::Rod) {
      auto* Rod = dynamic_cast<TRodJoint*>(J->Data.get());
      Rec.RodPoints = std::make_unique<std::array<Poly, 6>>();
      PolyVector P1 = PointVector(Context, J->PointText[0], Owner);
      PolyVector P2 = PointVector(Context, J->PointText[1], Owner);
      for (size_t a = 0; a < 3; ++a) {
        (*Rec.RodPoints)[a] = std::move(P1[a]);
        (*Rec.RodPoints)[a + 3] = std::move(P2[a]);
      }
      // C.Driven is passed on without being advanced, as a rod's length is a time function that
      // takes no coordinate number.
      TTimeFunctionS& F = RegisterTimeFunction(Rod != nullptr ? Rod->LengthFunction.get() : nullptr,
                                               C.Driven, Context, J, Owner);
      Rec.RodLength = PolyCopy(F.Value);
      Rec.RodLength1 = PolyCopy(F.Derivative1);
      Rec.RodLength2 = PolyCopy(F.Derivative2);
    }
  }
}

// ---------------------------------------------------------------------------
// Bodies and forces

void TranslateBodies(TVXSimpleObject* M) {
  S.SyntBodies.clear();
  auto Base = std::make_unique<TSBody>();
  // Entry 0 is the base with a unit rotation: 4 * i picks the diagonal places 0, 4 and 8.
  for (int32_t i = 0; i < 3; ++i) Base->Rotation[size_t(4 * i)] = Constant(1.0);
  S.SyntBodies.push_back(std::move(Base));
  std::vector<TBody*> Bodies = ModelBodies(M);
  S.AddedMass.clear();
  // One place per body, counted from 1; it stays null for a body without added mass.
  S.AddedMass.resize(Bodies.size() + 1);
  for (size_t p = 0; p < Bodies.size(); ++p) {
    TBody* B = Bodies[p];
    auto SB = std::make_unique<TSBody>();
    const std::string b = std::to_string(p + 1);
    for (int32_t i = 1; i <= 3; ++i) {
      // Force and moment stay symbols here whatever the body is; these are the six per body in the
      // symbol count.
      SB->Force[size_t(i - 1)] =
          SymbolPoly(NamedSymbol(Index("_bForce", {"_isubs", b, std::to_string(i)})));
      SB->Moment[size_t(i - 1)] =
          SymbolPoly(NamedSymbol(Index("_bMoment", {"_isubs", b, std::to_string(i)})));
    }
    // A body of another kind or without data keeps empty mass and inertia, but still gets its
    // record, so that numbers in SyntBodies match the model.
    if (B != nullptr && B->Kind >= 1 && B->Kind <= 4 && B->BodyData) {
      TRigidBodyData& D = *B->BodyData;
      auto* Context = dynamic_cast<TVXSimpleObject*>(B->GetOwner());
      if (Context == nullptr) Context = M;
      const std::string Owner = "body " + Quoted(ElementName(B));
      // Here mass, centre and inertia are values the running model supplies, so symbols take the
      // place of typed expressions: 1 + 3 + 6, the ten counted for each such body.
      if (D.AutoCalcInertia) {
        SB->Mass = SymbolPoly(NamedSymbol(Index("_Mass", {"_isubs", b})));
        for (int32_t i = 1; i <= 3; ++i) {
          SB->Center[size_t(i - 1)] =
              SymbolPoly(NamedSymbol(Index("_RCenter", {"_isubs", b, std::to_string(i)})));
          // Only the entries with i <= k are set, as in the typed case below.
          for (int32_t k = i; k <= 3; ++k)
            SB->InertiaAt(i, k) = SymbolPoly(NamedSymbol(
                Index("_TInertia", {"_isubs", b, std::to_string(i), std::to_string(k)})));
        }
      } else {
        SB->Mass = ParseSyntExpression(D.m, Context, Owner);
        SB->InertiaAt(1, 1) = ParseSyntExpression(D.ixx, Context, Owner);
        SB->InertiaAt(1, 2) = ParseSyntExpression(D.ixy, Context, Owner);
        SB->InertiaAt(1, 3) = ParseSyntExpression(D.ixz, Context, Owner);
        SB->InertiaAt(2, 2) = ParseSyntExpression(D.iyy, Context, Owner);
        SB->InertiaAt(2, 3) = ParseSyntExpression(D.iyz, Context, Owner);
        SB->InertiaAt(3, 3) = ParseSyntExpression(D.izz, Context, Owner);
        for (int32_t i = 1; i <= 3; ++i)
          SB->Center[size_t(i - 1)] = ParseSyntExpression(D.GetCenterText(i), Context, Owner);
      }
      if (D.am) {
        // Blocks: rows/columns 1-3 (upper triangle), rows 1-3 x 4-6, 4-6 x 4-6.
        auto A = std::make_unique<std::array<Poly, 27>>();
        const auto& am = *D.am;
        for (int32_t i = 0; i < 3; ++i)
          for (int32_t k = 0; k < 3; ++k) {
            // The two diagonal blocks are symmetric, so the lower half is read from the upper; the
            // mixed block is read as it stands. For i = 2, k = 0, place 6 takes am[0][2], place 15
            // takes am[2][3] and place 24 takes am[3][5].
            const int32_t ui = std::min(i, k), uk = std::max(i, k);
            (*A)[size_t(3 * i + k)] =
                ParseSyntExpression(am[size_t(ui)][size_t(uk)], Context, Owner);
            (*A)[size_t(9 + 3 * i + k)] =
                ParseSyntExpression(am[size_t(i)][size_t(k + 3)], Context, Owner);
            (*A)[size_t(18 + 3 * i + k)] =
                ParseSyntExpression(am[size_t(ui + 3)][size_t(uk + 3)], Context, Owner);
          }
        S.AddedMass[p + 1] = std::move(A);
      }
    }
    S.SyntBodies.push_back(std::move(SB));
  }
}

void TranslateVectorForces(TVXSimpleObject* M) {
  for (size_t a = 0; a < 3; ++a)
    S.GravityVector[a] = ParseSyntExpression(M->Gravity[a], M, "the gravity of the model");
  const int32_t N = M->ElementCount(ElementKind::GeneralizedForces, false);
  for (int32_t i = 0; i < N; ++i) {
    auto* F = dynamic_cast<TAFrc*>(M->ElementByIndex(i, ElementKind::GeneralizedForces, false));
    if (F == nullptr) continue;
    auto* Context = dynamic_cast<TVXSimpleObject*>(F->GetOwner());
    if (Context == nullptr) Context = M;
    const std::string Owner = "generalized force " + Quoted(ElementName(F));
    VecFrcSRec R;
    R.Body1 = BodyNumber(F->Body1);
    R.Body2 = BodyNumber(F->GetBody2());
    TVX3DOrientedPoint* Connection = OwnConnection(F);
    // An own connection point counts as linked even if the second body is external, so it is
    // tested first. In both cases the point belongs to Body1; otherwise it belongs to Body2.
    if (Connection != nullptr)
      R.Linked = 1;
    else if (R.Body2 == BodyCode::External || R.Body2 == BodyCode::None)
      R.NoSecondBody = 1;
    R.ReferenceBody = BodyNumber(F->RefBody);
    R.PointBody = (R.NoSecondBody || R.Linked) ? R.Body1 : R.Body2;
    R.Point = Connection != nullptr ? PointCoordinates(Connection, Owner)
                                    : PointVector(Context, F->PointText[1], Owner);
    for (size_t a = 0; a < 3; ++a) {
      // The six texts hold the force in places 0 to 2 and the torque in places 3 to 5.
      R.Force[a] = ParseSyntExpression(F->ForceText[a], Context, Owner);
      R.Torque[a] = ParseSyntExpression(F->ForceText[a + 3], Context, Owner);
    }
    S.VecForces.push_back(std::move(R));
  }
}

void TranslateBipolarForces(TVXSimpleObject* M) {
  const int32_t N = M->ElementCount(ElementKind::BipolarForces, false);
  for (int32_t i = 0; i < N; ++i) {
    auto* F = dynamic_cast<TBFrc*>(M->ElementByIndex(i, ElementKind::BipolarForces, false));
    BiFrcSRec R;
    R.Element = F;
    // An empty record is stored for a force without a law, so that entry i stays element i; the
    // names _bifrc_ and the ids i + 1 follow the same numbering.
    if (F == nullptr || F->Law == nullptr) {
      S.BiForces.push_back(std::move(R));
      continue;
    }
    auto* Context = dynamic_cast<TVXSimpleObject*>(F->GetOwner());
    if (Context == nullptr) Context = M;
    const std::string Owner = "bipolar force " + Quoted(ElementName(F));
    R.Body1 = BodyNumber(F->Body1);
    R.Body2 = BodyNumber(F->GetBody2());
    R.Point1 = PointVector(Context, F->PointText[0], Owner);
    if (TVX3DOrientedPoint* Point = OwnConnection(F))
      R.Point2 = PointCoordinates(Point, Owner);
    else
      R.Point2 = PointVector(Context, F->PointText[1], Owner);
    R.NoSecondPoint = R.Body2 == BodyCode::External ? 1 : 0;
    R.LawKind = GetForceLawType(F->Law.get());
    R.ForceSymbol = SymbolPoly(NewSymbol(Member("_bifrc_" + std::to_string(i + 1))));
    RegisterLaw(i + 1, F->Law.get(), Context, F, Owner);
    if (R.LawKind == ForceLaw::Expression)
      R.LawText = static_cast<TBFrcExpression*>(F->Law.get())->Expression;
    S.BiForces.push_back(std::move(R));
  }
}

void TranslateLinearForces(TVXSimpleObject* M) {
  const int32_t N = M->ElementCount(ElementKind::LinearForces, false);
  S.LinForceCount = N;
  for (int32_t i = 0; i < N; ++i) {
    auto* F = dynamic_cast<TLFrc*>(M->ElementByIndex(i, ElementKind::LinearForces, false));
    if (F == nullptr) continue;
    // Called before Rotation is read into the record further down.
    F->UpdateOrientation();
    auto* Context = dynamic_cast<TVXSimpleObject*>(F->GetOwner());
    if (Context == nullptr) Context = M;
    const std::string Owner = "linear force " + Quoted(ElementName(F));
    LinFrcSRec R;
    R.Kind = F->Kind;
    R.Bilinear = F->Bilinear ? 1 : 0;
    R.Model = Context;
    R.Body1 = BodyNumber(F->Body1);
    R.Body2 = BodyNumber(F->GetBody2());
    R.Point1 = PointVector(Context, F->PointText[0], Owner);
    if (TVX3DOrientedPoint* Point = OwnConnection(F))
      R.Point2 = PointCoordinates(Point, Owner);
    else if (R.Body2 == BodyCode::External)
      R.SecondOutside = 1;
    else
      R.Point2 = PointVector(Context, F->PointText[1], Owner);
    if (R.Kind == 0) {
      R.Point2InBody1 = PointVector(Context, F->Point2Text, Owner);
      for (size_t k = 0; k < 9; ++k) R.Orientation[k] = Constant(F->Rotation[int(k)]);
    }
    for (size_t Block = 0; Block < 4; ++Block) {
      // Splits the 6 by 6 matrix into four 3 by 3 blocks: block 0 starts at row 0, column 0, block
      // 1 at (0, 3), block 2 at (3, 0) and block 3 at (3, 3).
      const size_t Row0 = Block < 2 ? 0 : 3, Col0 = Block % 2 == 0 ? 0 : 3;
      for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c)
          R.C[Block][3 * r + c] = ParseSyntExpression(F->C[Row0 + r][Col0 + c], Context, Owner);
    }
    for (size_t a = 0; a < 3; ++a) {
      R.Preload[a] = ParseSyntExpression(F->ForceText[a], Context, Owner);
      R.PreloadTorque[a] = ParseSyntExpression(F->ForceText[a + 3], Context, Owner);
      // For kind 0 without the bilinear mark the preload also serves as the reference force;
      // otherwise the latter stays empty.
      if (R.Kind == 0 && !R.Bilinear) R.ReferenceForce[a] = PolyCopy(R.Preload[a]);
    }
    S.LinForces.push_back(std::move(R));
  }
}

void RegisterSpecialForceFunctions(TVXSimpleObject* M) {
  const int32_t N = M->ElementCount(ElementKind::SpecialForces, false);
  for (int32_t i = 0; i < N; ++i) {
    auto* F = dynamic_cast<TSpecialFrc*>(M->ElementByIndex(i, ElementKind::SpecialForces, false));
    if (F == nullptr || F->Kind != 1) continue;
    auto* Friction = dynamic_cast<TComboFriction*>(F->Data.get());
    if (Friction == nullptr || Friction->FrictionLaw == nullptr) continue;
    auto* Context = dynamic_cast<TVXSimpleObject*>(F->GetOwner());
    // Ids of special forces start at 1001, those of bipolar forces at 1, and those of chain joints
    // at 11001.
    RegisterLaw(i + 1001, Friction->FrictionLaw.get(), Context != nullptr ? Context : M, F,
                "special force " + Quoted(ElementName(F)));
  }
}

void RegisterContactFunctions(TVXSimpleObject* M) {
  const int32_t N = M->ElementCount(ElementKind::ContactForces, false);
  for (int32_t i = 0; i < N; ++i) {
    auto* F = dynamic_cast<TContFrc*>(M->ElementByIndex(i, ElementKind::ContactForces, false));
    if (F == nullptr) continue;
    auto* Surface = dynamic_cast<TSurfaceFunction*>(F->Geometry.get());
    if (Surface == nullptr) continue;
    auto* Context = dynamic_cast<TVXSimpleObject*>(F->GetOwner());
    if (Context == nullptr) Context = M;
    auto Fn = std::make_unique<TContFunction>();
    // Counts the contacts with a surface function, not all contact forces, so it can differ from i
    // + 1.
    Fn->ContactNumber = int32_t(S.ContactFunctions.size()) + 1;
    Fn->Kind = Surface->FunctionType == SurfaceFunction::External ? 1 : 0;
    Fn->Model = Context;
    Fn->Source = F;
    CheckFunctionText(Fn->Kind, Surface->FunctionText, Context, 3,
                      "contact " + Quoted(ElementName(F)));
    SetFunctionName(*Fn, Surface->FunctionText);
    S.ContactFunctions.push_back(std::move(Fn));
    S.ContactFunctions.back()->Duplicate =
        FindSameFunction(S.ContactFunctions, *S.ContactFunctions.back());
  }
}

void RegisterZGOFunctions(TVXSimpleObject* M) {
  for (int32_t g = 0; g < M->GraphicObjects.Count(); ++g) {
    TInpGraphicObject* G = M->GraphicObjects.Object(g);
    if (G == nullptr) continue;
    for (const auto& E : G->Elements) {
      if (E == nullptr || E->Kind != gekZParametrical) continue;
      const auto* Z = std::get_if<IZParRec>(&E->Params);
      if (Z == nullptr) continue;
      const std::string Name = TrimSpaces(Z->functionname);
      const std::string Fault = SourceNameFault(Name);
      if (!Fault.empty())
        throw ESynthesisError("graphic object " + Quoted(G->GetName()) + ": the function name " +
                              Quoted(Name) + " cannot be a name of the generated source: " + Fault);
      bool Known = false;
      // Names are compared without regard to case, and a function used by several elements is
      // registered once, with the number of its first use.
      for (const auto& F : S.ZGOFunctions) Known = Known || AsciiLower(F->Name) == AsciiLower(Name);
      if (Known) continue;
      auto F = std::make_unique<TZGOFunction>();
      F->FunctionNumber = int32_t(S.ZGOFunctions.size()) + 1;
      F->Kind = 1;
      F->Model = M;
      SetFunctionName(*F, Name);
      S.ZGOFunctions.push_back(std::move(F));
    }
  }
}

void CreateAPredTerms() {
  S.APredTerms.clear();
  // Method 1 has no such terms and the list stays empty. Otherwise place 0 is unused and the terms
  // run from 1 to DofCount.
  if (S.SynthesisMethod == 1) return;
  S.APredTerms.resize(size_t(S.DofCount) + 1);
  for (int32_t i = 1; i <= S.DofCount; ++i)
    S.APredTerms[size_t(i)] = SymbolPoly(NewSymbol(Index(Member("_ap"), {std::to_string(i)})));
}

void ComputeBodyPaths() {
  S.BodyPath.assign(size_t(S.BodyCount) + 1, std::vector<int32_t>(size_t(S.JointCount) + 1, 0));
  // Walks from each body to the base through BodyJoint and Body1 and notes the coordinate count of
  // each joint on the way. If joint 1 with 1 coordinate carries body 1 and joint 2 with 3 carries
  // body 2, row 2 holds 1 and 3, while row 1 holds 1 and 0. The guard ends the walk after
  // JointCount + 1 steps if the links form a loop.
  for (int32_t b = 1; b <= S.BodyCount; ++b) {
    int32_t Current = b;
    for (int32_t Guard = 0; Current > 0 && Guard <= S.JointCount; ++Guard) {
      const int32_t k = S.BodyJoint[size_t(Current)];
      if (k <= 0) break;
      S.BodyPath[size_t(b)][size_t(k)] = S.JointSRecs[size_t(k)].CoordCount;
      Current = S.JointSRecs[size_t(k)].Body1;
    }
  }
}

void PlaceSubsystem(TVXSimpleObject* Sub, const TSyntSubsystem* Parent) {
  Sub->UpdatePlacement();
  // The shifts are typed in the model that contains the sub-model, so its identifiers apply, not
  // those of the sub-model.
  auto* Up = dynamic_cast<TVXSimpleObject*>(Sub->OwnerObject());
  const std::string Owner = "sub-model " + Quoted(Sub->DirName);
  PolyVector S1, S2;
  for (size_t a = 0; a < 3; ++a) {
    S1[a] = ParseSyntExpression(Sub->Shift1Text[a], Up, Owner);
    S2[a] = ParseSyntExpression(Sub->Shift2Text[a], Up, Owner);
  }
  PolyMatrix P;
  for (size_t k = 0; k < 9; ++k) P[k] = Constant(Sub->PlaceRotation[int(k)]);
  PolyVector PS2, T;
  // The shift in the parent's frame is S1 + P * S2: the second shift is turned by the placement,
  // the first is not.
  MatVecMul(0, P, S2, PS2);
  for (size_t a = 0; a < 3; ++a) PolySum(S1[a], PS2[a], T[a]);
  auto Rec = std::make_unique<TSyntSubsystem>(Sub);
  PolyMatrix PT;  // P transposed
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t k = 0; k < 3; ++k) PT[size_t(3 * i + k)] = PolyCopy(P[size_t(3 * k + i)]);
  // The root record has no model and so stands for the outermost frame; placements directly below
  // it are kept as they are.
  if (Parent == nullptr || Parent->Model == nullptr) {
    Rec->Position = std::move(T);
    Rec->Rotation = std::move(PT);
  } else {
    PolyVector U;
    MatVecMul(1, Parent->Rotation, T, U);
    for (size_t a = 0; a < 3; ++a) PolySum(Parent->Position[a], U[a], Rec->Position[a]);
    // Rotation holds transposes, so the order of the product is reversed: the transpose of (parent
    // * P) is PT times the parent's stored matrix.
    MatMul(PT, Parent->Rotation, Rec->Rotation);
  }
  S.SyntSubsystems.push_back(std::move(Rec));
  // Taken from the owned object, not from the vector's slot, so it stays valid while the recursion
  // appends further records.
  const TSyntSubsystem* Self = S.SyntSubsystems.back().get();
  for (auto& [Child, Kind] : Sub->SubsystemObjects())
    if (Kind != SubsystemKind::External) PlaceSubsystem(Child, Self);
}

void TranslateSubsystems(TVXSimpleObject* M) {
  S.SyntSubsystems.clear();
  // Entry 0, without a model, stands for the model itself, so the sub-models follow from index 1.
  S.SyntSubsystems.push_back(std::make_unique<TSyntSubsystem>(nullptr));
  for (auto& [Sub, Kind] : M->SubsystemObjects())
    if (Kind != SubsystemKind::External) PlaceSubsystem(Sub, S.SyntSubsystems.front().get());
}

}  // namespace

namespace {
// The synthesis's files that cannot be opened, with the system's reason.
constexpr int32_t TextSyntFileNotRead = 93822;
constexpr int32_t TextSyntFileNotWritten = 93823;
}  // namespace

void OpenTextForRead(std::ifstream& File, const std::filesystem::path& Name) {
  // The stream object may be used again for another file, so it is closed and its error state
  // cleared first.
  if (File.is_open()) File.close();
  File.clear();
  // Zeroed so that a value left by an earlier call is not reported; if opening fails without
  // setting errno, EIO is used. Binary mode keeps CR LF line ends as they are.
  errno = 0;
  File.open(Name, std::ios::in | std::ios::binary);
  if (!File.is_open())
    throw ESynthesisError(TextSyntFileNotRead,
                          {Name.string(), SystemErrorText(errno != 0 ? errno : EIO)});
}

void OpenTextForWrite(std::ofstream& File, const std::filesystem::path& Name) {
  if (File.is_open()) File.close();
  File.clear();
  // Same handling as for reading, but an existing file is emptied as soon as it is opened.
  errno = 0;
  File.open(Name, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!File.is_open())
    throw ESynthesisError(TextSyntFileNotWritten,
                          {Name.string(), SystemErrorText(errno != 0 ? errno : EIO)});
}

int32_t NamedSymbol(const std::string& Name) {
  // A name asked for again returns the symbol it already has. The map lives until the next
  // BuildSyntModel, so symbols stay shared across translators.
  auto It = C.Names.find(Name);
  if (It != C.Names.end()) return It->second;
  return NewSymbol(Name);
}

Poly ParseSyntExpression(const std::string& Text, TVXSimpleObject* Context,
                         const std::string& Owner) {
  TExprParser Parser(Text, Context, Owner);
  try {
    return Parser.Parse();
  } catch (const ESymbolOverflow&) {
    // Running out of symbols is passed on unchanged, ahead of the general handler, which would
    // wrap it as a fault of this expression.
    throw;
  } catch (const ESynthesisError& E) {
    const std::string What = E.what();
    // A message that already quotes its expression goes on as it is, so the owner and the text are
    // not added twice.
    if (What.find(" in the expression ") != std::string::npos) throw;
    Parser.Fail(What);  // an engine error (a power above 8) named with its text
  }
}

void BuildSyntModel(TVXSimpleObject* M) {
  // Drops the counters and the name map of the previous model; symbol numbers from an earlier run
  // have no meaning after this.
  C = TCounters{};
  S.CurrentModel = M;
  S.TimeFunctions.clear();
  S.ForceFunctions.clear();
  S.ContactFunctions.clear();
  S.ZGOFunctions.clear();
  S.Engine.TimeFunctions.clear();
  S.LinearModel = M->EqType == 1;
  S.ModelType = M->ObjectType;
  const TCounts K = ComputeSymbolCounts(M);
  // Linear mode was asked for, but no coordinate is marked for linearisation, so the user decides
  // between linearising all of them and dropping linear mode.
  if (S.Engine.LinearMode && K.L == 0) {
    const int32_t Answer = LoggedMessageDlg(LoadString(643), mtConfirmation, {mbYes, mbNo});
    if (Answer == mrYes) {
      // Every coordinate is linearised: the layout is counted again, so
      // that the linearised rotations get translational slots of their own.
      C.LinearizeAll = true;
      ComputeSymbolCounts(M);
    } else {
      // No new count is needed: K.L is 0, so K.Lr is 0 too, and for that the linear and the
      // ordinary formula give the same layout.
      S.Engine.LinearMode = false;
      S.LinearModel = false;
      S.Engine.FactorTree.CollectFactors = true;
    }
  }
  S.BodyJoint.assign(size_t(S.BodyCount) + 1, 0);
  S.BodyDone.assign(size_t(S.BodyCount) + 1, 0);
  S.CoordSymbols.assign(size_t(S.JointCoordCount + S.DrivenETCount) + 1, 0);
  // Symbols up to CoordSymbolCount are named by RegisterCoordinate and the driven elements, so
  // general numbering begins behind them.
  C.Symbol = S.CoordSymbolCount;
  C.SymbolBound = S.N_Global_Symbols();
  // Sets up three number ranges. With DofCount 6, JointCoordCount 8 and one driven element, tree
  // coordinates are 1 to 6, cut ones 7 and 8, and the driven one is 9.
  C.CutOffset = S.DofCount;
  C.CutNumber = S.DofCount;
  C.Driven = S.JointCoordCount;
  // The first counted symbol. It has to exist before the translators run, as typed expressions may
  // contain t.
  S.Engine.TimeSymbol = NewSymbol("t");
  TranslateJoints(M);
  TranslateBodies(M);
  TranslateVectorForces(M);
  TranslateLinearForces(M);
  TranslateBipolarForces(M);
  RegisterSpecialForceFunctions(M);
  RegisterContactFunctions(M);
  CreateAPredTerms();
  // Relies on the joint records and on BodyJoint, both filled by TranslateJoints.
  ComputeBodyPaths();
  TranslateSubsystems(M);
  RegisterZGOFunctions(M);
}
