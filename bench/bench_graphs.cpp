// Drawing the curves of a graph window: 10 curves of 100 000 points each into
// a 1000 x 600 picture, offscreen (the goal is below 100 ms in Release); and
// one output point of a run appended to 10 live variables of a window of
// variables and drawn piece by piece (the goal is below 0.2 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "graphs/plot/ui/VXCurvesGraphs.h"
#include "graphs/plot/ui/VXVarGraphs.h"

namespace {

QApplication& App() {
  static int Argc = 1;
  static char Name[] = "bench_graphs";
  static char* Argv[] = {Name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication A(Argc, Argv);
  return A;
}

void BM_DrawCurves(benchmark::State& State) {
  App();
  TVXCurvesGraphs G;
  G.PaintBox->resize(1000, 600);
  G.PanelDrawResize();
  for (int c = 0; c < 10; ++c) {
    auto* C = new TGraphCurve;
    C->OwnX.resize(100000);
    C->OwnY.resize(100000);
    for (int i = 0; i < 100000; ++i) {
      C->OwnX[static_cast<size_t>(i)] = i * 1e-4f;
      C->OwnY[static_cast<size_t>(i)] = std::sin(i * 1e-3f + c) * (1 + 0.1f * c);
    }
    C->PenColor = StandardColors[static_cast<size_t>(c)];
    G.AddCurve(C);
  }
  G.FullView();
  QImage Img(1000, 600, QImage::Format_RGB32);
  for (auto _ : State) {
    QPainter P(&Img);
    G.DrawGraph(&P, 600, 1000, true);
    benchmark::DoNotOptimize(Img.bits());
  }
}
BENCHMARK(BM_DrawCurves)->Unit(benchmark::kMillisecond);

void BM_AppendCurrentPoints(benchmark::State& State) {
  App();
  TVXVarGraphs G;
  G.PaintBox->resize(1000, 600);
  G.PanelDrawResize();
  double Time = 0;
  for (int c = 0; c < 10; ++c) {
    auto* V = new TCustomGraphVar;
    V->OnGetCurrentPoint = [&Time, c](TVariableInfo*, double& X, double& Y) {
      X = Time;
      Y = std::sin(0.01 * Time + c);
    };
    G.AddVariable(V, true);
  }
  // A range the points stay in: no full redraw, only the new pieces.
  G.XAxis.SetRange(false, 0, 1e7);
  G.YAxis.SetRange(false, -1.5, 1.5);
  G.DrawGraph(nullptr, 600, 1000, false);
  for (auto _ : State) {
    Time += 1;
    G.AppendCurrentPoints();
    benchmark::DoNotOptimize(G.Buffer.bits());
  }
}
BENCHMARK(BM_AppendCurrentPoints)->Unit(benchmark::kMicrosecond);

}  // namespace
