#include "sim/solvers/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/KeyPolling.h"
#include "foundation/LangTable.h"
#include "platform/Beep.h"
#include "platform/Messages.h"
#include "platform/VectorState.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/AbmStep.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/LinearModel.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/ParkStep.h"
#include "sim/solvers/PauseHook.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/XvaRecording.h"

TRunRecording RunRecording;

namespace {

constexpr int32_t TextMethodNotBuilt = 397;
constexpr int32_t TextFinishConditionsIgnored = 386;
constexpr int32_t RunCodeEndOfTime = 22;
constexpr int32_t TextLinearNotPrepared = 90440;
constexpr int32_t TextAtTime = 90987;
constexpr int32_t TextFrameValue = 90988;

bool ConstantStepMethod(int32_t Method) {
  return Method == MethodRungeKutta4 || Method == MethodGear2 || Method == MethodGear2Start;
}

int32_t Send(TRunModel& M, int32_t Message) {
  return M.SendRunMessage ? M.SendRunMessage(Message) : 0;
}

void EvaluateRunLoop(TRunModel& M, int32_t k, bool Kinematics) {
  if (M.EvaluateTree) M.EvaluateTree(k, Kinematics);
}

// "at t = ... s: what".
std::string AtTime(double t, const std::string& What) {
  return FormatText(LoadString(TextAtTime), {RunValueText(t), What});
}

// The values of an output point are finite numbers, and those recorded
// fit the results; otherwise the run ends with code 63 naming the first.
bool OutputValuesFinite(TRunModel& M, TXvaRecording* Recording, double t) {
  if (!M.CheckOutputs) return true;
  const std::string What = M.CheckOutputs(Recording != nullptr && Recording->IsOpen(), false);
  if (What.empty()) return true;
  SetRunCodeNotFinite(AtTime(t, What));
  return false;
}

// A step that failed on values that are no longer finite numbers, which
// came from the model's forces or masses or from inputs too large for the
// results, ends the run with code 63 instead, naming where such a value
// first appears. A state that ran away under the integration alone keeps
// the step's own code.
void NameNotFiniteFailure(TRunModel& M) {
  if (RunCode != RunCodeDiverged && RunCode != RunCodeStepTooSmall &&
      RunCode != RunCodeSingularMatrix && RunCode != RunCodeConstraintErrors)
    return;
  if (!M.CheckOutputs) return;
  const std::string What = M.CheckOutputs(false, true);
  if (What.empty()) return;
  ClearRunCode();
  SetRunCodeNotFinite(AtTime(RunState.t, What));
}

// The time from which the next frame of a recording with a step of its own
// is due.
double NextFrameTime = 0;

void WriteFrame(TRunModel& M, TXvaRecording* Recording, double t) {
  if (!Recording || !Recording->IsOpen() || !M.XvaFrame) return;
  if (const double Step = RunRecording.Step; Step > 0) {
    // Output points that fall short of the next step write nothing.
    if (t < NextFrameTime - 1e-9 * Step) return;
    NextFrameTime = (std::floor(t / Step + 1e-9) + 1) * Step;
  }
  std::vector<double> frame;
  M.XvaFrame(frame);
  // A frame is written whole or not at all: a value that a single cannot
  // hold ends the run before it.
  for (size_t k = 0; k < frame.size(); ++k)
    if (!RecordableNumber(frame[k])) {
      SetRunCodeNotFinite(
          AtTime(frame[0], FormatText(LoadString(TextFrameValue), {std::to_string(k + 1)}) + " = " +
                               RunValueText(frame[k])));
      return;
    }
  if (!Recording->WriteXvaSingles(frame.data(), frame.size())) throw std::runtime_error("xva");
}

// One step of tree k with the method of the settings.
void DispatchStep(TRunModel& M, TBdfTree& T) {
  const double h0 = IntegrationSettings.ConstantStep;
  switch (IntegrationSettings.Method) {
    case MethodRungeKutta4:
      AdvanceRungeKutta4(*M.LinearModel, RunState.t, RunState.t + IntegrationSettings.OutputStep,
                         h0);
      return;
    case MethodGear2:
    case MethodGear2Start:
      AdvanceGear2(*M.LinearModel, RunState.t, RunState.t + h0, h0);
      return;
    case MethodBDF:
      RhsCount = 2;
      BdfStep(T);
      if (RunCode != 0) return;
      if (T.Order == 1) BdfRaiseOrder(T);
      if (std::fabs(RunState.AlgebraicError) + std::fabs(RunState.DifferentialError) > 10)
        SetRunCode(RunCodeConstraintErrors);
      return;
    case MethodABM:
      RhsCount = 3;
      AbmStep(T);
      if (RunCode != 0) return;
      if (T.Order < 3) RaiseAbmOrder(T);
      if (std::fabs(RunState.AlgebraicError) + std::fabs(RunState.DifferentialError) > 1)
        SetRunCode(RunCodeConstraintErrors);
      return;
    case MethodPark:
    case MethodGearNonLinear:
      RhsCount = 1;
      IntegrationSettings.ParkReferenceStep = 2 * IntegrationSettings.OutputStep;
      ParkStep(T, IntegrationSettings.Method);
      return;
    default:
      SetRunCode(RunCodeMethodNotBuilt);
      return;
  }
}

bool ParkMethod(int32_t Method) { return Method == MethodPark || Method == MethodGearNonLinear; }

// Finish conditions in an unattended run are obeyed when some condition is
// enabled; a set with none enabled would never end the run there.
bool UseFinishConditions(const TRunModel& M) {
  return M.HasFinishConditions && (!InBatchMode() || M.FinishConditionsEnabled);
}

// The share of the run done, published before the outputs of a point: by
// the finish conditions when they are obeyed (their own measure, else their
// time limit, else not known), otherwise by the end time.
void PublishProgress(const TRunModel& M, double t) {
  double P = -1;
  if (UseFinishConditions(M)) {
    P = M.FinishProgress ? M.FinishProgress() : -1;
    if (P < 0 && M.FinishTimeLimit > 0) P = t / M.FinishTimeLimit;
  } else if (IntegrationSettings.EndTime > 0) {
    P = t / IntegrationSettings.EndTime;
  }
  RunState.Progress = P;
}

}  // namespace

