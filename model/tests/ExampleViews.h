// The saved views of the example models: the points of a model that a view
// must show (its bodies with the boxes of their pictures, and the origin),
// a camera fitted to them from one oblique direction, and the projection of
// both programs' windows written out here on its own, so that a saved view
// can be checked to show every body and its grid plane not edge-on.
//
// The camera arithmetic of the 3D windows: a model point p is drawn at the
// scene point s = F (p - origin) / size, with F taking (x, y, z) to
// (y, z, x); its place in the camera frame is c = A^T s - target, where A is
// the camera matrix (its columns the camera's right, up and backward axes in
// the scene). A perspective view (opening 30 degrees, the eye at distance d
// behind the target) draws c at (c.x, c.y) / ((d - c.z) tan 15 degrees); an
// orthographic view at (c.x, c.y) / (half width, half height).
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Parser.h"
#include "foundation/Vectors.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/VXObject.h"

namespace ExampleViews {

// The direction from which the examples are seen: 30 degrees above the
// X-Y plane, from the side of -Y and +X, so that each coordinate plane is
// seen at an angle of 25 degrees or more.
constexpr double Elevation = 30, Azimuth = -60;

inline TVector3 ToScene(const TVector3& P) { return {P.y, P.z, P.x}; }

// The camera matrix that looks at the scene from the model direction Back
// (pointing from the target to the eye), model Z up on the screen.
inline TMatrix3 CameraLookingFrom(const TVector3& Back) {
  const TVector3 B = VecUnit(Back);
  const TVector3 Right = VecUnit(VecCross(TVector3{0, 0, 1}, B));
  const TVector3 Up = VecCross(B, Right);
  const TVector3 Columns[3] = {ToScene(Right), ToScene(Up), ToScene(B)};
  TMatrix3 A;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) A[3 * r + c] = Columns[c][r];
  return A;
}

// Its entries rounded to four decimals, as the run configuration keeps a
// camera, so that the saved lines stay short.
inline TMatrix3 ObliqueCamera() {
  const double e = Elevation * std::numbers::pi / 180, a = Azimuth * std::numbers::pi / 180;
  TMatrix3 A = CameraLookingFrom(
      TVector3{std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)});
  for (int k = 0; k < 9; ++k) A[k] = std::round(A[k] * 1e4) / 1e4 + 0.0;
  return A;
}

// The model direction from the target to the eye of camera matrix A.
inline TVector3 BackDirection(const TMatrix3& A) {
  const TVector3 S{A[2], A[5], A[8]};  // the third column, in the scene
  return VecUnit(TVector3{S.z, S.x, S.y});
}

// c = A^T s.
inline TVector3 CameraFrame(const TMatrix3& A, const TVector3& S) {
  TVector3 C;
  for (int c = 0; c < 3; ++c) C[c] = A[c] * S.x + A[3 + c] * S.y + A[6 + c] * S.z;
  return C;
}

// The points a view of the model must show: the origin, and for every body
// (those of included sub-models too) its origin and the corners of its
// picture's box, at the placement the model's joints give.
inline std::vector<TVector3> ModelPoints(TVXSimpleObject& M) {
  std::vector<TVector3> R{TVector3{}};
  for (int32_t i = 0; i < M.AllBodies.Count(); ++i) {
    auto* B = dynamic_cast<TBody*>(static_cast<TBasicElement*>(M.AllBodies.Get(i)));
    if (B == nullptr) continue;
    R.push_back(B->Position);
    auto* Owner = dynamic_cast<TVXSimpleObject*>(TBasicElement::GetModelObject(B));
    if (Owner == nullptr || B->GraphicIndex < 0 || B->GraphicIndex >= Owner->GraphicObjects.Count())
      continue;
    TInpGraphicObject* G = Owner->GraphicObjects.Object(B->GraphicIndex);
    G->UpdateGeometry();
    TVector3 Lo, Hi;
    G->GetBounds(Lo, Hi);
    for (int k = 0; k < 8; ++k) {
      const TVector3 L{(k & 1) ? Hi.x : Lo.x, (k & 2) ? Hi.y : Lo.y, (k & 4) ? Hi.z : Lo.z};
      const TVector3 Q = MatVecMul(B->Rotation, L);
      R.push_back(VecSum(B->Position, Q));
    }
  }
  return R;
}

