// Integration settings: the one validating setter, the values of a
// run-configuration file, the defaults at model open and the sections'
// round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "SolverTestSupport.h"
#include "elementbase/ReadUtil.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunCodes.h"

namespace {

using Getter = std::function<double(const TIntegrationSettings&)>;

// The getters read a field as double, so one table column can hold the expected value of real and
// integer settings alike; the integer ones are cast.
const Getter EndTime = [](const TIntegrationSettings& S) { return S.EndTime; };
const Getter OutStep = [](const TIntegrationSettings& S) { return S.OutputStep; };
const Getter Tol = [](const TIntegrationSettings& S) { return S.Tolerance; };
const Getter HStep = [](const TIntegrationSettings& S) { return S.ConstantStep; };
const Getter BdfOrder = [](const TIntegrationSettings& S) { return double(S.BdfMaxOrder); };
const Getter AbmOrder = [](const TIntegrationSettings& S) { return double(S.AbmMaxOrder); };
const Getter BdfMin = [](const TIntegrationSettings& S) { return S.BdfMinStep; };
const Getter ParkMin = [](const TIntegrationSettings& S) { return S.ParkMinStep; };
const Getter StartDiscr = [](const TIntegrationSettings& S) { return double(S.ParkStartDiscr); };
const Getter Iter = [](const TIntegrationSettings& S) { return double(S.ParkMaxIter); };
const Getter IterConst = [](const TIntegrationSettings& S) { return double(S.ParkMaxIterConst); };

// Splits "  key = value;" as the keyword scanner does: key without blanks in
// lower case, value trimmed.
void SplitStatement(const std::string& Line, std::string& Key, std::string& Value) {
  // Trimming comes first, so that the semicolon is the last character when it is tested. "
  // bdfmaxorder = 4;" ends as the key "bdfmaxorder" and the value "4".
  std::string s = TrimText(Line);
  if (!s.empty() && s.back() == ';') s.pop_back();
  // Without an equals sign eq is npos: the key is then the whole text, and eq + 1 wraps to 0, so
  // the value is the whole text too.
  const size_t eq = s.find('=');
  Key = s.substr(0, eq);
  // Only blanks are removed, also those inside the key; a tab there would stay.
  Key.erase(std::remove(Key.begin(), Key.end(), ' '), Key.end());
  Key = LowerText(Key);
  Value = TrimText(s.substr(eq + 1));
}

class IntegrationSettingsTest : public BatchLogTest {};

// Each row opens its section on fresh settings, reads one key and compares the field and the log.
// The readers return true even for a number they refuse, such as "abc": the refusal shows only in
// the value kept and in the logged text.
TEST_F(IntegrationSettingsTest, FileValuesTakeTheFramesLimitsAndCodes) {
  struct Case {
    const char* Section;  // "integr" or "solvers"
    const char* Key;
    const char* Value;
    Getter Get;
    // The field's value after reading, which for a refused value is the one the reader falls back
    // to.
    double Expected;
    int32_t TextId;  // language text logged, 0: nothing logged
  };
  // A value out of range is not in general cut to the nearest limit: parkmaxiterconst takes 12 as
  // it stands, but 25 gives 4. These solver corrections are silent, while a zero end time, output
  // step or tolerance logs its own text and text 189 answers unreadable numbers and a zero
  // constant step.
  const Case cases[] = {
      {"integr", "tout", "0", EndTime, 10, 382},
      {"integr", "tout", "-5", EndTime, 5, 0},  // the file's absolute value
      {"integr", "tout", "2.5E+0001", EndTime, 25, 0},
      {"integr", "step", "0", OutStep, 0.02, 381},
      {"integr", "step", "abc", OutStep, 0.02, 189},
      {"integr", "step", " 5.000E-0003", OutStep, 0.005, 0},
      {"integr", "error", "0", Tol, 0.001, 383},
      {"integr", "error", "nan", Tol, 0.001, 189},
      {"integr", "h", "0", HStep, 0.0005, 189},
      {"integr", "h", "1E-4", HStep, 1e-4, 0},
      {"solvers", "bdfmaxorder", "9", BdfOrder, 5, 0},
      {"solvers", "bdfmaxorder", "3", BdfOrder, 3, 0},
      {"solvers", "abmmaxorder", "20", AbmOrder, 11, 0},
      {"solvers", "abmmaxorder", "7", AbmOrder, 7, 0},
      {"solvers", "bdfminstep", "0", BdfMin, 1e-35, 0},
      {"solvers", "bdfminstep", "-0.5", BdfMin, 0.01, 0},
      {"solvers", "bdfminstep", "1E-8", BdfMin, 1e-8, 0},
      {"solvers", "parkminstep", "x", ParkMin, 1e-12, 189},  // keeps its value
      {"solvers", "parkstartdiscr", "11", StartDiscr, 2, 0},
      {"solvers", "parkmaxiter", "0", Iter, 3, 0},
      {"solvers", "parkmaxiterconst", "25", IterConst, 4, 0},
      {"solvers", "parkmaxiterconst", "12", IterConst, 12, 0},
  };
  for (const Case& c : cases) {
    TIntegrationSettings S;
    // The log must be emptied for each row, since the checks below count its messages.
    MessageLog->clear();
    const bool integr = std::string(c.Section) == "integr";
    if (integr) {
      // Opening the section comes before its keys because it sets values itself: it turns
      // NullSpace on, for instance.
      BeginIntegrSection(S);
      EXPECT_TRUE(ReadIntegrKey(c.Key, c.Value, S));
    } else {
      BeginSolversSection(S);
      EXPECT_TRUE(ReadSolversKey(c.Key, c.Value, S));
    }
    EXPECT_DOUBLE_EQ(c.Get(S), c.Expected) << c.Key << "=" << c.Value;
    if (c.TextId == 0) {
      EXPECT_TRUE(MessageLog->empty()) << c.Key << "=" << c.Value << "\n" << Log();
    } else {
      ASSERT_EQ(MessageLog->size(), 1u) << c.Key << "=" << c.Value;
      EXPECT_NE(Log().find(LoadString(c.TextId)), std::string::npos) << Log();
      // Text 189 also has to quote the refused value, so that the user can find it in the file.
      if (c.TextId == 189) {
        EXPECT_NE(Log().find(c.Value), std::string::npos) << Log();
      }
    }
  }
  TIntegrationSettings S;
  // A key that the section does not know returns false, even when the other section has it, as
  // tout has no meaning among the solver keys.
  EXPECT_FALSE(ReadIntegrKey("lastparfile", "\"a.par\"", S));
  EXPECT_FALSE(ReadSolversKey("tout", "1", S));
}

// Unlike the file reader, the setter takes a negative end time as an error: -1 gives code 101 and
// 10 s, where the file's -5 is read as 5.
TEST_F(IntegrationSettingsTest, SetterRejectsWhatTheRunCannotUse) {
  struct Case {
    TIntegrationValue Which;
    double Value;
    // Method and Linear matter for the tolerance rows, where the fallback depends on both: a zero
    // tolerance becomes 1e-6 for method 5, but 1e-4 when the model is linear, and 0.001 for method
    // 1.
    int32_t Method;
    bool Linear;
    Getter Get;
    double Expected;
    int32_t Code;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Zero or negative steps, times and tolerances have codes 100 to 102, and a value that is not
  // finite has code 1, as has a negative constant step. Orders are corrected without a code: 9 and
  // NaN both give 5, and 2.6 is rounded to 3.
  const Case cases[] = {
      {TIntegrationValue::OutputStep, -0.01, 0, false, OutStep, 0.02, 100},
      {TIntegrationValue::OutputStep, 0, 0, false, OutStep, 0.02, 100},
      {TIntegrationValue::OutputStep, inf, 0, false, OutStep, 0.02, 1},
      {TIntegrationValue::OutputStep, 0.1, 0, false, OutStep, 0.1, 0},
      {TIntegrationValue::EndTime, -1, 0, false, EndTime, 10, 101},
      {TIntegrationValue::EndTime, nan, 0, false, EndTime, 10, 1},
      {TIntegrationValue::Tolerance, 0, 1, false, Tol, 0.001, 102},
      {TIntegrationValue::Tolerance, 0, 5, false, Tol, 1e-6, 102},
      {TIntegrationValue::Tolerance, 0, 5, true, Tol, 1e-4, 102},
      {TIntegrationValue::Tolerance, nan, 8, false, Tol, 1e-6, 1},
      {TIntegrationValue::Tolerance, 1e-7, 5, false, Tol, 1e-7, 0},
      {TIntegrationValue::ConstantStep, -1e-3, 4, true, HStep, 0.0005, 1},
      {TIntegrationValue::BdfMaxOrder, 9, 0, false, BdfOrder, 5, 0},
      {TIntegrationValue::BdfMaxOrder, nan, 0, false, BdfOrder, 5, 0},
      {TIntegrationValue::AbmMaxOrder, 20, 1, false, AbmOrder, 11, 0},
      {TIntegrationValue::AbmMaxOrder, 2.6, 1, false, AbmOrder, 3, 0},
  };
  for (const Case& c : cases) {
    TIntegrationSettings S;
    // Method and kind must be in place before the call, because the setter picks the fallback
    // tolerance from them.
    S.Method = c.Method;
    S.Model.Linear = c.Linear;
    MessageLog->clear();
    EXPECT_EQ(SetIntegrationValue(c.Which, c.Value, {}, S), c.Code)
        << int(c.Which) << " " << c.Value;
    EXPECT_DOUBLE_EQ(c.Get(S), c.Expected) << int(c.Which) << " " << c.Value;
    // One message goes with each nonzero code; a silently corrected order logs nothing.
    EXPECT_EQ(MessageLog->size(), c.Code ? 1u : 0u);
  }
  // A method that does not exist, or a prediction outside 0..2, changes nothing.
  TIntegrationSettings S;
  S.Method = MethodABM;
  SetIntegrationValue(TIntegrationValue::Method, 6, {}, S);
  SetIntegrationValue(TIntegrationValue::Method, 20, {}, S);
  EXPECT_EQ(S.Method, MethodABM);
  // An existing method number is accepted, which shows that the two calls above were refused for
  // their numbers.
  SetIntegrationValue(TIntegrationValue::Method, 8, {}, S);
  EXPECT_EQ(S.Method, MethodGearNonLinear);
  SetIntegrationValue(TIntegrationValue::ParkPredict, 3, {}, S);
  EXPECT_EQ(S.ParkPredict, 1);
  // Typed text: trimmed, "." as separator.
  EXPECT_EQ(SetIntegrationText(TIntegrationValue::OutputStep, "  0.05 ", S), 0);
  EXPECT_DOUBLE_EQ(S.OutputStep, 0.05);
  // A refused text does not keep the earlier 0.05: the step returns to its default of 0.02.
  EXPECT_EQ(SetIntegrationText(TIntegrationValue::OutputStep, "0,05", S), RunCodeNotANumber);
  EXPECT_DOUBLE_EQ(S.OutputStep, 0.02);
}

TEST_F(IntegrationSettingsTest, DefaultsAtModelOpen) {
  struct Case {
    // As the rows show, the three flags stand in the order linear, railway, contact.
    TModelKindFlags Kind;
    int32_t Method;
    double Tolerance;
    int32_t BdfMaxOrder;  // a linear model's BDF is capped at order 3
  };
  const Case cases[] = {
      {{false, false, false}, MethodBDF, 0.001, 5},
      {{false, false, true}, MethodPark, 1e-5, 5},
      {{true, false, false}, MethodGear2, 0.001, 3},
      {{true, false, true}, MethodGear2, 0.001, 3},  // linear wins over contact
      {{false, true, false}, MethodPark, 1e-6, 5},   // a railway vehicle
  };
  for (const Case& c : cases) {
    // Every field set below differs from what opening should give, so a field that SetOpenDefaults
    // leaves alone makes a check fail.
    TIntegrationSettings S;
    S.EndTime = 3;
    S.OutputStep = 1;
    S.Tolerance = 0.5;
    S.ConstantStep = 0.1;
    S.Method = MethodABM;
    // What the model opened before set of the solvers' tuning is gone too:
    // a model whose run configuration has no such section runs with the
    // program's values, whichever model was open before.
    S.NullSpace = S.Jacobian = S.BlockJacobian = true;
    S.BdfMinStep = S.AbmMinStep = 1e-6;
    S.BdfMaxOrder = 2;
    S.AbmMaxOrder = 4;
    S.ParkMinStep = 1e-9;
    S.ParkStartDiscr = 7;
    S.ParkVarStep = false;
    S.ParkMaxIter = S.ParkMaxIterConst = 9;
    S.ParkPredict = 2;
    SetOpenDefaults(c.Kind, S);
    EXPECT_EQ(S.Method, c.Method);
    EXPECT_DOUBLE_EQ(S.EndTime, 10);
    EXPECT_DOUBLE_EQ(S.OutputStep, 0.02);
    EXPECT_DOUBLE_EQ(S.Tolerance, c.Tolerance);
    EXPECT_DOUBLE_EQ(S.ConstantStep, 0.0005);
    EXPECT_EQ(S.BdfMaxOrder, c.BdfMaxOrder);
    // Comparing the written section covers all solver keys at once. The reference needs the row's
    // order cap, since a linear model has 3 where the program's default is 5.
    TIntegrationSettings Program;
    Program.BdfMaxOrder = c.BdfMaxOrder;
    EXPECT_EQ(SolversSectionLines(S), SolversSectionLines(Program));
    // Opening a model leaves NullSpace off, whereas starting to read an integr section turns it
    // on.
    EXPECT_FALSE(S.NullSpace || S.Jacobian || S.BlockJacobian);
  }
}

// The cap lowers 0.001 to 4e-6 for Park on a railway vehicle and to 1e-5 for the non-linear Gear
// on another model; BDF keeps its value. The tolerance is set again before each call because the
// previous one has lowered it.
TEST_F(IntegrationSettingsTest, ParkToleranceCap) {
  TIntegrationSettings S;
  S.Method = MethodPark;
  S.Tolerance = 0.001;
  S.Model.Railway = true;
  CapParkTolerance(S);
  EXPECT_DOUBLE_EQ(S.Tolerance, 4e-6);
  S.Model.Railway = false;
  S.Tolerance = 0.001;
  S.Method = MethodGearNonLinear;
  CapParkTolerance(S);
  EXPECT_DOUBLE_EQ(S.Tolerance, 1e-5);
  S.Method = MethodBDF;
  S.Tolerance = 0.001;
  CapParkTolerance(S);
  EXPECT_DOUBLE_EQ(S.Tolerance, 0.001);
}

// Writes both sections and reads them back into settings that start from
// other values.
TIntegrationSettings RoundTrip(const TIntegrationSettings& Written) {
  TIntegrationSettings R;
  // The kind is copied first, because the method word is checked against the methods that the
  // model's kind lists.
  R.Model = Written.Model;
  // Both flags start opposite to the written ones, so a flag that neither the section's opening
  // nor a key sets comes back wrong.
  R.NullSpace = !Written.NullSpace;
  R.ParkVarStep = !Written.ParkVarStep;
  std::string k, v;
  BeginIntegrSection(R);
  for (const auto& l : IntegrSectionLines(Written)) {
    SplitStatement(l, k, v);
    EXPECT_TRUE(ReadIntegrKey(k, v, R)) << l;
  }
  // Closing the section checks values against each other, so it must follow the last key.
  EndIntegrSection(R);
  BeginSolversSection(R);
  for (const auto& l : SolversSectionLines(Written)) {
    SplitStatement(l, k, v);
    EXPECT_TRUE(ReadSolversKey(k, v, R)) << l;
  }
  return R;
}

TEST_F(IntegrationSettingsTest, InverseKeepsItsInvertedSenseThroughAFile) {
  for (bool nullSpace : {true, false}) {
    TIntegrationSettings S;
    S.NullSpace = nullSpace;
    // The line is written for NullSpace off alone; its absence has to mean on, which is why
    // opening the section sets that value.
    const auto lines = IntegrSectionLines(S);
    const bool written = std::find(lines.begin(), lines.end(), "  inverse = true;") != lines.end();
    EXPECT_EQ(written, !nullSpace);  // the line stands for the direct method
    EXPECT_EQ(RoundTrip(S).NullSpace, nullSpace);
  }
  // A section without the key selects the null-space method; any other
  // value than "true" too.
  TIntegrationSettings S;
  BeginIntegrSection(S);
  EXPECT_TRUE(S.NullSpace);
  // The word is compared without regard to case.
  ReadIntegrKey("inverse", "TRUE", S);
  EXPECT_FALSE(S.NullSpace);
  ReadIntegrKey("inverse", "yes", S);
  EXPECT_TRUE(S.NullSpace);
}

TEST_F(IntegrationSettingsTest, SectionsRoundTrip) {
  struct Case {
    bool Linear;
    int32_t Method;
  };
  // Park stands under both kinds, since its word must be readable for a linear model as well.
  for (const Case c :
       {Case{false, MethodABM}, Case{false, MethodPark}, Case{false, MethodGearNonLinear},
        Case{true, MethodRungeKutta4}, Case{true, MethodGear2}, Case{true, MethodPark}}) {
    TIntegrationSettings S;
    S.Model.Linear = c.Linear;
    S.Method = c.Method;
    // The numbers have at most three significant digits, so a short written form loses nothing and
    // the values can be compared as equal.
    S.EndTime = 2.5;
    S.OutputStep = 0.005;
    S.ConstantStep = 0.00025;
    S.Tolerance = 1e-6;
    S.Jacobian = true;
    S.BlockJacobian = true;
    S.BdfMinStep = 1e-9;
    S.BdfMaxOrder = 4;
    S.AbmMinStep = 3.5e-11;
    S.AbmMaxOrder = 8;
    S.ParkVarStep = false;
    S.ParkPredict = 2;
    S.ParkMinStep = 1.25e-13;
    S.ParkMaxIter = 5;
    S.ParkMaxIterConst = 9;
    S.ParkStartDiscr = 7;
    const TIntegrationSettings R = RoundTrip(S);
    EXPECT_EQ(R.Method, c.Method);
    EXPECT_DOUBLE_EQ(R.EndTime, 2.5);
    EXPECT_DOUBLE_EQ(R.OutputStep, 0.005);
    EXPECT_DOUBLE_EQ(R.ConstantStep, 0.00025);
    EXPECT_DOUBLE_EQ(R.Tolerance, 1e-6);
    EXPECT_TRUE(R.Jacobian);
    EXPECT_TRUE(R.BlockJacobian);
    EXPECT_DOUBLE_EQ(R.BdfMinStep, 1e-9);
    EXPECT_EQ(R.BdfMaxOrder, 4);
    EXPECT_DOUBLE_EQ(R.AbmMinStep, 3.5e-11);
    EXPECT_EQ(R.AbmMaxOrder, 8);
    EXPECT_FALSE(R.ParkVarStep);
    EXPECT_EQ(R.ParkPredict, 2);
    EXPECT_DOUBLE_EQ(R.ParkMinStep, 1.25e-13);
    EXPECT_EQ(R.ParkMaxIter, 5);
    EXPECT_EQ(R.ParkMaxIterConst, 9);
    EXPECT_EQ(R.ParkStartDiscr, 7);
    // What the writer produces must be read back without a correction or a message.
    EXPECT_TRUE(MessageLog->empty()) << Log();
  }
  // An output step beyond the end time becomes a hundredth of it.
  TIntegrationSettings S;
  BeginIntegrSection(S);
  ReadIntegrKey("tout", "2", S);
  // A step of 5 s is accepted while the keys are read, and only the closing call compares it with
  // the end time: 2 / 100 = 0.02.
  ReadIntegrKey("step", "5", S);
  EndIntegrSection(S);
  EXPECT_DOUBLE_EQ(S.OutputStep, 0.02);
  // A method word the model's kind does not list is refused and changes
  // nothing.
  S.Model.Linear = true;
  S.Method = MethodRungeKutta4;
  EXPECT_FALSE(ReadIntegrKey("method", "newmark", S));
  EXPECT_EQ(S.Method, MethodRungeKutta4);
  // The prediction has keys of its own: parkhigh stands for ParkPredict 0.
  ReadSolversKey("parkhigh", "", S);
  EXPECT_EQ(S.ParkPredict, 0);
}

// FormatE12 keeps a fixed width of 12: a blank or minus, four digits with the point, E, the
// exponent's sign and four exponent digits. FormatG15 gives up to 15 significant digits, drops
// trailing zeros and does not pad the exponent.
TEST(RunConfigNumbers, WriterForms) {
  EXPECT_EQ(FormatE12(10), " 1.000E+0001");
  EXPECT_EQ(FormatE12(-0.5), "-5.000E-0001");
  EXPECT_EQ(FormatE12(0), " 0.000E+0000");
  EXPECT_EQ(FormatE12(1e-5).size(), 12u);
  EXPECT_EQ(FormatG15(1e-10), "1E-10");
  EXPECT_EQ(FormatG15(10), "10");
  EXPECT_EQ(FormatG15(0.02), "0.02");
  EXPECT_EQ(FormatG15(1.0 / 3), "0.333333333333333");
}

}  // namespace
