#include "input/synthesis/SynthesisDriver.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "input/codegen/VXPolyglot.h"
#include "input/model_ext/SynthesisQueries.h"
#include "input/synthesis/CompositeMethod.h"
#include "input/synthesis/ConstraintUnit.h"
#include "input/synthesis/DirectMethod.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/FactorTree.h"
#include "input/synthesis/ForceSynthesis.h"
#include "input/synthesis/LinearisedUnits.h"
#include "input/synthesis/ModelTranslation.h"
#include "input/synthesis/RelativeKinematics.h"
#include "input/synthesis/SeparateBodies.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "input/synthesis/SynthesisWork.h"
#include "model/Joints.h"
#include "model/VXObject.h"
#include "platform/FolderLock.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

ESynthesisError::ESynthesisError(int32_t Id, const std::vector<std::string>& Args)
    : std::runtime_error(FormatText(LoadString(Id), Args)) {}

namespace {

TModelSourceWriter SourceWriter;
TModelSourceCheck SourceCheck;
TSynthesisInspector Inspector;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Texts of a temporary folder that another synthesis holds.
constexpr int32_t TextFolderBusyWaiting = 91440;
constexpr int32_t TextFolderBusyRefused = 91441;
constexpr int32_t TextFolderLockFailed = 91442;

std::string Seconds(std::chrono::milliseconds Wait) {
  return std::to_string((Wait.count() + 999) / 1000);
}

std::string JointName(const JointSRec& J, size_t Index) {
  if (J.Joint != nullptr && SynthesisState.CurrentModel != nullptr)
    return Quoted(SynthesisState.CurrentModel->FullName(J.Joint, false));
  return std::to_string(Index);
}

// Refusals that need only the model object.
void CheckModelParts(const TSyntParam& Param, TVXSimpleObject* Model) {
  if (Model == nullptr) throw ESynthesisError(91236, {});
  if (Param.Method < 0 || Param.Method > 3)
    throw ESynthesisError(91241, {std::to_string(Param.Method)});
  // Separate bodies need a tree without cut joints, external sub-models or
  // special forces: refused before anything is written.
  if (Param.Method == 1)
    if (const std::string Why = ArticulatedRefusal(Model); !Why.empty())
      throw ESynthesisError(91238, {Why});
  // The recursive methods keep no truncation orders for linearised
  // equations: a linear model is synthesised by the direct method.
  if (Model->EqType == 1 && Param.Method != 0) throw ESynthesisError(91239, {});
  if (Param.OutputLanguage > 1)
    throw ESynthesisError(91242, {std::to_string(Param.OutputLanguage)});
}

// Refusals that need the translated joints.
void CheckJoints() {
  const TSynthesisState& S = SynthesisState;
  for (size_t j = 1; j < S.JointSRecs.size(); ++j) {
    const JointSRec& J = S.JointSRecs[j];
    if (J.Joint == nullptr) continue;  // a free cut joint
    // Cut joints close their loops through the constraint step; a rod is
    // always one of them.
    if (J.Kind > 4 && !(J.Kind == 5 && J.Cut))
      throw ESynthesisError(91243, {JointName(J, j), std::to_string(J.Kind)});
  }
}

// The joints to the outside of the model carry no body of the tree: their
// chains are walked here for their forces and their ExtFrc$.dat blocks.
void ExternalJointForces() {
  TSynthesisState& S = SynthesisState;
  for (size_t j = 1; j < S.JointSRecs.size(); ++j) {
    const JointSRec& J = S.JointSRecs[j];
    if (J.Joint == nullptr || !J.External || J.Kind > 3) continue;
    if (std::find(S.BodyJoint.begin(), S.BodyJoint.end(), int32_t(j)) != S.BodyJoint.end())
      continue;  // walked with its body
    TRelativeKinematics K;
    ChainRelativeKinematics(int32_t(j), K, J.Body1, J.Body2, 1);
  }
}

int32_t LastNodeId() {
  const FactorNode* Last = SynthesisState.Engine.FactorTree.LastNode();
  return Last != nullptr ? Last->Id : 0;
}

void Protocol(const std::string& Line) { SynthesisState.ProtocolLines.push_back(Line); }

}  // namespace

