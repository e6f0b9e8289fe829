// One integration run of the open model: start messages, initial assembly,
// the output point at t = 0, the output steps with the trees advanced in
// turns by the chosen method, and the end block that always puts back the
// initial state and reports a failure once.
//
// The run reaches the model through TRunModel: the trees (their BDF state
// and members), the state arrays, and callbacks for the messages to the
// model libraries, the evaluation of a tree and the outputs. An empty
// callback does nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sim/solvers/BdfStep.h"
#include "sim/solvers/RunCodes.h"
#include "sim/solvers/StateFiles.h"

class TXvaRecording;
struct TLinearModel;

// Run modes.
constexpr int32_t RunModeFull = 0;       // main window, batch command line
constexpr int32_t RunModeBatchCalc = 1;  // multi-variant, optimisation
constexpr int32_t RunModeForceTest = 2;  // only the output point at t = 0

// Run codes of the loop.
constexpr int32_t RunCodeConstraintErrors = 54;
constexpr int32_t RunCodeAssemblyFailed = 55;
constexpr int32_t RunCodeMethodNotBuilt = 57;  // a method without a step routine
constexpr int32_t RunCodeStopSignal = 64;      // the program was asked to end (SIGTERM, SIGINT)
constexpr int32_t RunCodeFinishMismatch = 65;  // a finish condition the model cannot meet
constexpr int32_t RunCodeException = 999;
constexpr int32_t RunCodeStopped = 1000;
// The answer to message 140 that stops the run.
constexpr int32_t StopAnswer = 1100;

struct TRunModel {
  std::vector<TBdfTree*> Trees;  // tree 1 first
  TSubsystemStates States;       // every subsystem's state, for the saved-state rows
  bool Linear = false;
  // The prepared equations of a linear model (methods 2 and 4); null when
  // they did not prepare: those methods then fall back to BDF.
  TLinearModel* LinearModel = nullptr;
  // Messages 30, 31, 140, 50 and 40 to every model library; returns the
  // shared answer WhatDo. May throw.
  std::function<int32_t(int32_t Message)> SendRunMessage;
  // The model's state after a run or at the output point at t = 0.
  std::function<void(bool ZeroConfiguration)> ResetSubsystems;
  // Evaluates tree k (from 1) at the current state: with Kinematics the
  // kinematics pass alone (the assembly), else the whole evaluation.
  std::function<void(int32_t Tree, bool Kinematics)> EvaluateTree;
  // Kinematics of every subsystem from its current state.
  std::function<void()> UpdateKinematics;
  // The constraint solution of tree k for the assembly; leaves the error
  // estimates in RunState. Empty: trees without constraints.
  std::function<void(int32_t Tree)> SolveTreeConstraints;
  // Conditions that hold for the assembly only (the gear meshes): joined
  // (true) after the kinematics of every pass, left (false) at its end.
  std::function<void(bool Join)> AssemblyConstraints;
  // The model's fixation file (<model folder>/<model folder name>.fix);
  // empty: none. The coordinates it marks are held during the assembly.
  std::filesystem::path FixFile;
  // Sets every fixation flag of tree k (from 1) to Value.
  std::function<void(int32_t Tree, int32_t Value)> SetTreeFixation;
  std::function<void(int32_t Tree)> AfterTreeStep;
  // Outputs of an output point: force outputs, variable records, windows.
  std::function<void(double t)> OutputPoint;
  // The run's steps are over, before the end block puts the initial state
  // back: what the last output point left owed of its outputs is made now,
  // at its state.
  std::function<void()> StepsEnded;
  // The .xva frame of the current state (null: no recording).
  std::function<void(std::vector<double>& Frame)> XvaFrame;
  std::function<double()> ComputeEnergy;
  // Finish conditions: present, and pending (none enabled satisfied).
  bool HasFinishConditions = false;
  std::function<bool()> FinishConditionsPending;
  // Some condition of the set is enabled; a set with none would never end
  // an unattended run and is ignored there.
  bool FinishConditionsEnabled = true;
  // The share of the finish conditions reached (below 0: not known) and
  // the time limit among them (0: none); a run obeying them shows its
  // progress by these instead of its end time.
  std::function<double()> FinishProgress;
  double FinishTimeLimit = 0;
  // Why the finish conditions cannot be obeyed (a condition on a variable
  // the model lacks): the run is refused with this message (code 65).
  std::string FinishConditionsMismatch;
  // The inputs of the run checked before anything starts (identifier
  // values, the initial state): empty when each is a finite number, else
  // the first that is not, named (the run is refused with code 63). Also
  // publishes the inputs that the results cannot hold (SetHugeRunInputs).
  std::function<std::string()> CheckInputs;
  // The first value of the model now (state, forces, mass matrix,
  // accelerations, in the order an evaluation makes them) that is not a
  // finite number, or with Recorded also one that the recorded results
  // cannot hold, named; empty when there is none. Asked at every output
  // point, and after a step failed (StepFailed) to name where divergence
  // began: then only when the forces or masses are no numbers or the run
  // has inputs the results cannot hold (a state that ran away under the
  // integration alone keeps the step's code).
  std::function<std::string(bool Recorded, bool StepFailed)> CheckOutputs;
  // Polled after every tree step: true ends the run as an interrupt (a stop
  // request of a batch calculation).
  std::function<bool()> StopRequested;
  // Message 180 to the first subsystem with a key code (a key other than
  // Esc or space during an interactive run).
  std::function<void(int32_t Key)> SendKeyMessage;
};

// The recording of the run: on when set; the run creates it under a
// temporary name and renames it at the end.
struct TRunRecording {
  bool On = false;
  std::string Folder;
  std::string Name;
  // Writes the .xvp companion to the path it is given (a temporary that
  // the end of the run renames); false, without a message, on failure.
  std::function<bool(const std::string& Path)> WriteParameters;
  // The time step of the recording, s: an output point writes its frame
  // only when at least Step has passed since the last frame's time on the
  // grid of Step (0: every output point).
  double Step = 0;
  bool Failed = false;  // the last run could not record (reported with 48)
};
extern TRunRecording RunRecording;

// Fills the finish-condition slots of a run from the set in force (empty:
// a run has none). Called by RunIntegration outside the force test.
extern std::function<void(TRunModel& Model)> AttachFinishConditions;

// Runs the model once in Mode and returns the run code (0: ended normally),
// already reported.
int32_t RunIntegration(TRunModel& Model, int32_t Mode);
// The loop between the start messages and the end of the run.
void RunLoop(TRunModel& Model, int32_t Mode, TXvaRecording* Recording);
void OutputInitialPoint(TRunModel& Model, int32_t Mode, TXvaRecording* Recording);
// The initial assembly of every tree, with the coordinates that the
// model's fixation file marks held: run code 0 or 55. The fixation is
// undone at its end, whatever the outcome.
int32_t AssembleTrees(TRunModel& Model);
// True when the method has a step routine in this build.
bool MethodAvailable(int32_t Method);
