// The types unit _Tn (the instance record and its table types) and the
// parameters unit nC (the table of instances and the five routines that
// create and free instances and move the identifier values in and out).
#include <charconv>
#include <cmath>
#include <string>

#include "foundation/Identifiers.h"
#include "input/codegen/VXPolyglot.h"
#include "input/codegen/writers/ModelSource.h"
#include "input/model_ext/SynthesisQueries.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/FactorTree.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "platform/Text.h"

namespace {

// Calls F(model, identifier, field path) for every identifier of Model that
// is a field of the record, then for the included sub-models that are not
// external, depth first.
template <typename Fn>
void ForEachIdentifier(TVXSimpleObject* Model, Fn&& F) {
  // This walk defines the numbering of the parameter array: callers count the calls of F. With a,
  // t, b in the model and m in a sub-model, a is 1, b is 2 and m is 3. ParCalc, GetIdentifiers and
  // LibraryIdentifierCount depend on the same order, so a change here moves the indexes in all of
  // them together.
  if (Model->Identifiers != nullptr)
    for (int32_t i = 0; i < Model->Identifiers->Count(); ++i) {
      TIdentifier* I = Model->Identifiers->Identifier(i);
      const std::string Name = TrimSpaces(I->Name);
      if (Name.empty() || Name == "t") continue;
      F(Model, I, GetSubsystemPrefix(Model) + Name);
    }
  for (auto& [Sub, Kind] : Model->SubsystemObjects())
    if (Kind != SubsystemKind::External) ForEachIdentifier(Sub, F);
}

// Follows the same order and the same skips as ForEachIdentifier, but declares bare names, because
// the nesting of the records supplies the path. Every path that ForEachIdentifier hands out must
// lead to a field declared here.
void WriteIdentifierFields(TVXPolyglot& E, TVXSimpleObject* Model) {
  if (Model->Identifiers != nullptr)
    for (int32_t i = 0; i < Model->Identifiers->Count(); ++i) {
      const std::string Name = TrimSpaces(Model->Identifiers->Identifier(i)->Name);
      if (Name.empty() || Name == "t") continue;
      E.ArrayVarDecl({"~real_", Name});
    }
  for (auto& [Sub, Kind] : Model->SubsystemObjects()) {
    if (Kind == SubsystemKind::External) continue;
    E.NestedRecordBegin(Sub->DirName);
    WriteIdentifierFields(E, Sub);
    E.NestedRecordEnd(Sub->DirName);
  }
}

// The guard of an exported routine: VXEnter, then the guarded statements.
void TypesGuardBegin(TVXPolyglot& E) {
  // The call stands before the try, so the handler written by TypesGuardEnd does not cover it.
  // Each begin needs its matching end, or the emitted block stays open.
  E.CallStatement("VXEnter", {});
  E.TryBegin();
}
// FaultResult is the value that a function returns after a fault and is empty for procedures.
// FaultCall names a clean-up routine to run after the fault is reported.
void TypesGuardEnd(TVXPolyglot& E, const std::string& FaultResult,
                   const std::string& FaultCall = std::string()) {
  E.TryBodyEnd();
  E.ExceptBegin();
  E.CallStatement("VXFault", {});
  // The argument is fixed, so only a routine with a parameter _nsubs can ask for a clean-up call.
  if (!FaultCall.empty()) E.CallStatement(FaultCall, {"_nsubs"});
  if (!FaultResult.empty()) E.ResultStatement(FaultResult);
  E.TryEnd();
}

// Without a table (before InPzMem, after FreePzMem) the routine returns.
void NoTableExit(TVXPolyglot& E) {
  // Has to be emitted before the routine reads an entry of _PzAll.
  E.IfBegin(E.EqualExpr("_PzAll", E.NilText));
  E.ExitStatement();
  E.IfEnd();
}

}  // namespace

