// The railway windows' sections of the run configuration file: the
// wheel-rail animation window and the contact-patch window written, read
// back into new windows and written again byte for byte.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QToolBar>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/Globals.h"
#include "graphics3d/view/ui/ObjectView.h"
#include "model/PathCoordinate.h"
#include "model/Points.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "railway/ui/ContactAreaForm.h"
#include "railway/ui/RWAnWindow.h"
#include "railway/ui/RailwaySession.h"
#include "railway/ui/tests/RwanSetup.h"
#include "sim/shell/SessionConfig.h"
#include "sim/shell/ui/SessionWindows.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/ui/RadioGroup.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& F) {
  std::ifstream In(F, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

class RailwaySessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    SetSilentMessageBoxes(true);
    Dir = fs::temp_directory_path() / ("vx_rwsession_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    MakeWheelRailVehicle(3, Dir.string());
    FSavedHooks = SessionConfigHooks;
    FSavedRailway = RailwaySessionHooks;
    InstallRailwaySession();
    // As the main window's window hooks pass them on.
    SessionConfigHooks.ReadRwAnimWindow = RailwaySessionHooks.ReadRwAnimWindow;
    SessionConfigHooks.WriteAnimWindows = [](TStrings& L) {
      RailwaySessionHooks.WriteRwAnimWindow(L);
    };
    // The main window's command; GL windows are shown only on a display.
    SimulationCommandHooks.ContactAnimation = [] {
      if (!IsRailwayModel) return;
      auto* W = new TRWAnWindow();
      if (QGuiApplication::platformName() != "offscreen") W->show();
    };
    // The animation windows go before a file is read; the contact-patch
    // window too here, so that its section makes a new one.
    SessionConfigHooks.CloseWindows = [] {
      RailwaySessionHooks.CloseRwAnimWindow();
      delete ContactAreaWindow;
    };
  }
  void TearDown() override {
    delete WheelRailWindow;
    delete ContactAreaWindow;
    SessionConfigHooks = FSavedHooks;
    SimulationCommandHooks.ContactAnimation = nullptr;
    RailwaySessionHooks = FSavedRailway;
    FreeWheelRailVehicle();
    SetSilentMessageBoxes(false);
    std::error_code Ec;
    fs::remove_all(Dir, Ec);
  }
  fs::path Dir;
  TSessionConfigHooks FSavedHooks;
  TRailwaySessionHooks FSavedRailway;
};

}  // namespace

