#include "sim/binding/LinearModelData.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/ModelTime.h"
#include "modellib/VxLibIface.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"

TLinearModelData LinearModelData;

namespace {

// The time at which the mass matrix is compared with that at the start.
constexpr double CheckTime = 1.123456789;

// Row addresses of a row-major matrix for the library.
std::vector<double*> RowPointers(std::vector<double>& M, size_t Rows, size_t Columns) {
  std::vector<double*> P(Rows);
  for (size_t i = 0; i < Rows; ++i) P[i] = M.data() + i * Columns;
  return P;
}

// Evaluates subsystem 1 at its predicted state and time t: the mass matrix
// (full, mirrored from the lower triangle) and the force vector.
void EvaluateAt(double t, std::vector<double>& Mass, std::vector<double>& F) {
  TSimSubsystem& S = *SimSubsystems[1];
  const size_t m = size_t(S.NCoords);
  ModelTime = t;
  ClearTreeForces(1);
  EvaluateTreeForNewton(1);
  Mass.assign(m * m, 0.0);
  for (size_t i = 0; i < m; ++i)
    for (size_t j = 0; j <= i; ++j) Mass[i * m + j] = Mass[j * m + i] = S.MassRows[i][j];
  F.assign(S.ForceVector(), S.ForceVector() + m);
}

// The library's constraint rows at the coordinates x: the constant rows
// into P1 and, when P2 is given, their state-dependent part.
void LinearConstraintRows(double* x, std::vector<double>& P1, std::vector<double>* P2, size_t nc,
                          size_t ns) {
  P1.assign(nc * ns, 0.0);
  std::vector<double*> R1 = RowPointers(P1, nc, ns), R2;
  if (P2 != nullptr) {
    P2->assign(nc * ns, 0.0);
    R2 = RowPointers(*P2, nc, ns);
  }
  CallLinConstr(x, R1.data(), P2 != nullptr ? R2.data() : nullptr, nullptr, 1);
}

void PrepareAtOperatingPoint() {
  TLinearModelData& D = LinearModelData;
  ++D.PrepareCount;
  D.Prepared = false;
  D.ConstantMatrix = !D.CheckFailed;
  if (D.CheckFailed || SubsystemCount < 1) return;
  TSimSubsystem& S = *SimSubsystems[1];
  const size_t m = size_t(S.NCoords), ns = size_t(S.NState);
  const size_t nc = size_t(std::max(S.DependentCount, 0));
  if (m == 0 || S.MassRows == nullptr) return;
  const double Time = ModelTime;
  // The equations are those at the operating point: zero coordinates and
  // velocities (the subsystem's own state stays as it is).
  std::fill(S.PredictorCoords.begin(), S.PredictorCoords.end(), 0.0);
  std::fill(S.PredictorVelocities.begin(), S.PredictorVelocities.end(), 0.0);
  std::vector<double> M0, M1, F;
  if (D.PrepareCount == 1) {
    EvaluateAt(Time, M0, F);
    EvaluateAt(CheckTime, M1, F);
    double Difference = 0;
    for (size_t i = 0; i < m; ++i)
      for (size_t j = 0; j <= i; ++j) Difference += std::fabs(M0[i * m + j] - M1[i * m + j]);
    if (!(Difference <= 1e-10)) {
      D.ConstantMatrix = false;
      D.CheckFailed = true;
      ModelTime = 0;
      return;
    }
  }
  EvaluateAt(0, M0, F);
  ModelTime = 0;
  TLinearModel& L = D.Model;
  L = TLinearModel{};
  L.Resize(int32_t(ns), int32_t(m));
  std::vector<double> C;
  if (nc > 0) LinearConstraintRows(S.PredictorCoords.data(), C, nullptr, nc, ns);
  std::vector<uint8_t> Fixed(m, 0);
  for (size_t i = 0; i < m && i < S.Fixation.size(); ++i) Fixed[i] = S.Fixation[i] != 0;
  const int32_t Code = PrepareLinearEquations(L, M0, F, C, int32_t(nc), Fixed);
  if (Code != 0) {
    ReportError(Code, "", 0);
    return;
  }
  L.Forces = [](double t, const double* Qp, const double* Vp, double* Out) {
    TSimSubsystem& Sub = *SimSubsystems[1];
    std::copy(Qp, Qp + Sub.NState, Sub.PredictorCoords.begin());
    std::copy(Vp, Vp + Sub.NState, Sub.PredictorVelocities.begin());
    std::vector<double> Mass, Force;
    EvaluateAt(t, Mass, Force);
    std::copy(Force.begin(), Force.end(), Out);
  };
  if (nc > 0)
    L.Constraints = [nc, ns](const double* Qp, double* P1, double* P2) {
      std::vector<double> x(Qp, Qp + ns), R1, R2;
      LinearConstraintRows(x.data(), R1, &R2, nc, ns);
      std::copy(R1.begin(), R1.end(), P1);
      std::copy(R2.begin(), R2.end(), P2);
    };
  L.Load = [](TLinearModel& Model) {
    TSimSubsystem& Sub = *SimSubsystems[1];
    Model.Q = Sub.Coords;
    Model.V = Sub.Velocities;
    FillDependentCoordinates(Model, Model.Q.data(), Model.V.data(), nullptr);
  };
  L.Store = [](TLinearModel& Model) {
    TSimSubsystem& Sub = *SimSubsystems[1];
    std::copy(Model.Q.begin(), Model.Q.end(), Sub.Coords.begin());
    std::copy(Model.V.begin(), Model.V.end(), Sub.Velocities.begin());
    std::copy(Model.A.begin(), Model.A.end(), Sub.Accelerations.begin());
  };
  D.Prepared = true;
}

}  // namespace

