// The user unit Cln: the routines through which the model's author adds code
// of his own, with default bodies. An existing unit is never lost: it is
// replaced only on request (after a copy to Cln.old has succeeded), and
// otherwise the fresh text goes to Cln.new and the unit only receives the
// ODE routines it lacks.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "input/codegen/VXPolyglot.h"
#include "input/codegen/writers/ModelSource.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// These flags go with the interface headers; the definitions further down pass 0 for the same
// routines. A routine declared with them gets a guarded body (GuardBegin to GuardEnd), while those
// declared with 0, the time, force and contact functions and their two FuncCalc routines, get
// none.
const uint8_t Exported = rfExport | rfCdecl;

// In these lists an entry starting with ~ is a type that holds for the names after it, up to the
// next such entry: here _x, _v and _a are all VectRPtr. ~& marks parameters handed back to the
// caller, as the default body does with WhatDo. A change of order or type changes the signature in
// both header and definition, since both are written from the same list.
const TVXStrings UserCalcParams = {"~VectRPtr", "_x",         "_v",        "_a",    "~integer",
                                   "_isubs",    "_VXMessage", "~&integer", "WhatDo"};
const TVXStrings PanelParams = {"~VectRPtr", "_x",     "_v",      "_a",    "~integer",
                                "_isubs",    "_index", "~double", "_Value"};
const TVXStrings FuncCalcParams = {"~real_", "_t", "~VectRPtr", "_x", "_v", "~integer", "_isubs"};
const TVXStrings ODE1Params = {"~real_", "_t", "~VectRPtr", "_x", "_f", "~integer", "_isubs"};
const TVXStrings ODE2Params = {"~real_", "_t", "~VectRPtr", "_x", "_v", "_f", "~integer", "_isubs"};
const TVXStrings TrackStiffnessParams = {"~real_",  "position", "~&real_", "cLeftZ",
                                         "cRightZ", "cLeftY",   "cRightY", "dLeftZ",
                                         "dRightZ", "dLeftY",   "dRightY"};
const TVXStrings TrackProfileParams = {"~real_",    "position", "~&real_",  "LeftZ",
                                       "RightZ",    "LeftY",    "RightY",   "derLeftZ",
                                       "derRightZ", "derLeftY", "derRightY"};
const TVXStrings ZGOParams = {"~integer", "_index", "_isubs", "~real_", "_p1", "_p2"};
const TVXStrings UserConParams = {"~VectRPtr", "_x",       "_v",       "~MatrRPtr", "_Jacobi",
                                  "~Vec3RPtr", "_Error",   "~integer", "_isubs",    "_ic",
                                  "~boolean",  "_predict", "~integer", "_nright"};
const TVXStrings EstimationParams = {"~integer",      "_optMode",  "_ECCount", "~TVectOptPtr",
                                     "_ECVectOptPtr", "~&integer", "_GoOn",    "~&real_",
                                     "_Estimation",   "~&pchar",   "_Msg"};
const TVXStrings TimeUserParams = {"~integer", "_isubs", "~real_",  "_t",
                                   "~&real_",  "_Value", "_dValue", "_ddValue"};
const TVXStrings ForceUserParams = {"~integer", "_isubs", "~real_", "_t", "_x", "_v"};
const TVXStrings ContactUserParams = {"~integer", "_isubs", "~real_", "_x",  "_y",
                                      "~&real_",  "_z",     "_dzx",   "_dzy"};

// Parallel to OdeRoutineParams: one index picks the name and its parameters. The loop in
// WriteODEStubs runs over these two entries by a fixed bound, so a third routine would need that
// bound raised too.
const char* const OdeRoutineNames[] = {"Get1stOrderODE", "Get2ndOrderODE"};
const TVXStrings* const OdeRoutineParams[] = {&ODE1Params, &ODE2Params};

// The pointer type of the model's record; for a unit named Foo it gives _FooVarPtr.
std::string RecPtr() { return "_" + SourceUnitName + "VarPtr"; }

