/*
 * Keeps the program's single synthesis state and the small operations on its records.
 * ResetSynthesis empties the lists and counts before a run fills them. Bodies read DofCount from
 * that shared state while they are constructed, so the count has to be set before the first body
 * is made. ShowProgress rewrites the last protocol line from the progress counter that the steps
 * advance.
 */
#include "input/synthesis/SynthesisModel.h"

#include "foundation/ExprTransforms.h"
#include "input/codegen/VXPolyglot.h"
#include "input/synthesis/FactorTree.h"

TSynthesisState SynthesisState;

namespace {

void Identity(PolyMatrix& M) {
  FreeMatrix(M);
  // Index 4 * i reaches 0, 4 and 8, the diagonal of the 3 x 3 matrix stored by rows.
  for (int32_t i = 0; i < 3; ++i) M[size_t(4 * i)] = PolyMonomial(0, 0, 1.0);
}

}  // namespace

TSyntSubsystem::TSyntSubsystem(TVXSimpleObject* AModel) : Model(AModel) { Identity(Rotation); }

TSBody::TSBody() {
  // The list is sized here from the current count; a count of zero or below gives an empty list.
  PartialVelocities.resize(size_t(SynthesisState.DofCount > 0 ? SynthesisState.DofCount : 0));
}

Poly& TSBody::InertiaAt(int32_t i, int32_t k) {
  // The swap leads both index orders to the stored upper entry: (3, 1) becomes (1, 3) and yields
  // Inertia[2]. Writing through the returned reference therefore changes both symmetric entries.
  if (i > k) std::swap(i, k);
  return Inertia[size_t(3 * (i - 1) + (k - 1))];
}

TForcePair::TForcePair(const PolyVector& AForce, const PolyVector& AMoment) {
  for (size_t i = 0; i < 3; ++i) {
    Force[i] = PolyCopy(AForce[i]);
    Moment[i] = PolyCopy(AMoment[i]);
  }
}

void CollectForcePairFactors(TForcePair& Pair) {
  for (size_t i = 0; i < 3; ++i) {
    PolyCollectFactors(Pair.Force[i]);
    PolyCollectFactors(Pair.Moment[i]);
  }
}

void SetFunctionName(TVXFunction& Function, const std::string& Text) {
  Function.Name = Text.find('^') != std::string::npos ? ReplacePowerOperator(Text, "power") : Text;
}

TSynthesisState::TSynthesisState() = default;

TVXPolyglot& TSynthesisState::Emitter() const { return PolyglotOf(OutputLanguage); }

void ResetSynthesis() {
  TSynthesisState& S = SynthesisState;
  S.SyntBodies.clear();
  S.SyntSubsystems.clear();
  S.SyntJoints.clear();
  S.JointSRecs.clear();
  S.BodyJoint.clear();
  S.BodyPath.clear();
  S.BodyDone.clear();
  S.AddedMass.clear();
  FreeVector(S.GravityVector);
  S.APredTerms.clear();
  S.BiForces.clear();
  S.LinForces.clear();
  S.VecForces.clear();
  S.TimeFunctions.clear();
  S.ForceFunctions.clear();
  S.ContactFunctions.clear();
  S.ZGOFunctions.clear();
  S.ForcePairs.clear();
  S.CoordSymbols.clear();
  S.ConstraintEquationCount = 0;
  S.RewriteControlFile = false;
  S.NotAllLinearised = false;
  S.MassMatrixSize = 0;
  S.BodyCount = S.JointCount = S.BiForceCount = S.LinForceCount = 0;
  S.DofCount = S.JointCoordCount = S.DrivenETCount = S.CutEquationCount = 0;
  S.CoordSymbolCount = 0;
  S.IntermediateCount = S.LastKinIntermediate = S.LastIntermediate = 0;
  S.ProgressCount = 0;
  S.Engine.Reset();
  S.Engine.FactorTree.CollectFactors = true;
  S.KinematicsFactors = true;
}

void ShowProgress(int32_t Total) {
  TSynthesisState& S = SynthesisState;
  if (Total == 0 || S.ProtocolLines.empty()) return;
  // The line as it stood at step 1 is the base, so later calls replace the percentage instead of
  // adding another. With Total 8 and ProgressCount 3 the line ends in 37%, as the division drops
  // the fraction.
  if (S.ProgressCount == 1) S.ProgressBase = S.ProtocolLines.back();
  S.ProtocolLines.back() =
      S.ProgressBase + " " + std::to_string(S.ProgressCount * 100 / Total) + "%";
}
