// The open model as the integration run sees it: one BDF tree per subsystem
// tree with its members bound to the subsystems' state arrays, the step
// solve of the tree as the correction, the model control messages, the
// state views of the saved-state rows and the recording frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "sim/solvers/BdfStep.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/StateFiles.h"
#include "sim/solvers/TreeStep.h"
#include "sim/solvers/XvaRecording.h"

struct TSimRun {
  std::vector<std::unique_ptr<TBdfTree>> Trees;
  std::vector<TTreeView> Views;
  std::vector<TTreeStepState> Steps;
  TXvaFrameModel Frame;
  std::vector<double> ReactionValues;  // block 3 of the recording
  TRunModel Model;
};

// The reactions of the cut joints into the recording's block 3: per cut
// joint, in the first of its constraint slots, its force and the moment at
// its first point.
void FillReactionValues(std::vector<double>& Values);
// The reverse, for a replay: block 3 of a frame back into the cut joints'
// force and moment at the first point (the moment at the second point is
// made from them when the replay evaluates the forces).
void TakeReactionValues(const std::vector<double>& Values);
// The state arrays of every subsystem of the open model, in subsystem order.
TSubsystemStates OpenModelStates();
// The current state of the open model as an initial-condition file; false
// when it cannot be written (the old file stays).
bool WriteOpenModelState(const std::filesystem::path& File);
// Builds the run of the open model (trees must exist).
void BuildSimRun(TSimRun& Run);
// The calculation server asked the batch run under way to stop: honoured
// after the current tree step while the batch flag is set; cleared when a
// run starts.
extern bool ServerStopRequested;
// Builds the run of the open model and runs it once in Mode; the run code,
// already reported.
// The run code of a run the run gate refused (RunMayStart): the model may
// not run, for the reasons the gate gave.
constexpr int32_t RunCodeNeedsLibrary = 160;
int32_t RunOpenModel(int32_t Mode);
