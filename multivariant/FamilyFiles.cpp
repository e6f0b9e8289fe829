// The files of a family against the open model: opening the family's model
// and the checks that write a changed setting into the family's files,
// asking whether the computed results are still valid.
#include <algorithm>
#include <functional>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "multivariant/MultiVariantProject.h"
#include "railway/RailwayConfig.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Playback.h"
#include "sim/binding/SimRun.h"
#include "sim/shell/ModelSession.h"
#include "sim/shell/SessionConfig.h"
#include "sim/shell/ShellState.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/StateFiles.h"
#include "sim/solvers/XvFile.h"
#include "sim/varmodel/VariableLists.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextParametersChanged = 20387;
constexpr int32_t TextInitialChanged = 20388;
constexpr int32_t TextRailwayChanged = 20389;
constexpr int32_t TextFinishChanged = 20390;
constexpr int32_t TextSessionChanged = 20391;
constexpr int32_t TextVariablesChanged = 20395;

}  // namespace

// Names are compared in lower case, so a folder reached with other capitals still counts as the
// same. A matching folder and name are not enough: without a current model the answer is false and
// OpenFamilyModel opens it.
bool FamilyModelOpen(const TFamily& F) {
  const std::string P = F.Project->ProjectFolder.string();
  return LowerText(ModelRootFolder()) == LowerText(P) &&
         LowerText(ShellModelName()) == LowerText(F.FolderName) && CurrentModel();
}

bool OpenFamilyModel(TFamily& F) {
  if (FamilyModelOpen(F)) return true;
  // The variables are checked only after a fresh opening that succeeded. A model that was already
  // open returns above, without a second check.
  const bool Ok = MainObject.OpenModelFolder(F.FolderPath());
  if (Ok && F.Variables.Count() > 0) {
    F.Variables.SilentCheck = true;
    F.Variables.CheckAll();
  }
  return Ok;
}

namespace {

// The frame of every check (Kind 1..6); WriteCurrent writes the current
// setting to a path, Same compares the temporary copy with the family file.
void CheckFamilyFile(TFamily& F, int32_t Kind, bool Force, bool& Invalidated,
                     const std::string& Ext, int32_t Text, TMsgDlgButtons Buttons,
                     const std::function<bool(const fs::path&)>& WriteCurrent,
                     const std::function<bool()>& Same, const std::function<void()>& OnNo,
                     bool KeepBak) {
  // Cleared first because callers read it after the call, also when nothing differed. It becomes
  // true only by the answer Yes, so a forced write leaves it false.
  Invalidated = false;
  // The current setting goes to a temporary copy first, so the family's own file stays untouched
  // until the comparison and the answer allow the write.
  const fs::path Bak = F.FamilyFile(".bak");
  WriteCurrent(Bak);
  if (!Same()) {
    const int32_t C = F.ResultRoot.ComputedCount();
    // With no computed results, or with Force, the file is written without a question. Otherwise
    // Yes writes and drops the results, Ignore writes and keeps them, and any other answer, a
    // closed dialog included, leaves the family file as it was.
    bool Write = true;
    if (C > 0 && !Force) {
      const int32_t A =
          LoggedMessageDlg(FormatText(LoadString(Text), {F.Name}), mtWarning, Buttons);
      Write = A == mrYes || A == mrIgnore;
      Invalidated = A == mrYes;
    }
    if (Write) {
      WriteCurrent(F.FamilyFile(Ext));
      F.SetModified();
    } else if (OnNo) {
      OnNo();
    }
    // Deleting comes after the write. The nodes are then marked as not computed, so that the tree
    // no longer counts results whose files are gone.
    if (Invalidated && C > 0) {
      F.DeleteAllResults();
      F.ResultRoot.SetComputedRecursive(false);
    }
  }
  // The error code overload keeps a missing file from throwing; .ba1 exists only for the initial
  // conditions, yet it is removed after each kind.
  std::error_code Ec;
  if (!KeepBak) fs::remove(Bak, Ec);
  fs::remove(F.FamilyFile(".ba1"), Ec);
  // Kind counts from 1, the array from 0. The flag is cleared after No as well, so the same
  // difference is not asked about again until something sets the flag or the kind is requested.
  F.Changed[Kind - 1] = false;
}

const TMsgDlgButtons YesNoIgnore{mbYes, mbNo, mbIgnore};

}  // namespace

