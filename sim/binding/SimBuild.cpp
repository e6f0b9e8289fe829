#include "sim/binding/SimBuild.h"

#include "sim/binding/ArticulatedForm.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/ElementKeys.h"
#include "sim/binding/ForceElements.h"

#include "sim/binding/SimConstraints.h"
#include "sim/binding/TreeConstraints.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <variant>

#include "elementbase/IdentMacr.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "foundation/Translator.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/Contacts.h"
#include "model/ElementaryTransforms.h"
#include "model/GraphicObject.h"
#include "model/JointTransforms.h"
#include "model/Joints.h"
#include "model/ModelTime.h"
#include "model/SpecialJoints.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "sim/binding/LinearModelData.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/StateLaws.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/solvers/XvaRecording.h"

using namespace simmath;

namespace {

constexpr double DegToRad = std::numbers::pi / 180.0;

TJoint* ModelJointAt(const TVXSimpleObject* M, int32_t i) {
  return dynamic_cast<TJoint*>(M->ElementByIndex(i, ElementKind::Joints, false));
}

// The number of a body within the simulation subsystem that holds it; 0 for
// Base0 and for no body.
int32_t SimBodyNumber(const TSimSubsystem& S, const TBody* B) {
  if (B == nullptr || B == Base0 || B == External) return 0;
  int32_t N = S.ModelObject->BodyNumber(B);
  if (N < 0 && B->Model() != nullptr) N = B->Model()->BodyNumber(B);
  return std::max(N, 0);
}

// A cut joint of elementary transformations of this subsystem whose second
// body is a body of another one, or a connection point there: it closes a
// loop across the subsystems, and the library holds its coordinates and its
// constraint routine.
bool ClosesAcross(const TJoint* J) {
  if (J == nullptr || !J->Cut || J->IsFreeCut() || J->Body1 == nullptr || J->Body1 == External ||
      J->Body2 == nullptr || J->Body2 == Base0)
    return false;
  if (J->Body2 == External && (J->ConnectionPoint == nullptr || !J->IsLinkComplete())) return false;
  return J->Kind >= JointType::Rotat && J->Kind <= JointType::Comm;
}

// The order in which the joints are taken, the one the equation synthesis
// follows: the model's own order list when it names every joint once (from
// 0 or from 1); a shorter list (from 1) first, then the joints it leaves out
// in list order; list order when the list names a joint outside the model
// or twice.
std::vector<int32_t> JointSequence(const TVXSimpleObject* M, int32_t nj) {
  std::vector<int32_t> Order(size_t(std::max(nj, 0)));
  for (int32_t i = 0; i < nj; ++i) Order[size_t(i)] = i;
  if (M->JointSeq.empty() || nj == 0) return Order;
  if (int32_t(M->JointSeq.size()) >= nj) {
    for (int32_t Base : {0, 1}) {
      std::vector<int32_t> Seq(M->JointSeq.begin(), M->JointSeq.begin() + nj);
      for (int32_t& v : Seq) v -= Base;
      std::vector<int32_t> Sorted = Seq;
      std::sort(Sorted.begin(), Sorted.end());
      if (Sorted == Order) return Seq;
    }
  }
  std::vector<int32_t> Seq;
  std::vector<bool> Taken(size_t(nj), false);
  for (int32_t Entry : M->JointSeq) {
    const int32_t j = Entry - 1;
    if (j < 0 || j >= nj || Taken[size_t(j)]) return Order;
    Taken[size_t(j)] = true;
    Seq.push_back(j);
  }
  for (int32_t j = 0; j < nj; ++j)
    if (!Taken[size_t(j)]) Seq.push_back(j);
  return Seq;
}

}  // namespace

std::array<double, 4> QuaternionFromMatrix(const double* M) {
  // Rounded entries of a rotation by 180 degrees can make the arguments of
  // the roots slightly negative: they are clamped at 0.
  const double Tr = M[0] + M[4] + M[8];
  std::array<double, 4> e{};
  e[0] = std::sqrt(std::max(Tr + 1.0, 0.0)) / 2.0;
  const double Diff[3] = {M[7] - M[5], M[2] - M[6], M[3] - M[1]};
  for (int i = 0; i < 3; ++i) {
    const double Arg = std::fabs(M[4 * i] / 2.0 - (Tr - 1.0) / 4.0);
    e[size_t(i + 1)] = std::sqrt(std::max(Arg, 0.0));
    if (Diff[i] < 0) e[size_t(i + 1)] = -e[size_t(i + 1)];
  }
  const double N = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + e[3] * e[3]);
  if (N < QuaternionNormThreshold) return {1, 0, 0, 0};
  for (double& x : e) x /= N;
  return e;
}

