/*
 * Implements what conditions share, namely reading and writing their keys and keeping their
 * probabilities, and the two kinds that give an identifier numbers. A key is offered to the most
 * derived class first and climbs to the base, whose refusal means that it is unknown. Values and
 * probabilities are stored apart: change handlers installed by the constructors reset the
 * probabilities to equal shares when the values change, and reading a loop suspends that handler.
 */
#include "multivariant/ConditionItems.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/LangTable.h"
#include "multivariant/FinishConditions.h"
#include "platform/Text.h"

namespace {

constexpr int32_t TextConditionName = 20041;

std::string BlanksConditionItems(int32_t N) { return std::string(size_t(std::max(N, 0)), ' '); }

}  // namespace

// Each end is tested on its own, so a quote at one end only is removed too. The second test for an
// empty text matters for a value of a single quote: after the first removal back() would have
// nothing to look at.
std::string UnquotedValue(const std::string& Value) {
  std::string S = TrimText(Value);
  if (!S.empty() && S.front() == '"') S.erase(0, 1);
  if (!S.empty() && S.back() == '"') S.pop_back();
  return S;
}

void TCustomConditionItem::WriteBaseLines(TStrings& Lines, int32_t Indent) const {
  Lines.push_back(BlanksConditionItems(Indent) + "name=\"" + Name + "\";");
  std::string P = BlanksConditionItems(Indent) + "probabilities=[";
  // Goes through Probability instead of the array, so one number is written per value: four values
  // with an empty array give 0.25 four times, and surplus entries are left out.
  for (int32_t i = 0; i < ValueCount(); ++i)
    P += (i ? ", " : "") + GeneralFloatText(Probability(i));
  Lines.push_back(P + "];");
}

void TCustomConditionItem::WriteTo(TStrings& Lines, int32_t Indent) const {
  WriteBaseLines(Lines, Indent);
}

bool TCustomConditionItem::ReadKey(const std::string& Key, const std::string& Value) {
  if (Key == "name") {
    Name = UnquotedValue(Value);
  } else if (Key == "probabilities") {
    ReadProbabilities(Value);
  } else {
    return false;
  }
  return true;
}

double TCustomConditionItem::Probability(int32_t I) const {
  if (I >= 0 && size_t(I) < Probabilities.size()) return Probabilities[size_t(I)];
  // The share ignores the stored entries: with [0.7] and four values, entry 0 is 0.7 and the other
  // three are 0.25 each.
  const int32_t N = ValueCount();
  return N > 0 ? 1.0 / N : 0;
}

void TCustomConditionItem::SetProbability(int32_t I, double P) {
  if (I < 0) return;
  // The gap is filled with zeros, and these count as set: SetProbability(2, 0.5) on an empty array
  // gives [0, 0, 0.5], after which entry 0 is 0 and no longer the equal share.
  if (size_t(I) >= Probabilities.size()) Probabilities.resize(size_t(I) + 1, 0.0);
  Probabilities[size_t(I)] = P;
}

void TCustomConditionItem::ResetProbabilities() {
  const int32_t N = ValueCount();
  // The array gets exactly one entry per value, so entries of an earlier, longer value list
  // disappear.
  Probabilities.assign(size_t(std::max(N, 0)), N > 0 ? 1.0 / N : 0);
}

void TCustomConditionItem::NormalizeProbabilities() {
  double Sum = 0;
  for (double P : Probabilities) Sum += P;
  // Written as a negation so that a NaN sum also returns here; Sum <= 0 would be false for it and
  // the division would spread the NaN. A sum of 4 turns [1, 3] into [0.25, 0.75].
  if (!(Sum > 0)) return;
  const size_t N = std::min(Probabilities.size(), size_t(std::max(ValueCount(), 0)));
  for (size_t i = 0; i < N; ++i) Probabilities[i] /= Sum;
}

void TCustomConditionItem::ReadProbabilities(const std::string& Text) {
  TNumericalValueList L;
  // Throws before the assignment, so a broken list leaves the old probabilities. Their number is
  // not compared with ValueCount, as the keys with the values may still follow.
  RequireListEnd(L.ParseValues(Text));
  Probabilities = L.Items;
}

