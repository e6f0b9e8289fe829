#include "model/JointTransforms.h"

#include <cmath>

#include "model/ForceLaws.h"

namespace {

constexpr double DegToRad = M_PI / 180.0;

bool IsRotation(int32_t T) { return T == ETType::rv || T == ETType::rt || T == ETType::rc; }
bool IsTranslation(int32_t T) { return T == ETType::tc || T == ETType::tv || T == ETType::tt; }

TVector3 Cross(const TVector3& a, const TVector3& b) {
  TVector3 r;
  return VecCrossTo(r, a, b);
}
TVector3 Mul(const TMatrix3& M, const TVector3& v) {
  TVector3 r;
  return MatVecMulTo(r, M, v);
}
TVector3 Scaled(const TVector3& v, double s) {
  TVector3 r;
  return VecScaleTo(r, v, s);
}

}  // namespace

TMatrix3 AxisRotation(const TVector3& Axis, double Theta) {
  TMatrix3 M;
  if (VecLength(Axis) == 0) return MatIdentity(M);
  M = MatRotationAxis(Axis, Theta);
  return M;
}

void ComposeInitialChain(const TETList& List, bool Comm, TVector3& R, TMatrix3& A,
                         TVector3& JointPoint) {
  TMatrix3 P;
  MatIdentity(P);
  TVector3 r;
  bool HavePoint = false;
  const int32_t Last = List.Count() - 1;
  for (int32_t I = 0; I <= Last; ++I) {
    TET* E = List.GetItem(I);
    if (!E->Active || E->Data == nullptr) continue;
    const int32_t T = E->Type;
    if (TETtc* C = E->Tc()) {
      TVector3 d = Mul(P, C->CoordValue);
      if (!Comm && I == Last)
        VecSub(r, d);
      else
        VecAdd(r, d);
    } else if (TETGeneral* G = E->General()) {
      if (T == ETType::tv) VecAdd(r, Mul(P, Scaled(G->Axis, G->Coord0)));
      if (IsRotation(T) && G->Coord0 != 0) {
        TMatrix3 Q = AxisRotation(G->Axis, G->Coord0 * DegToRad);
        MatProductTo(P, P, Q);
      }
    }
    if (!HavePoint && (T == ETType::tv || T == ETType::rv || T == ETType::rt)) {
      JointPoint = r;
      HavePoint = true;
    }
  }
  if (!HavePoint) JointPoint = r;
  R = r;
  A = P;
}

void GetChainFixedTransform(const TETList& List, TVector3& P, TMatrix3& M) {
  VecZero(P);
  MatIdentity(M);
  const int32_t N = List.Count();
  auto IsVariable = [&](int32_t I) {
    TET* E = List.GetItem(I);
    int32_t T = E->Type;
    return E->Active && (T == ETType::tv || T == ETType::tt || T == ETType::rv || T == ETType::rt);
  };
  int32_t F = 0;
  while (F < N && !IsVariable(F)) ++F;
  int32_t L = F;
  for (int32_t I = F + 1; I < N; ++I)
    if (IsVariable(I)) L = I;
  if (F >= N) L = N - 1;
  for (int32_t I = 0; I <= L; ++I) {
    TET* E = List.GetItem(I);
    if (!E->Active || E->Data == nullptr) continue;
    if (TETtc* C = E->Tc()) {
      VecAdd(P, Mul(M, C->CoordValue));
    } else if (TETGeneral* G = E->General()) {
      if (E->Type == ETType::tv || E->Type == ETType::tt)
        VecAdd(P, Mul(M, Scaled(G->Axis, G->Coord0)));
      else if (IsRotation(E->Type)) {
        TMatrix3 Q = AxisRotation(G->Axis, G->Coord0 * DegToRad);
        MatProductTo(M, M, Q);
      }
    }
  }
}

int32_t ChainFreeCount(const TETList& List) {
  int32_t N = 0;
  for (int32_t I = 0; I < List.Count(); ++I) {
    TET* E = List.GetItem(I);
    if (E->Active && E->IsCoordinate()) ++N;
  }
  return N;
}