// The bodies' own points (their origins), which every view must show.
inline std::vector<std::pair<std::string, TVector3>> BodyOrigins(TVXSimpleObject& M) {
  std::vector<std::pair<std::string, TVector3>> R;
  for (int32_t i = 0; i < M.AllBodies.Count(); ++i)
    if (auto* B = dynamic_cast<TBody*>(static_cast<TBasicElement*>(M.AllBodies.Get(i))))
      R.emplace_back(M.FullName(B, false), B->Position);
  return R;
}

// The points where the model's joints hold its bodies to the base (a
// pendulum's pivot), in the model's axes: what a view must show besides the
// bodies, since the reactions of those joints are drawn there.
inline std::vector<std::pair<std::string, TVector3>> BasePivots(TVXSimpleObject& M) {
  std::vector<std::pair<std::string, TVector3>> R;
  for (int32_t i = 0; i < M.Joints.Count(); ++i) {
    auto* J = dynamic_cast<TJoint*>(M.Joints.Element(i));
    if (J == nullptr || J->Kind == JointType::SixDof || J->Kind == JointType::Comm) continue;
    const TBiLinkElement* Texts = J->Data ? static_cast<const TBiLinkElement*>(J->Data.get()) : J;
    for (int32_t P = 1; P <= 2; ++P) {
      TBody* B = P == 1 ? J->Body1 : J->GetBody2();
      if (B == nullptr || B != Base0) continue;
      TVector3 V;
      for (int32_t a = 1; a <= 3; ++a)
        V[a - 1] = EvaluateText(M.Identifiers.get(), Texts->GetPointText(P, a));
      R.emplace_back("pivot of " + J->GetName(), V);
    }
  }
  return R;
}

// A perspective view of VxInput's model window: camera matrix, target (in the
// camera frame, scene units) and distance (scene units: the model's size).
struct TPerspectiveView {
  TMatrix3 Camera;
  TVector3 Target;
  double Distance = 10;
};

// The tangent of half the vertical opening of the perspective views.
inline double HalfOpening() { return std::tan(15 * std::numbers::pi / 180); }

// Where a model point lands in a perspective view: x, y from -1 to 1 across
// a square viewport; false behind the near plane.
inline bool ProjectPerspective(const TPerspectiveView& V, double Size, const TVector3& P, double& X,
                               double& Y) {
  const TVector3 C = VecDiff(CameraFrame(V.Camera, VecScaled(ToScene(P), 1 / Size)), V.Target);
  const double Depth = V.Distance - C.z;
  if (!(Depth > 0.1)) return false;
  X = C.x / (Depth * HalfOpening());
  Y = C.y / (Depth * HalfOpening());
  return true;
}

// The perspective view from the oblique direction that shows Points within
// 70 % of a square viewport.
inline TPerspectiveView FitPerspective(const std::vector<TVector3>& Points, double Size) {
  TPerspectiveView V;
  V.Camera = ObliqueCamera();
  std::vector<TVector3> C;
  for (const TVector3& P : Points)
    C.push_back(CameraFrame(V.Camera, VecScaled(ToScene(P), 1 / Size)));
  TVector3 Lo = C.front(), Hi = C.front();
  for (const TVector3& Q : C)
    for (int k = 0; k < 3; ++k) {
      Lo[k] = std::min(Lo[k], Q[k]);
      Hi[k] = std::max(Hi[k], Q[k]);
    }
  // Rounded to three decimals, so that the saved lines stay short.
  auto Round = [](double X) { return std::round(X * 1000) / 1000; };
  for (int k = 0; k < 3; ++k) V.Target[k] = Round((Lo[k] + Hi[k]) / 2);
  double D = 1;
  for (const TVector3& Q : C) {
    const TVector3 R = VecDiff(Q, V.Target);
    D = std::max(D, R.z + std::max(std::fabs(R.x), std::fabs(R.y)) / (0.7 * HalfOpening()));
  }
  V.Distance = std::ceil(D * 10) / 10;
  return V;
}

// An orthographic view of VxSimul's animation window: camera matrix, target
// (camera frame, metres: these windows draw in the model's units) and half
// width, in a window of Width x Height pixels.
struct TOrthoView {
  TMatrix3 Camera;
  TVector3 Target;
  double HalfWidth = 2;
  int32_t Width = 640, Height = 480;
  int32_t Grid = 1;  // the grid plane: 1 X-Y, 2 Y-Z, 3 Z-X
};

// The drawing area of an animation window of the given size: the window's
// frame, tool panel and status bar take some of it. Height over width.
inline double OrthoAspect(const TOrthoView& V) {
  return double(std::max(V.Height - 100, 50)) / std::max(V.Width - 20, 50);
}

