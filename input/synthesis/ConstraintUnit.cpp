#include "input/synthesis/ConstraintUnit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "input/codegen/VXPolyglot.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/FactorTree.h"
#include "input/synthesis/ForceSynthesis.h"
#include "input/synthesis/KinematicsOps.h"
#include "input/synthesis/PolyStatements.h"
#include "input/synthesis/RelativeKinematics.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "input/synthesis/SynthesisWork.h"
#include "model/Joints.h"
#include "model/VXObject.h"

using namespace synt;

namespace {

TSynthesisState& S = SynthesisState;

std::string Num(int32_t n) { return std::to_string(n); }

std::string JointText(int32_t JointIndex) {
  const JointSRec& J = S.JointSRecs[size_t(JointIndex)];
  if (J.Joint != nullptr && S.CurrentModel != nullptr)
    return "joint \"" + S.CurrentModel->FullName(J.Joint, false) + "\"";
  return "joint " + Num(JointIndex);
}

// The synthesis body of a joint's side; a number outside the model's bodies
// ends the run with a message that names the joint.
TSBody& SideBody(int32_t JointIndex, int32_t Body, int32_t Side) {
  if (Body < 0 || size_t(Body) >= S.SyntBodies.size() || !S.SyntBodies[size_t(Body)])
    throw ESynthesisError("The cut " + JointText(JointIndex) + ": its body " + Num(Side) +
                          " lies outside the model");
  return *S.SyntBodies[size_t(Body)];
}

bool InsideModel(int32_t Body) {
  return Body >= 0 && size_t(Body) < S.SyntBodies.size() && S.SyntBodies[size_t(Body)];
}

PolyVector Transposed(const PolyMatrix& M, const PolyVector& V) { return MatTVec(M, V); }

Poly Scaled1(Poly P, double K) {
  PolyScale(P, K);
  return P;
}

// The field of the joint record behind _Joint, in the record type Ptr.
std::string Field(const std::string& Ptr, const std::string& Name) {
  TVXPolyglot& E = S.Emitter();
  return E.PtrMember(E.TypeCast("_Joint", Ptr), Name);
}

std::filesystem::path ConstrFile() { return SynthesisWork.TempDir / "constr"; }

// Reads the rod's nine records back and emits its branch; the body-1 point
// becomes the rod's joint point.
void WriteRodStatements(int32_t JointIndex) {
  TVXPolyglot& E = S.Emitter();
  JointSRec& J = S.JointSRecs[size_t(JointIndex)];
  const std::filesystem::path File = ConstrFile();
  {
    std::ifstream In = OpenTempFile(File);
    for (int32_t i = 1; i <= 2; ++i)
      for (int32_t j = 1; j <= 3; ++j) {
        Poly P;
        PolyReadTemp(In, P);
        if (i == 1) {
          PolyFree(J.JointPoint[size_t(j - 1)]);
          J.JointPoint[size_t(j - 1)] = PolyCopy(P);
        }
        E.Statement(E.IndexExpr(Field("BeamPtr", "ro"), {Num(i), Num(j)}), PolyToText(P));
      }
    for (const char* Name : {"leng", "dleng", "ddleng"}) {
      Poly P;
      PolyReadTemp(In, P);
      E.Statement(Field("BeamPtr", Name), PolyToText(P));
    }
  }
  std::error_code Ec;
  std::filesystem::remove(File, Ec);
}

}  // namespace

void WriteJointVector(PolyVector& V, const std::string& Target) {
  TVXPolyglot& E = S.Emitter();
  for (int32_t k = 1; k <= 3; ++k) {
    PolyCollectFactors(V[size_t(k - 1)]);
    E.Statement(E.IndexExpr(Target, {Num(k)}), PolyToText(V[size_t(k - 1)]));
  }
}

void WriteCollectedTemp(std::ostream& File, const Poly& P) {
  Poly C = PolyCopy(P);
  PolyCollectFactors(C);
  PolyWriteTemp(File, C);
}

