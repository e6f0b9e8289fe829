/*
 * Draws graphic elements with fixed-function OpenGL on a Qt widget, either to the screen or, in
 * feedback mode, as a token stream for picking. PrepareFrame sets up the light and loads the
 * projection; BeginScene then clears the buffers and loads the camera transform, DrawElement
 * multiplies one object's placement onto it, and EndScene waits for GL. FrameOk carries the
 * outcome of BeginScene, so drawing does nothing after a failed start. NeedsContext holds back the
 * projection's GL calls until InitContext has run.
 */
#include "graphics3d/view/ui/ObjectView.h"

#include "graphics3d/elements/GraphicElement.h"
#include "platform/Messages.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <QGuiApplication>
#include <QOpenGLContext>

#include <cmath>

// --- drawing surface -------------------------------------------------------------

TGLPaintBox::TGLPaintBox(QWidget* Parent) : QOpenGLWidget(Parent) { setFormat(SceneFormat()); }

// Shared by the widget and the probe in Available, so the probe tests the format the widget will
// request. The compatibility profile is required because drawing relies on glBegin, the matrix
// stack and display lists, which a core profile lacks.
QSurfaceFormat TGLPaintBox::SceneFormat() {
  QSurfaceFormat F;
  F.setProfile(QSurfaceFormat::CompatibilityProfile);
  F.setVersion(2, 1);
  F.setDepthBufferSize(24);
  F.setAlphaBufferSize(8);
  F.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  return F;
}

bool TGLPaintBox::Available() {
  // The static is filled on the first call and kept, so the application object must exist by then.
  // The platform name is tested first, which avoids creating a context on those two platforms.
  static const bool Ok = [] {
    const QString Platform = QGuiApplication::platformName();
    if (Platform == "offscreen" || Platform == "minimal") return false;
    QOpenGLContext Context;
    Context.setFormat(SceneFormat());
    return Context.create();
  }();
  return Ok;
}

void TGLPaintBox::paintGL() {
  if (OnPaint) OnPaint();
}

void TGLPaintBox::resizeGL(int W, int H) {
  if (OnResize) OnResize(W, H);
}

// --- names ------------------------------------------------------------------------

int32_t TSceneNames::Add(const void* Object) {
  // Null maps to 0, which Object turns back into nullptr. The table is not searched, so an object
  // added twice gets two numbers.
  if (!Object) return 0;
  // Indices stay below 2^24 so that the float carries them exactly.
  if (FObjects.size() + 1 >= (size_t(1) << 24)) return 0;
  FObjects.push_back(Object);
  return int32_t(FObjects.size());
}

const void* TSceneNames::Object(int32_t Index) const {
  if (Index < 1 || size_t(Index) > FObjects.size()) return nullptr;
  return FObjects[size_t(Index - 1)];
}

// --- view -------------------------------------------------------------------------

void MultTransform(const TMatrix3& R, const TVector3& P) {
  // The translation is multiplied in first, so a vertex v ends up at R*v + P. In the other order P
  // would be rotated as well.
  glTranslated(P.x, P.y, P.z);
  // Column-major 4x4 with R in the upper-left block.
  const GLdouble m[16] = {R(1, 1), R(2, 1), R(3, 1), 0, R(1, 2), R(2, 2), R(3, 2), 0,
                          R(1, 3), R(2, 3), R(3, 3), 0, 0,       0,       0,       1};
  glMultMatrixd(m);
}

// Control and Owner are still null here, so SetProjection makes no GL calls and asks for no
// repaint.
TObjectView::TObjectView() {
  FieldOfView = 30;
  SetProjection(prPerspective);
  ColorToGLColor(ClearColor, BackColor);
  ClearColor[3] = 1;  // opaque: the widget is composed over its parent
}

TObjectView::~TObjectView() {
  if (Control && Control->context()) Control->doneCurrent();
}

bool TObjectView::MakeCurrent() {
  if (!Control) return false;
  Control->makeCurrent();
  // makeCurrent returns nothing, so success is judged by comparing the current context with the
  // widget's. A widget that has no context yet counts as a failure.
  return Control->context() && QOpenGLContext::currentContext() == Control->context();
}

void TObjectView::InitContext() {
  NeedsContext = false;
  Lights.clear();
  // Lights owns the object and Light only borrows it, so both must be replaced together.
  Lights.push_back(std::make_unique<TLight>(0));
  Light = Lights.front().get();
}

void TObjectView::SetViewport(int32_t X, int32_t Y, int32_t W, int32_t H) {
  Viewport = {X, Y, W, H};
  ApplyProjection();
}

