/*
 * Evaluates arithmetic expression texts by recursive descent with one token of look-ahead,
 * fetching the value of a name at the moment the name is read. The text is first stripped,
 * lower-cased and checked for foreign characters and parenthesis counts, then closed with "$" so
 * that the scans have an end mark. Errors travel as a code and a position counted from 1;
 * exceptions only unwind the recursion and are turned into a zero result at the entry point. The
 * syntax check is a second, independent scanner that tests neighbouring tokens against a table and
 * looks up no names. The remaining functions classify names and turn codes into messages.
 */
#include "foundation/Translator.h"
#include "platform/Text.h"

#include "foundation/ExprTransforms.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"

#include <cctype>
#include <cmath>
#include <cstring>

// Asked for a name after the locals and before the identifier list; returning false passes the
// name on.
TExprNameLookup ExprNameHook;

// Object Pascal keywords and one further name. The extent must match the number of entries: a
// surplus element would be a null pointer, which IsReservedWord dereferences. Capitals in an entry
// do no harm, since the comparison lowers them.
const std::array<const char*, 65> ReservedWords = {"and",
                                                   "array",
                                                   "as",
                                                   "asm",
                                                   "begin",
                                                   "case",
                                                   "class",
                                                   "const",
                                                   "constructor",
                                                   "destructor",
                                                   "dispinterface",
                                                   "div",
                                                   "do",
                                                   "downto",
                                                   "else",
                                                   "end",
                                                   "except",
                                                   "exports",
                                                   "file",
                                                   "finalization",
                                                   "finally",
                                                   "for",
                                                   "function",
                                                   "goto",
                                                   "if",
                                                   "implementation",
                                                   "in",
                                                   "inherited",
                                                   "initialization",
                                                   "inline",
                                                   "interface",
                                                   "is",
                                                   "label",
                                                   "library",
                                                   "mod",
                                                   "nil",
                                                   "not",
                                                   "object",
                                                   "of",
                                                   "or",
                                                   "packed",
                                                   "procedure",
                                                   "program",
                                                   "property",
                                                   "set",
                                                   "raise",
                                                   "record",
                                                   "repeat",
                                                   "resourcestring",
                                                   "xor",
                                                   "shl",
                                                   "shr",
                                                   "string",
                                                   "then",
                                                   "threadvar",
                                                   "to",
                                                   "try",
                                                   "type",
                                                   "unit",
                                                   "until",
                                                   "uses",
                                                   "var",
                                                   "while",
                                                   "with",
                                                   "SubIndx"};