bool MethodAvailable(int32_t Method) {
  return Method == MethodBDF || Method == MethodABM || ParkMethod(Method) ||
         ConstantStepMethod(Method);
}

int32_t AssembleTrees(TRunModel& M) {
  struct TLeave {
    TRunModel& M;
    ~TLeave() {
      if (M.AssemblyConstraints) M.AssemblyConstraints(false);
      if (M.SetTreeFixation)
        for (size_t k = 1; k <= M.Trees.size(); ++k) M.SetTreeFixation(int32_t(k), 0);
    }
  } leave{M};
  if (!M.FixFile.empty()) ReadFixFile(M.FixFile, M.States);
  for (size_t k = 1; k <= M.Trees.size() && RunCode == 0; ++k) {
    double r = 1.0;
    for (int32_t pass = 1; pass <= 20 && r > 1e-7; ++pass) {
      if (M.UpdateKinematics) M.UpdateKinematics();
      if (M.AssemblyConstraints) M.AssemblyConstraints(true);
      RunState.AlgebraicError = RunState.DifferentialError = 0;
      EvaluateRunLoop(M, int32_t(k), true);
      if (M.SolveTreeConstraints) M.SolveTreeConstraints(int32_t(k));
      if (RunCode != 0) break;
      r = std::fabs(RunState.AlgebraicError) + std::fabs(RunState.DifferentialError);
    }
    if (r > 1e-7 && RunCode == 0) SetRunCode(RunCodeAssemblyFailed);
  }
  return RunCode;
}

