/*
 * Splits the subsystems into trees of linked members and runs the model's evaluation tree by tree.
 * BuildTrees forms TreeList from the external links and sets the offsets; InitTrees recounts the
 * sizes and allocates the matrices, whose member rows and vectors the subsystems borrow until
 * ClearTrees. For a step there are functions that clear and calculate forces, obtain right-hand
 * sides from the library calls and add the Jacobian terms between bodies; CalcTreeState brings the
 * current state up to date. The library calls are steered by flags in the shared UserVars, and
 * StoredStateFlag tells the force code which state to read.
 */
#include "sim/binding/SubsystemTrees.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/Joints.h"
#include "model/ModelTime.h"
#include "model/VXObject.h"
#include "sim/binding/ArticulatedForm.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/FrictionModels.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/StateLaws.h"
#include "sim/errors/ErrorCodes.h"

using namespace simmath;

std::vector<std::unique_ptr<TTreeInfo>> TreeList;
double VelocityStepFactor = 0, PositionStepFactor = 0;

namespace {

constexpr int32_t TextCouplingLoopRefused = 90464;
// Limits the message to the first failure; BuildTrees and ResetLibraryFailures arm it again.
bool LibraryFailureReported = false;

// Trees are numbered from 1 while TreeList counts from 0. A number out of range gives null, so the
// result has to be tested before use.
TTreeInfo* Info(int32_t Tree) {
  return Tree >= 1 && size_t(Tree) <= TreeList.size() ? TreeList[size_t(Tree - 1)].get() : nullptr;
}
TSimSubsystem& Sub(int32_t isubs) { return *SimSubsystems[size_t(isubs)]; }

struct TGrouping {
  const std::vector<std::vector<int32_t>>& Links;
  int32_t n;
  std::vector<int32_t> Tree, Parent;
  std::vector<bool> Visited;

  // Walks the links depth first from s. A neighbour gets its Parent before the recursion starts,
  // so in a ring it cannot be taken by two nodes, and a doubled link adds no second child.
  void Build(int32_t s, TSubsTree& Node, int32_t k) {
    Visited[size_t(s)] = true;
    Node.Subsystem = s;
    Tree[size_t(s)] = k;
    for (int32_t c : Links[size_t(s)])
      if (c != s && c >= 1 && c <= n && !Visited[size_t(c)] && Parent[size_t(c)] == 0) {
        Node.Children.push_back(std::make_unique<TSubsTree>());
        Parent[size_t(c)] = s;
      }
    // Links found from the other side.
    for (int32_t r = 1; r <= n; ++r) {
      if (Visited[size_t(r)] || Parent[size_t(r)] != 0) continue;
      for (int32_t t : Links[size_t(r)])
        if (t == s && Parent[size_t(r)] == 0) {
          Node.Children.push_back(std::make_unique<TSubsTree>());
          Parent[size_t(r)] = s;
        }
    }
    if (Node.Children.empty()) return;
    size_t i = 0;
    // The child nodes are still blank, so they can be handed out in ascending order of number,
    // whatever order they were claimed in.
    for (int32_t r = 1; r <= n && i < Node.Children.size(); ++r)
      if (Parent[size_t(r)] == s && !Visited[size_t(r)]) Build(r, *Node.Children[i++], k);
  }
};

// The subsystem (simulation number) that holds a body.
int32_t SubsystemOfBody(const TBody* B) {
  // Bodies outside any subsystem give 0, which BuildTrees drops from the links.
  if (B == nullptr || B == Base0 || B == External || B->Model() == nullptr) return 0;
  return B->Model()->SimIndex;
}

// The predicted accelerations handed to the library: the accelerations
// without the dependent component of every tree quaternion.
void PreparePredictedAccelerations(TSimSubsystem& S) {
  const double* Before = S.PredAccelerations.data();
  S.PredAccelerations.assign(S.Accelerations.begin(), S.Accelerations.end());
  // A growing assign can move the storage, and whatever was bound to the old address must be bound
  // again.
  if (S.PredAccelerations.data() != Before) S.BindJointArrays();
  // Taking the joints from the last one keeps the Dependent positions of the others valid, as long
  // as the joints stand in coordinate order: an erase shifts just the entries behind it. With five
  // entries and Dependent = 2 the result is a1, a3, a4, a5, 0.
  for (auto R = S.Joints.rbegin(); R != S.Joints.rend(); ++R) {
    const TSimJoint& J = **R;
    if (J.JointType != 4 || J.Quaternion == nullptr || J.Cut) continue;
    const size_t Dep = size_t(J.Quaternion->Dependent - 1);
    if (Dep < S.PredAccelerations.size()) {
      S.PredAccelerations.erase(S.PredAccelerations.begin() + long(Dep));
      S.PredAccelerations.push_back(0.0);
    }
  }
}

}  // namespace

