// Mass properties of graphic elements from their meshes.
#include "graphics3d/elements/MassProperties.h"

#include "graphics3d/elements/GraphicElement.h"

#include <cmath>
#include <map>
#include <unordered_map>

namespace {

using LD = long double;

// 3-point Gauss-Legendre on [0, 1]: exact for polynomials up to degree 5.
const LD GaussT[3] = {0.5L - 0.3872983346207416885179265399782400L, 0.5L,
                      0.5L + 0.3872983346207416885179265399782400L};
const LD GaussW[3] = {5.0L / 18, 8.0L / 18, 5.0L / 18};

inline int Next(int c) { return (c + 1) % 3; }

// Solves the polygon's plane for each axis: x_C = alpha[C] x_A + beta[C] x_B + gamma[C], where A
// and B are the axes after C in cyclic order. For C = 2, A is 0 and B is 1.
struct TPlane {
  LD alpha[3]{}, beta[3]{}, gamma[3]{};
};

// The ten integrands: 1, x1, x2, x3, x1², x2², x3², x1x2, x2x3, x3x1 (0-based axes).
struct TSums {
  LD m = 0, mom[3]{}, sq[3]{}, prod[3]{};  // prod[c] = x_c x_{c+1}
};

}  // namespace

// Turns integrals over a closed contour into a sum over its edges: length for Dim 1, flat area for
// Dim 2, and for Dim 3 the signed volume between the polygon and a coordinate plane, which over a
// closed surface adds up to the enclosed volume. Results are added to the outputs, each of which
// may be null, while the return value is this polygon's measure alone. Numbers counts from 1; when
// null, vertices are taken in sequence. A negative Count flips the sign.
long double PolygonIntegrals(int32_t Count, const TVector3* Vertices, const int32_t* Numbers,
                             const TVector3& Normal, int32_t Dim, long double* Measure,
                             TLVector3* Moment, TLMatrix3* Second) {
  const int32_t n = Count < 0 ? -Count : Count;
  if (n < 2 || !Vertices) return 0;
  const LD sign = Count < 0 ? -1 : 1;
  auto vert = [&](int32_t i) -> const TVector3& {
    return Numbers ? Vertices[Numbers[i] - 1] : Vertices[i];
  };
  LD nv[3] = {Normal[0], Normal[1], Normal[2]};
  const LD nl = std::sqrt(nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2]);
  // A zero normal stays zero: the polygon then adds nothing for Dim 2 or 3, while Dim 1 does not
  // use the normal.
  if (nl != 0)
    for (auto& c : nv) c /= nl;
  const TVector3& p0 = vert(0);
  TPlane pl;
  const LD np0 = nv[0] * p0[0] + nv[1] * p0[1] + nv[2] * p0[2];
  for (int C = 0; C < 3; ++C) {
    const int A = Next(C), B = Next(A);
    // An axis almost parallel to the plane keeps zero coefficients. The polygon's projection along
    // it has almost no area, so little is lost in Dim 3.
    if (std::fabs(nv[C]) >= 1e-6L) {
      pl.alpha[C] = -nv[A] / nv[C];
      pl.beta[C] = -nv[B] / nv[C];
      pl.gamma[C] = np0 / nv[C];
    }
  }
  // Projecting along the largest component of the normal keeps the division by nv[h] well
  // conditioned: in a unit normal it is at least 0.577.
  int h = 0;
  if (std::fabs(nv[1]) > std::fabs(nv[h])) h = 1;
  if (std::fabs(nv[2]) > std::fabs(nv[h])) h = 2;

  TSums s;
  // Edge 0 runs from the last vertex to the first, so the contour is closed without the caller
  // repeating a vertex.
  for (int32_t k = 0; k < n; ++k) {
    const TVector3& a = vert(k == 0 ? n - 1 : k - 1);
    const TVector3& e = vert(k == 0 ? 0 : k);
    LD aa[3] = {a[0], a[1], a[2]};
    LD D[3] = {LD(e[0]) - aa[0], LD(e[1]) - aa[1], LD(e[2]) - aa[2]};
    LD S[3] = {LD(e[0]) + aa[0], LD(e[1]) + aa[1], LD(e[2]) + aa[2]};
    if (Dim == 1) {
      const LD L = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
      s.m += L;
      for (int c = 0; c < 3; ++c) {
        const int c2 = Next(c);
        s.mom[c] += L * S[c] / 2;
        // S is twice the midpoint, which gives the exact integral of x² along the edge. From 0 to
        // 2, L, S and D are all 2, and 2 * (12 + 4) / 12 is 8/3.
        s.sq[c] += L * (3 * S[c] * S[c] + D[c] * D[c]) / 12;
        s.prod[c] += L * (D[c] * D[c2] + 3 * S[c] * S[c2]) / 12;
      }
    } else if (Dim == 2) {
      if (nv[h] == 0) continue;
      const int A = Next(h), B = Next(A);
      // Green's theorem in the projection; dividing by nv[h] converts projected to true area and
      // makes it positive when the contour runs counterclockwise about the normal. For the unit
      // square at z = 0 with normal (0, 0, 1), only the edge at x = 1 counts: D[B] = 1 and xa = 1
      // give 1.
      const LD w = D[B] / nv[h];
      // F(xA, xB) = integral from 0 to xA of the integrand with x_h on the
      // plane; the integrand is at most quadratic, so Simpson's rule is exact.
      for (int g = 0; g < 3; ++g) {
        LD x[3];
        for (int c = 0; c < 3; ++c) x[c] = aa[c] + GaussT[g] * D[c];
        const LD xa = x[A], xb = x[B];
        LD acc[10] = {};
        const LD sw[3] = {1, 4, 1};
        for (int q = 0; q < 3; ++q) {
          LD y[3];
          y[A] = xa * q / 2;
          y[B] = xb;
          y[h] = pl.alpha[h] * y[A] + pl.beta[h] * y[B] + pl.gamma[h];
          const LD f[10] = {1,           y[0],        y[1],        y[2],        y[0] * y[0],
                            y[1] * y[1], y[2] * y[2], y[0] * y[1], y[1] * y[2], y[2] * y[0]};
          for (int i = 0; i < 10; ++i) acc[i] += sw[q] * f[i];
        }
        const LD wt = GaussW[g] * w * xa / 6;
        s.m += wt * acc[0];
        for (int c = 0; c < 3; ++c) {
          s.mom[c] += wt * acc[1 + c];
          s.sq[c] += wt * acc[4 + c];
          s.prod[c] += wt * acc[7 + c];
        }
      }
    } else if (Dim == 3) {
      // Each quantity with component c: A = c, B, C the following axes;
      // G = g * xC, F = integral of G over xA from 0 (cubic at most: Simpson).
      auto edge = [&](int A, auto g) {
        // C is the axis of projection. Since g depends on xA and xB only, a field G along C has
        // divergence g, and the surface sum yields the volume integral of g. For a unit cube
        // standing on z = 0, the top gives volume 1 and the bottom 0.
        const int B = Next(A), C = Next(B);
        LD sum = 0;
        for (int gi = 0; gi < 3; ++gi) {
          const LD xa = aa[A] + GaussT[gi] * D[A];
          const LD xb = aa[B] + GaussT[gi] * D[B];
          LD F = 0;
          const LD sw[3] = {1, 4, 1};
          for (int q = 0; q < 3; ++q) {
            const LD ya = xa * q / 2;
            const LD xc = pl.alpha[C] * ya + pl.beta[C] * xb + pl.gamma[C];
            F += sw[q] * g(ya, xb) * xc;
          }
          sum += GaussW[gi] * F * xa / 6;
        }
        return D[B] * sum;
      };
      s.m += edge(0, [](LD, LD) { return LD(1); });
      for (int c = 0; c < 3; ++c) {
        s.mom[c] += edge(c, [](LD xa, LD) { return xa; });
        s.sq[c] += edge(c, [](LD xa, LD) { return xa * xa; });
        s.prod[c] += edge(c, [](LD xa, LD xb) { return xa * xb; });
      }
    }
  }
  s.m *= sign;
  for (int c = 0; c < 3; ++c) {
    s.mom[c] *= sign;
    s.sq[c] *= sign;
    s.prod[c] *= sign;
  }
  if (Measure) *Measure += s.m;
  if (Moment)
    for (int c = 0; c < 3; ++c) (*Moment)[c] += s.mom[c];
  if (Second) {
    auto& J = *Second;
    J[0][0] += s.sq[1] + s.sq[2];
    J[1][1] += s.sq[2] + s.sq[0];
    J[2][2] += s.sq[0] + s.sq[1];
    J[0][1] -= s.prod[0];
    J[1][2] -= s.prod[1];
    J[0][2] -= s.prod[2];
    // The lower triangle is overwritten with the upper one, so the matrix passed in must already
    // be symmetric.
    J[1][0] = J[0][1];
    J[2][0] = J[0][2];
    J[2][1] = J[1][2];
  }
  return s.m;
}

