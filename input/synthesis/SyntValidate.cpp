#include "input/synthesis/SyntValidate.h"

#include <array>
#include <cmath>
#include <string_view>

#include "foundation/ExprTransforms.h"
#include "foundation/Translator.h"
#include "platform/Text.h"

namespace {

constexpr std::array<std::string_view, 97> CppKeywords = {
    "alignas",       "alignof",     "and",
    "and_eq",        "asm",         "auto",
    "bitand",        "bitor",       "bool",
    "break",         "case",        "catch",
    "char",          "char8_t",     "char16_t",
    "char32_t",      "class",       "compl",
    "concept",       "const",       "consteval",
    "constexpr",     "constinit",   "const_cast",
    "continue",      "co_await",    "co_return",
    "co_yield",      "decltype",    "default",
    "delete",        "do",          "double",
    "dynamic_cast",  "else",        "enum",
    "explicit",      "export",      "extern",
    "false",         "float",       "for",
    "friend",        "goto",        "if",
    "inline",        "int",         "long",
    "mutable",       "namespace",   "new",
    "noexcept",      "not",         "not_eq",
    "nullptr",       "operator",    "or",
    "or_eq",         "private",     "protected",
    "public",        "register",    "reinterpret_cast",
    "requires",      "return",      "short",
    "signed",        "sizeof",      "static",
    "static_assert", "static_cast", "struct",
    "switch",        "template",    "this",
    "thread_local",  "throw",       "true",
    "try",           "typedef",     "typeid",
    "typename",      "union",       "unsigned",
    "using",         "virtual",     "void",
    "volatile",      "wchar_t",     "while",
    "xor",           "xor_eq",      "cdecl",
    "final",         "override",    "main",
    "NULL"};

// Pascal words beyond the foundation's reserved list that Free Pascal refuses
// or reads specially as names of fields.
constexpr std::array<std::string_view, 12> PascalExtra = {
    "absolute", "operator", "self",  "result", "exit",  "break",
    "continue", "true",     "false", "nil",    "real_", "integer"};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct TConnName {
  const char* Lower;
  const char* Frame;
};
constexpr std::array<TConnName, 7> ConnNames = {{{"_bforce", "_bForce"},
                                                 {"_bmoment", "_bMoment"},
                                                 {"_equaternion", "_eQuaternion"},
                                                 {"_bquaternion", "_bQuaternion"},
                                                 {"_mass", "_Mass"},
                                                 {"_rcenter", "_RCenter"},
                                                 {"_tinertia", "_TInertia"}}};

bool IsWholeNumber(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsDigit(c)) return false;
  return s.size() <= 9 && std::stol(s) >= 1;  // indices count from 1
}

}  // namespace

bool IsReservedInOutputLanguages(const std::string& Name) {
  for (std::string_view w : CppKeywords)
    if (Name == w) return true;
  const std::string Lower = AsciiLower(Name);
  for (const char* w : ReservedWords)
    if (Lower == w) return true;
  for (std::string_view w : PascalExtra)
    if (Lower == w) return true;
  return false;
}

bool IsSafeIdentifier(const std::string& Name) {
  if (Name.empty() || !IsLetter(Name[0])) return false;
  for (char c : Name)
    if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
  return !IsReservedInOutputLanguages(Name);
}

bool ParseSyntNumber(const std::string& Text, double& Value) {
  double v = 0;
  if (!TextToNumber(Text, v) || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

std::string ConnArrayFrameName(const std::string& LowerName) {
  for (const TConnName& N : ConnNames)
    if (LowerName == N.Lower) return N.Frame;
  return {};
}

bool ParseConnArrayRef(const std::string& Text, TConnArrayRef& Ref) {
  const size_t Open = Text.find('[');
  if (Open == std::string::npos || Text.back() != ']') return false;
  const std::string Frame = ConnArrayFrameName(AsciiLower(Text.substr(0, Open)));
  if (Frame.empty()) return false;
  TConnArrayRef R{Frame, {}};
  // "[i,j]" or "[i][j]": the text between the brackets, split at "," and "][".
  size_t i = Open;
  while (i < Text.size()) {
    if (Text[i] != '[') return false;
    const size_t Close = Text.find(']', i);
    if (Close == std::string::npos) return false;
    std::string Inner = Text.substr(i + 1, Close - i - 1);
    size_t Start = 0;
    for (;;) {
      const size_t Comma = Inner.find(',', Start);
      std::string Index = TrimSpaces(Inner.substr(Start, Comma - Start));
      if (!IsWholeNumber(Index)) return false;
      R.Indices.push_back(Index);
      if (Comma == std::string::npos) break;
      Start = Comma + 1;
    }
    i = Close + 1;
  }
  Ref = std::move(R);
  return true;
}
