// The program-wide settings of the integration: method, end time, output
// step, tolerance, constant step, solution type, Jacobian switches and the
// tuning of the BDF, ABM and Park methods.
//
// Every value that comes from a frame, a run-configuration file, the command
// line or a program goes through SetIntegrationValue, which applies the
// frames' limits and falls back, with a reported code, where a value is
// unusable. The run-configuration sections "with integr;" and "with solvers;"
// are read key by key through ReadIntegrKey / ReadSolversKey and written by
// IntegrSectionLines / SolversSectionLines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Method numbers.
constexpr int32_t MethodBDF = 0;
constexpr int32_t MethodABM = 1;
constexpr int32_t MethodRungeKutta4 = 2;
constexpr int32_t MethodGear2Start = 3;  // while the start step of Gear 2 runs
constexpr int32_t MethodGear2 = 4;
constexpr int32_t MethodPark = 5;
constexpr int32_t MethodGearNonLinear = 8;

// What the settings need to know of the open model.
struct TModelKindFlags {
  bool Linear = false;      // a model with linear equations
  bool Railway = false;     // a railway vehicle
  bool HasContact = false;  // the root model has a contact element
};

struct TIntegrationSettings {
  int32_t Method = MethodBDF;
  double EndTime = 10;           // "tout", s
  double OutputStep = 0.02;      // "step", s
  double Tolerance = 0.001;      // "error"
  double ConstantStep = 0.0005;  // "h", s: methods 2 and 4
  // The solution type: set for the null-space method, clear for the direct
  // method. The run-configuration keyword "inverse" has the opposite sense.
  bool NullSpace = false;
  bool Jacobian = false;       // "jacobian"
  bool BlockJacobian = false;  // "block_jacobian"
  double BdfMinStep = 1e-10;   // "bdfminstep"
  int32_t BdfMaxOrder = 5;     // "bdfmaxorder", 2..5
  double AbmMinStep = 1e-10;   // "abmminstep"
  int32_t AbmMaxOrder = 11;    // "abmmaxorder", 3..11
  int32_t ParkCountLimit = 10;
  double ParkMinStep = 1e-12;      // "parkminstep"
  double ParkReferenceStep = 1.0;  // the run sets 2 x output step
  int32_t ParkStartDiscr = 2;      // "parkstartdiscr", 1..10
  bool ParkVarStep = true;         // "parkvarstep"
  int32_t ParkMaxIter = 2;         // "parkmaxiter", 1..20
  int32_t ParkMaxIterConst = 6;    // "parkmaxiterconst", 1..20
  uint8_t ParkPredict = 1;         // "parkpredict": 0 high, 1 medium, 2 low
  // The kind of the open model (set by SetOpenDefaults).
  TModelKindFlags Model;
};

extern TIntegrationSettings IntegrationSettings;

// The wheel-rail contact Jacobians of a railway model ("contactjacobian"):
// set by the run configuration and the nonlinear solver frame, read by the
// railway vehicle when it builds its contacts.
extern bool RailContactJacobian;

// The values SetIntegrationValue can set.
enum class TIntegrationValue {
  Method,
  EndTime,
  OutputStep,
  Tolerance,
  ConstantStep,
  BdfMinStep,
  BdfMaxOrder,
  AbmMinStep,
  AbmMaxOrder,
  ParkMinStep,
  ParkStartDiscr,
  ParkMaxIter,
  ParkMaxIterConst,
  ParkPredict,
  ParkReferenceStep,
};

// Limits of the minimum steps.
constexpr double MinStepLowest = 1e-35;
constexpr double MinStepHighest = 0.01;

// Sets one value with the frames' rules and returns the code it reported (0
// when none). A value that is no finite number reports code 1 with Text (or
// the value) as the name; end time, output step and tolerance of 0 or below
// report 101, 100 and 102; each of them then takes its fallback: end time 10,
// output step 0.02, tolerance 0.001 for BDF and ABM, 1e-4 for the Park
// method of a linear model and 1e-6 otherwise, constant step 0.0005 (code 1).
// Minimum steps take the absolute value limited to 1e-35..0.01 (no number:
// code 1, the value stays). Counts and orders take the rounded absolute value
// inside their range, else their fallback (BDF order 5, ABM order 11, start
// discretisation 2, iterations 3 and 4) without a code. A method or
// prediction that does not exist leaves the value as it is.
int32_t SetIntegrationValue(TIntegrationValue Which, double Value, const std::string& Text = {},
                            TIntegrationSettings& S = IntegrationSettings);
// The same for a typed text: trimmed and read as a number ("." separator);
// a text that is no number is passed on as NaN with the text as the name.
int32_t SetIntegrationText(TIntegrationValue Which, const std::string& Text,
                           TIntegrationSettings& S = IntegrationSettings);

// The defaults set when a model is opened: end time 10, output step 0.02,
// tolerance 0.001; a linear model gets method 4 with constant step 0.0005,
// another model method 0, or method 5 with tolerance 1e-5 when it has a
// contact element. Records the model's kind.
void SetOpenDefaults(const TModelKindFlags& Kind, TIntegrationSettings& S = IntegrationSettings);

// The tolerance cap of the Park method and of Gear for nonlinear models: at
// most 4e-6 for a railway model and 1e-5 for another model.
void CapParkTolerance(TIntegrationSettings& S = IntegrationSettings);

// --- Run-configuration sections ------------------------------------------

// Section "with integr;": the values it sets before its first statement.
void BeginIntegrSection(TIntegrationSettings& S = IntegrationSettings);
// One statement key=value of the section (key without blanks, lower case;
// value trimmed). False for a key that is not one of the settings' keys
// (the caller handles "lastparfile" and "contactjacobian") and for a method
// word the model's kind does not take (the method stays).
bool ReadIntegrKey(const std::string& Key, const std::string& Value,
                   TIntegrationSettings& S = IntegrationSettings);
// The method a word of the section names for a model of kind Kind, -1 for a
// word that a model of that kind does not take (a linear model takes gear,
// r-k, park, bdf, abm and gearnl; another model bdf, abm, park and gearnl:
// the methods with a step routine).
int32_t MethodOfWord(const std::string& Word, const TModelKindFlags& Kind);
// The words Kind takes, separated by ", ".
std::string MethodWordsOf(const TModelKindFlags& Kind);
// The end of the section: an output step larger than the end time becomes
// the end time / 100.
void EndIntegrSection(TIntegrationSettings& S = IntegrationSettings);
// The section's lines, without the "with integr;" line and without the
// lines of the identifier file and the wheel-rail contact Jacobians.
std::vector<std::string> IntegrSectionLines(const TIntegrationSettings& S = IntegrationSettings);

void BeginSolversSection(TIntegrationSettings& S = IntegrationSettings);
bool ReadSolversKey(const std::string& Key, const std::string& Value,
                    TIntegrationSettings& S = IntegrationSettings);
std::vector<std::string> SolversSectionLines(const TIntegrationSettings& S = IntegrationSettings);

// Numbers as the run-configuration file writes them: E12 (" 1.000E+0001")
// and G15 (shortest general form, at most 15 digits, "1E-10").
std::string FormatE12(double X);
std::string FormatG15(double X);
