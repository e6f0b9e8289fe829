#include "foundation/SimplifyExpression.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ExprTransforms.h"

namespace {

struct TFactor {
  bool Divided = false;
  std::string Text;
};

struct TTerm {
  int Sign = 1;
  std::vector<TFactor> Factors;
};

bool IsSign(char c) { return c == '+' || c == '-'; }

// Index just past the group that opens at i; the text's end when unbalanced.
size_t GroupEndSimplifyExpression(const std::string& s, size_t i) {
  int Depth = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == '(' || s[i] == '[')
      ++Depth;
    else if ((s[i] == ')' || s[i] == ']') && --Depth == 0)
      return i + 1;
  }
  return s.size();
}

// Index just past the operand (atom, call, group) or operator character at i.
size_t NextPiece(const std::string& s, size_t i) {
  if (s[i] == '(' || s[i] == '[') return GroupEndSimplifyExpression(s, i);
  size_t j = ExprAtomEnd(s, i);
  return j > i ? j : i + 1;
}

// True when the whole of s is one parenthesised group; Inner gets its content.
bool WholeGroup(const std::string& s, std::string& Inner) {
  if (s.size() < 2 || s.front() != '(' || GroupEndSimplifyExpression(s, 0) != s.size() ||
      s.back() != ')')
    return false;
  Inner = s.substr(1, s.size() - 2);
  return true;
}

// Splits a blank-free text into signed terms of "*" and "/" factors. A sign
// right after an operator or an opening is a sign of what follows it.
std::vector<TTerm> SplitSum(const std::string& s) {
  std::vector<TTerm> Terms;
  size_t i = 0;
  while (i < s.size()) {
    TTerm T;
    // The sign that separates two terms is the binary one; further signs,
    // and those at the start of the text, are signs of the first factor.
    if (i > 0 && IsSign(s[i])) {
      if (s[i] == '-') T.Sign = -1;
      ++i;
    }
    bool Divided = false;
    for (;;) {
      // A unary sign binds tighter than "^" (-a^2 is (-a)^2), so it stays
      // on the base of a power and moves to the term otherwise.
      int FactorSign = 1;
      while (i < s.size() && IsSign(s[i])) {
        if (s[i] == '-') FactorSign = -FactorSign;
        ++i;
      }
      size_t Start = i;
      size_t PowerAt = std::string::npos;
      bool AfterOperand = false;
      while (i < s.size()) {
        char c = s[i];
        if (c == '*' || c == '/') break;
        if (IsSign(c) && AfterOperand) break;
        if (c == '^') {
          if (PowerAt == std::string::npos) PowerAt = i;
          AfterOperand = false;
          ++i;
          continue;
        }
        if (IsSign(c)) {  // sign of a power's exponent
          ++i;
          continue;
        }
        i = NextPiece(s, i);
        AfterOperand = true;
      }
      std::string Text = s.substr(Start, i - Start);
      if (FactorSign < 0 && PowerAt != std::string::npos)
        Text = "(-" + Text.substr(0, PowerAt - Start) + ")" + Text.substr(PowerAt - Start);
      else
        T.Sign *= FactorSign;
      T.Factors.push_back({Divided, Text});
      if (i < s.size() && (s[i] == '*' || s[i] == '/')) {
        Divided = s[i] == '/';
        ++i;
        continue;
      }
      break;
    }
    Terms.push_back(std::move(T));
  }
  return Terms;
}

bool IsOne(const std::string& s) {
  double v = 0;
  return !s.empty() && TextToNumber(s, v) && v == 1.0;
}

bool HasTopLevelPower(const std::string& s) {
  for (size_t i = 0; i < s.size(); i = NextPiece(s, i))
    if (s[i] == '^') return true;
  return false;
}

// The text of a term after its sign; First: the term opens a sum, where a
// "-" is read as the sign of the first operand (so -a^2 would be (-a)^2).
std::string TermText(const TTerm& T, bool First) {
  std::string Part;
  for (size_t m = 0; m < T.Factors.size(); ++m) {
    if (m > 0 || T.Factors[m].Divided) Part += T.Factors[m].Divided ? "/" : "*";
    Part += T.Factors[m].Text;
  }
  if (Part.empty() || Part[0] == '/') Part = "1" + Part;
  if (First && T.Sign < 0 && !T.Factors.empty() && HasTopLevelPower(T.Factors[0].Text))
    Part = "1*" + Part;
  return (T.Sign < 0 ? "-" : (First ? "" : "+")) + Part;
}

std::string SumText(const std::vector<TTerm>& Terms) {
  std::string Text;
  for (size_t k = 0; k < Terms.size(); ++k) Text += TermText(Terms[k], k == 0);
  return Text;
}

// Simplifies the terms in place: unwraps groups and drops factors 1.
std::vector<TTerm> Simplify(const std::vector<TTerm>& In) {
  std::vector<TTerm> Out;
  for (const TTerm& T : In) {
    std::string Inner;
    // A term that is one multiplied group: the group's terms join the sum.
    if (T.Factors.size() == 1 && !T.Factors[0].Divided && WholeGroup(T.Factors[0].Text, Inner)) {
      std::vector<TTerm> Sub = Simplify(SplitSum(Inner));
      for (TTerm& U : Sub) {
        U.Sign *= T.Sign;
        Out.push_back(std::move(U));
      }
      continue;
    }
    TTerm R;
    R.Sign = T.Sign;
    for (const TFactor& F : T.Factors) {
      if (WholeGroup(F.Text, Inner)) {
        std::vector<TTerm> Sub = Simplify(SplitSum(Inner));
        if (Sub.size() == 1) {  // a product: its factors join this one
          R.Sign *= Sub[0].Sign;
          for (TFactor G : Sub[0].Factors) {
            G.Divided = G.Divided != F.Divided;
            R.Factors.push_back(std::move(G));
          }
          continue;
        }
        // Built by appending: prefixing the temporary sum ("(" + ...) copies it within itself.
        std::string Group = "(";
        Group += SumText(Sub);
        Group += ')';
        R.Factors.push_back({F.Divided, std::move(Group)});
        continue;
      }
      if (IsOne(F.Text)) continue;
      R.Factors.push_back(F);
    }
    Out.push_back(std::move(R));
  }
  return Out;
}

}  // namespace

std::string SimplifyExpression(const std::string& Text) {
  std::string s;
  for (char c : Text)
    if (c != ' ' && c != '\t') s += c;
  if (s.empty()) return s;
  return SumText(Simplify(SplitSum(s)));
}
