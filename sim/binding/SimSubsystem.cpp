/*
 * Keeps the coordinate counts, state arrays, elements and library handle of a simulation subsystem
 * consistent from construction to release. The constructor takes the counts from the topology
 * analysis and sets up the joints; later declarations of additional variables change n_q and n_s,
 * after which AllocState must run to bring the arrays to the new sizes. Element building,
 * kinematics and the built-in equations are passed on to SimHooks and do nothing while a hook is
 * unset. Constraint lists hold plain pointers to objects owned elsewhere, so entries have to leave
 * them before their owners go.
 */
#include "sim/binding/SimSubsystem.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/Parser.h"
#include "model/Joints.h"
#include "model/Subsystems.h"
#include "model/Topology.h"
#include "model/VXObject.h"
#include "sim/binding/FileFunctions.h"
#include "sim/binding/GearElements.h"
#include "sim/binding/LibraryGuard.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimConstraints.h"
#include "sim/binding/SimHooks.h"

TCustomSimSubsystem::TCustomSimSubsystem(TVXSimpleObject* AModelObject)
    : ModelObject(AModelObject) {}

// The size test covers the time between construction and AllocState, when q already has its
// entries but the predictor is still empty; q is used then despite the flag. The pointer is valid
// only until the arrays are next resized.
double* TCustomSimSubsystem::CurrentCoordinates() {
  if (StoredStateFlag && PredictorCoords.size() == Coords.size()) return PredictorCoords.data();
  return Coords.data();
}

double* TCustomSimSubsystem::CurrentVelocities() {
  if (StoredStateFlag && PredictorVelocities.size() == Velocities.size())
    return PredictorVelocities.data();
  return Velocities.data();
}

// Only the arrays go; the counts stay, so AllocState can build them again from NState and NCoords,
// with q and v starting at zero.
void TCustomSimSubsystem::FreeState() {
  Coords.clear();
  Velocities.clear();
  PredictorCoords.clear();
  PredictorVelocities.clear();
  Accelerations.clear();
  PredAccelerations.clear();
  Fixation.clear();
  ProfileUpper.clear();
  ProfileLower.clear();
  for (auto& R : Residuals) R.clear();
  CorrectionsQ.clear();
  CorrectionsV.clear();
}

TSimGeneralSubsystem::TSimGeneralSubsystem(TVXSimpleObject* AModelObject)
    : TCustomSimSubsystem(AModelObject) {}

// K is an increment here: calls with 2 and then 3 give 5 variables. The two setters below take the
// new total instead.
void TSimGeneralSubsystem::SetForceLawVarCount(int32_t K) {
  ForceLawVarCount += K;
  NCoords += K;
  NState += K;
}

// Only the difference to the old count is added, so repeating a declaration changes nothing. With
// n_q = 10 and 2 variables declared, K = 5 gives n_q = 13; a smaller K shrinks it again.
void TSimGeneralSubsystem::SetFirstOrderCount(int32_t K) {
  NCoords += K - FirstOrderCount;
  NState += K - FirstOrderCount;
  FirstOrderCount = K;
}

void TSimGeneralSubsystem::SetSecondOrderCount(int32_t K) {
  NCoords += K - SecondOrderCount;
  NState += K - SecondOrderCount;
  SecondOrderCount = K;
}

// Reuses the first user-constraint element in the list, so repeated declarations never add a
// second one. A negative count is taken as 0.
void TSimGeneralSubsystem::SetUserConstraintCount(int32_t K) {
  UserConstraintCount = std::max(K, 0);
  TSimUserConstraint* U = nullptr;
  auto& List = ElementLists["Constraints"];
  for (TSimBasicElement* E : List)
    if ((U = dynamic_cast<TSimUserConstraint*>(E)) != nullptr) break;
  if (U == nullptr) {
    // With no element yet, a count of 0 needs none; an existing element is still told 0 below, so
    // that it drops its rows.
    if (UserConstraintCount == 0) return;
    auto* S = dynamic_cast<TSimSubsystem*>(this);
    if (S == nullptr) return;
    auto New = std::make_unique<TSimUserConstraint>(*S);
    U = New.get();
    // The list gets the plain pointer while Elements takes ownership; both entries are needed for
    // the element to be found and to stay alive.
    List.push_back(U);
    Elements.push_back(std::move(New));
  }
  U->SetCount(UserConstraintCount);
}

