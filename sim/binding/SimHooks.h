// What the opening of a model needs of the units above the binding: the
// subsystem trees, the simulation elements and bodies, the tree evaluation,
// the initial-condition file, the articulated-body data and the linear-model
// data. Each unit installs its hooks in its own Install...() routine; an
// empty hook does nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class TSimSubsystem;
struct TFixedVector;

struct TSimHooks {
  // Elements of a subsystem: joints, bodies, force elements; the bodies of a
  // subsystem and the coordinate numbers that move each body.
  std::function<void(TSimSubsystem* S)> BuildElements;
  std::function<void(TSimSubsystem* S)> CreateBodies;
  std::function<void(TSimSubsystem* S)> BuildBodyCoordinateLists;
  // The built-in right-hand side of a subsystem without a library, and its
  // body kinematics.
  std::function<void(TSimSubsystem* S, bool Stored, double* x, double* v, int32_t& isubs,
                     double alpha, double alpha2)>
      BuiltInAllCalc;
  std::function<void(TSimSubsystem* S)> UpdateKinematics;
  // The built-in geometry of cut joint k of a subsystem without a library
  // (24 doubles: rotation, translation and four further vectors).
  std::function<void(TSimSubsystem* S, int32_t k, double* c)> JointConstraintGeometry;
  // The subsystem trees: built once per open model, initialised (counts,
  // offsets, additional variables placed), evaluated, cleared at close.
  std::function<void()> BuildTrees;
  std::function<void()> InitTrees;
  std::function<void()> CalcTreeRightHandSides;
  // One evaluation of every tree for output.
  std::function<void()> CalcTreeStates;
  std::function<void()> ClearTrees;
  // The initial state written to the model folder's input.xv.
  std::function<bool(const std::filesystem::path& File)> WriteInitialState;
  // Articulated model form: its data set up at open and freed at close.
  std::function<void()> SetupArticulated;
  std::function<void()> FreeArticulated;
  // Linear model: the linear-constraint data and the multiplier data.
  std::function<void()> BuildLinearData;
  std::function<void()> FreeLinearData;
  // The integration defaults of a newly opened model: end time, output
  // step, tolerance, method and its step (linear model; contact elements in
  // the root model) and the recording name.
  std::function<void(bool Linear, bool RootHasContacts, const std::string& ModelName)>
      SetIntegrationDefaults;
  // Railway model: the vehicle creates its wheels after the open.
  std::function<void()> CreateRailWheels;
  // Railway model: the vehicle and its track freed at the model's close.
  std::function<void()> FreeRailway;
  // Railway model: the wheel-rail forces before the force pass of a step's
  // evaluation; a positive run code ends the evaluation.
  std::function<void()> RailwayForces;
  // Railway model: the wheel-rail contact terms added into the iteration
  // matrix of tree Tree after its coupling terms.
  std::function<void(int32_t Tree)> RailwayMatrixTerms;
  // Railway model: the contact-force vectors of the wheels on body Body of
  // Subsystem, appended to a body's contact vectors.
  std::function<void(std::vector<TFixedVector>& List, int32_t Body, int32_t Subsystem)>
      RailwayForceVectors;
  // Railway model: after every accepted step of a tree.
  std::function<void()> RailwayStepDone;
  // Railway model: the railway block of every .xva frame (its length in
  // singles, written appending, read back in a replay).
  std::function<int32_t()> RailwayBlockLength;
  std::function<void(std::vector<double>& Out)> WriteRailwayBlock;
  std::function<void(const double* In)> ReadRailwayBlock;
  // Interactive open: the last-used files of the model restored and the
  // control-panel menu rebuilt.
  std::function<void(bool RestoreSession)> FinishOpen;
  // The main window: menus and buttons for an open model (true) or none.
  std::function<void(bool Open)> ModelStateChanged;
  // The open model is to be closed after the current evaluation (a model
  // library failed): the shell closes it.
  std::function<void()> RequestClose;
};

extern TSimHooks SimHooks;
// Set when the close of the open model was requested; a driver without a
// main window closes the model when it sees it. Cleared at every open.
extern bool ModelCloseRequested;
void RequestModelClose();