int32_t ReadMassProfile(const std::filesystem::path& File, int32_t nq, std::vector<int32_t>& Upper,
                        std::vector<int32_t>& Lower) {
  const size_t n = size_t(std::max(nq, 0));
  Upper.assign(n, nq);
  Lower.assign(n, 1);
  std::ifstream F(File);
  if (!F) return 0;
  std::vector<long long> Values;
  std::string Line;
  bool Bad = false;
  while (Values.size() < 2 * n && std::getline(F, Line)) {
    std::istringstream Is(Line);
    long long V = 0;
    std::string Rest;
    if (!(Is >> V) || (Is >> Rest)) {
      Bad = true;
      break;
    }
    Values.push_back(V);
  }
  if (!Bad && Values.size() == 2 * n) {
    for (size_t i = 0; i < n && !Bad; ++i) {
      const long long Up = Values[i], Lo = Values[n + i], Own = static_cast<long long>(i) + 1;
      Bad = !(1 <= Lo && Lo <= Own && Own <= Up && Up <= nq);
    }
  } else {
    Bad = true;
  }
  if (Bad) {
    LoggedMessageDlg(FormatText(LoadString(90081), {File.string(), std::to_string(nq)}), mtWarning,
                     TMsgDlgButtons{mbOK});
    return 2;
  }
  for (size_t i = 0; i < n; ++i) {
    Upper[i] = int32_t(Values[i]);
    Lower[i] = int32_t(Values[n + i]);
  }
  return 1;
}

std::vector<int32_t> NumberZContacts(const std::vector<int32_t>& Types) {
  std::vector<int32_t> R(Types.size(), 0);
  int32_t N = 0;
  for (size_t i = 0; i < Types.size(); ++i)
    if (Types[i] == ContactType::ZPoints || Types[i] == ContactType::ZSphere) R[i] = ++N;
  return R;
}

std::vector<int32_t> NumberSurfaceNames(const std::vector<std::string>& Names) {
  std::vector<std::string> Seen;
  std::vector<int32_t> R;
  for (const std::string& Name : Names) {
    std::string L = Name;
    for (char& c : L) c = char(std::tolower(static_cast<unsigned char>(c)));
    auto It = std::find(Seen.begin(), Seen.end(), L);
    if (It == Seen.end()) {
      Seen.push_back(L);
      R.push_back(int32_t(Seen.size()) - 1);
    } else {
      R.push_back(int32_t(It - Seen.begin()));
    }
  }
  return R;
}