void CutJointKinematics(int32_t JointIndex, int32_t Body1, int32_t Body2) {
  TVXPolyglot& E = S.Emitter();
  const JointSRec& J = S.JointSRecs[size_t(JointIndex)];
  TSBody& B1 = SideBody(JointIndex, Body1, 1);
  TRelativeKinematics K;
  ChainRelativeKinematics(JointIndex, K, Body1, Body2, 1);

  const std::string aij = Field("NormPtr", "aij");
  for (int32_t h = 1; h <= 3; ++h)
    for (int32_t m = 1; m <= 3; ++m) {
      Poly& P = K.M[size_t(3 * (h - 1) + m - 1)];
      PolyCollectFactors(P);
      E.Statement(E.IndexExpr(aij, {Num(h), Num(m)}), PolyToText(P));
    }
  WriteJointVector(K.r, Field("NormPtr", "rij"));
  WriteJointVector(K.v, Field("NormPtr", "vij"));
  FreeVector(K.v);
  // The angular quantities come in child axes; the record holds them in
  // parent axes.
  PolyVector Om = Transposed(K.M, K.w);
  WriteJointVector(Om, Field("NormPtr", "omij"));
  WriteJointVector(K.ar, Field("NormPtr", "acc"));
  PolyVector Ea = Transposed(K.M, K.er);
  WriteJointVector(Ea, Field("NormPtr", "acca"));

  // The partial velocities of the joint coordinates, in global axes.
  const int32_t n = std::max(J.CoordCount, 0);
  TJointPartials P;
  ReadRelativePartials(n, P);
  std::error_code Ec;
  std::filesystem::remove(SynthesisWork.RelFile(), Ec);
  if (n == 0) return;
  const size_t Slot = size_t(JointIndex - 1);
  if (Slot >= S.SyntJoints.size() || !S.SyntJoints[Slot])
    throw ESynthesisError("The cut " + JointText(JointIndex) + " has no joint table");
  tSyntJoint& SJ = *S.SyntJoints[Slot];
  SJ.TranslationalAxes.assign(size_t(n), PolyVector{});
  SJ.RotationalAxes.assign(size_t(n), PolyVector{});
  const bool Outside = !InsideModel(Body2);
  for (int32_t h = 0; h < n; ++h) {
    PolyVector q = Transposed(K.M, P.X[size_t(h)]);
    Reduce(q);
    PolyVector G = MatTVec(B1.Rotation, q);
    PolyVector U = MatTVec(B1.Rotation, P.Y[size_t(h)]);
    if (!Outside) AddTo(U, Cross(S.SyntBodies[size_t(Body2)]->Position, G));
    Collect(U);
    Collect(G);
    SJ.TranslationalAxes[size_t(h)] = std::move(U);
    SJ.RotationalAxes[size_t(h)] = std::move(G);
  }
}

void RodEndVector(std::ostream& File, int32_t JointIndex, int32_t Body1,
                  const std::array<Poly, 6>& Points, int32_t Mode, PolyVector& D, int32_t Body2) {
  if (Mode == 105) {
    for (const Poly& P : Points) WriteCollectedTemp(File, P);
    return;
  }
  const TSBody& B1 = SideBody(JointIndex, Body1, 1);
  PolyVector P1, P2;
  for (size_t k = 0; k < 3; ++k) {
    P1[k] = PolyCopy(Points[k]);
    P2[k] = PolyCopy(Points[k + 3]);
  }
  D = Sum(B1.Position, MatTVec(B1.Rotation, P1));
  // A second body outside the model contributes nothing.
  if (InsideModel(Body2)) {
    const TSBody& B2 = *S.SyntBodies[size_t(Body2)];
    AddTo(D, Scaled(Sum(B2.Position, MatTVec(B2.Rotation, P2)), -1.0));
  }
}