void OutputInitialPoint(TRunModel& M, int32_t Mode, TXvaRecording* Recording) {
  if (M.ResetSubsystems) M.ResetSubsystems(true);
  for (TBdfTree* T : M.Trees) T->Restart = true;
  SaveStateRow(2, M.States);
  // One trial step of a tiny size gives the accelerations at t = 0.
  double h = 1e-5 * IntegrationSettings.OutputStep;
  if (Mode == RunModeForceTest) h *= 1e-6;
  for (TBdfTree* T : M.Trees) {
    T->H(1) = h;
    T->FirstStep = true;
    T->Order = 1;
    const double t = RunState.t;
    if (ConstantStepMethod(IntegrationSettings.Method) && M.LinearModel) {
      if (IntegrationSettings.Method == MethodRungeKutta4)
        AdvanceRungeKutta4(*M.LinearModel, t, t + h, h);
      else
        AdvanceGear2(*M.LinearModel, t, t + h, h);
    } else if (IntegrationSettings.Method == MethodABM) {
      AbmStep(*T);
    } else if (ParkMethod(IntegrationSettings.Method)) {
      RhsCount = 1;
      IntegrationSettings.ParkReferenceStep = 2 * IntegrationSettings.OutputStep;
      const double saved = ParkCurrentStep;
      ParkStep(*T, IntegrationSettings.Method);
      ParkCurrentStep = saved;
      T->Restart = true;
    } else {
      RhsCount = 2;
      BdfStep(*T);
    }
    RunState.t = t;
    T->Time = t;
    if (RunCode > 0) {
      NameNotFiniteFailure(M);
      return;
    }
  }
  // The point is output at t = 0 with the initial q and v; the trial step
  // leaves only its accelerations.
  RestoreStateRow(2, false, M.States);
  for (size_t k = 1; k <= M.Trees.size(); ++k) EvaluateRunLoop(M, int32_t(k), false);
  RunState.t = 0;
  GearStartPending = true;
  Send(M, 50);
  PublishProgress(M, 0);
  if (!OutputValuesFinite(M, Mode != RunModeForceTest ? Recording : nullptr, 0)) return;
  if (M.OutputPoint) M.OutputPoint(0);
  if (RunCode != 0) return;  // an output refused a value
  NextFrameTime = 0;
  if (Mode != RunModeForceTest) WriteFrame(M, Recording, 0);
}