void TSimSubsystem::SetupJoints() {
  TVXSimpleObject* M = ModelObject;
  if (M == nullptr) return;
  const int32_t nb = BodyCount, nj = JointCount;
  BodyJointMatrix.assign(size_t(std::max(nb, 0) * std::max(nj, 0)), 0);
  Joints.clear();
  for (int32_t i = 0; i < nj; ++i) Joints.push_back(std::make_unique<TSimJoint>());
  JointAboveBody.assign(size_t(std::max(nb, 0)) + 1, -1);
  int32_t TreeCounter = 0, CutCounter = NCoords;
  CutJointCount = 0;
  const std::vector<int32_t> Order = JointSequence(M, nj);
  int32_t FreeCounter = NCoords;
  for (int32_t i = 0; i < nj; ++i)
    if (TJoint* J = ModelJointAt(M, Order[size_t(i)]);
        J != nullptr && J->Data != nullptr && J->Cut && !J->IsFreeCut() &&
        (!J->IsExternalLink() || IsOwnLinkConnection(M, J) || ClosesAcross(J)))
      FreeCounter += J->CoordinateCount(true);
  for (int32_t i = 0; i < nj; ++i) {
    TJoint* J = ModelJointAt(M, Order[size_t(i)]);
    if (J == nullptr || J->Data == nullptr) continue;
    TSimJoint& R = *Joints[size_t(i)];
    R.SetModelJoint(J);
    R.JointType = J->Kind;
    // A joint to the outside couples this subsystem to another one unless
    // its connection point lies on a body of this subsystem (a joint of an
    // included sub-model connected to its host): the library then holds it
    // as one of its own cut joints, with its coordinates and its conditions.
    R.Coupling = J->IsExternalLink() && !IsOwnLinkConnection(M, J);
    R.CrossLoop = R.Coupling && ClosesAcross(J);
    R.Body1 = SimBodyNumber(*this, J->Body1);
    R.Body2 = SimBodyNumber(*this, J->GetBody2());
    R.CoordCount = J->CoordinateCount(true);
    R.Direction = J->Direction;
    if (R.Direction < 0) std::swap(R.Body1, R.Body2);
    R.Cut = J->Cut;
    if (R.Cut) {
      // Free cut joints put their coordinates behind those of the closing
      // cut joints: a model library has none for them, and its closing
      // joints' coordinates follow the tree's directly.
      if (R.HasState()) {
        ++CutJointCount;
        int32_t& Counter = J->IsFreeCut() ? FreeCounter : CutCounter;
        R.FirstCoord = Counter;
        Counter += R.CoordCount;
      }
    } else {
      R.FirstCoord = TreeCounter;
      TreeCounter += R.CoordCount;
      if (R.Body2 >= 0 && R.Body2 <= nb) JointAboveBody[size_t(R.Body2)] = i;
    }
    // Initial values of the coordinates; a joint to the outside has none in
    // this subsystem (its FirstCoord would name the first tree coordinate).
    if (!R.HasState()) continue;
    auto SetInitial = [&](int32_t Index, double Value) {
      if (Index >= 0 && size_t(Index) < Coords.size()) Coords[size_t(Index)] = Value;
    };
    if (TGeneralizedJoint* G = J->Chain(); G != nullptr && R.JointType >= 0 && R.JointType <= 3) {
      PrepareUnitAxes(G->Transformations);
      int32_t k = R.FirstCoord;
      const int32_t N = G->Count();
      for (int32_t Step = 0; Step < N; ++Step) {
        TET* E = G->Item(R.Direction < 0 ? N - 1 - Step : Step);
        if (E == nullptr || !E->Active || !E->IsCoordinate()) continue;
        double V = E->General()->Coord0;
        if (E->Type == ETType::rv) V *= DegToRad;
        if (R.Direction < 0) V = -V;
        SetInitial(k, V);
        if (size_t(k) < Velocities.size()) Velocities[size_t(k)] = 0;
        ++k;
      }
    } else if (auto* F = dynamic_cast<TFictJoint*>(J->Data.get());
               F != nullptr && R.JointType == 4 && R.CoordCount >= 4) {
      const TMatrix3 Rot = AxisRotation(F->Axis, -F->Angle * DegToRad);
      const std::array<double, 4> e = QuaternionFromMatrix(Rot.e);
      R.FirstQuaternion = R.FirstCoord + R.CoordCount - 4;
      for (int32_t q = 0; q < 4; ++q) SetInitial(R.FirstQuaternion + q, e[size_t(q)]);
      int32_t k = R.FirstCoord;
      const bool Free[3] = {F->FreeX, F->FreeY, F->FreeZ};
      const double Shift[3] = {F->Shift.x, F->Shift.y, F->Shift.z};
      for (int a = 0; a < 3; ++a)
        if (Free[a]) SetInitial(k++, Shift[a]);
    }
  }
  // The mass-matrix profile.
  MassProfileRead = ReadMassProfile(Folder / "MassIndx.txt", NCoords, ProfileUpper, ProfileLower);
  // Body x joint matrix: the coordinates of every joint on the way from a
  // body down to body 0.
  std::fill(BodyJointMatrix.begin(), BodyJointMatrix.end(), 0);
  for (int32_t b = 1; b <= nb; ++b) {
    int32_t Body = b;
    for (int32_t Guard = 0; Body > 0 && Guard <= nj; ++Guard) {
      const int32_t j = JointAboveBody[size_t(Body)];
      if (j < 0) break;
      BodyJointMatrix[size_t((b - 1) * nj + j)] = Joints[size_t(j)]->CoordCount;
      Body = Joints[size_t(j)]->Body1;
    }
  }
  ComputeJointOrder(this);
}

void ComputeJointOrder(TSimSubsystem* S) {
  const int32_t nb = S->BodyCount, nj = S->JointCount;
  S->JointOrder.clear();
  std::vector<int32_t> Inc(size_t(std::max(nb, 0) * std::max(nj, 0)), 0);
  for (int32_t b = 1; b <= nb; ++b) {
    const int32_t j = S->JointAboveBody[size_t(b)];
    if (j < 0) continue;
    for (int32_t Body : {S->Joints[size_t(j)]->Body1, S->Joints[size_t(j)]->Body2})
      if (Body >= 1 && Body <= nb) Inc[size_t((Body - 1) * nj + j)] = 1;
  }
  for (int32_t k = 1; k <= nb; ++k) {
    for (int32_t r = 0; r < nb; ++r) {
      int32_t Count = 0, Col = -1;
      for (int32_t c = 0; c < nj; ++c)
        if (Inc[size_t(r * nj + c)] == 1) {
          ++Count;
          Col = c;
        }
      if (Count != 1) continue;
      S->JointOrder.push_back(Col);
      for (int32_t rr = 0; rr < nb; ++rr) Inc[size_t(rr * nj + Col)] = 0;
      break;
    }
  }
}

