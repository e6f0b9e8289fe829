// The editing view as a model window's view: it follows the window's model,
// edit mode and selection, draws only while the model is open, and a click
// on a body selects it in the window.
#include "foundation/tests/RegistryTestFixture.h"
#include "graphics3d/view/ui/tests/SceneFixture.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/model_ext/ModelWindows.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "input/shell/ui/editview/ModelView.h"
#include "model/Body.h"
#include "model/ModelServices.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

class ModelViewTest : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    TestApplication();
    InstallModelServices();
    SetSilentMessageBoxes(true);
    Model = std::make_unique<TVXSimpleObject>(nullptr);
    ASSERT_TRUE(Model->Load(fs::path(VX_SOURCE_ROOT) / "examples" / "all_families"));
    Model->UpdateLists(true);
    Model->UpdateJointTransforms(nullptr);
    TWizardForm::ViewClass = CreateEditingView;
    Window = new TWizardForm(nullptr, {"Model", "Bodies"});
    TWizardForm::ViewClass = nullptr;
    Window->setAttribute(Qt::WA_DeleteOnClose, false);
    Window->ElementLists[1] = &Model->Bodies;
    Window->SetModel(Model.get());
    View = dynamic_cast<TInpAnimationWindow*>(Window->View);
    ASSERT_NE(View, nullptr);
    View->PaintBox->setFixedSize(400, 400);
    Window->show();
    if (!View->PaintBox->context() && (View->Grab(), !View->PaintBox->context()))
      GTEST_SKIP() << "no GL context (run under xvfb-run)";
  }
  void TearDown() override {
    OpenModels.clear();
    Window->Closed = true;
    delete Window;
    Model.reset();
    QApplication::processEvents();
    TakeSilentMessages();
    TRegistryTestFixture::TearDown();
  }
  std::unique_ptr<TVXSimpleObject> Model;
  TWizardForm* Window = nullptr;
  TInpAnimationWindow* View = nullptr;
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