// The two files are compared by CompareIdentifierFiles and not with FilesEqual as the other kinds
// are. This is also the one check that leaves its .bak in the folder.
void TFamily::UpdateParameterFile(bool Force, bool& Invalidated) {
  CheckFamilyFile(
      *this, 1, Force, Invalidated, ".par", TextParametersChanged, YesNoIgnore,
      [](const fs::path& P) {
        return CurrentModel() && SaveParameterFile(P, *CurrentModel(), true) == 0;
      },
      [this] { return CompareIdentifierFiles(FamilyFile(".bak"), FamilyFile(".par")); }, nullptr,
      true);
}

void TFamily::UpdateInitialConditionFiles(bool Force, bool& Invalidated) {
  // The state into .bak/.xv, the fixations into .ba1/.fix.
  CheckFamilyFile(
      *this, 2, Force, Invalidated, ".xv", TextInitialChanged, YesNoIgnore,
      [this](const fs::path& P) {
        // The frame passes just one path, so its extension tells which partner file belongs to it:
        // .bak goes with .ba1, .xv with .fix. Both pairs must stay in step with the comparison
        // below.
        const bool Temp = P.extension() == ".bak";
        const fs::path Fix = FamilyFile(Temp ? ".ba1" : ".fix");
        const bool A =
            SaveInitialConditions(P.parent_path(), P.filename().string(), OpenModelStates()) == 0;
        // SaveFixFile stands left of && so that the fixations are written even when saving the
        // state failed. A difference in either file alone is enough to raise the question.
        return SaveFixFile(Fix, OpenModelStates()) && A;
      },
      [this] {
        return FilesEqual(FamilyFile(".bak"), FamilyFile(".xv")) &&
               FilesEqual(FamilyFile(".ba1"), FamilyFile(".fix"));
      },
      nullptr, false);
}

void TFamily::UpdateRailwayConfigFile(bool Force, bool& Invalidated) {
  // Needed here because the early return below never reaches the frame, which otherwise clears it.
  Invalidated = false;
  // Only a railway model has a configuration to keep; without one the flag
  // is only cleared.
  if (!IsRailwayModel || !SessionHooks.SaveRailwayConfig) {
    Changed[2] = false;
    return;
  }
  CheckFamilyFile(
      *this, 3, Force, Invalidated, ".rwc", TextRailwayChanged, YesNoIgnore,
      [](const fs::path& P) { return SessionHooks.SaveRailwayConfig(P); },
      [this] { return FilesEqual(FamilyFile(".bak"), FamilyFile(".rwc")); }, nullptr, false);
}

// Builds the list of names without duplicates and marks the family as modified only if the list
// differs from the stored one.
void TFamily::UpdatePostedFiles() {
  if (!IsRailwayModel) return;
  // A server job takes plain file names of the family folder only: a file
  // there is posted by its name, one elsewhere is read where it lies.
  TStrings L;
  std::error_code Ec;
  for (const std::string& D : RailwayDataFiles()) {
    const fs::path P(D);
    const std::string N = P.filename().string();
    // A bare name such as "a.dat" is taken as lying in the family folder. With a folder part,
    // equivalent compares the real folders; on an error, such as a folder that does not exist, it
    // gives false and the file is left out.
    if (!P.has_parent_path() || fs::equivalent(P.parent_path(), FolderPath(), Ec))
      if (std::find(L.begin(), L.end(), N) == L.end()) L.push_back(N);
  }
  if (SameStringSets(PostedFiles, &L)) return;
  PostedFiles = L;
  SetModified();
}

// The source is the family's own FinishConditions and not the open model, so this check also works
// on a family whose model is not open.
void TFamily::UpdateFinishConditionFile(bool Force, bool& Invalidated) {
  CheckFamilyFile(
      *this, 4, Force, Invalidated, ".fin", TextFinishChanged, YesNoIgnore,
      [this](const fs::path& P) { return FinishConditions.SaveToFile(P); },
      [this] { return FilesEqual(FamilyFile(".bak"), FamilyFile(".fin")); }, nullptr, false);
}

