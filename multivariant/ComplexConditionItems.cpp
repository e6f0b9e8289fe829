/*
 * Implements the conditions whose values are named sets instead of numbers: rows of file names and
 * descriptions of a track. Section text arrives through ReadKey, which parses one list per value
 * and appends it; WriteTo writes the same keys back, GetModification copies a value into a record,
 * and ApplyValue puts it into the open track. Names, contents and probabilities are parallel
 * arrays joined by the value index, so adding or deleting a value has to change them together.
 */
#include "multivariant/ComplexConditionItems.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "elementbase/MessageLog.h"
#include "model/PathCoordinate.h"
#include "railway/RailVehicle.h"

namespace {

// A negative N counts as 0; converted to size_t as it is, it would ask for an enormous string.
std::string Blanks(int32_t N) { return std::string(size_t(std::max(N, 0)), ' '); }

std::string Quoted(const std::string& S) { return "'" + S + "'"; }

// The open model is a railway vehicle with its track.
bool RailwayModelOpen() { return IsRailwayModel && RailVehicle && RailTrack; }

}  // namespace

// The cast lets a caller pass any item of a condition list. A result of 0 does not prove an
// identifier condition, since a row of empty strings also sums to 0.
int32_t ValueChecksumOf(const TCustomConditionItem& Item, int32_t I) {
  const auto* C = dynamic_cast<const TCustomComplexConditionItem*>(&Item);
  return C ? C->ValueChecksum(I) : 0;
}

// printf writes at least two exponent digits, so the exponent is cut off and padded: 1234567
// prints as 1.23457E+06 and becomes 1.23457E+006. E + 2 steps over the letter and the sign, which
// printf writes for plus as well. Numbers without an exponent, such as 0.09, return unchanged.
std::string TrackNumberText(double X) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.6G", X);
  std::string S = Buf;
  const size_t E = S.find('E');
  if (E == std::string::npos) return S;
  std::string Exp = S.substr(E + 2);
  if (Exp.size() < 3) Exp.insert(0, 3 - Exp.size(), '0');
  return S.substr(0, E + 2) + Exp;
}

bool IsQuotableText(const std::string& S) { return S.find('\'') == std::string::npos; }

// ---------------------------------------------------------------------------

TCustomComplexConditionItem::TCustomComplexConditionItem(TConditionList* AOwner)
    : TCustomConditionItem(AOwner) {
  IsIdentifierCondition = false;
}

double TCustomComplexConditionItem::Values(int32_t) const { return 0; }

std::string TCustomComplexConditionItem::ValueText(int32_t I) const {
  return I >= 0 && I < ValueCount() ? ValueNames[size_t(I)] : std::string();
}

int32_t TCustomComplexConditionItem::ValueChecksum(int32_t) const { return 0; }

// ---------------------------------------------------------------------------

bool TStringGroupConditionItem::AddValue(const std::string& Name,
                                         const std::vector<std::string>& Strings) {
  // The row gets its full width first: with StringsPerValue 4, three strings leave the fourth
  // empty and a fifth is ignored. The quote check comes before either array grows, so a refusal
  // leaves names and rows in step.
  std::vector<std::string> Row(static_cast<size_t>(StringsPerValue));
  for (size_t i = 0; i < Row.size() && i < Strings.size(); ++i) Row[i] = Strings[i];
  if (!IsQuotableText(Name) || !std::all_of(Row.begin(), Row.end(), IsQuotableText)) return false;
  ValueNames.push_back(Name);
  ValueStrings.push_back(std::move(Row));
  // Has to follow the push_back calls, because the equal share is computed from ValueNames: a
  // third value turns two shares of 1/2 into three of 1/3.
  ResetProbabilities();
  return true;
}

// The same index leaves both arrays, and the remaining values return to equal shares, so
// probabilities set earlier are lost.
void TStringGroupConditionItem::DeleteValue(int32_t I) {
  if (I < 0 || I >= ValueCount()) return;
  ValueNames.erase(ValueNames.begin() + I);
  ValueStrings.erase(ValueStrings.begin() + I);
  ResetProbabilities();
}