std::string ConstantText(double X, int32_t Language) {
  // Infinity and NaN have no literal form, so the run fails here.
  if (!std::isfinite(X)) throw ESynthesisError("A constant of the equations is not a number");
  // Minus zero also compares equal to 0 and loses its sign.
  if (X == 0) return Language == olCpp ? "0.0" : "0";
  char Buf[64];
  // Without a precision argument to_chars gives the fewest digits that read back to the same
  // double. The code below only moves the point and adds zeros, so the value is kept. The buffer
  // is not terminated; the length comes from the returned pointer.
  const auto Res = std::to_chars(Buf, Buf + sizeof Buf, X, std::chars_format::scientific);
  std::string s(Buf, Res.ptr);
  const bool Negative = s[0] == '-';
  if (Negative) s.erase(0, 1);
  const size_t EPos = s.find('e');
  const int Exp = std::atoi(s.c_str() + EPos + 1);
  // Gathers the digits without the point: "1.25e-02" gives "125" with exponent -2. For "5e+00" the
  // "e" is at index 1, there is no fraction, and only "5" is taken.
  std::string Digits = s.substr(0, 1) + (EPos > 1 ? s.substr(2, EPos - 2) : std::string());
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  std::string R;
  if (Exp >= -5 && Exp < 15) {
    if (Exp >= 0) {
      // Fills up to the units place: 1200 arrives as "12" with exponent 3 and becomes "1200". For
      // 12.5, "125" with exponent 1, nothing is added and the digits split into "12" and ".5".
      if (Digits.size() < size_t(Exp) + 1) Digits.append(size_t(Exp) + 1 - Digits.size(), '0');
      R = Digits.substr(0, size_t(Exp) + 1);
      if (Digits.size() > size_t(Exp) + 1)
        R += "." + Digits.substr(size_t(Exp) + 1);
      else if (Language == olCpp)
        R += ".0";
    } else {
      // The point moves left past the digits: 0.0125 has exponent -2, so one zero goes before
      // "125".
      R = "0." + std::string(size_t(-Exp - 1), '0') + Digits;
    }
  } else {
    R = Digits.substr(0, 1);
    if (Digits.size() > 1) R += "." + Digits.substr(1);
    // The exponent already makes this a floating literal in C++, so a lone digit needs no ".0"
    // here. Going through to_string drops the leading zeros that to_chars puts into the exponent.
    R += "E" + std::string(Exp < 0 ? "-" : "") + std::to_string(std::abs(Exp));
  }
  return (Negative ? "-" : "") + R;
}

int32_t LibraryIdentifierCount(TVXSimpleObject* Model) {
  int32_t n = 0;
  // Uses the walk that numbers the parameter array, so the count equals the highest index used by
  // ParCalc. A null model gives 0.
  if (Model != nullptr)
    ForEachIdentifier(Model, [&](TVXSimpleObject*, TIdentifier*, const std::string&) { ++n; });
  return n;
}

