/*
 * Cuts list texts into tokens and turns value lists, loops and option selections into key
 * statements, the first two also back again. TListTokens stands on its first token from
 * construction, so a parser checks the current token and then calls Next. The lists change Items
 * or Indices and report through Notify. A loop is a numeric list refilled by Generate from
 * PointCount, First and Last, and those three numbers, not the points, are what its text holds.
 */
#include "multivariant/ModificationWays.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "multivariant/FinishConditions.h"

namespace {

bool NumberChar(char C) {
  return std::isdigit(static_cast<unsigned char>(C)) || C == '.' || C == 'e' || C == 'E' ||
         C == '+' || C == '-';
}

// Indent 2, key "listitems" and the parts 1 and 2.5 give "  listitems=[1, 2.5];". A negative
// indent counts as 0, and no parts give "[]", which ParseValues accepts.
std::string JoinLine(int32_t Indent, const std::string& Key,
                     const std::vector<std::string>& Parts) {
  std::string S(size_t(std::max(Indent, 0)), ' ');
  S += Key + "=[";
  for (size_t i = 0; i < Parts.size(); ++i) S += (i ? ", " : "") + Parts[i];
  return S + "];";
}

}  // namespace

TListTokens::TListTokens(std::string Text) : FText(std::move(Text)) { Next(); }