namespace {

// The derivative of P by joint coordinate j.
Poly CoordinateDerivative(const Poly& P, int32_t j) {
  const int32_t s = S.CoordSymbols[size_t(j)];
  Poly D;
  if (s > 0)
    PolyDerivative(P, s, D);
  else
    PolyAngleDerivative(P, -s, D);
  return D;
}

void WriteEmptyRecords(std::ostream& File, int32_t Count) {
  Poly Empty;
  for (int32_t i = 0; i < Count; ++i) PolyWriteTemp(File, Empty);
}

}  // namespace

void WriteConstraintRow(std::ostream& File, const Poly& Phi) {
  if (Phi.IsNil()) return;
  std::vector<int32_t>& Used = PolyState().TrigSymbolUsed;
  for (int32_t i = 1; i <= S.N_Global_Symbols() && size_t(i) < Used.size(); ++i)
    Used[size_t(i)] = 0;
  const int32_t N = S.JointCoordCount;
  std::vector<Poly> D(size_t(N) + 1), G(size_t(N) + 1);
  int32_t First = 0;
  for (int32_t j = 1; j <= N; ++j) {
    D[size_t(j)] = CoordinateDerivative(Phi, j);
    G[size_t(j)] = PolyOrderZeroPart(D[size_t(j)]);
    if (G[size_t(j)].IsNil()) continue;
    if (First == 0) First = j;
    Poly Minus = PolyCopy(G[size_t(j)]);
    PolyScale(Minus, -1.0);
    AddTo(D[size_t(j)], std::move(Minus));
  }
  // Without a constant row the equation says nothing at the operating point.
  if (First == 0) return;
  ++S.ConstraintEquationCount;
  WriteEmptyRecords(File, First - 1);
  for (int32_t j = First; j <= N; ++j) PolyWriteTemp(File, G[size_t(j)]);
  for (int32_t j = 1; j <= N; ++j) {
    Poly& Dj = D[size_t(j)];
    if (Dj.IsNil()) {
      WriteEmptyRecords(File, j + 1);
      continue;
    }
    for (int32_t k = 1; k <= j; ++k) {
      Poly Second = CoordinateDerivative(Dj, k);
      Poly Entry = PolyOrderZeroPart(Second);
      PolyWriteTemp(File, Entry);
    }
    PolyWriteTemp(File, Dj);
    PolyFree(Dj);
  }
}

void CutJointConstraintsLinear(std::ostream& File, int32_t JointIndex, int32_t Body1,
                               int32_t Body2) {
  PolyState().TruncationOrder = 2;
  const TSBody& B1 = SideBody(JointIndex, Body1, 1);
  const TSBody& B2 = SideBody(JointIndex, Body2, 2);
  TRelativeKinematics K;
  ChainRelativeKinematics(JointIndex, K, Body1, Body2, 1);
  FreeVector(K.v);
  FreeVector(K.w);
  FreeVector(K.ar);
  FreeVector(K.er);
  std::error_code Ec;
  std::filesystem::remove(SynthesisWork.RelFile(), Ec);
  // Position: the child origin reached through the joint is body 2's.
  PolyVector c = Sum(MatTVec(B1.Rotation, K.r), B1.Position);
  AddTo(c, Scaled(Copy(B2.Position), -1.0));
  for (Poly& P : c) WriteConstraintRow(File, P);
  // Orientation: C = A2^T M A1 is the identity when the loop is closed; its
  // skew part, halved, gives three equations.
  PolyMatrix MA, C;
  MatMul(K.M, B1.Rotation, MA);
  MatTransMul(B2.Rotation, MA, C);
  auto At = [&](int32_t i, int32_t k) -> Poly& { return C[size_t(3 * (i - 1) + k - 1)]; };
  const std::pair<int32_t, int32_t> Pairs[3] = {{2, 3}, {3, 1}, {1, 2}};
  for (auto [i, k] : Pairs) {
    PolyScale(At(i, k), 0.5);
    PolyScale(At(k, i), -0.5);
  }
  for (auto [i, k] : Pairs) {
    Poly Row;
    PolySum(At(i, k), At(k, i), Row);
    WriteConstraintRow(File, Row);
  }
}