void WriteTypesUnits(TVXSimpleObject* Model) {
  TSynthesisState& S = SynthesisState;
  TVXPolyglot& E = S.Emitter();
  const std::string& N = SourceUnitName;
  // For the unit name "Arm" these are _ArmVars and _ArmVarPtr. In the name lists below an entry
  // that starts with "~" is a type, and it applies to the names after it.
  const std::string Rec = "_" + N + "Vars", RecPtr = "_" + N + "VarPtr";
  const bool Pascal = S.OutputLanguage == olPascal;
  const std::string Folder = S.ModelDir + E.Folder;

  // The types unit.
  E.Clear();
  E.ModuleHeader("@_T" + N);
  E.InterfaceSection();
  E.UsesClause({"NoxSt", "NoxDll"});
  E.TypeSection();
  E.RecordTypeBegin(Rec);
  if (Model != nullptr) WriteIdentifierFields(E, Model);
  // The field _ receives the work array in InPzMem.
  E.ArrayVarDecl({"~VectRPtr", "_", "_ap"});
  const int32_t Coords = S.JointCoordCount + S.DrivenETCount;
  // CoordSymbols is read from index 1. Only a coordinate with a negative entry gets a pair of
  // fields, named by its own number: coordinate 3 gives _s3 and _c3 even if 1 and 2 have none.
  for (int32_t i = 1; i <= Coords && size_t(i) < S.CoordSymbols.size(); ++i)
    if (S.CoordSymbols[size_t(i)] < 0)
      E.ArrayVarDecl({"~real_", "_s" + std::to_string(i), "_c" + std::to_string(i)});
  for (size_t i = 0; i < S.TimeFunctions.size(); ++i) {
    if (S.TimeFunctions[i]->Duplicate) continue;
    // The number is the place in the list and not a running count. When the second of three
    // functions is a duplicate, _timefunc1 and _timefunc3 are declared and 2 stays unused.
    const std::string f = "_timefunc" + std::to_string(i + 1);
    E.ArrayVarDecl({"~real_", f, f + "_1", f + "_2"});
  }
  for (int32_t i = 1; i <= S.LinForceCount; ++i)
    for (const char* Kind : {"_lf", "_lt"})
      for (int32_t k = 1; k <= 3; ++k)
        E.ArrayVarDecl({"~real_", Kind + std::to_string(i) + "_" + std::to_string(k)});
  // Joint forces are numbered straight through all chains, starting at joint record 1. Only links
  // of kind 1 or 3 that have a force expression count.
  int32_t JointForces = 0;
  for (size_t j = 1; j < S.JointSRecs.size(); ++j)
    for (const ETSRec& Et : S.JointSRecs[j].Chain)
      if ((Et.Kind == 1 || Et.Kind == 3) && !Et.JointForce.IsNil()) ++JointForces;
  for (int32_t i = 1; i <= JointForces; ++i) E.ArrayVarDecl({"~real_", "_jf" + std::to_string(i)});
  // The run-time value of each bipolar force element with a force law.
  for (size_t i = 0; i < S.BiForces.size(); ++i)
    if (!S.BiForces[i].ForceSymbol.IsNil())
      E.ArrayVarDecl({"~real_", "_bifrc_" + std::to_string(i + 1)});
  E.RecordTypeEnd(Rec);
  if (Pascal) {
    E.AddLine(RecPtr + " = ^" + Rec + ";");
    E.AddLine("_PzPtr = ^_PzArr;");
    // The array type only gives the pointer something to index; InPzMem takes memory for _nsubs
    // entries, not for NSubsMax.
    E.AddLine("_PzArr = array[1..NSubsMax] of " + RecPtr + ";");
  } else {
    E.AddLine("typedef " + Rec + "*  " + RecPtr + ";");
    E.AddLine("typedef " + RecPtr + "* _PzPtr;");
  }
  E.TypeSectionEnd();
  E.ImplementationSection();
  E.ModuleEnd();
  E.SaveModule("@" + Folder + "_T" + N);

  // The parameters unit.
  const int32_t n = WorkArrayLength;
  // Inst and Own are pieces of source text. Inst needs a loop variable i in the routine it is put
  // into, Own a parameter _isubs, which SubIndx maps to the entry of the table.
  const std::string Inst = E.IndexExpr("_PzAll", {"i"});
  const std::string Own = E.IndexExpr("_PzAll", {E.IndexExpr("SubIndx", {"_isubs"})});
  const TVXStrings InPzParams = {"~integer", "_nsubs"};
  const TVXStrings ParCalcParams = {"~real_", "_t", "~integer", "_isubs", "~VectRPtr", "_parmarr"};
  const TVXStrings GetIdParams = {"~integer", "_isubs", "~VectRPtr", "_parmarr"};
  const TVXStrings StructParams = {"~integer", "_isubs"};
  // The flags go on the headers in the interface part; the definitions below pass 0. Headers and
  // definitions share the parameter lists above, so the two cannot drift apart.
  const uint8_t Exported = rfExport | rfCdecl;

  E.ModuleHeader("@" + N + "C");
  E.InterfaceSection();
  E.UsesClause({"NoxSt", "NoxDll", "_T" + N});
  E.VarSection({"~_PzPtr", "_PzAll", "_PzAllN", "~MatrRPtr", "_lMassMatrix"});
  E.RoutineHeader("InPzMem", "", Exported, InPzParams);
  E.RoutineHeader("FreePzMem", "", Exported, InPzParams);
  E.RoutineHeader("ParCalc", "", Exported, ParCalcParams);
  E.RoutineHeader("GetIdentifiers", "", Exported, GetIdParams);
  E.RoutineHeader("GetParamStructure", "pointer", Exported, StructParams);
  E.ImplementationSection();

  // InPzMem: a failure releases what was taken and leaves an empty table.
  E.RoutineDefinition("InPzMem", "", 0, InPzParams);
  E.RoutineBodyBegin({"~integer", "i", "~" + RecPtr, "_"});
  TypesGuardBegin(E);
  // If a later allocation fails, FreePzMem visits all entries up to _nsubs and skips those that
  // are nil. Entries not reached yet must therefore read as nil.
  E.Statement("_PzAll", E.CallExpr("VXGetMem", {"_nsubs*sizeof(pointer)"}));
  E.Statement("_PzAllN", "_PzAll");
  E.Statement("LocalSubsystemCount", "_nsubs");
  E.ForBegin("i", "1", "_nsubs");
  E.Statement(Inst, E.CallExpr("VXGetMem", {"sizeof(" + Rec + ")"}));
  // FreePzMem makes the same test on n, so the two must change together.
  if (n >= 1)
    E.Statement(E.PtrMember(Inst, "_"),
                E.CallExpr("VXGetMem", {std::to_string(n) + "*sizeof(real_)"}));
  // The local _ points to the record of the current instance, so the member text below means the
  // work array field _ of that record.
  E.Statement("_", Inst);
  const auto& Constants = S.Engine.FactorTree.ConstantList;
  // Each instance has its own work array, so the constants are stored once per instance, inside
  // the loop. Index 0 of the list is not used. With 40 global symbols a constant with id 52 goes
  // to cell 12.
  for (size_t c = 1; c < Constants.size(); ++c) {
    const int32_t Cell = Constants[c].Id - S.N_Global_Symbols();
    E.Statement(E.IndexExpr(E.PtrMember("_", "_"), {std::to_string(Cell)}),
                ConstantText(Constants[c].Magnitude, S.OutputLanguage));
  }
  E.ForEnd();
  // Releases whatever was taken before the fault.
  TypesGuardEnd(E, "", "FreePzMem");
  E.RoutineEnd();

  // FreePzMem: frees what InPzMem made and clears the table; a second call
  // (or one without a table) does nothing.
  E.RoutineDefinition("FreePzMem", "", 0, InPzParams);
  E.RoutineBodyBegin({"~integer", "i"});
  TypesGuardBegin(E);
  E.IfBegin(E.NotEqualExpr("_PzAll", E.NilText));
  E.ForBegin("i", "1", "_nsubs");
  E.IfBegin(E.NotEqualExpr(Inst, E.NilText));
  // The work array goes first, because its address is kept in the record that the next call frees.
  if (n >= 1) E.CallStatement("VXFreeMem", {E.PtrMember(Inst, "_")});
  E.CallStatement("VXFreeMem", {Inst});
  E.Statement(Inst, E.NilText);
  E.IfEnd();
  E.ForEnd();
  E.CallStatement("VXFreeMem", {"_PzAll"});
  E.Statement("_PzAll", E.NilText);
  E.Statement("_PzAllN", E.NilText);
  E.IfEnd();
  TypesGuardEnd(E, "");
  E.RoutineEnd();

  // ParCalc: the time, the numbers, then the expressions in list order.
  E.RoutineDefinition("ParCalc", "", 0, ParCalcParams);
  E.RoutineBodyBegin({"~" + RecPtr, "_"});
  TypesGuardBegin(E);
  // The time is stored before the table is tested, so it is updated even when there are no
  // instances yet.
  E.Statement("t", "_t");
  NoTableExit(E);
  E.Statement("_", Own);
  if (Model != nullptr) {
    int32_t k = 0;
    // All plain numbers are loaded before any expression is computed, so an expression may use a
    // number that stands later in the list. For a number, an expression and a number, this pass
    // reads entries 1 and 3, and the next one fills entry 2.
    ForEachIdentifier(Model, [&](TVXSimpleObject*, TIdentifier* I, const std::string& Path) {
      ++k;
      if (I->IsNumber)
        E.Statement(E.PtrMember("_", Path), E.IndexExpr("_parmarr", {std::to_string(k)}));
    });
    k = 0;
    ForEachIdentifier(Model, [&](TVXSimpleObject* M, TIdentifier* I, const std::string& Path) {
      // Counts every identifier again, numbers included, so the index stays the same as in the
      // first pass. Expressions run in list order: one that uses another computed identifier sees
      // its new value only when that one comes earlier.
      ++k;
      if (I->IsNumber) return;
      IdentifierMode = 0;
      LookupModel = M;
      std::string Text;
      try {
        Text = UserExpressionText(I->GetExpression(), "identifier \"" + Path + "\"");
      } catch (...) {
        // The mode goes back to 2 on both paths, so a refused expression does not leave mode 0
        // behind.
        IdentifierMode = 2;
        throw;
      }
      IdentifierMode = 2;
      E.Statement(E.PtrMember("_", Path), Text);
      // The computed value is also copied back to the caller's array, which then agrees with the
      // record.
      E.Statement(E.IndexExpr("_parmarr", {std::to_string(k)}), E.PtrMember("_", Path));
    });
  }
  TypesGuardEnd(E, "");
  E.RoutineEnd();

  // GetIdentifiers: every identifier's value into the array.
  E.RoutineDefinition("GetIdentifiers", "", 0, GetIdParams);
  E.RoutineBodyBegin({"~" + RecPtr, "_"});
  TypesGuardBegin(E);
  NoTableExit(E);
  E.Statement("_", Own);
  if (Model != nullptr) {
    int32_t k = 0;
    // The reverse of the loading in ParCalc, with the same numbering; computed identifiers are
    // handed out as last calculated.
    ForEachIdentifier(Model, [&](TVXSimpleObject*, TIdentifier*, const std::string& Path) {
      ++k;
      E.Statement(E.IndexExpr("_parmarr", {std::to_string(k)}), E.PtrMember("_", Path));
    });
  }
  TypesGuardEnd(E, "");
  E.RoutineEnd();

  // GetParamStructure: the instance record (nil after a fault).
  E.RoutineDefinition("GetParamStructure", "pointer", 0, StructParams);
  E.RoutineBodyBegin({});
  TypesGuardBegin(E);
  // NoTableExit does not fit here, since this routine has to return a value: nil when there is no
  // table.
  E.IfBegin(E.EqualExpr("_PzAll", E.NilText));
  E.ResultStatement(E.NilText);
  E.ElseBegin();
  E.ResultStatement(Own);
  E.IfEnd();
  TypesGuardEnd(E, E.NilText);
  E.RoutineEnd();

  E.ModuleEnd();
  E.SaveModule("@" + Folder + N + "C");
}
