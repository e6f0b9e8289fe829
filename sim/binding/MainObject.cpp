#include "sim/binding/MainObject.h"

#include <algorithm>
#include <exception>

#include "elementbase/BasicElement.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/Body.h"
#include "model/Contacts.h"
#include "model/ModelFile.h"
#include "model/ModelTime.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "modellib/CommonData.h"
#include "sim/binding/ContactElements.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/FrictionModels.h"
#include "sim/binding/LibraryGuard.h"
#include "sim/binding/LinearForceElements.h"
#include "sim/binding/ModelLibrary.h"
#include "sim/binding/RunVerdict.h"
#include "sim/binding/SimBodies.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/StateFiles.h"

std::vector<std::unique_ptr<TSimSubsystem>> SimSubsystems;
int32_t SubsystemCount = 0;
namespace {
constexpr int32_t TextTooManyWheels = 10043;
}  // namespace

bool StoredStateFlag = false;
bool DeclarationFlag = false;
bool LinearFlag = false;
bool ConstraintFlag = false;
DllConnRec DllConn{};
UserVarsRec* UserVars = nullptr;
std::array<double, UserVariableCount> UserVariables{};
int32_t WhatDo = 0;
TSimHooks SimHooks;
bool ModelCloseRequested = false;
TMainObject MainObject;

namespace {

// The routine DllConnRec offers for the variable-list callback: the
// simulator has none, so an empty one stands in its place.
extern "C" void NoGetVarsProc() {}
TVXProc GetVarsProcVar = &NoGetVarsProc;

// Set once every library of the open model has had DllInitData: only then
// may the model messages reach them.
bool LibrariesInitialised = false;

// Identifier count of a model object with its included subsystems (an
// external subsystem is a simulation subsystem of its own).
int32_t ParameterCount(const TVXSimpleObject* Object) { return Object->IdentifierCount(); }

}  // namespace

TMainObject::~TMainObject() {
  // Program end: the libraries are released while the process still holds
  // everything they may call back into. The globals may be gone by now.
  ReleaseModel();
}

void TMainObject::AddExternalSubsystems(TVXSimpleObject* Object) {
  for (auto& [Sub, Kind] : Object->SubsystemObjects()) {
    if (Kind == SubsystemKind::External) {
      Sub->SetLibraryNumber(int32_t(SimSubsystems.size()));
      SimSubsystems.push_back(std::make_unique<TSimSubsystem>(Sub));
    }
    AddExternalSubsystems(Sub);
  }
}

bool TMainObject::AssignLibraries(bool GivenModel) {
  const int32_t n = SubsystemCount;
  CopyNumbers.assign(size_t(n), 1);
  bool Result = LoadModelLibrary(SimSubsystems[1].get(), 1);
  // Subsystems on the same folder share one library: the first loads it,
  // the others get copy numbers 2, 3, ... and its entry slots. Folders are
  // compared as canonical paths, exactly.
  auto Key = [](const TSimSubsystem* S) -> std::filesystem::path {
    auto* M = dynamic_cast<const TMBSSubsystem*>(S->ModelObject);
    if (M == nullptr || M->FolderName.empty()) return {};
    std::error_code Ec;
    std::filesystem::path P = std::filesystem::weakly_canonical(S->Folder, Ec);
    return Ec ? S->Folder.lexically_normal() : P;
  };
  std::vector<std::filesystem::path> Keys(size_t(n) + 1);
  for (int32_t i = 2; i <= n; ++i) Keys[size_t(i)] = Key(SimSubsystems[size_t(i)].get());
  for (int32_t i = 2; i <= n; ++i) {
    if (Keys[size_t(i)].empty()) continue;
    bool Handled = false;
    for (int32_t j = 2; j < i && !Handled; ++j) Handled = Keys[size_t(j)] == Keys[size_t(i)];
    if (Handled) continue;
    std::vector<int32_t> Sharing;
    for (int32_t k = i + 1; k <= n; ++k)
      if (Keys[size_t(k)] == Keys[size_t(i)]) Sharing.push_back(k);
    CopyNumbers[size_t(i - 1)] = 1;
    for (size_t c = 0; c < Sharing.size(); ++c)
      CopyNumbers[size_t(Sharing[c] - 1)] = int32_t(c) + 2;
    TSimSubsystem* S = SimSubsystems[size_t(i)].get();
    if (GivenModel) {
      S->NoLibrary = true;
    } else if (!LoadModelLibrary(S, int32_t(Sharing.size()) + 1)) {
      Result = false;
    }
    for (int32_t k : Sharing) {
      SimSubsystems[size_t(k)]->Entries = S->Entries;
      SimSubsystems[size_t(k)]->NoLibrary = S->NoLibrary;
    }
  }
  return Result;
}

