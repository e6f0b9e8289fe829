/*
 * Turns the stiffness, damping and reduced mass matrices that the equilibrium search leaves in
 * globals into frequencies, mode shapes and a stability verdict. Each calculation runs
 * CalcEquilibrium first and uses the matrices only when it succeeds. The undamped path factors the
 * mass matrix and solves a symmetric eigenproblem, while the damped path builds a first-order
 * state matrix and looks at the real parts of its eigenvalues. The speed search repeats the damped
 * path for changing values of "v0". The force Jacobian stands apart: it differences force
 * evaluations of the tree that holds the subsystem.
 */
#include "sim/analysis/LinearAnalysis.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Eigenproblem.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/NormMatr.h"
#include "model/VXObject.h"
#include "modellib/CommonData.h"
#include "platform/KeyBuffer.h"
#include "platform/Messages.h"
#include "sim/analysis/Equilibrium.h"
#include "sim/analysis/SymmetricEigen.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimServices.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"

namespace {

constexpr int32_t TextEigenfrequencies = 91106;
constexpr int32_t TextNoStateMatrix = 91107;

}  // namespace

namespace {

using Dense = std::vector<std::vector<double>>;

// The pointers refer into A's own rows, so they hold only while neither A nor its rows are
// resized.
std::vector<double*> RowsOf(Dense& A) {
  std::vector<double*> R;
  for (auto& Row : A) R.push_back(Row.data());
  return R;
}

// Lower Cholesky factor of the reduced mass matrix; false when it is not
// positive definite.
bool CholeskyOfReducedMass(Dense& L) {
  // Only the lower triangle of ReducedMassMatrix is read, which is the part that is stored.
  const size_t n = ReducedMassMatrix.size();
  L.assign(n, std::vector<double>(n, 0));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j <= i; ++j) {
      double s = ReducedMassMatrix[i][j];
      for (size_t k = 0; k < j; ++k) s -= L[i][k] * L[j][k];
      if (i == j) {
        // Written as a negation so that a NaN pivot is refused along with zero and negative ones,
        // before the root and the later divisions by L[j][j].
        if (!(s > 0)) return false;
        L[i][i] = std::sqrt(s);
      } else {
        L[i][j] = s / L[j][j];
      }
    }
  return true;
}

// The identifier "v0" of the open model and its place in the parameter
// array of subsystem 1; null when the model has none.
TIdentifier* SpeedIdentifier(int32_t& Position) {
  Position = -1;
  if (SubsystemCount < 1) return nullptr;
  auto* M = dynamic_cast<TVXObject*>(SimSubsystems[1]->ModelObject);
  if (!M || !M->Identifiers) return nullptr;
  TIdentifier* Id = M->Identifiers->FindByName("v0");
  if (!Id) return nullptr;
  for (int32_t i = 0; i < M->Identifiers->Count(); ++i)
    if (M->Identifiers->Identifier(i) == Id) Position = i;
  return Id;
}

// "v0" := v in the identifier and in the parameters the model libraries
// read (they compute the identifiers that depend on it in ParCalc).
void SetSpeed(TIdentifier* Id, int32_t Position, double v) {
  Id->SetValue(v);
  // Parameters counts from 0, so entry 0 belongs to subsystem 1. With Position -1 or past the end,
  // only the identifier changes.
  if (!MainObject.Parameters.empty() && Position >= 0 &&
      size_t(Position) < MainObject.Parameters[0].size())
    MainObject.Parameters[0][size_t(Position)] = v;
}

// A key press asks whether to stop the search (text 84, OK or No).
bool CancelledByKey() {
  TKeyBuffer& Keys = TKeyBuffer::Instance();
  const auto K = Keys.PeekKey();
  if (!K || K->Kind != TInputKind::KeyDown) return false;
  // PeekKey leaves the press in the buffer; flushing before the dialog keeps the same press from
  // asking again at the next step.
  Keys.FlushKeys();
  return LoggedMessageDlg(LoadString(84), mtConfirmation, {mbOK, mbNo}) == mrOk;
}

}  // namespace

void FreeLinearizedMatrices() {
  if (!TreeList.empty()) ClearTreeForces(1);
  StiffnessMatrix.clear();
  DampingMatrix.clear();
  ReducedMassMatrix.clear();
}

