// The editing view as a model window's view: it follows the window's model,
// edit mode and selection, draws only while the model is open, and a click
// on a body selects it in the window.
#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/ui/tests/ScreenShots.h"
#include "graphics3d/elements/ElementMath.h"
#include "graphics3d/view/ui/tests/SceneFixture.h"
#include "input/forms/ui/GOFrm.h"
#include "input/forms/ui/Geform.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/ObjPFrm.h"
#include "input/model_ext/ModelWindows.h"
#include "input/shell/GrConverter.h"
#include "input/shell/tests/Chunk3DS.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "input/shell/ui/editview/ModelView.h"
#include "input/shell/ui/editview/tests/EditingWindowFixture.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/ModelServices.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

// The window is not listed as open: the tests open the model where they need.
class ModelViewTest : public TEditingWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TEditingWindowFixture::SetUp());
    if (!ShowWindow()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  }
};

TEST_F(ModelViewTest, FollowsTheWindowAndSelectsTheClickedBody) {
  auto* block = dynamic_cast<TBody*>(Model->Bodies.Element(0));
  ASSERT_NE(block, nullptr);
  Window->ViewEditMode = 5;
  Window->ViewSelected = block;
  // Not open in a model window: no frame is drawn at all.
  const int32_t frames = View->FramesDrawn;
  View->Grab();
  EXPECT_EQ(View->FramesDrawn, frames);
  EXPECT_EQ(View->Model, Model.get());
  EXPECT_EQ(View->EditMode, 5);
  EXPECT_EQ(View->SelectedElement, block);

  OpenModels.push_back(Model.get());
  View->Grab();
  EXPECT_EQ(View->FramesDrawn, frames + 1);
  // The block's cube (0.2 high, standing on its origin) under the click.
  int32_t X = 0, Y = 0;
  View->ModelToScreen(VecSum(block->Position, TVector3{0, -0.05, 0.1}), X, Y);
  Model->Bodies.CurrentIndex = -1;
  View->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, X, Y);
  View->InpMouseUp(X, Y);
  EXPECT_EQ(Model->Bodies.CurrentIndex, 0);
  // Empty space selects nothing and moves the camera.
  Model->Bodies.CurrentIndex = -1;
  View->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, 3, 3);
  EXPECT_TRUE(View->Dragging);
  View->InpMouseUp(3, 3);
  EXPECT_EQ(Model->Bodies.CurrentIndex, -1);
}

// The object view, the joint view and a body mid-drag over its grid plane
// (written when VX_SCREENS_DIR names a folder).
TEST_F(ModelViewTest, ViewsRenderForTheScreenshots) {
  OpenModels.push_back(Model.get());
  auto* block = dynamic_cast<TBody*>(Model->Bodies.Element(0));
  Window->ViewEditMode = 5;
  Window->ViewSelected = nullptr;
  View->CameraMatrix = ElementMath::MulMM(ElementaryRotation(2, 0.5), ElementaryRotation(1, -0.4));
  const QImage object = View->Grab();
  EXPECT_GT(NonBackground(object, View->BackColor).Count, 1000);
  Window->ViewEditMode = 3;
  Window->ViewSelected = Model->Joints.Element(1);  // "pivot": block and arm
  const QImage joint = View->Grab();
  EXPECT_GT(NonBackground(joint, View->BackColor).Count, 100);
  // The block slides along z: drag it upwards in the Y-Z plane.
  Window->ViewEditMode = 5;
  Window->CanDragBodies = true;
  View->CameraMatrix = TViewGeometry::IdentityMatrix();
  View->SetGridFrame(&View->GridPlanes[1]);
  View->Grab();
  const double z0 = block->Position.z;
  int32_t X = 0, Y = 0;
  View->ModelToScreen(VecSum(block->Position, TVector3{0, -0.05, 0.1}), X, Y);
  View->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, X, Y);
  View->InpMouseMove(Qt::LeftButton, Qt::NoModifier, X, Y - 40);
  const QImage drag = View->Grab();
  EXPECT_GT(block->Position.z, z0 + 0.2);
  View->InpMouseUp(X, Y - 40);
  View->Undo();
  EXPECT_EQ(block->Position.z, z0);
  if (std::getenv("VX_SCREENS_DIR")) {
    SaveScreen(object, "vxinput_view_object.png");
    SaveScreen(joint, "vxinput_view_joint.png");
    SaveScreen(drag, "vxinput_view_drag.png");
  }
}

// The background colour chosen in the view goes into the model and shows on
// the parameters page.
TEST_F(ModelViewTest, BackgroundColourGoesToTheModelAndItsParametersPage) {
  OpenModels.push_back(Model.get());
  Window->PageFormClasses[0] = [](TWizardForm* W) { return new TObjParamForm(W); };
  Window->ShowKindPage(0);
  auto* page = dynamic_cast<TObjParamForm*>(Window->PageForm());
  ASSERT_NE(page, nullptr);
  Model->SetChanged(false);
  // What the colour dialog of the pop-up menu does with pure red.
  View->SetBackColor(0x0000FF);
  EXPECT_EQ(Model->BkgColor, 0x0000FF);
  EXPECT_TRUE(Model->IsChanged);
  EXPECT_NE(page->shBackgroundColor->styleSheet().indexOf("#ff0000"), -1)
      << page->shBackgroundColor->styleSheet().toStdString();
  // The page's own choice reaches the view without coming back.
  page->SetShapeColor(0, 0x00FF00);
  EXPECT_EQ(View->BackColor, 0x00FF00u);
}

