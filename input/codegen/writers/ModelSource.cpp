/*
 * Refuses model names that cannot stand in the generated Pascal or C++ source, then runs the unit
 * writers in a fixed order. CheckModelSource throws ESynthesisError at the first fault, so a
 * normal return means that unit names, record fields, computed expressions and user routines all
 * passed. PrepareModelSource repeats that check and sets SourceUnitName and WorkArrayLength,
 * globals that the writers read, so it must run before them. WriteModelSource writes the element
 * unit first and its text once more at the end, when the cells read by the other units are known.
 * InstallModelSourceWriter hooks all this into the synthesis driver and must be called before a
 * run that is to produce source.
 */
#include "input/codegen/writers/ModelSource.h"

#include <set>

#include "foundation/Identifiers.h"
#include "input/codegen/SynthesizeModified.h"
#include "input/codegen/VXPolyglot.h"
#include "input/synthesis/ConstraintUnit.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/FactorTree.h"
#include "input/synthesis/SyntValidate.h"
#include "input/synthesis/SynthesisDriver.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "modellib/VxLibIface.h"
#include "platform/Text.h"

std::string SourceUnitName;
int32_t WorkArrayLength = 0;
TElementPasses ElementPasses;
int32_t ElementChunkSize = 2000;
int32_t ElementUnitStatements = 4000;

