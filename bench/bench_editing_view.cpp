// The editing view of VxInput on a 50-body model whose bodies show one
// 2 048-triangle object each: one frame of the whole model at 640 x 480 and
// one pick in it (run under xvfb-run; a pick should cost at most three
// frames, a frame at most 100 ms with Mesa's software renderer).
#include "graphics3d/elements/GraphicElement.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/VXObject.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include "bench/BenchGlView.h"

#include <cmath>
#include <memory>

namespace {

// A wavy sheet of 32 x 32 quads (2 048 triangles) of edge 0.2.
TInpGraphicObject* Sheet(TVXSimpleObject* M) {
  auto* G = new TInpGraphicObject(M);
  MatIdentity(G->Rotation);
  auto E = std::make_unique<TGraphicElement>();
  E->Mesh = std::make_unique<TElementMesh>();
  auto& Mesh = *E->Mesh;
  const int n = 32;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const double y = 0.2 * (-1 + 2.0 * j / n), z = 0.2 * (-1 + 2.0 * i / n);
      Mesh.Vertices.push_back(TVector3{0.02 * std::sin(30 * y) * std::cos(20 * z), y, z});
    }
  auto id = [&](int i, int j) { return i * (n + 1) + j + 1; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (auto tri : {std::array{id(i, j), id(i, j + 1), id(i + 1, j + 1)},
                       std::array{id(i, j), id(i + 1, j + 1), id(i + 1, j)}}) {
        TMeshFace F;
        F.Attribute = 1;
        F.Normal = TVector3{1, 0, 0};
        F.Indices.assign(tri.begin(), tri.end());
        Mesh.Faces.push_back(F);
      }
  MatIdentity(Mesh.BoxAxes);
  G->Elements.push_back(std::move(E));
  return G;
}

struct TBench {
  std::unique_ptr<TVXSimpleObject> Model = std::make_unique<TVXSimpleObject>(nullptr);
  std::unique_ptr<TInpAnimationWindow> W;
  TBody* Centre = nullptr;
  TBench() {
    static int argc = 1;
    static char name[] = "bench_editing_view";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    // Fifty placed bodies on a 10 x 5 raster of the Y-Z plane.
    for (int k = 0; k < 50; ++k) {
      Model->GraphicObjects.Add(Sheet(Model.get()));
      auto* B = new TBody(Model.get());
      std::string BodyName(1, 'b');
      BodyName += std::to_string(k);
      B->SetName(BodyName);
      Model->Bodies.Add(B);
      B->GraphicIndex = k;
      B->Settled = true;
      MatIdentity(B->Rotation);
      B->Position = TVector3{0, -2.25 + 0.5 * (k % 10), -1 + 0.5 * (k / 10)};
      if (k == 24) Centre = B;
    }
    W = std::make_unique<TInpAnimationWindow>();
    W->PaintBox->setFixedSize(640, 480);
    W->SetModel(Model.get());
    W->SetFullView(true);
    W->show();
    W->Grab();
  }
};

TBench& Bench() {
  static TBench B;
  return B;
}

void BM_EditingViewDraw(benchmark::State& State) { DrawSceneFrames(State, Bench().W.get()); }
BENCHMARK(BM_EditingViewDraw)->Unit(benchmark::kMillisecond);

void BM_EditingViewPick(benchmark::State& State) {
  TBench& B = Bench();
  if (!HaveGlContext(State, B.W.get())) return;
  int32_t X = 0, Y = 0;
  B.W->ModelToScreen(B.Centre->Position, X, Y);
  for (auto _ : State) benchmark::DoNotOptimize(B.W->PickAt(X, Y));
  if (B.W->PickAt(X, Y) != B.Centre) State.SkipWithError("the centre body was not picked");
}
BENCHMARK(BM_EditingViewPick)->Unit(benchmark::kMillisecond);

}  // namespace