void TIdenConditionItem::WriteIdenLines(TStrings& Lines, int32_t Indent) const {
  WriteBaseLines(Lines, Indent);
  Lines.push_back(BlanksConditionItems(Indent) + "idenname=\"" + IdenName + "\";");
}

void TIdenConditionItem::GetModification(ConditionModRec& Rec, int32_t I) const {
  Rec = ConditionModRec{};
  Rec.Kind = 0;
  Rec.Name = strdup(IdenName.c_str());
  Rec.Data.Value = Values(I);
}

// The texts come from strdup, hence free. The kind decides whether Data holds pointers at all: for
// kinds 0 and 3 it holds numbers, which must not reach free. Cleared pointers make a second call
// do nothing.
void FreeConditionModRec(ConditionModRec& Rec) {
  std::free(const_cast<char*>(Rec.Name));
  if (Rec.Kind == 1 || Rec.Kind == 2)
    for (const char*& F : Rec.Data.Files) {
      std::free(const_cast<char*>(F));
      F = nullptr;
    }
  Rec.Name = nullptr;
}

bool TIdenConditionItem::ReadKey(const std::string& Key, const std::string& Value) {
  if (Key == "idenname") {
    IdenName = UnquotedValue(Value);
    return true;
  }
  return TCustomConditionItem::ReadKey(Key, Value);
}

TNumberConditionItem::TNumberConditionItem(TConditionList* AOwner) : TIdenConditionItem(AOwner) {
  // Both handlers capture this, so the item has to stay at its address; the base class rules out
  // copying.
  ValueList.OnChange = [this](TModificationWay*) { ValuesChanged(); };
  Loop.OnChange = [this](TModificationWay*) { ValuesChanged(); };
}

double TNumberConditionItem::Values(int32_t I) const {
  return ValueMode == 1 ? Loop.Values(I) : ValueList.Values(I);
}

std::string TNumberConditionItem::ValueText(int32_t I) const { return GeneralFloatText(Values(I)); }

int32_t TNumberConditionItem::ValueCount() const {
  return ValueMode == 1 ? Loop.Count() : ValueList.Count();
}

void TNumberConditionItem::WriteTo(TStrings& Lines, int32_t Indent) const {
  Lines.push_back(BlanksConditionItems(Indent) + "with number;");
  WriteIdenLines(Lines, Indent + 2);
  // Only the source chosen by ValueMode is written; the other one does not survive saving and
  // loading.
  if (ValueMode == 1)
    Loop.WriteTo(Lines, Indent + 2);
  else
    ValueList.WriteTo(Lines, Indent + 2);
}

bool TNumberConditionItem::ReadKey(const std::string& Key, const std::string& Value) {
  if (Key == "listitems")
    ReadValueList(Value);
  else if (Key == "loopitems")
    ReadLoop(Value);
  else
    return TIdenConditionItem::ReadKey(Key, Value);
  return true;
}

void TNumberConditionItem::ReadValueList(const std::string& Text) {
  // The mode changes only after the text was accepted. If a section has both listitems and
  // loopitems, the later key decides.
  RequireListEnd(ValueList.ParseValues(Text));
  ValueMode = 0;
}

void TNumberConditionItem::ReadLoop(const std::string& Text) {
  // The regeneration of a read loop keeps the probabilities read.
  auto Saved = std::move(Loop.OnChange);
  // A moved-from std::function may still hold its target, so it is emptied explicitly.
  Loop.OnChange = nullptr;
  try {
    RequireListEnd(Loop.ParseLoop(Text));
  } catch (...) {
    // The handler has to return on failure too; otherwise later changes of the loop would no
    // longer reset the probabilities.
    Loop.OnChange = std::move(Saved);
    throw;
  }
  Loop.OnChange = std::move(Saved);
  ValueMode = 1;
}

TRadioGroupConditionItem::TRadioGroupConditionItem(TConditionList* AOwner)
    : TIdenConditionItem(AOwner) {
  // The selection works with indices and fetches names and values through this handler, null for
  // an index without an option. The pointer leads into a vector and holds only until an option is
  // added.
  Selection.OnGetOption = [this](TRadioGroupValueList*, int32_t I) -> const TRadioOption* {
    return I >= 0 && size_t(I) < NamedValueList.size() ? &NamedValueList[size_t(I)] : nullptr;
  };
  Selection.OnChange = [this](TModificationWay*) { ValuesChanged(); };
}