// A palette template is inserted where the grid plane is clicked (snapped),
// and the window's insertion ends.
TEST_F(ModelViewTest, TemplateBodyIsInsertedAtTheSnappedGridPoint) {
  OpenModels.push_back(Model.get());
  auto* Template = new TVXSimpleObject(nullptr);
  ASSERT_TRUE(Template->Load(fs::path(VX_SOURCE_ROOT) / "examples" / "all_families"));
  Window->StartInsert(Template);  // the window owns it now
  Window->ViewEditMode = 5;
  View->Grab();
  ASSERT_TRUE(View->InsertMode);
  View->SetGridFrame(&View->GridPlanes[1]);  // the Y-Z plane faces the camera
  const int32_t Count = Model->Bodies.Count();
  int32_t X = 0, Y = 0;
  View->ModelToScreen(TVector3{0, -0.83, 0.62}, X, Y);
  View->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, X, Y);
  ASSERT_EQ(Model->Bodies.Count(), Count + 1);
  TVector3 At = View->GridFrame->HitPoint;
  View->SnapToGrid(At);
  auto* B = dynamic_cast<TBody*>(Model->Bodies.Element(Count));
  ASSERT_NE(B, nullptr);
  Model->UpdateJointTransforms(nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(B->Position[i], At[i], 1e-12) << i;
  EXPECT_NEAR(At.y, -0.83, View->GridStep / 2);
  EXPECT_EQ(Window->InsertTemplate, nullptr);
  EXPECT_FALSE(Window->ViewInserting);
  EXPECT_TRUE(Model->IsChanged);
}

// A cube converted from a 3D Studio file shows in the view as the block's
// picture: where the grey box stood, the converted cube's bluish material.
TEST_F(ModelViewTest, ConvertedCubeShowsAsTheBlocksPicture) {
  OpenModels.push_back(Model.get());
  auto* block = dynamic_cast<TBody*>(Model->Bodies.Element(0));
  ASSERT_NE(block, nullptr);
  Window->ViewEditMode = 5;
  Window->ViewSelected = nullptr;
  View->CameraMatrix = ElementMath::MulMM(ElementaryRotation(2, 0.5), ElementaryRotation(1, -0.4));
  const QImage Before = View->Grab();
  const fs::path Src = Dir / "cube.3ds", Dst = Dir / "cube.vxi";
  std::ofstream(Src, std::ios::binary) << chunk3ds::CubeFile(2);
  TGraphConverter C;
  Multiplier = 0.1;  // an edge of 0.2, as the box
  ASSERT_TRUE(C.Convert3DS(Src.string(), Dst.string()));
  Multiplier = 1;
  auto* G = static_cast<TInpGraphicObject*>(
      static_cast<TBasicElement*>(Model->GraphicObjects.Get(block->GraphicIndex)));
  ASSERT_TRUE(G->LoadFromFile(Dst));
  ASSERT_EQ(G->Elements.size(), 1u);
  EXPECT_EQ(G->Elements[0]->Kind, gekAsc);
  const QImage After = View->Grab();
  // The pixels that changed turned from grey to blue.
  int32_t Changed = 0, Blue = 0;
  for (int y = 0; y < After.height(); ++y)
    for (int x = 0; x < After.width(); ++x) {
      const QColor A = After.pixelColor(x, y), B = Before.pixelColor(x, y);
      if (A == B) continue;
      ++Changed;
      if (A.blue() > A.red() + 30 && std::abs(B.blue() - B.red()) < 12) ++Blue;
    }
  EXPECT_GT(Blue, 20);
  EXPECT_GT(Blue, Changed / 2);
}

// A graphic element dragged in the graphic-object view shows its new place
// in the element editor of the graphic-object page.
TEST_F(ModelViewTest, DraggedGraphicElementShowsItsShiftOnThePage) {
  OpenModels.push_back(Model.get());
  auto* block = dynamic_cast<TBody*>(Model->Bodies.Element(0));
  TInpGraphicObject* G = Model->GraphicObjects.Object(block->GraphicIndex);
  Window->PageFormClasses[1] = [](TWizardForm* W) { return new TGOForm(W); };
  Window->ElementLists[1] = &Model->GraphicObjects;
  Window->ShowKindPage(1);
  auto* page = dynamic_cast<TGOForm*>(Window->PageForm());
  ASSERT_NE(page, nullptr);
  page->SetCurrentData(G);
  ASSERT_TRUE(page->ElementEditor);
  TGrEForm* editor = page->ElementEditor;
  TGraphicElement* bar = G->Elements[0].get();
  ASSERT_EQ(editor->CurrentData, bar);
  Window->ViewEditMode = 1;
  Window->ViewSelected = G;
  Window->CanDragBodies = true;
  View->SetFullView(false);
  View->CameraMatrix = TViewGeometry::IdentityMatrix();
  View->SetGridFrame(&View->GridPlanes[1]);
  View->Grab();
  int32_t X = 0, Y = 0;
  View->ModelToScreen(TVector3{0, -0.05, 0.1}, X, Y);
  View->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, X, Y);
  ASSERT_EQ(View->DragElement, bar);
  View->InpMouseMove(Qt::LeftButton, Qt::NoModifier, X, Y - 30);
  View->InpMouseUp(X, Y - 30);
  ASSERT_GT(bar->Origin.z, 0.05);
  EXPECT_EQ(editor->edTranslZ->text().toStdString(), bar->Shift[2]);
}
