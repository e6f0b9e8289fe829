#include "sim/binding/SimRun.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/Joints.h"
#include "model/ModelTime.h"
#include "platform/Paths.h"
#include "platform/StopSignals.h"
#include "sim/binding/ContactElements.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/LinearModelData.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ModelEnergy.h"
#include "sim/binding/Quaternions.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/RunVerdict.h"
#include "sim/binding/SimConstraints.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeConstraints.h"
#include "sim/binding/TreeSolve.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/ConstrainedTreeStep.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/XvFile.h"

namespace {

constexpr int32_t TextCoordinateValue = 90983;
constexpr int32_t TextVelocityValue = 90984;
constexpr int32_t TextIdentifierValue = 90986;
constexpr int32_t TextAccelerationValue = 90989;
constexpr int32_t TextForceValue = 90990;
constexpr int32_t TextMassValue = 90991;

// "what j of subsystem s" of a language text.
std::string EntryName(int32_t Text, size_t j, int32_t s) {
  return FormatText(LoadString(Text), {std::to_string(j + 1), std::to_string(s)});
}

// "what = value", with the file that set it when it is known.
std::string Named(const std::string& What, double X) {
  std::string S = What + " = " + RunValueText(X);
  if (const std::string File = RunInputFile(What, X); !File.empty()) S += " (" + File + ")";
  return S;
}

// Before a run: the identifiers of every simulation subsystem's model
// object (included subsystems too), as the libraries get their values, and
// the initial state must be finite numbers; those the results cannot hold
// are kept for the run's report. Names are made only for such values.
std::string CheckRunInputs() {
  std::string Bad;
  std::vector<std::string> Huge;
  auto Look = [&](double X, const auto& What) {
    if (!Bad.empty() || RecordableNumber(X)) return;
    if (!std::isfinite(X))
      Bad = Named(What(), X);
    else
      Huge.push_back(Named(What(), X));
  };
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    TVXSimpleObject* M = SimSubsystems[size_t(s)]->ModelObject;
    if (M == nullptr) continue;
    const int32_t n = M->ElementCount(ElementKind::Identifiers, true);
    for (int32_t i = 0; i < n; ++i)
      if (auto* Id =
              dynamic_cast<TIdentifier*>(M->ElementByIndex(i, ElementKind::Identifiers, true)))
        Look(Id->GetValue(),
             [&] { return FormatText(LoadString(TextIdentifierValue), {M->FullName(Id, false)}); });
  }
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    const TSimSubsystem& S = *SimSubsystems[size_t(s)];
    for (size_t j = 0; j < S.Coords.size(); ++j)
      Look(S.Coords[j], [&] { return EntryName(TextCoordinateValue, j, s); });
    for (size_t j = 0; j < S.Velocities.size(); ++j)
      Look(S.Velocities[j], [&] { return EntryName(TextVelocityValue, j, s); });
  }
  SetHugeRunInputs(std::move(Huge));
  return Bad;
}

