#include "foundation/ExprTransforms.h"

#include "platform/Text.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace {

bool IsIdentStart(char c) { return IsAsciiLetter(c) || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsAsciiDigit(c); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char At(const std::string& s, size_t i) { return i < s.size() ? s[i] : '\0'; }

// Index just past the number that starts at i (a digit, or "." and a digit).
size_t SkipNumber(const std::string& s, size_t i) {
  while (IsAsciiDigit(At(s, i))) ++i;
  if (At(s, i) == '.') {
    ++i;
    while (IsAsciiDigit(At(s, i))) ++i;
  }
  char c = At(s, i);
  if (c == 'e' || c == 'E') {
    size_t j = i + 1;
    if (At(s, j) == '+' || At(s, j) == '-') ++j;
    if (IsAsciiDigit(At(s, j))) {
      while (IsAsciiDigit(At(s, j))) ++j;
      i = j;
    }
  }
  return i;
}

bool StartsNumber(const std::string& s, size_t i) {
  return IsAsciiDigit(At(s, i)) || (At(s, i) == '.' && IsAsciiDigit(At(s, i + 1)));
}

// Index just past the group that opens at i ("(" or "["), or the text's end.
size_t SkipGroup(const std::string& s, size_t i) {
  int depth = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '(' || c == '[')
      ++depth;
    else if (c == ')' || c == ']') {
      if (--depth == 0) return i + 1;
    }
  }
  return s.size();
}

// Index just past the atom (number, identifier or group) at i, or i when no
// atom starts there.
size_t SkipAtom(const std::string& s, size_t i) {
  char c = At(s, i);
  if (StartsNumber(s, i)) return SkipNumber(s, i);
  if (IsIdentStart(c)) {
    while (IsIdentChar(At(s, i))) ++i;
    return i;
  }
  if (c == '(' || c == '[') return SkipGroup(s, i);
  return i;
}

// Splits s at the top-level separators a and b (terms or factors). The first
// piece gets FirstSign; each later piece the separator before it. Stops at a
// top-level character of Stop (when not 0).
template <class Fn>
int32_t SplitTopLevel(const std::string& s, char a, char b, const char* Stop, char FirstSign,
                      Fn Add) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i >= s.size()) return 0;
  char sign = FirstSign;
  if (Stop == nullptr && (s[i] == a || s[i] == b)) {
    sign = s[i];
    ++i;
    while (i < s.size() && IsBlank(s[i])) ++i;
  }
  int32_t count = 0;
  size_t start = i;
  auto flush = [&](size_t end) {
    Add(sign, TrimSpaces(s.substr(start, end - start)));
    ++count;
  };
  while (i < s.size()) {
    size_t j = SkipAtom(s, i);
    if (j != i) {
      i = j;
      continue;
    }
    char c = s[i];
    if (Stop != nullptr && (c == Stop[0] || c == Stop[1])) break;
    if (c == a || c == b) {
      flush(i);
      sign = c;
      ++i;
      while (i < s.size() && IsBlank(s[i])) ++i;
      start = i;
      continue;
    }
    ++i;
  }
  flush(i);
  return count;
}

// Larger integer powers are left as they stand: expanding them would only
// exhaust memory, and the checks that follow refuse the "^" that stays.
constexpr int MaxExpandedPower = 100;

bool IsNonNegativeInteger(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsAsciiDigit(c)) return false;
  return true;
}

// True when s is one whole "(...)" group.
bool IsWholeGroup(const std::string& s) {
  return !s.empty() && s[0] == '(' && SkipGroup(s, 0) == s.size() && s.back() == ')';
}

void ReplaceCallback(std::string& Name, void* UserData) {
  auto* rec = static_cast<TReplaceSymbolRec*>(UserData);
  if (AsciiLower(Name) == rec->OldName) {
    ++rec->Count;
    if (rec->Replace) Name = *rec->NewText;
  }
}

struct TUsesRec {
  std::string Name;
  bool Found = false;
};