void TStringGroupConditionItem::ReadSet(const std::string& Text) {
  TListTokens T(Text);
  T.Expect('[');
  T.Next();
  std::vector<std::string> Texts;
  // The loop ends at the closing bracket or at a token that is no string; the check after it tells
  // the two apart. An empty list passes and gives a value with an empty name and empty strings.
  while (T.Current().Kind == TListToken::tkString) {
    Texts.push_back(T.Current().Text);
    T.Next();
    if (T.IsSymbol(']')) break;
    T.Expect(',');
    T.Next();
  }
  RequireListEnd(T.IsSymbol(']'));
  // The name and one row: surplus strings would belong to no file.
  if (Texts.size() > size_t(StringsPerValue) + 1)
    throw EListParseError("set: more than " + std::to_string(StringsPerValue) + " strings");
  const std::string ValueName = Texts.empty() ? std::string() : Texts.front();
  if (!Texts.empty()) Texts.erase(Texts.begin());
  // The probabilities of a section are those its "probabilities" key gave.
  const std::vector<double> Read = Probabilities;
  // AddValue replaces the probabilities by equal shares, hence the copy before and the restoring
  // after it. With probabilities=[0.2, 0.8] ahead of two set keys, both numbers survive, whatever
  // the order of the keys.
  AddValue(ValueName, Texts);
  Probabilities = Read;
}

int32_t TStringGroupConditionItem::ValueChecksum(int32_t I) const {
  if (I < 0 || I >= ValueCount()) return 0;
  int32_t Sum = 0;
  // The value name is not part of the sum. Bytes count as unsigned, so the result does not depend
  // on the signedness of char: "ab" gives 97 + 98 = 195, and a byte 0xE4 adds 228.
  for (const std::string& S : ValueStrings[size_t(I)])
    for (char C : S) Sum += static_cast<unsigned char>(C);
  return Sum;
}

bool TStringGroupConditionItem::ReadKey(const std::string& Key, const std::string& Value) {
  if (Key != "set") return TCustomComplexConditionItem::ReadKey(Key, Value);
  ReadSet(Value);
  return true;
}

void TStringGroupConditionItem::WriteTo(TStrings& Lines, int32_t Indent) const {
  // The derived classes write their "with" line at their own indent and pass two more, so for an
  // indent of 0 the keys stand at column 4.
  WriteBaseLines(Lines, Indent + 2);
  for (int32_t i = 0; i < ValueCount(); ++i) {
    std::string S = Blanks(Indent + 2) + "set=[" + Quoted(ValueNames[size_t(i)]);
    for (const std::string& F : ValueStrings[size_t(i)]) S += ", " + Quoted(F);
    Lines.push_back(S + "];");
  }
}

// The index is not checked here; both ApplyValue methods that call this test it first. A condition
// Wear with the value new gives "Wear: new [a; b; c; d]".
std::string TStringGroupConditionItem::RowText(int32_t I) const {
  std::string S = Name + ": " + ValueNames[size_t(I)] + " [";
  const auto& Row = ValueStrings[size_t(I)];
  for (size_t k = 0; k < Row.size(); ++k) S += (k ? "; " : "") + Row[k];
  return S + "]";
}

void TStringGroupConditionItem::FillFileRecord(ConditionModRec& Rec, int32_t I, int32_t K,
                                               const std::array<int32_t, 4>& Order) const {
  // Overwrites the record without freeing its texts, so a record used before has to go through
  // FreeConditionModRec first.
  Rec = ConditionModRec{};
  Rec.Kind = K;
  Rec.Name = strdup(ValueNames.at(size_t(I)).c_str());
  const auto& Row = ValueStrings.at(size_t(I));
  // Order[k] is the position in the row that goes to Files[k]. A position beyond the row still
  // gets its own copy of an empty string, so the four entries can be freed alike.
  for (size_t k = 0; k < 4; ++k) {
    const size_t From = size_t(Order[k]);
    Rec.Data.Files[k] = strdup(From < Row.size() ? Row[From].c_str() : "");
  }
}

// ---------------------------------------------------------------------------