void PrepareLinearModel() {
  PrepareAtOperatingPoint();
  const double Time = ModelTime;
  // The evaluations at the operating point left the elements' outputs (the
  // contacts' and springs' forces) as they are at zero coordinates; what a
  // variable or a window reads before a run is the model at its own state,
  // so the forces are evaluated once more there. The predicted state the
  // linear equations start from stays at the operating point.
  if (SubsystemCount < 1) return;
  TSimSubsystem& S = *SimSubsystems[1];
  if (S.NCoords <= 0 || S.MassRows == nullptr) return;
  const std::vector<double> Q = S.PredictorCoords, V = S.PredictorVelocities;
  std::copy_n(S.Coords.begin(), std::min(S.Coords.size(), Q.size()), S.PredictorCoords.begin());
  std::copy_n(S.Velocities.begin(), std::min(S.Velocities.size(), V.size()),
              S.PredictorVelocities.begin());
  std::vector<double> Mass, F;
  EvaluateAt(Time, Mass, F);
  ModelTime = Time;
  S.PredictorCoords = Q;
  S.PredictorVelocities = V;
}

void ProjectLinearConstraints() {
  RunState.AlgebraicError = RunState.DifferentialError = 0;
  TLinearModel* L = PreparedLinearModel();
  if (L == nullptr || SubsystemCount < 1) return;
  TSimSubsystem& S = *SimSubsystems[1];
  FillDependentCoordinates(*L, S.Coords.data(), S.Velocities.data(), nullptr);
}

void FreeLinearModelData() { LinearModelData = TLinearModelData{}; }

TLinearModel* PreparedLinearModel() {
  const TLinearModelData& D = LinearModelData;
  return D.Prepared && D.ConstantMatrix ? &LinearModelData.Model : nullptr;
}

void InstallLinearModelData() {
  SimHooks.BuildLinearData = PrepareLinearModel;
  SimHooks.FreeLinearData = FreeLinearModelData;
  // The settings of a newly opened model know its kind: a linear model's
  // method words (r-k, gear) and its default method Gear 2.
  if (!SimHooks.SetIntegrationDefaults)
    SimHooks.SetIntegrationDefaults = [](bool Linear, bool Contacts, const std::string&) {
      TModelKindFlags Kind;
      Kind.Linear = Linear;
      Kind.HasContact = Contacts;
      Kind.Railway = IsRailwayModel;
      SetOpenDefaults(Kind, IntegrationSettings);
    };
}
