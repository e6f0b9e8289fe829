/*
 * Applies materials and lights in a real GL context and reads the values back from GL, so the
 * checks rest on what GL holds and not on the objects' fields. The fixture makes a new context for
 * each test over one shared application object, and skips the test where no context can be had.
 * Within a test, GL state carries over from one Apply to the next, which the blending checks rely
 * on.
 */
#include "graphics3d/elements/GraphicElement.h"
#include "graphics3d/elements/Material.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <memory>

// A compatibility-profile context on an offscreen surface, current for the test.
class GLMaterialTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Qt keeps using argc and argv as long as the application object lives, so they must outlast
    // this function.
    static int argc = 1;
    static char name[] = "vx_graphic_gl_tests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) app = new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    QSurfaceFormat fmt;
    fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
    fmt.setVersion(2, 1);
    ctx = std::make_unique<QOpenGLContext>();
    ctx->setFormat(fmt);
    if (!ctx->create()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
    surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(ctx->format());
    surface->create();
    if (!ctx->makeCurrent(surface.get())) GTEST_SKIP() << "GL context cannot be made current";
  }
  void TearDown() override {
    if (ctx) ctx->doneCurrent();
  }
  static QGuiApplication* app;
  std::unique_ptr<QOpenGLContext> ctx;
  std::unique_ptr<QOffscreenSurface> surface;
};
QGuiApplication* GLMaterialTest::app = nullptr;

TEST_F(GLMaterialTest, AlphaSwitchesBlendingAndMaterialReachesGL) {
  TMaterial opaque, glass;
  glass.SetAlpha(0.5f);
  glass.Shininess = 33;
  glass.SetTexture(true);
  // The opaque material is applied again at the end, to show that it switches off what the
  // transparent one switched on.
  opaque.Apply();
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  glass.Apply();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  GLfloat d[4];
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, d);
  // 221 is 0xDD, the default diffuse grey.
  EXPECT_NEAR(d[0], 221.0f / 255.0f, 1e-6);
  EXPECT_NEAR(d[3], 0.5f, 1e-6);
  GLint sh = 0;
  glGetMaterialiv(GL_BACK, GL_SHININESS, &sh);
  EXPECT_EQ(sh, 33);
  opaque.Apply();
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(GLMaterialTest, AllColoursCarryAlphaButBlendingFollowsMaterialAlpha) {
  TMaterial m;
  m.SetAllColours(0.2f, 0.4f, 0.6f, 0.3f);
  m.Apply();
  // The colours carry alpha 0.3, but the material's own alpha is still 1.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  for (GLenum what : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION}) {
    GLfloat c[4];
    glGetMaterialfv(GL_FRONT, what, c);
    EXPECT_NEAR(c[1], 0.4f, 1e-6);
    EXPECT_NEAR(c[3], 0.3f, 1e-6);
  }
}

TEST_F(GLMaterialTest, DefaultLightIsDirectionalAndPositionalLightHasW1) {
  // GL returns the light position after the modelview transformation; the identity matrix keeps it
  // equal to the values set.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  TLight light(1);
  light.SpotCutoff = 45;
  light.Apply();
  GLfloat p[4];
  glGetLightfv(GL_LIGHT1, GL_POSITION, p);
  EXPECT_FLOAT_EQ(p[2], 10.0f);
  EXPECT_FLOAT_EQ(p[3], 0.0f);
  GLfloat cut = 0;
  glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &cut);
  EXPECT_FLOAT_EQ(cut, 45.0f);
  GLfloat amb[4];
  glGetLightfv(GL_LIGHT1, GL_AMBIENT, amb);
  EXPECT_FLOAT_EQ(amb[0], 0.0f);
  EXPECT_FLOAT_EQ(amb[3], 1.0f);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));  // applying does not enable
  light.Positional = true;
  light.Apply();
  glGetLightfv(GL_LIGHT1, GL_POSITION, p);
  EXPECT_FLOAT_EQ(p[3], 1.0f);
}

TEST_F(GLMaterialTest, FreedMeshDeletesTheDisplayListsOfItsLids) {
  InstallMeshDisplayListDeleter();
  TGraphicElement E;
  E.SetKind(gekCylinder);
  E.ParamsAs<ICylRec>()->f2 = 90;
  E.ParamsAs<ICylRec>()->closing = 1;  // concave sector lids
  E.BuildMesh();
  const GLuint lists = glGenLists(2);
  ASSERT_NE(lists, 0u);
  glNewList(lists, GL_COMPILE);
  glEndList();
  glNewList(lists + 1, GL_COMPILE);
  glEndList();
  int given = 0;
  // Only the faces flagged as concave get a list, here one for each of the two lids.
  for (auto& f : E.Mesh->Faces)
    if (f.Flags & mfConcave) f.DisplayList = lists + GLuint(given++);
  ASSERT_EQ(given, 2);
  EXPECT_TRUE(glIsList(lists));
  E.FreeMesh();
  EXPECT_FALSE(glIsList(lists));
  EXPECT_FALSE(glIsList(lists + 1));
  // The hook is global; resetting it keeps meshes freed later from calling GL without a context.
  MeshDisplayListDeleter = nullptr;
}