TProfileConditionItem::TProfileConditionItem(TConditionList* AOwner)
    : TStringGroupConditionItem(AOwner) {
  // ApplyValue indexes the row up to 3 without a check, so the width must not drop below 4.
  StringsPerValue = 4;
}

void TProfileConditionItem::GetModification(ConditionModRec& Rec, int32_t I) const {
  // Left rail, right rail, left wheel, right wheel.
  FillFileRecord(Rec, I, 1, {2, 3, 0, 1});
}

void TProfileConditionItem::ApplyValue(int32_t I) {
  if (!RailwayModelOpen() || I < 0 || I >= ValueCount()) return;
  LoggedMessageDlg("Please correct conditions for wheel profiles (unit mvcConditionLib)", mtCustom,
                   TMsgDlgButtons{mbOK});
  const auto& Row = ValueStrings[size_t(I)];
  RailTrack->RailProfileLeft.LoadFromFile(Row[2]);
  RailTrack->RailProfileRight.LoadFromFile(Row[3]);
  AppliedText = RowText(I);
}

void TProfileConditionItem::WriteTo(TStrings& Lines, int32_t Indent) const {
  Lines.push_back(Blanks(Indent) + "with rwprofiles;");
  TStringGroupConditionItem::WriteTo(Lines, Indent + 2);
}

TTrackProfileConditionItem::TTrackProfileConditionItem(TConditionList* AOwner)
    : TStringGroupConditionItem(AOwner) {
  StringsPerValue = 4;
}

void TTrackProfileConditionItem::GetModification(ConditionModRec& Rec, int32_t I) const {
  // Left Z, left Y, right Z, right Y.
  FillFileRecord(Rec, I, 2, {0, 2, 1, 3});
}

void TTrackProfileConditionItem::ApplyValue(int32_t I) {
  // When nothing is applied, AppliedText keeps the text of the value applied before.
  if (!RailwayModelOpen() || I < 0 || I >= ValueCount()) return;
  // The row's order is the track's numbering: left Z, right Z, left Y, right Y.
  const auto& Row = ValueStrings[size_t(I)];
  for (int32_t n = 0; n < 4; ++n) RailTrack->LoadIrregularity(Row[size_t(n)], n);
  EvenTrack = false;
  AppliedText = RowText(I);
}

void TTrackProfileConditionItem::WriteTo(TStrings& Lines, int32_t Indent) const {
  Lines.push_back(Blanks(Indent) + "with rwtrackprofiles;");
  TStringGroupConditionItem::WriteTo(Lines, Indent + 2);
}

// ---------------------------------------------------------------------------

int32_t TTrackItem::Checksum() const {
  // Sums the twelve numbers for every kind, also those ToText leaves out. The defaults give 2 *
  // 620.09 = 1240.18, thus 1240.
  long double Sum = 0;
  for (float X : Numbers) Sum += X;
  // The default rounding mode rounds halves to even.
  return int32_t(std::nearbyintl(Sum));
}

// A straight track is just "0", a curve with default numbers "1, 10, 50, 200, 300, 0.09, 60".
// Numbers left out here come back as defaults, because ReadTrack starts from a new item.
std::string TTrackItem::ToText() const {
  std::string S = std::to_string(int32_t(Kind));
  const size_t N = Kind == 1 ? 6 : Kind == 2 ? 12 : 0;
  for (size_t i = 0; i < N; ++i) S += ", " + TrackNumberText(double(Numbers[i]));
  return S;
}

TTrackTypeConditionItem::TTrackTypeConditionItem(TConditionList* AOwner)
    : TCustomComplexConditionItem(AOwner) {}

bool TTrackTypeConditionItem::AddTrackType(const std::string& AName,
                                           std::unique_ptr<TTrackItem> Item) {
  // The track was passed by value, so a refused one is destroyed on return and the caller does not
  // get it back.
  if (!Item || !IsQuotableText(AName)) return false;
  FTracks.push_back(std::move(Item));
  ValueNames.push_back(AName);
  ResetProbabilities();
  return true;
}