void RunLoop(TRunModel& M, int32_t Mode, TXvaRecording* Recording) {
  struct TClear {
    ~TClear() { RunState.Running = RunState.FinishConditionsUsed = false; }
  } clearRunning;
  // The Park start phase tells the model of each substep it accepts, as
  // the loop does of every step.
  for (TBdfTree* T : M.Trees)
    T->SubstepAccepted = [&M] {
      if (Send(M, 140) == StopAnswer) SetRunCode(RunCodeStopped);
    };
  struct TForget {
    TRunModel& M;
    ~TForget() {
      for (TBdfTree* T : M.Trees) T->SubstepAccepted = nullptr;
    }
  } forget{M};
  const TIntegrationSettings& S = IntegrationSettings;
  RhsCount = 2;
  if (S.Method != MethodPark && S.Method != MethodGearNonLinear)
    IntegrationSettings.Jacobian = false;
  for (TBdfTree* T : M.Trees) T->StartPhase = false;
  if (!MethodAvailable(S.Method)) {
    SetRunCode(RunCodeMethodNotBuilt);
    return;
  }
  if (M.Linear && S.Method == MethodGear2) GearStartPending = true;
  // Methods 2 and 4 need the prepared equations of a linear model.
  if (ConstantStepMethod(S.Method) && !M.LinearModel) {
    LoggedMessageDlg(FormatText(LoadString(TextLinearNotPrepared), {std::to_string(S.Method)}),
                     mtWarning, TMsgDlgButtons{mbOK});
    IntegrationSettings.Method = MethodBDF;
  }
  // The assembly holds what the model's fixation file marks, nothing else.
  if (M.SetTreeFixation)
    for (size_t k = 1; k <= M.Trees.size(); ++k) M.SetTreeFixation(int32_t(k), 0);
  if (AssembleTrees(M) != 0) return;
  if (!M.Linear && M.ComputeEnergy) M.ComputeEnergy();
  const bool finish = UseFinishConditions(M);
  RunState.FinishConditionsUsed = finish;
  if (M.HasFinishConditions && !finish)
    LoggedMessageDlg(LoadString(TextFinishConditionsIgnored), mtWarning, TMsgDlgButtons{mbOK});
  auto pending = [&]() {
    return finish && M.FinishConditionsPending && M.FinishConditionsPending();
  };
  const auto started = std::chrono::steady_clock::now();
  // Keys are read in interactive full runs only.
  const bool keys = Mode == RunModeFull && !UnattendedRun();
  RunState.KeySeen = false;
  TEventPacer events;
  auto pauseRequest = [&](bool AtEnd) {
    TPauseRequest r;
    r.Mode = Mode;
    r.Linear = M.Linear;
    r.AtEnd = AtEnd;
    r.Trees = &M.Trees;
    r.ElapsedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    r.WorkSeconds = r.ElapsedSeconds;
    r.KeyToModel = M.SendKeyMessage;
    return r;
  };
  do {
    if (RunState.t == 0) {
      OutputInitialPoint(M, Mode, Recording);
      if (RunCode != 0) return;
    }
    if (Mode == RunModeForceTest) return;
    for (TBdfTree* T : M.Trees) {
      T->H(1) = RunState.InitialStep;
      T->Order = 1;
      T->FirstStep = true;
      T->StartPhase = false;
      T->Restart = true;
    }
    const double T0 = S.OutputStep;
    // Output times are counted in steps, so that rounding of a sum of steps
    // adds no point past the end time.
    auto beforeEnd = [&]() {
      return std::round(RunState.NextOutputTime / T0 - 1) * T0 < S.EndTime - 1e-9 * T0;
    };
    while ((beforeEnd() && !finish) || pending()) {
      RunState.Running = true;
      // After the output point's windows and a pause at it.
      ClearUpperVectorState();
      for (bool stepped = true; stepped;) {
        stepped = false;
        for (size_t k = 1; k <= M.Trees.size(); ++k) {
          TBdfTree& T = *M.Trees[k - 1];
          if (!(T.Time < RunState.NextOutputTime && RunState.NextOutputTime - T.Time >= 1e-5 * T0))
            continue;
          stepped = true;
          RunState.t = T.Time;
          if (T.Order == 1 && !ParkMethod(S.Method)) {
            T.H(1) = RunState.InitialStep;
            T.FirstStep = true;
          }
          if (keys && KeyPressed()) RunState.KeySeen = true;
          RunState.InStep = true;
          RunState.AlgebraicError = RunState.DifferentialError = 0;
          DispatchStep(M, T);
          T.Time = RunState.t;
          RunState.Order = ParkMethod(S.Method) ? ParkIteration : T.Order;
          if (RunCode != 0) {
            NameNotFiniteFailure(M);
            return;
          }
          if (M.AfterTreeStep) M.AfterTreeStep(int32_t(k));
          if (Send(M, 140) == StopAnswer) SetRunCode(RunCodeStopped);
          if (RunCode != 0) return;
          RunState.InStep = false;
          if (M.StopRequested && M.StopRequested()) {
            RunState.Interrupted = true;
            return;
          }
          // The windows stay alive (their events every few milliseconds);
          // Esc, space or the pause request pause the run after this step.
          events.Process();
          if ((RunState.Pause || (keys && KeyPressed())) &&
              !PauseHandling(true, pauseRequest(false)))
            return;
          // Window code of the event pass or the pause may have left the
          // upper vector state in use.
          ClearUpperVectorState();
        }
      }
      Send(M, 50);
      const double outputTime = RunState.NextOutputTime;
      RunState.NextOutputTime = (std::round(outputTime / T0) + 1) * T0;
      RunState.t = M.Trees.empty() ? outputTime : M.Trees[0]->Time;
      PublishProgress(M, RunState.t);
      if (!OutputValuesFinite(M, Recording, RunState.t)) return;
      if (M.OutputPoint) M.OutputPoint(RunState.t);
      if (RunCode != 0) return;  // an output refused a value
      WriteFrame(M, Recording, RunState.t);
      if (RunCode != 0) return;
      if (RunState.Interrupted) return;  // a pause in an unattended run
      if (keys && (KeyPressed() || RunState.KeySeen || RunState.Pause) &&
          !PauseHandling(false, pauseRequest(false)))
        return;
    }
    // A full run that reached its end time says so with two beeps (none in
    // an unattended run, where the beep is silent).
    if (Mode == RunModeFull) {
      SystemBeep();
      SystemBeep();
    }
    // The end-of-run pause of an interactive run: the user may raise the end
    // time and go on.
    if (Mode != RunModeFull || UnattendedRun() || !PauseWindowInstalled()) break;
    ReportError(RunCodeEndOfTime, std::string(), ErrorKind::Information);
  } while (PauseHandling(false, pauseRequest(true)));
}

