// Drawing rules of the view and window: tessellated faces in display lists,
// wire and highlight styles, pass-through names, axes, stretched objects,
// a failing make-current, and the screenshots of a model's pictures.
#include "SceneFixture.h"
#include "foundation/ui/tests/ScreenShots.h"

#include "elementbase/BasicElement.h"
#include "foundation/LangTable.h"
#include "graphics3d/view/ui/AminWindParForm.h"
#include "model/GraphicObject.h"
#include "model/ModelFile.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

#include <GL/gl.h>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QOpenGLContext>
#include <QRadioButton>
#include <QRgb>
#include <QSize>
#include <QSlider>
#include <QString>

#include <filesystem>

namespace {

const QRgb Back = qRgb(0xF5, 0xEB, 0xEF);

class DrawingRules : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    SetSilentMessageBoxes(true);
    W = std::make_unique<TSceneWindow>();
    W->show();
    W->Grab();
    if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
    W->View->SetProjection(prOrthographic);
  }
  std::unique_ptr<TSceneWindow> W;
};

// An L-shaped face (concave) in the model Y-Z plane facing +X, scene units.
std::unique_ptr<TInpGraphicObject> MakeLFace(TColorValue Colour) {
  auto G = std::make_unique<TInpGraphicObject>(nullptr);
  MatIdentity(G->Rotation);
  auto E = std::make_unique<TGraphicElement>();
  ColorToGLColor(E->Material.Diffuse, Colour);
  E->Material.Specular = TGLColor{0, 0, 0, 1};
  E->Mesh = std::make_unique<TElementMesh>();
  auto& M = *E->Mesh;
  for (auto [y, z] :
       {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 0.4}, {0.4, 0.4}, {0.4, 1.0}, {0.0, 1.0}})
    M.Vertices.push_back(TVector3{0, y, z});
  TMeshFace F;
  F.Attribute = 1;
  F.Normal = TVector3{1, 0, 0};
  F.Indices = {1, 2, 3, 4, 5, 6};
  F.Flags = mfConcave;
  M.Faces.push_back(F);
  MatIdentity(M.BoxAxes);
  G->Elements.push_back(std::move(E));
  return G;
}

bool Coloured(const QImage& I, int X, int Y) { return (I.pixel(X, Y) | 0xFF000000u) != Back; }

}  // namespace

// Front view: model Y to the right, Z up, 100 pixels per unit, origin at the
// centre. The L covers (0..1) x (0..0.4) and (0..0.4) x (0..1).
TEST_F(DrawingRules, ConcaveFaceTessellatedOnceAndAbsentInWire) {
  auto G = MakeLFace(0x0000FF);
  W->Objects.push_back({G.get(), TViewGeometry::IdentityMatrix(), TVector3{}, nullptr});
  TMeshFace& F = G->Elements[0]->Mesh->Faces[0];
  QImage img = W->Grab();
  const uint32_t list = F.DisplayList;
  ASSERT_NE(list, 0u);
  W->PaintBox->makeCurrent();
  EXPECT_TRUE(glIsList(list));
  const struct {
    int x, y;
  } probes[] = {{280, 180}, {220, 120}, {280, 120}, {190, 180}, {220, 210}};
  const bool expect[] = {true, true, false, false, false};
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < std::size(probes); ++i)
      EXPECT_EQ(Coloured(img, probes[i].x, probes[i].y), expect[i])
          << "pass " << pass << " probe " << i;
    img = W->Grab();  // the second frame calls the list
    EXPECT_EQ(F.DisplayList, list);
  }
  W->Solid = 0;
  img = W->Grab();
  EXPECT_EQ(NonBackground(img, Back).Count, 0) << "a concave face is not drawn in wire";
}