void CreateBodies(TSimSubsystem* S) {
  S->Bodies.clear();
  S->Bodies.push_back(std::make_unique<TSimRigidBody>(S, S->ModelObject, 0));
  for (int32_t i = 1; i <= S->BodyCount; ++i) {
    auto* B =
        dynamic_cast<TBody*>(S->ModelObject->ElementByIndex(i - 1, ElementKind::Bodies, false));
    auto Body = std::make_unique<TSimRigidBody>(S, B, i);
    const int32_t j = size_t(i) < S->JointAboveBody.size() ? S->JointAboveBody[size_t(i)] : -1;
    Body->JointAbove = j;
    if (j >= 0) {
      Body->JointCoordCount = S->Joints[size_t(j)]->CoordCount;
      Body->Parent = S->Joints[size_t(j)]->Body1;
    }
    S->Bodies.push_back(std::move(Body));
  }
  for (size_t j = 0; j < S->Joints.size(); ++j) {
    const TSimJoint& R = *S->Joints[j];
    if (R.ModelJoint == nullptr || R.Cut) continue;
    if (R.Body1 >= 0 && R.Body1 <= S->BodyCount && R.Body2 >= 1 && R.Body2 <= S->BodyCount &&
        S->JointAboveBody[size_t(R.Body2)] == int32_t(j))
      S->Bodies[size_t(R.Body1)]->Children.push_back(R.Body2);
  }
}

void BuildBodyCoordinateLists(TSimSubsystem* S) {
  const int32_t nj = S->JointCount;
  for (int32_t b = 1; b <= S->BodyCount && size_t(b) < S->Bodies.size(); ++b) {
    std::vector<int32_t>& L = S->Bodies[size_t(b)]->Coordinates;
    L.clear();
    for (int32_t j = 0; j < nj; ++j) {
      const int32_t c = S->BodyJointMatrix[size_t((b - 1) * nj + j)];
      for (int32_t k = 1; k <= c; ++k) L.push_back(S->Joints[size_t(j)]->FirstCoord + k);
    }
  }
}

void TSimSubsystem::BindJointArrays() {
  for (auto& R : Joints) {
    TJoint* J = R->ModelJoint;
    if (J == nullptr) continue;
    const size_t o = size_t(R->FirstCoord);
    auto At = [o](std::vector<double>& V) -> const double* {
      return o < V.size() ? V.data() + o : nullptr;
    };
    J->StateValues = At(Coords);
    J->StateVelocities = At(Velocities);
    J->StoredValues = At(PredictorCoords);
    J->StoredVelocities = At(PredictorVelocities);
    // The accelerations a call hands the library as APredVector.
    J->StateAccelerations = At(PredAccelerations);
    J->AllocCoordinates();
  }
}

void TSimSubsystem::AllocState() {
  TSimGeneralSubsystem::AllocState();
  JointRows.assign(6 * size_t(std::max(NState, 0)), 0.0);
  // The state arrays may have moved: the joints follow them.
  BindJointArrays();
}

void TSimSubsystem::PlaceAdditionalVars() {
  const int32_t Shift = AdditionalVarCount() - PlacedAdditionalVars;
  if (Shift == 0) return;
  PlacedAdditionalVars += Shift;
  for (auto& R : Joints)
    if (R->ModelJoint != nullptr && R->Cut && R->HasState()) R->FirstCoord += Shift;
  // The joint forces read their coordinates where the joints now have them.
  if (auto It = ElementLists.find(JointForceList); It != ElementLists.end())
    for (TSimBasicElement* E : It->second)
      if (auto* F = dynamic_cast<TSimJointFrc*>(E)) F->ShiftCoordinate();
  // The values of the cut-joint block move as a whole: it starts after the
  // tree coordinates and the additional variables placed before, and the
  // new variables (appended zero by AllocState) take its old place.
  const int32_t Tree = NCoords - AdditionalVarCount();
  const int32_t OldStart = Tree + PlacedAdditionalVars - Shift;
  const int32_t Count = NState - NCoords;
  for (std::vector<double>* V : {&Coords, &Velocities}) {
    if (int32_t(V->size()) < NState) continue;
    std::vector<double> Block(V->begin() + OldStart, V->begin() + OldStart + Count);
    std::fill(V->begin() + OldStart, V->begin() + OldStart + Count, 0.0);
    std::copy(Block.begin(), Block.end(), V->begin() + OldStart + Shift);
  }
  BindJointArrays();
}

double* TSimSubsystem::BodyForce(int32_t k) const {
  auto& Blocks = MainObject.BodyArrays[baForce].Blocks;
  if (k < 1 || size_t(isubs - 1) >= Blocks.size()) return nullptr;
  auto& B = Blocks[size_t(isubs - 1)];
  return size_t(3 * k) <= B.size() ? B.data() + 3 * (k - 1) : nullptr;
}

double* TSimSubsystem::BodyMoment(int32_t k) const {
  auto& Blocks = MainObject.BodyArrays[baMoment].Blocks;
  if (k < 1 || size_t(isubs - 1) >= Blocks.size()) return nullptr;
  auto& B = Blocks[size_t(isubs - 1)];
  return size_t(3 * k) <= B.size() ? B.data() + 3 * (k - 1) : nullptr;
}