// The emitted line sets the local _ to the record of subsystem _isubs. The routine must therefore
// have a parameter _isubs and declare _ with the type from RecPtr; EstimationFuncCalc and the
// track routines have no _isubs and go without it.
void TakeRecord(TVXPolyglot& E) {
  E.Statement("_", E.IndexExpr("_PzAll", {E.IndexExpr("SubIndx", {"_isubs"})}));
}
// Leaves a try block open in the emitter, so a GuardEnd has to follow before RoutineEnd.
// Statements of the body go between the two calls.
void GuardBegin(TVXPolyglot& E) {
  E.CallStatement("VXEnter", {});
  E.TryBegin();
}
// The handler calls VXFault, so an exception raised in the author's code is dealt with inside the
// routine. A routine with a result passes FaultResult, because after a fault its normal result
// statement may not have been reached; the others leave it empty and no result is written.
void GuardEnd(TVXPolyglot& E, const std::string& FaultResult = std::string()) {
  E.TryBodyEnd();
  E.ExceptBegin();
  E.CallStatement("VXFault", {});
  if (!FaultResult.empty()) E.ResultStatement(FaultResult);
  E.TryEnd();
}

// The user functions of a list that the unit programs (kind 1, first of
// their name).
// A name used by several model objects is one routine of the library.
template <typename L>
std::vector<std::string> UserFunctions(const L& List) {
  std::vector<std::string> Names, Lower;
  for (const auto& F : List) {
    if (F->Kind != 1 || F->Duplicate) continue;
    // Names are compared without case because Pascal does not distinguish it: Force1 and FORCE1
    // would define one routine twice. The first spelling met is the one written.
    if (std::find(Lower.begin(), Lower.end(), AsciiLower(F->Name)) != Lower.end()) continue;
    Lower.push_back(AsciiLower(F->Name));
    Names.push_back(F->Name);
  }
  return Names;
}

// Shared by the full default text and by WriteODEStubs, so a routine added later to an old unit
// has the same body as one in a fresh unit. Index is 0 or 1.
void WriteODEBody(TVXPolyglot& E, int32_t Index) {
  E.RoutineDefinition(OdeRoutineNames[Index], "", 0, *OdeRoutineParams[Index]);
  E.RoutineBodyBegin({"~" + RecPtr(), "_"});
  GuardBegin(E);
  TakeRecord(E);
  GuardEnd(E);
  E.RoutineEnd();
}