void LibraryFailure(int32_t Text, const std::string& Name, const std::string& Detail) {
  if (!LibraryFailureReported) {
    LibraryFailureReported = true;
    std::string Msg = FormatText(LoadString(Text), {Name});
    if (!Detail.empty()) Msg += "\n" + Detail;
    LoggedMessageDlg(Msg, mtError, TMsgDlgButtons{mbOK});
  }
  // Later failures still set the code and ask for the close, just without a second message.
  SetRunCode(LibraryFailureRunCode);
  RequestModelClose();
}

void ResetLibraryFailures() {
  LibraryFailureReported = false;
  ModelCloseRequested = false;
}

void RequestModelClose() {
  // The flag is set before the hook runs, and is the sole sign of the request when no hook is
  // installed.
  ModelCloseRequested = true;
  if (SimHooks.RequestClose) SimHooks.RequestClose();
}

// Returns the tree number of each subsystem, with slot 0 unused, and the matching node trees in
// Roots, tree k at index k - 1. Links needs n + 1 entries. As s rises, an unvisited one is the
// lowest number of its tree and becomes the root.
std::vector<int32_t> GroupSubsystems(int32_t n, const std::vector<std::vector<int32_t>>& Links,
                                     std::vector<std::unique_ptr<TSubsTree>>& Roots) {
  TGrouping G{Links, n, std::vector<int32_t>(size_t(n) + 1, 0),
              std::vector<int32_t>(size_t(n) + 1, 0), std::vector<bool>(size_t(n) + 1, false)};
  Roots.clear();
  int32_t k = 0;
  for (int32_t s = 1; s <= n; ++s) {
    if (G.Visited[size_t(s)]) continue;
    ++k;
    Roots.push_back(std::make_unique<TSubsTree>());
    G.Build(s, *Roots.back(), k);
  }
  return G.Tree;
}

// A cut joint of elementary transformations that closes a loop from a body
// of one subsystem to a body of another (or to a connection point there)
// gives the tree coupling conditions (its rows over the coordinates of both
// subsystems). A rod or point joint to another subsystem would need
// conditions the run does not gather: the joint would be left out and the
// mechanism would move as if it were open.
// Such a model is refused, naming the joints. A joint to the outside that is
// connected to nothing and a free joint (no condition) are no such loop, and
// neither is a joint of an included sub-model connected to a body of its
// host: it is a cut joint of the host's subsystem (not a coupling joint) and
// closes its loop there.
std::vector<std::string> UnsupportedCouplingJoints() {
  std::vector<std::string> Names;
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    for (auto& R : Sub(s).Joints) {
      TJoint* J = R->ModelJoint;
      if (J == nullptr || !R->Cut || !R->Coupling || R->CrossLoop || !J->IsLinkComplete()) continue;
      // The range test relies on the numeric order of JointType: a type inserted between Rotat and
      // Comm would count as well. Six coordinates mean a free joint without conditions.
      const bool Conditions = R->JointType == JointType::Rod || R->JointType == JointType::Spher ||
                              (R->JointType >= JointType::Rotat &&
                               R->JointType <= JointType::Comm && R->CoordCount < 6);
      if (!Conditions) continue;
      // Named from the opened model down ("bc", "front.wheelset.pin") with
      // the type its description gives it: the refusal says which joint
      // and of what type, never another type's conditions.
      const TVXSimpleObject* Root = Sub(1).ModelObject;
      Names.push_back((Root != nullptr ? Root->FullName(J, false) : J->GetName()) + " (" +
                      JointTypeName(R->JointType) + ")");
    }
  }
  return Names;
}