void TSimSubsystem::CalcForces(int32_t /*Arg*/) {
  Symmetric = 1;
  // Without automatic gravity the equations carry it; without a library the
  // built-in objects apply it, as they do with automatic gravity.
  if (ModelObject != nullptr && (ModelObject->AutoGravity || NoLibrary) && SubsystemCount >= 1) {
    const std::array<double, 3>& g = SimSubsystems[1]->Gravity;
    for (int32_t b = 1; b < int32_t(Bodies.size()); ++b) {
      TSimRigidBody& B = *Bodies[size_t(b)];
      const V3 F = Scale(V3(g), 9.81 * B.Mass);
      if (double* f = BodyForce(b))
        for (int i = 0; i < 3; ++i) f[i] += F[size_t(i)];
      if (B.HasCentre)
        if (double* m = BodyMoment(b)) {
          const V3 Mo = Cross(B.Centre, Mul(B.Orientation(), F));
          for (int i = 0; i < 3; ++i) m[i] += Mo[size_t(i)];
        }
    }
  }
  for (auto& E : Elements)
    if (auto* F = dynamic_cast<TSimAppliedForce*>(E.get())) F->Evaluate();
  // A replay solves no constraints: a cut joint holds the recorded force
  // and moment at its first point, and the moment at its second point
  // follows from them at the frame's positions.
  if (XvaReplaying)
    for (TSimConstraint* C : SubsystemConstraints(this)) {
      auto* Cut = dynamic_cast<TSimCutJoint*>(C);
      if (Cut == nullptr || dynamic_cast<TJoint*>(Cut->ModelElement) == nullptr) continue;
      Cut->UpdateAttachPoints(true, true);
      Cut->ReactionMoment2 =
          Sub(Cross(Cut->ReactionForce, Sub(Cut->Pos2, Cut->Pos1)), Cut->ReactionMoment1);
    }
}

void UpdateSubsystemKinematics(TSimSubsystem* S) {
  for (auto& B : S->Bodies) B->ResetBody();
}

void BuiltInAllCalc(TSimSubsystem* S, bool Stored) {
  if (UserVars == nullptr || S->Bodies.empty()) return;
  if (UserVars->KinemCalculation == 1) {
    for (auto& R : S->Joints)
      if (R->ModelJoint != nullptr && !R->Cut) R->ModelJoint->ComposeCurrentTransform(Stored, true);
    S->Bodies[0]->KinematicsRecursion();
    return;
  }
  TSimRigidBody& B0 = *S->Bodies[0];
  if (UserVars->ForcesCalculation == 1) {
    B0.ForceRecursion();
    B0.ProjectGeneralizedForces();
    if (double* Q = S->ForceVector())
      for (auto& R : S->Joints) {
        if (R->ModelJoint == nullptr || R->Cut) continue;
        const auto& F = R->ModelJoint->CoordinateForces;
        for (size_t i = 0; i < F.size(); ++i)
          if (R->FirstCoord + int32_t(i) < S->NCoords) Q[size_t(R->FirstCoord) + i] -= F[i];
      }
  }
  if (UserVars->MassMatrixCalculation == 1) {
    // A mass pass of its own (the step's evaluation) needs the composite
    // bodies that the force recursion forms.
    if (UserVars->ForcesCalculation != 1) B0.ForceRecursion();
    for (int32_t c : B0.Children) S->Bodies[size_t(c)]->MassMatrixStep();
  }
}