void TFamily::UpdateSessionFile(bool Force, bool& Invalidated) {
  CheckFamilyFile(
      *this, 5, Force, Invalidated, ".icf", TextSessionChanged, YesNoIgnore,
      [](const fs::path& P) { return WriteSessionConfig(P); },
      [this] { return FilesEqual(FamilyFile(".bak"), FamilyFile(".icf")); }, nullptr, false);
}

// There is no Ignore here: writing over computed results after a question means deleting them. On
// No, LoadVariables runs, the one refusal that has an action of its own.
void TFamily::UpdateVariableFile(bool Force, bool& Invalidated) {
  CheckFamilyFile(
      *this, 6, Force, Invalidated, ".var", TextVariablesChanged, TMsgDlgButtons{mbYes, mbNo},
      [this](const fs::path& P) { return Variables.SaveToFile(P.string()); },
      [this] { return FilesEqual(FamilyFile(".bak"), FamilyFile(".var")); },
      [this] { LoadVariables(); }, false);
}

// Runs the checks whose flag is set, plus the one named by Kind. With only Changed[0] set and Kind
// 4, checks 1 and 4 run; a Kind outside 1 to 6 runs just the flagged ones.
void TFamily::UpdateChangedFiles(int32_t Kind) {
  bool Invalidated = false, Force = false;
  auto Run = [&](int32_t K, void (TFamily::*Check)(bool, bool&)) {
    if (!Changed[K - 1] && Kind != K) return;
    (this->*Check)(Force, Invalidated);
    // After a Yes the next check that runs writes without asking, since the user has already given
    // up the results.
    Force = Invalidated;
  };
  Run(1, &TFamily::UpdateParameterFile);
  Run(2, &TFamily::UpdateInitialConditionFiles);
  // Tested before Run, because the check clears Changed[2]; a test afterwards would miss the
  // change and leave the posted names stale.
  if (Changed[2] || Kind == 3) {
    Run(3, &TFamily::UpdateRailwayConfigFile);
    UpdatePostedFiles();
  }
  Run(4, &TFamily::UpdateFinishConditionFile);
  Run(5, &TFamily::UpdateSessionFile);
  Run(6, &TFamily::UpdateVariableFile);
}

void TFamily::SaveVariablesAndSession(bool Current) {
  std::error_code Ec;
  if (Variables.Count() > 0 || fs::exists(FamilyFile(".var"), Ec))
    Variables.SaveToFile(FamilyFile(".var").string());
  if (Current && CurrentModel()) WriteSessionConfig(FamilyFile(".icf"));
}

int32_t TFamily::ReplayExperiment(const TResultNode& Leaf, bool ShowEndMessage,
                                  const TVariableList* List) {
  // Extensions are appended to the text of the path, so a dot inside ResultName survives;
  // replace_extension would cut the name there.
  const fs::path B = FolderPath() / Leaf.ResultName;
  std::error_code Ec;
  // The parameters stored with the result are read into the open model before playback, and they
  // stay there afterwards. Without the file the model's present parameters are used.
  if (CurrentModel() && fs::exists(B.string() + ".xvp", Ec)) {
    ReadParameterFile(B.string() + ".xvp", *CurrentModel());
    IdentifiersChanged();
  }
  // List only decides whether variables are recorded. The recorded ones come from the family's
  // .var file, copied beside the result as .tgr.
  const bool Record = List && List->Count() > 0;
  if (Record) {
    SafeCopyFile(FamilyFile(".var"), B.string() + ".tgr");
    if (!LoadBatchVariableList(B.string() + ".tgr")) AutoSaveVariables = false;
  } else {
    AutoSaveVariables = false;
  }
  const int32_t Code = PlayXvaFile(B.string() + ".xva", !ShowEndMessage);
  // Recording is switched off and the program's list emptied again, so that the next replay starts
  // without the variables of this one.
  if (Record) {
    AutoSaveVariables = false;
    if (ProgramVariableList) ProgramVariableList->Clear();
  }
  return Code;
}

void TFamily::ReplayAllExperiments(const std::vector<TResultNode*>& Leaves,
                                   const TVariableList* List) {
  // The return code is not looked at: a failed replay does not stop those after it.
  for (const TResultNode* L : Leaves) ReplayExperiment(*L, false, List);
}
