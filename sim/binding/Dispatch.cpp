#include "sim/binding/Dispatch.h"

#include <algorithm>
#include <vector>

#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"

std::function<int32_t(int32_t isubs, int32_t j)> JointNumberOffset;
std::function<bool(int32_t isubs, int32_t j, double* r)> BuiltInJointPoint;

namespace {

TSimSubsystem& Sub(int32_t isubs) { return *SimSubsystems[size_t(isubs)]; }

int32_t Offset(int32_t isubs, int32_t j) {
  return JointNumberOffset ? JointNumberOffset(isubs, j) : 0;
}

void CallBodyVector(TModelEntry E, double* out, double* x, double* v, int32_t ibody,
                    int32_t isubs) {
  if (auto F = Sub(isubs).Entry<TBodyVectorProc>(E)) F(out, x, v, ibody, isubs);
}

}  // namespace

void CallAllCalc(double* x, double* v, int32_t& isubs, double alpha, double alpha2) {
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TAllCalcProc>(meAllCalc)) {
    // A library reads APredVector in any pass it was generated to (the
    // composite form in its kinematics pass): a caller that hands none gives
    // it zero accelerations, never a null vector.
    if (UserVars != nullptr && UserVars->APredVector == nullptr) {
      static std::vector<double> Zero;
      const size_t n = std::max<size_t>(size_t(std::max(S.NCoords, 0)), S.Accelerations.size());
      Zero.assign(std::max<size_t>(n, 1) + 1, 0.0);
      UserVars->APredVector = Zero.data();
      F(x, v, &isubs, alpha, alpha2);
      UserVars->APredVector = nullptr;
      return;
    }
    F(x, v, &isubs, alpha, alpha2);
  } else
    S.AllCalc(StoredStateFlag, x, v, isubs, alpha, alpha2);
}

void CallAi0Calc(double* A, double* x, double* v, int32_t ibody, int32_t isubs) {
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TBodyMatrixProc>(meAi0Calc))
    F(A, x, v, ibody, isubs);
  else
    S.BuiltInAi0Calc(A, x, ibody);
}

void CallCoorCalc(double* r, double* x, double* /*unused*/, int32_t ibody, int32_t isubs) {
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TBodyVectorProc>(meCoorCalc))
    F(r, x, nullptr, ibody, isubs);
  else
    S.BuiltInCoorCalc(r, x, ibody);
}

void CallVelCalc(double* out, double* x, double* v, int32_t ibody, int32_t isubs) {
  CallBodyVector(meVelCalc, out, x, v, ibody, isubs);
}
void CallVelaCalc(double* out, double* x, double* v, int32_t ibody, int32_t isubs) {
  CallBodyVector(meVelaCalc, out, x, v, ibody, isubs);
}
void CallAccCalc(double* out, double* x, double* v, int32_t ibody, int32_t isubs) {
  CallBodyVector(meAccCalc, out, x, v, ibody, isubs);
}
void CallAccaCalc(double* out, double* x, double* v, int32_t ibody, int32_t isubs) {
  CallBodyVector(meAccaCalc, out, x, v, ibody, isubs);
}

void CallJointPtCalc(double* r, double* x, double* /*unused*/, int32_t isubs, int32_t j) {
  auto F = Sub(isubs).Entry<TJointPtCalcProc>(meJointPtCalc);
  if (F == nullptr) return;
  // Rod and fict joints: the point comes from the joint itself.
  if (BuiltInJointPoint && BuiltInJointPoint(isubs, j, r)) return;
  F(r, x, nullptr, j + Offset(isubs, j), isubs);
}

void CallConstrCalc(double* c, double* x, double* v, int32_t isubs, int32_t k) {
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TConstrCalcProc>(meConstrCalc))
    F(c, x, v, k, isubs);
  else
    S.JointConstraintGeometry(k, c);
}

void CallLinConstr(void* x, void* G, void* Gq, void* Gqq, int32_t isubs) {
  if (auto F = Sub(isubs).Entry<TLinConstrProc>(meLinConstr)) F(x, G, Gq, Gqq, isubs);
}

