/*
 * Screens model text by looking it up in fixed tables, so the functions share no changing state
 * and can be called in any order. SourceNameFault is the full test for a name: it checks the shape
 * first, then C++ words, Pascal words, expression constants and header macros, and returns the
 * first objection found. IsSafeIdentifier reduces that answer to yes or no. The two parsers report
 * failure by returning false and write their output argument only on success.
 */
#include "input/synthesis/SyntValidate.h"

#include <array>
#include <cmath>
#include <string_view>

#include "foundation/ExprTransforms.h"
#include "foundation/Translator.h"
#include "platform/Text.h"

namespace {

// The array size must match the list. A size larger than the list would leave empty entries at the
// end, and IsReservedInCpp would then report the empty string as a reserved word. The last five
// entries are not keywords of standard C++ but are refused with them. Spelling is compared
// exactly, so entries must keep their case.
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
// or reads specially as names of fields or units (in its Delphi mode
// "bitpacked", "otherwise" and "system" name no unit, the visibility words
// no field).
constexpr std::string_view PascalExtra[] = {
    "absolute", "operator", "self",    "result",    "exit",      "break",     "continue",
    "true",     "false",    "nil",     "real_",     "integer",   "bitpacked", "otherwise",
    "system",   "helper",   "private", "protected", "published", "strict"};

// Object-like macros that the C++ frame of the model library brings in: its
// own and those of the standard headers it includes (math.h, stdlib.h,
// stdint.h and what g++'s C library gives with them). A field or a routine
// of that name would be replaced by the macro's text.
constexpr std::string_view CMacros[] = {"EXTERN_C",
                                        "cdecl",
                                        "VX_LIB_IFACE_H",
                                        "NULL",
                                        "INFINITY",
                                        "NAN",
                                        "MAXFLOAT",
                                        "FP_NAN",
                                        "FP_INFINITE",
                                        "FP_ZERO",
                                        "FP_SUBNORMAL",
                                        "FP_NORMAL",
                                        "FP_ILOGB0",
                                        "FP_ILOGBNAN",
                                        "FP_LLOGB0",
                                        "FP_LLOGBNAN",
                                        "FP_INT_UPWARD",
                                        "FP_INT_DOWNWARD",
                                        "FP_INT_TOWARDZERO",
                                        "FP_INT_TONEARESTFROMZERO",
                                        "FP_INT_TONEAREST",
                                        "MATH_ERRNO",
                                        "MATH_ERREXCEPT",
                                        "math_errhandling",
                                        "EXIT_SUCCESS",
                                        "EXIT_FAILURE",
                                        "RAND_MAX",
                                        "MB_CUR_MAX",
                                        "WNOHANG",
                                        "WUNTRACED",
                                        "WSTOPPED",
                                        "WEXITED",
                                        "WCONTINUED",
                                        "WNOWAIT",
                                        "FD_SETSIZE",
                                        "NFDBITS",
                                        "LITTLE_ENDIAN",
                                        "BIG_ENDIAN",
                                        "PDP_ENDIAN",
                                        "BYTE_ORDER",
                                        "SIZE_MAX",
                                        "SIZE_WIDTH",
                                        "PTRDIFF_MIN",
                                        "PTRDIFF_MAX",
                                        "PTRDIFF_WIDTH",
                                        "HUGE_VAL",
                                        "SNAN"};

// Macro families of math.h and stdint.h: a stem with each of its endings.
struct TMacroFamily {
  // May be empty; each ending is then a complete macro name, as with WCHAR_MIN.
  std::string_view Stem;
  // Exactly one blank between endings: a doubled blank would read as an empty ending and match the
  // bare stem, just as "-" does.
  std::string_view Endings;  // separated by blanks; "-" stands for none
};
// A stem without "-" does not match on its own: HUGE_VAL and SNAN are listed bare in CMacros
// instead, and plain INT or UINT is no macro of this table. Stem and ending are joined without a
// separator, so "INT" with "PTR_MAX" covers INTPTR_MAX.
constexpr TMacroFamily CMacroFamilies[] = {
    // The constants of math.h, also for long double, float and the _FloatN types.
    {"M_E", "- l f f32 f64 f128 f32x f64x"},
    {"M_LOG2E", "- l f f32 f64 f128 f32x f64x"},
    {"M_LOG10E", "- l f f32 f64 f128 f32x f64x"},
    {"M_LN2", "- l f f32 f64 f128 f32x f64x"},
    {"M_LN10", "- l f f32 f64 f128 f32x f64x"},
    {"M_PI",
     "- l f f32 f64 f128 f32x f64x _2 _2l _2f _2f32 _2f64 _2f128 _2f32x _2f64x "
     "_4 _4l _4f _4f32 _4f64 _4f128 _4f32x _4f64x"},
    {"M_1_PI", "- l f f32 f64 f128 f32x f64x"},
    {"M_2_PI", "- l f f32 f64 f128 f32x f64x"},
    {"M_2_SQRTPI", "- l f f32 f64 f128 f32x f64x"},
    {"M_SQRT2", "- l f f32 f64 f128 f32x f64x"},
    {"M_SQRT1_2", "- l f f32 f64 f128 f32x f64x"},
    {"HUGE_VAL", "F L _F32 _F64 _F128 _F32X _F64X"},
    {"SNAN", "F L F32 F64 F128 F32X F64X"},
    // The limits of stdint.h.
    {"INT",
     "8_MIN 8_MAX 8_WIDTH 16_MIN 16_MAX 16_WIDTH 32_MIN 32_MAX 32_WIDTH 64_MIN 64_MAX "
     "64_WIDTH PTR_MIN PTR_MAX PTR_WIDTH MAX_MIN MAX_MAX MAX_WIDTH"},
    {"UINT",
     "8_MAX 8_WIDTH 16_MAX 16_WIDTH 32_MAX 32_WIDTH 64_MAX 64_WIDTH PTR_MAX PTR_WIDTH "
     "MAX_MAX MAX_WIDTH"},
    {"",
     "WCHAR_MIN WCHAR_MAX WCHAR_WIDTH WINT_MIN WINT_MAX WINT_WIDTH SIG_ATOMIC_MIN SIG_ATOMIC_MAX "
     "SIG_ATOMIC_WIDTH"},
};

// INT_LEAST8_MIN ... UINT_FAST64_WIDTH.
bool IsLeastFastLimit(const std::string& Name) {
  // Builds each candidate and compares it whole, so a name that merely begins like a limit is not
  // caught.
  for (std::string_view Sign : {"INT_", "UINT_"})
    for (std::string_view Kind : {"LEAST", "FAST"})
      for (std::string_view Bits : {"8", "16", "32", "64"})
        for (std::string_view Limit : {"_MIN", "_MAX", "_WIDTH"}) {
          // Unsigned types have no minimum macro in stdint.h. This leaves 40 of the 48
          // combinations, 24 signed and 16 unsigned.
          if (Sign == "UINT_" && Limit == "_MIN") continue;
          std::string M(Sign);
          M.append(Kind).append(Bits).append(Limit);
          if (Name == M) return true;
        }
  return false;
}

// Pairs the folded spelling used for lookup with the mixed-case spelling used by the frame.
struct TConnName {
  const char* Lower;
  const char* Frame;
};
// The first text of each pair must be all lower case, because ParseConnArrayRef folds the typed
// name before the lookup; an entry with a capital there would never be found.
constexpr std::array<TConnName, 7> ConnNames = {{{"_bforce", "_bForce"},
                                                 {"_bmoment", "_bMoment"},
                                                 {"_equaternion", "_eQuaternion"},
                                                 {"_bquaternion", "_bQuaternion"},
                                                 {"_mass", "_Mass"},
                                                 {"_rcenter", "_RCenter"},
                                                 {"_tinertia", "_TInertia"}}};

// Accepts bare digits only: a sign, a blank or an empty text fails. Leading zeros pass, so "007"
// is a valid index and stays in that form.
bool IsWholeNumber(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsAsciiDigit(c)) return false;
  // The length is tested first because std::stol throws on a value that does not fit. Nine digits
  // give at most 999999999, which fits a 32-bit long. "0" is refused for its value, and
  // "0000000001" for its ten digits although its value is 1.
  return s.size() <= 9 && std::stol(s) >= 1;  // indices count from 1
}

}  // namespace

