// External condition items: a circumstance of an experiment with its
// values and their probabilities. The identifier conditions give an
// identifier numeric values ("with number;") or named values ("with
// radio;"); the condition list owns its items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "modellib/VxLibIface.h"
#include "multivariant/ModificationWays.h"

class TConditionList;

class TCustomConditionItem {
 public:
  std::string Name;
  bool IsIdentifierCondition = true;
  uint8_t ItemKind = 0;
  TConditionList* Owner = nullptr;
  std::vector<double> Probabilities;

  explicit TCustomConditionItem(TConditionList* AOwner) : Owner(AOwner) {}
  virtual ~TCustomConditionItem() = default;
  TCustomConditionItem(const TCustomConditionItem&) = delete;
  TCustomConditionItem& operator=(const TCustomConditionItem&) = delete;

  virtual std::string GetName() const { return Name; }
  virtual double Values(int32_t I) const = 0;
  virtual std::string ValueText(int32_t I) const = 0;
  virtual int32_t ValueCount() const = 0;
  // Fills the modification record of value I (its texts are new copies,
  // freed by FreeConditionModRec).
  virtual void GetModification(ConditionModRec& Rec, int32_t I) const = 0;
  // Appends the item's section.
  virtual void WriteTo(TStrings& Lines, int32_t Indent) const;
  // Takes one key statement of the item's section; false for a key the item
  // does not know. A list text that breaks its form throws EList*.
  virtual bool ReadKey(const std::string& Key, const std::string& Value);

  // Entry I of the probabilities; an entry the array lacks is the equal
  // share 1 / ValueCount (0 without values).
  double Probability(int32_t I) const;
  void SetProbability(int32_t I, double P);
  void ResetProbabilities();
  // Scales the probabilities to a sum of 1; a sum of 0 or less leaves them.
  void NormalizeProbabilities();
  void ValuesChanged() { ResetProbabilities(); }
  // Reads "[p0, p1, ...]" into the probabilities.
  void ReadProbabilities(const std::string& Text);

 protected:
  void WriteBaseLines(TStrings& Lines, int32_t Indent) const;
};

class TIdenConditionItem : public TCustomConditionItem {
 public:
  std::string IdenName;
  uint8_t ValueMode = 0;  // 0 value list, 1 loop

  using TCustomConditionItem::TCustomConditionItem;
  // Kind 0: a copy of IdenName and the value.
  void GetModification(ConditionModRec& Rec, int32_t I) const override;
  bool ReadKey(const std::string& Key, const std::string& Value) override;

 protected:
  void WriteIdenLines(TStrings& Lines, int32_t Indent) const;
};

class TNumberConditionItem : public TIdenConditionItem {
 public:
  TNumericalValueList ValueList;
  TLoop Loop;

  explicit TNumberConditionItem(TConditionList* AOwner);
  double Values(int32_t I) const override;
  std::string ValueText(int32_t I) const override;
  int32_t ValueCount() const override;
  void WriteTo(TStrings& Lines, int32_t Indent) const override;
  bool ReadKey(const std::string& Key, const std::string& Value) override;
  void ReadValueList(const std::string& Text);
  void ReadLoop(const std::string& Text);
};

class TRadioGroupConditionItem : public TIdenConditionItem {
 public:
  std::vector<TRadioOption> NamedValueList;
  TRadioGroupValueList Selection;

  explicit TRadioGroupConditionItem(TConditionList* AOwner);
  double Values(int32_t I) const override;
  std::string ValueText(int32_t I) const override;
  int32_t ValueCount() const override { return Selection.Count(); }
  void WriteTo(TStrings& Lines, int32_t Indent) const override;
  bool ReadKey(const std::string& Key, const std::string& Value) override;

  // A new named value: the default condition name with the number of named
  // values, valued by that number.
  TRadioOption& AddNamedValue();
  int32_t NamedValueCount() const { return int32_t(NamedValueList.size()); }
  TRadioOption& NamedValues(int32_t I) { return NamedValueList.at(size_t(I)); }
  // "[\"name\", value]"; a value that is no number throws EListConvertError.
  void ReadNamedValue(const std::string& Text);
  void ReadIndexList(const std::string& Text);
};

// Frees the texts of a modification record and clears them.
void FreeConditionModRec(ConditionModRec& Rec);

// A quoted text value without its quotes: trimmed, one leading and one
// trailing double quote removed.
std::string UnquotedValue(const std::string& Value);
