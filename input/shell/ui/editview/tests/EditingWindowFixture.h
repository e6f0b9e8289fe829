// all_families in a model window on its bodies page whose view is the
// editing view, drawn 400 pixels square and at the start camera of a model
// without a saved view: the registry, the GL test
// application, the model services and silent message boxes around it.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>

#include <filesystem>
#include <memory>

#include "foundation/tests/RegistryTestFixture.h"
#include "graphics3d/view/ui/tests/SceneFixture.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/model_ext/ModelWindows.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "input/shell/ui/editview/ModelView.h"
#include "model/ModelServices.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

class TEditingWindowFixture : public TRegistryTestFixture {
 protected:
  // Loads the model and makes its window (not yet shown nor listed as open).
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    TestApplication();
    InstallModelServices();
    SetSilentMessageBoxes(true);
    Model = std::make_unique<TVXSimpleObject>(nullptr);
    ASSERT_TRUE(Model->Load(std::filesystem::path(VX_SOURCE_ROOT) / "examples" / "all_families"));
    Model->UpdateLists(true);
    Model->UpdateJointTransforms(nullptr);
    // Without the example's saved view: the window's start camera, looking
    // along -x.
    Model->ViewSettingsRead = false;
    TWizardForm::ViewClass = CreateEditingView;
    Window = new TWizardForm(nullptr, {"Model", "Bodies"});
    TWizardForm::ViewClass = nullptr;
    Window->setAttribute(Qt::WA_DeleteOnClose, false);
    Window->ElementLists[1] = &Model->Bodies;
    Window->SetModel(Model.get());
    View = dynamic_cast<TInpAnimationWindow*>(Window->View);
    ASSERT_NE(View, nullptr);
    View->PaintBox->setFixedSize(400, 400);
  }
  // Shows the window; false without a GL context for the view.
  bool ShowWindow() {
    Window->show();
    return View->PaintBox->context() || (View->Grab(), View->PaintBox->context());
  }
  void TearDown() override {
    OpenModels.clear();
    ModelWindows.clear();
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