// The whole default text of the unit in E.
void BuildControlText(TVXPolyglot& E) {
  TSynthesisState& S = SynthesisState;
  const std::string& N = SourceUnitName;
  const std::vector<std::string> TimeF = UserFunctions(S.TimeFunctions);
  const std::vector<std::string> ForceF = UserFunctions(S.ForceFunctions);
  const std::vector<std::string> ContactF = UserFunctions(S.ContactFunctions);
  // Railway and ZGO each steer two places below, the interface header and the definition. The
  // conditions must stay the same in both, or a routine would be declared without a body.
  const bool Railway = S.ModelType == 1;
  const bool ZGO = !S.ZGOFunctions.empty();
  const TVXStrings RecLocal = {"~" + RecPtr(), "_"};

  // The emitter comes from the shared synthesis state, so whatever it still holds is dropped
  // first.
  E.Clear();
  E.ModuleHeader("@Cl" + N);
  E.InterfaceSection();
  E.UsesClause({"NoxSt", "NoxDll"});
  E.RoutineHeader("UserCalc", "", Exported, UserCalcParams);
  E.RoutineHeader("ControlPanelMessage", "", Exported, PanelParams);
  E.RoutineHeader("TimeFuncCalc", "", 0, FuncCalcParams);
  E.RoutineHeader("ForceFuncCalc", "", 0, FuncCalcParams);
  E.RoutineHeader("Get1stOrderODE", "", Exported, ODE1Params);
  E.RoutineHeader("Get2ndOrderODE", "", Exported, ODE2Params);
  if (Railway) {
    E.RoutineHeader("TrackStiffness", "integer", Exported, TrackStiffnessParams);
    E.RoutineHeader("TrackProfile", "integer", Exported, TrackProfileParams);
  }
  if (ZGO) E.RoutineHeader("ZGraphicElementFunctions", "real_", Exported, ZGOParams);
  E.RoutineHeader("UserConCalc", "", Exported, UserConParams);
  E.RoutineHeader("EstimationFuncCalc", "", Exported, EstimationParams);
  for (const std::string& F : TimeF) E.RoutineHeader(F, "", 0, TimeUserParams);
  for (const std::string& F : ForceF) E.RoutineHeader(F, "real_", 0, ForceUserParams);
  for (const std::string& F : ContactF) E.RoutineHeader(F, "", 0, ContactUserParams);

  E.ImplementationSection();
  E.UsesClause({"DGetVars", N + "C", "_T" + N});

  for (const std::string& F : TimeF) {
    E.RoutineDefinition(F, "", 0, TimeUserParams);
    E.RoutineBodyBegin(RecLocal);
    TakeRecord(E);
    // The outputs are zeroed so that a function the author has not filled in yet contributes
    // nothing, neither a value nor derivatives.
    for (const char* v : {"_Value", "_dValue", "_ddValue"}) E.Statement(v, "0");
    E.RoutineEnd();
  }
  for (const std::string& F : ForceF) {
    E.RoutineDefinition(F, "real_", 0, ForceUserParams);
    E.RoutineBodyBegin(RecLocal);
    TakeRecord(E);
    E.ResultStatement("0");
    E.RoutineEnd();
  }
  for (const std::string& F : ContactF) {
    E.RoutineDefinition(F, "", 0, ContactUserParams);
    E.RoutineBodyBegin(RecLocal);
    TakeRecord(E);
    for (const char* v : {"_z", "_dzx", "_dzy"}) E.Statement(v, "0");
    E.RoutineEnd();
  }
  E.Comment(LoadString(578));
  E.AddBlankLine();
  for (const char* F : {"TimeFuncCalc", "ForceFuncCalc"}) {
    E.RoutineDefinition(F, "", 0, FuncCalcParams);
    E.RoutineBodyBegin(RecLocal);
    TakeRecord(E);
    E.RoutineEnd();
  }
  WriteODEBody(E, 0);
  WriteODEBody(E, 1);
  if (ZGO) {
    E.RoutineDefinition("ZGraphicElementFunctions", "real_", 0, ZGOParams);
    E.RoutineBodyBegin(RecLocal);
    GuardBegin(E);
    TakeRecord(E);
    E.CaseBegin("_index");
    // The label is the position in ZGOFunctions, counted from 0: two functions give labels 0 and
    // 1, and another _index falls to the else branch with result 0. This list is not filtered
    // through UserFunctions, since dropping an entry would shift the numbers after it.
    for (size_t i = 0; i < S.ZGOFunctions.size(); ++i) {
      E.CaseLabel(std::to_string(i));
      E.Comment("Function " + S.ZGOFunctions[i]->Name);
      E.ResultStatement("0");
      E.CaseLabelEnd();
    }
    E.CaseElse();
    E.ResultStatement("0");
    E.CaseLabelEnd();
    E.CaseEnd();
    GuardEnd(E, "0");
    E.RoutineEnd();
  }
  E.RoutineDefinition("UserConCalc", "", 0, UserConParams);
  E.RoutineBodyBegin(RecLocal);
  GuardBegin(E);
  TakeRecord(E);
  GuardEnd(E);
  E.RoutineEnd();

  E.RoutineDefinition("EstimationFuncCalc", "", 0, EstimationParams);
  E.RoutineBodyBegin({});
  GuardBegin(E);
  // Set before the case, so _Estimation has a value in the modes whose branches are empty as well.
  E.Statement("_Estimation", "0");
  E.CaseBegin("_optMode");
  E.CaseLabel("optTest");
  E.Statement("_GoOn", "0");
  E.CaseLabelEnd();
  E.CaseLabel("optPreEstimation");
  E.CaseLabelEnd();
  E.CaseLabel("optEstimation");
  E.CaseLabelEnd();
  E.CaseEnd();
  GuardEnd(E);
  E.RoutineEnd();

  E.RoutineDefinition("UserCalc", "", 0, UserCalcParams);
  E.RoutineBodyBegin({"~integer", "Key"});
  GuardBegin(E);
  // Key keeps the incoming WhatDo for the author's cases to read. The order matters: the next
  // statement overwrites WhatDo with NOTHING, which is the answer when no case sets another.
  E.Statement("Key", "WhatDo");
  E.Statement("WhatDo", "NOTHING");
  E.CaseBegin("_VXMessage");
  E.CaseLabel("0");
  E.CaseLabelEnd();
  E.CaseEnd();
  GuardEnd(E);
  E.RoutineEnd();

  E.RoutineDefinition("ControlPanelMessage", "", 0, PanelParams);
  E.RoutineBodyBegin(RecLocal);
  GuardBegin(E);
  TakeRecord(E);
  GuardEnd(E);
  E.RoutineEnd();

  if (Railway) {
    E.RoutineDefinition("TrackStiffness", "integer", 0, TrackStiffnessParams);
    E.RoutineBodyBegin({});
    GuardBegin(E);
    E.ResultStatement("0");
    GuardEnd(E, "0");
    E.RoutineEnd();
    E.RoutineDefinition("TrackProfile", "integer", 0, TrackProfileParams);
    E.RoutineBodyBegin({});
    GuardBegin(E);
    E.ResultStatement("0");
    GuardEnd(E, "0");
    E.RoutineEnd();
  }
  E.ModuleEnd();
}