void TMainObject::AllocBodyArrays() {
  const int32_t n = SubsystemCount;
  for (TBodyArray& A : BodyArrays) {
    A.Blocks.assign(size_t(n), {});
    A.Table.assign(size_t(n), nullptr);
  }
  for (int32_t i = 1; i <= n; ++i) {
    const TSimSubsystem& S = *SimSubsystems[size_t(i)];
    const size_t nb = size_t(std::max(S.BodyCount, 0));
    const size_t nf = size_t(std::max(S.TreeQuaternionCount, 0));
    const size_t Sizes[7] = {nb * 3, nb * 3, nf * 9, nf * 3, nb, nb * 3, nb * 9};
    for (size_t k = 0; k < 7; ++k) {
      BodyArrays[k].Blocks[size_t(i - 1)].assign(Sizes[k], 0.0);
      BodyArrays[k].Table[size_t(i - 1)] = BodyArrays[k].Blocks[size_t(i - 1)].data();
    }
  }
}

void TMainObject::FreeBodyArrays() {
  for (TBodyArray& A : BodyArrays) {
    A.Blocks.clear();
    A.Table.clear();
  }
}

void TMainObject::FillParameterArray(TVXSimpleObject* Object, int32_t& Counter, int32_t Isubs) {
  std::vector<double>& P = Parameters[size_t(Isubs - 1)];
  if (Object->Identifiers) {
    for (int32_t k = 0; k < Object->Identifiers->Count(); ++k) {
      const double V = Object->Identifiers->Identifier(k)->GetValue();
      if (size_t(Counter) < P.size()) P[size_t(Counter)] = V;
      ++Counter;
    }
  }
  for (auto& [Sub, Kind] : Object->SubsystemObjects())
    if (Kind != SubsystemKind::External) FillParameterArray(Sub, Counter, Isubs);
}

bool TMainObject::LoadModel(TVXSimpleObject* Given) {
  if (Given != nullptr) {
    if (FModel.get() != Given) {
      CloseModel();
      FModel.reset(Given);
    }
  } else {
    CloseModel();
    FModel = std::make_unique<TVXSimpleObject>(nullptr);
    if (!::LoadModel(FModel.get(), std::filesystem::path(ModelsFolder) / CurrentModelName))
      return false;
    if (!FModel->NoLinearExternalSubsystem()) {
      ReportError(RunCodes::LinearExternalSubsystem, FModel->GetName(), ErrorKind::Error);
      return false;
    }
  }
  ModelName = FModel->GetName();
  IsRailwayModel = FModel->ObjectType == 1;
  if (IsRailwayModel) {
    // The railway record of the model library has room for MaxRailWheels
    // wheelsets in a fixed layout: more would overrun it.
    int32_t Wheels = 0;
    for (auto& [Sub, Kind] : FModel->SubsystemObjects())
      if (Kind == SubsystemKind::Wheelset) ++Wheels;
    if (Wheels > MaxRailWheels) {
      LoggedMessageDlg(FormatText(LoadString(TextTooManyWheels),
                                  {std::to_string(Wheels), std::to_string(MaxRailWheels)}),
                       mtError, TMsgDlgButtons{mbOK});
      IsRailwayModel = false;
      return false;
    }
    RailwayRecord.assign(RailwayRecordSize, 0);
  }
  LinearFlag = FModel->EqType == 1;

  SimSubsystems.clear();
  SimSubsystems.push_back(nullptr);  // entry 0 stays empty
  FModel->SetLibraryNumber(1);
  SimSubsystems.push_back(std::make_unique<TSimSubsystem>(FModel.get()));
  AddExternalSubsystems(FModel.get());
  SubsystemCount = int32_t(SimSubsystems.size()) - 1;
  for (int32_t i = 1; i <= SubsystemCount; ++i) {
    SimSubsystems[size_t(i)]->SetSubsystemNumber(i);
    SimSubsystems[size_t(i)]->OwnerSubsystem = i;
  }

  AllocBodyArrays();
  const bool Result = AssignLibraries(Given != nullptr);
  for (int32_t i = 1; i <= SubsystemCount; ++i)
    SimSubsystems[size_t(i)]->ModelObject->SetSimIndex(i);
  CoordCounts.assign(size_t(SubsystemCount), 0);
  StateLengths.assign(size_t(SubsystemCount), 0);
  AdditionalVarCounts.assign(size_t(SubsystemCount), 0);
  if (!Result) return false;

  for (int32_t i = 1; i <= SubsystemCount; ++i) {
    TSimSubsystem* S = SimSubsystems[size_t(i)].get();
    if (SimHooks.CreateBodies) SimHooks.CreateBodies(S);
    S->UpdateKinematics();
    if (SimHooks.BuildBodyCoordinateLists) SimHooks.BuildBodyCoordinateLists(S);
  }
  return true;
}