bool CalcLinearizedMatrices(int32_t Tree, std::vector<double>& Freq, Dense* Modes, bool WantModes) {
  if (!CalcEquilibrium(Tree, false, true, false, nullptr, false, true)) return false;
  const size_t n = StiffnessMatrix.size();
  Dense L;
  // The size test comes first because the loops below index L with the order of the stiffness
  // matrix.
  if (ReducedMassMatrix.size() != n || !CholeskyOfReducedMass(L)) {
    ReportError(4, "", ErrorKind::Error);
    return false;
  }
  // A := L^-1 K L^-T, made symmetric from its lower triangle.
  Dense A = StiffnessMatrix;
  // Substituting L y = w turns K x = w^2 M x into a standard symmetric problem with the same
  // eigenvalues. Each row is solved by forward substitution, so entry a needs the finished entries
  // before it. For one coordinate with K = 8 and M = 4, L is 2, this pass gives 4 and the next
  // gives 2, which is K / M.
  for (size_t b = 0; b < n; ++b)  // rows: A := A L^-T
    for (size_t a = 0; a < n; ++a) {
      double s = A[b][a];
      for (size_t j = 0; j < a; ++j) s -= L[a][j] * A[b][j];
      A[b][a] = s / L[a][a];
    }
  for (size_t b = 0; b < n; ++b)  // columns: A := L^-1 A
    for (size_t a = 0; a < n; ++a) {
      double s = A[a][b];
      for (size_t j = 0; j < a; ++j) s -= L[a][j] * A[j][b];
      A[a][b] = s / L[a][a];
    }
  // Copying the lower triangle up removes the small asymmetry that rounding leaves between the two
  // passes.
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < a; ++b) A[b][a] = A[a][b];
  std::vector<double> Values(n);
  Dense Vectors(n, std::vector<double>(n, 0));
  // The solver writes the eigenvectors through VRows straight into Vectors, and overwrites A as it
  // works.
  std::vector<double*> ARows = RowsOf(A), VRows = RowsOf(Vectors);
  std::string Error;
  if (!SymmetricEigen(int32_t(n), Values.data(), ARows.data(), WantModes, VRows.data(), &Error)) {
    LoggedMessageDlg(FormatText(LoadString(TextEigenfrequencies), {Error}), mtError, {mbOK});
    return false;
  }
  if (WantModes && Modes) {
    // x = L^-T y, scaled by its largest element.
    for (auto& y : Vectors) {
      // Back substitution with the transpose of L: it runs from the last element down because each
      // one needs those after it.
      for (size_t a = n; a-- > 0;) {
        double s = y[a];
        for (size_t k = a + 1; k < n; ++k) s -= L[k][a] * y[k];
        y[a] = s / L[a][a];
      }
      NormalizeByLargest(int32_t(n), y.data());
    }
    *Modes = Vectors;
  }
  Freq.resize(n);
  // The sign carries the sign of the eigenvalue: 9 gives 3, and -4 gives -2 instead of NaN.
  for (size_t i = 0; i < n; ++i)
    Freq[i] = Values[i] >= 0 ? std::sqrt(Values[i]) : -std::sqrt(-Values[i]);
  return true;
}

bool GetLinearSystemMatrices(int32_t Tree, MatrCalcMatrix& M, MatrCalcMatrix& C, MatrCalcMatrix& K,
                             bool WithDamping) {
  if (!CalcEquilibrium(Tree, false, true, WithDamping, nullptr, true, true)) return false;
  const size_t n = StiffnessMatrix.size();
  if (n == 0 || ReducedMassMatrix.size() != n || (WithDamping && DampingMatrix.size() != n))
    return false;
  const int32_t N = int32_t(n);
  LetMatrixBeThis(M, N, N);
  LetMatrixBeThis(C, N, N);
  LetMatrixBeThis(K, N, N);
  double** m = MatrixRows(M);
  double** c = MatrixRows(C);
  double** k = MatrixRows(K);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      // Only the lower triangle of the mass matrix is stored, so an element above the diagonal is
      // read from its mirror: (0, 2) comes from [2][0].
      m[i][j] = ReducedMassMatrix[std::max(i, j)][std::min(i, j)];
      k[i][j] = StiffnessMatrix[i][j];
      c[i][j] = WithDamping ? DampingMatrix[i][j] : 0.0;
    }
  return true;
}

