/*
 * Turns formula text into a tree of units by recursive descent and computes values from that tree.
 * Parse sets the cursor FPos, then Sum, Product, Power and Factor call one another from the
 * loosest to the tightest binding, and Factor hands words to Name. Names are resolved while
 * parsing: a variable becomes a node built on its address, while a value from LookupCallback is
 * fixed in the tree as a constant. TEvaluatorList and EvaluateText share the single GlobalParser,
 * so its variables and callback must be in place before parsing starts.
 */
#include "foundation/Parser.h"
#include "platform/Text.h"

#include "foundation/ExprTransforms.h"
#include "foundation/Identifiers.h"
#include "foundation/NumUtils.h"
#include "platform/Messages.h"

#include <cmath>
#include <limits>

// The position of a name is the case number in TStandartFunction::Evaluate, for instance "ln" at
// 7, so both must change together.
const std::array<const char*, 10> StandardFunctionNames = {"sin",  "cos", "abs", "sign",  "exp",
                                                           "sqrt", "sqr", "ln",  "heavi", "arctan"};

namespace {

TParser TheParser;

bool IsTokenChar(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '.'; }

// Index of the two-argument power function among the names the parser knows
// besides the standard functions.
const char* const PowerName = "power";

}  // namespace

TParser* const GlobalParser = &TheParser;

double TNegative::Evaluate() const { return -Operand->Evaluate(); }

double TStandartFunction::Evaluate() const {
  double x = Operand->Evaluate();
  switch (Index) {
    case 0:
      return std::sin(x);
    case 1:
      return std::cos(x);
    case 2:
      return std::fabs(x);
    case 3:
      return Sign(x);
    case 4:
      return std::exp(x);
    case 5:
      // Zero, negative and NaN arguments give 0 here and in ln, so neither function passes on a
      // NaN or an infinity from them.
      return x > 0 ? std::sqrt(x) : 0;
    case 6:
      return x * x;
    case 7:
      return x > 0 ? std::log(x) : 0;
    case 8:
      return IsPositive(x);
    case 9:
      return std::atan(x);
    default:
      return 0;
  }
}

double TAdd::Evaluate() const {
  if (!Left || !Right) return 0;
  return Left->Evaluate() + Right->Evaluate();
}

double TSub::Evaluate() const {
  double a = Left->Evaluate();
  return a - Right->Evaluate();
}

double TMul::Evaluate() const {
  double a = Left->Evaluate();
  return a * Right->Evaluate();
}

double TDiv::Evaluate() const {
  double a = Left->Evaluate();
  return a / Right->Evaluate();
}

double TPwr::Evaluate() const {
  double a = Left->Evaluate();
  return double(RealPower(a, Right->Evaluate()));
}

TParser::~TParser() {
  if (OwnsVariables) delete Variables;
}

void TParser::AddVariable(const std::string& Name, double* Address) {
  if (Variables == nullptr) {
    Variables = new TParserVariables;
    OwnsVariables = true;
  }
  Variables->push_back({Name, Address});
}

void TParser::SetVariables(TParserVariables* List) {
  if (OwnsVariables) delete Variables;
  Variables = List;
  OwnsVariables = false;
}

// Empties the list but keeps it installed, including one passed to SetVariables, whose entries the
// caller then loses too.
void TParser::ClearVariables() {
  LookupCallback = nullptr;
  if (Variables) Variables->clear();
}

std::unique_ptr<TUnit> TParser::Parse(const std::string& Text) {
  FText = Text;
  size_t plus = 0;
  while (FText.size() - plus >= 2 && FText[plus] == '+') ++plus;
  // Factor knows no unary plus, so leading ones are cut off here; FOffset remembers how many, so
  // that error positions count from the start of Text.
  FText.erase(0, plus);
  FOffset = plus;
  FPos = 0;
  return Sum();
}

void TParser::SkipBlanks() {
  while (Peek() == ' ') ++FPos;
}

// Wrapping the tree so far as the left operand makes equal operators group from the left: 8-3-2 is
// (8-3)-2 = 3.
std::unique_ptr<TUnit> TParser::Sum() {
  std::unique_ptr<TUnit> left = Product();
  for (;;) {
    char c = Peek();
    if (c != '+' && c != '-') return left;
    ++FPos;
    std::unique_ptr<TUnit> right = Product();
    if (c == '+')
      left = std::make_unique<TAdd>(std::move(left), std::move(right));
    else
      left = std::make_unique<TSub>(std::move(left), std::move(right));
  }
}

std::unique_ptr<TUnit> TParser::Product() {
  std::unique_ptr<TUnit> left = Power();
  for (;;) {
    char c = Peek();
    if (c != '*' && c != '/') return left;
    ++FPos;
    std::unique_ptr<TUnit> right = Power();
    if (c == '*')
      left = std::make_unique<TMul>(std::move(left), std::move(right));
    else
      left = std::make_unique<TDiv>(std::move(left), std::move(right));
  }
}

// Groups from the left too, so 2^3^2 is (2^3)^2 = 64. Factor takes a minus sign before any power
// is applied, so -2^2 is (-2)^2 = 4 and 2^-1 is 0.5.
std::unique_ptr<TUnit> TParser::Power() {
  std::unique_ptr<TUnit> left = Factor();
  while (Peek() == '^') {
    ++FPos;
    left = std::make_unique<TPwr>(std::move(left), Factor());
  }
  return left;
}