// The first value that is not a finite number (with Recorded: or that a
// single cannot hold) in the order an evaluation meets them: the state,
// then the forces and the mass matrix made from it, then the
// accelerations. After a failed step (StepFirst) the evaluation's own
// results come first: the state then holds the step's correction made
// from them.
std::string CheckRunValues(bool Recorded, bool StepFirst) {
  auto Bad = [Recorded](double X) { return Recorded ? !RecordableNumber(X) : !std::isfinite(X); };
  auto State = [&]() -> std::string {
    for (int32_t s = 1; s <= SubsystemCount; ++s) {
      const TSimSubsystem& S = *SimSubsystems[size_t(s)];
      for (size_t j = 0; j < S.Coords.size(); ++j)
        if (Bad(S.Coords[j])) return Named(EntryName(TextCoordinateValue, j, s), S.Coords[j]);
      for (size_t j = 0; j < S.Velocities.size(); ++j)
        if (Bad(S.Velocities[j])) return Named(EntryName(TextVelocityValue, j, s), S.Velocities[j]);
    }
    return {};
  };
  // Forces and masses are never recorded: only a value that is no number.
  auto Evaluation = [&]() -> std::string {
    for (int32_t s = 1; s <= SubsystemCount; ++s) {
      const TSimSubsystem& S = *SimSubsystems[size_t(s)];
      const size_t n = size_t(std::max(S.NCoords, 0));
      if (const double* F = S.ForceVector())
        for (size_t j = 0; j < n; ++j)
          if (!std::isfinite(F[j])) return Named(EntryName(TextForceValue, j, s), F[j]);
      if (S.MassRows != nullptr)
        for (size_t j = 0; j < n; ++j)
          if (!std::isfinite(S.MassRows[j][j]))
            return Named(EntryName(TextMassValue, j, s), S.MassRows[j][j]);
    }
    return {};
  };
  std::string What = StepFirst ? Evaluation() : State();
  if (!What.empty()) return What;
  // After a failed step the state and accelerations hold the step's own
  // correction: named only when inputs too large for the results explain it.
  if (StepFirst && !HugeRunInputsKnown()) return {};
  What = StepFirst ? State() : Evaluation();
  if (!What.empty()) return What;
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    const TSimSubsystem& S = *SimSubsystems[size_t(s)];
    for (size_t j = 0; j < S.Accelerations.size(); ++j)
      if (Bad(S.Accelerations[j]))
        return Named(EntryName(TextAccelerationValue, j, s), S.Accelerations[j]);
  }
  return {};
}

}  // namespace

namespace {

// Every cut joint of the open model with the first of its constraint slots
// in block 3 (a joint takes as many slots as it has constraints), in the
// constraint lists of the subsystems in their order, wherever its bodies
// lie; returns the slots of the cut joints.
template <typename F>
size_t ForEachReactionSlot(F&& Visit) {
  size_t slot = 0;
  for (int32_t s = 1; s <= SubsystemCount; ++s)
    for (TSimConstraint* C : SubsystemConstraints(SimSubsystems[size_t(s)].get())) {
      auto* Cut = dynamic_cast<TSimCutJoint*>(C);
      auto* J = Cut != nullptr ? dynamic_cast<TJoint*>(Cut->ModelElement) : nullptr;
      if (J == nullptr) continue;
      Visit(*Cut, slot);
      slot += size_t(std::max(J->CutConstraints, 1));
    }
  return slot;
}

}  // namespace

void FillReactionValues(std::vector<double>& Values) {
  std::fill(Values.begin(), Values.end(), 0.0);
  ForEachReactionSlot([&](TSimCutJoint& Cut, size_t slot) {
    if (6 * slot + 6 > Values.size()) return;
    for (size_t i = 0; i < 3; ++i) {
      Values[6 * slot + i] = Cut.ReactionForce[i];
      Values[6 * slot + 3 + i] = Cut.ReactionMoment1[i];
    }
  });
}

void TakeReactionValues(const std::vector<double>& Values) {
  ForEachReactionSlot([&](TSimCutJoint& Cut, size_t slot) {
    if (6 * slot + 6 > Values.size()) return;
    for (size_t i = 0; i < 3; ++i) {
      Cut.ReactionForce[i] = Values[6 * slot + i];
      Cut.ReactionMoment1[i] = Values[6 * slot + 3 + i];
    }
  });
}

TSubsystemStates OpenModelStates() {
  TSubsystemStates States;
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    TSimSubsystem& S = *SimSubsystems[size_t(s)];
    States.push_back(TSubsystemState{S.NCoords, S.NState, S.Coords.data(), S.Velocities.data(),
                                     S.PredictorCoords.data(), S.PredictorVelocities.data(),
                                     S.Fixation.data()});
  }
  return States;
}

