// Subsystem trees: groups of subsystems joined by external links, which are
// integrated together. A tree holds its members, their coordinate offsets,
// the tree arrays (tree matrix, vectors, per member a mass-matrix block and
// three vectors) and the routines the solvers call: force clearing,
// fixation, forces on the stored state, one evaluation for output, and the
// right-hand sides through the model libraries with their error handling.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TSubsTree {
  int32_t Subsystem = 0;
  std::vector<std::unique_ptr<TSubsTree>> Children;
};

class TTreeInfo {
 public:
  int32_t Counter = 1;
  double Time = 0;
  uint8_t Restart = 1;
  std::vector<int32_t> Members;  // isubs, ascending
  int32_t OwnConstraintMembers = 0;
  int32_t CouplingConstraints = 0;
  std::unique_ptr<TSubsTree> Root;
  int32_t NT = 0;
  bool Evaluated = false;

  // Tree arrays.
  std::vector<double> MatrixData;
  std::vector<double*> Matrix;  // NT rows
  std::array<std::vector<double>, 3> Vectors;
  std::array<std::vector<int32_t>, 3> IntVectors;
  struct TMemberArrays {
    std::vector<double> Data;
    std::vector<double*> Rows;
    std::array<std::vector<double>, 3> Vectors;
    // The block's row and column profiles for the tree solve (0-based first
    // column of a row, last row of a column).
    std::vector<int32_t> Profile, ColProfile;
  };
  std::vector<TMemberArrays> MemberArrays;
};

extern std::vector<std::unique_ptr<TTreeInfo>> TreeList;
// The step factors the integrators publish: heff and heff^2.
extern double VelocityStepFactor, PositionStepFactor;

// The grouping: Links[s] (s = 1..n, entry 0 unused) lists, link after link
// and first body before second, the subsystems whose bodies the external
// links of s reach. Returns the tree number of every subsystem (entry 0
// unused) and fills the node trees (one root per tree).
std::vector<int32_t> GroupSubsystems(int32_t n, const std::vector<std::vector<int32_t>>& Links,
                                     std::vector<std::unique_ptr<TSubsTree>>& Roots);

void BuildTrees();
void InitTree(int32_t Tree);
void InitTrees();
void AllocTreeArrays(int32_t Tree);
void FreeTreeArrays(int32_t Tree);
void ClearTrees();
void ClearTreeForces(int32_t Tree);
void SetTreeFixation(int32_t Tree, int32_t Value);
void ResetTreeForRun(int32_t Tree);
// The members' force elements and the bodies' own loads, at the stored
// state (UseStored) or at the current one, as the evaluation they belong to.
void CalcTreeForces(int32_t Tree, int32_t Arg, bool UseStored = true);
bool TreeMatrixSymmetric(int32_t Tree);
void AfterTreeStep(int32_t Tree);
void CalcTreeState(int32_t Tree);
void CalcTreeStates();
// Evaluates every member of the tree through its library (ParCalc while
// the kinematics flag is 1, then AllCalc). A library failure is reported
// once, sets run code 999 and requests the close of the model; every
// member is still evaluated.
void CalcTreeRightHandSides(bool UseStored, int32_t Tree);
// ParCalc of subsystem isubs with its parameters and the model time, and
// AllCalc at (x, v) with the published step factors, each guarded as
// CalcTreeRightHandSides does: a failure is reported once, sets run code
// 999 and requests the close of the model.
void GuardedParCalc(int32_t isubs);
void GuardedAllCalc(int32_t isubs, double* x, double* v);
// The coupling terms of the bodies (force elements between bodies) projected
// into the tree matrix with the members' joint rows; message 210 to each
// member after its terms.
void CalcTreeJointCoupling(int32_t Tree);
void CallParCalcAll();
void CallGetIdentifiersAll();
// Run code of a failed model library.
constexpr int32_t LibraryFailureRunCode = 999;
// A failed model library: language text Text with Name (and Detail on a line
// of its own when given) is shown once per open model; run code 999 is set
// and the close of the model requested.
void LibraryFailure(int32_t Text, const std::string& Name, const std::string& Detail = "");
// A model opens: its first library failure is shown again, and no close is
// requested yet.
void ResetLibraryFailures();

void InstallSubsystemTrees();
