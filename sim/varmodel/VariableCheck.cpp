#include "sim/varmodel/VariableCheck.h"

#include "elementbase/BasicElement.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/PathCoordinate.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ServiceSupport.h"
#include "sim/variables/OprList.h"
#include "sim/variables/RailwayHooks.h"
#include "sim/variables/VariableInfo.h"

bool AutoDeleteVars = false;

namespace {

using servicesupport::SubsysAt;

bool SubsystemValid(int32_t isubs) { return isubs >= 1 && isubs <= SubsystemCount; }

TVXSimpleObject* ModelAt(int32_t isubs) {
  TSimSubsystem* S = SubsysAt(isubs);
  return S != nullptr ? S->ModelObject : nullptr;
}

// Elements of a kind in the model object of isubs, numbered as the library
// numbers them (included subsystems counted, external ones not).
int32_t ElementCountOf(int32_t Kind, int32_t isubs) {
  TVXSimpleObject* M = ModelAt(isubs);
  if (M == nullptr) return 0;
  if (Kind == ElementKind::Identifiers) return M->Identifiers ? M->Identifiers->Count() : 0;
  return M->ElementCount(Kind, false);
}

int32_t BodyCountOf(int32_t isubs) { return ElementCountOf(ElementKind::Bodies, isubs); }

bool InRange(int32_t n, int32_t Count) { return n >= 1 && n <= Count; }

// Without a person to ask, a variable that does not fit the model is
// deleted and the log says so: in the batch runs of VxSimul, not in the
// calculations of multi-variant and optimisation projects (batch mode 5),
// whose result files keep a column for every variable of their lists.
bool DeleteWithoutAsking() { return InBatchMode() && BatchMode != 5; }

int32_t Deleted(const TVariableInfo& V) {
  LoggedMessageDlg(FormatText(LoadString(21), {V.Name, V.Comment}), mtInformation,
                   TMsgDlgButtons{mbOK});
  return vcDelete;
}

// Element n of a kind of subsystem isubs, named from the root without the
// root's own name (the form the lookup by name takes); empty when there is
// none.
std::string FullNameOf(int32_t Kind, int32_t n, int32_t isubs) {
  if (Kind != ElementKind::Identifiers) return GetElementFullName(Kind, n, isubs);
  TVXSimpleObject* M = ModelAt(isubs);
  TVXSimpleObject* Root = MainObject.Model();
  if (M == nullptr || Root == nullptr || !InRange(n, ElementCountOf(Kind, isubs))) return "";
  return Root->FullName(M->Identifiers->Identifier(n - 1), false);
}

// Index and Isubs of the element of a kind with that full name; false
// (nothing changed) when the model has none.
bool FindElement(int32_t Kind, const std::string& Name, int32_t& Index, int32_t& Isubs) {
  int32_t I = -1, S = -1;
  if (VxService::GetElementIndexByName(Kind, Name.c_str(), &I, &S) != 0) return false;
  Index = I;
  Isubs = S;
  return true;
}

// Rebinds one stored name. When it is no longer found the user may pick the
// element under its new name; without a window (batch runs) the variable
// stays unbound and the log says why.
int32_t CheckName(TVariableInfo& V, int32_t Kind, std::string& Name, int32_t& Index, int32_t& Isubs,
                  bool Silent) {
  if (FindElement(Kind, Name, Index, Isubs)) return vcKeep;
  if (Silent) return vcNotRebound;
  const std::string Message = FormatText(LoadString(23), {V.Name, Name});
  const TVarCorrectDialogHook& Dialog = VarCorrectDialog();
  if (InBatchMode() || !Dialog || MainObject.Model() == nullptr) {
    LoggedMessageDlg(Message, mtWarning, TMsgDlgButtons{mbOK});
    return DeleteWithoutAsking() ? Deleted(V) : vcNotRebound;
  }
  std::string Chosen;
  int32_t R = Dialog(MainObject.Model(), Kind, Message, Chosen);
  if (R == vcKeep) {
    // A name that still cannot be found leaves the numbers as they were.
    if (!FindElement(Kind, Chosen, Index, Isubs)) return vcNotRebound;
    Name = Chosen;
  } else if (R == vcNotRebound) {
    V.Ignored = true;
  }
  return R;
}

bool ReferenceBodyValid(const TVariableInfo& V) {
  return V.BdRef <= 0 || (SubsystemValid(V.SubRef) && V.BdRef <= BodyCountOf(V.SubRef));
}

// The kinds that name an element, a body or a coordinate of subsystem Subs.
bool NamesSubsystem(int32_t Kind) { return Kind == 0 || VariableElementKind(Kind) >= 0; }

// An expression fits the model when every variable it reads does (checked
// silently: the expression is the variable that is kept or deleted).
bool InputsValid(const TVariableInfo& V) {
  const auto* List = dynamic_cast<const TOprList*>(V.OprList);
  if (List == nullptr) return true;
  for (int32_t i = 0; i < List->Inputs.Count(); ++i)
    if (CheckVariableElements(*List->Input(i), true) != vcKeep) return false;
  return true;
}

bool NumbersValid(const TVariableInfo& V) {
  const int32_t Kind = VariableElementKind(V.Kind);
  switch (V.Kind) {
    case 0: {
      TSimSubsystem* S = SubsysAt(V.Subs);
      return S != nullptr && InRange(V.IElem, S->NState);
    }
    case 2:
    case 21:
    case 7:
    case 8:
    case 9:
    case 15:
    case 17:
      return InRange(V.IElem, ElementCountOf(Kind, V.Subs)) && ReferenceBodyValid(V);
    case 4:
      // The user variables are numbered 0..C in an array of C + 1.
      return InRange(V.IElem, UserVariableCount - 1);
    case 10:
    case 11:
    case 22:
      // The axes of the reference body are read whether or not there is a
      // second body.
      if (!InRange(V.IElem, BodyCountOf(V.Subs)) || V.Bd2 < 0 || !ReferenceBodyValid(V))
        return false;
      return V.Bd2 == 0 || (SubsystemValid(V.ISubs2) && V.Bd2 <= BodyCountOf(V.ISubs2));
    case 5:
      return InputsValid(V);
    case 12:
      // The vehicle's wheelsets, counted from 1.
      return IsRailwayModel && InRange(V.IElem, RailWheelCount());
    case 14:
      return InRange(V.IElem, ElementCountOf(Kind, V.Subs));
    case 16:
      return ReferenceBodyValid(V);
    default:
      return true;
  }
}

}  // namespace

