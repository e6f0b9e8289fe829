#include "sim/binding/ModelLibrary.h"

#include <cstdlib>
#include <filesystem>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/Contacts.h"
#include "model/EquationFingerprint.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "platform/Text.h"
#include "sim/binding/LibraryGuard.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunVerdict.h"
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

// Texts of the refusal of a library that does not fit its model.
constexpr int32_t TextLibraryDoesNotFit = 90090;
constexpr int32_t TextProfileRow = 90098;
constexpr int32_t TextOldLibraryProfile = 90099;
// Texts of a library whose description changed after its equations were
// generated.
constexpr int32_t TextEquationsNotValidRun = 91443;
constexpr int32_t TextEquationsNotValidView = 91444;
// Texts of a library whose description was changed after it was built
// (the fingerprints differ) or that was built before libraries held one.
constexpr int32_t TextDescriptionChangedRun = 91461;
constexpr int32_t TextDescriptionChangedView = 91462;
constexpr int32_t TextFingerprintsDiffer = 91463;
constexpr int32_t TextNoFingerprint = 91464;

std::string Hex(uint64_t V) {
  static const char* const Digits = "0123456789abcdef";
  std::string R(16, '0');
  for (int i = 15; i >= 0; --i, V >>= 4) R[size_t(i)] = Digits[V & 15];
  return R;
}

// The cells of the parameter array that a library's ParCalc reads: the
// identifiers of the model and of its included (not external) sub-models,
// those named "t" or nothing left out, as the library's source is written.
int32_t LibraryIdentifierCount(const TVXSimpleObject* Model) {
  int32_t n = 0;
  if (Model->Identifiers != nullptr)
    for (int32_t i = 0; i < Model->Identifiers->Count(); ++i) {
      const std::string Name = TrimSpaces(Model->Identifiers->Identifier(i)->Name);
      if (!Name.empty() && Name != "t") ++n;
    }
  for (auto& [Sub, Kind] : Model->SubsystemObjects())
    if (Kind != SubsystemKind::External) n += LibraryIdentifierCount(Sub);
  return n;
}

void RefuseLibrary(const TSimSubsystem* S, const std::string& Item, const std::string& InLibrary,
                   const std::string& InModel) {
  LoggedMessageDlg(FormatText(LoadString(TextLibraryDoesNotFit),
                              {LibraryFileOf(*S).string(), Item, InLibrary, InModel}),
                   mtError, TMsgDlgButtons{mbOK});
}

}  // namespace

