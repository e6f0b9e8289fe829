#pragma once
// An animation window whose scene is not the model but free-standing
// graphic objects and arrows that its owner places and moves between
// frames (the railway animation window fills it with wheel and rail
// pictures and force arrows). It keeps the camera, grid, picking and
// recording of the animation windows.

#include "graphics3d/animation/ui/CopyAnimationWindow.h"

#include <memory>
#include <vector>

class TInpGraphicObject;
class TAVector;

// A graphic object held elsewhere, placed in the scene.
class TUserGraphicObject {
 public:
  // Object axes to model axes.
  TMatrix3 Rotation = TViewGeometry::IdentityMatrix();
  // The object's origin, model coordinates, and an offset added to it.
  TVector3 Position{};
  TVector3 Shift{};
  bool Visible = true;
  // The place that holds the object, read at every frame (the holder may
  // replace the object); not owned.
  TInpGraphicObject* const* GraphicRef = nullptr;
};

class TUserAnimationWindow : public TCopyAnimationWindow {
 public:
  explicit TUserAnimationWindow(QWidget* Parent = nullptr);
  ~TUserAnimationWindow() override;

  // Made and filled by the window's owner, in drawing order; freed with
  // the window.
  std::unique_ptr<std::vector<std::unique_ptr<TUserGraphicObject>>> UserObjects;
  std::unique_ptr<std::vector<std::unique_ptr<TAVector>>> UserVectors;
  bool ShowGrid = false;
  // The names the arrows are drawn with (picking finds them), by the
  // arrows' order; an arrow beyond the list has none. Not owned.
  std::vector<TBasicElement*> VectorNames;

  // The objects (visible ones with a holder), then the arrows, then the
  // grid when ShowGrid.
  void DrawScene() override;
};
