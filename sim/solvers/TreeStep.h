// The tree iteration matrix and the linear solve of one implicit step for a
// subsystem tree without coupling constraints.
//
// Before a correction every member subsystem of the tree has its symmetric
// matrix block B (mass matrix plus Jacobian terms, lower triangle inside its
// row profile) and its force vector in F2. The blocks are copied into the
// tree matrix with its profiles, the right-hand sides are formed from the
// force vectors and the integrator's reference vectors R1..R3, and the
// system is solved for RhsCount right-hand sides: position correction dq,
// velocity correction dv and accelerations a of every member.
//
// The tree and its members are handed in as views on their arrays; the
// evaluation of the model and the coupling terms between subsystems come in
// as callbacks of TTreeStepState.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// One member subsystem of a tree.
struct TTreeMemberView {
  int32_t Rows = 0;                                  // m_s: rows of the block in the tree matrix
  int32_t CoordCount = 0;                            // n_q
  int32_t StateLength = 0;                           // n_s: length of Dq, Dv, Acc
  int32_t Offset = 0;                                // first row of the member in the tree matrix
  double** B = nullptr;                              // Rows rows, lower triangle
  int32_t* Profile = nullptr;                        // row profile of B
  int32_t* ColProfile = nullptr;                     // column profile of B
  double* F[3] = {nullptr, nullptr, nullptr};        // F1, F2 (the force vector), F3
  const double* R[3] = {nullptr, nullptr, nullptr};  // the integrator's R1, R2, R3
  double* Dq = nullptr;
  double* Dv = nullptr;
  double* Acc = nullptr;
  // Unsymmetric trees: per row of the block, the first tree column of a body
  // of another subsystem coupled to the row's body (a value >= the row's
  // tree row when none); null when the member has no such couplings.
  const int32_t* CouplingStart = nullptr;
  // A member of the articulated form: no block; its accelerations come from
  // the step state's ArticulatedAccelerations.
  bool Articulated = false;
};

struct TTreeView {
  std::vector<TTreeMemberView> Members;
  int32_t N = 0;                    // rows of the tree matrix: the sum of the members' Rows
  double** A = nullptr;             // N rows: lower triangle when symmetric, full rows otherwise
  int32_t* Profile = nullptr;       // row profile of A (N)
  int32_t* ColProfile = nullptr;    // column profile of A (N)
  int32_t* SavedProfile = nullptr;  // the row profile before it is moved forward (N)
  double* Rhs[3] = {nullptr, nullptr, nullptr};  // the tree's right-hand sides (N each)
  bool Symmetric = true;                         // every member's symmetry flag is set
  int32_t Order = 1;                             // the tree's current BDF/ABM order
  // Work arrays of the step solve, sized on first use and kept with the view
  // so that a step takes nothing from the heap.
  std::vector<int32_t> WorkColumns;
  std::vector<double> WorkAccelerations;
};

// The run state a tree step reads and writes.
struct TTreeStepState {
  int32_t Method = 0;     // the method number of the integration settings
  bool Jacobian = false;  // the Jacobian switch of the integration settings
  double Heff = 0;        // published effective step (velocity step factor)
  double Heff2 = 0;       // published heff squared (position step factor)
  int32_t RunCode = 0;
  bool FactorFailed = false;
  int64_t Evaluations = 0;
  // Clears the tree's forces before the evaluation.
  std::function<void(TTreeView&)> ClearForces;
  // Evaluates the members at the predicted state: fills every block B and
  // force vector F2; may set RunCode.
  std::function<void(TTreeView&, TTreeStepState&)> Evaluate;
  // With the Jacobian switch: the members' joint matrices before the
  // assembly, and the coupling terms between subsystems added to the tree
  // matrix after the blocks.
  std::function<void(TTreeView&)> JointMatrices;
  std::function<void(TTreeView&)> JointCoupling;
  // The coordinate accelerations of articulated member Member (CoordCount
  // values) after the evaluation; returns 0 or a run code.
  std::function<int32_t(TTreeView&, size_t Member, double* Acc)> ArticulatedAccelerations;
};

// The tree's row profile from its members: row Offset + i starts at
// Offset + Profile[i].
void SymmetricTreeProfile(TTreeView& T);
// The symmetric profile lowered by the members' coupling starts.
void UnsymmetricTreeProfile(TTreeView& T);

// Copies the blocks into the tree matrix and sets its profiles (see the
// symmetric and unsymmetric cases in TreeStep.cpp).
void AssembleTreeMatrix(TTreeView& T, bool Jacobian,
                        const std::function<void(TTreeView&)>& Coupling);

// The right-hand sides for RhsCount: F3 := -F2 (3), F1 := -Heff2 F2,
// F2 := -Heff F2 (2 and 3); tree vector l := F_l + B R_l per member.
void BuildNewtonRightHandSides(TTreeView& T, double Heff, double Heff2);

// Takes the integrator's settings into the step state before a solve: the
// method, the Jacobian switch and the published step factors (the Park
// methods publish their own; BDF and ABM have them set by the solve), with
// no run code yet.
void TakeStepSettings(TTreeStepState& S);

// One linear solve of a tree without coupling constraints for the step x:
// sets the step factors for methods 0 and 1, evaluates the tree and solves
// either the tree matrix (Jacobian switch on) or each member's block (off).
// A tree with an articulated member is solved member by member, that member
// by the articulated-body solver. A singular matrix or joint-space pivot
// sets run code 58 and the factor-failure flag and leaves the member's
// corrections as they were; a run code set by the evaluation ends the call
// before any solve.
void TreeStepSolve(TTreeView& T, double x, TTreeStepState& S);