bool BuildStateMatrix(int32_t Tree, MatrCalcMatrix& A) {
  MatrCalcMatrix M = nullptr, C = nullptr, K = nullptr;
  auto Release = [&] {
    DeleteMatrix(M);
    DeleteMatrix(C);
    DeleteMatrix(K);
  };
  if (!GetLinearSystemMatrices(Tree, M, C, K, true)) {
    // GetLinearSystemMatrices makes its matrices only after its checks have passed, M first, so a
    // null M means there is nothing to delete.
    if (M) Release();
    return false;
  }
  const int32_t n = SizeOfMatrix(M);
  // Rows 1..n := M^-1 [-K, -C], solved in place in the first n rows of the
  // full-size storage.
  LetMatrixBeThis(A, 2 * n, 2 * n);
  LetMatrixBeThis(A, n, 2 * n);
  double** a = MatrixRows(A);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      a[i][j] = -MatrixRows(K)[i][j];
      a[i][n + j] = -MatrixRows(C)[i][j];
    }
  const bool Solved = GaussSolve(M, A);
  // Released before the result is tested, so a singular mass matrix does not leak the three
  // matrices.
  Release();
  if (!Solved) return false;
  // The solution rows are the lower half; the upper half is [0, I].
  LetMatrixBeThis(A, 2 * n, 2 * n);
  a = MatrixRows(A);
  for (int32_t i = 0; i < n; ++i) {
    // The copy must precede the zeroing, since the upper row is its source. With n = 1, M = 2, K =
    // 8 and C = 4 the solved row is [-4, -2], and the finished matrix is [[0, 1], [-4, -2]].
    VectCopy(a[i], a[n + i], uint16_t(2 * n));
    VectZero(a[i], uint16_t(2 * n));
    a[i][n + i] = 1;
  }
  return true;
}

extern "C" int32_t IsLinearlyStable(double* MaxRe) {
  double Max = -1e100;
  bool Result = false;
  AnalysisMode = 2;
  MatrCalcMatrix A = nullptr;
  try {
    if (!BuildStateMatrix(1, A)) {
      LoggedMessageDlg(LoadString(TextNoStateMatrix), mtError, {mbOK});
    } else {
      const int32_t n = MatrixRowCount(A);
      std::vector<double> Re(static_cast<size_t>(n)), Im(static_cast<size_t>(n));
      if (SolveEigenproblem(n, A, Re.data(), Im.data())) {
        for (double r : Re)
          if (r > Max) Max = r;
        // Strict: a largest real part of exactly 0, as from a free rigid motion, counts as not
        // stable.
        Result = Max < 0;
      } else {
        // Not determined: a forced split or a value that is not finite.
        LoggedMessageDlg(
            "Stability not determined: the eigenvalues of the state matrix were not found", mtError,
            {mbOK});
      }
    }
  } catch (const std::exception& E) {
    // A model library calls this service: nothing may cross back into it.
    LoggedMessageDlg(E.what(), mtError, {mbOK});
    Result = false;
  }
  // Deletion has its own guard because an exception here would also reach the calling model
  // library.
  try {
    DeleteMatrix(A);
  } catch (const EMatrCalc&) {
  }
  AnalysisMode = 0;
  if (MaxRe) *MaxRe = Max;
  return Result ? 1 : 0;
}