const TListToken& TListTokens::Next() {
  const std::string& S = FText;
  while (FPos < S.size() && static_cast<unsigned char>(S[FPos]) <= ' ') ++FPos;
  // Past the end of the text the token stays tkEnd with empty text, however often Next is called.
  FCurrent = TListToken{};
  if (FPos >= S.size()) return FCurrent;
  const size_t Start = FPos;
  const char C = S[FPos];
  auto Digit = [&](size_t P) {
    return P < S.size() && std::isdigit(static_cast<unsigned char>(S[P]));
  };
  // A minus belongs to the number only when a digit follows at once: "-5" is one token, while
  // "-.5" starts with the symbol "-". A leading "+" or "." is a symbol too.
  if (Digit(FPos) || (C == '-' && Digit(FPos + 1))) {
    ++FPos;
    while (Digit(FPos)) ++FPos;
    FCurrent.Kind = TListToken::tkInteger;
    // The rest of the run is taken without checking its form. "1E-7" becomes one tkReal, and so
    // does "1-2", which AsNumber refuses because strtod stops at the second sign.
    if (FPos < S.size() && NumberChar(S[FPos])) {
      FCurrent.Kind = TListToken::tkReal;
      while (FPos < S.size() && NumberChar(S[FPos])) ++FPos;
    }
    FCurrent.Text = S.substr(Start, FPos - Start);
  } else if (C == '$' && FPos + 1 < S.size() &&
             std::isxdigit(static_cast<unsigned char>(S[FPos + 1]))) {
    ++FPos;
    while (FPos < S.size() && std::isxdigit(static_cast<unsigned char>(S[FPos]))) ++FPos;
    FCurrent.Kind = TListToken::tkInteger;
    FCurrent.Text = S.substr(Start, FPos - Start);
  } else if (std::isalpha(static_cast<unsigned char>(C)) || C == '_') {
    while (FPos < S.size() && (std::isalnum(static_cast<unsigned char>(S[FPos])) || S[FPos] == '_'))
      ++FPos;
    FCurrent.Kind = TListToken::tkWord;
    FCurrent.Text = S.substr(Start, FPos - Start);
  } else if (C == '\'' || (C == '#' && Digit(FPos + 1))) {
    // Quoted pieces and character codes, one string while they follow on.
    FCurrent.Kind = TListToken::tkString;
    for (;;) {
      if (FPos < S.size() && S[FPos] == '\'') {
        ++FPos;
        for (;;) {
          if (FPos >= S.size()) throw EListParseError("unterminated string");
          if (S[FPos] == '\'') {
            // A doubled quote inside the string stands for one quote: 'it''s' decodes to it's.
            if (FPos + 1 < S.size() && S[FPos + 1] == '\'') {
              FCurrent.Text += '\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          FCurrent.Text += S[FPos++];
        }
      } else if (FPos < S.size() && S[FPos] == '#' && Digit(FPos + 1)) {
        // A decimal character code joins the pieces around it: 'a'#66'c' decodes to aBc.
        ++FPos;
        int Code = 0;
        while (Digit(FPos)) Code = Code * 10 + (S[FPos++] - '0');
        FCurrent.Text += char(Code);
      } else {
        break;
      }
    }
  } else {
    ++FPos;
    FCurrent.Kind = TListToken::tkSymbol;
    FCurrent.Text = std::string(1, C);
  }
  return FCurrent;
}

int32_t TListTokens::AsInteger() const {
  if (FCurrent.Kind != TListToken::tkInteger)
    throw EListConvertError("'" + FCurrent.Text + "' is not a valid integer value");
  const bool Hex = FCurrent.Text[0] == '$';
  // strtoll reports an overflow through errno and does not reset it on success, so an old value
  // would refuse a good number.
  errno = 0;
  char* End = nullptr;
  // The "$" is skipped and the rest read in base 16: $FF gives 255. $FFFFFFFF is 4294967295, above
  // INT32_MAX, and is refused.
  const long long V = std::strtoll(FCurrent.Text.c_str() + (Hex ? 1 : 0), &End, Hex ? 16 : 10);
  if (errno != 0 || *End != 0 || V < INT32_MIN || V > INT32_MAX)
    throw EListConvertError("'" + FCurrent.Text + "' is not a valid integer value");
  return int32_t(V);
}

double TListTokens::AsNumber() const {
  // Integer tokens keep the 32-bit range of AsInteger here too: 3000000000 is refused, while
  // 3000000000.0 is a real and passes.
  if (FCurrent.Kind == TListToken::tkInteger) return AsInteger();
  if (FCurrent.Kind != TListToken::tkReal)
    throw EListConvertError("'" + FCurrent.Text + "' is not a valid floating point value");
  char* End = nullptr;
  const double V = std::strtod(FCurrent.Text.c_str(), &End);
  if (*End != 0 || FCurrent.Text.find_first_of("xXpP") != std::string::npos)
    throw EListConvertError("'" + FCurrent.Text + "' is not a valid floating point value");
  return V;
}

void TListTokens::Expect(char C) const {
  if (!IsSymbol(C))
    throw EListParseError(std::string("'") + C + "' expected but '" + FCurrent.Text + "' found");
}

void TModificationWay::AddValue(bool DoNotify, double) {
  if (DoNotify) Notify();
}
void TModificationWay::Clear() { Notify(); }
void TModificationWay::Delete(int32_t) { Notify(); }
void TModificationWay::Generate(bool) {}

void TNumericalValueList::AddValue(bool DoNotify, double Value) {
  Items.push_back(Value);
  if (DoNotify) Notify();
}

void TNumericalValueList::Clear() {
  Items.clear();
  Notify();
}

void TNumericalValueList::Delete(int32_t I) {
  Items.erase(Items.begin() + I);
  Notify();
}

void TNumericalValueList::WriteTo(std::vector<std::string>& Lines, int32_t Indent) const {
  std::vector<std::string> Parts;
  for (double V : Items) Parts.push_back(GeneralFloatText(V));
  Lines.push_back(JoinLine(Indent, "listitems", Parts));
}

void TNumericalValueList::AssignValues(const TModificationWay& Source) {
  // Source may be this very list: take its values first.
  std::vector<double> V;
  for (int32_t i = 0; i < Source.Count(); ++i) V.push_back(Source.Values(i));
  TNumericalValueList::Clear();
  Items = std::move(V);
}

// "[]" returns true and adds nothing, and a comma before the bracket, as in "[1, 2,]", is
// accepted. Values are appended to what the list already holds.
bool TNumericalValueList::ParseValues(const std::string& Text) {
  TListTokens T(Text);
  T.Expect('[');
  T.Next();
  while (T.IsNumber()) {
    Items.push_back(T.AsNumber());
    T.Next();
    if (T.IsSymbol(']')) break;
    T.Expect(',');
    T.Next();
  }
  return T.IsSymbol(']');
}

void TNumericalValueList::MoveValue(int32_t From, int32_t To) {
  const double V = Items.at(size_t(From));
  Items.erase(Items.begin() + From);
  // Removing From shifts the later values down by one. In a, b, c, d a move from 0 to 2 inserts at
  // 1 and gives b, a, c, d.
  const int32_t At = From < To ? To - 1 : To;
  Items.insert(Items.begin() + std::clamp(At, 0, int32_t(Items.size())), V);
  Notify();
}

void TNumericalValueList::MoveValueTo(bool DoNotify, int32_t From, int32_t To) {
  const double V = Items.at(size_t(From));
  Items.erase(Items.begin() + From);
  // To counts in the list after the removal, so the same move from 0 to 2 gives b, c, a, d here.
  Items.insert(Items.begin() + std::clamp(To, 0, int32_t(Items.size())), V);
  if (DoNotify) Notify();
}

void TLoop::Generate(bool DoNotify) {
  // Clear notifies whatever DoNotify says, so an observer hears of the emptied list in either
  // case.
  Clear();
  if (PointCount <= 0) return;
  const double Step = PointCount > 1 ? (Last - First) / (PointCount - 1) : 0;
  double V = First;
  for (int32_t i = 0; i < PointCount; ++i) {
    // The end point is Last itself, because the repeated addition of Step gathers rounding errors.
    // Five points from 0 to 1 use the step 0.25; a single point is First.
    AddValue(DoNotify, i == PointCount - 1 && PointCount > 1 ? Last : V);
    V += Step;
  }
}

void TLoop::WriteTo(std::vector<std::string>& Lines, int32_t Indent) const {
  Lines.push_back(
      JoinLine(Indent, "loopitems",
               {std::to_string(PointCount), GeneralFloatText(First), GeneralFloatText(Last)}));
}

void TLoop::AssignLoop(const TLoop& Source) {
  PointCount = Source.PointCount;
  First = Source.First;
  Last = Source.Last;
  Generate(true);
}

bool TLoop::ParseLoop(const std::string& Text) {
  TListTokens T(Text);
  T.Expect('[');
  T.Next();
  const int32_t Count = T.AsInteger();
  if (Count > MaxPointCount)
    throw EListConvertError("'" + T.Current().Text + "' is more points than " +
                            std::to_string(MaxPointCount));
  // Set after the limit check, so a refused count leaves the loop as it was. If First or Last then
  // fails to convert, PointCount is already new while Items still hold the old points.
  PointCount = Count;
  T.Next();
  T.Expect(',');
  T.Next();
  First = T.AsNumber();
  T.Next();
  T.Expect(',');
  T.Next();
  Last = T.AsNumber();
  // The points are generated before the bracket is checked, so they stay even when the result is
  // false.
  Generate(false);
  T.Next();
  return T.IsSymbol(']');
}

double TRadioGroupValueList::Values(int32_t I) const {
  const TRadioOption* O = GetOption(I);
  return O ? O->Value : 0;
}

void TRadioGroupValueList::Delete(int32_t I) { Indices.erase(Indices.begin() + I); }

void TRadioGroupValueList::WriteTo(std::vector<std::string>& Lines, int32_t Indent) const {
  std::vector<std::string> Parts;
  // The option indices are written, not the values they select, which come from OnGetOption at the
  // time of use.
  for (int32_t I : Indices) Parts.push_back(std::to_string(I));
  Lines.push_back(JoinLine(Indent, "listitems", Parts));
}

void TRadioGroupValueList::AddIndex(int32_t Index, bool DoNotify) {
  Indices.push_back(Index);
  if (DoNotify) Notify();
}

const TRadioOption* TRadioGroupValueList::GetOption(int32_t I) const {
  if (!OnGetOption || I < 0 || I >= Count()) return nullptr;
  return OnGetOption(const_cast<TRadioGroupValueList*>(this), Indices[size_t(I)]);
}
