// Ways of varying a value over the experiments of a project: a list of
// numbers, an evenly spaced loop, or a selection among the named options of
// a radio-group condition. Each is kept as one key statement ("listitems",
// "loopitems") in the sections of the project files.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A list text that breaks its form ("[" or "," missing).
class EListParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A token of a list text that does not convert to the number it must be.
class EListConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A list of a project file must end at its "]": one that ends at a word or
// at the end of a cut text was not read whole (EListParseError).
inline void RequireListEnd(bool Closed) {
  if (!Closed) throw EListParseError("the list does not end with ']'");
}

// The tokens of a list text: numbers, words, quoted strings and symbols.
struct TListToken {
  enum TKind { tkEnd, tkInteger, tkReal, tkWord, tkString, tkSymbol } Kind = tkEnd;
  std::string Text;  // as written; a string's decoded text
};
class TListTokens {
 public:
  explicit TListTokens(std::string Text);
  // Moves to the next token and answers it.
  const TListToken& Next();
  const TListToken& Current() const { return FCurrent; }
  bool IsNumber() const {
    return FCurrent.Kind == TListToken::tkInteger || FCurrent.Kind == TListToken::tkReal;
  }
  bool IsSymbol(char C) const {
    return FCurrent.Kind == TListToken::tkSymbol && FCurrent.Text.size() == 1 &&
           FCurrent.Text[0] == C;
  }
  // The current token as an integer or as a number; EListConvertError
  // when it is none.
  int32_t AsInteger() const;
  double AsNumber() const;
  // Requires the symbol C as the current token (EListParseError otherwise).
  void Expect(char C) const;

 private:
  std::string FText;
  size_t FPos = 0;
  TListToken FCurrent;
};

class TModificationWay {
 public:
  std::function<void(TModificationWay* Sender)> OnChange;

  virtual ~TModificationWay() = default;
  virtual int32_t Count() const = 0;
  virtual double Values(int32_t I) const = 0;
  virtual void AddValue(bool Notify, double Value);
  virtual void Clear();
  virtual void Delete(int32_t I);
  virtual void Generate(bool Notify);
  virtual void WriteTo(std::vector<std::string>& Lines, int32_t Indent) const = 0;

 protected:
  void Notify() {
    if (OnChange) OnChange(this);
  }
};

class TNumericalValueList : public TModificationWay {
 public:
  std::vector<double> Items;

  int32_t Count() const override { return int32_t(Items.size()); }
  double Values(int32_t I) const override { return Items.at(size_t(I)); }
  void AddValue(bool Notify, double Value) override;
  void Clear() override;
  void Delete(int32_t I) override;
  void WriteTo(std::vector<std::string>& Lines, int32_t Indent) const override;

  // Clears (notifying), then takes Source's values without notifying.
  void AssignValues(const TModificationWay& Source);
  // Appends the numbers of a list text "[a, b, ...]" without notifying; a
  // non-number ends the list. EListParseError when "[" or "," is missing
  // (the values before it stay). False when the list ended at anything but
  // its "]" (a word such as inf, the end of a cut text): the readers of the
  // project files take such a list for damage, never for a shorter list.
  bool ParseValues(const std::string& Text);
  // Moves value From in front of the value that stood at To; notifies.
  void MoveValue(int32_t From, int32_t To);
  // Moves value From to position To, the values between closing up.
  void MoveValueTo(bool Notify, int32_t From, int32_t To);
};

class TLoop : public TNumericalValueList {
 public:
  double Last = 1;
  double First = 0;
  int32_t PointCount = 2;
  // The most points a loop generates, as its editor offers.
  static constexpr int32_t MaxPointCount = 10000;

  void Generate(bool Notify) override;
  void WriteTo(std::vector<std::string>& Lines, int32_t Indent) const override;
  void AssignLoop(const TLoop& Source);
  // Reads "[count, first, last]", then generates without notifying; a count
  // above MaxPointCount is a conversion error and changes nothing. False
  // when anything but "]" follows the last value.
  bool ParseLoop(const std::string& Text);
};

// An option of a radio-group condition: its name and its value.
struct TRadioOption {
  std::string Name;
  double Value = 0;
};

class TRadioGroupValueList : public TModificationWay {
 public:
  // Answers the option of an option index (set by the owning condition);
  // null for none.
  std::function<const TRadioOption*(TRadioGroupValueList* Sender, int32_t Index)> OnGetOption;
  std::vector<int32_t> Indices;

  int32_t Count() const override { return int32_t(Indices.size()); }
  // The value of the option entry I selects; 0 when there is no option.
  double Values(int32_t I) const override;
  void Delete(int32_t I) override;  // without notifying
  void WriteTo(std::vector<std::string>& Lines, int32_t Indent) const override;
  virtual void AddIndex(int32_t Index, bool Notify);
  const TRadioOption* GetOption(int32_t I) const;
};
