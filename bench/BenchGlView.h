// The frame loop shared by the benchmarks of OpenGL views: one scene drawn
// and finished per iteration, skipped without a GL context.
#pragma once

#include <benchmark/benchmark.h>

#include <GL/gl.h>

// False, with the benchmark skipped, when the window has no GL context.
template <class TWindow>
bool HaveGlContext(benchmark::State& State, TWindow* W) {
  if (W->PaintBox->context()) return true;
  State.SkipWithError("no GL context (run under xvfb-run)");
  return false;
}

// Draws W's scene once per iteration at its camera.
template <class TWindow>
void DrawSceneFrames(benchmark::State& State, TWindow* W) {
  if (!HaveGlContext(State, W)) return;
  for (auto _ : State) {
    W->PaintBox->makeCurrent();
    W->View->CameraRotation = W->CameraMatrix;
    W->View->PrepareFrame();
    W->DrawScene();
    glFinish();
  }
}
