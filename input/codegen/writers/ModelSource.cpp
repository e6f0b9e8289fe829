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
                                  "DllConnRec",
                                  "UserVarsRec",
                                  "CommonDataRec",
                                  "NoxSt",
                                  "NoxDll",
                                  "DGetVars",
                                  "DoElement",
                                  "DllInitData",
                                  "VXVer",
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

bool IsFrameName(const std::string& Name) {
  const std::string Lower = AsciiLower(Name);
  for (const char* F : FrameNames)
    if (Lower == AsciiLower(F)) return true;
  return false;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

void CheckLevel(TVXSimpleObject* Model, const std::string& Path) {
  std::set<std::string> Seen;  // lower-case names of this record level
  auto Check = [&](const std::string& Name, const char* What) {
    const std::string Full = Path + Name;
    if (!IsSafeIdentifier(Name) || IsFrameName(Name))
      throw ESynthesisError("The " + std::string(What) + " " + Quoted(Full) +
                            " cannot be a name of the generated source (a reserved word, a name "
                            "of the model library or not a plain name); rename it");
    if (!Seen.insert(AsciiLower(Name)).second)
      throw ESynthesisError("The " + std::string(What) + " " + Quoted(Full) +
                            " is defined twice (names are compared without case)");
  };
  if (Model->Identifiers != nullptr) {
    for (int32_t i = 0; i < Model->Identifiers->Count(); ++i) {
      const std::string Name = TrimSpaces(Model->Identifiers->Identifier(i)->Name);
      if (Name.empty() || Name == "t") continue;
      Check(Name, "identifier");
    }
  }
  for (auto& [Sub, Kind] : Model->SubsystemObjects()) {
    if (Kind == SubsystemKind::External) continue;
    Check(Sub->DirName, "sub-model");
    CheckLevel(Sub, Path + Sub->DirName + ".");
  }
}

}  // namespace

std::string SourceModelName(const std::string& ModelName) { return UnitModelName(ModelName); }

void CheckSourceNames(TVXSimpleObject* Model) {
  if (Model != nullptr) CheckLevel(Model, "");
}

void CheckUserRoutineNames() {
  const TSynthesisState& S = SynthesisState;
  std::vector<std::pair<std::string, int>> Seen;  // lower-case name, list
  auto Check = [&](const auto& List, int Which, const char* What) {
    for (const auto& F : List) {
      if (F->Kind != 1) continue;
      if (!IsSafeIdentifier(F->Name) || IsFrameName(F->Name))
        throw ESynthesisError("The " + std::string(What) + " " + Quoted(F->Name) +
                              " cannot be a routine of the user unit (a reserved word or a name "
                              "of the model library); rename it");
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

void PrepareModelSource(TVXSimpleObject* Model) {
  TSynthesisState& S = SynthesisState;
  SourceUnitName = SourceModelName(Model != nullptr ? Model->GetName() : std::string());
  CheckSourceNames(Model);
  CheckUserRoutineNames();
  WorkArrayLength = S.Engine.FactorTree.NextIntermediateId - S.N_Global_Symbols();
  if (WorkArrayLength < 0) WorkArrayLength = 0;
}

TLaterUnitWriters& LaterUnitWriters() {
  static TLaterUnitWriters Writers;
  return Writers;
}

void WriteModelSource(TVXSimpleObject* Model) {
  TSynthesisState& S = SynthesisState;
  PrepareModelSource(Model);
  auto Later = [&](const std::function<void(TVXSimpleObject*)>& Writer, const std::string& Unit) {
    if (Writer)
      Writer(Model);
    else
      S.ProtocolLines.push_back("  Unit " + Unit + SourceUnitName +
                                " not written: its writer is not installed");
  };
  WriteElementUnit();
  WriteTypesUnits(Model);
  WriteLibraryProject();
  Later(LaterUnitWriters().AllCalc, "Al");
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
  InstallLaterUnitWriters();
  // The build driver's synthesis: the direct-method driver of this program.
  SynthesizeEquationsHook = [](TSyntParam& Param, TVXSimpleObject& Model, TStrings& Protocol) {
    const bool Ok = ::SynthesizeEquations(Param, &Model, Protocol);
    SynthesisOutputWritten = SynthesisWroteOutput();
    return Ok;
  };
}