void BuildTrees() {
  // Cleared before the check, so a refused model leaves no trees of an earlier one behind.
  TreeList.clear();
  if (const std::vector<std::string> Loops = UnsupportedCouplingJoints(); !Loops.empty()) {
    std::string List;
    for (const std::string& N : Loops) List += (List.empty() ? "" : ", ") + N;
    throw std::runtime_error(FormatText(LoadString(TextCouplingLoopRefused), {List}));
  }
  LibraryFailureReported = false;
  ModelCloseRequested = false;
  const int32_t n = SubsystemCount;
  std::vector<std::vector<int32_t>> Links(size_t(n) + 1);
  for (int32_t s = 1; s <= n; ++s) {
    TVXSimpleObject* M = Sub(s).ModelObject;
    const int32_t L = M->ElementCount(ElementKind::ExternalLinks, false);
    for (int32_t i = 0; i < L; ++i) {
      auto* E =
          dynamic_cast<TBiLinkElement*>(M->ElementByIndex(i, ElementKind::ExternalLinks, false));
      if (E == nullptr || !E->IsLinkComplete()) continue;
      for (const TBody* B : std::array<const TBody*, 2>{E->Body1, E->GetBody2()}) {
        const int32_t c = SubsystemOfBody(B);
        // A link inside the subsystem adds nothing; the same neighbour may be entered several
        // times, which GroupSubsystems tolerates.
        if (c >= 1 && c <= n && c != s) Links[size_t(s)].push_back(c);
      }
    }
  }
  std::vector<std::unique_ptr<TSubsTree>> Roots;
  const std::vector<int32_t> Tree = GroupSubsystems(n, Links, Roots);
  bool Constraints = false;
  for (size_t k = 0; k < Roots.size(); ++k) {
    auto T = std::make_unique<TTreeInfo>();
    for (int32_t s = 1; s <= n; ++s)
      if (Tree[size_t(s)] == int32_t(k) + 1) {
        TSimSubsystem& S = Sub(s);
        T->Members.push_back(s);
        if (S.CutConstraintCount + S.UserConstraintCount > 0) ++T->OwnConstraintMembers;
        for (auto& J : S.Joints)
          if (J->ModelJoint != nullptr && J->Cut && J->Coupling) ++T->CouplingConstraints;
      }
    int32_t Offset = 0;
    for (int32_t s : T->Members) {
      // Members stand one after another in the tree's coordinates: counts of 6 and 4 give offsets
      // 0 and 6 and NT = 10.
      Sub(s).TreeOffset = Offset;
      Offset += Sub(s).NCoords;
    }
    T->NT = Offset;
    T->Root = std::move(Roots[k]);
    Constraints = Constraints || T->OwnConstraintMembers > 0 || T->CouplingConstraints > 0;
    TreeList.push_back(std::move(T));
  }
  if (Constraints) ConstraintFlag = true;
  MainObject.AdditionalVarCounts.assign(size_t(n), 0);
}

