/*
 * Draws a frame from the owner's placed objects and arrows instead of the model's bodies,
 * bracketed by BeginScene and EndScene.
 */
#include "graphics3d/animation/ui/UserAnimationWindow.h"

#include "model/GraphicObject.h"
#include "model/Points.h"

TUserAnimationWindow::TUserAnimationWindow(QWidget* Parent) : TCopyAnimationWindow(Parent) {
  setWindowTitle("UserAnimationWindow");
}

TUserAnimationWindow::~TUserAnimationWindow() {
  UserObjects.reset();
  UserVectors.reset();
}

void TUserAnimationWindow::DrawScene() {
  if (!View || !PaintBox || !PaintBox->context()) return;
  if (!BeginScene()) return;
  try {
    if (UserObjects)
      for (const auto& O : *UserObjects)
        if (O && O->Visible && O->GraphicRef)
          DrawGraphicObject(*O->GraphicRef, O->Rotation, VecSum(O->Position, O->Shift), false,
                            false, nullptr);
    // Names pair with arrows by index: with three arrows and two names, the third is drawn with
    // nullptr.
    if (UserVectors)
      for (size_t I = 0; I < UserVectors->size(); ++I)
        DrawVector((*UserVectors)[I].get(), I < VectorNames.size() ? VectorNames[I] : nullptr);
    if (ShowGrid) DrawGrid();
  } catch (...) {
    // A failed frame stays incomplete; the next paint starts over.
  }
  // Reached after a caught exception too, so a successful BeginScene is still paired.
  EndScene();
}