void TMainObject::InitModelLibraries() {
  const int32_t n = SubsystemCount;
  DllConn = DllConnRec{};
  DllConn.SIndx = CopyNumbers.data();
  DllConn.NSubsys = n;
  DllConn.bForce = reinterpret_cast<TBodyVec3Table>(BodyArrays[baForce].Table.data());
  DllConn.bMoment = reinterpret_cast<TBodyVec3Table>(BodyArrays[baMoment].Table.data());
  DllConn.bQuaternion =
      reinterpret_cast<TBodyMatr3Table>(BodyArrays[baQuaternionMatrix].Table.data());
  DllConn.eQuaternion =
      reinterpret_cast<TBodyVec3Table>(BodyArrays[baQuaternionVector].Table.data());
  DllConn.mass = reinterpret_cast<TBodyScalarTable>(BodyArrays[baMass].Table.data());
  DllConn.rcenter = reinterpret_cast<TBodyVec3Table>(BodyArrays[baCenter].Table.data());
  DllConn.tinertia = reinterpret_cast<TBodyMatr3Table>(BodyArrays[baInertia].Table.data());
  DllConn.PArr = ParameterPointers.data();
  DllConn.FrcJCalc_ = UserVariables.data();
  FUserVars = std::make_unique<UserVarsRec>();  // every field zero
  UserVars = FUserVars.get();
  DllConn.UVarsPtr = UserVars;
  DllConn.CommonDataSource = &CommonData;
  DllConn.GetVarsProcPtr = &GetVarsProcVar;
  DllConn.__NAV = AdditionalVarCounts.data();
  DllConn.RwDllPar = IsRailwayModel ? RailwayRecord.data() : nullptr;
  // A library that failed here has not taken the record: nothing more is
  // asked of any library, not even the close message.
  for (int32_t i = 1; i <= n; ++i)
    if (!CallDllInitData(i, &DllConn)) return;
  LibrariesInitialised = true;
}

void TMainObject::InitWorkArrays() {
  for (auto& W : WorkVectors) W.clear();
  for (int32_t i = 1; i <= SubsystemCount; ++i) SimSubsystems[size_t(i)]->AllocState();
  for (int32_t i = 1; i <= SubsystemCount; ++i) {
    const TSimSubsystem& S = *SimSubsystems[size_t(i)];
    CoordCounts[size_t(i - 1)] = S.NCoords;
    StateLengths[size_t(i - 1)] = S.NState;
    AdditionalVarCounts[size_t(i - 1)] = S.AdditionalVarCount();
  }
  if (SimHooks.InitTrees) SimHooks.InitTrees();
  int32_t Largest = 0;
  for (int32_t i = 1; i <= SubsystemCount; ++i)
    Largest = std::max(Largest, SimSubsystems[size_t(i)]->NCoords);
  for (auto& W : WorkVectors) W.assign(size_t(Largest), 0.0);
}

void TMainObject::CallRunHooks() {
  for (int32_t i = 1; i <= SubsystemCount; ++i) SimSubsystems[size_t(i)]->RunHook();
}

void TMainObject::UpdateForceOutputs(bool Kinematics) {
  const bool Pass = !LinearFlag && SimHooks.CalcTreeStates;
  OutputKinematicsOwed = Pass && !Kinematics;
  if (Kinematics && Pass) SimHooks.CalcTreeStates();
  for (int32_t i = 1; i <= SubsystemCount; ++i) SimSubsystems[size_t(i)]->UpdateForceOutputs();
}

void TMainObject::EnsureOutputKinematics() {
  if (OutputKinematicsOwed) UpdateForceOutputs(true);
}

int32_t TMainObject::TotalCoordinates() const {
  int32_t Sum = 0;
  for (int32_t L : StateLengths) Sum += L;
  return Sum;
}

