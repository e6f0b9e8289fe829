// The coordinate transformation tool from the main window's menu: one
// instance on the current model, forgotten when it closes, and another model
// chosen through the menu resets its bodies.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <filesystem>
#include <memory>

#include "foundation/tests/RegistryTestFixture.h"
#include "input/forms/ui/CoordTransf.h"
#include "input/model_ext/ModelWindows.h"
#include "input/shell/ui/dmInput.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "input/shell/ui/vxMnFrm.h"
#include "model/Body.h"
#include "model/ModelServices.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

class CoordToolMenuTest : public TMainWindowFixture {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    OpenMainWindow();
  }
  TVXSimpleObject* Open(const std::string& Example) { return OpenFolder(CopyExample(Example)); }
};

TEST_F(CoordToolMenuTest, TheMenuItemOpensOneToolOnTheCurrentModel) {
  ASSERT_NE(Main->miCoordTransf, nullptr);
  EXPECT_EQ(Main->miCoordTransf->text().toStdString(), "Преобразование координат");
  TVXSimpleObject* M = Open("all_families");
  ASSERT_NE(M, nullptr);
  Main->miCoordTransf->trigger();
  TCoordTransfForm* F = Main->CoordTransfForm;
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(F->isVisible());
  EXPECT_TRUE(F->isWindow());
  EXPECT_EQ(F->ToolModel, M);
  ASSERT_TRUE(F->BodyList);
  TBody* Block = nullptr;
  for (int i = 0; i < M->Bodies.Count(); ++i)
    if (M->Bodies.Element(i)->GetName() == "block")
      Block = dynamic_cast<TBody*>(M->Bodies.Element(i));
  ASSERT_NE(Block, nullptr);
  F->BodyChosen(Block);
  EXPECT_EQ(F->Body1, Block);
  // The same model through the menu again: the same form, the body kept.
  EXPECT_EQ(Main->miCoordTransfClick(), F);
  EXPECT_EQ(F->Body1, Block);
  // Another model resets both bodies to Base0.
  TVXSimpleObject* P = Open("pendulum");
  ASSERT_NE(P, nullptr);
  ASSERT_NE(P, M);
  EXPECT_EQ(Main->miCoordTransfClick(), F);
  EXPECT_EQ(F->ToolModel, P);
  EXPECT_EQ(F->Body1, Base0);
  // Closed, the tool is forgotten; the menu makes a new one.
  F->close();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Main->CoordTransfForm, nullptr);
  Main->miCoordTransf->trigger();
  EXPECT_NE(Main->CoordTransfForm, nullptr);
}