TEST_F(RailwaySessionTest, WindowsComeBackAndAreWrittenAgainByteForByte) {
  // The wheel-rail window: force arrows on but N1 off, the horizontal
  // layout, a scale with more digits than its edit shows, a turned
  // orthographic view on a grey background.
  SimulationCommandHooks.ContactAnimation();
  TRWAnWindow* W = WheelRailWindow;
  ASSERT_NE(W, nullptr);
  QApplication::processEvents();
  W->setGeometry(40, 60, 640, 480);
  W->chkAnimation->click();
  W->chkN1->click();
  W->rgPosition->Item(0)->click();
  ASSERT_TRUE(W->seScaleExit("250.25"));
  W->CameraMatrix = TMatrix3{0, -1, 0, 1, 0, 0, 0, 0, 1};
  W->View->SetProjection(prOrthographic);
  W->View->Target = TVector3{0.25, -1.5, -4};
  W->View->OrthoHalfWidth = 2.75;
  W->SetBackColor(0x808080);
  // The contact-patch window: wheel item 1 off, other scales, the breakdown
  // and the hidden box off.
  bool Created = false;
  TContactAreaForm* C = OpenContactAreaWindow(Created);
  C->show();
  C->setGeometry(100, 120, 500, 420);
  C->clbRWheels->item(1)->setCheckState(Qt::Unchecked);
  C->seGeoScale->setValue(2.5);
  C->seFrcScale->setValue(35);
  C->cbCreepForce->setChecked(false);
  C->cbMueller->setChecked(false);
  QApplication::processEvents();

  const fs::path First = Dir / "first.icf", Second = Dir / "second.icf";
  ASSERT_TRUE(WriteSessionConfig(First));
  const std::string Text = ReadAll(First);
  for (const char* Line :
       {"with rwanimwindow;\r\n  animfrc=true;\r\n  location=horiz;\r\n  frcscale =250.25;\r\n",
        "  bgcolor=8421504;\r\n", "  a11=  0.0000; a12= -1.0000; a13=  0.0000; \r\n",
        "  perspective=ortho; clipleft=2.75;\r\n", "with cntarea;\r\n", "  turnedon=(0, 2);\r\n",
        "  contarea=true; creepforce=false; mueller=false;\r\n"})
    EXPECT_NE(Text.find(Line), std::string::npos) << Line;
  EXPECT_EQ(Text.find("animn1"), std::string::npos);

  // Read into new windows: the old ones are closed first.
  ASSERT_TRUE(ReadSessionConfig(First));
  ASSERT_NE(WheelRailWindow, nullptr);
  ASSERT_NE(ContactAreaWindow, nullptr);
  TRWAnWindow* R = WheelRailWindow;
  EXPECT_TRUE(R->chkAnimation->isChecked());
  EXPECT_FALSE(R->chkN1->isChecked());
  EXPECT_FALSE(R->VerticalLayout);
  EXPECT_DOUBLE_EQ(R->ForceScale, 250.25);
  EXPECT_EQ(R->View->Projection, prOrthographic);
  EXPECT_DOUBLE_EQ(R->View->Target.y, -1.5);
  EXPECT_EQ(R->BackColor, 0x808080u);
  // Arrows 3 and 8 of each wheel stay hidden with N1 off.
  R->LayoutScene();
  for (size_t I = 0; I < R->UserVectors->size(); ++I)
    EXPECT_EQ((*R->UserVectors)[I]->Visible, I % 5 != 2) << I;
  TContactAreaForm* RC = ContactAreaWindow;
  EXPECT_EQ(RC->clbRWheels->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(RC->clbRWheels->item(2)->checkState(), Qt::Checked);
  EXPECT_DOUBLE_EQ(RC->seGeoScale->value(), 2.5);
  EXPECT_EQ(RC->seFrcScale->value(), 35);
  EXPECT_EQ(RC->ShowFlags, PatchShow::Patches);
  ASSERT_TRUE(WriteSessionConfig(Second));
  EXPECT_EQ(ReadAll(Second), Text);

  // N1 on and the vertical layout come back too.
  R->chkN1->click();
  R->rgPosition->Item(1)->click();
  ASSERT_TRUE(WriteSessionConfig(First));
  ASSERT_TRUE(ReadSessionConfig(First));
  EXPECT_TRUE(WheelRailWindow->chkN1->isChecked());
  EXPECT_TRUE(WheelRailWindow->VerticalLayout);
  ASSERT_TRUE(WriteSessionConfig(Second));
  EXPECT_EQ(ReadAll(Second), ReadAll(First));
}

// Without a railway vehicle no window opens and the section is passed
// over; a bad key in the section ends the reading.
TEST_F(RailwaySessionTest, SectionWithoutAWindowAndBadKeys) {
  const fs::path F = Dir / "s.icf";
  FreeWheelRailVehicle();
  SessionConfigHooks.CloseWindows = nullptr;
  std::ofstream(F, std::ios::binary)
      << "icf\r\n$ x\r\nwith rwanimwindow;\r\n  animfrc=true;\r\n  frcscale =5;\r\nwith end;\r\n";
  EXPECT_TRUE(ReadSessionConfig(F));
  EXPECT_EQ(WheelRailWindow, nullptr);
  MakeWheelRailVehicle(1, Dir.string());
  std::ofstream(F, std::ios::binary)
      << "icf\r\n$ x\r\nwith rwanimwindow;\r\n  frcscale =0.5;\r\n  wrong=1;\r\nwith end;\r\n";
  EXPECT_FALSE(ReadSessionConfig(F));
  ASSERT_NE(WheelRailWindow, nullptr);
  EXPECT_EQ(WheelRailWindow->ForceScale, 1);
}