void ComposeCurrentChain(const TETList& List, bool Comm, int32_t Direction,
                         const TChainState& State, bool WithAcceleration,
                         const TVector3* ConnectionPoint, TChainMotion& Out) {
  TVector3 r, v, w, a, eps;
  TMatrix3 A;
  MatIdentity(A);
  int32_t k = -1;
  bool HavePoint = false;
  Out.CoordinateAxes.assign(static_cast<size_t>(ChainFreeCount(List)), TCoordinateAxis{});
  Out.CoordinateForces.assign(Out.CoordinateAxes.size(), 0.0);
  const int32_t N = List.Count();
  for (int32_t Step = 0; Step < N; ++Step) {
    const int32_t I = Direction < 0 ? N - 1 - Step : Step;
    TET* E = List.GetItem(I);
    if (!E->Active || E->Data == nullptr) continue;
    const int32_t T = E->Type;
    TETGeneral* G = E->General();
    const TVector3 e = G != nullptr ? G->UnitAxis : TVector3{};
    double q = 0, qd = 0, qdd = 0;
    double s = 0, sd = 0, sdd = 0;
    if (E->IsCoordinate()) {
      ++k;
      if (State.Values != nullptr) q = State.Values[k];
      if (State.Velocities != nullptr) qd = State.Velocities[k];
      if (State.Accelerations != nullptr && State.UseAccelerations) qdd = State.Accelerations[k];
      if (auto* L = dynamic_cast<TBFrcExpression*>(E->Tvrv()->ForceLaw.get()))
        Out.CoordinateForces[static_cast<size_t>(k)] = L->Evaluate(q, qd);
    } else if (TETttrt* F = E->Ttrt()) {
      TModelEvaluator* Ev = F->CurrentEvaluator();
      // Expressions and schedules have compiled values; other kinds give 0.
      double V[3];
      if (Ev != nullptr && F->TimeFunction != nullptr &&
          TimeFunctionValues(*F->TimeFunction, *Ev, V)) {
        s = V[0];
        sd = V[1];
        sdd = V[2];
      }
    }
    if (IsTranslation(T)) {
      TVector3 d, dd, ddd;
      if (TETtc* C = E->Tc()) {
        if (VecLength(C->CoordValue) == 0) continue;
        d = Mul(A, C->CoordValue);
        if ((!Comm && Step == N - 1) || (Comm && Direction < 0)) VecNegate(d);
      } else if (T == ETType::tv) {
        TCoordinateAxis& CA = Out.CoordinateAxes[static_cast<size_t>(k)];
        CA.u = Mul(A, e);
        VecZero(CA.w);
        d = Scaled(CA.u, q);
        dd = Scaled(CA.u, qd);
        ddd = Scaled(CA.u, qdd);
      } else {  // tt
        TVector3 u = Mul(A, e);
        d = Scaled(u, s);
        dd = Scaled(u, sd);
        ddd = Scaled(u, sdd);
        if (!HavePoint) {
          Out.JointPoint = r;
          HavePoint = true;
        }
      }
      VecAdd(r, d);
      VecAdd(v, dd);
      VecAdd(v, Cross(w, d));
      if (WithAcceleration) {
        VecAdd(a, ddd);
        VecAdd(a, Cross(eps, d));
        VecAdd(a, Cross(w, Cross(w, d)));
        VecAdd(a, Scaled(Cross(w, dd), 2));
      }
      const int32_t Before = T == ETType::tv ? k - 1 : k;
      for (int32_t j = 0; j <= Before; ++j) {
        TCoordinateAxis& CA = Out.CoordinateAxes[static_cast<size_t>(j)];
        VecAdd(CA.u, Cross(CA.w, d));
      }
      // The point of a translational joint is where its coordinate has moved
      // the frame, as in the initial composition.
      if (T == ETType::tv && !HavePoint) {
        Out.JointPoint = r;
        HavePoint = true;
      }
    } else if (IsRotation(T)) {
      double Theta = 0;
      TVector3 dw, de;
      if (T == ETType::rc) {
        Theta = G->Coord0 * DegToRad;
        if (Theta == 0) continue;
      } else if (T == ETType::rt) {
        TVector3 Om = Mul(A, e);
        Theta = s;
        dw = Scaled(Om, sd);
        de = Scaled(Om, sdd);
      } else {  // rv
        TCoordinateAxis& CA = Out.CoordinateAxes[static_cast<size_t>(k)];
        CA.w = Mul(A, e);
        VecZero(CA.u);
        Theta = q;
        dw = Scaled(CA.w, qd);
        de = Scaled(CA.w, qdd);
      }
      TMatrix3 Q = AxisRotation(e, Theta);
      MatProductTo(A, A, Q);
      VecAdd(w, dw);
      if (WithAcceleration) {
        VecAdd(eps, Cross(w, dw));
        VecAdd(eps, de);
      }
      if ((T == ETType::rv || T == ETType::rt) && !HavePoint) {
        Out.JointPoint = r;
        HavePoint = true;
      }
    }
  }
  if (ConnectionPoint != nullptr) VecSub(r, Mul(A, *ConnectionPoint));
  if (!HavePoint) Out.JointPoint = r;
  Out.Translation = r;
  Out.Rotation = A;
  Out.Velocity = v;
  Out.AngularVelocity = w;
  Out.Acceleration = a;
  Out.AngularAcceleration = eps;
}