// The emitter's text as a whole file (a C++ unit is closed as SaveModule
// closes it); the emitter is cleared.
std::string TakeUnitText(TVXPolyglot& E) {
  if (SynthesisState.OutputLanguage == olCpp) E.AddLine("#endif");
  // The text is taken before Clear empties the emitter, so a second call without a new build would
  // not return the unit again.
  std::string Text = E.Text();
  E.Clear();
  return Text;
}

// A failed write ends the synthesis step with an exception, so callers have no result to check.
// The copy to Cl<N>.old does not go through here, because its failure is handled by falling back
// to the .new file.
void WriteOrFail(const fs::path& File, const std::string& Text) {
  std::string Error;
  if (!AtomicWriteFile(File, Text, &Error))
    throw ESynthesisError("Cannot write " + File.string() + ": " + Error);
}

// The last line gets its CR LF too; no lines give an empty text.
std::string JoinLines(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& L : Lines) Text += L + "\r\n";
  return Text;
}

}  // namespace

// Adds the missing ODE routines to an existing unit and leaves the author's lines in their order.
// Returns true if the file was rewritten. It uses an emitter of its own, so the shared one is not
// disturbed.
bool WriteODEStubs(const std::string& FileName) {
  TSynthesisState& S = SynthesisState;
  std::unique_ptr<TVXPolyglot> E;
  if (S.OutputLanguage == olCpp)
    E = std::make_unique<TVXCPolyglot>();
  else
    E = std::make_unique<TVXPascalPolyglot>();
  std::vector<std::string> Lines;
  if (!ReadTextLines(FileName, Lines)) throw ESynthesisError("Cannot read " + FileName);
  bool Changed = false;
  // Wanted must be given in lower case, as the trimmed line is lowered before the comparison.
  // Returns the first match or -1. It searches afresh on each call because the insertions below
  // move the line numbers.
  auto Find = [&](const std::string& Wanted) -> int64_t {
    for (size_t i = 0; i < Lines.size(); ++i)
      if (AsciiLower(TrimSpaces(Lines[i])) == Wanted) return int64_t(i);
    return -1;
  };
  for (int32_t k = 0; k < 2; ++k) {
    const std::string Lower = AsciiLower(OdeRoutineNames[k]);
    bool Present = false;
    // A plain search for the name within the lines: a mention in a comment or a call also counts
    // as present, and the unit then gets no stub for it.
    for (const std::string& L : Lines)
      Present = Present || AsciiLower(L).find(Lower) != std::string::npos;
    if (Present) continue;
    E->Clear();
    E->RoutineHeader(OdeRoutineNames[k], "", Exported, *OdeRoutineParams[k]);
    // Copied, because the same emitter is cleared and reused for the body.
    const std::vector<std::string> Header = E->Lines;
    E->Clear();
    WriteODEBody(*E, k);
    const std::vector<std::string> Body = E->Lines;
    E->Clear();
    if (S.OutputLanguage == olPascal) {
      const int64_t Impl = Find("implementation");
      // Without an implementation line there is no place for the header, so the routine is skipped
      // before anything is inserted.
      if (Impl < 0) continue;
      // The header lands just above implementation, at the end of the interface section. With that
      // word at index 20 and a header of 3 lines, it moves to 23, which is why the place for the
      // body is looked up afterwards.
      Lines.insert(Lines.begin() + Impl, Header.begin(), Header.end());
      int64_t End = -1;
      for (int64_t i = int64_t(Lines.size()) - 1; i >= 0 && End < 0; --i)
        if (AsciiLower(TrimSpaces(Lines[size_t(i)])) == "end.") End = i;
      // With no closing end. the body goes before the last line.
      if (End < 0) End = std::max<int64_t>(int64_t(Lines.size()) - 1, 0);
      Lines.insert(Lines.begin() + End, Body.begin(), Body.end());
    } else {
      const int64_t End = Find("/* end of file */");
      // Both routines need this marker, so without it the loop ends.
      if (End < 0) break;
      std::vector<std::string> Both = Header;
      Both.push_back("");
      Both.insert(Both.end(), Body.begin(), Body.end());
      // Inserting before the marker pushes it down, so a second routine follows the first.
      Lines.insert(Lines.begin() + End, Both.begin(), Both.end());
    }
    S.ProtocolLines.push_back(FormatText(LoadString(830), {OdeRoutineNames[k]}));
    Changed = true;
  }
  // Written once, after both routines have been handled; a unit that lacks nothing is not touched.
  if (Changed) WriteOrFail(FileName, JoinLines(Lines));
  return Changed;
}