// May be called again after the counts change: resize keeps the q, v and profile entries already
// there, while assign sets the integrator arrays and fixation flags back to zero.
void TSimGeneralSubsystem::AllocState() {
  const size_t ns = size_t(std::max(NState, 0));
  const size_t nq = size_t(std::max(NCoords, 0));
  Coords.resize(ns, 0.0);
  Velocities.resize(ns, 0.0);
  // Taken before the resize, since the loop below must tell new profile entries from those already
  // filled.
  const size_t OldProfile = ProfileUpper.size();
  ProfileUpper.resize(nq, 0);
  ProfileLower.resize(nq, 0);
  // The additional variables are the last entries of the coordinates: each
  // is coupled only to itself in the mass matrix (numbers from 1).
  const int32_t Nav = AdditionalVarCount();
  // Only new entries are set, so a profile already read keeps its values. With n_q = 8, two
  // additional variables and an empty profile, indices 6 and 7 become 7 and 8, and the first six
  // stay 0.
  for (size_t i = std::min(OldProfile, nq); i < nq; ++i) {
    if (int32_t(i) >= NCoords - Nav) ProfileUpper[i] = ProfileLower[i] = int32_t(i) + 1;
  }
  Fixation.assign(nq + 1, 0);
  PredictorCoords.assign(ns, 0.0);
  PredictorVelocities.assign(ns, 0.0);
  Accelerations.assign(ns, 0.0);
  PredAccelerations.assign(ns, 0.0);
  for (auto& R : Residuals) R.assign(ns, 0.0);
  CorrectionsQ.assign(ns, 0.0);
  CorrectionsV.assign(ns, 0.0);
}

namespace {

// The folder of a subsystem: for an external subsystem its model folder, for
// the root the model's own folder.
std::filesystem::path SubsystemFolder(const TVXSimpleObject* M) {
  if (auto* Sub = dynamic_cast<const TMBSSubsystem*>(M))
    if (!Sub->FolderName.empty()) return std::filesystem::path(Sub->Dir) / Sub->FolderName;
  return std::filesystem::path(M->Dir) / M->GetName();
}

}  // namespace

TSimSubsystem::TSimSubsystem(TVXSimpleObject* AModelObject) : TSimGeneralSubsystem(AModelObject) {
  Symmetric = 1;
  NoLibrary = true;
  // Without a model object the counts stay 0 and the arrays empty.
  if (ModelObject == nullptr) return;
  Folder = SubsystemFolder(ModelObject);
  Linear = ModelObject->EqType == 1;
  ModelForm = ModelObject->Generation;
  Language = ModelObject->Language;
  // Counts from the topology analysis of the model object over its own
  // bodies and those of its included subsystems; an external subsystem is a
  // simulation subsystem of its own.
  ModelObject->UpdateLists(false);
  AnalyzeTopology(ModelObject, false);
  NCoords = TopologyCounts.TreeCoordinates;
  NState = TopologyCounts.TotalCoordinates;
  CutConstraintCount = TopologyCounts.CutConstraintCount;
  TreeQuaternionCount = TopologyCounts.FictInTree;
  BodyCount = ModelObject->ElementCount(ElementKind::Bodies, false);
  JointCount = ModelObject->ElementCount(ElementKind::Joints, false);
  // Has to follow the counts, because the number read is checked against NCoords.
  ReadIntegerFile();
  Coords.assign(size_t(NState), 0.0);
  Velocities.assign(size_t(NState), 0.0);
  SetupJoints();
}

// The order matters: the mesh constraints belong to the gearings in Elements, so their pointers
// leave the list first, and the library's own release code runs while the state arrays still
// exist.
TSimSubsystem::~TSimSubsystem() {
  RemoveGearingConstraints();
  ReleaseLibrary();
  FreeState();
  // The model joints outlive the subsystem: they must not keep pointers
  // into its freed state.
  for (auto& R : Joints)
    if (R->ModelJoint != nullptr) {
      R->ModelJoint->StateValues = R->ModelJoint->StateVelocities = nullptr;
      R->ModelJoint->StoredValues = R->ModelJoint->StoredVelocities = nullptr;
      R->ModelJoint->StateAccelerations = nullptr;
    }
}

// A missing or unreadable file silently leaves the count at 0. With n_q = 6, "12 2" gives 2, while
// "12 7" is refused with a warning.
void TSimSubsystem::ReadIntegerFile() {
  DependentCount = 0;
  std::ifstream F(Folder / "integer.txt");
  if (!F) return;
  long long First = 0, Second = 0;
  if (!(F >> First >> Second)) return;
  if (Second < 0 || Second > NCoords) {
    LoggedMessageDlg(
        FormatText(LoadString(90060), {(Folder / "integer.txt").string(), std::to_string(Second)}),
        mtWarning, TMsgDlgButtons{mbOK});
    return;
  }
  DependentCount = int32_t(Second);
}

void TSimSubsystem::ReleaseLibrary() {
  if (!Library) return;
  // FreePzMem lies inside the library, so it must be called before the handle is dropped, and only
  // when the matching creation ran. It needs InstanceCount, which is therefore cleared last.
  if (auto Free = Entry<TPzMemProc>(meFreePzMem); Free != nullptr && PzMemCreated)
    LibraryCall(*this, meFreePzMem, [&] { Free(InstanceCount); });
  PzMemCreated = false;
  // The library's clean-up code runs inside the release.
  Library.reset();
  // Clean-up code may leave other floating-point control settings behind, which would affect later
  // calculations in the program, so a difference is reported at once.
  if (!(ReadFloatControl() == ProgramFloatControl))
    FloatControlChanged(LibraryFileOf(*this), LibraryCleanupPlace());
  InstanceCount = 0;
}