namespace {

// Names that the frame units and the generated units declare beside the
// instance record (compared without case, as Pascal does).
const char* const FrameNames[] = {"power",
                                  "sqr",
                                  "ln",
                                  "arctan",
                                  "ctan",
                                  "sign",
                                  "heavi",
                                  "sin",
                                  "cos",
                                  "tan",
                                  "sqrt",
                                  "exp",
                                  "abs",
                                  "CommonData",
                                  "CommonDataSource",
                                  "ServicesTable",
                                  "SubIndx",
                                  "NSubSystems",
                                  "PredictorClc",
                                  "UserVars",
                                  "UserPtr1",
                                  "UserPtr2",
                                  "GetVarsProc",
                                  "ParmArr",
                                  "UserWhatDo",
                                  "RwDllParameters",
                                  "LocalSubsystemCount",
                                  "NSubsMax",
                                  "NOTHING",
                                  "CALCMASSMATRIX_MESSAGE",
                                  "EQN_CALC",
                                  "optTest",
                                  "optPreEstimation",
                                  "optEstimation",
                                  "VXGetMem",
                                  "VXFreeMem",
                                  "VXEnter",
                                  "VXFault",
                                  "VXFaultCount",
                                  "VXProcAt",
                                  "VXEmptyProc",
                                  "InitProcedures",
                                  "real_",
                                  "integer",
                                  "boolean",
                                  "pointer",
                                  "pchar",
                                  "VectRPtr",
                                  "MatrRPtr",
                                  "VMatrRPtr",
                                  "Vec3RPtr",
                                  "TVectOptPtr",
                                  "coordin",
                                  "trans_matr",
                                  "TMatrix6x6_",
                                  "TMatrix6x6x6",
                                  "TBDBodyI",
                                  "TArtBodyRec",
                                  "DllConnRec",
                                  "UserVarsRec",
                                  "CommonDataRec",
                                  "NoxSt",
                                  "NoxDll",
                                  "DGetVars",
                                  "DoElement",
                                  "DllInitData",
                                  "VXVer",
                                  "VXModelInfo",
                                  "miCoordinates",
                                  "miBodies",
                                  "miJoints",
                                  "miIdentifiers",
                                  "miMethod",
                                  "miLinear",
                                  "miModelType",
                                  "miMassUpper",
                                  "miMassLower",
                                  "ParCalc",
                                  "GetIdentifiers",
                                  "GetParamStructure",
                                  "InPzMem",
                                  "FreePzMem",
                                  "AllCalc",
                                  "TimeFuncCalc",
                                  "ForceFuncCalc",
                                  "UserCalc",
                                  "Key",
                                  "WhatDo",
                                  "DllRec",
                                  "Result",
                                  "position"
#define VX_FRAME_SERVICE_NAME(name, n, result, args) , #name
                                  VX_SERVICES(VX_FRAME_SERVICE_NAME)
#undef VX_FRAME_SERVICE_NAME
};

// Both sides are put in lower case, so "SIN" and "Sin" hit the entry "sin". The service names at
// the end of the table come from VX_SERVICES, so a service added to that list is reserved here
// without another edit.
bool IsFrameName(const std::string& Name) {
  const std::string Lower = AsciiLower(Name);
  for (const char* F : FrameNames)
    if (Lower == AsciiLower(F)) return true;
  return false;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Why Name cannot be a field or a routine of the generated source, empty
// when it can.
std::string FieldNameFault(const std::string& Name) {
  // The language rules are asked first, so a name that breaks both rules is reported with the
  // reason from SourceNameFault.
  const std::string Fault = SourceNameFault(Name);
  if (!Fault.empty()) return Fault;
  if (IsFrameName(Name)) return "it is a name of the model library's frame";
  return {};
}

// Checks one record level and then each included sub-model as a level of its own. Names need to be
// unique only within a level, because each sub-model becomes a nested record: an identifier "m"
// may exist both at the top and in sub-model "Arm", but an identifier "arm" beside the sub-model
// "Arm" is refused.
void CheckLevel(TVXSimpleObject* Model, const std::string& Path) {
  std::set<std::string> Seen;  // lower-case names of this record level
  auto Check = [&](const std::string& Name, const char* What) {
    // The path serves the message only; the rules are applied to the bare name, since that is what
    // becomes the field.
    const std::string Full = Path + Name;
    const std::string Fault = FieldNameFault(Name);
    if (!Fault.empty())
      throw ESynthesisError("The " + std::string(What) + " " + Quoted(Full) +
                            " cannot be a name of the generated source: " + Fault + "; rename it");
    if (!Seen.insert(AsciiLower(Name)).second)
      throw ESynthesisError("The " + std::string(What) + " " + Quoted(Full) +
                            " is defined twice (names are compared without case)");
  };
  if (Model->Identifiers != nullptr) {
    for (int32_t i = 0; i < Model->Identifiers->Count(); ++i) {
      const std::string Name = TrimSpaces(Model->Identifiers->Identifier(i)->Name);
      // These names get no field in the record, so they need no check. The same test stands in the
      // types and parameters unit writers and has to stay the same there. It is case-sensitive:
      // "T" is checked like any other name.
      if (Name.empty() || Name == "t") continue;
      Check(Name, "identifier");
    }
  }
  for (auto& [Sub, Kind] : Model->SubsystemObjects()) {
    // An external sub-model gets no nested record, so neither its name nor its contents are
    // checked.
    if (Kind == SubsystemKind::External) continue;
    // Goes into the same set as the identifiers above, because a nested record and a plain field
    // share one scope.
    Check(Sub->DirName, "sub-model");
    CheckLevel(Sub, Path + Sub->DirName + ".");
  }
}

// The expressions of computed identifiers, as the parameters unit will write
// them (the names are checked first: the texts refer to them).
void CheckIdentifierTexts(TVXSimpleObject* Model, const std::string& Path) {
  if (Model->Identifiers != nullptr)
    for (int32_t i = 0; i < Model->Identifiers->Count(); ++i) {
      TIdentifier* I = Model->Identifiers->Identifier(i);
      const std::string Name = TrimSpaces(I->Name);
      if (Name.empty() || Name == "t" || I->IsNumber) continue;
      // IdentifierMode and LookupModel are globals that steer the expression text. They are saved
      // and put back on the normal and on the throwing path, so the check leaves no trace for the
      // code that runs after it.
      const uint8_t SavedMode = IdentifierMode;
      TVXSimpleObject* SavedModel = LookupModel;
      IdentifierMode = 0;
      // Names in the expression are looked up from the model that owns the identifier, as the
      // ParCalc writer does, so the check and the later text agree.
      LookupModel = Model;
      try {
        // The text itself is dropped. The call is made for its exception, which stops the run here
        // instead of in the middle of writing the parameters unit.
        UserExpressionText(I->GetExpression(), "identifier " + Quoted(Path + Name));
      } catch (...) {
        IdentifierMode = SavedMode;
        LookupModel = SavedModel;
        throw;
      }
      IdentifierMode = SavedMode;
      LookupModel = SavedModel;
    }
  for (auto& [Sub, Kind] : Model->SubsystemObjects())
    if (Kind != SubsystemKind::External) CheckIdentifierTexts(Sub, Path + Sub->DirName + ".");
}

// Units of the Pascal run-time library that the frame units use.
const char* const RuntimeUnits[] = {"System", "SysUtils", "Math", "ObjPas"};

// Why Unit cannot name a Pascal unit of the library, empty when it can.
std::string PascalUnitNameFault(const std::string& Unit) {
  // The first rule that matches gives the reason, so the order of the tests decides which message
  // the user sees.
  if (IsReservedInPascal(Unit)) return "it is a reserved word of Pascal";
  if (IsFrameName(Unit)) return "it is a name of the model library's frame";
  const std::string Lower = AsciiLower(Unit);
  // Exports are tried for method 0 with every option on and for method 1 with every option off,
  // not for the settings of the current run. A name is thus refused even when this run would not
  // export the routine.
  for (const std::string& Export : LibraryExports(0, true, true, true))
    if (Lower == AsciiLower(Export)) return "it is a routine that the model library exports";
  for (const std::string& Export : LibraryExports(1, false, false, false))
    if (Lower == AsciiLower(Export)) return "it is a routine that the model library exports";
  for (const char* R : RuntimeUnits)
    if (Lower == AsciiLower(R)) return "it is a unit of the Pascal run-time library";
  const TSynthesisState& S = SynthesisState;
  bool UserRoutine = false;
  auto Find = [&](const auto& List) {
    // Once true the flag stays true, so the four lists can be searched one after the other and
    // tested once at the end. Entries of another kind than 1 are passed over.
    for (const auto& F : List)
      UserRoutine = UserRoutine || (F->Kind == 1 && AsciiLower(F->Name) == Lower);
  };
  Find(S.TimeFunctions);
  Find(S.ForceFunctions);
  Find(S.ContactFunctions);
  Find(S.ZGOFunctions);
  if (UserRoutine) return "it is a routine of the user unit";
  return {};
}

}  // namespace

std::string SourceModelName(const std::string& ModelName) { return UnitModelName(ModelName); }

std::vector<std::string> SourceUnitNames(const std::string& N) {
  // For N = "Arm" this gives ArmE, _TArm, ArmC, AlArm, EqArm, _KArm, ClArm, CtArm and LmArm. The
  // list does not depend on the method, so CheckUnitNames also covers units that the current run
  // does not write.
  return {N + "E", "_T" + N, N + "C", "Al" + N, "Eq" + N, "_K" + N, "Cl" + N, "Ct" + N, "Lm" + N};
}

void CheckUnitNames(const std::string& ModelName, int32_t Language) {
  // C++ units are files and include guards only: no name of the language.
  if (Language != olPascal) return;
  // A harmless model name can still give a bad unit: "UserCal" gives "UserCalC", which equals the
  // frame name "UserCalc" when case is ignored. That is why the built names are tested and not the
  // model name.
  for (const std::string& Unit : SourceUnitNames(SourceModelName(ModelName))) {
    const std::string Fault = PascalUnitNameFault(Unit);
    if (!Fault.empty())
      throw ESynthesisError("The model " + Quoted(ModelName) + " gives the Pascal unit " +
                            Quoted(Unit) + ", which cannot be a unit name: " + Fault +
                            "; rename the model folder");
  }
}

void CheckSourceNames(TVXSimpleObject* Model) {
  // Without a model there are no fields or expressions to check, and the call passes.
  if (Model == nullptr) return;
  CheckLevel(Model, "");
  CheckIdentifierTexts(Model, "");
}

void CheckUserRoutineNames() {
  const TSynthesisState& S = SynthesisState;
  // The number tells which list a name came from. A time function "drive" and a force function
  // "Drive" are refused, since both would be routines of one unit, while a name repeated within
  // one list passes this test.
  std::vector<std::pair<std::string, int>> Seen;  // lower-case name, list
  auto Check = [&](const auto& List, int Which, const char* What) {
    for (const auto& F : List) {
      // Only entries of kind 1 count as routines of the user unit; PascalUnitNameFault makes the
      // same choice.
      if (F->Kind != 1) continue;
      const std::string Fault = FieldNameFault(F->Name);
      if (!Fault.empty())
        throw ESynthesisError("The " + std::string(What) + " " + Quoted(F->Name) +
                              " cannot be a routine of the user unit: " + Fault + "; rename it");
      const std::string Lower = AsciiLower(F->Name);
      for (const auto& [Name, List2] : Seen)
        if (Name == Lower && List2 != Which)
          throw ESynthesisError("The " + std::string(What) + " " + Quoted(F->Name) +
                                " has the name of another user function (names are compared "
                                "without case)");
      Seen.emplace_back(Lower, Which);
    }
  };
  Check(S.TimeFunctions, 0, "time function");
  Check(S.ForceFunctions, 1, "force function");
  Check(S.ContactFunctions, 2, "contact function");
}

void CheckModelSource(TVXSimpleObject* Model) {
  CheckUnitNames(Model != nullptr ? Model->ModelFolderName() : std::string(),
                 SynthesisState.OutputLanguage);
  CheckSourceNames(Model);
  CheckUserRoutineNames();
}

void PrepareModelSource(TVXSimpleObject* Model) {
  TSynthesisState& S = SynthesisState;
  // Set before the checks, so after a refused model it already holds the new name while
  // WorkArrayLength still holds its earlier value.
  SourceUnitName = ModelUnitName(Model);
  CheckModelSource(Model);
  // A cell number is a symbol id less the count of global symbols, the same offset that the
  // parameters unit uses for constants. With 40 global symbols and a NextIntermediateId of 100 the
  // length is 60.
  WorkArrayLength = S.Engine.FactorTree.NextIntermediateId - S.N_Global_Symbols();
  // At length 0 the parameters unit emits neither the allocation nor the release of a work array.
  if (WorkArrayLength < 0) WorkArrayLength = 0;
}

TLaterUnitWriters& LaterUnitWriters() {
  // Built on the first call, so it can be filled from any start-up code regardless of the order in
  // which static objects are made. The caller gets a reference, and what it assigns holds for all
  // later runs.
  static TLaterUnitWriters Writers;
  return Writers;
}

void WriteModelSource(TVXSimpleObject* Model) {
  TSynthesisState& S = SynthesisState;
  PrepareModelSource(Model);
  // A writer that is not installed does not stop the run: the protocol gets a line naming the
  // unit, such as AlArm, and the next writer follows.
  auto Later = [&](const std::function<void(TVXSimpleObject*)>& Writer, const std::string& Unit) {
    if (Writer)
      Writer(Model);
    else
      S.ProtocolLines.push_back("  Unit " + Unit + SourceUnitName +
                                " not written: its writer is not installed");
  };
  WriteElementUnit();
  WriteTypesUnits(Model);
  WriteLibraryProject(Model);
  Later(LaterUnitWriters().AllCalc, "Al");
  // Method 1, separate bodies, has no equations unit, so it is passed over without a protocol
  // line.
  if (S.SynthesisMethod != 1) Later(LaterUnitWriters().Equations, "Eq");
  Later(LaterUnitWriters().Kinematics, "_K");
  WriteControlUnit();
  // Every other unit is written: the cells their text reads are known. This
  // stays the last writer (text written later may not read a local; the
  // expression text refuses it).
  WriteElementUnitText(&IntermediateRefsRead);
}

void InstallModelSourceWriter() {
  SetModelSourceWriter(WriteModelSource);
  SetModelSourceCheck(CheckModelSource);
  // Fills the three slots that WriteModelSource reads through LaterUnitWriters; without it those
  // units are only reported as not written.
  InstallLaterUnitWriters();
  // The build driver's synthesis: the direct-method driver of this program.
  SynthesizeEquationsHook = [](TSyntParam& Param, TVXSimpleObject& Model, TStrings& Protocol) {
    const bool Ok = ::SynthesizeEquations(Param, &Model, Protocol);
    // Copied whether the run succeeded or not, so a failed run also reports if it wrote output. An
    // exception from the driver leaves the old value in place.
    SynthesisOutputWritten = SynthesisWroteOutput();
    return Ok;
  };
}
