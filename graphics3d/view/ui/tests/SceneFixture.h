#pragma once
// A window that draws given graphic objects (and optionally the grid) for the
// GL tests, with helpers to build bar elements and to find coloured pixels.

#include "graphics3d/elements/GraphicElement.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "model/GraphicObject.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

struct TPlaced {
  TInpGraphicObject* Graphic;
  TMatrix3 Rotation;
  TVector3 Position;
  TBasicElement* Name;
  bool Selected = false;
  bool Axes = false;
};

class TSceneWindow : public TAnimationWindow {
 public:
  TSceneWindow() {
    GridPlane = 0;
    ShowAxes = false;
    PaintBox->setFixedSize(400, 400);
  }
  std::vector<TPlaced> Objects;
  bool Grid = false;
  std::function<void()> Extra;
  void DrawScene() override {
    if (!BeginScene()) return;
    if (Grid) DrawGrid();
    for (const TPlaced& o : Objects)
      DrawGraphicObject(o.Graphic, o.Rotation, o.Position, o.Selected, o.Axes, o.Name);
    if (Extra) Extra();
    EndScene();
  }
};

inline QApplication* TestApplication() {
  static int argc = 1;
  static char name[] = "vx_graphics_view_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance()
                                 ? static_cast<QApplication*>(QApplication::instance())
                                 : new QApplication(argc, argv);
  return app;
}

// A graphic object with one bar of edges A x B x C and the given colour.
inline std::unique_ptr<TInpGraphicObject> MakeBar(double A, double B, double C,
                                                  TColorValue Colour) {
  auto G = std::make_unique<TInpGraphicObject>(nullptr);
  MatIdentity(G->Rotation);
  auto E = std::make_unique<TGraphicElement>();
  E->SetKind(gekBar);
  auto* p = E->ParamsAs<IBarRec>();
  p->abc = {std::to_string(A), std::to_string(B), std::to_string(C)};
  ColorToGLColor(E->Material.Diffuse, Colour);
  E->Material.Diffuse[3] = 1;
  E->BuildMesh();
  G->Elements.push_back(std::move(E));
  return G;
}

// Bounding box of the pixels that differ from the background colour.
struct TPixelBox {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1, Count = 0;
};
inline TPixelBox NonBackground(const QImage& Img, QRgb Back,
                               std::function<bool(QRgb)> Accept = nullptr) {
  TPixelBox b;
  for (int y = 0; y < Img.height(); ++y)
    for (int x = 0; x < Img.width(); ++x) {
      const QRgb c = Img.pixel(x, y) | 0xFF000000u;
      if (Accept ? !Accept(c) : c == (Back | 0xFF000000u)) continue;
      b.Left = std::min(b.Left, x);
      b.Right = std::max(b.Right, x);
      b.Top = std::min(b.Top, y);
      b.Bottom = std::max(b.Bottom, y);
      ++b.Count;
    }
  return b;
}