namespace {

// Removes blanks only. A tab stays in the text and is refused later as a foreign character.
std::string WithoutSpaces(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

// Language text with its first "%s" replaced by Arg.
std::string FormatTextTranslator(const std::string& Format, const std::string& Arg) {
  std::string r = Format;
  size_t p = r.find("%s");
  if (p != std::string::npos) r.replace(p, 2, Arg);
  return r;
}

// Checks the parentheses counts; true when they agree, else Err is filled.
bool ParenthesesBalanced(const std::string& S, TExprError& Err) {
  // Only the totals are compared, so ")(" passes here and is refused by the parser or the token
  // table. A surplus "(" is reported at the end of the text, a surplus ")" at position 1.
  int32_t open = 0, close = 0;
  for (char c : S) {
    if (c == '(')
      ++open;
    else if (c == ')')
      ++close;
  }
  if (open > close) {
    Err = {3, int32_t(S.size())};
    return false;
  }
  if (close > open) {
    Err = {8, 1};
    return false;
  }
  return true;
}

// Functions of the expression language, in the order of their numbers here.
const char* const FunctionNames[] = {"sin", "cos", "sqrt",   "abs",  "exp",
                                     "ln",  "sqr", "arctan", "sign", "heavi"};
// The order must follow FunctionNames, because FunctionIndex returns the array index as one of
// these values. fnNone is both the number of functions and the answer for any other name.
enum { fnSin, fnCos, fnSqrt, fnAbs, fnExp, fnLn, fnSqr, fnArctan, fnSign, fnHeavi, fnNone };

int FunctionIndex(const std::string& Name) {
  for (int i = 0; i < fnNone; ++i)
    if (Name == FunctionNames[i]) return i;
  return fnNone;
}

// The value of "e" in the translator: this decimal, not the double nearest e.
constexpr double TranslatorE = 2.7182818285;
constexpr double TranslatorPi = 3.141592653589793;

// Number also covers "pi" and "e", whose values ReadName stores like those of a literal.
enum class TTok { End, LPar, RPar, Mul, Plus, Minus, Div, Pwr, Number, Name, Func };

// One evaluation: its own reading state, so evaluations may nest.
class TEvaluation {
 public:
  // Text must already be lower-cased and end with "$". Err belongs to the caller and is expected
  // to hold code 0 at the start, since Fail writes only over 0.
  TEvaluation(TIdentifierList* List, TTranslatorLocal* Locals, TExprError& Err, bool CreateUnknown,
              std::string Text)
      : FList(List),
        FLocals(Locals),
        FErr(Err),
        FCreateUnknown(CreateUnknown),
        FS(std::move(Text)) {}

  double Run() {
    try {
      Next();
      return Sum();
    } catch (const ETranslationError&) {
      throw;
    } catch (...) {
      // A failure of a lookup (identifier list or hook) is an error too, never
      // a value of 0 without one.
      if (FErr.Code == 0) FErr = {1, int32_t(FPos + 1)};
      throw ETranslationError();
    }
  }

 private:
  TIdentifierList* FList;
  TTranslatorLocal* FLocals;
  TExprError& FErr;
  bool FCreateUnknown;
  std::string FS;   // lower-cased text with the end mark "$"
  size_t FPos = 0;  // index (from 0) of the next character to read
  TTok FTok = TTok::End;
  double FValue = 0;
  int FFunc = fnNone;
  int FDepth = 0;
  static constexpr int MaxNesting = 2000;

  // Reading past the end yields the end mark, so the scanning loops need no bounds test of their
  // own.
  char At(size_t i) const { return i < FS.size() ? FS[i] : '$'; }

  // The position is where reading stands, not where the operand began. In "1/0*2" the zero divisor
  // is noticed with "*" already read as look-ahead, so position 5 is reported.
  [[noreturn]] void Fail(int32_t Code) {
    if (FErr.Code == 0) FErr = {Code, int32_t(FPos + 1)};
    throw ETranslationError();
  }

  // Advances to the next token and overwrites FTok, FValue and FFunc as needed. A caller that
  // still wants the value or function of the current token must copy it first.
  void Next() {
    if (FPos >= FS.size()) {
      FTok = TTok::End;
      return;
    }
    char c = FS[FPos];
    switch (c) {
      case '$':
        FTok = TTok::End;
        ++FPos;
        return;
      // A ")" may be the last character, so it returns before the test below that refuses a text
      // ending here.
      case ')':
        FTok = TTok::RPar;
        ++FPos;
        return;
      case '(':
        FTok = TTok::LPar;
        break;
      case '*':
        FTok = TTok::Mul;
        break;
      case '+':
        FTok = TTok::Plus;
        break;
      case '-':
        FTok = TTok::Minus;
        break;
      case '/':
        FTok = TTok::Div;
        break;
      case '^':
        FTok = TTok::Pwr;
        break;
      default:
        if (IsAsciiDigit(c) || c == '.') return ReadNumber();
        if (IsAsciiLetter(c) || c == '_') return ReadName();
        ++FPos;
        Fail(1);
    }
    ++FPos;
    if (At(FPos) == '$') Fail(15);  // the text ends with an operator, sign or "("
  }

  // Letters do not end a number, so "2x" reaches the conversion as one piece instead of being
  // split into 2 and x. A sign is kept only directly after "e": "1e-3+2" yields "1e-3" and leaves
  // "+2".
  void ReadNumber() {
    size_t start = FPos++;
    for (;; ++FPos) {
      char c = At(FPos);
      if (c == '$' || c == ')' || c == '*' || c == '/' || c == '^') break;
      if ((c == '+' || c == '-') && FS[FPos - 1] != 'e') break;
    }
    std::string text = FS.substr(start, FPos - start);
    if (text[0] == '.') text = "0" + text;
    if (!TextToNumber(text, FValue)) Fail(10);
    FTok = TTok::Number;
  }

  void ReadName() {
    size_t start = FPos;
    while (IsAsciiLetter(At(FPos)) || IsAsciiDigit(At(FPos)) || At(FPos) == '_') ++FPos;
    std::string name = FS.substr(start, FPos - start);
    // IsReservedWord drops one trailing underscore, so the appended one makes it judge the name
    // exactly as written: "end" is refused, while "end_" remains usable. Names that begin with an
    // underscore are refused as well.
    if (IsReservedWord(name + "_")) Fail(12);
    FFunc = FunctionIndex(name);
    if (FFunc != fnNone) {
      FTok = TTok::Func;
      return;
    }
    FTok = TTok::Number;
    if (name == "pi") {
      FValue = TranslatorPi;
    } else if (name == "e") {
      FValue = TranslatorE;
    } else {
      // Tested before the lookup, so that a misspelt function is reported as such and does not
      // create an identifier.
      if (At(FPos) == '(') Fail(14);
      FTok = TTok::Name;
      FValue = Lookup(name);
    }
  }

  // Searches the locals, then the hook, then the identifier list; the first hit wins, so a local
  // hides an identifier of the same name. Name arrives in lower case.
  double Lookup(const std::string& Name) {
    for (TTranslatorLocal* l = FLocals; l; l = l->Next)
      if (l->Name == Name) {
        l->Used = true;
        return l->Value;
      }
    double v = 0;
    if (ExprNameHook && ExprNameHook(Name, v)) return v;
    bool cyclic = false, created = false;
    if (FList != nullptr && FList->LookupValue(Name, v, FCreateUnknown, cyclic, created)) {
      // Code -1 is a notice, not a failure: the value is still returned, and the caller learns
      // that the list created a name.
      if (created && FErr.Code == 0) FErr.Code = -1;
      return v;
    }
    Fail(cyclic ? 13 : 2);
  }

  // Loops instead of recursing to the right, which makes the operators left-associative: 8-3-2 is
  // (8-3)-2 = 3. Product does the same, so 8/4/2 is 1.
  double Sum() {
    double v = Product();
    while (FTok == TTok::Plus || FTok == TTok::Minus) {
      bool minus = FTok == TTok::Minus;
      Next();
      double w = Product();
      v = minus ? v - w : v + w;
    }
    return v;
  }

  double Product() {
    double v = Power();
    while (FTok == TTok::Mul || FTok == TTok::Div) {
      bool div = FTok == TTok::Div;
      Next();
      double w = Power();
      if (div) {
        // Only an exact zero is refused; a tiny divisor is used as it is.
        if (w == 0) Fail(5);
        v /= w;
      } else {
        v *= w;
      }
    }
    return v;
  }

  // a ^ b ^ c is (a ^ b) ^ c, computed in extended precision.
  double Power() {
    // The sign belongs to Factor and so binds tighter than the power: "-2^2" is (-2)^2 = 4,
    // whereas in "0-2^2" Sum consumes the minus and the result is -4. An exponent may carry its
    // own sign, as in "2^-1".
    long double a = Factor();
    while (FTok == TTok::Pwr) {
      Next();
      long double b = Factor();
      // A base this close to zero counts as zero, since its logarithm is of no use. A negative
      // exponent is then a division by zero, and any other gives 0, including 0^0.
      if (std::fabs(a) < 1e-10L) {
        if (b < 0) Fail(5);
        a = b >= 0 ? 0.0L : b;  // NaN exponent stays NaN
      } else if (a > 0) {
        a = std::exp(b * std::log(a));
      } else if (a < 0) {
        // The exponent must be a 32-bit integer to within 1e-10.
        if (!(std::fabs(b) < 2147483647.0L)) Fail(6);
        // The range test above keeps this conversion valid even where long has 32 bits.
        long n = std::lround(b);
        if (!(std::fabs(n - b) < 1e-10L)) Fail(6);
        // The logarithm needs a positive argument, so the magnitude is computed first and the
        // parity of n restores the sign: (-2)^3 gives about 8, and the odd 3 turns it into -8.
        a = std::exp(b * std::log(-a));
        if (n % 2 != 0) a = -a;
      }
    }
    return double(a);
  }

  double Factor() {
    // Nesting deep enough to exhaust the stack is refused, not followed.
    struct TDepth {
      // Counts the active Factor calls; the destructor lowers the count on every way out,
      // exceptions included. Unary signs recurse too, so a long run of them also uses up the
      // limit.
      int& D;
      explicit TDepth(int& d) : D(d) { ++D; }
      ~TDepth() { --D; }
    } depth(FDepth);
    if (FDepth > MaxNesting) Fail(1);
    switch (FTok) {
      case TTok::Number:
      case TTok::Name: {
        // Copied before Next, which may store the value of a following token in FValue.
        double v = FValue;
        Next();
        return v;
      }
      case TTok::Plus:
        Next();
        return Factor();
      case TTok::Minus:
        Next();
        return -Factor();
      case TTok::LPar: {
        Next();
        double v = Sum();
        if (FTok != TTok::RPar) Fail(3);
        Next();
        return v;
      }
      case TTok::Func: {
        // Kept locally because the argument may contain another function: in "sin(cos(0))" reading
        // "cos" overwrites FFunc.
        int f = FFunc;
        Next();  // the opening parenthesis, taken unchecked
        Next();
        double x = Sum();
        if (FTok != TTok::RPar) Fail(3);
        // Applied while ")" is still the current token, so a domain error is placed just behind
        // that parenthesis.
        double v = Apply(f, x);
        Next();
        return v;
      }
      default:
        Fail(1);
    }
  }

  // Arguments outside the real domain become errors instead of NaN: code 4 for the root of a
  // negative number, code 6 for the logarithm of zero or less. At 0 both "sign" and "heavi" give
  // 0.
  double Apply(int f, double x) {
    switch (f) {
      case fnSin:
        return std::sin(x);
      case fnCos:
        return std::cos(x);
      case fnSqrt:
        if (x < 0) Fail(4);
        return std::sqrt(x);
      case fnAbs:
        return std::fabs(x);
      case fnExp:
        return std::exp(x);
      case fnLn:
        if (x <= 0) Fail(6);
        return std::log(x);
      case fnSqr:
        return x * x;
      case fnArctan:
        return std::atan(x);
      case fnSign:
        return x > 0 ? 1 : x == 0 ? 0 : -1;
      case fnHeavi:
        return x > 0 ? 1 : 0;
    }
    return 0;
  }
};

}  // namespace

// Changes the caller's Text: blanks and leading plus signs are removed, and reported positions
// count in that shortened text. On an error the result is 0, so Err has to be read to tell it from
// a true zero. An empty Text is 0 without an error.
double TranslateExpression(TIdentifierList* List, std::string& Text, TTranslatorLocal* Locals,
                           TExprError& Err, bool CreateUnknown) {
  Err = {0, 0};
  if (Text.empty()) return 0;
  Text = WithoutSpaces(Text);
  size_t plus = 0;
  while (Text.size() - plus > 1 && Text[plus] == '+') ++plus;
  // The loop above spares the last character, so "++" shrinks to "+" and is reported as an
  // incomplete expression instead of vanishing.
  Text.erase(0, plus);
  // Reset here so that after the call Used marks the locals this evaluation has read.
  for (TTranslatorLocal* l = Locals; l; l = l->Next) l->Used = false;

  std::string s = AsciiLower(Text);
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // strchr also finds the terminating zero of its string, hence the extra test. "$" is not in
    // the list, so a text cannot bring its own end mark. A comma passes here but is refused by the
    // reader.
    if (!(std::strchr("()*+,-./^_", c) != nullptr && c != '\0') && !IsAsciiDigit(c) &&
        !(c >= 'a' && c <= 'z')) {
      Err = {1, int32_t(i + 1)};
      return 0;
    }
  }
  if (!ParenthesesBalanced(s, Err)) return 0;
  try {
    TEvaluation e(List, Locals, Err, CreateUnknown, s + "$");
    double v = e.Run();
    return Err.Code == 0 || Err.Code == -1 ? v : 0;
  } catch (...) {
    return 0;
  }
}