void AllocTreeArrays(int32_t Tree) {
  TTreeInfo* T = Info(Tree);
  if (T == nullptr) return;
  const size_t N = size_t(std::max(T->NT, 0));
  T->MatrixData.assign(N * N, 0.0);
  T->Matrix.assign(N, nullptr);
  // Row pointers into one contiguous block, so element (i, j) is MatrixData[i * N + j]. They hold
  // until the block is assigned again.
  for (size_t i = 0; i < N; ++i) T->Matrix[i] = T->MatrixData.data() + i * N;
  for (auto& V : T->Vectors) V.assign(N, 0.0);
  for (auto& V : T->IntVectors) V.assign(N, 0);
  T->MemberArrays.clear();
  T->MemberArrays.resize(T->Members.size());
  for (size_t m = 0; m < T->Members.size(); ++m) {
    TSimSubsystem& S = Sub(T->Members[m]);
    TTreeInfo::TMemberArrays& A = T->MemberArrays[m];
    const size_t nq = size_t(std::max(S.NCoords, 0));
    A.Data.assign(nq * nq, 0.0);
    A.Rows.assign(nq, nullptr);
    for (size_t i = 0; i < nq; ++i) A.Rows[i] = A.Data.data() + i * nq;
    for (auto& V : A.Vectors) V.assign(nq, 0.0);
    // The subsystem borrows these pointers from the tree; FreeTreeArrays takes them back before
    // the memory goes.
    S.MassRows = A.Rows.data();
    for (size_t k = 0; k < 3; ++k) S.TreeVectors[k] = A.Vectors[k].data();
  }
}

void FreeTreeArrays(int32_t Tree) {
  TTreeInfo* T = Info(Tree);
  if (T == nullptr) return;
  for (int32_t s : T->Members)
    if (size_t(s) < SimSubsystems.size() && SimSubsystems[size_t(s)]) {
      Sub(s).MassRows = nullptr;
      Sub(s).TreeVectors = {nullptr, nullptr, nullptr};
    }
  T->MemberArrays.clear();
  T->MatrixData.clear();
  T->Matrix.clear();
  for (auto& V : T->Vectors) V.clear();
  for (auto& V : T->IntVectors) V.clear();
}

void InitTree(int32_t Tree) {
  TTreeInfo* T = Info(Tree);
  if (T == nullptr) return;
  // The size is counted anew, since NCoords may differ from its value in BuildTrees.
  T->NT = 0;
  // The user constraints declared since the tree was formed count too.
  T->OwnConstraintMembers = 0;
  for (int32_t s : T->Members) {
    TSimSubsystem& S = Sub(s);
    if (S.CutConstraintCount + S.UserConstraintCount > 0) ++T->OwnConstraintMembers;
    MainObject.CoordCounts[size_t(s - 1)] = S.NCoords;
    MainObject.StateLengths[size_t(s - 1)] = S.NState;
    T->NT += S.NCoords;
    S.PlaceAdditionalVars();
  }
  // The first member keeps the offset 0 from BuildTrees; the others follow from the present
  // counts.
  for (size_t m = 1; m < T->Members.size(); ++m)
    Sub(T->Members[m]).TreeOffset =
        Sub(T->Members[m - 1]).TreeOffset + Sub(T->Members[m - 1]).NCoords;
  AllocTreeArrays(Tree);
}

void InitTrees() {
  for (int32_t k = 1; k <= int32_t(TreeList.size()); ++k) InitTree(k);
}

void ClearTrees() {
  // Goes first because FreeTreeArrays finds the members through TreeList.
  for (int32_t k = 1; k <= int32_t(TreeList.size()); ++k) FreeTreeArrays(k);
  TreeList.clear();
}

void ClearTreeForces(int32_t Tree) {
  TTreeInfo* T = Info(Tree);
  if (T == nullptr) return;
  for (int32_t s : T->Members) {
    TSimSubsystem& S = Sub(s);
    // The bodies' forces and moments lie in one block of three per body
    // each: one fill clears the bodies 1..BodyCount that the block holds.
    for (const size_t a : {size_t(baForce), size_t(baMoment)}) {
      auto& Blocks = MainObject.BodyArrays[a].Blocks;
      if (S.isubs < 1 || size_t(S.isubs - 1) >= Blocks.size()) continue;
      std::vector<double>& B = Blocks[size_t(S.isubs - 1)];
      const size_t n = std::min(size_t(std::max(S.BodyCount, 0)), B.size() / 3);
      std::fill(B.begin(), B.begin() + long(3 * n), 0.0);
    }
    if (double* Q = S.ForceVector()) std::fill(Q, Q + std::max(S.NCoords, 0), 0.0);
  }
  // Opens the tree for a new CalcTreeState, which otherwise returns at once.
  T->Evaluated = false;
}

