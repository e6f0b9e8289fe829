#include "sim/solvers/IntegrationSettings.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "elementbase/ReadUtil.h"
#include "sim/solvers/RunCodes.h"

bool RailContactJacobian = false;
TIntegrationSettings IntegrationSettings;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The trimmed text as a number, NaN when it is not one.
double TextToNumber(const std::string& Text) {
  std::string t = TrimText(Text);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  double x = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return NaN;
  return x;
}

std::string NameOf(double Value, const std::string& Text) {
  return Text.empty() ? FormatG15(Value) : TrimText(Text);
}

// A method number with a step routine (3 is Gear 2 while its start step
// runs).
bool ValidMethod(double v) {
  if (!std::isfinite(v) || v != std::floor(v)) return false;
  const int32_t m = int32_t(v);
  return (m >= MethodBDF && m <= MethodPark) || m == MethodGearNonLinear;
}

// The rounded absolute value when it lies in Lo..Hi, else Fallback.
int32_t CountInRange(double v, int32_t Lo, int32_t Hi, int32_t Fallback) {
  if (!std::isfinite(v)) return Fallback;
  const double r = std::round(std::fabs(v));
  return (r >= Lo && r <= Hi) ? int32_t(r) : Fallback;
}

double ToleranceFallback(const TIntegrationSettings& S) {
  if (S.Method == MethodBDF || S.Method == MethodABM) return 0.001;
  if (S.Model.Linear && S.Method == MethodPark) return 1e-4;
  return 1e-6;
}

// A positive finite value, or Fallback with code 1 (no number) or ZeroCode.
int32_t PositiveOrFallback(double& Target, double v, double Fallback, int32_t ZeroCode,
                           const std::string& Text) {
  if (!std::isfinite(v)) {
    Target = Fallback;
    ReportSolverCode(RunCodeNotANumber, NameOf(v, Text));
    return RunCodeNotANumber;
  }
  if (v <= 0) {
    Target = Fallback;
    ReportSolverCode(ZeroCode, ZeroCode == RunCodeNotANumber ? NameOf(v, Text) : std::string());
    return ZeroCode;
  }
  Target = v;
  return 0;
}

int32_t MinStep(double& Target, double v, const std::string& Text) {
  if (!std::isfinite(v)) {
    ReportSolverCode(RunCodeNotANumber, NameOf(v, Text));
    return RunCodeNotANumber;
  }
  Target = std::min(std::max(std::fabs(v), MinStepLowest), MinStepHighest);
  return 0;
}

bool IsTrue(const std::string& Value) { return LowerText(TrimText(Value)) == "true"; }

}  // namespace

int32_t SetIntegrationValue(TIntegrationValue Which, double v, const std::string& Text,
                            TIntegrationSettings& S) {
  switch (Which) {
    case TIntegrationValue::Method:
      if (ValidMethod(v)) S.Method = int32_t(v);
      return 0;
    case TIntegrationValue::EndTime:
      return PositiveOrFallback(S.EndTime, v, 10, RunCodeEndTimeZero, Text);
    case TIntegrationValue::OutputStep:
      return PositiveOrFallback(S.OutputStep, v, 0.02, RunCodeOutputStepZero, Text);
    case TIntegrationValue::Tolerance:
      return PositiveOrFallback(S.Tolerance, v, ToleranceFallback(S), RunCodeToleranceZero, Text);
    case TIntegrationValue::ConstantStep:
      return PositiveOrFallback(S.ConstantStep, v, 0.0005, RunCodeNotANumber, Text);
    case TIntegrationValue::BdfMinStep:
      return MinStep(S.BdfMinStep, v, Text);
    case TIntegrationValue::AbmMinStep:
      return MinStep(S.AbmMinStep, v, Text);
    case TIntegrationValue::ParkMinStep:
      return MinStep(S.ParkMinStep, v, Text);
    case TIntegrationValue::BdfMaxOrder:
      S.BdfMaxOrder = CountInRange(v, 2, 5, 5);
      return 0;
    case TIntegrationValue::AbmMaxOrder:
      S.AbmMaxOrder = CountInRange(v, 3, 11, 11);
      return 0;
    case TIntegrationValue::ParkStartDiscr:
      S.ParkStartDiscr = CountInRange(v, 1, 10, 2);
      return 0;
    case TIntegrationValue::ParkMaxIter:
      S.ParkMaxIter = CountInRange(v, 1, 20, 3);
      return 0;
    case TIntegrationValue::ParkMaxIterConst:
      S.ParkMaxIterConst = CountInRange(v, 1, 20, 4);
      return 0;
    case TIntegrationValue::ParkPredict:
      if (std::isfinite(v) && v >= 0 && v <= 2 && v == std::floor(v)) S.ParkPredict = uint8_t(v);
      return 0;
    case TIntegrationValue::ParkReferenceStep:
      if (std::isfinite(v) && v > 0) S.ParkReferenceStep = v;
      return 0;
  }
  return 0;
}

int32_t SetIntegrationText(TIntegrationValue Which, const std::string& Text,
                           TIntegrationSettings& S) {
  return SetIntegrationValue(Which, TextToNumber(Text), Text, S);
}

