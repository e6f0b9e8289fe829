// Operations on expression texts that work on the text itself, without
// evaluating it: whole-word identifier scans and replacement, splitting into
// top-level terms, factors and powers, rewriting "^" as a function call, and
// multiplying out products of sums and integer powers.
//
// Lexical rules shared by all operations: an identifier is a letter or "_"
// followed by letters, digits and "_"; a number is digits, optionally "." and
// digits, optionally "e"/"E" with an optional sign and digits; "(...)" and
// "[...]" groups are atoms; blanks are space and tab.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using TArrayOfString = std::vector<std::string>;

// Called for every identifier that ScanIdentifiers meets; may change Name.
using TScanIdentifierCallback = void (*)(std::string& Name, void* UserData);

// State handed by ReplaceIdentifier to its scan callback.
struct TReplaceSymbolRec {
  std::string OldName;         // lower case
  const std::string* NewText;  // replacement text
  bool Replace;
  int32_t Count;
};

// Calls Callback for every identifier of Text that is neither a function name
// nor the exponent letter of a number; Text is rebuilt with the (possibly
// changed) names. Nothing happens without a callback.
void ScanIdentifiers(std::string& Text, TScanIdentifierCallback Callback, void* UserData);

// Replaces every occurrence of OldName as an identifier (case-insensitive) by
// NewName; returns the number of occurrences. Names that differ only in case
// are counted but left unchanged; an empty OldName gives 0.
int32_t ReplaceIdentifier(const std::string& OldName, const std::string& NewName,
                          std::string& Text);

// True when the trimmed Name occurs in Text as an identifier (case-insensitive).
bool ExpressionUsesName(const std::string& Text, const std::string& Name);

// P is the index (from 0) of a "(" in Text. Returns the index just after its
// matching ")"; Args (when given) receives the untrimmed arguments separated
// by the commas of the first level. When P is not at "(", P is returned and
// Args is empty; when the text ends first, the rest is the last argument and
// the length of Text is returned.
int32_t SplitArguments(const std::string& Text, int32_t P, TArrayOfString* Args);

// Top-level terms of Text by sign; returns their number (0 for an empty text).
// A sign directly after another sign (or at the end) gives an empty term.
int32_t SplitTerms(const std::string& Text, TArrayOfString& Plus, TArrayOfString& Minus);

// Top-level factors of Term ("*" to Mul, "/" to Div; the first to Mul);
// stops at the first top-level "+" or "-". Returns their number.
int32_t SplitFactors(const std::string& Term, TArrayOfString& Mul, TArrayOfString& Div);

// Splits Factor at its first top-level "^" into trimmed Left and Right.
bool SplitPower(const std::string& Factor, std::string& Left, std::string& Right);

// Text with every a^b rewritten as FuncName(a,b), chains from the left.
std::string ReplacePowerOperator(const std::string& Text, const std::string& FuncName);

// Multiplies out one term (with a "-" in front when Negative) / a whole text.
std::string ExpandTerm(const std::string& Term, bool Negative);
std::string ExpandExpression(const std::string& Text);

// The number in Text after every ThousandSep has been removed (by default
// the blank, the thousands separator the system's number settings use); Err
// 0 on success, 1 and 0.0 when the text is no number.
double StrToFloatNoSep(const std::string& Text, int32_t& Err, char ThousandSep = ' ');

// Index just past the atom (number, identifier, "(...)" or "[...]" group)
// that starts at index I of Text, or I when none starts there. Scanners use it
// to find top-level operators (the sign of "2e-3" is no operator).
size_t ExprAtomEnd(const std::string& Text, size_t I);

// True when Text, apart from surrounding blanks, reads completely as a decimal
// number ("." as decimal point, optional sign and exponent); Value gets it.
bool TextToNumber(const std::string& Text, double& Value);