TEST_F(DrawingRules, WireWidthAndHighlight) {
  auto G = MakeBar(1, 1, 1, 0xC00000);  // blue
  TGraphicElement& E = *G->Elements[0];
  E.Width = 5;
  W->Solid = 0;
  W->Objects.push_back({G.get(), TViewGeometry::IdentityMatrix(), TVector3{0, 0, -0.5}, nullptr});
  // The top edge of the square's outline at row 150, column 200.
  auto thickness = [](const QImage& I, QRgb* Colour) {
    int n = 0;
    for (int y = 140; y < 160; ++y)
      if ((I.pixel(200, y) | 0xFF000000u) != Back) {
        ++n;
        *Colour = I.pixel(200, y);
      }
    return n;
  };
  QRgb c = 0;
  QImage img = W->Grab();
  EXPECT_GE(thickness(img, &c), 4);
  EXPECT_LT(qRed(c) + qGreen(c), 40) << "the element's own colour";
  EXPECT_GT(qBlue(c), 150);
  E.Highlighted = true;
  img = W->Grab();
  EXPECT_EQ(thickness(img, &c), 1);
  EXPECT_GT(qRed(c), 240);
  EXPECT_GT(qGreen(c), 240);
  EXPECT_LT(qBlue(c), 20);
  SaveScreen(img, "wire_highlighted.png");
}

// In feedback mode every element is announced by exactly one pass-through
// token before its primitives; a point carries its index + 0.5.
TEST_F(DrawingRules, FeedbackNamesEachElementOnce) {
  auto G1 = MakeBar(0.5, 0.5, 0.5, 0xFF);
  auto G2 = MakeBar(0.3, 0.3, 0.3, 0xFF00);
  auto extra = MakeBar(0.2, 0.2, 0.2, 0xFF);
  G2->Elements.push_back(std::move(extra->Elements[0]));
  TBasicElement n1(nullptr), n2(nullptr);
  W->Objects.push_back({G1.get(), TViewGeometry::IdentityMatrix(), TVector3{}, &n1});
  W->Objects.push_back({G2.get(), TViewGeometry::IdentityMatrix(), TVector3{0, 1, 0}, &n2});
  TSinglePoint pt;
  pt.Index = 4;
  W->Extra = [&] { W->DrawPoint(TVector3{0, -1, 0}, &pt, -1); };
  W->Grab();
  W->PaintBox->makeCurrent();
  std::vector<GLfloat> buf(100000);
  glFeedbackBuffer(GLsizei(buf.size()), GL_4D_COLOR_TEXTURE, buf.data());
  glRenderMode(GL_FEEDBACK);
  W->View->FeedbackMode = true;
  W->DrawScene();
  W->View->FeedbackMode = false;
  const GLint count = glRenderMode(GL_RENDER);
  ASSERT_GT(count, 0);
  std::vector<float> names;
  bool primitiveBeforeName = false;
  for (GLint i = 0; i < count;) {
    const int t = int(buf[size_t(i)]);
    if (t == GL_PASS_THROUGH_TOKEN) {
      names.push_back(buf[size_t(i) + 1]);
      i += 2;
    } else if (t == GL_POLYGON_TOKEN) {
      primitiveBeforeName |= names.empty();
      i += 2 + int(buf[size_t(i) + 1]) * 12;
    } else if (t == GL_POINT_TOKEN) {
      i += 13;
    } else {
      i += 25;
    }
  }
  EXPECT_FALSE(primitiveBeforeName);
  // Three elements (indices 1, 2, 3 of the scene's table) and the point.
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], 1.0f);
  EXPECT_EQ(W->View->Names.Object(1), &n1);
  EXPECT_EQ(W->View->Names.Object(int32_t(names[1])), &n2);
  EXPECT_EQ(W->View->Names.Object(int32_t(names[2])), &n2);
  EXPECT_EQ(names[3], 4.5f);
}

TEST_F(DrawingRules, AxesArePureColoursAndGridLinesShow) {
  W->Grid = true;
  W->ShowAxes = true;
  W->GridPlane = 1;
  W->View->SetProjection(prPerspective);
  W->CameraView(7);
  const QImage img = W->Grab();
  int pure[3] = {0, 0, 0}, grid = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y) | 0xFF000000u;
      if (c == qRgb(255, 0, 0)) ++pure[0];
      if (c == qRgb(0, 255, 0)) ++pure[1];
      if (c == qRgb(0, 0, 255)) ++pure[2];
      if (qBlue(c) > 200 && qRed(c) < 120 && qGreen(c) < 120) ++grid;
    }
  // The grid colour $FF0000 is blue; the Z axis adds pure blue pixels.
  EXPECT_GT(pure[0], 50);
  EXPECT_GT(pure[1], 50);
  EXPECT_GT(pure[2], 50);
  EXPECT_GT(grid, 1000);
}

