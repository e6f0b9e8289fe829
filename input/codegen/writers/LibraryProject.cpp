// The library project VxTask: the units of the library, DllInitData,
// VXVer and VXModelInfo, and the export list by method, linearity and model
// type.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "input/codegen/VXPolyglot.h"
#include "input/codegen/writers/ModelSource.h"
#include "input/synthesis/SynthesisModel.h"
#include "model/EquationFingerprint.h"
#include "model/VXObject.h"
#include "modellib/VxLibIface.h"

namespace {

// VXModelInfo: what the simulator compares with the description before it
// calls anything else of the library. Every answer is a constant of the
// synthesis; an item not listed answers -1.
void WriteModelInfo(TVXPolyglot& E, TVXSimpleObject* Model) {
  const TSynthesisState& S = SynthesisState;
  std::vector<std::pair<const char*, int32_t>> Items = {{"miCoordinates", S.DofCount}};
  // Without a model these items are left out of the list, so the library answers -1 for them and
  // not a misleading 0.
  if (Model != nullptr) {
    Items.push_back({"miBodies", Model->ElementCount(ElementKind::Bodies, false)});
    Items.push_back({"miJoints", Model->ElementCount(ElementKind::Joints, false)});
    Items.push_back({"miIdentifiers", LibraryIdentifierCount(Model)});
  }
  Items.push_back({"miMethod", S.SynthesisMethod});
  Items.push_back({"miLinear", S.LinearModel ? 1 : 0});
  Items.push_back({"miModelType", S.ModelType});
  // The separate-bodies form has no mass matrix of the library.
  std::vector<int32_t> Upper, Lower;
  // For method 1 both lists stay empty. The loop below then writes no label for them, and the
  // questions fall through to -1.
  if (S.SynthesisMethod != 1) MassMatrixProfile(Upper, Lower);
  // The fingerprint of the description, in four pieces of 16 bits.
  std::vector<int32_t> Fingerprint;
  if (Model != nullptr) {
    // The answers are integers, so the 64-bit value is given out in pieces, asked for with _index
    // 1 to 4.
    const uint64_t F = EquationFingerprint(Model);
    for (int32_t k = 1; k <= 4; ++k) Fingerprint.push_back(FingerprintPiece(F, k));
  }

  const std::string What = "_what", Index = "_index";
  E.RoutineDefinition("VXModelInfo", "integer", rfExport | rfCdecl, {"~integer", What, Index});
  E.RoutineBodyBegin({});
  E.CallStatement("VXEnter", {});
  E.TryBegin();
  // The outer case picks the item. Single values ignore _index, while the lists have a second case
  // on it.
  E.CaseBegin(What);
  for (const auto& [Name, Value] : Items) {
    E.CaseLabel(Name);
    E.ResultStatement(std::to_string(Value));
    E.CaseLabelEnd();
  }
  for (const auto& [Name, Profile] : {std::pair{"miMassUpper", &Upper},
                                      {"miMassLower", &Lower},
                                      {"miFingerprint", &Fingerprint}}) {
    // An inner case without labels is avoided by leaving the whole item out.
    if (Profile->empty()) continue;
    E.CaseLabel(Name);
    E.CaseBegin(Index);
    for (size_t i = 0; i < Profile->size(); ++i) {
      // Entries are asked for from 1. For a profile of three entries, _index 1 to 3 give a value,
      // and 0 or 4 give -1 through the inner else.
      E.CaseLabel(std::to_string(i + 1));
      E.ResultStatement(std::to_string((*Profile)[i]));
      E.CaseLabelEnd();
    }
    E.CaseElse();
    E.ResultStatement("-1");
    E.CaseLabelEnd();
    E.CaseEnd();
    E.CaseLabelEnd();
  }
  E.CaseElse();
  E.ResultStatement("-1");
  E.CaseLabelEnd();
  E.CaseEnd();
  // A fault gives -1 as well, so the caller cannot tell it from an item that is not listed.
  E.TryBodyEnd();
  E.ExceptBegin();
  E.CallStatement("VXFault", {});
  E.ResultStatement("-1");
  E.TryEnd();
  E.RoutineEnd();
}

}  // namespace

