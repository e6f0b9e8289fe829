// Drawing and picking in a 3D window: one frame of a 20 000-triangle object
// at 640 x 480 and one pick on it (run under xvfb-run; a pick should cost at
// most three frames); and the recording of such frames: 100 of them encoded
// into an MJPEG .avi (a frame's encoding should cost less than drawing it).
#include "graphics3d/animation/AnimationExport.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "model/GraphicObject.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include "bench/BenchGlView.h"

#include <QDir>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A wavy sheet of 100 x 100 quads, each split into two triangles.
std::unique_ptr<TInpGraphicObject> Sheet() {
  auto G = std::make_unique<TInpGraphicObject>(nullptr);
  MatIdentity(G->Rotation);
  auto E = std::make_unique<TGraphicElement>();
  E->Mesh = std::make_unique<TElementMesh>();
  auto& M = *E->Mesh;
  const int n = 100;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const double y = -1 + 2.0 * j / n, z = -1 + 2.0 * i / n;
      M.Vertices.push_back(TVector3{0.1 * std::sin(3 * y) * std::cos(2 * z), y, z});
    }
  auto id = [&](int i, int j) { return i * (n + 1) + j + 1; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      for (auto tri : {std::array{id(i, j), id(i, j + 1), id(i + 1, j + 1)},
                       std::array{id(i, j), id(i + 1, j + 1), id(i + 1, j)}}) {
        TMeshFace F;
        F.Attribute = 1;
        F.Normal = TVector3{1, 0, 0};
        F.Indices.assign(tri.begin(), tri.end());
        M.Faces.push_back(F);
      }
    }
  MatIdentity(M.BoxAxes);
  G->Elements.push_back(std::move(E));
  return G;
}

class TBenchWindow : public TAnimationWindow {
 public:
  TInpGraphicObject* Object = nullptr;
  TBasicElement Name{nullptr};
  void DrawScene() override {
    if (!BeginScene()) return;
    DrawGrid();
    DrawGraphicObject(Object, TViewGeometry::IdentityMatrix(), TVector3{}, false, false, &Name);
    EndScene();
  }
};

struct TBench {
  std::unique_ptr<TInpGraphicObject> Object = Sheet();
  std::unique_ptr<TBenchWindow> W;
  TBench() {
    static int argc = 1;
    static char name[] = "bench_animation";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    W = std::make_unique<TBenchWindow>();
    W->Object = Object.get();
    W->PaintBox->setFixedSize(640, 480);
    W->show();
    W->Grab();
    W->SetPickEnabled(true);
  }
};

TBench& Bench() {
  static TBench B;
  return B;
}

void BM_DrawScene(benchmark::State& State) { DrawSceneFrames(State, Bench().W.get()); }
BENCHMARK(BM_DrawScene)->Unit(benchmark::kMillisecond);

void BM_PickAt(benchmark::State& State) {
  TBench& B = Bench();
  if (!HaveGlContext(State, B.W.get())) return;
  TVector3 P;
  for (auto _ : State) benchmark::DoNotOptimize(B.W->PickAt(330, 250, P));
  if (B.W->PickAt(330, 250, P) != &B.W->Name) State.SkipWithError("the sheet was not picked");
}
BENCHMARK(BM_PickAt)->Unit(benchmark::kMillisecond);

// 100 pictures of the window, written once as the recording writes its
// frames, encoded into one .avi per iteration; the time per frame is the
// iteration time / 100.
void BM_EncodeFrames(benchmark::State& State) {
  TBench& B = Bench();
  if (!HaveGlContext(State, B.W.get())) return;
  namespace fs = std::filesystem;
  const fs::path Dir = fs::path(QDir::tempPath().toStdString()) /
                       ("bench_encode_" + std::to_string(QCoreApplication::applicationPid()));
  fs::create_directories(Dir);
  std::vector<std::string> Frames;
  for (int k = 0; k < 100; ++k) {
    B.W->CameraMatrix = ElementaryRotation(3, 0.02 * k);
    std::string FrameName(1, 'f');
    FrameName += std::to_string(k);
    FrameName += ".bmp";
    const std::string F = (Dir / FrameName).string();
    B.W->Grab().save(QString::fromStdString(F), "BMP");
    Frames.push_back(F);
  }
  const std::string Avi = (Dir / "frames.avi").string();
  std::string Error;
  for (auto _ : State)
    if (!WriteMjpegAvi(Avi, Frames, 50, Error)) State.SkipWithError(Error.c_str());
  State.SetItemsProcessed(int64_t(State.iterations()) * 100);
  std::error_code Ec;
  fs::remove_all(Dir, Ec);
}
BENCHMARK(BM_EncodeFrames)->Unit(benchmark::kMillisecond);

}  // namespace
