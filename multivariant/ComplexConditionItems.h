// Complex condition items of a railway vehicle model: sets of wheel and
// rail profiles ("with rwprofiles;"), sets of track irregularities ("with
// rwtrackprofiles;") and track types ("with rwtracktypes;"). Their values
// are named; applying one changes the track of the open railway model.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "multivariant/ConditionItems.h"

class TCustomComplexConditionItem : public TCustomConditionItem {
 public:
  std::vector<std::string> ValueNames;
  int32_t StringsPerValue = 0;
  // What the last ApplyValue applied; empty until then.
  std::string AppliedText;

  explicit TCustomComplexConditionItem(TConditionList* AOwner);
  // Complex values have no number; 0 for any value.
  double Values(int32_t I) const override;
  std::string ValueText(int32_t I) const override;
  int32_t ValueCount() const override { return int32_t(ValueNames.size()); }
  // Changes whenever the content of value I changes.
  virtual int32_t ValueChecksum(int32_t I) const;
  // Applies value I to the open railway model; nothing at all in a model
  // without railway vehicle.
  virtual void ApplyValue(int32_t I) = 0;
};

// A number of a track type as written and shown: six significant digits,
// an exponent of at least three digits where one is needed.
std::string TrackNumberText(double X);

// ValueChecksum of value I of a complex condition; 0 for any other item.
int32_t ValueChecksumOf(const TCustomConditionItem& Item, int32_t I);

// A value name or a file name with a single quote cannot be written into a
// template (the writer encloses them in single quotes as they are).
bool IsQuotableText(const std::string& S);

class TStringGroupConditionItem : public TCustomComplexConditionItem {
 public:
  std::vector<std::vector<std::string>> ValueStrings;

  using TCustomComplexConditionItem::TCustomComplexConditionItem;
  // Appends Name with a row of StringsPerValue strings taken from the front
  // of Strings (missing ones empty) and resets the probabilities. False,
  // with nothing added, when a text holds a single quote.
  virtual bool AddValue(const std::string& Name, const std::vector<std::string>& Strings);
  void DeleteValue(int32_t I);
  // "['name', 'file', ...]": the name and at most StringsPerValue strings;
  // EListParseError for another form or surplus strings.
  void ReadSet(const std::string& Text);
  int32_t ValueChecksum(int32_t I) const override;
  bool ReadKey(const std::string& Key, const std::string& Value) override;
  void WriteTo(TStrings& Lines, int32_t Indent) const override;

 protected:
  // Name, ": ", the value name and its strings in brackets.
  std::string RowText(int32_t I) const;
  // Kind K with the value name and the row's strings in the order Order.
  void FillFileRecord(ConditionModRec& Rec, int32_t I, int32_t K,
                      const std::array<int32_t, 4>& Order) const;
};

// Wheel and rail profiles: left wheel, right wheel (.wpf), left rail, right
// rail (.rpf).
class TProfileConditionItem : public TStringGroupConditionItem {
 public:
  explicit TProfileConditionItem(TConditionList* AOwner);
  void GetModification(ConditionModRec& Rec, int32_t I) const override;
  // Loads the value's rail profiles into the track; its wheel profiles
  // reach the model only through the modification record.
  void ApplyValue(int32_t I) override;
  void WriteTo(TStrings& Lines, int32_t Indent) const override;
};

// Track irregularities (.way): left Z, right Z, left Y, right Y.
class TTrackProfileConditionItem : public TStringGroupConditionItem {
 public:
  explicit TTrackProfileConditionItem(TConditionList* AOwner);
  void GetModification(ConditionModRec& Rec, int32_t I) const override;
  // Loads the four irregularities and makes the track rough.
  void ApplyValue(int32_t I) override;
  void WriteTo(TStrings& Lines, int32_t Indent) const override;
};

// One track type: Kind 0 straight, 1 curve, 2 S-curve, and the numbers L0,
// P11, S1, R1, H1, P12 of the (first) curve and L, P21, S2, R2, H2, P22 of
// the second curve of an S-curve.
class TTrackItem {
 public:
  static constexpr std::array<float, 12> Defaults = {10, 50, 200, 300, 0.09f, 60,
                                                     10, 50, 200, 300, 0.09f, 60};
  uint8_t Kind = 0;
  std::array<float, 12> Numbers = Defaults;

  // The sum of the twelve numbers rounded to an integer (halves to even).
  int32_t Checksum() const;
  // The kind, then the six numbers of a curve or the twelve of an S-curve.
  std::string ToText() const;
};

class TTrackTypeConditionItem : public TCustomComplexConditionItem {
 public:
  explicit TTrackTypeConditionItem(TConditionList* AOwner);
  int32_t TrackCount() const { return int32_t(FTracks.size()); }
  TTrackItem& Tracks(int32_t I) const { return *FTracks.at(size_t(I)); }
  // Appends the track (owned from now on) under Name and resets the
  // probabilities; false, with nothing added, for a name with a single quote.
  bool AddTrackType(const std::string& Name, std::unique_ptr<TTrackItem> Item);
  void DeleteValue(int32_t I);
  // "['name', kind, numbers...]"; EListParseError for another form.
  void ReadTrack(const std::string& Text);
  int32_t ValueChecksum(int32_t I) const override;
  void GetModification(ConditionModRec& Rec, int32_t I) const override;
  // Sets the track's curve flags and its twelve curve keys.
  void ApplyValue(int32_t I) override;
  bool ReadKey(const std::string& Key, const std::string& Value) override;
  void WriteTo(TStrings& Lines, int32_t Indent) const override;

 private:
  std::vector<std::unique_ptr<TTrackItem>> FTracks;
};
