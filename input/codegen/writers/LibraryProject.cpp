// The library project VxTask: the units of the library, DllInitData and
// VXVer, and the export list by method, linearity and model type.
#include <filesystem>
#include <string>

#include "input/codegen/VXPolyglot.h"
#include "input/codegen/writers/ModelSource.h"
#include "input/synthesis/SynthesisModel.h"

TVXStrings LibraryExports(int32_t Method, bool Linear, bool HasZGOFunctions, bool Railway) {
  TVXStrings Names = {"VXVer",       "ParCalc",        "GetIdentifiers", "GetParamStructure",
                      "InPzMem",     "AllCalc",        "Ai0Calc",        "CoorCalc",
                      "VelCalc",     "VelaCalc",       "AccaCalc",       "AccCalc",
                      "JointPtCalc", "Get1stOrderODE", "Get2ndOrderODE"};
  auto Add = [&](std::initializer_list<const char*> L) {
    Names.insert(Names.end(), L.begin(), L.end());
  };
  if (Method == 0)
    Add({"EqCalc", "DBCalc", "SMatrCalc"});
  else if (Method == 1)
    Add({"MassMCalc", "SMatrCalc", "RijCalc", "ArtBodyCalc", "ArtBodiesCalc"});
  else
    Add({"EqCalc", "SMatrCalc"});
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

void WriteLibraryProject() {
  TSynthesisState& S = SynthesisState;
  TVXPolyglot& E = S.Emitter();
  const std::string& N = SourceUnitName;

  E.Clear();
  E.ModuleHeader("|VxTask");
  TVXStrings Units = {"NoxDll", "Cl" + N, "_K" + N, "Ct" + N};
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
  if (S.ModelType == 1) E.Statement("RwDllParameters", E.Member(Rec, "RwDllPar"));
  E.Statement("GetVarsProc", E.CallExpr("VXProcAt", {E.Member(Rec, "GetVarsProcPtr")}));
  for (auto [Var, Field] : {std::pair{"_bForce", "bForce"},
                            {"_bMoment", "bMoment"},
                            {"_bQuaternion", "bQuaternion"},
                            {"_eQuaternion", "eQuaternion"},
                            {"_Mass", "mass"},
                            {"_RCenter", "rcenter"},
                            {"_TInertia", "tinertia"},
                            {"_NAV", "__NAV"}})
    E.Statement(Var, E.Member(Rec, Field));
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
  E.ResultStatement("30");
  E.TryEnd();
  E.RoutineEnd();

  E.ExportsBegin();
  E.ExportsList(
      LibraryExports(S.SynthesisMethod, S.LinearModel, !S.ZGOFunctions.empty(), S.ModelType == 1));
  E.ExportsEnd(std::filesystem::path(S.ModelDir), "VxTask");
  E.MainBlockBegin();
  E.ModuleEnd();
  E.SaveModule("|" + S.ModelDir + E.Folder + "VxTask");
}
