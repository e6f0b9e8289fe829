// The all-in-one unit Al<n> (AllCalc), the equations unit Eq<n> (EqCalc and
// the mass-matrix profile MassIndx.txt) and the kinematics unit _K<n> (the
// per-body, per-joint and per-force query routines).
//
// Every exported routine is guarded: VXEnter, then its statements in a
// guarded block whose handler calls VXFault. AllCalc answers an exception in
// its kinematics or mass-matrix block with _isubs = -2 and one in its force
// block with _isubs = -1, through the local _code that each block sets.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Differentiate.h"
#include "input/codegen/VXPolyglot.h"
#include "input/codegen/writers/ModelSource.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/PolyStatements.h"
#include "input/synthesis/SeparateBodies.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "input/synthesis/SynthesisWork.h"
#include "model/Joints.h"
#include "model/VXObject.h"
#include "platform/Paths.h"
#include "platform/SystemText.h"
#include "platform/Text.h"

namespace {

std::string Num(int32_t i) { return std::to_string(i); }

std::string OwnerName(const TVXFunction& F) {
  return F.Model != nullptr ? F.Model->GetName() : std::string("model");
}

// A user expression as source text of the owner's identifiers; a text that
// the validation refuses ends the synthesis naming the element.
std::string UserText(const TVXFunction& F, const std::string& Text, uint8_t Mode) {
  // The lookup model and the identifier mode are globals that tell the translation whose names it
  // meets, so both are set before the call and the mode goes back to 2 after it. Callers here pass
  // 1 for time functions, 2 for the laws of CalcBiFrc and 3 for contact surfaces.
  LookupModel = F.Model;
  IdentifierMode = Mode;
  std::string Out = UserExpressionText(Text, OwnerName(F));
  IdentifierMode = 2;
  return Out;
}

// Differentiates the author's own text, not the translated one, so the result can be
// differentiated again and must still pass through UserText before it is written. A failure is
// rethrown as a synthesis error that names the owner and the expression.
std::string Derivative(const TVXFunction& F, const std::string& Text, const std::string& Var) {
  try {
    return DiffExpression(Text, Var);
  } catch (const std::exception& Ex) {
    throw ESynthesisError(OwnerName(F) + ": the expression " + Text +
                          " cannot be differentiated: " + Ex.what());
  }
}

bool Present(const Poly& P) { return !P.IsNil(); }

// Opens the guard that LaterGuardEnd closes. The two must stay paired, with all statements that
// can fault written between them.
void LaterGuardBegin(TVXPolyglot& E) {
  E.CallStatement("VXEnter", {});
  E.TryBegin();
}
// A non-empty Result is written into the handler, so that a function still returns a defined value
// after a fault. Procedures leave it empty.
void LaterGuardEnd(TVXPolyglot& E, const std::string& Result = std::string()) {
  E.TryBodyEnd();
  E.ExceptBegin();
  E.CallStatement("VXFault", {});
  if (!Result.empty()) E.ResultStatement(Result);
  E.TryEnd();
}

// The text of the current subsystem's record, reached through SubIndx by _isubs. The routines
// assign it to the local _ before any member of _ is used.
std::string SelectInstance(TVXPolyglot& E) {
  return E.IndexExpr("_PzAll", {E.IndexExpr("SubIndx", {"_isubs"})});
}

// The joints of Model in the model's joint order (own joints only).
std::vector<TJoint*> ModelJoints(TVXSimpleObject* Model) {
  std::vector<TJoint*> Out;
  if (Model == nullptr) return Out;
  // An element that is not a TJoint is kept as a null entry, so position i in the list stays
  // element i of the model. Callers pair position k with JointSRecs[k + 1] and test for null.
  for (int32_t i = 0; i < Model->ElementCount(2, false); ++i)
    Out.push_back(dynamic_cast<TJoint*>(Model->ElementByIndex(i, 2, false)));
  return Out;
}

// The angle of the time-driven rotation of driven coordinate m as its
// chain turns by it: the function's value, negated in a reversed joint.
std::string DrivenAngleText(const TSynthesisState& S, int32_t m) {
  // Slot 0 of JointSRecs is passed over because joint records count from 1. The first rotation
  // whose Aux equals m gives the text.
  for (size_t j = 1; j < S.JointSRecs.size(); ++j)
    for (const ETSRec& R : S.JointSRecs[j].Chain)
      if (R.Kind == ETType::rt && R.Aux == m) return PolyToText(R.TimeValue);
  throw ESynthesisError("No time-driven rotation has the driven coordinate " + Num(m));
}

}  // namespace