// Accepts a text when each token may follow the one before it. Values play no part beyond the
// conversion of numbers, so unknown names and divisions by zero are not noticed. Positions count
// in the text without blanks.
bool CheckExpressionSyntax(const std::string& Text, TExprError& Err) {
  enum TClass { cEnd, cNumber, cMulDiv, cMinus, cPwr, cPlus, cLPar, cRPar, cFunc, cConst, cName };
  Err = {0, 0};
  try {
    std::string s = AsciiLower(WithoutSpaces(Text));
    if (!ParenthesesBalanced(s, Err)) return false;
    s += "$";
    // Records the first error and leaves through the catch below, which turns the exception into
    // false.
    auto fail = [&](int32_t code, size_t pos) {
      if (Err.Code == 0) Err = {code, int32_t(pos)};
      throw EExpressionError();
    };
    size_t i = 0;
    bool first = true;
    TClass prev = cEnd;
    for (;;) {
      char c = s[i];
      size_t end = i + 1;  // index just past the token
      TClass cls;
      if (c == '$') {
        cls = cEnd;
      } else if (IsAsciiDigit(c) || c == '.') {
        bool sign = false;
        while (end < s.size()) {
          char d = s[end];
          if (IsAsciiDigit(d) || d == '.' || d == 'e') {
            // One sign is taken, and only right after "e": "1e-3-2" splits into the number "1e-3",
            // a minus and 2.
            ++end;
          } else if ((d == '+' || d == '-') && s[end - 1] == 'e' && !sign) {
            sign = true;
            ++end;
          } else {
            break;
          }
        }
        std::string text = s.substr(i, end - i);
        if (text[0] == '.') text = "0" + text;
        double v = 0;
        if (!TextToNumber(text, v)) fail(10, end + 1);
        cls = cNumber;
      } else if (c >= 'a' && c <= 'z') {
        // A dot continues a name here, so "a.b" is a single token.
        while (end < s.size() &&
               (IsAsciiLetter(s[end]) || IsAsciiDigit(s[end]) || s[end] == '_' || s[end] == '.'))
          ++end;
        std::string name = s.substr(i, end - i);
        cls = FunctionIndex(name) != fnNone   ? cFunc
              : (name == "pi" || name == "e") ? cConst
                                              : cName;
      } else if (c == '*' || c == '/') {
        cls = cMulDiv;
      } else if (c == '-') {
        cls = cMinus;
      } else if (c == '^') {
        cls = cPwr;
      } else if (c == '+') {
        cls = cPlus;
      } else if (c == '(') {
        cls = cLPar;
      } else if (c == ')') {
        cls = cRPar;
      } else {
        fail(1, i + 1);
      }
      bool allowed;
      if (first) {
        // A leading sign is allowed, but an expression cannot open with "*", "/", "^" or ")".
        allowed = cls == cNumber || cls == cMinus || cls == cPlus || cls == cLPar || cls == cFunc ||
                  cls == cConst || cls == cName;
        if (!allowed) fail(11, 1);
      } else {
        switch (prev) {
          case cNumber:
          case cRPar:
          case cName:
          case cConst:
            allowed = cls == cEnd || cls == cMulDiv || cls == cMinus || cls == cPwr ||
                      cls == cPlus || cls == cRPar;
            break;
          case cMulDiv:
          case cMinus:
          case cPwr:
          case cPlus:
            // No sign may follow an operator: "2*-3" is refused and "2*(-3)" accepted, although
            // the evaluator computes both. The end mark is absent too, which is how "2+" is
            // caught.
            allowed =
                cls == cNumber || cls == cLPar || cls == cFunc || cls == cConst || cls == cName;
            break;
          case cLPar:
            allowed = cls == cNumber || cls == cMinus || cls == cPlus || cls == cLPar ||
                      cls == cFunc || cls == cConst || cls == cName;
            break;
          case cFunc:
            allowed = cls == cLPar;
            break;
          default:
            allowed = false;
        }
        // end is the index just past the token, which counted from 1 is the token's last
        // character.
        if (!allowed) fail(11, end);
      }
      if (cls == cEnd) return true;
      first = false;
      prev = cls;
      i = end;
    }
  } catch (...) {
    // Covers an exception that came from elsewhere than fail, so that false comes with a non-zero
    // code.
    if (Err.Code == 0) Err.Code = 11;
    return false;
  }
}