namespace {

// Vertices that coincide are one point of the surface: faces built apart
// (box sides, seams of closed grids) share their edges through it.
class TWeld {
 public:
  explicit TWeld(const TElementMesh& M) {
    double scale = 0;
    for (const auto& v : M.Vertices)
      for (size_t i = 0; i < 3; ++i) scale = std::max(scale, std::fabs(v[i]));
    // The grid step follows the largest coordinate, so welding does not depend on the mesh's
    // scale: a mesh reaching 2 gets a step of 2e-9. A mesh lying entirely at the origin uses 1,
    // which avoids a division by zero.
    const double q = (scale > 0 ? scale : 1) * 1e-9;
    Id.resize(M.Vertices.size());
    struct KeyHash {
      size_t operator()(const std::array<long long, 3>& k) const {
        return std::hash<long long>()(k[0] * 73856093LL ^ k[1] * 19349663LL ^ k[2] * 83492791LL);
      }
    };
    std::unordered_map<std::array<long long, 3>, int32_t, KeyHash> ids;
    ids.reserve(M.Vertices.size());
    for (size_t k = 0; k < M.Vertices.size(); ++k) {
      const auto& v = M.Vertices[k];
      const std::array<long long, 3> key{std::llround(v[0] / q), std::llround(v[1] / q),
                                         std::llround(v[2] / q)};
      auto [it, fresh] = ids.emplace(key, int32_t(ids.size()));
      Id[k] = it->second;
    }
  }
  int32_t operator()(int32_t Number) const { return Id[size_t(Number - 1)]; }