void SetTreeFixation(int32_t Tree, int32_t Value) {
  if (TTreeInfo* T = Info(Tree))
    for (int32_t s : T->Members) std::fill(Sub(s).Fixation.begin(), Sub(s).Fixation.end(), Value);
}

void ResetTreeForRun(int32_t Tree) {
  if (TTreeInfo* T = Info(Tree)) {
    T->Time = 0;
    T->Restart = 1;
  }
}

void CalcTreeForces(int32_t Tree, int32_t Arg, bool UseStored) {
  TTreeInfo* T = Info(Tree);
  if (T == nullptr) return;
  // Must precede the loops: StateEntry in the force laws picks predictor or current arrays by this
  // flag.
  StoredStateFlag = UseStored;
  // All members are moved before a force is calculated, so a force between two members sees both
  // in the same state.
  for (int32_t s : T->Members) Sub(s).UpdateKinematics();
  for (int32_t s : T->Members) Sub(s).CalcForces(Arg);
  for (int32_t s : T->Members) {
    TSimSubsystem& S = Sub(s);
    // The own forces and moments are added after CalcForces, on top of what is there; body 0 is
    // passed over.
    for (int32_t b = 1; b < int32_t(S.Bodies.size()); ++b) {
      TSimRigidBody& B = *S.Bodies[size_t(b)];
      if (B.OwnForceSet)
        if (double* f = S.BodyForce(b))
          for (int i = 0; i < 3; ++i) f[i] += B.OwnForce[size_t(i)];
      if (B.OwnMomentSet)
        if (double* m = S.BodyMoment(b))
          for (int i = 0; i < 3; ++i) m[i] += B.OwnMoment[size_t(i)];
    }
  }
}

bool TreeMatrixSymmetric(int32_t Tree) {
  TTreeInfo* T = Info(Tree);
  if (T == nullptr) return true;
  for (int32_t s : T->Members)
    if (Sub(s).Symmetric == 0) return false;
  return true;
}

void AfterTreeStep(int32_t Tree) {
  if (TTreeInfo* T = Info(Tree))
    for (int32_t s : T->Members) Sub(s).FireStepEvents();
  // Committing twice in one step changes nothing: one call per tree is safe.
  StepDoneExtraObjects();
  if (IsRailwayModel && SimHooks.RailwayStepDone) SimHooks.RailwayStepDone();
}

void CalcTreeState(int32_t Tree) {
  TTreeInfo* T = Info(Tree);
  // Runs once per state: Evaluated stays set until ClearTreeForces.
  if (T == nullptr || T->Evaluated || UserVars == nullptr) return;
  for (int32_t s : T->Members) {
    StoredStateFlag = false;
    TSimSubsystem& S = Sub(s);
    // A copy, since the call takes it by reference and can write an error code into it, as
    // GuardedAllCalc shows; it is set again before the second pass.
    int32_t Isubs = s;
    double* x = S.CurrentCoordinates();
    double* v = S.CurrentVelocities();
    if (!S.NoLibrary && (S.ModelForm == 2 || S.ModelForm == 3)) {
      // The composite form's kinematics pass already forms the bodies'
      // accelerations from APredVector: both passes get the same vector.
      PreparePredictedAccelerations(S);
      UserVars->APredVector = S.PredAccelerations.empty() ? nullptr : S.PredAccelerations.data();
      UserVars->KinemCalculation = 1;
      CallAllCalc(x, v, Isubs, VelocityStepFactor, PositionStepFactor);
      UserVars->KinemCalculation = 0;
      // The second pass builds on the kinematics of the first and leaves the mass matrix out.
      UserVars->ForcesCalculation = 1;
      UserVars->MassMatrixCalculation = 0;
      Isubs = s;
      CallAllCalc(x, v, Isubs, VelocityStepFactor, PositionStepFactor);
      // Taken away so that a later call does not read this member's vector.
      UserVars->APredVector = nullptr;
      UserVars->ForcesCalculation = 0;
    } else if (!S.NoLibrary && S.ModelForm == 1) {
      UserVars->KinemCalculation = 1;
      UserVars->ForcesCalculation = 0;
      CallAllCalc(x, v, Isubs, VelocityStepFactor, PositionStepFactor);
      UserVars->KinemCalculation = 0;
      ArticulatedBodyAccelerations(S);
    } else {
      PreparePredictedAccelerations(S);
      UserVars->APredVector = S.PredAccelerations.empty() ? nullptr : S.PredAccelerations.data();
      UserVars->KinemCalculation = 1;
      CallAllCalc(x, v, Isubs, VelocityStepFactor, PositionStepFactor);
      UserVars->KinemCalculation = 0;
      UserVars->APredVector = nullptr;
    }
  }
  T->Evaluated = true;
}