// Codes without a case, such as the notice -1, give an empty text; 0 has a message of its own.
std::string TranslationErrorText(int32_t Code) {
  switch (Code) {
    case 0:
      return LoadString(348);
    case 1:
      return LoadString(349);
    case 2:
      return LoadString(350);
    case 3:
      return LoadString(351);
    case 4:
      return LoadString(352);
    case 5:
      return LoadString(321);
    case 6:
      return LoadString(322);
    case 7:
      return LoadString(323);
    case 8:
      return LoadString(324);
    case 10:
      return LoadString(325);
    case 11:
      return LoadString(326);
    case 12:
      return LoadString(327);
    case 13:
      return LoadString(328);
    case 14:
      return LoadString(329);
    case 15:
      return FormatTextTranslator(LoadString(218), "");
    default:
      return "";
  }
}

// BadPos counts from 1 and names the first offending character: 1 for "2x", 2 for "a-b". An empty
// name is refused with BadPos 0. Reserved words are not tested here.
bool IsIdentifier(const std::string& Name, int32_t& BadPos) {
  BadPos = 0;
  if (Name.empty()) return false;
  if (!(IsAsciiLetter(Name[0]) || Name[0] == '_')) {
    BadPos = 1;
    return false;
  }
  for (size_t i = 1; i < Name.size(); ++i)
    if (!(IsAsciiLetter(Name[i]) || IsAsciiDigit(Name[i]) || Name[i] == '_')) {
      BadPos = int32_t(i + 1);
      return false;
    }
  return true;
}