bool IsReservedInCpp(const std::string& Name) {
  for (std::string_view w : CppKeywords)
    if (Name == w) return true;
  return false;
}

// ReservedWords is folded entry by entry, so its case does not matter. PascalExtra is compared as
// written and must therefore stay in lower case. "Self" is folded to "self" and found there.
bool IsReservedInPascal(const std::string& Name) {
  const std::string Lower = AsciiLower(Name);
  for (const char* w : ReservedWords)
    if (Lower == AsciiLower(w)) return true;
  for (std::string_view w : PascalExtra)
    if (Lower == w) return true;
  return false;
}

// Looks at the word lists alone. Shape, expression constants and macros are not tested, so a false
// here does not make Name usable; SourceNameFault decides that.
bool IsReservedInOutputLanguages(const std::string& Name) {
  return IsReservedInCpp(Name) || IsReservedInPascal(Name);
}

// Tries the single names, then the families, then the least and fast limits. For "M_PI_4f" the
// stem "M_PI" matches, the rest is "_4f", and that ending is in the list.
bool IsFrameHeaderMacro(const std::string& Name) {
  for (std::string_view m : CMacros)
    if (Name == m) return true;
  for (const TMacroFamily& F : CMacroFamilies) {
    // A name shorter than the stem compares unequal, and an empty stem matches every name, so the
    // last family is tried against the whole name.
    if (Name.compare(0, F.Stem.size(), F.Stem) != 0) continue;
    const std::string_view Rest = std::string_view(Name).substr(F.Stem.size());
    size_t p = 0;
    while (p < F.Endings.size()) {
      size_t q = F.Endings.find(' ', p);
      // No blank follows the last ending, so it runs to the end of the text; p then passes the
      // size and the loop stops.
      if (q == std::string_view::npos) q = F.Endings.size();
      const std::string_view Ending = F.Endings.substr(p, q - p);
      if (Rest == (Ending == "-" ? std::string_view() : Ending)) return true;
      p = q + 1;
    }
  }
  return IsLeastFastLimit(Name);
}