bool WriteOpenModelState(const std::filesystem::path& File) {
  // Every open writes it; a file that holds the same start already is left
  // as it is, which spares the disk's sync of every unattended run.
  const std::string Bytes = InitialConditionsBytes(OpenModelStates());
  std::ifstream In(File, std::ios::binary);
  if (In) {
    const std::string Old((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (Old == Bytes) return true;
  }
  return AtomicWriteFile(File, Bytes);
}

namespace {

// Whether anything known reads the bodies at the accepted state of an
// output point: an observer (recorded variables, graph, animation,
// trajectory and copy windows, the process table's energy, the railway
// vehicle's contact), the finish conditions, the joint reactions, a railway
// vehicle, the contact forces of the recording, or a library whose
// kinematics pass forms the accelerations (the articulated form).
// Otherwise the kinematics pass there is left out and owed: the state, the
// accelerations and the recording are those of the step, the next step
// evaluates the libraries anew, and any other reader of a body (the body
// information, the pause window, a key handed to the model) makes the pass
// up first (TMainObject::EnsureOutputKinematics).
bool OutputPointKinematicsRead(bool ContactsRecorded) {
  if (RunState.FinishConditionsUsed || RunState.Reactions || IsRailwayModel || ContactsRecorded ||
      RunOutputRead())
    return true;
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    const TSimSubsystem& S = *SimSubsystems[size_t(s)];
    if (!S.NoLibrary && S.ModelForm == 1) return true;
  }
  return false;
}

}  // namespace

void BuildSimRun(TSimRun& R) {
  R.Trees.clear();
  R.Views.assign(TreeList.size(), TTreeView{});
  R.Steps.clear();
  R.Frame = TXvaFrameModel{};
  R.Model = TRunModel{};
  R.Model.Linear = LinearFlag;
  R.Model.LinearModel = LinearFlag ? PreparedLinearModel() : nullptr;
  R.Model.States = OpenModelStates();
  int32_t constraints = 0;
  for (size_t k = 0; k < TreeList.size(); ++k) {
    const int32_t tree = int32_t(k + 1);
    auto T = std::make_unique<TBdfTree>();
    for (int32_t s : TreeList[k]->Members) {
      TSimSubsystem& S = *SimSubsystems[size_t(s)];
      T->Members.emplace_back();
      T->Members.back().Bind(S.NState, S.Coords.data(), S.Velocities.data(), S.Accelerations.data(),
                             S.PredictorCoords.data(), S.PredictorVelocities.data());
      R.Frame.Members.push_back({S.NState, S.Coords.data(), S.Velocities.data(),
                                 S.Accelerations.data(), S.PredictorCoords.data(),
                                 S.PredictorVelocities.data()});
      constraints += S.UserConstraintCount;
    }
    T->Linear = LinearFlag;
    T->NullSpace = IntegrationSettings.NullSpace;
    R.Steps.push_back(MakeTreeStepState(tree, MethodBDF, false));
    TTreeView* view = &R.Views[k];
    TTreeStepState* step = &R.Steps[k];
    const std::vector<int32_t> members = TreeList[k]->Members;
    // The correction: the BDF right-hand sides into the subsystems' residuals,
    // the step solve of the tree, its corrections back.
    // A tree with quaternion coordinates solves for three of each four: the
    // predicted quaternion is normalised and its dependent component moved
    // out before the solve (the library's rows of the other three follow
    // it), and the dependent corrections are formed after it.
    const bool quaternions = TreeHasQuaternions(tree);
    T->Correct = [view, step, members, tree, quaternions](TBdfTree& B, double Heff) {
      ModelTime = RunState.t;  // the time the libraries' ParCalc hands on
      if (!TreeViewCurrent(tree, *view)) MakeTreeView(tree, *view);
      view->Order = B.Order;
      for (size_t m = 0; m < members.size(); ++m) {
        TSimSubsystem& S = *SimSubsystems[size_t(members[m])];
        for (size_t l = 0; l < 3; ++l)
          std::copy(B.Members[m].R[l].begin(), B.Members[m].R[l].end(), S.Residuals[l].begin());
      }
      if (quaternions) PrepareQuaternionElimination(tree, true);
      TakeStepSettings(*step);
      const TLinearModel* linear = LinearStepModel(tree);
      const TNewtonCallbacks callbacks =
          linear != nullptr ? MakeLinearNewtonCallbacks(*linear) : MakeNewtonCallbacks(tree);
      if (callbacks.CountBlocks() > 0) {
        TConstraintSystem C;
        if (B.NullSpace) {
          TreeStepSolveConstrained(*view, Heff, *step, C, callbacks);
        } else {
          NewtonCorrect(*view, Heff, *step, C, callbacks, LastNewtonFlags);
          if (LastNewtonFlags.ConstraintFailed) NewtonConstraintFailed = true;
        }
      } else {
        TreeStepSolve(*view, Heff, *step);
      }
      if (linear != nullptr) CompleteLinearCorrections(*linear);
      if (quaternions) CompleteQuaternionCorrections(tree);
      ++RunState.Evaluations;
      if (step->RunCode != 0) SetRunCode(step->RunCode);
      for (size_t m = 0; m < members.size(); ++m) {
        TSimSubsystem& S = *SimSubsystems[size_t(members[m])];
        std::copy(S.CorrectionsQ.begin(), S.CorrectionsQ.end(), B.Members[m].Dq.begin());
        std::copy(S.CorrectionsV.begin(), S.CorrectionsV.end(), B.Members[m].Dv.begin());
      }
    };
    R.Model.Trees.push_back(T.get());
    R.Trees.push_back(std::move(T));
  }
  // Block 3 has a slot for every cut joint the reaction walk visits, a
  // joint that joins two subsystems too, so writer, reader and the joints
  // agree by construction; the user constraints' slots follow (zeros).
  constraints += int32_t(ForEachReactionSlot([](TSimCutJoint&, size_t) {}));
  R.Frame.ConstraintCount = ConstraintFlag ? constraints : 0;
  R.Frame.ContactCount = ContactRecordLength();
  R.Frame.WriteContacts = [](std::vector<double>& Out) { WriteContactStates(Out); };
  R.Frame.ReadContacts = [](const double* In) { ReadContactStates(In); };
  if (IsRailwayModel && SimHooks.RailwayBlockLength) {
    R.Frame.RailwayCount = SimHooks.RailwayBlockLength();
    R.Frame.WriteRailway = [](std::vector<double>& Out) {
      if (SimHooks.WriteRailwayBlock) SimHooks.WriteRailwayBlock(Out);
    };
    R.Frame.ReadRailway = [](const double* In) {
      if (SimHooks.ReadRailwayBlock) SimHooks.ReadRailwayBlock(In);
    };
  }
  TXvaFrameModel* frame = &R.Frame;
  R.Model.SendRunMessage = [](int32_t Message) { return MainObject.SendUserMessage(Message); };
  R.Model.SendKeyMessage = [](int32_t Key) {
    if (SubsystemCount < 1) return;
    TSimSubsystem& S = *SimSubsystems[1];
    WhatDo = Key;
    CallUserCalc(S.Coords.data(), S.Velocities.data(), nullptr, 1, 180, WhatDo);
  };
  R.Model.EvaluateTree = [](int32_t Tree, bool Kinematics) {
    ModelTime = RunState.t;
    if (Kinematics) {
      EvaluateTreeKinematics(Tree);
      return;
    }
    // The body loads of the evaluation alone: an output point that follows
    // several evaluations (the assembly, the trial step) reads them.
    ClearTreeForces(Tree);
    EvaluateTree(Tree, false);
  };
  R.Model.ResetSubsystems = [](bool Zero) { MainObject.ResetSubsystems(Zero); };
  R.Model.OutputPoint = [frame](double t) {
    ModelTime = t;
    MainObject.UpdateForceOutputs(
        OutputPointKinematicsRead(RunRecording.On && frame->ContactCount > 0));
    if (RunState.Reactions) MainObject.CalcReactions();
    RunOutput(t);
  };
  // The end of the run (message 40 and what follows) finds the bodies of
  // the last output point, as with the pass made there.
  R.Model.StepsEnded = [] { MainObject.EnsureOutputKinematics(); };
  R.Model.UpdateKinematics = [] {
    for (int32_t s = 1; s <= SubsystemCount; ++s) SimSubsystems[size_t(s)]->UpdateKinematics();
  };
  R.Model.AfterTreeStep = [](int32_t Tree) { AfterTreeStep(Tree); };
  R.Model.SolveTreeConstraints = [](int32_t Tree) {
    // A prepared linear model's constraints are its dependent coordinates;
    // the cut-joint elements (ConstrCalc) have nothing to say there.
    if (LinearFlag && PreparedLinearModel() != nullptr)
      ProjectLinearConstraints();
    else
      SolveTreeConstraints(Tree, true);
  };
  R.Model.AssemblyConstraints = [](bool Join) {
    for (int32_t s = 1; s <= SubsystemCount; ++s) {
      TSimSubsystem& S = *SimSubsystems[size_t(s)];
      if (Join)
        S.AddGearingConstraints();
      else
        S.RemoveGearingConstraints();
    }
  };
  if (!CurrentModelName.empty())
    R.Model.FixFile =
        std::filesystem::path(ModelsFolder) / CurrentModelName / (CurrentModelName + ".fix");
  R.Model.SetTreeFixation = [](int32_t Tree, int32_t Value) { SetTreeFixation(Tree, Value); };
  R.Model.ComputeEnergy = [] { return ComputeEnergy(); };
  R.Model.CheckInputs = [] { return CheckRunInputs(); };
  R.Model.CheckOutputs = [](bool Recorded, bool StepFailed) {
    return CheckRunValues(Recorded, StepFailed);
  };
  // A program asked to end (SIGTERM, SIGINT) ends the run as an interrupt
  // does: after the step, with whole frames and its files closed.
  R.Model.StopRequested = [] {
    return (ServerStopRequested && BatchMode != 0) || StopSignalReceived() != 0;
  };
  ResetConstraintReports();
  // Block 3: the reaction force and the moment at the first point of every
  // cut joint, in the first of the joint's constraint slots.
  R.ReactionValues.assign(size_t(6 * std::max(R.Frame.ConstraintCount, 0)), 0.0);
  R.Frame.Reactions = R.ReactionValues.empty() ? nullptr : R.ReactionValues.data();
  ComputeCutReactions = RunState.Reactions;
  std::vector<double>* values = &R.ReactionValues;
  R.Model.XvaFrame = [frame, values](std::vector<double>& Out) {
    if (RunState.Reactions) FillReactionValues(*values);
    XvaFrameValues(RunState.t, *frame, RunState.Reactions, Out);
  };
}

bool ServerStopRequested = false;

int32_t RunOpenModel(int32_t Mode) {
  ServerStopRequested = false;
  // A program asked to end starts no further run.
  if (const int Signal = StopSignalReceived(); Signal != 0) {
    ReportError(RunCodeStopSignal, StopSignalName(Signal), ErrorKind::Error);
    return RunCodeStopSignal;
  }
  // A model that may not run (its library missing or older than its
  // description, its run configuration not read whole, a method its kind
  // does not take) is refused with its reasons, whichever command started
  // the run.
  if (!RunMayStart()) return RunCodeNeedsLibrary;
  // The observers come first: what they record may need the joint
  // reactions, which the run takes over when it is built.
  if (!RunStart(Mode, false)) return RunCodeStopped;
  TSimRun run;
  BuildSimRun(run);
  NewtonConstraintFailed = false;
  // A recording carries the cut joints' reactions: the run computes them
  // while it records (a linear model's constraints are its dependent
  // coordinates, its block stays zeros). Put back before the observers end,
  // which put back what they switched on.
  const bool SavedReactions = RunState.Reactions;
  if (Mode != RunModeForceTest && RunRecording.On && run.Frame.ConstraintCount > 0 && !LinearFlag)
    RunState.Reactions = ComputeCutReactions = true;
  int32_t code = RunIntegration(run.Model, Mode);
  RunState.Reactions = ComputeCutReactions = SavedReactions;
  const int32_t observed = RunEnd(code);
  if (code == 0) code = observed;
  // Its recording is whole, but the run did not reach its end: not a
  // success.
  if (const int Signal = StopSignalReceived(); Signal != 0 && code == 0) {
    ReportError(RunCodeStopSignal, StopSignalName(Signal), ErrorKind::Error);
    code = RunCodeStopSignal;
  }
  if (NewtonConstraintFailed) {
    // The direct method met constraint rows it could not solve: the next
    // runs use the null-space method, which lets redundant rows drop out.
    IntegrationSettings.NullSpace = true;
    AddLogLine(
        "The constraints could not be solved by the direct method; the null-space method is "
        "used from now on");
  }
  return code;
}
