// A planar chain of n links hanging from the base, built in memory: link i
// turns about the y axis on a hinge at the lower end of link i - 1, its
// centre of mass half a link length below the hinge. Gravity is the unit
// vector (0, 0, -1) with autogravity off, so the equations carry it. The
// example chain8, its tests and the benchmarks use it.
#pragma once

#include <memory>
#include <string>

#include "foundation/Identifiers.h"
#include "model/Body.h"
#include "model/Joints.h"
#include "model/VXObject.h"

inline std::unique_ptr<TVXSimpleObject> MakeChainModel(int N, const std::string& Name) {
  auto M = std::make_unique<TVXSimpleObject>(nullptr);
  M->SetName(Name);
  M->Gravity = {"", "", "-1"};
  M->AutoGravity = false;
  M->Identifiers->AddIdentifier("l", true, 0.5, true, "длина звена");
  M->Identifiers->AddIdentifier("m", true, 1, true, "масса звена");
  TBody* Parent = nullptr;
  for (int i = 1; i <= N; ++i) {
    auto* B = new TBody(M.get());
    B->Name = "link" + std::to_string(i);
    M->Bodies.Add(B);
    B->SetKind(1);
    B->BodyData->m.assign(1, 'm');
    B->BodyData->ixx = "0.0833*m*l*l";
    B->BodyData->iyy = "0.0833*m*l*l";
    B->BodyData->izz = "0.001";
    auto* J = new TJoint(M.get());
    M->Joints.Add(J);
    J->SetName("hinge" + std::to_string(i));
    J->SetBody1(Parent != nullptr ? Parent : Base0);
    J->SetBody2(B);
    J->SetKind(JointType::Rotat);
    if (Parent != nullptr) J->Data->SetPointText(1, 3, "-0.5*l");
    J->Data->SetPointText(2, 3, "0.5*l");
    if (auto* D = dynamic_cast<T1dofJoint*>(J->Data.get())) {
      D->E1 = TVector3{0, 1, 0};
      D->E2 = TVector3{0, 1, 0};
      // Initial angles are degrees: the first hinge starts 30 degrees out, the
      // others 10.
      D->SetInitialCoord(i == 1 ? 30 : 10);
      // The transformation chain takes the axes and attachment points as the
      // reader gives them; without this the hinges would keep the default
      // x axis and coincide at the body origins.
      D->SyncEndTransforms();
    }
    Parent = B;
  }
  M->UpdateLists(false);
  return M;
}
