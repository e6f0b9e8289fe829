/*
 * Turns the finished polynomials of a synthesis run into a text protocol and two source units.
 * WriteLinearizedUnits drives the work: quantities are printed to a protocol held in memory, and
 * PolyCollectFactors feeds them to the factor tree that the whole run shares through S. The
 * sections run in a fixed order, body quantities and constraint entries first, then the count of
 * intermediates, then mass matrix and forces. The Jacobian and constraint polynomials come from
 * files in the work folder and must be read back in the sequence they were stored. An
 * ESynthesisError thrown by a section leaves before the protocol reaches the disk.
 */
#include "input/synthesis/LinearisedUnits.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "input/codegen/VXPolyglot.h"
#include "input/synthesis/ConstraintUnit.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/FactorTree.h"
#include "input/synthesis/KinematicsOps.h"
#include "input/synthesis/PolyStatements.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "input/synthesis/SynthesisWork.h"
#include "model/VXObject.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;
using namespace synt;

namespace {

TSynthesisState& S = SynthesisState;

std::string Num(int32_t n) { return std::to_string(n); }
std::string Blanks(size_t n) { return std::string(n, ' '); }

const std::string StarLine(61, '*');

// The protocol text; lines end with CR LF like the wrapped assignments.
struct TProtocol {
  std::ostringstream Out;
  void Line(const std::string& Text = std::string()) { Out << Text << "\r\n"; }
  void Head(const std::string& Title) {
    Line(StarLine);
    Line(Title);
    Line(StarLine);
  }
  // "Name:=terms;" wrapped at 79 characters.
  void Assign(const std::string& Name, const Poly& P) {
    WritePolyToFile(Out, P, ProtocolName(Name));
  }
  // Name followed directly by the polynomial's source text.
  void Plain(const std::string& Name, const Poly& P) { Line(ProtocolName(Name) + PolyToText(P)); }
  void Body(int32_t b) { Line(Blanks(25) + "Тело номер" + " " + Num(b)); }
};

// SyntBodies[0] is the base body that TranslateBodies puts in front, so model body b is found at
// index b without a shift.
TSBody& Body(int32_t b) { return *S.SyntBodies[size_t(b)]; }

// Writes, truncates (when the model has cut equations) and collects the
// three components of V under Name[1..3].
void BodyVectorSection(TProtocol& P, const std::string& Title, const std::string& Name,
                       PolyVector TSBody::*Field, bool Truncate) {
  P.Head(Title);
  for (int32_t b = 1; b <= S.BodyCount; ++b) {
    P.Body(b);
    PolyVector& V = Body(b).*Field;
    for (int32_t w = 1; w <= 3; ++w) {
      Poly& X = V[size_t(w - 1)];
      // The cut is made in the body's own polynomial, not in a copy, so the protocol line, the
      // collected factors and later readers of the field all see the same terms.
      if (Truncate && S.CutEquationCount > 0) PolyTruncate(X, 1);
      P.Assign(Name + "[" + Num(w) + "]", X);
      PolyCollectFactors(X);
    }
  }
}

// Replaces Target by Temp: a rename over the old file, so that a failure
// never leaves a body without its Jacobian file.
void ReplaceFile(const fs::path& Temp, const fs::path& Target) {
  std::error_code Ec;
  // The error_code form keeps rename from throwing an exception of its own, so a failure reaches
  // the caller as an ESynthesisError that names the target.
  fs::rename(Temp, Target, Ec);
  if (Ec)
    throw ESynthesisError("Cannot replace the Jacobian file " + Target.string() + ": " +
                          Ec.message());
}

// Streams both Jacobian files of a body through cutting, printing and collecting into opt1 and
// opt2, which then take the place of the old files. The two inputs are walked in step, joint by
// joint and coordinate by coordinate. The B file has one text line ahead of the three polynomials
// of each coordinate; the D file has none.
void JacobianSection(TProtocol& P) {
  TSynthesisWork& W = SynthesisWork;
  const fs::path Opt1 = W.TempDir / "opt1", Opt2 = W.TempDir / "opt2";
  P.Head(Blanks(24) + "Матрицы Якоби B,D" + Blanks(16));
  for (int32_t b = 1; b <= S.BodyCount; ++b) {
    P.Body(b);
    const fs::path& DName = W.DFiles[size_t(b)];
    const fs::path& BName = W.BFiles[size_t(b)];
    if (!fs::exists(DName))
      throw ESynthesisError("The Jacobian file " + DName.string() + " is missing");
    if (!fs::exists(BName))
      throw ESynthesisError("The Jacobian file " + BName.string() + " is missing");
    {
      std::ifstream DIn = OpenTempFile(DName), BIn = OpenTempFile(BName);
      std::ofstream DOut = CreateTempFile(Opt1), BOut = CreateTempFile(Opt2);
      for (int32_t j = 1; j <= S.JointCount; ++j) {
        // BodyPath holds the coordinate count of joint j if it lies between body b and the base, 0
        // if it does not, and -1 for a joint on the path without coordinates, so the loop runs for
        // positive counts alone. With CoordOffset 4 and k = 2, q takes the values 5 and 6.
        const int32_t k = S.BodyPath[size_t(b)][size_t(j)];
        for (int32_t w = 1; w <= k; ++w) {
          const int32_t q = S.JointSRecs[size_t(j)].CoordOffset + w;
          std::string Line;
          if (!std::getline(BIn, Line))
            throw ESynthesisError("Unexpected end of the Jacobian file " + BName.string());
          // getline removes the LF but leaves the CR; without this step a short line would go out
          // with two.
          if (!Line.empty() && Line.back() == '\r') Line.pop_back();
          BOut << Line.substr(0, 30) << "\r\n";
          auto Copy = [&](std::istream& In, std::ostream& Out, const std::string& Name) {
            Poly X;
            PolyReadTemp(In, X);
            // The limit is 0 here, while rotations and positions are cut with 1.
            if (S.CutEquationCount > 0) PolyTruncate(X, 0);
            P.Assign(Name, X);
            PolyCollectFactors(X);
            PolyWriteTemp(Out, X);
            PolyFree(X);
          };
          for (int32_t c = 1; c <= 3; ++c)
            Copy(DIn, DOut, Blanks(6) + "d[" + Num(c) + "]^[" + Num(q) + "]");
          // The b part is labelled as components 4 to 6, continuing the 1 to 3 of d: c = 2 prints
          // b[5].
          for (int32_t c = 1; c <= 3; ++c)
            Copy(BIn, BOut, Blanks(6) + "b[" + Num(c + 3) + "]^[" + Num(q) + "]");
        }
      }
      // Both outputs are checked before either old file is replaced, so a failed write leaves the
      // pair as it was. The end of this block closes all four streams ahead of the renames, which
      // some systems refuse on open files.
      CheckWritten(DOut, Opt1);
      CheckWritten(BOut, Opt2);
    }
    ReplaceFile(Opt2, BName);
    ReplaceFile(Opt1, DName);
  }
}

// Writes a unit up to the first statement of its routine. In the lists an entry starting with ~
// gives the type of the names after it. The closing statement points the local _ at the record of
// instance _isubs; texts built with Member refer to that pointer, so it has to come before
// statements made from polynomials. UnitEnd closes and saves what is opened here, and the next
// call clears the emitter.
void UnitHead(TVXPolyglot& E, const std::string& Unit, const std::string& Routine,
              const TVXStrings& Params, const std::string& Name) {
  E.Clear();
  E.ModuleHeader("@" + Unit);
  E.InterfaceSection();
  E.UsesClause({"NoxSt", "NoxDll"});
  E.RoutineHeader(Routine, "", rfExport | rfCdecl, Params);
  E.ImplementationSection();
  E.UsesClause({Name + "C", "_T" + Name});
  E.RoutineDefinition(Routine, "", rfExport | rfCdecl, Params);
  E.RoutineBodyBegin({"~_" + Name + "VarPtr", "_"});
  E.Statement("_", E.IndexExpr("_PzAll", {E.IndexExpr("SubIndx", {"_isubs"})}));
}

void UnitEnd(TVXPolyglot& E, const std::string& Unit) {
  E.RoutineEnd();
  E.ModuleEnd();
  E.SaveModule("@" + S.ModelDir + E.Folder + Unit);
}

// Reads the expanded constraint equations back: the statements of
// LinConstr and their protocol lines.
void ConstraintSection(TProtocol& P, TVXPolyglot& E) {
  const int32_t N = S.JointCoordCount;
  P.Head(Blanks(26) + "Уравнения связей");
  const fs::path File = SynthesisWork.TempDir / "constr";
  {
    std::ifstream In = OpenTempFile(File);
    // For each equation the file holds N entries G, then for each j the j entries Gqq with k <= j
    // followed by one Gq. With N = 3 that is 3 + 6 + 3 = 12 polynomials, zeros included. Each has
    // to be read even if nothing is emitted for it, or the later reads would take the wrong ones.
    for (int32_t i = 1; i <= S.ConstraintEquationCount; ++i) {
      for (int32_t j = 1; j <= N; ++j) {
        Poly G;
        PolyReadTemp(In, G);
        if (!G.IsNil()) P.Plain("    G[" + Num(i) + "][" + Num(j) + "]:=", G);
        PolyCollectFactors(G);
        // Zero entries are assigned too, so LinConstr sets the whole of _G, while the protocol
        // shows the nonzero ones.
        E.Statement(E.IndexExpr("_G", {Num(i), Num(j)}), PolyToText(G));
        PolyFree(G);
      }
      for (int32_t j = 1; j <= N; ++j) {
        bool Opened = false;
        for (int32_t k = 1; k <= j; ++k) {
          Poly Q;
          PolyReadTemp(In, Q);
          if (Q.IsNil()) continue;
          // The null check is opened at the first nonzero entry of this j and shared by the rest,
          // so a run of zeros emits no empty block.
          if (!Opened) {
            E.IfBegin(E.NotEqualExpr("_Gqq", E.NilText));
            Opened = true;
          }
          P.Plain("      Gqq[" + Num(i) + "][" + Num(j) + "][" + Num(k) + "]", Q);
          // The file stores one half of the symmetric entries. For j = 3, k = 1 both [3][1] and
          // [1][3] are written; a diagonal entry is written once.
          if (k != j) P.Plain("      Gqq^[" + Num(i) + "][" + Num(k) + "][" + Num(j) + "]", Q);
          PolyCollectFactors(Q);
          const std::string Text = PolyToText(Q);
          E.Statement(E.IndexExpr("_Gqq", {Num(i), Num(j), Num(k)}), Text);
          if (k != j) E.Statement(E.IndexExpr("_Gqq", {Num(i), Num(k), Num(j)}), Text);
          PolyFree(Q);
        }
        if (Opened) E.IfEnd();
        Poly Gq;
        PolyReadTemp(In, Gq);
        if (!Gq.IsNil()) {
          P.Plain("       Gq[" + Num(i) + "][" + Num(j) + "]", Gq);
          PolyCollectFactors(Gq);
          E.IfBegin(E.NotEqualExpr("_Gq", E.NilText));
          E.Statement(E.IndexExpr("_Gq", {Num(i), Num(j)}), PolyToText(Gq));
          E.IfEnd();
        }
        PolyFree(Gq);
      }
    }
  }
  // The stream is closed by now. A file that cannot be removed does not stop the run.
  std::error_code Ec;
  fs::remove(File, Ec);
}

}  // namespace