double TRadioGroupConditionItem::Values(int32_t I) const { return Selection.Values(I); }

std::string TRadioGroupConditionItem::ValueText(int32_t I) const {
  const TRadioOption* O = Selection.GetOption(I);
  if (!O) return std::string();
  return O->Name + " [" + GeneralFloatText(O->Value) + "]";
}

void TRadioGroupConditionItem::WriteTo(TStrings& Lines, int32_t Indent) const {
  Lines.push_back(BlanksConditionItems(Indent) + "with radio;");
  WriteIdenLines(Lines, Indent + 2);
  // Options are written whether selected or not. Reading appends them in the order of the text,
  // which keeps the selection's indices on the same options.
  for (const TRadioOption& O : NamedValueList)
    Lines.push_back(BlanksConditionItems(Indent + 2) + "radioitem=[\"" + O.Name + "\", " +
                    GeneralFloatText(O.Value) + "];");
  Selection.WriteTo(Lines, Indent + 2);
}

bool TRadioGroupConditionItem::ReadKey(const std::string& Key, const std::string& Value) {
  if (Key == "radioitem")
    ReadNamedValue(Value);
  else if (Key == "listitems")
    ReadIndexList(Value);
  else
    return TIdenConditionItem::ReadKey(Key, Value);
  return true;
}

TRadioOption& TRadioGroupConditionItem::AddNamedValue() {
  const int32_t N = NamedValueCount() + 1;
  NamedValueList.push_back({LoadString(TextConditionName) + std::to_string(N), double(N)});
  // The reference is good until the next addition, which may move the vector's elements.
  return NamedValueList.back();
}

// The text is checked completely before an option is added, so one that throws leaves the list as
// it was. From ["Low", 2.5] the brackets go first, then the name Low up to the second quote, then
// the comma, and 2.5 is left for the conversion.
void TRadioGroupConditionItem::ReadNamedValue(const std::string& Text) {
  std::string S = TrimText(Text);
  if (S.size() < 2 || S.front() != '[' || S.back() != ']')
    throw EListParseError("radio item: [\"name\", value] expected");
  S = TrimText(S.substr(1, S.size() - 2));
  if (S.empty() || S.front() != '"') throw EListParseError("radio item: quoted name expected");
  S.erase(0, 1);
  const size_t Q = S.find('"');
  if (Q == std::string::npos) throw EListParseError("radio item: closing quote expected");
  std::string Name = FirstCharacters(TrimText(S.substr(0, Q)), 255);
  S = TrimText(S.substr(Q + 1));
  if (S.empty() || S.front() != ',') throw EListParseError("radio item: ',' expected");
  S = TrimText(S.substr(1));
  char* End = nullptr;
  const double V = std::strtod(S.c_str(), &End);
  // strtod also accepts hexadecimal numbers, inf and nan, whose spellings contain these letters
  // while decimal numbers do not. The test of End refuses trailing text as in "2.5 m"; an empty
  // text needs its own test, since it would end at once and pass as 0.
  if (S.empty() || *End != 0 || S.find_first_of("xXpPnN") != std::string::npos)
    throw EListConvertError("'" + S + "' is not a valid floating point value");
  TRadioOption& O = AddNamedValue();
  O.Name = Name;
  O.Value = V;
}

void TRadioGroupConditionItem::ReadIndexList(const std::string& Text) {
  TListTokens T(Text);
  T.Expect('[');
  T.Next();
  // Nothing is cleared first, so a second listitems key adds to the selection. The loop also stops
  // at a token that is no integer, which the check after it refuses unless it is the closing
  // bracket.
  while (T.Current().Kind == TListToken::tkInteger) {
    Selection.AddIndex(T.AsInteger(), false);
    T.Next();
    if (T.IsSymbol(']')) break;
    T.Expect(',');
    T.Next();
  }
  RequireListEnd(T.IsSymbol(']'));
  ValueMode = 0;
}