namespace {

// Language texts of the elements that a subsystem without a library leaves
// out.
constexpr int32_t TextLeftOut = 90070;
// The same of an element whose kind is a force: the sentence agrees with
// its noun.
constexpr int32_t TextForceLeftOut = 90069;
constexpr int32_t TextJointLawLeftOut = 90071;
constexpr int32_t TextFlatSurface = 90072;
// One element in the refusal of a model that needs its library.
constexpr int32_t TextLeftOutItem = 91467;
constexpr int32_t TextLinearisedEquations = 91468;
// One key of an element in that refusal, and its log line.
constexpr int32_t TextLeftOutKey = 91483;
constexpr int32_t TextKeyLeftOut = 91484;

int32_t ElementKindOf(const TBasicElement* E) {
  const auto* L = dynamic_cast<const TBiLinkElement*>(E);
  return L != nullptr ? L->GetElementKind() : 0;
}

std::string KindText(const TBasicElement* E) {
  switch (ElementKindOf(E)) {
    case ElementKind::Joints:
      return LoadString(99);
    case ElementKind::BipolarForces:
      return LoadString(266);
    case ElementKind::LinearForces:
      return LoadString(264);
    case ElementKind::ContactForces:
      return LoadString(265);
    case ElementKind::GeneralizedForces:
      return LoadString(267);
    case ElementKind::SpecialForces:
      return LoadString(268);
    default:
      return LoadString(261);
  }
}

// One log line per element: the built-in objects give a model without a
// library a motion of its own, and the user learns what it lacks.
void LogLeftOut(TSimSubsystem& S, int32_t Text, const TBasicElement* E) {
  const std::string Model = S.ModelObject != nullptr ? S.ModelObject->GetName() : "";
  S.LeftOut.push_back(
      FormatText(LoadString(TextLeftOutItem), {KindText(E), E != nullptr ? E->GetName() : ""}));
  std::vector<std::string> Args;
  if (Text == TextLeftOut) {
    Args.push_back(KindText(E));
    switch (ElementKindOf(E)) {
      case ElementKind::BipolarForces:
      case ElementKind::LinearForces:
      case ElementKind::ContactForces:
      case ElementKind::GeneralizedForces:
      case ElementKind::SpecialForces:
        Text = TextForceLeftOut;
        break;
      default:
        break;
    }
  }
  Args.push_back(E != nullptr ? E->GetName() : "");
  Args.push_back(Model);
  AddLogLine(FormatText(LoadString(Text), Args));
}

// A key of an element that the built-in objects leave out: the element is
// computed, but without what the key says.
void LogLeftOutKey(TSimSubsystem& S, const TBasicElement* E, const std::string& Key) {
  const std::string Name = E != nullptr ? E->GetName() : "";
  const std::string Model = S.ModelObject != nullptr ? S.ModelObject->GetName() : "";
  S.LeftOut.push_back(FormatText(LoadString(TextLeftOutKey), {KindText(E), Name, Key}));
  AddLogLine(FormatText(LoadString(TextKeyLeftOut), {Key, KindText(E), Name, Model}));
}

void CheckComputedKeys(TSimSubsystem& S, TBasicElement* E,
                       const std::vector<std::string>& Computed) {
  if (E == nullptr) return;
  for (const std::string& Key : KeysNotComputed(*E, Computed)) LogLeftOutKey(S, E, Key);
}

// Without a library: the generalized forces (the library's force routines
// compute them, also when they act from outside), the free joints of the
// tree ("fict" not cut: the built-in kinematics give their body no mass
// matrix, and the run stopped on a singular matrix without saying why; a cut
// one is a constraint the built-in objects compute) and the joint force laws that are
// not expressions (the joint kinematics evaluate only those).
void ReportLibraryOnlyElements(TSimSubsystem& S) {
  const TVXSimpleObject* M = S.ModelObject;
  // The bodies and the joints, key by key (a joint to the outside as the
  // link it is: with nothing connected it acts on nothing, connected it is
  // a link to the outside below).
  for (int32_t i = 0; i < S.BodyCount; ++i)
    CheckComputedKeys(
        S, dynamic_cast<TBasicElement*>(M->ElementByIndex(i, ElementKind::Bodies, false)),
        BodyComputedKeys());
  for (int32_t j = 0; j < S.JointCount; ++j)
    if (TJoint* J = ModelJointAt(M, j);
        J != nullptr && !(J->Kind == JointType::Fict && !J->Cut) && J->GetBody2() != External)
      CheckComputedKeys(S, J, JointComputedKeys(J->Kind));
  for (int32_t i = 0; i < M->ElementCount(ElementKind::GeneralizedForces, false); ++i)
    if (auto* E = dynamic_cast<TBasicElement*>(
            M->ElementByIndex(i, ElementKind::GeneralizedForces, false)))
      LogLeftOut(S, TextLeftOut, E);
  for (int32_t j = 0; j < S.JointCount; ++j)
    if (TJoint* J = ModelJointAt(M, j); J != nullptr && J->Kind == JointType::Fict && !J->Cut)
      LogLeftOut(S, TextLeftOut, J);
  for (int32_t j = 0; j < S.JointCount; ++j) {
    TJoint* J = ModelJointAt(M, j);
    if (J == nullptr || J->Kind < 0 || J->Kind > 3 || J->GetBody2() == External) continue;
    TGeneralizedJoint* G = J->Chain();
    if (G == nullptr) continue;
    for (int32_t k = 0; k < G->Count(); ++k) {
      TET* E = G->Item(k);
      if (E == nullptr || !E->Active || !E->IsCoordinate()) continue;
      TETtvrv* D = E->Tvrv();
      if (D != nullptr && D->ForceLaw && D->GetForceLawType() != ForceLaw::Expression) {
        LogLeftOut(S, TextJointLawLeftOut, J);
        break;
      }
    }
  }
}

}  // namespace