// Writes AllCalc as a row of blocks, each under its own flag of CommonData: kinematics, forces
// and, for a nonlinear model, the mass matrix. The DoElement passes are spread over the blocks by
// the bounds in ElementPasses, so the pass loop below also closes one block and opens the next.
void WriteAllCalcUnit(TVXSimpleObject* Model) {
  TSynthesisState& S = SynthesisState;
  TVXPolyglot& E = S.Emitter();
  const std::string& N = SourceUnitName;
  const TVXStrings Params = {"~VectRPtr", "_x",     "_v",     "~&integer",
                             "_isubs",    "~real_", "_alpha", "_alpha2"};
  E.Clear();
  E.ModuleHeader("@Al" + N);
  E.InterfaceSection();
  E.UsesClause({"NoxSt", "NoxDll"});
  E.RoutineHeader("AllCalc", "", rfExport | rfCdecl, Params);
  E.ImplementationSection();
  E.UsesClause({"Cl" + N, "_T" + N, N + "C", N + "E", "DGetVars"});
  E.RoutineDefinition("AllCalc", "", 0, Params);
  E.RoutineBodyBegin({"~_" + N + "VarPtr", "_", "~integer", "_code"});
  // Set ahead of the guard, so the handler has a value to hand back even when the fault comes
  // before the first block has started.
  E.Statement("_code", "-2");
  LaterGuardBegin(E);
  // Comes first in the guarded block because the statements that follow reach their variables
  // through this pointer.
  E.Statement("_", SelectInstance(E));
  E.Statement("_GAlpha", "_alpha");
  E.Statement("_GAlpha2", "_alpha2");
  const std::string AP = E.PtrMember("_", "_ap");
  const std::string APred = E.PtrMember("CommonData", "APredVector");
  E.IfBegin(E.EqualExpr(E.PtrMember("CommonData", "KinemCalculation"), "1"));
  // Points the record at the predicted accelerations. The separate-bodies method and linear models
  // go without this line in the kinematics block.
  if (!S.LinearModel && S.SynthesisMethod != 1) E.Statement(AP, APred);
  E.CallStatement("TimeFuncCalc", {"t", "_x", "_v", "_isubs"});
  // Numbers the file-based functions from 0, counting kind 3 alone. With kinds 0, 3, 1, 3 the two
  // table functions get 0 and 1, although their variables are _timefunc2 and _timefunc4.
  int32_t Tables = 0;
  for (size_t k = 0; k < S.TimeFunctions.size(); ++k) {
    const TTimeFunctionS& F = *S.TimeFunctions[k];
    // A duplicate gets no statements but keeps its place in the numbering. If the second of three
    // functions is a duplicate, _timefunc1 and _timefunc3 are written.
    if (F.Duplicate) continue;
    const std::string f = E.PtrMember("_", "_timefunc" + Num(int32_t(k + 1)));
    const std::string f1 = E.PtrMember("_", "_timefunc" + Num(int32_t(k + 1)) + "_1");
    const std::string f2 = E.PtrMember("_", "_timefunc" + Num(int32_t(k + 1)) + "_2");
    switch (F.Kind) {
      case 0: {
        // The second derivative is taken from the text of the first, and both are derived from the
        // untranslated expression. Translation comes last, in mode 1.
        const std::string e1 = Derivative(F, F.Name, "t");
        const std::string e2 = Derivative(F, e1, "t");
        E.Statement(f, UserText(F, F.Name, 1));
        E.Statement(f1, BreakLongLine(UserText(F, e1, 1)));
        E.Statement(f2, BreakLongLine(UserText(F, e2, 1)));
        break;
      }
      case 1:
        // The author's routine receives the value and both derivatives as arguments and has to
        // fill all three.
        E.CallStatement(F.Name, {"_isubs", "t", f, f1, f2});
        break;
      case 3:
        E.CallStatement("GetTFunctionFromFile", {"_isubs", Num(Tables++), f, f1, f2});
        break;
      case 2: {
        // Each piece in the else branch of the one before; the last piece has
        // no bound of its own, so beyond the last bound its expression goes
        // on (as the model's own evaluation of the function does).
        const size_t k = F.PieceTexts.size();
        // A function without pieces is written as zero with zero derivatives, so its variables are
        // still assigned.
        if (k == 0) {
          E.Statement(f, "0");
          E.Statement(f1, "0");
          E.Statement(f2, "0");
          break;
        }
        for (size_t j = 0; j < k; ++j) {
          if (j > 0) E.ElseBegin();
          // Only pieces before the last open a condition. Three pieces with bounds b0 and b1 give:
          // if t < b0 the first, else if t < b1 the second, else the third. A time equal to a
          // bound therefore belongs to the later piece.
          if (j + 1 < k) E.IfBegin(E.LessExpr("t", UserText(F, F.PieceBounds[j], 1)));
          const std::string& e = F.PieceTexts[j];
          const std::string e1 = Derivative(F, e, "t");
          const std::string e2 = Derivative(F, e1, "t");
          E.Statement(f, UserText(F, e, 1));
          E.Statement(f1, BreakLongLine(UserText(F, e1, 1)));
          E.Statement(f2, BreakLongLine(UserText(F, e2, 1)));
        }
        // Closes the nested conditions, one fewer than there are pieces: three pieces opened two.
        for (size_t j = 1; j < k; ++j) E.IfEnd();
        break;
      }
      default:
        // An unknown kind ends the synthesis, since skipping it would leave its variables without
        // statements.
        throw ESynthesisError(OwnerName(F) + ": a time function of kind " + Num(F.Kind) +
                              " cannot be written");
    }
  }
  // Joint coordinates come first and the driven ones follow them, so an index above
  // JointCoordCount is a driven coordinate. This loop stands after the time functions because the
  // driven angles are texts built on their values.
  const int32_t Coords = S.JointCoordCount + S.DrivenETCount;
  for (int32_t j = 1; j <= Coords && size_t(j) < S.CoordSymbols.size(); ++j) {
    const int32_t c = S.CoordSymbols[size_t(j)];
    // A negative symbol marks a coordinate whose sine and cosine are needed; the others get no _s
    // and _c statements.
    if (c >= 0) continue;
    // As c is negative here, S.T() - c lies above S.T(): c = -2 reads the name at S.T() + 2.
    // Driven coordinates have no such name and take the text of their time-driven rotation.
    const std::string a =
        j <= S.JointCoordCount ? S.Engine.SymbolNames[size_t(S.T() - c)] : DrivenAngleText(S, j);
    const std::string Sin = E.PtrMember("_", "_s" + Num(j)), Cos = E.PtrMember("_", "_c" + Num(j));
    if (S.OutputLanguage == olCpp) {
      // One library call for both: the frame's VXSinCos hands the compiler
      // the angle as one value, which it turns into sincos.
      E.CallStatement("VXSinCos", {a, Sin, Cos});
    } else {
      E.Statement(Sin, E.CallExpr("sin", {a}));
      E.Statement(Cos, E.CallExpr("cos", {a}));
    }
  }
  const TElementPasses& P = ElementPasses;
  // DoElement i is written before the block changes at i, so pass P.F still belongs to kinematics
  // and pass P.S to forces. With P.F = 2, P.S = 3 and P.M = 4, passes 1 and 2 are kinematics, 3 is
  // forces and 4 is the mass matrix. Pass 0 has no call and exists so that a bound of 0 can still
  // switch blocks. Both bounds have to be reached, or a block is never opened.
  for (int32_t i = 0; i <= P.M; ++i) {
    if (i > 0) E.CallStatement("DoElement", {"_x", "_v", Num(i), "_isubs"});
    if (i == P.F) {
      // Closes the kinematics block before the force block opens. The two are siblings, not
      // nested, so the simulator can ask for either one alone.
      E.IfEnd();
      E.IfBegin(E.EqualExpr(E.PtrMember("CommonData", "ForcesCalculation"), "1"));
      // From here on a fault is reported as one of the force block.
      E.Statement("_code", "-1");
      // Assigned again because the kinematics block may not have run in this call. Unlike there, a
      // linear model gets the line too.
      if (S.SynthesisMethod != 1) E.Statement(AP, APred);
      // Bipolar forces reach the equations through the simulator's body
      // loads (_bForce/_bMoment, from the law of CalcBiFrc), never a second
      // time through the record's force values.
      for (size_t b = 0; b < S.BiForces.size(); ++b)
        if (!S.BiForces[b].ForceSymbol.IsNil())
          E.Statement(E.PtrMember("_", "_bifrc_" + Num(int32_t(b + 1))), "0");
      // The flag is raised for the force functions and the joint force calls below, and lowered
      // again once they are done.
      E.Statement("PredictorClc", "true");
      E.CallStatement("ForceFuncCalc", {"t", "_x", "_v", "_isubs"});
      // The force texts are gathered first, because InitJFrc has to stand before the first GetJFrc
      // and is left out when there are none.
      int32_t m = 0;
      std::vector<std::string> Calls;
      const std::vector<TJoint*> Joints = ModelJoints(Model);
      for (size_t k = 0; k < Joints.size() && k + 1 < S.JointSRecs.size(); ++k) {
        // A skipped joint still advances k, so the remaining joints keep matching their records at
        // k + 1.
        if (Joints[k] == nullptr || Joints[k]->IsFreeCut()) continue;
        const JointSRec& J = S.JointSRecs[k + 1];
        // Only joint kinds 0 to 3 pass force values on here.
        if (J.Kind < 0 || J.Kind > 3) continue;
        // One chain can give several forces, and m stays equal to the number of texts in Calls.
        // The numbers run on across joints: two forces in the first joint and one in the second
        // become 1, 2 and 3.
        for (const ETSRec& R : J.Chain)
          if ((R.Kind == 1 || R.Kind == 3) && Present(R.JointForce))
            Calls.push_back(PolyToText(R.JointForce)), ++m;
      }
      if (m > 0) {
        E.CallStatement("InitJFrc", {"_isubs"});
        for (int32_t q = 1; q <= m; ++q)
          E.CallStatement("GetJFrc", {"_isubs", Num(q), Calls[size_t(q - 1)]});
      }
      E.Statement("PredictorClc", "false");
    }
    // A linear model has no mass-matrix block, so its passes after P.F all stay in the force
    // block.
    if (i == P.S && !S.LinearModel) {
      E.IfEnd();
      E.IfBegin(E.EqualExpr(E.PtrMember("CommonData", "MassMatrixCalculation"), "1"));
      // Back to -2, since a fault in the mass matrix is answered like one in kinematics.
      E.Statement("_code", "-2");
      if (S.SynthesisMethod != 1)
        E.Statement("_lMassMatrix", E.PtrMember("CommonData", "MMatrixPtr"));
    }
  }
  // Still inside the mass-matrix block, after its last element pass, so the author's routine is
  // handed the matrix when the passes are done.
  if (!S.LinearModel) {
    E.Statement("UserPtr1", "_lMassMatrix");
    E.CallStatement("UserCalc",
                    {"_x", "_v", E.NilText, "_isubs", "CALCMASSMATRIX_MESSAGE", "UserWhatDo"});
  }
  // Closes whichever block is open at the end: the mass matrix for a nonlinear model, forces for a
  // linear one.
  E.IfEnd();
  // The guard is closed by hand instead of through LaterGuardEnd because AllCalc answers through
  // its parameter _isubs, not through a result. The handler overwrites the subsystem index, so
  // nothing may use it as an index after that point.
  E.TryBodyEnd();
  E.ExceptBegin();
  E.CallStatement("VXFault", {});
  E.Statement("_isubs", "_code");
  E.TryEnd();
  E.RoutineEnd();
  E.ModuleEnd();
  E.SaveModule("@" + S.ModelDir + E.Folder + "Al" + N);
}

