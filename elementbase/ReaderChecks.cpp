#include "elementbase/ReaderChecks.h"

#include <charconv>
#include <cmath>

#include "elementbase/BasicElement.h"
#include "elementbase/MessageLog.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ProductSum.h"
#include "foundation/Translator.h"
#include "platform/Text.h"

namespace {

// A local name that no expression can use, for the unused places of the chain.
constexpr const char* UnusedLocal = "#";

// The message of a sum-of-products failure, through the logged box so that a
// batch run keeps it.
void ShowProductSumError(int32_t Code, const std::string& Name) {
  std::string Msg = Code >= 1 && Code <= 8 ? FormatText(LoadString(211 + Code), {Name}) : "Error";
  LoggedMessageDlg(Msg, mtError, TMsgDlgButtons{mbOK});
}

TIdentifierList* IdentifiersOf(TBasicElement* Model) {
  return Model != nullptr ? Model->GetIdentifierList() : nullptr;
}

constexpr int32_t TextNotFinite = 92602;

bool IsNameChar(char C) { return IsAsciiLetter(C) || IsAsciiDigit(C) || C == '_'; }

}  // namespace

bool HasNonFiniteNumber(std::string_view S, const TIdentifierList* Names) {
  for (size_t I = 0; I < S.size();) {
    const char C = S[I];
    if (IsAsciiLetter(C) || C == '_') {
      size_t E = I;
      while (E < S.size() && IsNameChar(S[E])) ++E;
      const std::string Name = LowerText(S.substr(I, E - I));
      if ((Name == "inf" || Name == "infinity" || Name == "nan") &&
          (Names == nullptr || Names->FindByName(std::string(S.substr(I, E - I))) == nullptr))
        return true;
      I = E;
      continue;
    }
    if (IsAsciiDigit(C) || (C == '.' && I + 1 < S.size() && IsAsciiDigit(S[I + 1]))) {
      // A literal: digits, a point, digits, an exponent.
      size_t E = I;
      while (E < S.size() && (IsAsciiDigit(S[E]) || S[E] == '.')) ++E;
      bool NegativeExponent = false;
      if (E < S.size() && (S[E] == 'e' || S[E] == 'E')) {
        size_t X = E + 1;
        if (X < S.size() && (S[X] == '+' || S[X] == '-')) NegativeExponent = S[X++] == '-';
        if (X < S.size() && IsAsciiDigit(S[X])) {
          while (X < S.size() && IsAsciiDigit(S[X])) ++X;
          E = X;
        }
      }
      double V = 0;
      const auto R = std::from_chars(S.data() + I, S.data() + E, V);
      // Out of range with a non-negative exponent is too large; with a
      // negative one it is a number too small, which reads as 0.
      if (R.ec == std::errc::result_out_of_range && !NegativeExponent) return true;
      if (R.ec == std::errc() && !std::isfinite(V)) return true;
      I = E;
      while (I < S.size() && IsNameChar(S[I])) ++I;  // "1e5x" is not a name "e5x"
      continue;
    }
    ++I;
  }
  return false;
}

bool CheckExpression(const std::string& Text, int32_t Kind, TBasicElement* Model, bool ShowErrors,
                     int32_t& ErrPos) {
  const std::string S = TrimText(Text);
  ProductSumCheck = TProductSumCheck{};

  if (HasNonFiniteNumber(S, IdentifiersOf(Model))) {
    // Refused whatever the kind, and before the translator could make a
    // name of it.
    if (ShowErrors)
      LoggedMessageDlg(FormatText(LoadString(TextNotFinite), {S}), mtError, TMsgDlgButtons{mbOK});
    ProductSumCheck.Code = 1;
    return false;
  }

  if (Kind == ExprKind::PlainNumber) {
    int32_t Err = 0;
    ReadFloat(S, Err);
    if (S.empty() || Err == 0) return true;
    if (ShowErrors)
      LoggedMessageDlg(FormatText(LoadString(286), {S}), mtError, TMsgDlgButtons{mbYes});
    ProductSumCheck.Code = 1;
    return false;
  }

  if (Kind == ExprKind::IdentifiersOnly) {
    CheckProductSum(IdentifiersOf(Model), S);
    if (ProductSumCheck.Code == 0) return true;
    ShowProductSumError(ProductSumCheck.Code, ProductSumCheck.Text);
    ErrPos = ProductSumCheck.Position;
    return false;
  }

  // The free variables of the kind, with their test values, as a chain of three.
  struct TFreeVariables {
    const char* Names[3];
    double Values[3];
  };
  static const TFreeVariables None{{UnusedLocal, UnusedLocal, UnusedLocal}, {0, 0, 0}};
  static const TFreeVariables ByKind[] = {
      None,
      {{"t", UnusedLocal, UnusedLocal}, {1.23456789e-10, 0, 0}},
      {{"x", "v", "t"}, {1.23456789e-10, 9.87654321e-10, 9.87654321e-10}},
      {{"p1", "p2", UnusedLocal}, {1.23456789e-10, 9.87654321e-10, 0}},
      {{"p", UnusedLocal, UnusedLocal}, {1.23456789e-10, 0, 0}},
  };
  const TFreeVariables& Free = Kind >= 1 && Kind <= 4 ? ByKind[Kind] : None;
  TTranslatorLocal L3{std::string(Free.Names[2]), Free.Values[2], false, nullptr};
  TTranslatorLocal L2{std::string(Free.Names[1]), Free.Values[1], false, &L3};
  TTranslatorLocal L1{std::string(Free.Names[0]), Free.Values[0], false, &L2};

  TExprError Err;
  if (!S.empty() && CheckExpressionSyntax(S, Err)) {
    std::string Copy = S;
    try {
      TranslateExpression(IdentifiersOf(Model), Copy, &L1, Err, true);
    } catch (...) {
      // The translator reports through Err; nothing may escape a reader.
    }
  }
  if (Err.Code != 0 && Err.Code != -1 && ShowErrors) {
    LoggedMessageDlg(FormatText(LoadString(296), {S}) + TranslationErrorText(Err.Code), mtError,
                     TMsgDlgButtons{mbYes});
    ProductSumCheck.Code = 1;
    ErrPos = Err.Position;
    return false;
  }
  return true;
}

void ReadCheckedText(TBasicElement* Model, const std::string& S, int32_t& Err, std::string& Dest,
                     bool FullCheck) {
  if (HasNonFiniteNumber(S, IdentifiersOf(Model))) {
    Err = 1;  // not a number the model can compute with
    Dest = S;
    return;
  }
  if (Model != nullptr) {
    if (FullCheck) {
      int32_t Pos = 0;
      CheckExpression(S, ExprKind::General, Model, false, Pos);
    } else {
      ProductSumCheck = TProductSumCheck{};
      CheckProductSum(IdentifiersOf(Model), S);
    }
    if (ProductSumCheck.Code != 0) Err = ProductSumCheck.Code;
  }
  Dest = S;
}

void ReadIdentifierName(const std::string& S, TReadUtilRec& Rec, std::string& Dest) {
  Dest = S;
  int32_t BadPos = 0;
  if (!IsIdentifier(S, BadPos)) Rec.ErrorCode = 14;
}