void SetOpenDefaults(const TModelKindFlags& Kind, TIntegrationSettings& S) {
  // A model opened after another takes none of that one's run settings: a
  // section its run configuration lacks keeps the program's defaults.
  S = TIntegrationSettings{};
  if (&S == &IntegrationSettings) RailContactJacobian = false;
  S.Model = Kind;
  if (Kind.Linear) {
    S.Method = MethodGear2;
    // BDF of a linear model goes no higher than order 3.
    S.BdfMaxOrder = 3;
  } else if (Kind.Railway) {
    // The wheels' contact with the rails is stiff: Park at a tolerance
    // under its cap for a vehicle, until the run configuration names others.
    S.Method = MethodPark;
    S.Tolerance = 1e-6;
  } else if (Kind.HasContact) {
    S.Method = MethodPark;
    S.Tolerance = 1e-5;
  } else {
    S.Method = MethodBDF;
  }
}

void CapParkTolerance(TIntegrationSettings& S) {
  if (S.Method != MethodPark && S.Method != MethodGearNonLinear) return;
  const double cap = S.Model.Railway ? 4e-6 : 1e-5;
  if (S.Tolerance > cap) S.Tolerance = cap;
}

// --- Run-configuration sections ------------------------------------------

namespace {

// Method words, one table per model kind: a linear model takes gear, r-k
// and park, and the implicit methods bdf, abm and gearnl, whose steps run
// its prepared equations; another model bdf, abm, park and gearnl. Only
// methods with a step routine are listed: the reader, the writer and the
// words a refusal names all come from these tables.
struct TMethodWord {
  const char* Word;
  int32_t Method;
};
constexpr TMethodWord LinearWords[] = {{"gear", MethodGear2}, {"r-k", MethodRungeKutta4},
                                       {"park", MethodPark},  {"bdf", MethodBDF},
                                       {"abm", MethodABM},    {"gearnl", MethodGearNonLinear}};
constexpr TMethodWord NonLinearWords[] = {
    {"bdf", MethodBDF}, {"abm", MethodABM}, {"park", MethodPark}, {"gearnl", MethodGearNonLinear}};

template <size_t N>
const TMethodWord* FindMethod(const TMethodWord (&Table)[N], int32_t Method) {
  for (const TMethodWord& W : Table)
    if (W.Method == Method) return &W;
  return nullptr;
}

// The word the writer gives the settings' method; a method the kind does
// not list is written as the kind's own (gear, bdf).
std::string MethodWord(const TIntegrationSettings& S) {
  const TMethodWord* W =
      S.Model.Linear ? FindMethod(LinearWords, S.Method) : FindMethod(NonLinearWords, S.Method);
  return W ? W->Word : S.Model.Linear ? "gear" : "bdf";
}

// A number of a section: the absolute value; no number gives NaN (reported
// by the setter).
double SectionNumber(const std::string& Value) { return std::fabs(TextToNumber(Value)); }

}  // namespace

int32_t MethodOfWord(const std::string& Word, const TModelKindFlags& Kind) {
  const std::string w = LowerText(TrimText(Word));
  auto Find = [&w](const auto& Table) {
    for (const TMethodWord& M : Table)
      if (w == M.Word) return M.Method;
    return -1;
  };
  return Kind.Linear ? Find(LinearWords) : Find(NonLinearWords);
}

std::string MethodWordsOf(const TModelKindFlags& Kind) {
  std::string Out;
  auto Join = [&Out](const auto& Table) {
    for (const TMethodWord& M : Table) Out += (Out.empty() ? "" : ", ") + std::string(M.Word);
  };
  if (Kind.Linear)
    Join(LinearWords);
  else
    Join(NonLinearWords);
  return Out;
}

void BeginIntegrSection(TIntegrationSettings& S) {
  S.EndTime = 10;
  S.OutputStep = 0.02;
  S.Tolerance = 0.001;
  // A linear model's own method is Gear 2.
  S.Method = S.Model.Linear ? MethodGear2 : MethodBDF;
  S.NullSpace = true;
  S.Jacobian = false;
  S.BlockJacobian = false;
}

bool ReadIntegrKey(const std::string& Key, const std::string& Value, TIntegrationSettings& S) {
  if (Key == "tout") {
    SetIntegrationValue(TIntegrationValue::EndTime, SectionNumber(Value), Value, S);
  } else if (Key == "step") {
    SetIntegrationValue(TIntegrationValue::OutputStep, SectionNumber(Value), Value, S);
  } else if (Key == "h") {
    SetIntegrationValue(TIntegrationValue::ConstantStep, SectionNumber(Value), Value, S);
  } else if (Key == "error") {
    SetIntegrationValue(TIntegrationValue::Tolerance, SectionNumber(Value), Value, S);
  } else if (Key == "method") {
    const int32_t m = MethodOfWord(Value, S.Model);
    if (m < 0) return false;
    S.Method = m;
  } else if (Key == "inverse") {
    // "inverse = true" stands for the direct method.
    S.NullSpace = !IsTrue(Value);
  } else if (Key == "jacobian") {
    S.Jacobian = IsTrue(Value);
  } else if (Key == "block_jacobian") {
    S.BlockJacobian = IsTrue(Value);
  } else {
    return false;
  }
  return true;
}

