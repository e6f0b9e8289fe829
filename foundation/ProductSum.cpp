#include "foundation/ProductSum.h"
#include "platform/Text.h"

#include "foundation/ExprTransforms.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/Translator.h"
#include "platform/Messages.h"

TProductSumCheck ProductSumCheck;

namespace {

bool IsName(const std::string& s) {
  if (s.empty() || !(IsAsciiLetter(s[0]) || s[0] == '_')) return false;
  for (char c : s)
    if (!(IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_')) return false;
  return true;
}

// An integer from -100 to 100, written with an optional sign and digits.
bool IsSmallExponent(const std::string& s) {
  size_t i = s.size() > 0 && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (i >= s.size() || s.size() - i > 4) return false;
  int v = 0;
  for (size_t k = i; k < s.size(); ++k) {
    if (!IsAsciiDigit(s[k])) return false;
    v = v * 10 + (s[k] - '0');
  }
  return v <= 100;
}

// Code of a factor that fails, or 0.
int32_t CheckFactor(TIdentifierList* List, const std::string& F) {
  if (F.find('(') != std::string::npos) return 5;
  if (F.find('/') != std::string::npos) return 7;
  if (F.empty() || F[0] == '+' || F[0] == '-' || F[0] == '.' || IsAsciiDigit(F[0])) {
    size_t e = F.find('e');
    double v = 0;
    if (e != std::string::npos && !IsSmallExponent(F.substr(e + 1))) return 4;
    return TextToNumber(F, v) ? 0 : 4;
  }
  if (!IsName(F)) return F.back() == '+' || F.back() == '-' ? 7 : 3;
  int32_t code = 0;
  if (IsReservedWord(F))
    code = 1;
  else if (F == "t")
    return 2;
  if (List != nullptr) {
    double v = 0;
    bool cyclic = false, created = false;
    List->LookupValue(F, v, true, cyclic, created);
  }
  return code;
}

// True when the sign at S[k] is the exponent sign of a number: directly after
// "e"/"E", with only digits and "." between the previous "*" (or the term's
// start) and that letter.
bool IsExponentSign(const std::string& S, size_t Start, size_t k) {
  if (k < 2 || k - 1 <= Start || (S[k - 1] != 'e' && S[k - 1] != 'E')) return false;
  size_t b = k - 1;
  while (b > Start && S[b - 1] != '*') --b;
  if (b == k - 1) return false;
  for (size_t i = b; i < k - 1; ++i)
    if (!IsAsciiDigit(S[i]) && S[i] != '.') return false;
  return true;
}

// True for a number of digits and points after at most one sign that reads
// as a number: the expansion leaves such a text one factor of one term, which
// passes, so most texts of a description file need no expansion.
bool IsPlainNumberText(const std::string& S) {
  const size_t Start = !S.empty() && (S[0] == '+' || S[0] == '-') ? 1 : 0;
  bool Digit = false;
  for (size_t i = Start; i < S.size(); ++i) {
    if (IsAsciiDigit(S[i]))
      Digit = true;
    else if (S[i] != '.')
      return false;
  }
  double v = 0;
  return Digit && TextToNumber(S.substr(Start), v);
}

void Fail(const std::string& S, int32_t Code, const std::string& Text) {
  ProductSumCheck.Code = Code;
  ProductSumCheck.Text = Text;
  size_t p = Text.empty() ? std::string::npos : S.find(Text);
  ProductSumCheck.Position = p != std::string::npos ? int32_t(p) : int32_t(S.size()) - 1;
}

}  // namespace

void CheckProductSum(TIdentifierList* List, const std::string& Text) {
  ProductSumCheck = TProductSumCheck{};
  if (IsPlainNumberText(Text)) return;
  std::string s = ExpandExpression(Text);
  if (s.find('/') != std::string::npos) return Fail(s, 8, "/");
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '+' || s[i] == '-') ++i;
    size_t start = i, end = s.size();
    // A sign that ends the text does not end the term: it stays in the last
    // factor, which then fails as a text ending with a sign.
    for (size_t k = start + 1; k + 1 < s.size(); ++k)
      if ((s[k] == '+' || s[k] == '-') && !IsExponentSign(s, start, k)) {
        end = k;
        break;
      }
    std::string term = s.substr(start, end - start);
    if (TrimSpaces(term).empty() || term[0] == '+' || term[0] == '-')
      return Fail(s, 6, s.substr(start));
    i = end;
    size_t f = 0;
    for (;;) {
      size_t star = term.find('*', f);
      std::string factor =
          TrimSpaces(term.substr(f, star == std::string::npos ? std::string::npos : star - f));
      if (int32_t code = CheckFactor(List, factor)) return Fail(s, code, factor);
      if (star == std::string::npos) break;
      f = star + 1;
    }
  }
  // The expansion reads over an operator out of place ("*(2)" becomes "2"):
  // a text whose terms passed must still be a well-formed expression.
  TExprError Err;
  if (!TrimSpaces(Text).empty() && !CheckExpressionSyntax(Text, Err)) {
    Fail(Text, 7, Text);
    ProductSumCheck.Position = Err.Position;
  }
}

void ShowIdentifierError(int32_t Code, const std::string& Name) {
  std::string text = "Error";
  if (Code >= 1 && Code <= 8) {
    text = LoadString(211 + Code);
    size_t p = text.find("%s");
    if (p != std::string::npos) text.replace(p, 2, Name);
  }
  ShowMessageBox(text, mtError, TMsgDlgButtons{mbOK});
}