void UsesCallback(std::string& Name, void* UserData) {
  auto* rec = static_cast<TUsesRec*>(UserData);
  if (AsciiLower(Name) == rec->Name) rec->Found = true;
}

}  // namespace

size_t ExprAtomEnd(const std::string& Text, size_t I) { return SkipAtom(Text, I); }

void ScanIdentifiers(std::string& Text, TScanIdentifierCallback Callback, void* UserData) {
  if (Callback == nullptr) return;
  size_t i = 0;
  while (i < Text.size()) {
    if (!IsIdentStart(Text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < Text.size() && IsIdentChar(Text[j])) ++j;
    size_t k = j;
    while (k < Text.size() && IsBlank(Text[k])) ++k;
    if (k < Text.size() && Text[k] == '(') {  // function name
      i = k + 1;
      continue;
    }
    if ((Text[i] == 'e' || Text[i] == 'E') && i > 0 &&
        (IsAsciiDigit(Text[i - 1]) || Text[i - 1] == '.')) {
      i = j + 1;  // exponent of a number, with the sign or digit after it
      continue;
    }
    std::string name = Text.substr(i, j - i);
    Callback(name, UserData);
    Text.replace(i, j - i, name);
    i += name.size() + 1;
  }
}

int32_t ReplaceIdentifier(const std::string& OldName, const std::string& NewName,
                          std::string& Text) {
  if (OldName.empty()) return 0;
  TReplaceSymbolRec rec{AsciiLower(OldName), &NewName, AsciiLower(OldName) != AsciiLower(NewName),
                        0};
  ScanIdentifiers(Text, ReplaceCallback, &rec);
  return rec.Count;
}

bool ExpressionUsesName(const std::string& Text, const std::string& Name) {
  TUsesRec rec{AsciiLower(TrimSpaces(Name))};
  if (rec.Name.empty()) return false;
  std::string copy = Text;
  ScanIdentifiers(copy, UsesCallback, &rec);
  return rec.Found;
}

int32_t SplitArguments(const std::string& Text, int32_t P, TArrayOfString* Args) {
  if (Args) Args->clear();
  if (P < 0 || size_t(P) >= Text.size() || Text[P] != '(') return P;
  int depth = 0;
  size_t start = size_t(P) + 1;
  for (size_t i = size_t(P); i < Text.size(); ++i) {
    char c = Text[i];
    if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      if (--depth == 0) {
        if (Args) Args->push_back(Text.substr(start, i - start));
        return int32_t(i + 1);
      }
    } else if (c == ',' && depth == 1) {
      if (Args) Args->push_back(Text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (Args) Args->push_back(Text.substr(start));
  return int32_t(Text.size());
}

int32_t SplitTerms(const std::string& Text, TArrayOfString& Plus, TArrayOfString& Minus) {
  return SplitTopLevel(Text, '+', '-', nullptr, '+', [&](char sign, std::string term) {
    (sign == '-' ? Minus : Plus).push_back(std::move(term));
  });
}

int32_t SplitFactors(const std::string& Term, TArrayOfString& Mul, TArrayOfString& Div) {
  return SplitTopLevel(Term, '*', '/', "+-", '*', [&](char sign, std::string f) {
    (sign == '/' ? Div : Mul).push_back(std::move(f));
  });
}

bool SplitPower(const std::string& Factor, std::string& Left, std::string& Right) {
  Left.clear();
  Right.clear();
  size_t i = 0;
  while (i < Factor.size()) {
    size_t j = SkipAtom(Factor, i);
    if (j != i) {
      i = j;
      continue;
    }
    if (Factor[i] == '^') {
      Left = TrimSpaces(Factor.substr(0, i));
      Right = TrimSpaces(Factor.substr(i + 1));
      return true;
    }
    ++i;
  }
  return false;
}

std::string ReplacePowerOperator(const std::string& Text, const std::string& FuncName) {
  std::string s = Text;
  for (;;) {
    size_t p = s.find('^');
    if (p == std::string::npos) return s;
    // Exponent: after "^" and blanks; an optional sign, then a number, an
    // identifier with its argument list, or a group; blanks after it count.
    size_t e = p + 1;
    while (e < s.size() && IsBlank(s[e])) ++e;
    size_t eStart = e;
    if (At(s, e) == '+' || At(s, e) == '-') {
      size_t f = e + 1;
      while (f < s.size() && IsBlank(s[f])) ++f;
      if (StartsNumber(s, f) || IsIdentStart(At(s, f)) || At(s, f) == '(') e = f;
    }
    if (StartsNumber(s, e)) {
      e = SkipNumber(s, e);
    } else if (IsIdentStart(At(s, e))) {
      while (IsIdentChar(At(s, e))) ++e;
      size_t f = e;
      while (f < s.size() && IsBlank(s[f])) ++f;
      if (At(s, f) == '(') e = size_t(SplitArguments(s, int32_t(f), nullptr));
    } else if (At(s, e) == '(') {
      e = SkipGroup(s, e);
    } else {
      e = eStart;  // no exponent
    }
    while (e < s.size() && IsBlank(s[e])) ++e;
    // Left operand: ends before "^" and the blanks before it.
    size_t l = p;
    while (l > 0 && IsBlank(s[l - 1])) --l;
    size_t b = l;  // left operand is s[b, l)
    if (b > 0 && s[b - 1] == ')') {
      int depth = 0;
      size_t k = b;
      while (k > 0) {
        --k;
        if (s[k] == ')')
          ++depth;
        else if (s[k] == '(' && --depth == 0)
          break;
      }
      b = k;
      while (b > 0 && IsIdentChar(s[b - 1])) --b;
    } else {
      bool dot = false, sign = false, letter = false;
      while (b > 0) {
        char c = s[b - 1];
        if (IsAsciiDigit(c)) {
        } else if (c == '.') {
          if (dot || letter) break;
          dot = true;
        } else if (c == '+' || c == '-') {
          if (sign || letter || b < 3) break;
          char ec = s[b - 2], pc = s[b - 3];
          if (!((ec == 'e' || ec == 'E') && (IsAsciiDigit(pc) || pc == '.'))) break;
          sign = true;
        } else if (IsIdentStart(c)) {
          // The exponent letter of a number does not end the number part.
          bool exponent = (c == 'e' || c == 'E') && b >= 2 &&
                          (IsAsciiDigit(s[b - 2]) || s[b - 2] == '.') && !letter;
          if (!exponent) letter = true;
        } else {
          break;
        }
        --b;
      }
    }
    // A sign in front of the left operand that is no binary operator (at the
    // start, or after an operator, "(" or ",") belongs to the base, as the
    // evaluators read it: -t^2 is (-t)^2.
    {
      size_t k = b;
      while (k > 0 && IsBlank(s[k - 1])) --k;
      if (k > 0 && (s[k - 1] == '+' || s[k - 1] == '-')) {
        size_t q = k - 1;
        while (q > 0 && IsBlank(s[q - 1])) --q;
        if (q == 0 || std::string("(*/^,+-").find(s[q - 1]) != std::string::npos) b = k - 1;
      }
    }
    s.insert(e, ")");
    s[p] = ',';
    s.insert(b, FuncName + "(");
  }
}

std::string ExpandTerm(const std::string& Term, bool Negative) {
  // Groups nested deeper than this stay as they are (and fail the checks
  // that follow) rather than exhaust the stack.
  static thread_local int depth = 0;
  struct TDepth {
    TDepth() { ++depth; }
    ~TDepth() { --depth; }
  } guard;
  if (depth > 200) return Negative ? "-" + Term : Term;
  TArrayOfString mul, div;
  SplitFactors(Term, mul, div);
  bool again = true;
  while (again) {
    again = false;
    for (size_t i = 0; i < mul.size(); ++i) {
      std::string left, right;
      if (SplitPower(mul[i], left, right) && IsNonNegativeInteger(right) && right.size() <= 3 &&
          std::stoi(right) <= MaxExpandedPower) {
        int n = std::stoi(right);
        if (n == 0) {
          mul[i] = "(1)";
        } else {
          mul[i] = "(" + left + ")";
          for (int k = 1; k < n; ++k) mul.push_back(mul[i]);
        }
        again = true;
        break;
      }
      if (IsWholeGroup(mul[i])) {
        TArrayOfString plus, minus;
        SplitTerms(mul[i].substr(1, mul[i].size() - 2), plus, minus);
        std::string r;
        for (size_t k = 0; k < mul.size(); ++k) {
          if (k == i) continue;
          if (!r.empty()) r += "*";
          r += mul[k];
        }
        if (r.empty()) r = "1";
        for (const std::string& d : div) r += "/" + d;
        r = r == "1" ? std::string() : "*" + r;
        if (Negative) std::swap(plus, minus);
        std::string result;
        for (size_t k = 0; k < plus.size(); ++k) {
          if (k > 0) result += "+";
          result += plus[k] + r;
        }
        for (const std::string& m : minus) result += "-" + m + r;
        return ExpandExpression(result);
      }
    }
  }
  return Negative ? "-" + Term : Term;
}

std::string ExpandExpression(const std::string& Text) {
  TArrayOfString plus, minus;
  SplitTerms(Text, plus, minus);
  std::string result;
  bool first = true;
  auto append = [&](const std::string& r) {
    if (!r.empty() && (r[0] == '+' || r[0] == '-'))
      result += r;
    else {
      if (!first) result += "+";
      result += r;
    }
    first = false;
  };
  for (const std::string& t : plus) append(ExpandTerm(t, false));
  for (const std::string& t : minus) append(ExpandTerm(t, true));
  return result;
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Powers of ten up to 10^19, each exact in extended precision (5^19 < 2^64).
constexpr auto ExactTens = [] {
  std::array<long double, 20> T{};
  long double P = 1;
  for (long double& X : T) {
    X = P;
    P *= 10;
  }
  return T;
}();
#endif

// The value of a short plain decimal, a sign, digits and at most one point
// with at most 19 digits in all (no exponent), exactly as the extended
// precision reading below gives it: the digits as an integer and the power
// of ten are exact, so one division, correctly rounded by the x87 unit,
// rounds as the full reading does. Only while the unit works at extended
// precision and rounds to nearest; false for any other text or mode, which
// then takes the full reading.
bool ShortDecimal(std::string_view s, long double& v) {
#if defined(__x86_64__) || defined(__i386__)
  size_t i = 0;
  const bool Minus = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) i = 1;
  uint64_t M = 0;
  int Digits = 0, Fraction = -1;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (IsAsciiDigit(c)) {
      if (++Digits > 19) return false;
      M = M * 10 + uint64_t(c - '0');
      if (Fraction >= 0) ++Fraction;
    } else if (c == '.' && Fraction < 0) {
      Fraction = 0;
    } else {
      return false;
    }
  }
  if (Digits == 0) return false;
  uint16_t Cw = 0;
  __asm__("fnstcw %0" : "=m"(Cw));
  if ((Cw & 0xF00) != 0x300) return false;
  const long double X =
      Fraction > 0 ? (long double)M / ExactTens[size_t(Fraction)] : (long double)M;
  v = Minus ? -X : X;
  return true;
#else
  (void)s;
  (void)v;
  return false;
#endif
}

}  // namespace

bool TextToNumber(const std::string& Text, double& Value) {
  // Decimal digits, point, exponent and signs only: no "inf", "nan" or hex.
  std::string s = TrimSpaces(Text);
  for (char c : s)
    if (!(IsAsciiDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
      return false;
  if (long double x = 0; ShortDecimal(s, x)) {
    Value = double(x);
    return true;
  }
  // Read in extended precision so that values beyond the range of a double
  // become infinities or denormals, as a masked conversion gives them.
  long double v = 0;
  if (!ParseFloat(s, v)) return false;
  Value = double(v);
  return true;
}

double StrToFloatNoSep(const std::string& Text, int32_t& Err, char ThousandSep) {
  std::string s;
  for (char c : Text)
    if (c != ThousandSep) s += c;
  double v = 0;
  if (TextToNumber(s, v)) {
    Err = 0;
    return v;
  }
  Err = 1;
  return 0;
}
