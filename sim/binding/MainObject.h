// The main object of the simulator: opens a model folder, builds one
// simulation subsystem per model object with its own coordinates (the root
// and every external subsystem, depth-first in model order), loads and binds
// their model libraries, initialises them, and tears everything down in a
// fixed order on close. A failed open leaves no model.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/PathCoordinate.h"  // IsRailwayModel: the open model is a railway vehicle
#include "modellib/VxLibIface.h"
#include "sim/binding/SimSubsystem.h"

class TVXSimpleObject;
class TBasicScalarForce;
class TBasicElement;

// Number of the program-wide user variables (indices 0..1201).
constexpr int32_t UserVariableCount = 1202;
// Size of the railway record handed to the libraries.
constexpr size_t RailwayRecordSize = 11408;
// The most wheelsets a railway model may have (the record's fixed layout).
constexpr int32_t MaxRailWheels = 16;

// Global state of the open model.
extern std::vector<std::unique_ptr<TSimSubsystem>> SimSubsystems;  // [0] empty, 1..n
extern int32_t SubsystemCount;                                     // n
extern bool StoredStateFlag;  // evaluate at the stored (predicted) state
extern bool DeclarationFlag;  // additional variables may be declared (message -10)
extern bool LinearFlag;
extern bool ConstraintFlag;
extern DllConnRec DllConn;
extern UserVarsRec* UserVars;  // null while no model is open
extern std::array<double, UserVariableCount> UserVariables;
extern int32_t WhatDo;  // the answer of the model control messages

class TMainObject {
 public:
  TMainObject() = default;
  TMainObject(const TMainObject&) = delete;
  TMainObject& operator=(const TMainObject&) = delete;
  ~TMainObject();

  // Opens a model. Given is null for a model read from ModelsFolder /
  // CurrentModelName, or an already loaded model object, which the main
  // object then owns. False (with the reason shown) leaves no model open.
  bool OpenModel(TVXSimpleObject* Given, bool RestoreSession);
  // Whether every subsystem without a library is computed whole by the
  // built-in objects; Warn shows the window why not (the run gate reads the
  // same lists and refuses runs).
  bool ModelComputableWithoutLibraries(bool Warn);
  // Sets ModelsFolder and CurrentModelName from a model folder and opens it.
  bool OpenModelFolder(const std::filesystem::path& Folder);
  bool LoadModel(TVXSimpleObject* Given);
  // Releases the model and its libraries; the file dialogs forget the folder
  // chosen for it (DialogFolder).
  void CloseModel();
  bool IsOpen() const { return FModel != nullptr; }
  TVXSimpleObject* Model() const { return FModel.get(); }

  // Reads a .chc file into the switched-on flags of the model's contact
  // elements (nested included, in list order; byte 1 on, any other off).
  // False, changing nothing, when the file is missing or unreadable or its
  // length is not the number of contact elements.
  bool ReadChcFile(const std::filesystem::path& File);
  void AllocBodyArrays();
  void FreeBodyArrays();
  void FillParameterArray(TVXSimpleObject* Object, int32_t& Counter, int32_t Isubs);
  void InitModelLibraries();
  void InitWorkArrays();
  int32_t TotalCoordinates() const;
  void PrepareSubsystems();
  void UpdateSubsystems();
  // The element states of every subsystem back to their start (the reset
  // handlers), at the start and at the end of a run; the bodies' kinematics
  // are brought up to date unless the zero configuration follows.
  void ResetSubsystems(bool RecomputeZero);
  // The reference state at zero coordinates: every body's zero position and
  // orientation, and the plane of every close contact. The state is left as
  // it was.
  void CalcZeroConfiguration();
  // Every subsystem's run hook.
  void CallRunHooks();
  // The joint reactions of the whole model at the current state, into the
  // joint records: per body Newton-Euler from its accelerations and the
  // loads the library reports, carried from the leaves to the root.
  void CalcReactions();
  // The force outputs of every subsystem, after one evaluation of every tree
  // for a non-linear model.
  // The force elements' outputs; with Kinematics first the libraries'
  // kinematics pass at the current state (the bodies as the state gives
  // them).
  // Left out, the pass is owed: EnsureOutputKinematics makes it up.
  void UpdateForceOutputs(bool Kinematics = true);
  // Every reader of the bodies outside the output point's own readers (the
  // body information, the pause window, a key handed to the model) calls
  // this first: the kinematics pass and the force outputs an output point
  // left out are made up at the unchanged state, so the reader finds the
  // bodies as a pass at the output point would have left them.
  void EnsureOutputKinematics();
  // The pass of the last output point was left out and not made up yet.
  bool OutputKinematicsOwed = false;
  // Sends a user message to every subsystem (its UserCalc entry) with its
  // current q and v (none for message -10) and no accelerations; the answer
  // is WhatDo after the last subsystem.
  int32_t SendUserMessage(int32_t Message);

  // Per-subsystem data handed to the libraries (index isubs-1).
  std::vector<int32_t> CopyNumbers;
  std::vector<std::vector<double>> Parameters;
  std::vector<double*> ParameterPointers;
  std::vector<int32_t> CoordCounts, StateLengths;
  std::vector<int32_t> AdditionalVarCounts;
  // Six work vectors of the solvers, as long as the largest coordinate count
  // of any subsystem (none when that is 0).
  std::array<std::vector<double>, 6> WorkVectors;
  // The seven body arrays: per subsystem one block, and the tables of block
  // addresses that DllConnRec carries.
  struct TBodyArray {
    std::vector<std::vector<double>> Blocks;
    std::vector<double*> Table;
  };
  std::array<TBodyArray, 7> BodyArrays;
  std::vector<uint8_t> RailwayRecord;

  std::string ModelName;

  // The scalar force laws of the open model under the names the force-element
  // analysis offers them by: an element's law under the element's full name,
  // a member of a law list under the list's full name, ":" and the entry's
  // name. Cleared on close, before the laws go.
  std::vector<std::pair<std::string, TBasicScalarForce*>> LawNames;
  // Laws made while no model is open are not listed.
  void RegisterLaw(const std::string& Name, TBasicScalarForce* Law) {
    if (Law != nullptr && FModel != nullptr) LawNames.emplace_back(Name, Law);
  }
  // The full name of a model element relative to the open model ("" with no
  // model open).
  std::string ElementFullName(const TBasicElement* Element) const;

 private:
  // CloseModel without touching the program's globals (program end).
  void ReleaseModel();
  void AddExternalSubsystems(TVXSimpleObject* Object);
  bool AssignLibraries(bool GivenModel);
  void FreeModelData();

  std::unique_ptr<TVXSimpleObject> FModel;
  std::unique_ptr<UserVarsRec> FUserVars;
};

extern TMainObject MainObject;

// Every reader of the bodies or of the libraries' values outside an
// evaluation calls this first (the body accessors and the libraries' read
// entries do): a kinematics pass that the last output point left out is made
// up at the unchanged state.
inline void ReadBodiesAtState() {
  if (MainObject.OutputKinematicsOwed) MainObject.EnsureOutputKinematics();
}

// Indices of the body arrays.
enum TBodyArrayKind : int32_t {
  baForce = 0,
  baMoment,
  baQuaternionMatrix,
  baQuaternionVector,
  baMass,
  baCenter,
  baInertia
};