void CalcTreeStates() {
  MainObject.OutputKinematicsOwed = false;
  for (int32_t k = 1; k <= int32_t(TreeList.size()); ++k) CalcTreeState(k);
}

void GuardedParCalc(int32_t isubs) {
  // An isubs of 0 wraps to a huge index and is refused by the same comparison.
  if (size_t(isubs - 1) >= MainObject.ParameterPointers.size()) return;
  try {
    CallParCalc(isubs, MainObject.ParameterPointers[size_t(isubs - 1)], ModelTime);
  } catch (...) {
    LibraryFailure(221, MainObject.ModelName + "C");
  }
}

void GuardedAllCalc(int32_t isubs, double* x, double* v) {
  try {
    int32_t Isubs = isubs;
    CallAllCalc(x, v, Isubs, VelocityStepFactor, PositionStepFactor);
    // A negative value written back names the part that failed: -2 and -1 have their own texts,
    // other negative values share one. An exception is reported through LibraryFailure as well.
    if (Isubs == -2)
      LibraryFailure(220, "TFuncCalc");
    else if (Isubs == -1)
      LibraryFailure(220, "FFuncCalc");
    else if (Isubs < 0)
      LibraryFailure(220, "AllCalc");
  } catch (...) {
    LibraryFailure(222, "Al" + MainObject.ModelName);
  }
}

void CalcTreeRightHandSides(bool UseStored, int32_t Tree) {
  TTreeInfo* T = Info(Tree);
  if (T == nullptr || UserVars == nullptr) return;
  StoredStateFlag = UseStored;
  // The evaluation moves the bodies on: nothing is owed of an output point.
  MainObject.OutputKinematicsOwed = false;
  for (int32_t s : T->Members) {
    TSimSubsystem& S = Sub(s);
    // Parameters are refreshed ahead of the kinematics pass and left alone in the other passes.
    if (UserVars->KinemCalculation == 1) GuardedParCalc(s);
    UserVars->APredVector = S.PredAccelerations.empty() ? nullptr : S.PredAccelerations.data();
    // The pass runs with zero predicted accelerations in the first NCoords places; the min keeps a
    // shorter vector from being overrun.
    if (UserVars->APredVector != nullptr)
      std::fill(S.PredAccelerations.begin(),
                S.PredAccelerations.begin() +
                    std::min<long>(long(S.PredAccelerations.size()), std::max(S.NCoords, 0)),
                0.0);
    UserVars->MMatrixPtr = S.MassRows;  // the mass pass writes the member's block
    // The same choice as StoredStateFlag makes for the force laws, so library and laws see one
    // state.
    double* x = UseStored ? S.PredictorCoords.data() : S.Coords.data();
    double* v = UseStored ? S.PredictorVelocities.data() : S.Velocities.data();
    GuardedAllCalc(s, x, v);
  }
}

