// The simulation subsystems: the run-time side of one model object (the root
// model or an external subsystem) with its own coordinates. Three classes
// form a chain: TCustomSimSubsystem holds numbers and state arrays,
// TSimGeneralSubsystem adds the additional variables and user constraints,
// TSimSubsystem adds the model library (entry slots, handle, instance count)
// and the built-in computation used when no library is loaded. Only
// TSimSubsystem is ever created.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/DynLib.h"
#include "sim/binding/ModelProcs.h"
#include "sim/binding/Quaternions.h"
#include "sim/binding/SimBodies.h"
#include "sim/binding/SimElements.h"

class TVXSimpleObject;
class TBasicElement;
class TFileFunction;

class TCustomSimSubsystem : public TSimBasicElement {
 public:
  explicit TCustomSimSubsystem(TVXSimpleObject* AModelObject);

  TVXSimpleObject* ModelObject = nullptr;
  int32_t isubs = 0;
  int32_t CutConstraintCount = 0;   // constraint equations of the own cut joints
  int32_t TreeQuaternionCount = 0;  // fict joints that are not cut
  int32_t JointCount = 0;
  int32_t BodyCount = 0;
  int32_t NCoords = 0;  // n_q: tree coordinates plus additional variables
  int32_t NState = 0;   // n_s: coordinates of all joints plus additional variables

  std::vector<double> Coords;      // q, n_s entries
  std::vector<double> Velocities;  // v, n_s entries
  // The stored (predicted) state the model is evaluated at while the
  // stored-state flag is set.
  std::vector<double> PredictorCoords, PredictorVelocities;
  std::vector<double> Accelerations;                // n_s
  std::vector<double> PredAccelerations;            // handed to the library as APredVector
  std::vector<int32_t> Fixation;                    // n_q + 1 flags, 1 = fixed
  std::vector<int32_t> ProfileUpper, ProfileLower;  // mass-matrix profile, n_q each
  // The corrector's residual vectors R1..R3 and the corrections dq, dv
  // (n_s each).
  std::array<std::vector<double>, 3> Residuals;
  std::vector<double> CorrectionsQ, CorrectionsV;
  int32_t TreeOffset = 0;
  uint8_t Symmetric = 1;
  // Set by the tree initialisation: the subsystem's block of the tree's
  // mass matrices (n_q rows, lower triangle used) and its three vectors, of
  // which the second is the generalized applied-force vector. Null before.
  double** MassRows = nullptr;
  std::array<double*, 3> TreeVectors{nullptr, nullptr, nullptr};
  double* ForceVector() const { return TreeVectors[1]; }

  void SetSubsystemNumber(int32_t N) { isubs = N; }
  // q or v as the model is to be evaluated now.
  double* CurrentCoordinates();
  double* CurrentVelocities();

  virtual void BuildElements() {}
  virtual void AddJacobianDiagonal(double* /*Matrix*/) {}
  // Built-in answers for Ai0Calc and CoorCalc of a subsystem without a
  // library: they leave their outputs as they are.
  virtual void BuiltInAi0Calc(double* /*A*/, double* /*x*/, int32_t /*ibody*/) {}
  virtual void BuiltInCoorCalc(double* /*r*/, double* /*x*/, int32_t /*ibody*/) {}
  // The built-in geometry of cut joint k for its constraint (24 doubles);
  // nothing in the base classes.
  virtual void JointConstraintGeometry(int32_t /*k*/, double* /*c*/) {}
  virtual void CalcForces(int32_t /*Arg*/) {}
  virtual void UpdateKinematics() {}
  virtual void FireStepEvents() {}
  virtual void Reset(bool /*SkipKinematics*/) {}
  virtual void AllCalc(bool /*Stored*/, double* /*x*/, double* /*v*/, int32_t& /*isubs*/,
                       double /*alpha*/, double /*alpha2*/) {}
  virtual void RunHook() {}
  virtual void SetupJoints() {}
  virtual void AllocState() {}
  virtual void FreeState();
  virtual void PlaceAdditionalVars() {}
  virtual void UpdateForceOutputs() {}
};

class TSimGeneralSubsystem : public TCustomSimSubsystem {
 public:
  explicit TSimGeneralSubsystem(TVXSimpleObject* AModelObject);

  int32_t ForceLawVarCount = 0;
  int32_t FirstOrderCount = 0;
  int32_t SecondOrderCount = 0;
  int32_t UserConstraintCount = 0;

  // Bodies 0..nb (0 the subsystem frame), joint records, the body x joint
  // matrix (nb rows of nj: coordinates of joint j that move body i), the
  // joint above every body (index, -1 none), the joint order from the leaves
  // to the root, and the number of own cut joints.
  std::vector<std::unique_ptr<TSimRigidBody>> Bodies;
  std::vector<std::unique_ptr<TSimJoint>> Joints;
  std::vector<int32_t> BodyJointMatrix;
  std::vector<int32_t> JointAboveBody;
  std::vector<int32_t> JointOrder;
  int32_t CutJointCount = 0;
  // The simulation elements, owned, and the lists that reach them by name.
  std::vector<std::unique_ptr<TSimBasicElement>> Elements;
  std::map<std::string, std::vector<TSimBasicElement*>> ElementLists;
  // The model's contacts with z-surfaces, with their number (1, 2, ...).
  std::vector<std::pair<TBasicElement*, int32_t>> ZContacts;
  // Joint forces to build: the transformation and its code.
  std::vector<std::pair<TBasicElement*, int32_t>> JointForceCodes;