// Finds how far the nonzero elements reach, reading MM[c][r] with c not above r. Upper holds for
// each c the largest such r, Lower for each r the smallest c. For four coordinates with the
// diagonal and elements (1,3) and (2,4), Upper is 3 4 3 4 and Lower is 1 2 1 2. Coordinates count
// from 1, the result slots from 0.
void MassMatrixProfile(std::vector<int32_t>& Upper, std::vector<int32_t>& Lower) {
  const int32_t n = SynthesisState.DofCount;
  const auto& MM = SynthesisWork.SyntMassMatrix;
  // A row or column beyond what is stored counts as zero, so a partly filled matrix can be asked
  // about any pair.
  auto Has = [&](int32_t j, int32_t i) {
    return size_t(j) < MM.size() && size_t(i) < MM[size_t(j)].size() &&
           !MM[size_t(j)][size_t(i)].IsNil();
  };
  Upper.assign(size_t(std::max(n, 0)), 0);
  Lower.assign(size_t(std::max(n, 0)), 0);
  for (int32_t c = 1; c <= n; ++c) {
    // Starting at the diagonal means that a coordinate with no elements at all still gets itself
    // as its bound. The search for Lower starts the same way.
    int32_t p = c;
    for (int32_t r = c + 1; r <= n; ++r)
      if (Has(c, r)) p = r;
    Upper[size_t(c - 1)] = p;
  }
  for (int32_t r = 1; r <= n; ++r) {
    int32_t q = r;
    for (int32_t c = 1; c <= r; ++c)
      if (Has(c, r)) {
        q = c;
        break;
      }
    Lower[size_t(r - 1)] = q;
  }
}

// The file holds one number per line, first all of Upper and then all of Lower, so n coordinates
// give 2n lines. There is no header, and a reader must know n to split them.
void WriteMassIndex(const std::string& FileName) {
  std::vector<int32_t> Upper, Lower;
  MassMatrixProfile(Upper, Lower);
  std::string Text;
  for (int32_t p : Upper) Text += Num(p) + "\n";
  for (int32_t q : Lower) Text += Num(q) + "\n";
  std::string Error;
  if (!AtomicWriteFile(FileName, Text, &Error))
    throw ESynthesisError("Cannot write " + FileName + ": " + Error);
}