void WriteControlUnit() {
  TSynthesisState& S = SynthesisState;
  TVXPolyglot& E = S.Emitter();
  const std::string& N = SourceUnitName;
  const fs::path Folder = fs::path(S.ModelDir + E.Folder);
  const fs::path Unit = Folder / ("Cl" + N + (S.OutputLanguage == olCpp ? ".hpp" : ".pas"));
  const fs::path New = Folder / ("Cl" + N + ".new");
  const fs::path Old = Folder / ("Cl" + N + ".old");

  BuildControlText(E);
  std::error_code Ec;
  if (!fs::exists(Unit, Ec)) {
    WriteOrFail(Unit, TakeUnitText(E));
    return;
  }
  const std::string Text = TakeUnitText(E);
  if (S.RewriteControlFile) {
    std::string Previous, Error;
    // The old bytes are read in full before Cl<N>.old is written, and a failure of either step
    // leaves Copied false. The unit itself is overwritten only in the branch where the copy
    // exists.
    const bool Copied = ReadFileBytes(Unit, Previous) && AtomicWriteFile(Old, Previous, &Error);
    if (Copied) {
      S.ProtocolLines.push_back(FormatText(LoadString(644), {Old.string()}));
      WriteOrFail(Unit, Text);
    } else {
      // The author's unit stays; the fresh text waits beside it.
      WriteOrFail(New, Text);
      S.ProtocolLines.push_back(FormatText(LoadString(645), {Old.string(), New.string()}));
    }
    return;
  }
  // The fresh text is written first, so it is already there if adding the stubs throws.
  // WriteODEStubs reports its additions in the protocol itself, hence its result is not used.
  WriteOrFail(New, Text);
  WriteODEStubs(Unit.string());
  S.ProtocolLines.push_back(FormatText(LoadString(646), {Unit.string(), New.string()}));
}
