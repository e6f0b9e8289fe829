// The program-wide state of an integration run that the step routines and
// the run loop share: model time, output times, statistics and the step
// values published for the corrector and the model libraries.
#pragma once

#include <cstdint>

struct TRunState {
  double t = 0;               // model time, s; 0 outside a run
  double NextOutputTime = 0;  // s
  double InitialStep = 0;     // the output step at run start, s
  // Statistics of the run.
  int64_t Evaluations = 0;
  int64_t RejectedSteps = 0;
  int64_t AcceptedSteps = 0;
  // Published step values: the step taken, heff and heff^2.
  double StepTaken = 0;
  double Heff = 0;
  double Heff2 = 0;
  // The constraint error estimates a step leaves (algebraic, differential).
  double AlgebraicError = 0;
  double DifferentialError = 0;
  int32_t Order = 0;  // the order of the last step (iterations for Park's methods)
  // The share of the run done at the last output point (0..1); below 0 when
  // it is not known (finish conditions without a measure of their own): the
  // progress bar is then hidden.
  double Progress = 0;
  bool Running = false;
  bool InStep = false;
  bool Pause = false;
  bool Interrupted = false;
  bool KeySeen = false;               // a key waited during a step of this output step
  bool Reactions = false;             // some output of the run needs joint reactions
  bool FinishConditionsUsed = false;  // the run obeys finish conditions
};

extern TRunState RunState;

// A run or replay records the program-wide variable list into its files
// (the inspector's switch of automatic saving of variables, /V of a batch
// run).
extern bool AutoSaveVariables;