void TMainObject::PrepareSubsystems() {
  try {
    // The placements of the sub-models and the joints' starting transforms
    // follow the identifiers as they stand now: a subsystem's frame is taken
    // from its model object's placement below.
    if (FModel) {
      FModel->Refresh();
      FModel->UpdateJointTransforms(nullptr);
    }
    for (int32_t i = 1; i <= SubsystemCount; ++i) SimSubsystems[size_t(i)]->Prepare();
    if (LinearFlag && SimHooks.BuildLinearData) SimHooks.BuildLinearData();
  } catch (const std::exception& E) {
    LoggedMessageDlg(LoadString(460) + ": " + E.what(), mtError, TMsgDlgButtons{mbOK});
  }
}

void TMainObject::UpdateSubsystems() {
  for (int32_t i = 1; i <= SubsystemCount; ++i) SimSubsystems[size_t(i)]->UpdateKinematics();
}

void TMainObject::ResetSubsystems(bool RecomputeZero) {
  for (int32_t i = 1; i <= SubsystemCount; ++i) SimSubsystems[size_t(i)]->Reset(RecomputeZero);
  ResetExtraObjects();
  // The pass works on the whole model; it runs once per tree.
  if (RecomputeZero)
    for (size_t k = 0; k < std::max<size_t>(TreeList.size(), 1); ++k) CalcZeroConfiguration();
}

void TMainObject::CalcZeroConfiguration() {
  if (UserVars == nullptr) return;
  // The bodies at zero coordinates: a kinematics pass of every tree.
  auto Kinematics = [] {
    const UserVarsRec Saved = *UserVars;
    const bool SavedStored = StoredStateFlag;
    for (int32_t k = 1; k <= int32_t(TreeList.size()); ++k) {
      *UserVars = UserVarsRec{};
      UserVars->KinemCalculation = 1;
      CalcTreeRightHandSides(false, k);
    }
    *UserVars = Saved;
    StoredStateFlag = SavedStored;
  };
  std::vector<std::vector<double>> Kept(size_t(SubsystemCount) + 1);
  for (int32_t i = 1; i <= SubsystemCount; ++i) {
    TSimSubsystem& S = *SimSubsystems[size_t(i)];
    Kept[size_t(i)] = S.Coords;
    std::fill(S.Coords.begin(), S.Coords.end(), 0.0);
    S.UpdateKinematics();
  }
  Kinematics();
  for (int32_t i = 1; i <= SubsystemCount; ++i) {
    TSimSubsystem& S = *SimSubsystems[size_t(i)];
    for (size_t b = 1; b < S.Bodies.size(); ++b) {
      TSimRigidBody& B = *S.Bodies[b];
      B.ZeroPosition = B.Position();
      B.ZeroOrientation = B.Orientation();
    }
    // Close contacts take their plane from the bodies as they stand here.
    if (auto It = S.ElementLists.find(PointContactList); It != S.ElementLists.end())
      for (TSimBasicElement* E : It->second)
        if (auto* P = dynamic_cast<TSimContPlanePoint*>(E);
            P != nullptr && P->Geometry != nullptr && P->Geometry->CloseContact)
          P->UpdatePlane();
    // Springs and linear forces that place their second point themselves
    // place it here, where the neutral point lies at zero coordinates.
    if (auto It = S.ElementLists.find(SpringList); It != S.ElementLists.end())
      for (TSimBasicElement* E : It->second)
        if (auto* F = dynamic_cast<TSimSpring*>(E); F != nullptr && F->Autodetection)
          F->PlaceSecondPoint();
    if (auto It = S.ElementLists.find(LinearForceList); It != S.ElementLists.end())
      for (TSimBasicElement* E : It->second)
        if (auto* F = dynamic_cast<TSimLFrc*>(E); F != nullptr && F->Autodetection)
          F->PlaceSecondPoint();
  }
  for (int32_t i = 1; i <= SubsystemCount; ++i) {
    TSimSubsystem& S = *SimSubsystems[size_t(i)];
    // Back into the same storage: the run holds pointers to it.
    std::copy(Kept[size_t(i)].begin(), Kept[size_t(i)].end(), S.Coords.begin());
    S.UpdateKinematics();
  }
  Kinematics();
}