// Ignores surrounding white space, case and one trailing underscore, so both "End" and "end_"
// count as reserved. Any name that begins with an underscore is reserved whatever follows.
// ReadName relies on the underscore rule when it appends one.
bool IsReservedWord(const std::string& Name) {
  size_t b = 0, e = Name.size();
  while (b < e && std::isspace(static_cast<unsigned char>(Name[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(Name[e - 1]))) --e;
  std::string s = Name.substr(b, e - b);
  if (s.empty()) return false;
  if (s[0] == '_') return true;
  if (s.back() == '_') s.pop_back();
  s = AsciiLower(s);
  // Compared letter by letter: the reader asks this of every name it meets.
  for (const char* w : ReservedWords) {
    size_t i = 0;
    while (i < s.size() && w[i] != '\0' &&
           s[i] == static_cast<char>(std::tolower(static_cast<unsigned char>(w[i]))))
      ++i;
    // Both words must end together; otherwise "do" would match the beginning of "downto".
    if (i == s.size() && w[i] == '\0') return true;
  }
  return false;
}

// These are the two names that ReadName resolves before any lookup, so a local or identifier
// called "pi" or "e" would not be reached from an expression.
bool IsExpressionConstant(const std::string& Name) {
  const std::string s = AsciiLower(TrimSpaces(Name));
  return s == "pi" || s == "e";
}
