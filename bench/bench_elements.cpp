// Meshing and mass properties of graphic elements of 10,000 faces.
#include "graphics3d/elements/GraphicElement.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

// A closed triangulated torus: 50 x 100 grid, 10,000 triangles.
void MakeAscTorus(TGraphicElement& E) {
  E.SetKind(gekAsc);
  auto* p = E.ParamsAs<IAscRec>();
  const int n1 = 50, n2 = 100;
  const double R = 2, r = 0.5, pi = std::numbers::pi;
  for (int i = 0; i < n1; ++i)
    for (int j = 0; j < n2; ++j) {
      // u runs round the tube and v round the torus axis. Neither reaches 2 pi, so the seams get
      // no duplicate vertices.
      const double u = 2 * pi * i / n1, v = 2 * pi * j / n2;
      p->Vertices.push_back(TVector3{(R + r * std::cos(u)) * std::cos(v),
                                     (R + r * std::cos(u)) * std::sin(v), r * std::sin(u)});
    }
  // Numbers start at 1 and wrap in both directions: id(49, 99) is 5000, while id(50, 0) is 1
  // again. The wrap is what closes the surface without a border.
  auto id = [&](int i, int j) { return int32_t((i % n1) * n2 + (j % n2) + 1); };
  for (int i = 0; i < n1; ++i)
    for (int j = 0; j < n2; ++j) {
      // Neighbouring triangles run along their shared edge in opposite directions, which keeps the
      // orientation the same over the whole closed surface.
      p->Triangles.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
      p->Triangles.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
    }
  E.Density = 1000;
}

// A profiled torus of 100 x 100 side faces.
void MakeProfiledTorus(TGraphicElement& E) {
  E.SetKind(gekProfiled);
  auto* p = E.ParamsAs<IprfRec>();
  p->axistype = 1;
  p->ascalex = p->ascaley = 2;
  p->pscalex = p->pscaley = 0.5;
  // 101 points make 100 intervals, hence the 100 x 100 side faces.
  p->nptprof = 101;
  p->nptaxis = 101;
  E.Density = 1000;
}

void BM_MeshAscSmoothing(benchmark::State& state) {
  TGraphicElement E;
  MakeAscTorus(E);
  for (auto _ : state) {
    // The same element is meshed again on every pass, so the time includes replacing the previous
    // mesh.
    E.BuildMesh();
    benchmark::DoNotOptimize(E.Mesh->Faces.data());
  }
  state.counters["faces"] = double(E.Mesh->FaceCount());
}
BENCHMARK(BM_MeshAscSmoothing)->Unit(benchmark::kMillisecond);

void BM_MeshProfiled(benchmark::State& state) {
  TGraphicElement E;
  MakeProfiledTorus(E);
  for (auto _ : state) {
    E.BuildMesh();
    benchmark::DoNotOptimize(E.Mesh->Faces.data());
  }
  state.counters["faces"] = double(E.Mesh->FaceCount());
}
BENCHMARK(BM_MeshProfiled)->Unit(benchmark::kMillisecond);

// Make fills in the shape and SolidType picks how its mass is taken: 0 as a solid, 1 as a shell, 2
// as a wire, as the registrations below pair them.
void BM_Mass(benchmark::State& state, void (*Make)(TGraphicElement&), uint8_t SolidType) {
  TGraphicElement E;
  Make(E);
  E.SolidType = SolidType;
  E.SurfaceWidth = 1;
  E.WireSection = 1;
  // Meshing once before the loop keeps its cost out of the mass timing.
  E.BuildMesh();
  for (auto _ : state) {
    // The results are zeroed on every pass, so no sum carries over from the one before.
    long double m = 0;
    TVector3 c{};
    TMatrix3 J{};
    E.GetMassProperties(m, c, J);
    benchmark::DoNotOptimize(m);
  }
  state.counters["faces"] = double(E.Mesh->FaceCount());
}
BENCHMARK_CAPTURE(BM_Mass, AscSolid, MakeAscTorus, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mass, AscShell, MakeAscTorus, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mass, AscWire, MakeAscTorus, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mass, ProfiledSolid, MakeProfiledTorus, 0)->Unit(benchmark::kMillisecond);

}  // namespace
