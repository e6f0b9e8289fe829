#pragma once
// The polygon mesh of a graphic element, in scene units (graphic-object
// coordinates divided by the model's characteristic size).

#include "graphics3d/elements/ElementMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum : uint8_t {
  mfMultiContour = 1,  // Indices hold (start, count) pairs of contours
  mfConcave = 2,       // must be tessellated
};

struct TMeshFace {
  int32_t Attribute = 0;  // 0 open polyline, 1 or 2 filled polygon
  TVector3 Normal{};
  TVector3 Centre{};
  // Vertex numbers from 1 (0: no vertex); for a multi-contour face pairs
  // (start, count): vertices start+1 .. start+count, backwards when count < 0.
  std::vector<int32_t> Indices;
  std::vector<int32_t> NormalIndices;  // one normal number per vertex, or empty
  uint32_t DisplayList = 0;
  uint8_t Flags = 0;

  int32_t IndexCount() const {
    return Multi() ? int32_t(Indices.size() / 2) : int32_t(Indices.size());
  }
  bool Multi() const { return (Flags & mfMultiContour) != 0; }
};

struct TElementMesh {
  std::vector<TVector3> Vertices;  // numbered from 1: vertex k is Vertices[k - 1]
  std::vector<TMeshFace> Faces;
  std::vector<TVector3> Normals;  // vertex normals, numbered from 1; empty when none
  TVector3 BoxCentre{};
  TVector3 BoxHalf{};
  TVector3 BoxOrigin{};
  TMatrix3 BoxAxes{};

  int32_t VertexCount() const { return int32_t(Vertices.size()); }
  int32_t FaceCount() const { return int32_t(Faces.size()); }
  int32_t NormalCount() const { return int32_t(Normals.size()); }
  const TVector3& Vertex(int32_t k) const { return Vertices[size_t(k - 1)]; }
};

// Deletes a face's display list when a mesh is freed; set by the GL side
// (InstallMeshDisplayListDeleter), nothing without it.
using TDisplayListDeleter = void (*)(uint32_t List);
extern TDisplayListDeleter MeshDisplayListDeleter;

// Parameters of the common grid-surface builder.
struct TGridParams {
  double p1min = 0, p1max = 1;
  int32_t np1 = 15;
  double p2min = 0, p2max = 1;
  int32_t np2 = 15;
  bool triangl = false, LidsP2 = false, Lid1 = false, Lid2 = false, Bottom = false;
};

// Appends the grid surface r(p1, p2) to Mesh (vertices, vertex normals, faces,
// lids). Dependence: 1 p1 only, 2 p2 only, 3 both, 0 none (before the range
// corrections); the corrected counts are stored back into G. Eval returns false
// on an evaluation failure, which ends the builder keeping the vertices made.
template <class F>
void BuildGridSurface(TElementMesh& Mesh, TGridParams& G, int32_t Dependence, F&& Eval);

// Appends Second to First (vertex and normal numbers shifted).
void MergeMeshes(TElementMesh& First, TElementMesh&& Second);

#include "graphics3d/elements/GridSurface.inl"
