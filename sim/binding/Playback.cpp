#include "sim/binding/Playback.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "elementbase/MessageLog.h"
#include "foundation/KeyPolling.h"
#include "foundation/LangTable.h"
#include "model/ModelTime.h"
#include "platform/Messages.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/StateFiles.h"
#include "sim/solvers/XvaRecording.h"

TXvaReplayOutput XvaReplayOutput;

namespace {

constexpr int32_t CodeReadError = 39;
constexpr int32_t CodeNotRecording = 40;
constexpr int32_t CodeNotOpened = 41;
constexpr int32_t CodeNoState = 56;
constexpr int32_t TextEndOfRecording = 199;

int32_t TreeCount() { return int32_t(TreeList.size()); }

// The right-hand sides of every tree with the given pass flags of UserVars.
void EvaluateTrees(bool UseStored, int32_t Kinematics, int32_t Forces) {
  if (UserVars == nullptr) return;
  for (int32_t k = 1; k <= TreeCount(); ++k) {
    *UserVars = UserVarsRec{};
    UserVars->KinemCalculation = Kinematics;
    UserVars->ForcesCalculation = Forces;
    CalcTreeRightHandSides(UseStored, k);
  }
  *UserVars = UserVarsRec{};
}

// The model's outputs at the frame the reader left in the stored state,
// with the cut joints' reactions of its block 3.
void ShowFrame(const std::vector<double>& Reactions) {
  TakeReactionValues(Reactions);
  if (UserVars != nullptr) {
    for (int32_t k = 1; k <= TreeCount(); ++k) {
      ClearTreeForces(k);
      *UserVars = UserVarsRec{};
      UserVars->KinemCalculation = 1;
      CalcTreeRightHandSides(true, k);
    }
    for (int32_t k = 1; k <= TreeCount(); ++k) {
      CalcTreeForces(k, 0);
      *UserVars = UserVarsRec{};
      UserVars->ForcesCalculation = 1;
      CalcTreeRightHandSides(true, k);
    }
    *UserVars = UserVarsRec{};
  }
  for (int32_t k = 1; k <= TreeCount(); ++k) AfterTreeStep(k);
  MainObject.CallRunHooks();
  CalcTreeStates();
  if (RunState.Reactions) MainObject.CalcReactions();
}

}  // namespace

std::string XvaReplayPath;

int32_t PlayXvaFile(const std::string& Path, bool NoEndPause) {
  TSimRun Run;
  BuildSimRun(Run);
  const TXvaFrameModel& M = Run.Frame;

  // The checks that refuse the file come before anything changes.
  std::ifstream In(Path, std::ios::binary);
  if (!In) {
    ReportError(CodeNotOpened, Path, ErrorKind::Error);
    return CodeNotOpened;
  }
  char Marker[4] = {};
  if (!In.read(Marker, 4) || std::memcmp(Marker, XvaMarker, 4) != 0) {
    ReportError(CodeNotRecording, Path, ErrorKind::Error);
    return CodeNotRecording;
  }
  int32_t b = 0;
  for (const auto& m : M.Members) b += std::max(m.N, 0);
  if (b == 0) {
    ReportError(CodeNoState, "", ErrorKind::Error);
    return CodeNoState;
  }
  const int64_t L = XvaFrameLength(M);
  std::error_code ec;
  const auto Bytes = std::filesystem::file_size(Path, ec);
  const int64_t Records = ec ? 0 : int64_t(Bytes / 4);
  if (ec || Bytes % 4 != 0 || Records < 1 + L || (Records - 1) % L != 0) {
    ReportError(CodeReadError, Path, ErrorKind::Error);
    return CodeReadError;
  }
  const int32_t FrameCount = int32_t((Records - 1) / L);
  XvaReplayPath = Path;
  if (!RunStart(RunModeFull, true)) {
    XvaReplayPath.clear();
    return RunCodeStopped;
  }

  SaveStateRow(1, Run.Model.States);
  XvaReplaying = true;
  const double SavedModelTime = ModelTime;
  RunState.t = ModelTime = 0;
  EvaluateTrees(false, 1, 0);
  EvaluateTrees(false, 0, 0);
  MainObject.SendUserMessage(60);
  MainObject.SendUserMessage(61);

  const double SavedEndTime = IntegrationSettings.EndTime;
  int32_t Code = 0;
  int32_t RecordCount = 0;
  double t = 0;
  In.seekg(std::streamoff(4 + 4 * (int64_t(FrameCount) - 1) * L));
  if (ReadXvaFrame(In, M, t, RecordCount, Path) != 0) {
    Code = CodeReadError;
  } else {
    IntegrationSettings.EndTime = t;
    RunState.NextOutputTime = 0;
    RunState.t = 0;
    MainObject.ResetSubsystems(true);
    In.seekg(4);
    int32_t Read = 0;
    while (Read < FrameCount) {
      // A group of frames, the last of them shown; a group cut short by the
      // end of the file shows its last frame too.
      const int32_t Group = std::max<int32_t>(1, XvaReplayInterval);
      for (int32_t g = 0; g < Group && Read < FrameCount; ++g) {
        if (ReadXvaFrame(In, M, t, RecordCount, Path) != 0) {
          Code = CodeReadError;
          break;
        }
        ++Read;
      }
      if (Code != 0) break;
      // The frame is shown at its own time: what the model evaluates at it
      // (time functions, expression laws, a railway vehicle's place on its
      // track) reads the model time.
      RunState.t = ModelTime = t;
      ShowFrame(Run.ReactionValues);
      // A key (Esc, space or any other) or the pause request opens the
      // replay's pause window; keys are not read in unattended runs.
      ProcessMessages();
      const bool key = !SilentMessageBoxes() && !InBatchMode() && KeyPressed();
      if (key || RunState.Pause) {
        FlushKeys();
        RunState.Pause = false;
        if (!XvaPauseWindow(false)) break;
      }
      MainObject.SendUserMessage(160);
      if (XvaReplayOutput) XvaReplayOutput(t, Read, FrameCount);
      try {
        RunOutput(t);
      } catch (...) {
        ReportError(RunCodeException, "", ErrorKind::Error);
        Code = RunCodeException;
        break;
      }
      RunState.NextOutputTime += IntegrationSettings.OutputStep;
      if (Read == FrameCount && !NoEndPause) {
        LoggedMessageDlg(LoadString(TextEndOfRecording), mtInformation, TMsgDlgButtons{mbOK});
        XvaPauseWindow(true);
      }
    }
  }
  In.close();

  // Back to the state before the replay.
  RunState.t = 0;
  ModelTime = SavedModelTime;
  MainObject.SendUserMessage(70);
  RestoreStateRow(1, true, Run.Model.States);
  EvaluateTrees(false, 1, 0);
  EvaluateTrees(false, 0, 0);
  for (int32_t s = 1; s <= SubsystemCount; ++s) SimSubsystems[size_t(s)]->UpdateKinematics();
  XvaReplaying = false;
  MainObject.ResetSubsystems(false);
  RunState.NextOutputTime = 0;
  IntegrationSettings.EndTime = SavedEndTime;
  const int32_t Observed = RunEnd(Code);
  XvaReplayPath.clear();
  return Code != 0 ? Code : Observed;
}
