// Fixtures of the curve editor's tests: an editor whose plot area is
// 400 x 400 pixels over the view 0..10 x 0..10 (40 pixels per unit), so the
// pixel of (x, y) is (40 + 40 x, 410 - 40 y).
#pragma once

#include <QApplication>
#include <QClipboard>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/tests/UiTest.h"
#include "graphs/curves/ui/PlotWin.h"
#include "graphs/curves/ui/PntsInsp.h"
#include "platform/Messages.h"

using TPts = std::vector<std::pair<double, double>>;

inline int PX(double X) { return static_cast<int>(40 + 40 * X); }
inline int PY(double Y) { return static_cast<int>(410 - 40 * Y); }

// Adds a curve of nodes of one kind to the editor.
inline TContinuum* AddCurve(TPlotWindow& W, const TPts& Pts,
                            const TCurveClass* Kind = &TLine::ClassRef) {
  auto* C = new TContinuum;
  W.Curves.Add(C);
  for (auto [X, Y] : Pts) C->Add(Kind->Create(X, Y));
  return C;
}

inline std::string TextOf(TCustomContinuum& C) {
  std::ostringstream S;
  C.WriteToStream(S, 0);
  return S.str();
}

inline std::string TextOf(TContinuumList& L) {
  std::ostringstream S;
  L.WriteToStream(S, 0);
  return S.str();
}

class EditorTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureUiTestApp(); }
  void SetUp() override {
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
    W = std::make_unique<TPlotWindow>();
    W->setAttribute(Qt::WA_DeleteOnClose, false);
    W->PaintBox->resize(445, 420);
    W->FormResize();
    W->SetView(0, 10, 0, 10);
  }
  void TearDown() override {
    W.reset();
    SetFileDialogHook({});
    TakeSilentMessages();
    SetSilentMessageBoxes(false);
  }
  // Texts of the boxes shown since the last call.
  std::vector<std::string> Boxes() {
    std::vector<std::string> R;
    for (const TMessageBoxRequest& M : TakeSilentMessages()) R.push_back(M.Text);
    return R;
  }
  void Click(int X, int Y, Qt::MouseButton B = Qt::LeftButton, Qt::KeyboardModifiers M = {}) {
    W->PaintBoxMouseDown(B, M, X, Y);
    W->PaintBoxMouseUp(B, M, X, Y);
  }
  void Drag(int X0, int Y0, int X1, int Y1) {
    W->PaintBoxMouseDown(Qt::LeftButton, {}, X0, Y0);
    W->PaintBoxMouseMove(Qt::LeftButton, {}, X1, Y1);
    W->PaintBoxMouseUp(Qt::LeftButton, {}, X1, Y1);
  }
  void DoubleClick(int X, int Y) {
    Click(X, Y);
    W->PaintBoxDblClick();
  }
  std::unique_ptr<TPlotWindow> W;
};