void SetModelSourceWriter(TModelSourceWriter Writer) { SourceWriter = std::move(Writer); }
bool ModelSourceWriterInstalled() { return bool(SourceWriter); }
void SetModelSourceCheck(TModelSourceCheck Check) { SourceCheck = std::move(Check); }
void SetSynthesisInspector(TSynthesisInspector I) { Inspector = std::move(I); }

namespace {
bool OutputStarted = false;
}  // namespace

bool SynthesisWroteOutput() { return OutputStarted; }

void FreeSynthesis() {
  SynthesisWork.Clear();
  FreeCompBodySRecs();
  FreeSepBodySRecs();
  ResetSynthesis();
  SynthesisState.CurrentModel = nullptr;
  PolyglotOf(olPascal).Clear();
  PolyglotOf(olCpp).Clear();
}

void LockTempFolder(TFolderLock& Lock, const fs::path& TempRoot) {
  const fs::path Folder = TempRoot / "VxTmp";
  // A link or a file in the folder's place is refused before the lock would
  // follow or trip over it.
  std::error_code Ec;
  const fs::file_status St = fs::symlink_status(Folder, Ec);
  if (fs::is_symlink(St)) throw ESynthesisError(91233, {Folder.string()});
  if (fs::exists(St) && !fs::is_directory(St)) throw ESynthesisError(91234, {Folder.string()});
  std::string Error;
  const TFolderLock::TResult R = Lock.Acquire(
      Folder, FolderLockWait,
      [&](bool Started) {
        if (Started) {
          const std::string Line = FormatText(LoadString(TextFolderBusyWaiting),
                                              {Folder.string(), Seconds(FolderLockWait)});
          Protocol(Line);
        }
        ProcessMessages();
      },
      &Error);
  if (R == TFolderLock::TResult::Busy)
    throw ESynthesisError(
        FormatText(LoadString(TextFolderBusyRefused), {Folder.string(), Seconds(FolderLockWait)}));
  if (R == TFolderLock::TResult::Failed)
    throw ESynthesisError(FormatText(LoadString(TextFolderLockFailed), {Folder.string(), Error}));
}

void CreateTempFolders(const fs::path& TempRoot) {
  TSynthesisWork& W = SynthesisWork;
  W.TempDir = TempRoot / "VxTmp";
  W.MadeFolders.clear();
  for (const fs::path& Folder : {W.TempDir, W.TempDir / "b_", W.TempDir / "d_"}) {
    std::error_code Ec;
    const fs::file_status St = fs::symlink_status(Folder, Ec);
    if (fs::is_symlink(St)) throw ESynthesisError(91233, {Folder.string()});
    if (fs::exists(St)) {
      if (!fs::is_directory(St)) throw ESynthesisError(91234, {Folder.string()});
      continue;
    }
    if (!fs::create_directory(Folder, Ec) || Ec)
      throw ESynthesisError(91235, {Folder.string(), Ec ? ": " + Ec.message() : std::string()});
    W.MadeFolders.push_back(Folder);
  }
}

void MakeTempFileNames() {
  TSynthesisWork& W = SynthesisWork;
  W.BFiles.clear();
  W.DFiles.clear();
  for (int32_t n = 0; n <= SynthesisState.BodyCount; ++n) {
    W.BFiles.push_back(W.TempDir / "b_" / ("B_" + std::to_string(n)));
    W.DFiles.push_back(W.TempDir / "d_" / ("D_" + std::to_string(n)));
  }
}

void RemoveTempFolders() {
  TSynthesisWork& W = SynthesisWork;
  if (W.TempDir.empty()) return;
  std::error_code Ec;
  // fs::remove deletes a link itself, never what it points to.
  for (const fs::path& F : W.BFiles) fs::remove(F, Ec);
  for (const fs::path& F : W.DFiles) fs::remove(F, Ec);
  for (const char* Name : {"bd_rel", "ExtFrc$.dat", "constr", "opt1", "opt2"})
    fs::remove(W.TempDir / Name, Ec);
  // The folders go when they are empty (one kept by a failed run included);
  // a folder holding anything else stays.
  for (const fs::path& Folder : {W.TempDir / "b_", W.TempDir / "d_", W.TempDir})
    if (!fs::is_symlink(Folder, Ec)) fs::remove(Folder, Ec);
  W.MadeFolders.clear();
}