std::string ProtocolName(const std::string& Name) { return Name.substr(0, 30); }

void WriteLinearizedUnits() {
  TVXPolyglot& E = S.Emitter();
  const std::string Name = ModelUnitName(S.CurrentModel);
  const std::string ShownName = S.CurrentModel != nullptr ? S.CurrentModel->GetName() : "";
  S.Engine.FactorTree.CollectFactors = true;

  const fs::path EqnFolder = fs::path(S.ModelDir) / "eqn";
  std::error_code Ec;
  fs::create_directory(EqnFolder, Ec);  // an existing folder is fine
  TProtocol P;
  P.Line(StarLine);
  P.Line(" Протокол синтеза линеаризованных уравнений движения для задачи");
  P.Line(Blanks(25) + ShownName);
  P.Line(StarLine);
  for (int i = 0; i < 3; ++i) P.Line();

  // Body quantities.
  P.Head(Blanks(19) + "Матрицы направляющих косинусов");
  for (int32_t b = 1; b <= S.BodyCount; ++b) {
    P.Body(b);
    for (int32_t v = 1; v <= 3; ++v)
      for (int32_t w = 1; w <= 3; ++w) {
        // Rows follow each other in the array: v = 2, w = 3 gives index 5.
        Poly& X = Body(b).Rotation[size_t(3 * (v - 1) + w - 1)];
        if (S.CutEquationCount > 0) PolyTruncate(X, 1);
        P.Assign(Blanks(10) + "ai0[" + Num(v) + "," + Num(w) + "]", X);
        PolyCollectFactors(X);
      }
  }
  BodyVectorSection(P, Blanks(17) + "Радиусы-векторы центров масс", Blanks(10) + "r",
                    &TSBody::Position, true);
  JacobianSection(P);
  BodyVectorSection(P, Blanks(21) + "Скорости центров масс", Blanks(9) + "v", &TSBody::Velocity,
                    false);
  BodyVectorSection(P, Blanks(25) + "Угловые скорости тел", Blanks(9) + "w",
                    &TSBody::AngularVelocity, false);
  BodyVectorSection(P, Blanks(25) + "Ускорения центров масс", Blanks(10) + "a",
                    &TSBody::Acceleration, false);
  BodyVectorSection(P, Blanks(27) + "Угловые ускорения", Blanks(10) + "e",
                    &TSBody::AngularAcceleration, false);

  // Ct<name> with LinConstr.
  const TVXStrings CtParams = {"~VectRPtr",  "_x",   "~MatrRPtr", "_G",    "_Gq",
                               "~VMatrRPtr", "_Gqq", "~integer",  "_isubs"};
  UnitHead(E, "Ct" + Name, "LinConstr", CtParams, Name);
  if (S.ConstraintEquationCount > 0) ConstraintSection(P, E);
  UnitEnd(E, "Ct" + Name);

  // The intermediates of the kinematics unit now end with those of the
  // collected body quantities and constraint entries.
  TFactorTree& Tree = S.Engine.FactorTree;
  // Has to stand before the mass matrix and the forces, which go on adding nodes to the same tree.
  // An empty tree has no last node, so the id is then left alone.
  S.IntermediateCount = Tree.NodeCount();
  if (S.IntermediateCount > 0) S.LastKinIntermediate = Tree.LastNode()->Id;

  // Mass matrix.
  auto& MM = SynthesisWork.SyntMassMatrix;
  auto& F = SynthesisWork.SyntForceColumn;
  const int32_t n = S.DofCount;
  P.Line(StarLine);
  P.Line(StarLine);
  P.Line(Blanks(26) + "Уравнения движения");
  P.Line(StarLine);
  P.Line(StarLine);
  P.Line(Blanks(29) + "Матрица масс");
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= i; ++j) {
      // The matrix is stored with the smaller index first, so element (i, j) of the printed lower
      // triangle is read as MM[j][i]. A row or entry that was not allocated is passed over like a
      // zero.
      if (size_t(j) >= MM.size() || size_t(i) >= MM[size_t(j)].size()) continue;
      Poly& M = MM[size_t(j)][size_t(i)];
      if (M.IsNil()) continue;
      P.Assign(Blanks(4) + "MassM^[" + Num(i) + "]^[" + Num(j) + "]", M);
      PolyCollectFactors(M);
    }

  // Forces of the bodies and of the linear force elements.
  for (int32_t b = 1; b <= S.BodyCount; ++b)
    for (size_t w = 0; w < 3; ++w) {
      PolyCollectFactors(Body(b).Force[w]);
      PolyCollectFactors(Body(b).Moment[w]);
    }
  for (LinFrcSRec& L : S.LinForces)
    for (size_t w = 0; w < 3; ++w) {
      PolyCollectFactors(L.Force[w]);
      PolyCollectFactors(L.Moment[w]);
    }

  if (!S.NotAllLinearised) {
    const int32_t N = S.JointCoordCount;
    // A velocity symbol lies T + R above its position symbol. With T = 5 and R = 2, position 3 has
    // velocity 10.
    const int32_t VelocityShift = S.T() + S.R();
    auto Section = [&](const std::string& Title, const std::string& Letter, int32_t Shift) {
      P.Line(Title);
      for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = 1; j <= N; ++j) {
          // A negative value marks a coordinate that has an angle slot. Linearised rotations were
          // given translational slots, so they are positive and pass this test.
          const int32_t s = S.CoordSymbols[size_t(j)];
          if (s < 0 || size_t(s) >= S.Engine.LinearisedSymbols.size() ||
              S.Engine.LinearisedSymbols[size_t(s)] != 1)
            continue;
          Poly D;
          // C and D are taken from F with its stored sign, whereas F0 and the full column are
          // printed negated.
          PolyDerivative(F[size_t(i)], s + Shift, D);
          Poly Entry = PolyOrderZeroPart(D);
          PolyFree(D);
          if (!Entry.IsNil())
            P.Plain(Blanks(4) + Letter + "^[" + Num(i) + "]^[" + Num(j) + "]", Entry);
          PolyCollectFactors(Entry);
          PolyFree(Entry);
        }
    };
    Section(Blanks(27) + "Матрица жесткостей", "C", 0);
    Section(Blanks(27) + "Матрица диссипации", "D", VelocityShift);
    P.Line(Blanks(13) + "Столбец нелинейных и стационарных сил");
    for (int32_t i = 1; i <= n; ++i) {
      Poly F0 = PolyOrderZeroPart(F[size_t(i)]);
      PolyScale(F0, -1.0);
      P.Plain(Blanks(4) + "F0^[" + Num(i) + "]", F0);
      PolyFree(F0);
    }
  }

  // Lm<name> with LmCalc: it selects the instance record of its subsystem.
  const TVXStrings LmParams = {"~MatrRPtr", "_StifMtrx", "_DissMtrx", "~VectRPtr",
                               "_x",        "_v",        "~&integer", "_isubs"};
  UnitHead(E, "Lm" + Name, "LmCalc", LmParams, Name);
  UnitEnd(E, "Lm" + Name);

  // The full force column.
  P.Line(Blanks(24) + "Полный столбец сил");
  for (int32_t i = 1; i <= n; ++i) {
    // The negated copy is taken first and F itself is collected last, after the derivatives above
    // have been formed from it.
    Poly Minus = PolyCopy(F[size_t(i)]);
    PolyScale(Minus, -1.0);
    P.Assign(Blanks(4) + "Frc^[" + Num(i) + "]", Minus);
    PolyFree(Minus);
    PolyCollectFactors(F[size_t(i)]);
  }

  const fs::path LinAll = EqnFolder / "linall.pas";
  std::string Error;
  if (!AtomicWriteFile(LinAll, P.Out.str(), &Error))
    throw ESynthesisError("Cannot write " + LinAll.string() + ": " + Error);
}