void RodConstraint(std::ostream& File, int32_t JointIndex, int32_t Body1, int32_t Body2) {
  const JointSRec& J = S.JointSRecs[size_t(JointIndex)];
  if (!J.RodPoints) throw ESynthesisError("The rod " + JointText(JointIndex) + " has no points");
  PolyVector D;
  if (S.LinearModel) {
    RodEndVector(File, JointIndex, Body1, *J.RodPoints, 5, D, Body2);
    Poly Phi = Dot(D, D);
    AddTo(Phi, Scaled1(Mul(J.RodLength, J.RodLength), -1.0));
    WriteConstraintRow(File, Phi);
    return;
  }
  RodEndVector(File, JointIndex, Body1, *J.RodPoints, 105, D, Body2);
  WriteCollectedTemp(File, J.RodLength);
  WriteCollectedTemp(File, J.RodLength1);
  WriteCollectedTemp(File, J.RodLength2);
}

namespace {

// Linear models: the expanded equations of every closing joint go to
// VxTmp/constr, which the linearised units read back.
void LinearConstraintEquations() {
  const std::filesystem::path File = ConstrFile();
  std::ofstream Out = CreateTempFile(File);
  for (int32_t j = 1; size_t(j) < S.JointSRecs.size(); ++j) {
    const JointSRec& J = S.JointSRecs[size_t(j)];
    if (J.Joint == nullptr || J.Joint->IsFreeCut() || !J.Cut || J.External) continue;
    if (J.Kind >= 0 && J.Kind <= 3)
      CutJointConstraintsLinear(Out, j, J.Body1, J.Body2);
    else if (J.Kind == 5)
      RodConstraint(Out, j, J.Body1, J.Body2);
  }
  CheckWritten(Out, File);
}

}  // namespace

void ConstraintEquations() {
  S.ConstraintEquationCount = 0;
  if (S.Engine.LinearMode) {
    LinearConstraintEquations();
    return;
  }
  const std::string Name = ModelUnitName(S.CurrentModel);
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
  // Every joint but a free cut joint takes the next number; a cut joint's
  // number labels its branch.
  int32_t Number = 0;
  for (int32_t j = 1; size_t(j) < S.JointSRecs.size(); ++j) {
    const JointSRec& J = S.JointSRecs[size_t(j)];
    if (J.Joint == nullptr || J.Joint->IsFreeCut()) continue;
    ++Number;
    // A joint to the outside of the model is cut by the topology; its chain
    // is walked by the force step. A joint of elementary transformations to
    // the outside gets its transform (from body 1 to its end frame) for the
    // run, which closes the loop when the joint is connected to a body of
    // another subsystem; a rod to the outside has no conditions here.
    if (!J.Cut || J.Kind == 4 || (J.External && J.Kind > 3)) continue;
    E.CaseLabel(Num(Number));
    if (J.Kind >= 0 && J.Kind <= 3) {
      // A joint to the outside has its forces from its own walk.
      JointForceWalkKinematicsOnly = J.External != 0;
      struct TRestore {
        ~TRestore() { JointForceWalkKinematicsOnly = false; }
      } Restore;
      CutJointKinematics(j, J.Body1, J.Body2);
    } else if (J.Kind == 5) {
      {
        std::ofstream Out = CreateTempFile(ConstrFile());
        RodConstraint(Out, j, J.Body1, J.Body2);
        CheckWritten(Out, ConstrFile());
      }
      WriteRodStatements(j);
    }
    E.CaseLabelEnd();
  }
  E.CaseEnd();
  E.RoutineEnd();
  E.ModuleEnd();
  // Method 3 ends without a library: its run leaves the sources as they were.
  if (S.SynthesisMethod != 3) E.SaveModule("@" + S.ModelDir + E.Folder + "Ct" + Name);
}