void CallEqCalc(void* MassMtrx, double* x, double* v, double* FrcVctr, void* FrcJMtrx,
                int32_t isubs) {
  if (auto F = Sub(isubs).Entry<TEqCalcProc>(meEqCalc)) {
    real_** M = static_cast<real_**>(MassMtrx);
    real_* Fv = FrcVctr;
    F(&M, x, v, &Fv, static_cast<real_**>(FrcJMtrx), isubs);
  }
}

void CallSingleAFrcCalc(double* force, double* moment, double* x, double* v, int32_t index,
                        int32_t isubs) {
  if (auto F = Sub(isubs).Entry<TLoadPairProc>(meSingleAFrcCalc))
    F(force, moment, x, v, index, isubs);
}

void CallJForceCalc(double* a, double* b, double* c, double* d, int32_t e, int32_t isubs) {
  if (auto F = Sub(isubs).Entry<TLoadPairProc>(meJForceCalc)) F(a, b, c, d, e, isubs);
}

void CallExtFrcCalc(double* a, double* b, double* c, double* d, int32_t e, int32_t isubs) {
  if (auto F = Sub(isubs).Entry<TLoadPairProc>(meExtFrcCalc)) F(a, b, c, d, e, isubs);
}

void CallParCalc(int32_t isubs, double* parameters, double t) {
  if (auto F = Sub(isubs).Entry<TParCalcProc>(meParCalc)) F(t, isubs, parameters);
}

void CallGetIdentifiers(int32_t isubs, double* parameters) {
  if (auto F = Sub(isubs).Entry<TGetIdentifiersProc>(meGetIdentifiers)) F(isubs, parameters);
}

double CallCalcBiFrc(int32_t code, int32_t isubs, double d1, double d2, double d3) {
  if (auto F = Sub(isubs).Entry<TCalcBiFrcProc>(meCalcBiFrc)) return F(code, isubs, d1, d2, d3);
  return 0.0;
}

void CallUserCalc(double* x, double* v, double* a, int32_t isubs, int32_t message,
                  int32_t& WhatDo) {
  if (auto F = Sub(isubs).Entry<TUserCalcProc>(meUserCalc)) F(x, v, a, isubs, message, &WhatDo);
}

void CallUserConCalc(double* a, double* b, void* c, const TUserConRecord& Record, int32_t isubs,
                     int32_t e, uint8_t flag, int32_t g) {
  auto F = Sub(isubs).Entry<TUserConCalcProc>(meUserConCalc);
  if (F == nullptr) return;
  // The library works on a copy: the caller's record stays as it is.
  TUserConRecord Copy = Record;
  F(a, b, c, &Copy, isubs, e, boolean(flag != 0), g);
}

bool CallGet1stOrderODE(double t, double* v, double* f, int32_t isubs) {
  auto F = Sub(isubs).Entry<TFirstOrderOdeProc>(meGet1stOrderODE);
  if (F == nullptr) return false;
  F(t, v, f, isubs);
  return true;
}

bool CallGet2ndOrderODE(double t, double* x, double* v, double* f, int32_t isubs) {
  auto F = Sub(isubs).Entry<TSecondOrderOdeProc>(meGet2ndOrderODE);
  if (F == nullptr) return false;
  F(t, x, v, f, isubs);
  return true;
}

void CallSingleJointFrc(double* force, double* moment, double* c, double* d, int32_t j,
                        int32_t isubs) {
  if (auto F = Sub(isubs).Entry<TLoadPairProc>(meSingleJointFrc)) {
    F(force, moment, c, d, j + Offset(isubs, j), isubs);
    return;
  }
  for (int k = 0; k < 3; ++k) force[k] = moment[k] = 0.0;
}

void CallMassMCalc(int32_t ibody, int32_t isubs, double* x, double* J) {
  if (auto F = Sub(isubs).Entry<TBodyQuantityProc>(meMassMCalc)) F(ibody, isubs, x, J);
}

void CallRijCalc(int32_t ibody, int32_t isubs, double* x, double* r) {
  if (auto F = Sub(isubs).Entry<TBodyQuantityProc>(meRijCalc)) F(ibody, isubs, x, r);
}

void CallSMatrCalc(double* S, double* x, int32_t ibody, int32_t isubs) {
  if (auto F = Sub(isubs).Entry<TBodyVectorProc>(meSMatrCalc)) F(S, x, nullptr, ibody, isubs);
}