std::function<void(TRunModel& Model)> AttachFinishConditions;

int32_t RunIntegration(TRunModel& M, int32_t Mode) {
  // The run computes as legacy SSE code: without the upper vector state
  // that window code may have left in use (no transition penalties).
  ClearUpperVectorState();
  ClearRunCode();
  if (AttachFinishConditions && Mode != RunModeForceTest) AttachFinishConditions(M);
  if (!M.FinishConditionsMismatch.empty()) {
    // Such a condition would never end the run: nothing starts.
    ReportError(RunCodeFinishMismatch, M.FinishConditionsMismatch, ErrorKind::Error);
    return RunCodeFinishMismatch;
  }
  ClearNotFiniteDetail();
  SetHugeRunInputs({});
  if (M.CheckInputs)
    if (const std::string What = M.CheckInputs(); !What.empty()) {
      // A run from values that are no numbers computes nothing: refused
      // before anything is written.
      ReportError(RunCodeNotFinite, What, ErrorKind::Error);
      return RunCodeNotFinite;
    }
  RunRecording.Failed = false;
  SaveStateRow(1, M.States);
  TXvaRecording recording;
  bool started = false;
  RunState.Evaluations = RunState.RejectedSteps = RunState.AcceptedSteps = 0;
  RunState.InitialStep = RunState.NextOutputTime = IntegrationSettings.OutputStep;
  RunState.t = 0;
  RunState.Interrupted = false;
  for (TBdfTree* T : M.Trees) {
    T->Time = 0;
    T->Order = 1;
  }
  bool beginFailed = false;
  try {
    Send(M, 30);
    Send(M, 31);
  } catch (...) {
    LoggedMessageDlg("Error in control file, INTEGRBEGIN_MESSAGE", mtError, TMsgDlgButtons{mbOK});
    beginFailed = true;
  }
  if (!beginFailed) {
    RunState.Running = true;
    started = true;
    if (!MethodAvailable(IntegrationSettings.Method)) {
      SetRunCode(RunCodeMethodNotBuilt);
    } else {
      try {
        if (RunRecording.On && Mode != RunModeForceTest) {
          if (recording.Begin(RunRecording.Folder, RunRecording.Name) != 0) {
            RunRecording.Failed = true;
          } else if (RunRecording.WriteParameters &&
                     !recording.WriteCompanion(RunRecording.WriteParameters)) {
            RunRecording.Failed = true;
          }
        }
        RunLoop(M, Mode, recording.IsOpen() ? &recording : nullptr);
      } catch (...) {
        SetRunCode(RunCodeException);
      }
    }
  }
  // End block: always.
  if (M.StepsEnded) M.StepsEnded();
  RunState.t = 0;
  RestoreStateRow(1, true, M.States);
  RunState.Running = RunState.InStep = false;
  int32_t result = RunCode;
  if (beginFailed) result = RunCodeException;  // the run did not start: a failure
  if (RunCode != 0) {
    const std::string name = RunCode == RunCodeMethodNotBuilt
                                 ? std::to_string(IntegrationSettings.Method)
                             : RunCode == RunCodeNotFinite ? NotFiniteDetail()
                                                           : RunCodeName();
    ReportError(RunCode, name, ErrorKind::Error);
  }
  ClearRunCode();
  if (started && recording.IsOpen() && !recording.Finish()) RunRecording.Failed = true;
  try {
    Send(M, 40);
  } catch (...) {
    if (result == 0) result = RunCodeException;
  }
  for (size_t k = 1; k <= M.Trees.size(); ++k) {
    EvaluateRunLoop(M, int32_t(k), true);
    EvaluateRunLoop(M, int32_t(k), false);
  }
  if (started && M.ResetSubsystems) M.ResetSubsystems(false);
  if (M.UpdateKinematics) M.UpdateKinematics();
  RunState.Pause = false;
  return result;
}