void BuildSubsystemElements(TSimSubsystem* S) {
  TVXSimpleObject* M = S->ModelObject;
  if (M == nullptr) return;
  // 1. Identifier macros: macros naming identifiers the model no longer has
  // are offered for repair (No in batch); a changed file is written whole.
  {
    const std::filesystem::path File = S->Folder / "macros";
    TOOList Macros;
    LoadIdentMacros(File, Macros);
    const TStrings Names = M->IdentifierFullNames();
    bool Changed = false;
    for (int32_t i = 0; i < Macros.Count(); ++i)
      if (auto* Mac = dynamic_cast<TIdentMacros*>(static_cast<TObject*>(Macros.Get(i))))
        Changed = CheckMacroIdentifiers(*Mac, Names) || Changed;
    if (Changed) SaveIdentMacros(File, Macros);
  }
  S->Elements.clear();
  S->LeftOut.clear();
  S->ElementLists.clear();
  S->ZContacts.clear();
  S->JointForceCodes.clear();
  auto Build = [&](int32_t Kind, int32_t Type, TBasicElement* E) {
    if (const TSimElementFactory* F = FindSimElementClass(Kind, Type)) {
      std::unique_ptr<TSimBasicElement> Obj = F->Create(S, E);
      if (!Obj) return;
      S->ElementLists[F->ListName].push_back(Obj.get());
      S->Elements.push_back(std::move(Obj));
      // Without a library the element is computed by what it names.
      if (S->NoLibrary && E != nullptr)
        CheckComputedKeys(*S, E,
                          F->ComputedKeys ? F->ComputedKeys(*E) : std::vector<std::string>{});
    } else if (S->NoLibrary) {
      LogLeftOut(*S, TextLeftOut, E);
    }
  };
  if (S->NoLibrary) ReportLibraryOnlyElements(*S);
  // The library of a linear model computes its linearised equations; the
  // built-in objects compute the motion of the nonlinear model.
  if (S->NoLibrary && M->EqType == 1) S->LeftOut.push_back(LoadString(TextLinearisedEquations));
  auto ToExternal = [](TBasicElement* E) {
    auto* L = dynamic_cast<TBiLinkElement*>(E);
    return L != nullptr && L->GetBody2() == External;
  };
  // 2. Special forces.
  for (int32_t i = 0; i < M->SFrcs.Count(); ++i) {
    auto* E = dynamic_cast<TBiLinkElement*>(static_cast<TObject*>(M->SFrcs.Get(i)));
    if (E != nullptr && !ToExternal(E)) Build(ElementKind::SpecialForces, E->Kind, E);
  }
  // 3. Contacts, the z-surface ones numbered in model order.
  std::vector<int32_t> Types;
  std::vector<TBiLinkElement*> Contacts;
  for (int32_t i = 0; i < M->CFrcs.Count(); ++i) {
    auto* E = dynamic_cast<TBiLinkElement*>(static_cast<TObject*>(M->CFrcs.Get(i)));
    if (E == nullptr || ToExternal(E) || E->Kind < 0 || E->Kind > 5) continue;
    Contacts.push_back(E);
    Types.push_back(E->Kind);
  }
  const std::vector<int32_t> ZNumbers = NumberZContacts(Types);
  for (size_t i = 0; i < Contacts.size(); ++i) {
    if (ZNumbers[i] > 0) S->ZContacts.push_back({Contacts[i], ZNumbers[i]});
    if (ZNumbers[i] > 0 && S->NoLibrary) LogLeftOut(*S, TextFlatSurface, Contacts[i]);
    Build(ElementKind::ContactForces, Types[i], Contacts[i]);
  }
  // 4.-6. Linear forces, external links, bipolar forces.
  for (int32_t i = 0; i < M->LFrcs.Count(); ++i) {
    auto* E = dynamic_cast<TBiLinkElement*>(static_cast<TObject*>(M->LFrcs.Get(i)));
    if (E != nullptr && E->IsLinkComplete()) Build(ElementKind::LinearForces, E->Kind, E);
  }
  // A link to the outside acts only when its far end is connected: a second
  // body External without a connection point links to nothing, and the
  // model's own connection is in the library's equations already.
  for (int32_t i = 0; i < M->ElementCount(ElementKind::ExternalLinks, false); ++i) {
    auto* E = dynamic_cast<TBasicElement*>(M->ElementByIndex(i, ElementKind::ExternalLinks, false));
    auto* L = dynamic_cast<TBiLinkElement*>(E);
    if (E == nullptr || (L != nullptr && (!L->IsLinkComplete() || IsOwnLinkConnection(M, L))))
      continue;
    Build(ElementKind::ExternalLinks, 0, E);
  }
  for (int32_t i = 0; i < M->BFrcs.Count(); ++i) {
    auto* E = dynamic_cast<TBiLinkElement*>(static_cast<TObject*>(M->BFrcs.Get(i)));
    if (E != nullptr && !ToExternal(E)) Build(ElementKind::BipolarForces, E->Kind, E);
  }
  // 7. Joint forces of the transformations with a force law (with a
  // library only), coded by joint, coordinate and count. A joint to the
  // outside counts too: the library numbers its forces with the others.
  if (!S->NoLibrary)
    for (int32_t j = 0; j < S->JointCount; ++j) {
      TJoint* J = ModelJointAt(M, j);
      if (J == nullptr || J->Kind < 0 || J->Kind > 3) continue;
      TGeneralizedJoint* G = J->Chain();
      if (G == nullptr) continue;
      int32_t c = 0, f = 0;
      const int32_t N = G->Count();
      for (int32_t Step = 0; Step < N; ++Step) {
        TET* E = G->Item(J->Direction < 0 ? N - 1 - Step : Step);
        if (E == nullptr || !E->Active || !E->IsCoordinate()) continue;
        ++c;
        TETtvrv* D = E->Tvrv();
        if (D != nullptr && D->ForceLaw) {
          S->JointForceCodes.push_back({E, JointForceCode(f, j, c)});
          Build(ElementKind::Joints, D->GetForceLawType(), E);
          ++f;
        }
      }
    }
  // 11. Surface functions of the z-parametric graphic surfaces: equal names
  // share a number; the library's routine answers them.
  {
    std::vector<IZParRec*> Surfaces;
    std::vector<std::string> Names;
    for (int32_t g = 0; g < M->GraphicObjects.Count(); ++g)
      if (TInpGraphicObject* O = M->GraphicObjects.Object(g))
        for (auto& E : O->Elements)
          if (auto* Z = std::get_if<IZParRec>(&E->Params)) {
            Surfaces.push_back(Z);
            Names.push_back(Z->functionname);
          }
    const std::vector<int32_t> Numbers = NumberSurfaceNames(Names);
    for (size_t i = 0; i < Surfaces.size(); ++i) {
      Surfaces[i]->FunctionIndex = Numbers[i];
      Surfaces[i]->Subsystem = S->isubs;
      Surfaces[i]->Callback =
          S->HasEntry(meZGraphicElementFunctions) ? &CallZGraphicElementFunction : nullptr;
    }
  }
  // 9. Quaternion objects of the tree fict joints.
  S->Quaternions.clear();
  for (auto& R : S->Joints) {
    if (R->ModelJoint == nullptr || R->Cut || R->JointType != 4 || R->CoordCount < 4) continue;
    auto Q = std::make_unique<TSimQuaternion>();
    Q->Offset = R->FirstQuaternion;
    Q->Dependent = Q->Offset + 1;
    Q->Others = {Q->Offset + 2, Q->Offset + 3, Q->Offset + 4};
    R->Quaternion = Q.get();
    S->Quaternions.push_back(std::move(Q));
  }
  // 10. The elements of the own cut joints.
  BuildCutJointElements(S);
  // The gear-mesh conditions join them.
  S->AddGearingConstraints();
  // The additional variables of the force laws with a memory.
  PlaceForceLawVariables(*S);
}