// A rod of unit length along its Z axis, stretched from A along a direction.
TEST_F(DrawingRules, StretchedObjectCoversTheSegmentAndIsCut) {
  auto Rod = MakeBar(0.1, 0.1, 1, 0xFF);
  const TVector3 A{0, -1, -0.5}, D{0, 1.5, 1.2};  // B = (0, 0.5, 0.7)
  W->Extra = [&] { W->DrawStretchedObject(Rod.get(), A, D, nullptr, false); };
  QImage img = W->Grab();
  // Pixels along A..B (column 200 + 100 y, row 200 - 100 z) are coloured.
  for (double s : {0.05, 0.3, 0.5, 0.7, 0.95}) {
    const double y = A.y + s * D.y, z = A.z + s * D.z;
    EXPECT_TRUE(Coloured(img, int(std::lround(200 + 100 * y)), int(std::lround(200 - 100 * z))))
        << s;
  }
  // Beyond B and before A: nothing.
  EXPECT_FALSE(Coloured(img, 200 + 100 * 0.5 + 15, int(200 - 100 * 0.7 - 12)));
  EXPECT_FALSE(Coloured(img, 200 - 100 - 15, int(200 + 50 + 12)));
  // Too short: nothing; too long: 20 sizes (size 0.05: 1 m along +Y).
  W->Extra = [&] { W->DrawStretchedObject(Rod.get(), A, TVector3{0, 1e-5, 0}, nullptr, false); };
  EXPECT_EQ(NonBackground(W->Grab(), Back).Count, 0);
  W->SetCharacteristicSize(0.05);
  W->View->OrthoHalfWidth = 40;  // 5 pixels per scene unit: 100 per metre
  W->View->ApplyProjection();
  // A unit rod of a model of size 0.05: 20 scene units long, 2 thick.
  auto Thick = MakeBar(2, 2, 20, 0xFF);
  W->Extra = [&] {
    W->DrawStretchedObject(Thick.get(), TVector3{}, TVector3{0, 30, 0}, nullptr, false);
  };
  const TPixelBox b = NonBackground(W->Grab(), Back);
  EXPECT_NEAR(b.Left, 200, 1);
  EXPECT_NEAR(b.Right, 299, 1);
}

TEST_F(DrawingRules, FailingMakeCurrentReportedOnceAndFrameSkipped) {
  int boxes = 0;
  SetSilentMessageBoxes(false);
  auto old = SetMessageBoxHook([&](const TMessageBoxRequest& R) {
    EXPECT_EQ(R.Text, "wglMakeCurrent failed");
    ++boxes;
    return TMessageBoxAnswer{};
  });
  auto G = MakeBar(0.5, 0.5, 0.5, 0xFF);
  W->Objects.push_back({G.get(), TViewGeometry::IdentityMatrix(), TVector3{}, nullptr});
  const int before = W->FramesDrawn;
  for (int i = 0; i < 3; ++i) {
    W->View->SimulateMakeCurrentFailure = true;
    W->Grab();
  }
  EXPECT_EQ(W->FramesDrawn, before);
  EXPECT_EQ(boxes, 1);
  W->Grab();
  EXPECT_EQ(W->FramesDrawn, before + 1);
  SetMessageBoxHook(old);
  SetSilentMessageBoxes(true);
}

TEST(ViewWithoutControl, MakesNoGLCall) {
  // No context exists in this test: any GL call would crash or be reported.
  TObjectView V;
  V.SetViewport(0, 0, 100, 100);
  V.SetProjection(prOrthographic);
  V.SetFieldOfView(40);
  EXPECT_FALSE(V.PrepareFrame());
  EXPECT_FALSE(V.BeginScene());
  TGraphicElement E;
  V.DrawElement(E, TViewGeometry::IdentityMatrix(), TVector3{}, nullptr, true, true);
  V.EndScene();
  EXPECT_TRUE(V.NeedsContext);
  EXPECT_EQ(V.Aspect, 1);
}