  // The sum of the three additional-variable counts (the library's __NAV).
  int32_t AdditionalVarCount() const {
    return ForceLawVarCount + FirstOrderCount + SecondOrderCount;
  }
  void SetForceLawVarCount(int32_t K);
  // Declarations of additional variables during message -10: the count is
  // set and its growth added to n_q and n_s.
  void SetFirstOrderCount(int32_t K);
  void SetSecondOrderCount(int32_t K);
  // The user constraints declared by the model library: a positive count
  // gives the subsystem its user-constraint element (one, told the latest
  // count); a count of 0 leaves no rows.
  void SetUserConstraintCount(int32_t K);

  // q and v to n_s (new entries zero), the profile to n_q with the
  // additional variables coupled only to themselves, fixation flags and the
  // integrator arrays zero.
  void AllocState() override;
};

class TSimSubsystem : public TSimGeneralSubsystem {
 public:
  explicit TSimSubsystem(TVXSimpleObject* AModelObject);
  ~TSimSubsystem() override;

  bool NoLibrary = true;
  // Without a library: the elements its built-in objects do not compute
  // (kind and name), filled when the elements are built.
  std::vector<std::string> LeftOut;
  TModelEntries Entries{};           // null where unbound
  std::unique_ptr<TDynLib> Library;  // only in the subsystem that loaded it
  int32_t InstanceCount = 0;         // only in the subsystem that loaded it
  bool PzMemCreated = false;         // InPzMem ran: FreePzMem is owed at release
  bool Linear = false;
  int32_t ModelForm = 0;  // 0 direct, 1 articulated, 2 composite, 3
  int32_t Language = 0;   // source language of the library: 0 Pascal, 1 C++
  std::filesystem::path Folder;
  int32_t DependentCount = 0;  // second integer of integer.txt
  // How the mass-matrix profile came from MassIndx.txt (ReadMassProfile): 0
  // no file, 1 read, 2 a file that does not fit the coordinates.
  int32_t MassProfileRead = 0;
  std::array<double, 3> Translation{0, 0, 0};
  std::array<double, 9> Rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  uint8_t Translated = 0, Rotated = 0;
  std::array<double, 3> Gravity{0, 0, 0};  // in units of 9.81 m/s²

  template <class F>
  F Entry(TModelEntry E) const {
    return reinterpret_cast<F>(Entries[size_t(E)]);
  }
  bool HasEntry(TModelEntry E) const { return Entries[size_t(E)] != nullptr; }

  void Prepare() override;
  void BuildElements() override;
  void UpdateKinematics() override;
  void AllCalc(bool Stored, double* x, double* v, int32_t& isubs, double alpha,
               double alpha2) override;
  void AllocState() override;
  void JointConstraintGeometry(int32_t k, double* c) override;
  void SetupJoints() override;
  void CalcForces(int32_t Arg) override;
  // The elements' step and reset handlers (laws with memory).
  void FireStepEvents() override;
  void Reset(bool SkipKinematics) override;
  // The elements' outputs of an output point.
  void UpdateForceOutputs() override;
  // The cut-joint coordinates follow the additional variables: their first
  // coordinates (and their values) move up by the additional variables
  // placed since the last call.
  void PlaceAdditionalVars() override;
  int32_t PlacedAdditionalVars = 0;

  // The gear-mesh conditions of the gearings join the constraint list (each
  // once) and leave it again; the assembly closes the meshes with them.
  void AddGearingConstraints();
  void RemoveGearingConstraints();
  // The switched-on gearings whose mesh condition is in the constraint
  // list: those within the subsystem and those coupling it to another.
  std::pair<int32_t, int32_t> CountGearingConstraints();

  // Every joint record points into q, v, the stored q and v and the
  // accelerations at its first coordinate; run after every (re)allocation.
  void BindJointArrays();
  TSimRigidBody* Body(int32_t k) const {
    return k >= 0 && size_t(k) < Bodies.size() ? Bodies[size_t(k)].get() : nullptr;
  }
  // The body's entries of the program-wide force and moment arrays (null
  // for body 0 and while the arrays are not there).
  double* BodyForce(int32_t k) const;
  double* BodyMoment(int32_t k) const;

  std::vector<std::unique_ptr<TSimQuaternion>> Quaternions;
  // The file functions of the joints, read once per open model.
  std::vector<std::unique_ptr<TFileFunction>> FileFunctions;
  bool FileFunctionsBuilt = false;
  // The joint matrix rows: per state entry the translational and the
  // rotational row of its coordinate (6 doubles), in subsystem axes.
  std::vector<double> JointRows;

  // Reads the dependent-coordinate count from integer.txt in the folder: the
  // second integer, refused (0, a logged warning) outside 0..n_q.
  void ReadIntegerFile();
  // FreePzMem with the instance count, then the library released; only in
  // the subsystem that holds the handle. Safe to call twice.
  void ReleaseLibrary();
};