inline void ProjectOrtho(const TOrthoView& V, const TVector3& P, double& X, double& Y) {
  const TVector3 C = VecDiff(CameraFrame(V.Camera, ToScene(P)), V.Target);
  X = C.x / V.HalfWidth;
  Y = C.y / (V.HalfWidth * OrthoAspect(V));
}

inline TOrthoView FitOrtho(const std::vector<TVector3>& Points) {
  TOrthoView V;
  V.Camera = ObliqueCamera();
  TVector3 Lo, Hi;
  bool First = true;
  for (const TVector3& P : Points) {
    const TVector3 Q = CameraFrame(V.Camera, ToScene(P));
    for (int k = 0; k < 3; ++k) {
      Lo[k] = First ? Q[k] : std::min(Lo[k], Q[k]);
      Hi[k] = First ? Q[k] : std::max(Hi[k], Q[k]);
    }
    First = false;
  }
  auto Round = [](double X) { return std::round(X * 1000) / 1000; };
  V.Target = {Round((Lo.x + Hi.x) / 2), Round((Lo.y + Hi.y) / 2), 0};
  const double Half = std::max((Hi.x - Lo.x) / 2, (Hi.y - Lo.y) / 2 / OrthoAspect(V));
  V.HalfWidth = std::ceil(std::max(Half / 0.7, 0.5) * 100) / 100;
  return V;
}

// The unit normal of a grid plane: 1 X-Y, 2 Y-Z, 3 Z-X.
inline TVector3 GridNormal(int32_t Plane) {
  return Plane == 2 ? TVector3{1, 0, 0} : Plane == 3 ? TVector3{0, 1, 0} : TVector3{0, 0, 1};
}

// The sine of the angle at which the view sees the grid plane (0: edge-on).
inline double GridSine(const TMatrix3& Camera, int32_t Plane) {
  return std::fabs(VecDot(BackDirection(Camera), GridNormal(Plane)));
}

inline std::string Lower(std::string S) {
  for (char& c : S) c = char(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

inline std::string Trim(const std::string& S) {
  const size_t B = S.find_first_not_of(" \t\r\n");
  return B == std::string::npos ? std::string()
                                : S.substr(B, S.find_last_not_of(" \t\r\n") - B + 1);
}

// The "key=value;" statements of a section text, keys in lower case.
inline std::map<std::string, std::string> Keys(const std::string& Text) {
  std::map<std::string, std::string> R;
  std::string Statement;
  for (char c : Text) {
    if (c != ';') {
      Statement += c;
      continue;
    }
    const size_t Eq = Statement.find('=');
    if (Eq != std::string::npos)
      R[Lower(Trim(Statement.substr(0, Eq)))] = Trim(Statement.substr(Eq + 1));
    Statement.clear();
  }
  return R;
}

// The animation window's camera as the "with animwindow;" section of a run
// configuration gives it (the window's reading: a perspective window unless
// "perspective=" is given).
inline bool ReadAnimWindow(const std::string& Text, TOrthoView& V, bool& Ortho) {
  const auto K = Keys(Text);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) {
      const auto It = K.find("a" + std::to_string(r) + std::to_string(c));
      if (It == K.end()) return false;
      V.Camera(r, c) = std::stod(It->second);
    }
  const char* T[] = {"tpx", "tpy", "tpz"};
  for (int k = 0; k < 3; ++k)
    if (K.count(T[k])) V.Target[k] = std::stod(K.at(T[k]));
  Ortho = K.count("perspective") != 0;
  if (K.count("clipleft")) V.HalfWidth = std::fabs(std::stod(K.at("clipleft")));
  if (K.count("width")) V.Width = std::stoi(K.at("width"));
  if (K.count("height")) V.Height = std::stoi(K.at("height"));
  V.Grid = K.count("gridtype") ? std::stoi(K.at("gridtype")) : 1;
  return true;
}

// The animation window's camera of a run configuration's text; false when
// it holds no "with animwindow;" section with a camera.
inline bool ReadIcfAnimWindow(const std::string& Icf, TOrthoView& V, bool& Ortho) {
  std::string Section;
  bool In = false;
  std::istringstream Lines(Icf);
  for (std::string Line; std::getline(Lines, Line);) {
    const std::string T = Lower(Trim(Line));
    if (T.rfind("with ", 0) == 0 && !T.empty() && T.back() == ';') {
      if (In) break;
      In = Trim(T.substr(5, T.size() - 6)) == "animwindow";
    } else if (In) {
      Section += Line + "\n";
    }
  }
  return In && ReadAnimWindow(Section, V, Ortho);
}

}  // namespace ExampleViews