namespace {

double StabilityLimit() {
  int32_t Position = -1;
  TIdentifier* Id = SpeedIdentifier(Position);
  if (!Id) {
    LoggedMessageDlg(
        "The stability limit is searched over the running speed: the model has no "
        "identifier \"v0\"",
        mtError, {mbOK});
    return -1;
  }
  const double Start = Id->GetValue();
  // Limit is 0 until a speed has proved stable, so 0 is returned when none does.
  double Limit = 0, MaxRe = 0;
  auto Try = [&](double v) {
    ProcessMessages();
    SetSpeed(Id, Position, v);
    return IsLinearlyStable(&MaxRe) != 0;
  };
  double v = 10;
  bool Unstable = false;
  // The coarse scan stops at the first unstable speed, so a stable range above it is not seen. If
  // all steps pass, the result is 1000.
  while (v <= 1000) {
    if (CancelledByKey()) return -1;
    if (!Try(v)) {
      Unstable = true;
      break;
    }
    Limit = v;
    v += 10;
  }
  if (Unstable) {
    double lo = Limit, hi = v;
    // lo is the last stable speed, or 0, and hi an unstable one. From 120 and 130, ten halvings
    // bring the gap to about 0.0098. When every trial is unstable from 10 down, hi goes 5, 2.5,
    // 1.25, 0.625 and the loop ends with 0.
    while (hi - lo > 0.01 && hi > 1) {
      if (CancelledByKey()) return -1;
      const double m = (lo + hi) / 2;
      if (Try(m)) {
        Limit = m;
        lo = m;
      } else {
        hi = m;
      }
    }
  }
  SetSpeed(Id, Position, Start);
  return Limit;
}

}  // namespace

extern "C" double FindStabilityLimit() {
  try {
    return StabilityLimit();
  } catch (const std::exception& E) {
    // A model library calls this service: nothing may cross back into it.
    LoggedMessageDlg(E.what(), mtError, {mbOK});
    return -1;
  }
}

void SubsystemForceJacobian(int32_t isubs, int32_t First, int32_t Count, double** DQ, double** DV) {
  if (isubs < 1 || isubs > SubsystemCount || Count < 1) return;
  TSimSubsystem& S = *SimSubsystems[size_t(isubs)];
  int32_t Tree = 0;
  // Finds the tree that holds the subsystem; Tree counts from 1, so 0 means not found and DQ and
  // DV stay untouched.
  for (size_t t = 0; t < TreeList.size() && Tree == 0; ++t)
    for (int32_t s : TreeList[t]->Members)
      if (s == isubs) Tree = int32_t(t) + 1;
  if (Tree == 0 || First < 1 || First + Count - 1 > S.NCoords) return;
  auto Forces = [&](std::vector<double>& F) {
    // The trial state is copied to the predictors before each evaluation, and the Jacobian setting
    // is off only while the forces are computed.
    S.PredictorCoords = S.Coords;
    S.PredictorVelocities = S.Velocities;
    const bool SavedJacobian = IntegrationSettings.Jacobian;
    IntegrationSettings.Jacobian = false;
    ClearTreeForces(Tree);
    EvaluateTreeForNewton(Tree);
    IntegrationSettings.Jacobian = SavedJacobian;
    F.assign(S.ForceVector(), S.ForceVector() + S.NCoords);
  };
  std::vector<double> F0, F;
  Forces(F0);
  // Forward differences against F0: pass 0 shifts coordinates, pass 1 velocities, one component at
  // a time. Each shift fills one column, so Count = 3 costs seven evaluations with the base one.
  for (int32_t Pass = 0; Pass < 2; ++Pass) {
    std::vector<double>& x = Pass == 0 ? S.Coords : S.Velocities;
    double** D = Pass == 0 ? DQ : DV;
    for (int32_t i = 0; i < Count; ++i) {
      const size_t c = size_t(First - 1 + i);
      x[c] += EqDXStep;
      Forces(F);
      x[c] -= EqDXStep;
      for (int32_t j = 0; j < Count; ++j)
        D[j][i] = (F[size_t(First - 1 + j)] - F0[size_t(First - 1 + j)]) / EqDXStep;
    }
  }
  // The last evaluation left a shifted velocity in the predictors; this brings them back in line
  // with the state.
  S.PredictorCoords = S.Coords;
  S.PredictorVelocities = S.Velocities;
}

void InstallLinearAnalysis() {
  NormMatrMessageHook = [](const std::string& Text) { LoggedMessageDlg(Text, mtCustom, {mbOK}); };
  CommonData.Slots[slotIsLinearlyStable] =
      reinterpret_cast<TServiceProc>(static_cast<TIsLinearlyStableProc>(&IsLinearlyStable));
  CommonData.Slots[slotFindStabilityLimit] =
      reinterpret_cast<TServiceProc>(static_cast<TFindStabilityLimitProc>(&FindStabilityLimit));
}