// Writes EqCalc, which fills the force column and, for a linear model, the mass matrix. A
// nonlinear model puts each part under its own flag of CommonData, while a linear one computes
// both at each call.
void WriteEquationsUnit(TVXSimpleObject*) {
  TSynthesisState& S = SynthesisState;
  TVXPolyglot& E = S.Emitter();
  const std::string& N = SourceUnitName;
  const TVXStrings Params = {"~&MatrRPtr", "_MassMtrx",  "~VectRPtr", "_x",
                             "_v",         "~&VectRPtr", "_Frc_Vctr", "~MatrRPtr",
                             "_FrcJMtrx",  "~integer",   "_isubs"};
  auto& MM = SynthesisWork.SyntMassMatrix;
  auto& F = SynthesisWork.SyntForceColumn;
  E.Clear();
  E.ModuleHeader("@Eq" + N);
  E.Comment("Part of equations");
  E.InterfaceSection();
  E.UsesClause({"NoxSt", "NoxDll"});
  E.RoutineHeader("EqCalc", "", rfExport | rfCdecl, Params);
  E.ImplementationSection();
  E.UsesClause({N + "C", "Cl" + N, "_T" + N});
  E.RoutineDefinition("EqCalc", "", 0, Params);
  E.RoutineBodyBegin({"~_" + N + "VarPtr", "_"});
  LaterGuardBegin(E);
  E.Statement("_", SelectInstance(E));
  if (!S.LinearModel)
    E.IfBegin(E.EqualExpr(E.PtrMember("CommonData", "MassMatrixCalculation"), "1"));
  // Runs while the unit is being generated and adds no statement to it. The profile is taken from
  // the mass-matrix polynomials, so they must still be in place here.
  WriteMassIndex(S.ModelDir + "MassIndx.txt");
  // Writes the lower triangle from the stored upper half: _MassMtrx[3,1] takes MM[1][3]. A zero
  // element gets no statement, so its place in the caller's matrix is not touched.
  if (S.LinearModel)
    for (int32_t i = 1; i <= S.DofCount; ++i)
      for (int32_t j = 1; j <= i; ++j)
        if (size_t(j) < MM.size() && size_t(i) < MM[size_t(j)].size() &&
            !MM[size_t(j)][size_t(i)].IsNil())
          E.Statement(E.IndexExpr("_MassMtrx", {Num(i), Num(j)}),
                      PolyToText(MM[size_t(j)][size_t(i)]));
  if (!S.LinearModel) E.IfEnd();
  if (!S.LinearModel) E.IfBegin(E.EqualExpr(E.PtrMember("CommonData", "ForcesCalculation"), "1"));
  // Unlike the matrix, the column gets a statement for each coordinate, with 0 where no polynomial
  // is stored, so no value of an earlier call survives.
  for (int32_t i = 1; i <= S.DofCount; ++i) {
    const std::string V = size_t(i) < F.size() ? PolyToText(F[size_t(i)]) : std::string("0");
    E.Statement(E.IndexExpr("_Frc_Vctr", {Num(i)}), V);
  }
  if (!S.LinearModel) E.IfEnd();
  // The pointers are set just before UserCalc, which finds the matrix and the column through them.
  // These lines stand outside the conditions, so the author's routine is called whichever flags
  // are set.
  E.Statement("UserPtr1", "_MassMtrx");
  E.Statement("UserPtr2", "_Frc_Vctr");
  E.CallStatement("UserCalc", {"_x", "_v", E.NilText, "_isubs", "EQN_CALC", "UserWhatDo"});
  LaterGuardEnd(E);
  E.RoutineEnd();
  E.ModuleEnd();
  E.SaveModule("@" + S.ModelDir + E.Folder + "Eq" + N);
}

