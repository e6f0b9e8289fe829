/*
 * Checks the integration window: its run requests, its recording controls, the list of recordings,
 * and its solver and information pages. The window posts requests to SimulationMainWindow, here a
 * recording double, so they arrive only once the posted events are delivered. Settings, recording
 * options and the message box mode are globals, which the fixture sets before each test and puts
 * back after it. Message boxes are silent: a test chooses the answer beforehand and collects the
 * texts afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/LangTable.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/solvers/ui/NonLinSolverForm.h"

namespace {

// A stand-in for the main window: records the requests and starts the run
// mode the request asks for.
class TMainWindowDouble : public QObject {
 public:
  std::vector<int32_t> Requests;
  std::vector<int32_t> RunModes;
  bool event(QEvent* e) override {
    // Other events keep their normal handling. Requests that start no run are still recorded, but
    // add nothing to RunModes.
    if (e->type() != TRunRequestEvent::EventType()) return QObject::event(e);
    const int32_t w = static_cast<TRunRequestEvent*>(e)->WParam;
    Requests.push_back(w);
    if (w == RunRequest::FullRun) RunModes.push_back(RunModeFull);
    if (w == RunRequest::ForceTest) RunModes.push_back(RunModeForceTest);
    return true;
  }
};

class IntegrationFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
    SetSilentMessageBoxes(true);
    // Drops boxes left over from earlier tests, so that counts start at zero.
    TakeSilentMessages();
    IntegrationSettings = TIntegrationSettings();
    RunRecording = TRunRecording();
    AutoSaveVariables = false;
    Dir = std::filesystem::temp_directory_path() / ("vx_inspector_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    SimulationMainWindow = &Main;
  }
  void TearDown() override {
    // The pointer leads to a member of this fixture and must be cleared before the fixture is
    // destroyed.
    SimulationMainWindow = nullptr;
    std::filesystem::remove_all(Dir);
    SetSilentMessageBoxes(false);
    RunRecording = TRunRecording();
    IntegrationSettings = TIntegrationSettings();
  }
  TMainWindowDouble Main;
  std::filesystem::path Dir;
};

// Four controls give the requests 0, 0, 5 and 3. The first three start a run, two full ones and a
// force test; 3 starts none, so RunModes has one entry fewer than Requests.
TEST_F(IntegrationFormTest, RunRequestsReachTheMainWindow) {
  TIntegrationForm f;
  EXPECT_EQ(IntegrationForm, &f);
  f.btnIntegration->click();
  f.ActionStartIntegration->trigger();
  f.btnRunTest->click();
  f.btnExitIntegration->click();
  EXPECT_TRUE(Main.Requests.empty());  // posted, not sent
  QCoreApplication::sendPostedEvents(&Main);
  EXPECT_EQ(Main.Requests, (std::vector<int32_t>{0, 0, 5, 3}));
  EXPECT_EQ(Main.RunModes, (std::vector<int32_t>{RunModeFull, RunModeFull, RunModeForceTest}));
}

// With car.xva already in the folder, a start asks first. Cancel posts nothing and keeps recording
// on, Yes posts with recording on, and No posts with recording switched off, which the check box
// must follow.
TEST_F(IntegrationFormTest, AnExistingRecordingIsAskedFor) {
  RunRecording.On = true;
  RunRecording.Folder = Dir.string();
  RunRecording.Name = "car";
  std::ofstream(Dir / "car.xva") << "xva.";
  TIntegrationForm f;
  EXPECT_TRUE(f.chkXVA->isChecked());
  struct Case {
    int32_t Answer;
    bool Posted, RecordingOn;
  };
  // No has to come last: it switches the recording off and the loop does not switch it on again,
  // so a case after it would not be asked.
  const Case cases[] = {{mrCancel, false, true}, {mrYes, true, true}, {mrNo, true, false}};
  for (const Case& c : cases) {
    Main.Requests.clear();
    SetSilentAnswer(c.Answer);
    // The sender decides the kind of run: this button asks for a full run, while btnRunTest
    // further down asks for a force test.
    f.ActionStartIntegrationExecute(f.btnIntegration);
    QCoreApplication::sendPostedEvents(&Main);
    const auto asked = TakeSilentMessages();
    // Stops the test here if no box was shown, because asked[0] is read next.
    ASSERT_EQ(asked.size(), 1u) << c.Answer;
    EXPECT_NE(asked[0].Text.find((Dir / "car.xva").string()), std::string::npos);
    EXPECT_EQ(!Main.Requests.empty(), c.Posted) << c.Answer;
    EXPECT_EQ(RunRecording.On, c.RecordingOn) << c.Answer;
    EXPECT_EQ(f.chkXVA->isChecked(), c.RecordingOn);
  }
  // A force test never asks.
  RunRecording.On = true;
  f.ActionStartIntegrationExecute(f.btnRunTest);
  EXPECT_TRUE(TakeSilentMessages().empty());
}

TEST_F(IntegrationFormTest, RecordingSwitchAndName) {
  TIntegrationForm f;
  EXPECT_FALSE(f.edXVA->isEnabled());
  f.chkXVA->setChecked(true);
  // setChecked does not emit clicked, so the handler is called by hand.
  f.chkXVAClick();
  EXPECT_TRUE(RunRecording.On);
  EXPECT_TRUE(f.edXVA->isEnabled());
  // The blanks around the name must not reach the recording's name.
  f.edXVA->setText(" run1 ");
  f.edXVAChange();
  EXPECT_EQ(RunRecording.Name, "run1");
}

// The list of recordings shows the folder's .xva files; a link loop and the
// temporaries of a recording being written are passed over.
TEST_F(IntegrationFormTest, RecordingListPassesOverLinkLoops) {
  RunRecording.Folder = Dir.string();
  std::ofstream(Dir / "b.xva") << "xva.";
  std::ofstream(Dir / "a.xva") << "xva.";
  std::ofstream(Dir / ".a.xva.tmp1_0_1") << "xva.";
  // The link's target is its own name, so following it never reaches a file. Asking for its status
  // gives an error, which must not break off the listing.
  std::filesystem::create_symlink("loop.xva", Dir / "loop.xva");
  TIntegrationForm f;
  f.FillXvaList();
  std::vector<std::string> shown;
  for (int i = 0; i < f.ListView1->topLevelItemCount(); ++i)
    shown.push_back(f.ListView1->topLevelItem(i)->text(0).toStdString());
  // b.xva was written first, so this also checks that the list is sorted by name.
  EXPECT_EQ(shown, (std::vector<std::string>{"a.xva", "b.xva"}));
}

TEST_F(IntegrationFormTest, SolverPageAndInformation) {
  {
    IntegrationSettings.Model.Linear = true;
    IntegrationSettings.Method = MethodGear2;
    IntegrationSettings.ConstantStep = 0.0005;
    TIntegrationForm f;
    // A linear model with Gear 2 gets no solver frame; the non-linear settings in the second half
    // do.
    EXPECT_EQ(f.SolverFrame, nullptr);
    // Turning to the page is enough to fill the memo here; the second half calls FillInformation
    // directly.
    f.pcIntegrator->setCurrentWidget(f.tsInformation);
    const QStringList lines = f.InfoMemo->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 7);
    // The captions padded in characters (not bytes: Cyrillic letters take
    // two bytes each) to one column of values: at least 25, and a blank
    // after the longest caption.
    qsizetype column = 25;
    for (int32_t t : {101, 102, 103, 104, 105, 106, 107, 108})
      column = std::max(column, QString::fromStdString(LoadString(t)).size() + 1);
    // The column is the larger of 25 and the longest caption plus one. A longest caption of 30
    // characters would put the values after 31.
    EXPECT_EQ(lines[0], QString::fromStdString(LoadString(101)).leftJustified(column) + "10");
    EXPECT_TRUE(lines[1].endsWith("Gear 2"));
    EXPECT_EQ(lines[2], QString::fromStdString(LoadString(104)).leftJustified(column) + "0.0005");
    EXPECT_TRUE(lines[4].endsWith(QString::fromStdString(LoadString(110))));
  }
  IntegrationSettings = TIntegrationSettings();
  IntegrationSettings.Method = MethodGearNonLinear;
  TIntegrationForm f;
  ASSERT_NE(f.SolverFrame, nullptr);
  EXPECT_FALSE(f.SolverFrame->PauseMode());
  // The frame's data panel is moved into the window's solver page, so its parent is the page and
  // not the frame.
  EXPECT_EQ(f.SolverFrame->PanelData->parentWidget(), f.tsSolver);
  f.FillInformation();
  const QStringList lines = f.InfoMemo->toPlainText().split('\n');
  EXPECT_TRUE(lines[1].endsWith("Gear 2"));
  EXPECT_TRUE(lines[2].startsWith(QString::fromStdString(LoadString(103))));

  struct Case {
    int32_t Method;
    bool Linear;
    const char* Name;
  };
  // The name depends on the method and the kind of model together: 0 is BDF for a non-linear model
  // but has no name for a linear one. A number without a method, such as 7, gives an empty text.
  const Case names[] = {{0, false, "BDF"},    {1, false, "ABM"},          {5, false, "PARK"},
                        {8, false, "Gear 2"}, {2, true, "Runge-Cutta 4"}, {0, true, ""},
                        {7, false, ""}};
  for (const Case& c : names) EXPECT_EQ(MethodName(c.Method, c.Linear), c.Name);
}

TEST_F(IntegrationFormTest, WindowIsPictured) {
  const auto dir = std::filesystem::path(VX_BUILD_ROOT) / "screenshots";
  std::filesystem::create_directories(dir);
  TIntegrationForm f;
  f.show();
  QApplication::processEvents();
  EXPECT_TRUE(f.grab().save(QString::fromStdString((dir / "integrationform.png").string())));
  f.close();
  // The form still exists at this point, so it is closing, not destruction, that has cleared the
  // global pointer.
  EXPECT_EQ(IntegrationForm, nullptr);
}

}  // namespace
