// The descriptor of a simulation variable: which quantity of the open model
// it observes, under which name, and for an expression variable the program
// (operation list) that computes it. Its text form is the "with grvar;"
// block of variable lists, operation lists and run configurations.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "foundation/OwningLists.h"
#include "foundation/Vectors.h"

// The abstract operation list an expression variable owns; TOprList is its
// one implementation. The descriptor writes, reads and copies it through
// these slots without knowing its class.
class TBasicOprList : public TOOList {
 public:
  // A nested expression variable read from a list takes its name and
  // comment from these.
  std::string ExprName;
  std::string ExprComment;

  virtual void WriteToText(TStrings& Lines, int32_t Indent) const = 0;
  // Reads the list after its "with oprlist;" statement; returns the block
  // code of the statement that follows, with the reader's error flag set on
  // a fault.
  virtual int32_t ReadFromText(TReadUtilRec& Reader) = 0;
  // A new, independent copy of the first Count lines and all inputs.
  virtual TBasicOprList* Clone(int32_t Count) const = 0;
};

// Kind codes used by the code here.
constexpr int32_t vkCoordinate = 0;
constexpr int32_t vkExpression = 5;

// The abscissa kinds: time, path coordinate, and the one "unknown" value.
constexpr int32_t akTime = 0;
constexpr int32_t akPath = 1;
constexpr int32_t akUnknown = -1;

class TVariableInfo : public TObject {
 public:
  uint8_t Usage = 16;
  std::string ElementName;
  std::string Body2Name;
  std::string BodyRefName;
  bool Ignored = false;
  double PathScale = 1.0;  // path = time × PathScale
  int32_t Kind = vkCoordinate;
  int32_t Subs = 1;
  int32_t IElem = 1;
  int32_t Index = 1;
  int32_t Bd2 = 0;
  int32_t ISubs2 = 1;
  int32_t BdRef = 0;
  int32_t SubRef = 1;
  int32_t Component = 0;
  TVector3 Point1{};
  TVector3 Point2{};
  int32_t LocType = 0;
  int32_t LocTypeAdv = 0;
  std::string Name;
  std::string Comment;
  double Value = 0;
  bool IsVector = false;
  TBasicOprList* OprList = nullptr;  // owned
  bool FromFile = false;
  std::vector<std::string> FileNames{std::string()};
  std::vector<std::string> FileCaptions;
  int32_t Column = -1;
  int32_t ColumnCount = -1;
  int32_t AbscissaColumn = 0;
  std::string AbscissaName = "t";
  bool IntervalUsed = false;
  float IntervalMin = 0;
  float IntervalMax = 1.0f;
  int32_t ActsOn = 1;
  std::vector<int32_t> Conditions;
  std::vector<int32_t> BodySet;

  TVariableInfo() = default;
  ~TVariableInfo() override;
  TVariableInfo(const TVariableInfo&) = delete;
  TVariableInfo& operator=(const TVariableInfo&) = delete;

  // Shape of the variable's value: 0 scalar, 1 vector.
  int32_t Shape() const { return IsVector ? 1 : 0; }

  // Makes this descriptor define the same quantity as Source; an operation
  // list is copied deeply. Index < 0 copies all result files, Index >= 0
  // takes Source's file Index (and its caption before the comment).
  void AssignFrom(const TVariableInfo& Source, int32_t Index);
  void UpdateUsageFlags();
  uint8_t GetUsageFlags();
  std::string GetFileName() const;
  void SetFileName(const std::string& FileName);
  std::string GetFullName() const { return Name + " - " + Comment; }

  // Reads the keys of a "with grvar;" block whose head was read; returns the
  // block code of the next "with" statement (its text in Statement), or 0
  // with the reader's error flag set. A following "with oprlist;" block is
  // read as the variable's list; a list that fails is not kept.
  int32_t ReadFromText(std::string& Statement, TReadUtilRec& Reader);

  // The railway speed stored in the first line of the ".tgr" list beside
  // the variable's result file; 1 when it cannot be read.
  double ReadSpeedFromList() const;