bool LibraryFitsModel(TSimSubsystem* S) {
  bool Ok = true;
  auto Info = reinterpret_cast<TVXModelInfoProc>(GetModelProc(S, "VXModelInfo", false, Ok));
  if (Info == nullptr) {
    // A library built before it answered: the mass-matrix profile written
    // beside it is all that tells its model, and it must fit the coordinates
    // of the description.
    if (S->MassProfileRead != 2) return true;
    LoggedMessageDlg(FormatText(LoadString(TextOldLibraryProfile),
                                {LibraryFileOf(*S).string(), (S->Folder / "MassIndx.txt").string(),
                                 std::to_string(S->NCoords)}),
                     mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  auto Ask = [&](TVXModelInfoItem What, int32_t Index) -> int32_t {
    int32_t V = -1;
    try {
      V = Info(What, Index);
    } catch (...) {
      V = -1;
    }
    if (!(ReadFloatControl() == ProgramFloatControl))
      FloatControlChanged(LibraryFileOf(*S), "VXModelInfo");
    return V;
  };
  const TVXSimpleObject* M = S->ModelObject;
  const struct {
    TVXModelInfoItem What;
    int32_t Text;
    int32_t Own;
  } Items[] = {{miCoordinates, 90091, S->NCoords},
               {miBodies, 90092, S->BodyCount},
               {miJoints, 90093, S->JointCount},
               {miIdentifiers, 90094, M != nullptr ? LibraryIdentifierCount(M) : 0},
               {miMethod, 90095, S->ModelForm},
               {miLinear, 90096, S->Linear ? 1 : 0},
               {miModelType, 90097, M != nullptr ? int32_t(M->ObjectType) : 0}};
  for (const auto& I : Items) {
    const int32_t V = Ask(I.What, 0);
    if (V == -1 || V == I.Own) continue;
    RefuseLibrary(S, LoadString(I.Text), std::to_string(V), std::to_string(I.Own));
    return false;
  }
  // The library writes the mass matrix within its profile: every row must
  // lie within the rows the program keeps for the description.
  const int32_t n = S->NCoords;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t Up = Ask(miMassUpper, i), Lo = Ask(miMassLower, i);
    if (Up == -1 && Lo == -1) break;  // a model form without a mass matrix
    const int32_t OwnUp = S->ProfileUpper[size_t(i - 1)], OwnLo = S->ProfileLower[size_t(i - 1)];
    if (1 <= Lo && Lo <= i && i <= Up && Up <= n && OwnLo <= Lo && Up <= OwnUp) continue;
    auto Range = [](int32_t a, int32_t b) { return std::to_string(a) + ".." + std::to_string(b); };
    RefuseLibrary(S, FormatText(LoadString(TextProfileRow), {std::to_string(i)}), Range(Lo, Up),
                  Range(OwnLo, OwnUp));
    return false;
  }
  return true;
}

std::string LibraryDescriptionDiffers(TSimSubsystem* S) {
  if (S->ModelObject == nullptr) return "";
  bool Ok = true;
  auto Info = reinterpret_cast<TVXModelInfoProc>(GetModelProc(S, "VXModelInfo", false, Ok));
  // A library built before it told its model: the fit check has judged it
  // by its mass-matrix profile.
  if (Info == nullptr) return "";
  uint64_t InLibrary = 0;
  for (int32_t k = 1; k <= 4; ++k) {
    int32_t V = -1;
    try {
      V = Info(miFingerprint, k);
    } catch (...) {
      V = -1;
    }
    if (!(ReadFloatControl() == ProgramFloatControl))
      FloatControlChanged(LibraryFileOf(*S), "VXModelInfo");
    if (V < 0 || V > 0xFFFF) return LoadString(TextNoFingerprint);
    InLibrary |= uint64_t(V) << (16 * (k - 1));
  }
  const uint64_t Own = EquationFingerprint(S->ModelObject);
  if (InLibrary == Own) return "";
  return FormatText(LoadString(TextFingerprintsDiffer), {Hex(InLibrary), Hex(Own)});
}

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
  // Nothing more is bound, and nothing called, of a library of another
  // model or of an earlier description of this one.
  if (!LibraryFitsModel(S)) return false;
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
  // A description saved after an edit without new equations (eqn_ok false)
  // no longer matches its library, whatever the counts say: the library
  // would run the physics of the earlier description. The model opens
  // without the library, so that its recordings can be viewed; the window
  // says so, and the run gate refuses every run for it.
  if (S->ModelObject != nullptr && !S->ModelObject->EqnOk) {
    const std::vector<std::string> Args = {S->ModelObject->GetName(), File.string()};
    // An unattended run's log says it here, before anything else of the
    // open may fail for the model without its library.
    const bool Batch = InBatchMode();
    SetRunBar(TRunBarKind::LibraryOlder, S->Folder.string(),
              FormatText(LoadString(TextEquationsNotValidRun), Args), S->Folder.string(), Batch);
    LoggedMessageDlg(
        FormatText(LoadString(Batch ? TextEquationsNotValidRun : TextEquationsNotValidView), Args),
        Batch ? mtError : mtWarning, TMsgDlgButtons{mbOK});
    S->NoLibrary = true;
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
  // A description changed after the build (by hand, by another program)
  // with its counts and profile kept: the library would run the earlier
  // one. Left as a description whose equations are marked not valid.
  if (const std::string Reason = LibraryDescriptionDiffers(S); !Reason.empty()) {
    const std::vector<std::string> Args = {S->ModelObject->GetName(), File.string(), Reason};
    S->Entries.fill(nullptr);
    S->ReleaseLibrary();
    S->NoLibrary = true;
    // An unattended run's log says it here, before anything else of the
    // open may fail for the model without its library.
    const bool Batch = InBatchMode();
    SetRunBar(TRunBarKind::LibraryOlder, S->Folder.string(),
              FormatText(LoadString(TextDescriptionChangedRun), Args), S->Folder.string(), Batch);
    LoggedMessageDlg(
        FormatText(LoadString(Batch ? TextDescriptionChangedRun : TextDescriptionChangedView),
                   Args),
        Batch ? mtError : mtWarning, TMsgDlgButtons{mbOK});
    return true;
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
