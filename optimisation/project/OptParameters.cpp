/*
 * Converts the parameters of both projects to and from the bracketed value of an "optparam"
 * statement and keeps them in lists. Reading pulls tokens one at a time from TOptParamParser into
 * a local parameter and appends it once the closing bracket and the end have been checked, so a
 * throw leaves the list as it was. Writing goes the other way: quotes are doubled and numbers pass
 * through OptNumberText. The second list also finds parameters by name without regard to case and
 * gathers the identifiers that share a parameter's short name.
 */
#include "optimisation/project/OptParameters.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "foundation/NumUtils.h"
#include "sim/binding/ModelSearch.h"

namespace {

// The token parser of "optparam" values: quoted strings ('' inside is a
// quote), numbers (integer or floating-point, a leading "-" included) and
// single symbols.
class TOptParamParser {
 public:
  enum TKind { tkEnd, tkString, tkNumber, tkSymbol };

  // Reads one token ahead: Kind and Token describe the next token not yet consumed. FText and FPos
  // are already initialised when the body calls Next.
  explicit TOptParamParser(const std::string& Text) : FText(Text) { Next(); }

  TKind Kind = tkEnd;
  std::string Token;

  void Next() {
    while (FPos < FText.size() && std::isspace(static_cast<unsigned char>(FText[FPos]))) ++FPos;
    Token.clear();
    if (FPos >= FText.size()) {
      Kind = tkEnd;
      return;
    }
    const char C = FText[FPos];
    if (C == '\'') {
      Kind = tkString;
      ++FPos;
      for (;;) {
        if (FPos >= FText.size()) throw EOptParamError("Unterminated string");
        if (FText[FPos] == '\'') {
          // A doubled quote adds one quote and the string goes on, so 'it''s' gives it's. A single
          // quote ends the token.
          if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
            Token += '\'';
            FPos += 2;
            continue;
          }
          ++FPos;
          break;
        }
        Token += FText[FPos++];
      }
      return;
    }
    // A "-" belongs to a number only with a digit directly behind it; "- 5" gives the symbol "-"
    // and then the number 5.
    const bool Sign = C == '-' && FPos + 1 < FText.size() &&
                      std::isdigit(static_cast<unsigned char>(FText[FPos + 1]));
    if (Sign || std::isdigit(static_cast<unsigned char>(C))) {
      Kind = tkNumber;
      const size_t Start = FPos;
      if (Sign) ++FPos;
      auto Digits = [&] {
        while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
      };
      Digits();
      if (FPos < FText.size() && FText[FPos] == '.') {
        ++FPos;
        Digits();
      }
      // Digits may match nothing here, so "1e" passes as a number token; TakeNumber refuses it.
      if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
        ++FPos;
        if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-')) ++FPos;
        Digits();
      }
      Token = FText.substr(Start, FPos - Start);
      return;
    }
    Kind = tkSymbol;
    Token = std::string(1, C);
    ++FPos;
  }
  void CheckSymbol(char C) {
    if (Kind != tkSymbol || Token[0] != C)
      throw EOptParamError(std::string("'") + C + "' expected instead of '" + Token + "'");
    Next();
  }
  void CheckEnd() const {
    if (Kind != tkEnd)
      throw EOptParamError("Nothing expected after ']' instead of '" + Token + "'");
  }
  std::string TakeString() {
    if (Kind != tkString) throw EOptParamError("String expected instead of '" + Token + "'");
    std::string S = Token;
    Next();
    return S;
  }
  double TakeNumber() {
    if (Kind != tkNumber) throw EOptParamError("Number expected instead of '" + Token + "'");
    char* End = nullptr;
    const double X = std::strtod(Token.c_str(), &End);
    // The whole token must be consumed: for "1e" strtod stops at the "e". An overflow such as
    // 1e999 gives infinity and is refused as well.
    if (End == Token.c_str() || *End != '\0' || !std::isfinite(X))
      throw EOptParamError("'" + Token + "' is not a valid floating point value");
    Next();
    return X;
  }
  // A bound: a number, or any string for none.
  void TakeBound(bool& None, double& Value) {
    // The text of the string is not looked at. BoundText writes 'None' in place of the number, so
    // an unused bound of 7 comes back as 0 after saving and loading.
    if (Kind == tkString) {
      None = true;
      Value = 0;
      Next();
      return;
    }
    None = false;
    Value = TakeNumber();
  }

 private:
  std::string FText;
  size_t FPos = 0;
};

// Doubles each quote inside S, the reverse of what Next does when it reads a string.
std::string Quoted(const std::string& S) {
  std::string Q = "'";
  for (char C : S) {
    if (C == '\'') Q += '\'';
    Q += C;
  }
  return Q + "'";
}

std::string BoundText(bool None, double Value) {
  return None ? std::string("'None'") : OptNumberText(Value);
}

}  // namespace

std::string OptNumberText(double X) { return FormatGeneral(X, 15); }

std::string TOptimumParameter::ParameterText() const {
  return "[" + Quoted(Name) + ", " + OptNumberText(StartValue) + ", " + OptNumberText(Accuracy) +
         ", " + BoundText(Restriction.NoLowerBound, Restriction.LowerBound) + ", " +
         BoundText(Restriction.NoUpperBound, Restriction.UpperBound) + "]";
}

