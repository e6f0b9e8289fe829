// The direct evaluator of expression texts: one left-to-right pass by
// recursive descent that computes the value on the way and reports the first
// error with a code and a position. Beside it: the syntax check that
// validates a text without evaluating it, the error texts, and the lexical
// tests on identifier names used throughout the system.
//
// Neither public operation raises: errors travel inside as exceptions of
// their own classes and are caught at the public boundary.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

class TIdentifierList;

// Outcome of an evaluation or check. Code 0: no error; 1 to 15: an error;
// -1: an unknown name was created as a new identifier (not an error).
// Position counts from 1 into the text after blanks were removed.
struct TExprError {
  int32_t Code = 0;
  int32_t Position = 0;
};

// One local name of an evaluation, in a singly linked list that the caller
// builds, owns and frees. Names are compared exactly (give them in lower case).
struct TTranslatorLocal {
  std::string Name;
  double Value = 0;
  bool Used = false;  // set when the expression used this local
  TTranslatorLocal* Next = nullptr;
};

// Program-wide name lookup tried after the locals and before the identifier
// list (the simulation installs one for "t" and the state of its subsystems).
using TExprNameLookup = std::function<bool(const std::string& Name, double& Value)>;
extern TExprNameLookup ExprNameHook;

// Words that no identifier may be named.
extern const std::array<const char*, 65> ReservedWords;

class ETranslationError : public std::runtime_error {
 public:
  ETranslationError() : std::runtime_error("translation error") {}
};

// The expression exception of the foundation: used inside the syntax check
// (never leaving it) and raised by the symbolic differentiation for a text it
// cannot differentiate.
class EExpressionError : public std::runtime_error {
 public:
  EExpressionError() : std::runtime_error("expression error") {}
  explicit EExpressionError(const std::string& Message) : std::runtime_error(Message) {}
};

// Evaluates Text (its spaces and leading "+" signs are removed in place).
// Identifier values come from List (which may create unknown names when
// CreateUnknown); Locals may be null. On any error the result is 0 and Err
// holds the first error. Never raises.
double TranslateExpression(TIdentifierList* List, std::string& Text, TTranslatorLocal* Locals,
                           TExprError& Err, bool CreateUnknown);

// True when Text is a syntactically valid expression; otherwise false with
// Err filled. Never raises.
bool CheckExpressionSyntax(const std::string& Text, TExprError& Err);

// The message of an error code.
std::string TranslationErrorText(int32_t Code);

// True when Name is a letter or "_" followed by letters, digits and "_".
// BadPos: 0 on success and for an empty name, else the index (from 1) of the
// first wrong character.
bool IsIdentifier(const std::string& Name, int32_t& BadPos);

// True for the reserved words (without regard to case and one trailing "_")
// and for every name beginning with "_".
bool IsReservedWord(const std::string& Name);

// True for the names that expressions read as constants before any
// identifier, pi and e, in any case: an identifier of such a name would never
// be read, so no identifier may take it.
bool IsExpressionConstant(const std::string& Name);