// Pictures for a reviewer: the example model's objects solid, wire and
// selected, each grid plane with axes, in both projections.
TEST_F(DrawingRules, ScreenshotsOfTheExampleModel) {
  ASSERT_TRUE(LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
  TVXSimpleObject M(nullptr);
  ASSERT_TRUE(LoadModel(&M, std::filesystem::path(VX_SOURCE_ROOT) / "examples" / "all_families"));
  ASSERT_GE(M.GraphicObjects.Count(), 2);
  for (int32_t i = 0; i < M.GraphicObjects.Count(); ++i)
    for (auto& E : M.GraphicObjects.Object(i)->Elements) {
      E->BuildMesh();
      ASSERT_TRUE(E->Mesh);
    }
  TInpGraphicObject* ground = M.GraphicObjects.Object(0);
  TInpGraphicObject* block = M.GraphicObjects.Object(1);
  ColorToGLColor(block->Elements[0]->Material.Diffuse, 0x2060E0);
  TBasicElement name(nullptr);
  W->Objects = {{ground, TViewGeometry::IdentityMatrix(), TVector3{0, 0, -0.03}, nullptr},
                {block, TViewGeometry::IdentityMatrix(), TVector3{0, 0, 0.1}, &name},
                {block, ElementaryRotation(3, 0.5), TVector3{0.5, 0.6, 0.1}, &name}};
  W->Grid = true;
  W->ShowAxes = true;
  W->SetAxisLength(1, 1.2);
  W->SetAxisLength(2, 1.2);
  W->SetAxisLength(3, 1);
  W->GridStep = 0.2;
  W->CameraView(7);
  auto shot = [&](const std::string& Name) {
    const QImage img = W->Grab();
    EXPECT_GT(NonBackground(img, Back).Count, 300) << Name;
    SaveScreen(img, Name + ".png");
  };
  for (uint8_t mode : {prPerspective, prOrthographic}) {
    W->View->SetProjection(mode);
    if (mode == prPerspective) W->View->Target.z = -6;  // closer
    const std::string p = mode == prPerspective ? "perspective" : "orthographic";
    W->Solid = 1;
    shot("example_solid_" + p);
    W->Solid = 0;
    shot("example_wire_" + p);
    W->Solid = 1;
    W->Objects[1].Selected = true;
    W->ContourMode = 1;
    shot("example_selected_contour_" + p);
    W->ContourMode = 0;
    W->Objects[1].Axes = true;
    shot("example_selected_box_" + p);
    W->Objects[1].Selected = W->Objects[1].Axes = false;
    for (int plane = 1; plane <= 3; ++plane) {
      W->GridPlane = plane;
      shot("grid_plane" + std::to_string(plane) + "_" + p);
    }
    W->GridPlane = 1;
  }
  // The whole window with its tool panel, and its parameters dialog.
  W->Grab();
  const QImage win = W->grab().toImage();
  EXPECT_GT(win.height(), 400);
  SaveScreen(win, "animation_window.png", W.get());
  TAminWindParForm F(W.get());
  F.adjustSize();
  SaveScreen(F, "animation_window_parameters.png");
}

TEST(MarkerIcons, PixelsBottomUpHalvedWithKeyAlpha) {
  TestApplication();
  QImage img(3, 2, QImage::Format_RGB32);
  img.fill(qRgb(255, 255, 255));
  img.setPixel(1, 0, qRgb(254, 100, 2));  // top row
  img.setPixel(2, 1, qRgb(0, 0, 255));    // bottom row
  const std::vector<int8_t> px = IconPixelsOf(img);
  const std::vector<int8_t> expect = {127, 127, 127, 0, 127, 127, 127, 0,   0,   0,   127, 127,
                                      127, 127, 127, 0, 127, 50,  1,   127, 127, 127, 127, 0};
  EXPECT_EQ(px, expect);
  ASSERT_EQ(MarkerImages().size(), 10u);
  for (const QImage& m : MarkerImages()) EXPECT_EQ(m.size(), QSize(16, 16));
}

// An icon is drawn with its lower left corner at the point, in front of a
// body, and only its non-key pixels show.
TEST_F(DrawingRules, MarkerIconDrawnAtThePointInFront) {
  auto G = MakeBar(1, 1, 1, 0xC0C0C0);
  W->Objects.push_back({G.get(), TViewGeometry::IdentityMatrix(), TVector3{-2, 0, -0.5}, nullptr});
  TBasicElement name(nullptr);
  W->Extra = [&] {
    W->DrawPoint(TVector3{0, 0, 0}, &name, 1);
  };  // a filled square, pixel (200, 200)
  const QImage img = W->Grab();
  SaveScreen(img, "marker_icon.png");
  // The square covers icon columns 3..13 and rows 3..13 from the top: on
  // screen x 203..213, y 186..196 (the icon's bottom row is at y 199).
  int green = 0;
  for (int y = 184; y < 200; ++y)
    for (int x = 200; x < 216; ++x) {
      const QRgb c = img.pixel(x, y);
      if (qGreen(c) > qRed(c) + 20 && qGreen(c) > qBlue(c) + 20) ++green;
    }
  EXPECT_GT(green, 60);
  EXPECT_TRUE((img.pixel(201, 198) | 0xFF000000u) != qRgb(0, 0, 0)) << "key pixels stay clear";
  const TPixelBox b = NonBackground(img, Back, [](QRgb c) { return qGreen(c) > qRed(c) + 20; });
  EXPECT_NEAR(b.Left, 203, 1);
  EXPECT_NEAR(b.Right, 213, 1);
  EXPECT_NEAR(b.Top, 186, 1);
  EXPECT_NEAR(b.Bottom, 196, 1);
}

// The cross cursor inverts the picture along its lines; style 1 spans the view.
TEST_F(DrawingRules, CrossCursorInvertsAlongItsLines) {
  const QRgb inv = qRgb(0xF5 ^ 0xFF, 0xEB ^ 0xFF, 0xEF ^ 0xFF);
  auto px = [](const QImage& I, int X, int Y) { return I.pixel(X, Y) | 0xFF000000u; };
  W->ShowCrossCursor(100, 120, 0);
  QImage img = W->Grab();
  const struct {
    int x, y;
    bool inverted;
  } probes[] = {{100, 120, true},  {94, 120, true},   {106, 120, true},
                {100, 114, true},  {100, 126, true},  {92, 120, false},
                {108, 120, false}, {100, 128, false}, {101, 121, false}};
  for (const auto& p : probes) EXPECT_EQ(px(img, p.x, p.y) == inv, p.inverted) << p.x << "," << p.y;
  W->ShowCrossCursor(100, 120, 1);
  img = W->Grab();
  EXPECT_EQ(px(img, 2, 120), inv);
  EXPECT_EQ(px(img, 397, 120), inv);
  EXPECT_EQ(px(img, 100, 3), inv);
  EXPECT_EQ(px(img, 100, 396), inv);
  // A camera command hides it.
  W->RunCameraCommand(caLeft);
  EXPECT_FALSE(W->CrossCursor.Visible);
  EXPECT_EQ(NonBackground(W->Grab(), Back).Count, 0);
}

TEST_F(DrawingRules, PictureCopiedToFile) {
  auto G = MakeBar(1, 1, 1, 0xFF);
  W->Objects.push_back({G.get(), TViewGeometry::IdentityMatrix(), TVector3{0, 0, -0.5}, nullptr});
  const QString f = QString::fromStdString(
      (std::filesystem::temp_directory_path() / "vx_view_copy.bmp").string());
  ASSERT_TRUE(W->CopyToFile(f));
  const QImage back(f);
  ASSERT_EQ(back.size(), QSize(400, 400));
  EXPECT_EQ(back.pixel(10, 10) | 0xFF000000u, Back);
  EXPECT_NE(back.pixel(200, 200) | 0xFF000000u, Back);
  std::filesystem::remove(f.toStdString());
}

// A kind 9 element draws another graphic object of its model, shifted and
// turned by the element; one-sided faces vanish from behind without smoothing.
TEST_F(DrawingRules, NestedObjectsAndVisibleSide) {
  TVXSimpleObject M(nullptr);
  auto* outer = new TInpGraphicObject(&M);
  auto* inner = new TInpGraphicObject(&M);
  M.GraphicObjects.Add(outer);
  M.GraphicObjects.Add(inner);
  MatIdentity(outer->Rotation);
  MatIdentity(inner->Rotation);
  auto bar = MakeBar(0.5, 0.5, 0.5, 0xFF);
  inner->Elements.push_back(std::move(bar->Elements[0]));
  auto ref = std::make_unique<TGraphicElement>(outer);
  ref->SetKind(gekGo);
  ref->ParamsAs<IGoRec>()->igo = 1;
  ref->Shift = {"0", "1", "-0.25"};
  ref->Rotation = ElementaryRotation(1, 0);
  outer->Elements.push_back(std::move(ref));
  W->Objects.push_back({outer, TViewGeometry::IdentityMatrix(), TVector3{0, 0.5, 0}, nullptr});
  // The bar appears at Y 1.25..1.75, Z -0.25..0.25: columns 325..374.
  TPixelBox b = NonBackground(W->Grab(), Back);
  EXPECT_NEAR(b.Left, 325, 1);
  EXPECT_NEAR(b.Right, 374, 1);
  EXPECT_NEAR(b.Top, 175, 1);
  // A selected object without meshes shows the corners of a unit cube.
  W->Objects = {{outer, TViewGeometry::IdentityMatrix(), TVector3{}, nullptr, true}};
  outer->Elements.clear();
  W->ContourMode = 0;
  b = NonBackground(W->Grab(), Back);
  EXPECT_NEAR(b.Left, 150, 2);
  EXPECT_NEAR(b.Right, 250, 2);
  EXPECT_NEAR(b.Top, 150, 2);
  EXPECT_NEAR(b.Bottom, 250, 2);
  EXPECT_LT(b.Count, 100 * 100 / 2) << "corner marks, not a filled square";

  // A face turned towards the viewer (counter-clockwise on screen): shown
  // with side 1, culled with side 2, both sides drawn with smoothing.
  W->Objects.clear();
  auto one = MakeLFace(0xFF);
  auto& face = one->Elements[0]->Mesh->Faces[0];
  face.Flags = 0;  // a convex quadrilateral drawn as one polygon
  face.Indices = {1, 2, 3, 6};
  one->Elements[0]->VisibleSide = 1;
  W->Objects.push_back({one.get(), TViewGeometry::IdentityMatrix(), TVector3{}, nullptr});
  W->SetSmoothing(false);
  EXPECT_GT(NonBackground(W->Grab(), Back).Count, 1000);
  one->Elements[0]->VisibleSide = 2;
  EXPECT_EQ(NonBackground(W->Grab(), Back).Count, 0);
  W->SetSmoothing(true);
  EXPECT_GT(NonBackground(W->Grab(), Back).Count, 1000);
}

// Arrows: Vector / Scale scene units from the origin, along the vector, a
// head wider than the shaft; shorter than the head, only a small cone. The
// view looks along x: column 200 + 100 y, row 200 - 100 z.
TEST_F(DrawingRules, VectorArrowsShapedForTheirLength) {
  std::unique_ptr<TInpGraphicObject> Arrow(MakeVectorArrow());
  TAVector V;
  V.Arrow = Arrow.get();
  V.Visible = true;
  V.Color = 0x0000FF;  // red
  struct TCase {
    TVector3 Vector;
    double Scale;
    double Right;  // the tip's column
  };
  for (const TCase& C :
       {TCase{{0, 1.5, 0}, 1, 350}, TCase{{0, 3, 0}, 2, 350}, TCase{{0, 0.1, 0}, 1, 210}}) {
    SCOPED_TRACE(C.Right);
    V.Vector = C.Vector;
    V.Scale = C.Scale;
    W->Extra = [&] { W->DrawVector(&V, nullptr); };
    const QImage I = W->Grab();
    const TPixelBox b = NonBackground(I, Back);
    EXPECT_NEAR(b.Left, 200, 2);
    // The last pixels of the sharp tip are thinner than a pixel.
    EXPECT_NEAR(b.Right, C.Right - 2, 2);
    EXPECT_NEAR((b.Top + b.Bottom) / 2.0, 200, 1.5);
    auto Column = [&](int X) {
      int n = 0;
      for (int y = 0; y < 400; ++y) n += Coloured(I, X, y);
      return n;
    };
    if (C.Right == 350) {
      // Head 0.2 long and 0.05 in radius, shaft 0.025 in radius.
      EXPECT_NEAR(Column(332), 10, 2);
      EXPECT_NEAR(Column(260), 5, 2);
    }
  }
  // Invisible or of zero length: nothing.
  V.Vector = TVector3{0, 0, 0};
  EXPECT_EQ(NonBackground(W->Grab(), Back).Count, 0);
  V.Vector = TVector3{0, 1, 0};
  V.Visible = false;
  EXPECT_EQ(NonBackground(W->Grab(), Back).Count, 0);
}