bool SynthesizeEquations(const TSyntParam& Param, TVXSimpleObject* Model,
                         std::vector<std::string>& ProtocolLines) {
  TSynthesisState& S = SynthesisState;
  bool Result = false;
  FreeSynthesis();
  OutputStarted = false;
  S.ProtocolLines = ProtocolLines;
  // The temporary folder of the parent is one run's at a time: syntheses of
  // models side by side (two windows, two batch builds) take turns in it.
  TFolderLock TempLock;
  // The language folder when this run made it: a run that ends before it
  // wrote a source leaves no empty folder behind.
  fs::path MadeLanguageFolder;
  try {
    // Settings and refusals; nothing is written before the translation.
    CheckModelParts(Param, Model);
    S.RewriteControlFile = Param.RewriteControlFile != 0;
    S.OutputLanguage = Param.OutputLanguage;
    S.SynthesisMethod = Param.Method;
    S.CurrentModel = Model;
    S.LinearModel = Model->EqType == 1;
    const fs::path Parent(Param.ModelParentDir);
    const fs::path ModelFolder = Parent / Param.ModelName;
    S.ModelDir = ModelFolder.string() + "/";
    S.TempRoot = Parent.string();
    if (Param.ModelName.empty() || Param.ModelName == "." || Param.ModelName == ".." ||
        Param.ModelName.find_first_of("/\\") != std::string::npos)
      throw ESynthesisError(91230, {Param.ModelName});
    if (!fs::is_directory(ModelFolder)) throw ESynthesisError(91231, {ModelFolder.string()});
    S.KinematicsFactors = S.StoreJointPoints = true;
    S.Engine.ZeroThreshold = Model->Size * 1e-15;
    S.Engine.LinearMode = S.LinearModel;
    if (S.Engine.LinearMode) S.Engine.FactorTree.CollectFactors = false;
    AdditionCount = MultiplicationCount = 0;
    // The names the model defines are checked where they are defined before
    // the translation meets them in the elements' texts, and again with the
    // user routines that the translation registers.
    if (SourceCheck) SourceCheck(Model);
    BuildSyntModel(Model);
    ResetFactorTree();
    CheckJoints();
    if (!SourceWriter) throw ESynthesisError("The library source writer is not installed");
    if (SourceCheck) SourceCheck(Model);

    // Folders and work areas.
    std::error_code Ec;
    const fs::path LanguageFolder = fs::path(S.ModelDir + S.Emitter().Folder);
    if (!fs::is_directory(LanguageFolder)) {
      if (!fs::create_directory(LanguageFolder, Ec))
        throw ESynthesisError(91232, {LanguageFolder.string()});
      MadeLanguageFolder = LanguageFolder;
    }
    LockTempFolder(TempLock, Parent);
    CreateTempFolders(Parent);
    SynthesisWork.Allocate();
    if (S.SynthesisMethod == 2 || S.SynthesisMethod == 3) AllocateCompBodySRecs();
    if (S.SynthesisMethod == 1) AllocateSepBodySRecs();
    const auto Start = std::chrono::steady_clock::now();
    MakeTempFileNames();
    S.BodyDone.assign(size_t(S.BodyCount) + 1, 0);
    S.ProgressCount = 0;

    Protocol("  Kinematics");
    // The body kinematics of the method.
    for (int32_t b = 1; b <= S.BodyCount; ++b) switch (S.SynthesisMethod) {
        case 0:
          BodyKinematicsDirect(b);
          break;
        case 1:
          BodyKinematicsArticulated(b);
          break;
        case 2:
          BodyKinematicsComposite(b);
          break;
        case 3:
          BodyKinematicsMethod3(b);
          break;
      }
    ExternalJointForces();
    ConstraintEquations();
    S.IntermediateCount = S.Engine.FactorTree.NodeCount();
    if (S.IntermediateCount > 0) S.LastKinIntermediate = LastNodeId();

    Protocol("  Forces");
    CollectForcePairs();
    BipolarForceKinematics();
    LinearForceKinematics();
    S.LastIntermediate = 100000000;
    S.ProgressCount = 0;
    switch (S.SynthesisMethod) {
      case 0:
      case 1:
        // Separate bodies take the direct method's force column and mass
        // matrix besides their own body records.
        GeneralizedForces();
        if (!S.Engine.LinearMode) S.Engine.FactorTree.FastProductMode = true;
        for (int32_t i = 1; i <= S.DofCount; ++i)
          PolyCollectFactors(SynthesisWork.SyntForceColumn[size_t(i)]);
        if (S.Engine.FactorTree.NodeCount() > 0) S.LastIntermediate = LastNodeId();
        Protocol("  Mass matrix");
        for (int32_t i = 1; i <= S.DofCount; ++i)
          for (int32_t j = 1; j <= i; ++j)
            PolyCollectFactors(SynthesisWork.SyntMassMatrix[size_t(j)][size_t(i)]);
        break;
      case 2:
        for (auto& Pair : S.ForcePairs) CollectForcePairFactors(*Pair);
        CompositeDynamics();
        break;
      case 3:
        Method3Dynamics();
        // Method 3 builds neither a mass matrix nor a force column: its
        // library would answer zeros. The run ends here, before any source
        // is written, and the old library stays.
        if (Inspector) Inspector();
        throw ESynthesisError(91240, {});
    }
    // The last Euler parameter of a fictitious joint has no partials: its
    // equation becomes the identity.
    for (size_t j = 1; j < S.JointSRecs.size(); ++j) {
      const JointSRec& J = S.JointSRecs[j];
      if (J.Joint == nullptr || J.Kind != 4 || J.Cut || J.CoordCount <= 0) continue;
      const int32_t k = J.CoordOffset + J.CoordCount;
      if (k < 1 || k > S.DofCount) continue;
      Poly& Entry = SynthesisWork.SyntMassMatrix[size_t(k)][size_t(k)];
      PolyFree(Entry);
      Entry = PolyMonomial(0, 0, 1.0);
    }

    Protocol("  OutputFiles");
    OutputStarted = true;
    if (S.Engine.LinearMode) WriteLinearizedUnits();
    SourceWriter(Model);
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Protocol("  GenerationTime: " + GeneralNumberText(Seconds));
    const std::string Counts = std::to_string(S.IntermediateCount) + "\n" +
                               std::to_string(S.ConstraintEquationCount) + "\n0\n";
    std::string Error;
    if (!AtomicWriteFile(ModelFolder / "integer.txt", Counts, &Error))
      throw ESynthesisError(91237, {(ModelFolder / "integer.txt").string(), Error});
    RemoveTempFolders();
    Result = true;
    if (Inspector) Inspector();
    std::vector<std::string> Lines = std::move(S.ProtocolLines);
    FreeSynthesis();
    S.ProtocolLines = std::move(Lines);
    fs::remove(ModelFolder / "VxTask.so", Ec);
    Protocol("  Equations : ok");
    Protocol("");
    Protocol("");
  } catch (const std::exception& E) {
    Result = false;
    // The language folder it made goes when it is still empty (the work
    // folder VxTmp stays for inspection).
    if (!MadeLanguageFolder.empty()) {
      std::error_code Ec;
      if (fs::is_empty(MadeLanguageFolder, Ec) && !Ec) fs::remove(MadeLanguageFolder, Ec);
    }
    LoggedMessageDlg(E.what(), mtError, {mbOK});
    LoggedMessageDlg(LoadString(384), mtError, {mbOK});
    std::vector<std::string> Lines = std::move(S.ProtocolLines);
    FreeSynthesis();
    S.ProtocolLines = std::move(Lines);
  }
  ProtocolLines = std::move(S.ProtocolLines);
  S.ProtocolLines.clear();
  return Result;
}