namespace {

// The signature of one query routine. An empty Result means a procedure. In Params an entry that
// starts with ~ gives the type of the names after it, up to the next such entry.
struct TKnRoutine {
  std::string Name, Result;
  TVXStrings Params;
};

// The usual shape of a per-body query: one output first, then the state, the index that the case
// selects by, and the subsystem.
const TVXStrings BodyParams(const std::string& Type, const std::string& Out) {
  return {"~&" + Type, Out, "~VectRPtr", "_x", "_v", "~integer", "_index", "_isubs"};
}
// The same shape with two vector outputs, a force and a moment.
const TVXStrings PairParams(const std::string& A, const std::string& B) {
  return {"~&coordin", A, B, "~VectRPtr", "_x", "_v", "~integer", "_index", "_isubs"};
}

// Writes query routines that share one form: Begin, then labelled branches, then End. It holds a
// reference to the emitter, which has to outlive it, and its calls may be mixed with direct calls
// to that emitter in between.
class TKnWriter {
 public:
  TKnWriter(TVXPolyglot& E, const std::string& N) : E(E), N(N) {}
  // The frame of one definition up to the case head.
  void Begin(const TKnRoutine& R, const TVXStrings& Locals = {}) {
    E.RoutineDefinition(R.Name, R.Result, 0, R.Params);
    // The record pointer is declared first and the routine's own locals follow it.
    TVXStrings L = {"~_" + N + "VarPtr", "_"};
    L.insert(L.end(), Locals.begin(), Locals.end());
    E.RoutineBodyBegin(L);
    LaterGuardBegin(E);
    E.Statement("_", SelectInstance(E));
    E.CaseBegin("_index");
  }
  // Closes in the reverse order of Begin: case, guard, routine. Routines that need statements
  // after the case cannot use this and close the parts themselves.
  void End(const std::string& FaultResult = std::string()) {
    E.CaseEnd();
    LaterGuardEnd(E, FaultResult);
    E.RoutineEnd();
  }
  void Label(int32_t n) { E.CaseLabel(Num(n)); }
  void LabelEnd() { E.CaseLabelEnd(); }
  // An empty branch for index 0. It makes that index do nothing and also gives the case a label
  // when there is nothing else to list.
  void Empty0() {
    E.CaseLabel("0");
    E.CaseLabelEnd();
  }
  // Generated vectors are indexed from 1 and PolyVector from 0, hence the shift.
  void Vec(const std::string& Out, const PolyVector& V) {
    for (int32_t i = 1; i <= 3; ++i)
      E.Statement(E.IndexExpr(Out, {Num(i)}), PolyToText(V[size_t(i - 1)]));
  }
  TVXPolyglot& E;
  std::string N;
};

// The body forms of the separate-bodies method: per body the partial
// velocities of its joint's coordinates (SMatrCalc), its inertia tensor in
// global axes (MassMCalc, the upper triangle mirrored after the case for every
// index) and its position relative to its parent (RijCalc). The record's
// polynomials are released as they are written.
// The texts of one body's joint columns, inertia and joint vector as the
// body forms write them, kept for the gathered routine.
struct TSepBodyTexts {
  std::vector<std::pair<TVXStrings, std::string>> Columns, Inertia, Joint;
};

void WriteSeparateBodiesForms(TVXPolyglot& E, TKnWriter& K, const TKnRoutine& SMatr,
                              const TKnRoutine& MassM, const TKnRoutine& Rij,
                              std::vector<TSepBodyTexts>& Kept) {
  const int32_t NB = SynthesisState.BodyCount;
  // Null for a body without a record. Its label is still written, with an empty branch.
  auto Rec = [&](int32_t n) -> SepBodySRec* {
    return size_t(n) < SepBodySRecs.size() ? &SepBodySRecs[size_t(n)] : nullptr;
  };
  // One slot more than there are bodies, so that body n is kept at index n and slot 0 stays
  // unused.
  Kept.assign(size_t(std::max(NB, 0)) + 1, {});
  using TTexts = std::vector<std::pair<TVXStrings, std::string>>;
  // Makes the text once, writes it, keeps it and only then frees the polynomial. A polynomial can
  // therefore go through here a single time, and later users have to take the kept text. The index
  // is moved away last, after the statement has used it.
  auto Put = [&](const std::string& Out, TVXStrings Index, Poly& P, TTexts& Keep) {
    std::string Text = PolyToText(P);
    E.Statement(E.IndexExpr(Out, Index), Text);
    Keep.emplace_back(std::move(Index), std::move(Text));
    PolyFree(P);
  };
  K.Begin(SMatr);
  K.Empty0();
  for (int32_t n = 1; n <= NB; ++n) {
    K.Label(n);
    // Both tables are needed, since each row joins one linear and one angular partial velocity:
    // columns 1 to 3 and columns 4 to 6 of the row for that coordinate.
    if (SepBodySRec* R = Rec(n); R != nullptr && R->PartialLinear && R->PartialAngular) {
      for (size_t r = 0; r < R->PartialLinear->size(); ++r) {
        for (int32_t c = 1; c <= 3; ++c)
          Put("_slocal", {Num(int32_t(r + 1)), Num(c)}, (*R->PartialLinear)[r][size_t(c - 1)],
              Kept[size_t(n)].Columns);
        for (int32_t c = 1; c <= 3; ++c)
          Put("_slocal", {Num(int32_t(r + 1)), Num(c + 3)}, (*R->PartialAngular)[r][size_t(c - 1)],
              Kept[size_t(n)].Columns);
      }
    }
    K.LabelEnd();
  }
  K.End();
  K.Begin(MassM);
  K.Empty0();
  for (int32_t n = 1; n <= NB; ++n) {
    K.Label(n);
    // Takes the six elements with k not above i out of the nine stored row by row: element (3,2)
    // is at 3 * 2 + 2 - 1 = 7.
    if (SepBodySRec* R = Rec(n))
      for (int32_t i = 1; i <= 3; ++i)
        for (int32_t k = 1; k <= i; ++k)
          Put("_MassM", {Num(i), Num(k)}, R->Inertia[size_t(3 * (i - 1) + k - 1)],
              Kept[size_t(n)].Inertia);
    K.LabelEnd();
  }
  // The case is closed here without End because the mirror statements must come after it but still
  // inside the guard.
  E.CaseEnd();
  for (const auto& [i, k] : {std::pair{1, 2}, std::pair{1, 3}, std::pair{2, 3}})
    E.Statement(E.IndexExpr("_MassM", {Num(i), Num(k)}), E.IndexExpr("_MassM", {Num(k), Num(i)}));
  LaterGuardEnd(E);
  E.RoutineEnd();
  K.Begin(Rij);
  K.Empty0();
  for (int32_t n = 1; n <= NB; ++n) {
    K.Label(n);
    if (SepBodySRec* R = Rec(n))
      for (int32_t i = 1; i <= 3; ++i)
        Put("_rij", {Num(i)}, R->Rij[size_t(i - 1)], Kept[size_t(n)].Joint);
    K.LabelEnd();
  }
  K.End();
}

}  // namespace