// Gives the names that the library exports. They have to match the routines that the units define
// for the same method and linearity, because a name without a definition cannot be exported. The
// kinematics unit makes the same choice by method for its own routines.
TVXStrings LibraryExports(int32_t Method, bool Linear, bool HasZGOFunctions, bool Railway) {
  TVXStrings Names = {
      "VXVer",   "VXModelInfo", "ParCalc",        "GetIdentifiers", "GetParamStructure", "InPzMem",
      "AllCalc", "Ai0Calc",     "CoorCalc",       "VelCalc",        "VelaCalc",          "AccaCalc",
      "AccCalc", "JointPtCalc", "Get1stOrderODE", "Get2ndOrderODE"};
  auto Add = [&](std::initializer_list<const char*> L) {
    Names.insert(Names.end(), L.begin(), L.end());
  };
  // Method 1 has no EqCalc and brings the per-body and gathered routines in its place. Any method
  // other than 0 and 1 takes the last branch.
  if (Method == 0)
    Add({"EqCalc", "DBCalc", "SMatrCalc"});
  else if (Method == 1)
    Add({"MassMCalc", "SMatrCalc", "RijCalc", "ArtBodyCalc", "ArtBodiesCalc"});
  else
    Add({"EqCalc", "SMatrCalc"});
  // The two sets of constraint routines exclude each other: a linear model has LinConstr and
  // LmCalc, any other has ConstrCalc.
  if (Linear)
    Add({"LinConstr", "LmCalc"});
  else
    Add({"ConstrCalc"});
  Add({"SingleAFrcCalc", "JForceCalc", "SingleJointFrc", "ExtFrcCalc", "UserCalc", "CalcBiFrc",
       "CalcContFunc", "DllInitData", "FreePzMem", "UserConCalc", "EstimationFuncCalc",
       "ControlPanelMessage"});
  if (HasZGOFunctions) Add({"ZGraphicElementFunctions"});
  if (Railway) Add({"TrackStiffness", "TrackProfile"});
  return Names;
}

// Writes the project in the order the library needs: the unit list, the three routines defined in
// the project itself, and then the exports that name them.
void WriteLibraryProject(TVXSimpleObject* Model) {
  TSynthesisState& S = SynthesisState;
  TVXPolyglot& E = S.Emitter();
  const std::string& N = SourceUnitName;

  E.Clear();
  E.ModuleHeader("|VxTask");
  TVXStrings Units = {"NoxDll", "Cl" + N, "_K" + N, "Ct" + N};
  // Follows the same condition as the export of EqCalc, which the Eq unit defines. The Lm unit
  // below is likewise added for linear models only.
  if (S.SynthesisMethod != 1) Units.push_back("Eq" + N);
  Units.push_back("Al" + N);
  Units.push_back(N + "C");
  if (S.LinearModel) Units.push_back("Lm" + N);
  Units.push_back("DGetVars");
  E.UsesClause(Units);

  // DllInitData: the init record's fields into the frame's variables; the
  // procedure address that the simulator leaves null gives the empty routine.
  const std::string Rec = "DllRec";
  E.RoutineDefinition("DllInitData", "", rfExport | rfCdecl, {"~&DllConnRec", Rec});
  E.RoutineBodyBegin({});
  E.CallStatement("VXEnter", {});
  E.TryBegin();
  E.Statement("SubIndx", E.Member(Rec, "SIndx"));
  E.Statement("NSubSystems", E.Member(Rec, "NSubsys"));
  E.Statement("ParmArr", E.Member(Rec, "PArr"));
  E.Statement("_FrcJCalc", E.Member(Rec, "FrcJCalc_"));
  E.Statement("UserVars", E.Member(Rec, "UVarsPtr"));
  E.Statement("CommonDataSource", E.Member(Rec, "CommonDataSource"));
  // Written for model type 1 alone, the same test that adds the track routines to the exports.
  if (S.ModelType == 1) E.Statement("RwDllParameters", E.Member(Rec, "RwDllPar"));
  E.Statement("GetVarsProc", E.CallExpr("VXProcAt", {E.Member(Rec, "GetVarsProcPtr")}));
  // Each pair is a variable and the field of the record that it takes. The names differ in prefix
  // and case, so they cannot be derived from one another.
  for (auto [Var, Field] : {std::pair{"_bForce", "bForce"},
                            {"_bMoment", "bMoment"},
                            {"_bQuaternion", "bQuaternion"},
                            {"_eQuaternion", "eQuaternion"},
                            {"_Mass", "mass"},
                            {"_RCenter", "rcenter"},
                            {"_TInertia", "tinertia"},
                            {"_NAV", "__NAV"}})
    E.Statement(Var, E.Member(Rec, Field));
  // Comes after all assignments, so the variables are filled from the record by the time it runs.
  E.CallStatement("InitProcedures", {});
  E.TryBodyEnd();
  E.ExceptBegin();
  E.CallStatement("VXFault", {});
  E.TryEnd();
  E.RoutineEnd();

  E.RoutineDefinition("VXVer", "integer", rfExport | rfCdecl, {});
  E.RoutineBodyBegin({});
  E.CallStatement("VXEnter", {});
  E.TryBegin();
  E.ResultStatement("30");
  E.TryBodyEnd();
  E.ExceptBegin();
  E.CallStatement("VXFault", {});
  // The handler repeats the constant, so the version answer is the same even after a fault.
  E.ResultStatement("30");
  E.TryEnd();
  E.RoutineEnd();

  // Has to come before the export list, which names VXModelInfo.
  WriteModelInfo(E, Model);

  E.ExportsBegin();
  // The flags come from the same synthesis state that chose the units above, which keeps the list
  // and the units in step.
  E.ExportsList(
      LibraryExports(S.SynthesisMethod, S.LinearModel, !S.ZGOFunctions.empty(), S.ModelType == 1));
  E.ExportsEnd(std::filesystem::path(S.ModelDir), "VxTask");
  E.MainBlockBegin();
  E.ModuleEnd();
  E.SaveModule("|" + S.ModelDir + E.Folder + "VxTask");
}
