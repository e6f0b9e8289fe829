// The pictures of the example models' bodies, given as the body form gives a
// body a picture: a graphic object named after the body with a standard
// shape. The shape is a bar that spans the body's own points (its origin,
// its centre of mass and the points where its joints and forces hold it),
// so that every hinge sits in the drawn body; a body with no other points
// than its origin gets a small cube. A railway wheelset takes the wheelset
// picture of the installation ("go=simple"); its non-rotating part, when it
// has one, gets two axle boxes on the journals.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Globals.h"
#include "foundation/Parser.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/VXObject.h"
#include "model/Wheelsets.h"

namespace ExamplePictures {

// Colours of the bodies in turn (BGR values as the material keeps them).
inline const char* BodyColour(int32_t N) {
  static const char* const C[] = {"11169350", "2654940", "5281360", "10509954", "2237106"};
  return C[size_t(N) % (sizeof C / sizeof C[0])];
}

inline std::string Num(double X) {
  char B[32];
  std::snprintf(B, sizeof B, "%g", std::round(X * 1000) / 1000 + 0.0);
  return B;
}

// Every model object of the model: the root and its subsystems' objects,
// at any depth.
inline std::vector<TVXSimpleObject*> ModelObjects(TVXSimpleObject* Root) {
  std::vector<TVXSimpleObject*> R{Root};
  for (size_t I = 0; I < R.size(); ++I)
    for (auto& [Obj, Kind] : R[I]->SubsystemObjects())
      if (Obj != nullptr) R.push_back(Obj);
  return R;
}

// The points of Body in its own axes: origin, centre of mass and the
// attachment points of the links (joints, bipolar, linear and special
// forces) of any model object of Root that hold it.
inline std::vector<TVector3> BodyPoints(TVXSimpleObject* Root, TBody* Body) {
  TVXSimpleObject* Owner = Body->Model();
  std::vector<TVector3> R{TVector3{}};
  if (Body->BodyData && Owner != nullptr)
    R.push_back(TVector3{EvaluateText(Owner->Identifiers.get(), Body->BodyData->rcx),
                         EvaluateText(Owner->Identifiers.get(), Body->BodyData->rcy),
                         EvaluateText(Owner->Identifiers.get(), Body->BodyData->rcz)});
  for (TVXSimpleObject* M : ModelObjects(Root))
    for (TElementList* List : {&M->Joints, &M->BFrcs, &M->LFrcs, &M->SFrcs})
      for (int32_t i = 0; i < List->Count(); ++i) {
        auto* L = dynamic_cast<TBiLinkElement*>(List->Element(i));
        if (L == nullptr) continue;
        for (int32_t P = 1; P <= 2; ++P) {
          if ((P == 1 ? L->Body1 : L->GetBody2()) != Body) continue;
          auto* J = dynamic_cast<TJoint*>(L);
          TVector3 V;
          if (J != nullptr && J->Kind == JointType::Comm) {
            J->GetEndTranslation(P == 1, V);
          } else {
            const TBiLinkElement* Texts = L;
            if (J != nullptr && J->Data) Texts = J->Data.get();
            for (int32_t a = 1; a <= 3; ++a)
              V[a - 1] = EvaluateText(M->Identifiers.get(), Texts->GetPointText(P, a));
          }
          if (std::isfinite(V.x) && std::isfinite(V.y) && std::isfinite(V.z)) R.push_back(V);
        }
      }
  return R;
}

// The text of a graphic object named Name with a bar from Lo to Hi (each
// side at least Thick) in colour Colour.
inline TStrings BarPicture(const std::string& Name, TVector3 Lo, TVector3 Hi, const char* Colour) {
  double Extent = 0;
  for (int k = 0; k < 3; ++k) Extent = std::max(Extent, Hi[k] - Lo[k]);
  const double Thick = Extent > 0 ? std::clamp(0.12 * Extent, 0.03, 0.12) : 0.1;
  // A bar is centred on its axes across and stands on its base along z.
  TVector3 Box, Mid;
  for (int k = 0; k < 3; ++k) {
    Box[k] = std::max(Hi[k] - Lo[k] + (Extent > 0 ? Thick : 0), Thick);
    Mid[k] = (Lo[k] + Hi[k]) / 2;
  }
  Mid.z -= Box.z / 2;
  TStrings L{"OBJECT;", "  name=\"" + Name + "\";", " BAR;"};
  if (Mid.x != 0 || Mid.y != 0 || Mid.z != 0)
    L.push_back("  shift=" + Num(Mid.x) + "," + Num(Mid.y) + "," + Num(Mid.z) + ";");
  L.push_back(std::string("  material=") + Colour + ",16777215,0,0,10,1;");
  L.push_back("  box=" + Num(Box.x) + "," + Num(Box.y) + "," + Num(Box.z) + ";");
  return L;
}

inline bool AddPicture(TVXSimpleObject* Owner, TBody* Body, TStrings Lines) {
  Lines.push_back("END;");
  int32_t Index = 0;
  const int32_t Before = Owner->GraphicObjects.Count();
  if (ReadGraphicObjects(Owner, Owner->GraphicObjects, Lines, Index, true).Code != 0) return false;
  if (Owner->GraphicObjects.Count() != Before + 1) return false;
  Body->SetGraphicIndex(Before);
  return true;
}

// Gives every body of Root (and of its subsystems) that has no picture one.
// Install is the installation folder that holds bin/graph/rwsimple.vxi.
inline void GiveBodiesPictures(TVXSimpleObject* Root, const std::filesystem::path& Install) {
  int32_t Counter = 0;
  for (TVXSimpleObject* M : ModelObjects(Root)) {
    if (auto* W = dynamic_cast<TRailWheelNew*>(M); W != nullptr && W->GraphicKind < 0) {
      const std::string Old = InstallRoot;
      InstallRoot = Install.string();
      W->SetGraphicKind(WheelsetPicture::Simple);
      InstallRoot = Old;
    }
    for (int32_t i = 0; i < M->Bodies.Count(); ++i) {
      auto* B = dynamic_cast<TBody*>(M->Bodies.Element(i));
      if (B == nullptr) continue;
      const char* Colour = BodyColour(Counter++);
      if (B->GraphicIndex >= 0 && B->GraphicIndex < M->GraphicObjects.Count()) continue;
      if (auto* W = dynamic_cast<TRailWheelNew*>(M); W != nullptr && B->Kind == 2) {
        // The axle boxes on the journals, outside the wheels.
        // The boxes reach along the journal to where springs seat on them.
        const double Y = W->GetHalfBase() + 0.25;
        TStrings L{"OBJECT;", "  name=\"" + B->GetName() + "\";"};
        for (double S : {Y, -Y})
          for (const std::string& T : {std::string(" BAR;"), "  shift=0," + Num(S) + ",-0.125;",
                                       std::string("  material=") + Colour + ",16777215,0,0,10,1;",
                                       std::string("  box=0.6,0.25,0.25;")})
            L.push_back(T);
        AddPicture(M, B, L);
        continue;
      }
      TVector3 Lo{}, Hi{};
      for (const TVector3& P : BodyPoints(Root, B))
        for (int k = 0; k < 3; ++k) {
          Lo[k] = std::min(Lo[k], P[k]);
          Hi[k] = std::max(Hi[k], P[k]);
        }
      AddPicture(M, B, BarPicture(B->GetName(), Lo, Hi, Colour));
    }
  }
}

}  // namespace ExamplePictures
