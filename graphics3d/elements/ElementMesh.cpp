// Mesh generation of graphic elements.
#include "graphics3d/elements/ElementMesh.h"

#include "graphics3d/elements/GraphicElement.h"
#include "graphics3d/elements/ProfiledBody.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>

using namespace ElementMath;

namespace {

constexpr double Pi = std::numbers::pi;

// Sizes of generated surfaces are rounded to 7 decimals, as their texts are.
double Round7(double x) { return std::round(x * 1e7) / 1e7; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Face normal from the turning of its corners (vertices already converted).
TVector3 CornerNormal(const TElementMesh& M, const std::vector<int32_t>& idx) {
  // The first corner with a nonzero cross product sets a reference direction. The angles turned at
  // the corners are then summed, positive where a corner turns the same way and negative where it
  // turns back. A negative total means the reference came from a reflex corner, so the result is
  // flipped.
  const int32_t n = int32_t(idx.size());
  TVector3 Vref{};
  bool have = false;
  long double turning = 0;
  for (int32_t j = 0; j < n; ++j) {
    // Indices may carry a sign, so the vertex number is the absolute value; 0 stands for no
    // vertex.
    const int32_t c = std::abs(idx[size_t(j)]);
    const int32_t p = std::abs(idx[size_t((j - 1 + n) % n)]);
    const int32_t p2 = std::abs(idx[size_t((j - 2 + 2 * n) % n)]);
    if (c == 0 || p == 0 || p2 == 0 || c > M.VertexCount() || p > M.VertexCount() ||
        p2 > M.VertexCount())
      continue;
    const TVector3 e1 = Sub(M.Vertex(p), M.Vertex(p2));
    const TVector3 e2 = Sub(M.Vertex(c), M.Vertex(p));
    const TVector3 U = Cross(e1, e2);
    // Repeated or collinear corners give no direction. Skipping them also keeps the lengths
    // divided by below from being zero.
    if (Length(U) == 0) continue;
    if (!have) {
      Vref = U;
      have = true;
    }
    const double d = Dot(U, Vref);
    const double sgn = d > 0 ? 1 : (d < 0 ? -1 : 0);
    const double cs = Dot(e1, e2) / (Length(e1) * Length(e2));
    // Rounding can push the cosine just past 1, where acos would give NaN; hence the clamp.
    const double ang = cs == 0 ? Pi / 2 : std::acos(std::clamp(cs, -1.0, 1.0));
    turning += sgn * ang;
  }
  if (!have) return TVector3{};
  TVector3 nrm = Scaled(Vref, 1.0 / Length(Vref));
  return turning < 0 ? Scaled(nrm, -1) : nrm;
}

// Describes how a local point x is placed in the scene: k * (S1 + R * (x + S2)), with R the
// element's Rotation.
struct TPlacement {
  double k;
  TVector3 S1, S2;
};

// Besides returning the scale and shifts, this sets E.Rotation and E.Origin, which the snap points
// and the section frame rely on later.
TPlacement Placement(TGraphicElement& E) {
  const auto& ev = E.Evaluator();
  TPlacement P;
  P.k = 1.0 / E.CharacteristicSize();
  E.Rotation = Identity();
  for (int i = 0; i < 3; ++i) {
    const int ax = E.Axis[size_t(i)];
    if (ax == 0) continue;
    const TMatrix3 Er = ElementMath::Rotation(ax, E.Angle[size_t(i)] * Pi / 180);
    // For turns A and then B the long form gives A * B, where B acts about the axes already turned
    // by A; the other form gives B * A, with both about the fixed axes.
    E.Rotation = E.LongRotationForm ? MulMM(E.Rotation, Er) : MulMM(Er, E.Rotation);
  }
  for (size_t i = 0; i < 3; ++i) {
    P.S1[i] = double(ev.EvaluateText(E.Shift[i]));
    P.S2[i] = double(ev.EvaluateText(E.Shift2[i]));
  }
  // The image of the local zero point, without the scale k.
  E.Origin = Add(P.S1, MulMV(E.Rotation, P.S2));
  return P;
}

// Placement, scene scale, box, face normals and centres.
void Finish(TGraphicElement& E, TElementMesh& M) {
  const TPlacement P = Placement(E);
  const TMatrix3& R = E.Rotation;
  M.BoxOrigin = Scaled(E.Origin, P.k);
  M.BoxAxes = R;
  TVector3 mn{}, mx{};
  bool any = false;
  // The extents are taken in local coordinates, so each vertex must be measured before it is
  // overwritten with its scene position.
  for (auto& v : M.Vertices) {
    for (size_t i = 0; i < 3; ++i) {
      if (!any || v[i] < mn[i]) mn[i] = v[i];
      if (!any || v[i] > mx[i]) mx[i] = v[i];
    }
    any = true;
    v = Scaled(Add(P.S1, MulMV(R, Add(v, P.S2))), P.k);
  }
  for (auto& n : M.Normals) n = MulMV(R, n);
  // With no vertices the box falls back to a unit cube about the origin.
  if (!any) {
    mn = V(-0.5, -0.5, -0.5);
    mx = V(0.5, 0.5, 0.5);
  }
  for (size_t i = 0; i < 3; ++i) {
    M.BoxCentre[i] = P.k * (mx[i] + mn[i]) / 2;
    // The half size gets a margin of one percent: an extent from 0 to 2 with k = 0.5 has its
    // centre at 0.5 and a half size of 0.505.
    M.BoxHalf[i] = P.k * (mx[i] - mn[i]) / 2 * 1.01;
  }
  for (auto& f : M.Faces) {
    // These faces bring their own normal and centre, which need placing: the normal is rotated,
    // the centre moved and scaled like a vertex.
    if (f.Multi()) {
      f.Normal = MulMV(R, f.Normal);
      f.Centre = Scaled(Add(P.S1, MulMV(R, Add(f.Centre, P.S2))), P.k);
      continue;
    }
    // The vertices are already in the scene here, so this normal must not be rotated again.
    if (f.Indices.size() > 1) f.Normal = CornerNormal(M, f.Indices);
    // A vertex normal of zero length is a placeholder and takes the normal of the face that refers
    // to it; once it is nonzero, later faces leave it alone.
    if (!M.Normals.empty() && !f.NormalIndices.empty())
      for (int32_t ni : f.NormalIndices)
        if (ni >= 1 && ni <= M.NormalCount() && Length(M.Normals[size_t(ni - 1)]) == 0)
          M.Normals[size_t(ni - 1)] = f.Normal;
    if (f.Indices.size() > 1) {
      TVector3 sum{};
      for (int32_t vi : f.Indices) {
        const int32_t a = std::abs(vi);
        if (a != 0 && a <= M.VertexCount()) sum = Add(sum, M.Vertex(a));
      }
      f.Centre = Scaled(sum, 1.0 / double(f.Indices.size()));
    }
  }
}

// Measures the box again from scene vertices by taking them back to the box axes with the
// transposed rotation. Merging does not update the extents, so this has to follow it. No factor k
// is needed, as the vertices are already scaled; 0.505 is one half plus the one percent margin.
void RecomputeBox(TElementMesh& M) {
  TVector3 mn = V(-0.5, -0.5, -0.5), mx = V(0.5, 0.5, 0.5);
  bool any = false;
  for (const auto& v : M.Vertices) {
    const TVector3 l = MulMTV(M.BoxAxes, Sub(v, M.BoxOrigin));
    for (size_t i = 0; i < 3; ++i) {
      if (!any || l[i] < mn[i]) mn[i] = l[i];
      if (!any || l[i] > mx[i]) mx[i] = l[i];
    }
    any = true;
  }
  for (size_t i = 0; i < 3; ++i) {
    M.BoxCentre[i] = (mx[i] + mn[i]) / 2;
    M.BoxHalf[i] = (mx[i] - mn[i]) * 0.505;
  }
}

double Eval(const TGraphicElement& E, const std::string& Text) {
  return double(E.Evaluator().EvaluateText(Text));
}

// The vertices are evaluated first because the check of the face indices needs their number. Signs
// of valid indices are kept.
void BuildPolygon(TGraphicElement& E, TElementMesh& M) {
  const auto& p = *E.ParamsAs<IPolRec>();
  M.Vertices.reserve(p.Vertices.size());
  for (const auto& v : p.Vertices)
    M.Vertices.push_back(V(Eval(E, v.Coord[0]), Eval(E, v.Coord[1]), Eval(E, v.Coord[2])));
  const int32_t vc = M.VertexCount();
  for (const auto& pf : p.Faces) {
    TMeshFace f;
    f.Attribute = pf.Attribute;
    f.Indices = pf.Indices;
    // A number outside the vertices means no vertex.
    for (auto& k : f.Indices)
      if (std::abs(k) > vc) k = 0;
    M.Faces.push_back(std::move(f));
  }
}

void BuildEllipse(TGraphicElement& E, TElementMesh& M) {
  auto& p = *E.ParamsAs<IEllRec>();
  p.n = p.n % 600;
  // A full ellipse repeats its first point as the last, hence n + 1: n = 4 gives points at 0, 90,
  // 180, 270 and 360 degrees. Any n below 3 after the reduction gives 30 points.
  const int32_t m = p.n >= 3 ? p.n + 1 : 30;
  const double a = Eval(E, p.a), b = Eval(E, p.b);
  const bool arc = p.f1 != 0 || p.f2 != 0;
  double t0 = 0, t1 = 2 * Pi;
  if (arc) {
    t0 = p.f1 * Pi / 180;
    t1 = p.f2 * Pi / 180;
  }
  // A filled arc becomes a sector: the centre takes the place of one point. With n = 4 that is 4
  // points on the arc and the centre.
  const bool centre = p.fill == 1 && arc;
  const int32_t count = centre ? m - 1 : m;
  for (int32_t i = 0; i < count; ++i) {
    const double t = t0 + (t1 - t0) * i / (count - 1);
    M.Vertices.push_back(V(a * std::cos(t), b * std::sin(t), 0));
  }
  if (centre) M.Vertices.push_back(V(0, 0, 0));
  TMeshFace f;
  f.Attribute = p.fill;
  for (int32_t i = 1; i <= M.VertexCount(); ++i) f.Indices.push_back(i);
  M.Faces.push_back(std::move(f));
  // Snap points are set in local coordinates; BuildMesh moves them into place after the mesh is
  // finished.
  E.SnapPoints = {V(0, 0, 0), V(a, 0, 0), V(-a, 0, 0), V(0, b, 0), V(0, -b, 0)};
}

// A helix with np steps per turn that climbs h over n turns: n = 2, np = 4 and h = 10 give 9
// points, and point k = 4 has made one turn at height 5. No face is made here; BuildMesh then adds
// one through the points in order.
void BuildSpring(TGraphicElement& E, TElementMesh& M) {
  const auto& p = *E.ParamsAs<ISprRec>();
  const double h = Eval(E, p.h), r = Eval(E, p.r);
  const int32_t count = p.n * p.np + 1;
  for (int32_t k = 0; k < count; ++k) {
    const double t = p.np != 0 ? 2 * Pi * k / p.np : 0.0;
    const double z = p.n != 0 ? h * t / (2 * Pi * p.n) : 0.0;
    M.Vertices.push_back(V(r * std::cos(t), r * std::sin(t), z));
  }
}

// Full box sides, each a grid surface finished on its own and merged.
bool BuildBar(TGraphicElement& E, TElementMesh& M) {
  auto& p = *E.ParamsAs<IBarRec>();
  const double hx = Round7(std::fabs(Eval(E, p.abc[0])) / 2);
  const double hy = Round7(std::fabs(Eval(E, p.abc[1])) / 2);
  const double c = Round7(std::fabs(Eval(E, p.abc[2])));
  p.discret = uint8_t(p.discret % 5);
  // A bar with no extent has no mesh; false makes BuildMesh drop it.
  if (hx == 0 && hy == 0 && c == 0) return false;
  // Points along each direction of a side: discret 0 gives just the two ends, 3 gives seven.
  const int32_t g = p.discret > 0 ? 2 * p.discret + 1 : 2;
  struct Side {
    double p1a, p1b, p2a, p2b;
    int which;
  };
  const Side sides[6] = {{-hx, hx, -hy, hy, 0}, {-hx, hx, -hy, hy, 1}, {-hx, hx, 0, c, 2},
                         {-hx, hx, 0, c, 3},    {-hy, hy, 0, c, 4},    {-hy, hy, 0, c, 5}};
  for (const auto& s : sides) {
    TElementMesh side;
    TGridParams G;
    G.p1min = s.p1a;
    G.p1max = s.p1b;
    G.p2min = s.p2a;
    G.p2max = s.p2b;
    G.np1 = G.np2 = g;
    // The sign of p1 is chosen so that the p1 direction crossed with the p2 direction points into
    // the bar on all six sides. Changing one mapping alone would turn that side against the
    // others.
    BuildGridSurface(side, G, 3, [&](double p1, double p2, TVector3& r) {
      switch (s.which) {
        case 0:
          r = V(p1, p2, 0);
          break;
        case 1:
          r = V(-p1, p2, c);
          break;
        case 2:
          r = V(-p1, -hy, p2);
          break;
        case 3:
          r = V(p1, hy, p2);
          break;
        case 4:
          r = V(-hx, p1, p2);
          break;
        default:
          r = V(hx, -p1, p2);
          break;
      }
      return true;
    });
    // The side is placed in the scene before merging, so the merged mesh must not go through
    // Finish again.
    Finish(E, side);
    MergeMeshes(M, std::move(side));
  }
  RecomputeBox(M);
  return true;
}

void BuildEllipsoid(TGraphicElement& E, TElementMesh& M) {
  auto& p = *E.ParamsAs<IEldRec>();
  const double a = Round7(Eval(E, p.abc[0])), b = Round7(Eval(E, p.abc[1])),
               c = Round7(Eval(E, p.abc[2]));
  TGridParams G;
  // The latitude stops 0.001 radian short of the poles, so the end rows stay small rings and do
  // not collapse into a point.
  G.p1min = -(Pi / 2 - 0.001);
  G.p1max = Pi / 2 - 0.001;
  G.np1 = p.nl;
  G.p2min = 0;
  G.p2max = 2 * Pi;
  G.np2 = p.nm;
  BuildGridSurface(M, G, 3, [&](double p1, double p2, TVector3& r) {
    r = V(a * std::cos(p1) * std::cos(p2), b * std::cos(p1) * std::sin(p2), c * std::sin(p1));
    return true;
  });
  // The grid builder may have changed the counts; the ones really used go back into the
  // parameters.
  p.nl = G.np1;
  p.nm = G.np2;
  const int32_t nv = M.VertexCount();
  // The last np2 vertices form the ring at the upper latitude limit; their normals are set
  // straight along the local z axis. The lower bound of 1 covers a mesh with fewer vertices than a
  // ring.
  for (int32_t k = std::max(1, nv - G.np2 + 1); k <= nv; ++k) M.Normals[size_t(k - 1)] = V(0, 0, 1);
  E.SnapPoints = {V(a, 0, 0), V(-a, 0, 0), V(0, b, 0), V(0, -b, 0), V(0, 0, c), V(0, 0, -c)};
}

void BuildCylinder(TGraphicElement& E, TElementMesh& M) {
  auto& p = *E.ParamsAs<ICylRec>();
  const double r1 = Round7(std::fabs(Eval(E, p.r1))), r2 = Round7(std::fabs(Eval(E, p.r2)));
  const double h = Round7(std::fabs(Eval(E, p.h)));
  // Two zero angles stand for the whole turn, not for an empty arc.
  const bool full = std::fabs(p.f1) + std::fabs(p.f2) == 0;
  TGridParams G;
  G.p1min = 0;
  G.p1max = 1;
  G.np1 = p.npl;
  if (full) {
    G.p2min = 0;
    G.p2max = 2 * Pi;
    // A full turn needs one more point because the last, at 2 Pi, repeats the first. npc below
    // takes that point off again.
    G.np2 = p.npc + 1;
  } else {
    G.p2min = std::min(p.f1, p.f2) * Pi / 180;
    G.p2max = std::max(p.f1, p.f2) * Pi / 180;
    G.np2 = p.npc;
  }
  BuildGridSurface(M, G, 3, [&](double p1, double p2, TVector3& r) {
    const double rr = r1 + (r2 - r1) * p1;
    r = V(rr * std::cos(p2), rr * std::sin(p2), h * p1);
    return true;
  });
  const int32_t npl = G.np1;
  const int32_t npc = full ? G.np2 - 1 : G.np2;
  const int32_t VC = M.VertexCount();
  const bool sector = p.closing == 1, segment = p.closing == 2;
  // The lid indices are worked out from the row layout, so lids are added only if the grid holds
  // all its points.
  if ((full || p.closing != 0) && VC == npl * G.np2 && npc >= 1) {
    if (sector) {
      M.Vertices.push_back(V(0, 0, 0));
      M.Vertices.push_back(V(0, 0, h));
      // The two centre points get zero normals so that the normals stay in step with the vertices.
      M.Normals.push_back(TVector3{});
      M.Normals.push_back(TVector3{});
    }
    const bool withCentre = sector && !full;
    TMeshFace bottom;
    bottom.Attribute = 1;
    // The bottom ring runs backwards, for npc = 4 as 4, 3, 2, 1, so that it faces away from the
    // top.
    for (int32_t j = npc; j >= 1; --j) bottom.Indices.push_back(j);
    if (withCentre) {
      bottom.Indices.push_back(VC + 1);
      // A sector of more than 180 degrees has a reflex corner at its centre.
      bottom.Flags = mfConcave;
    }
    TMeshFace top;
    top.Attribute = 1;
    // Counted back from the last vertex: on a full turn this skips the first point of the top row,
    // which the last one repeats.
    for (int32_t j = VC - npc + 1; j <= VC; ++j) top.Indices.push_back(j);
    if (withCentre) {
      top.Indices.push_back(VC + 2);
      top.Flags = mfConcave;
    }
    M.Faces.push_back(std::move(bottom));
    M.Faces.push_back(std::move(top));
    if (!full && sector) {
      TMeshFace s1, s2;
      s1.Attribute = s2.Attribute = 1;
      // The flat walls join the ends of the arc to the axis. For npl = 2 and npc = 4, with VC = 8,
      // they are 1, 5, 10, 9 and 9, 10, 8, 4.
      s1.Indices = {1, (npl - 1) * npc + 1, VC + 2, VC + 1};
      s2.Indices = {VC + 1, VC + 2, VC, npc};
      M.Faces.push_back(std::move(s1));
      M.Faces.push_back(std::move(s2));
    } else if (!full && segment) {
      TMeshFace s;
      s.Attribute = 1;
      s.Indices = {1, (npl - 1) * npc + 1, VC, npc};
      M.Faces.push_back(std::move(s));
    }
  }
  const double rm = (r1 + r2) / 2;
  E.SnapPoints = {V(0, 0, 0),      V(0, 0, h),       V(r1, 0, 0),     V(-r1, 0, 0),    V(0, r1, 0),
                  V(0, -r1, 0),    V(r2, 0, h),      V(-r2, 0, h),    V(0, r2, h),     V(0, -r2, h),
                  V(rm, 0, h / 2), V(-rm, 0, h / 2), V(0, rm, h / 2), V(0, -rm, h / 2)};
}

void BuildParametrical(TGraphicElement& E, TElementMesh& M) {
  auto& p = *E.ParamsAs<IParRec>();
  auto fn = E.Evaluator().Compile({p.x, p.y, p.z}, {"p1", "p2"});
  // Expressions that do not compile leave the mesh without vertices.
  if (!fn) return;
  int32_t D = 0;
  auto has = [&](const char* v) {
    return p.x.find(v) != std::string::npos || p.y.find(v) != std::string::npos ||
           p.z.find(v) != std::string::npos;
  };
  // D tells the grid builder which parameters matter: 1 for p1, 2 for p2, 3 for both and 0 for
  // neither. They are found by a plain text search in the three expressions.
  if (has("p1")) D += 1;
  if (has("p2")) D += 2;
  TGridParams G{p.p1min,        p.p1max,       p.np1,       p.p2min,     p.p2max,      p.np2,
                p.triangl != 0, p.LidsP2 != 0, p.Lid1 != 0, p.Lid2 != 0, p.Bottom != 0};
  BuildGridSurface(M, G, D, [&](double p1, double p2, TVector3& r) {
    const double vars[2] = {p1, p2};
    double out[3];
    if (!fn->Evaluate(vars, out)) return false;
    r = V(out[0], out[1], out[2]);
    return true;
  });
  p.np1 = G.np1;
  p.np2 = G.np2;
}

void BuildZParametrical(TGraphicElement& E, TElementMesh& M) {
  auto& p = *E.ParamsAs<IZParRec>();
  // Mirrors the count about 1, so it is at least 1: 5 stays 5, 0 becomes 2 and -3 becomes 5.
  p.np1 = std::abs(p.np1 - 1) + 1;
  p.np2 = std::abs(p.np2 - 1) + 1;
  // Without a bound model library the surface is the flat grid at z = 0.
  TGridParams G{p.p1min, p.p1max, p.np1, p.p2min, p.p2max, p.np2,
                false,   false,   false, false,   false};
  const auto cb = p.Callback;
  const int32_t fi = p.FunctionIndex, ss = p.Subsystem;
  BuildGridSurface(M, G, 3, [&](double p1, double p2, TVector3& r) {
    r = V(p1, p2, cb != nullptr ? cb(fi, ss, p1, p2) : 0.0);
    return true;
  });
}

}  // namespace

void SmoothTriangleNormals(const std::vector<TVector3>& Vertices,
                           const std::vector<std::array<int32_t, 3>>& Tri, double AngleDeg,
                           std::vector<TVector3>& Normals);

namespace {

void BuildAsc(TGraphicElement& E, TElementMesh& M) {
  const auto& p = *E.ParamsAs<IAscRec>();
  M.Vertices = p.Vertices;
  const int32_t vc = M.VertexCount();
  std::vector<std::array<int32_t, 3>> tri;
  tri.reserve(p.Triangles.size());
  for (const auto& t : p.Triangles)
    if (t[0] >= 1 && t[0] <= vc && t[1] >= 1 && t[1] <= vc && t[2] >= 1 && t[2] <= vc)
      tri.push_back(t);
  // Triangles with an index outside the vertices were dropped above, since the smoothing below
  // indexes the vertices unchecked.
  if (tri.empty()) return;
  M.Faces.reserve(tri.size());
  for (size_t f = 0; f < tri.size(); ++f) {
    TMeshFace face;
    face.Attribute = 1;
    face.Indices = {tri[f][0], tri[f][1], tri[f][2]};
    // Each corner has its own normal, numbered from 1: the face with f = 2 uses 7, 8 and 9.
    // SmoothTriangleNormals fills them in the same order, so both must work from the same list.
    const int32_t n0 = int32_t(3 * f + 1);
    face.NormalIndices = {n0, n0 + 1, n0 + 2};
    M.Faces.push_back(std::move(face));
  }
  SmoothTriangleNormals(M.Vertices, tri, p.smoothing, M.Normals);
}

}  // namespace

// Around each vertex, triangles that share an edge there and whose normals differ by less than
// AngleDeg are linked into chains. The corners of a chain get one common normal, the unit sum of
// its triangle normals, so sharper edges stay visible. Indices in Tri count from 1 and must lie
// within Vertices.
void SmoothTriangleNormals(const std::vector<TVector3>& Vertices,
                           const std::vector<std::array<int32_t, 3>>& Tri, double AngleDeg,
                           std::vector<TVector3>& Normals) {
  const size_t nt = Tri.size();
  Normals.assign(3 * nt, TVector3{});
  std::vector<TVector3> unit(nt);
  std::vector<bool> valid(nt);
  for (size_t t = 0; t < nt; ++t) {
    const TVector3& u = Vertices[size_t(Tri[t][0] - 1)];
    const TVector3& v = Vertices[size_t(Tri[t][1] - 1)];
    const TVector3& w = Vertices[size_t(Tri[t][2] - 1)];
    const TVector3 n = Cross(Sub(v, u), Sub(w, v));
    const double l = Length(n);
    // A triangle without area or with broken coordinates keeps a zero normal and is not joined to
    // any other.
    valid[t] = l > 0 && std::isfinite(l);
    unit[t] = valid[t] ? Scaled(n, 1.0 / l) : TVector3{};
  }
  auto smooth = [&](size_t a, size_t b) {
    if (!valid[a] || !valid[b]) return false;
    const double cs = std::clamp(Dot(unit[a], unit[b]), -1.0, 1.0);
    return std::acos(cs) * 180 / Pi < AngleDeg;
  };
  // Triangles of every vertex.
  std::vector<std::vector<int32_t>> users(Vertices.size());
  for (size_t t = 0; t < nt; ++t)
    for (int c = 0; c < 3; ++c) {
      auto& u = users[size_t(Tri[t][size_t(c)] - 1)];
      // Triangles are visited in rising order, so a look at the last entry is enough to avoid
      // listing one twice when it names the vertex twice.
      if (u.empty() || u.back() != int32_t(t)) u.push_back(int32_t(t));
    }
  auto contains = [&](size_t t, int32_t vtx) {
    return Tri[t][0] == vtx || Tri[t][1] == vtx || Tri[t][2] == vtx;
  };
  auto corner = [&](size_t t, int32_t vtx) {
    return Tri[t][0] == vtx ? 0 : (Tri[t][1] == vtx ? 1 : 2);
  };
  std::vector<std::array<int32_t, 2>> nb;
  std::vector<bool> seen;
  for (size_t vi = 0; vi < Vertices.size(); ++vi) {
    const auto& L = users[vi];
    const int32_t vtx = int32_t(vi + 1);
    const size_t m = L.size();
    if (m == 0) continue;
    // The two slots hold positions in L, not triangle numbers; -1 means no neighbour.
    nb.assign(m, {-1, -1});
    bool irregular = false;
    for (size_t i = 0; i < m && !irregular; ++i) {
      const size_t t = size_t(L[i]);
      int32_t o[2], k = 0;
      for (int c = 0; c < 3; ++c)
        if (Tri[t][size_t(c)] != vtx && k < 2) o[k++] = Tri[t][size_t(c)];
      if (k < 2) continue;  // degenerate triangle using the vertex twice
      int32_t edge1 = 0;
      for (size_t j = 0; j < m; ++j) {
        if (j == i) continue;
        const size_t s = size_t(L[j]);
        const bool c0 = contains(s, o[0]), c1 = contains(s, o[1]);
        if (!(c0 || c1) || !smooth(t, s)) continue;
        const int32_t edge = c0 ? o[0] : o[1];
        // A triangle has two edges at the vertex, so it can have one smooth neighbour over each. A
        // third neighbour, or a second over the same edge, means the surface branches here and no
        // single chain exists.
        if (nb[i][0] < 0) {
          nb[i][0] = int32_t(j);
          edge1 = edge;
        } else if (nb[i][1] < 0 && edge != edge1) {
          nb[i][1] = int32_t(j);
        } else {
          irregular = true;
          break;
        }
      }
    }
    auto assign = [&](const std::vector<size_t>& group) {
      TVector3 sum{};
      // Unit normals are summed, so a triangle's area does not weigh in.
      for (size_t i : group) sum = Add(sum, unit[size_t(L[i])]);
      const TVector3 n = Unit(sum);
      for (size_t i : group) {
        const size_t t = size_t(L[i]);
        Normals[3 * t + size_t(corner(t, vtx))] = n;
      }
    };
    // Where the surface branches, each triangle is a group of its own and keeps its flat normal at
    // this corner.
    if (irregular) {
      for (size_t i = 0; i < m; ++i) assign({i});
      continue;
    }
    seen.assign(m, false);
    auto walk = [&](size_t start) {
      std::vector<size_t> group;
      size_t cur = start;
      for (;;) {
        seen[cur] = true;
        group.push_back(cur);
        int32_t next = -1;
        for (int32_t c : nb[cur])
          if (c >= 0 && !seen[size_t(c)]) {
            next = c;
            break;
          }
        if (next < 0) break;
        cur = size_t(next);
      }
      assign(group);
    };
    // Open chains are walked first, from an end; a start in the middle would follow one direction
    // and split the chain into two normals.
    for (size_t i = 0; i < m; ++i)
      if (!seen[i] && (nb[i][0] < 0 || nb[i][1] < 0)) walk(i);
    // What is left are closed rings, where any start reaches all members.
    for (size_t i = 0; i < m; ++i)
      if (!seen[i]) walk(i);
  }
}

// Appends Second to First and leaves Second empty. The offsets are taken before the vertices and
// normals are appended, because the indices of Second are shifted by the old counts.
void MergeMeshes(TElementMesh& First, TElementMesh&& Second) {
  const int32_t dv = First.VertexCount();
  const int32_t dn = First.NormalCount();
  // An empty First takes over the origin and axes of the box; the extents are left for the caller
  // to recompute.
  if (First.Vertices.empty() && First.Faces.empty()) {
    First.BoxOrigin = Second.BoxOrigin;
    First.BoxAxes = Second.BoxAxes;
  }
  First.Vertices.insert(First.Vertices.end(), Second.Vertices.begin(), Second.Vertices.end());
  First.Normals.insert(First.Normals.end(), Second.Normals.begin(), Second.Normals.end());
  for (auto& f : Second.Faces) {
    if (f.Multi()) {
      // In these faces only the entries at even positions are vertex numbers; the ones between
      // them must not be shifted.
      for (size_t i = 0; i < f.Indices.size(); i += 2) f.Indices[i] += dv;
    } else {
      // The shift keeps the sign, and 0 still means no vertex: with dv = 8, 3 becomes 11 and -3
      // becomes -11.
      for (auto& k : f.Indices)
        if (k != 0) k += k > 0 ? dv : -dv;
    }
    for (auto& k : f.NormalIndices) k += dn;
    First.Faces.push_back(std::move(f));
  }
  Second = TElementMesh{};
}

namespace {

// Points of one grid direction at most (the builder raises 0 and 1 to 2 or 10).
int64_t GridCount(int32_t n) { return std::max<int64_t>(std::abs(int64_t(n)), 10); }

// Division points of a plane curve beyond those asked for: its corners and
// ends, at most two per node.
int64_t CurveCorners(const TCustomContinuum* C) { return C ? 2 * int64_t(C->Count()) + 2 : 0; }

// A product of counts, held at the largest number instead of overflowing.
int64_t Product(std::initializer_list<int64_t> Factors) {
  int64_t P = 1;
  for (const int64_t F : Factors) {
    // Dividing the limit by F tests for overflow before the product is formed; a zero factor is
    // left out of the division.
    if (F != 0 && P > std::numeric_limits<int64_t>::max() / F)
      return std::numeric_limits<int64_t>::max();
    P *= F;
  }
  return P;
}

}  // namespace

// Works from the counts in the parameters alone, so BuildMesh can refuse huge meshes before memory
// is taken. Kinds not listed here give 0 and pass the limit.
int64_t TGraphicElement::MeshVertexEstimate() const {
  if (const auto* p = ParamsAs<ISprRec>())
    return Product({std::abs(int64_t(p->n)), std::abs(int64_t(p->np))}) + 1;
  if (const auto* p = ParamsAs<IEldRec>()) return Product({GridCount(p->nm), GridCount(p->nl)});
  // The extra point per ring is the repeated one of a full turn, and the final 2 are the sector
  // centres.
  if (const auto* p = ParamsAs<ICylRec>())
    return Product({GridCount(p->npc) + 1, GridCount(p->npl)}) + 2;
  if (const auto* p = ParamsAs<IParRec>()) return Product({GridCount(p->np1), GridCount(p->np2)});
  if (const auto* p = ParamsAs<IZParRec>())
    return Product({GridCount(p->np1) + 1, GridCount(p->np2) + 1});
  if (const auto* p = ParamsAs<IprfRec>()) {
    // Every contour of the profiles gets a ring at every station.
    int64_t Contours = 1, Ring = GridCount(p->nptprof);
    if (p->Profiles && p->Profiles->Count() > 0 && (p->proftype == 1 || p->proftype == 2)) {
      Contours = p->Profiles->Count();
      for (int32_t i = 0; i < p->Profiles->Count(); ++i)
        Ring += CurveCorners(p->Profiles->GetContinuum(i));
    }
    int64_t Stations = GridCount(p->nptaxis);
    if (p->axistype == 2) Stations += CurveCorners(p->AxisCurve.get());
    if (p->proftype == 2 && p->Profiles) Stations += 2 * int64_t(p->Profiles->Count());
    return Product({Contours, Ring, Stations});
  }
  return 0;
}

// Rebuilds the mesh from the parameters: the builder for Kind makes local vertices and faces,
// Finish places them, and the snap points follow. Without parameters it returns early and an
// existing mesh stays; a mesh over the size limit is freed and not replaced.
void TGraphicElement::BuildMesh() {
  if (!HasParams()) return;
  FreeMesh();
  // Counts whose mesh cannot be held give none (the reader refuses them).
  if (MeshVertexEstimate() > MaxElementMeshVertices) {
    SnapPoints.clear();
    return;
  }
  Mesh = std::make_unique<TElementMesh>();
  TElementMesh& M = *Mesh;
  SnapPoints.clear();
  switch (Kind) {
    case gekPolygon:
      BuildPolygon(*this, M);
      break;
    case gekEllipse:
      BuildEllipse(*this, M);
      break;
    case gekSpring:
      BuildSpring(*this, M);
      break;
    case gekBar:
      if (!BuildBar(*this, M)) {
        FreeMesh();
        return;
      }
      break;
    case gekEllipsoid:
      BuildEllipsoid(*this, M);
      break;
    case gekCylinder:
      BuildCylinder(*this, M);
      break;
    case gekParametrical:
      BuildParametrical(*this, M);
      break;
    case gekProfiled:
      BuildProfiledBody(*this, M);
      break;
    case gekZParametrical:
      BuildZParametrical(*this, M);
      break;
    case gekAsc:
      BuildAsc(*this, M);
      break;
    default:
      break;
  }
  // The sides of a bar were finished one by one; a second pass would place them twice.
  if (Kind != gekBar) Finish(*this, M);
  // This needs the Rotation and Origin set by Finish. Unlike the vertices, snap points are not
  // scaled by the characteristic size.
  for (auto& s : SnapPoints) s = Add(Origin, MulMV(Rotation, s));
  // A mesh without faces, such as a spring, gets one that runs through its vertices in order.
  if (M.Faces.empty()) {
    TMeshFace f;
    for (int32_t i = 1; i <= M.VertexCount(); ++i) f.Indices.push_back(i);
    M.Faces.push_back(std::move(f));
  }
}

void TGraphicElement::ExpandBounds(TVector3& Min, TVector3& Max) const {
  // Without a mesh the bounds stay as they are. They are only widened, so calls for several
  // elements add up.
  if (!Mesh) return;
  for (const auto& v : Mesh->Vertices)
    for (size_t i = 0; i < 3; ++i) {
      if (!(v[i] >= Min[i])) Min[i] = v[i];
      if (v[i] > Max[i]) Max[i] = v[i];
    }
}

bool TGraphicElement::HasSectionProfile() const {
  switch (Kind) {
    case gekEllipse: {
      const auto* p = ParamsAs<IEllRec>();
      // The texts are compared, not their values: "5" and " 5" match, while "2" and "2.0" count as
      // different.
      return p && Trim(p->a) == Trim(p->b);
    }
    case gekBar:
      return ParamsAs<IBarRec>() != nullptr;
    case gekCylinder: {
      const auto* p = ParamsAs<ICylRec>();
      return p && Trim(p->r1) == Trim(p->r2);
    }
    case gekProfiled:
      return ProfiledHasSectionProfile(*this);
    default:
      return false;
  }
}

// Builds the frame in local coordinates and then applies the element's Rotation and Origin, so
// these must have been set by a mesh build. An element without a section profile gets the zero
// origin and identity axes, with no placement applied.
void TGraphicElement::GetSectionFrame(TVector3& AOrigin, TMatrix3& Axes) const {
  AOrigin = TVector3{};
  Axes = Identity();
  if (!HasSectionProfile()) return;
  switch (Kind) {
    case gekEllipse:
      // A turn of -90 degrees about y brings the x axis of the frame onto the element's z axis.
      Axes = ElementMath::Rotation(2, -Pi / 2);
      break;
    case gekBar:
      Axes = ElementMath::Rotation(2, -Pi / 2);
      // The section lies halfway up the bar, which stands on z = 0.
      AOrigin = V(0, 0, Eval(*this, ParamsAs<IBarRec>()->abc[2]) / 2);
      break;
    case gekCylinder:
      Axes = ElementMath::Rotation(2, -Pi / 2);
      AOrigin = V(0, 0, Eval(*this, ParamsAs<ICylRec>()->h) / 2);
      break;
    default:
      break;
  }
  AOrigin = Add(Origin, MulMV(Rotation, AOrigin));
  Axes = MulMM(Rotation, Axes);
}