// Writes the query routines in three steps: headers from the table, then one case-based definition
// after another, then, for the separate-bodies method, the gathered routines. The gathered ones
// reuse texts that WriteSeparateBodiesForms keeps, so that call has to come before them.
void WriteKinematicsUnit(TVXSimpleObject* Model) {
  TSynthesisState& S = SynthesisState;
  TSynthesisWork& W = SynthesisWork;
  TVXPolyglot& E = S.Emitter();
  const std::string& N = SourceUnitName;
  const int32_t NB = S.BodyCount;
  // The limit applies to method 0 alone and is checked before anything is written.
  if (S.SynthesisMethod == 0 && S.DofCount > 512)
    throw ESynthesisError("The model has " + Num(S.DofCount) +
                          " coordinates; the model library takes at most 512");
  // Headers and definitions both take their signatures from this table, so the two cannot drift
  // apart. A routine added here needs a definition below and, if it depends on the method, a line
  // in Written.
  const std::vector<TKnRoutine> Table = {
      {"Ai0Calc", "", BodyParams("trans_matr", "_bodyorientation")},
      {"CoorCalc", "", BodyParams("coordin", "_bodyposition")},
      {"DBCalc", "", BodyParams("TBDBodyI", "_b")},
      {"SMatrCalc", "", BodyParams("TMatrix6x6_", "_slocal")},
      {"VelCalc", "", BodyParams("coordin", "_bodyvelocity")},
      {"VelaCalc", "", BodyParams("coordin", "_angularvelocity")},
      {"AccCalc", "", BodyParams("coordin", "_bodyacceleration")},
      {"AccaCalc", "", BodyParams("coordin", "_angularacceleration")},
      {"JointPtCalc", "", BodyParams("coordin", "_jointpoint")},
      {"SingleAFrcCalc", "", PairParams("_AForce", "_AMoment")},
      {"JForceCalc", "", PairParams("_JForce", "_JMoment")},
      {"SingleJointFrc", "", PairParams("_JForce", "_JMoment")},
      {"ExtFrcCalc", "", PairParams("_ExtForce", "_ExtMoment")},
      {"CalcBiFrc", "real_", {"~integer", "_index", "_isubs", "~real_", "_x", "_v", "_t"}},
      {"CalcContFunc",
       "",
       {"~integer", "_index", "_isubs", "~real_", "_p1", "_p2", "~&real_", "_z", "_dzx", "_dzy"}},
      {"MassMCalc",
       "",
       {"~integer", "_index", "_isubs", "~VectRPtr", "_x", "~&trans_matr", "_MassM"}},
      {"RijCalc", "", {"~integer", "_index", "_isubs", "~VectRPtr", "_x", "~&coordin", "_rij"}},
      {"ArtBodyCalc", "", BodyParams("TArtBodyRec", "_art")},
      {"ArtBodiesCalc",
       "integer",
       {"~&TArtBodyRecs", "_arts", "~VectRPtr", "_x", "_v", "~integer", "_count", "_isubs"}},
  };
  // Must agree with the conditions around the definitions below, and the names with
  // LibraryExports, or a routine would be declared or exported without a body.
  auto Written = [&](const std::string& Name) {
    if (Name == "DBCalc") return S.SynthesisMethod == 0;
    if (Name == "SMatrCalc") return S.SynthesisMethod >= 0 && S.SynthesisMethod <= 2;
    if (Name == "MassMCalc" || Name == "RijCalc" || Name == "ArtBodyCalc" ||
        Name == "ArtBodiesCalc")
      return S.SynthesisMethod == 1;
    return true;
  };
  auto Find = [&](const std::string& Name) -> const TKnRoutine& {
    for (const TKnRoutine& R : Table)
      if (R.Name == Name) return R;
    // Reached only by a name that is not in the table, which is a mistake in this function and not
    // in the model.
    throw ESynthesisError("Internal error: routine " + Name);
  };
  E.Clear();
  E.ModuleHeader("@_K" + N);
  E.Comment("Procedures for body, joint etc. variables");
  E.InterfaceSection();
  E.UsesClause({"NoxSt", "NoxDll"});
  for (const TKnRoutine& R : Table)
    if (Written(R.Name)) E.RoutineHeader(R.Name, R.Result, rfExport | rfCdecl, R.Params);
  E.ImplementationSection();
  E.UsesClause({N + "C", "Cl" + N, "_T" + N});
  TKnWriter K(E, N);
  auto Body = [&](TSBody& B) -> TSBody& { return B; };

  K.Begin(Find("Ai0Calc"));
  // Starts at 0, unlike the force routines, so body 0 answers as well and no empty branch is
  // needed. Rotation is stored row by row: element (2,3) is at 3 * 1 + 3 - 1 = 5.
  for (int32_t n = 0; n <= NB; ++n) {
    K.Label(n);
    TSBody& B = Body(*S.SyntBodies[size_t(n)]);
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t j = 1; j <= 3; ++j)
        E.Statement(E.IndexExpr("_bodyorientation", {Num(i), Num(j)}),
                    PolyToText(B.Rotation[size_t(3 * (i - 1) + j - 1)]));
    K.LabelEnd();
  }
  K.End();
  K.Begin(Find("CoorCalc"));
  for (int32_t n = 0; n <= NB; ++n) {
    K.Label(n);
    K.Vec("_bodyposition", S.SyntBodies[size_t(n)]->Position);
    K.LabelEnd();
  }
  K.End();

  if (S.SynthesisMethod == 0) {
    K.Begin(Find("DBCalc"));
    if (NB == 0) K.Empty0();
    for (int32_t n = 1; n <= NB; ++n) {
      K.Label(n);
      // The direct method wrote both files of every body: one that is
      // missing or cannot be read is an input/output failure, never an empty
      // matrix.
      {
        if (size_t(n) >= W.BFiles.size() || size_t(n) >= W.DFiles.size())
          throw ESynthesisError(93820, {Num(n)});
        for (const std::filesystem::path& F : {W.BFiles[size_t(n)], W.DFiles[size_t(n)]})
          if (!std::filesystem::is_regular_file(F))
            throw ESynthesisError(93811, {F.string(), SystemErrorText(ENOENT)});
        std::ifstream BIn(W.BFiles[size_t(n)]), DIn(W.DFiles[size_t(n)]);
        if (!BIn || !DIn)
          throw ESynthesisError(93811, {(BIn ? W.DFiles : W.BFiles)[size_t(n)].string(),
                                        SystemErrorText(errno != 0 ? errno : EIO)});
        // The two files are read in step. For each column the B file has a line with the column
        // number and then the polynomials of rows 4 to 6, while the D file has just those of rows
        // 1 to 3. As the D file carries no number, its columns must come in the same order.
        for (;;) {
          // Skips the line end left after the last polynomial. Without it the end of the file
          // would not be seen, and an empty line would reach stoi, which throws.
          BIn >> std::ws;
          if (BIn.peek() == EOF) break;
          std::string Line;
          std::getline(BIn, Line);
          const int32_t c = std::stoi(Line);
          for (int32_t r = 1; r <= 3; ++r) {
            Poly P;
            PolyReadTemp(DIn, P);
            E.Statement(E.IndexExpr("_b", {Num(r), Num(c)}), PolyToText(P));
          }
          for (int32_t r = 4; r <= 6; ++r) {
            Poly P;
            PolyReadTemp(BIn, P);
            E.Statement(E.IndexExpr("_b", {Num(r), Num(c)}), PolyToText(P));
          }
        }
      }
      K.LabelEnd();
    }
    K.End();
  }
  if (S.SynthesisMethod == 0 || S.SynthesisMethod == 2) {
    K.Begin(Find("SMatrCalc"));
    K.Empty0();
    // SyntJoints is indexed by list position from 0; free cut joints hold
    // no table and take no number.
    int32_t Number = 0;
    // The label advances only for joints that hold a table: entries at positions 0 and 2 with a
    // null at 1 become labels 1 and 2.
    for (size_t j = 0; j < S.SyntJoints.size(); ++j) {
      const tSyntJoint* J = S.SyntJoints[j].get();
      if (J == nullptr) continue;
      K.Label(++Number);
      for (size_t r = 0; r < J->TranslationalAxes.size(); ++r) {
        for (int32_t c = 1; c <= 3; ++c)
          E.Statement(E.IndexExpr("_slocal", {Num(int32_t(r + 1)), Num(c)}),
                      PolyToText(J->TranslationalAxes[r][size_t(c - 1)]));
        // A joint can have fewer rotational than translational axes; the missing ones are written
        // as 0 so that columns 4 to 6 of the row are always assigned.
        for (int32_t c = 1; c <= 3; ++c)
          E.Statement(E.IndexExpr("_slocal", {Num(int32_t(r + 1)), Num(c + 3)}),
                      r < J->RotationalAxes.size() ? PolyToText(J->RotationalAxes[r][size_t(c - 1)])
                                                   : std::string("0"));
      }
      K.LabelEnd();
    }
    K.End();
  }
  // Stays empty for the other methods, which write no gathered routines.
  std::vector<TSepBodyTexts> SepTexts;
  if (S.SynthesisMethod == 1)
    WriteSeparateBodiesForms(E, K, Find("SMatrCalc"), Find("MassMCalc"), Find("RijCalc"), SepTexts);
  // The four routines differ only in name, output and the member of TSBody that they read, so a
  // pointer to member lets one loop write them all.
  const struct {
    const char* Routine;
    const char* Out;
    PolyVector TSBody::*Member;
  } Vectors[] = {{"VelCalc", "_bodyvelocity", &TSBody::Velocity},
                 {"VelaCalc", "_angularvelocity", &TSBody::AngularVelocity},
                 {"AccCalc", "_bodyacceleration", &TSBody::Acceleration},
                 {"AccaCalc", "_angularacceleration", &TSBody::AngularAcceleration}};
  for (const auto& V : Vectors) {
    K.Begin(Find(V.Routine));
    for (int32_t n = 0; n <= NB; ++n) {
      K.Label(n);
      K.Vec(V.Out, (*S.SyntBodies[size_t(n)]).*(V.Member));
      K.LabelEnd();
    }
    K.End();
  }
  // Joints numbered without the free cut joints.
  const std::vector<TJoint*> Joints = ModelJoints(Model);
  // Calls Statements with the record index j, while the label is the running number n. With joint
  // 2 of three a free cut joint, labels 1 and 2 get the statements of records 1 and 3. If no joint
  // is left, an empty branch 0 is written.
  auto JointLabels = [&](const std::function<void(int32_t)>& Statements) {
    int32_t n = 0;
    for (int32_t j = 1; j <= S.JointCount && size_t(j) < S.JointSRecs.size(); ++j) {
      if (size_t(j - 1) < Joints.size() && Joints[size_t(j - 1)] != nullptr &&
          Joints[size_t(j - 1)]->IsFreeCut())
        continue;
      K.Label(++n);
      Statements(j);
      K.LabelEnd();
    }
    if (n == 0) K.Empty0();
  };
  K.Begin(Find("JointPtCalc"));
  JointLabels([&](int32_t j) { K.Vec("_jointpoint", S.JointSRecs[size_t(j)].JointPoint); });
  K.End();
  K.Begin(Find("SingleAFrcCalc"));
  if (S.VecForces.empty()) K.Empty0();
  for (size_t n = 0; n < S.VecForces.size(); ++n) {
    K.Label(int32_t(n + 1));
    K.Vec("_AForce", S.VecForces[n].Force);
    K.Vec("_AMoment", S.VecForces[n].Torque);
    K.LabelEnd();
  }
  K.End();
  K.Begin(Find("SingleJointFrc"));
  JointLabels([&](int32_t j) {
    // The vector lists may be shorter than the joint list. A joint beyond their end keeps its
    // label but gets no assignment from that list.
    if (size_t(j) < W.JointForceVectors.size()) K.Vec("_JForce", W.JointForceVectors[size_t(j)]);
    if (size_t(j) < W.JointMomentVectors.size()) K.Vec("_JMoment", W.JointMomentVectors[size_t(j)]);
  });
  K.End();
  K.Begin(Find("JForceCalc"));
  if (NB == 0) K.Empty0();
  for (int32_t n = 1; n <= NB; ++n) {
    K.Label(n);
    K.Vec("_JForce", S.SyntBodies[size_t(n)]->Force);
    K.Vec("_JMoment", S.SyntBodies[size_t(n)]->Moment);
    K.LabelEnd();
  }
  K.End();
  E.Comment("Output: force and moment reduced to the center of mass of the active body");
  E.Comment("force is resolved in CS0, moment - in the body-fixed SC");
  K.Begin(Find("ExtFrcCalc"));
  if (S.ForcePairs.empty()) K.Empty0();
  for (size_t n = 0; n < S.ForcePairs.size(); ++n) {
    K.Label(int32_t(n + 1));
    K.Vec("_ExtForce", S.ForcePairs[n]->Force);
    K.Vec("_ExtMoment", S.ForcePairs[n]->Moment);
    K.LabelEnd();
  }
  K.End();

  // CalcBiFrc: one branch per force id, the sum of every law of that id.
  K.Begin(Find("CalcBiFrc"));
  E.CaseLabel("0");
  E.ResultStatement("0");
  E.CaseLabelEnd();
  auto& FF = S.ForceFunctions;
  for (size_t e = 0; e < FF.size(); ++e) {
    // Flag marks a law that an earlier branch has already added, which keeps a force id from
    // getting two labels. For the ids 1, 2, 1 the first branch sums laws one and three, and the
    // third law is passed over. The flags have to be 0 when this starts.
    if (FF[e]->Flag != 0) continue;
    E.CaseLabel(Num(FF[e]->ForceId));
    std::string Sum;
    // Starting at e is enough, because an earlier law of the same id would have flagged this one.
    for (size_t f = e; f < FF.size(); ++f) {
      TForceFunction& G = *FF[f];
      if (G.ForceId != FF[e]->ForceId) continue;
      G.Flag = 1;
      if (G.Kind == 0) {
        const std::string T = TrimSpaces(G.Name);
        // The parentheses keep each law whole within the sum, and the leading plus is harmless:
        // laws a-b and c give +(a-b)+(c). An empty law counts as 0.
        Sum += "+(" + (T.empty() ? std::string("0") : UserText(G, T, 2)) + ")";
      } else if (G.Kind == 1) {
        Sum += "+" + E.CallExpr(G.Name, {"_isubs", "_t", "_x", "_v"});
      }
    }
    E.ResultStatement(Sum.empty() ? std::string("0") : Sum);
    E.CaseLabelEnd();
  }
  // An id without a branch gives no force, and so does a fault, through the result passed to End.
  E.CaseElse();
  E.ResultStatement("0");
  E.CaseLabelEnd();
  K.End("0");

  // The surface is evaluated into locals and copied out at the end, so an
  // exception in the author's routine leaves the caller's values unchanged.
  K.Begin(Find("CalcContFunc"), {"~real_", "_z0", "_dzx0", "_dzy0"});
  K.Empty0();
  for (const auto& C : S.ContactFunctions) {
    E.CaseLabel(Num(C->ContactNumber));
    if (C->Kind == 0) {
      const std::string T = TrimSpaces(C->Name);
      if (T.empty()) {
        E.Statement("_z0", "0");
        E.Statement("_dzx0", "0");
        E.Statement("_dzy0", "0");
      } else {
        E.Statement("_z0", UserText(*C, T, 3));
        // The slopes are derived from the author's text by its own variables p1 and p2 and
        // translated afterwards in mode 3, the same mode as the value.
        E.Statement("_dzx0", BreakLongLine(UserText(*C, Derivative(*C, T, "p1"), 3)));
        E.Statement("_dzy0", BreakLongLine(UserText(*C, Derivative(*C, T, "p2"), 3)));
      }
    } else if (C->Kind == 1) {
      // The author's routine starts from the caller's present values, so what it does not set
      // comes back as it was.
      E.Statement("_z0", "_z");
      E.Statement("_dzx0", "_dzx");
      E.Statement("_dzy0", "_dzy");
      E.CallStatement(C->Name, {"_isubs", "_p1", "_p2", "_z0", "_dzx0", "_dzy0"});
    }
    E.Statement("_z", "_z0");
    E.Statement("_dzx", "_dzx0");
    E.Statement("_dzy", "_dzy0");
    E.CaseLabelEnd();
  }
  K.End();

  // The articulated form's solver asks every body for all of the above at
  // once: the same expressions as the separate routines, one call per body
  // (ArtBodyCalc) or one call for all bodies (ArtBodiesCalc, record n for
  // body n, written when the caller's _count records hold them all).
  if (S.SynthesisMethod == 1) {
    // Writes the assignments of body n into the record named by Rec. Both gathered routines use
    // it, one with the single record and the other with an element of the array, so their answers
    // agree.
    auto ArtBody = [&](int32_t n, const std::string& Rec) {
      auto Field = [&](const char* Name) { return E.Member(Rec, Name); };
      TSBody& B = *S.SyntBodies[size_t(n)];
      K.Vec(Field("acc"), B.Acceleration);
      K.Vec(Field("acca"), B.AngularAcceleration);
      if (size_t(n) < SepTexts.size()) {
        const TSepBodyTexts& T = SepTexts[size_t(n)];
        for (const auto& [Index, Text] : T.Columns)
          E.Statement(E.IndexExpr(Field("slocal"), Index), Text);
        for (const auto& [Index, Text] : T.Joint)
          E.Statement(E.IndexExpr(Field("rij"), Index), Text);
        for (const auto& [Index, Text] : T.Inertia)
          E.Statement(E.IndexExpr(Field("massm"), Index), Text);
        // The mirrored elements are written only when the lower triangle was, since they are
        // copied from it.
        if (!T.Inertia.empty())
          for (const auto& [i, k] : {std::pair{1, 2}, std::pair{1, 3}, std::pair{2, 3}})
            E.Statement(E.IndexExpr(Field("massm"), {Num(i), Num(k)}),
                        E.IndexExpr(Field("massm"), {Num(k), Num(i)}));
      }
      for (int32_t i = 1; i <= 3; ++i)
        for (int32_t j = 1; j <= 3; ++j)
          E.Statement(E.IndexExpr(Field("a0"), {Num(i), Num(j)}),
                      PolyToText(B.Rotation[size_t(3 * (i - 1) + j - 1)]));
      K.Vec(Field("omega"), B.AngularVelocity);
      K.Vec(Field("jforce"), B.Force);
      K.Vec(Field("jmoment"), B.Moment);
    };
    K.Begin(Find("ArtBodyCalc"));
    K.Empty0();
    for (int32_t n = 1; n <= NB; ++n) {
      K.Label(n);
      ArtBody(n, "_art");
      K.LabelEnd();
    }
    K.End();
    // Built by hand instead of with K.Begin because this routine has no _index and so no case; it
    // fills all records in one run.
    const TKnRoutine& All = Find("ArtBodiesCalc");
    E.RoutineDefinition(All.Name, All.Result, 0, All.Params);
    E.RoutineBodyBegin({"~_" + N + "VarPtr", "_"});
    LaterGuardBegin(E);
    E.Statement("_", SelectInstance(E));
    if (NB > 0) {
      // Written with less-than, the comparison used here: for five bodies the test 4 < _count
      // holds from five records on. With fewer records nothing is written to any of them.
      E.IfBegin(E.LessExpr(Num(NB - 1), "_count"));
      for (int32_t n = 1; n <= NB; ++n) ArtBody(n, E.IndexExpr("_arts", {Num(n)}));
      E.IfEnd();
    }
    // The number of bodies is returned even when the records were too few, so the caller can
    // compare it with its _count. A fault gives 0.
    E.ResultStatement(Num(NB));
    LaterGuardEnd(E, "0");
    E.RoutineEnd();
  }
  E.ModuleEnd();
  E.SaveModule("@" + S.ModelDir + E.Folder + "_K" + N);
}

// Puts the three writers of these units into the shared table, through which the rest of the
// synthesis can reach them.
void InstallLaterUnitWriters() {
  TLaterUnitWriters& L = LaterUnitWriters();
  L.AllCalc = WriteAllCalcUnit;
  L.Equations = WriteEquationsUnit;
  L.Kinematics = WriteKinematicsUnit;
}