  // The abscissas and values of the variable from its result files: the
  // column file (".sgr") when it exists, else the row file (".igr"), with
  // ColumnCount variable columns beside the time and the interval filter
  // applied. A descriptor without a column in 1..ColumnCount, a missing,
  // empty or unreadable file leave both arrays empty and show one error.
  void ReadResultValues(std::vector<float>& X, std::vector<float>& Y);

  // Checks the variable against the open model: by the stored full names
  // when there are any (rebinding the numbers), else by the numbers (filling
  // the names). One of the vc* codes; Silent asks nothing.
  int32_t CheckElements(bool Silent);
  // BodyRefName, ElementName and Body2Name from the numbers.
  void UpdateElementNames();
};

// True when A and B define the same quantity: the kind, numbers, points,
// local types, name, comment, value and body sets agree, the element names
// up to case and surrounding blanks. The contact point Index, the operation
// list, the result files and the filter are not compared.
bool SameVariable(const TVariableInfo& A, const TVariableInfo& B);

// The language texts of the result-file messages: the file cannot be read,
// and a read failed after it was opened.
constexpr int32_t TextResultFileUnreadable = 19;
constexpr int32_t TextResultFileReadError = 20;

// Appends the "with grvar;" block of Info to Lines.
void SaveVariableText(const TVariableInfo& Info, TStrings& Lines, int32_t Indent);

// akTime for the abscissa "t", akPath for "path" or "путь", else akUnknown.
int32_t AbscissaKind(const TVariableInfo& Info);

// Value of a variable at the current state. An expression variable runs its
// list (time and path arguments 0); every other kind is evaluated by the
// installed value hook, and is 0 while none is installed.
double GetVariableValue(TVariableInfo& Variable);
// The vector value and its point of application; for an expression variable
// the vector result of its list. Returns the scalar value.
double GetVariableVector(TVariableInfo& Variable, TVector3& Vector, TVector3& Point);

using TVariableValueHook = std::function<double(TVariableInfo&)>;
using TVariableVectorHook =
    std::function<double(TVariableInfo&, TVector3& Vector, TVector3& Point)>;
// Install the evaluation of the model's own quantities; each returns the hook
// installed before.
TVariableValueHook SetVariableValueHook(TVariableValueHook Hook);
TVariableVectorHook SetVariableVectorHook(TVariableVectorHook Hook);

// What the check of a variable against the model answers, and what the
// correction dialog answers.
constexpr int32_t vcKeep = 0;        // valid, or rebound to the chosen element
constexpr int32_t vcDelete = 1;      // delete the variable
constexpr int32_t vcNotRebound = 2;  // the variable stays, not rebound
constexpr int32_t vcCancelled = 3;   // the dialog was cancelled

// The model's element kind whose element a variable of Kind observes
// (joints, forces, bodies, identifiers, contacts), or -1 for a kind without
// such an element.
int32_t VariableElementKind(int32_t Kind);

// Whether a variable of Kind reads joint reactions, which a run computes
// only when something it feeds shows them: joint reactions, expressions
// (whose inputs may be reactions), the force sets of bodies and kind 20.
bool ReadsJointReactions(int32_t Kind);

// The check against the open model, installed by the simulation's variable
// services. While it is not installed CheckElements answers vcNotRebound and
// UpdateElementNames changes nothing.
struct TVariableCheckHooks {
  std::function<int32_t(TVariableInfo&, bool Silent)> CheckElements;
  std::function<void(TVariableInfo&)> UpdateElementNames;
};
TVariableCheckHooks SetVariableCheckHooks(TVariableCheckHooks Hooks);

class TVXSimpleObject;
// The correction dialog for a variable whose element is no longer found:
// Model is the open model, ElementKind the kind of the lost element, Message
// the explanation. Returns a vc* code; for vcKeep ElementName receives the
// full name of the chosen element.
using TVarCorrectDialogHook =
    std::function<int32_t(TVXSimpleObject* Model, int32_t ElementKind, const std::string& Message,
                          std::string& ElementName)>;
// Installed by the dialog's window unit; returns the hook installed before.
TVarCorrectDialogHook SetVarCorrectDialogHook(TVarCorrectDialogHook Hook);
// The installed dialog; empty when no window can ask.
const TVarCorrectDialogHook& VarCorrectDialog();