int32_t TMainObject::SendUserMessage(int32_t Message) {
  // Every subsystem in turn gets the same answer variable: the answer left
  // after the last one counts. Message -10 comes before any state exists.
  WhatDo = 0;
  for (int32_t i = 1; i <= SubsystemCount; ++i) {
    TSimSubsystem& S = *SimSubsystems[size_t(i)];
    const bool NoState = Message == -10 || S.Coords.empty();
    CallUserCalc(NoState ? nullptr : S.Coords.data(), NoState ? nullptr : S.Velocities.data(),
                 nullptr, i, Message, WhatDo);
  }
  return WhatDo;
}

bool TMainObject::OpenModelFolder(const std::filesystem::path& Folder) {
  std::error_code Ec;
  std::filesystem::path F = std::filesystem::absolute(Folder, Ec).lexically_normal();
  if (!F.has_filename()) F = F.parent_path();
  ModelsFolder = F.parent_path().string();
  CurrentModelName = F.filename().string();
  return OpenModel(nullptr, false);
}

bool TMainObject::ReadChcFile(const std::filesystem::path& File) {
  if (!FModel) return false;
  std::vector<int32_t> Flags;
  try {
    if (ReadByteFlagsFile(File, Flags) != 1) return false;
  } catch (const std::exception&) {
    return false;
  }
  const int32_t Count = FModel->ElementCount(ElementKind::ContactForces, true);
  if (int64_t(Flags.size()) != Count) return false;
  for (int32_t i = 0; i < Count; ++i)
    if (auto* C =
            dynamic_cast<TContFrc*>(FModel->ElementByIndex(i, ElementKind::ContactForces, true)))
      C->SwitchedOn = Flags[size_t(i)] == 1 ? 1 : 0;
  return true;
}

namespace {

// The text of a model opened in the window whose subsystem without a
// library holds elements that only the library computes.
constexpr int32_t TextNeedsLibraryView = 91466;

}  // namespace

// A subsystem without a library is computed by the built-in objects; where
// they leave out elements of its equations (logged one by one when the
// elements were built), its motion would be another model's. The window
// says so when it opens the model (Warn); a run is refused by the run gate
// (RunMayStart), which reads the same lists.
bool TMainObject::ModelComputableWithoutLibraries(bool Warn) {
  bool Computable = true;
  for (int32_t i = 1; i <= SubsystemCount && size_t(i) < SimSubsystems.size(); ++i) {
    const TSimSubsystem& S = *SimSubsystems[size_t(i)];
    if (!S.NoLibrary || S.LeftOut.empty()) continue;
    Computable = false;
    std::string Items;
    for (const std::string& E : S.LeftOut) Items += (Items.empty() ? "" : ", ") + E;
    const std::vector<std::string> Args = {S.ModelObject != nullptr ? S.ModelObject->GetName() : "",
                                           S.Folder.string(), Items};
    if (Warn && !InBatchMode())
      LoggedMessageDlg(FormatText(LoadString(TextNeedsLibraryView), Args), mtWarning,
                       TMsgDlgButtons{mbOK});
  }
  return Computable;
}

