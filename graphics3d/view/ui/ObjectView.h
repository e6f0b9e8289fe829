#pragma once
// The renderer behind every 3D window: owns the GL drawing surface's state,
// projection, camera placement and lights, draws graphic elements, and
// announces drawn objects in feedback mode for picking.

#include "graphics3d/elements/Material.h"
#include "graphics3d/view/Feedback.h"
#include "graphics3d/view/ViewGeometry.h"

#include <QOpenGLWidget>

#include <functional>
#include <memory>
#include <vector>

class TGraphicElement;
struct TElementMesh;

// The GL drawing surface: a compatibility-profile widget (depth 24, alpha 8)
// that hands painting and resizing to its owner.
class TGLPaintBox : public QOpenGLWidget {
 public:
  explicit TGLPaintBox(QWidget* Parent = nullptr);
  static QSurfaceFormat SceneFormat();
  // Whether the platform can show such a surface in a window (Qt's
  // offscreen platform and a display without OpenGL cannot: a window that
  // holds one takes the program down).
  static bool Available();
  std::function<void()> OnPaint;
  std::function<void(int, int)> OnResize;

 protected:
  void initializeGL() override {}
  void paintGL() override;
  void resizeGL(int W, int H) override;
};

// What the view asks of the window that owns it.
class TViewOwner {
 public:
  virtual ~TViewOwner() = default;
  virtual void RepaintView() = 0;
};

// Objects drawn in one scene, numbered from 1 for the pass-through tokens
// (0 is nil); a pointer never travels through GL.
class TSceneNames {
 public:
  void Clear() { FObjects.clear(); }
  // The number of Object in this scene (0 for nil or a full table).
  int32_t Add(const void* Object);
  const void* Object(int32_t Index) const;

 private:
  std::vector<const void*> FObjects;
};

class TObjectView : public TViewGeometry {
 public:
  TObjectView();
  ~TObjectView();
  TObjectView(const TObjectView&) = delete;
  TObjectView& operator=(const TObjectView&) = delete;

  TColorValue BackColor = 0xF5EBEF;
  TGLColor ClearColor{};
  TLight* Light = nullptr;
  std::vector<std::unique_ptr<TLight>> Lights;
  bool NeedsContext = true;
  bool FeedbackMode = false;
  bool Smoothing = true;
  TViewOwner* Owner = nullptr;
  TVector3 EyeShift{};
  TGLPaintBox* Control = nullptr;
  TSceneNames Names;
  // Set by BeginScene: false when the frame cannot be drawn.
  bool FrameOk = false;

  void InitContext();
  void SetViewport(int32_t X, int32_t Y, int32_t W, int32_t H);
  void ApplyProjection();
  // Start of a paint; false when nothing may be drawn.
  bool PrepareFrame();
  void SetProjection(uint8_t Mode);
  void SetFieldOfView(double Degrees);
  void SetBackColor(TColorValue Color);
  bool BeginScene();
  void EndScene();
  void SetModelTransform(const TMatrix3& Rotation, const TVector3& Position);
  void DrawElement(TGraphicElement& Element, TMatrix3 Rotation, TVector3 Position, const void* Name,
                   bool DrawCorners, bool Solid);
  void DrawSelectionCorners(const TElementMesh& Mesh);
  void PassName(const void* Name);
  void PassName(const TPickName& Name);

  // Number of make-current failures reported (once per view).
  int32_t MakeCurrentFailures = 0;
  // For tests: the next frame start fails to make the context current.
  bool SimulateMakeCurrentFailure = false;

 private:
  bool MakeCurrent();
};

// Loads a row-major 3x3 rotation and a position as the model-view factor.
void MultTransform(const TMatrix3& Rotation, const TVector3& Position);