namespace {

// The expression names t, x<i>_<j>, v<i>_<j> and a<i>_<j>: the model time
// and the current state of subsystem i.
bool ReadIndex(const std::string& S, int32_t& N) {
  const std::string T = S.substr(0, 10);
  if (T.empty()) return false;
  long long V = 0;
  for (char c : T) {
    if (c < '0' || c > '9') return false;
    V = V * 10 + (c - '0');
  }
  N = int32_t(std::min<long long>(V, 1LL << 30));
  return true;
}

}  // namespace

bool ExprNameLookup(const std::string& Name, double& Value) {
  if (Name == "t") {
    Value = ModelTime;
    return true;
  }
  const size_t p = Name.find('_');
  if (p == std::string::npos || Name.empty()) return false;
  const char Kind = Name[0];
  if (Kind != 'x' && Kind != 'v' && Kind != 'a') return false;
  int32_t i = 0, j = 0;
  if (!ReadIndex(Name.substr(1, p - 1), i) || !ReadIndex(Name.substr(p + 1), j)) return false;
  if (i < 1 || i > SubsystemCount || size_t(i) >= SimSubsystems.size()) return false;
  TSimSubsystem& S = *SimSubsystems[size_t(i)];
  if (j < 1 || j > S.NState) return false;
  const std::vector<double>& V =
      Kind == 'x' ? S.Coords : (Kind == 'v' ? S.Velocities : S.Accelerations);
  if (size_t(j) > V.size()) return false;
  Value = V[size_t(j - 1)];
  return true;
}

void InstallModelEvaluation() {
  SimHooks.BuildElements = [](TSimSubsystem* S) { BuildSubsystemElements(S); };
  SimHooks.CreateBodies = [](TSimSubsystem* S) { CreateBodies(S); };
  SimHooks.BuildBodyCoordinateLists = [](TSimSubsystem* S) { BuildBodyCoordinateLists(S); };
  SimHooks.UpdateKinematics = [](TSimSubsystem* S) { UpdateSubsystemKinematics(S); };
  // input.xv: the model's own start, a template for the initial conditions.
  SimHooks.WriteInitialState = WriteOpenModelState;
  SimHooks.BuiltInAllCalc = [](TSimSubsystem* S, bool Stored, double*, double*, int32_t&, double,
                               double) { BuiltInAllCalc(S, Stored); };
  InstallSubsystemTrees();
  InstallTreeConstraints();
  InstallLinearModelData();
  InstallArticulatedForm();
  ExprNameHook = ExprNameLookup;
  // The joints take the coordinate accelerations into their composition
  // while a call hands them (APredVector set).
  PredictedAccelerationsGiven = [] {
    return UserVars != nullptr && UserVars->APredVector != nullptr;
  };
}
