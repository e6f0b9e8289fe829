// Elimination of the coupling constraints of a subsystem tree.
//
// The linearised constraint equations of a tree are held per constraint
// group and per member subsystem as blocks of coefficients: row i of group g
// reads  sum over members k of Blocks[k][i] . x_k + Rhs[r][i] = 0. The
// elimination brings them into reduced form in place (Gauss-Jordan with
// pivot search), choosing one dependent coordinate (member, coordinate) per
// equation; equations without an acceptable pivot are redundant and move to
// the end of their group, out of the active set. The back-substitution then
// computes the dependent coordinates of the solution vectors from the
// independent ones.
//
// Members, coordinates and rows are counted from 0 here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// A pivot entry must exceed this in magnitude.
constexpr double PivotAcceptMin = 1e-5;

struct TConstraintGroup {
  int32_t RowCount = 0;       // equations of the group (rows of its blocks)
  int32_t ActiveRows = 0;     // equations still in the active set
  int32_t DependentRows = 0;  // redundant equations found by the last elimination
  // Member indices in the order in which a pivot is searched.
  std::vector<int32_t> SearchOrder;
  // Per row: the pivot (member, coordinate) chosen for it.
  std::vector<std::pair<int32_t, int32_t>> Pivots;
  // Per row: the number of the original equation now in that position.
  std::vector<int32_t> Permutation;
  // Per member: empty when the group's equations do not involve it, else
  // RowCount rows of the member's coordinate count.
  std::vector<std::vector<std::vector<double>>> Blocks;
  // Right-hand sides, one vector of RowCount entries per right-hand side.
  std::array<std::vector<double>, 3> Rhs;

  bool HasBlock(size_t k) const { return k < Blocks.size() && !Blocks[k].empty(); }
};

struct TEliminationMember {
  int32_t CoordCount = 0;
  const int32_t* Fixation = nullptr;  // per coordinate; 1 = fixed, never a pivot
  // The solution vectors the back-substitution writes (position correction,
  // velocity correction, acceleration).
  std::array<double*, 3> Solution{nullptr, nullptr, nullptr};
};

struct TConstraintSystem {
  std::vector<TEliminationMember> Members;
  std::vector<TConstraintGroup> Groups;

  // A group of Rows equations over the members: blocks empty, permutation
  // 1:1, the search order the members in table order.
  TConstraintGroup& AddGroup(int32_t Rows);
  // The block of member k in group g, created zero-filled when missing.
  std::vector<std::vector<double>>& Block(size_t g, size_t k);
  int32_t TotalRows() const;
  int32_t TotalActiveRows() const;
};

// Square matrix that records the row operations of the elimination, so that
// afterwards it maps the equations before elimination to the reduced ones.
// The caller fills it with the identity; it is used while ComputeCutReactions
// is set and it is not null.
using TTransform = std::vector<std::vector<double>>;

// Elimination with the first acceptable member: members are searched in the
// group's search order and the search stops after the first member that
// gave an entry above PivotAcceptMin. With AllGroups the pivot column is
// eliminated from the rows of every group, otherwise only from the current
// and later groups. Uses the first RhsCount right-hand sides.
void EliminateTreeConstraints(TConstraintSystem& S, TTransform* Transform, bool AllGroups);
// The same with the largest entry of the whole row as pivot.
void EliminateTreeConstraintsBestPivot(TConstraintSystem& S, TTransform* Transform, bool AllGroups);
// The dependent coordinates of the first RhsCount solution vectors from the
// independent ones, groups from the last to the first.
void BackSubstituteTreeConstraints(TConstraintSystem& S);

// The flag by which the run asks for cut-joint reactions.
extern bool ComputeCutReactions;