void TObjectView::ApplyProjection() {
  // The sizes are refreshed before the early exit, so they follow the viewport even while there is
  // no surface or context.
  UpdateProjectionSizes();
  if (!Control || NeedsContext || !MakeCurrent()) return;
  glViewport(Viewport[0], Viewport[1], Viewport[2], Viewport[3]);
  glClearColor(ClearColor[0], ClearColor[1], ClearColor[2], ClearColor[3]);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (Projection == prOrthographic)
    glOrtho(-OrthoHalfWidth, OrthoHalfWidth, -OrthoHalfHeight, OrthoHalfHeight, NearPlane,
            FarPlane);
  else
    gluPerspective(FieldOfView, Aspect, NearPlane, FarPlane);
  // Leaves model-view as the current matrix; otherwise later transforms would be multiplied into
  // the projection.
  glMatrixMode(GL_MODELVIEW);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

bool TObjectView::PrepareFrame() {
  if (!Control) return false;
  // Must precede ApplyProjection, which returns early while NeedsContext is set. A context that
  // cannot be made current is not reported here but by BeginScene.
  if (NeedsContext) InitContext();
  ApplyProjection();
  return true;
}

void TObjectView::SetProjection(uint8_t Mode) {
  SetProjectionMode(Mode);
  ApplyProjection();
  if (Owner && Control && !NeedsContext) Owner->RepaintView();
}

void TObjectView::SetFieldOfView(double Degrees) {
  // An unchanged angle costs no GL work. Unlike SetProjection, this method requests no repaint, so
  // that is left to the caller.
  if (Degrees == FieldOfView) return;
  FieldOfView = Degrees;
  ApplyProjection();
}

// Only stores the colour; it reaches GL with the glClearColor call of the next ApplyProjection.
void TObjectView::SetBackColor(TColorValue Color) {
  BackColor = Color;
  ColorToGLColor(ClearColor, Color);
  ClearColor[3] = 1;  // opaque: the widget is composed over its parent
}

bool TObjectView::BeginScene() {
  // Cleared first, so that every early return below leaves DrawElement and EndScene inactive.
  FrameOk = false;
  if (!Control) return false;
  if (NeedsContext) InitContext();
  // Numbers restart at 1 in each scene, so feedback tokens must be resolved before the next
  // BeginScene.
  Names.Clear();
  // The feedback branch does not make the context current; the caller must have done so already.
  if (!FeedbackMode) {
    const bool failed = SimulateMakeCurrentFailure || !MakeCurrent();
    SimulateMakeCurrentFailure = false;
    if (failed) {
      // Reported once; the frame is not drawn.
      if (MakeCurrentFailures++ == 0)
        ShowMessageBox("wglMakeCurrent failed", mtError, TMsgDlgButtons{mbOK});
      return false;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POINT_SMOOTH);
    glShadeModel(Smoothing ? GL_SMOOTH : GL_FLAT);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glMatrixMode(GL_MODELVIEW);
    // GL transforms a light position by the current model-view matrix. Applying the lights under
    // the identity keeps such positions fixed to the camera instead of the model.
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    if (Light) glEnable(GLenum(GL_LIGHT0 + Light->Number));
    for (auto& L : Lights) L->Apply();
  } else {
    glDisable(GL_AUTO_NORMAL);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
  }
  glEnable(GL_DEPTH_TEST);
  // With Target (1, 2, 0) and Distance 10 the shift is (-1, -2, -10), which puts the target in
  // front of an eye at the origin.
  EyeShift = TVector3{-Target.x, -Target.y, -Target.z - Distance};
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(EyeShift.x, EyeShift.y, EyeShift.z);
  TMatrix3 RT;
  // The transpose of a rotation is its inverse, so this turns scene coordinates into camera
  // coordinates before the shift applies.
  MatTransposeTo(RT, CameraRotation);
  MultTransform(RT, TVector3{});
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes filled faces slightly back in depth, so that lines lying on them are not hidden.
  glPolygonOffset(1, 1);
  FrameOk = true;
  return true;
}

void TObjectView::EndScene() {
  // The widget presents its frame itself after painting.
  if (Control && FrameOk) glFinish();
}

void TObjectView::SetModelTransform(const TMatrix3& Rotation, const TVector3& Position) {
  MultTransform(Rotation, Position);
}

void TObjectView::PassName(const void* Name) {
  if (!FeedbackMode) return;
  glPassThrough(GLfloat(Names.Add(Name)));
}

void TObjectView::PassName(const TPickName& Name) {
  if (FeedbackMode) glPassThrough(PassThroughValue(Name));
}

namespace {

void TessBegin(GLenum Mode) { glBegin(Mode); }
// Data is the vertex address given to gluTessVertex, so the mesh's vertex array must not move
// until the polygon has ended.
void TessVertex(void* Data) { glVertex3dv(static_cast<const GLdouble*>(Data)); }
void TessEnd() { glEnd(); }

// Compiles and runs the display list of a face that needs tessellation.
void TessellateFace(TElementMesh& Mesh, TMeshFace& Face) {
  if (Face.DisplayList == 0) {
    Face.DisplayList = glGenLists(1);
    if (Face.DisplayList == 0) Face.DisplayList = 1;
  }
  // The face is drawn while the list is recorded, and later frames replay it. The list holds
  // copies of the coordinates, so changing the vertices does not alter it.
  glNewList(Face.DisplayList, GL_COMPILE_AND_EXECUTE);
  glNormal3dv(Face.Normal.Data());
  GLUtesselator* T = gluNewTess();
  gluTessCallback(T, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(&TessBegin));
  gluTessCallback(T, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(&TessVertex));
  gluTessCallback(T, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(&TessEnd));
  gluTessBeginPolygon(T, nullptr);
  auto vertex = [&](int32_t k) {
    if (k < 1 || k > Mesh.VertexCount()) return;
    GLdouble* v = Mesh.Vertices[size_t(k - 1)].Data();
    // The first v supplies the coordinates for tessellation, the second is the pointer handed back
    // to TessVertex.
    gluTessVertex(T, v, v);
  };
  if (Face.Multi()) {
    // Indices holds pairs of start and signed count. The pair (4, 3) yields vertices 5, 6, 7, and
    // (4, -3) yields 7, 6, 5, the same contour run backwards.
    for (size_t i = 0; i + 1 < Face.Indices.size(); i += 2) {
      const int32_t s = Face.Indices[i], n = Face.Indices[i + 1];
      gluTessBeginContour(T);
      if (n >= 0)
        for (int32_t j = 1; j <= n; ++j) vertex(s + j);
      else
        for (int32_t j = -n; j >= 1; --j) vertex(s + j);
      gluTessEndContour(T);
    }
  } else {
    gluTessBeginContour(T);
    for (int32_t k : Face.Indices) vertex(k);
    gluTessEndContour(T);
  }
  gluTessEndPolygon(T);
  gluDeleteTess(T);
  glEndList();
}

void LineStrip(const TElementMesh& Mesh, const std::vector<int32_t>& Indices) {
  glBegin(GL_LINE_STRIP);
  // An invalid index is skipped, which joins its neighbours directly. The strip is not closed
  // unless the indices repeat the first vertex.
  for (int32_t k : Indices)
    if (k >= 1 && k <= Mesh.VertexCount()) glVertex3dv(Mesh.Vertex(k).Data());
  glEnd();
}

}  // namespace

void TObjectView::DrawElement(TGraphicElement& E, TMatrix3 Rotation, TVector3 Position,
                              const void* Name, bool DrawCorners, bool Solid) {
  if (!Control || !FrameOk) return;
  glGetError();
  // The token goes out before the geometry, so the primitives that follow it in the feedback
  // buffer belong to Name.
  PassName(Name);
  glPushMatrix();
  const TMatrix3& S = SceneFrameMatrix();
  TVector3 p;
  // The scene frame S acts on the whole placement: S*(R*v + P) equals (S*R)*v + S*P, hence the two
  // products.
  MatVecMulTo(p, S, Position);
  TMatrix3 r;
  MatProductTo(r, S, Rotation);
  SetModelTransform(r, p);
  glLineWidth(1);
  TMaterial m = E.Material;  // the element's own material is never changed
  const bool wire = !Solid || E.Wired;
  const TGLColor black{0, 0, 0, m.Diffuse[3]}, yellow{1, 1, 0, m.Diffuse[3]};
  if (wire) {
    glLineWidth(E.Highlighted ? 1.0f : GLfloat(std::max(1, E.Width)));
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glShadeModel(GL_FLAT);
    if (E.Highlighted) m.Diffuse = yellow;
    // Emission takes the colour before Diffuse is overwritten, so lines show it regardless of the
    // lighting.
    m.Emission = m.Diffuse;
    m.Diffuse = m.Specular = E.Highlighted ? yellow : black;
    m.Shininess = 127;
  } else if (Smoothing) {
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
  } else {
    glEnable(GL_CULL_FACE);
    // Side 1 keeps front faces, 2 keeps back faces, and other values show both. The smooth branch
    // above ignores this setting and does not cull.
    if (E.VisibleSide == 1) {
      glCullFace(GL_BACK);
      glPolygonMode(GL_FRONT, GL_FILL);
    } else if (E.VisibleSide == 2) {
      glCullFace(GL_FRONT);
      glPolygonMode(GL_BACK, GL_FILL);
    } else {
      glDisable(GL_CULL_FACE);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    glShadeModel(GL_FLAT);
  }
  const bool blend = m.Alpha != 1;
  if (blend) glEnable(GL_BLEND);
  if (!FeedbackMode) m.Apply();
  // Keeps the material just applied, so that faces drawn after a polyline can get it back.
  const TMaterial lineMat = m;
  if (E.Mesh) {
    TElementMesh& Mesh = *E.Mesh;
    if (Mesh.Faces.empty()) {
      TMaterial pm = m;
      pm.Emission = pm.Diffuse;
      if (!FeedbackMode) pm.Apply();
      glBegin(GL_LINE_STRIP);
      for (const TVector3& v : Mesh.Vertices) glVertex3dv(v.Data());
      glEnd();
    } else {
      bool afterPolyline = false;
      for (TMeshFace& F : Mesh.Faces) {
        if (F.Attribute == 0) {
          if (!wire && !FeedbackMode) {
            TMaterial pm = lineMat;
            pm.Emission = lineMat.Diffuse;
            pm.Diffuse = pm.Specular = black;
            pm.Apply();
            afterPolyline = true;
          }
          LineStrip(Mesh, F.Indices);
          continue;
        }
        if (afterPolyline) {
          lineMat.Apply();
          afterPolyline = false;
        }
        // GL_POLYGON handles only convex outlines, so these faces are tessellated. In wire mode
        // they are skipped, as line mode would show the edges between the triangles.
        if (F.Multi() || (F.Flags & mfConcave)) {
          if (wire) continue;
          if (F.DisplayList != 0 && glIsList(F.DisplayList))
            glCallList(F.DisplayList);
          else
            TessellateFace(Mesh, F);
          continue;
        }
        glDisable(GL_TEXTURE_2D);
        glBegin(GL_POLYGON);
        // Vertex normals are used only when there is one normal index per vertex; otherwise the
        // face normal serves the whole polygon.
        const bool perVertex = F.NormalIndices.size() == F.Indices.size() && !Mesh.Normals.empty();
        if (!perVertex) glNormal3dv(F.Normal.Data());
        for (size_t i = 0; i < F.Indices.size(); ++i) {
          const int32_t k = F.Indices[i];
          if (k < 1 || k > Mesh.VertexCount()) continue;
          if (perVertex) {
            const int32_t n = F.NormalIndices[i];
            if (n >= 1 && n <= Mesh.NormalCount()) glNormal3dv(Mesh.Normals[size_t(n - 1)].Data());
          }
          glVertex3dv(Mesh.Vertex(k).Data());
        }
        glEnd();
      }
      if (DrawCorners) DrawSelectionCorners(Mesh);
    }
  }
  if (blend) glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glLineWidth(1);
  glPopMatrix();
  glGetError();
}

void TObjectView::DrawSelectionCorners(const TElementMesh& Mesh) {
  glPushMatrix();
  TVector3 o;
  // The centre is given along the box axes, so it is rotated by them before the origin is added.
  // The box can then be drawn around zero.
  MatVecMulTo(o, Mesh.BoxAxes, Mesh.BoxCentre);
  VecAdd(o, Mesh.BoxOrigin);
  MultTransform(Mesh.BoxAxes, o);
  TMaterial m;
  m.Diffuse = {1, 1, 1, 1};
  m.Emission = {1, 1, 1, 1};
  if (!FeedbackMode) m.Apply();
  glLineWidth(2);
  const TVector3& h = Mesh.BoxHalf;
  glBegin(GL_LINES);
  for (int sx : {-1, 1})
    for (int sy : {-1, 1})
      for (int sz : {-1, 1}) {
        // Each of the eight corners gets three strokes, each 0.4 of a half edge long. With h.x = 5
        // and sx = 1, the x stroke runs from 5 to 3.
        const double x = sx * h.x, y = sy * h.y, z = sz * h.z;
        glVertex3d(x, y, z);
        glVertex3d(x - sx * 0.4 * h.x, y, z);
        glVertex3d(x, y, z);
        glVertex3d(x, y - sy * 0.4 * h.y, z);
        glVertex3d(x, y, z);
        glVertex3d(x, y, z - sz * 0.4 * h.z);
      }
  glEnd();
  glLineWidth(1);
  glPopMatrix();
}