void TTrackTypeConditionItem::DeleteValue(int32_t I) {
  if (I < 0 || I >= ValueCount()) return;
  ValueNames.erase(ValueNames.begin() + I);
  FTracks.erase(FTracks.begin() + I);
  ResetProbabilities();
}

void TTrackTypeConditionItem::ReadTrack(const std::string& Text) {
  auto Item = std::make_unique<TTrackItem>();
  std::string ValueName;
  TListTokens T(Text);
  T.Expect('[');
  T.Next();
  if (T.Current().Kind == TListToken::tkString) {
    ValueName = T.Current().Text;
    T.Next();
    T.Expect(',');
    T.Next();
    // n counts the numbers read: 0 is the kind, 1 to 12 fill Numbers[0] to Numbers[11], and later
    // ones are parsed but dropped. Numbers the list lacks keep their defaults.
    for (int32_t n = 0; T.IsNumber(); ++n) {
      const double V = T.AsNumber();
      if (n == 0)
        Item->Kind = uint8_t(std::lround(V));
      else if (n <= 12)
        Item->Numbers[size_t(n - 1)] = float(V);
      T.Next();
      if (T.IsSymbol(']')) break;
      T.Expect(',');
      T.Next();
    }
    RequireListEnd(T.IsSymbol(']'));
  }
  const std::vector<double> Read = Probabilities;
  // Resets the probabilities just as AddValue does, so those read are saved and restored around
  // it.
  AddTrackType(ValueName, std::move(Item));
  Probabilities = Read;
}

int32_t TTrackTypeConditionItem::ValueChecksum(int32_t I) const {
  return I >= 0 && I < TrackCount() ? Tracks(I).Checksum() : 0;
}

void TTrackTypeConditionItem::GetModification(ConditionModRec& Rec, int32_t I) const {
  Rec = ConditionModRec{};
  // FreeConditionModRec frees file texts for kinds 1 and 2 only; here Data holds numbers, so the
  // kind must stay outside that pair.
  Rec.Kind = 3;
  Rec.Name = strdup(ValueNames.at(size_t(I)).c_str());
  const TTrackItem& T = Tracks(I);
  Rec.Data.Track.TrackKind = T.Kind;
  for (size_t k = 0; k < 12; ++k) Rec.Data.Track.Numbers[k] = double(T.Numbers[k]);
}

void TTrackTypeConditionItem::ApplyValue(int32_t I) {
  if (!RailwayModelOpen() || I < 0 || I >= TrackCount()) return;
  const TTrackItem& It = Tracks(I);
  TRWTrack& T = *RailTrack;
  // Kind 0 clears both flags, 1 sets only the curve flag, 2 sets both; flags of a value applied
  // earlier therefore do not linger.
  CurvedTrack = It.Kind != 0;
  T.SCurve = It.Kind == 2;
  // The pointers follow the order of Numbers, so Numbers[3] goes to R1 and Numbers[9] to R2;
  // changing one order alone would mix up the keys. Twelve keys are written even for a straight
  // track, so none keeps an older number.
  double* const Keys[12] = {&T.L0, &T.P11, &T.S1, &T.R1, &T.H1, &T.P12,
                            &T.L,  &T.P21, &T.S2, &T.R2, &T.H2, &T.P22};
  for (size_t k = 0; k < 12; ++k) *Keys[k] = double(It.Numbers[k]);
  AppliedText = Name + ": " + ValueNames[size_t(I)];
}

bool TTrackTypeConditionItem::ReadKey(const std::string& Key, const std::string& Value) {
  if (Key != "track") return TCustomComplexConditionItem::ReadKey(Key, Value);
  ReadTrack(Value);
  return true;
}

void TTrackTypeConditionItem::WriteTo(TStrings& Lines, int32_t Indent) const {
  Lines.push_back(Blanks(Indent) + "with rwtracktypes;");
  WriteBaseLines(Lines, Indent + 2);
  for (int32_t i = 0; i < TrackCount(); ++i)
    Lines.push_back(Blanks(Indent + 2) + "track=['" + ValueNames[size_t(i)] + "', " +
                    Tracks(i).ToText() + "];");
}
