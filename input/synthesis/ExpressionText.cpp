/*
 * Turns symbolic polynomials and the user's own expressions into source text of the chosen output
 * language. For polynomials, TermToText writes one term and ChunksToText joins the terms into
 * wrapped lines, while two global counters tally the operations written. For user text,
 * UserExpressionText validates the characters, numbers and function names, then has
 * RenameIdentifierRef replace each name by its reference in the generated code. The caller has to
 * set IdentifierMode and LookupModel before that, and the tables of intermediates before any text
 * that refers to them.
 */
#include "input/synthesis/ExpressionText.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string_view>

#include "foundation/ExprTransforms.h"
#include "foundation/Identifiers.h"
#include "input/codegen/VXPolyglot.h"
#include "input/model_ext/SynthesisQueries.h"
#include "input/synthesis/SyntValidate.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "model/VXObject.h"
#include "platform/Text.h"

// Running totals raised by TermToText; ChunksToText takes off the leading sign. Nothing here
// resets them.
int32_t AdditionCount = 0;
int32_t MultiplicationCount = 0;
// Mode 2 reserves the names x and v, mode 3 the names p1 and p2; see RenameIdentifierRef.
uint8_t IdentifierMode = 2;
TVXSimpleObject* LookupModel = nullptr;

namespace {

bool IsIdentChar(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'; }

// The functions of the expression language (and power, the form of "^").
constexpr std::array<std::string_view, 11> ExpressionFunctions = {
    "sin", "cos", "sqrt", "abs", "exp", "ln", "sqr", "arctan", "sign", "heavi", "power"};

bool IsExpressionFunction(const std::string& Lower) {
  for (std::string_view f : ExpressionFunctions)
    if (Lower == f) return true;
  return false;
}

// Index just past the number that starts at i.
size_t NumberEnd(const std::string& s, size_t i) {
  while (i < s.size() && IsAsciiDigit(s[i])) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsAsciiDigit(s[i])) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // The exponent counts only when a digit follows: "1.5e-3" is taken whole, but "2e+" ends after
    // the 2.
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && IsAsciiDigit(s[j])) {
      while (j < s.size() && IsAsciiDigit(s[j])) ++j;
      i = j;
    }
  }
  return i;
}