std::unique_ptr<TUnit> TParser::Factor() {
  SkipBlanks();
  std::unique_ptr<TUnit> node;
  char c = Peek();
  if (c == '(') {
    ++FPos;
    node = Sum();
    if (Peek() == ')') ++FPos;
  } else if (c == '-') {
    ++FPos;
    node = std::make_unique<TNegative>(Factor());
  } else {
    size_t start = FPos;
    while (IsTokenChar(Peek())) {
      ++FPos;
      // A number keeps the sign of its exponent: "1e-5", "2.5E+3".
      char last = FText[FPos - 1];
      // The token must start like a number and a digit must follow the sign; otherwise "rate-5"
      // would lose its subtraction.
      if ((last == 'e' || last == 'E') && (IsAsciiDigit(FText[start]) || FText[start] == '.') &&
          (Peek() == '+' || Peek() == '-') && FPos + 1 < FText.size() &&
          IsAsciiDigit(FText[FPos + 1]))
        FPos += 2;
    }
    std::string token = FText.substr(start, FPos - start);
    if (!token.empty() && (IsAsciiDigit(token[0]) || token[0] == '.')) {
      double v = 0;
      if (!TextToNumber(token, v))
        throw EConvertError("'" + token + "' is not a valid floating point value");
      node = std::make_unique<TReal>(v);
    } else {
      node = Name(token);
    }
  }
  SkipBlanks();
  return node;
}

// The order decides which meaning wins: variables, standard functions, power with a bracket, the
// callback, then pi and e. A variable named "sin" therefore hides the function, and the callback
// may redefine "e".
std::unique_ptr<TUnit> TParser::Name(const std::string& Token) {
  if (Variables)
    for (const TParserVariable& v : *Variables)
      if (AsciiSameText(v.Name, Token)) return std::make_unique<TVariable>(v.Address);
  for (size_t i = 0; i < StandardFunctionNames.size(); ++i)
    if (AsciiSameText(StandardFunctionNames[i], Token)) {
      // The argument stands in parentheses, after blanks; anything else
      // ("sin[1]", "sin 1", a text ending with the name) is a syntax error
      // rather than a function of nothing that drops the rest of the text.
      SkipBlanks();
      // For "++sin 1" FOffset is 2 and FPos is 4, so the reported position is 7, where the 1
      // stands.
      if (Peek() != '(')
        throw EParseError(
            1, static_cast<int32_t>(FOffset + FPos + 1),
            "'(' expected after '" + Token + "' at position " + std::to_string(FOffset + FPos + 1));
      ++FPos;
      std::unique_ptr<TUnit> arg = Sum();
      SkipBlanks();
      if (Peek() == ')') ++FPos;
      return std::make_unique<TStandartFunction>(int32_t(i), std::move(arg));
    }
  // power(a,b), which the symbolic derivatives use for a raised to b.
  if (AsciiSameText(PowerName, Token)) {
    // Looks ahead with its own index, so that without a bracket FPos stays put and "power" can
    // still be an ordinary name for the callback.
    size_t p = FPos;
    while (p < FText.size() && FText[p] == ' ') ++p;
    if (p < FText.size() && FText[p] == '(') {
      FPos = p + 1;
      std::unique_ptr<TUnit> base = Sum();
      std::unique_ptr<TUnit> exponent;
      if (Peek() == ',') {
        ++FPos;
        exponent = Sum();
      } else {
        exponent = std::make_unique<TReal>(0);
      }
      if (Peek() == ')') ++FPos;
      return std::make_unique<TPwr>(std::move(base), std::move(exponent));
    }
  }
  double value = 0;
  if (LookupCallback && LookupCallback(Token, value) >= 0) return std::make_unique<TReal>(value);
  if (AsciiSameText(Token, "pi")) return std::make_unique<TReal>(3.141592653589793);
  if (AsciiSameText(Token, "e")) return std::make_unique<TReal>(std::exp(1.0));
  if (LookupCallback)
    ShowMessageBox("Ошибка : неверный идентификатор " + Token + "!!!", mtCustom,
                   TMsgDlgButtons{mbOK});
  return std::make_unique<TReal>(0);
}

void TEvaluatorList::Add(const std::string& Text) {
  std::string text = TrimControl(Text);
  // Blank text still adds an item, which keeps item numbers in step with the calls of Add.
  if (text.empty()) text = "0";
  FItems.push_back(GlobalParser->Parse(text));
}

double EvaluateText(TIdentifierList* List, const std::string& Text) {
  double v = 0;
  if (TextToNumber(Text, v)) return v;
  if (List == nullptr || TrimControl(Text).empty()) return 0;
  // Name tries variables before the callback, so one left from earlier use could hide an
  // identifier of List.
  GlobalParser->ClearVariables();
  GlobalParser->LookupCallback = [List](const std::string& Name, double& Value) {
    return List->GetValueByName(Name, Value);
  };
  double result = 0;
  try {
    TEvaluatorList list;
    list.Add(Text);
    result = list.Evaluate(0);
  } catch (const EParseError&) {
    // No expression at all: no value, rather than a quiet 0.
    result = std::numeric_limits<double>::quiet_NaN();
  } catch (const EConvertError&) {
    // A malformed number counts as 0, unlike a syntax error, which gives NaN.
    result = 0;
  }
  // The callback would outlive List: leave the parser without one.
  GlobalParser->ClearVariables();
  return result;
}