int32_t CheckVariableElements(TVariableInfo& V, bool Silent) {
  if (V.Ignored) return vcKeep;
  const int32_t Kind = VariableElementKind(V.Kind);
  // A stored name rebinds the subsystem too.
  if (!V.ElementName.empty() && Kind >= 0) {
    int32_t R = CheckName(V, Kind, V.ElementName, V.IElem, V.Subs, Silent);
    if (R == vcKeep && !V.BodyRefName.empty())
      R = CheckName(V, ElementKind::Bodies, V.BodyRefName, V.BdRef, V.SubRef, Silent);
    if (R == vcKeep && !V.Body2Name.empty())
      R = CheckName(V, ElementKind::Bodies, V.Body2Name, V.Bd2, V.ISubs2, Silent);
    return R;
  }
  // A subsystem the model does not have holds nothing the variable could
  // read (it would record zeros): such a variable fits no better than a lost
  // element.
  const bool NoSubsystem = NamesSubsystem(V.Kind) && !SubsystemValid(V.Subs);
  int32_t R = vcKeep;
  if (NoSubsystem || !NumbersValid(V)) {
    if (Silent) {
      R = vcNotRebound;
    } else if (DeleteWithoutAsking() || (AutoDeleteVars && !InBatchMode())) {
      R = Deleted(V);
    } else {
      // Answered No in the calculations of projects: the variable stays.
      R = LoggedMessageDlg(FormatText(LoadString(22), {V.Name, V.Comment}), mtConfirmation,
                           TMsgDlgButtons{mbYes, mbNo}) == mrYes
              ? vcDelete
              : vcNotRebound;
    }
  }
  if (Kind >= 0) UpdateVariableElementNames(V);
  return R;
}

void UpdateVariableElementNames(TVariableInfo& V) {
  if (V.BdRef != 0) V.BodyRefName = FullNameOf(ElementKind::Bodies, V.BdRef, V.SubRef);
  const int32_t Kind = VariableElementKind(V.Kind);
  if (Kind >= 0) V.ElementName = FullNameOf(Kind, V.IElem, V.Subs);
  if ((V.Kind == 10 || V.Kind == 11 || V.Kind == 22) && V.Bd2 > 0)
    V.Body2Name = FullNameOf(ElementKind::Bodies, V.Bd2, V.ISubs2);
}

std::string VariableMismatch(TVariableInfo& V) {
  // The kinds whose value is read from an element or a coordinate of
  // subsystem Subs.
  const bool OfSubsystem = V.Kind == 0 || V.Kind == 14 || VariableElementKind(V.Kind) >= 0;
  const bool SubsystemLacking = OfSubsystem && !SubsystemValid(V.Subs);
  if (!SubsystemLacking) {
    const std::string Element = V.ElementName, BodyRef = V.BodyRefName, Body2 = V.Body2Name;
    if (CheckVariableElements(V, true) == vcKeep) return {};
    // A stored name that was not found is named as it stands.
    for (const std::string* Name : {&Element, &BodyRef, &Body2}) {
      int32_t Index = 0, Isubs = 0;
      const int32_t Kind = Name == &Element ? VariableElementKind(V.Kind) : ElementKind::Bodies;
      if (!Name->empty() && Kind >= 0 && !FindElement(Kind, *Name, Index, Isubs))
        return FormatText(LoadString(23), {V.Name, *Name});
    }
  }
  std::string Numbers = "subs=" + std::to_string(V.Subs) + "; ielem=" + std::to_string(V.IElem);
  if (V.BdRef > 0)
    Numbers += "; bdref=" + std::to_string(V.BdRef) + "; subref=" + std::to_string(V.SubRef);
  if (V.Bd2 != 0)
    Numbers += "; bd2=" + std::to_string(V.Bd2) + "; isubs2=" + std::to_string(V.ISubs2);
  return FormatText(LoadString(23), {V.Name, Numbers});
}

void InstallVariableCheck() {
  SetVariableCheckHooks({CheckVariableElements, UpdateVariableElementNames});
}