void CalcTreeJointCoupling(int32_t Tree) {
  TTreeInfo* T = Info(Tree);
  // Skipped until AllocTreeArrays has given the matrix its NT rows.
  if (T == nullptr || T->Matrix.size() != size_t(T->NT)) return;
  const bool Symmetric = TreeMatrixSymmetric(Tree);
  auto Rows = [](const TSimSubsystem& S, int32_t e, V3& Phi, V3& Psi) {
    // Each coordinate has six numbers in JointRows, Phi then Psi: e = 3 reads 12 to 17.
    const size_t k = 6 * size_t(e - 1);
    if (e < 1 || k + 6 > S.JointRows.size()) return false;
    Phi = {S.JointRows[k], S.JointRows[k + 1], S.JointRows[k + 2]};
    Psi = {S.JointRows[k + 3], S.JointRows[k + 4], S.JointRows[k + 5]};
    return true;
  };
  for (int32_t s : T->Members) {
    TSimSubsystem& S = Sub(s);
    S.AddJacobianDiagonal(T->MatrixData.data());
    AddForceLawJacobians(S, T->Matrix.data(), T->NT);
    for (size_t b = 1; b < S.Bodies.size(); ++b) {
      const TSimRigidBody& B = *S.Bodies[b];
      for (int32_t c = 0; c < B.CouplingCount; ++c) {
        const TSimRigidBody::TCoupling& C = B.Couplings[size_t(c)];
        if (C.Subsystem < 1 || C.Subsystem > SubsystemCount) continue;
        const TSimSubsystem& O = Sub(C.Subsystem);
        const TSimRigidBody* OB = O.Body(C.Body);
        if (OB == nullptr) continue;
        for (int32_t e : B.Coordinates) {
          V3 Phi, Psi;
          if (!Rows(S, e, Phi, Psi)) continue;
          const int32_t i = S.TreeOffset + e - 1;
          // The entry joins coordinate e of this body with f of the other. M[0] and M[2] act with
          // Phi2, M[1] and M[3] with Psi2; w1 and w2 do not depend on f and are formed once per e.
          const V3 w1 = Add(MulT(C.M[0], Phi), MulT(C.M[2], Psi));
          const V3 w2 = Add(MulT(C.M[1], Phi), MulT(C.M[3], Psi));
          for (int32_t f : OB->Coordinates) {
            V3 Phi2, Psi2;
            if (!Rows(O, f, Phi2, Psi2)) continue;
            const int32_t j = O.TreeOffset + f - 1;
            if (i >= T->NT || j >= T->NT) continue;
            // In a symmetric tree just the lower triangle is filled here: row 7, column 2 is
            // added, row 2, column 7 is not.
            if (!Symmetric || i >= j)
              T->Matrix[size_t(i)][size_t(j)] += Dot(w1, Phi2) + Dot(w2, Psi2);
          }
        }
      }
    }
    int32_t Answer = 0;
    CallUserCalc(S.PredictorCoords.data(), S.PredictorVelocities.data(), nullptr, s, 210, Answer);
  }
  if (IsRailwayModel && SimHooks.RailwayMatrixTerms) SimHooks.RailwayMatrixTerms(Tree);
}

// Unlike in GuardedParCalc, an exception from the library goes on to the caller.
void CallParCalcAll() {
  for (int32_t s = 1; s <= SubsystemCount; ++s)
    if (size_t(s - 1) < MainObject.ParameterPointers.size())
      CallParCalc(s, MainObject.ParameterPointers[size_t(s - 1)], ModelTime);
}

void CallGetIdentifiersAll() {
  for (int32_t s = 1; s <= SubsystemCount; ++s)
    if (size_t(s - 1) < MainObject.ParameterPointers.size())
      CallGetIdentifiers(s, MainObject.ParameterPointers[size_t(s - 1)]);
}

void InstallSubsystemTrees() {
  SimHooks.BuildTrees = BuildTrees;
  SimHooks.InitTrees = InitTrees;
  SimHooks.CalcTreeRightHandSides = [] {
    // UseStored is false, so this hook evaluates at the current coordinates, not at the predictor.
    for (int32_t k = 1; k <= int32_t(TreeList.size()); ++k) CalcTreeRightHandSides(false, k);
  };
  SimHooks.CalcTreeStates = CalcTreeStates;
  SimHooks.ClearTrees = ClearTrees;
}
