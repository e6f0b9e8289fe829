// Finish conditions: three conditions, combined by OR, each comparing the
// model time or one simulation variable with a limit. A set ends an
// integration run while ActiveFinishConditions refers to it; its text form
// is the ".fin" file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "elementbase/ReadUtil.h"
#include "sim/variables/VariableInfo.h"

// Comparison codes.
constexpr uint8_t fcGreater = 0;
constexpr uint8_t fcGreaterEqual = 1;
constexpr uint8_t fcLess = 2;
constexpr uint8_t fcLessEqual = 3;

class TFinishCondition {
 public:
  double Value = 10;
  std::unique_ptr<TVariableInfo> Variable;  // none: the model time of the run
  bool Enabled = false;
  uint8_t Opcode = fcGreater;

  // The observed quantity now: the variable's value, or the run's model time.
  double Observed() const;
  // The comparison of the observed quantity with Value; any unknown opcode
  // holds at once.
  bool IsSatisfied() const;
  // The share of the way to a ">" or ">=" limit above 0, else -1.
  double Progress() const;
  std::string GetCaption() const;
  void WriteTo(TStrings& Lines, int32_t Indent) const;
};

class TFinishConditions {
 public:
  bool ReadOnly = false;
  std::array<TFinishCondition, 3> Conditions;

  TFinishConditions();

  int32_t Count() const { return 3; }
  TFinishCondition& Items(int32_t I) { return Conditions[size_t(I)]; }
  const TFinishCondition& Items(int32_t I) const { return Conditions[size_t(I)]; }

  bool IsSatisfied() const;
  bool HasTimeCondition() const;
  double TimeLimit() const;
  double ProgressFraction() const;
  // True when some condition is enabled.
  bool AnyEnabled() const;
  // The variables of the enabled conditions checked against the open model
  // (names rebound where they were found): empty when each observes
  // something of it (or no model is open), else the message of the first
  // that does not. A condition on a variable the model lacks would never be
  // met.
  std::string CheckVariables();
  // Condition I gets a full copy of Info; I outside 0..2 does nothing.
  void SetVariable(int32_t I, const TVariableInfo& Info);
  void Reset();
  // In a railway model: condition 0 becomes "path travelled >= 300" (its
  // Enabled flag and the other conditions stay); elsewhere nothing changes.
  void SetRailwayDefault();
  // Reads a ".fin" file. False when the file is missing (nothing changes),
  // when its text has an error (one error box; what was read stays) and when
  // it holds no "with finishcondition;" section (the reset state stays), so
  // that such a file can never end a run before its first step unnoticed.
  bool LoadFromFile(const std::filesystem::path& FileName);
  // Writes the file through a temporary name; false, with a logged message
  // naming the path, when it cannot be written (the old file stays). An
  // empty name does nothing.
  bool SaveToFile(const std::filesystem::path& FileName) const;
  void WriteTo(TStrings& Lines, int32_t Indent) const;
};

// The set the integration run obeys (never owned here) and whether it is set.
extern TFinishConditions* ActiveFinishConditions;
bool FinishConditionsActive();

// The value text of the project files: general format, at most 15
// significant digits, exponent form such as 1E-7 or 1.5E20.
std::string GeneralFloatText(double X);

// Connects the integration run to ActiveFinishConditions and the batch
// switch /E to a set owned by the batch driver.
void InstallFinishConditions();