 private:
  std::vector<int32_t> Id;
};

// Calls F(a, b) for every edge (1-based vertex numbers) of every face in its
// walking direction; Close tells whether an open polyline gets its closing edge.
template <class Fn>
void ForEachEdge(const TElementMesh& M, bool CloseOpen, Fn&& F) {
  const int32_t vc = M.VertexCount();
  auto valid = [vc](int32_t k) { return k >= 1 && k <= vc; };
  for (const auto& f : M.Faces) {
    if (f.Multi()) {
      // Indices of a multi-contour face hold pairs of a 0-based start and a vertex count, and a
      // negative count reverses the walk. The pair (4, 3) gives the edges 5-6, 6-7 and 7-5.
      for (size_t i = 0; i + 1 < f.Indices.size(); i += 2) {
        const int32_t start = f.Indices[i], cnt = f.Indices[i + 1];
        const int32_t n = std::abs(cnt);
        if (n < 2) continue;
        for (int32_t j = 0; j < n; ++j) {
          int32_t a = start + 1 + j, b = start + 1 + (j + 1) % n;
          if (cnt < 0) std::swap(a, b);
          if (valid(a) && valid(b)) F(a, b);
        }
      }
      continue;
    }
    const int32_t n = int32_t(f.Indices.size());
    if (n < 2) continue;
    const bool closed = f.Attribute != 0 || CloseOpen;
    for (int32_t j = 0; j < (closed ? n : n - 1); ++j) {
      const int32_t a = std::abs(f.Indices[size_t(j)]),
                    b = std::abs(f.Indices[size_t((j + 1) % n)]);
      if (valid(a) && valid(b) && a != b) F(a, b);
    }
  }
}

uint64_t EdgeKey(int32_t a, int32_t b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); }