// The list owns the parameter; the pointer stays valid while others are added, until this one is
// deleted or the list is cleared.
TOptimumParameter* TOptimumParameterList::Add() {
  FItems.push_back(std::make_unique<TOptimumParameter>());
  return FItems.back().get();
}

void TOptimumParameterList::ReadParameterText(const std::string& Text) {
  TOptParamParser P(Text);
  TOptimumParameter T;
  P.CheckSymbol('[');
  T.Name = P.TakeString();
  P.CheckSymbol(',');
  T.StartValue = P.TakeNumber();
  P.CheckSymbol(',');
  T.Accuracy = P.TakeNumber();
  P.CheckSymbol(',');
  P.TakeBound(T.Restriction.NoLowerBound, T.Restriction.LowerBound);
  P.CheckSymbol(',');
  P.TakeBound(T.Restriction.NoUpperBound, T.Restriction.UpperBound);
  // Nothing may follow: what is not read would be lost on saving.
  P.CheckSymbol(']');
  P.CheckEnd();
  *Add() = T;
}

void TOptimumParameterList::WriteParameterLines(TStrings& Strings, int32_t Indent) const {
  for (const auto& P : FItems)
    Strings.push_back(std::string(size_t(Indent), ' ') + "optparam=" + P->ParameterText() + ";");
}

// Never negative, even with the limits the wrong way round: lower 5 and upper 1 give 2, while
// Range gives -4.
double TPreOptimumParameter::HalfRange() const { return std::fabs(UpperLimit - LowerLimit) / 2; }

std::string TPreOptimumParameter::ParameterText() const {
  std::string S =
      "[" + Quoted(Name) + ", " + OptNumberText(LowerLimit) + ", " + OptNumberText(UpperLimit);
  for (const std::string& A : AlsoSet) S += ", " + Quoted(A);
  return S + "]";
}

TPreOptimumParameter* TPreOptimumParameterList::Add() {
  FItems.push_back(std::make_unique<TPreOptimumParameter>());
  FItems.back()->Owner = this;
  return FItems.back().get();
}

void TPreOptimumParameterList::ReadParameterText(const std::string& Text) {
  TOptParamParser P(Text);
  TPreOptimumParameter T;
  P.CheckSymbol('[');
  T.Name = P.TakeString();
  P.CheckSymbol(',');
  T.LowerLimit = P.TakeNumber();
  P.CheckSymbol(',');
  T.UpperLimit = P.TakeNumber();
  // The kind is tested too, because a quoted ']' has the same Token as the closing bracket. Text
  // that ends early leaves the loop through the exception of CheckSymbol.
  while (!(P.Kind == TOptParamParser::tkSymbol && P.Token == "]")) {
    P.CheckSymbol(',');
    T.AlsoSet.push_back(P.TakeString());
  }
  P.Next();
  P.CheckEnd();
  TPreOptimumParameter* N = Add();
  // The assignment below copies all fields, Owner included, and would otherwise replace the one
  // set by Add with null.
  T.Owner = this;
  *N = T;
}

TPreOptimumParameter* TPreOptimumParameterList::FindByName(const std::string& Name) const {
  return FindOther(Name, nullptr);
}

// Except is compared by address, so a parameter can look for a namesake of itself; null leaves
// none out.
TPreOptimumParameter* TPreOptimumParameterList::FindOther(
    const std::string& Name, const TPreOptimumParameter* Except) const {
  const std::string L = LowerText(Name);
  for (const auto& P : FItems)
    if (P.get() != Except && LowerText(P->Name) == L) return P.get();
  return nullptr;
}

// For "a.x" the search is for "x". If it finds "a.x" and "b.x", AlsoSet becomes just "b.x".
// Without the parameter's own identifier among the items, AlsoSet is not touched.
void TPreOptimumParameterList::FillAlsoSet(TPreOptimumParameter& Parameter) const {
  std::string Short = Parameter.Name;
  const size_t Dot = Short.rfind('.');
  if (Dot != std::string::npos) Short = Short.substr(Dot + 1);
  const TStrings Items = FindIdentifierInSubsystems(Short);
  bool Own = false;
  for (const std::string& I : Items) Own = Own || IsOwnIdentifierItem(Parameter.Name, I);
  if (!Own || Items.size() < 2) return;
  Parameter.AlsoSet.clear();
  for (const std::string& I : Items)
    if (!IsOwnIdentifierItem(Parameter.Name, I)) Parameter.AlsoSet.push_back(ItemIdentifierName(I));
}

void TPreOptimumParameterList::WritePreParameterLines(TStrings& Strings, int32_t Indent) const {
  for (const auto& P : FItems)
    Strings.push_back(std::string(size_t(Indent), ' ') + "optparam=" + P->ParameterText() + ";");
}

// The length test comes first and keeps the index in range. The blank keeps "a.x" from matching an
// item that begins with "a.xy".
bool IsOwnIdentifierItem(const std::string& Name, const std::string& Item) {
  return Item.size() > Name.size() && Item[Name.size()] == ' ' &&
         LowerText(Item.substr(0, Name.size())) == LowerText(Name);
}

// Without a blank, find gives npos and the whole item is returned.
std::string ItemIdentifierName(const std::string& Item) { return Item.substr(0, Item.find(' ')); }