void EndIntegrSection(TIntegrationSettings& S) {
  // Zero values were replaced by the setter already.
  if (S.OutputStep > S.EndTime) S.OutputStep = S.EndTime / 100;
}

std::vector<std::string> IntegrSectionLines(const TIntegrationSettings& S) {
  std::vector<std::string> L;
  L.push_back("  tout    = " + FormatE12(S.EndTime) + ";");
  L.push_back("  step    = " + FormatE12(S.OutputStep) + ";");
  L.push_back("  h       = " + FormatE12(S.ConstantStep) + ";");
  L.push_back("  error   = " + FormatE12(S.Tolerance) + ";");
  L.push_back("  method  = " + MethodWord(S) + ";");
  if (!S.NullSpace) L.push_back("  inverse = true;");
  if (S.Jacobian) L.push_back("  jacobian = true;");
  if (S.Jacobian && S.BlockJacobian) L.push_back("  block_jacobian = true;");
  return L;
}

void BeginSolversSection(TIntegrationSettings& S) { S.ParkVarStep = true; }

bool ReadSolversKey(const std::string& Key, const std::string& Value, TIntegrationSettings& S) {
  struct Numeric {
    const char* Key;
    TIntegrationValue Which;
  };
  static const Numeric numeric[] = {
      {"bdfminstep", TIntegrationValue::BdfMinStep},
      {"bdfmaxorder", TIntegrationValue::BdfMaxOrder},
      {"abmminstep", TIntegrationValue::AbmMinStep},
      {"abmmaxorder", TIntegrationValue::AbmMaxOrder},
      {"parkminstep", TIntegrationValue::ParkMinStep},
      {"parkmaxiter", TIntegrationValue::ParkMaxIter},
      {"parkmaxiterconst", TIntegrationValue::ParkMaxIterConst},
      {"parkstartdiscr", TIntegrationValue::ParkStartDiscr},
  };
  for (const Numeric& n : numeric)
    if (Key == n.Key) {
      SetIntegrationValue(n.Which, SectionNumber(Value), Value, S);
      return true;
    }
  if (Key == "parkvarstep") {
    S.ParkVarStep = IsTrue(Value);
  } else if (Key == "parkpredict") {
    const std::string w = LowerText(TrimText(Value));
    if (w == "high") S.ParkPredict = 0;
    if (w == "medium") S.ParkPredict = 1;
    if (w == "low") S.ParkPredict = 2;
  } else if (Key == "parkhigh") {
    S.ParkPredict = 0;
  } else {
    return false;
  }
  return true;
}

std::vector<std::string> SolversSectionLines(const TIntegrationSettings& S) {
  static const char* const predict[] = {"high", "medium", "low"};
  std::vector<std::string> L;
  L.push_back("  bdfminstep=" + FormatG15(S.BdfMinStep) + ";");
  L.push_back("  bdfmaxorder=" + std::to_string(S.BdfMaxOrder) + ";");
  L.push_back("  abmminstep=" + FormatG15(S.AbmMinStep) + ";");
  L.push_back("  abmmaxorder=" + std::to_string(S.AbmMaxOrder) + ";");
  if (!S.ParkVarStep) L.push_back("  parkvarstep=false;");
  L.push_back(std::string("  parkpredict=") + predict[std::min<int>(S.ParkPredict, 2)] + ";");
  L.push_back("  parkminstep=" + FormatG15(S.ParkMinStep) + ";");
  L.push_back("  parkmaxiter=" + std::to_string(S.ParkMaxIter) + ";");
  L.push_back("  parkmaxiterconst=" + std::to_string(S.ParkMaxIterConst) + ";");
  L.push_back("  parkstartdiscr=" + std::to_string(S.ParkStartDiscr) + ";");
  return L;
}

std::string FormatE12(double X) {
  char buf[64];
  const auto r =
      std::to_chars(buf, buf + sizeof buf, std::fabs(X), std::chars_format::scientific, 3);
  std::string m(buf, r.ptr);  // d.ddde+NN
  const size_t e = m.find('e');
  if (e == std::string::npos) return m;  // inf, nan
  const int exp10 = std::atoi(m.c_str() + e + 1);
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%04d", exp10 < 0 ? '-' : '+', std::abs(exp10));
  std::string Text = X < 0 ? "-" : " ";
  Text.append(m, 0, e);
  Text += tail;
  return Text;
}

std::string FormatG15(double X) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, X, std::chars_format::general, 15);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  // An exponent without leading zeros: "1E-05" -> "1E-5".
  const size_t e = s.find('E');
  if (e != std::string::npos && e + 2 < s.size()) {
    size_t d = e + 2;
    while (d + 1 < s.size() && s[d] == '0') s.erase(d, 1);
  }
  if (e != std::string::npos && e + 1 < s.size() && s[e + 1] == '+') s.erase(e + 1, 1);
  return s;
}
