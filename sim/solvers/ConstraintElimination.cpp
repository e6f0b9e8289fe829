/*
 * Reduces linear constraint equations in place by Gauss-Jordan steps and then computes one
 * dependent coordinate from each remaining equation. Members are filled first, then groups are
 * added and given their coefficients, then one of the two elimination entry points runs; the
 * independent values must be in the Solution vectors before the back-substitution. Both entry
 * points share Eliminate and differ only in how far FindPivot searches. The elimination leaves its
 * result in Pivots and ActiveRows, which tell the back-substitution what each row yields and where
 * to stop.
 */
#include "sim/solvers/ConstraintElimination.h"

#include <algorithm>
#include <cmath>

#include "sim/solvers/MassMatrixSolvers.h"

bool ComputeCutReactions = false;

// Blocks and SearchOrder are sized from Members as it stands now, so a member appended later is
// not in this group's pivot search. The returned reference points into Groups, and a further
// AddGroup can reallocate that vector and invalidate it.
TConstraintGroup& TConstraintSystem::AddGroup(int32_t Rows) {
  TConstraintGroup& G = Groups.emplace_back();
  G.RowCount = G.ActiveRows = Rows;
  G.Pivots.assign(size_t(Rows), {-1, -1});
  G.Permutation.resize(size_t(Rows));
  for (int32_t i = 0; i < Rows; ++i) G.Permutation[size_t(i)] = i;
  G.Blocks.resize(Members.size());
  for (size_t k = 0; k < Members.size(); ++k) G.SearchOrder.push_back(int32_t(k));
  for (auto& r : G.Rhs) r.assign(size_t(Rows), 0.0);
  return G;
}

std::vector<std::vector<double>>& TConstraintSystem::Block(size_t g, size_t k) {
  TConstraintGroup& G = Groups[g];
  if (G.Blocks.size() < Members.size()) G.Blocks.resize(Members.size());
  auto& B = G.Blocks[k];
  if (B.empty())
    B.assign(size_t(G.RowCount), std::vector<double>(size_t(Members[k].CoordCount), 0.0));
  return B;
}

int32_t TConstraintSystem::TotalRows() const {
  int32_t n = 0;
  for (const TConstraintGroup& G : Groups) n += G.RowCount;
  return n;
}

// After an elimination this is the number of dependent coordinates, one for each row that got a
// pivot.
int32_t TConstraintSystem::TotalActiveRows() const {
  int32_t n = 0;
  for (const TConstraintGroup& G : Groups) n += G.ActiveRows;
  return n;
}

