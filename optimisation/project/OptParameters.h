// The parameters of the two projects: the identifiers an optimisation
// varies (start value, accuracy, bounds) and the identifiers a
// response-surface analysis varies over an interval (with the identifiers
// of the same name that receive the same value), each with the text form
// of its project-file statement "optparam".
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "optimisation/methods/OptimizationMethod.h"

// A malformed "optparam" value; the message says what the token parser
// expected.
class EOptParamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A number as the project files write it: general format, 15 significant
// digits, a point as the decimal separator.
std::string OptNumberText(double X);

class TOptimumParameter {
 public:
  std::string Name;  // full dotted name including the root model's name
  double Accuracy = 1.0;
  double StartValue = 0;
  TRestrictionRec Restriction{false, 0, true, 0};

  // The value of its "optparam" statement (from "[" to "]").
  std::string ParameterText() const;
};

class TOptimumParameterList {
 public:
  TOptimumParameter* Add();
  // Reads the value of an "optparam" statement into a new parameter at the
  // end; EOptParamError (nothing appended) when it is malformed.
  void ReadParameterText(const std::string& Text);
  void Clear() { FItems.clear(); }
  void Delete(int32_t I) { FItems.erase(FItems.begin() + I); }
  int32_t Count() const { return int32_t(FItems.size()); }
  TOptimumParameter& Parameter(int32_t I) const { return *FItems.at(size_t(I)); }
  // One statement per parameter, Indent blanks before it.
  void WriteParameterLines(TStrings& Strings, int32_t Indent) const;

 private:
  std::vector<std::unique_ptr<TOptimumParameter>> FItems;
};

class TPreOptimumParameterList;

class TPreOptimumParameter {
 public:
  std::string Name;  // full dotted name without the root model's name
  double UpperLimit = 1.0;
  double LowerLimit = 0;
  TPreOptimumParameterList* Owner = nullptr;
  // Further identifiers (full names without the root model's name) that
  // receive the same value.
  TStrings AlsoSet;

  double HalfRange() const;
  double Center() const { return (UpperLimit + LowerLimit) / 2; }
  double Range() const { return UpperLimit - LowerLimit; }
  std::string ParameterText() const;
};

class TPreOptimumParameterList {
 public:
  TPreOptimumParameter* Add();
  // As TOptimumParameterList::ReadParameterText: "[", name, lower, upper,
  // then quoted names of AlsoSet up to "]".
  void ReadParameterText(const std::string& Text);
  void Clear() { FItems.clear(); }
  void Delete(int32_t I) { FItems.erase(FItems.begin() + I); }
  int32_t Count() const { return int32_t(FItems.size()); }
  TPreOptimumParameter& Parameter(int32_t I) const { return *FItems.at(size_t(I)); }
  TPreOptimumParameter* FindByName(const std::string& Name) const;
  TPreOptimumParameter* FindOther(const std::string& Name,
                                  const TPreOptimumParameter* Except) const;
  // The identifiers of the parameter's short name in the open model and its
  // included subsystems, the parameter's own one left out, into AlsoSet
  // (left as it was when there are fewer than two such identifiers).
  void FillAlsoSet(TPreOptimumParameter& Parameter) const;
  void WritePreParameterLines(TStrings& Strings, int32_t Indent) const;

 private:
  std::vector<std::unique_ptr<TPreOptimumParameter>> FItems;
};

// Item begins, without regard to case, with Name followed by a blank.
bool IsOwnIdentifierItem(const std::string& Name, const std::string& Item);
// The item text of an identifier list up to its first blank.
std::string ItemIdentifierName(const std::string& Item);