// A solid needs a closed surface: every edge walked once in each direction.
// Holes whose size is negligible against the surface (the pole openings of
// an ellipsoid) are tolerated.
bool SurfaceIsClosed(const TElementMesh& M, const TWeld& W, long double Area) {
  std::unordered_map<uint64_t, int32_t> balance;
  balance.reserve(size_t(M.VertexCount()) * 4);
  ForEachEdge(M, true, [&](int32_t a, int32_t b) {
    const int32_t wa = W(a), wb = W(b);
    if (wa == wb) return;
    // Opposite walks of a shared edge cancel to 0; an edge of a single face, or one walked twice
    // the same way, leaves a remainder.
    if (wa < wb)
      ++balance[EdgeKey(wa, wb)];
    else
      --balance[EdgeKey(wb, wa)];
  });
  long double boundary = 0;
  std::unordered_map<int32_t, int32_t> anyVertex;
  for (int32_t k = 1; k <= M.VertexCount(); ++k) anyVertex.emplace(W(k), k);
  for (const auto& [e, c] : balance) {
    if (c == 0) continue;
    const auto& a = M.Vertex(anyVertex[int32_t(e >> 32)]);
    const auto& b = M.Vertex(anyVertex[int32_t(e & 0xFFFFFFFFu)]);
    boundary += std::abs(c) * ElementMath::Length(ElementMath::Sub(a, b));
  }
  if (boundary == 0) return true;
  const long double Pi = 3.14159265358979323846264338327950288L;
  // A boundary of length L encloses at most L² / (4 pi), the area of a circle. All openings are
  // taken as one: a total length of 1 allows for 0.0796, accepted once the surface area reaches
  // about 796.
  return boundary * boundary / (4 * Pi) <= 1e-4L * std::fabs(Area);
}

}  // namespace