// Returns a clause that does not contain the name itself, so the caller has to supply it.
std::string SourceNameFault(const std::string& Name) {
  // The emptiness test must come first, as it guards the look at the first character. A leading
  // digit or "_" fails here.
  bool Plain = !Name.empty() && IsAsciiLetter(Name[0]);
  for (char c : Name) Plain = Plain && (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_');
  if (!Plain) return "it is not a plain name (a letter, then letters, digits and \"_\")";
  if (IsReservedInCpp(Name)) return "it is a reserved word of C++";
  if (IsReservedInPascal(Name)) return "it is a reserved word of Pascal";
  // The constant is shown in lower case whatever the user typed, so "PI" is reported as the
  // constant pi.
  if (IsExpressionConstant(Name))
    return "it is a reserved word: expressions read it as the constant " + AsciiLower(Name);
  if (IsFrameHeaderMacro(Name)) return "it is a macro of the C headers of the model library";
  return {};
}

bool IsSafeIdentifier(const std::string& Name) { return SourceNameFault(Name).empty(); }

bool ParseSyntNumber(const std::string& Text, double& Value) {
  double v = 0;
  // A text that reads as a number but gives an infinity or NaN is refused too, and Value keeps its
  // former content.
  if (!TextToNumber(Text, v) || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

// Expects a name already folded to lower case: "_bForce" itself finds nothing, "_bforce" gives
// "_bForce".
std::string ConnArrayFrameName(const std::string& LowerName) {
  for (const TConnName& N : ConnNames)
    if (LowerName == N.Lower) return N.Frame;
  return {};
}

// "_BFORCE[1, 2][3]" gives the prefix "_bForce" and the indices "1", "2" and "3"; both bracket
// styles end in one flat list. How many indices the array takes is not checked here.
bool ParseConnArrayRef(const std::string& Text, TConnArrayRef& Ref) {
  const size_t Open = Text.find('[');
  // Text.back() is reached only after a "[" was found, so Text is not empty there. A blank after
  // the last "]" makes the reference fail.
  if (Open == std::string::npos || Text.back() != ']') return false;
  // The name is not trimmed, so a blank before it or between it and the "[" finds no array.
  const std::string Frame = ConnArrayFrameName(AsciiLower(Text.substr(0, Open)));
  if (Frame.empty()) return false;
  // Collected in a local so that a fault in a later index leaves the caller's Ref untouched.
  TConnArrayRef R{Frame, {}};
  // "[i,j]" or "[i][j]": the text between the brackets, split at "," and "][".
  size_t i = Open;
  while (i < Text.size()) {
    // After the first group, i stands just behind a "]". Anything but another "[" there, as in
    // "_mass[1]x[2]", ends the reading with false.
    if (Text[i] != '[') return false;
    const size_t Close = Text.find(']', i);
    if (Close == std::string::npos) return false;
    std::string Inner = Text.substr(i + 1, Close - i - 1);
    size_t Start = 0;
    for (;;) {
      const size_t Comma = Inner.find(',', Start);
      // Without a further comma, Comma is npos and the oversized count makes substr take the rest.
      // After a trailing comma, as in "1,", Start equals the size, which substr allows; the empty
      // index is then refused below, as is "[]".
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
