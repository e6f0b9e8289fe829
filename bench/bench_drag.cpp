// One drag step of the editing view (it runs on every mouse move): the tip
// body of a 20-body chain dragged by the coordinates of its last two joints
// (a free six-degree joint and one with a locked rotation, 3 + 5 of them).
#include <benchmark/benchmark.h>

#include <string>

#include "elementbase/ReadUtil.h"
#include "input/model_ext/BodyDrag.h"
#include "model/Body.h"
#include "model/Joints.h"
#include "model/ModelFile.h"

namespace {

std::string ChainText(int N) {
  std::string S = "with main; version=30 ;\n  type=mbs; eqtype = nonlinear; size=1;\n$ Bodies\n";
  for (int i = 1; i <= N; ++i)
    S += "with body" + std::to_string(i) + "; name=\"b" + std::to_string(i) +
         "\";\n  m=1; ixx=1; iyy=1; izz=1;\n";
  S += "$ Joints\n";
  for (int i = 1; i <= N; ++i) {
    std::string Bd1 = "Base0";
    if (i > 1) {
      Bd1.assign(1, 'b');
      Bd1 += std::to_string(i - 1);
    }
    S += "with joint" + std::to_string(i) + "; name=\"j" + std::to_string(i) +
         "\"; type=rotat; bd1=\"" + Bd1 + "\"; bd2=\"b" + std::to_string(i) +
         "\";\n  with jnt1dof;\n  ro1x=" + (i == 1 ? "0" : "0.5") + ";\n  e1z= 1.; e2z= 1.;\n";
  }
  S += "with end;\n";
  return S;
}

void BM_DragStep(benchmark::State& State) {
  CreateGlobalBodies();
  InstallJointServices();
  TVXSimpleObject M(nullptr);
  TReadUtilRec Rec;
  TStrings Lines;
  std::string L;
  for (char C : ChainText(20)) {
    if (C == '\n') {
      Lines.push_back(L);
      L.clear();
    } else {
      L += C;
    }
  }
  LoadReadUtilRec(Rec, std::move(Lines));
  if (!ReadModel(&M, Rec)) {
    State.SkipWithError("model not read");
    return;
  }
  auto* J20 = static_cast<TJoint*>(M.Joints.Element(19));
  auto* J19 = static_cast<TJoint*>(M.Joints.Element(18));
  J20->SetKind(JointType::SixDof);
  J19->SetKind(JointType::SixDof);
  J19->Chain()->Item(6)->Active = false;
  M.UpdateLists(true);
  M.UpdateJointTransforms(nullptr);
  TBody* Tip = M.FindBody("b20");
  SetDragAnchor(Tip, BodyPointToGlobal(Tip, {0.5, 0, 0}));
  double Y = 0;
  for (auto _ : State) {
    Y += 0.01;  // a mouse move
    BeginDrag(Tip, {9.5, Y, 0}, false);
  }
  ApplySavedCoordinates(Tip);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

}  // namespace