// Integrates the mesh in its own units and scales by the characteristic size at the end. The
// caller's totals are touched only in the final lines, so NoMesh and OpenSurface leave them
// unchanged.
TMassStatus TGraphicElement::GetMassProperties(long double& Mass, TVector3& FirstMoment,
                                               TMatrix3& Inertia) const {
  if (!Mesh || Mesh->Vertices.empty()) return TMassStatus::NoMesh;
  const TElementMesh& M = *Mesh;
  const LD S = CharacteristicSize();
  LD b;
  switch (SolidType) {
    case 0:
      b = S * S * S * Density;
      break;
    case 1:
      b = S * S * (0.001L * SurfaceWidth * Density);
      break;
    case 2:
      b = S * (1e-6L * WireSection * Density);
      break;
    default:
      return TMassStatus::Added;
  }
  // With a zero factor there is nothing to add, and the mesh is not checked for openings either.
  if (b == 0) return TMassStatus::Added;
  LD m = 0, mom[3] = {0, 0, 0}, J[3][3] = {};
  const TVector3* verts = M.Vertices.data();
  const int32_t vc = M.VertexCount();
  if (SolidType == 2) {
    // A wire frame: every edge of the mesh once, open polylines not closed.
    TWeld W(M);
    // Faces that share an edge enter it once: the 24 edge walks of a cube's six sides leave 12
    // entries.
    std::map<uint64_t, std::pair<int32_t, int32_t>> edges;
    ForEachEdge(M, false, [&](int32_t a, int32_t c) {
      int32_t wa = W(a), wc = W(c);
      if (wa == wc) return;
      if (wa > wc) {
        std::swap(wa, wc);
        std::swap(a, c);
      }
      edges.emplace(EdgeKey(wa, wc), std::make_pair(a, c));
    });
    for (const auto& [key, e] : edges) {
      const int32_t nums[2] = {e.first, e.second};
      // A two-vertex closed polygon walks its edge twice: half of it is the edge.
      LD em = 0, emom[3] = {0, 0, 0}, eJ[3][3] = {};
      PolygonIntegrals(2, verts, nums, TVector3{}, 1, &em, &emom, &eJ);
      m += em / 2;
      for (int i = 0; i < 3; ++i) {
        mom[i] += emom[i] / 2;
        for (int j = 0; j < 3; ++j) J[i][j] += eJ[i][j] / 2;
      }
    }
  } else {
    const int32_t Dim = 3 - SolidType;
    for (const auto& f : M.Faces) {
      if (f.Multi()) {
        for (size_t i = 0; i + 1 < f.Indices.size(); i += 2) {
          const int32_t start = f.Indices[i], cnt = f.Indices[i + 1];
          if (start < 0 || start + std::abs(cnt) > vc) continue;
          PolygonIntegrals(cnt, verts + start, nullptr, f.Normal, Dim, &m, &mom, &J);
        }
        continue;
      }
      bool ok = true;
      std::vector<int32_t> nums;
      nums.reserve(f.Indices.size());
      for (int32_t k : f.Indices) {
        const int32_t a = std::abs(k);
        if (a < 1 || a > vc) {
          ok = false;
          break;
        }
        nums.push_back(a);
      }
      if (ok)
        PolygonIntegrals(int32_t(nums.size()), verts, nums.data(), f.Normal, Dim, &m, &mom, &J);
    }
    if (SolidType == 0) {
      // Area of the surface, to judge the size of its openings.
      LD area = 0;
      // Taken from cross products of the vertices, not from the stored normals. Leaving out
      // multi-contour faces can only make the tolerance for openings stricter.
      for (const auto& f : M.Faces) {
        if (f.Multi() || f.Indices.size() < 3) continue;
        LD ax = 0, ay = 0, az = 0;
        const size_t n = f.Indices.size();
        bool ok = true;
        for (size_t i = 0; i < n && ok; ++i) {
          const int32_t a = std::abs(f.Indices[i]), c = std::abs(f.Indices[(i + 1) % n]);
          if (a < 1 || a > vc || c < 1 || c > vc) {
            ok = false;
            break;
          }
          const TVector3 &p = M.Vertex(a), &q = M.Vertex(c);
          ax += LD(p[1]) * q[2] - LD(p[2]) * q[1];
          ay += LD(p[2]) * q[0] - LD(p[0]) * q[2];
          az += LD(p[0]) * q[1] - LD(p[1]) * q[0];
        }
        if (ok) area += std::sqrt(ax * ax + ay * ay + az * az) / 2;
      }
      if (!SurfaceIsClosed(M, TWeld(M), area)) return TMassStatus::OpenSurface;
    }
  }
  // Lengths scale by S, so moments take one more factor of it and inertia two. With S = 2, Density
  // 1000 and a solid unit cube from 0 to 1, b is 8000: the mass is 8000 and the first moment 8000
  // * 2 * 0.5 = 8000, placing the centre at 1.
  Mass += b * m;
  for (size_t i = 0; i < 3; ++i) FirstMoment[i] += double(b * S * mom[i]);
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) Inertia[3 * i + j] += double(b * S * S * J[i][j]);
  return TMassStatus::Added;
}