namespace {

// Pivot search in row I of group G: the largest admissible entry; with
// FirstMember the search stops after the first member giving an acceptable one.
bool FindPivot(const TConstraintSystem& S, const TConstraintGroup& G, int32_t I, bool FirstMember,
               int32_t& Member, int32_t& Coord) {
  double best = 0;
  Member = Coord = -1;
  for (int32_t k : G.SearchOrder) {
    if (!G.HasBlock(size_t(k))) continue;
    const TEliminationMember& M = S.Members[size_t(k)];
    const std::vector<double>& row = G.Blocks[size_t(k)][size_t(I)];
    for (int32_t l = 0; l < M.CoordCount; ++l) {
      if (M.Fixation != nullptr && M.Fixation[l] == 1) continue;
      const double a = std::fabs(row[size_t(l)]);
      if (a > best) {
        best = a;
        Member = k;
        Coord = l;
      }
    }
    // With entries 2e-5 in the first member and 5 in the next, FirstMember settles for 2e-5 while
    // the full search takes 5. A member whose entries are all too small does not end the search.
    if (FirstMember && best > PivotAcceptMin) break;
  }
  return best > PivotAcceptMin;
}

void Eliminate(TConstraintSystem& S, TTransform* Transform, bool AllGroups, bool FirstMember) {
  const int32_t nrhs = std::clamp(RhsCount, 1, 3);
  const bool useT = Transform != nullptr && ComputeCutReactions;
  const int32_t TS = useT ? int32_t(Transform->size()) : 0;
  const int32_t G = int32_t(S.Groups.size());
  int32_t P = 0, D = 0;  // pivots found, redundant rows, over all groups
  for (int32_t c = 0; c < G; ++c) {
    TConstraintGroup& Gc = S.Groups[size_t(c)];
    Gc.DependentRows = 0;
    const int32_t N = Gc.ActiveRows;
    for (int32_t t = 0; t < N; ++t) {
      const int32_t I = t - Gc.DependentRows;
      int32_t pk, pl;
      const bool found = FindPivot(S, Gc, I, FirstMember, pk, pl);
      Gc.Pivots[size_t(I)] = {pk, pl};
      if (found) {
        double inv = 1.0 / Gc.Blocks[size_t(pk)][size_t(I)][size_t(pl)];
        const int32_t Prow = P;  // transform row of the pivot equation
        ++P;
        if (useT)
          for (int32_t e = 0; e < TS - D; ++e) (*Transform)[size_t(Prow)][size_t(e)] *= inv;
        int32_t R = -1;
        for (int32_t j = AllGroups ? 0 : c; j < G; ++j) {
          TConstraintGroup& Gj = S.Groups[size_t(j)];
          // Earlier groups count only their active rows, one per pivot found, so with AllGroups R
          // reaches Prow exactly at the pivot row.
          const int32_t rows = j < c ? Gj.ActiveRows : Gj.RowCount;
          for (int32_t row = 0; row < rows; ++row) {
            ++R;
            if (!Gj.HasBlock(size_t(pk))) continue;
            const double q = Gj.Blocks[size_t(pk)][size_t(row)][size_t(pl)];
            if (q == 0) continue;
            const double m = q * inv;
            const bool pivotRow = j == c && row == I;
            if (useT && R != Prow) {
              auto& tr = (*Transform)[size_t(R)];
              const auto& tp = (*Transform)[size_t(Prow)];
              for (int32_t e = 0; e < TS - D; ++e) tr[size_t(e)] -= q * tp[size_t(e)];
            }
            for (size_t k = 0; k < S.Members.size(); ++k) {
              if (!Gc.HasBlock(k)) continue;
              if (pivotRow) {
                for (double& v : Gc.Blocks[k][size_t(I)]) v *= inv;
                continue;
              }
              const std::vector<double>& prow = Gc.Blocks[k][size_t(I)];
              for (size_t l = 0; l < prow.size(); ++l) {
                if (prow[l] == 0) continue;
                // Fill-in may create the block; prow stays valid (other group
                // or an existing block).
                S.Block(size_t(j), k)[size_t(row)][l] -= m * prow[l];
              }
            }
            for (int32_t r = 0; r < nrhs; ++r) {
              if (pivotRow)
                Gc.Rhs[size_t(r)][size_t(I)] *= inv;
              else
                Gj.Rhs[size_t(r)][size_t(row)] -= Gc.Rhs[size_t(r)][size_t(I)] * m;
            }
            // Take the pivot row 2x + 4y and another row containing 3x. Ahead of the pivot row, m
            // = 3 * 0.5 = 1.5 takes 1.5 * 4 = 6 from y; after it the row reads x + 2y, so m must
            // be 3 to take the same 3 * 2 = 6.
            if (pivotRow) inv = 1;  // the other rows use the normalised pivot row
          }
        }
      } else {
        if (useT) {
          const size_t a = size_t(P), b = size_t(TS - D - 1);
          std::swap((*Transform)[a], (*Transform)[b]);
          for (int32_t e = 0; e < TS - D; ++e)
            std::swap((*Transform)[size_t(e)][a], (*Transform)[size_t(e)][b]);
        }
        // L is the last position not yet taken by a redundant row. Permutation, pivots, blocks and
        // right-hand sides have to move together, or a row would be paired with another equation's
        // data.
        const size_t L = size_t(N - Gc.DependentRows - 1);
        std::swap(Gc.Permutation[size_t(I)], Gc.Permutation[L]);
        std::swap(Gc.Pivots[size_t(I)], Gc.Pivots[L]);
        for (auto& B : Gc.Blocks)
          if (!B.empty()) std::swap(B[size_t(I)], B[L]);
        for (int32_t r = 0; r < nrhs; ++r)
          std::swap(Gc.Rhs[size_t(r)][size_t(I)], Gc.Rhs[size_t(r)][L]);
        ++Gc.DependentRows;
        ++D;
      }
    }
    Gc.ActiveRows = N - Gc.DependentRows;
  }
}

}  // namespace

void EliminateTreeConstraints(TConstraintSystem& S, TTransform* Transform, bool AllGroups) {
  Eliminate(S, Transform, AllGroups, true);
}

void EliminateTreeConstraintsBestPivot(TConstraintSystem& S, TTransform* Transform,
                                       bool AllGroups) {
  Eliminate(S, Transform, AllGroups, false);
}

// Needs a preceding elimination, since Pivots start at -1. The groups run backwards because
// without AllGroups a row may still contain pivot coordinates of later groups, which must be known
// first.
void BackSubstituteTreeConstraints(TConstraintSystem& S) {
  const int32_t nrhs = std::clamp(RhsCount, 1, 3);
  for (size_t g = S.Groups.size(); g-- > 0;) {
    const TConstraintGroup& G = S.Groups[g];
    for (int32_t i = 0; i < G.ActiveRows; ++i) {
      const auto [pk, pl] = G.Pivots[size_t(i)];
      for (int32_t r = 0; r < nrhs; ++r) {
        // The pivot coefficient is 1 after the elimination, so x + 2y + 3 = 0 with y = 5 gives x =
        // -3 - 10 = -13.
        double e = -G.Rhs[size_t(r)][size_t(i)];
        for (size_t k = 0; k < S.Members.size(); ++k) {
          if (!G.HasBlock(k)) continue;
          const std::vector<double>& row = G.Blocks[k][size_t(i)];
          const double* x = S.Members[k].Solution[size_t(r)];
          for (size_t l = 0; l < row.size(); ++l) {
            if (row[l] == 0 || (int32_t(k) == pk && int32_t(l) == pl)) continue;
            e -= row[l] * x[l];
          }
        }
        S.Members[size_t(pk)].Solution[size_t(r)][pl] = e;
      }
    }
  }
}
