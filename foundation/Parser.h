// The tree parser of expression texts: a text is compiled once into a tree of
// nodes and the tree is evaluated as often as needed (force laws, time
// functions and their derivatives, values of element fields).
//
// Variables are bound by the address of a double that the caller owns, so a
// tree reads their current values at each evaluation; identifiers of a model
// are looked up at compile time and enter the tree as constants.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TIdentifierList;

// A number token that does not convert ("2x", "1.2.3").
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that is no expression: a function name followed by anything but
// "(". Code 1 is the syntax error of the translator's error codes; Position
// counts from 1 in the text given to Parse.
class EParseError : public EConvertError {
 public:
  EParseError(int32_t ACode, int32_t APosition, const std::string& Message)
      : EConvertError(Message), Code(ACode), Position(APosition) {}
  int32_t Code;
  int32_t Position;
};

// Root of the node classes. Each node owns its operands.
class TUnit {
 public:
  virtual ~TUnit() = default;
  virtual double Evaluate() const { return 0; }
};

class TReal : public TUnit {
 public:
  explicit TReal(double Value) : Value(Value) {}
  double Value;
  double Evaluate() const override { return Value; }
};

class TVariable : public TUnit {
 public:
  explicit TVariable(const double* Address) : Address(Address) {}
  const double* Address;
  double Evaluate() const override { return *Address; }
};

class TUnaryOperator : public TUnit {
 public:
  explicit TUnaryOperator(std::unique_ptr<TUnit> Operand) : Operand(std::move(Operand)) {}
  std::unique_ptr<TUnit> Operand;
};

class TNegative : public TUnaryOperator {
 public:
  using TUnaryOperator::TUnaryOperator;
  double Evaluate() const override;
};

// A standard function by its index into StandardFunctionNames.
class TStandartFunction : public TUnaryOperator {
 public:
  TStandartFunction(int32_t Index, std::unique_ptr<TUnit> Operand)
      : TUnaryOperator(std::move(Operand)), Index(Index) {}
  int32_t Index;
  double Evaluate() const override;
};

class TBinaryOperator : public TUnit {
 public:
  TBinaryOperator(std::unique_ptr<TUnit> Left, std::unique_ptr<TUnit> Right)
      : Left(std::move(Left)), Right(std::move(Right)) {}
  std::unique_ptr<TUnit> Left, Right;
};

// 0 when an operand is missing.
class TAdd : public TBinaryOperator {
 public:
  using TBinaryOperator::TBinaryOperator;
  double Evaluate() const override;
};

class TSub : public TBinaryOperator {
 public:
  using TBinaryOperator::TBinaryOperator;
  double Evaluate() const override;
};

class TMul : public TBinaryOperator {
 public:
  using TBinaryOperator::TBinaryOperator;
  double Evaluate() const override;
};

// Plain floating-point division: a zero divisor gives an infinity or NaN.
class TDiv : public TBinaryOperator {
 public:
  using TBinaryOperator::TBinaryOperator;
  double Evaluate() const override;
};

// Left raised to Right by the numeric power function of the system.
class TPwr : public TBinaryOperator {
 public:
  using TBinaryOperator::TBinaryOperator;
  double Evaluate() const override;
};

// The standard functions; the index is the function's number.
extern const std::array<const char*, 10> StandardFunctionNames;

struct TParserVariable {
  std::string Name;
  double* Address;
};
using TParserVariables = std::vector<TParserVariable>;

class TParser {
 public:
  // Answers >= 0 with Value when Name is found.
  using TLookupCallback = std::function<int32_t(const std::string& Name, double& Value)>;

  TParser() = default;
  ~TParser();
  TParser(const TParser&) = delete;
  TParser& operator=(const TParser&) = delete;

  bool OwnsVariables = false;
  TParserVariables* Variables = nullptr;
  // Set by assigning directly; the system gives an identifier list's
  // GetValueByName.
  TLookupCallback LookupCallback;

  // Appends a variable; creates an owned list when there is none.
  void AddVariable(const std::string& Name, double* Address);
  // Uses the caller's list (not owned).
  void SetVariables(TParserVariables* List);
  // Removes the lookup callback and empties the variable list.
  void ClearVariables();

  // Compiles Text; the caller owns the tree. An unknown name shows a message
  // (when a lookup callback is set) and stands as 0. Raises EConvertError for
  // a number that does not convert, EParseError (code 1, position) for a
  // function name without its opening parenthesis.
  std::unique_ptr<TUnit> Parse(const std::string& Text);

 private:
  std::string FText;
  size_t FPos = 0;
  size_t FOffset = 0;  // leading "+" signs removed before FText

  char Peek() const { return FPos < FText.size() ? FText[FPos] : '\0'; }
  void SkipBlanks();
  std::unique_ptr<TUnit> Sum();
  std::unique_ptr<TUnit> Product();
  std::unique_ptr<TUnit> Power();
  std::unique_ptr<TUnit> Factor();
  std::unique_ptr<TUnit> Name(const std::string& Token);
};

// The one parser of the program; every compilation goes through it.
extern TParser* const GlobalParser;

// A growable array of compiled trees, owned by the list.
class TEvaluatorList {
 public:
  // Compiles the trimmed Text ("0" when empty) with GlobalParser, as its
  // variables and callback stand, and appends the tree.
  void Add(const std::string& Text);
  // The value of tree Index (from 0); raises std::out_of_range for a bad index.
  double Evaluate(int32_t Index) const { return FItems.at(size_t(Index))->Evaluate(); }
  int32_t Count() const { return int32_t(FItems.size()); }

 private:
  std::vector<std::unique_ptr<TUnit>> FItems;
};

// The value of a text that is a number or an expression over the identifiers
// of List (0 for a text that is no number when List is null, and for a text
// with a malformed number; NaN for a text that is no expression, EParseError).
double EvaluateText(TIdentifierList* List, const std::string& Text);
