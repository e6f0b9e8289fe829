#include "input/synthesis/ConstraintUnit.h"

#include <algorithm>

#include "input/codegen/VXPolyglot.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "model/VXObject.h"

std::string UnitModelName(const std::string& ModelName) {
  std::string Name = ModelName;
  std::erase(Name, ' ');
  return Name;
}

void ConstraintEquations() {
  TSynthesisState& S = SynthesisState;
  for (size_t j = 1; j < S.JointSRecs.size(); ++j)
    if (S.JointSRecs[j].Cut && S.JointSRecs[j].Kind != 4 && !S.JointSRecs[j].External)
      throw ESynthesisError("Cut joints: not available yet");
  const std::string Name =
      UnitModelName(S.CurrentModel != nullptr ? S.CurrentModel->GetName() : "");
  TVXPolyglot& E = S.Emitter();
  E.Clear();
  E.ModuleHeader("@Ct" + Name);
  E.Comment("Constraint equations");
  E.InterfaceSection();
  E.UsesClause({"NoxSt", "NoxDll"});
  const TVXStrings Params = {"~pointer", "_Joint", "~VectRPtr", "_x",    "_v",
                             "~integer", "_index", "~integer",  "_isubs"};
  E.RoutineHeader(" ConstrCalc", "", rfExport | rfCdecl, Params);
  E.ImplementationSection();
  E.UsesClause({Name + "C", "_T" + Name});
  E.RoutineDefinition("ConstrCalc", "", rfExport | rfCdecl, Params);
  E.RoutineBodyBegin({"~_" + Name + "VarPtr", "_"});
  E.Statement("_", E.IndexExpr("_PzAll", {E.IndexExpr("SubIndx", {"_isubs"})}));
  E.CaseBegin("_index");
  E.CaseLabel("0");
  E.CaseLabelEnd();
  E.CaseEnd();
  E.RoutineEnd();
  E.ModuleEnd();
  E.SaveModule("@" + S.ModelDir + E.Folder + "Ct" + Name);
}