// True when the "+" or "-" at p is the sign of a number's exponent.
bool IsExponentSign(const std::string& s, size_t p) {
  // At least a digit and the e must precede the sign. The walk back then finds the start of the
  // word: "2.5e-3" starts with a digit and qualifies, "rate-3" starts with a letter and does not.
  if (p < 2 || (s[p] != '+' && s[p] != '-')) return false;
  if (s[p - 1] != 'e' && s[p - 1] != 'E') return false;
  size_t b = p - 1;
  while (b > 0 && (IsIdentChar(s[b - 1]) || s[b - 1] == '.')) --b;
  return IsAsciiDigit(s[b]) || s[b] == '.';
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string GeneralNumberText(double X) {
  // Catches negative zero as well, which would otherwise be written with a sign.
  if (X == 0) return "0";
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.14e", X);
  std::string s = Buf;
  const bool Negative = s[0] == '-';
  if (Negative) s.erase(0, 1);
  const size_t EPos = s.find('e');
  const int Exp = std::atoi(s.c_str() + EPos + 1);
  // Joins the digit before the point with the 14 after it; the trailing zeros are dropped next, so
  // 1500 leaves "15" with exponent 3.
  std::string Digits = s.substr(0, 1) + s.substr(2, EPos - 2);
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  std::string R;
  // Exponents from -5 to 14 are written without E. 1500 is padded from "15" to four digits, and
  // 0.00125 becomes "0." plus two zeros plus "125". Outside the range 2.5e20 gives "2.5E20".
  if (Exp >= -5 && Exp < 15) {
    if (Exp >= 0) {
      if (Digits.size() < size_t(Exp) + 1) Digits.append(size_t(Exp) + 1 - Digits.size(), '0');
      R = Digits.substr(0, size_t(Exp) + 1);
      if (Digits.size() > size_t(Exp) + 1) {
        R += '.';
        R.append(Digits, size_t(Exp) + 1);
      }
    } else {
      R = "0." + std::string(size_t(-Exp - 1), '0') + Digits;
    }
  } else {
    R = Digits.substr(0, 1);
    if (Digits.size() > 1) {
      R += '.';
      R.append(Digits, 1);
    }
    R += 'E';
    if (Exp < 0) R += '-';
    R += std::to_string(std::abs(Exp));
  }
  return (Negative ? "-" : "") + R;
}

std::string CppDoubleLiterals(const std::string& Text) {
  std::string R;
  int Bracket = 0;
  size_t i = 0;
  while (i < Text.size()) {
    const char c = Text[i];
    // Numbers inside brackets are indices and must stay integers.
    if (c == '[') ++Bracket;
    if (c == ']' && Bracket > 0) --Bracket;
    if (IsAsciiLetter(c) || c == '_') {  // a name, digits included
      size_t j = i;
      while (j < Text.size() && IsIdentChar(Text[j])) ++j;
      // Names are copied whole, so the digit in x1 is not taken for a number.
      R.append(Text, i, j - i);
      i = j;
      continue;
    }
    if (IsAsciiDigit(c) || (c == '.' && i + 1 < Text.size() && IsAsciiDigit(Text[i + 1]))) {
      const size_t j = NumberEnd(Text, i);
      std::string Number = Text.substr(i, j - i);
      // Without the ".0" C++ would divide integers, and 1/2 would be 0. So "1/2*x[3]" becomes
      // "1.0/2.0*x[3]"; a number with a point or an exponent is a double already.
      if (Bracket == 0 && Number.find_first_of(".eE") == std::string::npos) Number += ".0";
      R += Number;
      i = j;
      continue;
    }
    R += c;
    ++i;
  }
  return R;
}

std::string LanguageNumbers(const std::string& Text) {
  return SynthesisState.OutputLanguage == olCpp ? CppDoubleLiterals(Text) : Text;
}

// One flag per intermediate number; a set flag makes the reference a local variable _w<k>. Null
// means that there are no locals.
const std::vector<char>* LocalIntermediates = nullptr;
bool RecordIntermediateRefs = true;
std::vector<char> IntermediateRefsRead;
std::vector<char> IntermediateLocalsWritten;

std::string IntermediateRef(int32_t k) {
  if (LocalIntermediates != nullptr && k >= 0 && size_t(k) < LocalIntermediates->size() &&
      (*LocalIntermediates)[size_t(k)] != 0)
    return "_w" + std::to_string(k);
  if (RecordIntermediateRefs && k >= 0) {
    // An intermediate already written as a local has no value in the shared array, so a reference
    // to it from other text must stop the run.
    if (size_t(k) < IntermediateLocalsWritten.size() && IntermediateLocalsWritten[size_t(k)] != 0)
      throw ESynthesisError("Internal error: the intermediate variable " + std::to_string(k) +
                            " is a local of the element routine, but other text reads it");
    if (size_t(k) >= IntermediateRefsRead.size()) IntermediateRefsRead.resize(size_t(k) + 1, 0);
    IntermediateRefsRead[size_t(k)] = 1;
  }
  TVXPolyglot& E = SynthesisState.Emitter();
  return E.IndexExpr(E.PtrMember("_", "_"), {std::to_string(k)});
}

std::string TermToText(const TermChunk& Term) {
  const double c = Term.Coefficient;
  if (!std::isfinite(c))
    throw ESynthesisError("Internal error: a term of the equations has the coefficient " +
                          GeneralNumberText(c));
  const double Threshold = SynthesisState.Engine.ZeroThreshold;
  // Terms at or below the zero threshold give an empty string, which ChunksToText skips.
  if (!(std::fabs(c) > Threshold)) return {};
  const int32_t n = Term.FactorCount;
  std::string Coefficient = LanguageNumbers(GeneralNumberText(c));
  if (n > 0) {
    Coefficient += "*";
    ++MultiplicationCount;
  }
  std::string Out = c > 0 ? "+" : "";
  ++AdditionCount;  // every written term is one addition or subtraction
  // A factor of one is not written, so its multiplication is taken back. Coefficient -1 with a
  // squared gives "-a*a" and one multiplication; 2.5 gives "+2.5*a*a" and two.
  if (n > 0 && std::fabs(std::fabs(c) - 1) < Threshold) {
    --MultiplicationCount;
    if (c >= 0)
      Coefficient.clear();
    else
      Coefficient.assign(1, '-');
  }
  Out += Coefficient;
  const int32_t N = SynthesisState.N_Global_Symbols();
  bool First = true;
  for (int32_t f = 0; f < n; ++f) {
    const int32_t s = Term.Symbols[size_t(f)];
    std::string Name;
    if (s <= 0)
      throw ESynthesisError("Internal error: symbol " + std::to_string(s) +
                            " in a term of the equations");
    // Symbols 1..N have names; higher ones are intermediates numbered from N. With N = 40, symbol
    // 43 is intermediate 3.
    if (s <= N) {
      Name = SynthesisState.Engine.SymbolNames[size_t(s)];
      if (Name.empty())
        throw ESynthesisError("Internal error: symbol " + std::to_string(s) + " has no name");
    } else {
      Name = IntermediateRef(s - N);
    }
    // Powers are written as repeated factors, a cubed as a*a*a.
    for (int32_t e = 0; e < Term.Exponents[size_t(f)]; ++e) {
      if (!First) {
        Out += "*";
        ++MultiplicationCount;
      }
      Out += Name;
      First = false;
    }
  }
  return Out;
}

std::string ChunksToText(const TermChunkList& Chunks) {
  std::string Finished, Line;
  bool Any = false;
  for (const TermChunk& C : Chunks) {
    std::string T = TermToText(C);
    if (T.empty()) continue;
    // The first written term loses its plus sign and is not counted as an addition; a minus sign
    // stays.
    if (!Any) {  // a leading sign is no addition
      if (T[0] == '+') T.erase(0, 1);
      --AdditionCount;
    }
    Any = true;
    Line += T;
    // The break falls between two terms, so the next line starts with its own sign.
    if (Line.size() > 80) {
      Finished += Line + "\r\n";
      Line = "  ";
    }
  }
  // Every term vanished, or there were none: the statement still needs a right-hand side.
  if (!Any) return "0";
  return Finished + Line;
}

std::string PolyToText(const Poly& P) {
  TermChunkList Chunks;
  PolyToChunks(P, Chunks);
  std::string Text = ChunksToText(Chunks);
  FreeChunks(Chunks);
  return Text;
}

void IntermediateProductStatement(const std::vector<int32_t>& Factors, int32_t Id) {
  TermChunk C;
  C.Coefficient = 1.0;
  for (int32_t f : Factors) {
    // A zero id means no factor here. If all ids are zero, the product is the constant 1.
    if (f == 0) continue;
    C.Symbols.push_back(f);
    C.Exponents.push_back(1);
    ++C.FactorCount;
  }
  SynthesisState.Emitter().Statement(IntermediateRef(Id - SynthesisState.N_Global_Symbols()),
                                     ChunksToText({C}));
}

void IntermediateSumStatement(const std::vector<int32_t>& Ids, const std::vector<int32_t>& Signs,
                              int32_t Count, int32_t Id) {
  TermChunkList L;
  for (int32_t k = 0; k < Count; ++k) {
    TermChunk C;
    C.Coefficient = double(Signs[size_t(k)]);
    // An id of 0 stands for the constant given by its sign. The sign of the id itself is ignored:
    // ids 5, 0, -7 with signs 1, 1, -1 give s5 + 1 - s7. Both lists need at least Count entries.
    if (Ids[size_t(k)] != 0) {
      C.Symbols.push_back(std::abs(Ids[size_t(k)]));
      C.Exponents.push_back(1);
      C.FactorCount = 1;
    }
    L.push_back(std::move(C));
  }
  SynthesisState.Emitter().Statement(IntermediateRef(Id - SynthesisState.N_Global_Symbols()),
                                     ChunksToText(L));
}

void RenameIdentifierRef(std::string& Name, void* Data) {
  // Tested before the model's identifiers, so in this mode a model identifier called x or v is not
  // reached.
  if (IdentifierMode == 2 && (Name == "x" || Name == "v")) {
    Name = "_" + Name;
    return;
  }
  if (IdentifierMode == 3 && (Name == "p1" || Name == "p2")) {
    Name = "_" + Name;
    return;
  }
  // The expression language reads pi and e as constants before any name.
  const std::string Lower = AsciiLower(Name);
  if (Lower == "pi") {
    Name = GeneralNumberText(std::numbers::pi);
    return;
  }
  if (Lower == "e") {
    Name = GeneralNumberText(std::numbers::e);
    return;
  }
  // The time: an identifier named t has no field of its own.
  if (Name == "t") return;
  const std::string Where =
      Data != nullptr ? " in the expression " + Quoted(*static_cast<const std::string*>(Data)) : "";
  if (LookupModel != nullptr && LookupModel->Identifiers != nullptr) {
    if (TIdentifier* I = LookupModel->Identifiers->FindByName(Name)) {
      // The stored spelling is written rather than the one typed in the expression.
      const std::string Own = TrimSpaces(I->Name);
      const std::string Prefix = GetSubsystemPrefix(LookupModel);
      std::string Path = Prefix + Own;
      size_t Start = 0;
      for (;;) {  // every level of the path must be a name of both languages
        const size_t Dot = Path.find('.', Start);
        // On the last level Dot is npos, and substr then runs to the end of the path.
        const std::string Fault = SourceNameFault(Path.substr(Start, Dot - Start));
        if (!Fault.empty())
          throw ESynthesisError("The name " + Quoted(Path) + Where +
                                " cannot be used in the generated source: " + Fault);
        if (Dot == std::string::npos) break;
        Start = Dot + 1;
      }
      Name = SynthesisState.Emitter().PtrMember("_", Path);
      return;
    }
  }
  if (Name == "t") return;
  throw ESynthesisError("Unknown name " + Quoted(Name) + Where);
}

std::string UserExpressionText(const std::string& Text, const std::string& Owner) {
  auto Fail = [&](const std::string& Why) {
    throw ESynthesisError(Owner + ": " + Why + " in the expression " + Quoted(Text));
  };
  int Depth = 0;
  for (char c : Text) {
    if (!(IsIdentChar(c) || c == '.' || c == '+' || c == '-' || c == '*' || c == '/' || c == '^' ||
          c == '(' || c == ')' || c == ',' || c == ' ' || c == '\t'))
      Fail(std::string("the character '") + c + "' is not allowed");
    if (c == '(') ++Depth;
    // Checked at each closing parenthesis, because ")(" would balance in total.
    if (c == ')' && --Depth < 0) Fail("unbalanced parentheses");
  }
  if (Depth != 0) Fail("unbalanced parentheses");
  // Every number reads completely ("1.5.2" and "2x" are no numbers).
  for (size_t i = 0; i < Text.size();) {
    const char c = Text[i];
    if (IsAsciiLetter(c) || c == '_') {
      while (i < Text.size() && IsIdentChar(Text[i])) ++i;
      continue;
    }
    if (IsAsciiDigit(c) || c == '.') {
      const size_t j = NumberEnd(Text, i);
      if (j == i || (j < Text.size() && (IsIdentChar(Text[j]) || Text[j] == '.'))) {
        // Extends over the whole malformed word, so the message for "1.5.2+a" quotes "1.5.2".
        size_t k = j;
        while (k < Text.size() && (IsIdentChar(Text[k]) || Text[k] == '.')) ++k;
        Fail("the number " + Quoted(Text.substr(i, std::max(k, i + 1) - i)) + " is not valid");
      }
      // A number beyond the range of a double would be an infinity in the library.
      double Value = 0;
      if (!ParseSyntNumber(Text.substr(i, j - i), Value))
        Fail("the number " + Quoted(Text.substr(i, j - i)) + " is not finite as a double");
      i = j;
      continue;
    }
    ++i;
  }
  // Done before the function check, so that the power calls it creates pass through the same test.
  std::string s = Text.find('^') != std::string::npos ? ReplacePowerOperator(Text, "power") : Text;
  // Function calls: only the functions of the expression language, written
  // in lower case (C++ names are case-sensitive).
  for (size_t i = 0; i < s.size();) {
    // A word begins only where no identifier character or point precedes it, so the later parts of
    // a dotted name are not tested as functions.
    if (!(IsAsciiLetter(s[i]) || s[i] == '_') ||
        (i > 0 && (IsIdentChar(s[i - 1]) || s[i - 1] == '.'))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < s.size() && IsIdentChar(s[j])) ++j;
    size_t k = j;
    while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
    if (k < s.size() && s[k] == '(') {
      const std::string Lower = AsciiLower(s.substr(i, j - i));
      if (!IsExpressionFunction(Lower))
        Fail("the function " + Quoted(s.substr(i, j - i)) + " is unknown");
      // Lower-casing keeps the length, so j still marks the end of the name.
      s.replace(i, j - i, Lower);
    }
    i = j;
  }
  try {
    // The cast only satisfies the callback's untyped parameter; the callback reads the text for
    // its messages and does not change it.
    ScanIdentifiers(s, RenameIdentifierRef, const_cast<std::string*>(&Text));
  } catch (const ESynthesisError& E) {
    throw ESynthesisError(Owner + ": " + E.what());
  }
  // Last, so that numbers brought in by the rewriting steps get their C++ form as well.
  return LanguageNumbers(s);
}

std::string BreakLongLine(const std::string& Text) {
  std::string Result, Rest = Text;
  size_t Window = 80;
  while (Rest.size() > Window) {
    size_t p = 0;
    // Searches back from the window's edge for the last operator or parenthesis and cuts behind
    // it. The sign in "1.5e-3" is passed over, since a break there would split the number.
    for (size_t q = Window; q >= 1; --q) {
      const char c = Rest[q - 1];
      if ((c == '(' || c == ')' || c == '*' || c == '+' || c == '-' || c == '/') &&
          !IsExponentSign(Rest, q - 1)) {
        p = q;
        break;
      }
    }
    if (p == 0) {
      // No place to cut: the window grows from 80 to 160 and so on, and stays enlarged for the
      // remaining text. The loop ends once the rest fits.
      Window *= 2;
      continue;
    }
    Result += Rest.substr(0, p) + "\r\n";
    Rest.erase(0, p);
  }
  return Result + Rest;
}