void TSimSubsystem::Prepare() {
  if (ModelObject == nullptr) return;
  for (auto& B : Bodies) B->Prepare();
  for (auto& E : Elements) E->Prepare();
  PrepareFileFunctions(*this);
  Translation = {ModelObject->Position.x, ModelObject->Position.y, ModelObject->Position.z};
  for (size_t k = 0; k < 9; ++k) Rotation[k] = ModelObject->Rotation.e[k];
  Translated = (Translation[0] * Translation[0] + Translation[1] * Translation[1] +
                Translation[2] * Translation[2]) > 0;
  Rotated = (std::fabs(Rotation[1]) + std::fabs(Rotation[2]) + std::fabs(Rotation[5])) > 0;
  // Gravity components are expressions over the model's identifiers, so a changed parameter takes
  // effect only at the next Prepare.
  for (int32_t k = 0; k < 3; ++k)
    Gravity[size_t(k)] =
        ::EvaluateText(ModelObject->Identifiers.get(), ModelObject->Gravity[size_t(k)]);
}

void TSimSubsystem::FireStepEvents() {
  for (auto& E : Elements)
    if (auto* L = dynamic_cast<TSimBiLinkElement*>(E.get()); L != nullptr && L->OnStepDone)
      L->OnStepDone();
}

void TSimSubsystem::UpdateForceOutputs() {
  for (auto& E : Elements)
    if (auto* F = dynamic_cast<TSimAppliedForce*>(E.get())) F->UpdateOutputs();
}

// The handlers run first, so the kinematics are computed after the elements have been reset.
void TSimSubsystem::Reset(bool SkipKinematics) {
  for (auto& E : Elements)
    if (auto* L = dynamic_cast<TSimBiLinkElement*>(E.get()); L != nullptr && L->OnReset)
      L->OnReset();
  if (!SkipKinematics) UpdateKinematics();
}

// Calling this twice is harmless, as a constraint already listed is passed over. The gearing keeps
// ownership through MeshConstraint.
void TSimSubsystem::AddGearingConstraints() {
  auto It = ElementLists.find(GearingList);
  if (It == ElementLists.end()) return;
  auto& List = ElementLists["Constraints"];
  for (TSimBasicElement* E : It->second) {
    auto* G = dynamic_cast<TSimGearing*>(E);
    if (G == nullptr || !G->MeshConstraint) continue;
    TSimCutGearing* C = G->MeshConstraint.get();
    if (std::find(List.begin(), List.end(), C) != List.end()) continue;
    // Arrays are allocated only when the row count does not match, so a constraint that was
    // removed and joins again keeps its arrays.
    if (C->Rows.size() != size_t(C->RowCount)) C->AllocArrays();
    List.push_back(C);
  }
}

// Takes out the pointers only; nothing is deleted, and user constraints and other entries keep
// their order.
void TSimSubsystem::RemoveGearingConstraints() {
  auto It = ElementLists.find("Constraints");
  if (It == ElementLists.end()) return;
  auto& List = It->second;
  List.erase(std::remove_if(
                 List.begin(), List.end(),
                 [](TSimBasicElement* E) { return dynamic_cast<TSimCutGearing*>(E) != nullptr; }),
             List.end());
}

// Switched-off gearings stay in the list but are not counted. Three meshes, one internal, one
// coupling and one switched off, give {1, 1}.
std::pair<int32_t, int32_t> TSimSubsystem::CountGearingConstraints() {
  std::pair<int32_t, int32_t> N{0, 0};
  auto It = ElementLists.find("Constraints");
  if (It == ElementLists.end()) return N;
  for (TSimBasicElement* E : It->second) {
    auto* C = dynamic_cast<TSimCutGearing*>(E);
    if (C == nullptr || C->Gearing == nullptr || !C->Gearing->Enabled) continue;
    ++(C->Gearing->IsInternalGearing() ? N.first : N.second);
  }
  return N;
}

void TSimSubsystem::BuildElements() {
  if (SimHooks.BuildElements) SimHooks.BuildElements(this);
}

void TSimSubsystem::UpdateKinematics() {
  if (SimHooks.UpdateKinematics) SimHooks.UpdateKinematics(this);
}

// Isubs is passed on by reference, so a value the hook writes reaches the caller; with no hook, x,
// v and Isubs stay untouched.
void TSimSubsystem::AllCalc(bool Stored, double* x, double* v, int32_t& Isubs, double alpha,
                            double alpha2) {
  if (SimHooks.BuiltInAllCalc) SimHooks.BuiltInAllCalc(this, Stored, x, v, Isubs, alpha, alpha2);
}

void TSimSubsystem::JointConstraintGeometry(int32_t k, double* c) {
  if (SimHooks.JointConstraintGeometry) SimHooks.JointConstraintGeometry(this, k, c);
}