bool TMainObject::OpenModel(TVXSimpleObject* Given, bool RestoreSession) {
  // The file dialogs of a newly opened model start in its own folder, not
  // in a folder chosen for the model before.
  DialogFolder.clear();
  try {
    // A library that fails during the open ends it (text 845 below).
    TLibraryOpenScope LibraryScope;
    // The reasons a model may not run are found anew for this model.
    ClearRunBars();
    // A model opens at its start: the time an earlier run left behind must not
    // reach the first evaluations of this one.
    ModelTime = 0;
    if (!LoadModel(Given)) {
      ThrowPendingLibraryFault();
      CloseModel();
      return false;
    }
    if (Given == nullptr && SimHooks.ModelStateChanged) SimHooks.ModelStateChanged(true);
    // Parameter arrays: the identifier values of every subsystem.
    const int32_t n = SubsystemCount;
    Parameters.assign(size_t(n), {});
    ParameterPointers.assign(size_t(n), nullptr);
    for (int32_t i = 1; i <= n; ++i) {
      TVXSimpleObject* M = SimSubsystems[size_t(i)]->ModelObject;
      Parameters[size_t(i - 1)].assign(size_t(ParameterCount(M)), 0.0);
      Parameters[size_t(i - 1)].reserve(1);  // a valid address even without identifiers
      int32_t Counter = 0;
      FillParameterArray(M, Counter, i);
      ParameterPointers[size_t(i - 1)] = Parameters[size_t(i - 1)].data();
    }
    for (int32_t i = 1; i <= n; ++i) SimSubsystems[size_t(i)]->BuildElements();
    ModelComputableWithoutLibraries(true);
    if (SimHooks.BuildTrees) SimHooks.BuildTrees();
    InitModelLibraries();
    ThrowPendingLibraryFault();
    if (Base0 != nullptr) Base0->SetOwner(FModel.get());
    // Message -10: the model may declare additional variables and user
    // constraints.
    DeclarationFlag = true;
    SendUserMessage(-10);
    DeclarationFlag = false;
    ThrowPendingLibraryFault();
    InitWorkArrays();
    for (int32_t i = 1; i <= n; ++i) CallParCalc(i, ParameterPointers[size_t(i - 1)], ModelTime);
    ThrowPendingLibraryFault();
    if (SimSubsystems[1]->ModelForm == 1 && SimHooks.SetupArticulated) SimHooks.SetupArticulated();
    SendUserMessage(1);
    ThrowPendingLibraryFault();
    if (SimHooks.SetIntegrationDefaults)
      SimHooks.SetIntegrationDefaults(
          LinearFlag, FModel->ElementCount(ElementKind::ContactForces, false) > 0, ModelName);
    if (SimHooks.WriteInitialState)
      SimHooks.WriteInitialState(std::filesystem::path(FModel->Dir) / FModel->GetName() /
                                 "input.xv");
    PrepareSubsystems();
    ThrowPendingLibraryFault();
    UserVars->KinemCalculation = 1;
    for (int32_t i = 1; i <= n; ++i) CallParCalc(i, ParameterPointers[size_t(i - 1)], ModelTime);
    ThrowPendingLibraryFault();
    if (SimHooks.CalcTreeRightHandSides) SimHooks.CalcTreeRightHandSides();
    ThrowPendingLibraryFault();
    if (IsRailwayModel && SimHooks.CreateRailWheels) SimHooks.CreateRailWheels();
    if (Given == nullptr && SimHooks.FinishOpen) SimHooks.FinishOpen(RestoreSession);
    return true;
  } catch (...) {
    const std::string What = CurrentExceptionText();
    CloseModel();
    LoggedMessageDlg(LoadString(845) + ": " + What, mtError, TMsgDlgButtons{mbOK});
    return false;
  }
}

void TMainObject::FreeModelData() {
  if (SubsystemCount > 0 && SimSubsystems.size() > 1 && SimSubsystems[1] &&
      SimSubsystems[1]->ModelForm == 1 && SimHooks.FreeArticulated)
    SimHooks.FreeArticulated();
  Parameters.clear();
  ParameterPointers.clear();
  FreeBodyArrays();
  if (LinearFlag && SimHooks.FreeLinearData) SimHooks.FreeLinearData();
  // The next model gets a vehicle and a track of its own, not this one's
  // configuration.
  if (IsRailwayModel && SimHooks.FreeRailway) SimHooks.FreeRailway();
  RailwayRecord.clear();
  IsRailwayModel = false;
  CopyNumbers.clear();
  CoordCounts.clear();
  StateLengths.clear();
  FUserVars.reset();
  UserVars = nullptr;
  DllConn = DllConnRec{};
  ConstraintFlag = false;
}

void TMainObject::CloseModel() {
  DialogFolder.clear();
  ReleaseModel();
}

std::string TMainObject::ElementFullName(const TBasicElement* Element) const {
  return FModel != nullptr && Element != nullptr ? FModel->FullName(Element, false) : std::string();
}

void TMainObject::ReleaseModel() {
  ClearRunBars();
  OutputKinematicsOwed = false;
  LawNames.clear();
  const bool WasOpen = FModel != nullptr;
  if (WasOpen && LibrariesInitialised) SendUserMessage(150);
  LibrariesInitialised = false;
  if (WasOpen && SimHooks.ClearTrees) SimHooks.ClearTrees();
  FreeModelData();
  // Each subsystem that holds a library calls FreePzMem and releases it.
  for (auto& S : SimSubsystems) S.reset();
  SimSubsystems.clear();
  SubsystemCount = 0;
  FModel.reset();
  if (WasOpen && SimHooks.ModelStateChanged) SimHooks.ModelStateChanged(false);
  if (Base0 != nullptr && WasOpen) Base0->SetOwner(nullptr);
  AdditionalVarCounts.clear();
  for (auto& W : WorkVectors) W.clear();
  LinearFlag = false;
  StoredStateFlag = false;
  DeclarationFlag = false;
  UserVectors.clear();
  ClearExtraObjects();
}
