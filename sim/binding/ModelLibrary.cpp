#include "sim/binding/ModelLibrary.h"

#include <cstdlib>
#include <filesystem>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "model/Contacts.h"
#include "model/VXObject.h"
#include "sim/binding/LibraryGuard.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/errors/ErrorCodes.h"

const char* const ModelLibraryFileName = "VxTask.so";

namespace {

bool HasZSurfaceContacts(const TSimSubsystem* S) {
  if (S->ModelObject == nullptr) return false;
  const auto& L = S->ModelObject->CFrcs;
  for (int32_t i = 0; i < L.Count(); ++i)
    if (auto* C = dynamic_cast<TContFrc*>(static_cast<TObject*>(L.Get(i))))
      if (C->Kind == ContactType::ZPoints || C->Kind == ContactType::ZSphere) return true;
  return false;
}

std::string SubsystemModelName(const TSimSubsystem* S) {
  return S->ModelObject != nullptr ? S->ModelObject->GetName() : std::string();
}

}  // namespace

void* GetModelProc(TSimSubsystem* S, const std::string& Name, bool Required, bool& Ok) {
  void* P = S->Library ? S->Library->Proc(Name) : nullptr;
  if (P == nullptr && S->Library && S->Language == 1) P = S->Library->Proc("_" + Name);
  if (P == nullptr && Required) {
    ReportError(RunCodes::MissingExport, Name, ErrorKind::Error);
    Ok = false;
  }
  return P;
}

bool BindModelLibrary(TSimSubsystem* S) {
  S->Entries.fill(nullptr);
  bool Ok = true;
  // The interface version: a library without VXVer speaks 3.0.
  int32_t Version = ModelInterfaceVersion;
  if (auto VXVer = reinterpret_cast<TVXVerProc>(GetModelProc(S, "VXVer", false, Ok)))
    Version = VXVer();
  ModelFileVersion = Version;
  if (Version != ModelInterfaceVersion) {
    const std::string Shown =
        std::to_string(Version / 10) + "." + std::to_string(std::abs(Version % 10));
    LoggedMessageDlg(FormatText(LoadString(786), {SubsystemModelName(S), Shown, "3.0"}), mtError,
                     TMsgDlgButtons{mbOK});
    return false;
  }
  auto Bind = [&](TModelEntry E, bool Required) {
    S->Entries[size_t(E)] = GetModelProc(S, ModelEntryNames[size_t(E)], Required, Ok);
  };
  Bind(meInPzMem, true);
  Bind(meFreePzMem, true);
  Bind(meParCalc, true);
  Bind(meGetIdentifiers, false);
  Bind(meGetParamStructure, false);
  switch (S->ModelForm) {
    case 0:
      Bind(meDBCalc, true);
      Bind(meEqCalc, true);
      Bind(meSMatrCalc, true);
      break;
    case 1:
      Bind(meMassMCalc, true);
      Bind(meRijCalc, true);
      Bind(meSMatrCalc, true);
      // Libraries generated before them answer body by body, or through the
      // routines above, one call each.
      Bind(meArtBodiesCalc, false);
      Bind(meArtBodyCalc, false);
      break;
    case 2:
    case 3:
      Bind(meSMatrCalc, true);
      Bind(meEqCalc, true);
      break;
    default:
      break;
  }
  for (TModelEntry E : {meAllCalc, meAi0Calc, meCoorCalc, meVelaCalc, meVelCalc, meAccaCalc,
                        meAccCalc, meJointPtCalc, meUserCalc})
    Bind(E, true);
  Bind(meEstimationFuncCalc, false);
  Bind(meJForceCalc, true);
  Bind(meSingleJointFrc, false);
  Bind(meExtFrcCalc, true);
  Bind(meCalcBiFrc, true);
  Bind(meDllInitData, true);
  Bind(meSingleAFrcCalc, true);
  // A model with contacts on z-surfaces cannot be evaluated without the
  // library's surface routine.
  Bind(meCalcContFunc, HasZSurfaceContacts(S));
  for (TModelEntry E :
       {meControlPanelMessage, meZGraphicElementFunctions, meTrackStiffness, meTrackProfile})
    Bind(E, false);
  if (!LinearFlag) {
    Bind(meUserConCalc, true);
    Bind(meConstrCalc, true);
  } else {
    Bind(meLmCalc, true);
    Bind(meLinConstr, true);
  }
  Bind(meLinFrcCalc, false);
  Bind(meGet1stOrderODE, false);
  Bind(meGet2ndOrderODE, false);
  return Ok;
}

bool LoadModelLibrary(TSimSubsystem* S, int32_t InstanceCount) {
  const std::filesystem::path File = S->Folder / ModelLibraryFileName;
  std::error_code Ec;
  S->Entries.fill(nullptr);
  S->NoLibrary = !std::filesystem::exists(File, Ec);
  S->InstanceCount = InstanceCount;
  S->PzMemCreated = false;
  if (S->NoLibrary) {
    AddLogLine(FormatText(LoadString(90061), {S->Folder.string()}));
    return true;
  }
  auto Lib = std::make_unique<TDynLib>();
  // The start-up code of the library (static constructors, a run time's
  // initialisation) runs inside the load.
  ForgetFloatControlWarning(File);
  const bool Loaded = Lib->Load(File);
  if (!(ReadFloatControl() == ProgramFloatControl))
    FloatControlChanged(File, LibraryStartupPlace());
  if (!Loaded) {
    // A library that is there but does not load is a fault of the model,
    // not a model without a library.
    // A file cut short is refused before the loader maps it (it would fault
    // on the missing pages); its reason is told in the program's words.
    const TLibraryFileCheck Check = CheckLibraryFile(File);
    const std::string Reason =
        Check.CutShort ? FormatText(LoadString(90089),
                                    {std::to_string(Check.Needed), std::to_string(Check.Size)})
                       : Lib->LastError();
    LoggedMessageDlg(FormatText(LoadString(90062), {File.string(), Reason}), mtError,
                     TMsgDlgButtons{mbOK});
    S->InstanceCount = 0;
    return false;
  }
  S->Library = std::move(Lib);
  S->NoLibrary = false;
  if (!BindModelLibrary(S)) {
    S->Entries.fill(nullptr);
    S->ReleaseLibrary();
    S->NoLibrary = true;
    S->InstanceCount = 0;
    return false;
  }
  if (!LibraryCall(*S, meInPzMem, [&] { S->Entry<TPzMemProc>(meInPzMem)(InstanceCount); })) {
    // No instance data to free: the library is released as it stands.
    S->Entries.fill(nullptr);
    S->ReleaseLibrary();
    S->NoLibrary = true;
    return false;
  }
  S->PzMemCreated = true;
  return true;
}
